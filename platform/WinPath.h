#pragma once
// Windows paths, drives and the program's own folders on Linux.
//
// A Windows path ("C:\POSDataForXWC\", "\out", "Data\Inbox") becomes a Linux
// path here and only here: the drive letter maps to a folder, backslashes
// become slashes. Drive folders come from PALLIX_DRIVES ("C=/srv/c;D=/mnt/d");
// without it drive C is the folder "drive_c" beside the installation root
// (the parent of the program's folder's parent, i.e. of POSInterface).
// All text here is UTF-8, as the file system holds it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

namespace fs = std::filesystem;

// An environment variable, or nothing when unset.
std::optional<std::string> GetEnv(const char* name);

// The folder that stands for drive `letter` (either case), or nothing when
// the drive is not mapped.
std::optional<fs::path> DriveFolder(char letter);

// Windows path -> Linux path. Absolute forms: "C:\a\b", "C:/a", "\a\b" (drive
// C), "\\?\unix\a\b" (the Linux path "/a/b", a path on no drive; the prefix
// in any case, either slash). A relative path is taken relative to `base` (default: the current
// folder). An unmapped drive gives a path under "/nonexistent-drive-X" so
// every file operation on it fails as on a missing drive. "." and ".." are
// folded and a trailing backslash is dropped (the result names the folder).
// An absolute Linux path that already lies under a mapped drive folder is
// kept. The result is then resolved without regard to case (ResolveCase).
// Drive C is always mapped: when PALLIX_DRIVES does not name it, it is the
// default "drive_c" folder.
fs::path FromWindowsPath(std::string_view winPath, const fs::path& base = {});

// The same for a path as the settings files hold it: 8-bit text in the ANSI
// code page ("C:\Sortie Cr\xe8me"), converted to the file system's UTF-8
// first. Every path read from a settings file reaches the file system
// through here.
fs::path FromAnsiWindowsPath(std::string_view ansiPath, const fs::path& base = {});

// Linux path -> Windows form ("C:\a\b") when it lies under a mapped drive
// folder; an absolute path on no drive gets the form "\\?\unix\a\b", which
// FromWindowsPath takes back to it (also with a relative name appended); a
// relative path gets backslashes. Used where a path is written back to a
// settings file.
std::string ToWindowsPath(const fs::path& path);

// A path as the program shows it in its boxes and status lines: the Windows
// form above, as wide text.
std::u16string WindowsPathText(const fs::path& path);

// Joins a folder and a Windows-relative name ("Data\Inbox").
fs::path JoinWindows(const fs::path& folder, std::string_view relative);

// The Windows folder: PALLIX_WINDIR, else "Windows" under drive C.
fs::path WindowsFolder();

// The running program's real path and name without extension. Tests may
// override the program path.
fs::path ProgramPath();
std::string ProgramName();
void OverrideProgramPathForTesting(const fs::path& path);  // empty path: back to /proc/self/exe

// The folder of the program's own file (the parent of ProgramPath()): where
// the suite finds its programs and the read-only files installed beside
// them (language files, the defaults files).
fs::path ProgramFilesFolder();

// Where the program's settings and data files are. That is the program's
// own folder, unless the folder holds the link ".pallix-data" (kDataLink),
// which names the folder of its settings and data instead: an installation
// shared by a group keeps its programs in a tree only the installer may
// change and what the group writes in another. The link is followed only
// when the folder holding it may be changed by its owner alone (not
// writable by its group or others) and the link is that owner's or root's;
// another is not followed, and said once on the standard error.
fs::path ProgramFolder();
inline constexpr const char* kDataLink = ".pallix-data";
// The data folder of the program folder `programs` (by its link, as above).
fs::path DataFolderOf(const fs::path& programs);

// The program files' folder of a data folder: ProgramFilesFolder() for
// ProgramFolder(), the sibling of ProgramFilesFolder() of the same name for
// a sibling of ProgramFolder(), and `folder` itself otherwise (also when
// there is no data link).
fs::path ProgramFilesFolderOf(const fs::path& folder);

// A sibling of the program's (data) folder ("YRQ Pallix" next to
// "POSInterface").
fs::path SiblingFolder(std::string_view name);

// Windows looks names up without regard to case. When `path` exists as
// written it is returned unchanged; otherwise each component is matched
// case-insensitively against the folder's entries (first in name order);
// components that do not exist are kept as written, so the result also
// serves to create a new file.
fs::path ResolveCase(const fs::path& path);

// Case-insensitive comparison of names (ASCII letters fold; other bytes as is).
bool NamesEqual(std::string_view a, std::string_view b);
// Case-insensitive order used for file lists.
bool NameLess(std::string_view a, std::string_view b);
// NameLess for ordered containers: names equal without regard to case are
// one key.
struct NameOrder {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return NameLess(a, b); }
};

}  // namespace pallix
