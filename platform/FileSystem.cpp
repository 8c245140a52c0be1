#include "platform/FileSystem.h"

#include "platform/Process.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace pallix {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Length of the UTF-8 sequence starting at s[i] (1 for stray bytes).
std::size_t CharLen(std::string_view s, std::size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if (c >= 0xF0 && c < 0xF8) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    if (n == 1 || i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

std::vector<std::string_view> Chars(std::string_view s) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = CharLen(s, i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

bool CharEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() == 1) return Upper(a[0]) == Upper(b[0]);
    return a == b;
}

bool MatchChars(const std::vector<std::string_view>& p, const std::vector<std::string_view>& n) {
    // Iterative wildcard match with back-tracking to the last '*'.
    std::size_t pi = 0, ni = 0, starP = std::string::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == "*") {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == "?" || CharEqual(p[pi], n[ni]))) {
            ++pi;
            ++ni;
        } else if (starP != std::string::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == "*") ++pi;
    return pi == p.size();
}

bool StatOf(const fs::path& p, struct stat& st) { return ::stat(p.c_str(), &st) == 0; }

// How a file is opened to be read: a link at its name in a folder that
// another user may change is not followed (ELOOP). That user may have put it
// there to have a program with other rights read, copy or send what it
// names.
int ReadFlagsIn(const fs::path& p) {
    return O_RDONLY | O_CLOEXEC | (OthersMayChangeFolder(p.parent_path()) ? O_NOFOLLOW : 0);
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::function<int(int, const fs::path&)>& FolderSyncCall() {
    static std::function<int(int, const fs::path&)> call;
    return call;
}

// Syncs `folder`, so that a name just made in it holds. `file`, an open
// file of the same file system (or -1), stands in for a folder that cannot
// be opened (one that may be written and not read): its whole file system
// is synced. 0, or the errno of the sync that failed.
int SyncFolder(const fs::path& folder, int file = -1) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return file < 0 || ::syncfs(file) == 0 ? 0 : errno;
    int error = 0;
    if ((FolderSyncCall() ? FolderSyncCall()(fd, folder) : ::fsync(fd)) != 0) {
        error = errno;
        // A file system that syncs no folder on its own: the whole of it.
        if ((error == EINVAL || error == ENOTSUP) && ::syncfs(fd) == 0) error = 0;
    }
    ::close(fd);
    return error;
}

// This thread's last WriteFileAtomic whose file stands in place although
// the sync of its folder failed: the file, and the errno of that sync.
thread_local std::string t_notConfirmedPath;
thread_local int t_notConfirmedError = 0;

bool ModeReadOnly(mode_t mode) { return (mode & S_IWUSR) == 0; }

// The file a write goes to: a symbolic link is followed so it stays a
// link, but only in a folder no other user may change (there the link is
// replaced, never written through).
fs::path WriteTarget(const fs::path& path) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec)) && !OthersMayChangeFolder(path.parent_path())) {
        fs::path real = fs::weakly_canonical(path, ec);
        if (!ec) return real;
    }
    return path;
}

// Gives the open file `fd`, to be put at a name in `folder`, the modes of a
// file of the installation's users (NewFileModes::OwnerOnly): owner and
// group read and write it in a folder its group may write, when the file
// is of that group (the folder's group is given to it where this user
// may); otherwise its owner alone (`before`, the modes of the file it
// replaces: what others had is taken, its group keeps what it had).
bool KeepForInstallation(int fd, const fs::path& folder, const struct stat* before) {
    struct stat dir {};
    const bool shared =
        ::stat(folder.empty() ? "." : folder.c_str(), &dir) == 0 && (dir.st_mode & S_IWGRP) != 0;
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if (shared && now.st_gid != dir.st_gid && ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) == 0 &&
        ::fstat(fd, &now) != 0)
        return false;
    mode_t mode = 0600;
    if (shared && now.st_gid == dir.st_gid) mode = 0660;
    else if (before) mode = before->st_mode & 0770;
    return ::fchmod(fd, mode) == 0;
}

