#pragma once
// Past business days: the dates the data file holds, and one day read back
// from it, graded minute by minute and counted by period, product and kind
// of error, for the view's history mode and the two chart windows.

#include <filesystem>
#include <string>
#include <vector>

#include "monitor/MonitorGrade.h"
#include "monitor/MonitorSetup.h"
#include "platform/Clock.h"

namespace pallix::yrq {

inline constexpr unsigned kFirstChartDate = 34000;
inline constexpr int kMaxChartDates = 129;
inline constexpr int kUnmonitoredPenalty = 45;

// The business hours of a day from the schedule file (LaborCfg.txt), both
// minutes of the day.
struct BusinessHours {
    int open = 360;
    int close = 1440 % kMinutes;
};
BusinessHours ReadBusinessHours(const std::filesystem::path& laborFile, const LocalTime& day);
// [StoreClosed] of the weekday (0 = Sunday) is non-zero.
bool IsClosedWeekday(const std::filesystem::path& laborFile, int dayOfWeek);

// One date of the View > Charts menu.
struct ChartDate {
    std::u16string label;  // the locale's short date
    std::string iso;       // "%Y-%m-%d"
    LocalTime day;
};
// The past days the data file holds records of, newest first: neither today
// nor later, nor days before the purge period, nor closed weekdays; at most
// the newest 129.
std::vector<ChartDate> ChartDates(const std::filesystem::path& dataFile, const std::filesystem::path& laborFile,
                                  TimePoint now, int purgeDays);

// One past day as the charts show it.
struct HistoryDay {
    ChartData data;              // productErrors by day part 1 and 2
    ProductNameTable names;
    int openMinute = 0;
    int closeMinute = 0;
};
// The product names of `day`, else of the nearest earlier day up to 45 days
// back, else of the file's first section.
ProductNameTable ReadProductNamesOf(const std::filesystem::path& productsFile, const LocalTime& day);
// Reads `day` back from the files.
HistoryDay LoadHistoryDay(const std::filesystem::path& dataFile, const std::filesystem::path& productsFile,
                          const std::filesystem::path& laborFile, const LocalTime& day);
// Period row of an error at `minute` of a day opening at `openMinute`.
int HistoryRowOf(int minute, int openMinute);

}  // namespace pallix::yrq
