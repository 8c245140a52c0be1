/*
 * Counts run time in ticks on a thread of its own: Resume and Suspend change the state under
 * mutex_ and wake Loop, which does the counting. Loop releases the mutex around its hang-ups, so
 * the other methods are not blocked meanwhile.
 */
#include "upload/CMyThread.h"

#include "platform/DialUp.h"
#include "platform/Process.h"

namespace pallix::upload {

namespace {
// How often the thread looks for a requested close while it waits.
constexpr std::chrono::milliseconds kCloseCheck{100};
}  // namespace

CMyThread::CMyThread(std::atomic<int>& dialFailures, std::chrono::milliseconds tickPeriod)
    : dialFailures_(dialFailures), period_(tickPeriod.count() > 0 ? tickPeriod : std::chrono::milliseconds(1)) {
    thread_ = std::thread([this] { Loop(); });
}

CMyThread::~CMyThread() { Quit(); }

void CMyThread::Resume() {
    const std::lock_guard lock(mutex_);
    if (ended_ || running_) return;
    running_ = true;
    runStart_ = std::chrono::steady_clock::now();
    wake_.notify_all();
}

void CMyThread::Suspend() {
    const std::lock_guard lock(mutex_);
    if (ended_ || !running_) return;
    running_ = false;
    // Part of a tick survives a pause: with a 10 s period, 7 s run before it leaves 3 s after
    // Resume.
    carried_ += std::chrono::steady_clock::now() - runStart_;
    // At most one tick is owed for the time before the suspension.
    if (carried_ > period_) carried_ = period_;
    wake_.notify_all();
}

int CMyThread::Quit(std::vector<HangUpFailure>* failed) {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        wake_.notify_all();
    }
    // After one join this is false, so the destructor following an explicit Quit does not hang up
    // again.
    if (!thread_.joinable()) return 0;
    thread_.join();
    return HangUpAllConnections(failed);
}

unsigned CMyThread::Ticks() const {
    const std::lock_guard lock(mutex_);
    return ticks_;
}

bool CMyThread::Running() const {
    const std::lock_guard lock(mutex_);
    return running_ && !ended_;
}

void CMyThread::Loop() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        const auto now = std::chrono::steady_clock::now();
        if (running_) {
            const auto due = runStart_ + (period_ - carried_);
            if (now >= due) {
                // Counting from the due time, not from now, keeps a late wake-up from stretching
                // the next tick.
                runStart_ = due;
                carried_ = {};
                // Tick 101 fires, which is 1010 s of run time with a 10 s period.
                if (++ticks_ > kTickLimit) {
                    ticks_ = 0;
                    ended_ = true;
                    running_ = false;
                    lock.unlock();
                    HangUpAllConnections();
                    dialFailures_ = 4;
                    fired_ = true;
                    return;
                }
                continue;
            }
            // An early or spurious wake-up does no harm, since each pass works out the state and
            // due time afresh.
            wake_.wait_until(lock, std::min(due, now + kCloseCheck));
        } else {
            wake_.wait_for(lock, kCloseCheck);
        }
        if (CloseRequested() && !closeHandled_) {
            closeHandled_ = true;
            lock.unlock();
            HangUpAllConnections();
            lock.lock();
        }
    }
    ended_ = true;
}

}  // namespace pallix::upload
