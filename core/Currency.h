#pragma once
// The currencies of the Settings > Currency menu, in menu order, with the
// sales values each gives the main window.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pallix {

struct CurrencyRow {
    std::u16string_view menuCaption;
    int16_t salesDivisor;
    int32_t maxSalesLevel;
    uint16_t salesUnitDayPart1;
    uint16_t salesUnitDayPart2;
    std::string_view code;  // empty: the row leaves the current code unchanged
};

inline constexpr std::size_t kCurrencyCount = 65;

// Row `index` (0 to 64); any other index gives row 0.
const CurrencyRow& CurrencyFor(int index);
// The menu item to check for an index: the index itself within the table,
// 0 ("Dollar($)") otherwise.
int CurrencyMenuItem(int index);

// Applies a currency to the program's main-window settings: stores the index
// unchanged and takes the row's values (row 0 outside the table); rows
// without a code keep the code set earlier. Writes nothing to disk.
void ApplyCurrency(int16_t index);

}  // namespace pallix
