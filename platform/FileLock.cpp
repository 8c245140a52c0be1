#include "platform/FileLock.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"

namespace pallix {

namespace {

using Ms = std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

constexpr Ms kDefaultWait{30000};
// A wait is told once it has lasted this long.
constexpr Ms kTellAfter{1000};
// A take that finds only lookers (RunLock::Holder) on a run lock tries again
// this many times, a millisecond apart, before it counts the lock as held.
constexpr int kLookerRetries = 1000;
// How long a start that finds a run lock held waits for its holder to name
// itself (it writes its token right after taking the lock).
constexpr Ms kHolderPatience{1000};

std::mutex g_settingsMutex;
std::optional<Ms> g_waitLimit;
std::function<void(const std::string&)> g_report;
// The locks whose wait ran out in this program, until one is taken: a
// program whose every write waits for a hung holder would take all night.
std::set<std::string> g_outwaited;

bool Outwaited(const std::filesystem::path& path) {
    std::lock_guard guard(g_settingsMutex);
    return g_outwaited.count(path.string()) != 0;
}

void SetOutwaited(const std::filesystem::path& path, bool outwaited) {
    std::lock_guard guard(g_settingsMutex);
    if (outwaited) {
        g_outwaited.insert(path.string());
    } else {
        g_outwaited.erase(path.string());
    }
}

long long Seconds(Ms ms) { return static_cast<long long>((ms.count() + 999) / 1000); }

// Whether the file open on `fd` still bears the name `path` (it may have
// been removed or replaced between the open and the lock); `held` gets its
// status.
bool StillNamed(int fd, const std::filesystem::path& path, struct stat& held) {
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Waits until the lock on `fd` is taken, the deadline passes or the program
// is asked to end; the lock is tried at once first. Tells a wait that lasts
// (`told`), and how it ended unless the lock was taken.
LockFailure WaitForLock(int fd, Steady::time_point start, Steady::time_point deadline, bool& told,
                        const std::filesystem::path& path, int& error) {
    Ms step{1};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            SetOutwaited(path, false);
            return LockFailure::None;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = errno;
            return LockFailure::NoAccess;
        }
        if (Outwaited(path)) {
            ReportLock("The lock " + path.string() + " is still held by another program; not waited for again.");
            error = ENOLCK;
            return LockFailure::TimedOut;
        }
        const auto now = Steady::now();
        if (CloseRequested()) {
            if (told) ReportLock("Stopped waiting for the lock " + path.string() + ": the program is asked to end.");
            error = EINTR;
            return LockFailure::Interrupted;
        }
        if (now >= deadline) {
            ReportLock("Gave up waiting for the lock " + path.string() + ": another program held it for " +
                       std::to_string(Seconds(std::chrono::duration_cast<Ms>(now - start))) + " s.");
            SetOutwaited(path, true);
            error = ENOLCK;
            return LockFailure::TimedOut;
        }
        if (!told && now - start >= kTellAfter) {
            told = true;
            ReportLock("Waiting for the lock " + path.string() + ": another program holds it (at most " +
                       std::to_string(Seconds(std::chrono::duration_cast<Ms>(deadline - start))) + " s).");
        }
        // Sleeps, but wakes at a request to end.
        const auto left = std::chrono::duration_cast<Ms>(deadline - now);
        const Ms sleep = std::max(Ms{1}, std::min({step, left, Ms{100}}));
        pollfd close{CloseRequestFd(), POLLIN, 0};
        ::poll(&close, close.fd >= 0 ? 1 : 0, static_cast<int>(sleep.count()));
        step = std::min(step * 2, Ms{100});
    }
}

// Tells that a wait that was told ended with the lock taken.
void TellTaken(bool told, const std::filesystem::path& path, Steady::time_point start) {
    if (told)
        ReportLock("Took the lock " + path.string() + " after " +
                   std::to_string(Seconds(std::chrono::duration_cast<Ms>(Steady::now() - start))) + " s.");
}

}  // namespace

std::chrono::milliseconds LockWaitLimit() {
    {
        std::lock_guard guard(g_settingsMutex);
        if (g_waitLimit) return *g_waitLimit;
    }
    if (const auto value = GetEnv("PALLIX_LOCK_WAIT_MS")) {
        char* end = nullptr;
        const long long ms = std::strtoll(value->c_str(), &end, 10);
        if (end != value->c_str() && *end == '\0' && ms >= 0) return Ms(ms);
    }
    return kDefaultWait;
}

void SetLockWaitLimit(std::optional<std::chrono::milliseconds> limit) {
    std::lock_guard guard(g_settingsMutex);
    g_waitLimit = limit;
}

