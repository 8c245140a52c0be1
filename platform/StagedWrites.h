#pragma once
// Many whole-file writes made crash-safe with one sync for all of them.
//
// Stage() writes the new contents to a hidden temporary beside each target
// (no sync); Commit() syncs the file systems once, renames every temporary
// onto its target (the files staged together in the order staged, one
// such group beside another), syncs once more so the renames hold, and
// only then runs the actions queued with After() (deleting the sources
// that the new files replace). A crash at any moment leaves each target
// either as it was or complete, and no source is gone before its
// replacement is safe. RemoveLeftovers() clears the temporaries that a
// crashed run left behind.
//
// A commit of whole groups (Groups::AllOrNothing) puts the files staged in
// one call in place all together or not at all: when one of them cannot
// be put in place, or the renames cannot be synced, the files of its group
// that went in place are taken back (each target as it was before the
// commit), so that nothing relies on a group that is only partly there.
// A file placed later in a group marks those before it as done (a
// forecast marks its exports as converted), so the taking back goes in the
// reverse order of the placing, the files staged last first and synced
// before the others go: a run ended anywhere in a commit or its taking
// back leaves no file of a group without every file placed before it. A
// file that cannot be taken back keeps those placed before it in place.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pallix {

class StagedWrites {
public:
    // What a commit does with the files of a group (the files staged in one
    // call) when one of them cannot be put in place.
    enum class Groups {
        KeepPlaced,    // the others stay in place (files staged `last` wait for those before them)
        AllOrNothing,  // the others are taken back: the group is in place whole or not at all
    };
    explicit StagedWrites(Groups groups = Groups::KeepPlaced) : groups_(groups) {}
    ~StagedWrites();  // discards what was not committed
    StagedWrites(const StagedWrites&) = delete;
    StagedWrites& operator=(const StagedWrites&) = delete;

    // Writes `bytes` to the temporary of `target`. False (and nothing
    // staged) when the temporary cannot be written.
    bool Stage(const std::filesystem::path& target, std::string_view bytes);
    // Stages the same `bytes` for each of `targets`, in that order, each a
    // file of its own (a change to one, in place or of its rights, never
    // reaches another). False (and none of them staged) when any cannot be.
    bool StageCopies(const std::vector<std::filesystem::path>& targets, std::string_view bytes);
    // Stages each target with its own bytes, in that order. False (and none
    // of them staged) when any cannot be. A file staged `last` is put in
    // place after every other file of the commit (a file that marks the
    // others as done), and only when the files staged before it in the same
    // call were.
    struct File {
        std::filesystem::path target;
        std::string_view bytes;
        bool last = false;
    };
    bool StageAll(const std::vector<File>& files);
    // StageAll in two halves, for files written on another thread:
    // WriteTemporaries writes the temporaries of `files` (it touches no
    // StagedWrites, so any thread may call it) and returns them, or nothing
    // (none of them left) when any cannot be written; TakeWritten then
    // stages them as StageAll would have. Temporaries written and never
    // taken are removed with RemoveTemporaries.
    static std::optional<std::vector<std::string>> WriteTemporaries(const std::vector<File>& files);
    void TakeWritten(const std::vector<File>& files, std::vector<std::string> temporaries);
    static void RemoveTemporaries(const std::vector<std::string>& temporaries);
    // Runs `action` after the staged files are in place and safe.
    void After(std::function<void()> action);
    // The same, only when the file staged last was put in place.
    void AfterPlaced(std::function<void()> action);

    // Files staged since the last commit.
    std::size_t Pending() const { return staged_.size(); }

    // A file a commit did not put in place for sure, and why.
    enum class Failure {
        NotSynced,   // the contents could not be synced: nothing was placed
        NotRenamed,  // its rename failed
        WithGroup,   // not placed (or taken back) as another file of its group was not placed
        NotSafe,     // placed, but the renames could not be synced
    };
    struct Failed {
        std::filesystem::path target;
        Failure why = Failure::NotRenamed;
        int error = 0;                // the errno of the rename or sync that failed
        std::filesystem::path cause;  // WithGroup: the file of the group that failed first
        // The new contents stand at the target all the same (NotSafe in a
        // commit that keeps what is placed, a file that could not be taken
        // back, or one placed before it in its group).
        bool inPlace = false;
    };
    // Puts the staged files in place. A target whose rename fails is left
    // as it was; its temporary is removed and `failed` lists it. False when
    // any file failed. When the contents cannot be synced nothing is placed
    // and no action runs; when the renames cannot be synced no action runs
    // (the sources they would delete stay) and a commit of whole groups
    // takes every placed file back. Either way every file is listed in
    // `failed`, each once: the files not staged `last` first, then those
    // staged `last`, each in the order staged.
    bool Commit(std::vector<Failed>* failed);
    // The same, listing only the targets.
    bool Commit(std::vector<std::filesystem::path>* failed = nullptr);
    // Drops what was staged (temporaries removed, actions not run).
    void Discard();

    // The temporary that stands for `target` while it is staged.
    static std::filesystem::path TemporaryOf(const std::filesystem::path& target);
    // Removes from `folder` the temporaries of staged writes (and the
    // targets' former contents kept during a commit of whole groups) and
    // those of single atomic writes whose process is gone.
    static void RemoveLeftovers(const std::filesystem::path& folder);

    // Called at every point where a crash may strike (after each file
    // staged, each sync, each rename, each file taken back and each queued
    // action); tests end the process there. Empty: nothing is called.
    static void SetCrashProbe(std::function<void()> probe);

private:
    // Paths as plain text: a commit may hold many thousands.
    struct Entry {
        std::string temporary;
        std::string target;
        bool last = false;
        std::size_t group = 0;  // the first entry staged with it
    };
    struct Action {
        std::function<void()> run;
        std::size_t entry;  // the staged file it waits for; kAlways: none
    };
    static constexpr std::size_t kAlways = static_cast<std::size_t>(-1);
    Groups groups_;
    std::vector<Entry> staged_;
    std::vector<Action> after_;
};

// Syncs every file system that holds one of the paths added (one call
// each); a path in a folder met before costs nothing.
class FileSystemSync {
public:
    void Add(std::string_view path);
    // Syncs each file system added once, and starts again. False when a
    // sync failed (what was written may not be on the disk); Error() then
    // tells its errno.
    bool Sync();
    int Error() const { return error_; }

    // The call that syncs one file system (syncfs); tests make it fail.
    // Empty: syncfs.
    static void SetSyncCall(std::function<int(int fd)> call);

private:
    std::unordered_set<std::string> seen_;  // folders
    std::string last_;                      // the folder of the last path added
    std::vector<std::string> folders_;      // one of each file system
    std::vector<unsigned long> devices_;
    int error_ = 0;
};

}  // namespace pallix
