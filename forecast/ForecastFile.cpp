// Forecast ("POS") files: the check before reading, the reader, the taking
// of the half-hour sales, the boxes that tell what these met, the recall,
// Save As, the record of the last file loaded and the purge of old backups.

#include "forecast/ForecastFile.h"

#include "forecast/DataFiles.h"
#include "forecast/ForecastModel.h"

#include "forecast/PlanningServices.h"
#include "forecast/SalesScale.h"
#include "forecast/TextLines.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/Settings.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>

namespace pallix {


// --- names -----------------------------------------------------------------------

std::string WeekdayAbbrev(int weekday)
{
    // The index is the weekday number with Sunday as 0. Any other number yields an empty text
    // instead of reading past the table, so a name built with it merely lacks its day.
    static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return (weekday >= 0 && weekday < 7) ? kDays[weekday] : "";
}

std::string DailyForecastName(int year, int month, int day)
{
    // The longest regular name takes 26 characters: 13 for the prefix, 6 for the date, 3 for the
    // day and 4 for the extension. The weekday is worked out from the full year, so a caller
    // passing 16 instead of 2016 would get the same digits but the weekday of another century.
    char buf[64];
    std::snprintf(buf, sizeof buf, "KitchenPallix%02d%02d%02d%s.csv", year % 100, month % 100, day % 100,
                  WeekdayAbbrev(DayOfWeek(year, month, day)).c_str());
    return buf;
}

namespace {
// Reads digits from the very start and stops at the first other character: "12a" gives 12, while
// "" and " 5" give 0, because blanks are not skipped.
int LeadingNumber(std::string_view text)
{
    int v = 0;
    for (char c : text) {
        // The size test comes before the multiplication, so the value never passes 1000009 and
        // cannot overflow an int, however many digits were typed.
        if (c < '0' || c > '9' || v > 100000)
            break;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool IsValidDate(int year, int month, int day)
{
    // The month must be proven to be 1 to 12 before it is used as an index into the table below.
    if (year <= 0 || month < 1 || month > 12 || day < 1)
        return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 and 2016 are leap years, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + ((month == 2 && leap) ? 1 : 0);
}

// Pads with blanks, not zeros, and never shortens: "5" becomes " 5", "2016" stays as it is.
std::string RightAligned2(std::string_view text)
{
    std::string s(text);
    while (s.size() < 2)
        s.insert(s.begin(), ' ');
    return s;
}
}  // namespace

std::optional<std::string> SpecialDayForecastName(std::string_view name, std::string_view yearText,
                                                  std::string_view monthText, std::string_view dayText)
{
    // The numbers serve only to check the date and find its weekday. The name itself is built from
    // the typed texts. For "Easter", "16", "3", "27" the result is "Special Days\KP_Easter16
    // 327Sun".
    const int y = LeadingNumber(yearText), m = LeadingNumber(monthText), d = LeadingNumber(dayText);
    const int fullYear = (y > 0 && y < 100) ? 2000 + y : y;
    if (y == 0 || !IsValidDate(fullYear, m, d))
        return std::nullopt;
    std::string out = "Special Days\\";
    // The search covers the whole name, so "KP_" in the middle also suppresses the prefix.
    if (name.find("KP_") == std::string_view::npos)
        out += "KP_";
    out += std::string(name) + RightAligned2(yearText) + RightAligned2(monthText) + RightAligned2(dayText) +
           WeekdayAbbrev(DayOfWeek(fullYear, m, d));
    return out;
}

std::filesystem::path ForecastFilePath(const std::filesystem::path& posFolder, std::string_view relativeName)
{
    // The extension is appended rather than replaced, so a dot in the name survives: "Sale 1.5"
    // becomes "Sale 1.5.csv".
    return JoinWindows(posFolder, AnsiToUtf8(std::string(relativeName) + ".csv"));
}

std::filesystem::path ForecastBackupPath(const std::filesystem::path& csvPath)
{
    std::filesystem::path p = csvPath;
    // Only the part after the last dot changes, so the backup lies next to its forecast, and that
    // of a daily forecast matches the pattern PurgeOldBackups looks for.
    p.replace_extension(".bak");
    return p;
}

std::filesystem::path ProgramSettingsPath() { return SettingsFilePath(); }

// --- the text of a forecast ------------------------------------------------------------

std::string ForecastText(std::string_view bytes)
{
    if (HasUtf16LeBom(bytes))
        return FromWide(DecodeUtf16Le(bytes));
    return std::string(bytes);
}

namespace {

// Lines end at LF; every CR is dropped; the empty rest after the last line
// end is no line.
template <typename Ch>
std::vector<std::basic_string<Ch>> SplitForecastLines(std::basic_string_view<Ch> text)
{
    // Blank lines between others are kept as empty entries: "a\r\n\r\nb\n" gives "a", "" and "b".
    // An empty text gives no lines at all.
    std::vector<std::basic_string<Ch>> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(Ch('\n'), start);
        if (end == std::basic_string_view<Ch>::npos)
            end = text.size();
        // The reference stays valid while the line is filled, because nothing else is added to the
        // vector until the next round.
        std::basic_string<Ch>& line = lines.emplace_back();
        line.reserve(end - start);
        for (std::size_t i = start; i < end; ++i)
            if (text[i] != Ch('\r'))
                line.push_back(text[i]);
        // Steps over the LF. After a last line without one, this lands beyond the end and finishes
        // the loop.
        start = end + 1;
    }
    return lines;
}

template <typename Ch>
bool IsProductShapedText(std::basic_string_view<Ch> line)
{
    // Commas are counted, not filled fields, so a line with empty fields still has the shape of a
    // product.
    return std::count(line.begin(), line.end(), Ch(',')) == 6;
}

template <typename Ch>
ForecastMarker MarkerOfText(std::basic_string_view<Ch> firstField)
{
    // The four-iterator form of std::equal compares lengths too, so "Day Part 10" or a marker with
    // a blank behind it does not match. Comparing character by character lets one body serve
    // narrow and wide text.
    const auto is = [firstField](std::string_view marker) {
        return std::equal(firstField.begin(), firstField.end(), marker.begin(), marker.end(),
                          [](Ch a, char b) { return a == static_cast<Ch>(b); });
    };
    if (is("Day Part 1"))
        return ForecastMarker::DayPart1;
    if (is("Day Part 2"))
        return ForecastMarker::DayPart2;
    if (is("Change Over time"))
        return ForecastMarker::ChangeOver;
    return ForecastMarker::None;
}

}  // namespace

std::vector<std::string> ForecastLines(std::string_view bytes)
{
    // The text needs a named variable because the splitter works on a view of it; the returned
    // lines are copies.
    const std::string text = ForecastText(bytes);
    return SplitForecastLines(std::string_view(text));
}

std::vector<std::u16string> ForecastWideLines(std::string_view bytes)
{
    const std::u16string text = HasUtf16LeBom(bytes) ? DecodeUtf16Le(bytes) : ToWide(bytes);
    return SplitForecastLines(std::u16string_view(text));
}

namespace {
template <typename Lines>
bool ReadLinesOf(const std::filesystem::path& path, Lines& lines, Lines (*split)(std::string_view))
{
    // The caller's lines are replaced only after a successful read; on failure they keep what they
    // held.
    std::string bytes;
    if (!ReadFileBytes(path, bytes, kMaxForecastBytes))
        return false;
    lines = split(bytes);
    return true;
}
}  // namespace

bool ReadForecastLines(const std::filesystem::path& path, std::vector<std::string>& lines)
{
    return ReadLinesOf(path, lines, &ForecastLines);
}

bool ReadForecastLines(const std::filesystem::path& path, std::vector<std::u16string>& lines)
{
    return ReadLinesOf(path, lines, &ForecastWideLines);
}

// Narrow and wide calls end in the same templates, so ValidatePosFile, which reads 8-bit lines,
// and PosFileReader, which reads wide ones, judge shapes and markers by the same rules.
bool IsProductShaped(std::string_view line) { return IsProductShapedText(line); }
bool IsProductShaped(std::u16string_view line) { return IsProductShapedText(line); }
ForecastMarker MarkerOf(std::string_view firstField) { return MarkerOfText(firstField); }
ForecastMarker MarkerOf(std::u16string_view firstField) { return MarkerOfText(firstField); }

// --- the check before reading ---------------------------------------------------------

PosFileCheck ForecastModel::ValidatePosFile(const std::filesystem::path& path)
{
    // Walks the lines through four states, each left only by the marker that opens the next, and
    // stores each outcome in lastCheck_. A file that ends before its last marker is still Accepted
    // here; RecallPosFile catches that afterwards through HasMarkers.
    std::vector<std::string> lines;
    // Missing stands for a file that is absent as well as one that cannot be read.
    if (!FileExists(path) || !ReadForecastLines(path, lines))
        return lastCheck_ = PosFileCheck::Missing;
    enum class State { Header, DayPart1, DayPart2, HalfHours } state = State::Header;
    const long divisor = SalesDivisor();
    for (const auto& line : lines) {
        switch (state) {
        case State::Header:
            // The whole line has to match, trailing comma included, which is how FormatPosFile
            // writes it. Lines before it are skipped unchecked.
            if (line == "Day Part 1,")
                state = State::DayPart1;
            break;
        case State::DayPart1:
            // The marker is tested before the shape, since it has one comma and would otherwise be
            // rejected as product data. An empty line is rejected here too, having no commas.
            if (line == "Day Part 2,")
                state = State::DayPart2;
            else if (!IsProductShaped(line))
                return lastCheck_ = PosFileCheck::RejectedProductData;
            break;
        case State::DayPart2:
            // A product line has six commas, whatever its name: a product
            // named "Change Over time" is no marker.
            if (IsProductShaped(line))
                break;
            // Only the first 17 characters are compared, up to and including the comma, because
            // the time behind it varies.
            if (line.compare(0, 17, "Change Over time,") == 0)
                state = State::HalfHours;
            else
                return lastCheck_ = PosFileCheck::RejectedOther;
            break;
        case State::HalfHours: {
            // The value is what follows the first comma, or the whole line when there is none. An
            // empty value, and so an empty line, passes.
            const auto comma = line.find(',');
            const std::string_view value =
                comma == std::string::npos ? std::string_view(line) : std::string_view(line).substr(comma + 1);
            if (value.empty())
                break;
            const auto v = textlines::ParseWhole(value);
            if (!v)
                return lastCheck_ = PosFileCheck::RejectedOther;
            // The limit applies after the whole-number division: with a divisor of 10, 99999 gives
            // 9999 and passes, while 100000 gives 10000 and is rejected. Negative values pass here
            // and are raised to 0 by TakeHalfHourSales.
            if (*v / divisor > 9999)
                return lastCheck_ = PosFileCheck::RejectedSalesLevel;
            break;
        }
        }
    }
    return lastCheck_ = PosFileCheck::Accepted;
}

// --- the reader -------------------------------------------------------------------------

// A whole number (blanks around it, an optional sign); a value too large
// for `long` saturates. Nothing when the text is no whole number.
std::optional<long> WholeQuantity(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // Remembers where the digits should begin, so that a lone sign or an empty text can be told
    // from a zero.
    const std::size_t digits = i;
    long long v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        v = std::min<long long>(v * 10 + (text[i] - u'0'), 1LL << 40);
    if (i == digits)
        return std::nullopt;
    while (i < text.size() && text[i] == u' ')
        ++i;
    // Anything left over makes the text no whole number: "12.5" and "12 3" both give nothing.
    if (i != text.size())
        return std::nullopt;
    return static_cast<long>(negative ? -v : v);
}

// A forecast file as read, before it is handed to the model.
struct PosFileReader {
    // One element per entry read, be it header, marker, product or half hour. A text line can
    // yield several entries or none, so positions here can differ from line numbers in the file.
    std::vector<PosLine> lines;
    // Zero-based positions in `lines`, valid only when the matching flag below is set. If a marker
    // occurs twice, the last one counts.
    std::int16_t dayPart1Line = 0, dayPart2Line = 0, changeOverLine = 0;
    bool hasDayPart1 = false, hasDayPart2 = false, hasChangeOver = false;
    // Product entries counted as they are read, incomplete ones included.
    std::int16_t productCount1 = 0, productCount2 = 0;
    std::u16string changeOverTime;
    bool truncated = false;
    int clampedQuantities = 0;
    // Zero-based like the marker positions; one is added when it is reported.
    int firstClampedLine = 0;
    // Belongs to the caller and must outlive the reader.
    PosFileProblems& problems;

