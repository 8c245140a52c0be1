#pragma once
// Numbers the manager types on the planning pages: grid cells shown as
// decimal text and read back as an integer, and the warmer dialog's
// temperatures.

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace pallix {

inline std::u16string Number(long value) { return Utf8ToWide(std::to_string(value)); }

// The integer of a cell text, or `fallback` when the text is none: blanks
// before it, a sign and decimal digits, within 32 bits.
inline long IntOrDefault(std::u16string_view text, long fallback) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    std::string digits;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) digits += static_cast<char>(text[i++]);
    const std::size_t first = digits.size();
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return fallback;
        digits += static_cast<char>(text[i]);
    }
    if (digits.size() == first) return fallback;
    errno = 0;
    const long long value = std::strtoll(digits.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return fallback;
    return static_cast<long>(value);
}

// The number of a temperature field: a decimal number (the C library's
// reading, in the program's own code page), or nothing for any other text.
inline std::optional<double> RealNumber(std::u16string_view text) {
    const std::string s = FromWide(text);
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace pallix
