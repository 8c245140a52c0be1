/*
 * Carries out one pallix_task command line: Parse sorts the arguments into words, values and
 * flags, and TaskCommand picks the branch for the first word, with OnlyOptions to refuse options
 * that do not belong to it. The create and change commands send their options through Apply, which
 * edits a TaskRecord and ends by bringing its next run and status up to date; the store then
 * writes the record, and Show prints it as read back. The service command takes the folder's lock
 * before it serves any task. Separate invocations meet in the task folder, through the task files
 * and that lock.
 */
#include "scheduler/TaskCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/FileSystem.h"
#include "scheduler/TaskSchedule.h"
#include "scheduler/TaskService.h"
#include "scheduler/TaskStore.h"
#include "platform/WinPath.h"

namespace pallix {

namespace {

// Built at start-up rather than as a plain literal, because RunLimitText puts the default run
// limit into the text; the help therefore follows kDefaultRunLimit when that changes.
const std::string kUsage = std::string() +
    "usage: pallix_task [--tasks FOLDER] COMMAND ...\n"
    "  create NAME --program PROGRAM [--args TEXT] [--folder FOLDER] [--at HH:MM]\n"
    "              [--disabled] [--run-missed] [--max-run-time H:MM[:SS]]\n"
    "  change NAME [--program PROGRAM] [--args TEXT] [--folder FOLDER]\n"
    "              [--at HH:MM | --no-schedule] [--enable | --disable]\n"
    "              [--run-missed | --no-run-missed] [--max-run-time H:MM[:SS]]\n"
    "  list [NAME]\n"
    "  delete NAME\n"
    "  run NAME                  run it now and wait for its end\n"
    "  service [--once] [--clock \"YYYY-MM-DD HH:MM:SS\"] [--log FILE]\n"
    "                            run each enabled task at its daily start time; its\n"
    "                            report and its tasks' output go to standard error, or\n"
    "                            to FILE (at most 1 MB, then FILE.old)\n"
    "PROGRAM and FOLDER in Windows form (\"C:\\Program Files\\QMK\\YRQ Pallix\\YRQ.exe\") or as a\n"
    "Linux path (\"/opt/pallix/YRQ Pallix/YRQ\"). The working folder defaults to the program's.\n"
    "TEXT is split into the program's arguments as a Windows command line is (\"...\" groups).\n"
    "A run still going after --max-run-time (default " + RunLimitText(kDefaultRunLimit) + ") is ended.\n"
    "A run missed while the machine or the service was off is not made up unless\n"
    "the task says --run-missed. Tasks live in FOLDER, default <Windows folder>/Tasks.\n";

// Options that take a value, and flags.
const char* const kValued[] = {"--tasks", "--program", "--args", "--folder",
                               "--at",    "--clock",   "--log",  "--max-run-time"};
// Parse accepts these names for every command. An option added to either table must also be named
// in the OnlyOptions list of each command that takes it, or that command refuses it. Note the pair
// "--disabled" for create and "--disable" for change.
const char* const kFlags[] = {"--disabled", "--run-missed", "--no-run-missed", "--no-schedule",
                              "--enable",   "--disable",    "--once"};

// The command line after sorting, before anything is known about whether the options suit the
// command. When `error` is not empty the other members hold just what came before the mistake, so
// callers look at `error` first.
struct Parsed {
    std::vector<std::string> words;  // the command and its names
    std::map<std::string, std::string> values;
    std::map<std::string, bool> flags;
    std::string error;

