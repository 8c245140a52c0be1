// The suite's clock, local time and time-zone information (platform/Clock.h).
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

using namespace pallix;
using namespace std::chrono;

namespace {

// Sets TZ for one test: the zoneinfo name when tzdata is installed, else the
// equivalent POSIX rule.
class ScopedTimeZone {
public:
    // The old value is copied into a std::string before setenv runs, because the pointer from
    // getenv may no longer be valid afterwards.
    ScopedTimeZone(const char* zoneName, const char* posixRule) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        // A name with no file under the zoneinfo folder selects the POSIX rule, so a test can
        // force the rule by passing a name that does not exist.
        bool haveZone = std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zoneName);
        setenv("TZ", haveZone ? zoneName : posixRule, 1);
        // The C library caches the zone, and localtime_r is not required to look at TZ again, so
        // every change of TZ is followed by tzset.
        tzset();
    }
    ~ScopedTimeZone() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
private:
    // Empty when TZ was not set at all. The destructor then removes the variable, since an empty
    // TZ is a different setting from an absent one.
    std::optional<std::string> old_;
};

// Builds the expected instant by calendar arithmetic alone, so it depends neither on TZ nor on the
// conversions being tested. The time of day is added as durations: 1969-12-31 23:59:59.750 is -1
// day plus 86399.75 seconds, that is 250 ms before the epoch.
TimePoint Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    auto days = sys_days(year(y) / month(static_cast<unsigned>(mo)) / day(static_cast<unsigned>(d)));
    return TimePoint(duration_cast<TimePoint::duration>(days.time_since_epoch() + hours(h) + minutes(mi) +
                                                        seconds(s) + milliseconds(ms)));
}

class ClockTest : public ::testing::Test {
protected:
    // Tests install the address of a FixedClock that lives on their own stack. Resetting here
    // keeps that pointer from reaching the next test, even when an assertion ends the body early.
    void TearDown() override { SetClock(nullptr); }
};

// dow counts from 0 for Sunday to 6 for Saturday. The checks are EXPECT and not ASSERT, so one
// wrong field does not hide the others.
void ExpectLocal(const LocalTime& t, int y, int mo, int d, int h, int mi, int s, int ms, int dow) {
    EXPECT_EQ(t.year, y);
    EXPECT_EQ(t.month, mo);
    EXPECT_EQ(t.day, d);
    EXPECT_EQ(t.hour, h);
    EXPECT_EQ(t.minute, mi);
    EXPECT_EQ(t.second, s);
    EXPECT_EQ(t.millisecond, ms);
    EXPECT_EQ(t.dayOfWeek, dow);
}

}  // namespace

TEST_F(ClockTest, SystemClockByDefault) {
    SetClock(nullptr);
    // Now() is bracketed by two direct readings. Equality is allowed because consecutive readings
    // can fall on the same tick.
    auto before = system_clock::now();
    auto now = Now();
    auto after = system_clock::now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_NE(dynamic_cast<const SystemClock*>(&CurrentClock()), nullptr);
}

TEST_F(ClockTest, InjectedClock) {
    FixedClock fixed(Utc(2001, 5, 6, 10, 0, 0));
    SetClock(&fixed);
    // The installed clock is the object itself and not a copy, which is why Advance and Set below
    // show up in Now() without another SetClock.
    EXPECT_EQ(&CurrentClock(), &fixed);
    EXPECT_EQ(Now(), Utc(2001, 5, 6, 10, 0, 0));
    fixed.Advance(milliseconds(1500));
    EXPECT_EQ(Now(), Utc(2001, 5, 6, 10, 0, 1, 500));
    fixed.Set(Utc(2010, 1, 1, 0, 0, 0));
    EXPECT_EQ(Now(), Utc(2010, 1, 1, 0, 0, 0));
    ScopedTimeZone tz("UTC", "UTC0");
    ExpectLocal(LocalNow(), 2010, 1, 1, 0, 0, 0, 0, 5);
    SetClock(nullptr);
    EXPECT_NE(Now(), Utc(2010, 1, 1, 0, 0, 0));
}

