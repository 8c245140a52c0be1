// A pair of POS exports in the XWC input folder, converted into a forecast
// and that forecast recalled. The first two bytes give the length of the
// raw-usage export (little-endian, taken modulo what is left); the rest of
// the input after it is the period-sales export. Every line also goes
// through the converter's line rules on its own. The batch converter
// converts the same pair or says why not.

#include <algorithm>

#include "forecast/ConvertToPOS.h"
#include "forecast/ForecastModel.h"
#include "fuzz/FuzzSupport.h"

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    const std::string_view rest = fuzz::AsText(data + 2, size - 2);
    const std::size_t split = rest.empty() ? 0 : (data[0] | data[1] << 8) % (rest.size() + 1);
    const std::string_view raw = rest.substr(0, split);
    const std::string_view sales = rest.substr(split);

    const auto xwc = box.DriveC() / "POSDataForXWC";
    const auto out = box.DriveC() / "out";
    fuzz::Remove(out / "KitchenPallix160512Thu.csv");
    fuzz::WriteBytes(xwc / "RawUsage_7_2016.05.12.csv", raw);
    fuzz::WriteBytes(xwc / "PeriodSales_7_2016.05.12.csv", sales);
    ConvertToPOS converter(ConvertToPOS::Mode::Interactive);
    converter.ConvertFiles();
    for (const auto& written : converter.WrittenFiles()) {
        ResetForecast();
        Forecast().SetPosFileDirectory("C:\\out");
        (void)Forecast().RecallPosFile(written);
    }

    // The batch converter's run of the same pair: it is converted or it is
    // listed with its reason, never passed over without a word.
    std::error_code ec;
    std::filesystem::remove_all(out / "R0000007", ec);
    OverrideProgramPathForTesting(box.Program() / "CmdLinePCPallix");
    ConvertToPOS batch(ConvertToPOS::Mode::Batch);
    batch.ConvertFiles();
    OverrideProgramPathForTesting(box.Program() / "PCPallix");
    if (batch.WrittenFiles().size() + batch.NotWrittenPairs().size() != 1) std::abort();
    for (const auto& pair : batch.NotWrittenPairs())
        if (pair.reason.empty()) std::abort();

    for (std::string_view text : {raw, sales}) {
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string_view line = text.substr(start, end - start);
            (void)ConvertToPOS::ParseRawUsageLine(line);
            (void)ConvertToPOS::ParseRawUsageLine(line, true);
            (void)ConvertToPOS::ParsePeriodSalesLine(line);
            (void)ConvertToPOS::ParseTimeMinutes(line);
            (void)ConvertToPOS::RoundQuantity(line);
            start = end + 1;
        }
    }
    return 0;
}
