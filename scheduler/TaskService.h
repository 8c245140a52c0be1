#pragma once
// The scheduler service: runs each enabled task of the task store at its
// daily start time, one run of a task at a time, records each run's start,
// end and exit code, and moves the next run time on. It reads the time from
// the suite's clock, so tests hand it the time of day they want.
//
// A run that is due when the service looks starts when it is at most
// `missedGrace` late. A run missed by more (the machine or the service was
// off at the time) is not made up, unless the task asks for it (RunMissed):
// then it starts once, at once. Either way the next run is the next day's
// start time. A task whose run still goes on when its next start time comes
// is not started a second time; that start is passed over.
//
// A run is recorded (taken, running) in its task file, lasting, before its
// program starts: a run whose record cannot be written is not started, and
// is tried again at the next look while it is due; a service killed between
// the record and the start leaves a run that has ended, never one to make
// again. A run's end that cannot be written is written again at each look
// until it is; the task's next run waits for it.
//
// Bad task files are reported once on the log and never stop the service.
// A file that does not read cleanly (no [Task] section, a value that is not
// what its key holds) is left as it is and not run, so what is wrong stays
// there to be seen; a run whose program cannot be started (none named, or
// missing) is recorded with kTaskCouldNotStart.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/Process.h"
#include "scheduler/TaskStore.h"

namespace pallix {

struct TaskServiceOptions {
    std::chrono::minutes missedGrace{10};
    // Starts a task's program (default: Process::Start).
    std::function<bool(const StartOptions&, Process&)> start;
    // Takes each line the service reports (default: standard error, with
    // the time).
    std::function<void(const std::string&)> log;
};

class TaskService {
public:
    explicit TaskService(TaskStore store, TaskServiceOptions options = {});
    // Runs in progress go on; their ends are then not recorded.
    ~TaskService() = default;
    TaskService(const TaskService&) = delete;
    TaskService& operator=(const TaskService&) = delete;

    // One look at the time of the clock: records the runs that ended,
    // starts the runs that are due, moves next run times on, and sweeps the
    // folder of temporary files that killed writers left (at most once an
    // hour). Returns the earliest next run of an enabled task.
    std::optional<TimePoint> Tick();

    // Runs of this service still going on (ended ones are recorded first).
    std::size_t RunsInProgress();
    // Waits up to `timeout` for every run of this service to end, and
    // records them. True when none goes on any more and every end is
    // written.
    bool WaitForRuns(std::chrono::milliseconds timeout);

    // The service's loop until a close is requested (SIGTERM, SIGINT):
    // looks, then sleeps until the next run is due, at most a minute (a
    // second while runs go on or a write waits to be made again).
    void Serve();

private:
    struct Ended {
        int code = 0;
        bool told = false;  // that its end could not be written
    };

    // One look at one task: what it decides, made in the task file's
    // update and acted on once the file is written.
    struct Look {
        const std::string& name;
        TimePoint now;
        std::optional<TimePoint>& earliest;  // of the enabled tasks' next runs
        std::optional<TaskRecord> taken;      // the run this look takes
        std::optional<TimePoint> due;         // its start time
        std::optional<TimePoint> lost;        // a run found ended without its end recorded
    };
    // What became of a run of this service whose program does not go on.
    enum class OwnRun { None, TakenAgain, Ended };

    void Reap();
    void RecordEnd(const std::string& name);
    void Consider(const std::string& name, TimePoint now, std::optional<TimePoint>& earliest);
    // The update of the task's file in a look; true when it changed.
    bool Review(TaskRecord& t, Look& look);
    // Reports what is wrong with the task's file; true when nothing is.
    bool ReadsCleanly(const TaskRecord& t, const std::string& name);
    OwnRun SettleOwnRun(TaskRecord& t, Look& look);
    // A disabled task (or one without a daily start) has no next run; an
    // enabled daily task's next run moves on, the run that is due taken
    // (MoveDailyRun). True when the next run changed.
    bool MoveNextRun(TaskRecord& t, std::optional<int> daily, Look& look);
    bool MoveDailyRun(TaskRecord& t, int daily, Look& look);
    void Take(TaskRecord& t, TimePoint at, Look& look);
    static void Note(const TaskRecord& t, Look& look);
    void StartRun(const TaskRecord& task);
    // A write of the task's file failed: logged when the reason is new, and
    // the next look comes soon.
    void WriteFailed(const std::string& name, const std::string& text);
    void Written(const std::string& name);
    void Report(const std::string& name, const std::string& text);
    void Log(const std::string& text) const;

    TaskStore store_;
    TaskServiceOptions options_;
    std::string self_;
    // Runs whose program goes on.
    std::map<std::string, Process> runs_;
    // Runs that ended whose end is not written yet.
    std::map<std::string, Ended> ended_;
    // Runs taken whose record was not written (it may show in the file
    // without lasting); their programs were not started.
    std::set<std::string> untaken_;
    // A write failed at the last look: the next look comes soon.
    bool retry_ = false;
    // The last write failure told of each task, until a write succeeds.
    std::map<std::string, std::string> failing_;
    std::optional<TimePoint> lastSweep_;
    std::set<std::string> reported_;
};

}  // namespace pallix
