#pragma once
// A window timer: OnTimer runs every Interval milliseconds while Enabled,
// in the window thread. Tests drive timers by hand: after
// SetDrivenByHand(true) no timer ticks by itself and Fire() stands for an
// elapsed interval.

#include <memory>

#include "ui/Control.h"

class QTimer;

namespace pallix {

class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    NotifyEvent OnTimer;

    // Runs OnTimer as an elapsed interval does; false (and nothing run)
    // while the timer is disabled.
    bool Fire();

    static void SetDrivenByHand(bool byHand);
    static bool DrivenByHand();

private:
    void Restart();
    std::unique_ptr<QTimer> timer_;
    int interval_ = 1000;
    bool enabled_ = true;  // as designed unless the form says otherwise
};

}  // namespace pallix
