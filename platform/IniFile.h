#pragma once
// INI files with the behaviour of the Windows profile functions
// (GetPrivateProfileString and friends):
// - sections and keys match without regard to case; the first match wins;
// - names and values are trimmed of blanks; a value in matching quotes
//   ('..' or "..") loses them on reading, so a value in such quotes is
//   written in one more pair of double quotes and reads back as it was
//   written; leading blanks of a value are dropped on writing, as
//   WritePrivateProfileString drops them;
// - a missing file, section or key gives the default;
// - a write creates the file, the section or the key in place and keeps
//   every other line (comments, unknown keys, duplicates) as it was;
// - 8-bit files and UTF-16LE files with a byte-order mark are both read and
//   written (a file keeps its encoding, but for wide text that an 8-bit
//   file's code page cannot hold: the file then becomes UTF-16LE, every
//   line kept; a new file is 8-bit unless asked);
// - every write replaces the file through a temporary file and a rename;
// - a value with a line break (CR or LF) is refused, nothing written
//   (errno EINVAL): the file cannot hold it as one value.
// Each call reads the file afresh, as the profile functions do, so several
// programs can share one file: every write reads, changes and replaces it
// under the file's lock (IniFileLock), which all programs take, so no
// program's change is lost to another's write; a write that cannot take
// the lock fails.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileLock.h"
#include "platform/FileSystem.h"

namespace pallix {

class IniFile {
public:
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& Path() const { return path_; }

    // New files only: UTF-16LE with BOM instead of 8-bit text.
    void SetCreateAsUtf16(bool utf16) { createUtf16_ = utf16; }
    // Settings that hold credentials: a file of the installation's users
    // alone, made so and kept so at each write (NewFileModes::OwnerOnly).
    void SetCreateOwnerOnly(bool ownerOnly) { newFile_ = ownerOnly ? NewFileModes::OwnerOnly : NewFileModes::ForAll; }
    // The modes of new files (platform/FileSystem.h); OwnerOnly holds for
    // every write.
    void SetCreateModes(NewFileModes modes) { newFile_ = modes; }

    bool Exists() const;

    // 8-bit text (ANSI code page bytes). Reading a UTF-16 file converts.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def = {}) const;
    // GetPrivateProfileInt: optional blanks, optional sign, leading decimal
    // digits; a value without digits gives 0; a missing key gives `def`.
    int ReadInt(std::string_view section, std::string_view key, int def) const;
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view key, int value);

    // Wide text.
    std::u16string ReadStringW(std::u16string_view section, std::u16string_view key,
                               std::u16string_view def = {}) const;
    bool WriteStringW(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    // Why the last WriteString, WriteInt or WriteStringW of this object
    // failed: the errno of the step that failed (reading the file, writing
    // the temporary file, the rename; EACCES for a file marked read-only);
    // 0 after a write that succeeded.
    int LastError() const { return lastError_; }

    bool KeyExists(std::string_view section, std::string_view key) const;
    bool SectionExists(std::string_view section) const;
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);  // every section of that name
    std::vector<std::string> Sections() const;               // in file order, as written
    std::vector<std::string> Keys(std::string_view section) const;  // of the first such section

    // Several changes on one reading of the file, written back in one
    // atomic replace; each follows the rules of the single calls above. False
    // when the file cannot be read or written, or a change names an empty
    // section or key or writes a value with a line break (then nothing is
    // written).
    class Editor {
    public:
        virtual ~Editor() = default;
        virtual void WriteString(std::string_view section, std::string_view key, std::string_view value) = 0;
        virtual void WriteStringW(std::u16string_view section, std::u16string_view key,
                                  std::u16string_view value) = 0;
        virtual void DeleteKey(std::string_view section, std::string_view key) = 0;
        virtual void DeleteSection(std::string_view section) = 0;
    };
    bool Edit(const std::function<void(Editor&)>& edit);
    // The bytes the file would hold after `edit`, as Edit would write them,
    // with nothing locked or written: for a writer that holds the file's
    // lock its own way and puts the file in place itself. Nothing when the
    // file cannot be read or a change is refused.
    std::optional<std::string> EditedBytes(const std::function<void(Editor&)>& edit) const;

private:
    bool Record(bool ok);

    std::filesystem::path path_;
    int lastError_ = 0;
    bool createUtf16_ = false;
    NewFileModes newFile_ = NewFileModes::ForAll;
};

