/*
 * Parses error-buffer records, checks replies and keeps the arithmetic of the grades, in which
 * each error costs points for 30 minutes. ReplayToday rebuilds a day's counters from the kept
 * records using the parsing and date helpers, while GradeOver derives the same kind of grade
 * straight from the per-minute error counts. Both work on a ring of 1440 minutes that wraps at
 * midnight. In the per-minute grades, 0 also serves as the mark at which a replay stops.
 */
#include "monitor/MonitorGrade.h"

#include <cstdio>
#include <fstream>

#include "wire/ControllerFrame.h"

namespace pallix::yrq {

const char* KindName(int kind)
{
    switch (kind) {
    case 0: return "Over Cook";
    case 1: return "Delay";
    default: return "Hold Time";
    }
}

void ChartData::Clear()
{
    for (auto& m : minuteErrors)
        m.fill(0);
    // Minutes start at full marks and lose points per error; quarters start at 0, which the charts
    // take as ungraded.
    minuteGrades.fill(100);
    quarterGrades.fill(0);
    for (auto& r : dayPartErrors)
        r.fill(0);
    for (auto& d : productErrors)
        for (auto& p : d)
            p.fill(0);
}

GradeSums GradeOver(const ChartData& data, int endMinute)
{
    GradeSums s;
    // Adding 1411 is going back 29 minutes without turning negative: an end at 10 starts at 1421.
    const int start = (endMinute + 1411) % kMinutes;
    for (int i = 0; i < 30; ++i) {
        const auto& m = data.minuteErrors[static_cast<std::size_t>((start + i) % kMinutes)];
        s.oc += m[0];
        s.dl += m[1];
        s.ht += m[2];
    }
    // The factors have to agree with kKindWeights, which the replay subtracts. One over cook, two
    // delays and one hold time give 100 - 4 - 3 - 6 = 87, a "B+". Many errors take the grade below
    // 0.
    s.grade = 100 - 2 * s.dl - 3 * s.oc - 6 * s.ht;
    return s;
}

const char* GradeLetter(int g)
{
    if (g >= 100) return "A+";
    if (g >= 93) return "A";
    if (g >= 90) return "A-";
    if (g >= 87) return "B+";
    if (g >= 83) return "B";
    if (g >= 80) return "B-";
    if (g >= 77) return "C+";
    if (g >= 73) return "C";
    if (g >= 70) return "C-";
    if (g >= 67) return "D+";
    if (g >= 63) return "D";
    if (g >= 60) return "D-";
    return "F";
}

int RowOfMinute(int m)
{
    if (m < 630) return 0;
    if (m < 840) return 1;
    if (m < 1020) return 2;
    if (m < 1200) return 3;
    return 4;
}

std::optional<MonitorRecord> ReadRecord(const std::string& reply)
{
    // The first character is skipped whatever it is, so a record needs one in front of the minute.
    // The checksum is only read here; CheckReplyChecksum compares it.
    MonitorRecord r;
    if (std::sscanf(reply.c_str(), "%*c%04d,%03d,%03d,%03d,%03d", &r.minute, &r.field2, &r.event, &r.field4,
                    &r.checksum) != 5)
        return std::nullopt;
    return r;
}

std::optional<LocalTime> DateOfRecord(const MonitorRecord& r)
{
    // The high four bits are the year from 2016, except that 15 means 2015; the low four are the
    // month. A field4 of 131 is 8 and 3, March 2024.
    const int high = (r.field4 >> 4) & 0x0F;
    LocalTime d;
    d.year = high == 15 ? 2015 : 2016 + high;
    d.month = r.field4 & 0x0F;
    d.day = r.field2;
    if (d.month < 1 || d.month > 12 || d.day < 1)
        return std::nullopt;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int limit = days[d.month - 1];
    if (d.month == 2 && ((d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0))
        limit = 29;
    if (d.day > limit)
        return std::nullopt;
    return d;
}

bool IsToday(const MonitorRecord& r, const LocalTime& now)
{
    const auto d = DateOfRecord(r);
    return d && d->year == now.year && d->month == now.month && d->day == now.day;
}

bool CheckReplyChecksum(const std::string& reply)
{
    std::string text;
    // The start marks are left out because the sum does not cover them.
    for (char c : reply)
        if (c != '{' && c != kStx)
            text += c;
    const auto comma = text.rfind(',');
    if (comma == std::string::npos)
        return false;
    int value = 0;
    const int weights[] = {100, 10, 1};
    // Weighting by position expects leading zeros: "044" gives 44. Reading ends at the first other
    // character, so an end mark does no harm.
    for (std::size_t i = 0; i < 3 && comma + 1 + i < text.size(); ++i) {
        const char c = text[comma + 1 + i];
        if (c < '0' || c > '9')
            break;
        value += (c - '0') * weights[i];
    }
    int sum = 0;
    for (std::size_t i = 0; i < comma; ++i)
        sum += static_cast<unsigned char>(text[i]);
    // Both sides are reduced, so a sum of 1324 matches "044", as 1324 - 5 * 256 = 44.
    return value % 256 == sum % 256;
}

// Adds to what `data` already holds, so it has to be cleared first; grades left at 0 would also
// cut windows short.
void ReplayToday(ChartData& data, const std::vector<std::string>& store, const std::string& dataFile,
                 const LocalTime& now, bool& forecastReceived, bool& forcedF)
{
    // Today's first date record starts the replay.
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < store.size() && !first; ++i) {
        const auto r = ReadRecord(store[i]);
        if (r && r->IsDate() && IsToday(*r, now))
            first = i;
    }
    // A forecast received today, as the collector kept it.
    {
        std::ifstream in(dataFile, std::ios::binary);
        std::string line;
        const int dateByte = DateByte(now.year, now.month);
        while (in && std::getline(in, line)) {
            if (line.size() > 1023)
                line.resize(1023);
            const auto r = ReadRecord(line);
            if (r && r->event == 11 && r->field2 == now.day && r->field4 == dateByte) {
                forecastReceived = true;
                forcedF = false;
                break;
            }
        }
    }
    // The start-of-day mark: the minute of today's first date record, else
    // midnight. Windows stop there, and the minutes after the last window
    // up to it are cleared.
    int mark = 0;
    if (first)
        if (const auto r = ReadRecord(store[*first]))
            mark = ((r->minute % kMinutes) + kMinutes) % kMinutes;
    // The zero is the barrier that both the windows and the clearing loop below test for, so it
    // has to be set before either runs.
    data.minuteGrades[static_cast<std::size_t>(mark)] = 0;

    int windowEnd = 0;
    if (first) {
        for (std::size_t i = *first; i < store.size(); ++i) {
            const auto r = ReadRecord(store[i]);
            if (!r)
                continue;
            const int m = r->minute;
            if (r->event == 11) {
                forecastReceived = true;
                forcedF = false;
            }
            // Past 05:00 (300) without a forecast the F is forced, and a forecast arriving later
            // lifts it again. Events 16 and 12 set and lift it directly and are not counted as
            // errors.
            if (!forecastReceived && m > 300)
                forcedF = true;
            if (r->event == 16) {
                forcedF = true;
                continue;
            }
            if (r->event == 12) {
                forcedF = false;
                continue;
            }
            const int k = r->Kind();
            const int d = r->DayPart();
            const int p = r->field2;
            // Lets only errors through, as date records have higher events, and guards the indexes
            // below. Product 24 is refused because that slot holds the totals.
            if (k < 0 || k > 2 || d < 1 || d > 2 || p < 0 || p > 23 || m < 0 || m >= kMinutes)
                continue;
            windowEnd = (m + 30) % kMinutes;
            // An error lowers its own minute and the 29 after it. A hold time at 1430 takes 6 from
            // 1430 to 1439 and from 0 to 19, leaving windowEnd at 20, unless the day's mark comes
            // first and ends the window there.
            for (int j = 0; j < 30; ++j) {
                const int at = (m + j) % kMinutes;
                int& g = data.minuteGrades[static_cast<std::size_t>(at)];
                if (g == 0) {
                    windowEnd = at;
                    break;
                }
                g -= kKindWeights[static_cast<std::size_t>(k)];
            }
            const auto ku = static_cast<std::size_t>(k);
            data.minuteErrors[static_cast<std::size_t>(m)][ku] += 1;
            const auto row = static_cast<std::size_t>(RowOfMinute(m));
            data.dayPartErrors[row][ku] += 1;
            data.dayPartErrors[row][3] += 1;
            // Row 5 and product 24 are running totals, raised together with the single counts so
            // that they stay equal to their sums.
            data.dayPartErrors[5][ku] += 1;
            data.dayPartErrors[5][3] += 1;
            auto& prod = data.productErrors[static_cast<std::size_t>(d)];
            prod[static_cast<std::size_t>(p)][ku] += 1;
            prod[24][ku] += 1;
            prod[static_cast<std::size_t>(p)][3] += 1;
            prod[24][3] += 1;
        }
    }
    // Minutes after the last window carry no grade yet.
    for (int i = 0, at = windowEnd; i < kMinutes; ++i, at = (at + 1) % kMinutes) {
        int& g = data.minuteGrades[static_cast<std::size_t>(at)];
        // With the mark at 300 and a last window ending at 630, this clears 630 to 1439 and 0 to
        // 299, then stops.
        if (g == 0)
            break;
        g = 0;
    }
    // Averages 15 minutes in whole numbers, so cleared minutes pull a quarter down: ten at 100 and
    // five at 0 give 66. A fully cleared quarter gives 0.
    for (int q = 0; q < 96; ++q) {
        int sum = 0;
        for (int i = 0; i < 15; ++i)
            sum += data.minuteGrades[static_cast<std::size_t>(q * 15 + i)];
        data.quarterGrades[static_cast<std::size_t>(q)] = sum / 15;
    }
}

}  // namespace pallix::yrq
