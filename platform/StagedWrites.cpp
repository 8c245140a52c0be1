#include "platform/StagedWrites.h"

#include "platform/FileSystem.h"
#include "platform/SideBySide.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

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

// The probe sees one crash point at a time, whichever thread reaches it.
void CrashPoint() {
    static std::mutex mutex;
    if (!Probe()) return;
    std::lock_guard lock(mutex);
    Probe()();
}

// A commit of this many files or more puts them in place side by side.
constexpr std::size_t kFilesForThreads = 256;

}  // namespace

void StagedWrites::SetCrashProbe(std::function<void()> probe) { Probe() = std::move(probe); }

StagedWrites::~StagedWrites() { Discard(); }

std::filesystem::path StagedWrites::TemporaryOf(const std::filesystem::path& target) {
    return HiddenSibling(target, kStagedTail);
}

namespace {

// A new file at `path`, never one that a leftover of that name shares with
// another name (a leftover temporary is dropped, not written into).
int CreateNew(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0)
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd;
}

bool WriteNew(const std::string& path, std::string_view bytes) {
    const int fd = CreateNew(path);
    if (fd < 0) return false;
    bool ok = WriteWhole(fd, bytes);
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

}  // namespace

bool StagedWrites::Stage(const std::filesystem::path& target, std::string_view bytes) {
    return StageAll({{target, bytes}});
}

bool StagedWrites::StageCopies(const std::vector<std::filesystem::path>& targets, std::string_view bytes) {
    std::vector<File> files;
    files.reserve(targets.size());
    for (const std::filesystem::path& target : targets) files.push_back({target, bytes});
    return StageAll(files);
}

bool StagedWrites::StageAll(const std::vector<File>& files) {
    std::optional<std::vector<std::string>> temporaries = WriteTemporaries(files);
    if (!temporaries) return false;
    TakeWritten(files, std::move(*temporaries));
    return true;
}

std::optional<std::vector<std::string>> StagedWrites::WriteTemporaries(const std::vector<File>& files) {
    std::vector<std::string> temporaries;
    temporaries.reserve(files.size());
    for (const File& file : files) {
        std::string temporary = TemporaryOf(file.target).native();
        if (!WriteNew(temporary, file.bytes)) {
            RemoveTemporaries(temporaries);
            return std::nullopt;
        }
        temporaries.push_back(std::move(temporary));
    }
    return temporaries;
}

void StagedWrites::TakeWritten(const std::vector<File>& files, std::vector<std::string> temporaries) {
    const std::size_t before = staged_.size();
    for (std::size_t i = 0; i < files.size() && i < temporaries.size(); ++i) {
        staged_.push_back({std::move(temporaries[i]), files[i].target.native(), files[i].last, before});
        CrashPoint();
    }
}

void StagedWrites::RemoveTemporaries(const std::vector<std::string>& temporaries) {
    for (const std::string& temporary : temporaries) ::unlink(temporary.c_str());
}

void StagedWrites::After(std::function<void()> action) { after_.push_back({std::move(action), kAlways}); }

void StagedWrites::AfterPlaced(std::function<void()> action) {
    if (staged_.empty()) return;
    after_.push_back({std::move(action), staged_.size() - 1});
}

namespace {

// What stood at a target before a commit of whole groups replaced it.
constexpr std::string_view kKeptTail = ".~pallix-kept";

// Keeps what `target` holds under `kept` (a second name of the file, or a
// copy where the file system has none), so that a commit can take its new
// contents back. `kept` stays empty when there is no file to keep. 0, or
// the errno of what failed.
int KeepFormer(const std::string& target, std::string& kept) {
    kept = HiddenSibling(target, kKeptTail).native();
    if (::link(target.c_str(), kept.c_str()) == 0) return 0;
    if (errno == EEXIST && ::unlink(kept.c_str()) == 0 && ::link(target.c_str(), kept.c_str()) == 0) return 0;
    const int error = errno;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // Nothing to keep (none there, or no file: its rename fails anyway).
        kept.clear();
        return 0;
    }
    std::string bytes;
    if (ReadFileBytes(target, bytes) && WriteNew(kept, bytes)) return 0;
    kept.clear();
    return error ? error : EIO;
}

// Renames `temporary` onto `target`, keeping what the target held in
// `kept` (see KeepFormer). A target that does not exist costs no more
// than the rename. 0, or the errno of what failed.
int PlaceKeeping(const std::string& temporary, const std::string& target, std::string& kept) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Taken already (or a file system that cannot tell): keep it first.
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) return errno;
    if (const int error = KeepFormer(target, kept)) return error;
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

}  // namespace

