#pragma once
// The task store that stands in for the system's task scheduler: one INI
// file per task, "<name>.job" in the folder "Tasks" of the Windows folder.
//
//   [Task]
//   ApplicationName=C:\Program Files\QMK\YRQ Pallix\YRQ.exe   (Windows form)
//   Parameters=/x
//   WorkingDirectory=C:\Program Files\QMK\YRQ Pallix
//   Flags=0                     task-specific flag word
//   NextRunTime=2026-12-18 03:00:00   local time, empty = none
//   MostRecentRunTime=2026-12-17 03:00:00   when the last run started
//   ExitCode=0                  of the last run
//   Status=267008               0x41300 ready, 0x41301 running, ...
//   StartTime=03:00             the daily start time; empty = not scheduled
//   Enabled=1                   0 = disabled: the service does not run it
//   RunMissed=0                 1 = a run missed while the machine or the
//                               service was off is made up when it is back
//   MaxRunTime=02:00:00         the longest a run may go on (H:MM:SS, less
//                               than a day); empty = kDefaultRunLimit
//   RunSupervisor=4242:90001    while a run goes on: the process that
//   RunProcess=4243:90002       records its end, and the program's process
//
// The keys up to Status are what the monitor reads; the rest belong to the
// scheduler. Parameters are split into the program's arguments as a
// Windows command line is (SplitParameters). A value never holds a line
// break: the file could not hold it as one value. A file without StartTime whose NextRunTime is set comes round
// daily at that time of day. Other keys and lines of a file are kept.
//
// A task runs the program its file names, so a file that belongs to another
// user than the one running it (root aside), or that other users may change,
// is not run; nor is a program that other users than root and the one who
// runs it may change, or whose folders they may (ProgramTrustProblem). An installation has several users: the service runs as the
// one who installed, the monitor as the person at the desk. A file of root
// or of the running service's user is run by the service, also when another
// user asks for its run (TaskRequest.h), and it stays theirs: no change of
// the store writes a file into the ownership of a user the service would
// not run it for.
//
// The scheduler service (`pallix_task service`) holds a lock on the file
// ".service" of the folder while it runs; without the folder or without that
// lock the service counts as not running. Changes of a task file are made
// under the task's lock (TaskLock) and written through a temporary file and
// a rename, so two writers never tear a file or lose each other's change.
// A task file, like every lock of the installation, is closed to others
// than its users (the owner and group of the folder).
//
// An application name maps to the installed program: the Windows path
// turned into a Linux path, without its ".exe". An installation whose
// folder lies on no drive names its programs by their Linux paths
// ("/opt/pallix/YRQ Pallix/YRQ.exe"), taken as they are.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileLock.h"
#include "platform/Process.h"