    explicit PosFileReader(PosFileProblems& found) : problems(found) {}

    bool HasMarkers() const
    {
        // The order matters as well as the presence: Commit derives the number of product lines
        // from the distances between the markers, which would be negative if they were out of
        // order.
        return hasDayPart1 && hasDayPart2 && hasChangeOver && dayPart1Line < dayPart2Line &&
               dayPart2Line < changeOverLine;
    }

    // Returns false only when the file cannot be read. Bad lines, limited quantities and a cut-off
    // file are recorded in `problems`, and the result is still true.
    bool Read(const std::filesystem::path& path)
    {
        // Wide, so that a UTF-16 forecast keeps every letter of its names.
        std::vector<std::u16string> text;
        if (!FileExists(path) || !ReadForecastLines(path, text)) {
            problems.push_back({PosFileProblem::Kind::CannotOpen, path, 0, 0, 0});
            return false;
        }
        enum class Section { None, DayPart1, DayPart2, HalfHours } section = Section::None;
        // Fields that a line does not supply keep these values: "-1" in most places, an empty text
        // for the name and for field 4.
        const PosLine unset = {u"", u"-1", u"-1", u"-1", u"", u"-1", u"-1", u"-1"};
        for (const auto& rawLine : text) {
            std::u16string_view rest = rawLine;
            // The line's first entry is a marker as every reader of a
            // forecast takes it (a product called "Day Part 2" or "Change
            // Over time" is no marker); further entries of the line by
            // their own first field.
            const ForecastMarker lineMarker =
                MarkerLine(rawLine, section == Section::DayPart1 || section == Section::DayPart2);
            // Only the first entry of a line may use lineMarker, which was judged from the whole
            // line.
            bool lineStart = true;
            // A field is the text up to the next comma; the comma is consumed.
            auto next = [&rest]() {
                const auto pos = rest.find(u',');
                std::u16string_view f = rest.substr(0, pos);
                // A trailing comma leaves nothing behind it, so "Day Part 1," is one field and
                // yields one entry.
                rest = pos == std::u16string_view::npos ? std::u16string_view{} : rest.substr(pos + 1);
                return f;
            };
            while (!rest.empty()) {
                // Tested before an entry is added, so Commit, which writes by index, never gets
                // more than kPosLines entries. A file that fits exactly is not reported as
                // truncated.
                if (lines.size() >= static_cast<std::size_t>(ForecastModel::kPosLines)) {
                    truncated = true;
                    break;
                }
                // The position this entry will have once it is pushed at the end of the loop.
                const auto d = static_cast<std::int16_t>(lines.size());
                PosLine entry = unset;
                const std::u16string_view first = next();
                entry[0] = first;
                const ForecastMarker marker = lineStart ? lineMarker : MarkerOf(first);
                lineStart = false;
                if (marker != ForecastMarker::None) {
                    // Field 4 stays empty in other entries, so "-1" there sets a marker entry
                    // apart.
                    entry[4] = u"-1";
                    if (marker == ForecastMarker::DayPart1) {
                        dayPart1Line = d, hasDayPart1 = true, section = Section::DayPart1;
                    } else if (marker == ForecastMarker::DayPart2) {
                        dayPart2Line = d, hasDayPart2 = true, section = Section::DayPart2;
                    } else {
                        changeOverLine = d, hasChangeOver = true, section = Section::HalfHours;
                        std::u16string time(next());
                        // When the planning has a day part change switched on for today, its
                        // minutes replace the time in the file. The weekday comes from the clock,
                        // not from the date of the forecast.
                        const int weekday = LocalNow().dayOfWeek;
                        if (Planning().IsDayPartChangeOn(weekday))
                            time = ForecastModel::MinutesToText(
                                static_cast<std::int16_t>(Planning().DayPartChangeMinutes(weekday)));
                        entry[1] = time;
                        changeOverTime = time;
                    }
                } else if (section == Section::DayPart1 || section == Section::DayPart2) {
                    ++(section == Section::DayPart1 ? productCount1 : productCount2);
                    // Places for the second to seventh field of a product line; 4 is left out
                    // because it does not come from the file. "Bun,120,Patty,8,40,15,0" puts 120,
                    // Patty and 8 into 1 to 3, and 40, 15 and 0 into 5 to 7.
                    static const int kPositions[6] = {1, 2, 3, 5, 6, 7};
                    int taken = 0;
                    for (; taken < 6 && !rest.empty(); ++taken)
                        entry[static_cast<std::size_t>(kPositions[taken])] = next();
                    // A quantity outside what the day part can hold is
                    // read as the nearest limit, so every page shows the
                    // same stored total.
                    const int dayPart = section == Section::DayPart1 ? 0 : 1;
                    // Without this test, a line holding nothing but a name would have its preset
                    // "-1" taken for a quantity, limited to 0 and reported as such.
                    if (taken > 0) {
                        const auto quantity = WholeQuantity(entry[1]);
                        // In day part 1, 40000 becomes 39910; in day part 2, 25000 becomes 24455;
                        // -3 becomes 0 in both. A text that is no whole number is left as it
                        // stands.
                        if (quantity && NearestQuantity(dayPart, *quantity) != *quantity) {
                            entry[1] = ToWide(std::to_string(NearestQuantity(dayPart, *quantity)));
                            if (clampedQuantities++ == 0)
                                firstClampedLine = d;
                        }
                    }
                    // A short line is reported but still stored, with its absent fields at "-1".
                    if (taken < 6)
                        BadLine(PosFileProblem::Kind::BadProductName, d);
                } else if (section == Section::HalfHours) {
                    const std::u16string_view value = next();
                    // An empty sales value becomes "0", because TakeHalfHourSales stops at a text
                    // it cannot parse.
                    entry[1] = value.empty() ? std::u16string(u"0") : std::u16string(value);
                    // Text behind the value is reported, and the loop then goes on to read it as a
                    // further entry.
                    if (!rest.empty() && rest.front() != u',')
                        BadLine(PosFileProblem::Kind::BadSalesLevel, d);
                }
                // Ahead of the first marker only one field is taken per round, so each
                // comma-separated piece of a header line becomes an entry of its own.
                lines.push_back(std::move(entry));
            }
            if (truncated)
                break;
        }
        // All limited quantities share one message, however many there were, so the user does not
        // have to close a box for each.
        if (clampedQuantities > 0)
            problems.push_back(
                {PosFileProblem::Kind::QuantitiesClamped, {}, firstClampedLine + 1, clampedQuantities, 0});
        if (truncated)
            problems.push_back({PosFileProblem::Kind::TooManyEntries, path, 0, 0, 0});
        return true;
    }

