#pragma once
// The monitor's waits in one place. PALLIX_YRQ_FAST_TIMING=<ms> (tests)
// makes the reply time-out <ms>, and the waits of the scheduled
// end-of-day start 45, 15 and 60 times that.

#include <chrono>

namespace pallix::yrq {

struct MonitorTiming {
    using ms = std::chrono::milliseconds;
    ms replyTimeout{20000};
    ms clockTick{1000};
    ms collectorWait{900000};       // for the collector to end
    ms collectorCloseWait{300000};  // after asking it to close
    // For a collector that was running already (one that PC Pallix started
    // after a send) before the night's own starts: as long as the monitor
    // lets its own run.
    ms runningCollectorWait{1200000};
};

MonitorTiming CurrentMonitorTiming();

}  // namespace pallix::yrq
