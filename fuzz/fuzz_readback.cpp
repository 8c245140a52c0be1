// A controller's replies to the read-back, as they arrive on the COM port.
// The first byte of the input chooses the framing; the rest is a list of
// replies, each a length byte and that many bytes, given one per request
// (FuzzPty.h). The whole read-back runs until the replies run out.

#include <chrono>
#include <memory>

#include "wire/ControllerFrame.h"
#include "wire/ControllerTiming.h"
#include "controller/ReadBackTables.h"
#include "controller/TSerialComm.h"
#include "controller/TransferPage.h"
#include "fuzz/FuzzPty.h"
#include "fuzz/FuzzSupport.h"

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    (void)fuzz::TheSandbox();
    static const fuzz::PtyLine line;
    static const ScopedControllerTiming timing(FastControllerTiming(std::chrono::milliseconds(50)));
    line.Clear();
    const int language = (data[0] & 1) != 0 ? 5 : 0;
    const fuzz::PtyLine::Controller controller(line, fuzz::AsText(data + 1, size - 1),
                                               PairOf(FramingForLanguage(language)).close);
    TSerialComm comm([language] { return language; });
    TransferPage page;
    // On the heap: clang 14 fails on this structure as a local object.
    const auto tables = std::make_unique<ReadBackTables>();
    if (comm.Open(1, 19200)) (void)comm.ReadAllTables(*tables, page);
    return 0;
}
