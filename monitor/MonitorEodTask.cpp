#include "monitor/MonitorEodTask.h"

#include <system_error>

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/YrqIni.h"
#include "scheduler/TaskStore.h"

namespace pallix::yrq {

EodSettings LoadEodSettings(const std::filesystem::path& yrqIni, const std::filesystem::path& ftpIni,
                            const std::filesystem::path& defaultsIni)
{
    EodSettings s;
    const IniFile yrq(yrqIni);
    // An empty value keeps the default.
    s.connection = yrq_ini::ReadConnection(yrq).value_or(s.connection);
    s.eodErrorMessage = yrq_ini::ReadEodErrorMessage(yrq);
    // Names and passwords in any letters, as the dial-up uploader takes them.
    const IniFile defaults(defaultsIni);
    const IniFile ftp(ftpIni);
    s.number = ReadTextSetting(ftp, "NetTelephoneNumber", "PhoneNumber", "");
    s.user = ReadTextSetting(ftp, "NetUser", "Name", ReadTextSetting(defaults, "NetUser", "Name", ""));
    s.password = ReadTextSetting(ftp, "NetUser", "PW", ReadTextSetting(defaults, "NetUser", "PW", ""));
    return s;
}

std::string DigitsOf(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

bool SaveEodSettings(const EodSettings& s, const std::filesystem::path& yrqIni, const std::filesystem::path& ftpIni,
                     const std::filesystem::path& defaultsIni)
{
    // The dial-up values first: a connection is switched only once what it
    // needs is stored (a dial-up night without its number sends nothing).
    const std::string defaultPassword = ReadTextSetting(IniFile(defaultsIni), "NetUser", "PW", "");
    IniFile ftp(ftpIni);
    ftp.SetCreateOwnerOnly(true);
    const bool ftpOk = ftp.Edit([&](IniFile::Editor& e) {
        e.WriteString("NetTelephoneNumber", "PhoneNumber", DigitsOf(s.number));
        WriteTextSetting(e, "NetUser", "Name", s.user);
        if (s.password == defaultPassword)
            e.DeleteKey("NetUser", "PW");
        else
            WriteTextSetting(e, "NetUser", "PW", s.password);
    });
    if (!ftpOk)
        return false;  // the file stays as it was, its modes too
    // It holds a password: nobody outside the installation reads it, and
    // its users do (the task service's user uploads what the person at the
    // desk set here).
    KeepPasswordFile(ftpIni);
    return IniFile(yrqIni).Edit([&](IniFile::Editor& e) {
        e.WriteString("Settings", "Connection", std::to_string(s.connection));
        e.WriteString("Settings", "EODErrorMessage", std::to_string(s.eodErrorMessage));
    });
}

unsigned EodResultId(std::optional<TimePoint> lastRunAt, int lastExitCode, std::uint32_t lastStatus, TimePoint now)
{
    const TimePoint limit = now - std::chrono::seconds(79200);
    const bool noRun = !lastRunAt || ToLocal(*lastRunAt).year <= 1980;
    if (noRun && lastExitCode == 0 && lastStatus == 0)
        return 58039;
    if (lastStatus == kTaskRunning)
        return 0;
    if (lastStatus == kTaskDisabled)
        return 58045;
    if (lastStatus == kTaskHasNotRun || lastStatus == kTaskNotScheduled)
        return 58041;
    if (lastStatus == kTaskNoMoreRuns)
        return 58046;
    if (lastExitCode == 0 || (lastExitCode >= 24 && lastExitCode <= 26)) {
        if (!noRun && *lastRunAt >= limit && lastStatus == kTaskReady)
            return 58043;
        return 58040;
    }
    if (lastExitCode == 4 || lastExitCode == 5)
        return 58052;
    if (lastExitCode == 6)
        return 58053;
    return 58042;
}

}  // namespace pallix::yrq
