/*
 * Supplies the planning services in force and the defaults used while none are installed.
 * Planning() hands out the installed object or, without one, a single default object built on
 * first use, so callers need no null test. SetPlanningServices stores only the pointer, so an
 * installed object must live until it is replaced.
 */
#include "forecast/PlanningServices.h"

#include <cstdio>

namespace pallix {

bool PlanningServices::IsDayPartChangeOn(int) const { return false; }

int PlanningServices::DayPartChangeMinutes(int) const { return 630; }

std::string PlanningServices::FormatMinutes(int minutes, bool twelveHour) const
{
    return FormatScheduleMinutes(minutes, twelveHour);
}

std::int16_t PlanningServices::GetWarmerType(int phu) const
{
    return (phu >= 0 && phu < 9) ? warmerTypes_[static_cast<std::size_t>(phu)] : 0;
}

void PlanningServices::SetWarmerType(int phu, std::int16_t type)
{
    // A type the four names do not cover (read from a damaged format file)
    // is kept as the first type.
    if (phu >= 0 && phu < 9)
        warmerTypes_[static_cast<std::size_t>(phu)] = (type >= 0 && type <= 3) ? type : std::int16_t{0};
}

namespace {
PlanningServices& DefaultServices()
{
    static PlanningServices defaults;
    return defaults;
}
PlanningServices* g_services = nullptr;
}  // namespace

PlanningServices& Planning()
{
    return g_services ? *g_services : DefaultServices();
}

void SetPlanningServices(PlanningServices* services)
{
    g_services = services;
    // The default object is reset too, so warmer types stored in it earlier return to 0.
    if (!services)
        DefaultServices() = PlanningServices{};
}

std::string FormatScheduleMinutes(int minutes, bool twelveHour)
{
    char buf[32];
    int hour = minutes / 60;
    const int minute = minutes % 60;
    if (!twelveHour) {
        std::snprintf(buf, sizeof buf, "%02d:%02d", hour % 24, minute);
        return buf;
    }
    const char* suffix = "am";
    // Without this case hour 24 would be reduced to 12 with "pm": 1470 minutes must read 12:30am.
    if (minutes >= 1440 && minutes < 1500) {
        hour = 12;
    } else if (minutes >= 720) {
        hour -= 12;
        suffix = "pm";
    }
    if (hour == 0)
        hour = 12;
    std::snprintf(buf, sizeof buf, "%02d:%02d%s", hour, minute, suffix);
    return buf;
}

}  // namespace pallix
