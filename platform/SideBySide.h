#pragma once
// Independent pieces of work run side by side on a few threads.

#include <cstddef>
#include <functional>

namespace pallix {

// The threads that work of this kind gets: one per processor, at most 8.
std::size_t WorkerThreads();

// Runs task(0) to task(count - 1), each once, on up to `threads` threads
// (the calling one among them; fewer when no more can be started) and
// returns when every one has run. The first exception a task throws is
// thrown again here once the others have ended; the tasks not yet begun by
// then do not run.
void RunSideBySide(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& task);

}  // namespace pallix