// Copies the regular file `from` into a new temporary file beside `to` and
// gives it the source's mode and modification time. Returns the temporary
// path, or an empty path on failure.
fs::path CopyToTemp(const fs::path& from, const fs::path& to) {
    int in = ::open(from.c_str(), ReadFlagsIn(from));
    if (in < 0) return {};
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return {};
    }
    fs::path temp = TempSibling(to);
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return {};
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!WriteAll(out, std::string_view(buf, static_cast<std::size_t>(n)))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (ok) ok = ::fchmod(out, st.st_mode & 07777) == 0;
    if (ok) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
        ok = ::fsync(out) == 0;
    }
    if (::close(out) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

// Puts `temp` in place of `to`: replacing it, or failing when it exists.
bool PlaceTemp(const fs::path& temp, const fs::path& to, bool replace) {
    int rc;
    if (replace) {
        rc = ::rename(temp.c_str(), to.c_str());
    } else {
        rc = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without RENAME_NOREPLACE: a hard link also refuses an existing name.
            rc = ::link(temp.c_str(), to.c_str());
            if (rc == 0) ::unlink(temp.c_str());
        }
    }
    if (rc != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(to.parent_path());
    return true;
}

std::atomic<unsigned> g_tempCounter{0};

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*" || pattern == "*.*") return true;  // "*.*" also matches names without a dot
    auto p = Chars(pattern);
    auto n = Chars(name);
    if (MatchChars(p, n)) return true;
    // A pattern ending in '.' matches a name without extension ("*." , "README.").
    if (!p.empty() && p.back() == "." && name.find('.') == std::string_view::npos) {
        p.pop_back();
        return MatchChars(p, n);
    }
    // A pattern ending in ".*" also matches the name without that extension
    // ("README.*" finds "README").
    if (p.size() >= 2 && p.back() == "*" && p[p.size() - 2] == ".") {
        p.resize(p.size() - 2);
        return MatchChars(p, n);
    }
    return false;
}

std::vector<std::string> FindFiles(const fs::path& folder, std::string_view patterns, FindWhat what) {
    std::vector<std::string> list;
    for (std::size_t start = 0; start <= patterns.size();) {
        std::size_t semi = patterns.find(';', start);
        std::string_view item = patterns.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (!item.empty()) list.emplace_back(item);
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    std::vector<std::string> names;
    if (list.empty()) return names;
    fs::path dir = ResolveCase(folder);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name == "." || name == "..") continue;
        if (name.front() == '.' && name.find(".~pallix-") != std::string::npos) continue;  // a write in progress
        if (std::none_of(list.begin(), list.end(), [&name](const std::string& pat) { return WildcardMatch(pat, name); }))
            continue;
        // The type as the listing gives it (a link is followed).
        std::error_code se;
        if (!it->exists(se) || se) continue;
        const bool isDir = it->is_directory(se);
        if (se) continue;
        if (what == FindWhat::Files && isDir) continue;
        if (what == FindWhat::Folders && !isDir) continue;
        names.push_back(std::move(name));
    }
    SortAsListed(names);
    return names;
}

void SortAsListed(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if (NameLess(a, b)) return true;
        if (NameLess(b, a)) return false;
        return a < b;
    });
}

bool FileExists(const fs::path& path) {
    struct stat st {};
    return StatOf(ResolveCase(path), st) && S_ISREG(st.st_mode);
}

