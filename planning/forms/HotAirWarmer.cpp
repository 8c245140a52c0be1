/*
 * Runs the dialog that edits the warmer settings of one product of the planning page. The caller
 * sets the grid cell first, then the hold and cook times, then the type, because each step reads
 * what the earlier ones set. Choosing a type fills the fields from the forecast model; a profile
 * from the list can overwrite them. Nothing reaches the model or the page's grids until Save.
 * Temperatures are kept in Fahrenheit throughout and converted only for the fields when the
 * program shows Celsius.
 */
#include "planning/forms/HotAirWarmer.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <string>

#include "forecast/ForecastModel.h"
#include "core/LangTrans.h"
#include "core/Settings.h"
#include "core/SharedConsts.h"
#include "planning/forms/CellNumbers.h"
#include "planning/forms/TProductMix.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "platform/PCPallixIni.h"

using namespace pallix;

namespace {

// Widths of the dialog without and with the profile list. The Escape handler also compares with
// kNarrow to tell whether the list is open.
constexpr int kNarrow = 396;
constexpr int kWide = 572;

// Field texts go through the same whole-number reader as the values of a profile, so both accept
// the same forms.
std::optional<int> NumberOf(std::u16string_view text) { return WholeNumber(FromWide(text)); }

}  // namespace

// The caption sits 16 above the field and may be 40 wider than it. Typing is held to three digits,
// so no sign or decimal point can be entered by hand.
THotAirWarmerForm::LabeledEdit::LabeledEdit(Parent parent, std::u16string_view caption, int left, int top, int width)
    : EditLabel(parent, caption), Field(parent) {
    EditLabel.SetBounds(left, top - 16, width + 40, 15);
    Field.SetBounds(left, top, width, 21);
    Field.SetMaxLength(3);
    Field.SetDigitsOnly(true);
}

