#include "platform/StagedWrites.h"

#include "platform/FileSystem.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>

namespace pallix {

namespace {

constexpr std::string_view kStagedTail = ".~pallix-staged";
constexpr std::string_view kAtomicMark = ".~pallix-";

bool WriteWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The process id in the temporary name of a single atomic write
// (".<name>.~pallix-<pid>-<n>-<nonce>"); 0 when the name is not one.
long AtomicWriterPid(std::string_view name) {
    const std::size_t mark = name.rfind(kAtomicMark);
    if (mark == std::string_view::npos) return 0;
    std::string_view rest = name.substr(mark + kAtomicMark.size());
    long pid = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 9) {
        pid = pid * 10 + (rest[digits] - '0');
        ++digits;
    }
    if (digits == 0 || digits >= rest.size() || rest[digits] != '-') return 0;
    return pid;
}

std::function<void()>& Probe() {
    static std::function<void()> probe;
    return probe;
}

void CrashPoint() {
    if (Probe()) Probe()();
}

}  // namespace

void StagedWrites::SetCrashProbe(std::function<void()> probe) { Probe() = std::move(probe); }

StagedWrites::~StagedWrites() { Discard(); }

std::filesystem::path StagedWrites::TemporaryOf(const std::filesystem::path& target) {
    return HiddenSibling(target, kStagedTail);
}

bool StagedWrites::Stage(const std::filesystem::path& target, std::string_view bytes) {
    const std::filesystem::path temporary = TemporaryOf(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteWhole(fd, bytes);
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    staged_.push_back({temporary, target});
    CrashPoint();
    return true;
}

void StagedWrites::After(std::function<void()> action) { after_.push_back(std::move(action)); }

bool StagedWrites::Commit(std::vector<std::filesystem::path>* failed) {
    bool ok = true;
    if (!staged_.empty()) {
        std::vector<std::filesystem::path> places;
        places.reserve(staged_.size());
        for (const Entry& e : staged_) places.push_back(e.temporary);
        // The contents first, then the names that point at them.
        SyncFileSystemsOf(places);
        CrashPoint();
        places.clear();
        for (const Entry& e : staged_) {
            if (::rename(e.temporary.c_str(), e.target.c_str()) != 0) {
                ::unlink(e.temporary.c_str());
                if (failed) failed->push_back(e.target);
                ok = false;
            } else {
                places.push_back(e.target);
            }
            CrashPoint();
        }
        SyncFileSystemsOf(places);
    }
    staged_.clear();
    std::vector<std::function<void()>> actions;
    actions.swap(after_);
    for (auto& action : actions) {
        action();
        CrashPoint();
    }
    return ok;
}

void StagedWrites::Discard() {
    for (const Entry& e : staged_) ::unlink(e.temporary.c_str());
    staged_.clear();
    after_.clear();
}

void StagedWrites::RemoveLeftovers(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 2 || name[0] != '.') continue;
        bool remove = false;
        if (name.size() > kStagedTail.size() && name.ends_with(kStagedTail)) {
            remove = true;
        } else if (const long pid = AtomicWriterPid(name); pid > 0) {
            remove = pid != static_cast<long>(::getpid()) && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        }
        std::error_code typeError;
        if (remove && it->is_regular_file(typeError)) ::unlink(it->path().c_str());
    }
}

void SyncFileSystemsOf(const std::vector<std::filesystem::path>& paths) {
    std::set<dev_t> done;
    for (const auto& path : paths) {
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) continue;
        if (!done.insert(st.st_dev).second) continue;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        } else {
            ::sync();
        }
    }
}

}  // namespace pallix
