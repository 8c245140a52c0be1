// A forecast file of the POS file folder, recalled as the Recall command
// does, then written again by Save As and recalled once more.

#include "forecast/ForecastModel.h"
#include "fuzz/FuzzSupport.h"

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    const auto out = box.DriveC() / "out";
    const auto file = out / "KitchenPallix160512Thu.csv";
    fuzz::Remove(out / "KitchenPallix160512Thu.bak");
    fuzz::Remove(out / "Fuzzed.csv");
    fuzz::WriteBytes(file, fuzz::AsText(data, size));
    ResetForecast();
    ForecastModel& model = Forecast();
    model.SetPosFileDirectory("C:\\out");
    (void)model.ValidatePosFile(file);
    if (model.RecallPosFile(file)) {
        (void)model.FormatPosFile();
        (void)model.FormatKPFormat();
    }
    return 0;
}