bool FolderExists(const fs::path& path) {
    struct stat st {};
    return StatOf(ResolveCase(path), st) && S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> FileSize(const fs::path& path) {
    struct stat st {};
    if (!StatOf(ResolveCase(path), st) || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::string> WhyUnreadable(const fs::path& pathIn) {
    const fs::path path = ResolveCase(pathIn);
    // A link in a folder that another user may change is not read through
    // (IniFile): it is said what it is.
    if (OthersMayChangeFolder(path.parent_path()))
        if (const auto link = LinkAt(path)) return "it is " + *link + ", not read in a folder others may change";
    // Never waits: a pipe in its place opens at once too.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return std::string(std::strerror(errno));
}

bool OthersMayChangeFolder(const fs::path& folderIn) {
    const fs::path folder = folderIn.empty() ? fs::path(".") : folderIn;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return true;
    return st.st_uid != ::geteuid() && st.st_uid != 0;
}

namespace {

// The name as given when it is there (a link too), else as ResolveCase
// finds it; with its own status (a link not followed).
fs::path NameThere(const fs::path& pathIn, struct stat& st) {
    if (::lstat(pathIn.c_str(), &st) == 0) return pathIn;
    fs::path path = ResolveCase(pathIn);
    if (::lstat(path.c_str(), &st) == 0) return path;
    return {};
}

}  // namespace

std::optional<std::string> LinkAt(const fs::path& pathIn) {
    struct stat st {};
    const fs::path path = NameThere(pathIn, st);
    if (path.empty()) return std::nullopt;
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(path, ec);
        return ec ? std::string("a link") : "a link to " + target.string();
    }
    if (S_ISREG(st.st_mode) && st.st_nlink > 1)
        return "a file with " + std::to_string(st.st_nlink) + " hard links";
    return std::nullopt;
}

bool ReplaceLinkWithFile(const fs::path& pathIn, NewFileModes modes) {
    struct stat st {};
    const fs::path path = NameThere(pathIn, st);
    if (path.empty() || !LinkAt(path)) {
        errno = EINVAL;
        return false;
    }
    const fs::path temp = TempSibling(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(modes));
    if (fd < 0) return false;
    int error = 0;
    if (modes == NewFileModes::OwnerOnly && !KeepForInstallation(fd, path.parent_path(), nullptr)) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    SyncFolder(path.parent_path());
    return true;
}

bool KeepPasswordFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) error = errno;
    else if (!S_ISREG(st.st_mode) || st.st_nlink != 1) error = EINVAL;
    else if (st.st_uid != ::geteuid() && ::geteuid() != 0) error = EPERM;
    else if (!KeepForInstallation(fd, path.parent_path(), &st)) error = errno;
    ::close(fd);
    errno = error;
    return error == 0;
}

int OpenOwnFile(const fs::path& pathIn) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(pathIn.c_str(), kFlags);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) fd = ::open(ResolveCase(pathIn).c_str(), kFlags);
    if (fd < 0) return -1;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) error = errno;
    else if (S_ISDIR(st.st_mode)) error = EISDIR;
    else if (!S_ISREG(st.st_mode)) error = EINVAL;
    else if (st.st_nlink != 1) error = EMLINK;
    else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool CopyFile(const fs::path& fromPath, const fs::path& toPath, bool failIfExists) {
    fs::path from = ResolveCase(fromPath);
    fs::path to = WriteTarget(ResolveCase(toPath));
    struct stat src {}, dst {};
    if (!StatOf(from, src) || !S_ISREG(src.st_mode)) return false;
    if (StatOf(to, dst)) {
        if (failIfExists || !S_ISREG(dst.st_mode)) return false;
        if (src.st_dev == dst.st_dev && src.st_ino == dst.st_ino) return false;  // onto itself
        if (ModeReadOnly(dst.st_mode)) return false;  // Windows refuses a read-only target
    }
    fs::path temp = CopyToTemp(from, to);
    if (temp.empty()) return false;
    return PlaceTemp(temp, to, !failIfExists);
}

bool MoveFile(const fs::path& fromPath, const fs::path& toPath, bool replace) {
    fs::path from = ResolveCase(fromPath);
    fs::path to = ResolveCase(toPath);
    struct stat src {}, dst {};
    if (::lstat(from.c_str(), &src) != 0) return false;
    bool targetExists = ::lstat(to.c_str(), &dst) == 0;
    if (targetExists && src.st_dev == dst.st_dev && src.st_ino == dst.st_ino) {
        // The same file under another case: rename to the name as written.
        fs::path written = to.parent_path() / toPath.filename();
        if (from == written) return true;
        return ::rename(from.c_str(), written.c_str()) == 0;
    }
    if (targetExists) {
        if (!replace) return false;
        if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode)) return false;
        if (ModeReadOnly(dst.st_mode)) return false;  // Windows refuses to replace a read-only file
    }
    int rc = replace ? ::rename(from.c_str(), to.c_str())
                     : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        if (::lstat(to.c_str(), &dst) == 0) return false;
        rc = ::rename(from.c_str(), to.c_str());
    }
    if (rc == 0) return true;
    if (errno != EXDEV || !S_ISREG(src.st_mode)) return false;
    // Another file system: copy beside the target, put it in place, delete the source.
    fs::path temp = CopyToTemp(from, to);
    if (temp.empty()) return false;
    if (!PlaceTemp(temp, to, replace)) return false;
    ::unlink(from.c_str());  // as MoveFileEx: the move succeeds even if the source stays
    return true;
}

