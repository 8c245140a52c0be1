#pragma once
// Stored warmer profiles ("Product_Profiles.csv" in the program folder) and
// the temperature arithmetic the warmer screens share. The file is 8-bit
// text in the ANSI code page, supplied with the installation; the program
// only reads it.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

// One profile line: fields 0 to 15 (field 15 is "0" unless the type letter
// is "P"), as they stand in the file once the reader has applied the limits
// of typed values (ApplyProfileLimits).
struct ProductProfile {
    std::array<std::string, 16> Fields;
    // A value lay outside its limits (or was no number) and was corrected.
    bool Corrected = false;

    const std::string& Letter() const { return Fields[0]; }
    const std::string& Name() const { return Fields[1]; }
};

struct ProductProfileList {
    enum class Status { Read, Missing, Unreadable };
    Status status = Status::Missing;
    std::vector<ProductProfile> profiles;  // in file order, at most kMaxProfiles
};

inline constexpr std::size_t kMaxProfiles = 100;
inline constexpr std::size_t kMaxProfileLine = 127;

// The limits of what the warmer screens take: temperatures in degrees F by
// warmer type index (0 "Duke/PC PHU" .. 3 "PC Dual Temp"), hold and cook
// times in minutes, phase and idle percentages, turbo time and lid status
// (packed as lid x 3 + turbo into the controller's one-digit field).
inline constexpr double kHighestTemperature[4] = {230, 230, 230, 275};
inline constexpr double kLowestTemperature[4] = {140, 140, 140, 150};
inline constexpr int kLongestTime = 660;
inline constexpr int kMostPercent = 40;
inline constexpr int kMostTurbo = 2;
inline constexpr int kMostLid = 2;

// "Product_Profiles.csv" in the program's folder.
std::filesystem::path ProductProfilesPath();

// Profile letter of a warmer type index: 1 "D", 2 "M", 3 "P"; empty for
// the others (no stored profiles).
std::string_view ProfileLetter(int warmerType);

// Cuts one line into its 16 fields at every comma: an empty field (two
// commas in a row, as a spreadsheet saves an empty cell) stays empty in its
// place; missing fields are empty; field 15 only on "P" lines.
ProductProfile ParseProfileLine(std::string_view line);

// The limits typed values get, applied to a profile's values: a number
// outside its limits becomes the nearest limit, one that is no number 0;
// the phase times stay within the hold time, together too (phase 2 gives
// way); empty fields stay empty. Numbers are written plainly ("+1" -> "1").
// Sets Corrected when a value changed. Fields 3, 4, 5 and 15 must be whole
// numbers (the reader skips other lines).
void ApplyProfileLimits(ProductProfile& profile);

// The profiles of one type letter, within the limits (ApplyProfileLimits).
// Line 1 is a header; empty lines, a last line without a line break, a line
// longer than 127 characters and a line whose hold time, cook time or
// temperature (and lower temperature on "P") is not a whole number are
// skipped. Profiles beyond the hundredth are ignored.
ProductProfileList ReadProductProfiles(const std::filesystem::path& path, std::string_view letter);

// Optional blanks, an optional sign and decimal digits, nothing else, within
// 32 bits.
std::optional<int> WholeNumber(std::string_view text);

// Temperatures: degrees C <-> F (not rounded) and the rounding of the
// warmer screens: the ceiling when the fraction (cut toward zero) is above
// one half, else the floor; exactly .5 and every negative value go down.
double FahrenheitToCelsius(double f);
double CelsiusToFahrenheit(double c);
int RoundTemperature(double x);

}  // namespace pallix
