/*
 * Turns the plan held by the forecast model into two text files of framed, checksummed records for
 * the kitchen controllers. FillControllerFileTables copies the model into a ControllerFileTables,
 * and from there on the text builders read just those tables and the day file's name. Values pass
 * through Fit, which clips them to their field, then through AppendPadded, and PcpLine or
 * AppendPcpLine closes the frame. WriteControllerFiles runs the whole path for the send, while
 * BatchProductValues offers other record-29 values to the same day builder. No state is kept
 * between calls.
 */
#include "controller/ControllerFiles.h"

#include "wire/ControllerCommands.h"
#include "wire/ControllerFrame.h"
#include "controller/PlanRecords.h"
#include "forecast/ForecastFile.h"
#include "forecast/ForecastModel.h"
#include "core/LangTrans.h"
#include "planning/ProductMixCalc.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"

#include <cctype>
#include <initializer_list>
#include <limits>
#include <utility>
#include <algorithm>

namespace pallix {

namespace {


// The longest controller name the files carry; a longer one is cut there.
constexpr std::size_t kLongestFileName = 31;

// The name field of the files: padded with blanks to six bytes; a longer
// name is written whole (up to kLongestFileName bytes).
std::string NameField(const std::string& name)
{
    // Cutting comes before padding, and the comma is added after both. "FRY" becomes "FRY   ,",
    // while an eight-character name stays at eight, so the records after the name have no fixed
    // column positions.
    std::string field = name.substr(0, kLongestFileName);
    if (field.size() < static_cast<std::size_t>(kp::kNameBytes))
        field.append(static_cast<std::size_t>(kp::kNameBytes) - field.size(), ' ');
    return field + ",";
}

// `value` as the nearest value a field of `digits` decimal digits holds
// (0 to 99..9), noting a value that did not fit.
long long Fit(long long value, int digits, const char* record, int index, FieldFits* fits)
{
    // Builds 10^digits - 1, so 3 digits give 999. With that limit 1234 is written as 999 and -5 as
    // 0, and both are noted in `fits` if the caller passed one. The limit must match the width
    // later given to Digits or AppendPadded, because those pad but do not cut.
    long long largest = 9;
    for (int d = 1; d < digits; ++d)
        largest = largest * 10 + 9;
    const long long fitted = value < 0 ? 0 : std::min(value, largest);
    if (fitted != value && fits)
        fits->push_back({record, index, value, fitted});
    return fitted;
}

// `value` as printf's "%0<width>d" writes it (a file holds thousands of
// them: formatting by hand, not through printf).
void AppendPadded(std::string& out, long long value, int width)
{
    // Enough for the 20 digits of the largest unsigned 64-bit number; the sign goes straight to
    // `out`.
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic keeps the lowest long long defined, where a plain -value
    // would overflow.
    unsigned long long rest = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    // Digits come out last first and are copied back in reverse below. The test sits at the end so
    // that 0 still yields one digit.
    do {
        digits[n++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    // The sign takes one place of the width, as in printf: -5 in width 3 gives "-05".
    if (value < 0) {
        out += '-';
        --width;
    }
    if (width > n)
        out.append(static_cast<std::size_t>(width - n), '0');
    while (n > 0)
        out += digits[--n];
}

// Numbers each written as "%0<width>d,": {value, width} pairs.
std::string Fields(std::initializer_list<std::pair<long long, int>> fields)
{
    std::string text;
    for (const auto& [value, width] : fields) {
        AppendPadded(text, value, width);
        text += ',';
    }
    return text;
}

// "%0Nd," of a value that fits its field.
std::string Digits(long long value, int digits)
{
    return Fields({{value, digits}});
}

// PcpLine(Fields(fields)) appended to `out` (a day file holds a hundred
// such lines: written in place).
void AppendPcpLine(std::string& out, std::initializer_list<std::pair<long long, int>> fields)
{
    out += '{';
    // The checksum covers the text after the brace up to and including the last comma, the same
    // span PcpLine passes to TextChecksum. Both functions have to keep to it, or equal fields
    // would give different frames.
    const std::size_t start = out.size();
    for (const auto& [value, width] : fields) {
        AppendPadded(out, value, width);
        out += ',';
    }
    // The sum is finished before anything more is appended: the view points into `out`, and
    // growing the string could move its buffer.
    const int checksum = TextChecksum(std::string_view(out).substr(start));
    AppendPadded(out, checksum, 3);
    out += "}\r\n";
}

}  // namespace

std::string PcpLine(std::string_view text)
{
    std::string line;
    // The 7 extra bytes are the opening brace, three checksum digits, the closing brace, CR and
    // LF.
    line.reserve(text.size() + 7);
    line += '{';
    line += text;
    AppendPadded(line, TextChecksum(text), 3);
    line += "}\r\n";
    return line;
}

int ForecastWeekday(const std::filesystem::path& forecastPath)
{
    // The name is cut at its first dot, unlike stem(), which drops the last extension alone.
    // "KitchenPallix160915Thu.a.b" therefore still ends in "Thu" here. A name without a dot is
    // used whole.
    std::string name = forecastPath.filename().string();
    name = name.substr(0, name.find('.'));
    if (name.size() < 3)
        return 7;
    std::string abbreviation = name.substr(name.size() - 3);
    // The cast to unsigned char is needed because toupper is undefined for negative char values,
    // which bytes above 127 can be.
    for (char& c : abbreviation)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int d = 0; d < 7; ++d) {
        std::string day = WeekdayAbbrev(d);
        for (char& c : day)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (abbreviation == day)
            return d;
    }
    return 7;
}

std::string CrossOverMaskLine(const ControllerFileTables& tables)
{
    // Product i of the day-part-2 list sets bit i % 6 of mask i / 6. Product 13, for example, is k
    // = 2, j = 1 and adds 2 to masks[2]. A mask with six marks is 63, so it fits its three digits.
    std::array<int, 4> masks{};
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 6; ++j)
            if (tables.products[1][static_cast<std::size_t>(k * 6 + j)].crossOver)
                masks[static_cast<std::size_t>(k)] |= 1 << j;
    return PcpLine(Fields({{kp::kCrossOverMasks, 2}, {masks[0], 3}, {masks[1], 3}, {masks[2], 3}, {masks[3], 3}}));
}

std::string BeginDayRecord(int weekday, int weekdayPlus7)
{
    return PcpLine(Fields({{kp::kBegin, 2}, {weekday, 2}, {weekdayPlus7, 2}}));
}

std::string DayLabelRecord(const std::filesystem::path& dayFile, int weekday)
{
    const std::string stem = dayFile.stem().string();
    std::string monthDay;
    // Takes four characters starting seven from the end, which skips the three-letter day. A stem
    // shorter than seven characters leaves this part empty, and the label then holds the
    // abbreviation and the blanks.
    if (stem.size() >= 7)
        monthDay = stem.substr(stem.size() - 7, 4);
    return PcpLine(Fields({{kp::kFileLabel, 2}, {weekday, 2}}) + WeekdayAbbrev(weekday) + monthDay + "  ,");
}

std::string FormatPcpText(const ControllerFileTables& tables, PcpForm form, FieldFits* fits)
{
    // The form selects the record number and the digit count together; a record number paired with
    // the other width would give a line of the wrong length. The strings beside them are the names
    // used in `fits`.
    const bool current = form == PcpForm::Current;
    const int salesDigits = current ? 4 : 3;
    const char* salesRecord = current ? "52" : "17";
    const char* productRecord = current ? "49" : "19";
    // Fitted once, ahead of the loop, so that a value too large is noted a single time although it
    // is repeated in the record of each part.
    const long long changeOver = Fit(tables.changeOverMinutes, 4, "change-over", 0, fits);
    std::string text;
    for (int part = 0; part < kp::kHalfHourParts; ++part) {
        std::string r = Fields({{current ? kp::kHalfHourSales4 : kp::kHalfHourSales, 2}, {part, 1}}) +
                        Digits(changeOver, 4);
        for (int k = 0; k < kp::kHalfHoursPerPart; ++k) {
            // Turns part and position into an index over the whole day, which also serves as the
            // index in `fits`.
            const int slot = part * kp::kHalfHoursPerPart + k;
            r += Digits(Fit(tables.halfHours[static_cast<std::size_t>(slot)], salesDigits, salesRecord, slot, fits),
                        salesDigits);
        }
        text += PcpLine(r);
    }
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < kp::kProductsPerDayPart; ++i) {
            const ControllerFileProduct& p = tables.products[static_cast<std::size_t>(list)][static_cast<std::size_t>(i)];
            std::string r = Fields({{current ? kp::kProductProfile : kp::kProduct, 2}, {list, 1}, {i, 2}});
            r += NameField(p.name);
            // One running number over both lists, used for `fits` alone. With 24 products a list,
            // product 5 of list 1 is noted as 29.
            const int slot = list * kp::kProductsPerDayPart + i;
            // This is the order of the fields in the record, not that of the struct: minPerPan
            // comes last, after the two times.
            for (const int v : {p.ratio, p.maxPerPan, p.holdTime, p.cookTime, p.minPerPan})
                r += Digits(Fit(v, 3, productRecord, slot, fits), 3);
            text += PcpLine(r);
        }
    text += CrossOverMaskLine(tables);
    return text;
}

