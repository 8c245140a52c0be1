// The controller format file KPFormat.txt: product lists, half-hour sales,
// change-over time, PHU assignments and PHU warmer types.

#include "forecast/DataFiles.h"
#include "forecast/ForecastModel.h"
#include "forecast/PlanningServices.h"
#include "forecast/TextLines.h"
#include "core/LangTrans.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"

#include <cstdio>

namespace pallix {

using textlines::ParseWhole;
using textlines::To16;

// The program folder holds both files, and LoadKPFormat prefers this one over the backup.
std::filesystem::path KPFormatPath() { return ProgramFolder() / "KPFormat.txt"; }
std::filesystem::path KPFormatBackupPath() { return ProgramFolder() / "KPFormat.bak"; }

namespace {

const char16_t* const kProductHeader = u"[PRODUCT MIX AND SALES]";
const char16_t* const kWarmerTypeHeader = u"[WARMER TYPE]";
constexpr int kHalfHourHeaderLine = 49;
constexpr int kWarmerHeaderLine = 99;
constexpr int kWarmerTypeHeaderLine = 109;

// Takes fields off the front of a line the way the reader walks it.
class FieldCursor {
public:
    explicit FieldCursor(std::u16string_view rest) : rest_(rest) {}
    // The text before the next `sep`; the rest continues after it. Nothing
    // (and the rest unchanged) when no `sep` is left.
    std::optional<std::u16string_view> Take(char16_t sep)
    {
        const auto pos = rest_.find(sep);
        if (pos == std::u16string_view::npos)
            return std::nullopt;
        std::u16string_view field = rest_.substr(0, pos);
        rest_.remove_prefix(pos + 1);
        return field;
    }
    // Up to the next ',' or, with none left, up to the next ';'.
    std::optional<std::u16string_view> TakeCommaOrSemicolon()
    {
        // The comma is looked for in the whole rest, so a ';' ends a field only when no comma
        // follows it; this picks up the last value of a line.
        if (auto f = Take(u','))
            return f;
        return Take(u';');
    }

private:
    // A view into the caller's line, which must outlive the cursor and the fields it hands out.
    std::u16string_view rest_;
};

}  // namespace

// Fills one slot from a line of either layout and returns true when it met a bad field. The line
// is not dropped for that: a field the helpers below cannot find leaves the slot's value as it
// was, an unreadable number stores 0, and reading goes on.
bool ForecastModel::ParseProductLine(std::u16string_view line, ProductSlot& p, bool firstList)
{
    std::size_t commas = 0;
    for (char16_t c : line)
        commas += (c == u',');
    // The comma count alone tells the layout. FormatKPFormatText puts 20 commas around a product's
    // fields; an older line has two names, seven numbers and a cross-over mark, each followed by a
    // comma, so 10, or 11 if the last field ends in a comma too.
    const bool older = commas <= 11;
    bool bad = false;
    FieldCursor cur(line);

    auto text = [&](std::u16string& field) {
        if (auto f = cur.Take(u','))
            field = *f;
        else
            bad = true;
    };
    auto number = [&](std::int16_t& field) {
        auto f = cur.Take(u',');
        if (!f) {
            bad = true;
            return;
        }
        if (auto v = ParseWhole(*f)) {
            field = To16(*v);
        } else {
            field = 0;
            bad = true;
        }
    };
    auto kestrin = [&]() {
        if (auto f = cur.TakeCommaOrSemicolon())
            p.KestrinDisplay = *f;
        else
            bad = true;
    };

    // The fields both layouts share, from the total patties to the marks.
    auto mixAndMarks = [&]() {
        for (std::int16_t* f : {&p.TotalPatties, &p.PattiesPerDollar, &p.MaxPerPan, &p.MinPerPan, &p.HoldTime,
                                &p.CookTime, &p.PansProgrammed})
            number(*f);
        text(p.CrossOver);
        kestrin();
    };

    text(p.PosName);
    text(p.PallixName);
    if (older) {
        mixAndMarks();
        // The older layout has no fields for these, so they get fixed values that depend on the
        // list. They are assigned rather than left alone because the slot may still hold values
        // from an earlier read.
        p.WarmerType = u"Duke/PC PHU";
        p.Temperature = firstList ? 150 : 0;
        p.Phase1Percent = firstList ? 20 : 0;
        p.IdlePercent = firstList ? 15 : 0;
        p.Phase2Percent = p.Phase3Percent = p.Phase1Time = p.Phase2Time = p.TurboLid = p.LowerTemperature = 0;
        return bad;
    }
    text(p.WarmerType);
    for (std::int16_t* f : {&p.Temperature, &p.Phase1Percent, &p.Phase2Percent, &p.Phase3Percent, &p.IdlePercent,
                            &p.Phase1Time, &p.Phase2Time, &p.TurboLid})
        number(*f);
    mixAndMarks();
    if (auto f = cur.Take(u';')) {
        if (auto v = ParseWhole(*f)) {
            p.LowerTemperature = To16(*v);
        } else {
            p.LowerTemperature = 0;
            bad = true;
        }
    } else {
        // A line that ends before this field is accepted with 0 and not counted as bad.
        p.LowerTemperature = 0;
    }
    return bad;
}

bool ForecastModel::ParseProductLineDayPart1(std::u16string_view line, std::int16_t slot)
{
    return ParseProductLine(line, MutSlot1(slot), true);
}

bool ForecastModel::ParseProductLineDayPart2(std::u16string_view line, std::int16_t slot)
{
    return ParseProductLine(line, MutSlot2(slot), false);
}

bool ForecastModel::ParseHalfHourLine(std::u16string_view line, int lineNumber)
{
    const auto slot = static_cast<std::int16_t>(lineNumber - 51);
    const auto comma = line.find(u',');
    std::u16string_view label = comma == std::u16string_view::npos ? std::u16string_view{} : line.substr(0, comma);
    SetHalfHourLabel(slot, std::u16string(label));
    std::u16string_view rest = comma == std::u16string_view::npos ? line : line.substr(comma + 1);
    const auto semi = rest.find(u';');
    std::optional<long> value;
    // The value counts only when closed by ';'. "11:00,250; " gives 250 and the space after the
    // ';' is not looked at; without the ';' the slot gets 0 and the line is reported bad.
    if (semi != std::u16string_view::npos)
        value = ParseWhole(rest.substr(0, semi));
    SetHalfHourSales(slot, value ? To16(*value) : std::int16_t{0});
    return !value;
}

bool ForecastModel::ParsePhuLine(std::u16string_view line, int lineNumber)
{
    const int dayPart = lineNumber <= 102 ? 0 : (lineNumber <= 105 ? 1 : 2);
    FieldCursor cur(line);
    bool bad = false;
    for (int i = 0; i < 24; ++i) {
        auto f = cur.TakeCommaOrSemicolon();
        if (!f)
            break;
        auto v = ParseWhole(*f);
        bad |= !v;
        // Values are placed by a running count per day part, not by line and column: after a first
        // line of 20 values the next line goes on at slot 20. ReadKPFormatFile has to zero the
        // counts before each pass, or the backup's values would be appended behind those of a
        // rejected file. Values beyond the last slot are read but dropped.
        int& count = phuValueCount_[static_cast<std::size_t>(dayPart)];
        if (count < kPhuSlots) {
            SetPhu(dayPart, static_cast<std::int16_t>(count), v ? static_cast<int>(*v) : 0);
            ++count;
        }
    }
    return bad;
}

// Returns true when at least one value was read, the opposite sense of the other line parsers,
// where true reports a bad field.
bool ForecastModel::ParseWarmerTypeLine(std::u16string_view line)
{
    FieldCursor cur(line);
    bool any = false;
    for (int i = 0; i < 9; ++i) {
        auto f = cur.TakeCommaOrSemicolon();
        if (!f)
            break;
        auto v = ParseWhole(*f);
        Planning().SetWarmerType(i, v ? To16(*v) : std::int16_t{0});
        any = true;
    }
    return any;
}

// Places a line by formatLineNumber_, the position reached so far. True means only that a known
// header stood at the wrong position; bad fields do not reject a file, as the results of the line
// parsers are not used here.
bool ForecastModel::ParseKPFormatLine(std::u16string_view line)
{
    int expected = -1;
    if (line == kProductHeader)
        expected = 0;
    else if (line == u"[HALF HOUR SALES]")
        expected = kHalfHourHeaderLine;
    else if (line == u"[WARMER FORMAT]" || line == u"[PHU FORMAT]")
        expected = kWarmerHeaderLine;
    else if (line == kWarmerTypeHeader)
        expected = kWarmerTypeHeaderLine;
    // A header is accepted at its own position only, which catches a section with too few lines:
    // with 47 product lines the half-hour header arrives at 48 instead of 49 and the file is
    // rejected.
    if (expected >= 0) {
        if (formatLineNumber_ == expected) {
            ++formatLineNumber_;
            return false;
        }
        formatLineNumber_ = 0;
        return true;
    }

    // Inside a section an empty line counts as well and uses up the slot of its position.
    const int n = formatLineNumber_;
    if (n >= 1 && n <= 24) {
        ParseProductLineDayPart1(line, static_cast<std::int16_t>(n - 1));
    } else if (n >= 25 && n <= 48) {
        ParseProductLineDayPart2(line, static_cast<std::int16_t>(n - 25));
    } else if (n == 50) {
        // The manager's schedule wins over the file: when today's weekday has its change switched
        // on, the text read here is replaced by the schedule's time.
        const int weekday = LocalNow().dayOfWeek;
        if (Planning().IsDayPartChangeOn(weekday))
            changeOverTime_ = MinutesToText(static_cast<std::int16_t>(Planning().DayPartChangeMinutes(weekday)));
        else
            changeOverTime_ = line;
    } else if (n >= 51 && n <= 98) {
        ParseHalfHourLine(line, n);
        halfHourCount_ = kHalfHours;
    } else if (n >= 99 && n <= 108) {
        ParsePhuLine(line, n);
    } else if (n == 110) {
        ParseWarmerTypeLine(line);
    } else {
        return false;  // not a place for data: skipped
    }
    ++formatLineNumber_;
    return false;
}

// One pass over a file; false when it could not be read.
bool ForecastModel::ReadKPFormatFile(const std::filesystem::path& path, bool& rejected)
{
    formatLineNumber_ = 0;
    phuValueCount_ = {};
    rejected = false;
    // 8-bit in the code page, or UTF-16 when that cannot hold its names.
    std::vector<std::u16string> lines;
    if (!textlines::ReadWideLines(path, lines))
        return false;
    for (const auto& line : lines) {
        if (ParseKPFormatLine(line)) {
            rejected = true;
            break;
        }
    }
    return true;
}

// Used when there is no file to load, or a bad one and no backup. Everything is set before
// SaveKPFormat, which writes the model as it then stands, so that the next start can find a format
// file.
void ForecastModel::TakeKPFormatDefaults()
{
    FillHalfHourLabels();
    ClearPhuSlots();
    SetDefaultChangeOverTime();
    ClearUnnamedProducts();
    halfHourCount_ = kHalfHours;
    SaveKPFormat();
}

// Tries KPFormat.txt, then KPFormat.bak, then the defaults. The backup stands in without a message
// when the format file is simply absent; the message appears only after a file was rejected or
// unreadable and a backup exists.
void ForecastModel::LoadKPFormat()
{
    const auto txt = KPFormatPath();
    const auto bak = KPFormatBackupPath();
    bool rejected = false;
    bool read = false;
    if (FileExists(txt))
        read = ReadKPFormatFile(txt, rejected);
    else if (FileExists(bak))
        read = ReadKPFormatFile(bak, rejected);
    else {
        TakeKPFormatDefaults();
        return;
    }
    if (read && !rejected) {
        ClearUnnamedProducts();
        return;
    }
    // Rejected (or unreadable): fall back to the backup.
    if (!FileExists(bak)) {
        TakeKPFormatDefaults();
        return;
    }
    bool backupRejected = false;
    const bool backupRead = ReadKPFormatFile(bak, backupRejected);
    if (view_)
        view_->ShowNamesAndMix();
    ShowAppMessageBox(u"Check Product Mix, Sales Levels and PHU Assignment", u"KPFormat File Load Error",
                      AppButtons::Ok);
    // A good backup is moved, not copied, to become the format file; a later save makes a new
    // backup from it.
    if (backupRead && !backupRejected)
        MoveFile(bak, txt, true);
    ClearUnnamedProducts();
}

void ForecastModel::LoadDataFiles()
{
    // LoadIgnoreFile returns without touching the entries when its file cannot be read, so they
    // are cleared before it runs; otherwise a reload could keep old ones.
    LoadKPFormat();
    ClearIgnoreEntries();
    LoadIgnoreFile();
}

std::string ForecastModel::FormatKPFormat() const
{
    // 8-bit in the code page while it holds every letter (names included),
    // else UTF-16 with a byte-order mark: no name becomes '?'.
    return EncodeAnsiOrUtf16(FormatKPFormatText());
}

std::u16string ForecastModel::FormatKPFormatText() const
{
    using textlines::AddLine;
    std::u16string out;
    // Negative settings are written unsigned, so -1 appears as 65535.
    auto u16 = [](std::int16_t v) { return textlines::Decimal(static_cast<std::uint16_t>(v)); };
    auto product = [&](const ProductSlot& p) {
        std::u16string line = p.PosName + u"," + p.PallixName + u"," +
                              (p.WarmerType.empty() ? std::u16string(u"Duke/PC PHU") : p.WarmerType) + u",";
        // The order must match the two number lists in ParseProductLine, since the file carries no
        // field names.
        for (std::int16_t v : {p.Temperature, p.Phase1Percent, p.Phase2Percent, p.Phase3Percent, p.IdlePercent,
                               p.Phase1Time, p.Phase2Time, p.TurboLid, p.TotalPatties, p.PattiesPerDollar,
                               p.MaxPerPan, p.MinPerPan, p.HoldTime, p.CookTime, p.PansProgrammed})
            line += u16(v) + u",";
        line += p.CrossOver + u"," + p.KestrinDisplay + u"," + u16(p.LowerTemperature) + u";";
        AddLine(out, line);
    };
    AddLine(out, kProductHeader);
    for (const auto& p : products1_)
        product(p);
    for (const auto& p : products2_)
        product(p);
    AddLine(out, Msg(5));
    AddLine(out, GetChangeOverTime());
    for (const auto& h : halfHours_)
        AddLine(out, h.Label + u"," + textlines::Decimal(h.Sales) + u"; ");
    AddLine(out, Msg(6));
    for (const auto& part : phu_) {
        for (int row = 0; row < 3; ++row) {
            std::u16string line;
            for (int i = 0; i < 24; ++i) {
                // Three rows of 24 give the 72 values of a day part; the second row starts at slot
                // 24.
                const std::int16_t v = part[static_cast<std::size_t>(row * 24 + i)];
                line += textlines::Decimal(v > kEmptyPhu ? kEmptyPhu : v);
                line += (i < 23) ? u"," : u"; ";
            }
            AddLine(out, line);
        }
    }
    AddLine(out, kWarmerTypeHeader);
    std::u16string types;
    char buf[64];
    for (int i = 0; i < 9; ++i) {
        std::snprintf(buf, sizeof buf, i < 8 ? "%02d," : "%02d;", static_cast<int>(Planning().GetWarmerType(i)));
        types += std::u16string(buf, buf + std::char_traits<char>::length(buf));
    }
    AddLine(out, types);
    return out;
}

// Recalculating and normalising must come before FormatKPFormat turns the model into text. False
// means the write failed and SaveWithBackup has already told the user.
bool ForecastModel::SaveKPFormat()
{
    // The ratios kept are those of today's change-over and sales.
    Planning().RecalculatePlan();
    // Stored slot values above 24 are normalised on the way out, as the
    // getters do.
    for (int d = 0; d < 3; ++d)
        for (int s = 0; s < kPhuSlots; ++s)
            GetPhu(d, static_cast<std::int16_t>(s));
    return SaveWithBackup(KPFormatPath(), KPFormatBackupPath(), FormatKPFormat(), u"KPFormat File Save Error");
}

bool SaveWithBackup(const std::filesystem::path& file, const std::filesystem::path& backup,
                    std::string_view content, std::u16string_view caption)
{
    // The previous file becomes the backup; the new one replaces it in a
    // single rename, so a failed write leaves the previous file in place.
    const bool existed = FileExists(file);
    // Without a previous file there is nothing to copy, and an existing backup stays as it is.
    if (existed)
        CopyFile(file, backup, false);
    if (WriteFileAtomic(file, content))
        return true;
    // The user knows the file by its Windows name; the last sentence only
    // when there was a previous file to keep.
    std::u16string text = u"File: " + WindowsPathText(file) + u"\n could not be written.";
    if (existed && FileExists(file) && WriteNotConfirmed(file) == 0)
        text += u"\nThe previous file was kept.";
    ShowMessageBox(text, caption, MB_OK | MB_ICONERROR);
    return false;
}

}  // namespace pallix