bool StagedWrites::Commit(std::vector<std::filesystem::path>* failed) {
    if (!failed) return Commit(static_cast<std::vector<Failed>*>(nullptr));
    std::vector<Failed> detailed;
    const bool ok = Commit(&detailed);
    for (Failed& f : detailed) failed->push_back(std::move(f.target));
    return ok;
}

bool StagedWrites::Commit(std::vector<Failed>* failed) {
    const bool whole = groups_ == Groups::AllOrNothing;
    const std::size_t count = staged_.size();
    // Each file: out of place, in place, or in place and not to be taken
    // back (a whole group's file whose taking back failed). Written by one
    // thread each (the groups are apart): no vector<bool>.
    enum : char { kOut, kIn, kStuck };
    std::vector<char> state(count, kOut);
    std::vector<Failure> why(count, Failure::WithGroup);
    std::vector<int> errors(count, 0);
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> firstFailed(count, kNone);  // by the first entry of each group
    std::vector<std::string> kept(count);                // whole groups: the former contents
    // Every file that is not in place for sure, once: those not staged last
    // first, then those staged last, each in the order staged.
    auto report = [&](bool synced) {
        bool all = true;
        for (const bool last : {false, true}) {
            for (std::size_t i = 0; i < count; ++i) {
                const Entry& e = staged_[i];
                if (e.last != last || (synced && state[i] == kIn)) continue;
                all = false;
                if (!failed) continue;
                Failed f{e.target, why[i], errors[i], {}, state[i] != kOut};
                if (why[i] == Failure::WithGroup && firstFailed[e.group] != kNone)
                    f.cause = staged_[firstFailed[e.group]].target;
                failed->push_back(std::move(f));
            }
        }
        return all;
    };
    // The first entry of each group (a StageAll), and where each ends.
    std::vector<std::size_t> groups;
    for (std::size_t i = 0; i < count; ++i)
        if (i == 0 || staged_[i].group != staged_[i - 1].group) groups.push_back(i);
    auto groupEnd = [&](std::size_t g) { return g + 1 < groups.size() ? groups[g + 1] : count; };
    const std::size_t threads = count >= kFilesForThreads ? WorkerThreads() : 1;
    // The files in place of whole groups (by their index in `groups`) go
    // back to what their targets held, in the reverse of the order placed:
    // a file placed later in a group marks those before it as done (a
    // forecast its exports as converted, a file staged last the others),
    // so it goes first, and a run ended at any point leaves no mark
    // without what it marks. The files staged last go first, all of them;
    // once the disk holds their going, the others. A file that cannot be
    // taken back keeps in place every file placed before it in its group,
    // as does a sync that fails after the marks went.
    auto takeBack = [&](const std::vector<std::size_t>& which) {
        std::vector<char> stopped(which.size(), 0);  // a file of the group stays: those before it stay too
        std::vector<char> marksGone(which.size(), 0);
        for (const bool last : {true, false}) {
            if (!last && std::find(marksGone.begin(), marksGone.end(), 1) != marksGone.end()) {
                FileSystemSync gone;
                for (std::size_t k = 0; k < which.size(); ++k)
                    for (std::size_t i = groups[which[k]]; marksGone[k] && i < groupEnd(which[k]); ++i)
                        if (staged_[i].last) gone.Add(staged_[i].target);
                const bool synced = gone.Sync();
                CrashPoint();
                if (!synced)
                    for (std::size_t k = 0; k < which.size(); ++k)
                        if (marksGone[k]) stopped[k] = 1;
            }
            RunSideBySide(which.size(), threads, [&](std::size_t k) {
                const std::size_t begin = groups[which[k]];
                for (std::size_t i = groupEnd(which[k]); i-- > begin;) {
                    if (staged_[i].last != last || state[i] != kIn) continue;
                    if (stopped[k]) {
                        state[i] = kStuck;
                        continue;
                    }
                    const std::string& target = staged_[i].target;
                    const bool back = kept[i].empty() ? ::unlink(target.c_str()) == 0
                                                      : ::rename(kept[i].c_str(), target.c_str()) == 0;
                    if (back) {
                        kept[i].clear();
                        state[i] = kOut;
                        if (last) marksGone[k] = 1;
                    } else {
                        state[i] = kStuck;
                        stopped[k] = 1;
                    }
                    CrashPoint();
                }
            });
        }
    };
    bool ok = true;
    if (count > 0) {
        FileSystemSync sync;
        for (const Entry& e : staged_) sync.Add(e.temporary);
        // The contents first, then the names that point at them.
        if (!sync.Sync()) {
            std::fill(why.begin(), why.end(), Failure::NotSynced);
            std::fill(errors.begin(), errors.end(), sync.Error());
            report(false);
            Discard();
            return false;
        }
        CrashPoint();
        // The files of one StageAll (a group) go in place in the order
        // staged; the groups side by side, as they never share a file.
        // Every file staged last after every other file of the commit.
        for (const bool last : {false, true}) {
            RunSideBySide(groups.size(), threads, [&](std::size_t g) {
                const std::size_t begin = groups[g];
                const std::size_t end = groupEnd(g);
                for (std::size_t i = begin; i < end; ++i) {
                    const Entry& e = staged_[i];
                    if (e.last != last) continue;
                    // A whole group goes on only while all of it went in
                    // place; a file staged last waits for those before it.
                    bool go = !whole || firstFailed[begin] == kNone;
                    for (std::size_t j = e.group; !whole && last && j < i; ++j)
                        if (state[j] != kIn) go = false;
                    if (go) {
                        const int error = whole ? PlaceKeeping(e.temporary, e.target, kept[i])
                                          : ::rename(e.temporary.c_str(), e.target.c_str()) == 0 ? 0
                                                                                                 : errno;
                        if (error == 0) {
                            state[i] = kIn;
                        } else {
                            errors[i] = error;
                            why[i] = Failure::NotRenamed;
                            if (firstFailed[begin] == kNone) firstFailed[begin] = i;
                        }
                    }
                    if (state[i] != kIn) ::unlink(e.temporary.c_str());
                    CrashPoint();
                }
            });
        }
        // The whole groups that did not all go in place are taken back.
        if (whole) {
            std::vector<std::size_t> notWhole;
            for (std::size_t g = 0; g < groups.size(); ++g)
                if (firstFailed[groups[g]] != kNone) notWhole.push_back(g);
            if (!notWhole.empty()) takeBack(notWhole);
        }
        // The renames, those taken back among them.
        for (const Entry& e : staged_) sync.Add(e.target);
        if (!sync.Sync()) {
            // In place, but not known to be on the disk: nothing that relies
            // on them runs (the sources they stand for are not deleted), and
            // whole groups are taken back.
            for (std::size_t i = 0; i < count; ++i) {
                if (state[i] != kIn) continue;
                why[i] = Failure::NotSafe;
                errors[i] = sync.Error();
            }
            if (whole) {
                std::vector<std::size_t> all(groups.size());
                for (std::size_t g = 0; g < all.size(); ++g) all[g] = g;
                takeBack(all);
            }
            report(false);
            for (const std::string& k : kept)
                if (!k.empty()) ::unlink(k.c_str());
            staged_.clear();
            after_.clear();
            return false;
        }
        for (const std::string& k : kept)
            if (!k.empty()) ::unlink(k.c_str());
        ok = report(true);
    }
    staged_.clear();
    std::vector<Action> actions;
    actions.swap(after_);
    for (auto& action : actions) {
        if (action.entry != kAlways && (action.entry >= state.size() || state[action.entry] != kIn)) continue;
        action.run();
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
        if ((name.size() > kStagedTail.size() && name.ends_with(kStagedTail)) ||
            (name.size() > kKeptTail.size() && name.ends_with(kKeptTail))) {
            remove = true;
        } else if (const long pid = AtomicWriterPid(name); pid > 0) {
            remove = pid != static_cast<long>(::getpid()) && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        }
        std::error_code typeError;
        if (remove && it->is_regular_file(typeError)) ::unlink(it->path().c_str());
    }
}

