#include "endofday/EodTiming.h"

#include <cstdlib>
#include <mutex>

#include "platform/WinPath.h"

namespace pallix::eod {

namespace {
std::mutex g_mutex;
EodTiming g_timing;
}  // namespace

EodTiming CurrentEodTiming()
{
    std::lock_guard lock(g_mutex);
    return g_timing;
}

void SetEodTiming(const EodTiming& timing)
{
    std::lock_guard lock(g_mutex);
    g_timing = timing;
}

EodTiming FastEodTiming(std::chrono::milliseconds reply)
{
    EodTiming t;
    t.monitorCloseWait = reply;
    t.uploaderWait = reply * 4;
    t.uploaderCloseWait = reply * 2;
    t.uploadOnlySettle = reply / 4;
    return t;
}

ControllerTiming FastEodControllerTiming(std::chrono::milliseconds reply)
{
    ControllerTiming t = FastControllerTiming(reply);
    // A full night is some hundred requests: the watchdog must leave room.
    t.eodWatchdog = reply * 100;
    t.eodOpenFailWait = reply / 2;
    t.eodFinishWait = reply / 8;
    t.eodClearOnlyFinishWait = reply / 4;
    return t;
}

void ApplyTimingFromEnvironment()
{
    const auto value = GetEnv("PALLIX_EOD_FAST_TIMING");
    if (!value || value->empty() || *value == "0")
        return;
    // "reply[,uploader]": the reply time-out, and optionally how long the
    // uploader may take (a test whose subject is not the uploader's limit
    // gives it room on a loaded machine).
    char* rest = nullptr;
    long ms = std::strtol(value->c_str(), &rest, 10);
    if (ms < 20)
        ms = 400;
    const std::chrono::milliseconds reply(ms);
    SetControllerTiming(FastEodControllerTiming(reply));
    EodTiming timing = FastEodTiming(reply);
    if (rest != nullptr && *rest == ',') {
        const long uploader = std::strtol(rest + 1, nullptr, 10);
        if (uploader > 0) timing.uploaderWait = std::chrono::milliseconds(uploader);
    }
    SetEodTiming(timing);
}

}  // namespace pallix::eod
