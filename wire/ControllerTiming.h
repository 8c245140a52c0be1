#pragma once
// Every time limit of the controller link, in one place. The defaults are
// the ones the controller and its programs were built for; tests install
// shorter ones with ScopedControllerTiming so the suite stays fast.

#include <chrono>

namespace pallix {

struct ControllerTiming {
    using ms = std::chrono::milliseconds;

    // A record try waits for the one-byte answer until the whole-second
    // time stamps differ by this much (so 2 to 3 s for 3 s, see below).
    ms recordAnswerWait{3000};
    // A request try waits for the full reply until the time stamps differ
    // by this much.
    ms requestReplyWait{10000};
    // The waits above compare time stamps in whole calendar seconds, as the
    // controller programs always did: the wait ends when the truncated
    // difference reaches the limit. Off: the limit is measured exactly.
    bool wholeSecondStamps = true;
    // A write that cannot go on gives up after this long without progress.
    ms byteWriteWait{1000};

    // End-of-day collector and monitor: reply time-out, collector watchdog.
    ms eodReplyTimeout{20000};
    ms eodWatchdog{600000};
    ms eodOpenFailWait{5000};
    ms eodFinishWait{1000};
    ms eodClearOnlyFinishWait{2000};

    // Device firmware update: the wizard gives the flash tool this many
    // seconds of its clock (the label has shown 25:00), and waits at most
    // this long for the tool in each tick.
    int flashTimeoutCount = 1501;
    ms flashToolWait{100};

    // Tries.
    int recordTries = 4;
    int requestTries = 2;
};

// The limits everything reads.
ControllerTiming CurrentControllerTiming();
void SetControllerTiming(const ControllerTiming& timing);

// Installs other limits for the life of the object (tests).
class ScopedControllerTiming {
public:
    explicit ScopedControllerTiming(const ControllerTiming& timing);
    ~ScopedControllerTiming();
    ScopedControllerTiming(const ScopedControllerTiming&) = delete;
    ScopedControllerTiming& operator=(const ScopedControllerTiming&) = delete;

private:
    ControllerTiming saved_;
};

// Short limits for tests: every wait measured exactly, in the given length.
ControllerTiming FastControllerTiming(std::chrono::milliseconds wait = std::chrono::milliseconds(150));

// The moment (on the steady clock) at which a wait of `limit` begun now
// ends, honouring `wholeSecondStamps`.
std::chrono::steady_clock::time_point WaitDeadline(std::chrono::milliseconds limit,
                                                   const ControllerTiming& timing = CurrentControllerTiming());

}  // namespace pallix