namespace pallix {

inline constexpr std::uint32_t kTaskReady = 0x00041300;
inline constexpr std::uint32_t kTaskRunning = 0x00041301;
inline constexpr std::uint32_t kTaskDisabled = 0x00041302;
inline constexpr std::uint32_t kTaskHasNotRun = 0x00041303;
inline constexpr std::uint32_t kTaskNoMoreRuns = 0x00041304;
inline constexpr std::uint32_t kTaskNotScheduled = 0x00041305;
// Error codes of the scheduler interfaces.
inline constexpr std::uint32_t kServiceNotRunning = 0x80041315;
inline constexpr std::uint32_t kTaskFailed = 0x80004005;
// The exit code recorded for a run whose program could not be started (the
// system's "file not found").
inline constexpr int kTaskCouldNotStart = static_cast<int>(0x80070002u);
// The exit code recorded for a run that was refused because other users
// than root and the user who runs it may change its program (the system's
// "access denied").
inline constexpr int kTaskRefused = static_cast<int>(0x80070005u);
// The exit code recorded for a run that ended without anyone recording its
// end (the machine went down, or the scheduler was killed).
inline constexpr int kTaskRunLost = -1;

// The largest task file that is read: far above any real one (a few
// hundred bytes). A larger file is a problem of its own and is read no
// further, so it costs a look of the service nothing.
inline constexpr std::uintmax_t kMaxTaskFileBytes = 64 * 1024;

// How long a run may go on when its task does not say (MaxRunTime): the
// night's run of the monitor ends within about 20 minutes.
inline constexpr std::chrono::seconds kDefaultRunLimit{2 * 60 * 60};
// How long a program asked to end at its run's limit has before it is
// killed.
inline constexpr std::chrono::seconds kRunEndGrace{30};

struct TaskRecord {
    std::string name;
    std::string applicationName;  // Windows form
    std::string parameters;        // UTF-8, every letter kept
    std::string workingDirectory;  // Windows form
    std::uint32_t flags = 0;
    std::optional<TimePoint> nextRunTime;
    std::optional<TimePoint> mostRecentRunTime;
    int exitCode = 0;
    std::uint32_t status = kTaskHasNotRun;
    std::optional<int> startTime;  // daily, minutes after midnight
    bool enabled = true;
    bool runMissed = false;
    std::optional<std::chrono::seconds> maxRunTime;  // nothing: kDefaultRunLimit
    std::string runSupervisor;  // instance tokens while a run goes on
    std::string runProcess;
    // What reading found wrong with the file (not written).
    std::vector<std::string> problems;
    // What reading found beside the file that stops nothing but is told: a
    // name another user put where tasks were once locked (not written).
    std::vector<std::string> notes;
    // False when the record does not hold the file's fields as the file
    // holds them (it cannot be read, is larger than any task file, is cut,
    // has no [Task] section, or a value is not what its key holds): written
    // back, it would lose them, so such a record is never written back
    // (the flag itself is not written).
    bool readWhole = true;
    // The file said running, but the run had ended without its end being
    // recorded; the record shows it ended with kTaskRunLost (not written).
    bool runLost = false;
    // Someone other than this process's user, root or the running
    // service's user may have written the file: it is not run (not written).
    bool untrusted = false;
    // The file's owner (not written); nothing when it cannot be told.
    std::optional<uid_t> owner;
};

// The user the running scheduler service of task folder `folder` runs as;
// nothing when none runs (or it cannot be told).
std::optional<uid_t> ServiceUser(const std::filesystem::path& folder);
// The task's file belongs to another user than this process's: its runs are
// the service's to make (TaskRequest.h).
bool AnotherUsersTask(const TaskRecord& task);

// The daily start time: StartTime, else the time of day of NextRunTime.
std::optional<int> DailyStart(const TaskRecord& task);
// The status of a task that is not running: disabled, not scheduled, has
// not run or ready.
std::uint32_t SettledStatus(const TaskRecord& task);
// A run goes on: the status says so and the process that records its end or
// the program still lives (a file without the run's processes is taken at
// its word).
bool RunGoesOn(const TaskRecord& task);
// The longest a run of the task may go on.
std::chrono::seconds RunLimit(const TaskRecord& task);
// A task's Parameters as the program's arguments, split as a Windows
// command line is: blanks and tabs part them, double quotes group (a
// quote inside quotes is written as two), 2n backslashes before a quote
// stand for n and the quote groups, 2n+1 for n and a quote itself (\"),
// other backslashes are themselves.
std::vector<std::string> SplitParameters(std::string_view parameters);
// "ready", "running", ... for a status code.
std::string StatusName(std::uint32_t status);
// An exit code as the scheduler reports it ("0x80070002 (the program could
// not be started)" for kTaskCouldNotStart).
std::string TaskExitCodeText(int code);

// The changes of a task's record when a run is taken (running on behalf of
// `supervisor`, its program not started yet), once its program runs, and
// when it ends.
void ClaimRun(TaskRecord& task, TimePoint now, const std::string& supervisor);
void SetRunProcess(TaskRecord& task, const Process& program);
void EndRun(TaskRecord& task, int exitCode);

// The bound of a run's time. Once its limit has passed, the program and
// all it started (its session and process group: a task's program runs in
// a session of its own) are asked to end (SIGTERM), and what is left of
// them `grace` later is killed (SIGKILL), whether or not the program itself
// has ended meanwhile: a run that was asked to end is over once that step
// is taken. Measured on the steady clock, so a change of the time of day
// neither cuts a run short nor lengthens it.
class RunBound {
public:
    enum class Step { None, Asked, Killed };
    // `gone`: how long the run has gone on already (one taken over from a
    // supervisor that stopped).
    RunBound(std::chrono::seconds limit, std::chrono::milliseconds grace,
             std::chrono::milliseconds gone = std::chrono::milliseconds(0));
    // Takes the step that has come for `program`, which has not been
    // reaped yet (each step once); None when none has.
    Step Check(const Process& program);
    // The same, the signals sent by `signal`, which returns how many
    // processes it found to send them to.
    Step Check(const std::function<std::size_t(int signal)>& signal);
    // Its end comes at once, as if its limit had passed (a close request
    // of its supervisor): the next Check asks it to end.
    void EndNow();
    // Asked to end, and not killed yet: the run is not over before it is.
    bool Ending() const { return done_ == Step::Asked; }
    // How many processes the last step found to signal.
    std::size_t Signalled() const { return signalled_; }
    // The time until the next step comes; zero when it has.
    std::chrono::milliseconds Left() const;
    std::chrono::seconds Limit() const { return limit_; }

private:
    std::chrono::steady_clock::time_point start_;
    std::chrono::seconds limit_;
    std::chrono::milliseconds grace_;
    Step done_ = Step::None;
    std::size_t signalled_ = 0;
};
// Sends `signal` to the process group of a task's program (to the program
// alone when it leads none) and to every other process of its session,
// while the program has not been reaped yet (it may have ended): until then
// the ids of its group and session are its own. Returns how many processes
// of the session it found (the program among them while it runs).
std::size_t SignalRun(const Process& program, int signal);

// The lock of one task, held while it lives: read-modify-write of its file
// happens under it. It is taken on the task file itself (FileLock::OnFile):
// in the task folder, which is sticky, only the file's owner may replace or
// remove it, so nobody stops another user's task by putting something where
// it is locked. A task that has no file yet is locked by its absence: its
// file is made only where no file is (TaskStore::Write), locked before it
// bears the name.
class TaskLock {
public:
    explicit TaskLock(const std::filesystem::path& file);
    // Held on the task's file, or there is no such file.
    bool Held() const { return lock_.Held() || absent_; }
    bool Absent() const { return absent_; }
    // The errno of the failed open or lock when not held.
    int Error() const { return lock_.Error(); }
    // Why it is not held ("" while held).
    std::string Why() const { return Held() ? std::string() : lock_.Why(); }
    const std::filesystem::path& File() const { return file_; }
    // Puts `bytes` in place of the task's file (a new file when there is
    // none: never over one another program made meanwhile, EEXIST), through
    // a temporary file that is locked before it bears the name, so the lock
    // goes on holding the task. `modes`: of a new file. False with errno.
    bool Replace(std::string_view bytes, mode_t modes);
    // Makes the changes of the folder's entries (a replace) last.
    bool Sync() const;

private:
    // The file locked on `fd` bears the task's name now: the lock holds it.
    bool Placed(int fd);