// Builds the dialog hidden and disabled. The settings file is read only here, so the temperature
// unit, the right to edit and the number of tabs stay fixed for the life of the form.
THotAirWarmerForm::THotAirWarmerForm() {
    SetCaption(u"Warmer Type");
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(556, 442);
    SetStayOnTop(true);

    hotWarmerSelect.SetBounds(0, 1, 377, 22);
    Panel1.SetBounds(0, 24, 377, 353);
    // A field's caption may reach past its field, not past the panel.
    for (LabeledEdit* edit : Edits())
        edit->EditLabel.SetWidth(std::min(edit->EditLabel.Width(), Panel1.Width() - edit->EditLabel.Left()));
    Label1.SetBounds(8, 6, 360, 16);
    Label1.SetFontBold(true);
    Label2.SetBounds(8, 28, 360, 16);
    Label6.SetBounds(32, 74, 150, 16);
    Label6.SetFontBold(true);
    Label3.SetBounds(218, 230, 140, 16);
    Phase3Frame.SetBounds(218, 252, 60, 22);
    LabelPhase3Time.SetBounds(4, 3, 52, 16);
    Label5.SetBounds(218, 278, 140, 16);
    LidFrame.SetBounds(218, 300, 60, 22);
    LidStatus.SetBounds(4, 3, 52, 16);
    cancelButton.SetBounds(32, 383, 90, 30);
    loadNewProfile.SetBounds(136, 383, 110, 30);
    saveButton.SetBounds(272, 383, 90, 30);
    Label4.SetBounds(383, 2, 160, 18);
    ProductProfilesListBox.SetBounds(383, 24, 165, 353);
    ProductProfileCancel.SetBounds(429, 383, 90, 30);

    // Where the catalogue has the buttons' words, it gives them, in the
    // language shown when the dialog opens.
    OnShow = [this] {
        for (auto [button, message] : {std::pair{&cancelButton, 175}, std::pair{&saveButton, 205},
                                       std::pair{&ProductProfileCancel, 175}}) {
            const std::u16string caption = Msg(static_cast<uint16_t>(message));
            if (!caption.empty()) button->SetCaption(caption);
        }
    };
    hotWarmerSelect.OnChange = [this] { hotWarmerSelectClick(); };
    cancelButton.OnClick = [this] { cancelButtonClick(); };
    saveButton.OnClick = [this] { saveButtonClick(); };
    loadNewProfile.OnClick = [this] { loadNewProfileClick(); };
    ProductProfilesListBox.OnClick = [this] { ProductProfilesListBoxClick(); };
    ProductProfilesListBox.OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (key != VK_RETURN || shift != ssNone) return;
        key = 0;
        ProductProfilesListBoxClick();  // Enter chooses the profile, as a click does
    };
    ProductProfileCancel.OnClick = [this] { ProductProfileCancelClick(); };
    for (LabeledEdit* edit : Edits()) {
        edit->Field.OnKeyDown = [this, edit](uint16_t& key, unsigned) {
            // Enter and leaving the field both validate, but Validate is told which it was, since
            // the percentage fields have a different limit for each.
            if (key != VK_RETURN) return;
            Validate(*edit, true);
            key = 0;
        };
        edit->Field.OnDblClick = [this, edit] { Validate(*edit, false); };
        edit->Field.OnExit = [this, edit] { Validate(*edit, false); };
    }

    const std::filesystem::path ini = SettingsFilePath();
    Celsius = ReadCelsius(IniFile(ini));
    EditsEnabled = IniFile(ini).ReadInt("Warmer Type", "Setting", 0) != 0;
    EnableEdits(EditsEnabled);
    const bool dualTemp = ReadBoolWriteBack(ini, "Dual Temp PHU", "Setting", false);
    std::vector<std::u16string> tabs;
    // A tab's index is also the type's index in WarmerTypeNames. The type with two temperatures,
    // index 3, can be left out without shifting the others only because it comes last.
    for (std::size_t t = 0; t < (dualTemp ? 4u : 3u); ++t) tabs.emplace_back(WarmerTypeNames[t]);
    hotWarmerSelect.SetTabs(tabs);

    // Escape is the Cancel of the part in front: the profile list when it
    // is open, else the dialog's.
    KeyPreview = true;
    OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (key != VK_ESCAPE || shift != ssNone) return;
        key = 0;
        if (ProductProfilesListBox.Visible() && Width() > kNarrow)
            ProductProfileCancelClick();
        else
            cancelButtonClick();
    };

    ShowProfilePane(false);
    CenterOnScreen();  // the page centres it on the main window when it opens it
    SetEnabled(false);
    Hide();
}

// Gives the keyboard to the first field, in the order of Edits(), that is both shown and enabled.
// Type 0 shows no field and the settings may lock them all; then the Cancel button takes it.
void THotAirWarmerForm::TakeKeyboard() {
    SetFocus();
    for (LabeledEdit* edit : Edits())
        if (edit->Field.Visible() && edit->Field.Enabled()) {
            edit->Field.SetFocus();
            return;
        }
    cancelButton.SetFocus();
}

THotAirWarmerForm::~THotAirWarmerForm() {
    // Leaving a field while the form goes must not validate into it.
    for (LabeledEdit* edit : Edits()) edit->Field.OnExit = nullptr;
}

// The constructor's handlers, the enabling, the caption trimming and the destructor all go through
// this list, so a field missing from it would get none of them. Its order decides which field
// TakeKeyboard tries first.
std::array<THotAirWarmerForm::LabeledEdit*, 9> THotAirWarmerForm::Edits() {
    return {&LabeledEdit1, &LabeledEdit2, &LabeledEdit3, &LabeledEdit4, &LabeledEdit5,
            &LabeledEdit6, &LabeledEdit7, &LabeledEdit8, &LabeledEdit9};
}

// Day part 1 is recognised by the caption the page shows, compared with message 0. Any other
// caption gives 1, which selects the model's day part 2 list.
int THotAirWarmerForm::PageDayPart() const {
    const std::u16string caption = page_ != nullptr ? page_->DayPartCaption() : std::u16string();
    return caption == Msg(0) ? 0 : 1;
}

// An unknown name (99) is brought to 0 so that the result can index the temperature limits.
int THotAirWarmerForm::TypeIndex() const {
    const int t = WarmerTypeIndex(WarmerTypeName);
    return t > 3 ? 0 : t;
}

