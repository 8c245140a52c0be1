/*
 * Turns settings files into the values a batch run needs and keeps its history on disk. Settings
 * are read through IniFile, and a failed write comes back as text instead of stopping the caller.
 * The history file is reopened by path for each operation, so its object holds just the path, an
 * open flag and the first failure. Open has to come before the appends, which return false without
 * it; Holds and Size need just the path that Open stores.
 */
#include "batch/BatchSettings.h"

#include "batch/BatchWork.h"
#include "core/Settings.h"
#include "core/SharedConsts.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/PCPallixIni.h"
#include "platform/WinPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace pallix::batch {

namespace {
constexpr std::string_view kCentral = "Central FTP";

// Why a write to `path` failed with `error` (0: not known).
std::string WriteFailureText(const std::filesystem::path& path, int error) {
    // The read-only test comes first, so it wins over whatever errno says.
    return IsReadOnly(path) ? std::string("it is read-only")
           : error != 0     ? std::string(std::strerror(error))
                            : std::string("it cannot be written");
}
}  // namespace

BatchSettings ReadBatchSettings(const std::filesystem::path& pcpallixIni) {
    IniFile ini = OpenSettings(pcpallixIni);
    BatchSettings settings;
    settings.kpVersion = ini.ReadInt("KP Version", "Flag", 1) != 0;
    settings.posFolder = ReadPosFileDirectory(ini);
    const bool kpVersion = settings.kpVersion;
    // Cleared so that an error left by an earlier call is not reported as the reason for this
    // write.
    errno = 0;
    const bool written = ini.Edit([kpVersion](IniFile::Editor& e) {
        e.WriteString("KP Version", "Flag", kpVersion ? "1" : "0");
        e.WriteString("KPFormat Update", "Flag", "0");
    });
    if (!written) {
        // Saved at once, since the calls below may change errno.
        const int error = errno;
        settings.notWritten = NotConfirmedText(pcpallixIni);
        if (settings.notWritten.empty()) settings.notWritten = WriteFailureText(pcpallixIni, error);
    }
    return settings;
}

CentralFtpLogin ReadCentralFtpLogin(const std::filesystem::path& ownIni, const std::filesystem::path& defaults) {
    const IniFile own(ownIni);
    const IniFile installed(defaults);
    // In the letters the file holds (UTF-8), as the uploaders send theirs:
    // the login and the account's folder reach the server whole.
    auto value = [&](std::string_view key) {
        // Presence decides, not content: a key that is there but empty still hides the installed
        // value.
        if (own.KeyExists(kCentral, key)) return ReadTextSetting(own, kCentral, key);
        return ReadTextSetting(installed, kCentral, key);
    };
    CentralFtpLogin login;
    login.host = value("Host");
    login.port = own.ReadInt(kCentral, "Port", installed.ReadInt(kCentral, "Port", 21));
    login.username = value("Username");
    login.password = value("Password");
    return login;
}

std::string DateTimeText() {
    const std::tm tm = ToTm(LocalNow());
    char buf[128];
    // The locale's own short date, whatever its year digits.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
    const std::size_t n = std::strftime(buf, sizeof buf, "%x %X", &tm);
#pragma GCC diagnostic pop
    // When the text does not fit, n is 0 and the result is empty; buf is then not read.
    return std::string(buf, n);
}

bool HistoryFile::Open(const std::filesystem::path& path) {
    path_ = path;
    failure_.clear();
    // Created when missing; each line is appended on its own.
    open_ = true;
    // A failed trial write leaves open_ set, so later appends still try.
    return Write("", false);
}

void HistoryFile::Close() { open_ = false; }

bool HistoryFile::Append(std::string_view line) {
    if (!open_) return false;
    std::string text(line);
    text += "\r\n";
    return Write(text, false);
}

bool HistoryFile::AppendDurable(const std::vector<std::string>& lines) {
    if (!open_) return false;
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return Write(text, true);
}

bool HistoryFile::Write(std::string_view text, bool durable) {
    errno = 0;
    bool ok = AppendToFile(path_, text);
    int error = errno;
    if (ok && durable) {
        // fdatasync flushes the file's data, not just what went through this descriptor, so a
        // fresh one serves.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fdatasync(fd) == 0;
        error = errno;
        if (fd >= 0) ::close(fd);
    }
    // Later failures do not replace the first reason.
    if (!ok && failure_.empty()) failure_ = WriteFailureText(path_, error);
    return ok;
}

bool HistoryFile::Holds(std::string_view line, std::uint64_t from, std::uint64_t to) const {
    std::string bytes;
    if (!ReadFileBytes(path_, bytes)) return false;
    const std::string whole = std::string(line) + "\r\n";
    bytes.resize(std::min<std::uint64_t>(to, bytes.size()));
    // A match must start a line. With "AB\r\nB\r\n" and line "B", the match at 1 follows 'A' and
    // is passed over; the one at 4 follows '\n' and counts. With `to` 6 the last line is cut
    // short, so nothing matches.
    for (std::size_t at = bytes.find(whole, from); at != std::string::npos; at = bytes.find(whole, at + 1))
        if (at == 0 || bytes[at - 1] == '\n') return true;
    return false;
}

std::uint64_t HistoryFile::Size() const { return FileSize(path_).value_or(0); }

}  // namespace pallix::batch
