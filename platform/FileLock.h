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
// file that only its owner may replace or remove (a task file in a sticky
// folder) carries its own lock (OnFile): whoever replaces it hands the lock
// over to the new file (HandOver).
//
// An installation has several users, the owner and the group of its
// folders, and each of them takes every lock; no one else takes any (a
// lock that anybody could take, anybody could hold for ever). A lock file
// is made for its owner and group to read and write and for nobody else,
// whatever the maker's umask; one that is open to others is closed by its
// owner when he takes it, and put aside for one of this program's own by
// another user of the installation where he may. A user who may not write
// it takes it on a read-only descriptor (flock needs no more). A lock
// file whose name is taken by a folder, a link or anything but a plain
// file is never followed: the lock is not held, and says why and whose
// that name is.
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
    // Waits for the lock of `file` on the file itself, at most
    // LockWaitLimit(), for a file that only its owner may replace or remove
    // (a folder's sticky bit): opened without following a link, and held
    // once the name still names the file locked. Others than the
    // installation's users cannot take it once its owner has taken it (he
    // closes it to them). Not held, with Error() ENOENT, when there is no
    // such file.
    static FileLock OnFile(const std::filesystem::path& file);
    // The file locked on itself (OnFile) has been replaced by the caller
    // with the file open on `fd`, which the caller locked (flock LOCK_EX)
    // before putting it in place: this lock holds that one from now on and
    // lets the old go (whoever waited on it finds it replaced and waits on
    // the new one). Takes `fd` over.
    void HandOver(int fd);

    bool Held() const { return fd_ >= 0; }
    LockFailure Failure() const { return failure_; }
    // The errno of the failure: EWOULDBLOCK for Busy, ENOLCK for TimedOut,
    // EINTR for Interrupted, EISDIR or ELOOP (or EINVAL for another kind of
    // file) for NotAFile, the open's errno for NoAccess; 0 while held.
    int Error() const { return error_; }
    // Why it is not held, naming the lock file ("" while held), and whose
    // the thing in its place is (NotAFile).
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
    // NotAFile: the owner of what bears the lock file's name.
    std::optional<uid_t> plantedBy_;
};

// The modes of a lock file in `folder`: its owner and group read and write
// it, and nobody else may open it, unless everybody may write the folder
// (then everybody is a user of the installation).
mode_t LockFileModesIn(const std::filesystem::path& folder);
// Whether others than the owner and group of `folder` are kept out of it
// (they may not write it): then no file of its locks is open to them.
bool OthersKeptOutOf(const std::filesystem::path& folder);
// "1001 (desk)": a user by number and, where the system knows it, by name.
std::string OwnerText(uid_t user);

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
    // Why it is not held; when another program holds it, which one: its
    // process while that lives (and is the one that wrote its token), else
    // that it cannot be named.
    std::string Why() const { return why_.empty() ? lock_.Why() : why_; }
    int Descriptor() const { return lock_.Descriptor(); }
    void Release() { lock_.Release(); }

    // Writes this process's instance token into the lock file, for a start
    // that finds it held. False when it cannot.
    bool WriteToken() const;
    // The program that holds `lockFile`: its token while that process
    // lives (the same process: its start time), or an empty token when the
    // holder cannot be named (it has written no token that reads, or the
    // token's process has ended: another program holds the lock); nothing
    // when no program holds it, or this user may not open its file. A
    // holder that cannot be named is looked at again for at most `patience`
    // (a program that has just taken the lock writes its token next).
    // Looking takes nothing from a program taking the lock meanwhile.
    static std::optional<InstanceToken> Holder(const std::filesystem::path& lockFile,
                                               std::chrono::milliseconds patience = std::chrono::milliseconds(0));
    // Who holds `lockFile` in words: "process 4242", or "a program that
    // cannot be named" (`holder` as Holder gives it).
    static std::string HolderText(const std::optional<InstanceToken>& holder);

private:
    // The token in a held `lockFile`, as it reads (an empty token when none
    // reads); nothing when it is not held.
    static std::optional<InstanceToken> Look(const std::filesystem::path& lockFile);

    FileLock lock_;
    std::string why_;
};

}  // namespace pallix
