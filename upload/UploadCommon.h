#pragma once
// What both uploaders share: the tool folder and its files, the run log
// FTPLogFile.txt, the reading and write-back of YrqFtp.ini, the installation
// defaults, server URLs and the server's settings copy.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/IniFile.h"

namespace pallix {
class FtpClient;
}

namespace pallix::upload {

namespace fs = std::filesystem;

inline constexpr const char* kPasswordMask = "********";
inline constexpr const char* kWaitBanner = "**************** Wait *****************";
inline constexpr std::size_t kMaxValue = 259;         // a 260-byte text buffer
inline constexpr std::size_t kMaxErrorText = 1024;    // Internet error message
inline constexpr std::size_t kMaxDialErrorText = 256; // remote-access error text
// Largest server settings copy taken in place of YrqFtp.ini.
inline constexpr std::uintmax_t kMaxServerSettingsSize = 64 * 1024;

// The tool folder and the files in it.
struct ToolPaths {
    fs::path folder;
    fs::path yrqIni;
    fs::path ftpIni;
    fs::path defaultsIni;
    fs::path log;
};

// The running program's folder; when it cannot be had, QMK.ini [EXE Paths]
// YRQ of the Windows folder.
ToolPaths ResolveToolPaths();

// The values an installation lays out in YrqFtpDefaults.ini beside the
// tools (readable by the owner only): endpoints and accounts are never
// part of the program. Text as UTF-8, as SettingsReader takes it.
struct InstallDefaults {
    std::string server1, server2, server3;  // [Server] Name, Name2, Name3
    std::string makerHost;                  // [Server] MakerHost, bare host name
    std::string user, password;             // [User] User, PassWord
    std::string netUser, netPassword;       // [NetUser] Name, PW
    std::string serviceNumber;              // [NetTelephoneNumber] ServiceNumber
    std::string phoneBookName;              // [PhoneBook] Name
};
class RunLog;
// A file that is there but cannot be read (the installer's, readable by
// its owner only, in a run as another user: the backup run after a send
// from PC Pallix at the desk) gives no values, and the log and the console
// say why, so the logins that then fail are not a mystery.
InstallDefaults ReadInstallDefaults(const fs::path& defaultsIni, RunLog& log);

// "%i:%i:%i" of the local time, no leading zeros (the log's form).
std::string TimeText();
// "%02d:%02d:%02d" of the local time (the console's form).
std::string ConsoleTimeText();

// FTPLogFile.txt: appended line by line, each line written at once.
class RunLog {
public:
    RunLog() = default;
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    bool Open(const fs::path& path);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();
    // Writes the text as it stands.
    void Write(std::string_view text);
    // "\t%i:%i:%i - " + text + "\r\n"
    void Stamped(std::string_view text);
    // The header lines; `version` empty for the dial-up tool.
    void Header(std::string_view version);
    // Before a file is put: the remote name and time lines, and on the
    // console "Sending\t<name> to <remote>\tHH:MM:SS".
    void Sending(const std::string& name, const std::string& remote);

private:
    int fd_ = -1;
    std::string linkNote_;  // a link found in the log's place, for its first lines
    std::optional<ScopedLockReport> lockReport_;  // while open
};

// A message about the run that needs no answer: one line on standard
// error, never a box (the uploaders run unattended); callers that want it in
// the log write it there too.
void Report(std::string_view text);

// Reads YrqFtp.ini keys with their defaults, writes each back at once and
// logs its settings line. Values are text as UTF-8 (text settings,
// platform/IniFile.h): every letter of a UTF-16 file reaches the server and
// the dial command as it is, and is written back as it is; a value the
// file holds already is not written again, so an 8-bit file keeps its
// bytes. The file's lock is held for the reader's life, so a program
// writing the file meanwhile (the end-of-day task dialog) waits and loses
// nothing.
class SettingsReader {
public:
    SettingsReader(const fs::path& ftpIni, RunLog& log);

    IniFile& Ini() { return ini_; }

