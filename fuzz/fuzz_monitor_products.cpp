// The collected products file (<store>_Products.yrq), 8-bit or UTF-16:
// the product names of a day as the monitor reads them at start and for
// past days, from one reading of the file. The one reading must answer as
// the profile calls that read the file for each key do.

#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "monitor/MonitorHistory.h"
#include "monitor/MonitorSetup.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

using namespace pallix;
using namespace pallix::yrq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    const auto file = box.Root() / "YRQ Pallix" / "R0004217_Products.yrq";
    fuzz::WriteBytes(file, fuzz::AsText(data, size));

    const IniFile ini(file);
    const IniSnapshot snapshot(file);
    if (snapshot.Sections() != ini.Sections())
        std::abort();
    int asked = 0;
    for (const std::string& section : ini.Sections()) {
        if (++asked > 20)
            break;
        if (snapshot.Keys(section) != ini.Keys(section))
            std::abort();
        for (int d = 1; d <= 2; ++d)
            for (int p = 1; p <= 24; p += 7) {
                const std::u16string key = ToWide("DP" + std::to_string(d) + "P" + std::to_string(p));
                if (snapshot.ReadStringW(ToWide(section), key, u"none ") != ini.ReadStringW(ToWide(section), key, u"none "))
                    std::abort();
            }
    }
    (void)ReadProductNames(file, FromLocal(2016, 5, 12, 12));
    (void)ReadProductNamesOf(file, LocalTime{2016, 6, 30});
    return 0;
}
