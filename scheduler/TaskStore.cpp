#include "scheduler/TaskStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/ProgramTrust.h"
#include "scheduler/TaskRequest.h"
#include "scheduler/TaskSchedule.h"
#include "platform/WinPath.h"

namespace pallix {

namespace {

constexpr const char* kSection = "Task";
constexpr const char* kExtension = ".job";
constexpr const char* kServiceFile = ".service";

bool EndsWithNoCase(const std::string& text, std::string_view tail)
{
    return text.size() >= tail.size() && NamesEqual(std::string_view(text).substr(text.size() - tail.size()), tail);
}

std::optional<std::uint32_t> ParseUnsigned(const std::string& text)
{
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || !end || *end != '\0' || v > 0xffffffffULL)
        return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

bool Alive(const std::string& token)
{
    const auto t = InstanceToken::Parse(token);
    return t && t->IsAlive();
}

// One reading of the file, under the caller's lock.
class TaskReader {
public:
    TaskReader(const std::filesystem::path& file, TaskRecord& task) : ini_(file), task_(task) {}

    std::string Text(const char* key, const char* def = "") const { return ini_.ReadString(kSection, key, def); }

    // A value that is not what its key holds: the record cannot stand for
    // the file.
    void Wrong(std::string problem)
    {
        task_.problems.push_back(std::move(problem));
        task_.readWhole = false;
    }

    std::uint32_t Unsigned(const char* key, std::uint32_t def)
    {
        const std::string text = Text(key);
        if (text.empty())
            return def;
        if (const auto v = ParseUnsigned(text))
            return *v;
        Wrong(std::string(key) + " \"" + text + "\" is not a number");
        return def;
    }

    std::optional<TimePoint> Time(const char* key)
    {
        const std::string text = Text(key);
        if (text.empty())
            return std::nullopt;
        const auto t = ParseTaskTime(text);
        if (!t)
            Wrong(std::string(key) + " \"" + text + "\" is not a date and time (YYYY-MM-DD HH:MM:SS)");
        return t;
    }

    bool Flag(const char* key, bool def)
    {
        const std::string text = Text(key);
        if (text.empty())
            return def;
        if (text == "0" || text == "1")
            return text == "1";
        Wrong(std::string(key) + " \"" + text + "\" is neither 0 nor 1");
        return def;
    }

