/*
 * Reads the two master files into one MasterData and parses the small text forms they use.
 * ReadIgnoreFile and ReadFormatFile both get their lines through ReadMaster, which adds to
 * `problems` when a file is unreadable or cut at an over-long line. They report a MasterResult
 * that FailureOf turns into message and exit code. Number fields share g_lastNumber, so the order
 * in which files, lines and fields are read can affect the values. A failed read may leave
 * MasterData partly filled.
 */
#include "batch/BatchMasters.h"

#include "forecast/TextLines.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Modal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pallix::batch {

namespace {

constexpr std::u16string_view kProductHeader = u"[PRODUCT MIX AND SALES]";
constexpr std::u16string_view kHalfHourHeader = u"[HALF HOUR SALES]";

// A number field as the master readers take it: a text that is no number
// is shown in the platform's error box and the last number read stays.
int NumberOrLast(std::u16string_view text, long& last) {
    // The value returned is `last` in both cases: with "12" read before, "abc" shows the box and
    // gives 12 again.
    if (auto v = ReadWhole(text)) {
        last = *v;
    } else {
        ShowNotAnInteger(text);
    }
    return static_cast<int>(last);
}

// Gives one field more than there are commas: an empty line yields one empty field, and "A,"
// yields "A" and an empty one. ParseFormatProduct relies on this count to tell the layouts apart.
// The fields are views into `line`, which must outlive them.
std::vector<std::u16string_view> SplitCommas(std::u16string_view line) {
    std::vector<std::u16string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(u',', start);
        if (comma == std::u16string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

// Without a semicolon find gives npos, and substr then keeps the whole text.
std::u16string_view UpToSemicolon(std::u16string_view text) { return text.substr(0, text.find(u';')); }

// Not reset between files either: a bad first number in the format file takes the last number of
// the ignore list, or 0 if none was read.
long g_lastNumber = 0;  // the readers' last number, kept across lines

// The lines of a master file, and its problems told in `master`.
std::optional<std::vector<std::u16string>> ReadMaster(const std::filesystem::path& file, MasterData& master) {
    std::string bytes;
    if (!ReadFileBytes(file, bytes)) {
        master.problems.push_back(file.string() + " cannot be read");
        return std::nullopt;
    }
    std::size_t longLine = 0;
    std::vector<std::u16string> lines = MasterLines(bytes, &longLine);
    if (longLine > 0)
        master.problems.push_back(file.filename().string() + " line " + std::to_string(longLine) +
                                  " is longer than " + std::to_string(kMaxLineLength) +
                                  " characters: it and the lines after it are not read");
    return lines;
}

}  // namespace

void ShowNotAnInteger(std::u16string_view text) {
    ShowErrorBox(u"'" + std::u16string(text) + u"' is not a valid integer value");
}

std::optional<long> ReadWhole(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool negative = false;
    // The sign must touch its digits: "-5" is -5, but "- 5" fails at the blank. A sign alone
    // leaves an empty text and gives nothing.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(value * 10 + (c - '0'), kNumberBound);
    }
    return negative ? -value : value;
}

std::optional<long> ReadWhole(std::u16string_view text) {
    const std::optional<std::string> ascii = textlines::AsciiText(text);
    return ascii ? ReadWhole(std::string_view(*ascii)) : std::nullopt;
}

std::vector<std::u16string> MasterLines(std::string_view bytes, std::size_t* longLine) {
    if (longLine) *longLine = 0;
    std::vector<std::u16string> lines = textlines::SplitWideLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line of exactly 127 characters is kept. If the one at index 36 has 130, `longLine`
        // becomes 37 and the 36 lines before it remain.
        if (lines[i].size() <= kMaxLineLength) continue;
        if (longLine) *longLine = i + 1;
        lines.resize(i);
        break;
    }
    return lines;
}

MasterResult ReadIgnoreFile(const std::filesystem::path& file, MasterData& master) {
    const auto read = ReadMaster(file, master);
    if (!read) return MasterResult::IgnoreMissing;
    const std::vector<std::u16string>& lines = *read;
    // One entry per line is made beforehand, so when reading stops early the rest stay in the list
    // with empty names and zeros.
    master.ignore.assign(lines.size(), ssIgnoreMix{});
    std::size_t next = 0;
    for (const std::u16string& line : lines) {
        std::u16string_view rest = line;
        std::array<std::u16string_view, 3> fields;
        bool complete = true;
        for (auto& field : fields) {
            const std::size_t comma = rest.find(u',');
            if (comma == std::u16string_view::npos) {
                complete = false;
                break;
            }
            field = rest.substr(0, comma);
            rest.remove_prefix(comma + 1);
        }
        const std::size_t semicolon = rest.find(u';');
        // The first line without three commas and a semicolon after the third, a blank line
        // included, ends the list. The result is still Ok, with the entries before it kept.
        if (!complete || semicolon == std::u16string_view::npos) break;
        ssIgnoreMix& entry = master.ignore[next++];
        entry.posName = fields[0];
        entry.secondName = fields[1];
        entry.number = static_cast<std::int16_t>(NumberOrLast(fields[2], g_lastNumber));
        const std::string dayPart = FromWide(rest.substr(0, semicolon));
        // The day part is read more loosely than the number: "1.00" gives 1, and text that is no
        // number gives 0 without an error box.
        entry.dayPart = static_cast<std::uint16_t>(std::lround(std::atof(dayPart.c_str())));
    }
    return MasterResult::Ok;
}