    // Tells whether the option was given, whatever its value: "--folder=" counts as given, with an
    // empty value.
    bool Has(const char* name) const { return values.count(name) || flags.count(name); }
};

// Reads from left to right and stops at the first mistake. "--at 06:30" and "--at=06:30" give the
// same entry, options may stand before or after the command word, and a value option given twice
// keeps its last value.
Parsed Parse(const std::vector<std::string>& args)
{
    Parsed p;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A bare "--" is kept as an ordinary word; it does not end the options, so anything
        // starting with "--" after it is still read as one.
        if (arg.rfind("--", 0) != 0 || arg == "--") {
            p.words.push_back(arg);
            continue;
        }
        std::optional<std::string> value;
        // The cut is at the first "=", so "--args=a=b" gives the option "--args" and the value
        // "a=b". An empty value after "=" is still a value, and the next argument is then not
        // consumed.
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
        }
        bool known = false;
        for (const char* v : kValued) {
            if (arg != v)
                continue;
            known = true;
            if (!value) {
                if (i + 1 >= args.size()) {
                    p.error = arg + " needs a value";
                    return p;
                }
                // The next argument is taken whatever it looks like, so "--args --quiet" stores
                // "--quiet" as the text. Advancing `i` keeps it from being read again as an
                // option.
                value = args[++i];
            }
            p.values[arg] = *value;
        }
        for (const char* f : kFlags) {
            if (arg != f)
                continue;
            known = true;
            if (value) {
                p.error = arg + " takes no value";
                return p;
            }
            p.flags[arg] = true;
        }
        if (!known) {
            p.error = "unknown option " + arg;
            return p;
        }
    }
    return p;
}

bool IsWindowsAbsolute(const std::string& path)
{
    // The separator after the colon is required because "C:YRQ.exe" is relative to the current
    // folder of drive C, not a full path. The cast is needed since isalpha is undefined for
    // negative char values, which bytes above 0x7f can be.
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       (path[2] == '\\' || path[2] == '/');
    // A leading backslash is enough for the second form, which takes in network paths such as
    // "\\server\share".
    return drive || (!path.empty() && path[0] == '\\');
}

// A program or folder as given, in the Windows form the task keeps.
std::optional<std::string> WindowsForm(const std::string& given, bool program, std::string& error)
{
    if (IsWindowsAbsolute(given))
        return given;
    if (!given.empty() && given[0] == '/') {
        // On a drive: its Windows form; elsewhere the Linux path stays.
        std::string w = ToWindowsPath(std::filesystem::path(given));
        // Without a colon in second place the result is not on a drive, so the Linux path is kept
        // instead. Normalising it takes out "." and ".." steps textually: "/opt/pallix/./YRQ"
        // becomes "/opt/pallix/YRQ".
        if (w.size() < 2 || w[1] != ':')
            w = std::filesystem::path(given).lexically_normal().string();
        // "/opt/pallix/YRQ Pallix/YRQ" is kept with ".exe" added, while a name that already ends
        // so, in either case of letters, is left alone. The length test comes first because for a
        // shorter text `size() - 4` would wrap round and substr would throw. Folders never get the
        // ending.
        if (program && (w.size() < 4 || !NamesEqual(std::string_view(w).substr(w.size() - 4), ".exe")))
            w += ".exe";  // the program's Windows name, which the monitor looks for
        return w;
    }
    error = "\"" + given + "\" is not a full path (C:\\...\\" + (program ? "YRQ.exe" : "YRQ Pallix") + " or /...)";
    return std::nullopt;
}

// Gives the default working folder. "C:\Program Files\QMK\YRQ Pallix\YRQ.exe" gives "C:\Program
// Files\QMK\YRQ Pallix"; both kinds of slash count, because the task may hold a Linux path.
std::string FolderOfProgram(const std::string& windowsProgram)
{
    const auto cut = windowsProgram.find_last_of("\\/");
    if (cut == std::string::npos)
        return {};
    std::string folder = windowsProgram.substr(0, cut);
    // For "C:\YRQ.exe" the cut leaves "C:", which on Windows means the current folder of that
    // drive. The backslash is put back so that the root is meant.
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    return folder;
}

// " (process N)" for the program of a run that goes on, which `kill -TERM
// -- -N` ends with all it started; empty before it has started.
std::string RunningProgram(const TaskRecord& t)
{
    const auto program = InstanceToken::Parse(t.runProcess);
    return program && program->pid > 0 ? " (process " + std::to_string(program->pid) + ")" : "";
}

