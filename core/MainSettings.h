#pragma once
// The settings the main window holds for every page and dialog: language,
// currency and its sales values, date and time format, COM ports, Pallix
// Mode, workbook and label-printer switches, the shared current day part and
// the hand-over values of the Tools menu. One instance per program,
// reached through MainWindowSettings(); the forms are only its users.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pallix {

class MainSettings {
public:
    // Longest date format text the field holds.
    static constexpr std::size_t kDateFormatMax = 15;

    // Language (set by SetLanguage, LangTrans.h).
    int16_t GetLanguageIndex() const { return languageIndex_; }
    void StoreLanguageIndex(int16_t index) { languageIndex_ = index; }
    bool GetLanguageEnable() const { return languageEnable_; }
    void SetLanguageEnable(bool enable) { languageEnable_ = enable; }

    // Currency: set together by ApplyCurrency (Currency.h).
    int16_t GetCurrencyIndex() const { return currencyIndex_; }
    int16_t GetSalesDivisor() const { return salesDivisor_; }
    int32_t GetMaxSalesLevel() const { return maxSalesLevel_; }
    uint16_t GetSalesUnitDayPart1() const { return salesUnitDayPart1_; }
    uint16_t GetSalesUnitDayPart2() const { return salesUnitDayPart2_; }
    std::string GetCurrencyCode() const { return currencyCode_; }
    void ApplyCurrency(int16_t index);

    // Date format ("mm/dd/yyyy", "dd.mm.yyyy", "yyyy-mm-dd"). A text longer
    // than kDateFormatMax is refused: false, the old value stays.
    const std::string& GetDateFormat() const { return dateFormat_; }
    bool SetDateFormat(std::string_view format);

    // true = 12-hour clock with AM/PM, false = 24-hour clock.
    bool GetTimeFormat() const { return timeFormat_; }
    void SetTimeFormat(bool twelveHour) { timeFormat_ = twelveHour; }

    // COM ports of controllers A, B, C: a stored value below 1 is raised to
    // 1 (and kept) by the getter.
    int16_t GetComPortA() { return RaisePort(comPortA_); }
    int16_t GetComPortB() { return RaisePort(comPortB_); }
    int16_t GetComPortC() { return RaisePort(comPortC_); }
    void SetComPortA(int16_t port) { comPortA_ = port; }
    void SetComPortB(int16_t port) { comPortB_ = port; }
    void SetComPortC(int16_t port) { comPortC_ = port; }

    bool GetPallixMode() const { return pallixMode_; }
    void SetPallixModeFlag(bool on) { pallixMode_ = on; }

    // Planning workbook (8-bit texts) and label printer 2.
    std::string GetGVTSDirectory() const { return gvtsDirectory_; }
    void SetGVTSDirectory(std::string_view dir) { gvtsDirectory_ = dir; }
    std::string GetGVTSFileName() const { return gvtsFileName_; }
    void SetGVTSFileName(std::string_view name) { gvtsFileName_ = name; }
    bool GetGVTSFlag() const { return gvtsFlag_; }
    void SetGVTSFlag(bool on) { gvtsFlag_ = on; }
    bool GetLP2Enabled() const { return lp2Enabled_; }
    void SetLP2Enabled(bool on) { lp2Enabled_ = on; }
    bool GetFtpTestInteractive() const { return ftpTestInteractive_; }
    void SetFtpTestInteractive(bool on) { ftpTestInteractive_ = on; }

    // Day part shown by the planning pages: the caption of a Day Part
    // button (messages 0, 1, 2); empty until the first paint.
    std::u16string GetCurrentDayPart() const { return currentDayPart_; }
    void SetCurrentDayPart(std::u16string_view dayPart) { currentDayPart_ = dayPart; }

    // Warmer clearing, copying and pasting (Tools menu -> PHU page).
    uint16_t GetWarmerToClear() const { return warmerToClear_; }
    void SetWarmerToClear(uint16_t warmer) { warmerToClear_ = warmer; }
    int16_t GetCopiedWarmer() const { return copiedWarmer_; }
    void SetCopiedWarmer(int16_t warmer) { copiedWarmer_ = warmer; }
    // Pan slots 0 to 7; other slots read as 24 (empty) and are not stored.
    uint16_t GetCopiedWarmerSlot(uint16_t slot) const;
    void SetCopiedWarmerSlot(uint16_t slot, uint16_t product);
    bool GetWarmerCopySelected() const { return warmerCopySelected_; }
    void SetWarmerCopySelected(bool selected) { warmerCopySelected_ = selected; }
    uint16_t GetWarmerToPaste() const { return warmerToPaste_; }
    void SetWarmerToPaste(uint16_t warmer) { warmerToPaste_ = warmer; }

    // "KPUpgradeA", "KPUpgradeB" or "KPUpgradeC".
    std::string GetUpgradeMenuName() const { return upgradeMenuName_; }
    void SetUpgradeMenuName(std::string_view name) { upgradeMenuName_ = name; }

    // Full path of the last recalled forecast file (8-bit text).
    std::string GetLastFileLoaded() const { return lastFileLoaded_; }
    void SetLastFileLoaded(std::string_view path) { lastFileLoaded_ = path; }

    bool GetMixEditedFlag() const { return mixEdited_; }
    void SetMixEditedFlag(bool edited) { mixEdited_ = edited; }

private:
    static int16_t RaisePort(int16_t& port) {
        if (port < 1) port = 1;
        return port;
    }

    int16_t languageIndex_ = 0;
    bool languageEnable_ = false;
    int16_t currencyIndex_ = 0;
    int16_t salesDivisor_ = 0;
    int32_t maxSalesLevel_ = 0;
    uint16_t salesUnitDayPart1_ = 0;
    uint16_t salesUnitDayPart2_ = 0;
    std::string currencyCode_;
    std::string dateFormat_;
    bool timeFormat_ = false;
    int16_t comPortA_ = 0;
    int16_t comPortB_ = 0;
    int16_t comPortC_ = 0;
    bool pallixMode_ = false;
    std::string gvtsDirectory_;
    std::string gvtsFileName_;
    bool gvtsFlag_ = false;
    bool lp2Enabled_ = false;
    bool ftpTestInteractive_ = false;
    std::u16string currentDayPart_;
    uint16_t warmerToClear_ = 0;
    int16_t copiedWarmer_ = 0;
    std::array<uint16_t, 8> copiedWarmerSlots_{};
    bool warmerCopySelected_ = false;
    uint16_t warmerToPaste_ = 0;
    std::string upgradeMenuName_;
    std::string lastFileLoaded_;
    bool mixEdited_ = false;
};

// The program's one instance.
MainSettings& MainWindowSettings();
// Tests: back to a freshly created main window (all zero or empty).
void ResetMainWindowSettingsForTesting();

}  // namespace pallix