void ReportLock(const std::string& line) {
    std::function<void(const std::string&)> report;
    {
        std::lock_guard guard(g_settingsMutex);
        report = g_report;
    }
    if (report) {
        report(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

ScopedLockReport::ScopedLockReport(std::function<void(const std::string&)> report) {
    std::lock_guard guard(g_settingsMutex);
    before_ = std::exchange(g_report, std::move(report));
}

ScopedLockReport::~ScopedLockReport() {
    std::lock_guard guard(g_settingsMutex);
    g_report = std::move(before_);
}

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      failure_(other.failure_),
      error_(other.error_),
      path_(std::move(other.path_)),
      removeOnRelease_(std::exchange(other.removeOnRelease_, false)),
      plantedBy_(other.plantedBy_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        failure_ = other.failure_;
        error_ = other.error_;
        path_ = std::move(other.path_);
        removeOnRelease_ = std::exchange(other.removeOnRelease_, false);
        plantedBy_ = other.plantedBy_;
    }
    return *this;
}

void FileLock::Release() {
    if (fd_ < 0) return;
    // Removed while still held: a taker that waited on this file sees it
    // gone and takes a new one.
    if (removeOnRelease_) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    removeOnRelease_ = false;
}

void FileLock::Fail(LockFailure failure, int error) {
    failure_ = failure;
    error_ = error;
    plantedBy_.reset();
    struct stat st {};
    if (failure == LockFailure::NotAFile && ::lstat(path_.c_str(), &st) == 0) plantedBy_ = st.st_uid;
}

bool OthersKeptOutOf(const std::filesystem::path& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) != 0 || (st.st_mode & S_IWOTH) == 0;
}

mode_t LockFileModesIn(const std::filesystem::path& folder) { return OthersKeptOutOf(folder) ? 0660 : 0666; }

std::string OwnerText(uid_t user) {
    std::string text = std::to_string(user);
    if (const passwd* pw = ::getpwuid(user)) text += std::string(" (") + pw->pw_name + ")";
    return text;
}

std::string FileLock::Why() const {
    const std::string name = path_.string();
    switch (failure_) {
    case LockFailure::None: return {};
    case LockFailure::Busy: return name + ": another program holds it";
    case LockFailure::TimedOut: return name + ": another program held it longer than a wait for it may last";
    case LockFailure::Interrupted: return name + ": the program was asked to end while it waited for it";
    case LockFailure::NotAFile: {
        const std::string whose = plantedBy_ ? " that user " + OwnerText(*plantedBy_) + " put there" : "";
        if (error_ == EISDIR)
            return name + " is a folder" + whose + ", not a lock file: nothing can be locked while it is there";
        if (error_ == ELOOP)
            return name + " is a link" + whose + ", not a lock file: nothing can be locked while it is there";
        return name + " is not a plain file but something" + whose + ": nothing can be locked while it is there";
    }
    case LockFailure::NoAccess: return name + ": " + std::strerror(error_);
    }
    return name;
}

std::filesystem::path FileLock::LockFileOf(const std::filesystem::path& file) {
    const std::filesystem::path resolved = ResolveCase(file);
    return HiddenSibling(resolved.parent_path() / AsciiLower(resolved.filename().string()), ".~pallix-lock");
}

FileLock FileLock::Of(const std::filesystem::path& file) { return Take(LockFileOf(file), LockWaitLimit(), false); }

FileLock FileLock::TryOf(const std::filesystem::path& file) { return Take(LockFileOf(file), std::nullopt, false); }

FileLock FileLock::Take(const std::filesystem::path& path, std::optional<Ms> wait, bool own) {
    FileLock lock;
    lock.path_ = path;
    const auto start = Steady::now();
    const auto deadline = start + wait.value_or(Ms{0});
    bool told = false;
    int lookers = 0;
    for (;;) {
        // Never through a link, and never stuck on a pipe put in its place.
        constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        bool readOnly = false;
        // Made for the installation's users alone: nobody else can open it.
        const mode_t modes = LockFileModesIn(path.parent_path());
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, modes);
        if (fd < 0 && errno == EACCES) {
            // Another user's lock file: flock takes a read-only descriptor.
            fd = ::open(path.c_str(), O_RDONLY | kFlags);
            if (fd < 0 && errno == ENOENT) errno = EACCES;
            readOnly = true;
        }
        if (fd < 0) {
            const int error = errno;
            lock.Fail(error == ELOOP || error == EISDIR ? LockFailure::NotAFile : LockFailure::NoAccess, error);
            return lock;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            const bool folder = S_ISDIR(held.st_mode);
            ::close(fd);
            lock.Fail(LockFailure::NotAFile, folder ? EISDIR : EINVAL);
            return lock;
        }
        // Every user of the installation takes it, whatever the maker's
        // umask, and nobody else: its owner closes it to others.
        const bool mine = held.st_uid == ::geteuid();
        if (mine && (held.st_mode & 07777) != modes) ::fchmod(fd, modes);
        const bool openToOthers = !mine && (held.st_mode & S_IRWXO & ~modes) != 0;

        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                const int error = errno;
                ::close(fd);
                lock.Fail(LockFailure::NoAccess, error);
                return lock;
            }
            if (!wait) {
                // A look at a run lock (RunLock::Holder) shares it for a
                // moment and is no holder: try again while only lookers
                // hold it.
                const bool onlyLookers = own && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
                ::close(fd);
                if (onlyLookers && ++lookers < kLookerRetries) {
                    std::this_thread::sleep_for(Ms{1});
                    continue;
                }
                lock.Fail(LockFailure::Busy, EWOULDBLOCK);
                return lock;
            }
            int error = 0;
            const LockFailure failure = WaitForLock(fd, start, deadline, told, path, error);
            if (failure != LockFailure::None) {
                ::close(fd);
                lock.Fail(failure, error);
                return lock;
            }
        }
        // The file may have been released (removed) between the open and
        // the lock: only the file that still bears the name counts.
        if (!StillNamed(fd, path, held)) {
            ::close(fd);
            continue;
        }
        // A run lock left by another user's program that ended without
        // removing it, or another user's lock file that others than the
        // installation's users may open: held now, so it is no one else's;
        // it makes way for one of this program's own (which another start
        // may take first), where this user may remove it.
        if (((own && readOnly) || openToOthers) && ::unlink(path.c_str()) == 0) {
            ::close(fd);
            continue;
        }
        TellTaken(told, path, start);
        lock.fd_ = fd;
        lock.Fail(LockFailure::None, 0);
        // A run lock stays: a user who may not make files in its folder
        // still takes it.
        lock.removeOnRelease_ = !own;
        return lock;
    }
}

