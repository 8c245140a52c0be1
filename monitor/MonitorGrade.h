#pragma once
// The monitor's counters (the chart data set of one business day) and the
// grade of the last 30 minutes.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace pallix::yrq {

inline constexpr int kMinutes = 1440;
// Error kinds: 0 over cook, 1 delay, 2 hold time.
inline constexpr std::array<int, 3> kKindWeights{3, 2, 6};
const char* KindName(int kind);  // "Over Cook", "Delay", "Hold Time"

struct ChartData {
    std::array<std::array<int, 3>, kMinutes> minuteErrors{};
    std::array<int, kMinutes> minuteGrades{};
    std::array<int, 96> quarterGrades{};
    std::array<std::array<int, 4>, 6> dayPartErrors{};  // rows by period, columns oc, dl, ht, total
    std::array<std::array<std::array<int, 4>, 25>, 3> productErrors{};  // [day part 1..2][product, 24 = total]
    ChartData() { minuteGrades.fill(100); }
    void Clear();
};

struct GradeSums {
    int oc = 0, dl = 0, ht = 0;
    int grade = 100;
};
// The errors of the 30 minutes ending with `endMinute` (the ring wraps past
// midnight) and the grade 100 - 2 dl - 3 oc - 6 ht.
GradeSums GradeOver(const ChartData& data, int endMinute);
const char* GradeLetter(int grade);

// Period row of a minute of the day as the replay counts it.
int RowOfMinute(int minute);

// One error-buffer record as the monitor reads it.
struct MonitorRecord {
    int minute = 0, field2 = 0, event = 0, field4 = 0, checksum = 0;
    int Kind() const { return event - 1; }
    int DayPart() const { return field4 + 1 == 3 ? 2 : field4 + 1; }
    bool IsDate() const { return event == 10 || event == 11 || event == 14 || event == 15; }
    bool IsEmpty() const { return minute == 0 && field2 == 0 && event == 0 && field4 == 0; }
};
// "%*c%04d,%03d,%03d,%03d,%03d%*c": nothing unless all five fields read.
std::optional<MonitorRecord> ReadRecord(const std::string& reply);
// The day a date record names (date byte and day of month); nothing when
// it is not a valid date.
std::optional<LocalTime> DateOfRecord(const MonitorRecord& r);
bool IsToday(const MonitorRecord& r, const LocalTime& now);

// The record checksum as the monitor checks replies: '{' and STX removed;
// the number after the last comma (three digits weighted 100, 10, 1) must
// equal the sum of the bytes before that comma, modulo 256.
bool CheckReplyChecksum(const std::string& reply);

// Rebuilds today's counters from the kept records (see the view). The
// flags carry the forecast state; `dataFile` is searched for a forecast
// record of today.
void ReplayToday(ChartData& data, const std::vector<std::string>& store, const std::string& dataFile,
                 const LocalTime& now, bool& forecastReceived, bool& forcedF);

}  // namespace pallix::yrq
