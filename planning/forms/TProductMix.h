#pragma once
// The "Product Mix" page (tab 3): the product settings of the 24 product
// slots of one day part, one grid per day part. Day part 1 has its own
// list; day parts 2 and 3 show the list they share, day part 3 only to be
// read (it differs in its own pans-programmed count). The page keeps no
// product data: cells are filled from the forecast model and edits go back
// into it, cell by cell when committed and as a whole when the page is left.

#include <cstdint>
#include <string>
#include <vector>

#include "planning/forms/MainPages.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/StringGrid.h"

class THotAirWarmerForm;

class TProductMix : public pallix::Form, public pallix::MainPage {
public:
    TProductMix();
    ~TProductMix() override;

    // Columns of the three grids.
    enum : int {
        kNameCol = 0,
        kWarmerCol = 1,
        kPattiesCol = 2,
        kMaxPerPanCol = 3,
        kMinPerPanCol = 4,
        kHoldTimeCol = 5,
        kCookTimeCol = 6,
        kPansCol = 7,
        kPeakPansCol = 8,
        kCrossOverCol = 9,
        kKestrinCol = 10,
    };
    static constexpr int kRows = 24;

    pallix::StringGrid StringGrid1{*this, 10, 25};  // day part 1
    pallix::StringGrid StringGrid2{*this, 11, 25};  // day part 2
    pallix::StringGrid StringGrid3{*this, 10, 25};  // day part 3, read only
    pallix::Button DayPartBtn{*this};
    pallix::ListBox ListBox1{*this};  // measures the header texts
    pallix::Button HelpNow{*this, u"What Do I Do Now"};

    // What the main window asks of the page.
    pallix::Form& PageForm() override { return *this; }
    void FormShow() override;
    void WhatDoIDoNow() override;
    void StoreGridEdits() override;
    std::u16string DayPartCaption() const override { return DayPartBtn.Caption(); }

    void FormCreate();
    void FormActivate();
    void FormHide();
    void FormPaint();
    void DayPartBtnClick();
    void NextDayPart();
    void ShowGridOf(int dayPart, bool focus);
    void SetHeaders();
    void FillGrid();
    void ClearGrid();
    void FitColumnWidths();
    void CentreGrid();
    void CancelCellEdit();

    // Commits of one cell (column, row) of the shown grid.
    void ValidateMaxPerPan(int16_t row, int16_t col);
    void ValidateMinPerPan(int16_t row, int16_t col);
    void ValidateHoldTime(int16_t row, int16_t col);
    void ValidateCookTime(int16_t row, int16_t col);
    // on 1 sets, 0 clears the mark of day-part-2 slot row - 1.
    void ChangeCrossOverMark(uint8_t on, int16_t row, int16_t col);
    void ChangeKestrinMark(uint8_t on, int16_t row, int16_t col);
    static bool IsAllBlanks(std::u16string_view text);

    // Day part shown: 0, 1 or 2 (-1 when the button names none).
    int ShownDayPart() const;
    pallix::StringGrid& ShownGrid();
    pallix::StringGrid& GridOf(int dayPart);
    // Whether a cell of the given column may be selected while `dayPart` is shown.
    static bool MaySelectColumn(int dayPart, int col);