std::string DayPcpText(const ControllerFileTables& tables, const std::filesystem::path& dayFile,
                       const ProductValues& productValues, PcpForm form, FieldFits* fits)
{
    const int d = tables.weekday;
    const bool current = form == PcpForm::Current;
    // The records follow in a fixed order: begin, label, change-over, 48 half-hours, then the
    // product values of both lists. The weekday goes into them as it is, so a forecast without a
    // day in its name writes 7 here and 14 beside it.
    std::string text = BeginDayRecord(d, d + 7);
    text.reserve(4096);
    text += DayLabelRecord(dayFile, d);
    AppendPcpLine(text,
                  {{kp::kFileChangeOver, 2}, {d, 2}, {Fit(tables.changeOverMinutes, 4, "change-over", 0, fits), 4}});
    for (int slot = 0; slot < 48; ++slot) {
        // The width given to Fit and the one written below both depend on `current`; change them
        // together.
        const long long v = Fit(tables.halfHours[static_cast<std::size_t>(slot)], current ? 4 : 3,
                                current ? "55" : "30", slot, fits);
        AppendPcpLine(text, {{current ? kp::kFileHalfHour4 : kp::kFileHalfHour, 2}, {d, 2}, {slot, 2},
                             {v, current ? 4 : 3}});
    }
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < kp::kProductsPerDayPart; ++i) {
            // The values come from the caller rather than from tables.products, which is how the
            // send and the batch converter share this builder. They are clipped to 0 to 999.
            const long long v = Fit(productValues[static_cast<std::size_t>(list)][static_cast<std::size_t>(i)], 3, "29",
                                    list * kp::kProductsPerDayPart + i, fits);
            AppendPcpLine(text, {{kp::kFileProductValue, 2}, {list, 1}, {d, 2}, {i, 2}, {v, 3}});
        }
    return text;
}

