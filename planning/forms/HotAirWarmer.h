#pragma once
// "Warmer Type": the warmer profile of one product of the Product Mix page
// (its warmer type, temperatures, phase percentages and times, idle
// percentage, turbo time and lid status), opened from the page's warmer
// type column. Save writes the profile into the forecast model, also into
// the product's other copy when it crosses day parts, updates the page's
// cells and writes KPFormat.txt. Stored profiles come from
// Product_Profiles.csv. Created once at start; shown and hidden, never
// closed.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "planning/ProductProfiles.h"
#include "ui/Controls.h"
#include "ui/Form.h"

class TProductMix;

class THotAirWarmerForm : public pallix::Form {
public:
    THotAirWarmerForm();
    ~THotAirWarmerForm() override;

    // An entry field with its caption above it.
    struct LabeledEdit {
        LabeledEdit(pallix::Parent parent, std::u16string_view caption, int left, int top, int width);
        pallix::Label EditLabel;
        pallix::Edit Field;
        void SetVisible(bool visible) {
            EditLabel.SetVisible(visible);
            Field.SetVisible(visible);
        }
        std::u16string Text() const { return Field.Text(); }
        void SetText(std::u16string_view text) { Field.SetText(text); }
    };

    pallix::TabControl hotWarmerSelect{*this};
    pallix::Panel Panel1{*this};
    pallix::Label Label1{Panel1};  // product name
    pallix::Label Label2{Panel1};  // "Hold Time: " ...
    pallix::Label Label6{Panel1, u"Temperature"};
    LabeledEdit LabeledEdit1{Panel1, u"Temperature(F)", 32, 106, 121};
    LabeledEdit LabeledEdit9{Panel1, u"Lower", 105, 106, 57};
    LabeledEdit LabeledEdit8{Panel1, u"Turbo Time(min.)", 218, 106, 121};
    LabeledEdit LabeledEdit2{Panel1, u"Phase 1 %", 32, 152, 121};
    LabeledEdit LabeledEdit3{Panel1, u"Phase 2 %", 32, 200, 121};
    LabeledEdit LabeledEdit4{Panel1, u"Phase 3 %", 32, 249, 121};
    LabeledEdit LabeledEdit5{Panel1, u"Idle %", 32, 297, 121};
    LabeledEdit LabeledEdit6{Panel1, u"Phase 1 Time(min.)", 218, 152, 121};
    LabeledEdit LabeledEdit7{Panel1, u"Phase 2 Time(min.)", 218, 200, 121};
    pallix::Label Label3{Panel1, u"Phase 3 Time(min.)"};
    pallix::Panel Phase3Frame{pallix::Parent(Panel1)};
    pallix::Label LabelPhase3Time{Phase3Frame};
    pallix::Label Label5{Panel1, u"Lid Status"};
    pallix::Panel LidFrame{pallix::Parent(Panel1)};
    pallix::Label LidStatus{LidFrame};
    pallix::Button cancelButton{*this, u"Cancel"};
    pallix::Button loadNewProfile{*this, u"Load Profile"};
    pallix::Button saveButton{*this, u"Save"};
    pallix::Label Label4{*this, u"Product Profiles"};
    pallix::ListBox ProductProfilesListBox{*this};
    pallix::Button ProductProfileCancel{*this, u"Cancel"};

    // The page the dialog edits the products of.
    void SetProductPage(TProductMix* page) { page_ = page; }
    // Once opened: the keyboard goes to the first field that can be typed
    // into, or else to Cancel.
    void TakeKeyboard();

    // Called by the page when it opens the dialog.
    void SetGridCell(int col, int row);
    void SetHoldTimeText(std::u16string_view text);
    void SetCookTimeText(std::u16string_view text);
    static int WarmerTypeIndex(std::u16string_view name);
    void ShowProfile(int type);
    // Selects the tab of warmer type `type` (as a click on it does).
    void SelectType(int type);
    // Whether the tab of `type` exists.
    bool HasType(int type) const { return type >= 0 && type < hotWarmerSelect.TabCount(); }

    bool SetCelsius(bool celsius) { return Celsius = celsius; }

    void hotWarmerSelectClick();
    void saveButtonClick();
    void cancelButtonClick();
    void loadNewProfileClick();
    void ProductProfilesListBoxClick();
    void ProductProfileCancelClick();
    void EnableEdits(bool enabled);
    // Validation of an entry field: by Enter, or by a double click or
    // leaving the field.
    void Validate(LabeledEdit& field, bool byEnter);

    std::u16string WarmerTypeName;
    uint16_t UpperTemp = 0;
    uint16_t LowerTemp = 0;
    double UpperTempF = 0;
    double LowerTempF = 0;
    uint16_t TurboLid = 0;
    int GridColumn = 0;
    int GridRow = 0;
    std::u16string HoldTimeText;
    std::u16string CookTimeText;
    int16_t HoldTime = 0;
    int16_t CookTime = 0;
    std::vector<pallix::ProductProfile> Profiles;
    bool EditsEnabled = false;
    bool Celsius = false;

    // Day part of the page: 0, or 1 for day parts 2 and 3 (their shared list).
    int PageDayPart() const;
    std::array<LabeledEdit*, 9> Edits();

private:
    int TypeIndex() const;
    std::u16string TemperatureText(double f) const;
    void ValidateTemperature(LabeledEdit& field, double& target);
    void ValidatePhaseTime(LabeledEdit& field);
    void ShowPhase3Time();
    void HideDialog();
    void ShowProfilePane(bool shown);

    TProductMix* page_ = nullptr;
};
