#pragma once
// Every wait of the end-of-day collector in one place. The controller's
// reply time-out, watchdog and finishing waits come from ControllerTiming;
// the waits of the process frame and the uploader start are kept here.
//
// Tests shorten all of them by starting the collector with the environment
// variable PALLIX_EOD_FAST_TIMING set: "1" gives the standard short set,
// a number of 20 or more gives the reply time-out in milliseconds (the
// other waits scale from it), and ",N" after it N milliseconds for the
// uploader to end on its own. Nothing else reads that variable.

#include <chrono>

#include "wire/ControllerTiming.h"

namespace pallix::eod {

struct EodTiming {
    using ms = std::chrono::milliseconds;
    ms monitorCloseWait{5000};   // after asking the monitor to close
    ms uploaderWait{30000};      // for the uploader to end on its own
    ms uploaderCloseWait{30000}; // after asking it to close
    ms uploadOnlySettle{5000};   // before the outbox is judged in an upload-only run
};

EodTiming CurrentEodTiming();
void SetEodTiming(const EodTiming& timing);

// A short set for tests: the reply time-out is `reply`, the rest follow.
EodTiming FastEodTiming(std::chrono::milliseconds reply);
ControllerTiming FastEodControllerTiming(std::chrono::milliseconds reply);

// Installs the short sets when PALLIX_EOD_FAST_TIMING asks for them.
void ApplyTimingFromEnvironment();

}  // namespace pallix::eod