    std::filesystem::path file_;
    FileLock lock_;
    bool absent_ = false;
};

// The scheduler service's run lock on "<folder>/.service" (a RunLock,
// platform/FileLock.h), held while it lives.
// Something that another user put at its name (a folder, a link, a file
// this user cannot open) is moved aside where this user may (the owner of
// the sticky task folder may), so that nobody keeps the service from
// running by planting a name; Moved() then tells what was moved where.
class ServiceLock {
public:
    // Nothing when another service holds it or it cannot be taken (`why`
    // then tells why).
    static std::optional<ServiceLock> Acquire(const std::filesystem::path& folder, std::string* why = nullptr);
    // What was moved aside to take it ("" when nothing was).
    const std::string& Moved() const { return moved_; }

private:
    explicit ServiceLock(RunLock lock) : lock_(std::move(lock)) {}
    RunLock lock_;
    std::string moved_;
};
// The running service's process (its token as it wrote it), when a service
// holds the lock of `folder` and its process lives; nothing otherwise, also
// when the lock is held by a program that cannot be named (no service can
// start then: ServiceLockFile and RunLock::Holder tell it).
std::optional<InstanceToken> RunningService(const std::filesystem::path& folder);
// The service's lock file of task folder `folder`.
std::filesystem::path ServiceLockFile(const std::filesystem::path& folder);

// The steps of a change of the task store that can fail; tests make one
// fail as a lost lock, a full disk or a failing disk would.
enum class TaskWriteStep {
    Lock,     // locking the task
    Replace,  // writing the file's new text and putting it in place
    Sync,     // making the replace last (the task folder's sync)
};
// True makes that step of a change of task `task` fail.
using TaskWriteFault = std::function<bool(TaskWriteStep step, const std::string& task)>;

class TaskStore {
public:
    // The store under the Windows folder (or `folder` when given).
    explicit TaskStore(std::filesystem::path folder = {});

    // 0 when the service can be used, else kServiceNotRunning.
    std::uint32_t Connect() const;
    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path FileOf(const std::string& name) const;

    // Task names in the store's order (case-insensitive name order).
    std::vector<std::string> Names() const;
    // The task as its file holds it, with what is wrong with the file in
    // `problems`. A run that ended unrecorded shows as ended with
    // kTaskRunLost. Nothing when there is no such file.
    std::optional<TaskRecord> Read(const std::string& name) const;
    // Writes every field of `task` in one replace of its file, lasting
    // (the folder synced) when true.
    bool Write(const TaskRecord& task) const;
    bool Remove(const std::string& name) const;
    // Reads the task, lets `change` change it and writes it back when
    // `change` says so, all under the task's lock. False when there is no
    // such task or the write failed or was refused. Nothing is written
    // without the task's lock, and a file that was not read whole or is
    // not trusted is never written over (Error() names its problems).
    bool Update(const std::string& name, const std::function<bool(TaskRecord&)>& change) const;
    // Why the last change of this store failed ("cannot lock the task
    // ...", "cannot write ..."); empty when it did not, or when it
    // found no such task. A write whose sync failed may show in the file
    // without lasting.
    const std::string& Error() const { return error_; }

