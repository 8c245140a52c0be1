// A forecast of a restaurant's "convert" folder as the batch converter reads
// it at step 3 (8-bit, or UTF-16 with a byte-order mark), against fixed
// master data, and the per-day controller file built from it.

#include "batch/BatchBuild.h"
#include "controller/ControllerFiles.h"
#include "fuzz/FuzzSupport.h"

using namespace pallix;

namespace {

const batch::MasterData& Masters() {
    static const batch::MasterData master = [] {
        batch::MasterData m;
        m.products[0][0].posName = u"Burger";
        m.products[0][1].posName = u"Fries";
        m.products[1][0].posName = u"Burger";
        m.products[1][3].posName = u"Nuggets";
        m.ignore.push_back({u"Onion", u"Onion Rings", 1, 1});
        m.ignore.push_back({u"Coffee", u"Coffee", 0, 0});
        return m;
    }();
    return master;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)fuzz::TheSandbox();  // silent answers to any box
    batch::ForecastState state;
    if (batch::ReadForecast(fuzz::AsText(data, size), Masters(), state) != batch::ForecastProblem::None) return 0;
    ControllerFileTables tables;
    tables.weekday = 4;
    tables.changeOverMinutes = state.changeOverMinutes;
    tables.halfHours = state.halfHours;
    const auto values = BatchProductValues(state.quantities, state.dp1Total, state.dp2Total);
    FieldFits fits;
    (void)DayPcpText(tables, "/x/PCP/KitchenPallix160512Thu.PCP", values, PcpForm::Current, &fits);
    (void)DayPcpText(tables, "/x/PCP/KitchenPallix160512Thu.PCP", values, PcpForm::Older, &fits);
    return 0;
}
