/*
 * Reads warmer profiles from a comma-separated file and hands back those of one type letter with
 * their numbers forced into range. ReadProductProfiles drives the rest: each line is cut into
 * fields, filtered by letter, checked for whole numbers and only then limited, so the limits work
 * on fields already known to be readable where that matters. Nothing is kept between calls;
 * success or failure travels in the status of the returned list. The temperature conversions and
 * rounding stand apart from this.
 */
#include "planning/ProductProfiles.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "platform/WinPath.h"

namespace pallix {

std::filesystem::path ProductProfilesPath() { return ProgramFolder() / "Product_Profiles.csv"; }

std::string_view ProfileLetter(int warmerType) {
    switch (warmerType) {
    case 1: return "D";
    case 2: return "M";
    case 3: return "P";
    default: return {};
    }
}

ProductProfile ParseProfileLine(std::string_view line) {
    ProductProfile profile;
    std::size_t pos = 0;
    // The position may equal the line length: after a trailing comma, "D,Egg," still yields an
    // empty third field. Quotes have no special meaning, so a comma inside them splits too, and
    // text after the sixteenth field is dropped.
    for (std::size_t field = 0; field < 16 && pos <= line.size(); ++field) {
        const std::size_t end = line.find(',', pos);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        profile.Fields[field] = std::string(line.substr(pos, stop - pos));
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    // The reader requires a whole number in field 15 on every line it keeps; the "0" lets lines of
    // the other letters pass that check whatever they hold there.
    if (profile.Letter() != "P") profile.Fields[15] = std::string(1, '0');
    return profile;
}

namespace {

// Warmer type index of a profile letter (1 "D", 2 "M", 3 "P"; 0 otherwise).
int TypeOfLetter(std::string_view letter) {
    for (int type = 1; type <= 3; ++type)
        if (ProfileLetter(type) == letter) return type;
    return 0;
}

}  // namespace

void ApplyProfileLimits(ProductProfile& profile) {
    auto& f = profile.Fields;
    // Field k within [low, high]; its value afterwards (empty: nothing).
    auto limit = [&](std::size_t k, int low, int high) -> std::optional<int> {
        if (f[k].empty()) return std::nullopt;
        const std::optional<int> read = WholeNumber(f[k]);
        // Text that is no number counts as 0 and is then raised to the lower limit, so "abc" as
        // the temperature of a "D" line becomes 140.
        const int value = read ? std::clamp(*read, low, high) : std::clamp(0, low, high);
        // Only a changed value counts as a correction; "+1" rewritten as "1" does not.
        if (!read || value != *read) profile.Corrected = true;
        f[k] = std::to_string(value);
        return value;
    };
    // An unknown letter gives 0, which is still a valid index into the limit tables.
    const int type = TypeOfLetter(profile.Letter());
    const int lowest = static_cast<int>(kLowestTemperature[type]);
    const int highest = static_cast<int>(kHighestTemperature[type]);
    const int hold = limit(3, 0, kLongestTime).value_or(0);
    limit(4, 0, kLongestTime);
    limit(5, lowest, highest);
    if (profile.Letter() == "P") limit(15, lowest, highest);
    limit(6, 0, kMostLid);
    limit(7, 0, kMostTurbo);
    for (std::size_t percent : {9u, 11u, 13u, 14u}) limit(percent, 0, kMostPercent);
    // Phase 1 is limited first and phase 2 gets what is left: with hold time 60, phases of 50 and
    // 20 become 50 and 10. As phase 1 cannot exceed the hold time, the upper limit below is not
    // negative, which std::clamp needs. An empty hold time counts as 0.
    const int phase1 = limit(8, 0, hold).value_or(0);
    limit(10, 0, hold - phase1);
}

std::optional<int> WholeNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit, so a long row of digits cannot overflow the 64-bit value. One
        // more than the largest int is let through for the sake of -2147483648; the check after
        // the sign rejects it when positive.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return std::nullopt;
    return static_cast<int>(value);
}

ProductProfileList ReadProductProfiles(const std::filesystem::path& path, std::string_view letter) {
    ProductProfileList result;
    std::error_code ec;
    // The error_code form reports a failure without throwing. Something that exists but is no
    // regular file, such as a folder, counts as unreadable rather than missing.
    if (!std::filesystem::is_regular_file(ResolveCase(path), ec)) {
        result.status = std::filesystem::exists(ResolveCase(path), ec) ? ProductProfileList::Status::Unreadable
                                                                        : ProductProfileList::Status::Missing;
        return result;
    }
    std::ifstream in(ResolveCase(path), std::ios::binary);
    if (!in) {
        result.status = ProductProfileList::Status::Unreadable;
        return result;
    }
    result.status = ProductProfileList::Status::Read;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        // A line that ends at the end of the file without a line break is
        // not used.
        const bool complete = !in.eof();
        if (header) {
            header = false;
            continue;
        }
        if (!complete) break;
        // The file is opened in binary mode, so the carriage return of a Windows line break is
        // still there and would otherwise end up in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.size() > kMaxProfileLine) continue;
        ProductProfile profile = ParseProfileLine(line);
        // An empty letter, as ProfileLetter returns for types without profiles, gives an empty
        // list with status Read.
        if (letter.empty() || profile.Letter() != letter) continue;
        const bool numbers = WholeNumber(profile.Fields[3]) && WholeNumber(profile.Fields[4]) &&
                             WholeNumber(profile.Fields[5]) && WholeNumber(profile.Fields[15]);
        if (!numbers) continue;
        // Goes on reading instead of stopping, so a read error further down still makes the result
        // unreadable.
        if (result.profiles.size() >= kMaxProfiles) continue;
        ApplyProfileLimits(profile);
        result.profiles.push_back(std::move(profile));
    }
    // A read error ends the loop just as the end of the file does. The profiles gathered so far
    // are dropped, so a caller does not take part of the file for the whole.
    if (in.bad()) {
        result.status = ProductProfileList::Status::Unreadable;
        result.profiles.clear();
    }
    return result;
}

double FahrenheitToCelsius(double f) { return (f - 32.0) * 0.5555555555555556; }
double CelsiusToFahrenheit(double c) { return c * 1.8 + 32.0; }

int RoundTemperature(double x) {
    // The fraction keeps the sign of x: 82.6 gives 83 and 82.5 gives 82, while -3.2 has the
    // fraction -0.2 and goes down to -4.
    const double fraction = x - std::trunc(x);
    return static_cast<int>(fraction > 0.5 ? std::ceil(x) : std::floor(x));
}

}  // namespace pallix
