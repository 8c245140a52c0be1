#pragma once
// The one in-memory copy of the day's plan: two product lists of 24 slots
// (day part 1; day parts 2 and 3 together), the 48 half-hour slots of the
// business day, the PHU assignments of the three day parts, the ignore list,
// the lines of the last forecast file read, the change-over time and the
// working folders and flags of the settings file.
//
// The "Names and Mix" page owns the view of this model; every other part of
// the program reads and changes the plan through the accessors below, on the
// one instance returned by Forecast(). Indexes outside their ranges (0..23
// products, 0..47 half hours, 0..71 PHU slots, 0..999 ignore entries) never
// touch storage: reads give an empty value, writes are dropped.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

class ForecastView;

// One product slot of a product list.
struct ProductSlot {
    std::u16string PosName;
    std::u16string PallixName;
    std::int16_t TotalPatties = 0;
    std::int16_t PattiesPerDollar = 0;
    std::int16_t MinPerPan = 0;
    std::int16_t MaxPerPan = 0;
    std::int16_t HoldTime = 0;
    std::int16_t CookTime = 0;
    std::int16_t PansProgrammed = 0;
    std::int16_t PansProgrammedDayPart3 = 0;
    std::int16_t Temperature = 0;
    std::int16_t LowerTemperature = 0;
    std::int16_t Phase1Percent = 0;
    std::int16_t Phase2Percent = 0;
    std::int16_t Phase3Percent = 0;
    std::int16_t IdlePercent = 0;
    std::int16_t Phase1Time = 0;
    std::int16_t Phase2Time = 0;
    std::int16_t TurboLid = 0;
    std::u16string CrossOver;       // "X" or empty
    std::u16string KestrinDisplay;  // "B" or empty
    std::u16string WarmerType;      // "Duke/PC PHU", "Duke IRHS", "Merco", "PC Dual Temp"
};

struct HalfHourSlot {
    std::u16string Label;
    std::int16_t Sales = 0;  // already divided by the currency's sales divisor
};

struct IgnoreEntry {
    std::u16string PosName;
    std::u16string PallixName;
    std::uint8_t InUse = 0;
    std::int16_t DayPart = 0;  // 0 day-part-1 list, 1 day-part-2/3 list, -1 emptied
};

// One line of a forecast file: eight text fields ("-1" = not given).
using PosLine = std::array<std::u16string, 8>;

// Verdict of the check before a forecast file is read.
enum class PosFileCheck {
    Accepted,
    RejectedProductData,  // message 400
    RejectedSalesLevel,   // message 401
    RejectedOther,        // no text of its own
    Missing,              // the file does not exist or cannot be opened
    NoMarkers,            // "Day Part 1", "Day Part 2" or "Change Over time" missing
};

// Something wrong that reading a forecast file or taking its half-hour
// sales met, in the order met. The reader only records it; the caller shows
// each with ShowPosFileProblems, a standard box with OK.
struct PosFileProblem {
    enum class Kind {
        CannotOpen,            // `path` does not exist or cannot be read ("File Open Error")
        BadProductName,        // a product line of fewer than seven fields at `line`
        BadSalesLevel,         // a half-hour line of more than two fields at `line`
        QuantitiesClamped,     // `count` quantities, the first at `line`, read as the nearest limit
        TooManyEntries,        // `path` holds more entries than the table; the rest was not read
        BadHalfHourValue,      // a half-hour sales value that is no whole number; no more were taken
        HalfHourAboveMaximum,  // a half-hour sales value above 9999, taken as 9999; `limit` the currency's
    };
    Kind kind = Kind::CannotOpen;
    std::filesystem::path path;
    int line = 0;  // 1-based
    int count = 0;
    long limit = 0;
};
using PosFileProblems = std::vector<PosFileProblem>;

// The standard box that tells a problem: text, caption and flags.
struct PosFileProblemBox {
    std::u16string text;
    std::u16string caption;
    int flags = 0;
};
PosFileProblemBox BoxOf(const PosFileProblem& problem);
// One box after the other, in the order the problems were met.
void ShowPosFileProblems(const PosFileProblems& problems);