// Widens the ratios unchanged; clipping to three digits is left to DayPcpText.
ProductValues RatioValues(const ControllerFileTables& tables)
{
    ProductValues values{};
    for (std::size_t list = 0; list < 2; ++list)
        for (std::size_t i = 0; i < 24; ++i)
            values[list][i] = tables.products[list][i].ratio;
    return values;
}

ProductValues BatchProductValues(const std::array<std::array<long, 24>, 2>& quantities, long totalDayPart1,
                                 long totalDayPart2)
{
    ProductValues values{};
    const long long units[2] = {300, 500};
    const long long totals[2] = {totalDayPart1, totalDayPart2};
    // Quantities and totals come bounded from the batch reader; the
    // products are taken apart from any that would not fit 64 bits.
    constexpr long long kLargest = std::numeric_limits<long long>::max() / 500;
    for (std::size_t list = 0; list < 2; ++list)
        for (std::size_t i = 0; i < 24; ++i) {
            const long long q = std::clamp<long long>(quantities[list][i], -kLargest, kLargest);
            // The multiplication comes first so that the integer division loses as little as
            // possible: 7 of a total of 1000 gives 2100 / 1000 = 2 in day part 1 and 3500 / 1000 =
            // 3 in day part 2. Dividing first would give 0 for both.
            values[list][i] = totals[list] == 0 ? 0 : q * units[list] / totals[list];
        }
    return values;
}

