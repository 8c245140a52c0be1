/*
 * Keeps store hours by weekday, manager names and a run of dated days with their schedule rows,
 * and moves them to and from the labour file. LoadLaborCfg dates the days around today and fills
 * them; until days have a DateKey, SaveLaborCfg passes over them. SaveStoreHours and
 * SaveManagerNames touch just their own sections of a file that is already there. Times are
 * minutes after midnight. Today's opening and closing times are copied from StoreHours into
 * todayOpen_ and todayClose_, and a full save uses those copies for today's rows labelled Open or
 * Close.
 */
#include "planning/MgrScheduleModel.h"

#include "core/MainSettings.h"
#include "planning/TimeText.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace pallix {

namespace {

constexpr const char* kManagerNames = "Manager Names";
constexpr const char* kOpenTimes = "Open Times";
constexpr const char* kCloseTimes = "Close Times";
constexpr const char* kDPChangeTime = "DPChangeTime";
constexpr const char* kDPChangeChecked = "DPChangeChecked";
constexpr const char* kStoreClosed = "StoreClosed";
constexpr const char* kOpenLabel = "Open";
constexpr const char* kCloseLabel = "Close";

constexpr int kSunday = 0;
constexpr int kFriday = 5;
constexpr int kSaturday = 6;

// Row number and letter make the key: 3 and 'b' give "3b". Letter a holds the name, b the two
// labels, c the two times in minutes.
std::string RowKey(int rowNumber, char letter)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d%c", rowNumber, letter);
    return buf;
}

std::string NameKey(int number) { return "Name" + std::to_string(number); }

std::string Pair(std::string_view a, std::string_view b)
{
    std::string s(a);
    s += ", ";
    s += b;
    return s;
}

// Leading and trailing blanks and control characters off.
std::string TrimControls(std::string_view s)
{
    // The cast matters: where char is signed, bytes from 0x80 up would compare as negative and be
    // trimmed as if they were blanks.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return std::string(s);
}

// Text that is no number counts as 0, so a damaged entry in the file does not stop the load.
int ToIntOrZero(std::string_view s) { return static_cast<int>(StrictInt(s).value_or(0)); }

// The result is both the day's DateKey and its section name in the file. Month and day are padded
// to two digits, so month 3 is written as 03; another format would no longer find the sections
// already stored.
std::string DateKeyOf(const std::chrono::year_month_day& ymd)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", static_cast<int>(ymd.year()),
                  static_cast<int>(static_cast<unsigned>(ymd.month())),
                  static_cast<int>(static_cast<unsigned>(ymd.day())));
    return buf;
}

// Leaves weekday untouched when it returns false, so callers must test the result first.
bool WeekdayFromKey(std::string_view key, int& weekday)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    const std::string text(key);
    // The extra %c catches trailing text: a clean key converts exactly 3 fields, while a key with
    // something after the day converts 4 and is refused. An empty key converts none and is refused
    // too.
    if (std::sscanf(text.c_str(), "%d.%d.%d%c", &y, &m, &d, &tail) != 3)
        return false;
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                          std::chrono::day{static_cast<unsigned>(d)}};
    // Three numbers can still be no date, such as month 13 or day 31 in a 30-day month.
    if (!ymd.ok())
        return false;
    weekday = DayOfWeek(y, m, d);
    return true;
}

// Asked anew at each call, so formatting and parsing follow a changed setting at once.
bool TwelveHourClock() { return MainWindowSettings().GetTimeFormat(); }

void WriteWeekdaySections(IniFile::Editor& file, const std::array<StoreHoursDay, 7>& hours)
{
    // The English weekday names are keys in the file, not display text, and LoadLaborCfg looks up
    // the same ones. Each of the five sections gets one entry per weekday.
    const auto& keys = MgrScheduleModel::WeekdayKeys();
    for (int wd = 0; wd < 7; ++wd) {
        const StoreHoursDay& h = hours[static_cast<std::size_t>(wd)];
        file.WriteString(kOpenTimes, keys[static_cast<std::size_t>(wd)], std::to_string(h.OpenTime));
        file.WriteString(kCloseTimes, keys[static_cast<std::size_t>(wd)], std::to_string(h.CloseTime));
        file.WriteString(kDPChangeTime, keys[static_cast<std::size_t>(wd)], std::to_string(h.DPChangeTime));
        file.WriteString(kDPChangeChecked, keys[static_cast<std::size_t>(wd)], std::to_string(h.DPChangeChecked));
        file.WriteString(kStoreClosed, keys[static_cast<std::size_t>(wd)], std::to_string(h.StoreClosed));
    }
}

