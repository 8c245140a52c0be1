/*
 * Starts child processes and follows them to their end, recognises processes by id and start time,
 * and turns close signals into a flag and a readable pipe. A Process looks after one child at a
 * time: Start() sets its id, and Reap() collects the exit code for the methods that need it. An
 * InstanceToken may name a process that is not a child, so it reads /proc anew at each check. The
 * close request is shared by the whole program and is raised only once a handler has been
 * installed.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program; BuildEnvironment copies from it.
extern char** environ;

namespace pallix {

namespace {

// pidfd_open and pidfd_send_signal through syscall(): glibc 2.36 declares
// them only with newer kernel headers. -1 where the kernel lacks them.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    // SendSignal tells a missing system call from a vanished process by ENOSYS, and then uses
    // kill() instead.
    errno = ENOSYS;
    return -1;
#endif
}

bool SendSignalThroughPidFd(int pidfd, int sig) {
#ifdef SYS_pidfd_send_signal
    return syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0;
#else
    (void)pidfd;
    (void)sig;
    errno = ENOSYS;
    return false;
#endif
}

// Folds both ways of ending into one number, as shells do: exit(3) gives 3, death by SIGKILL (9)
// gives 128 + 9 = 137. A child that itself exits with 137 looks the same.
int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The inherited environment with `options`' additions, as "NAME=value".
std::vector<std::string> BuildEnvironment(const StartOptions& options) {
    std::map<std::string, std::string> extra = options.env;
    // A platform named by the caller in `env` wins over the hidden one.
    if (options.hidden && !extra.count("QT_QPA_PLATFORM")) extra["QT_QPA_PLATFORM"] = "offscreen";
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        const auto eq = text.find('=');
        const std::string name(text.substr(0, eq));
        // Inherited entries that `extra` replaces are left out, so the child does not get the same
        // name twice.
        if (extra.count(name)) continue;
        result.emplace_back(text);
    }
    for (const auto& [name, value] : extra) result.push_back(name + "=" + value);
    return result;
}

// The pointers lead into `texts`, which must stay alive and unchanged until the child is started.
// The null at the end is how the started program finds the end of the list.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// State of the process: field 3 and the start time, field 22 of
// /proc/<pid>/stat. The command name (field 2) may hold blanks and ")", so
// fields are counted from its last ")".
struct StatInfo {
    char state = '?';
    pid_t session = 0;  // field 6
    unsigned long long startTime = 0;
};

std::optional<StatInfo> ReadStat(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    if (!in) return std::nullopt;
    std::string line;
    std::getline(in, line);
    // In "42 (a) b) S 1 42 40 ..." the last ")" stands before " S": the state is S, the parent 1
    // and the group 42 are skipped, and the session is 40.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    StatInfo info;
    fields >> info.state;  // field 3
    std::string skipped;
    fields >> skipped >> skipped >> info.session;  // fields 4 to 6
    // Skips the fifteen fields 7 to 21. A failed read makes the later ones fail as well, so
    // testing the start time alone also catches a line that is too short.
    for (int field = 7; field < 22; ++field) fields >> skipped;
    if (!(fields >> info.startTime)) return std::nullopt;
    return info;
}

}  // namespace

// ---------------------------------------------------------------- Process

Process::~Process() {
    // Collects a child that has already ended, so that it does not stay a zombie. One still
    // running is neither waited for nor stopped.
    if (pid_ > 0 && !exitCode_) Reap(false);
}

Process::Process(Process&& other) noexcept : pid_(other.pid_), exitCode_(other.exitCode_) {
    // Only one object may look after a child, or both would try to collect it.
    other.pid_ = -1;
    other.exitCode_.reset();
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The child held so far is treated as in the destructor: collected if it has ended,
        // otherwise let go.
        if (pid_ > 0 && !exitCode_) Reap(false);
        pid_ = other.pid_;
        exitCode_ = other.exitCode_;
        other.pid_ = -1;
        other.exitCode_.reset();
    }
    return *this;
}

bool Process::Start(const StartOptions& options) {
    if (pid_ > 0 && !exitCode_) return false;  // still looking after a running child
    // Cleared before anything can fail, so a failed start does not leave the previous child's exit
    // code behind.
    pid_ = -1;
    exitCode_.reset();
    if (options.program.empty()) return false;

    // A relative path with a folder in it means the caller's folder, not
    // the child's working folder.
    std::filesystem::path program = options.program;
    const bool searchPath = !program.has_parent_path();
    if (!searchPath && program.is_relative()) {
        std::error_code ec;
        // Resolved here because the child changes to its working folder before it runs the
        // program.
        program = std::filesystem::absolute(program, ec);
        if (ec) return false;
    }

    std::vector<std::string> argTexts;
    // By convention the first argument is the program itself; the caller's follow it.
    argTexts.push_back(program.string());
    argTexts.insert(argTexts.end(), options.args.begin(), options.args.end());
    std::vector<std::string> envTexts = BuildEnvironment(options);
    std::vector<char*> argv = PointersTo(argTexts);
    std::vector<char*> envp = PointersTo(envTexts);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);

    const int redirect[3] = {options.stdinFd, options.stdoutFd, options.stderrFd};
    for (int target = 0; target < 3; ++target) {
        if (redirect[target] >= 0) {
            // The copy does not inherit close-on-exec, so the caller may keep that flag on its own
            // descriptors.
            posix_spawn_file_actions_adddup2(&actions, redirect[target], target);
        } else if (options.quietConsole && target > 0) {
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
        }
    }
    // The child gets its three standard streams and nothing else, whatever
    // this program or a library it uses opened without close-on-exec (an
    // FTP connection, a serial port).
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!options.workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    }

    // The child starts with every signal at its default and none blocked,
    // whatever this program ignores or blocks.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // An ignored signal stays ignored in the started program, while a handled one goes back to its
    // default. So SIGPIPE is ignored in this whole process, from here on, unless it already has
    // another setting, and it is left out of the signals to be reset.
    if (options.ignoreBrokenPipe) {
        struct sigaction pipe {};
        if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
        sigdelset(&all, SIGPIPE);
    }
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    // The child then leads a session whose id is its own process id, the number SessionMembers()
    // takes.
    if (options.newSession) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    // A bare name is searched for on PATH, a path is run as it stands. The result is an error
    // number, not -1 with errno.
    const int rc = searchPath
                       ? posix_spawnp(&pid, argTexts[0].c_str(), &actions, &attr, argv.data(), envp.data())
                       : posix_spawn(&pid, argTexts[0].c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0 || pid <= 0) return false;
    pid_ = pid;
    return true;
}

// True once the child's end is known, with exitCode_ set; false while it runs or when there is no
// child. After the first success the stored code answers, because the process id may by then
// belong to another process.
bool Process::Reap(bool block) {
    if (pid_ <= 0) return false;
    if (exitCode_) return true;
    int status = 0;
    pid_t rc;
    do {
        // With WNOHANG a running child gives 0, which matches neither case below and ends in
        // false.
        rc = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == pid_) {
        exitCode_ = DecodeStatus(status);
        return true;
    }
    if (rc < 0 && errno == ECHILD) {
        // Reaped elsewhere (a SIGCHLD handler set to ignore): its code is lost.
        exitCode_ = -1;
        return true;
    }
    return false;
}

// True if the child ended within `timeout`; zero or less means a single look. The exit code is
// then stored.
bool Process::Wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return false;
    if (Reap(false)) return true;
    if (timeout.count() <= 0) return false;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A pidfd becomes readable when its process ends, so poll() wakes at once. Without one the
    // loop looks again every 10 ms at most.
    const int pidfd = OpenPidFd(pid_);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (pidfd >= 0) {
            pollfd pfd{pidfd, POLLIN, 0};
            // poll() takes an int, so one wait is capped at 1 << 30 ms, about twelve days; the
            // loop goes round again for longer ones. An interrupted poll() also goes round, with
            // the time left worked out anew.
            const int rc = poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
            if (rc < 0 && errno != EINTR) break;
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
        if (Reap(false)) break;
    }
    if (pidfd >= 0) close(pidfd);
    // A last look catches a child that ended just at the deadline, and gives the stored result if
    // the loop has already reaped it.
    return Reap(false);
}

bool Process::Running() { return pid_ > 0 && !Reap(false); }

bool Process::Ended(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return false;
    // Looked at without reaping: the ended child keeps its process id (and
    // its group's and session's) until Wait() takes its exit code.
    const auto peek = [this] {
        if (exitCode_) return true;
        siginfo_t info{};
        int rc;
        do {
            rc = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
        } while (rc < 0 && errno == EINTR);
        // A child already collected elsewhere counts as ended, as in Reap().
        if (rc < 0) return errno == ECHILD;
        // waitid() also succeeds while the child still runs; si_pid then stays 0 and does not
        // match.
        return info.si_pid == pid_;
    };
    if (peek()) return true;
    if (timeout.count() <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const int pidfd = OpenPidFd(pid_);
    while (!peek()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (pidfd >= 0) {
            pollfd pfd{pidfd, POLLIN, 0};
            if (poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30))) < 0 && errno != EINTR)
                break;
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
    }
    if (pidfd >= 0) close(pidfd);
    return peek();
}

std::optional<int> Process::ExitCode() {
    Reap(false);
    return exitCode_;
}

// The child is not reaped before these, so its pid cannot belong to another
// process yet.
bool Process::RequestClose() { return Running() && kill(pid_, SIGTERM) == 0; }

// True says only that the signal was sent; the child still has to be collected, for instance with
// Wait().
bool Process::Terminate() { return Running() && kill(pid_, SIGKILL) == 0; }

// ---------------------------------------------------------- InstanceToken

InstanceToken InstanceToken::Self() {
    auto token = Of(getpid());
    // If the own entry in /proc cannot be read, the token still carries the process id, with 0 as
    // start time.
    return token ? *token : InstanceToken{getpid(), 0};
}

std::optional<InstanceToken> InstanceToken::Of(pid_t pid) {
    const auto info = ReadStat(pid);
    // A zombie (Z) or dead (X) process still has an entry but counts as ended.
    if (!info || info->state == 'Z' || info->state == 'X') return std::nullopt;
    return InstanceToken{pid, info->startTime};
}

std::optional<InstanceToken> InstanceToken::Parse(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const char* begin = text.data();
    const char* mid = begin + colon;
    const char* end = begin + text.size();
    long long pid = 0;
    unsigned long long start = 0;
    auto [p1, e1] = std::from_chars(begin, mid, pid);
    // "4711:98765" gives process 4711 with start time 98765. Each number must fill its part
    // completely, so "47x:1" and "4711:" give nothing, and the upper limit keeps the cast to pid_t
    // in range.
    if (e1 != std::errc() || p1 != mid || pid <= 0 || pid > 0x7fffffff) return std::nullopt;
    auto [p2, e2] = std::from_chars(mid + 1, end, start);
    if (e2 != std::errc() || p2 != end) return std::nullopt;
    return InstanceToken{static_cast<pid_t>(pid), start};
}

std::string InstanceToken::ToString() const {
    // Has no colon, so Parse() turns it back into nothing.
    if (pid <= 0) return "0";
    return std::to_string(pid) + ":" + std::to_string(startTime);
}

bool InstanceToken::IsAlive() const {
    if (pid <= 0) return false;
    const auto now = Of(pid);
    // Process ids are used again; a different start time means that another process now has this
    // one.
    return now && now->startTime == startTime;
}

bool InstanceToken::RequestClose() const { return SendSignal(SIGTERM); }

std::optional<std::chrono::milliseconds> InstanceToken::Age() const {
    if (!IsAlive()) return std::nullopt;
    // The start time counts clock ticks since boot, as CLOCK_BOOTTIME does.
    timespec now{};
    const long ticks = sysconf(_SC_CLK_TCK);
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0 || ticks <= 0) return std::nullopt;
    const long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    // Multiplied before dividing to keep fractions of a second: 12345 ticks at 100 per second are
    // 123450 ms.
    const long long startMs = static_cast<long long>(startTime * 1000 / static_cast<unsigned long long>(ticks));
    return std::chrono::milliseconds(std::max(0LL, nowMs - startMs));
}

bool InstanceToken::SendSignal(int signal) const {
    if (pid <= 0) return false;
    // Holding a pidfd pins the process: verified through it, the signal can
    // only reach the process that was checked.
    const int pidfd = OpenPidFd(pid);
    if (pidfd < 0) {
        if (errno != ENOSYS) return false;  // no such process
        return IsAlive() && kill(pid, signal) == 0;
    }
    const bool sent = IsAlive() && SendSignalThroughPidFd(pidfd, signal);
    const int error = errno;
    close(pidfd);
    errno = error;  // the signal's, not the close's
    return sent;
}

std::optional<uid_t> InstanceToken::User() const {
    if (!IsAlive()) return std::nullopt;
    // "Uid:" real, effective, saved and file-system user ids.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::optional<uid_t> user;
    for (std::string line; !user && std::getline(in, line);) {
        if (line.rfind("Uid:", 0) != 0) continue;
        std::istringstream ids(line.substr(4));
        unsigned long real = 0, effective = 0;
        // The effective user is the one whose rights the process has: "Uid: 1000 0 0 0" gives 0.
        if (ids >> real >> effective) user = static_cast<uid_t>(effective);
    }
    // Read from the same process, not one that took its id meanwhile.
    return user && IsAlive() ? user : std::nullopt;
}

// Lists the living processes of a session, its leader included, from one pass over /proc.
// Processes that start or end during the pass may be missed, and an error ends it with what was
// found so far.
std::vector<InstanceToken> SessionMembers(pid_t session) {
    std::vector<InstanceToken> members;
    if (session <= 0) return members;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        pid_t pid = 0;
        const auto [ptr, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // Only names made up wholly of digits are processes; "self", for example, is skipped.
        if (error != std::errc() || ptr != name.data() + name.size() || pid <= 0) continue;
        const auto info = ReadStat(pid);
        if (info && info->session == session && info->state != 'Z' && info->state != 'X')
            members.push_back(InstanceToken{pid, info->startTime});
    }
    return members;
}

// ------------------------------------------------------------ close signal

namespace {

std::atomic<bool> g_closeRequested{false};
// Read end, then write end; both are -1 when the pipe could not be made, and the flag alone then
// carries the request.
int g_closePipe[2] = {-1, -1};
std::once_flag g_pipeOnce;

void MakeClosePipe() {
    std::call_once(g_pipeOnce, [] {
        // Non-blocking, so that the handler cannot hang on a full pipe and ForgetCloseRequest()
        // stops at an empty one.
        if (pipe2(g_closePipe, O_CLOEXEC | O_NONBLOCK) != 0) g_closePipe[0] = g_closePipe[1] = -1;
    });
}

extern "C" void OnCloseSignal(int) {
    // A handler may interrupt code that is about to read errno, so its value is put back at the
    // end. Only calls allowed inside a signal handler may be added here.
    const int savedErrno = errno;
    g_closeRequested.store(true);
    if (g_closePipe[1] >= 0) {
        const char byte = 1;
        // A failed write may be ignored: when the pipe is full, its read end is readable anyway.
        [[maybe_unused]] const ssize_t written = write(g_closePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

namespace {

// `signal` becomes a close request.
void CloseOn(int signal) {
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes resume by themselves; poll() still returns EINTR, which the
    // waiting loops above allow for.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallCloseSignalHandler() {
    // Made before the handlers are in place, since the handler only writes to the pipe and cannot
    // create it.
    MakeClosePipe();
    CloseOn(SIGTERM);
    CloseOn(SIGINT);
}

void CloseOnHangUp() {
    InstallCloseSignalHandler();
    CloseOn(SIGHUP);
}

bool CloseRequested() { return g_closeRequested.load(); }

void ForgetCloseRequest() {
    g_closeRequested.store(false);
    if (g_closePipe[0] >= 0) {
        char buffer[64];
        // Each signal may have left a byte, so the pipe is read until empty; otherwise
        // CloseRequestFd() would still look readable.
        while (read(g_closePipe[0], buffer, sizeof buffer) > 0) {
        }
    }
}

void ResetCloseRequestForTesting() { ForgetCloseRequest(); }

// For use in poll(): readable from a close signal until ForgetCloseRequest(), or -1 without a
// pipe. The descriptor stays owned here, so callers must not close it.
int CloseRequestFd() {
    MakeClosePipe();
    return g_closePipe[0];
}

}  // namespace pallix
