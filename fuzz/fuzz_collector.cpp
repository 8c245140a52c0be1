// What the end-of-day collector takes from a controller: error-buffer
// records (one per input line) turned into data-file text, product names in
// every language's code page, the store number, and its settings file.

#include <chrono>
#include <vector>

#include "wire/ControllerFrame.h"
#include "endofday/CYRQeodApp.h"
#include "endofday/EodFiles.h"
#include "platform/CodePage.h"
#include "fuzz/FuzzSupport.h"

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    const std::string_view text = fuzz::AsText(data, size);
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (ParseErrorRecord(line)) records.emplace_back(line);
        (void)eod::IsValidStore(line);
        (void)eod::StoreForFileNames(line);
        start = end + 1;
    }
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1481932800));  // 17 Dec 2016
    for (const char open : {'{', '\x02'}) {
        int dateRecords = 0;
        (void)eod::DataRecordsText(records, open, now, dateRecords);
    }
    for (int language = 0; language < 30; ++language) {
        const std::string name = eod::NameFromController(text.substr(0, 6), language);
        (void)eod::StripControls(Utf8ToWide(name));
    }
    const auto yrqIni = box.Root() / "YRQ Pallix" / "YRQ.ini";
    fuzz::WriteBytes(yrqIni, text);
    (void)eod::ReadConnection(yrqIni);
    return 0;
}
