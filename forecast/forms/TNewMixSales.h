#pragma once
// The "Names and Mix" page (tab 1 of the main window): the 24 product slots
// of the day part shown, the Day Part button, the editing of Pallix names
// and totals, the "Update Product Mix" box where the manager settles the
// products of a recalled forecast that no list knows (IGNORE, ADD,
// REPLACE), CLEAR, and the ignore-list editor. The forecast model is
// Forecast(); this page registers itself as its view.

#include "forecast/ForecastModel.h"
#include "forecast/ProductResolution.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/StringGrid.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

// What the page needs of the main window. The main window sets it with
// TNewMixSales::SetHost; every call does nothing by default.
class MixPageHost {
public:
    virtual ~MixPageHost() = default;
    virtual void FocusMainWindow() {}
    // F2 to F7 in the grid: the main window's page keys.
    virtual void SelectTabByKey(std::uint16_t key) { (void)key; }
    // The main window shows this page (a recall from its forecast panel).
    virtual void ShowNamesAndMix() {}
    // Tools "Erase Ignore File" and "Edit Ignore File".
    virtual void SetIgnoreFileItemsEnabled(bool enabled) { (void)enabled; }
    // The help box: caption, memo lines, caption of its Done button.
    virtual void ShowHelp(const std::u16string& caption, const std::vector<std::u16string>& lines,
                          const std::u16string& doneText)
    {
        (void)caption;
        (void)lines;
        (void)doneText;
    }
};

class TNewMixSales : public Form, public ForecastView {
public:
    explicit TNewMixSales(MixPageHost* host = nullptr);
    ~TNewMixSales() override;

    void SetHost(MixPageHost* host) { host_ = host; }

    // --- for the main window ----------------------------------------------
    // True while a product resolution runs or the ignore-list editor is
    // open: the tabs and page keys must not leave this page.
    bool IsResolving() const;
    // 0, 1 or 2: the day part shown.
    int DayPart() const { return resolver_.DayPart(); }
    // Whether "Erase/Edit Ignore File" may be offered: two or more ignore
    // entries (the editor also needs the page shown and no resolution).
    bool CanEditIgnoreFile() const;
    // Tools "Edit Ignore File": places and opens the ignore-list editor.
    void OpenIgnoreEditor();

    // --- handlers ------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormPaint();
    void FormHide();
    void FormMouseDown();
    void StringGrid1KeyDown(std::uint16_t& key, unsigned shift);
    void StringGrid1GetEditText(int col, int row, std::u16string& text);
    void StringGrid1SelectCell(int col, int row, bool& canSelect);
    void StringGrid1SetEditText(int col, int row, const std::u16string& text);
    void StringGrid1MouseDown();
    void StringGrid1MouseWheelDown();
    void StringGrid1MouseWheelUp();
    void DayPartBtnClick();
    void ListBox1KeyDown(std::uint16_t& key, unsigned shift);
    void ListBox1DblClick();
    void WhatDoIDoNow();

    // Resolution actions and CLEAR.
    void IgnoreBtnClick();
    void AddBtnClick();
    void ReplaceBtnClick();
    void ClearButtonClick();
    void ApplyIndexChoice();
    void ClearChosenIndexes();

    // Ignore-list editor.
    void FillIgnoreProductList();
    void IgnoreProductListClick();
    void AcceptButtonOnClick();
    void MaxProductsClick();
    void IgnEditDoneOnClick();

