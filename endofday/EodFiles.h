#pragma once
// The collector's folders, settings and files: the log and dump writer, the
// error-buffer records as they go into the data files, the product files,
// the labour copy and the purge of old dated files.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/IniFile.h"

namespace pallix::eod {

namespace fs = std::filesystem;

inline constexpr int kProducts = 48;
using ProductNames = std::array<std::string, kProducts>;

// Where the collector lives and what it reads.
struct EodPaths {
    fs::path folder;     // the collector's folder
    fs::path yrqIni;     // its settings file
    fs::path pcpFolder;  // the main program's folder ("POSInterface" beside it)
    fs::path pcpIni;
    fs::path dataFolder() const;
    fs::path inbox() const;   // the outbox, Data/Inbox
    fs::path charts() const;
};

// Finds the folder and YRQ.ini (creating an empty one). Nothing when the
// fall-back through QMK.ini is needed and the Windows folder is missing.
std::optional<EodPaths> FindEodPaths();

// The outbox holds at least one entry.
bool OutboxPending(const fs::path& inbox);

// The store number as it may appear in file names: "R" and seven digits.
bool IsValidStore(std::string_view store);
// `store` when valid, else "R0000000".
std::string StoreForFileNames(std::string_view store);

// A run between midnight and 05:00 belongs to the day before.
TimePoint BusinessTime(TimePoint t);
std::string FormatLocal(TimePoint t, const char* format);  // strftime on local time

// File names of one run, fixed when the run begins at `t0`.
struct RunFiles {
    fs::path log, dump, rawData, rawProducts, collectedData, collectedProducts;
};
RunFiles MakeRunFiles(const EodPaths& paths, const std::string& store, TimePoint t0);

// Log (channel 1) and dump (channels 2 and 3) lines. Level 0 writes
// nothing, 1 the log, 2 adds channel 2, 3 adds channel 3. An empty text
// writes the local time as "%H:%M:%S - ". The lines of a run are held until
// the run puts them in the outbox: each file takes them at its end whole or
// not at all (written under a temporary name, checked, synced and renamed),
// so the uploader never finds a file cut by a full disk.
class EodLog {
public:
    EodLog() = default;
    EodLog(fs::path log, fs::path dump, int level) : log_(std::move(log)), dump_(std::move(dump)), level_(level) {}
    void Write(std::string_view text, int channel);
    // The usual pair: the time stamp, then the text.
    void Stamped(std::string_view text, int channel);
    int Level() const { return level_; }
    // Puts the lines held for the dump file, or the log file, at its end.
    // False when the file could not take them: it stays as it was and the
    // lines are dropped. Lines written later are held for the next call.
    bool PlaceDump() { return Place(dump_, dumpText_); }
    bool PlaceLog() { return Place(log_, logText_); }

private:
    static bool Place(const fs::path& file, std::string& text);

    fs::path log_, dump_;
    int level_ = 3;
    std::string logText_, dumpText_;
};

// The records of one controller as they go into both data files: a date
// record made up for the first record when that is not a date record, then
// every record, each followed by "\n". `dateRecords` counts the distinct
// date records (codes 10 and 11).
std::string DataRecordsText(const std::vector<std::string>& records, char open, TimePoint now,
                            int& dateRecords);

// One controller's records written into the collected data file and the
// run's raw data file so that each file holds whole records only (every
// file is replaced whole through a temporary file) and a run that reads
// again records an earlier run wrote but could not clear writes none of
// them twice. Until the controller confirms the clear, a hidden note beside
// the collected file (`uncleared`) keeps what went into which file; the next
// run that reads the same records first takes them back out of an older
// raw file still waiting in the outbox, and adds to the collected file only
// what it does not hold yet.
struct DataBlockFiles {
    fs::path collected;
    fs::path raw;
    std::string rawHeader;  // the first line of a new raw file
    fs::path uncleared;
};
// The note of the controller on COM port `port`.
fs::path UnclearedNote(const fs::path& collected, int port);
// False when a file could not be written (then the controller keeps the
// records). `rawExisted` tells whether the raw file was there before.
bool WriteDataBlock(const DataBlockFiles& files, const std::vector<std::string>& records, char open,
                    TimePoint now, int& dateRecords, bool& rawExisted);
// The controller cleared its buffer: the records are only in the files now.
void ForgetUncleared(const fs::path& uncleared);

// The code page of product names for the monitor's language index: the
// two-byte languages' own, otherwise the installation's ANSI code page.
int ProductCodePage(int language);
// The six name bytes of a controller reply as stored text in that code page.
std::string NameFromController(std::string_view bytes, int language);
// Control characters removed (they would break the INI line).
std::u16string StripControls(std::u16string_view text);

// Writes this run's names into the collected (all days) and raw (this run)
// product files, both UTF-16 INI files with a byte-order mark. Returns the
// files that could not be written (none when all went well); a raw file
// that could not be written whole is not left in the outbox.
std::vector<fs::path> WriteProductFiles(const fs::path& collected, const fs::path& raw, const ProductNames& names,
                                        int language, TimePoint now);

// The labour copy: LaborCfg.txt without dated sections older than 16 days,
// with [Timezone]. False with the system's text when the copy failed.
bool CopyLabourFile(const fs::path& source, const fs::path& copy, TimePoint now, std::string& error);
// The [Timezone] keys of this machine's zone: Offset, Bias, StandardBias,
// DaylightBias and DST, as written by the collector and the monitor.
struct TimeZoneKeys {
    long offset = 0, bias = 0, standardBias = 0, daylightBias = 0;
    int dst = 0;
};
TimeZoneKeys CurrentTimeZoneKeys();
// Writes them as "%d" through `edit`, section [Timezone].
void WriteTimeZoneKeys(IniFile::Editor& edit, const TimeZoneKeys& keys);
// Writes the [Timezone] section into `ini`.
void WriteTimeZoneSection(const fs::path& ini);

// Deletes dated files older than `purgeDays` from Data and Charts.
void PurgeOldFiles(const EodPaths& paths, const std::string& store, int purgeDays, TimePoint now);

}  // namespace pallix::eod