bool DeleteFile(const fs::path& pathIn) {
    fs::path path = pathIn;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        path = ResolveCase(pathIn);
        if (::lstat(path.c_str(), &st) != 0) return false;
    }
    if (S_ISDIR(st.st_mode)) return false;
    if (!S_ISLNK(st.st_mode) && ModeReadOnly(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool CreateFolder(const fs::path& pathIn) {
    fs::path path = ResolveCase(pathIn);
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    struct stat st {};
    return errno == EEXIST && StatOf(path, st) && S_ISDIR(st.st_mode);
}

bool CreateFolders(const fs::path& pathIn) {
    fs::path path = ResolveCase(pathIn);
    std::error_code ec;
    fs::create_directories(path, ec);
    struct stat st {};
    return StatOf(path, st) && S_ISDIR(st.st_mode);
}

bool RemoveFolder(const fs::path& pathIn) {
    fs::path path = ResolveCase(pathIn);
    return ::rmdir(path.c_str()) == 0;
}

bool SetReadOnly(const fs::path& pathIn, bool readOnly) {
    fs::path path = ResolveCase(pathIn);
    struct stat st {};
    if (!StatOf(path, st)) return false;
    mode_t mode = st.st_mode & 07777;
    if (readOnly) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    return ::chmod(path.c_str(), mode) == 0;
}

bool IsReadOnly(const fs::path& pathIn) {
    struct stat st {};
    return StatOf(ResolveCase(pathIn), st) && ModeReadOnly(st.st_mode);
}

namespace {

// Reads all of the open file `fd` and closes it.
bool ReadAllOf(int fd, std::string& out, std::uintmax_t maxBytes);

}  // namespace

bool ReadFileBytes(const fs::path& pathIn, std::string& out, std::uintmax_t maxBytes) {
    out.clear();
    // The name as given first; another case only when it is not there.
    int fd = ::open(pathIn.c_str(), ReadFlagsIn(pathIn));
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        const fs::path resolved = ResolveCase(pathIn);
        fd = ::open(resolved.c_str(), ReadFlagsIn(resolved));
    }
    if (fd < 0) return false;
    return ReadAllOf(fd, out, maxBytes);
}

bool ReadOwnFileBytes(const fs::path& path, std::string& out, std::uintmax_t maxBytes) {
    out.clear();
    const int fd = OpenOwnFile(path);
    if (fd < 0) return false;
    return ReadAllOf(fd, out, maxBytes);
}

namespace {

bool ReadAllOf(int fd, std::string& out, std::uintmax_t maxBytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return false;
    }
    if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        errno = EFBIG;
        return false;
    }
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A file that grows while it is read (or a device) is held to the
        // same bound.
        if (n > 0 && out.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            out.clear();
            errno = EFBIG;
            return false;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace

void SetFolderSyncCall(std::function<int(int fd, const fs::path& folder)> call) {
    FolderSyncCall() = std::move(call);
}

bool WriteFileAtomic(const fs::path& pathIn, std::string_view bytes, NewFileModes newFile) {
    t_notConfirmedError = 0;
    fs::path path = WriteTarget(ResolveCase(pathIn));
    struct stat st {};
    // A link still at the name is not followed: it is replaced as if no
    // file were there.
    bool exists = ::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
    if (exists && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (exists && ModeReadOnly(st.st_mode)) {
        errno = EACCES;  // the read-only attribute refuses every writer
        return false;
    }
    fs::path temp = TempSibling(path);
    const mode_t createMode = static_cast<mode_t>(newFile);  // the umask applies to a new file
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : createMode);
    if (fd < 0) return false;
    // The first step that fails gives the reason; the clean-up keeps it.
    int error = 0;
    if (!WriteAll(fd, bytes)) error = errno;
    if (error == 0 && exists) {
        if (::fchmod(fd, st.st_mode & 07777) != 0) error = errno;
        if (error == 0 && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
            // Only root gives a file away; another user of the installation
            // keeps at least its group (he may, being in it), so a file that
            // the installation's users share stays theirs.
            if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
                /* the group was not his to give: the file is his own now */
            }
        }
    }
    if (error == 0 && newFile == NewFileModes::OwnerOnly &&
        !KeepForInstallation(fd, path.parent_path(), exists ? &st : nullptr))
        error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // Kept open for the folder's sync, should the folder not open.
    const int kept = error == 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        if (kept >= 0) ::close(kept);
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    // In place; it holds once the folder is synced.
    error = SyncFolder(path.parent_path(), kept);
    if (kept >= 0) ::close(kept);
    if (error != 0) {
        t_notConfirmedPath = path.native();
        t_notConfirmedError = error;
        errno = error;
        return false;
    }
    return true;
}

int WriteNotConfirmed(const fs::path& path) {
    if (t_notConfirmedError == 0) return 0;
    return WriteTarget(ResolveCase(path)).native() == t_notConfirmedPath ? t_notConfirmedError : 0;
}

namespace {
std::function<void()>& AppendProbe() {
    static std::function<void()> probe;
    return probe;
}
}  // namespace

void SetAppendProbe(std::function<void()> probe) { AppendProbe() = std::move(probe); }

bool AppendToFile(const fs::path& pathIn, std::string_view bytes, bool sync, NewFileModes newFile) {
    fs::path path = ResolveCase(pathIn);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        // Never through a link: a file of its own, or nothing.
        errno = S_ISLNK(st.st_mode) ? ELOOP : S_ISREG(st.st_mode) && st.st_nlink > 1 ? EMLINK : EACCES;
        if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode) || st.st_nlink > 1 || ModeReadOnly(st.st_mode)) return false;
    }
    bool created = true;
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(newFile));
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) return false;
    // What was checked above may have been swapped since: the file opened
    // is the one written, or nothing.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        const int error = S_ISREG(st.st_mode) && st.st_nlink > 1 ? EMLINK : EINVAL;
        ::close(fd);
        errno = error;
        return false;
    }
    if (AppendProbe()) AppendProbe()();
    // Where this call's bytes went: other processes may append to the same
    // file meanwhile, so each write's place is taken from the offset it
    // left, and only a run of this call's own bytes at the end is undone.
    off_t ownStart = -1;
    off_t ownEnd = -1;
    bool ownRun = true;  // every write followed the one before
    bool ok = true;
    for (std::string_view left = bytes; !left.empty();) {
        const ssize_t n = ::write(fd, left.data(), left.size());
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            ok = false;
            break;
        }
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        const off_t start = end - static_cast<off_t>(n);
        if (ownStart < 0) ownStart = start;
        else if (start != ownEnd) ownRun = false;
        ownEnd = end;
        left.remove_prefix(static_cast<std::size_t>(n));
    }
    if (!ok) {
        // All or nothing (a full disk): no part of the text stays, and a file
        // this call created is not left behind empty. A line another writer
        // appended is never cut: bytes of this call followed by another's
        // stay.
        struct stat now {};
        if (::fstat(fd, &now) != 0) {
            /* nothing is known of the file: it is left */
        } else if (ownStart < 0) {
            if (created && now.st_size == 0) ::unlink(path.c_str());
        } else if (ownRun && now.st_size == ownEnd) {
            if (created && ownStart == 0) ::unlink(path.c_str());
            else if (::ftruncate(fd, ownStart) != 0) { /* the file keeps the part written */ }
        }
    }
    if (ok && sync && ::fdatasync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
}

