#pragma once
// The end-of-day task settings and the outcome of the task's last run, for
// the end-of-day task dialog.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Clock.h"

namespace pallix::yrq {

struct EodSettings {
    int connection = 1;       // 0 none, 1 broadband, 2 dial-up
    int eodErrorMessage = 1;  // 0/1
    // Text as UTF-8 (text settings, platform/IniFile.h).
    std::string number;       // dial-up number
    std::string user;         // dial-up user name
    std::string password;     // dial-up password
};

// YRQ.ini [Settings] Connection and EODErrorMessage; the dial-up values of
// YrqFtp.ini, with the installation's defaults (YrqFtpDefaults.ini) for a
// user name or password it does not hold.
EodSettings LoadEodSettings(const std::filesystem::path& yrqIni, const std::filesystem::path& ftpIni,
                            const std::filesystem::path& defaultsIni);
// Writes them back. Only the digits of the number are kept; a password equal
// to the installation's default is not stored (the default applies), and
// YrqFtp.ini is closed to others (its group keeps its rights). False when
// a write failed; when the dial-up values cannot be stored, YRQ.ini is left
// as it was.
bool SaveEodSettings(const EodSettings& s, const std::filesystem::path& yrqIni, const std::filesystem::path& ftpIni,
                     const std::filesystem::path& defaultsIni);
std::string DigitsOf(const std::string& text);

// The text of the last run: a string id, 0 to leave the text as it is.
unsigned EodResultId(std::optional<TimePoint> lastRunAt, int lastExitCode, std::uint32_t lastStatus, TimePoint now);

}  // namespace pallix::yrq
