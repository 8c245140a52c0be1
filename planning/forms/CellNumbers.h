#pragma once
// Numbers in the planning pages' grid cells: shown as decimal text, read
// back as the integer the manager typed.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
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

}  // namespace pallix
