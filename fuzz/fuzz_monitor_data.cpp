// The monitor's quality data file (<store>_Data.yrq) as the collector may
// have left it, or as a disk error left it: the View > Charts dates, every
// one of them loaded as a past day, the error history of the last, and
// today rebuilt from its lines as records kept at start.

#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "monitor/MonitorCharts.h"
#include "monitor/MonitorGrade.h"
#include "monitor/MonitorHistory.h"

using namespace pallix;
using namespace pallix::yrq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    const auto folder = box.Root() / "YRQ Pallix";
    const auto dataFile = folder / "R0004217_Data.yrq";
    const auto productsFile = folder / "R0004217_Products.yrq";
    const auto laborFile = box.Program() / "LaborCfg.txt";
    fuzz::WriteBytes(dataFile, fuzz::AsText(data, size));
    // Names for every product, so that every error counts.
    static const bool named = [&] {
        std::string names = "[2016.05.12]\r\n";
        for (int d = 1; d <= 2; ++d)
            for (int p = 1; p <= 24; ++p)
                names += "DP" + std::to_string(d) + "P" + std::to_string(p) + "=Product\r\n";
        fuzz::WriteBytes(productsFile, names);
        fuzz::WriteBytes(laborFile, "[Open Times]\r\nSaturday=1500\r\n[Close Times]\r\nSaturday=-20\r\n");
        return true;
    }();
    (void)named;

    // The dates of the menu as of a day within the nibble years.
    const TimePoint now = FromLocal(2016, 6, 30, 12);
    const std::vector<ChartDate> dates = ChartDates(dataFile, laborFile, now, 400);
    for (std::size_t i = 0; i < dates.size() && i < 2; ++i) {
        const HistoryDay day = LoadHistoryDay(dataFile, productsFile, laborFile, dates[i].day);
        (void)DayPartRows(day.data);
        (void)ProductRows(day.data, day.names);
        (void)ManagerRows(laborFile, dates[i].day, day.openMinute, day.closeMinute, day.data);
        (void)GradeDistribution(day.data.quarterGrades);
    }
    const LocalTime last = dates.empty() ? LocalTime{2016, 5, 12} : dates.front().day;
    (void)ErrorHistoryRows(dataFile, productsFile, laborFile, last);

    // The same lines as records kept by the start-up retrieval.
    std::vector<std::string> store;
    std::string text(fuzz::AsText(data, size));
    for (std::size_t start = 0; start < text.size() && store.size() < 1600;) {
        const std::size_t end = text.find('\n', start);
        store.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    ChartData today;
    today.Clear();
    bool forecast = false;
    bool forcedF = false;
    ReplayToday(today, store, dataFile.string(), LocalTime{2016, 5, 12, 14, 30}, forecast, forcedF);
    (void)GradeOver(today, 14 * 60 + 30);
    return 0;
}
