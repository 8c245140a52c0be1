#include "planning/ProductProfiles.h"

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
    std::size_t field = 0;
    std::size_t pos = 0;
    while (field < 16) {
        while (pos < line.size() && line[pos] == ',') ++pos;
        if (pos >= line.size()) break;
        const std::size_t end = line.find(',', pos);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        profile.Fields[field++] = std::string(line.substr(pos, stop - pos));
        pos = stop;
    }
    if (profile.Letter() != "P") profile.Fields[15] = std::string(1, '0');
    return profile;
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
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return std::nullopt;
    return static_cast<int>(value);
}

ProductProfileList ReadProductProfiles(const std::filesystem::path& path, std::string_view letter) {
    ProductProfileList result;
    std::error_code ec;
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
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.size() > kMaxProfileLine) continue;
        ProductProfile profile = ParseProfileLine(line);
        if (letter.empty() || profile.Letter() != letter) continue;
        const bool numbers = WholeNumber(profile.Fields[3]) && WholeNumber(profile.Fields[4]) &&
                             WholeNumber(profile.Fields[5]) && WholeNumber(profile.Fields[15]);
        if (!numbers) continue;
        if (result.profiles.size() >= kMaxProfiles) continue;
        result.profiles.push_back(std::move(profile));
    }
    if (in.bad()) {
        result.status = ProductProfileList::Status::Unreadable;
        result.profiles.clear();
    }
    return result;
}

double FahrenheitToCelsius(double f) { return (f - 32.0) * 0.5555555555555556; }
double CelsiusToFahrenheit(double c) { return c * 1.8 + 32.0; }

int RoundTemperature(double x) {
    const double fraction = x - std::trunc(x);
    return static_cast<int>(fraction > 0.5 ? std::ceil(x) : std::floor(x));
}

}  // namespace pallix