    const IniFile& Ini() const { return ini_; }

private:
    IniFile ini_;
    TaskRecord& task_;
};

// A file whose last line has no line end was cut short (a write cut off, a
// full disk): what its last key holds is not to be trusted.
bool EndsInsideALine(const std::filesystem::path& file)
{
    std::string bytes;
    if (!ReadFileBytes(file, bytes) || bytes.empty())
        return false;
    const bool utf16 = bytes.size() >= 2 && bytes[0] == '\xff' && bytes[1] == '\xfe';
    if (utf16)
        return bytes.size() < 4 || bytes.compare(bytes.size() - 2, 2, std::string("\n\0", 2)) != 0;
    return bytes.back() != '\n';
}

std::string ErrorText(int error) { return error ? std::strerror(error) : "the write failed"; }

// A task file is read by the installation's users (the monitor at the desk
// shows it) and changed by its owner alone, whatever the umask; nobody else
// opens it (unless everybody may write the folder), so nobody else can take
// its lock.
mode_t TaskFileModesIn(const std::filesystem::path& folder)
{
    return OthersKeptOutOf(folder) ? 0640 : 0644;
}

// A name another user put where tasks were once locked (beside the task
// file) stops nothing now, but it is told.
void NotePlantedLockName(const std::filesystem::path& file, TaskRecord& t)
{
    const std::filesystem::path old = FileLock::LockFileOf(file);
    struct stat st {};
    if (::lstat(old.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && t.owner && st.st_uid == *t.owner))
        return;
    const char* what = S_ISDIR(st.st_mode) ? "a folder" : S_ISLNK(st.st_mode) ? "a link" : S_ISREG(st.st_mode) ? "a file" : "something";
    t.notes.push_back("the name " + old.filename().string() + " beside it is " + what + " that user " +
                      OwnerText(st.st_uid) + " put there; the task is not locked there, so it stops nothing");
}

std::optional<TaskRecord> ReadFile(const std::filesystem::path& file, const std::string& name)
{
    if (!FileExists(file))
        return std::nullopt;
    TaskRecord t;
    t.name = name;
    TaskReader r(file, t);
    if (::access(file.c_str(), R_OK) != 0) {
        r.Wrong("the file cannot be read");
        return t;
    }
    struct stat st {};
    const bool known = ::stat(file.c_str(), &st) == 0;
    // A file larger than any task file is not read: every look of the
    // service would read all of it, several times.
    if (known && static_cast<std::uintmax_t>(st.st_size) > kMaxTaskFileBytes) {
        r.Wrong("the file is larger than any task file (over " + std::to_string(kMaxTaskFileBytes / 1024) +
                " KB): it is not read");
        return t;
    }
    if (known)
        t.owner = st.st_uid;
    NotePlantedLockName(file, t);
    const bool trustedOwner = st.st_uid == ::geteuid() || st.st_uid == 0 || ServiceUser(file.parent_path()) == st.st_uid;
    // Written by others than its owner (its group, which may be the users of
    // the installation, or everybody): what it runs is not its owner's word.
    if (known && (!trustedOwner || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
        t.untrusted = true;
        std::string why;
        if (!trustedOwner)
            why = "the file belongs to another " + UserText(st.st_uid);
        if (st.st_mode & S_IWOTH)
            why += (why.empty() ? "" : " and ") + std::string("all users may change it");
        else if (st.st_mode & S_IWGRP)
            why += (why.empty() ? "" : " and ") + ("its group " + GroupText(st.st_gid) + " may change it");
        t.problems.push_back(why + ": it is not run");
    }
    if (!r.Ini().SectionExists(kSection))
        r.Wrong("not a task file: it has no [Task] section");
    if (EndsInsideALine(file))
        r.Wrong("the file is cut: its last line has no line end");
    t.applicationName = ReadPathSetting(r.Ini(), kSection, "ApplicationName");
    t.parameters = WideToUtf8(r.Ini().ReadStringW(u"Task", u"Parameters"));
    t.workingDirectory = ReadPathSetting(r.Ini(), kSection, "WorkingDirectory");
    t.flags = r.Unsigned("Flags", 0);
    t.nextRunTime = r.Time("NextRunTime");
    t.mostRecentRunTime = r.Time("MostRecentRunTime");
    t.exitCode = r.Ini().ReadInt(kSection, "ExitCode", 0);
    t.status = r.Unsigned("Status", kTaskHasNotRun);
    const std::string start = r.Text("StartTime");
    t.startTime = ParseStartTime(start);
    if (!start.empty() && !t.startTime)
        r.Wrong("StartTime \"" + start + "\" is not a time of day (HH:MM)");
    t.enabled = r.Flag("Enabled", true);
    t.runMissed = r.Flag("RunMissed", false);
    const std::string limit = r.Text("MaxRunTime");
    t.maxRunTime = ParseRunLimit(limit);
    if (!limit.empty() && !t.maxRunTime)
        r.Wrong("MaxRunTime \"" + limit + "\" is not a time from 00:00:01 to 23:59:59 (H:MM:SS)");
    t.runSupervisor = r.Text("RunSupervisor");
    t.runProcess = r.Text("RunProcess");
    if (t.applicationName.empty())
        t.problems.push_back("no program is named (ApplicationName is empty)");

    if (t.status == kTaskRunning && !RunGoesOn(t)) {
        t.runSupervisor.clear();
        t.runProcess.clear();
        t.exitCode = kTaskRunLost;
        t.status = SettledStatus(t);
        t.runLost = true;
    }
    return t;
}

// The task file's bytes with every field of `t`, the file's other lines
// kept; nothing when it cannot be read or a value cannot be held (errno).
std::optional<std::string> TaskFileBytes(const std::filesystem::path& file, const TaskRecord& t)
{
    const IniFile ini(file);
    return ini.EditedBytes([&](IniFile::Editor& e) {
        // Paths: every letter of a folder's name kept (platform/IniFile.h).
        WritePathSetting(e, kSection, "ApplicationName", t.applicationName);
        e.WriteStringW(u"Task", u"Parameters", Utf8ToWide(t.parameters));
        WritePathSetting(e, kSection, "WorkingDirectory", t.workingDirectory);
        e.WriteString(kSection, "Flags", std::to_string(t.flags));
        e.WriteString(kSection, "NextRunTime", t.nextRunTime ? TaskTimeText(*t.nextRunTime) : "");
        e.WriteString(kSection, "MostRecentRunTime", t.mostRecentRunTime ? TaskTimeText(*t.mostRecentRunTime) : "");
        e.WriteString(kSection, "ExitCode", std::to_string(t.exitCode));
        e.WriteString(kSection, "Status", std::to_string(t.status));
        e.WriteString(kSection, "StartTime", t.startTime ? StartTimeText(*t.startTime) : "");
        e.WriteString(kSection, "Enabled", t.enabled ? "1" : "0");
        e.WriteString(kSection, "RunMissed", t.runMissed ? "1" : "0");
        if (t.maxRunTime)
            e.WriteString(kSection, "MaxRunTime", RunLimitText(*t.maxRunTime));
        else
            e.DeleteKey(kSection, "MaxRunTime");
        for (const auto& [key, value] : {std::pair{"RunSupervisor", &t.runSupervisor}, {"RunProcess", &t.runProcess}}) {
            if (value->empty())
                e.DeleteKey(kSection, key);
            else
                e.WriteString(kSection, key, *value);
        }
    });
}

// A program or folder of a task: the Windows form through the drive
// folders; a Linux path (an installation outside the drive folders) as it is.
std::filesystem::path TaskPath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return ResolveCase(std::filesystem::path(path).lexically_normal());
    return FromWindowsPath(path);
}

}  // namespace

std::string TaskTimeText(TimePoint t)
{
    const LocalTime l = ToLocal(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", l.year, l.month, l.day, l.hour, l.minute,
                  l.second);
    return buf;
}

std::optional<TimePoint> ParseTaskTime(const std::string& text)
{
    LocalTime l;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &l.year, &l.month, &l.day, &l.hour, &l.minute, &l.second,
                    &tail) != 6)
        return std::nullopt;
    if (l.year < 1601 || l.year > 9999 || l.month < 1 || l.month > 12 || l.day < 1 || l.day > 31 || l.hour < 0 ||
        l.hour > 23 || l.minute < 0 || l.minute > 59 || l.second < 0 || l.second > 59)
        return std::nullopt;
    return FromLocal(l);
}