// Grid row 1 is product 0, so the row less one is the product index everywhere below. The two time
// setters and ShowProfile use the row and need it set before they are called.
void THotAirWarmerForm::SetGridCell(int col, int row) {
    GridColumn = col;
    GridRow = row;
}

// A time the page's cell could not commit (typed there and left: not a
// whole number, or outside 0 to 660 minutes) gives way to the product's
// stored time.
void THotAirWarmerForm::SetHoldTimeText(std::u16string_view text) {
    const auto n = NumberOf(text);
    if (n && *n >= 0 && *n <= kLongestTime) {
        HoldTimeText = std::u16string(text);
        HoldTime = static_cast<int16_t>(*n);
        return;
    }
    const auto i = static_cast<int16_t>(GridRow - 1);
    HoldTime = PageDayPart() == 0 ? Forecast().GetHoldTimeDayPart1(i) : Forecast().GetHoldTimeDayPart2(i);
    HoldTimeText = Number(HoldTime);
}

// Same rule as for the hold time: a text that is not a whole number from 0 to kLongestTime is
// replaced by the product's stored cook time, so text and number always agree.
void THotAirWarmerForm::SetCookTimeText(std::u16string_view text) {
    const auto n = NumberOf(text);
    if (n && *n >= 0 && *n <= kLongestTime) {
        CookTimeText = std::u16string(text);
        CookTime = static_cast<int16_t>(*n);
        return;
    }
    const auto i = static_cast<int16_t>(GridRow - 1);
    CookTime = PageDayPart() == 0 ? Forecast().GetCookTimeDayPart1(i) : Forecast().GetCookTimeDayPart2(i);
    CookTimeText = Number(CookTime);
}

// The name must match exactly. 99 stands for no match and lies above every valid index.
int THotAirWarmerForm::WarmerTypeIndex(std::u16string_view name) {
    for (std::size_t t = 0; t < WarmerTypeNames.size(); ++t)
        if (WarmerTypeNames[t] == name) return static_cast<int>(t);
    return 99;
}

// A type that HasType refuses becomes 0. The click handler is called directly, so the fields are
// loaded for the present row even when the tab index does not change.
void THotAirWarmerForm::SelectType(int type) {
    if (!HasType(type)) type = 0;
    hotWarmerSelect.SetTabIndex(type);
    hotWarmerSelectClick();
}

// Changing the type loads the stored product again, so field entries not yet saved are lost.
void THotAirWarmerForm::hotWarmerSelectClick() {
    const int t = hotWarmerSelect.TabIndex();
    if (t < 0) return;
    WarmerTypeName = std::u16string(WarmerTypeNames[static_cast<std::size_t>(t)]);
    ShowProfile(t);
}

// Converts for display only; the Fahrenheit value passed in stays as it is. With Celsius on, 212
// is shown as 100.
std::u16string THotAirWarmerForm::TemperatureText(double f) const {
    return Number(RoundTemperature(Celsius ? FahrenheitToCelsius(f) : f));
}

