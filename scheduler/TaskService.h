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
//
// What a run's program writes to its standard output and error goes to the
// service's log, a line at a time, each line after the task's name
// ("task "Nightly" output: ..."). A run adds at most `outputLimit` bytes of
// such lines to the log (time stamps and names counted): the first half as
// the program writes them, the last half once it has ended, with a line
// between that tells how much was left out, so the reason a program gives
// at its end is kept. Under systemd the log is the service's standard
// error, which the journal keeps. A run that goes on when the service ends
// goes on writing, its output no longer kept.
//
// A run asked for by another user than the task file's owner (TaskRequest.h)
// is made as a due run is, at the first look after the request, when the
// file reads cleanly and no run of the task goes on; the service looks for
// requests at least once a second and answers each. One user's requests are
// taken kAskerBurst at once and one more each kAskerRefill after; further
// requests are refused (answered while fewer than kAskerAnswers answers of
// that user are kept, removed unanswered otherwise), and the log tells of
// such a flood once, and of its end. An answer is kept while its asker runs,
// and removed kAnswerKept after it is written once the asker has ended.
//
// Each task's program runs in a session of its own: what it signals to its
// process group ("kill 0") never reaches the service. A run that goes on
// past its task's limit (MaxRunTime) is ended with a line on the log: its
// program and all it started are asked to end, and what is left of them
// `endGrace` later is killed, also when the program itself has ended.
//
// A run's bound holds whatever becomes of its supervisor. A run that the
// task file shows running, whose supervisor (a service that was killed,
// restarted or updated, or a `pallix_task run` whose terminal went away)
// has ended while its program goes on, is taken over at the next look: the
// program, known by its process id and start time (never another process
// that took its id), is ended at its limit counted from its start, and
// its end is recorded. Its exit code cannot be known by any but the
// program's parent: it is recorded as kTaskRunLost, or 137 when the service
// killed it.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "scheduler/TaskRequest.h"
#include "scheduler/TaskStore.h"

namespace pallix {

struct TaskServiceOptions {
    std::chrono::minutes missedGrace{10};
    // Starts a task's program (default: Process::Start).
    std::function<bool(const StartOptions&, Process&)> start;
    // Takes each line the service reports (default: standard error, with
    // the time).
    std::function<void(const std::string&)> log;
    // The bytes of the log a run's output may take.
    std::size_t outputLimit = 32 * 1024;
    // How long a program asked to end at its run's limit has before it is
    // killed.
    std::chrono::milliseconds endGrace = kRunEndGrace;
};

// The requests for runs one user may make (see TaskService).
inline constexpr int kAskerBurst = 10;
inline constexpr std::chrono::minutes kAskerRefill{1};
inline constexpr std::size_t kAskerAnswers = 16;
inline constexpr std::chrono::minutes kAnswerKept{1};

// What the log adds to each line it is given: the time stamp, a blank and
// the line end.
inline constexpr std::size_t kLogLineExtra = 21;

// The console of a run's program (its standard output and error together),
// read through a pipe without waiting and passed on a line at a time, within
// a limit of bytes: each line costs its length and the bytes the log adds to
// it. The lines of the first half of the limit are passed on as they come,
// those of the last half are held, older ones making way for newer, and
// passed on at the end, after word of what was left out between. A line
// longer than kMaxLine is passed in pieces; control characters become '?'.
class RunOutput {
public:
    static constexpr std::size_t kMaxLine = 4096;
    using Sink = std::function<void(const std::string& line)>;
    // Told, before the held lines, of the bytes and lines left out.
    using Gap = std::function<void(std::size_t bytes, std::size_t lines)>;

    RunOutput() = default;
    ~RunOutput();
    RunOutput(RunOutput&& other) noexcept;
    RunOutput& operator=(RunOutput&& other) noexcept;
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    // Makes the pipe; false (errno set) when it cannot be made. `lineCost`:
    // what the log adds to each line passed on.
    bool Open(std::size_t limit, std::size_t lineCost = 0);
    // The end the program writes to (StartOptions::stdoutFd and stderrFd),
    // until Started() closes it here.
    int ProgramEnd() const { return write_; }
    void Started();
    // The end read here; -1 once the output has ended.
    int Fd() const { return read_; }
    // Reads what is there now and passes each whole line on. False once the
    // output has ended (the program, and all it started, closed it).
    bool Read(const Sink& sink);
    // The program has ended: what is left is read, a last line without its
    // end taken, what was left out told to `gap` (when anything was), the
    // held lines passed on, and the pipe closed. Returns the bytes of the
    // program's output left out.
    std::size_t Finish(const Sink& sink, const Gap& gap);

private:
    void Take(const char* data, std::size_t size, const Sink& sink);
    // One line (or piece of one), `size` bytes of the program's output.
    void Pass(std::string line, std::size_t size, const Sink& sink);
    void CloseAll();

