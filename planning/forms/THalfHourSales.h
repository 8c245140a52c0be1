#pragma once
// The "Half Hour Sales" page (tab 2): the forecast's sales of the 48 half
// hours in two halves of 24 rows, where the manager corrects them and moves
// the day-part change-over, the three day-part totals in the currency, and
// the printed report. The page keeps no sales of its own: every level is
// read from and written to the forecast model.

#include <array>
#include <cstdint>
#include <string>

#include "planning/forms/MainPages.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/StringGrid.h"

class THalfHourSales : public pallix::Form, public pallix::HalfHourPage {
public:
    THalfHourSales();

    pallix::Label Label1{*this};
    pallix::Label Label2{*this};
    pallix::Label Label3{*this};
    pallix::Label Label4{*this};
    pallix::Label Label5{*this};
    pallix::Label Label6{*this};
    pallix::Label LabelCurrency{*this};
    pallix::StringGrid StringGrid1{*this, 6, 25};
    pallix::ListBox ListBox1{*this};  // measures the header texts
    pallix::Button HelpNow{*this, u"What Do I Do Now"};
    pallix::Button PrintButton{*this, u"Print"};

    // What the main window asks of the page.
    pallix::Form& PageForm() override { return *this; }
    void FormShow() override;
    void WhatDoIDoNow() override;
    // The grid into the model; typed values are checked as a commit checks
    // them (a refused value keeps the stored level).
    void StoreGridEdits() override;
    void CalcDayPartSales() override;
    // Leading characters of a half-hour label that make a change-over time
    // (8 for "05:00 AM", 5 for "05:00").
    void SetLabelLength(uint16_t length) override { changeOverTextLength_ = length; }
    uint16_t LabelLength() const { return changeOverTextLength_; }

    void FillGrid();
    void ShowDayPartTotals();
    // Commit of the sales cell (col 2 or 5, row 1 to 24).
    void ValidateSalesCell(int row, int col);
    // The change-over to the slot of marker cell (col 0 or 3, row 1 to 24).
    void MoveChangeOver(int row, int col);
    void FitColumnWidths();
    void CentreGrid();
    void SetTexts();
    void FormPaint();
    void FitTotalCaptions(const std::array<int, 3>& lefts);
    void KeepSmallDesktopCaptionsApart(std::array<int, 3>& captions, std::array<int, 3>& totals) const;
    void OnClickPrintButton();

    // Slot of a grid cell (-1 outside the halves) and the cell of a slot.
    static int SlotOf(int row, int col);
    // Largest level a sales cell may store.
    static long MaxLevel();

private:
    void StringGrid1KeyDown(uint16_t& key, unsigned shift);
    void StringGrid1DblClick();
    void StringGrid1MouseDown(int x, int y);
    void StringGrid1MouseWheel();
    void ClearChangeOverMarks();
    void PlaceChangeOverMark();
    // The "DP Change Fixed " warning when today's change-over is fixed by
    // the store hours; true then (the move is refused).
    bool RefuseFixedChangeOver();
    void LeaveByKey(uint16_t key);
    std::u16string AmountText(int slot) const;
    void AfterLevelChange();
    void ShowLevelError();

    uint16_t changeOverTextLength_ = 8;
    std::u16string editStartText_;
    int editRow_ = 0;
    int editCol_ = 0;
    bool editing_ = false;
    bool errorShown_ = false;
    bool filled_ = false;
    // The cell under the last press: a double click on a cell that cannot
    // be selected leaves another cell selected, which it must not move to.
    int pressCol_ = -1;
    int pressRow_ = -1;
};
