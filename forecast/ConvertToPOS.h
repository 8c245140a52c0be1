#pragma once
// The POS-export converter. The chain's back office drops two exports per
// restaurant and business day into the XWC input folder:
//   RawUsage_<store>_<yyyy>.<mm>.<dd>.csv     the products sold per day part
//   PeriodSales_<store>_<yyyy>.<mm>.<dd>.csv  the sales per half hour
// Each complete pair becomes one forecast file "KitchenPallix" + yymmdd + Ddd
// + ".csv" in the POS file folder. A forecast that exists already is the
// record that its pair was converted; it is never written again.
//
// Exports come as 8-bit text (ANSI code page) or as UTF-16LE with a
// byte-order mark. The converter never changes or deletes an export, and a
// forecast only appears once it is complete (written to a temporary name and
// renamed).
//
// Interactive mode (PCPallix): settings from the running program's INI,
// forecasts straight into the POS file folder, the fry rule applies. The
// forecast is 8-bit text; that of a UTF-16 export whose letters the code
// page cannot all hold (products named in another script) stays UTF-16,
// so that every name keeps its letters.
// Batch mode (CmdLinePCPallix): settings from the running program's INI
// (CmdLinePCPallix.ini; the POS folder, when it names none, from
// PCPallix.ini, where the batch builds), forecasts for the restaurant folder "R" + seven
// digits of the POS file folder, any report version on 8-bit exports,
// UTF-16 forecasts for UTF-16 exports. The batch run keeps the forecasts of
// this run in memory up to a limit (KeepConverted) and places each itself
// with the controller file built from it; a forecast beyond the limit is
// written here with a copy in the restaurant's "convert" subfolder, through
// StagedWrites (up to 4096 files per sync), the copy in place before the
// forecast, the two together or neither (a forecast never stands without
// its copy, also while the two are taken back).
//
// The pairs are taken in the order of the input folder, 256 at a time: the
// exports of such a chunk are read and its forecasts built on worker threads
// while the chunk before it is taken, pair by pair.
//
// The converter lists the pairs it did not convert and why
// (NotWrittenPairs). In batch mode the batch run tells the operator; in
// interactive mode the converter tells the manager in a message box.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pallix {

class StagedWrites;

// The largest POS export read: one restaurant's day is well under a
// megabyte.
inline constexpr std::uintmax_t kMaxExportBytes = std::uintmax_t{64} << 20;

class ConvertToPOS {
public:
    enum class Mode { Interactive, Batch };

    // The columns of a product line of a raw-usage export (8-bit text).
    struct rawProductMix {
        std::string col1, col2;
        std::string quantity;  // column 3, its digits before a '.'
        std::string col4;      // 8-bit exports: cut at a '.' too
        std::string col5;
        std::string name;      // column 6
        std::string dayPart;   // column 7
    };

    // The columns of a period-sales line (8-bit text).
    struct periodSales {
        std::string col1, time, value, col4, col5, col6, col7, col8;
    };

    explicit ConvertToPOS(Mode mode = Mode::Interactive);
    ~ConvertToPOS();
    ConvertToPOS(const ConvertToPOS&) = delete;
    ConvertToPOS& operator=(const ConvertToPOS&) = delete;

    Mode GetMode() const { return mode_; }

    // Converts every complete, not yet converted export pair of the input
    // folder. Reads the settings afresh first.
    void ConvertFiles();

    // The forecasts converted by the last ConvertFiles (batch mode: the
    // restaurant folder's file, written with its "convert" copy or kept in
    // memory for TakeConverted).
    const std::vector<std::filesystem::path>& WrittenFiles() const { return written_; }
    // The export pairs of the last ConvertFiles that were not converted
    // because they are not exports the converter reads (not text, header
    // lines missing, a report version not read; in batch mode also no
    // product line, fewer than 48 half hours, or a raw-usage export whose
    // last line has no line end), and in batch mode those whose forecast
    // could not be written (a folder or file that cannot be made) and those
    // whose partner is missing or cannot be read. The exports stay where
    // they are and are tried again by the next run. Pairs passed over for
    // other reasons (converted before, no dated name; in interactive mode no
    // partner yet) are not listed. `folderName` is empty in interactive mode.
    struct NotWritten {
        std::string exportName;  // the raw-usage export's name
        std::string folderName;  // the restaurant folder, "R%07i"
        std::string reason;
    };
    const std::vector<NotWritten>& NotWrittenPairs() const { return notWritten_; }

    // Batch mode, for a caller that builds the forecasts' controller files
    // in the same run: the forecasts of the next ConvertFiles are kept in
    // memory (up to `maxBytes` of text, the rest written as usual) instead
    // of being written with their "convert" copies. The caller writes each
    // with the file built from it, or with its copy when it is not built;
    // one that is dropped (the run ends first) leaves nothing on disk, so
    // its exports are converted again by the next run.
    struct Converted {
        std::filesystem::path forecast;     // in the restaurant folder
        std::filesystem::path convertCopy;  // in its "convert" folder
        std::string text;
    };
    void KeepConverted(std::size_t maxBytes) { keepBytes_ = maxBytes; }
    std::vector<Converted> TakeConverted() { return std::exchange(kept_, {}); }

