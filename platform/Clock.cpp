/*
 * Supplies the current time through a replaceable clock and converts between time points and local
 * calendar fields. Now asks whichever clock CurrentClock picks, and LocalNow and GetTimeZoneInfo
 * start from Now, so an injected clock also decides the reported daylight state. ToLocal,
 * FromLocal and GetTimeZoneInfo call tzset before using the C library's zone rules, while ToTm and
 * DayOfWeek work on the given fields alone. Calls share the clock pointer and the C library's zone
 * data.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <ctime>

namespace pallix {

namespace {

const SystemClock g_systemClock;
// Null selects g_systemClock, so no setup is needed. The atomic covers the pointer only: an
// injected clock must outlive its last reader.
std::atomic<const Clock*> g_clock{nullptr};

using Millis = std::chrono::milliseconds;

}  // namespace

void SetClock(const Clock* clock) { g_clock.store(clock); }

const Clock& CurrentClock() {
    const Clock* c = g_clock.load();
    return c ? *c : g_systemClock;
}

TimePoint Now() { return CurrentClock().Now(); }

LocalTime LocalNow() { return ToLocal(Now()); }

LocalTime ToLocal(TimePoint t) {
    auto ms = std::chrono::duration_cast<Millis>(t.time_since_epoch()).count();
    // Floor division so times before 1970 keep a millisecond in 0..999.
    long long secs = ms / 1000;
    long long rest = ms % 1000;
    // For -1 ms the division gives secs 0 and rest -1, which becomes second -1 with 999 ms.
    if (rest < 0) {
        rest += 1000;
        --secs;
    }
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    // localtime_r need not read TZ itself, so tzset keeps a changed zone from being missed.
    tzset();
    localtime_r(&tt, &tm);
    LocalTime lt;
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.day = tm.tm_mday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    lt.millisecond = static_cast<int>(rest);
    lt.dayOfWeek = tm.tm_wday;
    return lt;
}

TimePoint FromLocal(int year, int month, int day, int hour, int minute, int second) {
    LocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return FromLocal(t);
}

TimePoint FromLocal(const LocalTime& t) {
    // Dates outside what a time point holds (a year read from a file can be
    // anything) give the earliest or the latest time point.
    using Seconds = std::chrono::seconds;
    // One second inside each end leaves room for the leftover milliseconds, so the final sum
    // cannot overflow.
    constexpr auto kFirst = std::chrono::duration_cast<Seconds>(TimePoint::min().time_since_epoch()).count() + 1;
    constexpr auto kLast = std::chrono::duration_cast<Seconds>(TimePoint::max().time_since_epoch()).count() - 1;
    constexpr int kFirstYear = 1600, kLastYear = 2400;
    if (t.year < kFirstYear) return TimePoint::min();
    if (t.year > kLastYear) return TimePoint::max();
    // Other fields are normalised by mktime; keep them where its sums cannot overflow.
    auto bound = [](int v) { return std::clamp(v, -1000000, 1000000); };
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    // Month 13 becomes tm_mon 12, which mktime turns into January of the next year.
    tm.tm_mon = bound(t.month) - 1;
    tm.tm_mday = bound(t.day);
    tm.tm_hour = bound(t.hour);
    tm.tm_min = bound(t.minute);
    tm.tm_sec = bound(t.second);
    tm.tm_isdst = -1;  // let the zone decide; an ambiguous hour takes mktime's choice
    tzset();
    const std::time_t tt = mktime(&tm);
    const long long ms = bound(t.millisecond);
    // Whole seconds within the milliseconds count in the range test: 1500 ms adds one.
    const long long seconds = static_cast<long long>(tt) + ms / 1000;
    if (seconds <= kFirst) return TimePoint::min();
    if (seconds >= kLast) return TimePoint::max();
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(Seconds(tt) + Millis(static_cast<int>(ms))));
}

std::tm ToTm(const LocalTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_wday = t.dayOfWeek;
    tm.tm_isdst = -1;
    return tm;
}

int DayOfWeek(int year, int month, int day) {
    // Sakamoto's method on the proleptic Gregorian calendar.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the year before, so a leap day ends its year. 29
    // February 2024 uses 2023: 2023 + 505 - 20 + 5 + 3 + 29 = 2545, remainder 4, Thursday.
    if (month < 3) year -= 1;
    int m = (month - 1) % 12;
    if (m < 0) m += 12;
    int y = year;
    // Rounds down where plain division would truncate: -1 gives -1, not 0.
    int floorDiv4 = y >= 0 ? y / 4 : -((-y + 3) / 4);
    int floorDiv100 = y >= 0 ? y / 100 : -((-y + 99) / 100);
    int floorDiv400 = y >= 0 ? y / 400 : -((-y + 399) / 400);
    int w = (y + floorDiv4 - floorDiv100 + floorDiv400 + offsets[m] + day) % 7;
    return w < 0 ? w + 7 : w;
}

TimeZoneInfo GetTimeZoneInfo() {
    tzset();
    TimeZoneInfo info;
    std::time_t now = std::chrono::system_clock::to_time_t(Now());

    // The standard offset and whether the zone keeps daylight saving time:
    // look at the current moment and at the two solstice months of its year.
    std::tm cur{};
    localtime_r(&now, &cur);
    long standardOffset = 0;  // seconds east of UTC
    bool haveStandard = false;
    long daylightOffset = 0;
    bool haveDaylight = false;
    // One of January and July falls in daylight time in either hemisphere, if the zone uses it.
    for (int month : {0, 6}) {
        std::tm probe{};
        probe.tm_year = cur.tm_year;
        probe.tm_mon = month;
        probe.tm_mday = 15;
        probe.tm_hour = 12;
        probe.tm_isdst = -1;
        std::time_t pt = mktime(&probe);
        std::tm back{};
        localtime_r(&pt, &back);
        if (back.tm_isdst > 0) {
            haveDaylight = true;
            daylightOffset = back.tm_gmtoff;
        } else if (!haveStandard) {
            haveStandard = true;
            standardOffset = back.tm_gmtoff;
        }
    }
    // The current moment overrides what the probes found.
    if (cur.tm_isdst > 0) {
        haveDaylight = true;
        daylightOffset = cur.tm_gmtoff;
    } else {
        haveStandard = true;
        standardOffset = cur.tm_gmtoff;
    }
    // With daylight time in all three samples, standard time is taken as one hour behind.
    if (!haveStandard) standardOffset = daylightOffset - 3600;

    // Offsets count east of UTC, bias counts west: -18000 s gives 300, and daylight at -14400 s
    // gives a daylightBias of -60.
    info.bias = -standardOffset / 60;
    info.standardBias = 0;
    info.hasDaylight = haveDaylight;
    info.daylightBias = haveDaylight ? -(daylightOffset - standardOffset) / 60 : 0;
    info.daylightNow = cur.tm_isdst > 0;
    info.standardName = tzname[0] ? tzname[0] : "";
    info.daylightName = haveDaylight && tzname[1] ? tzname[1] : "";
    return info;
}

}  // namespace pallix
