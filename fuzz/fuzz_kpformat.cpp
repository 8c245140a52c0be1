// The controller format file KPFormat.txt and the ignore list Ignore.txt as
// found in the program's folder at start. The first byte chooses the file
// (even: KPFormat.txt, odd: Ignore.txt); the rest is its content. What was
// read is written back and read again.

#include "forecast/ForecastModel.h"
#include "fuzz/FuzzSupport.h"

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    const bool ignore = (data[0] & 1) != 0;
    const std::string_view content = fuzz::AsText(data + 1, size - 1);
    for (const char* name : {"KPFormat.txt", "KPFormat.bak", "Ignore.txt", "Ignore.bak"})
        fuzz::Remove(box.Program() / name);
    fuzz::WriteBytes(box.Program() / (ignore ? "Ignore.txt" : "KPFormat.txt"), content);
    ResetForecast();
    ForecastModel& model = Forecast();
    model.LoadDataFiles();
    (void)model.FormatKPFormat();
    (void)model.SaveKPFormat();
    (void)model.SaveIgnoreFile();
    ResetForecast();
    Forecast().LoadDataFiles();
    return 0;
}
