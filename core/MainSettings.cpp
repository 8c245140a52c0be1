/*
 * Keeps the settings in one object that is created on first use and handed out by reference, so a
 * change made by one caller is seen by the others at once. The setters here hold the range checks
 * and the currency lookup.
 */
#include "core/MainSettings.h"

#include "core/Currency.h"

namespace pallix {

namespace {
constexpr uint16_t kEmptySlot = 24;
}

void MainSettings::ApplyCurrency(int16_t index) {
    currencyIndex_ = index;
    const CurrencyRow& row = CurrencyFor(index);
    salesDivisor_ = row.salesDivisor;
    maxSalesLevel_ = row.maxSalesLevel;
    salesUnitDayPart1_ = row.salesUnitDayPart1;
    salesUnitDayPart2_ = row.salesUnitDayPart2;
    // A row without a code keeps the code applied before.
    if (!row.code.empty()) currencyCode_ = row.code;
}

bool MainSettings::SetDateFormat(std::string_view format) {
    if (format.size() > kDateFormatMax) return false;
    dateFormat_ = format;
    return true;
}

uint16_t MainSettings::GetCopiedWarmerSlot(uint16_t slot) const {
    return slot < copiedWarmerSlots_.size() ? copiedWarmerSlots_[slot] : kEmptySlot;
}

void MainSettings::SetCopiedWarmerSlot(uint16_t slot, uint16_t product) {
    if (slot < copiedWarmerSlots_.size()) copiedWarmerSlots_[slot] = product;
}

namespace {
MainSettings& Instance() {
    static MainSettings settings;
    return settings;
}
}  // namespace

MainSettings& MainWindowSettings() { return Instance(); }

// Assigning over the object keeps references held elsewhere valid.
void ResetMainWindowSettingsForTesting() { Instance() = MainSettings(); }

}  // namespace pallix
