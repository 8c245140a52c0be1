#pragma once
// File operations with the Windows behaviour the suite relies on. Every path
// argument is resolved without regard to case first (ResolveCase). Failures
// are reported by return value, never by exceptions.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

namespace fs = std::filesystem;

// Windows wildcard match: '*' any run, '?' one character, letters without
// regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

enum class FindWhat { Files, Folders, Both };

// Names (not paths) of the entries of `folder` matching any pattern of the
// ';'-separated list ("*.csv;*.txt"), in case-insensitive name order. "." and
// ".." never appear, nor the temporary files of writes in progress
// (TempSibling). A missing folder gives an empty list.
std::vector<std::string> FindFiles(const fs::path& folder, std::string_view patterns,
                                   FindWhat what = FindWhat::Files);
// Names in the order FindFiles gives them.
void SortAsListed(std::vector<std::string>& names);

bool FileExists(const fs::path& path);    // a regular file
bool FolderExists(const fs::path& path);  // a directory
std::optional<std::uint64_t> FileSize(const fs::path& path);
// Why a file that is there cannot be opened for reading ("Permission
// denied": another user's, readable by its owner only; a link where links
// are not followed, LinkAt); nothing when it can be read, or when there is
// no such file.
std::optional<std::string> WhyUnreadable(const fs::path& path);

// CopyFile: fails when the target exists and failIfExists is set. A source
// that is a link in a folder another user may change (OthersMayChangeFolder)
// is not copied (errno ELOOP).
bool CopyFile(const fs::path& from, const fs::path& to, bool failIfExists);
// MoveFile: without replace fails when the target exists (MoveFile); with
// replace overwrites it (MoveFileEx REPLACE_EXISTING), also across file systems.
bool MoveFile(const fs::path& from, const fs::path& to, bool replace);
bool DeleteFile(const fs::path& path);  // a read-only file is not deleted, as on Windows
bool CreateFolder(const fs::path& path);  // one level; true if it exists already
bool CreateFolders(const fs::path& path); // all levels
bool RemoveFolder(const fs::path& path);  // empty folder only

// The read-only attribute: the owner's write bit.
bool SetReadOnly(const fs::path& path, bool readOnly);
bool IsReadOnly(const fs::path& path);

// Reads the whole file. A file larger than `maxBytes` (outside input held
// to what a real one can be) is not read: false with errno EFBIG. A link at
// its name in a folder another user may change is not followed (ELOOP).
bool ReadFileBytes(const fs::path& path, std::string& out,
                   std::uintmax_t maxBytes = std::numeric_limits<std::uintmax_t>::max());

// Whether a user other than this one (root aside) may add, replace or
// remove names in `folder`: it is writable by its group or by all, or it is
// another user's. A name there may be a link that user planted, so what a
// program opens there is never a link followed nor a hard link written
// through (a program may run with rights that user lacks).
bool OthersMayChangeFolder(const fs::path& folder);
// A file of its own at `path`: what stands there instead, in words ("a link
// to /srv/x", "a file with 2 hard links"); nothing for a plain file with one
// name, for anything else (a folder) and for no file at all.
std::optional<std::string> LinkAt(const fs::path& path);
// Opens `path` for reading only if it is a plain file with one name: a
// symbolic link at the name is not followed (errno ELOOP), a file with other
// hard links is not read (EMLINK), nor anything but a plain file (EINVAL; a
// pipe never blocks). The descriptor, or -1.
int OpenOwnFile(const fs::path& path);
// ReadFileBytes under the rule of OpenOwnFile (what the service reads from
// a folder the person at the desk may change, to send it on).
bool ReadOwnFileBytes(const fs::path& path, std::string& out,
                      std::uintmax_t maxBytes = std::numeric_limits<std::uintmax_t>::max());

