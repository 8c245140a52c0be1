#pragma once
// The planning side of what the forecast model asks of the planning pages
// (forecast/PlanningServices.h): today's day-part change from the
// schedule, the day-part totals and the patties per sales unit. The program
// installs it once at start, before the forecast model is used.

#include "forecast/PlanningServices.h"

namespace pallix {

class SchedulePlanningServices : public PlanningServices {
public:
    bool IsDayPartChangeOn(int weekday) const override;
    int DayPartChangeMinutes(int weekday) const override;
    void CalcDayPartSales() override;
    void UpdatePattiesPerDollar(const std::u16string& dayPartText) override;
    void RecalculatePlan() override;
};

// Installs the one SchedulePlanningServices object (idempotent).
void InstallPlanningServices();

}  // namespace pallix