namespace {

// This process's start time (clock ticks since boot), read once per process
// (a forked child reads its own); 0 when it cannot be read.
unsigned long long OwnStartTime() {
    static std::atomic<pid_t> cachedPid{0};
    static std::atomic<unsigned long long> cachedStart{0};
    const pid_t pid = ::getpid();
    if (cachedPid.load(std::memory_order_acquire) != pid) {
        const auto self = InstanceToken::Of(pid);
        cachedStart.store(self ? self->startTime : 0, std::memory_order_relaxed);
        cachedPid.store(pid, std::memory_order_release);
    }
    return cachedStart.load(std::memory_order_relaxed);
}

// The writer a temporary's name gives: ".<name>.~pallix-<pid>-<n>-<nonce>",
// and "-<start>" after it when the writer could read its start time (older
// names lack it).
struct TempWriter {
    pid_t pid = 0;
    std::optional<unsigned long long> startTime;
};

std::optional<TempWriter> WriterOfTemp(std::string_view rest) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; fields.size() < 5;) {
        const std::size_t dash = rest.find('-', at);
        fields.push_back(rest.substr(at, dash == std::string_view::npos ? std::string_view::npos : dash - at));
        if (dash == std::string_view::npos) break;
        at = dash + 1;
    }
    auto number = [](std::string_view text, unsigned long long& value) {
        if (text.empty() || text.size() > 19) return false;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    };
    unsigned long long pid = 0, ignored = 0, start = 0;
    if (fields.size() < 3 || fields.size() > 4 || !number(fields[0], pid) || pid == 0 ||
        pid > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()) || !number(fields[1], ignored) ||
        !number(fields[2], ignored))
        return std::nullopt;
    TempWriter writer{static_cast<pid_t>(pid), std::nullopt};
    if (fields.size() == 4) {
        if (!number(fields[3], start)) return std::nullopt;
        writer.startTime = start;
    }
    return writer;
}

}  // namespace

