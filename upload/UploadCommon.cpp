#include "upload/UploadCommon.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

#include "platform/CodePage.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/FtpClient.h"
#include "platform/Process.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"

namespace pallix::upload {

namespace {

constexpr const char* kDefaultsFile = "YrqFtpDefaults.ini";

ToolPaths PathsIn(const fs::path& folder) {
    ToolPaths paths;
    paths.folder = folder;
    paths.yrqIni = yrq_ini::FileIn(folder);
    paths.ftpIni = ResolveCase(folder / "YrqFtp.ini");
    paths.defaultsIni = ResolveCase(ProgramFilesFolderOf(folder) / kDefaultsFile);
    paths.log = ResolveCase(folder / "FTPLogFile.txt");
    return paths;
}

}  // namespace

ToolPaths ResolveToolPaths() {
    fs::path folder = ProgramFolder();
    if (folder.empty()) {
        IniFile qmk(ResolveCase(WindowsFolder() / "QMK.ini"));
        std::string yrq = qmk.ReadString("EXE Paths", "YRQ", "C:\\Program Files\\QMK\\YRQ Pallix");
        if (yrq.empty() || yrq.back() != '\\') yrq += '\\';
        folder = FromAnsiWindowsPath(yrq);
    }
    return PathsIn(folder);
}

namespace {

// A settings file that is there but cannot be read (another user's) is
// named, with the reason and what follows from it, in the log and on the
// console.
void TellUnreadable(const fs::path& file, std::string_view consequence, RunLog& log) {
    if (const std::optional<std::string> why = WhyUnreadable(file)) {
        const std::string text =
            Utf8ToAnsi(file.filename().string()) + " cannot be read (" + *why + "): " + std::string(consequence);
        log.Stamped(text);
        Report(text);
    }
}

}  // namespace

InstallDefaults ReadInstallDefaults(const fs::path& defaultsIni, RunLog& log) {
    TellUnreadable(defaultsIni, "the installation's servers, user and password are not known", log);
    const IniFile ini(defaultsIni);
    InstallDefaults d;
    d.server1 = ReadTextSetting(ini, "Server", "Name");
    d.server2 = ReadTextSetting(ini, "Server", "Name2");
    d.server3 = ReadTextSetting(ini, "Server", "Name3");
    d.makerHost = ReadTextSetting(ini, "Server", "MakerHost");
    d.user = ReadTextSetting(ini, "User", "User");
    d.password = ReadTextSetting(ini, "User", "PassWord");
    d.netUser = ReadTextSetting(ini, "NetUser", "Name");
    d.netPassword = ReadTextSetting(ini, "NetUser", "PW");
    d.serviceNumber = ReadTextSetting(ini, "NetTelephoneNumber", "ServiceNumber");
    d.phoneBookName = ReadTextSetting(ini, "PhoneBook", "Name");
    return d;
}

std::string TimeText() {
    const LocalTime t = LocalNow();
    return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
}

std::string ConsoleTimeText() {
    const LocalTime t = LocalNow();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

RunLog::~RunLog() { Close(); }

bool RunLog::Open(const fs::path& path) {
    Close();
    // The tools' folder may be the person at the desk's too: a link at the
    // log's name (to a file only the service's user may write) is never
    // written through. It is replaced by a log of its own, which says so;
    // one that cannot be replaced is left, and the console says why.
    const std::string name = Utf8ToAnsi(path.filename().string());
    if (const std::optional<std::string> link = LinkAt(path)) {
        if (!ReplaceLinkWithFile(path)) {
            Report(name + " is " + *link + " and cannot be replaced (" + std::strerror(errno) +
                   "): it is left as it is, and this run keeps no log");
            return false;
        }
        linkNote_ = name + " was " + *link + ": replaced by a log of its own; what it named is left as it was";
        Report(linkNote_);
    }
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        if (errno == ELOOP) Report(name + " is a link put there meanwhile: it is left as it is, and this run keeps no log");
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        Report(name + " is no file of its own (" + LinkAt(path).value_or("not a plain file") +
               "): it is left as it is, and this run keeps no log");
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    // A wait for the settings file's lock that lasts, or a lock not taken,
    // is logged (and said on the console).
    lockReport_.emplace([this](const std::string& line) {
        Stamped(line);
        Report(line);
    });
    return true;
}

void RunLog::Close() {
    lockReport_.reset();
    if (fd_ >= 0) {
        ::fsync(fd_);
        ::close(fd_);
    }
    fd_ = -1;
}

void RunLog::Write(std::string_view text) {
    if (fd_ < 0) return;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void RunLog::Stamped(std::string_view text) {
    Write("\t" + TimeText() + " - " + std::string(text) + "\r\n");
}

void RunLog::Sending(const std::string& name, const std::string& remote) {
    Write(remote + "\r\n");
    Write("\t" + TimeText() + "\r\n");
    // The console is read by a person: the time as a clock shows it.
    std::cout << "Sending\t" << name << " to " << remote << "\t" << ConsoleTimeText() << "\r\n" << std::endl;
}

void RunLog::Header(std::string_view version) {
    const LocalTime t = LocalNow();
    Write("[" + std::to_string(t.month) + "/" + std::to_string(t.day) + "/" + std::to_string(t.year) + "]\r\n");
    if (!version.empty()) Write("YRQftp Version " + std::string(version) + "\r\n");
    Write("Start Time " + TimeText() + "\r\n");
    if (!linkNote_.empty()) Stamped(std::exchange(linkNote_, {}));
}

void Report(std::string_view text) {
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::cerr << line << std::endl;
}

SettingsReader::SettingsReader(const fs::path& ftpIni, RunLog& log) : ini_(ftpIni), log_(log), lock_(ftpIni) {
    ini_.SetCreateOwnerOnly(true);
    // The file holds the passwords: the installation's users read and
    // write it (its group too, in an installation shared by a group), and
    // nobody else, also when it was made otherwise.
    KeepPasswordFile(ftpIni);
    // Made by another user of the installation for himself alone: what it
    // sets is not known to this run, which goes on with the defaults.
    TellUnreadable(ftpIni, "the installation's defaults are used", log_);
}

std::string CutValue(std::string value) {
    if (value.size() <= kMaxValue) return value;  // bytes: never more characters
    std::u16string text = Utf8ToWide(value);
    if (text.size() <= kMaxValue) return value;
    text.resize(kMaxValue);
    if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();  // half a letter
    return WideToUtf8(text);
}

std::string SettingsReader::Peek(std::string_view section, std::string_view key, const std::string& def) const {
    return CutValue(ReadTextSetting(ini_, section, key, def));
}

void SettingsReader::WriteBack(std::string_view section, std::string_view key, const std::string& value) {
    WriteTextSetting(ini_, section, key, value);
}

void SettingsReader::WriteBackPath(std::string_view section, std::string_view key, const std::string& windowsFolder) {
    WritePathSetting(ini_, section, key, windowsFolder);
}

void SettingsReader::LogSetting(std::string_view label, std::string_view value) {
    log_.Stamped(std::string(label) + std::string(value));
}

std::string SettingsReader::Take(std::string_view section, std::string_view key, const std::string& def,
                                 std::string_view label) {
    const std::string value = Peek(section, key, def);
    WriteBack(section, key, value);
    LogSetting(label, Utf8ToAnsi(value));
    return value;
}

std::string SettingsReader::TakePassword(std::string_view section, std::string_view key, const std::string& def,
                                         std::string_view label) {
    const bool stored = ini_.KeyExists(section, key);
    const std::string value = Peek(section, key, def);
    if (stored) WriteBack(section, key, value);
    LogSetting(label, kPasswordMask);
    return value;
}

std::string AdjustServerName(const std::string& value, const std::string& def, const std::string& makerHost) {
    const std::string lower = AsciiLower(value);
    const std::string host = AsciiLower(makerHost);
    if (value.find("208") != std::string::npos || value.find("218") != std::string::npos || lower == host ||
        lower == "ftp://" + host) {
        return def;
    }
    if (!value.starts_with("ftp://")) return "ftp://" + value;
    return value;
}

std::optional<FtpUrl> ParseFtpUrl(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos || AsciiLower(url.substr(0, scheme)) != "ftp") return std::nullopt;
    const std::string rest = url.substr(scheme + 3);
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    FtpUrl parsed;
    parsed.path = slash == std::string::npos ? "/" : rest.substr(slash);
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    if (const auto colon = authority.find(':'); colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        authority.resize(colon);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
            return std::nullopt;
        }
        parsed.port = std::stoi(port);
        if (parsed.port < 1 || parsed.port > 65535) return std::nullopt;
    }
    if (authority.empty() ||
        std::any_of(authority.begin(), authority.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; })) {
        return std::nullopt;
    }
    parsed.host = authority;
    return parsed;
}

