#pragma once
// Names and places of the forecast ("POS") files, as the forecast commands
// and Save As use them (the converter of the POS exports names its
// forecasts itself: ConvertToPOS::ForecastNameFor), and what every reader
// of a forecast (PC Pallix's check and recall, the batch converter's build)
// takes from its bytes alike: the text, its lines, the marker lines and the
// product quantities.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

// The text of a forecast file's bytes: UTF-16 little-endian with a
// byte-order mark (the converter's forecast of a UTF-16 export) is taken
// into the ANSI code page; anything else is 8-bit text already.
std::string ForecastText(std::string_view bytes);

// The lines of a forecast file's bytes, as ForecastText gives them: a line
// ends at LF, every CR is dropped (so CR LF and LF read alike), and the
// empty rest after the last line end is no line. Lines are read whole.
std::vector<std::string> ForecastLines(std::string_view bytes);
// The same lines as wide text: a UTF-16 forecast keeps every letter (also
// those the code page cannot hold), 8-bit text is taken from the code page.
std::vector<std::u16string> ForecastWideLines(std::string_view bytes);

// Reads a forecast file's lines; false when it cannot be read.
bool ReadForecastLines(const std::filesystem::path& path, std::vector<std::string>& lines);
bool ReadForecastLines(const std::filesystem::path& path, std::vector<std::u16string>& lines);

// The text of a line before its first comma; the whole line without one.
inline std::string_view FirstField(std::string_view line) { return line.substr(0, line.find(',')); }
inline std::u16string_view FirstField(std::u16string_view line) { return line.substr(0, line.find(u',')); }

// A line of seven fields (exactly six commas), the shape of a product line.
bool IsProductShaped(std::string_view line);
bool IsProductShaped(std::u16string_view line);

// The marker line a line's first field names: "Day Part 1", "Day Part 2"
// or "Change Over time" (exactly), or none.
enum class ForecastMarker { None, DayPart1, DayPart2, ChangeOver };
ForecastMarker MarkerOf(std::string_view firstField);
ForecastMarker MarkerOf(std::u16string_view firstField);

// The marker a whole line is. Inside a product section (after a "Day Part"
// line and before the change-over line) a line shaped like a product is a
// product, whatever its name; otherwise the first field decides.
template <typename Line>
ForecastMarker MarkerLine(const Line& line, bool inProductSection)
{
    if (inProductSection && IsProductShaped(line))
        return ForecastMarker::None;
    return MarkerOf(FirstField(line));
}

// The largest total of patties a product of each day part can hold.
// The largest forecast file read: one restaurant's day is a few kilobytes.
inline constexpr std::uintmax_t kMaxForecastBytes = std::uintmax_t{16} << 20;
inline constexpr long kMaxTotalDayPart1 = 39910;
inline constexpr long kMaxTotalDayPart2 = 24455;

// A product's quantity as the readers take it: outside 0 to what its day
// part (0 or 1) holds, the nearest limit, so that every page and every
// controller file shows the same total.
inline long NearestQuantity(int dayPart, long quantity)
{
    const long limit = dayPart == 0 ? kMaxTotalDayPart1 : kMaxTotalDayPart2;
    return quantity < 0 ? 0 : quantity > limit ? limit : quantity;
}

// "Sun" .. "Sat" for 0 = Sunday .. 6; empty for other values.
std::string WeekdayAbbrev(int weekday);

// "KitchenPallix" + yymmdd + Ddd + ".csv", e.g. KitchenPallix160512Thu.csv
// for 12 May 2016 (year with four digits).
std::string DailyForecastName(int year, int month, int day);

// The Save As name of a special-day forecast, relative to the POS file folder
// and without extension: "Special Days\KP_" + name + Y + M + D + Ddd ("KP_"
// not added when the name holds it already). Y, M and D are the typed texts,
// each right-aligned in at least two characters; their leading digits give
// the date (a two-digit year counts as 20yy). Nothing when they do not form
// a valid date.
std::optional<std::string> SpecialDayForecastName(std::string_view name, std::string_view yearText,
                                                  std::string_view monthText, std::string_view dayText);

// A forecast name relative to the POS file folder (Windows form, without
// extension) -> the path of its ".csv" file.
std::filesystem::path ForecastFilePath(const std::filesystem::path& posFolder, std::string_view relativeName);

// The backup of a forecast file: the same name with ".bak".
std::filesystem::path ForecastBackupPath(const std::filesystem::path& csvPath);

}  // namespace pallix
