#pragma once
// The one clock of the suite. All code reads the time here; tests inject
// another clock. Local time follows the process's time zone (TZ).

#include <chrono>
#include <ctime>
#include <cstdint>
#include <string>

namespace pallix {

using TimePoint = std::chrono::system_clock::time_point;

// Broken-down local time, as SYSTEMTIME holds it.
struct LocalTime {
    int year = 1970;
    int month = 1;      // 1..12
    int day = 1;        // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 4;  // 0 = Sunday
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

// A clock that stands still until moved; for tests.
class FixedClock final : public Clock {
public:
    explicit FixedClock(TimePoint t) : now_(t) {}
    TimePoint Now() const override { return now_; }
    void Set(TimePoint t) { now_ = t; }
    void Advance(std::chrono::milliseconds d) { now_ += d; }
private:
    TimePoint now_;
};

// A clock that runs at the system clock's pace from a chosen start: a
// service checked at a time of day that has not come yet.
class OffsetClock final : public Clock {
public:
    explicit OffsetClock(TimePoint start) : offset_(start - std::chrono::system_clock::now()) {}
    TimePoint Now() const override { return std::chrono::system_clock::now() + offset_; }
private:
    std::chrono::system_clock::duration offset_;
};

// Sets the clock everything reads (nullptr: back to the system clock). The
// caller keeps ownership.
void SetClock(const Clock* clock);
const Clock& CurrentClock();

TimePoint Now();
LocalTime LocalNow();
LocalTime ToLocal(TimePoint t);
TimePoint FromLocal(const LocalTime& t);  // dayOfWeek is ignored
// The fields of `t` as the C library's broken-down time (DST left to the zone).
std::tm ToTm(const LocalTime& t);
TimePoint FromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
int DayOfWeek(int year, int month, int day);  // 0 = Sunday

// What GetTimeZoneInformation reports, in minutes (UTC = local + bias).
struct TimeZoneInfo {
    long bias = 0;           // standard bias, e.g. 300 for US Eastern
    long standardBias = 0;   // 0 as Windows reports it
    long daylightBias = 0;   // -60 where the zone keeps daylight saving time, else 0
    bool daylightNow = false;
    bool hasDaylight = false;
    std::string standardName;
    std::string daylightName;
};
TimeZoneInfo GetTimeZoneInfo();

}  // namespace pallix
