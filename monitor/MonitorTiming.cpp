/*
 * Builds the monitor's waits, scaling them from one environment value when that is usable.
 */
#include "monitor/MonitorTiming.h"

#include <cstdlib>

namespace pallix::yrq {

MonitorTiming CurrentMonitorTiming()
{
    MonitorTiming t;
    const char* fast = std::getenv("PALLIX_YRQ_FAST_TIMING");
    if (fast && *fast) {
        char* end = nullptr;
        const long ms = std::strtol(fast, &end, 10);
        // Text such as "50x", zero or a negative number keeps the defaults; "50" gives a
        // collectorWait of 2250 ms.
        if (end && *end == '\0' && ms > 0) {
            t.replyTimeout = std::chrono::milliseconds(ms);
            t.collectorWait = std::chrono::milliseconds(ms * 45);
            t.collectorCloseWait = std::chrono::milliseconds(ms * 15);
            t.runningCollectorWait = std::chrono::milliseconds(ms * 60);
        }
    }
    return t;
}

}  // namespace pallix::yrq