void WriteManagerNames(IniFile::Editor& file, const MgrScheduleModel& model)
{
    // Stops at the first empty name, as the loader does, so names must stand without gaps from
    // index 0: with 0, 1 and 3 filled, just Name1 and Name2 are written.
    for (int i = 0; i < MgrScheduleModel::kNames && !model.GetManagerName(i).empty(); ++i)
        file.WriteString(kManagerNames, NameKey(i + 1), model.GetManagerName(i));
}

}  // namespace

const std::array<const char*, 7>& MgrScheduleModel::WeekdayKeys()
{
    static const std::array<const char*, 7> keys{"Sunday", "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};
    return keys;
}

MgrScheduleModel::MgrScheduleModel()
{
    // Starting hours until a file is read: open at 07:00 on Sunday and 06:00 otherwise; close at
    // midnight (1440), or at 01:00 (60) on Friday and Saturday. LoadLaborCfg uses the same figures
    // for absent keys, so the two places must agree.
    for (int wd = 0; wd < 7; ++wd) {
        StoreHoursDay& h = StoreHours[static_cast<std::size_t>(wd)];
        h.OpenTime = wd == kSunday ? 420 : 360;
        h.CloseTime = (wd == kFriday || wd == kSaturday) ? 60 : 1440;
    }
    SetTodayHoursFromClock();
}

// Must run again after StoreHours changes if today is to follow, because todayOpen_ and
// todayClose_ are copies.
void MgrScheduleModel::SetTodayHoursFromClock()
{
    const StoreHoursDay& today = StoreHours[static_cast<std::size_t>(LocalNow().dayOfWeek % 7)];
    todayOpen_ = today.OpenTime;
    todayClose_ = today.CloseTime;
}

const MgrScheduleModel::m_DS2& MgrScheduleModel::Day(int day) const
{
    // A day out of range yields a blank scratch day instead of failing. The scratch is shared and
    // blanked again by the next such call, so the reference should not be kept.
    if (day < 0 || day >= kDays) {
        scratchDay_ = m_DS2{};
        return scratchDay_;
    }
    return days_[static_cast<std::size_t>(day)];
}

MgrScheduleModel::m_DS2& MgrScheduleModel::MutDay(int day)
{
    // Writes to a day out of range land in the scratch day and never reach the schedule or the
    // file.
    if (day < 0 || day >= kDays) {
        scratchDay_ = m_DS2{};
        return scratchDay_;
    }
    return days_[static_cast<std::size_t>(day)];
}

const MgrScheduleModel::m_DS1& MgrScheduleModel::Row(int day, int row) const
{
    const m_DS2& d = Day(day);
    // A bad row gets a blank row from the same scratch day; with a bad day and a good row, d is
    // already the scratch day.
    if (row < 0 || row >= kRows) {
        scratchDay_ = m_DS2{};
        return scratchDay_.Rows[0];
    }
    return d.Rows[static_cast<std::size_t>(row)];
}

MgrScheduleModel::m_DS1& MgrScheduleModel::MutRow(int day, int row)
{
    m_DS2& d = MutDay(day);
    if (row < 0 || row >= kRows) {
        scratchDay_ = m_DS2{};
        return scratchDay_.Rows[0];
    }
    return d.Rows[static_cast<std::size_t>(row)];
}

const std::string& MgrScheduleModel::GetManagerName(int index) const
{
    // Static, so the reference returned for a bad index stays valid after the call.
    static const std::string empty;
    return (index >= 0 && index < kNames) ? managerNames_[static_cast<std::size_t>(index)] : empty;
}

void MgrScheduleModel::SetManagerName(int index, std::string_view name)
{
    if (index >= 0 && index < kNames)
        managerNames_[static_cast<std::size_t>(index)] = name;
}

// The day's own DateKey decides, so the answer holds even if midnight has passed since the load.
// The clock serves just for a day without a usable key.
int MgrScheduleModel::WeekdayOfDay(int day) const
{
    int weekday = 0;
    if (WeekdayFromKey(Day(day).DateKey, weekday))
        return weekday;
    // The double modulo keeps negative sums within 0 to 6: weekday 2 with day -4 gives -2, then 5.
    return ((LocalNow().dayOfWeek + day) % 7 + 7) % 7;
}

std::int16_t MgrScheduleModel::DefaultOpenTime(int day) const
{
    return WeekdayOfDay(day) == kSunday ? 420 : 360;
}

// A closing time of 60 is smaller than any usual opening time: it means an hour past midnight, so
// do not assume that end is greater than start.
std::int16_t MgrScheduleModel::DefaultCloseTime(int day) const
{
    const int wd = WeekdayOfDay(day);
    return (wd == kFriday || wd == kSaturday) ? 60 : 1440;
}

// Puts the weekday's opening time on the first row and its closing time on the last, for the days
// after today. Today is left out, as its hours come from todayOpen_ and todayClose_ on saving.
// With a Count of 4 the closing time goes to Rows[3]. This changes memory alone; SaveLaborCfg
// stores it.
void MgrScheduleModel::ApplyStoreHoursToComingDays()
{
    for (int d = kToday + 1; d < kDays; ++d) {
        const StoreHoursDay& h = StoreHours[static_cast<std::size_t>(WeekdayOfDay(d))];
        m_DS2& day = days_[static_cast<std::size_t>(d)];
        day.Rows[0].StartMinutes = h.OpenTime;
        // The last row held: a count above 6 still ends in row 5.
        const int last = day.Count < 1 ? 1 : std::min<int>(day.Count, kRows) - 1;
        day.Rows[static_cast<std::size_t>(last)].EndMinutes = h.CloseTime;
    }
}

std::string MgrScheduleModel::FormatMinutes(int minutes) { return pallix::FormatMinutes(minutes, TwelveHourClock()); }

std::int16_t MgrScheduleModel::ParseTime(std::u16string_view text) { return pallix::ParseTime(text, TwelveHourClock()); }

std::int16_t MgrScheduleModel::ParseTimeA(std::string_view text) { return pallix::ParseTimeA(text, TwelveHourClock()); }

bool MgrScheduleModel::IsDayPartChangeOn(int weekday) const
{
    return weekday >= 0 && weekday < 7 && StoreHours[static_cast<std::size_t>(weekday)].DPChangeChecked != 0;
}

int MgrScheduleModel::DayPartChangeMinutes(int weekday) const
{
    // A weekday out of range gets 630, or 10:30, the same value the loader uses for an absent key.
    return (weekday >= 0 && weekday < 7) ? StoreHours[static_cast<std::size_t>(weekday)].DPChangeTime : 630;
}

std::filesystem::path MgrScheduleModel::LaborCfgPath() const
{
    // A path set in laborCfgPath_ takes precedence over LaborCfg.txt in the program folder.
    return ResolveCase(laborCfgPath_.empty() ? ProgramFolder() / "LaborCfg.txt" : laborCfgPath_);
}

bool MgrScheduleModel::LoadLaborCfg()
{
    const std::filesystem::path path = LaborCfgPath();
    const LocalTime now = LocalNow();
    using namespace std::chrono;
    // Counted in sys_days so that adding or subtracting days crosses month and year ends
    // correctly.
    const sys_days today = sys_days{year_month_day{year{now.year}, month{static_cast<unsigned>(now.month)},
                                                   day{static_cast<unsigned>(now.day)}}};
    // Days are blanked and dated before the file is looked at: the keys name the sections to read,
    // and SaveLaborCfg needs them when there is no file yet.
    days_ = {};
    for (int d = 0; d < kDays; ++d)
        days_[static_cast<std::size_t>(d)].DateKey = DateKeyOf(year_month_day{today + days{d - kToday}});
    noManagerNames_ = true;

    bool ok = true;
    if (!FileExists(path)) {
        // With no file, one is created from what the model holds now, and the result of that save
        // becomes the result of the load.
        ok = SaveLaborCfg();
    } else {
        const IniFile ini(path);
        for (int n = 1; n <= kNames; ++n) {
            const std::string name = ini.ReadString(kManagerNames, NameKey(n), "");
            if (name.empty())
                break;
            managerNames_[static_cast<std::size_t>(n - 1)] = name;
            noManagerNames_ = false;
        }
        const auto& keys = WeekdayKeys();
        for (int wd = 0; wd < 7; ++wd) {
            const char* key = keys[static_cast<std::size_t>(wd)];
            StoreHoursDay& h = StoreHours[static_cast<std::size_t>(wd)];
            // The default covers an absent key; an entry that is present but not numeric becomes 0
            // instead.
            h.OpenTime = static_cast<std::int16_t>(ToIntOrZero(ini.ReadString(kOpenTimes, key, wd == kSunday ? "420" : "360")));
            h.CloseTime = static_cast<std::int16_t>(
                ToIntOrZero(ini.ReadString(kCloseTimes, key, (wd == kFriday || wd == kSaturday) ? "60" : "1440")));
            h.DPChangeTime = static_cast<std::int16_t>(ToIntOrZero(ini.ReadString(kDPChangeTime, key, "630")));
            h.DPChangeChecked = ToIntOrZero(ini.ReadString(kDPChangeChecked, key, "0"));
            h.StoreClosed = ToIntOrZero(ini.ReadString(kStoreClosed, key, "0"));
        }
        for (int d = 0; d < kDays; ++d) {
            m_DS2& day = days_[static_cast<std::size_t>(d)];
            day.ForecastName = ini.ReadString(day.DateKey, "Forecast", "NONE");
            day.Count = static_cast<std::int16_t>(ini.ReadInt(day.DateKey, "Count", 0));
            // At most kRows rows are read, though Count itself keeps the stored value. A zero or
            // negative Count reads none.
            const int rows = std::min<int>(day.Count, kRows);
            for (int r = 1; r <= rows; ++r) {
                const std::string name = ini.ReadString(day.DateKey, RowKey(r, 'a'), "");
                // An unnamed row stays blank in its place, and the rows after it keep their own
                // numbers.
                if (name.empty())
                    continue;
                m_DS1& row = day.Rows[static_cast<std::size_t>(r - 1)];
                row.Name = name;
                const std::string labels = ini.ReadString(day.DateKey, RowKey(r, 'b'), "");
                // "Open, Lunch" splits into Open and Lunch, blanks trimmed. Without a comma the
                // whole text becomes the end label and the start label is empty.
                const std::size_t lc = labels.find(',');
                row.StartLabel = lc == std::string::npos ? std::string() : TrimControls(std::string_view(labels).substr(0, lc));
                row.EndLabel = TrimControls(lc == std::string::npos ? std::string_view(labels)
                                                                     : std::string_view(labels).substr(lc + 1));
                const std::string minutes = ini.ReadString(day.DateKey, RowKey(r, 'c'), "");
                const std::size_t mc = minutes.find(',');
                // Split in the same way: without a comma, start is 0 and the whole text is read as
                // the end.
                int start = mc == std::string::npos ? 0 : ToIntOrZero(std::string_view(minutes).substr(0, mc));
                int end = ToIntOrZero(mc == std::string::npos ? std::string_view(minutes)
                                                              : std::string_view(minutes).substr(mc + 1));
                // A stored -1 stands for the default time of that weekday, not for the hours in
                // StoreHours: a start of -1 on a Sunday becomes 420.
                if (start == -1)
                    start = DefaultOpenTime(d);
                if (end == -1)
                    end = DefaultCloseTime(d);
                row.StartMinutes = static_cast<std::int16_t>(start);
                row.EndMinutes = static_cast<std::int16_t>(end);
            }
        }
    }
    // Has to follow the reading of StoreHours, or today would keep the hours held before the load.
    SetTodayHoursFromClock();
    return ok;
}

bool MgrScheduleModel::SaveLaborCfg()
{
    IniFile labour(LaborCfgPath());
    // Days, names and weekday hours are written within one Edit call, whose result is returned.
    return labour.Edit([this](IniFile::Editor& file) {
        for (int d = 0; d < kDays; ++d) {
            const m_DS2& day = days_[static_cast<std::size_t>(d)];
            if (day.DateKey.empty())
                continue;  // the window has not been laid out yet
            char count[16];
            std::snprintf(count, sizeof count, "%hd", day.Count);
            file.WriteString(day.DateKey, "Count", count);
            file.WriteString(day.DateKey, "Forecast", day.ForecastName);
            // Named rows are written one after the other from row 1, wherever
            // they stand among the six; the row keys after them are removed so
            // that rows deleted since the last save do not come back.
            int written = 0;
            // A Count of 0 writes no rows, even if some still have names, and the loop below then
            // removes the stored ones.
            if (day.Count != 0) {
                for (const m_DS1& row : day.Rows) {
                    if (row.Name.empty())
                        continue;
                    ++written;
                    const bool today = d == kToday;
                    // For today, the label outweighs the row's own minutes: a row labelled Open
                    // with StartMinutes 300 is saved as 360 when todayOpen_ is 360. On other days
                    // the row's minutes are written whatever the label. The comparison is exact,
                    // so the label must be the English word.
                    const int start = (today && row.StartLabel == kOpenLabel) ? todayOpen_ : row.StartMinutes;
                    const int end = (today && row.EndLabel == kCloseLabel) ? todayClose_ : row.EndMinutes;
                    file.WriteString(day.DateKey, RowKey(written, 'a'), row.Name);
                    file.WriteString(day.DateKey, RowKey(written, 'b'), Pair(row.StartLabel, row.EndLabel));
                    file.WriteString(day.DateKey, RowKey(written, 'c'), Pair(std::to_string(start), std::to_string(end)));
                }
            }
            // With two rows written, keys 3a to 6c are deleted.
            for (int r = written + 1; r <= kRows; ++r)
                for (char letter : {'a', 'b', 'c'})
                    file.DeleteKey(day.DateKey, RowKey(r, letter));
        }
        WriteManagerNames(file, *this);
        WriteWeekdaySections(file, StoreHours);
    });
}

bool MgrScheduleModel::EditExistingFile(const std::function<void(IniFile::Editor&)>& edit) const
{
    const std::filesystem::path path = LaborCfgPath();
    // No file counts as success with nothing written; creating it is left to SaveLaborCfg.
    if (!FileExists(path))
        return true;
    return IniFile(path).Edit(edit);
}

bool MgrScheduleModel::SaveStoreHours()
{
    return EditExistingFile([this](IniFile::Editor& file) { WriteWeekdaySections(file, StoreHours); });
}

bool MgrScheduleModel::SaveManagerNames()
{
    return EditExistingFile([this](IniFile::Editor& file) {
        // Cleared first, since a shorter list would otherwise leave old names behind it, and the
        // next load would read them again.
        file.DeleteSection(kManagerNames);
        WriteManagerNames(file, *this);
    });
}

namespace {
std::unique_ptr<MgrScheduleModel>& ScheduleInstance()
{
    static std::unique_ptr<MgrScheduleModel> instance;
    return instance;
}
}  // namespace

// Built on first use with default hours and undated days; LoadLaborCfg has to be called separately
// to bring in the file.
MgrScheduleModel& Schedule()
{
    auto& s = ScheduleInstance();
    if (!s)
        s = std::make_unique<MgrScheduleModel>();
    return *s;
}

// The old model is destroyed, so references from Schedule() must be fetched again, and changes not
// yet saved are lost.
void ResetSchedule() { ScheduleInstance() = std::make_unique<MgrScheduleModel>(); }

}  // namespace pallix