// The values come from the stored product whatever the type is; the type only decides which fields
// are seen. The hold time is the exception: it is the text given by the page, which may differ
// from the stored one. GridRow must name a product row.
void THotAirWarmerForm::ShowProfile(int type) {
    const auto i = static_cast<int16_t>(GridRow - 1);
    const ProductSlot& p = PageDayPart() == 0 ? Forecast().ProductDayPart1(i) : Forecast().ProductDayPart2(i);
    UpperTemp = static_cast<uint16_t>(p.Temperature);
    LowerTemp = static_cast<uint16_t>(p.LowerTemperature);
    // The Fahrenheit doubles are the working values that validation changes; UpperTemp and
    // LowerTemp are rounded from them again on saving.
    UpperTempF = UpperTemp;
    LowerTempF = LowerTemp;
    TurboLid = static_cast<uint16_t>(p.TurboLid);
    LabeledEdit1.SetText(TemperatureText(UpperTempF));
    LabeledEdit9.SetText(TemperatureText(LowerTempF));
    LabeledEdit2.SetText(Number(static_cast<uint16_t>(p.Phase1Percent)));
    LabeledEdit3.SetText(Number(static_cast<uint16_t>(p.Phase2Percent)));
    LabeledEdit4.SetText(Number(static_cast<uint16_t>(p.Phase3Percent)));
    LabeledEdit5.SetText(Number(static_cast<uint16_t>(p.IdlePercent)));
    LabeledEdit6.SetText(Number(static_cast<uint16_t>(p.Phase1Time)));
    LabeledEdit7.SetText(Number(static_cast<uint16_t>(p.Phase2Time)));
    // TurboLid packs two values as lid * 3 + turbo: 7 is split into turbo 1 and lid 2. Saving
    // packs them the same way.
    LabeledEdit8.SetText(Number(TurboLid % 3));
    LidStatus.SetCaption(Number(TurboLid / 3));
    Label2.SetCaption(u"Hold Time: " + HoldTimeText);
    ShowPhase3Time();

    // Type 1 shows one temperature and all phase fields, type 2 the temperature alone, type 3 an
    // upper and a lower temperature, and type 0 none. LabeledEdit1 serves as the single
    // temperature and as the upper one, hence its changing width and caption.
    const bool full = type == 1;
    const bool single = type == 1 || type == 2;
    const bool dual = type == 3;
    LabeledEdit1.SetVisible(single || dual);
    LabeledEdit1.Field.SetWidth(dual ? 57 : 121);
    LabeledEdit1.EditLabel.SetCaption(dual ? u"Upper" : Celsius ? u"Temperature(C)" : u"Temperature(F)");
    LabeledEdit9.SetVisible(dual);
    for (LabeledEdit* e : {&LabeledEdit2, &LabeledEdit3, &LabeledEdit4, &LabeledEdit5, &LabeledEdit6,
                           &LabeledEdit7, &LabeledEdit8})
        e->SetVisible(full);
    for (Control* c : {static_cast<Control*>(&Label3), static_cast<Control*>(&Phase3Frame),
                       static_cast<Control*>(&Label5), static_cast<Control*>(&LidFrame)})
        c->SetVisible(full);
    Label6.SetVisible(single);
    loadNewProfile.SetEnabled(type >= 1 && type <= 3);
}

void THotAirWarmerForm::EnableEdits(bool enabled) {
    for (LabeledEdit* e : Edits()) e->Field.SetEnabled(enabled);
    Label3.SetEnabled(enabled);
    LabelPhase3Time.SetEnabled(enabled);
    Label5.SetEnabled(enabled);
    LidStatus.SetEnabled(enabled);
}

// Reads the field in the unit shown and stores Fahrenheit in `target`. A text that is no number
// shows "000" but leaves `target` as it was; a value within the limits leaves the text as typed.
void THotAirWarmerForm::ValidateTemperature(LabeledEdit& field, double& target) {
    const auto parsed = RealNumber(field.Text());
    if (!parsed) {
        field.SetText(u"000");
        return;
    }
    const int t = TypeIndex();
    double v = Celsius ? CelsiusToFahrenheit(*parsed) : *parsed;
    target = v;
    // The target takes the exact limit, while the field shows it cut to a whole degree: a limit of
    // 175 F, which is 79.4 C, would show as 79.
    auto limitText = [this](double f) {
        return Number(static_cast<long>(Celsius ? std::trunc(FahrenheitToCelsius(f)) : f));
    };
    if (v > kHighestTemperature[t]) {
        target = kHighestTemperature[t];
        field.SetText(limitText(kHighestTemperature[t]));
    } else if (v < kLowestTemperature[t]) {
        target = kLowestTemperature[t];
        field.SetText(limitText(kLowestTemperature[t]));
    }
}

