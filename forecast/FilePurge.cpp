/*
 * Deletes dated sales exports and drops dated labor sections once they fall behind an age limit in
 * days. Both purges read their limit from the settings file and compare dates as day counts whose
 * fraction is the time of day. Text that gives no valid date deletes nothing: the export purge
 * passes over that file and goes on, while the labor purge stops and leaves its file as it was.
 */
#include "forecast/FilePurge.h"

#include "forecast/DataFiles.h"
#include "forecast/TextLines.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "platform/PCPallixIni.h"
#include "platform/WinPath.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace pallix {

namespace {

// Days from 1 Jan 1970 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, so a leap day falls at the end and needs no special case. For
    // 1 Jan 1970, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 gives 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

constexpr long long kDaysTo1970 = 25569;  // 30 Dec 1899 .. 1 Jan 1970

bool ValidDate(long y, long m, long d)
{
    // The month must be checked before it indexes kDays.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + ((m == 2 && leap) ? 1 : 0);
}

// Splits at '.', taking from each piece the number its leading digits give
// (`wholePieces`: the piece must be digits only). Nothing without three.
std::optional<std::array<long, 3>> DateNumbers(std::string_view text, bool wholePieces)
{
    std::array<long, 3> n{};
    for (int i = 0; i < 3; ++i) {
        const auto dot = text.find('.');
        std::string_view piece = text.substr(0, dot);
        std::size_t digits = 0;
        long v = 0;
        // At most nine digits keep v inside a 32-bit long; a longer run is refused with
        // wholePieces and cut short without it.
        while (digits < piece.size() && piece[digits] >= '0' && piece[digits] <= '9' && digits < 9)
            v = v * 10 + (piece[digits++] - '0');
        if (digits == 0 || (wholePieces && digits != piece.size()))
            return std::nullopt;
        n[static_cast<std::size_t>(i)] = v;
        // The third piece may end at a further dot, so "2016.05.12.csv" gives 2016, 5 and 12 and
        // the extension is not examined.
        if (dot == std::string_view::npos) {
            if (i < 2)
                return std::nullopt;
            break;
        }
        text.remove_prefix(dot + 1);
    }
    if (!ValidDate(n[0], n[1], n[2]))
        return std::nullopt;
    return n;
}

// [File Purge] <key>, read with its default and written back.
std::uint32_t PurgeDays(IniFile& ini, const char* key)
{
    const int days = ini.ReadInt("File Purge", key, 90);
    ini.WriteInt("File Purge", key, days);
    return static_cast<std::uint32_t>(days);
}

}  // namespace

FilePurge::Moment FilePurge::DateMoment(int year, int month, int day)
{
    return static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                               kDaysTo1970);
}

FilePurge::Moment FilePurge::NowMoment()
{
    // The time of day becomes the fraction, so 18:00 adds 64800 / 86400 = 0.75, while DateMoment
    // alone means midnight.
    const LocalTime t = LocalNow();
    const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
    return DateMoment(t.year, t.month, t.day) + seconds / 86400.0;
}

void FilePurge::PurgePosFiles()
{
    IniFile ini(ProgramSettingsPath());
    const std::string folderText = ReadXwcFileDirectory(ini);
    ini.WriteString(pcpallix_ini::kXwcFileDirectory, pcpallix_ini::kPath, folderText);
    const Moment cutOff = DaysBefore(NowMoment(), PurgeDays(ini, "POS Data"));

    const auto folder = FromAnsiWindowsPath(folderText);
    bool badName = false;
    for (const auto& name : FindFiles(folder, "*.csv")) {
        // Searching at position 0 tests only the start of the name; other CSV files are passed
        // over without raising the warning.
        if (name.rfind("PeriodSales", 0) != 0 && name.rfind("MenuItemSales", 0) != 0)
            continue;
        // The date follows the last underscore, so earlier ones in the name do no harm.
        const auto underscore = name.rfind('_');
        const auto date = underscore == std::string::npos
                              ? std::nullopt
                              : DateNumbers(std::string_view(name).substr(underscore + 1), true);
        if (!date) {
            badName = true;  // passed over; the others are still examined
            continue;
        }
        if (IsBefore(DateMoment(static_cast<int>((*date)[0]), static_cast<int>((*date)[1]),
                                static_cast<int>((*date)[2])),
                     cutOff))
            DeleteFile(folder / name);
    }
    if (badName)
        ShowMessageBox(u"UNABLE TO PURGE\nALL POS FILES", u"POS Data For XWC", MB_OK);
}

void FilePurge::PurgeLaborCfg()
{
    IniFile ini(ProgramSettingsPath());
    const std::uint32_t days = PurgeDays(ini, "Labor");
    const Moment cutOff = DaysBefore(NowMoment(), days);

    const auto txt = ProgramFolder() / "LaborCfg.txt";
    const auto bak = ProgramFolder() / "LaborCfg.bak";
    // The old backup goes even when there is no LaborCfg.txt to purge.
    if (FileExists(bak))
        DeleteFile(bak);
    std::string bytes;
    if (!FileExists(txt) || !ReadFileBytes(txt, bytes))
        return;
    const std::vector<std::string> lines = textlines::SplitLines(bytes);

    auto fail = [&]() {
        char buf[96];
        std::snprintf(buf, sizeof buf, "UNABLE TO PURGE\nDAYS OLDER THAN\n       %d DAYS", static_cast<int>(days));
        ShowMessageBox(ToWide(buf), u"LaborCfg File", MB_OK);
    };
    // Undated headers must be listed here and match the whole line exactly. Another header such as
    // "[Notes]" would be read as a date, fail, and end the purge.
    static const char* const kFixed[] = {"[Open Times]",      "[Close Times]", "[DPChangeTime]",
                                         "[DPChangeChecked]", "[StoreClosed]", "[Manager Names]"};
    std::string out;
    std::size_t i = 0;
    // Copies (or drops) the lines after a header up to the next line with ']'.
    auto section = [&](bool keep) {
        // The header itself holds a ']', so the test comes after the first step, which also moves
        // i forward on each call.
        do {
            if (keep)
                textlines::AddLine(out, lines[i]);
            ++i;
        } while (i < lines.size() && lines[i].find(']') == std::string::npos);
    };
    while (i < lines.size()) {
        const std::string& line = lines[i];
        bool fixed = false;
        for (const char* h : kFixed)
            fixed |= (line == h);
        if (fixed) {
            section(true);
        } else if (line.find(']') != std::string::npos) {
            // For "[2016.05.12]" the last piece is "12]", so whole pieces cannot be demanded here.
            const auto date = DateNumbers(std::string_view(line).substr(1), false);
            if (!date) {
                fail();
                return;  // LaborCfg.txt is left as it was
            }
            section(IsAfter(DateMoment(static_cast<int>((*date)[0]), static_cast<int>((*date)[1]),
                                       static_cast<int>((*date)[2])),
                            cutOff));
        } else {
            textlines::AddLine(out, line);  // lines before the first section stay
            ++i;
        }
    }
    // The backup comes first: when the copy fails, the write is skipped and LaborCfg.txt keeps its
    // old sections.
    if (!CopyFile(txt, bak, false) || !WriteFileAtomic(txt, out))
        fail();
}

}  // namespace pallix