    // Asks for a run: unless a run goes on already, starts `runner`
    // ("pallix_task") with "run NAME" without waiting, and marks the task
    // running on the runner's behalf (the runner records the run itself
    // before it starts the program). Another user's task is not marked: its
    // runner hands the run to the service, which marks it once it takes it.
    // False when the task is missing, its file has a problem (Error() names
    // it), the task cannot be locked, another user's task cannot be handed
    // to the service (none runs, the task folder may not be written) or the
    // runner does not start. The runner's process goes to `started` (for the
    // caller to reap once it has ended; its run goes on meanwhile) when given.
    bool Run(const std::string& name, const std::filesystem::path& runner, Process* started = nullptr) const;

    // The whole run as `pallix_task run NAME` does it: records the task
    // running (nothing starts unless that is written), runs its program on
    // this program's console, records the exit code and the status.
    // NotWhole: the file has a problem (TaskRecord::readWhole) and is left
    // as it is; Error() names it. A run past its task's limit is ended
    // (RunBound); a close request of this program (InstallCloseSignalHandler,
    // CloseOnHangUp) ends it the same way at once: the program and all it
    // started are asked to end, what is left killed the grace after. `tell` takes what
    // befalls the run on the way.
    // Another user's task is handed to the running service and waited for
    // (RunByService): Done with its exit code, or NotByService with Error()
    // saying why the service does not run it.
    // Refused: other users may change the task's program; the run is
    // recorded as ended with kTaskRefused, Error() says why.
    enum class Outcome { Done, Missing, AlreadyRunning, CouldNotStart, Untrusted, NotWhole, NotRecorded, NotByService, Refused };
    struct RunResult {
        Outcome outcome = Outcome::Missing;
        int exitCode = 0;
        // False when the run's end could not be written (Error() says why).
        bool endRecorded = true;
    };
    RunResult RunNow(const std::string& name,
                     const std::function<void(const std::string&)>& tell = [](const std::string&) {}) const;

    // How the task's program is started: hidden, its parameters split
    // (SplitParameters), in its working folder, in a session of its own (a
    // signal it sends to its group never reaches the one who runs it), its
    // console the caller's (the terminal of whoever runs `pallix_task run`;
    // the service hands it a pipe of its own).
    static StartOptions ProgramOptions(const TaskRecord& task);
    // The installed program an application name stands for.
    static std::filesystem::path ProgramOf(const std::string& applicationName);
    // What keeps the task's program from starting (a missing program or
    // working folder); empty when nothing does.
    static std::vector<std::string> ProgramProblems(const TaskRecord& task);
    // Why the task's program is not run (platform/ProgramTrust.h): other
    // users than root, `runner` (the user who would run it) and the user
    // the running service runs as (when none runs and no runner is given:
    // the task file's owner, whom a service would run it for) may change
    // it, or a folder above it. Empty when it may be run, or when there is
    // no such program (ProgramProblems names that).
    std::string ProgramTrustProblem(const TaskRecord& task, std::optional<uid_t> runner = std::nullopt) const;

    // Tests: makes steps of this store's changes fail.
    void SetWriteFault(TaskWriteFault fault) { fault_ = std::move(fault); }
    // Tests: how long RunNow gives a program asked to end at its limit
    // (kRunEndGrace).
    void SetRunEndGrace(std::chrono::milliseconds grace) { runEndGrace_ = grace; }

private:
    bool Fails(TaskWriteStep step, const std::string& name) const { return fault_ && fault_(step, name); }
    // The task's lock for a change of task `name`; false, with the reason
    // in Error(), when it is not held.
    bool Locked(const TaskLock& lock, const std::string& name) const;
    bool WriteLocked(TaskLock& lock, const TaskRecord& task) const;
    // True, with the file's problems in Error(), when `task` must not be
    // written over.
    bool Refused(const TaskRecord& task) const;

    std::filesystem::path folder_;
    TaskWriteFault fault_;
    std::chrono::milliseconds runEndGrace_ = kRunEndGrace;
    mutable std::string error_;
};

// "%Y-%m-%d %H:%M:%S" in local time, and back (nothing when unreadable).
std::string TaskTimeText(TimePoint t);
std::optional<TimePoint> ParseTaskTime(const std::string& text);

}  // namespace pallix
