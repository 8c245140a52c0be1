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
// Locks are per open file: a program that takes a lock it already holds
// waits for itself. Callers that nest take care of that themselves.

#include <filesystem>

namespace pallix {

class FileLock {
public:
    FileLock() = default;  // holds nothing
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits for the lock of `file` (in its lock file beside it).
    static FileLock Of(const std::filesystem::path& file);
    // Takes the lock of `file` only when no one holds it.
    static FileLock TryOf(const std::filesystem::path& file);
    // Waits for the lock of the folder itself.
    static FileLock OfFolder(const std::filesystem::path& folder);
    // A program's run lock on `file` itself, which stays when released:
    // taken only when no one holds it (Error() EWOULDBLOCK otherwise), made
    // when missing, and opened read-only where this user may not write it
    // (any user of an installation takes it, whoever made the file).
    static FileLock OfRunFile(const std::filesystem::path& file);

    bool Held() const { return fd_ >= 0; }
    // Why it is not held: the errno of the step that failed (EWOULDBLOCK:
    // another holds it); 0 while held.
    int Error() const { return error_; }
    // The descriptor of the locked file or folder, -1 when not held.
    int Descriptor() const { return fd_; }
    // Gives the lock up before the end of the object's life.
    void Release();

    // The lock file of `file`.
    static std::filesystem::path LockFileOf(const std::filesystem::path& file);

private:
    static FileLock Take(const std::filesystem::path& file, bool wait);
    // Locks the open `fd` (closed when that fails).
    static FileLock Hold(int fd, bool wait);

    int fd_ = -1;
    int error_ = 0;
    std::filesystem::path lockFile_;  // removed on release; empty for a folder
};

}  // namespace pallix
