// The readers of what the manager types on the planning pages: the grid
// cells' integers (Half Hour Sales, Product Settings, Names and Mix), the
// warmer dialog's whole numbers and temperatures, and the time texts of the
// schedule and store hours. The input is read both as the wide text a field
// holds (two bytes a character) and as 8-bit text. Beside the sanitizers'
// checks, the readers must agree where their rules meet, and every number
// or time they give must read back from the text the pages show for it.

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "planning/ProductProfiles.h"
#include "planning/TimeText.h"
#include "planning/forms/CellNumbers.h"

using namespace pallix;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Text whose first character after the leading blanks is no tab: there the
// readers' rules are the same (the time texts also skip tabs).
bool NoLeadingTab(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    return i == text.size() || text[i] != u'\t';
}

void CheckIntegers(std::u16string_view text) {
    const long cell = IntOrDefault(text, LONG_MIN);
    const std::optional<long> strict = StrictInt(text);
    if (cell != LONG_MIN) {
        Check(cell >= INT32_MIN && cell <= INT32_MAX);
        Check(strict && *strict == cell);
        Check(IntOrDefault(Number(cell), LONG_MIN) == cell);
    } else if (NoLeadingTab(text)) {
        Check(!strict);
    }
    // A text of digits (and a sign) is also a temperature, of the same value.
    if (cell != LONG_MIN && text.find(u' ') == std::u16string_view::npos) {
        const std::optional<double> real = RealNumber(text);
        Check(real && *real == static_cast<double>(cell));
    }
    if (const std::optional<double> real = RealNumber(text)) Check(std::isfinite(*real));
}

void CheckWholeNumber(std::string_view bytes) {
    std::u16string wide;
    for (const unsigned char c : bytes) wide.push_back(static_cast<char16_t>(c));
    const std::optional<int> whole = WholeNumber(bytes);
    const std::optional<long> strict = StrictInt(bytes);
    if (whole) Check(strict && *strict == *whole);
    if (NoLeadingTab(wide)) Check(whole.has_value() == strict.has_value());
}

void CheckTimes(std::u16string_view text) {
    for (const bool twelveHour : {true, false}) {
        const int minutes = ParseTime(text, twelveHour);
        if (minutes < 0 || minutes > 1440) continue;
        // The schedule shows a time it read as FormatMinutes; that text reads
        // back as the same time (midnight as either end of the day).
        const std::string shown = FormatMinutes(minutes, twelveHour);
        const int again = ParseTimeA(shown, twelveHour);
        Check(again == minutes || (again % 1440 == minutes % 1440));
    }
    const std::int16_t slot = ChangeOverSlot(text);
    Check(slot >= -1 && slot < 48);
    if (slot >= 0) Check(ChangeOverMinutes(text).has_value());
    (void)TimeTextToMinutes(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string wide;
    for (size_t i = 0; i + 1 < size; i += 2)
        wide.push_back(static_cast<char16_t>(data[i] | (static_cast<unsigned>(data[i + 1]) << 8)));
    if (size % 2 == 1) wide.push_back(static_cast<char16_t>(data[size - 1]));
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u16string narrow;
    for (const unsigned char c : bytes) narrow.push_back(static_cast<char16_t>(c));

    for (const std::u16string_view text : {std::u16string_view(wide), std::u16string_view(narrow)}) {
        CheckIntegers(text);
        CheckTimes(text);
    }
    CheckWholeNumber(bytes);
    return 0;
}
