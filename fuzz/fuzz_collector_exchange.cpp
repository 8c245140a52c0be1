// The end-of-day collector's whole exchange with a controller on COM1: the
// first byte of the input chooses the language (and with it the framing),
// the rest is the controller's replies, one per request (FuzzPty.h). The
// run goes on until the replies run out and the collector gives up, then
// writes its files; nothing is uploaded.

#include <chrono>

#include "wire/ControllerFrame.h"
#include "wire/ControllerTiming.h"
#include "endofday/CYRQeodApp.h"
#include "endofday/EodTiming.h"
#include "fuzz/FuzzPty.h"
#include "fuzz/FuzzSupport.h"
#include "platform/WinPath.h"

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    static const fuzz::PtyLine line;
    static const bool once = [] {
        eod::SetEodTiming(eod::FastEodTiming(std::chrono::milliseconds(50)));
        SetControllerTiming(eod::FastEodControllerTiming(std::chrono::milliseconds(50)));
        return true;
    }();
    (void)once;
    line.Clear();

    const auto yrq = box.Root() / "YRQ Pallix";
    OverrideProgramPathForTesting(yrq / "YRQeod");
    fuzz::Remove(yrq / "Data");
    fuzz::Remove(yrq / "Charts");
    const int language = (data[0] & 1) != 0 ? 5 : 0;
    fuzz::WriteBytes(yrq / "YRQ.ini", "[Settings]\r\nXWNum=R0001234\r\nConnection=0\r\nCorpInst=0\r\nLanguage=" +
                                          std::to_string(language) + "\r\n[Instance]\r\nHandle=0\r\neodHandle=0\r\n");
    fuzz::WriteBytes(box.Program() / "PCPallix.ini", "[Communication Port]\r\nPort=1\r\n[Multi Serial Ports]\r\nSetting=1\r\n");

    const fuzz::PtyLine::Controller controller(line, fuzz::AsText(data + 1, size - 1),
                                               PairOf(FramingForLanguage(language)).close);
    eod::CYRQeodApp app("");
    (void)app.Run();
    OverrideProgramPathForTesting(box.Program() / "PCPallix");
    return 0;
}