void FileSystemSync::Add(std::string_view text) {
    const std::size_t slash = text.rfind('/');
    const std::string_view folder = slash == std::string::npos ? std::string_view(".")
                                    : slash == 0                ? std::string_view("/")
                                                                : std::string_view(text).substr(0, slash);
    if (folder == last_) return;  // files come folder by folder
    last_ = folder;
    const auto [known, added] = seen_.emplace(folder);
    if (!added) return;
    struct stat st {};
    if (::stat(known->c_str(), &st) != 0) return;
    const auto device = static_cast<unsigned long>(st.st_dev);
    if (std::find(devices_.begin(), devices_.end(), device) != devices_.end()) return;
    devices_.push_back(device);
    folders_.push_back(*known);
}

namespace {
std::function<int(int)>& SyncCall() {
    static std::function<int(int)> call;
    return call;
}
}  // namespace

void FileSystemSync::SetSyncCall(std::function<int(int fd)> call) { SyncCall() = std::move(call); }

bool FileSystemSync::Sync() {
    bool ok = true;
    error_ = 0;
    for (const std::string& folder : folders_) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            ::sync();  // every file system (it tells nothing)
            continue;
        }
        if ((SyncCall() ? SyncCall()(fd) : ::syncfs(fd)) != 0) {
            ok = false;
            error_ = errno;
        }
        ::close(fd);
    }
    seen_.clear();
    last_.clear();
    folders_.clear();
    devices_.clear();
    return ok;
}

}  // namespace pallix
