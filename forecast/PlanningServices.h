#pragma once
// What the forecast model needs of the planning pages and the manager's
// schedule. The planning library installs its own implementation at start
// (SetPlanningServices); until then, and in tests that do not install one,
// the neutral defaults below apply: no schedule change-over is switched on,
// the nine PHU warmer types are kept here, and the page recalculations do
// nothing.

#include <array>
#include <cstdint>
#include <string>

namespace pallix {

class PlanningServices {
public:
    virtual ~PlanningServices() = default;

    // Manager's schedule: the day-part change of a weekday (0 = Sunday).
    // Whether it is switched on ([DPChangeChecked] nonzero) ...
    virtual bool IsDayPartChangeOn(int weekday) const;
    // ... and its time in minutes after midnight ([DPChangeTime], default 630).
    virtual int DayPartChangeMinutes(int weekday) const;
    // The schedule's own time text for minutes after midnight, by the main
    // window's time format: "%02d:%02d" (24-hour) or "%02d:%02dam"/"pm"
    // (12-hour). The default is FormatScheduleMinutes below.
    virtual std::string FormatMinutes(int minutes, bool twelveHour) const;

    // Program PHU page: warmer type index (0 "Duke/PC PHU", 1 "Duke IRHS",
    // 2 "Merco", 3 "PC Dual Temp") of PHU 0..8; a type outside 0..3 is
    // stored as 0.
    virtual std::int16_t GetWarmerType(int phu) const;
    virtual void SetWarmerType(int phu, std::int16_t type);

    // Half Hour Sales page: recompute the day-part sales totals from the
    // model's half-hour slots and today's change-over time.
    virtual void CalcDayPartSales() {}
    // Product Mix page: recompute patties per sales unit of one day part;
    // `dayPartText` is catalogue message 0 ("Day Part 1") or 1 ("Day Part 2").
    virtual void UpdatePattiesPerDollar(const std::u16string& dayPartText) { (void)dayPartText; }
    // Both of the above for both lists, saying nothing when the change-over
    // time is not defined: run before the plan is saved.
    virtual void RecalculatePlan() {}

private:
    std::array<std::int16_t, 9> warmerTypes_{};
};

// The services in force (never null). SetPlanningServices(nullptr) restores
// the defaults. The caller keeps ownership.
PlanningServices& Planning();
void SetPlanningServices(PlanningServices* services);

// The schedule's minutes-to-text rule: 24-hour "%02d:%02d" (hour 24 shown as
// 00); 12-hour "%02d:%02dam" below 720 minutes (hour 0 shown as 12),
// "%02d:%02dpm" from 720 on with the hour reduced by 12 (0 shown as 12),
// except that 1440 to 1499 give hour 12 with "am".
std::string FormatScheduleMinutes(int minutes, bool twelveHour);

}  // namespace pallix
