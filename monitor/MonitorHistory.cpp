/*
 * Rebuilds finished business days from the recorded data file. No state is kept between calls:
 * each query reads its files afresh. The list of dates comes from the date records alone, while a
 * full day starts with every minute at 100, replays that day's records in file order, takes off
 * penalties and counts errors, then clears the closed minutes and averages quarters of an hour.
 * File order matters, because a record without a date belongs to the date record before it, and
 * because marks and open changes carry over from one record to the next.
 */
#include "monitor/MonitorHistory.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/IniFile.h"

namespace pallix::yrq {

namespace {

constexpr const char* kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Sunday first, in the order of kWeekdays. A close of 0 is midnight and 60 is one o'clock the next
// morning, so Friday and Saturday end after the calendar day does.
constexpr BusinessHours kDefaultHours[7] = {
    {420, 0}, {360, 0}, {360, 0}, {360, 0}, {360, 0}, {360, 60}, {360, 60},
};

// Packs the low four bits of the year and the month into one byte, the form date records hold in
// field4. May 2023 gives 7 and 5, so 0x75. The day of the month is compared separately, through
// field2.
int DateByte(const LocalTime& d)
{
    return ((d.year & 15) << 4) | (d.month & 15);
}

// Section name of one date in the schedule file, such as "2024.03.07". The remainders bound each
// number, so the text fits the buffer.
std::string SectionOf(const LocalTime& d)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d", d.year % 10000, d.month % 100, d.day % 100);
    return text;
}

// Keeps the records in file order, which the replay depends on. An unreadable file and one without
// records both give an empty vector; only `opened` tells them apart.
std::vector<MonitorRecord> ReadRecords(const std::filesystem::path& dataFile, bool& opened)
{
    std::vector<MonitorRecord> records;
    std::ifstream in(dataFile, std::ios::binary);
    opened = static_cast<bool>(in);
    std::string line;
    while (in && std::getline(in, line)) {
        if (line.size() > 2048)
            line.resize(2048);
        // A line that is not a record (the short header) is passed over.
        if (const auto r = ReadRecord(line))
            records.push_back(*r);
    }
    return records;
}

// The remainder of a negative number is negative in C++, hence the second step: with 1440 minutes
// to the day, -30 becomes 1410 and 1440 becomes 0.
int ModDay(int minute)
{
    return ((minute % kMinutes) + kMinutes) % kMinutes;
}

// The values "a, b" of a schedule key; nothing unless both read.
bool ReadPair(const IniFile& ini, const std::string& section, const std::string& key, int& a, int& b)
{
    const std::string text = ini.ReadString(section, key, "");
    return std::sscanf(text.c_str(), "%d, %d", &a, &b) == 2;
}

}  // namespace

// Looks in three places, the later overriding the earlier: the built-in hours, the weekday's keys,
// then the section of the exact date. With Count=3 in that section the opening is the first number
// of "1c" and the closing the second number of "3c". A negative number or an unreadable pair
// leaves the weekday's value.
BusinessHours ReadBusinessHours(const std::filesystem::path& laborFile, const LocalTime& day)
{
    const int weekday = DayOfWeek(day.year, day.month, day.day);
    const IniFile ini(laborFile);
    const BusinessHours def = kDefaultHours[weekday];
    const int weekOpen = ini.ReadInt("Open Times", kWeekdays[weekday], def.open);
    const int weekClose = ini.ReadInt("Close Times", kWeekdays[weekday], def.close == 0 ? 1440 : def.close);
    BusinessHours h{weekOpen, weekClose};
    const std::string section = SectionOf(day);
    const int count = ini.ReadInt(section, "Count", 0);
    if (count > 0) {
        int a = 0, b = 0;
        if (ReadPair(ini, section, "1c", a, b))
            h.open = a < 0 ? weekOpen : a;
        if (ReadPair(ini, section, std::to_string(count) + "c", a, b))
            h.close = b < 0 ? weekClose : b;
    }
    // Folding makes a close of 1440 and one of 0 the same. It also lets LoadHistoryDay recognise a
    // day that runs to midnight or beyond by close <= open.
    h.open = ModDay(h.open);
    h.close = ModDay(h.close);
    return h;
}

// The remainder turns 7 into Sunday; the argument must not be negative.
bool IsClosedWeekday(const std::filesystem::path& laborFile, int dayOfWeek)
{
    return IniFile(laborFile).ReadInt("StoreClosed", kWeekdays[dayOfWeek % 7], 0) != 0;
}