std::string RemoteFolder(const std::string& path) {
    std::string folder = path.empty() ? "/" : path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string ErrorText(const FtpClient& client) {
    std::string text = client.LastReply();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return "UnKnown Error";
    if (text.size() > kMaxErrorText) text.resize(kMaxErrorText);
    return text;
}

std::string NotTransferredLine(const std::string& why) {
    return why.empty() ? "\tFile Not Transfered\r\n" : "\tFile Not Transfered: " + why + "\r\n";
}

std::string ErrorLine(const FtpClient& client) {
    std::string text = ErrorText(client);
    std::string line;
    for (const char c : text) {
        if (c == '\r') continue;
        line += c == '\n' ? ' ' : c;
    }
    return line;
}

std::optional<bool> RemoteNames::Holds(const std::string& name) {
    if (taken_.count(name)) return true;
    const std::optional<bool> held = client_.Holds(name);
    if (!held) why_ = ErrorLine(client_);
    return held;
}

std::optional<std::string> RemoteNames::FreeName(const std::string& name) {
    // A name the server does not say it holds is tried: the put renames
    // the file onto it only when the server says it is absent.
    if (Holds(name) != true) return name;
    const std::string base = name.substr(0, name.find('.') == std::string::npos ? 0 : name.find('.'));
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        std::string candidate = base + "(" + std::to_string(n) + ").raw";
        if (Holds(candidate) != true) return candidate;
    }
    why_ = "No free name from " + base + "(1).raw to " + base + "(" + std::to_string(kMaxNumberedNames) + ").raw";
    return std::nullopt;
}

