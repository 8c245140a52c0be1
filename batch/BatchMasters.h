#pragma once
// The batch converter's master files: the ignore list and the controller
// format file of PC Pallix, both in the program's folder, and the reading
// of a forecast file against them (which products are known, the day-part
// quantities, the half-hour sales and the change-over time).
//
// The master files are 8-bit text in the ANSI code page, or UTF-16LE with a
// byte-order mark when that cannot hold their names; their names are held
// as text, so two names the code page would write alike stay two.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix::batch {

// Longest line the master files may hold, in characters (8-bit or UTF-16
// alike); a longer line ends the reading. (A forecast line is read whole,
// whatever its length.)
inline constexpr std::size_t kMaxLineLength = 127;

// Every number the batch converter reads is taken within these bounds, a
// larger one as the nearest of them: no sum or product of them overflows.
inline constexpr long kNumberBound = 999'999'999;

// A whole decimal number: optional blanks, optional sign, digits, optional
// blanks; taken within +-kNumberBound. Nothing when the text is no number.
std::optional<long> ReadWhole(std::string_view text);
std::optional<long> ReadWhole(std::u16string_view text);
// The platform's error box for a number field whose text is no number.
void ShowNotAnInteger(std::u16string_view text);

struct ssIgnoreMix {
    std::u16string posName;
    std::u16string secondName;
    std::int16_t number = 0;
    std::uint16_t dayPart = 0;  // 0 = day part 1, 1 = day parts 2 and 3
};

// One product slot of the format file, with the fields of the short layout.
struct ssProductMix {
    std::u16string posName;
    std::u16string productName;
    // TotalPatties, PattiesPerDollar, MaxPerPan, MinPerPan, HoldTime,
    // CookTime, PansProgrammed, in that order.
    std::array<int, 7> numbers{};
    std::u16string crossOver;  // "X" or empty
    std::u16string kestrin;    // "B" or empty
    int PattiesPerDollar() const { return numbers[1]; }
    int MaxPerPan() const { return numbers[2]; }
    int MinPerPan() const { return numbers[3]; }
    int HoldTime() const { return numbers[4]; }
    int CookTime() const { return numbers[5]; }
};

struct MasterData {
    std::vector<ssIgnoreMix> ignore;
    std::array<std::array<ssProductMix, 24>, 2> products;
    std::array<int, 48> halfHours{};  // slot s = s x 30 minutes after midnight
    std::uint16_t changeOverMinutes = 0;
    // Where a master file's reading ended early, or why it could not be
    // read: "KPFormat.txt line 37 is longer than 127 characters".
    std::vector<std::string> problems;
};

enum class MasterResult {
    Ok,
    IgnoreMissing,   // "Ignore File Missing"
    FormatMissing,   // "KPFormat File Missing"
    BadFormat,       // "Bad KPFormat"
    BadHalfHours,    // "Bad Half Hour Sales"
};

// The lines of a master file's bytes as text (line ends dropped): UTF-16LE
// after a byte-order mark, else 8-bit in the code page. The reading ends
// before the first line longer than kMaxLineLength characters; `longLine`
// then gets its number (from 1), else 0.
std::vector<std::u16string> MasterLines(std::string_view bytes, std::size_t* longLine = nullptr);

// Fills master.ignore from `file`. IgnoreMissing when it cannot be read.
MasterResult ReadIgnoreFile(const std::filesystem::path& file, MasterData& master);
// Fills the products, half hours and change-over time from `file`.
MasterResult ReadFormatFile(const std::filesystem::path& file, MasterData& master);

// The message box of a master-file failure: text, caption and the exit
// code the run ends with.
struct MasterFailure {
    std::string_view text;
    std::string_view caption;
    int exitCode = 0;
};
MasterFailure FailureOf(MasterResult result);

// "10:30AM" -> 630, "12:30PM" -> 750, "13:00PM" -> 780, "12:30 AM" -> 750.
// Nothing for a text without ':'.
std::optional<std::uint16_t> ParseChangeOverTime(std::string_view text);

// One product line of the format file (21-field or older 11-field layout).
// A number that is not one is reported through the platform's error box.
ssProductMix ParseFormatProduct(std::u16string_view line);

}  // namespace pallix::batch