std::vector<ChartDate> ChartDates(const std::filesystem::path& dataFile, const std::filesystem::path& laborFile,
                                  TimePoint now, int purgeDays)
{
    bool opened = false;
    const auto records = ReadRecords(dataFile, opened);
    std::vector<ChartDate> dates;
    // Compared with the end of each day, so a day that lies only partly within the purge period is
    // still listed.
    const TimePoint oldest = now - std::chrono::hours(24) * purgeDays;
    int lastDay = -1, lastByte = -1;
    for (const MonitorRecord& r : records) {
        // A run of date records for one day is examined once. The pair is remembered even if the
        // day is then rejected, which spares reading the schedule file again for each record of a
        // closed day.
        if (!r.IsDate() || (r.field2 == lastDay && r.field4 == lastByte))
            continue;
        lastDay = r.field2;
        lastByte = r.field4;
        const auto day = DateOfRecord(r);
        if (!day)
            continue;
        // Today's last second is still ahead of `now`, so the test on `end` drops today along with
        // later days.
        const TimePoint end = FromLocal(day->year, day->month, day->day, 23, 59, 59);
        if (IsClosedWeekday(laborFile, DayOfWeek(day->year, day->month, day->day)) || end < oldest || end >= now)
            continue;
        ChartDate d;
        // Noon stays on the same date even if the clocks change that night.
        d.label = FormatShortDate(FromLocal(day->year, day->month, day->day, 12));
        char iso[16];
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", day->year % 10000, day->month % 100, day->day % 100);
        d.iso = iso;
        d.day = *day;
        d.day.dayOfWeek = DayOfWeek(day->year, day->month, day->day);
        // Catches a day that comes up again after other days, which the comparison with the
        // previous record cannot see.
        const bool listed = std::any_of(dates.begin(), dates.end(), [&](const ChartDate& x) { return x.iso == d.iso; });
        if (!listed)
            dates.push_back(d);
    }
    // ISO dates sort as text in date order. The sort has to come before the cut, or the newest
    // dates could be lost.
    std::sort(dates.begin(), dates.end(), [](const ChartDate& a, const ChartDate& b) { return a.iso > b.iso; });
    if (dates.size() > static_cast<std::size_t>(kMaxChartDates))
        dates.resize(static_cast<std::size_t>(kMaxChartDates));
    return dates;
}

ProductNameTable ReadProductNamesOf(const std::filesystem::path& productsFile, const LocalTime& day)
{
    return ReadProductNames(productsFile, FromLocal(day.year, day.month, day.day, 12));
}

// The boundaries are 10:30, 14:00, 17:00 and 20:00. A minute before the opening belongs to the
// night after the day began, so it joins the last period: with an opening at 360, minute 45 gives
// row 4 and minute 700 gives row 1.
int HistoryRowOf(int minute, int openMinute)
{
    if (minute < openMinute)
        return 4;
    if (minute < 630)
        return 0;
    if (minute < 840)
        return 1;
    if (minute < 1020)
        return 2;
    if (minute < 1200)
        return 3;
    return 4;
}

