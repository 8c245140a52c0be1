/*
 * Turns one day's counters, or the kept record file, into rows of cell texts for the chart tables;
 * nothing here draws or stores. The period, product, distribution and manager tables read counters
 * the caller has already filled, while the error history counts the data file's records again for
 * each day, within that day's opening hours. Counters are kept as over cook, delay, hold time,
 * total, but rows show hold time first, so the builders pick columns by index. The minute ring of
 * the manager table and the record order in the history both matter to the results.
 */
#include "monitor/MonitorCharts.h"

#include <cstdio>
#include <fstream>

#include "monitor/MonitorStrings.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

namespace pallix::yrq {

namespace {

std::u16string Num(int n)
{
    return Utf8ToWide(std::to_string(n));
}

std::u16string TimeText(int minute)
{
    const LocalTime today = LocalNow();
    return FormatLocaleTime(FromLocal(today.year, today.month, today.day, minute / 60, minute % 60));
}

// Folds only A to Z; accented letters stay as they are and have to match exactly.
std::u16string Lower(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

// Adding kMinutes before the second remainder brings negative minutes into 0 to 1439 too: -30
// becomes 1410, and 1440 becomes 0.
int ModDay(int m)
{
    return ((m % kMinutes) + kMinutes) % kMinutes;
}

// Packs the low four bits of the year and the month as a date record carries them in field4: March
// 2024 gives 8 * 16 + 3 = 131. The year part repeats every 16 years.
int DateByte(const LocalTime& d)
{
    return ((d.year & 15) << 4) | (d.month & 15);
}

// A schedule label read as a time ("6:30 AM", "18:00"); -1 when it is none.
int MinuteOfLabel(const std::string& label)
{
    int h = 0, m = 0;
    char ampm[8] = {};
    // The suffix is optional, so two fields are enough, and only its first letter counts: "6:30
    // PM" gives 18 * 60 + 30 = 1110, "12:15 AM" gives 15, and "12:15 PM" stays at 735.
    const int n = std::sscanf(label.c_str(), "%d:%d %7s", &h, &m, ampm);
    if (n < 2 || h < 0 || h > 23 || m < 0 || m > 59)
        return -1;
    if (n == 3 && (ampm[0] == 'P' || ampm[0] == 'p') && h < 12)
        h += 12;
    if (n == 3 && (ampm[0] == 'A' || ampm[0] == 'a') && h == 12)
        h = 0;
    return h * 60 + m;
}

}  // namespace

std::vector<TextRow> DayPartRows(const ChartData& data)
{
    // These are the bounds RowOfMinute sorts errors by; changing them on one side only would put
    // counts under the wrong period.
    const std::u16string t1 = TimeText(630), t2 = TimeText(840), t3 = TimeText(1020), t4 = TimeText(1200);
    const std::u16string labels[6] = {
        LoadString(IDS_OPEN) + u"-" + t1, t1 + u"-" + t2, t2 + u"-" + t3, t3 + u"-" + t4,
        t4 + u"-" + LoadString(IDS_CLOSE), LoadString(IDS_TOTAL),
    };
    std::vector<TextRow> rows;
    for (std::size_t r = 0; r < 6; ++r) {
        const auto& e = data.dayPartErrors[r];
        rows.push_back({labels[r], Num(e[2]), Num(e[0]), Num(e[1]), Num(e[3])});
    }
    return rows;
}

std::vector<TextRow> ProductRows(const ChartData& data, const ProductNameTable& names)
{
    std::vector<TextRow> rows;
    for (std::size_t d = 0; d < 2; ++d)
        for (std::size_t p = 0; p < 24; ++p) {
            // An unnamed product gets no row, so a row's position does not tell the product
            // number.
            if (names[d][p].empty())
                continue;
            // Names count the day parts from 0, the counters from 1: names[0] belongs to
            // productErrors[1].
            const auto& e = data.productErrors[d + 1][p];
            rows.push_back({names[d][p], Num(e[2]), Num(e[0]), Num(e[1]), Num(e[3])});
        }
    return rows;
}

namespace {

std::vector<MonitorRecord> ReadDataRecords(const std::filesystem::path& dataFile)
{
    std::ifstream in(dataFile, std::ios::binary);
    std::vector<MonitorRecord> records;
    std::string line;
    // A file that cannot be opened yields an empty list, not an error. The order of the lines is
    // kept, because CountDay finds days by it.
    while (in && std::getline(in, line)) {
        // A first line that is a header is passed over; one that is a
        // record counts like any other.
        if (const auto r = ReadRecord(line))
            records.push_back(*r);
    }
    return records;
}

// One day of the history from the files read once.
HistoryCounts CountDay(const std::vector<MonitorRecord>& records, const IniSnapshot& products,
                       const std::filesystem::path& laborFile, const LocalTime& day)
{
    HistoryCounts result;
    if (IsClosedWeekday(laborFile, DayOfWeek(day.year, day.month, day.day))) {
        result.closed = true;
        return result;
    }
    const BusinessHours hours = ReadBusinessHours(laborFile, day);
    const ProductNameTable names = ReadProductNames(products, FromLocal(day.year, day.month, day.day, 12));
    int curDay = day.day;
    int curByte = DateByte(day);
    // Holds curDay and curByte by reference, so moving them to the next day further down changes
    // which date records this accepts.
    auto isCurrent = [&](const MonitorRecord& r) { return r.IsDate() && r.field2 == curDay && r.field4 == curByte; };
    auto count = [&](const MonitorRecord& r) {
        // Date records drop out here, since their events start at 10. The range checks also keep
        // the indexes into the names and counts valid.
        if (r.event < 1 || r.event > 3 || r.field4 < 0 || r.field4 > 2 || r.field2 < 0 || r.field2 > 23)
            return;
        // Same mapping as MonitorRecord::DayPart, counted from 0: field4 0 is the first day part,
        // 1 and 2 are both the second.
        const std::size_t d = r.field4 == 2 ? 1 : static_cast<std::size_t>(r.field4);
        if (names[d][static_cast<std::size_t>(r.field2)].empty())
            return;
        ++result.counts[static_cast<std::size_t>(r.event - 1)];
        ++result.counts[3];
    };
    std::size_t i = 0;
    const std::size_t n = records.size();
    // An error record carries a minute but no date, so the day starts at its date record and runs
    // until a date record of another day.
    while (i < n && !isCurrent(records[i]))
        ++i;
    if (i == n)
        return result;
    // Passes over what came before opening. Meeting another day's date record here means that
    // nothing was recorded within the hours.
    for (; i < n && records[i].minute < hours.open; ++i) {
        if (records[i].IsDate() && !isCurrent(records[i]))
            return result;
    }
    // Closing at or before opening means hours past midnight. With 360 and 120 (06:00 to 02:00),
    // this loop counts up to the next day's date record; then the current day moves on, so the
    // last loop accepts that record and counts the minutes below 120.
    if (hours.close <= hours.open) {
        for (; i < n; ++i) {
            const MonitorRecord& r = records[i];
            if ((r.IsDate() && !isCurrent(r)) || r.minute >= kMinutes)
                break;
            count(r);
        }
        const LocalTime next = ToLocal(FromLocal(day.year, day.month, day.day, 12) + std::chrono::hours(24));
        curDay = next.day;
        curByte = DateByte(next);
    }
    // Stops at the first record at or past closing and does not look further, so it relies on the
    // records standing in time order.
    for (; i < n; ++i) {
        const MonitorRecord& r = records[i];
        if (r.minute >= hours.close || (r.IsDate() && !isCurrent(r)))
            break;
        count(r);
    }
    return result;
}

}  // namespace

HistoryCounts CountHistoryDay(const std::filesystem::path& dataFile, const std::filesystem::path& productsFile,
                              const std::filesystem::path& laborFile, const LocalTime& day)
{
    return CountDay(ReadDataRecords(dataFile), IniSnapshot(productsFile), laborFile, day);
}

std::vector<TextRow> ErrorHistoryRows(const std::filesystem::path& dataFile, const std::filesystem::path& productsFile,
                                      const std::filesystem::path& laborFile, const LocalTime& day)
{
    // Each file is read once for the 30 days.
    const std::vector<MonitorRecord> records = ReadDataRecords(dataFile);
    const IniSnapshot products(productsFile);
    std::vector<TextRow> rows;
    // Steps of 24 hours from noon land on successive calendar days even across a clock change,
    // which shifts the time by an hour but not the date.
    const TimePoint noon = FromLocal(day.year, day.month, day.day, 12);
    for (int m = 0; m < 30; ++m) {
        const TimePoint t = noon - std::chrono::hours(24) * m;
        const LocalTime d = ToLocal(t);
        TextRow row{FormatShortDate(t)};
        const HistoryCounts c = CountDay(records, products, laborFile, d);
        if (c.closed) {
            for (int k = 0; k < 4; ++k)
                row.push_back(LoadString(IDS_CLOSED));
        } else if (c.counts[3] == 0) {
            // An open day without errors shows blanks, to be told apart from a closed one.
            for (int k = 0; k < 4; ++k)
                row.push_back(u"");
        } else {
            row.insert(row.end(), {Num(c.counts[2]), Num(c.counts[0]), Num(c.counts[1]), Num(c.counts[3])});
        }
        rows.push_back(row);
    }
    return rows;
}

std::u16string QuarterLetter(int grade)
{
    // Has to be tested before GradeLetter, which would turn 0 into "F".
    if (grade == 0)
        return u"x";
    return Utf8ToWide(GradeLetter(grade));
}

bool Uses24HourClock()
{
    const LocalTime now = LocalNow();
    // Formats a time in the hour of 13 and looks at the last character: "13:05" ends in a digit,
    // "1:05 PM" does not. A failed or empty text counts as a 12-hour clock.
    const std::u16string text = FormatLocaleTime(FromLocal(now.year, now.month, now.day, 13, now.minute, now.second));
    if (text.rfind(u"Failed", 0) == 0 || text.empty())
        return false;
    return text.back() >= u'0' && text.back() <= u'9';
}

std::vector<QuarterList> QuarterLists(bool hours24)
{
    struct Span {
        int id;
        int first;
        int count;
    };
    // Id, first quarter, number of quarters. The six spans cover all 96 quarters once: the first
    // starts at 24 (06:00), the next at 42 (10:30), and the last runs from 4 (01:00) up to 06:00.
    const Span spans[] = {{1029, 24, 18}, {1024, 42, 14}, {1030, 56, 12}, {1025, 68, 12}, {1026, 80, 20}, {1027, 4, 20}};
    std::vector<QuarterList> lists;
    for (const Span& s : spans) {
        QuarterList l{s.id, {}, {}};
        for (int i = 0; i < s.count; ++i) {
            // The span from 80 has 20 quarters and passes midnight: 96 to 99 become 0 to 3.
            const int q = (s.first + i) % 96;
            l.quarters.push_back(q);
            const int minute = (q * 15) % 60;
            // Full hours are headed by the hour, the others by their minutes: quarter 52 (13:00)
            // shows "13" or "1", quarter 53 shows "15". Hour 0 shows as 12 on a 12-hour clock.
            if (minute == 0) {
                const int hour = q / 4;
                const int shown = hours24 ? hour : (hour % 12 == 0 ? 12 : hour % 12);
                l.headers.push_back(Num(shown));
            } else {
                l.headers.push_back(Num(minute));
            }
        }
        lists.push_back(std::move(l));
    }
    return lists;
}

std::u16string QuarterCellText(const std::u16string& letter, bool onlyPoor)
{
    if (letter == u"x")
        return u"";
    if (onlyPoor && (letter.find(u'A') != std::u16string::npos || letter.find(u'B') != std::u16string::npos))
        return u"";
    return letter;
}

std::array<std::u16string, 5> GradeDistribution(const std::array<int, 96>& quarterGrades)
{
    std::array<int, 5> counts{};
    int counted = 0;
    for (int g : quarterGrades) {
        const std::u16string l = QuarterLetter(g);
        if (l == u"x")
            continue;
        ++counted;
        const char16_t letters[5] = {u'A', u'B', u'C', u'D', u'F'};
        for (std::size_t i = 0; i < 5; ++i) {
            // Searching for the letter puts "A+", "A" and "A-" together. The last slot takes
            // whatever matched nothing before, and the break counts each quarter once.
            if (l.find(letters[i]) != std::u16string::npos || i == 4) {
                ++counts[i];
                break;
            }
        }
    }
    std::array<std::u16string, 5> cells;
    if (counted == 0)
        return cells;  // nothing graded: no percentages
    for (std::size_t i = 0; i < 5; ++i) {
        // The base is the graded quarters, not 96: 7 of 40 gives "17.5". Each cell is rounded by
        // itself, so the five need not add up to exactly 100.
        const float percent = static_cast<float>(counts[i]) / static_cast<float>(counted) * 100.0f;
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(percent));
        cells[i] = Utf8ToWide(text);
    }
    return cells;
}

std::vector<TextRow> ManagerRows(const std::filesystem::path& laborFile, const LocalTime& day, int openMinute,
                                 int closeMinute, const ChartData& data)
{
    auto row = [&](const std::u16string& start, const std::u16string& end, const std::u16string& name, int from,
                   int to) {
        int ht = 0, oc = 0, dl = 0, sum = 0, minutes = 0;
        int m = ModDay(from);
        // The end minute is not included, so adjoining shifts do not count an error twice. The
        // ring lets a shift pass midnight: 960 to 120 covers 600 minutes.
        do {
            const auto& e = data.minuteErrors[static_cast<std::size_t>(m)];
            oc += e[0];
            dl += e[1];
            ht += e[2];
            sum += data.minuteGrades[static_cast<std::size_t>(m)];
            ++minutes;
            m = (m + 1) % kMinutes;
        } while (m != ModDay(to));
        const int average = minutes == 0 ? 0 : sum / minutes;
        return TextRow{start, end, name, Num(ht), Num(oc), Num(dl), Num(ht + oc + dl), Utf8ToWide(GradeLetter(average))};
    };
    const IniFile ini(laborFile);
    char sectionText[16];
    // The section is named by the day, as in "2024.03.07"; the remainders keep the text within the
    // buffer.
    std::snprintf(sectionText, sizeof sectionText, "%04d.%02d.%02d", day.year % 10000, day.month % 100, day.day % 100);
    const std::string section = sectionText;
    const int count = ini.ReadInt(section, "Count", 0);
    std::vector<TextRow> rows;
    if (count < 0)
        return rows;
    // Without entries for the day, two standing shifts split it at 16:00 (960). Opening at 600 and
    // closing at 1320 gives a day row of 360 minutes and a night row of 360.
    if (count == 0) {
        const std::u16string four = TimeText(960);
        if (openMinute < 960 || (openMinute > 960 && closeMinute < openMinute))
            rows.push_back(row(LoadString(IDS_OPEN), four, LoadString(IDS_DAY_MANAGER), openMinute, 960));
        if (closeMinute > 960 || (closeMinute < 960 && closeMinute < openMinute))
            rows.push_back(row(four, LoadString(IDS_CLOSE), LoadString(IDS_NIGHT_MANAGER), 960, closeMinute));
        return rows;
    }
    // Each manager has three keys, numbered from 1: "1a" the name, "1b" the two labels shown, "1c"
    // the two minutes the sums run over.
    for (int j = 1; j <= count; ++j) {
        const std::string n = std::to_string(j);
        const std::u16string name = Utf8ToWide(ini.ReadString(section, n + "a", ""));
        const std::string times = ini.ReadString(section, n + "b", "");
        const auto comma = times.find(',');
        const std::string startLabel = times.substr(0, comma);
        std::string endLabel = comma == std::string::npos ? std::string() : times.substr(comma + 1);
        if (!endLabel.empty() && endLabel[0] == ' ')
            endLabel.erase(0, 1);
        int a = 0, b = 0;
        if (std::sscanf(ini.ReadString(section, n + "c", "").c_str(), "%d, %d", &a, &b) != 2)
            a = b = 0;
        // A negative minute stands for the opening or closing time of the day, so such a shift
        // follows the hours passed in.
        a = a < 0 ? openMinute : ModDay(a);
        b = b < 0 ? closeMinute : ModDay(b);
        auto labelText = [&](const std::string& label, unsigned keyId, unsigned shownId) {
            // The opening and closing keywords match in any case and are shown in their display
            // form. Other labels are rewritten in the locale's time form, or shown as stored when
            // they are not a time.
            if (Lower(Utf8ToWide(label)) == Lower(LoadString(keyId)))
                return LoadString(shownId);
            const int minute = MinuteOfLabel(label);
            return minute < 0 ? Utf8ToWide(label) : TimeText(minute);
        };
        std::u16string shownName = name;
        if (name == LoadString(IDS_DAY_MANAGER_KEY))
            shownName = LoadString(IDS_DAY_MANAGER);
        else if (name == LoadString(IDS_NIGHT_MANAGER_KEY))
            shownName = LoadString(IDS_NIGHT_MANAGER);
        rows.push_back(row(labelText(startLabel, IDS_OPEN_KEY, IDS_OPEN), labelText(endLabel, IDS_CLOSE_KEY, IDS_CLOSE),
                           shownName, a, b));
    }
    return rows;
}

}  // namespace pallix::yrq