TEST_F(ClockTest, LocalTimeFollowsTz) {
    {
        ScopedTimeZone tz("America/New_York", "EST5EDT,M3.2.0,M11.1.0");
        ExpectLocal(ToLocal(Utc(2024, 7, 1, 16, 30, 15, 250)), 2024, 7, 1, 12, 30, 15, 250, 1);  // EDT, UTC-4
        ExpectLocal(ToLocal(Utc(2024, 1, 15, 17, 0, 0)), 2024, 1, 15, 12, 0, 0, 0, 1);           // EST, UTC-5
        // Just after midnight UTC is still the previous day in New York.
        ExpectLocal(ToLocal(Utc(2024, 3, 1, 2, 0, 0)), 2024, 2, 29, 21, 0, 0, 0, 4);
    }
    {
        // POSIX offsets are what must be added to local time to get UTC, so a zone nine hours
        // ahead is written -9.
        ScopedTimeZone tz("Asia/Tokyo", "JST-9");
        // 15:00 plus 9 hours is midnight, which carries through day, month and year to Wednesday 1
        // January 2025.
        ExpectLocal(ToLocal(Utc(2024, 12, 31, 15, 0, 0)), 2025, 1, 1, 0, 0, 0, 0, 3);
    }
    {
        ScopedTimeZone tz("UTC", "UTC0");
        ExpectLocal(ToLocal(Utc(1970, 1, 1, 0, 0, 0)), 1970, 1, 1, 0, 0, 0, 0, 4);
        // Before 1970 the millisecond stays within 0..999.
        ExpectLocal(ToLocal(Utc(1969, 12, 31, 23, 59, 59, 750)), 1969, 12, 31, 23, 59, 59, 750, 3);
    }
}

TEST_F(ClockTest, FromLocalIsTheInverse) {
    ScopedTimeZone tz("America/New_York", "EST5EDT,M3.2.0,M11.1.0");
    // The last field is the day of week. 1 July 2024 was a Monday (1), so the 0 here is wrong on
    // purpose, as is the 6 for winter below.
    LocalTime summer{2024, 7, 1, 12, 30, 15, 250, 0};
    EXPECT_EQ(FromLocal(summer), Utc(2024, 7, 1, 16, 30, 15, 250));
    LocalTime winter{2024, 1, 15, 12, 0, 0, 0, 6};  // dayOfWeek is ignored
    EXPECT_EQ(FromLocal(winter), Utc(2024, 1, 15, 17, 0, 0));
    // Out-of-range fields roll over as mktime does.
    LocalTime rolled{2024, 1, 32, 0, 0, 0, 0, 0};
    // 32 January becomes 1 February, and midnight EST is 05:00 UTC.
    EXPECT_EQ(FromLocal(rolled), Utc(2024, 2, 1, 5, 0, 0));
    // The first two are the days New York changes its clocks, at 08:00 EDT and 07:00 EST, hours
    // after the switch. A time inside the repeated November hour would name two instants and could
    // not be expected to round-trip.
    for (auto t : {Utc(2024, 3, 10, 12, 0, 0), Utc(2024, 11, 3, 12, 0, 0), Utc(2000, 2, 29, 23, 59, 59, 999)}) {
        EXPECT_EQ(FromLocal(ToLocal(t)), t);
    }
}

// Years 1 and 9999 are ordinary dates and must still clamp. A 64-bit count of nanoseconds from
// 1970, for instance, only reaches from 1677 to 2262. The extreme int fields also check that the
// arithmetic does not wrap round to a plausible date.
TEST_F(ClockTest, FromLocalOfDatesBeyondATimePointSaturates) {
    ScopedTimeZone tz("UTC", "UTC0");
    const struct {
        LocalTime date;
        TimePoint expected;
    } cases[] = {
        {{2147483647, 1, 1, 0, 0, 0, 0, 0}, TimePoint::max()},
        {{9999, 12, 31, 0, 0, 0, 0, 0}, TimePoint::max()},
        {{-2147483647 - 1, 1, 1, 0, 0, 0, 0, 0}, TimePoint::min()},
        {{1, 1, 1, 0, 0, 0, 0, 0}, TimePoint::min()},
        {{2024, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 0}, TimePoint::max()},
        {{2024, -2147483647 - 1, 1, 0, 0, 0, 0, 0}, TimePoint::min()},
    };
    for (const auto& c : cases) EXPECT_TRUE(FromLocal(c.date) == c.expected) << c.date.year << "-" << c.date.month;
    EXPECT_EQ(FromLocal({2024, 7, 1, 12, 0, 0, 0, 0}), Utc(2024, 7, 1, 12, 0, 0));
}

TEST_F(ClockTest, DayOfWeek) {
    EXPECT_EQ(DayOfWeek(2000, 1, 1), 6);
    EXPECT_EQ(DayOfWeek(2024, 2, 29), 4);
    EXPECT_EQ(DayOfWeek(1970, 1, 1), 4);
    EXPECT_EQ(DayOfWeek(1900, 1, 1), 1);
    // 2100 is not a leap year, so 1 March follows Sunday 28 February. Counting a 29 February would
    // give 2.
    EXPECT_EQ(DayOfWeek(2100, 3, 1), 1);
    EXPECT_EQ(DayOfWeek(1601, 1, 1), 1);
    EXPECT_EQ(DayOfWeek(2001, 5, 6), 0);
    ScopedTimeZone tz("UTC", "UTC0");
    // Checks the calendar formula against the weekday from ToLocal. With UTC in force both sides
    // refer to the same date.
    for (int d = 1; d <= 31; ++d) {
        EXPECT_EQ(DayOfWeek(2023, 12, d), ToLocal(Utc(2023, 12, d, 12, 0, 0)).dayOfWeek);
    }
}

