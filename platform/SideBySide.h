#pragma once
// Independent pieces of work run side by side on a few threads.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pallix {

// The threads that work of this kind gets: one per processor, at most 8.
std::size_t WorkerThreads();

// Runs task(0) to task(count - 1), each once, on up to `threads` threads
// (the calling one among them; fewer when no more can be started) and
// returns when every one has run. The first exception a task throws is
// thrown again here once the others have ended; the tasks not yet begun by
// then do not run.
void RunSideBySide(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task);

// Pieces of work done ahead of their turn and taken in turn: work(0) to
// work(count - 1) run on up to `threads` - 1 worker threads, in order, never
// more than `ahead` beyond the piece whose turn it is; the taking thread
// takes them one after another (Take, then Done). A piece no worker has
// begun when its turn comes runs on the taking thread.
class WorkAhead {
public:
    WorkAhead(std::size_t count, std::size_t threads, std::size_t ahead, std::function<void(std::size_t)> work);
    // Stops the workers and waits for them; pieces not begun do not run.
    ~WorkAhead();
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    // The index of the piece whose turn it is, once it has run. What its
    // work threw is thrown here (its turn stays).
    std::size_t Take();
    // The turn's piece is taken and the next one's turn comes. `leftovers`
    // (what is left of the piece) is let go on a worker thread, so that the
    // taking thread does not spend its time freeing memory.
    void Done(std::shared_ptr<void> leftovers = {});

private:
    void Run(std::size_t i);
    void Work();

    std::size_t count_;
    std::size_t ahead_;
    std::function<void(std::size_t)> work_;
    std::vector<char> ready_;
    std::vector<std::exception_ptr> errors_;
    std::vector<std::shared_ptr<void>> spent_;  // taken, to be let go
    std::size_t next_ = 0;  // the first piece no one has begun
    std::size_t turn_ = 0;  // the piece taken next
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;  // workers: a piece may be begun
    std::condition_variable done_;  // the taker: a piece has run
    std::vector<std::thread> workers_;
};

}  // namespace pallix