// Keeps phase 1 and phase 2 together within the hold time. The field just edited wins and the
// other gives way: with a hold time of 30 and phase 2 at 15, entering 20 for phase 1 sets phase 2
// to 10.
void THotAirWarmerForm::ValidatePhaseTime(LabeledEdit& field) {
    const int hold = HoldTime;
    const auto v = NumberOf(field.Text());
    if (!v)
        field.SetText(u"000");
    else if (*v > hold)
        field.SetText(HoldTimeText);
    // Read again from the fields, since the edited one may just have been capped. As it is now at
    // most the hold time, the remainder given to the other field cannot fall below 0.
    const int p1 = NumberOf(LabeledEdit6.Text()).value_or(0);
    const int p2 = NumberOf(LabeledEdit7.Text()).value_or(0);
    if (p1 + p2 > hold) {
        if (&field == &LabeledEdit6)
            LabeledEdit7.SetText(Number(hold - p1));
        else
            LabeledEdit6.SetText(Number(hold - p2));
    }
    ShowPhase3Time();
}

// What the hold time leaves after the phase 1 and 2 times (none when they
// take more).
void THotAirWarmerForm::ShowPhase3Time() {
    const int p1 = NumberOf(LabeledEdit6.Text()).value_or(0);
    const int p2 = NumberOf(LabeledEdit7.Text()).value_or(0);
    LabelPhase3Time.SetCaption(Number(p1 + p2 > HoldTime ? 0 : HoldTime - p1 - p2));
}

// Picks the rule by which field it is; the last branch covers the percentages, LabeledEdit2 to
// LabeledEdit5. An empty field is left empty, and saving then keeps the stored value for it, or
// for a temperature the last working value.
void THotAirWarmerForm::Validate(LabeledEdit& field, bool byEnter) {
    if (field.Text().empty()) return;
    if (&field == &LabeledEdit1) {
        ValidateTemperature(field, UpperTempF);
    } else if (&field == &LabeledEdit9) {
        ValidateTemperature(field, LowerTempF);
    } else if (&field == &LabeledEdit6 || &field == &LabeledEdit7) {
        ValidatePhaseTime(field);
    } else if (&field == &LabeledEdit8) {
        // Held to 0 to 2 because it is packed in base 3 with the lid; a 3 would be read back as
        // one more lid step and turbo 0.
        const auto v = NumberOf(field.Text());
        if (!v)
            field.SetText(u"0");
        else if (*v > 2)
            field.SetText(u"2");
    } else {
        const auto v = NumberOf(field.Text());
        // The cap on a percentage depends on how the entry ended: 50 on Enter, 40 on a double
        // click or when the field is left.
        const int limit = byEnter ? 50 : 40;
        if (!v)
            field.SetText(u"000");
        else if (*v > limit)
            field.SetText(Number(limit));
    }
}

void THotAirWarmerForm::HideDialog() {
    // Asked before hiding, as a hidden window is no longer the active one.
    const bool hadKeyboard = Window()->isActiveWindow();
    SetEnabled(false);
    Hide();
    // The keyboard goes back to the grid the dialog was opened from.
    if (hadKeyboard && page_ != nullptr && page_->Visible()) page_->SetFocus();
}

