#pragma once
// The manager's schedule: store hours and day-part change of each weekday,
// the 21 days around the day of the program's start (index 7 = that day)
// with up to six manager rows each, and the list of manager names; and the
// labour file LaborCfg.txt that keeps them. The schedule page, the store
// hours and manager names dialogs, the plan send and the forecast model all
// work on the one instance returned by Schedule().

#include "platform/IniFile.h"
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pallix {


struct StoreHoursDay {
    std::int16_t OpenTime = 360;       // minutes after midnight
    std::int16_t CloseTime = 1440;     // 1440 = midnight; below OpenTime = after midnight
    std::int32_t StoreClosed = 0;      // 1 = closed all day
    std::int16_t DPChangeTime = 630;   // day part 1 -> 2
    std::int32_t DPChangeChecked = 0;  // 1 = DPChangeTime is the forecast's change-over
};

class MgrScheduleModel {
public:
    static constexpr int kDays = 21;
    static constexpr int kToday = 7;
    static constexpr int kRows = 6;
    static constexpr int kNames = 20;
    static constexpr std::int16_t kEmptyCell = -100;

    // One manager row. Texts are 8-bit (ANSI code page), as the file holds them.
    struct m_DS1 {
        std::string Name;        // "" = empty row
        std::string StartLabel;  // "Open", a list entry ("4:00pm", "16:00") or ""
        std::string EndLabel;    // "Close", a list entry or ""
        std::int16_t StartMinutes = 0;  // -100 = empty cell
        std::int16_t EndMinutes = 0;    // 1440 = midnight at the end of the day
    };
    // One day of the window.
    struct m_DS2 {
        std::string DateKey;       // "YYYY.MM.DD", also the day's section name
        std::string ForecastName;  // "NONE" (or "") when none was recorded
        std::int16_t Count = 0;    // manager entries; only 6 rows are held
        std::array<m_DS1, kRows> Rows{};
    };

    // Weekday table, index 0 = Sunday; built-in values until the file is read.
    std::array<StoreHoursDay, 7> StoreHours{};

    MgrScheduleModel();

    // --- accessors (no index checks beyond keeping storage safe) ---------
    std::int16_t GetStartMinutes(int day, int row) const { return Row(day, row).StartMinutes; }
    void SetStartMinutes(int day, int row, std::int16_t m) { MutRow(day, row).StartMinutes = m; }
    std::int16_t GetEndMinutes(int day, int row) const { return Row(day, row).EndMinutes; }
    void SetEndMinutes(int day, int row, std::int16_t m) { MutRow(day, row).EndMinutes = m; }
    const std::string& GetRowName(int day, int row) const { return Row(day, row).Name; }
    void SetRowName(int day, int row, std::string_view s) { MutRow(day, row).Name = s; }
    const std::string& GetStartLabel(int day, int row) const { return Row(day, row).StartLabel; }
    void SetStartLabel(int day, int row, std::string_view s) { MutRow(day, row).StartLabel = s; }
    const std::string& GetEndLabel(int day, int row) const { return Row(day, row).EndLabel; }
    void SetEndLabel(int day, int row, std::string_view s) { MutRow(day, row).EndLabel = s; }
    std::int16_t GetCount(int day) const { return Day(day).Count; }
    void SetCount(int day, std::int16_t n) { MutDay(day).Count = n; }
    const std::string& GetDateKey(int day) const { return Day(day).DateKey; }
    void SetDateKey(int day, std::string_view s) { MutDay(day).DateKey = s; }
    const std::string& GetForecastName(int day) const { return Day(day).ForecastName; }
    void SetForecastName(int day, std::string_view s) { MutDay(day).ForecastName = s; }
    const m_DS2& GetDay(int day) const { return Day(day); }
    void SetDay(int day, const m_DS2& d) { MutDay(day) = d; }
    const std::string& GetManagerName(int index) const;
    void SetManagerName(int index, std::string_view name);
    std::int16_t GetShownDay() const { return shownDay_; }
    void SetShownDay(std::int16_t day) { shownDay_ = day; }
    bool GetNoManagerNames() const { return noManagerNames_; }
    void SetNoManagerNames(bool on) { noManagerNames_ = on; }
    bool WasShown() const { return shown_; }
    void SetShown(bool on) { shown_ = on; }
    std::uint16_t GetGridWidth() const { return gridWidth_; }
    void SetGridWidth(std::uint16_t w) { gridWidth_ = w; }
    std::int16_t GetTodayOpen() const { return todayOpen_; }
    void SetTodayOpen(std::int16_t m) { todayOpen_ = m; }
    std::int16_t GetTodayClose() const { return todayClose_; }
    void SetTodayClose(std::int16_t m) { todayClose_ = m; }

    // --- weekday rules ------------------------------------------------------
    // Weekday (0 = Sunday) of day `day` of the window: from its date key, so
    // a program left running past midnight still gives each day its own
    // weekday; from the clock ((today + day - 7) mod 7) while the key is not
    // a date.
    int WeekdayOfDay(int day) const;
    std::int16_t DefaultOpenTime(int day) const;   // 420 on Sunday, else 360
    std::int16_t DefaultCloseTime(int day) const;  // 60 on Friday and Saturday, else 1440
    // Days 8 to 20 take the store hours of their weekdays: the start of row
    // 0 becomes OpenTime, the end of the last counted row (row 1 when Count
    // is below 1) CloseTime. Labels and names stay.
    void ApplyStoreHoursToComingDays();

    // --- time texts, in the main window's clock form --------------------------
    static std::string FormatMinutes(int minutes);
    static std::int16_t ParseTime(std::u16string_view text);
    static std::int16_t ParseTimeA(std::string_view text);

    // --- today's change-over (read by the forecast model) ---------------------
    bool IsDayPartChangeOn(int weekday) const;
    int DayPartChangeMinutes(int weekday) const;

    // --- the labour file -----------------------------------------------------
    // LaborCfg.txt in the program's folder, unless a test set another path.
    std::filesystem::path LaborCfgPath() const;
    void SetLaborCfgPath(std::filesystem::path path) { laborCfgPath_ = std::move(path); }

    // Fills the window, store hours and names from the file (created when
    // missing). False when the missing file could not be created.
    bool LoadLaborCfg();
    // The whole schedule, names and weekday sections; one atomic replace of
    // the file. False (file unchanged) when it could not be written.
    bool SaveLaborCfg();
    // The five weekday sections; nothing when the file does not exist.
    bool SaveStoreHours();
    // Rewrites "Manager Names" (deleted names disappear); nothing when the
    // file does not exist.
    bool SaveManagerNames();

    static const std::array<const char*, 7>& WeekdayKeys();

private:
    const m_DS2& Day(int day) const;
    m_DS2& MutDay(int day);
    const m_DS1& Row(int day, int row) const;
    m_DS1& MutRow(int day, int row);
    void SetTodayHoursFromClock();
    // Loads the file, applies `edit` and saves it; nothing when it is missing.
    bool EditExistingFile(const std::function<void(IniFile::Editor&)>& edit) const;

    std::array<m_DS2, kDays> days_{};
    std::int16_t todayOpen_ = 0;
    std::int16_t todayClose_ = 0;
    std::int16_t shownDay_ = 0;
    std::array<std::string, kNames> managerNames_{};
    bool noManagerNames_ = false;
    bool shown_ = false;
    std::uint16_t gridWidth_ = 0;
    std::filesystem::path laborCfgPath_;
    mutable m_DS2 scratchDay_{};
};

// The program's one schedule. ResetSchedule gives a fresh one (tests).
MgrScheduleModel& Schedule();
void ResetSchedule();

}  // namespace pallix
