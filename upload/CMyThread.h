#pragma once
// The dial-up uploader's watchdog: a thread that counts ticks only while
// the uploader lets it run (during a dial and a transfer). On the tick
// after the limit it hangs up every connection this program made, sets the
// uploader's DialFailures to 4 so the retries end, and stops. Progress
// never resets the count. A requested close (SIGTERM) hangs up at once, so
// a dial under way ends.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/DialUp.h"

namespace pallix::upload {

class CMyThread {
public:
    static constexpr unsigned kTickLimit = 100;

    CMyThread(std::atomic<int>& dialFailures, std::chrono::milliseconds tickPeriod);
    ~CMyThread();  // Quit
    CMyThread(const CMyThread&) = delete;
    CMyThread& operator=(const CMyThread&) = delete;

    // Both do nothing once the thread has ended.
    void Resume();
    void Suspend();
    // Ends the thread (if it still runs) and waits for it; then hangs up
    // every connection of this program, in the calling thread. The code of
    // a hang-up that failed, else 0 (also when the thread was gone already);
    // each link that stayed up is named in `failed` when given.
    int Quit(std::vector<HangUpFailure>* failed = nullptr);

    unsigned Ticks() const;
    bool Fired() const { return fired_.load(); }
    bool Running() const;

private:
    void Loop();

    std::atomic<int>& dialFailures_;
    const std::chrono::milliseconds period_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = false;
    bool quit_ = false;
    bool ended_ = false;
    bool closeHandled_ = false;
    std::chrono::steady_clock::time_point runStart_{};
    std::chrono::steady_clock::duration carried_{};  // run time of the tick under way
    unsigned ticks_ = 0;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

}  // namespace pallix::upload