void RemoteNames::Taken(const std::string& name) { taken_.insert(name); }

std::optional<std::string> RemoteNames::Put(const fs::path& local, const std::string& name, std::string remote,
                                            int tries, const std::function<void(const std::string&)>& announce) {
    // Names found held in one put are bounded too: a server that says it
    // holds every name would otherwise be asked for ever.
    constexpr int kHeldNames = 20;
    // The outbox is the person at the desk's too: what is sent is the
    // outbox's own file, never what a link there names (a file the
    // service's user may read and he may not). Such a link stays, named in
    // the log. The file opened is the one sent, whatever takes its name
    // meanwhile.
    const int fd = OpenOwnFile(local);
    if (fd < 0) {
        const int error = errno;
        const std::optional<std::string> link = LinkAt(local);
        why_ = Utf8ToAnsi(name) + " is " +
               (link ? *link : error == EINVAL ? std::string("not a plain file") : std::string(std::strerror(error))) +
               ": not sent, left in the outbox";
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const fs::path opened = "/proc/self/fd/" + std::to_string(fd);
    int held = 0;
    for (int put = 0; put < tries;) {
        if (client_.PutNew(opened, remote, true)) return remote;
        why_ = ErrorLine(client_);
        if (!client_.NameWasHeld()) {
            if (++put < tries && CloseRequested()) break;
            continue;
        }
        Taken(remote);
        std::optional<std::string> next = FreeName(name);
        if (!next || ++held > kHeldNames) break;
        remote = std::move(*next);
        Taken(remote);
        announce(remote);
    }
    return std::nullopt;
}

bool LooksLikeSettingsFile(const fs::path& path) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes) || bytes.empty() || bytes.size() > kMaxServerSettingsSize) return false;
    const bool utf16 = bytes.size() >= 2 && bytes[0] == '\xff' && bytes[1] == '\xfe';
    if (!utf16 && bytes.find('\0') != std::string::npos) return false;
    const IniFile ini(path);
    const auto sections = ini.Sections();
    for (const char* known : {"Server", "User", "Paths", "NetUser", "NetTelephoneNumber", "DialUpMode"}) {
        for (const auto& section : sections) {
            if (NamesEqual(section, known)) return true;
        }
    }
    return false;
}

bool TakeServerSettings(FtpClient& client, const fs::path& ftpIni) {
    const fs::path incoming = TempSibling(ftpIni);
    bool taken = false;
    if (client.Get("yrqftp.ini", incoming, true, kMaxServerSettingsSize) && LooksLikeSettingsFile(incoming)) {
        ::chmod(incoming.c_str(), 0600);
        // Not in the middle of another program's change, and never without
        // the lock (the lock's report says why).
        const IniFileLock lock(ftpIni);
        taken = lock.Held() && MoveFile(incoming, ftpIni, true);
    }
    std::error_code ec;
    fs::remove(incoming, ec);
    return taken;
}

namespace {

// A time limit a test sets through the environment: a positive number, or
// nothing.
std::optional<long> TimeLimitFromEnvironment(const char* name) {
    if (const auto value = GetEnv(name)) {
        try {
            const long limit = std::stol(*value);
            if (limit > 0) return limit;
        } catch (...) {
        }
    }
    return std::nullopt;
}

}  // namespace

std::chrono::milliseconds WatchdogTickPeriod() {
    if (const auto ms = TimeLimitFromEnvironment("PALLIX_UPLOAD_TICK_MS")) return std::chrono::milliseconds(*ms);
    return std::chrono::seconds(10);
}

std::chrono::seconds ServerReplyTimeLimit() {
    if (const auto seconds = TimeLimitFromEnvironment("PALLIX_UPLOAD_STALL_S")) return std::chrono::seconds(*seconds);
    return FtpOptions{}.stallTimeout;
}

fs::path LocalFolder(const std::string& windowsFolder) { return FromWindowsPath(windowsFolder); }

std::string UploadFolderIn(const std::string& installDir) {
    return installDir + (!installDir.empty() && installDir.back() == '\\' ? "Data\\InBox\\" : "\\Data\\InBox\\");
}

std::optional<std::string> UploadFolderProblem(const std::string& windowsFolder, const fs::path& local,
                                               const fs::path& yrqIni) {
    DIR* listing = ::opendir(local.c_str());
    if (listing) {
        ::closedir(listing);
        return std::nullopt;
    }
    std::string text = "Upload folder " + Utf8ToAnsi(windowsFolder) + " (" + Utf8ToAnsi(local.string()) +
                       ") cannot be listed: " + std::strerror(errno);
    if (!IniFile(yrqIni).KeyExists(yrq_ini::kSettings, yrq_ini::kInstallDirKey))
        text += "; YRQ.ini names no install folder ([Settings] InstallDir: YRQ has not run here yet), so the "
                "default one was taken";
    return text;
}

}  // namespace pallix::upload