ControllerFileTables FillControllerFileTables(ForecastModel& model, const std::filesystem::path& forecastPath)
{
    // Has to run before the products are read below, since p.ratio is copied from
    // PattiesPerDollar, which this refreshes.
    RecalculatePlan();
    ControllerFileTables tables;
    tables.recalledPath = forecastPath;
    tables.weekday = ForecastWeekday(forecastPath);
    tables.changeOverMinutes = ChangeOverMinutesOf(model.GetChangeOverTime());
    // Rotates the model's day to start at midnight: i = 0 reads slot 38, i = 9 slot 47, i = 10
    // slot 0 and i = 47 slot 37. The model's slot 0 is thus the half-hour from 5:00.
    for (int i = 0; i < 48; ++i)
        tables.halfHours[static_cast<std::size_t>(i)] = model.GetHalfHourSales(static_cast<int16_t>((i + 38) % 48));
    for (int list = 0; list < 2; ++list)
        for (int16_t i = 0; i < kp::kProductsPerDayPart; ++i) {
            const ProductSlot& s = list == 0 ? model.ProductDayPart1(i) : model.ProductDayPart2(i);
            ControllerFileProduct& p = tables.products[static_cast<std::size_t>(list)][static_cast<std::size_t>(i)];
            p.name = FromWide(s.PallixName);
            p.ratio = s.PattiesPerDollar;
            p.maxPerPan = s.MaxPerPan;
            p.minPerPan = s.MinPerPan;
            p.holdTime = s.HoldTime;
            p.cookTime = s.CookTime;
            // A mark in the day-part-1 list is ignored, and the text must be exactly a capital X.
            p.crossOver = list == 1 && s.CrossOver == u"X";
        }
    return tables;
}

std::filesystem::path PcpFolderOf(const std::filesystem::path& forecastPath)
{
    return forecastPath.parent_path() / "PCP";
}

std::filesystem::path DayPcpPathOf(const std::filesystem::path& forecastPath)
{
    return PcpFolderOf(forecastPath) / (forecastPath.stem().string() + ".PCP");
}

bool WriteDayPcpFile(const std::filesystem::path& dayFile, const ControllerFileTables& tables,
                     const ProductValues& productValues, PcpForm form)
{
    return WriteFileAtomic(dayFile, DayPcpText(tables, dayFile, productValues, form));
}

bool WriteFormatPcpFile(const std::filesystem::path& formatFile, const ControllerFileTables& tables, PcpForm form)
{
    return WriteFileAtomic(formatFile, FormatPcpText(tables, form));
}

// Uses the path of the last recalled forecast; if that has no file name, the overload below fails
// without writing.
ControllerFilesResult WriteControllerFiles(ForecastModel& model)
{
    return WriteControllerFiles(model, model.GetLastPosFile());
}

// Stops at the first failure and names it in failedPath. Both target paths are filled in before
// the first check, so they are set in a failed result too and do not show that the files exist.
// KPFormat.PCP goes first: if the day file then fails, the new KPFormat.PCP stays in place.
ControllerFilesResult WriteControllerFiles(ForecastModel& model, const std::filesystem::path& forecastPath)
{
    ControllerFilesResult result;
    const ControllerFileTables tables = FillControllerFileTables(model, forecastPath);
    const std::filesystem::path folder = PcpFolderOf(forecastPath);
    result.formatFile = folder / "KPFormat.PCP";
    result.dayFile = DayPcpPathOf(forecastPath);
    // An empty file name is reported as a failure of the folder. The test stands first so that no
    // folder is created in that case.
    if (forecastPath.filename().empty() || !CreateFolders(folder)) {
        result.failedPath = folder;
        return result;
    }
    if (!WriteFormatPcpFile(result.formatFile, tables, PcpForm::Current)) {
        result.failedPath = result.formatFile;
        return result;
    }
    if (!WriteDayPcpFile(result.dayFile, tables, RatioValues(tables), PcpForm::Current)) {
        result.failedPath = result.dayFile;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace pallix