    // Fills the folders (and, interactive, the fry rule) from the running
    // program's INI; interactive mode writes the two [FryManagement] keys back.
    void LoadSettings();
    const std::string& PosDirectory() const { return posDirectory_; }  // Windows form, 8-bit
    const std::string& XwcDirectory() const { return xwcDirectory_; }
    const std::string& FryName() const { return fryName_; }
    std::int16_t FryMultiplier() const { return fryMultiplier_; }

    // The change-over text for a weekday (0 = Sunday) from LaborCfg.txt in
    // the program's folder: "10:30AM" for the default of 630 minutes.
    std::string GetChangeOverTime(int weekday) const;

    // Line-level rules, public for the tests.
    // `wide`: the line came from a UTF-16 export (column 4 taken whole).
    static rawProductMix ParseRawUsageLine(std::string_view line, bool wide = false);
    static rawProductMix ParseRawUsageLineW(std::u16string_view line);
    static periodSales ParsePeriodSalesLine(std::string_view line);
    // Minutes after midnight of "m/d/yyyy H:MM[:SS]"; nothing when the text
    // holds no valid time of day (no blank, no ':', 24:00 or later).
    static std::optional<std::uint16_t> ParseTimeMinutes(std::string_view time);
    // The number at the start of the text plus 0.5, truncated; at least 0.
    static std::int32_t RoundQuantity(std::string_view value);
    // "HH:MMAM" below 720 minutes, "HH:MMPM" from 720 on (24-hour hours).
    static std::string ChangeOverText(int minutes);

    // The forecast file name for an export name ("RawUsage_7_2016.05.12.csv"
    // -> "KitchenPallix160512Thu.csv"), with the weekday; nothing when the
    // name carries no valid dotted date.
    struct DatedName {
        std::string forecastName;
        int weekday = 0;
    };
    static std::optional<DatedName> ForecastNameFor(std::string_view exportName);

    // Batch mode: the restaurant number between the name's first and second
    // '_' (0 without leading digits) and its folder name "R%07i".
    static std::string RestaurantFolderName(std::string_view exportName);
    // Batch mode: why the name gives no restaurant (the store number
    // between its first and second '_' does not begin with a digit); empty
    // when it does, or when the name has no '_'. Such an export is not
    // converted (it would land with restaurant 0) and stays where it is.
    static std::string NoRestaurantNumber(std::string_view exportName);

private:
    struct Pair;
    // A pair's exports read and its forecast built, before it is decided
    // in turn whether it is taken (worker threads prepare many at once).
    struct Prepared {
        bool read = false;  // both exports were read
        std::optional<std::string> text;
        std::string refusal;
    };
    Prepared Prepare(const Pair& pair) const;
    // Prepares each pair that `ready` marks, on as many threads as help.
    void PrepareAll(const std::vector<const Pair*>& pairs, std::vector<std::optional<Prepared>>& ready) const;
    // `ready`: the pair prepared already (taken from), or nullptr.
    bool ConvertFile(const Pair& pair, std::optional<Prepared>* ready);
    void TellNotConverted() const;
    // Batch mode: puts the staged forecasts in place; one that cannot be is
    // not written (listed in NotWrittenPairs).
    void CommitStaged();
    // Batch mode: whether the folder holds (or will hold) the file, by its
    // name without regard to case; the folder is listed once per run.
    bool KnownInFolder(const std::filesystem::path& file);
    void NoteInFolder(const std::filesystem::path& file);
    // Batch mode: the folders of every restaurant the exports name, made
    // (converted or not) side by side before any pair is taken, and listed.
    void MakeRestaurantFolders(const std::filesystem::path& pos, const std::vector<std::string>& exports);
    // Nothing, with the reason in `refusal`, when the pair is not converted.
    std::optional<std::string> BuildForecast(const std::string& rawBytes, const std::string& salesBytes,
                                             int weekday, const std::string& salesName,
                                             std::string& refusal) const;

    Mode mode_;
    std::string fryName_;
    std::int16_t fryMultiplier_ = 0;
    std::string posDirectory_;
    std::string xwcDirectory_;
    std::array<std::string, 7> changeOver_;  // per weekday, read at the start of a run
    std::vector<std::filesystem::path> written_;
    std::vector<NotWritten> notWritten_;
    bool stageFailed_ = false;  // the last ConvertFile could not stage its files
    std::string refusal_;       // why the last ConvertFile did not convert its pair
    std::unique_ptr<StagedWrites> staged_;  // batch mode, during ConvertFiles
    std::size_t keepBytes_ = 0;             // see KeepConverted
    std::size_t keptBytes_ = 0;
    std::vector<Converted> kept_;
    // The names of each folder looked in (upper case), by the folder's path.
    std::unordered_map<std::string, std::unordered_set<std::string>> folderNames_;
    // Batch mode: the restaurant folders made in this run.
    struct Folders {
        bool ok = false;
        std::filesystem::path restaurant, convert;
    };
    std::unordered_map<std::string, Folders> readyFolders_;  // by restaurant folder name
};

}  // namespace pallix
