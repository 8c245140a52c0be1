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

// The outbox holds at least one entry other than the temporary files of
// writes (FindFiles leaves them out, as do the uploaders).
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

// The note a run keeps in Data while it runs: what kind of run it is, when
// it began, and the dump lines written so far, kept on the disk as the run
// goes. A run that ends removes its note, so a note left behind is that of
// a run cut short (a power cut, a kill); the next run places the dump lines
// it holds into their dump file and says in its log that the run did not
// end.
class RunNote {
public:
    RunNote() = default;
    // The note of this process in `dataFolder`; nothing is written yet.
    explicit RunNote(const fs::path& dataFolder);
    // Writes the note's head (synced): the run's kind, its start as
    // "%m.%d.%Y, %H:%M:%S" and the name of its dump file in the outbox.
    // False when it could not be written.
    bool Begin(std::string_view kind, std::string_view started, const std::string& dumpName);
    // Adds dump lines; with `sync` they, and those added before, are on
    // the disk when it returns. Nothing without a note.
    void AddDump(std::string_view text, bool sync);
    // Puts `text`, the dump lines added, at the end of `dump` so that a run
    // cut at any point has them there once; the note then keeps only its
    // head. False when they could not be placed. Without a note: as
    // EodLog::PlaceAtEnd.
    bool PlaceDump(const fs::path& dump, const std::string& text);
    // The run ended.
    void End();

private:
    fs::path path_;
    std::string kind_, started_;
    bool begun_ = false;
    bool unsynced_ = false;  // lines added since the last sync
};

// A run that did not end, as its note tells.
struct CutRun {
    std::string kind;     // "End-of-Day" or "Clear Only"
    std::string started;  // "%m.%d.%Y, %H:%M:%S"
    fs::path dump;        // where its dump lines went (empty: none were left)
    bool dumpPlaced = true;  // false: they could not be written; the note stays
};
// Takes the notes of runs that did not end from `dataFolder`, earliest
// first, before this run writes its own: each note's dump lines go to the
// end of their dump file in `inbox` once (lines already there are not added
// again) and the note is removed; a note whose lines could not be written
// stays for the next run.
std::vector<CutRun> TakeCutRuns(const fs::path& dataFolder, const fs::path& inbox);

// Log (channel 1) and dump (channels 2 and 3) lines. Level 0 writes
// nothing, 1 the log, 2 adds channel 2, 3 adds channel 3. An empty text
// writes the local time as "%H:%M:%S - ". Each whole line of the log goes
// to the log file as it is written, so a run cut short leaves its log up to
// its last line; the file is replaced whole each time (written under a
// temporary name, checked, synced and renamed), so the uploader never finds
// a file cut by a full disk. The dump lines are held until the run puts
// them in the outbox at its end, whole or not at all; meanwhile each whole
// line goes to the run's note as it is written, on the disk before the
// next request (channel 3) or log line.
class EodLog {
public:
    EodLog() = default;
    EodLog(fs::path log, fs::path dump, int level, RunNote* note = nullptr)
        : log_(std::move(log)), dump_(std::move(dump)), level_(level), note_(note) {}
    void Write(std::string_view text, int channel);
    // The usual pair: the time stamp, then the text.
    void Stamped(std::string_view text, int channel);
    int Level() const { return level_; }
    // A line written after the first whole line of the log (the run's start
    // line); at once when that is written already.
    void AfterFirstLine(std::string text);
    // Puts the lines held for the dump file, or the log file, at its end.
    // False when the file could not take them: it stays as it was. The
    // dump's lines are then dropped; the log's are held for the next try.
    bool PlaceDump();
    bool PlaceLog();

    // Puts `text` at the end of `file` (an earlier run's lines of the same
    // day, not sent yet, stay before it), replacing it whole.
    static bool PlaceAtEnd(const fs::path& file, const std::string& text);

private:
    // The dump lines not in the note yet go there.
    void NoteDump(bool sync);

    fs::path log_, dump_;
    int level_ = 3;
    RunNote* note_ = nullptr;
    std::string logText_, dumpText_;
    std::size_t dumpNoted_ = 0;  // of dumpText_, in the note
    bool logStarted_ = false;    // a whole line went to the log
    std::string afterFirstLine_;
};

// The records of one controller as they go into both data files: a date
// record made up for the first record when that is not a date record, then
// every record, each followed by "\n". `dateRecords` counts the distinct
// date records (codes 10 and 11).
std::string DataRecordsText(const std::vector<std::string>& records, char open, TimePoint now,
                            int& dateRecords);

// One controller's records written into the collected data file and, once
// the controller confirms the clear, the run's raw data file in the outbox,
// so that each file holds whole records only (every file is replaced whole
// through a temporary file) and every record reaches the server once, also
// when a run is cut short or the controller keeps records a run could not
// clear. Until the clear is confirmed, a hidden note beside the collected
// file (`uncleared`) keeps what went into the collected file, and the
// records for the raw file wait beside it. The next run that reads the same
// records again adds to the collected file only what it does not hold yet
// and takes the waiting records into its own raw file; a run that finds the
// controller without them puts them into their raw file.
//
// A note is named after the COM port its records were read on, but is
// matched against what any controller returns, whatever its port: the
// controller may have moved to another port (a new setting, the cable
// moved) between the runs.
struct DataBlockFiles {
    fs::path collected;
    fs::path raw;
    std::string rawHeader;  // the first line of a new raw file
    fs::path uncleared;     // the note of the port read now
    // No controller is read after this one in the run: the records of
    // other ports' notes that it did not return either go to the server
    // now (no controller of the run kept them).
    bool lastController = false;
};
// Records an earlier run held back until a clear it did not see confirmed.
struct HeldBlock {
    int records = 0;  // the records read (a date record made up for them not counted)
    int port = 0;     // the COM port they were read on
    fs::path raw;     // the raw file they go (went) to
};
// What the data writer did with held records, for the night's log.
struct DataBlockReport {
    std::vector<HeldBlock> placed;     // not read again: placed in their raw file now
    std::optional<HeldBlock> readAgain; // read again: they go with this run's records
};
// The note of the controller on COM port `port`.
fs::path UnclearedNote(const fs::path& collected, int port);
// False when a file could not be written (then the controller keeps the
// records). `rawExisted` tells whether the raw file was there before.
bool WriteDataBlock(const DataBlockFiles& files, const std::vector<std::string>& records, char open,
                    TimePoint now, int& dateRecords, bool& rawExisted, DataBlockReport* report = nullptr);
// The controller cleared its buffer: the records waiting for the raw file
// go there, and the note goes. False when they could not be put there (the
// note stays; the next run puts them there).
bool PlaceUnclearedData(const fs::path& uncleared);
// The records a note holds back, as the log names them; nothing when
// `uncleared` holds none.
std::optional<HeldBlock> HeldBlockOf(const fs::path& uncleared);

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
