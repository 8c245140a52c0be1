#pragma once
// The printed half-hour sales report: one page with the restaurant number,
// today's date, the forecast file in use, the three day-part totals as last
// computed, the 48 half-hour sales and the change-over time, drawn at fixed
// positions in device units of 600 dots per inch.

#include "ui/Printer.h"

namespace pallix {

inline constexpr int kHalfHourReportDpi = 600;

// Draws the report on `canvas` from the forecast model, the day-part totals,
// YRQ.ini of the "YRQ Pallix" folder and the program's settings file.
void DrawHalfHourReport(Canvas& canvas);

// The report on the default printer; a printer error is shown, nothing else
// changes. The file written, or empty.
std::filesystem::path PrintHalfHourReport();

}  // namespace pallix