    // Value cut to 259 characters; written back and logged with `label`.
    std::string Take(std::string_view section, std::string_view key, const std::string& def,
                     std::string_view label);
    // A password: logged masked, and written back only when the file held
    // it (a defaulted password never lands in the file).
    std::string TakePassword(std::string_view section, std::string_view key, const std::string& def,
                             std::string_view label);
    // Reads without writing back or logging.
    std::string Peek(std::string_view section, std::string_view key, const std::string& def) const;
    void WriteBack(std::string_view section, std::string_view key, const std::string& value);
    // A folder in its Windows form, UTF-8 (a path setting, platform/IniFile.h).
    void WriteBackPath(std::string_view section, std::string_view key, const std::string& windowsFolder);
    // The log is 8-bit text: `value` in the ANSI code page.
    void LogSetting(std::string_view label, std::string_view value);

private:
    IniFile ini_;
    RunLog& log_;
    IniFileLock lock_;
};

// A value (UTF-8) cut to 259 characters, never inside one.
std::string CutValue(std::string value);

// The broadband rule for a server name read from the settings file.
std::string AdjustServerName(const std::string& value, const std::string& def, const std::string& makerHost);

// The parts of an FTP URL "ftp://host[:port][/path]".
struct FtpUrl {
    std::string host;
    int port = 21;
    std::string path = "/";
};
std::optional<FtpUrl> ParseFtpUrl(const std::string& url);

// The remote folder as it is given to the server: without a trailing "/"
// except for the root.
std::string RemoteFolder(const std::string& path);

// The server's last error text, cut, or "UnKnown Error".
std::string ErrorText(const FtpClient& client);

// The log line of a file not sent: "\tFile Not Transfered: " + why + "\r\n"
// (the line that counts the file, with the reason on it), or the bare line
// when there is no reason.
std::string NotTransferredLine(const std::string& why);

// The server's last error text on one line (a reply of several lines
// joined with blanks), cut, or "UnKnown Error".
std::string ErrorLine(const FtpClient& client);

// The names in the client's current remote folder, asked of the server one
// name at a time (FtpClient::Holds), so that what a file costs does not
// grow with the folder. The names this connection sent under, or tried to,
// count as held.
class RemoteNames {
public:
    // The most numbered names tried for one file.
    static constexpr int kMaxNumberedNames = 1000;

    explicit RemoteNames(FtpClient& client) : client_(client) {}

    // Whether the remote folder holds `name`: nothing when the server
    // cannot tell (Why()).
    std::optional<bool> Holds(const std::string& name);
    // The name a file is tried under: its own name, or, when the remote
    // folder holds that already, the name up to its first "." (all of it
    // without a ".") followed by "(1).raw", "(2).raw" and so on, the first
    // the folder is not known to hold (a name the server cannot tell about
    // yet is tried: Put never replaces a file). Nothing when no such name
    // is found among the first kMaxNumberedNames (Why()).
    std::optional<std::string> FreeName(const std::string& name);
    // A file was sent, or tried, under `name`: the folder holds it.
    void Taken(const std::string& name);
    // Puts `local` (named `name` in the upload folder) under `remote`, a
    // free name given by FreeName and announced already, never replacing
    // a file: when the folder turns out to hold the name once the file has
    // arrived (another writer took it during the run), the next free name
    // is announced and tried. A put that fails otherwise is tried again
    // under the same name, up to `tries` puts in all, while no close is
    // requested. The name the file arrived under, or nothing (Why()).
    std::optional<std::string> Put(const std::filesystem::path& local, const std::string& name, std::string remote,
                                   int tries, const std::function<void(const std::string&)>& announce);

    // Why the last FreeName, Holds or Put failed: the server's reply or the
    // client's error, on one line.
    const std::string& Why() const { return why_; }

private:
    FtpClient& client_;
    std::unordered_set<std::string> taken_;
    std::string why_;
};

// Whether a downloaded file reads as a settings file of sensible size.
bool LooksLikeSettingsFile(const fs::path& path);

// Fetches the server's "yrqftp.ini" onto a temporary file beside `ftpIni`
// and puts it in place only when it reads as a settings file. True when
// the local file was replaced.
bool TakeServerSettings(FtpClient& client, const fs::path& ftpIni);

// Time limits, shortened by tests through the environment.
std::chrono::milliseconds WatchdogTickPeriod();  // PALLIX_UPLOAD_TICK_MS, default 10 s
// The longest wait for a server's reply or for a stalled transfer to move.
std::chrono::seconds ServerReplyTimeLimit();     // PALLIX_UPLOAD_STALL_S, default 60 s

// Windows upload folder text (UTF-8, as ReadInstallDir gives it) -> Linux folder.
fs::path LocalFolder(const std::string& windowsFolder);

// The upload folder of the monitor's folder `installDir` (Windows form):
// "Data\InBox\" after one backslash, whether or not the folder ends in one.
std::string UploadFolderIn(const std::string& installDir);

// Why the upload folder cannot be listed, on one line that names it (its
// Windows form, as logged, and the folder it is here) and, when YRQ.ini
// names no install folder, says that the default one was taken. Nothing
// when it can be listed.
std::optional<std::string> UploadFolderProblem(const std::string& windowsFolder, const fs::path& local,
                                               const fs::path& yrqIni);

}  // namespace pallix::upload
