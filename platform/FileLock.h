#pragma once
// Locks that programs hold against each other (flock(2)) while they read,
// change and replace a shared file, or while one of a kind runs.
//
// A file that is replaced by a rename cannot carry its own lock (the next
// writer opens the new file), so a file's lock lives in a lock file beside
// it, ".<name>.~pallix-lock" with the name in lower case (names match
// without regard to case). The holder removes it on release; a taker that
// finds it removed or replaced in the meantime takes the new one, so a
// lock file is only ever held by one program at a time. Hidden and named
// as our temporary files, it never appears in a listing (FindFiles). A
// folder is never replaced: its lock is taken on the folder itself.
//
// An installation has several users, and each of them takes every lock: a
// lock file is made readable by all whatever the maker's umask, and a user
// who may not write it takes it on a read-only descriptor (flock needs no
// more). A lock file whose name is taken by a folder, a link or anything
// but a plain file is never followed: the lock is not held, and says why.
//
// A wait for a lock is bounded (LockWaitLimit), told (ReportLock) once
// it lasts, and ends early when the program is asked to end (a close
// request, platform/Process.h).
//
// Locks are per open file: a program that takes a lock it already holds
// waits for itself. Callers that nest take care of that themselves.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/Process.h"

namespace pallix {

// Why a lock is not held.
enum class LockFailure {
    None,         // held
    Busy,         // another program holds it (a take that does not wait)
    TimedOut,     // another program held it for the whole of the wait
    Interrupted,  // the program was asked to end while it waited
    NotAFile,     // the lock file's name is taken by a folder, a link, ...
    NoAccess,     // the lock file can be neither opened nor made
};

// How long a take waits for a lock another program holds: 30 s, or
// PALLIX_LOCK_WAIT_MS milliseconds (tests), or what SetLockWaitLimit set.
std::chrono::milliseconds LockWaitLimit();
void SetLockWaitLimit(std::optional<std::chrono::milliseconds> limit);  // nothing: back to the above
// Tells a line about a lock (a wait that lasts over a second and how it
// ended, a lock not taken) through the report a ScopedLockReport set, else
// on the standard error.
void ReportLock(const std::string& line);
// Sets where lock lines are told (one line each, without a line end) for
// the life of the object; the one before comes back.
class ScopedLockReport {
public:
    explicit ScopedLockReport(std::function<void(const std::string&)> report);
    ~ScopedLockReport();
    ScopedLockReport(const ScopedLockReport&) = delete;
    ScopedLockReport& operator=(const ScopedLockReport&) = delete;

private:
    std::function<void(const std::string&)> before_;
};

class FileLock {
public:
    FileLock() = default;  // holds nothing
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits for the lock of `file` (in its lock file beside it), at most
    // LockWaitLimit().
    static FileLock Of(const std::filesystem::path& file);
    // Takes the lock of `file` only when no one holds it.
    static FileLock TryOf(const std::filesystem::path& file);
    // Waits for the lock of the folder itself, at most LockWaitLimit().
    static FileLock OfFolder(const std::filesystem::path& folder);

    bool Held() const { return fd_ >= 0; }
    LockFailure Failure() const { return failure_; }
    // The errno of the failure: EWOULDBLOCK for Busy, ENOLCK for TimedOut,
    // EINTR for Interrupted, EISDIR or ELOOP (or EINVAL for another kind of
    // file) for NotAFile, the open's errno for NoAccess; 0 while held.
    int Error() const { return error_; }
    // Why it is not held, naming the lock file ("" while held).
    std::string Why() const;
    // The descriptor of the locked file or folder, -1 when not held.
    int Descriptor() const { return fd_; }
    // The lock file (or folder) taken or tried.
    const std::filesystem::path& LockPath() const { return path_; }
    // Gives the lock up before the end of the object's life.
    void Release();

    // The lock file of `file`.
    static std::filesystem::path LockFileOf(const std::filesystem::path& file);

private:
    friend class RunLock;
    // The lock on the lock file `path` itself: taken at once, or waited for
    // at most `wait`. `own`: a run lock, which its holder wants in a file of
    // its own (it writes its token there) and which stays on release;
    // otherwise the file is removed on release.
    static FileLock Take(const std::filesystem::path& path, std::optional<std::chrono::milliseconds> wait, bool own);
    void Fail(LockFailure failure, int error);

    int fd_ = -1;
    LockFailure failure_ = LockFailure::None;
    int error_ = 0;
    std::filesystem::path path_;
    bool removeOnRelease_ = false;
};

// One program of a kind runs: PC Pallix and the batch converter in an
// installation, the end-of-day collector, the task service. The running
// one holds the lock of a lock file named for it (made when missing; it
// stays, so a user who may not make files in its folder takes it too);
// whatever way it ends, the lock goes with the process, so nothing that a
// killed program left blocks the next start. A program that takes a lock
// file another user made puts one of its own in its place where it may, so
// it can write its token there.
class RunLock {
public:
    RunLock() = default;
    // Takes the lock `lockFile` when no other program holds it (Failure()
    // Busy when one does).
    static RunLock Take(const std::filesystem::path& lockFile);

    bool Held() const { return lock_.Held(); }
    LockFailure Failure() const { return lock_.Failure(); }
    int Error() const { return lock_.Error(); }
    std::string Why() const { return lock_.Why(); }
    int Descriptor() const { return lock_.Descriptor(); }
    void Release() { lock_.Release(); }

    // Writes this process's instance token into the lock file, for a start
    // that finds it held. False when it cannot.
    bool WriteToken() const;
    // The program that holds `lockFile`: its token, or an empty token when
    // it has written none that reads; nothing when no program holds it.
    // Looking takes nothing from a program taking the lock meanwhile.
    static std::optional<InstanceToken> Holder(const std::filesystem::path& lockFile);

private:
    FileLock lock_;
};

}  // namespace pallix
