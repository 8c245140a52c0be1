/*
 * Runs OnTimer from a repeating QTimer that each change of interval or enabled state restarts,
 * unless one flag shared by all timers leaves the ticking to Fire.
 */
#include "ui/Timer.h"

#include <QTimer>

namespace pallix {

namespace {
bool gByHand = false;
}

Timer::Timer() : timer_(std::make_unique<QTimer>()) {
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        // Setting the flag stops no running QTimer, so each timeout checks it again.
        if (!gByHand) Fire();
    });
    Restart();
}

Timer::~Timer() = default;

void Timer::SetInterval(int milliseconds) {
    interval_ = milliseconds;
    Restart();
}

void Timer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Restart();
}

bool Timer::Fire() {
    if (!enabled_) return false;
    RunHandler(OnTimer);
    return true;
}

void Timer::Restart() {
    timer_->stop();
    if (enabled_ && interval_ > 0 && !gByHand) timer_->start(interval_);
}

void Timer::SetDrivenByHand(bool byHand) { gByHand = byHand; }
bool Timer::DrivenByHand() { return gByHand; }

}  // namespace pallix