std::optional<int> DailyStart(const TaskRecord& task)
{
    if (task.startTime)
        return task.startTime;
    if (task.nextRunTime) {
        const LocalTime l = ToLocal(*task.nextRunTime);
        return l.hour * 60 + l.minute;
    }
    return std::nullopt;
}

std::uint32_t SettledStatus(const TaskRecord& task)
{
    if (!task.enabled)
        return kTaskDisabled;
    if (!DailyStart(task))
        return kTaskNotScheduled;
    if (!task.mostRecentRunTime)
        return kTaskHasNotRun;
    return kTaskReady;
}

bool RunGoesOn(const TaskRecord& task)
{
    if (task.status != kTaskRunning)
        return false;
    if (task.runSupervisor.empty() && task.runProcess.empty())
        return true;
    return Alive(task.runSupervisor) || Alive(task.runProcess);
}

std::chrono::seconds RunLimit(const TaskRecord& task) { return task.maxRunTime.value_or(kDefaultRunLimit); }

std::vector<std::string> SplitParameters(std::string_view text)
{
    std::vector<std::string> args;
    std::string arg;
    bool started = false;  // an argument has begun (also an empty "")
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (started)
                args.push_back(std::move(arg));
            arg.clear();
            started = false;
            continue;
        }
        started = true;
        if (c == '\\') {
            std::size_t n = 0;
            while (i + n < text.size() && text[i + n] == '\\')
                ++n;
            const bool quoteFollows = i + n < text.size() && text[i + n] == '"';
            arg.append(quoteFollows ? n / 2 : n, '\\');
            i += n - 1;
            if (quoteFollows && n % 2 == 1) {
                arg += '"';
                ++i;  // the quote is the argument's own
            }
            continue;
        }
        if (c == '"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                arg += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        arg += c;
    }
    if (started)
        args.push_back(std::move(arg));
    return args;
}