// The modes of a file that a write makes, the umask applied: for all; read
// and written by its owner alone (settings that hold credentials); or read
// by all and written by its owner alone (what names a program that another
// user's service runs).
//
// OwnerOnly is a file of the installation's users, never of others: in a
// folder its group may write (an installation shared by a group), read and
// written by its owner and that group (0660, the folder's group), else by
// its owner alone (0600), whatever the umask; each write of such a file
// keeps it so (an existing one in a folder its group may not write loses
// only what others had).
enum class NewFileModes : mode_t { ForAll = 0666, OwnerOnly = 0600, OwnerWritesOnly = 0644 };
// Gives the file at `path`, made by a write with NewFileModes::OwnerOnly
// before, the modes such a write gives it now (an installation given to a
// group since, a file its maker made for himself alone): only a plain file
// of its own, never what a link names; only its owner's (or root's) call
// changes it. False, with errno, when it was not changed.
bool KeepPasswordFile(const fs::path& path);

// Writes the whole file through a temporary file in the same folder and a
// rename, so the old file stays intact on any failure but the last: the
// folder's sync after the rename, which leaves the new file in place
// without the disk's word that it holds (WriteNotConfirmed tells it).
// `newFile` gives the modes of a new file (an existing file keeps its
// mode, but for OwnerOnly, see above). A symbolic link at the name is
// followed, so it stays a link, only in a folder no other user may change
// (OthersMayChangeFolder): elsewhere the link itself is replaced, its target
// untouched. On failure errno holds the reason of the step that failed
// (EACCES for a file marked read-only).
bool WriteFileAtomic(const fs::path& path, std::string_view bytes, NewFileModes newFile = NewFileModes::ForAll);
// After this thread's last WriteFileAtomic, of `path`, failed: the errno of
// its folder's sync when that alone failed (the new file stands in place,
// but the disk did not confirm it); else 0.
int WriteNotConfirmed(const fs::path& path);
// The call that syncs a folder once a file was renamed into it (fsync of
// the folder); tests make it fail. Empty: fsync.
void SetFolderSyncCall(std::function<int(int fd, const fs::path& folder)> call);
// Appends (creating the file if needed), all or nothing: a write that fails
// (a full disk) takes back the bytes of this call, and creates no file.
// Only to a plain file of its own: never through a symbolic link at the
// name (errno ELOOP) nor into a file with other hard links (EMLINK);
// ReplaceLinkWithFile puts a file of its own there.
// What other processes append to the file meanwhile is never cut. With
// `sync` the file's data is flushed to the disk before it is closed (false
// when that fails; the bytes stay).
// A new file gets the modes `newFile` gives.
bool AppendToFile(const fs::path& path, std::string_view bytes, bool sync = false,
                  NewFileModes newFile = NewFileModes::ForAll);
// Puts an empty plain file of this user's in place of the link that LinkAt
// names at `path` (the link goes, its target stays as it was), with the
// modes `modes` gives a new file. False, with errno, when nothing like that
// stands there (EINVAL) or the name cannot be replaced (EPERM: another
// user's link in a folder with the sticky bit).
bool ReplaceLinkWithFile(const fs::path& path, NewFileModes modes = NewFileModes::ForAll);
// Called by AppendToFile once the file is open, before it writes; tests
// append as another writer there. Empty: nothing is called.
void SetAppendProbe(std::function<void()> probe);

// A temporary file name beside `path` for an atomic replace: hidden
// (".<name>.~pallix-<pid>-<n>-<nonce>-<start>", the writer's process id and
// start time), so no "*.ext" pattern of the target matches it.
fs::path TempSibling(const fs::path& path);
// Removes from `folder` the temporary files of our writes that a killed
// program left behind: a TempSibling whose writer is not a live process (one
// that has ended, a zombie, or a process that took its id since, as the
// start time tells; a name without it only by the id), or whose status has
// not changed for a day though it lives; and our other temporary files
// (downloads included) not written for a day.
// Returns how many were removed. Called when a program starts, for the
// folders it writes.
std::size_t RemoveStaleTemporaryFiles(const fs::path& folder);
// "." + the name of `path` + `tail`, beside it: hidden from FindFiles, and
// the name cut so the whole stays within the file system's 255-byte limit.
fs::path HiddenSibling(const fs::path& path, std::string_view tail);

}  // namespace pallix
