/*
 * Keeps one process-wide set of limits behind a mutex, copied whole in and out so no reader sees
 * half an update. A scoped object swaps in other limits for all threads, then restores the saved
 * ones. WaitDeadline turns a limit into a steady-clock moment.
 */
#include "wire/ControllerTiming.h"

#include <mutex>

namespace pallix {

namespace {
std::mutex g_mutex;
ControllerTiming g_timing;
}  // namespace

ControllerTiming CurrentControllerTiming()
{
    std::lock_guard lock(g_mutex);
    return g_timing;
}

void SetControllerTiming(const ControllerTiming& timing)
{
    std::lock_guard lock(g_mutex);
    g_timing = timing;
}

ScopedControllerTiming::ScopedControllerTiming(const ControllerTiming& timing)
    : saved_(CurrentControllerTiming())
{
    SetControllerTiming(timing);
}

ScopedControllerTiming::~ScopedControllerTiming()
{
    // Restores what was current at construction, so nested scopes must end in reverse order.
    SetControllerTiming(saved_);
}

ControllerTiming FastControllerTiming(std::chrono::milliseconds wait)
{
    ControllerTiming t;
    t.recordAnswerWait = wait;
    t.requestReplyWait = wait;
    t.wholeSecondStamps = false;
    t.byteWriteWait = wait;
    t.eodReplyTimeout = wait;
    t.eodWatchdog = wait * 40;
    t.eodOpenFailWait = wait;
    // Integer division: 150 ms gives 50 here and 75 below.
    t.eodFinishWait = wait / 3;
    t.eodClearOnlyFinishWait = wait / 2;
    return t;
}

std::chrono::steady_clock::time_point WaitDeadline(std::chrono::milliseconds limit,
                                                   const ControllerTiming& timing)
{
    const auto start = std::chrono::steady_clock::now();
    if (!timing.wholeSecondStamps)
        return start + limit;
    // The wait ends when the truncated difference of two whole-second
    // stamps reaches the limit: what has passed of the current second
    // counts already.
    const auto wall = std::chrono::system_clock::now();
    const auto intoSecond = wall - std::chrono::floor<std::chrono::seconds>(wall);
    // Whole-second stamps cannot differ by 1.5 s, so 1500 ms counts as 2 s.
    const auto whole = std::chrono::ceil<std::chrono::seconds>(limit);
    // Begun 0.4 s into a second, a 3 s limit ends after 2.6 s.
    return start + whole - std::chrono::duration_cast<std::chrono::steady_clock::duration>(intoSecond);
}

}  // namespace pallix
