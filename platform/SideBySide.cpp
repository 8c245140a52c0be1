/*
 * Both helpers hand out indexes from a shared counter, so no index runs twice. RunSideBySide lets
 * its threads, the caller's included, draw until the counter reaches the count, then joins them.
 * WorkAhead keeps its workers within a window that Done moves on, while Take waits for the current
 * piece or runs it itself; one thread must call Take and Done in alternation.
 */
#include "platform/SideBySide.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pallix {

// hardware_concurrency() may return 0 when the number is unknown; the clamp makes that 1.
std::size_t WorkerThreads() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8); }

void RunSideBySide(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::exception_ptr error;
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                task(i);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!error) error = std::current_exception();
                // Later draws get count or more, so each thread stops after the task it is in.
                next = count;
            }
        }
    };
    std::vector<std::thread> workers;
    // Starts at 1 because the caller works too: 4 threads and 3 tasks start 2 workers.
    for (std::size_t t = 1; t < std::min(threads, count); ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads
        }
    }
    work();
    for (std::thread& w : workers) w.join();
    if (error) std::rethrow_exception(error);
}

WorkAhead::WorkAhead(std::size_t count, std::size_t threads, std::size_t ahead, std::function<void(std::size_t)> work)
    : count_(count), ahead_(ahead), work_(std::move(work)), ready_(count, false), errors_(count) {
    for (std::size_t t = 1; t < std::min(threads, count); ++t) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // fewer workers
        }
    }
}

WorkAhead::~WorkAhead() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& w : workers_) w.join();
}

std::size_t WorkAhead::Take() {
    std::unique_lock lock(mutex_);
    if (next_ == turn_) {
        // Claimed under the lock, so no worker begins the same piece.
        ++next_;
        lock.unlock();
        Run(turn_);
        lock.lock();
    }
    done_.wait(lock, [this] { return static_cast<bool>(ready_[turn_]); });
    if (errors_[turn_]) std::rethrow_exception(errors_[turn_]);
    return turn_;
}

void WorkAhead::Done(std::shared_ptr<void> leftovers) {
    {
        std::lock_guard lock(mutex_);
        ++turn_;
        // Without workers nothing would empty spent_ before destruction.
        if (!workers_.empty() && leftovers) spent_.push_back(std::move(leftovers));
    }
    wake_.notify_all();
}

void WorkAhead::Run(std::size_t i) {
    try {
        work_(i);
    } catch (...) {
        errors_[i] = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        // Set after the error is stored, so a taker that sees it also sees the error.
        ready_[i] = true;
    }
    done_.notify_all();
}

void WorkAhead::Work() {
    for (;;) {
        std::size_t i = 0;
        std::vector<std::shared_ptr<void>> spent;
        {
            std::unique_lock lock(mutex_);
            // With ahead_ 2 and turn_ 5, pieces 5 and 6 may begin; 7 waits for Done.
            wake_.wait(lock, [this] { return stop_ || (next_ < count_ && next_ < turn_ + ahead_); });
            if (stop_) return;
            i = next_++;
            spent.swap(spent_);
        }
        // Freed outside the lock, so Take and Done are not held up.
        spent.clear();
        Run(i);
    }
}

}  // namespace pallix