// Prints one task without changing it. The create, change and list commands share it, so their
// reports have the same form.
void Show(const TaskStore& store, const TaskRecord& t, std::ostream& out)
{
    out << "Task \"" << t.name << "\"\n";
    std::uint32_t status = t.status;
    char code[16];
    // A 32-bit value needs at most eight hexadecimal digits; with "0x" and the closing zero that
    // is 11 of the 16 bytes.
    std::snprintf(code, sizeof code, "0x%x", status);
    out << "  status:     " << StatusName(status) << " (" << code << ")\n";
    // A program off the drives is named by its Linux path; its ".exe" is
    // only for the monitor's look-up.
    const bool linuxPath = !t.applicationName.empty() && t.applicationName.front() == '/';
    const std::string program =
        linuxPath ? TaskStore::ProgramOf(t.applicationName).string() : t.applicationName;
    out << "  program:    " << program << (t.parameters.empty() ? "" : " " + t.parameters) << "\n";
    if (!t.applicationName.empty() && !linuxPath)
        out << "              (" << TaskStore::ProgramOf(t.applicationName).string() << ")\n";
    out << "  working in: " << (t.workingDirectory.empty() ? "(the service's folder)" : t.workingDirectory) << "\n";
    // The schedule is taken from DailyStart and not from `startTime` alone, as Reschedule also
    // does; a disabled task still shows its time, with "disabled" after it.
    const auto daily = DailyStart(t);
    out << "  schedule:   ";
    if (!daily)
        out << "none (not scheduled)";
    else
        out << "daily at " << StartTimeText(*daily)
            << (t.runMissed ? ", a missed run is made up" : ", a missed run is not made up");
    if (!t.enabled)
        out << "; disabled";
    out << "\n";
    out << "  run limit:  " << RunLimitText(RunLimit(t)) << (t.maxRunTime ? "" : " (the default)") << "\n";
    out << "  next run:   " << (t.nextRunTime ? TaskTimeText(*t.nextRunTime) : "none") << "\n";
    out << "  last run:   ";
    if (t.mostRecentRunTime)
        out << TaskTimeText(*t.mostRecentRunTime)
            << (RunGoesOn(t) ? ", still running" + RunningProgram(t) : ", exit code " + TaskExitCodeText(t.exitCode))
            << "\n";
    else
        out << "never\n";
    // Works on a copy so that the record stays as read. The problems stored with the record come
    // first, followed by those found now: about the program, about whether the store would refuse
    // it, and about a run whose end was not recorded.
    std::vector<std::string> problems = t.problems;
    for (const std::string& p : TaskStore::ProgramProblems(t))
        problems.push_back(p);
    if (const std::string refused = store.ProgramTrustProblem(t); !refused.empty())
        problems.push_back(refused);
    if (t.runLost)
        problems.push_back("its run ended without its end being recorded (the machine or the scheduler stopped)");
    for (const std::string& p : problems)
        out << "  problem:    " << p << "\n";
    for (const std::string& n : t.notes)
        out << "  note:       " << n << "\n";
}