TEST_F(ClockTest, TimeZoneInfoNewYork) {
    ScopedTimeZone tz("America/New_York", "EST5EDT,M3.2.0,M11.1.0");
    // daylightNow is judged at the installed clock's time, so the clock has to be fixed for the
    // season under test.
    FixedClock fixed(Utc(2024, 7, 1, 12, 0, 0));
    SetClock(&fixed);
    TimeZoneInfo summer = GetTimeZoneInfo();
    EXPECT_EQ(summer.bias, 300);  // UTC = local + 300 minutes
    EXPECT_EQ(summer.standardBias, 0);
    // Added to bias while daylight time is in force: 300 - 60 = 240 minutes, which is UTC-4.
    EXPECT_EQ(summer.daylightBias, -60);
    EXPECT_TRUE(summer.hasDaylight);
    EXPECT_TRUE(summer.daylightNow);
    EXPECT_EQ(summer.standardName, "EST");
    EXPECT_EQ(summer.daylightName, "EDT");

    fixed.Set(Utc(2024, 1, 15, 12, 0, 0));
    TimeZoneInfo winter = GetTimeZoneInfo();
    EXPECT_EQ(winter.bias, 300);
    EXPECT_EQ(winter.daylightBias, -60);
    // hasDaylight says that the zone has daylight time at all and stays true in winter; only
    // daylightNow follows the date.
    EXPECT_TRUE(winter.hasDaylight);
    EXPECT_FALSE(winter.daylightNow);
}

TEST_F(ClockTest, TimeZoneInfoPosixRule) {
    // In the rule, week 5 means the last such weekday of the month, day 0 is Sunday and /3 is the
    // local hour of the change. August falls inside the daylight period, so UTC = local - 60 - 60
    // minutes.
    ScopedTimeZone tz("no/such/zone-use-posix", "CET-1CEST,M3.5.0,M10.5.0/3");
    FixedClock fixed(Utc(2024, 8, 1, 12, 0, 0));
    SetClock(&fixed);
    TimeZoneInfo info = GetTimeZoneInfo();
    EXPECT_EQ(info.bias, -60);
    EXPECT_EQ(info.daylightBias, -60);
    EXPECT_TRUE(info.daylightNow);
    EXPECT_EQ(info.standardName, "CET");
    EXPECT_EQ(info.daylightName, "CEST");
}

TEST_F(ClockTest, TimeZoneInfoUtc) {
    ScopedTimeZone tz("UTC", "UTC0");
    FixedClock fixed(Utc(2024, 7, 1, 12, 0, 0));
    SetClock(&fixed);
    TimeZoneInfo info = GetTimeZoneInfo();
    EXPECT_EQ(info.bias, 0);
    EXPECT_EQ(info.standardBias, 0);
    EXPECT_EQ(info.daylightBias, 0);
    EXPECT_FALSE(info.hasDaylight);
    EXPECT_FALSE(info.daylightNow);
    EXPECT_EQ(info.standardName, "UTC");
    // A zone without daylight time reports an empty name and a zero daylightBias, not a copy of
    // the standard values.
    EXPECT_EQ(info.daylightName, "");
}

TEST_F(ClockTest, TimeZoneInfoTokyo) {
    ScopedTimeZone tz("Asia/Tokyo", "JST-9");
    FixedClock fixed(Utc(2024, 7, 1, 12, 0, 0));
    SetClock(&fixed);
    TimeZoneInfo info = GetTimeZoneInfo();
    EXPECT_EQ(info.bias, -540);
    EXPECT_EQ(info.daylightBias, 0);
    EXPECT_FALSE(info.hasDaylight);
    EXPECT_FALSE(info.daylightNow);
    EXPECT_EQ(info.standardName, "JST");
}

TEST_F(ClockTest, TimeZoneInfoSouthernHemisphere) {
    ScopedTimeZone tz("Australia/Sydney", "AEST-10AEDT,M10.1.0,M4.1.0/3");
    // Here daylight time spans the new year, so January is the daylight half. bias must still be
    // the standard -600, which fails if January's offset is taken as standard.
    FixedClock fixed(Utc(2024, 1, 15, 0, 0, 0));
    SetClock(&fixed);
    TimeZoneInfo info = GetTimeZoneInfo();
    EXPECT_EQ(info.bias, -600);
    EXPECT_EQ(info.daylightBias, -60);
    EXPECT_TRUE(info.daylightNow);
    fixed.Set(Utc(2024, 7, 15, 0, 0, 0));
    info = GetTimeZoneInfo();
    EXPECT_EQ(info.bias, -600);
    EXPECT_FALSE(info.daylightNow);
    EXPECT_TRUE(info.hasDaylight);
}