// Builds a new copy of the product from the fields, puts it in the model and shows it in the
// page's grids, then hides the dialog and has the model save.
void THotAirWarmerForm::saveButtonClick() {
    // A temperature the chosen type shows keeps that type's limits, also one
    // that was never typed (a product of another type brings 0).
    const int t = TypeIndex();
    // Type 0 has no temperature field, so its values are not clamped. Rounding comes after the
    // clamp.
    if (t >= 1) UpperTempF = std::clamp(UpperTempF, kLowestTemperature[t], kHighestTemperature[t]);
    if (t == 3) LowerTempF = std::clamp(LowerTempF, kLowestTemperature[t], kHighestTemperature[t]);
    UpperTemp = static_cast<uint16_t>(RoundTemperature(UpperTempF));
    LowerTemp = static_cast<uint16_t>(RoundTemperature(LowerTempF));
    if (GridColumn != TProductMix::kWarmerCol || page_ == nullptr) return;
    const int dp = PageDayPart();
    const auto i = static_cast<int16_t>(GridRow - 1);
    if (i < 0 || i >= ForecastModel::kProducts) return;
    ForecastModel& m = Forecast();
    const ProductSlot& stored = dp == 0 ? m.ProductDayPart1(i) : m.ProductDayPart2(i);

    // Every field first: one that is empty or not a number keeps the stored value.
    auto value = [](const std::u16string& text, int16_t storedValue) {
        const auto n = NumberOf(text);
        return (n && *n >= INT16_MIN && *n <= INT16_MAX) ? static_cast<int16_t>(*n) : storedValue;
    };
    const auto storedTurboLid = static_cast<uint16_t>(stored.TurboLid);
    const int lid = value(LidStatus.Caption(), static_cast<int16_t>(storedTurboLid / 3));
    const int turbo = value(LabeledEdit8.Text(), static_cast<int16_t>(storedTurboLid % 3));
    // Both copies of a crossing product take their fallbacks from `stored`, the copy of the row
    // being edited, so an empty field gives the two the same value. Members not assigned here keep
    // what each copy had.
    auto apply = [&](ProductSlot& p) {
        p.WarmerType = WarmerTypeName;
        p.Temperature = static_cast<int16_t>(UpperTemp);
        p.LowerTemperature = static_cast<int16_t>(LowerTemp);
        p.Phase1Percent = value(LabeledEdit2.Text(), stored.Phase1Percent);
        p.Phase2Percent = value(LabeledEdit3.Text(), stored.Phase2Percent);
        p.Phase3Percent = value(LabeledEdit4.Text(), stored.Phase3Percent);
        p.IdlePercent = value(LabeledEdit5.Text(), stored.IdlePercent);
        p.Phase1Time = value(LabeledEdit6.Text(), stored.Phase1Time);
        p.Phase2Time = value(LabeledEdit7.Text(), stored.Phase2Time);
        // The reverse of the split in ShowProfile. The hold and cook times below have no field
        // here; they come from the page or from a loaded profile.
        p.TurboLid = static_cast<int16_t>(lid * 3 + turbo);
        p.HoldTime = HoldTime;
        p.CookTime = CookTime;
    };

    // A product that crosses day parts has its other copy at the same slot
    // of the other list; both copies take the profile.
    ProductSlot product = stored;
    const bool crosses = product.CrossOver == u"X";
    apply(product);
    if (dp == 0) {
        if (crosses) {
            // The other copy is read from the model and changed, not replaced by `product`, so
            // whatever differs between the two day parts outside the profile survives.
            ProductSlot other = m.ProductDayPart2(i);
            apply(other);
            m.SetProductDayPart2(i, other);
        }
        m.SetProductDayPart1(i, product);
        page_->StringGrid1.SetCell(GridColumn, GridRow, WarmerTypeName);
        page_->StringGrid1.SetCell(TProductMix::kHoldTimeCol, GridRow, HoldTimeText);
        page_->StringGrid1.SetCell(TProductMix::kCookTimeCol, GridRow, CookTimeText);
    } else {
        if (crosses) {
            ProductSlot other = m.ProductDayPart1(i);
            apply(other);
            m.SetProductDayPart1(i, other);
        }
        m.SetProductDayPart2(i, product);
        // The warmer type appears in both StringGrid2 and StringGrid3, the times only in
        // StringGrid2.
        page_->StringGrid2.SetCell(GridColumn, GridRow, WarmerTypeName);
        page_->StringGrid3.SetCell(GridColumn, GridRow, WarmerTypeName);
        page_->StringGrid2.SetCell(TProductMix::kHoldTimeCol, GridRow, HoldTimeText);
        page_->StringGrid2.SetCell(TProductMix::kCookTimeCol, GridRow, CookTimeText);
    }
    HideDialog();
    m.SaveKPFormat();
    // HideDialog hands the keyboard back only if the dialog was the active window; after a save
    // the page takes it in either case.
    page_->SetFocus();
    page_->Invalidate();
}

// Hiding is enough, because nothing was written to the model. The entries left in the fields are
// replaced when a type is next selected.
void THotAirWarmerForm::cancelButtonClick() { HideDialog(); }

