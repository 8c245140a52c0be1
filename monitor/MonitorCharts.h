#pragma once
// What the two chart windows show of a past day, as rows of cell texts:
// the errors by period and product, the error history of 30 days, the
// grades by quarter hour, their distribution and the errors by manager.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "monitor/MonitorHistory.h"

namespace pallix::yrq {

using TextRow = std::vector<std::u16string>;

// Period rows 0-5: label, hold time, over cook, delay, total.
std::vector<TextRow> DayPartRows(const ChartData& data);
// One row per named product (day part 1, then 2): name and its counts.
std::vector<TextRow> ProductRows(const ChartData& data, const ProductNameTable& names);

// The counts of one day of the error history: over cook, delay, hold
// time, total; `closed` for a weekday marked closed.
struct HistoryCounts {
    std::array<int, 4> counts{};
    bool closed = false;
};
HistoryCounts CountHistoryDay(const std::filesystem::path& dataFile, const std::filesystem::path& productsFile,
                              const std::filesystem::path& laborFile, const LocalTime& day);
// 30 rows from `day` back: date, hold time, over cook, delay, total.
std::vector<TextRow> ErrorHistoryRows(const std::filesystem::path& dataFile, const std::filesystem::path& productsFile,
                                      const std::filesystem::path& laborFile, const LocalTime& day);

// Grade letter of a quarter: "x" for exactly 0 (outside the hours).
std::u16string QuarterLetter(int grade);
// The quarter lists of the grade chart: ids 1029, 1024, 1030, 1025, 1026, 1027.
struct QuarterList {
    int id;
    std::vector<int> quarters;
    std::vector<std::u16string> headers;  // one per quarter
};
// The locale's time form has 24 hours.
bool Uses24HourClock();
std::vector<QuarterList> QuarterLists(bool hours24);
// A cell's text in a show mode ("Show Only C, D, F Grades" = onlyPoor).
std::u16string QuarterCellText(const std::u16string& letter, bool onlyPoor);
// Percentages of A, B, C, D, F ("%.1f"); empty cells when no quarter counts.
std::array<std::u16string, 5> GradeDistribution(const std::array<int, 96>& quarterGrades);

// Errors by manager: start, end, manager, hold time, over cook, delay,
// total, grade.
std::vector<TextRow> ManagerRows(const std::filesystem::path& laborFile, const LocalTime& day, int openMinute,
                                 int closeMinute, const ChartData& data);

}  // namespace pallix::yrq
