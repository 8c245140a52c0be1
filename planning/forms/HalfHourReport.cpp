#include "planning/forms/HalfHourReport.h"

#include <string>

#include "forecast/ForecastModel.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/MessageFormat.h"
#include "core/Settings.h"
#include "planning/DayPartSales.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/PCPallixIni.h"
#include "platform/YrqIni.h"

namespace pallix {

namespace {

namespace fs = std::filesystem;

// The report's restaurant number when YRQ.ini or its number is missing.
constexpr std::string_view kNoRestaurantNumber = "No Restaurant Number";
// The report's last file when the settings do not name one.
constexpr std::string_view kNoFileLoaded = "No File Loaded";

std::u16string DateText(const std::string& format, const LocalTime& today) {
    if (format == "mm/dd/yyyy") return FormatMessage(u"%s %2d/%2d/%4d", Msg(15), today.month, today.day, today.year);
    if (format == "dd.mm.yyyy") return FormatMessage(u"%s %2d.%2d.%4d", Msg(15), today.day, today.month, today.year);
    if (format == "yyyy-mm-dd") return FormatMessage(u"%s %4d.%2d.%2d", Msg(15), today.year, today.month, today.day);
    return {};
}

// Prints `text` at x, y in the canvas's type or, where it would run past
// the paper's printable edge, in the largest smaller type that keeps it on
// the paper; the type is put back afterwards.
void PrintFitted(Canvas& canvas, int x, int y, std::u16string_view text) {
    constexpr double kPoints = 12;
    constexpr double kSmallest = 7;
    double points = kPoints;
    while (x + canvas.TextWidth(text) > canvas.PrintableRight() && points > kSmallest) {
        points -= 0.5;
        canvas.SetFontSize(points);
    }
    canvas.TextOut(x, y, text);
    canvas.SetFontSize(kPoints);
}

}  // namespace

void DrawHalfHourReport(Canvas& canvas) {
    const ForecastModel& model = Forecast();
    const DayPartSalesCalc& totals = DayPartSales();
    const long divisor = MainWindowSettings().GetSalesDivisor();
    const std::string restaurant =
        yrq_ini::ReadStoreNumber(IniFile(yrq_ini::FileBesideProgram()), kNoRestaurantNumber);
    const std::string lastFile = ReadLastFileLoaded(IniFile(SettingsFilePath()), kNoFileLoaded);

    canvas.SetFontSize(18);
    const std::u16string title = FormatMessage(u"%s", Msg(186));
    canvas.TextOut(1500, 200, title);
    const int h18 = canvas.TextHeight(title);

    canvas.SetFontSize(12);
    const std::u16string second = FormatMessage(u"%s                                         %s",
                                                FormatMessage(u"%s %s", Msg(13), restaurant),
                                                DateText(MainWindowSettings().GetDateFormat(), LocalNow()));
    canvas.TextOut(400, 200 + h18, second);
    const int h = canvas.TextHeight(second);
    canvas.TextOut(400, 400 + h, FormatMessage(u"Last File Loaded: %s", lastFile));
    const std::u16string totalsLine =
        FormatMessage(u"%s: %d      %s: %d      %s: %d", Msg(183), totals.GetSalesDayPart1(), Msg(184),
                      totals.GetSalesDayPart2(), Msg(185), totals.GetSalesTotal());
    if (400 + canvas.TextWidth(totalsLine) <= canvas.PrintableRight()) {
        canvas.TextOut(400, 400 + 4 * h, totalsLine);
    } else {
        // A language whose captions make the line longer than the paper is
        // wide prints the day parts and the day's total on lines of their
        // own (the next line is free), each in a smaller type if need be.
        PrintFitted(canvas, 400, 400 + 4 * h,
                    FormatMessage(u"%s: %d      %s: %d", Msg(183), totals.GetSalesDayPart1(), Msg(184),
                                  totals.GetSalesDayPart2()));
        PrintFitted(canvas, 400, 400 + 5 * h, FormatMessage(u"%s: %d", Msg(185), totals.GetSalesTotal()));
    }
    const auto slotLine = [&](int slot) {
        const auto s = static_cast<std::int16_t>(slot);
        return FormatMessage(u"%s    %-3d", model.GetHalfHourLabel(s), model.GetHalfHourSales(s) * divisor);
    };
    for (int i = 0; i < 24; ++i) {
        const int y = 400 + (i + 6) * h;
        canvas.TextOut(400, y, slotLine(i));
        canvas.TextOut(2400, y, slotLine(i + 24));
    }
    canvas.TextOut(1500, 400 + 31 * h, FormatMessage(u"%s: %s", Msg(387), model.GetChangeOverTime()));
}

fs::path PrintHalfHourReport() { return PrintJob(Msg(186), kHalfHourReportDpi, DrawHalfHourReport); }

}  // namespace pallix