    // Reports the entry's position counted from one.
    void BadLine(PosFileProblem::Kind kind, int d) { problems.push_back({kind, {}, d + 1, 0, 0}); }
};

PosFileProblemBox BoxOf(const PosFileProblem& problem)
{
    using Kind = PosFileProblem::Kind;
    // Used only for texts of bounded length; paths are joined as strings instead, since snprintf
    // would cut a long one.
    char buf[200];
    switch (problem.kind) {
    case Kind::CannotOpen:
        return {u"File: " + WindowsPathText(problem.path) +
                    u"\n cannot be opened file does not exist\n or access denied.",
                u"File Open Error", MB_OK};
    case Kind::BadProductName:
    case Kind::BadSalesLevel:
        std::snprintf(buf, sizeof buf, "Bad Line No: %d", problem.line);
        return {ToWide(buf), problem.kind == Kind::BadProductName ? u"Bad Product Name" : u"Bad Sales Level", MB_OK};
    case Kind::QuantitiesClamped:
        std::snprintf(buf, sizeof buf,
                      "%d product quantities (the first on line %d) were outside 0 to %ld in Day Part 1 "
                      "or 0 to %ld in Day Part 2 and were read as the nearest limit.",
                      problem.count, problem.line, kMaxTotalDayPart1, kMaxTotalDayPart2);
        return {ToWide(buf), u"Bad Product Quantity", MB_OK};
    case Kind::TooManyEntries:
        // The number in this text is written out and does not follow kPosLines, so both have to be
        // changed together.
        return {u"File: " + WindowsPathText(problem.path) + u"\n has more than 2000 entries;" +
                    u"\n the rest of the file was not read.",
                u"Bad Line No", MB_OK};
    case Kind::BadHalfHourValue:
        return {u"Not a valid value", u"Bad Half Hour Time", MB_OK | MB_ICONERROR};
    case Kind::HalfHourAboveMaximum:
        std::snprintf(buf, sizeof buf, "Greater than maximum, set to %ld", problem.limit);
        return {ToWide(buf), u"Bad Half Hour Sales Level", MB_OK};
    }
    return {};
}

void ShowPosFileProblems(const PosFileProblems& problems)
{
    // Boxes appear in the order the problems were found. Collecting first and showing later lets
    // callers of the overloads with a problem list read without any box.
    for (const PosFileProblem& problem : problems) {
        const PosFileProblemBox box = BoxOf(problem);
        ShowMessageBox(box.text, box.caption, box.flags);
    }
}

namespace {
void Commit(const PosFileReader& r, ForecastModel& m, std::vector<PosLine>& posLines, std::int16_t& count,
            std::int16_t& dp1, std::int16_t& dp2, std::int16_t& co, std::int16_t& lines1, std::int16_t& lines2,
            std::int16_t& count1, std::int16_t& count2)
{
    // Clears the whole list first, so nothing of a longer earlier forecast remains behind the new
    // entries.
    for (auto& l : posLines)
        l = PosLine{};
    // Relies on the reader's limit: the list must have room for as many entries as were read.
    for (std::size_t i = 0; i < r.lines.size(); ++i)
        posLines[i] = r.lines[i];
    count = static_cast<std::int16_t>(r.lines.size());
    // A marker the file lacks keeps its earlier position.
    if (r.hasDayPart1)
        dp1 = r.dayPart1Line;
    if (r.hasDayPart2)
        dp2 = r.dayPart2Line;
    if (r.hasChangeOver) {
        co = r.changeOverLine;
        m.SetChangeOverTime(r.changeOverTime);
    }
    // Calculated after the positions are updated, leaving out the markers themselves: with "Day
    // Part 1" at 5 and "Day Part 2" at 9, entries 6 to 8 are products, so 9 - 5 - 1 = 3.
    lines1 = static_cast<std::int16_t>(dp2 - dp1 - 1);
    lines2 = static_cast<std::int16_t>(co - dp2 - 1);
    count1 = r.productCount1;
    count2 = r.productCount2;
}
}  // namespace

bool ForecastModel::ReadPosFile(const std::filesystem::path& path, PosFileProblems& problems)
{
    // Fills a separate reader first, so a file that cannot be read leaves the model's forecast
    // unchanged. The markers are not checked here, nor are the half-hour sales taken.
    PosFileReader r(problems);
    if (!r.Read(path))
        return false;
    Commit(r, *this, posLines_, posLineCount_, dayPart1Line_, dayPart2Line_, changeOverLine_, posProductLines1_,
           posProductLines2_, posProductCount1_, posProductCount2_);
    return true;
}

bool ForecastModel::ReadPosFile(const std::filesystem::path& path)
{
    PosFileProblems problems;
    const bool read = ReadPosFile(path, problems);
    ShowPosFileProblems(problems);
    return read;
}

void ForecastModel::TakeHalfHourSales()
{
    PosFileProblems problems;
    TakeHalfHourSales(problems);
    ShowPosFileProblems(problems);
}

void ForecastModel::TakeHalfHourSales(PosFileProblems& problems)
{
    // Works on what Commit stored, so a forecast must have been read before. The divisor turns
    // file values into the model's units; FormatPosFile multiplies by it again.
    const long divisor = SalesDivisor();
    int taken = 0;
    for (int i = 0; i < kHalfHours; ++i) {
        // The half hours start directly behind the change-over entry, whose own position is
        // therefore skipped.
        const int index = changeOverLine_ + 1 + i;
        // A file with fewer half hours simply ends the loop, and `taken` then holds how many there
        // were.
        if (index >= posLineCount_ || index < 0)
            break;
        const auto v = textlines::ParseWhole(FromWide(posLines_[static_cast<std::size_t>(index)][1]));
        if (!v) {
            // Ends the taking at the first unreadable value. Earlier half hours are already set by
            // then, while the labels and the count are not touched.
            problems.push_back({PosFileProblem::Kind::BadHalfHourValue, {}, 0, 0, 0});
            return;
        }
        long value = *v / divisor;
        if (value < 0) {
            // Values are limited here as well because this method can run without ValidatePosFile,
            // which turns away a file with sales above 9999.
            value = 0;
        } else if (value > 9999) {
            value = 9999;
            problems.push_back({PosFileProblem::Kind::HalfHourAboveMaximum, {}, 0, 0, MaxSalesLevel()});
        }
        SetHalfHourSales(static_cast<std::int16_t>(i), static_cast<std::int16_t>(value));
        ++taken;
    }
    FillHalfHourLabels();
    SetHalfHourCount(static_cast<std::int16_t>(taken));
}

// --- the recall -------------------------------------------------------------------------

bool ForecastModel::RecallPosFile(const std::filesystem::path& path)
{
    // The model can work without a view, so every use of view_ is guarded.
    auto focus = [this]() {
        if (view_)
            view_->FocusMainWindow();
    };
    // A negative number stands for a box without text. Always returning false lets a caller report
    // and leave in one statement.
    auto rejected = [&](int textMessage) {
        ShowAppMessageBox(textMessage < 0 ? std::u16string{} : Msg(textMessage), Msg(399), AppButtons::Ok);
        return false;
    };
    // Leaves before the check runs, so lastCheck_ keeps its earlier result.
    if (!FileExists(path)) {
        ShowMessageBox(u"File: " + WindowsPathText(path) +
                           u"\n cannot be opened file does not exist\n or access denied."
                           u"\nCheck for correct path and directory then restart PC Pallix",
                       u"File Open Error", MB_OK);
        return false;
    }
    switch (ValidatePosFile(path)) {
    case PosFileCheck::Accepted: break;
    // The file is there but cannot be read: the reader below says so.
    case PosFileCheck::Missing: break;
    case PosFileCheck::RejectedProductData: return rejected(400);
    case PosFileCheck::RejectedSalesLevel: return rejected(401);
    // Takes in RejectedOther, for which the box has a caption but no text.
    default: return rejected(-1);
    }

    PosFileProblems problems;
    // The reader is used directly instead of ReadPosFile, because the markers must be verified
    // before anything is committed to the model.
    PosFileReader r(problems);
    const bool read = r.Read(path);
    // Shown before the result is tested, so that a file that cannot be opened is explained first
    // and the general message follows.
    ShowPosFileProblems(problems);
    if (!read) {
        if (view_)
            view_->RecallFailed();
        ShowAppMessageBox(Msg(71), Msg(27), AppButtons::Ok);
        focus();
        resolvingPosFile_ = 0;
        return false;
    }
    if (!r.HasMarkers()) {
        // Replaces the Accepted that the check may have stored, since the check does not insist on
        // all three markers.
        lastCheck_ = PosFileCheck::NoMarkers;
        return rejected(400);
    }

    // The file is sound: from here on the model follows it.
    MainWindowSettings().SetCurrentDayPart(Msg(0));
    if (view_)
        view_->RecallStarted();
    forecastRecalled_ = 1;
    Commit(r, *this, posLines_, posLineCount_, dayPart1Line_, dayPart2Line_, changeOverLine_, posProductLines1_,
           posProductLines2_, posProductCount1_, posProductCount2_);
    // Must come after Commit, as it reads the committed entries and the change-over position, and
    // before CalcDayPartSales, so that the day parts are worked out from the new sales.
    TakeHalfHourSales();
    Planning().CalcDayPartSales();
    currentPosLine_ = 0;
    if (view_)
        view_->ResolveProducts();
    resolvingPosFile_ = 1;
    // Stores the full Windows path, whereas WritePosFile stores the name relative to the POS
    // folder without extension; code using this setting meets both forms.
    SaveLastFileLoaded(Utf8ToAnsi(ToWindowsPath(path)));
    lastPosFile_ = path;
    Planning().CalcDayPartSales();
    Planning().UpdatePattiesPerDollar(Msg(0));
    Planning().UpdatePattiesPerDollar(Msg(1));
    return true;
}

// --- Save As --------------------------------------------------------------------------------

std::string ForecastModel::FormatPosFile() const
{
    using textlines::AddLine;
    std::string out;
    // Five header lines, each closed by a comma. If the messages hold no comma themselves, the
    // reader turns them into entries 0 to 4 and finds "Day Part 1" at 5.
    for (int m : {12, 16, 13, 14, 15})
        AddLine(out, FromWide(Msg(m)) + ",");
    auto product = [&out](const ProductSlot& p) {
        // A product without a POS name is written under its other name. In a signed 16-bit field a
        // total of 39910 reads as -25626, which is why it is converted to unsigned before
        // printing.
        const std::u16string& name = p.PosName.empty() ? p.PallixName : p.PosName;
        // Totals are 16-bit unsigned (day part 1 holds up to 39910), as
        // every page shows them.
        AddLine(out, FromWide(name) + "," + std::to_string(static_cast<std::uint16_t>(p.TotalPatties)) + "," +
                         FromWide(p.PallixName) + "," +
                         std::to_string(p.MaxPerPan) + "," + std::to_string(p.CookTime) + "," +
                         std::to_string(p.HoldTime) + "," + (p.CrossOver == u"X" ? "1" : "0"));
    };
    AddLine(out, "Day Part 1,");
    // Products marked "X" are left out of day part 1, so the closing "1" can appear only in the
    // lines of day part 2.
    for (const auto& p : products1_)
        if (p.CrossOver != u"X")
            product(p);
    AddLine(out, "Day Part 2,");
    for (const auto& p : products2_)
        product(p);
    AddLine(out, "Change Over time," + FromWide(GetChangeOverTime()));
    const long divisor = SalesDivisor();
    // Sales are widened to long before multiplying, as the product can exceed 16 bits. The
    // remainder lost on reading does not return: with a divisor of 10, 1234 is held as 123 and
    // written as 1230.
    for (const auto& h : halfHours_)
        AddLine(out, FromWide(h.Label) + "," + std::to_string(static_cast<long>(h.Sales) * divisor));
    return out;
}

bool ForecastModel::WritePosFile(std::string name)
{
    // Trims blanks at both ends only; a name of nothing but blanks becomes empty.
    const auto first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string{} : name.substr(first, name.find_last_not_of(' ') - first + 1);
    if (ShowAppMessageBox(Msg(93) + u"\n\n" + ToWide(name) + u".csv", Msg(28), AppButtons::YesNo) != AppYes)
        return false;
    const auto path = ForecastFilePath(PosFolder(), name);
    if (FileExists(path)) {
        // The focus goes back to the main window whichever answer is given, so the answer is kept
        // and acted on afterwards.
        const bool overwrite = ShowAppMessageBox(Msg(94), Msg(28), AppButtons::YesNo) == AppYes;
        if (view_)
            view_->FocusMainWindow();
        if (!overwrite)
            return false;
    }
    // When saving fails, the record of the last file loaded stays as it was.
    if (!SaveWithBackup(path, ForecastBackupPath(path), FormatPosFile(), u"POS File Save Error"))
        return false;
    SaveLastFileLoaded(name);
    return true;
}

void ForecastModel::SaveLastFileLoaded(const std::string& path)
{
    // Written to the settings file and to the settings in memory, so the running program and its
    // next start see the same name.
    IniFile(ProgramSettingsPath()).WriteString("LastFileLoaded", "FileName", path);
    MainWindowSettings().SetLastFileLoaded(path);
}

void ForecastModel::PurgeOldBackups()
{
    constexpr std::size_t kKeep = 31;
    const auto folder = PosFolder();
    // A sliding window over the names found. With 33 backups, the 32nd pushes out the first and
    // the 33rd the second, leaving 3 to 33. Which ones count as oldest therefore depends on the
    // order in which FindFiles returns them.
    std::deque<std::string> kept;
    for (const auto& name : FindFiles(folder, "KitchenPallix*.bak", FindWhat::Both)) {
        // Tested before the new name is added, so the window never holds more than 31; with 31
        // backups or fewer nothing is deleted.
        if (kept.size() == kKeep) {
            DeleteFile(folder / kept.front());
            kept.pop_front();
        }
        kept.push_back(name);
    }
}

}  // namespace pallix