// Goes from the plainest answer to the rarest, returning at the first that fits: no folder, a
// service that can be named, a lock held by something that cannot be, something other than a plain
// file at the lock's name, and last simply no service.
void ShowService(const TaskStore& store, std::ostream& out)
{
    if (!FolderExists(store.Folder())) {
        out << "Service: not running (there is no task folder " << store.Folder().string() << ")\n";
        return;
    }
    if (const auto service = RunningService(store.Folder())) {
        out << "Service: running (process " << service->pid << ")\n";
        return;
    }
    const std::filesystem::path lock = ServiceLockFile(store.Folder());
    // Asked after RunningService on purpose: by now a holder can no longer be a service this user
    // can name, so the message can say that none is known to run.
    if (RunLock::Holder(lock)) {
        // Held, but by no service this user can name: none is known to run.
        out << "Service: not running: its lock " << lock.string()
            << " is held by a program that cannot be named, so no service can start while it is\n";
        return;
    }
    struct stat st {};
    // lstat looks at the entry itself. With stat a link would be judged by what it points to, and
    // a link to a plain file would pass for a plain lock file.
    if (::lstat(lock.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        out << "Service: not running: " << lock.string() << " is " << (S_ISDIR(st.st_mode) ? "a folder" : "no plain file")
            << " that user " << OwnerText(st.st_uid)
            << " put there (a service that starts moves it aside, where its user may)\n";
        return;
    }
    out << "Service: not running: no task runs at its time (start `pallix_task service`)\n";
}

// The next run of a task as its schedule now stands.
void Reschedule(TaskRecord& t)
{
    // Three cases: an enabled task with its own start time gets the next such moment after now; a
    // disabled one, or one without a daily start, loses its next run; an enabled one whose daily
    // start does not come from `startTime` keeps the next run it has.
    const auto daily = DailyStart(t);
    if (t.enabled && t.startTime)
        t.nextRunTime = NextDailyRun(*t.startTime, Now());
    else if (!t.enabled || !daily)
        t.nextRunTime.reset();
    // While a run goes on the status is left alone, since it describes that run.
    if (!RunGoesOn(t))
        t.status = SettledStatus(t);
}

// Applies the options of create and change; false with `error` set when
// one is wrong.
bool Apply(const Parsed& p, TaskRecord& t, bool creating, std::string& error)
{
    // A task file holds each value on one line.
    for (const char* option : {"--program", "--args", "--folder"}) {
        if (p.values.count(option) && p.values.at(option).find_first_of("\r\n") != std::string::npos) {
            error = std::string(option) + " holds a line break, which a task file cannot hold in one value";
            return false;
        }
    }
    if (p.values.count("--program")) {
        const auto program = WindowsForm(p.values.at("--program"), true, error);
        if (!program)
            return false;
        t.applicationName = *program;
        // The working folder follows the program when a task is created without --folder. With
        // `change --program` it stays as it was, so moving a program to another folder takes
        // --folder as well.
        if (creating && !p.values.count("--folder"))
            t.workingDirectory = FolderOfProgram(*program);
    } else if (creating) {
        error = "create needs --program";
        return false;
    }
    if (p.values.count("--args"))
        t.parameters = p.values.at("--args");
    if (p.values.count("--folder")) {
        // An empty --folder is a wish and not a mistake: it clears the working folder, which Show
        // reports as the service's folder. WindowsForm would refuse the empty text, hence the test
        // before it.
        if (p.values.at("--folder").empty()) {
            t.workingDirectory.clear();
        } else {
            const auto folder = WindowsForm(p.values.at("--folder"), false, error);
            if (!folder)
                return false;
            t.workingDirectory = *folder;
        }
    }
    if (p.values.count("--at")) {
        const auto at = ParseStartTime(p.values.at("--at"));
        if (!at) {
            error = "--at \"" + p.values.at("--at") + "\" is not a time of day (HH:MM, 00:00 to 23:59)";
            return false;
        }
        t.startTime = at;
    }
    // The next run is cleared here too because Reschedule leaves it standing for an enabled task
    // that still has a daily start from elsewhere.
    if (p.flags.count("--no-schedule")) {
        t.startTime.reset();
        t.nextRunTime.reset();
    }
    if (p.flags.count("--disable") || p.flags.count("--disabled"))
        t.enabled = false;
    if (p.flags.count("--enable"))
        t.enabled = true;
    if (p.flags.count("--run-missed"))
        t.runMissed = true;
    if (p.flags.count("--no-run-missed"))
        t.runMissed = false;
    if (p.values.count("--max-run-time")) {
        const auto limit = ParseRunLimit(p.values.at("--max-run-time"));
        if (!limit) {
            error = "--max-run-time \"" + p.values.at("--max-run-time") +
                    "\" is not a time from 0:00:01 to 23:59:59 (H:MM or H:MM:SS)";
            return false;
        }
        t.maxRunTime = limit;
    }
    // Must come last: it derives the next run and the status from the start time and the enabled
    // state that the options above have just set. An early return skips it and leaves the record
    // half changed, so callers must drop the record when the result is false.
    Reschedule(t);
    return true;
}

// Needs at least one word in `p`, because the message names the command from `p.words.front()`;
// TaskCommand makes sure of that beforehand. --tasks goes with every command and need not be
// listed.
bool OnlyOptions(const Parsed& p, std::initializer_list<const char*> allowed, std::string& error)
{
    // Opposites are checked before the command's own list, so they are reported as excluding each
    // other even where one of them would not suit the command. It also means that Apply's order of
    // setting and clearing does not decide between them.
    const struct {
        const char* a;
        const char* b;
    } opposites[] = {{"--at", "--no-schedule"}, {"--enable", "--disable"}, {"--run-missed", "--no-run-missed"}};
    for (const auto& o : opposites) {
        if (p.Has(o.a) && p.Has(o.b)) {
            error = std::string(o.a) + " and " + o.b + " exclude each other";
            return false;
        }
    }
    auto ok = [&](const std::string& name) {
        if (name == "--tasks")
            return true;
        for (const char* a : allowed)
            if (name == a)
                return true;
        error = name + " does not go with " + p.words.front();
        return false;
    };
    for (const auto& [name, value] : p.values)
        if (!ok(name))
            return false;
    for (const auto& [name, value] : p.flags)
        if (!ok(name))
            return false;
    return true;
}

// For mistakes in the command line: the reason if there is one, then the whole usage, and exit
// code 2. Fail is for commands that were understood but could not be done, and gives 1 without the
// usage.
int Usage(std::ostream& err, const std::string& why)
{
    if (!why.empty())
        err << "pallix_task: " << why << "\n";
    err << kUsage;
    return 2;
}

int Fail(std::ostream& err, const std::string& why)
{
    err << "pallix_task: " << why << "\n";
    return 1;
}

// That there is no task `name`: also when there is not even a task folder.
std::string NoTask(const TaskStore& store, const std::string& name)
{
    if (!FolderExists(store.Folder()))
        return "there is no task \"" + name + "\": there is no task folder " + store.Folder().string();
    return "there is no task \"" + name + "\" in " + store.Folder().string();
}

// What the store said of its failed change, else `what`.
std::string Why(const TaskStore& store, const std::string& what)
{
    // Only a fallback is passed in, since the store's own text is the more exact reason.
    return store.Error().empty() ? what : store.Error();
}

// The service's log file: appended a line at a time, and moved to
// FILE.old once the next line would take it past kMaxServiceLogBytes.
class LogFile {
public:
    explicit LogFile(std::filesystem::path path) : path_(std::move(path)) {}

    // False, with the reason, when the line could not be written.
    bool Write(const std::string& line, std::string& why) const
    {
        // The error code form is used because the log need not exist yet: a failed size query
        // means there is nothing to move, and the append below goes ahead.
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path_, ec);
        // The size is tested with the new line counted in. With a limit of 1048576 bytes and a log
        // of 1048500, a line of 76 bytes still fits exactly, while one of 77 moves the log first.
        if (!ec && size + line.size() > kMaxServiceLogBytes) {
            std::filesystem::path old = path_;
            old += ".old";
            // On Linux the rename replaces an existing ".old", so one earlier log is kept. If it
            // fails, the line is not appended, which would pass the limit, but handed back to the
            // caller with the reason.
            std::filesystem::rename(path_, old, ec);
            if (ec) {
                why = "cannot move " + path_.string() + " to " + old.string() + ": " + ec.message();
                return false;
            }
        }
        // The program's folder may be the person at the desk's too: a link
        // at the log's name is never written through, but replaced by a
        // log of its own, which says so.
        std::string text = line;
        if (const std::optional<std::string> link = LinkAt(path_)) {
            if (!ReplaceLinkWithFile(path_, NewFileModes::OwnerWritesOnly)) {
                why = path_.string() + " is " + *link + " and cannot be replaced (" + std::strerror(errno) +
                      "): it is left as it is";
                return false;
            }
            text = path_.filename().string() + " was " + *link +
                   ": replaced by a log of its own; what it named is left as it was\n" + text;
        }
        if (!AppendToFile(path_, text, false, NewFileModes::OwnerWritesOnly)) {
            why = "cannot open " + path_.string() + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }

private:
    std::filesystem::path path_;
};

// The order matters: the clock text is checked before any folder is made, the folder must exist
// before its lock can be taken, and the lock is held until this function returns, so that one
// service at a time serves a folder.
int Service(const TaskStore& store, const Parsed& p, std::ostream& out, std::ostream& err)
{
    std::optional<OffsetClock> clock;
    if (p.values.count("--clock")) {
        const auto start = ParseTaskTime(p.values.at("--clock"));
        if (!start)
            return Usage(err, "--clock \"" + p.values.at("--clock") + "\" is not YYYY-MM-DD HH:MM:SS");
        clock.emplace(*start);
    }
    if (!CreateFolders(store.Folder()))
        return Fail(err, "cannot make the task folder " + store.Folder().string());
    std::string notLocked;
    auto lock = ServiceLock::Acquire(store.Folder(), &notLocked);
    if (!lock) {
        // Another service runs only while its process lives; a lock held by
        // a program that cannot be named keeps this one from running, which
        // is a failure.
        if (const auto other = RunningService(store.Folder())) {
            // A service that already runs counts as done, so starting it again, say from a
            // repeated cron line, gives 0.
            err << "pallix_task: the task service already runs (process " << other->pid << ")\n";
            return 0;
        }
        return Fail(err, "the task service does not start: cannot lock " +
                             (notLocked.empty() ? ServiceLockFile(store.Folder()).string() : notLocked));
    }
    // Puts the --clock time in force for this scope and restores the earlier clock on every way
    // out. It is made before the first log line, so the stamps follow the set time, and `clock` is
    // declared earlier so that it outlives its use here.
    struct ClockScope {
        explicit ClockScope(const Clock* c) : before(&CurrentClock()) { if (c) SetClock(c); }
        ~ClockScope() { SetClock(before); }
        const Clock* before;
        ClockScope(const ClockScope&) = delete;
        ClockScope& operator=(const ClockScope&) = delete;
    } scope(clock ? &*clock : nullptr);
    TaskServiceOptions options;
    options.log = [&err](const std::string& line) { err << TaskTimeText(Now()) << " " << line << std::endl; };
    if (p.values.count("--log")) {
        // A line that cannot go to the file goes to standard error, with why.
        options.log = [&err, file = LogFile(p.values.at("--log"))](const std::string& line) {
            const std::string text = TaskTimeText(Now()) + " " + line + "\n";
            std::string why;
            if (!file.Write(text, why))
                err << TaskTimeText(Now()) << " " << why << "\n" << text << std::flush;
        };
    }
    // A wait for a lock that lasts goes to the service's report too.
    const ScopedLockReport lockReport(options.log);
    // Said only now because the lock was taken before there was a log to report to.
    if (!lock->Moved().empty())
        options.log(lock->Moved());
    TaskService service(store, options);
    // A single round: start what is due, wait for those runs, then look once more. --max-run-time
    // takes at most 23:59:59, so a wait of 24 hours is longer than any limit set with it.
    if (p.flags.count("--once")) {
        service.Tick();
        service.WaitForRuns(std::chrono::hours(24));
        service.Tick();
        out << "Looked at " << TaskTimeText(Now()) << ".\n";
        return 0;
    }
    service.Serve();
    return 0;
}

}  // namespace

