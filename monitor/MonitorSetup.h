#pragma once
// The monitor's set-up: its folder and YRQ.ini (found as the collector
// finds them), the settings it reads at creation, the file names it
// writes, the product names of the latest products-file section, the log
// writer and the settings written back at exit.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "endofday/EodFiles.h"
#include "platform/IniFile.h"

namespace pallix::yrq {

namespace fs = std::filesystem;

using ProductNameTable = std::array<std::array<std::u16string, 24>, 2>;  // [day part - 1][product]

struct MonitorSetup {
    eod::EodPaths paths;  // folder, YRQ.ini, the main program's folder and settings
    fs::path installDir;
    std::string storeNumber = "R0000000";
    int purgeDays = 90;
    int corporate = 0;
    int logLevel = 0;
    int language = 0;  // [Settings] Language as read
    int comPort = 4;
    fs::path logPath, dumpPath, liveDataPath, dataPath, productsPath, laborPath, pcpIniPath, yrqFtpPath;
    ProductNameTable productNames;
};

// Creation of the view: reads the settings, makes Charts and Data, forms
// the file names and reads the product names. Nothing when YRQ.ini cannot
// be located (the caller shows 58035 and ends with 2).
std::optional<MonitorSetup> LoadSetup(const std::string& commandLine);

// The files named with the store number (log, dump, data, products) and the
// product names of the products file, for `storeNumber` as it stands.
void FormStorePaths(MonitorSetup& setup);

// "/d" + digit after lower-casing; 0 without it.
int LogLevelOf(const std::string& commandLine);
// PCPallix.ini [Communication Port] Port, when it yields text; else `current`.
int ReadComPort(const fs::path& pcpIni, int current);
// The names of the products file's section of today, else of the latest
// earlier day up to 45 days back, else of its first section.
ProductNameTable ReadProductNames(const fs::path& productsFile, TimePoint now);
// The same from a products file read once (for many days).
ProductNameTable ReadProductNames(const IniSnapshot& products, TimePoint now);

// Files named with "R0000000" go to the store's names when those do not
// exist yet.
void MoveDefaultStoreFiles(const fs::path& dataFolder, const std::string& storeNumber);

// At exit: [Timezone], [Settings] Purge and Language, MaxPurge removed; one
// replace of YRQ.ini.
bool SaveExitSettings(const MonitorSetup& setup);

// The log writer. Channel 1: the log (level 1 and up); 2: the dump (level
// 2 and up); 3: the detailed dump (level 3); 4: the live-data file (always).
// An empty text writes the time prefix "%H:%M:%S - ".
class MonitorLog {
public:
    MonitorLog() = default;
    explicit MonitorLog(const MonitorSetup& setup)
        : log_(setup.logPath), dump_(setup.dumpPath), live_(setup.liveDataPath), level_(setup.logLevel)
    {
    }
    void WriteLog(std::string_view text, int channel) const;
    int Level() const { return level_; }

private:
    fs::path log_, dump_, live_;
    int level_ = 0;
};

// Dates and times in the user's locale: "%#x" (the long date), and "%X"
// with the seconds cut.
std::u16string FormatLongDate(TimePoint t);
std::u16string FormatShortTime(TimePoint t);
// The locale's time with seconds ("%X").
std::u16string FormatLocaleTime(TimePoint t);
// The locale's short date ("%x").
std::u16string FormatShortDate(TimePoint t);
// The seconds cut from a formatted time text.
std::string CutSeconds(const std::string& timeText);

}  // namespace pallix::yrq