std::string StatusName(std::uint32_t status)
{
    switch (status) {
    case kTaskReady: return "ready";
    case kTaskRunning: return "running";
    case kTaskDisabled: return "disabled";
    case kTaskHasNotRun: return "has not run";
    case kTaskNoMoreRuns: return "no more runs";
    case kTaskNotScheduled: return "not scheduled";
    case kServiceNotRunning: return "service not running";
    default: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "status 0x%x", status);
        return buf;
    }
    }
}

std::string TaskExitCodeText(int code)
{
    if (code == kTaskCouldNotStart)
        return "0x80070002 (the program could not be started)";
    if (code == kTaskRefused)
        return "0x80070005 (the program was not run: other users may change it)";
    return std::to_string(code);
}

void ClaimRun(TaskRecord& task, TimePoint now, const std::string& supervisor)
{
    task.status = kTaskRunning;
    task.mostRecentRunTime = now;
    task.runSupervisor = supervisor;
    task.runProcess.clear();  // its program has not been started yet
}

void SetRunProcess(TaskRecord& task, const Process& program)
{
    // "0" when the program has ended already: never empty, which stands for
    // a run whose program has not been started yet.
    const auto token = InstanceToken::Of(program.Pid());
    task.runProcess = token ? token->ToString() : InstanceToken{}.ToString();
}

void EndRun(TaskRecord& task, int exitCode)
{
    task.exitCode = exitCode;
    task.runSupervisor.clear();
    task.runProcess.clear();
    task.status = SettledStatus(task);
}

RunBound::RunBound(std::chrono::seconds limit, std::chrono::milliseconds grace, std::chrono::milliseconds gone)
    : start_(std::chrono::steady_clock::now() - gone), limit_(limit), grace_(grace)
{
}

RunBound::Step RunBound::Check(const Process& program)
{
    return Check([&](int signal) { return SignalRun(program, signal); });
}

RunBound::Step RunBound::Check(const std::function<std::size_t(int signal)>& signal)
{
    const auto now = std::chrono::steady_clock::now();
    if (done_ == Step::None && now >= start_ + limit_) {
        signalled_ = signal(SIGTERM);
        return done_ = Step::Asked;
    }
    if (done_ == Step::Asked && now >= start_ + limit_ + grace_) {
        signalled_ = signal(SIGKILL);
        return done_ = Step::Killed;
    }
    return Step::None;
}

void RunBound::EndNow()
{
    if (done_ == Step::None)
        start_ = std::min(start_, std::chrono::steady_clock::now() - limit_);
}

std::chrono::milliseconds RunBound::Left() const
{
    using std::chrono::milliseconds;
    if (done_ == Step::Killed)
        return std::chrono::hours(24);
    const auto due = start_ + limit_ + (done_ == Step::Asked ? grace_ : milliseconds(0));
    return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(due - std::chrono::steady_clock::now()));
}

std::size_t SignalRun(const Process& program, int signal)
{
    const pid_t id = program.Pid();
    if (id <= 0)
        return 0;
    const std::size_t found = SessionMembers(id).size();
    if (::kill(-id, signal) != 0)
        ::kill(id, signal);
    // What left the program's group for one of its own stays in its
    // session. A kill is sent again while such processes show (one may
    // have started another meanwhile).
    for (int round = 0; round < (signal == SIGKILL ? 3 : 1); ++round) {
        bool left = false;
        for (const InstanceToken& member : SessionMembers(id)) {
            if (::getpgid(member.pid) == id)
                continue;  // reached by the group's signal
            member.SendSignal(signal);
            left = true;
        }
        if (!left)
            break;
    }
    return found;
}

TaskLock::TaskLock(const std::filesystem::path& file) : file_(file), lock_(FileLock::OnFile(file))
{
    absent_ = !lock_.Held() && lock_.Failure() == LockFailure::NoAccess && lock_.Error() == ENOENT;
}

