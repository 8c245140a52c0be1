/*
 * Builds the monitor's settings from the ini files, derives the store's file paths from them,
 * appends to the log files and formats dates and times in the user's locale. LoadSetup fills the
 * general settings first and then calls FormStorePaths, which needs the install folder and store
 * number already in place and ends by reading the product names. At exit SaveExitSettings writes
 * back the values that LoadSetup read or capped. The formatting functions return a text beginning
 * with "Failed" instead of raising an error.
 */
#include "monitor/MonitorSetup.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/PCPallixIni.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"

namespace pallix::yrq {

namespace {

// Strips blanks only, not tabs; a string of nothing but blanks comes back empty, as b stops at e.
std::u16string TrimW(std::u16string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return std::u16string(s.substr(b, e - b));
}

std::tm TmOf(TimePoint t)
{
    return ToTm(ToLocal(t));
}

// strftime in the user's locale (LC_TIME from the environment), as UTF-16.
std::u16string LocaleTime(TimePoint t, const char* format)
{
    // This sets LC_TIME for the whole process, and the strftime below depends on it.
    if (!std::setlocale(LC_TIME, ""))
        return u"Failed calling _tsetlocale()";
    const std::tm tm = TmOf(t);
    char buf[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
#pragma GCC diagnostic pop
    // strftime returns 0 when the result does not fit the buffer, whose content must not be used
    // then.
    if (n == 0)
        return u"Failed in _tcsftime";
    return Utf8ToWide(std::string_view(buf, n));
}

}  // namespace

// Only the first "/d" counts, in either case: "/D2" gives 2, while "/debug /d2" gives 0 because no
// number follows the first match.
int LogLevelOf(const std::string& commandLine)
{
    const std::string lower = AsciiLower(commandLine);
    const auto at = lower.find("/d");
    int level = 0;
    if (at != std::string::npos && std::sscanf(lower.c_str() + at, "/d%d", &level) != 1)
        level = 0;
    return level;
}

// Hands back `current` when the ini file yields no port; LoadSetup passes 4 as that fallback.
int ReadComPort(const fs::path& pcpIni, int current)
{
    return ReadComPortText(IniFile(pcpIni), pcpallix_ini::kComPortA).value_or(current);
}

ProductNameTable ReadProductNames(const fs::path& productsFile, TimePoint now)
{
    return ReadProductNames(IniSnapshot(productsFile), now);
}

ProductNameTable ReadProductNames(const IniSnapshot& ini, TimePoint now)
{
    ProductNameTable names;
    if (!ini.Exists())
        return names;
    std::string section;
    // Walks back from now to the newest day section that has keys, today included and 45 days at
    // the most.
    for (int back = 0; back <= 45 && section.empty(); ++back) {
        const std::string day = eod::FormatLocal(now - std::chrono::hours(24) * back, "%Y.%m.%d");
        if (!ini.Keys(day).empty())
            section = day;
    }
    // With no recent day, the file's first section stands in, whatever its name; without sections
    // all names stay empty.
    if (section.empty()) {
        const auto sections = ini.Sections();
        if (sections.empty())
            return names;
        section = sections.front();
    }
    const std::u16string wsection = ToWide(section);
    for (int d = 1; d <= 2; ++d)
        for (int p = 1; p <= 24; ++p) {
            // Keys count from 1 and the table from 0: DP2P5 lands in names[1][4]. A missing key
            // leaves an empty name.
            const std::string key = "DP" + std::to_string(d) + "P" + std::to_string(p);
            names[static_cast<std::size_t>(d - 1)][static_cast<std::size_t>(p - 1)] =
                TrimW(ini.ReadStringW(wsection, ToWide(key), u""));
        }
    return names;
}

std::optional<MonitorSetup> LoadSetup(const std::string& commandLine)
{
    // Without the paths there is no set-up at all, and no folder has been created yet.
    const auto paths = eod::FindEodPaths();
    if (!paths)
        return std::nullopt;
    MonitorSetup s;
    s.paths = *paths;
    const IniFile yrq(paths->yrqIni);
    s.purgeDays = yrq_ini::ReadPurgeDays(yrq, 90);
    // The smaller value wins: 120 purge days with a MaxPurge of 60 give 60. A missing MaxPurge
    // caps at 90.
    const int maxPurge = yrq.ReadInt("Settings", "MaxPurge", 90);
    if (maxPurge < s.purgeDays)
        s.purgeDays = maxPurge;
    s.corporate = yrq_ini::ReadCorpInst(yrq);
    s.language = yrq_ini::ReadLanguage(yrq);
    s.installDir = paths->folder;
    CreateFolder(ResolveCase(s.installDir / "Charts"));
    CreateFolder(ResolveCase(s.installDir / "Data"));
    s.logLevel = LogLevelOf(commandLine);
    s.storeNumber = yrq_ini::ReadStoreNumber(yrq);
    s.liveDataPath = ResolveCase(s.installDir / "YRQLiveData.raw");
    s.pcpIniPath = paths->pcpIni;
    s.comPort = ReadComPort(s.pcpIniPath, 4);
    s.laborPath = ResolveCase(paths->pcpFolder / "LaborCfg.txt");
    s.yrqFtpPath = ResolveCase(s.installDir / "YrqFtp.ini");
    FormStorePaths(s);
    return s;
}

void FormStorePaths(MonitorSetup& s)
{
    // Only a well-formed number names files.
    const std::string store = eod::StoreForFileNames(s.storeNumber);
    // The day is taken at this call, so the log and dump names keep it until the paths are formed
    // again.
    const std::string day = eod::FormatLocal(Now(), "%Y%m%d");
    const fs::path inbox = ResolveCase(s.installDir / "Data" / "Inbox");
    s.logPath = inbox / (store + "_YRQLog_" + day + ".raw");
    s.dumpPath = inbox / (store + "_YRQDump_" + day + ".raw");
    s.dataPath = ResolveCase(s.installDir / "Data" / (store + "_Data.yrq"));
    s.productsPath = ResolveCase(s.installDir / "Data" / (store + "_Products.yrq"));
    s.productNames = ReadProductNames(s.productsPath, Now());
}

// Gives files kept under the unset store number the real one. A file already present under the new
// name wins, and the old one then stays where it is.
void MoveDefaultStoreFiles(const fs::path& dataFolder, const std::string& storeNumber)
{
    const std::string store = eod::StoreForFileNames(storeNumber);
    // Source and target would be the same file here.
    if (store == yrq_ini::kUnsetStoreNumber)
        return;
    for (const char* tail : {"_Data.yrq", "_Products.yrq"}) {
        const fs::path from = ResolveCase(dataFolder / (std::string(yrq_ini::kUnsetStoreNumber) + tail));
        const fs::path to = ResolveCase(dataFolder / (store + tail));
        if (FileExists(from) && !FileExists(to))
            MoveFile(from, to, false);
    }
}

bool SaveExitSettings(const MonitorSetup& setup)
{
    const eod::TimeZoneKeys keys = eod::CurrentTimeZoneKeys();
    IniFile yrq(setup.paths.yrqIni);
    return yrq.Edit([&](IniFile::Editor& e) {
        // LoadSetup has already applied this cap to purgeDays, so the capped number saved below
        // replaces it.
        e.DeleteKey("Settings", "MaxPurge");
        eod::WriteTimeZoneKeys(e, keys);
        e.WriteString(yrq_ini::kSettings, yrq_ini::kPurgeKey, std::to_string(setup.purgeDays));
        e.WriteString(yrq_ini::kSettings, yrq_ini::kLanguageKey, std::to_string(setup.language));
    });
}

void MonitorLog::WriteLog(std::string_view text, int channel) const
{
    // Channel 4, the live data, is written at every level; the others need a level of at least
    // their own number.
    if (level_ <= 0 && channel != 4)
        return;
    // Empty text asks for a time stamp such as "14:05:09 - "; no line break is added, so the next
    // text continues that line.
    const std::string line = text.empty() ? eod::FormatLocal(Now(), "%H:%M:%S - ") : std::string(text);
    // Stays null for an unknown channel or too low a level, and nothing is written. Channels 2 and
    // 3 share the dump file.
    const fs::path* file = nullptr;
    if (channel == 1 && level_ >= 1)
        file = &log_;
    else if (channel == 2 && level_ >= 2)
        file = &dump_;
    else if (channel == 3 && level_ >= 3)
        file = &dump_;
    else if (channel == 4)
        file = &live_;
    if (file)
        AppendToFile(*file, line);  // a file that cannot be opened loses the text
}

// Cuts from the second separator on, then puts an am/pm ending back: "10:15:30 PM" becomes
// "10:15PM", and "2:05:09 p.m." becomes "2:05p.m.".
std::string CutSeconds(const std::string& text)
{
    auto cut = [&](char sep, bool keepDot) -> std::optional<std::string> {
        const auto first = text.find(sep);
        if (first == std::string::npos)
            return std::nullopt;
        const auto second = text.find(sep, first + 1);
        // One separator means there are no seconds: "14:05" is returned whole, and the dot is not
        // tried after it.
        if (second == std::string::npos)
            return text;
        std::string out = text.substr(0, second);
        const char last = text.empty() ? '\0' : text.back();
        if ((last == 'm' || last == 'M') && text.size() >= 2)
            out += text.substr(text.size() - 2);
        else if (keepDot && last == '.' && text.size() >= 4)
            out += text.substr(text.size() - 4);
        return out;
    };
    if (auto r = cut(':', true))
        return *r;
    // Reached only when the text has no colon, as in "14.05.09", which gives "14.05".
    if (auto r = cut('.', false))
        return *r;
    return text;
}

std::u16string FormatLongDate(TimePoint t)
{
    // The long form: weekday, month name, day without padding, year.
    return LocaleTime(t, "%A, %B %-d, %Y");
}

std::u16string FormatLocaleTime(TimePoint t)
{
    return LocaleTime(t, "%X");
}

std::u16string FormatShortDate(TimePoint t)
{
    return LocaleTime(t, "%x");
}

std::u16string FormatShortTime(TimePoint t)
{
    const std::u16string full = LocaleTime(t, "%X");
    // An error text from LocaleTime is passed on uncut.
    if (full.rfind(u"Failed", 0) == 0)
        return full;
    return Utf8ToWide(CutSeconds(WideToUtf8(full)));
}

}  // namespace pallix::yrq