fs::path TempSibling(const fs::path& path) {
    // A hidden name that no "*.ext" pattern of the target matches.
    auto nonce = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string tail = ".~pallix-" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter.fetch_add(1)) +
                       "-" + std::to_string(nonce % 1000000007ULL);
    // The writer's start time names the process, not only its id: a
    // process that takes the id later (after a reboot) is never taken for it.
    if (const unsigned long long start = OwnStartTime(); start != 0) tail += "-" + std::to_string(start);
    // The tail alone keeps a cut name unique.
    return HiddenSibling(path, tail);
}

std::size_t RemoveStaleTemporaryFiles(const fs::path& folderIn) {
    constexpr std::string_view kMark = ".~pallix-";
    const fs::path folder = ResolveCase(folderIn);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return 0;
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    std::size_t removed = 0;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        // The last mark: the temporary of a write to a temporary names the
        // writer of that write.
        const auto mark = name.rfind(kMark);
        if (name.empty() || name.front() != '.' || mark == std::string::npos) continue;
        // A lock file is its holder's to remove: one left by a holder that
        // ended blocks nothing, and one still held must stay the only one.
        if (std::string_view(name).substr(mark + kMark.size()) == "lock") continue;
        std::error_code entryError;
        if (!entry.is_regular_file(entryError)) continue;
        bool stale = false;
        // ".<name>.~pallix-<pid>-<n>-<nonce>[-<start>]": gone with its process.
        const std::string_view rest = std::string_view(name).substr(mark + kMark.size());
        if (const auto writer = WriterOfTemp(rest)) {
            const pid_t pid = writer->pid;
            if (writer->startTime) {
                // The writer itself, to the tick it started: a process that
                // has ended (a zombie too) or one that took its id since is
                // not it.
                stale = !InstanceToken{pid, *writer->startTime}.IsAlive();
            } else if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
                stale = true;
            }
            if (!stale) {
                // Its writer lives (or, for an older name, a process that
                // took its id). A copy gives its temporary the source's
                // modification time, so only a status change a day old
                // tells it was abandoned.
                struct stat st {};
                stale = ::lstat(entry.path().c_str(), &st) == 0 && st.st_ctime < ::time(nullptr) - 24 * 60 * 60;
            }
        } else {
            const auto written = entry.last_write_time(entryError);
            if (!entryError && written < dayAgo) stale = true;
        }
        if (stale && ::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

fs::path HiddenSibling(const fs::path& path, std::string_view tail) {
    std::string base = path.filename().string();
    constexpr std::size_t kNameMax = 255;  // NAME_MAX
    if (1 + base.size() + tail.size() > kNameMax) base.resize(kNameMax - 1 - tail.size());
    return path.parent_path() / ("." + base + std::string(tail));
}

}  // namespace pallix
