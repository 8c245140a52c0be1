/*
 * Thin adapter that lets the forecast model reach the schedule, the day-part totals and the
 * patties calculation through one interface, without state of its own.
 */
#include "planning/PlanningLink.h"

#include "planning/DayPartSales.h"
#include "planning/MgrScheduleModel.h"
#include "planning/ProductMixCalc.h"

namespace pallix {

bool SchedulePlanningServices::IsDayPartChangeOn(int weekday) const { return Schedule().IsDayPartChangeOn(weekday); }

int SchedulePlanningServices::DayPartChangeMinutes(int weekday) const
{
    return Schedule().DayPartChangeMinutes(weekday);
}

void SchedulePlanningServices::CalcDayPartSales() { DayPartSales().CalcDayPartSales(); }

void SchedulePlanningServices::UpdatePattiesPerDollar(const std::u16string& dayPartText)
{
    ProductMixCalcs().UpdatePattiesPerDollar(dayPartText);
}

// The qualification selects the free function; a plain RecalculatePlan() here would call this
// method again without end.
void SchedulePlanningServices::RecalculatePlan() { pallix::RecalculatePlan(); }

void InstallPlanningServices()
{
    static SchedulePlanningServices services;
    SetPlanningServices(&services);
}

}  // namespace pallix
