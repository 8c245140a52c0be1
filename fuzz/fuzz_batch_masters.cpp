// The batch converter's master files Ignore.txt and KPFormat.txt as it
// reads them at step 2. The first byte chooses the file (even: KPFormat.txt,
// odd: Ignore.txt); the rest is its content. What was read is written into
// a KPFormat.PCP text in both record forms.

#include "batch/BatchMasters.h"
#include "controller/ControllerFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/CodePage.h"

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    const bool ignore = (data[0] & 1) != 0;
    const auto file = box.Program() / (ignore ? "Ignore.txt" : "KPFormat.txt");
    fuzz::WriteBytes(file, fuzz::AsText(data + 1, size - 1));
    batch::MasterData master;
    if (ignore) {
        (void)batch::ReadIgnoreFile(file, master);
        return 0;
    }
    if (batch::ReadFormatFile(file, master) != batch::MasterResult::Ok) return 0;
    ControllerFileTables tables;
    tables.changeOverMinutes = master.changeOverMinutes;
    tables.halfHours = master.halfHours;
    for (std::size_t list = 0; list < 2; ++list)
        for (std::size_t i = 0; i < 24; ++i) {
            const batch::ssProductMix& p = master.products[list][i];
            tables.products[list][i] = {FromWide(p.productName), p.PattiesPerDollar(), p.MaxPerPan(), p.MinPerPan(),
                                        p.HoldTime(), p.CookTime(), p.crossOver == u"X"};
        }
    FieldFits fits;
    (void)FormatPcpText(tables, PcpForm::Current, &fits);
    (void)FormatPcpText(tables, PcpForm::Older, &fits);
    return 0;
}