// A day without a single record is not an error: no forecast and no mark are seen, so all its open
// minutes drop from 100 to 55.
HistoryDay LoadHistoryDay(const std::filesystem::path& dataFile, const std::filesystem::path& productsFile,
                          const std::filesystem::path& laborFile, const LocalTime& day)
{
    HistoryDay h;
    const BusinessHours hours = ReadBusinessHours(laborFile, day);
    h.openMinute = hours.open;
    h.closeMinute = hours.close;
    h.names = ReadProductNamesOf(productsFile, day);
    ChartData& c = h.data;
    c.Clear();
    c.minuteGrades.fill(100);
    const int open = h.openMinute;
    const int close = h.closeMinute;

    // From a up to b, wrapping; nothing when they are equal.
    auto penalty = [&](int a, int b) {
        // Deductions add up, so a minute covered by two penalties loses 90.
        for (int m = ModDay(a); m != ModDay(b); m = (m + 1) % kMinutes)
            c.minuteGrades[static_cast<std::size_t>(m)] -= kUnmonitoredPenalty;
    };

    bool opened = false;
    const auto records = ReadRecords(dataFile, opened);
    LocalTime current = day;
    int curDay = current.day;
    int curByte = DateByte(current);
    // Reads curDay and curByte by reference. Moving those two to the next date, as is done below
    // for a late closing, moves this test with them.
    auto isCurrent = [&](const MonitorRecord& r) { return r.IsDate() && r.field2 == curDay && r.field4 == curByte; };
    bool forecastSeen = false;
    // Minute of the last 14 or 15 record, -1 while there is none.
    int mark = -1;
    bool changePending = false;
    int changeStart = 0;

    auto handle = [&](const MonitorRecord& r) {
        const int t = r.minute;
        // The minute indexes the arrays below, so a value outside the day is dropped first.
        if (t < 0 || t >= kMinutes)
            return;
        if (r.IsDate()) {
            if (!isCurrent(r))
                return;
            switch (r.event) {
            case 11:
                if (!forecastSeen) {
                    forecastSeen = true;
                    penalty(open, t);
                }
                break;
            case 14:
                // A mark covers the 15 minutes after it. With marks at 600 and 640, minutes 615 to
                // 639 are charged; without an earlier mark the charge runs from the opening.
                if (mark < 0)
                    penalty(open, t);
                else if ((mark + 15) % kMinutes < t)
                    penalty((mark + 15) % kMinutes, t);
                mark = t;
                break;
            case 15: mark = t; break;
            default: break;
            }
            return;
        }
        // The minute of the change is charged at once, the rest when event 12 ends it. A 16 at 700
        // and a 12 at 710 charge 700 here and 701 to 709 there.
        if (r.event == 16) {
            changePending = true;
            c.minuteGrades[static_cast<std::size_t>(t)] -= kUnmonitoredPenalty;
            changeStart = (t + 1) % kMinutes;
            return;
        }
        if (r.event == 12) {
            if (changePending) {
                for (int m = changeStart; m < t; ++m)
                    c.minuteGrades[static_cast<std::size_t>(m)] -= kUnmonitoredPenalty;
                changeStart = 0;
                changePending = false;
            }
            return;
        }
        if (r.event >= 1 && r.event <= 3 && r.field4 >= 0 && r.field4 <= 2 && r.field2 >= 0 && r.field2 <= 23) {
            // Values 1 and 2 of field4 share the second row of names, 0 uses the first. The
            // product counts sit one index higher, at 1 and 2.
            const int d = r.field4 == 2 ? 1 : r.field4;
            const int p = r.field2;
            const int k = r.event - 1;
            // A product without a name on that day neither counts nor lowers the grade.
            if (h.names[static_cast<std::size_t>(d)][static_cast<std::size_t>(p)].empty())
                return;
            const int weight = kKindWeights[static_cast<std::size_t>(k)];
            // An error lowers the grade for 30 minutes from its own minute but not past the
            // closing: at 1190 with a close of 1200 it reaches 1190 to 1199.
            for (int m = t; m != (t + 30) % kMinutes; m = (m + 1) % kMinutes) {
                if (m == open || m == close)
                    break;
                c.minuteGrades[static_cast<std::size_t>(m)] -= weight;
            }
            const auto row = static_cast<std::size_t>(HistoryRowOf(t, open));
            const auto kind = static_cast<std::size_t>(k);
            // Index 3 sums the kinds, row 5 the periods and product 24 the products. Each error
            // must raise all of them together, or the totals drift from their parts.
            ++c.dayPartErrors[row][kind];
            ++c.dayPartErrors[row][3];
            ++c.dayPartErrors[5][kind];
            ++c.dayPartErrors[5][3];
            auto& product = c.productErrors[static_cast<std::size_t>(d + 1)];
            ++product[static_cast<std::size_t>(p)][kind];
            ++product[static_cast<std::size_t>(p)][3];
            ++product[24][kind];
            ++product[24][3];
            ++c.minuteErrors[static_cast<std::size_t>(t)][kind];
        }
    };

    std::size_t i = 0;
    const std::size_t n = records.size();
    while (i < n && !isCurrent(records[i]))
        ++i;
    if (i < n) {
        // Before the opening: the forecast and the first mark.
        for (; i < n; ++i) {
            const MonitorRecord& r = records[i];
            if (r.IsDate() && !isCurrent(r))
                break;
            if (r.IsDate()) {
                if (r.event == 11)
                    forecastSeen = true;
                else if (r.event == 15 && r.minute >= open)
                    mark = r.minute;
                else if (r.event == 14 && r.minute >= open && mark < 0) {
                    // The record that ends this loop goes through `handle` as well. Setting the
                    // mark to its own minute keeps that second pass from charging the same gap
                    // again.
                    penalty(open, r.minute);
                    mark = r.minute;
                }
            }
            if (r.minute >= open)
                break;  // handled again below
        }
        if (close <= open) {
            // The day ends after midnight: the rest of this calendar day,
            // then the next one.
            for (; i < n; ++i) {
                const MonitorRecord& r = records[i];
                if ((r.IsDate() && !isCurrent(r)) || r.minute >= kMinutes)
                    break;
                handle(r);
            }
            // Noon plus 24 hours lands on the next date even when a clock change makes the day 23
            // or 25 hours long.
            const LocalTime next = ToLocal(FromLocal(current.year, current.month, current.day, 12) + std::chrono::hours(24));
            current = next;
            curDay = next.day;
            curByte = DateByte(next);
        }
        for (; i < n; ++i) {
            const MonitorRecord& r = records[i];
            if (r.minute >= close || (r.IsDate() && !isCurrent(r)))
                break;
            handle(r);
        }
    }
    // Comes on top of the penalties already taken, and covers the whole opening.
    if (!forecastSeen || mark < 0)
        penalty(open, close);
    if (changePending) {
        // A change that no event 12 ended lasts until the closing.
        penalty(changeStart, close);
        changePending = false;
    }
    // Runs from the closing round to the opening. If the two are equal nothing is cleared, so the
    // day counts as open around the clock.
    for (int m = close; m != open; m = (m + 1) % kMinutes)
        c.minuteGrades[static_cast<std::size_t>(m)] = 0;
    for (int q = 0; q < 96; ++q) {
        int sum = 0;
        // Closed minutes enter the average as 0. With an opening at 367 and no penalties, the
        // quarter from 360 has eight minutes at 100, and 800 / 15 gives 53.
        for (int m = q * 15; m < q * 15 + 15; ++m)
            sum += c.minuteGrades[static_cast<std::size_t>(m)];
        c.quarterGrades[static_cast<std::size_t>(q)] = sum / 15;
    }
    return h;
}

}  // namespace pallix::yrq