bool ValidTaskName(const std::string& name)
{
    // The length counts bytes, not letters: 101 two-byte letters make 202 and are refused. Windows
    // drops a dot or space at the end of a file name, so two different names could otherwise mean
    // one file there.
    if (name.empty() || name.size() > 200 || name.front() == '.' || name.front() == ' ' || name.back() == ' ' ||
        name.back() == '.')
        return false;
    // Read as unsigned so that the bytes of accented UTF-8 letters, 0x80 and above, pass; as
    // signed char they would be negative and fall under the control character test.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || std::strchr("/\\:*?\"<>|", c))
            return false;
    }
    return true;
}

int TaskCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const Parsed p = Parse(args);
    if (!p.error.empty())
        return Usage(err, p.error);
    if (p.words.empty())
        return Usage(err, "");
    const std::string& command = p.words.front();
    const TaskStore store(p.values.count("--tasks") ? std::filesystem::path(p.values.at("--tasks"))
                                                    : std::filesystem::path());
    std::string error;
    // These commands need exactly one name, and it is checked before the store is asked about it.
    // The list command takes its name optionally and counts its words itself.
    const bool named = command == "create" || command == "change" || command == "delete" || command == "run";
    if (named && p.words.size() != 2)
        return Usage(err, command + " needs one task name");
    if (named && !ValidTaskName(p.words[1]))
        return Usage(err, "\"" + p.words[1] + "\" cannot name a task (no / \\ : * ? \" < > |, not starting with a dot)");
    const std::string name = p.words.size() > 1 ? p.words[1] : "";

    if (command == "create") {
        if (!OnlyOptions(p, {"--program", "--args", "--folder", "--at", "--disabled", "--run-missed", "--max-run-time"},
                         error))
            return Usage(err, error);
        if (!CreateFolders(store.Folder()))
            return Fail(err, "cannot make the task folder " + store.Folder().string());
        // An existing task is never overwritten by create. The advice depends on its file: one
        // that was read whole can be changed, whereas one with a problem has to be deleted first.
        if (const auto existing = store.Read(name)) {
            if (existing->readWhole && !existing->untrusted)
                return Fail(err, "there is a task \"" + name + "\" already; change it with `pallix_task change`");
            // `change` leaves such a file as it is.
            std::string problems;
            for (const std::string& problem : existing->problems)
                problems += (problems.empty() ? "" : "; ") + problem;
            return Fail(err, "there is a task \"" + name + "\" already, and its file has a problem (" + problems +
                                 "): delete it with `pallix_task delete \"" + name + "\"`, then create it again");
        }
        TaskRecord t;
        t.name = name;
        if (!Apply(p, t, true, error))
            return Usage(err, error);
        if (!store.Write(t))
            return Fail(err, Why(store, "cannot write " + store.FileOf(name).string()));
        // Warnings do not undo the creation: the task is already written and the exit code stays
        // 0.
        for (const std::string& problem : TaskStore::ProgramProblems(t))
            err << "pallix_task: warning: " << problem << "\n";
        Show(store, *store.Read(name), out);
        return 0;
    }
    if (command == "change") {
        if (!OnlyOptions(p, {"--program", "--args", "--folder", "--at", "--no-schedule", "--enable", "--disable",
                             "--run-missed", "--no-run-missed", "--max-run-time"},
                         error))
            return Usage(err, error);
        bool applied = false;
        // Apply runs inside the store's update, and its result tells the store whether to write.
        // The two flags separate the failures below: `applied` false with `error` set is a wrong
        // option (exit code 2), `applied` false with only the store's error means the update never
        // got that far, and `applied` without `written` is a failed write (both 1).
        const bool written = store.Update(name, [&](TaskRecord& t) { return applied = Apply(p, t, false, error); });
        if (!store.Read(name))
            return Fail(err, NoTask(store, name));
        // Not changed because its lock could not be had: that is why.
        if (!written && !store.Error().empty() && !applied && error.empty())
            return Fail(err, store.Error());
        if (!applied)
            return Usage(err, error);
        if (!written)
            return Fail(err, Why(store, "cannot write " + store.FileOf(name).string()));
        Show(store, *store.Read(name), out);
        return 0;
    }
    if (command == "list") {
        if (!OnlyOptions(p, {}, error) || p.words.size() > 2)
            return Usage(err, error.empty() ? "list takes at most one task name" : error);
        ShowService(store, out);
        if (p.words.size() == 2) {
            const auto t = store.Read(name);
            if (!t)
                return Fail(err, NoTask(store, name));
            Show(store, *t, out);
            return 0;
        }
        const auto names = store.Names();
        if (names.empty())
            out << "No tasks in " << store.Folder().string() << "\n";
        // Each name is read again, and one that can no longer be read, such as a task deleted
        // since the names were gathered, is passed over.
        for (const std::string& each : names)
            if (const auto t = store.Read(each))
                Show(store, *t, out);
        return 0;
    }
    if (command == "delete") {
        if (!OnlyOptions(p, {}, error))
            return Usage(err, error);
        // Read before the removal, because afterwards there is no record left to tell whether a
        // run is still going on.
        const auto t = store.Read(name);
        if (!t)
            return Fail(err, NoTask(store, name));
        if (!store.Remove(name))
            return Fail(err, Why(store, "cannot delete " + store.FileOf(name).string()));
        if (RunGoesOn(*t))
            out << "Task \"" << name << "\" deleted; its run goes on to its end.\n";
        else
            out << "Task \"" << name << "\" deleted.\n";
        return 0;
    }
    if (command == "run") {
        if (!OnlyOptions(p, {}, error))
            return Usage(err, error);
        // Ctrl-C, a close request, or the end of the terminal or ssh session
        // it runs in (SIGHUP), reaches the program through the run, which
        // goes on to record its end; a console that went away is written to
        // in vain, never ending the run's supervisor.
        CloseOnHangUp();
        ::signal(SIGPIPE, SIG_IGN);
        if (!FolderExists(store.Folder()))
            return Fail(err, NoTask(store, name));
        const auto result = store.RunNow(name, [&err](const std::string& what) {
            err << "pallix_task: " << what << std::endl;
        });
        switch (result.outcome) {
        case TaskStore::Outcome::Missing: return Fail(err, NoTask(store, name));
        case TaskStore::Outcome::AlreadyRunning: return Fail(err, "task \"" + name + "\" is running already");
        case TaskStore::Outcome::Untrusted: return Fail(err, "task \"" + name + "\": " + store.Error());
        case TaskStore::Outcome::Refused:
            return Fail(err, "task \"" + name + "\": " + store.Error() + " (recorded with exit code " +
                                 TaskExitCodeText(kTaskRefused) + ")");
        case TaskStore::Outcome::NotWhole: return Fail(err, "task \"" + name + "\" is not run: " + store.Error());
        case TaskStore::Outcome::CouldNotStart: {
            // Read again just to name the program in the message; the task may have been deleted
            // meanwhile, in which case the name is left empty.
            const auto t = store.Read(name);
            return Fail(err, "the program " + (t ? TaskStore::ProgramOf(t->applicationName).string() : "") +
                                 " of task \"" + name + "\" could not be started");
        }
        case TaskStore::Outcome::NotByService: return Fail(err, store.Error());
        case TaskStore::Outcome::NotRecorded:
            // Neither a record nor a file means the task has gone, and that is reported instead.
            // If a file is there but cannot be read, the failed recording is the reason given.
            if (!store.Read(name) && !FileExists(store.FileOf(name)))
                return Fail(err, NoTask(store, name));
            return Fail(err, "the run of task \"" + name + "\" could not be recorded, so it is not started: " +
                                 store.Error());
        case TaskStore::Outcome::Done:
            // A lost record of the end is only warned about; the exit code is still the program's
            // own, so a calling script sees how the program ended.
            if (!result.endRecorded)
                err << "pallix_task: the end of the run of task \"" << name << "\" could not be recorded: "
                    << store.Error() << "\n";
            return result.exitCode;
        }
        return 1;
    }
    if (command == "service") {
        if (!OnlyOptions(p, {"--once", "--clock", "--log"}, error) || p.words.size() != 1)
            return Usage(err, error.empty() ? "service takes no task name" : error);
        return Service(store, p, out, err);
    }
    // Asked for, the usage goes to standard output with exit code 0; after a mistake the same text
    // goes to standard error with 2.
    if (command == "help") {
        out << kUsage;
        return 0;
    }
    return Usage(err, "unknown command \"" + command + "\"");
}

}  // namespace pallix
