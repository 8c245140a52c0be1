#include "scheduler/TaskSchedule.h"

#include <cstdio>
#include <ctime>
#include <tuple>

namespace pallix {

namespace {

using std::chrono::seconds;

std::optional<int> Digits(std::string_view text)
{
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The wall-clock reading of `t` as a comparable tuple.
auto Wall(TimePoint t)
{
    const LocalTime l = ToLocal(t);
    return std::make_tuple(l.year, l.month, l.day, l.hour, l.minute, l.second);
}

}  // namespace

std::optional<int> ParseStartTime(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto hour = Digits(text.substr(0, colon));
    const auto minute = Digits(text.substr(colon + 1));
    if (!hour || !minute || *hour > 23 || *minute > 59 || text.size() - colon - 1 != 2)
        return std::nullopt;
    return *hour * 60 + *minute;
}

std::string StartTimeText(int minuteOfDay)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", (minuteOfDay / 60) % 100, minuteOfDay % 60);
    return buf;
}

std::optional<std::chrono::seconds> ParseRunLimit(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = text.substr(colon + 1);
    std::string_view secondsText = "00";
    if (const auto second = rest.find(':'); second != std::string_view::npos) {
        secondsText = rest.substr(second + 1);
        rest = rest.substr(0, second);
    }
    const auto hour = Digits(text.substr(0, colon));
    const auto minute = Digits(rest);
    const auto second = Digits(secondsText);
    if (!hour || !minute || !second || rest.size() != 2 || secondsText.size() != 2 || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;
    const seconds limit{*hour * 3600 + *minute * 60 + *second};
    if (limit <= seconds(0))
        return std::nullopt;
    return limit;
}

std::string RunLimitText(std::chrono::seconds limit)
{
    const long long s = limit.count();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

TimePoint DailyOccurrence(int year, int month, int day, int minuteOfDay)
{
    const int hour = minuteOfDay / 60;
    const int minute = minuteOfDay % 60;
    const auto wanted = std::make_tuple(year, month, day, hour, minute, 0);

    // The moments whose clock shows the time, standard and daylight
    // reading; the earlier wins when the clock shows it twice.
    std::optional<TimePoint> best;
    for (int dst : {0, 1}) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_isdst = dst;
        tzset();
        const std::time_t tt = std::mktime(&tm);
        if (tt == static_cast<std::time_t>(-1))
            continue;
        const TimePoint t = std::chrono::system_clock::from_time_t(tt);
        if (Wall(t) == wanted && (!best || t < *best))
            best = t;
    }
    if (best)
        return *best;

    // The clock skips the time: the first moment after the gap. Around a
    // forward jump the clock only moves on, so a search finds it.
    const TimePoint guess = FromLocal(year, month, day, hour, minute);
    TimePoint lo = guess - std::chrono::hours(6);  // shows an earlier time
    TimePoint hi = guess + std::chrono::hours(6);  // shows a later one
    while (hi - lo > seconds(1)) {
        const TimePoint mid = lo + std::chrono::duration_cast<seconds>((hi - lo) / 2);
        if (Wall(mid) >= wanted)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

TimePoint NextDailyRun(int minuteOfDay, TimePoint after)
{
    const LocalTime from = ToLocal(after);
    for (int k = 0;; ++k) {
        // Noon exists on every day: it names the calendar day k days on.
        const LocalTime day = ToLocal(FromLocal(from.year, from.month, from.day + k, 12));
        const TimePoint at = DailyOccurrence(day.year, day.month, day.day, minuteOfDay);
        if (at > after || k >= 3)
            return at;
    }
}

}  // namespace pallix
