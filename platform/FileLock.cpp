#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"

namespace pallix {

namespace {

bool LockFd(int fd, bool wait) {
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), lockFile_(std::move(other.lockFile_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        lockFile_ = std::move(other.lockFile_);
    }
    return *this;
}

void FileLock::Release() {
    if (fd_ < 0) return;
    // Removed while still held: a taker that waited on this file sees it
    // gone and takes a new one.
    if (!lockFile_.empty()) ::unlink(lockFile_.c_str());
    ::close(fd_);
    fd_ = -1;
    lockFile_.clear();
}

std::filesystem::path FileLock::LockFileOf(const std::filesystem::path& file) {
    const std::filesystem::path resolved = ResolveCase(file);
    return HiddenSibling(resolved.parent_path() / AsciiLower(resolved.filename().string()), ".~pallix-lock");
}

FileLock FileLock::Of(const std::filesystem::path& file) { return Take(file, true); }

FileLock FileLock::TryOf(const std::filesystem::path& file) { return Take(file, false); }

FileLock FileLock::Take(const std::filesystem::path& file, bool wait) {
    FileLock lock;
    const std::filesystem::path path = LockFileOf(file);
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            lock.error_ = errno;
            return lock;
        }
        if (!LockFd(fd, wait)) {
            lock.error_ = errno;
            ::close(fd);
            return lock;
        }
        // The file may have been released (removed) between the open and
        // the lock: only the file that still bears the name counts.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            // Fresh, so the clean-up of day-old temporary files leaves it.
            ::futimens(fd, nullptr);
            lock.fd_ = fd;
            lock.error_ = 0;
            lock.lockFile_ = path;
            return lock;
        }
        ::close(fd);
    }
}

FileLock FileLock::Hold(int fd, bool wait) {
    FileLock lock;
    if (fd < 0) {
        lock.error_ = errno;
    } else if (!LockFd(fd, wait)) {
        lock.error_ = errno;
        ::close(fd);
    } else {
        lock.fd_ = fd;
    }
    return lock;
}

FileLock FileLock::OfFolder(const std::filesystem::path& folder) {
    return Hold(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), true);
}

FileLock FileLock::OfRunFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    return Hold(fd, false);
}

}  // namespace pallix