    int read_ = -1;
    int write_ = -1;
    std::size_t limit_ = 0;
    std::size_t lineCost_ = 0;
    std::size_t passed_ = 0;  // of the first half
    std::deque<std::pair<std::string, std::size_t>> held_;  // the last lines, and their bytes
    std::size_t heldCost_ = 0;
    std::size_t droppedBytes_ = 0;
    std::size_t droppedLines_ = 0;
    std::string partial_;
};

class TaskService {
public:
    explicit TaskService(TaskStore store, TaskServiceOptions options = {});
    // Runs in progress go on; their ends are then not recorded (the next
    // service takes them over).
    ~TaskService() = default;
    TaskService(const TaskService&) = delete;
    TaskService& operator=(const TaskService&) = delete;

    // One look at the time of the clock: records the runs that ended,
    // starts the runs that are due, moves next run times on, and sweeps the
    // folder of temporary files that killed writers left (at most once an
    // hour). Returns the earliest next run of an enabled task.
    std::optional<TimePoint> Tick();

    // Runs of this service still going on (ended ones are recorded first;
    // what the others wrote meanwhile goes to the log).
    std::size_t RunsInProgress();
    // Waits up to `timeout` for every run of this service to end, and
    // records them. True when none goes on any more and every end is
    // written.
    bool WaitForRuns(std::chrono::milliseconds timeout);

    // The service's loop until a close is requested (SIGTERM, SIGINT):
    // looks, then sleeps until the next run is due, at most a minute (a
    // second while runs go on or a write waits to be made again); a request
    // for a run brings the next look within a second.
    void Serve();

private:
    struct Run {
        Process process;  // this service's child; none for a run taken over
        RunOutput output;
        RunBound bound;
        // The program of a run taken over from a supervisor that ended, and
        // when it was last seen running.
        std::optional<InstanceToken> takenOver;
        std::chrono::steady_clock::time_point seen{};
        bool killed = false;  // the program was killed running
    };
    // A user who asks for runs (TaskRequest.h).
    struct Asker {
        double budget = kAskerBurst;
        std::optional<TimePoint> refilled;
        std::optional<TimePoint> flood;  // its last request refused, while a flood lasts
        std::size_t refused = 0;         // of the flood: answered
        std::size_t unanswered = 0;      // of the flood: removed unanswered
    };
    struct KeptAnswer {
        uid_t asker = 0;
        TimePoint written{};
    };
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
        std::optional<InstanceToken> takenOver;  // the program of a run whose supervisor ended
    };
    // What became of a run of this service whose program does not go on.
    enum class OwnRun { None, TakenAgain, Ended };

    void Reap();
    // Passes on what the runs' programs wrote; false when the output of one
    // has ended (its run is about to end).
    bool ReadOutput();
    // Where the lines of the run of task `name` go: the log, after its name.
    RunOutput::Sink OutputTo(const std::string& name) const;
    static std::string OutputPrefix(const std::string& name);
    // Ends a run that has gone on past its limit (RunBound), with a line on
    // the log; `ended`: its program has ended.
    void Bound(const std::string& name, Run& run, bool ended);
    // A run that the file shows running, whose supervisor has ended while
    // its program goes on, becomes this service's (in the file's update).
    bool TakeOver(TaskRecord& t, Look& look);
    void Supervise(const TaskRecord& t, const InstanceToken& program);
    // Waits up to `timeout` for output of a run, or the end of one.
    void WaitForOutput(std::chrono::milliseconds timeout);
    void RecordEnd(std::string name);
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
    // Takes the requests for runs waiting in the folder (TaskRequest.h).
    void TakeRequests();
    void TakeRequest(const RunRequest& request);
    // Whether the asker's request is taken (within its user's share);
    // refuses it when not.
    bool Admit(const RunRequest& request);
    // Tells of the floods of requests that have ended, and removes the
    // answers kept long enough.
    void Tidy();
    // A request waits that the next look takes.
    bool RequestWaiting() const;
    // Answers an asker; an answer that cannot be written is written again
    // at the next look.
    void Answer(const std::filesystem::path& answer, const std::string& text, std::optional<uid_t> asker = {});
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
    std::map<std::string, Run> runs_;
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
    // Of the runs asked for by other users: where the end of each task's
    // run is answered.
    std::map<std::string, std::vector<std::filesystem::path>> askers_;
    // Answers not written yet, and requests that could not be removed (not
    // taken, and not looked at again).
    std::map<std::filesystem::path, std::string> unanswered_;
    std::set<std::filesystem::path> stuck_;
    // The answers written (or to be written), and the users who asked.
    std::map<std::filesystem::path, KeptAnswer> answers_;
    std::map<uid_t, Asker> users_;
};

}  // namespace pallix