// The integer of a value that is not empty, as ReadInt reads it (for a
// value that is read as text first).
int ProfileInt(std::u16string_view value);

// Paths in settings. A program writes a folder or file into a setting in
// its Windows form (ToWindowsPath: "C:\Pallix\YRQ Pallix\", or
// "\\?\unix\srv\Küche\YRQ Pallix\" on no drive), given here as UTF-8
// text, the file system's. It is written as wide text: 8-bit in the ANSI code
// page when that holds every letter of it (as the file was), else the file
// becomes UTF-16LE with a byte-order mark. Read back, it names the same
// folder whatever its letters.
bool WritePathSetting(IniFile& ini, std::string_view section, std::string_view key, std::string_view windowsPath);
void WritePathSetting(IniFile::Editor& editor, std::string_view section, std::string_view key,
                      std::string_view windowsPath);
// The path of a setting as UTF-8 text, for FromWindowsPath; `def` (UTF-8)
// when missing. An 8-bit value that earlier versions wrote as UTF-8 bytes
// ("K\xC3\xBCche") is taken as UTF-8 when only that reading names an
// existing file or folder (a program also by its Windows name, "YRQ.exe").
std::string ReadPathSetting(const IniFile& ini, std::string_view section, std::string_view key,
                            std::string_view def = {});

// Settings that hold any text (names, passwords, remote folders), given
// and taken as UTF-8. Read as the text it is: every letter of a UTF-16
// file; an 8-bit file's value through the ANSI code page, but for bytes
// that form UTF-8 beyond ASCII (as an editor or an earlier version wrote
// them, also through the code page into a UTF-16 file: "ÐŸÑ‘Ñ‚Ñ€"), which
// are taken as that UTF-8 text. `def` (UTF-8) when missing.
std::string ReadTextSetting(const IniFile& ini, std::string_view section, std::string_view key,
                            std::string_view def = {});
// Written as wide text, as a path setting is. A key that reads as `text`
// already is left as it is (the file keeps its bytes); true then too.
bool WriteTextSetting(IniFile& ini, std::string_view section, std::string_view key, std::string_view text);
void WriteTextSetting(IniFile::Editor& editor, std::string_view section, std::string_view key,
                      std::string_view text);

// The lock of an INI file between programs (platform/FileLock.h). Every
// write of IniFile takes it around its read, change and replace; a program
// that reads values and writes them (or others) back takes it around the
// whole, and its own writes meanwhile go on under it. While it is held, the
// other threads of this program wait for their writes of any INI file.
// Hold one file's lock at a time, and never across a wait for a person,
// the network or another program. The wait for it is bounded (a program
// that holds it and hangs stops no one for good) and ends at a request to
// end. Where it cannot be taken (the wait ran out, the lock file's name is
// taken by a folder, it cannot be made) it is not held, the reason is told
// (ReportLock), and no write goes on: each fails with the reason in
// LastError(), so no program's change is lost to an unlocked write.
// Reading never fails for it.
class IniFileLock {
public:
    explicit IniFileLock(const std::filesystem::path& ini);
    ~IniFileLock();
    IniFileLock(const IniFileLock&) = delete;
    IniFileLock& operator=(const IniFileLock&) = delete;
    bool Held() const { return failure_ == LockFailure::None; }
    LockFailure Failure() const { return failure_; }
    int Error() const { return error_; }  // as FileLock::Error
    const std::string& Why() const { return why_; }  // as FileLock::Why

private:
    std::unique_lock<std::recursive_mutex> threads_;
    std::string key_;
    LockFailure failure_ = LockFailure::None;
    int error_ = 0;
    std::string why_;
};

// Called by every write of an INI file once it holds the file's lock and
// has read it, before it replaces it (tests hold a write there). Empty:
// nothing is called.
void SetIniWriteProbe(std::function<void(const std::filesystem::path&)> probe);

// One reading of an INI file for many look-ups: each answer is the one the
// calls of IniFile would give at the time of the reading, and the file is
// not read again (a large file asked for many keys).
class IniSnapshot {
public:
    explicit IniSnapshot(const std::filesystem::path& path);
    bool Exists() const;
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;
    std::u16string ReadStringW(std::u16string_view section, std::u16string_view key,
                               std::u16string_view def = {}) const;

private:
    struct Data;
    std::shared_ptr<const Data> data_;
};

}  // namespace pallix
