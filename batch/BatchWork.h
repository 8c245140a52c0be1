#pragma once
// What keeps one batch run apart from another in an installation: the run
// lock, and the working folder "BatchWork" beside the program, which holds
// the upload's notes on files being listed on the server.
//
// The lock is the run lock "CmdLinePCPallix.lock" in the program's folder
// (platform/FileLock.h): it ends with the process however the process
// ends, so a run that was killed leaves nothing that blocks the next one,
// and every user of the installation takes it.

#include "platform/FileLock.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix::batch {

class RunLock {
public:
    // Takes the lock of the installation whose program folder is `folder`.
    // False when another run holds it, or when the lock cannot be taken:
    // `why` then tells why (it stays empty when another run holds the
    // lock).
    bool Take(const std::filesystem::path& folder, std::string* why = nullptr);
    bool Held() const { return lock_.Held(); }
    void Release() { lock_.Release(); }

private:
    pallix::RunLock lock_;
};

// The working folder of the runs: made when missing; what a run that ended
// early left there in the middle of a write is removed (under the lock).
std::filesystem::path WorkFolder(const std::filesystem::path& programFolder);
void SweepWorkFolder(const std::filesystem::path& work);

// The note of files sent to a restaurant's remote folder whose names are
// being added to its list.txt: written before the list goes, removed once
// the local files are gone. A run that finds one knows that a run ended
// between the two, and whether the list went (it then ends with the names).
struct SentFile {
    std::string local;   // the local controller file's name
    std::string remote;  // its name on the server
    std::string digest;  // of its contents (the file sent, not a newer one)
    std::string stamp;   // the date and time of its history line ("" in older notes)
    // The size of BatchHistory.txt before the line was written: a run that
    // finishes this one's work looks for the line from there on.
    std::uint64_t historyAt = 0;
};
std::filesystem::path SentNotePath(const std::filesystem::path& work, const std::string& restaurant);
// Whether the note's file is still in the PCP folder `pcp` as it was sent.
bool LeftAsSent(const std::filesystem::path& pcp, const SentFile& file);
bool WriteSentNote(const std::filesystem::path& note, const std::vector<SentFile>& files);
std::optional<std::vector<SentFile>> ReadSentNote(const std::filesystem::path& note);
// The note of the remote names a run is sending to a restaurant's folder:
// written before anything goes there, removed once nothing of the run's
// own making is left beside them (a temporary, a probe, a file moved
// aside). A run that finds one clears what an ended run left there first.
std::filesystem::path MarksNotePath(const std::filesystem::path& work, const std::string& restaurant);
// The restaurants that have such a note.
std::vector<std::string> MarkedRestaurants(const std::filesystem::path& work);
// The note of a restaurant's "convert" copies that were built and could not
// be deleted (in the form of a sent note: each copy's name and the digest
// of its contents): the build does not build such a copy again, so that
// its day is not sent twice, and deletes it when it can.
std::filesystem::path BuiltNotePath(const std::filesystem::path& work, const std::string& restaurant);
// The note of a restaurant whose built files are held back from the upload:
// a commit put some of them in place and could not take them back, so its
// PCP folder may hold a day without the KPFormat.PCP built with it. Written
// by the build, with the PCP files of that commit (`placed`: each file with
// the digest of what stands there, or nothing for a file taken back);
// removed when a later build puts the restaurant's files in place all
// together, or when they are found standing together as that commit built
// them. False when it cannot be written.
struct HeldFile {
    std::filesystem::path file;
    std::optional<std::string> digest;  // nothing: not in place
};
std::filesystem::path HeldNotePath(const std::filesystem::path& work, const std::string& restaurant);
bool WriteHeldNote(const std::filesystem::path& work, const std::string& restaurant, const std::string& why,
                   const std::vector<HeldFile>& placed = {});
// Why the restaurant's files are held back; nothing when they are not.
// With `releaseWhole`, a note whose files all stand in place as built, and
// are on the disk, is removed: the restaurant is not held back any more.
std::optional<std::string> ReadHeldNote(const std::filesystem::path& work, const std::string& restaurant,
                                        bool releaseWhole = false);
// Deletes `file`; why it still stands when it cannot be deleted (nothing
// when it is gone).
std::optional<std::string> DeleteOrWhyNot(const std::filesystem::path& file);
// "<verb> <file> for Rest. No. <folder>": the status line about a file.
std::string ForRestaurant(std::string_view verb, const std::string& file, const std::string& folder);
// The history line of a file built or sent that could not be deleted.
std::string NotDeletedLine(const std::string& stamp, const std::string& file, const std::string& restaurant,
                           std::string_view why);
// The history's words on a whole-file write of `file` (a note, the
// settings) that failed although the file stands in place: the disk did
// not confirm it. Empty when the write failed otherwise (or did not fail).
std::string NotConfirmedText(const std::filesystem::path& file);
// A short digest of file contents (64-bit FNV-1a, in hex).
std::string ContentDigest(std::string_view bytes);
// Before the build puts new files in a restaurant's PCP folder: removes
// each note none of whose files is left there as it was sent (its run
// ended after deleting them). Such a note would take a new file of the
// same name and contents (the next KPFormat.PCP) for one already sent.
void DropSpentNotes(const std::filesystem::path& work, const std::filesystem::path& posFolder);

}  // namespace pallix::batch