    // --- operations ------------------------------------------------------------
    void ApplyLanguage();
    void FillGrid();
    void SetGridHeaders();
    // Takes typed Pallix names and totals of the shown grid into the model,
    // with the checks of the cell editor.
    void StoreGridEdits();
    void SetResolutionButtons(std::uint8_t ignore, std::uint8_t add, std::uint8_t replace);
    void EnableIgnoreButton(std::uint8_t on) { IgnoreBtn.SetEnabled(on == 1); }
    void EnableAddButton(std::uint8_t on) { AddBtn.SetEnabled(on == 1); }
    void EnableReplaceButton(std::uint8_t on) { ReplaceBtn.SetEnabled(on == 1); }
    void EnableClearButton(std::uint8_t on) { ClearBtn.SetEnabled(on == 1); }
    void UpdateAddButton();
    void UpdateReplaceButton();
    void CloseIndexList();
    void FitColumnWidths();
    void PlaceGrid();
    std::u16string ShortenPosName(std::u16string_view text) const;
    std::u16string FitTextToLabel(std::u16string_view text) const;
    void NextDayPart();
    void ClearGrids();
    void FitColumnWidth(int col);
    void CheckTotalPattiesEdit(std::uint16_t row, std::uint16_t col);
    void CheckPallixNameEdit(std::uint16_t row, std::uint16_t col);
    static bool IsBlankName(std::u16string_view text);
    void RestoreEditedCell();
    // Width in pixels of a text in the grid's font.
    static int GridTextWidth(std::u16string_view text);

    // --- ForecastView ------------------------------------------------------------
    void ShowNamesAndMix() override;
    void RecallStarted() override;
    void ResolveProducts() override;
    void RecallFailed() override;
    void FocusMainWindow() override;

    ProductResolver& Resolver() { return resolver_; }
    bool ReplaceIndexMode() const { return replaceIndexMode_ != 0; }
    bool ClearIndexMode() const { return clearIndexMode_ != 0; }

    // --- controls ------------------------------------------------------------------
    StringGrid StringGrid1{*this, 5, 25};
    StringGrid StringGrid2{*this, 5, 25};
    Button DayPartBtn{*this, u"Day Part 1"};
    Button ClearBtn{*this, u"CLEAR"};
    ListBox ListBox1{*this};
    Label Label1{*this, u"INDEX"};
    GroupBox MixUpdateGroupBox{*this, u"Update Product Mix"};
    Label Label3{MixUpdateGroupBox};
    Label Label2{MixUpdateGroupBox};
    Button IgnoreBtn{MixUpdateGroupBox, u"IGNORE"};
    Button AddBtn{MixUpdateGroupBox, u"ADD"};
    Button ReplaceBtn{MixUpdateGroupBox, u"REPLACE"};
    Button HelpNow{*this, u"What Do I Do Now"};
    Label Label7{*this};
    ListBox IgnoreProductList{*this};
    Button AcceptButton{*this, u"<<"};
    Button IgnEditDone{*this, u"Done"};
    GroupBox MaxProductsBox{*this};
    Label Label5{MaxProductsBox, u"Maximum Products Assigned"};
    Label Label6{MaxProductsBox, u"Clear Unused Products"};
    Button MaxProductsOK{MaxProductsBox, u"OK"};

private:
    ForecastModel& Model() const { return Forecast(); }
    StringGrid& ShownGrid() { return DayPart() == 2 ? StringGrid2 : StringGrid1; }
    void SetDayPart(int dayPart);
    void ShowGridOfDayPart();
    // Shows what a walk or an action left: the presented product, the
    // buttons, the grid.
    void Reflect(ProductResolver::Outcome outcome);
    void ShowEditError(int message);
    void CloseReplaceList();
    void CloseClearList();
    void HideIndexList();
    // While a product waits for IGNORE, ADD or REPLACE the keyboard is on
    // the first of them that can be pressed: from the grid, Tab only moves
    // between cells.
    void FocusResolutionBox();
    // The paint rules that enable and hide the Day Part and CLEAR buttons.
    void UpdateControlStates();
    std::vector<int> ChosenIndexes() const;
    void BuildControls();
    void SmallDesktopLayout();
    void PlaceUpdateBoxLines();

    MixPageHost* host_ = nullptr;
    ProductResolver resolver_{Forecast()};
    std::uint8_t editInProgress_ = 0;
    std::uint16_t editRow_ = 0;
    std::uint16_t editColumn_ = 0;
    std::u16string editStartText_;
    std::uint8_t editMessageShown_ = 0;
    std::uint8_t replaceIndexMode_ = 0;
    std::uint8_t clearIndexMode_ = 0;
};

}  // namespace pallix