FileLock FileLock::OnFile(const std::filesystem::path& file) {
    FileLock lock;
    lock.path_ = file;
    const auto start = Steady::now();
    const auto deadline = start + LockWaitLimit();
    bool told = false;
    for (;;) {
        // Never through a link, and never stuck on a pipe put in its place.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            lock.Fail(error == ELOOP ? LockFailure::NotAFile : LockFailure::NoAccess, error);
            return lock;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            const bool folder = S_ISDIR(held.st_mode);
            ::close(fd);
            lock.Fail(LockFailure::NotAFile, folder ? EISDIR : EINVAL);
            return lock;
        }
        // Its owner closes it to others than the installation's users.
        if (held.st_uid == ::geteuid() && (held.st_mode & S_IRWXO) != 0 && OthersKeptOutOf(file.parent_path()))
            ::fchmod(fd, held.st_mode & 07770);
        int error = 0;
        const LockFailure failure = WaitForLock(fd, start, deadline, told, file, error);
        if (failure != LockFailure::None) {
            ::close(fd);
            lock.Fail(failure, error);
            return lock;
        }
        // Replaced or removed between the open and the lock: only the file
        // that still bears the name counts.
        if (!StillNamed(fd, file, held)) {
            ::close(fd);
            continue;
        }
        TellTaken(told, file, start);
        lock.fd_ = fd;
        lock.Fail(LockFailure::None, 0);
        return lock;
    }
}

void FileLock::HandOver(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    removeOnRelease_ = false;
    Fail(LockFailure::None, 0);
}

RunLock RunLock::Take(const std::filesystem::path& lockFile) {
    RunLock run;
    run.lock_ = FileLock::Take(lockFile, std::nullopt, true);
    // Refused: by whom, as truly as can be told.
    if (run.lock_.Failure() == LockFailure::Busy)
        run.why_ = lockFile.string() + ": it is held by " + HolderText(Holder(lockFile, kHolderPatience));
    return run;
}

std::string RunLock::HolderText(const std::optional<InstanceToken>& holder) {
    if (!holder) return "another program, which has let it go since";
    if (holder->pid > 0) return "process " + std::to_string(holder->pid);
    return "a program that cannot be named";
}

bool RunLock::WriteToken() const {
    const int fd = lock_.Descriptor();
    if (fd < 0) return false;
    const std::string text = InstanceToken::Self().ToString() + "\n";
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

std::optional<InstanceToken> RunLock::Holder(const std::filesystem::path& lockFile, Ms patience) {
    const auto until = Steady::now() + patience;
    for (;;) {
        auto holder = Look(lockFile);
        if (!holder || holder->IsAlive()) return holder;
        if (Steady::now() >= until) return InstanceToken{};
        std::this_thread::sleep_for(Ms{20});
    }
}

std::optional<InstanceToken> RunLock::Look(const std::filesystem::path& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // A shared lock for a moment: taken only while no program holds it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::close(fd);
        return std::nullopt;
    }
    // "pid:start" of two decimal numbers.
    char text[64] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    std::string token(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' ')) token.pop_back();
    return InstanceToken::Parse(token).value_or(InstanceToken{});
}

}  // namespace pallix