class ForecastModel {
public:
    static constexpr int kProducts = 24;
    static constexpr int kHalfHours = 48;
    static constexpr int kPhuSlots = 72;
    static constexpr int kIgnoreEntries = 1000;
    static constexpr int kMaxIgnoreCount = 999;
    static constexpr int kPosLines = 2000;
    static constexpr int kEmptyPhu = 24;

    ForecastModel();

    // --- product slots -------------------------------------------------
    // Day part 1 works on the first list, day part 2 on the list that day
    // parts 2 and 3 share.
#define PALLIX_PRODUCT_ACCESSORS(Name, Field, Type)                                      \
    Type Get##Name##DayPart1(std::int16_t i) const { return Slot1(i).Field; }            \
    void Set##Name##DayPart1(std::int16_t i, Type v) { MutSlot1(i).Field = std::move(v); } \
    Type Get##Name##DayPart2(std::int16_t i) const { return Slot2(i).Field; }            \
    void Set##Name##DayPart2(std::int16_t i, Type v) { MutSlot2(i).Field = std::move(v); }
    PALLIX_PRODUCT_ACCESSORS(PosName, PosName, std::u16string)
    PALLIX_PRODUCT_ACCESSORS(PallixName, PallixName, std::u16string)
    PALLIX_PRODUCT_ACCESSORS(TotalPatties, TotalPatties, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(PattiesPerDollar, PattiesPerDollar, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(MinPerPan, MinPerPan, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(MaxPerPan, MaxPerPan, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(HoldTime, HoldTime, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(CookTime, CookTime, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(PansProgrammed, PansProgrammed, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(Temperature, Temperature, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(LowerTemperature, LowerTemperature, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(Phase1Percent, Phase1Percent, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(Phase2Percent, Phase2Percent, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(Phase3Percent, Phase3Percent, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(IdlePercent, IdlePercent, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(Phase1Time, Phase1Time, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(Phase2Time, Phase2Time, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(TurboLid, TurboLid, std::int16_t)
    PALLIX_PRODUCT_ACCESSORS(CrossOver, CrossOver, std::u16string)
    PALLIX_PRODUCT_ACCESSORS(KestrinMark, KestrinDisplay, std::u16string)
#undef PALLIX_PRODUCT_ACCESSORS
    std::int16_t GetPansProgrammedDayPart3(std::int16_t i) const { return Slot2(i).PansProgrammedDayPart3; }
    void SetPansProgrammedDayPart3(std::int16_t i, std::int16_t v) { MutSlot2(i).PansProgrammedDayPart3 = v; }
    // Warmer type names as 8-bit text (ANSI code page).
    std::string GetWarmerTypeDayPart1(std::int16_t i) const;
    void SetWarmerTypeDayPart1(std::int16_t i, std::string_view name);
    std::string GetWarmerTypeDayPart2(std::int16_t i) const;
    void SetWarmerTypeDayPart2(std::int16_t i, std::string_view name);

    // Whole slots, for code that copies products between lists.
    const ProductSlot& ProductDayPart1(std::int16_t i) const { return Slot1(i); }
    const ProductSlot& ProductDayPart2(std::int16_t i) const { return Slot2(i); }
    void SetProductDayPart1(std::int16_t i, const ProductSlot& p) { MutSlot1(i) = p; }
    void SetProductDayPart2(std::int16_t i, const ProductSlot& p) { MutSlot2(i) = p; }

    // Every slot without a Pallix name gets zero settings and the default
    // warmer type; names and marks stay.
    void ClearUnnamedProducts();

    // --- half hours ----------------------------------------------------
    std::u16string GetHalfHourLabel(std::int16_t slot) const;
    void SetHalfHourLabel(std::int16_t slot, std::u16string label);
    std::int16_t GetHalfHourSales(std::int16_t slot) const;
    void SetHalfHourSales(std::int16_t slot, std::int16_t value);
    std::int16_t GetHalfHourCount() const { return halfHourCount_; }
    void SetHalfHourCount(std::int16_t n) { halfHourCount_ = n; }
    // The 48 labels in the main window's time format, from 05:00.
    void FillHalfHourLabels();
    void FillHalfHourLabels(bool twelveHour);

    // --- change-over time ------------------------------------------------
    void SetChangeOverTime(std::u16string text) { changeOverTime_ = std::move(text); }
    // Today's change-over time: the schedule's time of today's weekday when
    // its day-part change is switched on, else the stored text.
    std::u16string GetChangeOverTime() const;
    const std::u16string& StoredChangeOverTime() const { return changeOverTime_; }
    void SetDefaultChangeOverTime();
    // Minutes after midnight as "hh:mm AM"/"hh:mm PM" (always 12-hour).
    static std::u16string MinutesToText(std::int16_t minutes);

    // --- PHU slots -------------------------------------------------------
    std::int16_t GetPhuSlotDayPart1(std::int16_t slot) { return GetPhu(0, slot); }
    std::int16_t GetPhuSlotDayPart2(std::int16_t slot) { return GetPhu(1, slot); }
    std::int16_t GetPhuSlotDayPart3(std::int16_t slot) { return GetPhu(2, slot); }
    void SetPhuSlotDayPart1(std::int16_t slot, int value) { SetPhu(0, slot, value); }
    void SetPhuSlotDayPart2(std::int16_t slot, int value) { SetPhu(1, slot, value); }
    void SetPhuSlotDayPart3(std::int16_t slot, int value) { SetPhu(2, slot, value); }
    // dayPart 0..2.
    std::int16_t GetPhu(int dayPart, std::int16_t slot);
    void SetPhu(int dayPart, std::int16_t slot, int value);
    void ClearPhuSlots();

    // --- ignore list -------------------------------------------------------
    std::u16string GetIgnoreName(std::int16_t e) const { return Ign(e).PosName; }
    void SetIgnoreName(std::int16_t e, std::u16string v) { MutIgn(e).PosName = std::move(v); }
    std::u16string GetIgnorePallixName(std::int16_t e) const { return Ign(e).PallixName; }
    void SetIgnorePallixName(std::int16_t e, std::u16string v) { MutIgn(e).PallixName = std::move(v); }
    std::uint8_t GetIgnoreInUse(std::int16_t e) const { return Ign(e).InUse; }
    void SetIgnoreInUse(std::int16_t e, std::uint8_t v) { MutIgn(e).InUse = v; }
    std::int16_t GetIgnoreDayPart(std::int16_t e) const { return Ign(e).DayPart; }
    void SetIgnoreDayPart(std::int16_t e, std::int16_t v) { MutIgn(e).DayPart = v; }
    std::uint16_t GetIgnoreCount() const { return ignoreCount_; }
    // Kept within 0..999.
    void SetIgnoreCount(int n);
    // The menus' "Erase/Edit Ignore File" are enabled while this is true.
    bool HasIgnoreEntries() const { return ignoreCount_ > 0; }
    void ClearIgnoreEntries();
    void EraseIgnoreList();

    // --- forecast lines of the last file read ----------------------------
    const PosLine& GetPosLine(int index) const;
    std::int16_t GetPosLineCount() const { return posLineCount_; }
    std::int16_t GetDayPart1Line() const { return dayPart1Line_; }
    std::int16_t GetDayPart2Line() const { return dayPart2Line_; }
    std::int16_t GetChangeOverLine() const { return changeOverLine_; }
    std::int16_t GetPosProductLinesDayPart1() const { return posProductLines1_; }
    std::int16_t GetPosProductLinesDayPart2() const { return posProductLines2_; }
    std::int16_t GetPosProductCountDayPart1() const { return posProductCount1_; }
    std::int16_t GetPosProductCountDayPart2() const { return posProductCount2_; }
    void ClearPosLines();

    // --- resolution state (used by the product resolution) ---------------
    std::uint16_t GetCurrentPosLine() const { return currentPosLine_; }
    void SetCurrentPosLine(std::uint16_t v) { currentPosLine_ = v; }
    void SetResolvingPosFile(std::uint8_t v) { resolvingPosFile_ = v; }
    bool IsResolvingPosFile() const { return resolvingPosFile_ != 0; }
    bool IsForecastRecalled() const { return forecastRecalled_ != 0; }
    const std::filesystem::path& GetLastPosFile() const { return lastPosFile_; }

    // --- settings held by the model ---------------------------------------
    // Folder texts are 8-bit Windows paths as the settings file holds them.
    const std::string& GetPosFileDirectory() const { return posFileDirectory_; }
    void SetPosFileDirectory(std::string v) { posFileDirectory_ = std::move(v); }
    std::uint8_t GetPosFilePurge() const { return posFilePurge_; }
    void SetPosFilePurge(std::uint8_t v) { posFilePurge_ = v; }
    bool IsCorporateInstallation() const { return corporateInstallation_ != 0; }
    void SetCorporateInstallation(std::uint8_t v) { corporateInstallation_ = v; }
    const std::string& GetWorkingDirectory() const { return workingDirectory_; }
    void SetWorkingDirectory(std::string v) { workingDirectory_ = std::move(v); }
    const std::string& GetWindowsSystemDirectory() const { return windowsSystemDirectory_; }
    void SetWindowsSystemDirectory(std::string v) { windowsSystemDirectory_ = std::move(v); }
    const std::string& GetWindowsDirectoryPath() const { return windowsDirectory_; }
    void SetWindowsDirectoryPath(std::string v) { windowsDirectory_ = std::move(v); }
    // The POS file folder as a Linux path.
    std::filesystem::path PosFolder() const;

    // --- the page ----------------------------------------------------------
    // The page registers itself to hear of loads and recalls (nullptr: none).
    void SetView(ForecastView* view) { view_ = view; }
    ForecastView* View() const { return view_; }

    // --- controller format file KPFormat.txt (KPFormat.cpp) ---------------
    // LoadKPFormat, then ClearIgnoreEntries and LoadIgnoreFile.
    void LoadDataFiles();
    void LoadKPFormat();
    // Writes KPFormat.txt (the old one kept as KPFormat.bak); false, after a
    // box, when the file could not be written.
    bool SaveKPFormat();
    // One line of the reader (as text: the file is 8-bit in the code page,
    // or UTF-16 with a byte-order mark when that cannot hold its names);
    // true when the line is a section header met at the wrong place (the
    // file is rejected).
    bool ParseKPFormatLine(std::u16string_view line);
    bool ParseProductLineDayPart1(std::u16string_view line, std::int16_t slot);
    bool ParseProductLineDayPart2(std::u16string_view line, std::int16_t slot);
    bool ParseHalfHourLine(std::u16string_view line, int lineNumber);
    bool ParsePhuLine(std::u16string_view line, int lineNumber);
    bool ParseWarmerTypeLine(std::u16string_view line);
    // The whole file as it would be written: its text, and its bytes (8-bit
    // in the code page while that holds every letter, else UTF-16LE with a
    // byte-order mark).
    std::u16string FormatKPFormatText() const;
    std::string FormatKPFormat() const;

    // --- ignore file Ignore.txt (IgnoreFile.cpp) ---------------------------
    // Written 8-bit in the code page while that holds every name, else
    // UTF-16LE with a byte-order mark; read in either form.
    void LoadIgnoreFile();
    bool SaveIgnoreFile();
    // The whole file as it would be written.
    std::string FormatIgnoreFile() const;

    // --- forecast files (ForecastFile.cpp) ---------------------------------
    PosFileCheck ValidatePosFile(const std::filesystem::path& path);
    PosFileCheck GetLastCheck() const { return lastCheck_; }
    // Reads a forecast into the entry table; false when the file cannot be
    // read. The first form adds what was wrong to `problems` and shows
    // nothing; the second shows it.
    bool ReadPosFile(const std::filesystem::path& path, PosFileProblems& problems);
    bool ReadPosFile(const std::filesystem::path& path);
    // The half-hour lines of the entry table -> the half-hour sales.
    void TakeHalfHourSales(PosFileProblems& problems);
    void TakeHalfHourSales();
    // Checks, reads and hands over a forecast; true when it was read.
    bool RecallPosFile(const std::filesystem::path& path);
    // Save As: `name` is relative to the POS file folder, without extension
    // ("Special Days\KP_Holiday161225Sun"). True when the file was written.
    bool WritePosFile(std::string name);
    // The whole forecast file as Save As writes it.
    std::string FormatPosFile() const;
    void SaveLastFileLoaded(const std::string& path);
    void PurgeOldBackups();

private:
    const ProductSlot& Slot1(std::int16_t i) const;
    const ProductSlot& Slot2(std::int16_t i) const;
    ProductSlot& MutSlot1(std::int16_t i);
    ProductSlot& MutSlot2(std::int16_t i);
    const IgnoreEntry& Ign(std::int16_t e) const;
    IgnoreEntry& MutIgn(std::int16_t e);
    bool ParseProductLine(std::u16string_view line, ProductSlot& slot, bool firstList);
    bool ReadKPFormatFile(const std::filesystem::path& path, bool& rejected);
    void TakeKPFormatDefaults();

    std::array<ProductSlot, kProducts> products1_{};
    std::array<ProductSlot, kProducts> products2_{};
    std::array<HalfHourSlot, kHalfHours> halfHours_{};
    std::array<std::array<std::int16_t, kPhuSlots>, 3> phu_{};
    std::array<int, 3> phuValueCount_{};
    std::vector<IgnoreEntry> ignore_;
    std::uint16_t ignoreCount_ = 0;
    std::vector<PosLine> posLines_;
    std::int16_t posLineCount_ = 0;
    std::int16_t dayPart1Line_ = 0, dayPart2Line_ = 0, changeOverLine_ = 0;
    std::int16_t posProductLines1_ = 0, posProductLines2_ = 0;
    std::int16_t posProductCount1_ = 0, posProductCount2_ = 0;
    std::int16_t halfHourCount_ = 0;
    std::u16string changeOverTime_;
    int formatLineNumber_ = 0;
    PosFileCheck lastCheck_ = PosFileCheck::Accepted;
    std::filesystem::path lastPosFile_;
    std::uint16_t currentPosLine_ = 0;
    std::uint8_t resolvingPosFile_ = 0;
    std::uint8_t forecastRecalled_ = 0;
    std::string workingDirectory_, windowsSystemDirectory_, windowsDirectory_, posFileDirectory_;
    std::uint8_t posFilePurge_ = 0;
    std::uint8_t corporateInstallation_ = 0;
    ForecastView* view_ = nullptr;
    mutable ProductSlot scratchProduct_{};
    mutable IgnoreEntry scratchIgnore_{};
    friend struct PosFileReader;
};

// What the model tells the page. Every hook does nothing by default.
class ForecastView {
public:
    virtual ~ForecastView() = default;
    // The main window shows the "Names and Mix" page.
    virtual void ShowNamesAndMix() {}
    // A forecast read and found sound is about to be taken: the day-part-1
    // grid is shown.
    virtual void RecallStarted() {}
    // The forecast was read: present its products for resolution.
    virtual void ResolveProducts() {}
    // The forecast could not be read: resolution box hidden, CLEAR enabled.
    virtual void RecallFailed() {}
    // Give the main window the focus.
    virtual void FocusMainWindow() {}
};

// The one model of the program. ResetForecast gives a fresh model (tests).
ForecastModel& Forecast();
void ResetForecast();

}  // namespace pallix