ssProductMix ParseFormatProduct(std::u16string_view line) {
    ssProductMix p;
    const std::vector<std::u16string_view> f = SplitCommas(line);
    // The short layout has its numbers in fields 2 to 8 and its marks in 9 and 10, counted from 0.
    // The long one has them in 11 to 17 and in 18 and 19, and its fields 2 to 10 are not read.
    const bool older = f.size() <= 12;  // 11 commas or fewer
    const std::size_t firstNumber = older ? 2 : 11;
    const std::size_t marks = older ? 9 : 18;
    // A field beyond the line's end leaves its member at the default, with no error box. A field
    // that is there but empty is different: as a number it shows the box and takes the last number
    // read.
    auto field = [&f](std::size_t i) -> std::optional<std::u16string_view> {
        if (i < f.size()) return f[i];
        return std::nullopt;
    };
    if (auto v = field(0)) p.posName = UpToSemicolon(*v);
    if (auto v = field(1)) p.productName = UpToSemicolon(*v);
    for (std::size_t n = 0; n < p.numbers.size(); ++n)
        if (auto v = field(firstNumber + n)) p.numbers[n] = NumberOrLast(UpToSemicolon(*v), g_lastNumber);
    if (auto v = field(marks)) p.crossOver = UpToSemicolon(*v);
    if (auto v = field(marks + 1)) p.kestrin = UpToSemicolon(*v);
    return p;
}

MasterResult ReadFormatFile(const std::filesystem::path& file, MasterData& master) {
    const std::size_t problemsBefore = master.problems.size();
    const auto read = ReadMaster(file, master);
    if (!read) return MasterResult::FormatMissing;
    const std::vector<std::u16string>& lines = *read;
    const std::string name = file.filename().string();
    if (lines.empty() || lines[0] != kProductHeader) {
        // If ReadMaster already told of a cut in this file, that is the cause, and a second
        // message about the header would mislead.
        if (master.problems.size() == problemsBefore)
            master.problems.push_back(name + " line 1 is not " + WideToUtf8(kProductHeader));
        return MasterResult::BadFormat;
    }
    for (std::size_t i = 1; i < 49 && i < lines.size(); ++i) {
        // Indexes 1 to 24 fill list 0 and 25 to 48 fill list 1. Index 30, for example, goes to
        // list 1, slot 5.
        const std::size_t list = i <= 24 ? 0 : 1;
        const std::size_t slot = list == 0 ? i - 1 : i - 25;
        master.products[list][slot] = ParseFormatProduct(lines[i]);
    }
    // The header, the change-over line and 48 half hours: a file cut within
    // them would send 0 for the missing ones to every restaurant.
    if (lines.size() < 99 || lines[49] != kHalfHourHeader) {
        if (master.problems.size() == problemsBefore)
            master.problems.push_back(lines.size() < 50 || lines[49] != kHalfHourHeader
                                          ? name + " line 50 is not " + WideToUtf8(kHalfHourHeader)
                                          : name + " ends at line " + std::to_string(lines.size()) +
                                                ", within its half-hour sales");
        return MasterResult::BadHalfHours;
    }
    // A change-over line without a colon, or with a time too large, leaves the minutes as they
    // were.
    if (auto minutes = ParseChangeOverTime(FromWide(lines[50]))) master.changeOverMinutes = *minutes;
    for (std::size_t i = 51; i < 99; ++i) {
        const std::u16string_view line = lines[i];
        const std::size_t comma = line.find(u',');
        // A line without a comma is skipped and its slot keeps its value; the lines after it still
        // go to their own slots.
        if (comma == std::u16string_view::npos) continue;
        std::u16string_view value = line.substr(comma + 1);
        value = value.substr(0, value.find(u';'));
        // Lines 52 to 89 hold 05:00 to 23:30, lines 90 to 99 00:00 to 04:30.
        const std::size_t k = i - 51;
        // Index 51 gives k 0 and slot 10, index 88 gives slot 47, then index 89 wraps to slot 0
        // and index 98 ends at slot 9.
        const std::size_t slot = k < 38 ? k + 10 : k - 38;
        master.halfHours[slot] = NumberOrLast(value, g_lastNumber);
    }
    return MasterResult::Ok;
}

MasterFailure FailureOf(MasterResult result) {
    switch (result) {
    // Every fault of the master files ends the run with 1: a caller must
    // never take it for a clean run.
    case MasterResult::IgnoreMissing: return {"Ignore File Missing", "Bad File", 1};
    case MasterResult::FormatMissing: return {"KPFormat File Missing", "Bad File", 1};
    case MasterResult::BadFormat: return {"Bad KPFormat", "File Read", 1};
    case MasterResult::BadHalfHours: return {"Bad Half Hour Sales", "File Read", 1};
    case MasterResult::Ok: break;
    }
    // Ok comes here: empty texts and exit code 0.
    return {"", "", 0};
}

std::optional<std::uint16_t> ParseChangeOverTime(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto leadingNumber = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        long v = 0;
        // Stops at the first non-digit, so "30AM" gives 30, and no digits give 0. The limit on v
        // holds the result to six digits, which keeps the hour sum below small.
        for (std::size_t i = 0; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    long hour = leadingNumber(text.substr(0, colon));
    const long minutes = leadingNumber(text.substr(colon + 1));
    // "4:15PM" becomes hour 16 and 975 minutes. An hour of 12 or more is left alone, so "12:30PM"
    // stays 750.
    if (text.find("PM") != std::string_view::npos && hour < 12) hour += 12;
    const long total = hour * 60 + minutes;
    // The result is held in 16 bits; a larger total is refused here instead of being wrapped by
    // the cast.
    if (total > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(total);
}

}  // namespace pallix::batch