void THotAirWarmerForm::loadNewProfileClick() {
    const int t = TypeIndex();
    ProductProfileList list = ReadProductProfiles(ProductProfilesPath(), ProfileLetter(t));
    // On any other result the list and Profiles keep their earlier content and the pane stays as
    // it is.
    if (list.status != ProductProfileList::Status::Read) {
        ShowMessageBox(u"**** File Not Found ****", u"Missing Product File", MB_OK);
        return;
    }
    ProductProfilesListBox.Clear();
    // The list box must hold the profiles in the order of Profiles, since the click handler uses
    // the item's index for both. The mark is added to the shown text only.
    Profiles = std::move(list.profiles);
    // A profile whose values the reader had to bring within the limits is
    // marked, so the manager looks at it before saving.
    for (const ProductProfile& p : Profiles)
        ProductProfilesListBox.AddItem(ToWide(p.Name()) + (p.Corrected ? u"  (!)" : u""));
    ShowProfilePane(true);
    ProductProfilesListBox.SetFocus();
}

// The profile list beside the editor: the dialog widens for it, and hides
// it (nothing of it peeks in at the edge) when narrow.
void THotAirWarmerForm::ShowProfilePane(bool shown) {
    SetWidth(shown ? kWide : kNarrow);
    for (Control* c : std::initializer_list<Control*>{&Label4, &ProductProfilesListBox, &ProductProfileCancel})
        c->SetVisible(shown);
}

// Copies the chosen profile into the fields and working values. The warmer type stays as selected,
// and the product changes only on Save.
void THotAirWarmerForm::ProductProfilesListBoxClick() {
    const int index = ProductProfilesListBox.ItemIndex();
    if (index < 0 || index >= static_cast<int>(Profiles.size())) return;
    // A profile chosen with the keyboard hands it back to the button before
    // the list hides (hiding it would pass the keyboard on as a Tab does).
    if (ProductProfilesListBox.Focused()) loadNewProfile.SetFocus();
    ShowProfilePane(false);
    // Fields are taken by position, up to index 15, so a profile needs at least 16 of them. `f`
    // refers into Profiles, which must not change before the end of this method.
    const auto& f = Profiles[static_cast<std::size_t>(index)].Fields;
    // The reader lists only profiles whose times and temperatures are whole numbers.
    HoldTimeText = ToWide(f[3]);
    HoldTime = static_cast<int16_t>(WholeNumber(f[3]).value_or(0));
    CookTimeText = ToWide(f[4]);
    CookTime = static_cast<int16_t>(WholeNumber(f[4]).value_or(0));
    // The profile's temperatures are taken as Fahrenheit; only the field text is converted.
    UpperTempF = WholeNumber(f[5]).value_or(0);
    UpperTemp = static_cast<uint16_t>(RoundTemperature(UpperTempF));
    LabeledEdit1.SetText(TemperatureText(UpperTempF));
    LowerTempF = WholeNumber(f[15]).value_or(0);
    LabeledEdit9.SetText(TemperatureText(LowerTempF));
    LabeledEdit2.SetText(ToWide(f[9]));
    LabeledEdit3.SetText(ToWide(f[11]));
    LabeledEdit4.SetText(ToWide(f[13]));
    LabeledEdit5.SetText(ToWide(f[14]));
    LabeledEdit6.SetText(ToWide(f[8]));
    LabeledEdit7.SetText(ToWide(f[10]));
    LabeledEdit8.SetText(ToWide(f[7]));
    LidStatus.SetCaption(ToWide(f[6]));
    Label2.SetCaption(u"Hold Time: " + HoldTimeText);
    // The phase 3 time is not taken from the profile but worked out from the hold time and the
    // phase 1 and 2 fields, so all three must be set before this call.
    ShowPhase3Time();
    EnableEdits(EditsEnabled);
}

// Closes the list and leaves the fields alone. Profiles keeps its entries until the next load, but
// with the list box empty none of them can be chosen.
void THotAirWarmerForm::ProductProfileCancelClick() {
    ProductProfilesListBox.Clear();
    // The list goes out of sight: the keyboard goes back to its button first.
    loadNewProfile.SetFocus();
    ShowProfilePane(false);
}