    // The grid events.
    void StringGrid1KeyDown(uint16_t& key, unsigned shift) { GridKeyDown(0, key, shift); }
    void StringGrid2KeyDown(uint16_t& key, unsigned shift) { GridKeyDown(1, key, shift); }
    void StringGrid3KeyDown(uint16_t& key, unsigned shift) { GridKeyDown(2, key, shift); }
    void StringGrid1MouseDown() { GridMouseDown(0); }
    void StringGrid2MouseDown() { GridMouseDown(1); }
    void StringGrid3MouseDown() { GridMouseDown(2); }
    void StringGrid1SelectCell(int col, int row, bool& canSelect) { GridSelectCell(col, row, canSelect); }
    void StringGrid2SelectCell(int col, int row, bool& canSelect) { GridSelectCell(col, row, canSelect); }
    void StringGrid3SelectCell(int col, int row, bool& canSelect) { GridSelectCell(col, row, canSelect); }
    void StringGrid1GetEditText(int col, int row, std::u16string& text) { GridGetEditText(col, row, text); }
    void StringGrid2GetEditText(int col, int row, std::u16string& text) { GridGetEditText(col, row, text); }
    void StringGrid3GetEditText(int col, int row, std::u16string& text) { GridGetEditText(col, row, text); }
    void StringGrid1SetEditText(const std::u16string& text) { EditText = text; }
    void StringGrid2SetEditText(const std::u16string& text) { EditText = text; }
    void StringGrid3SetEditText(const std::u16string& text) { EditText = text; }
    void StringGrid1MouseWheel() { GridMouseWheel(); }
    void StringGrid2MouseWheel() { GridMouseWheel(); }
    void StringGrid3MouseWheel() { GridMouseWheel(); }
    void StringGrid1DblClick() {}
    void StringGrid2DblClick();
    void StringGrid3DblClick() {}

    // The warmer profile dialog that a press in the warmer type column opens
    // and closes.
    void SetWarmerDialog(THotAirWarmerForm* dialog);
    THotAirWarmerForm* WarmerDialog() const { return warmerDialog_; }
    // A press `x` pixels from the left edge of the grid of day part
    // `gridDayPart` (0 or 1): opens or closes the dialog for the current
    // warmer type cell when the press lies in that column.
    void WarmerColumnPress(int gridDayPart, int x);
    // Opens the dialog for the current warmer type cell, or closes it when
    // it is open: a press in that column, or Enter on the cell.
    void ToggleWarmerDialog(int gridDayPart);
    void CloseWarmerDialog();

    // The edit state.
    std::u16string EditStartText;
    std::u16string EditText;
    int16_t EditRow = 0;
    int16_t EditCol = 0;
    uint8_t Editing = 0;
    uint8_t ErrorShown = 0;

private:
    struct NumericColumn;
    // What a commit does with the text of a number cell: stores `value`, or
    // keeps the stored value, telling `message` (0: nothing to tell).
    struct NumericVerdict {
        enum Kind { Store, NotANumber, OutOfRange, CrossOverKept } kind;
        int16_t value;
        uint16_t message;
    };
    static const NumericColumn* NumericColumnOf(int col);
    NumericVerdict JudgeNumber(const NumericColumn& column, int row);
    void StoreValue(const NumericColumn& column, int row, int16_t value);
    std::u16string StoredText(const NumericColumn& column, int row);
    void ValidateNumeric(const NumericColumn& column, int16_t row, int16_t col);
    void RestoreNumber(const NumericColumn& column, int row);
    void RefreshPeakPans(int row);
    void EndEdit(pallix::StringGrid& grid);
    void EndEditAll();
    void ShowError(uint16_t message);
    // Mark cells committed with text `text`; `byKey` selects the blank rule.
    void CommitCrossOver(int row, const std::u16string& text, bool byKey);
    void CommitKestrin(int row, const std::u16string& text, bool byKey);
    // `told`: the messages this store has shown already.
    void StoreNumber(const NumericColumn& column, int row, std::vector<uint16_t>& told);
    void StoreCrossOver(int row);
    void WriteStoredCell(pallix::StringGrid& grid, int col, int row);
    bool NextTabCell(const pallix::StringGrid& grid, bool back, int& col, int& row) const;

    void GridKeyDown(int gridDayPart, uint16_t& key, unsigned shift);
    void GridMouseDown(int gridDayPart, int x = -1);
    void GridSelectCell(int col, int row, bool& canSelect);
    void GridGetEditText(int col, int row, std::u16string& text);
    void GridMouseWheel();

    bool filled_ = false;  // the shown grid holds the model's values
    THotAirWarmerForm* warmerDialog_ = nullptr;
};