bool TaskLock::Replace(std::string_view bytes, mode_t modes)
{
    struct stat st {};
    const bool exists = !absent_;
    if (!Held() || (exists && ::fstat(lock_.Descriptor(), &st) != 0)) {
        errno = Held() ? errno : ENOLCK;
        return false;
    }
    if (exists && (st.st_mode & S_IWUSR) == 0) {
        errno = EACCES;  // the read-only attribute refuses every writer
        return false;
    }
    const std::filesystem::path temp = TempSibling(file_);
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Locked before it bears the task's name: whoever opens it then waits.
    int error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    for (std::size_t done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    // An existing file keeps its modes (closed to others) and, where this
    // user may give them, its owner and group.
    const mode_t closed = OthersKeptOutOf(file_.parent_path()) ? 07770 : 07777;
    if (error == 0 && ::fchmod(fd, exists ? (st.st_mode & closed) : modes) != 0)
        error = errno;
    if (error == 0 && exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        [[maybe_unused]] const int kept = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // A new task's file is made only where there is none: never over one
    // that another program made meanwhile.
    if (error == 0 && (exists ? ::rename(temp.c_str(), file_.c_str()) : ::link(temp.c_str(), file_.c_str())) != 0) {
        error = errno;
        // A file system without links: renamed into place where the name
        // is still free.
        struct stat taken {};
        if (!exists && (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP) &&
            ::lstat(file_.c_str(), &taken) != 0 && errno == ENOENT)
            error = ::rename(temp.c_str(), file_.c_str()) == 0 ? 0 : errno;
        if (error == 0)
            return Placed(fd);
    }
    if (error != 0 || !exists)
        ::unlink(temp.c_str());
    if (error != 0) {
        ::close(fd);
        errno = error;
        return false;
    }
    return Placed(fd);
}

bool TaskLock::Placed(int fd)
{
    lock_.HandOver(fd);
    absent_ = false;
    return true;
}

bool TaskLock::Sync() const
{
    if (!Held())
        return false;
    const int fd = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

std::optional<ServiceLock> ServiceLock::Acquire(const std::filesystem::path& folder, std::string* why)
{
    const std::filesystem::path file = ServiceLockFile(folder);
    RunLock lock = RunLock::Take(file);
    std::string moved;
    struct stat st {};
    const bool planted = lock.Failure() == LockFailure::NotAFile ||
                         (lock.Failure() == LockFailure::NoAccess && lock.Error() == EACCES);
    if (planted && ::lstat(file.c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
        // Another user's thing at the service's lock name: aside with it,
        // under a name that says whose it is, where this user may.
        const std::filesystem::path aside =
            folder / (std::string(kServiceFile) + ".put-there-by-" + std::to_string(st.st_uid) + "-" +
                      std::to_string(::time(nullptr)));
        if (::rename(file.c_str(), aside.c_str()) == 0) {
            moved = file.string() + " was " + (S_ISDIR(st.st_mode) ? "a folder" : S_ISLNK(st.st_mode) ? "a link" : "a file") +
                    " that user " + OwnerText(st.st_uid) + " put there; moved aside to " + aside.string();
            lock = RunLock::Take(file);
        }
    }
    if (!lock.Held()) {
        if (why)
            *why = lock.Why() + (moved.empty() ? "" : " (" + moved + ")");
        return std::nullopt;
    }
    // The lock is what counts; the token only names the process.
    lock.WriteToken();
    ServiceLock service(std::move(lock));
    service.moved_ = std::move(moved);
    return service;
}

std::filesystem::path ServiceLockFile(const std::filesystem::path& folder) { return folder / kServiceFile; }

std::optional<InstanceToken> RunningService(const std::filesystem::path& folder)
{
    // Only a service whose process lives runs the tasks.
    const auto holder = RunLock::Holder(ServiceLockFile(folder));
    return holder && holder->pid > 0 ? holder : std::nullopt;
}

std::optional<uid_t> ServiceUser(const std::filesystem::path& folder)
{
    const auto service = RunningService(folder);
    return service ? service->User() : std::nullopt;
}

bool AnotherUsersTask(const TaskRecord& task) { return task.owner && *task.owner != ::geteuid(); }

TaskStore::TaskStore(std::filesystem::path folder)
    : folder_(folder.empty() ? ResolveCase(WindowsFolder() / "Tasks") : std::move(folder))
{
}

std::uint32_t TaskStore::Connect() const
{
    return FolderExists(folder_) && RunningService(folder_) ? 0 : kServiceNotRunning;
}

std::filesystem::path TaskStore::FileOf(const std::string& name) const
{
    return ResolveCase(folder_ / (name + kExtension));
}

std::vector<std::string> TaskStore::Names() const
{
    std::vector<std::string> names;
    for (const std::string& file : FindFiles(folder_, "*.job"))
        names.push_back(file.substr(0, file.size() - 4));
    return names;
}

std::optional<TaskRecord> TaskStore::Read(const std::string& name) const
{
    // Files are replaced whole: a reading without the lock is still whole.
    return ReadFile(FileOf(name), name);
}

bool TaskStore::Locked(const TaskLock& lock, const std::string& name) const
{
    error_.clear();
    if (lock.Held() && !Fails(TaskWriteStep::Lock, name))
        return true;
    error_ = "cannot lock the task \"" + name + "\": " +
             (lock.Held() ? lock.File().string() + ": " + ErrorText(EIO) : lock.Why()) + "; nothing is written";
    return false;
}

bool TaskStore::WriteLocked(TaskLock& lock, const TaskRecord& task) const
{
    const std::filesystem::path file = lock.File();
    // Written by this user, another user's file would become this user's:
    // root keeps its owner; the service's user may take it over (the service
    // runs it still); any other user's the service would never run again.
    struct stat st {};
    const uid_t self = ::geteuid();
    if (::stat(file.c_str(), &st) == 0 && st.st_uid != self && self != 0 && ServiceUser(folder_) != self) {
        error_ = "the task file " + file.string() + " belongs to another user (" + std::to_string(st.st_uid) +
                 "): written by this one (" + std::to_string(self) +
                 ") it would be this one's, which the task service does not run, so it is left as it is";
        return false;
    }
    errno = 0;
    const bool refused = Fails(TaskWriteStep::Replace, task.name);
    std::optional<std::string> bytes;
    if (!refused)
        bytes = TaskFileBytes(file, task);
    if (refused || !bytes || !lock.Replace(*bytes, TaskFileModesIn(folder_))) {
        const int error = refused ? ENOSPC : errno;
        error_ = "cannot write " + file.string() + ": " +
                 (FileExists(file) && IsReadOnly(file) ? std::string("the file is read-only")
                  : error == EEXIST ? std::string("another program made the task meanwhile")
                                    : ErrorText(error));
        return false;
    }
    errno = 0;
    const bool unsynced = Fails(TaskWriteStep::Sync, task.name);
    if (unsynced || !lock.Sync()) {
        error_ = "cannot make the change of " + file.string() + " last: the task folder's sync failed (" +
                 ErrorText(unsynced || errno == 0 ? EIO : errno) + ")";
        return false;
    }
    return true;
}

bool TaskStore::Refused(const TaskRecord& task) const
{
    if (task.readWhole && !task.untrusted)
        return false;
    std::string text;
    for (const std::string& problem : task.problems)
        text += (text.empty() ? "" : "; ") + problem;
    error_ = "the task file " + FileOf(task.name).string() + " has a problem, so it is left as it is: " + text +
             " (mend it, or delete the task and create it again)";
    return true;
}

bool TaskStore::Write(const TaskRecord& task) const
{
    TaskLock lock(FileOf(task.name));
    return Locked(lock, task.name) && WriteLocked(lock, task);
}

bool TaskStore::Update(const std::string& name, const std::function<bool(TaskRecord&)>& change) const
{
    TaskLock lock(FileOf(name));
    if (!Locked(lock, name))
        return false;
    auto task = ReadFile(lock.File(), name);
    if (!task)
        return false;
    if (!change(*task))
        return true;
    return !Refused(*task) && WriteLocked(lock, *task);
}

bool TaskStore::Remove(const std::string& name) const
{
    TaskLock lock(FileOf(name));
    const std::filesystem::path file = lock.File();
    // Another user's file that this one may not even open for its lock: the
    // reason is whose it is, not the lock.
    const bool closedToThisUser = !lock.Held() && (lock.Error() == EACCES || lock.Error() == EPERM);
    if (!closedToThisUser && !Locked(lock, name))
        return false;
    // Whoever waits for its lock finds it gone.
    errno = closedToThisUser ? EPERM : lock.Absent() ? ENOENT : 0;
    if (!closedToThisUser && !lock.Absent() && DeleteFile(file))
        return true;
    const int error = errno;
    struct stat st {};
    struct stat folder {};
    std::string why = error ? ErrorText(error) : "the file is read-only";
    if ((error == EPERM || error == EACCES) && ::stat(file.c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
        const passwd* owner = ::getpwuid(st.st_uid);
        why += ": the file is " + (owner ? std::string(owner->pw_name) : "user " + std::to_string(st.st_uid)) + "'s";
        if (::stat(folder_.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0)
            why += ", and in the task folder only a file's owner may delete it";
    }
    error_ = "cannot delete " + file.string() + ": " + why;
    return false;
}

StartOptions TaskStore::ProgramOptions(const TaskRecord& task)
{
    StartOptions o;
    o.program = ProgramOf(task.applicationName);
    o.args = SplitParameters(task.parameters);
    if (!task.workingDirectory.empty())
        o.workingFolder = TaskPath(task.workingDirectory);
    o.hidden = true;
    o.newSession = true;
    return o;
}

std::filesystem::path TaskStore::ProgramOf(const std::string& applicationName)
{
    std::string name = applicationName;
    // A quoted name keeps its blanks.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (EndsWithNoCase(name, ".exe"))
        name.resize(name.size() - 4);
    return TaskPath(name);
}

std::string TaskStore::ProgramTrustProblem(const TaskRecord& task, std::optional<uid_t> runner) const
{
    if (task.applicationName.empty())
        return {};
    const std::filesystem::path program = ProgramOf(task.applicationName);
    if (!FileExists(program))
        return {};  // ProgramProblems names it
    std::vector<uid_t> trusted;
    if (runner)
        trusted.push_back(*runner);
    if (const auto service = ServiceUser(folder_))
        trusted.push_back(*service);
    else if (!runner && task.owner)
        trusted.push_back(*task.owner);  // the user a service would run it as
    const std::string why = OthersMayChange(program, trusted);
    return why.empty() ? std::string() : "other users may change its program (" + why + "), so it is not run";
}

std::vector<std::string> TaskStore::ProgramProblems(const TaskRecord& task)
{
    std::vector<std::string> problems;
    if (!task.applicationName.empty()) {
        const std::filesystem::path program = ProgramOf(task.applicationName);
        if (!FileExists(program))
            problems.push_back("the program " + program.string() + " does not exist");
        else if (::access(program.c_str(), X_OK) != 0)
            problems.push_back("the program " + program.string() + " cannot be run");
    }
    if (!task.workingDirectory.empty()) {
        const std::filesystem::path folder = TaskPath(task.workingDirectory);
        if (!FolderExists(folder))
            problems.push_back("the working folder " + folder.string() + " does not exist");
    }
    return problems;
}

bool TaskStore::Run(const std::string& name, const std::filesystem::path& runner, Process* started) const
{
    TaskLock lock(FileOf(name));
    if (!Locked(lock, name))
        return false;
    auto task = ReadFile(lock.File(), name);
    if (!task || Refused(*task))
        return false;
    if (RunGoesOn(*task))
        return true;  // the caller sees that run end
    const bool byService = AnotherUsersTask(*task);
    if (byService && !RunningService(folder_)) {
        error_ = "the task service, which runs another user's task, is not running";
        return false;
    }
    if (byService && ::access(folder_.c_str(), W_OK) != 0) {
        error_ = "the task service cannot be asked to run it: the task folder " + folder_.string() +
                 " cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    StartOptions o;
    o.program = runner;
    o.args = {"run", name, "--tasks", folder_.string()};
    // The runner records the run in the task's file; its console, and its
    // program's, are no one's here (the monitor's Test shows the exit code).
    o.quietConsole = true;
    Process p;
    if (!p.Start(o))
        return false;
    // Running from now on, on the runner's behalf: whoever looks next sees
    // the run, also before the runner has begun it. Should this not be
    // written, the runner records its run itself before its program starts.
    // Another user's file is left to the service, which marks the run once
    // it takes it.
    const auto token = byService ? std::nullopt : InstanceToken::Of(p.Pid());
    if (token) {
        task->status = kTaskRunning;
        task->runSupervisor = token->ToString();
        task->runProcess.clear();
        WriteLocked(lock, *task);
    }
    if (started)
        *started = std::move(p);
    return true;  // the runner goes on by itself
}

TaskStore::RunResult TaskStore::RunNow(const std::string& name,
                                       const std::function<void(const std::string&)>& tell) const
{
    // Another user's task is the service's to run; its file stays theirs.
    if (const auto task = Read(name); task && task->readWhole && !task->untrusted && AnotherUsersTask(*task)) {
        std::string why;
        const auto code = RunByService(folder_, name, *task->owner, tell, why);
        error_ = why;
        return code ? RunResult{Outcome::Done, *code} : RunResult{Outcome::NotByService, 0};
    }
    const std::string self = InstanceToken::Self().ToString();
    Process p;
    std::chrono::seconds limit = kDefaultRunLimit;
    {
        TaskLock lock(FileOf(name));
        if (!Locked(lock, name))
            return {Outcome::NotRecorded, 0};
        auto task = ReadFile(lock.File(), name);
        if (!task)
            return {Outcome::Missing, 0};
        if (task->untrusted) {
            error_ = task->problems.empty() ? "its file may be changed by other users" : task->problems.front();
            return {Outcome::Untrusted, 0};
        }
        if (Refused(*task))
            return {Outcome::NotWhole, 0};
        // A run goes on, unless it is the request that started this runner.
        const bool requested = task->runSupervisor == self && task->runProcess.empty();
        if (RunGoesOn(*task) && !requested)
            return {Outcome::AlreadyRunning, 0};
        // The run is taken, lasting, before its program starts: a runner
        // killed in between leaves a run that has ended, never one to make.
        ClaimRun(*task, Now(), self);
        if (!WriteLocked(lock, *task))
            return {Outcome::NotRecorded, 0};
        // What another user may change is not run with this user's rights.
        if (const std::string refused = ProgramTrustProblem(*task, ::geteuid()); !refused.empty()) {
            EndRun(*task, kTaskRefused);
            const bool recorded = WriteLocked(lock, *task);
            error_ = refused;
            return {Outcome::Refused, kTaskRefused, recorded};
        }
        if (!p.Start(ProgramOptions(*task))) {
            EndRun(*task, kTaskCouldNotStart);
            const bool recorded = WriteLocked(lock, *task);
            return {Outcome::CouldNotStart, kTaskCouldNotStart, recorded};
        }
        // Names the program's process for others who look; the run stands
        // without it, on this runner's behalf.
        SetRunProcess(*task, p);
        WriteLocked(lock, *task);
        limit = RunLimit(*task);
    }
    RunBound bound(limit, runEndGrace_);
    bool passedOn = false;
    // Looked at once a second for a close request of this program, which
    // ends the run as its limit does. A run asked to end is over when what
    // is left of it is killed, also when its program has ended before.
    for (;;) {
        const auto step = std::clamp(bound.Left(), std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
        const bool ended = p.Ended(step);
        if (ended && (!bound.Ending() || SessionMembers(p.Pid()).empty()))
            break;  // nothing of it is left
        if (ended)
            std::this_thread::sleep_for(std::min(step, bound.Left()));
        const bool closing = CloseRequested() && !passedOn && !ended;
        if (closing) {
            passedOn = true;
            bound.EndNow();
        }
        switch (bound.Check(p)) {
        case RunBound::Step::Asked:
            if (closing)
                tell("asked to end: the program of task \"" + name + "\" and all it started are asked to end");
            else
                tell("task \"" + name + "\" still runs after its limit of " + RunLimitText(limit) +
                     " (MaxRunTime): its program and all it started are asked to end");
            break;
        case RunBound::Step::Killed:
            if (bound.Signalled() > 0)
                tell((ended ? "what the program of task \"" + name + "\" started"
                            : "the program of task \"" + name + "\"") +
                     " did not end within " +
                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(runEndGrace_).count()) +
                     " s of being asked: killed");
            break;
        case RunBound::Step::None:
            break;
        }
    }
    const int code = p.ExitCode().value_or(kTaskRunLost);
    TaskLock lock(FileOf(name));
    if (!Locked(lock, name))
        return {Outcome::Done, code, false};
    // Read afresh: the schedule may have been changed meanwhile.
    auto task = ReadFile(lock.File(), name);
    if (!task)
        return {Outcome::Done, code};  // deleted meanwhile: nothing to record
    EndRun(*task, code);
    return {Outcome::Done, code, WriteLocked(lock, *task)};
}

}  // namespace pallix
