#pragma once
// The "Program PHU" page (tab 4): the nine warmers (PHUs) of the day part
// shown, eight pans each, as the kitchen sees them from the front. A click
// or Enter on a pan opens the list of the products of the PHU's warmer
// type; a click on a PHU's type label changes its type. The Tools menu's
// clear, paste and copy commands work on the day part shown.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "planning/forms/MainPages.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/TextBox.h"

class TForm5 : public pallix::Form, public pallix::WarmerPage {
public:
    TForm5();
    ~TForm5() override;

    static constexpr int kSlots = 72;
    static constexpr int kPhus = 9;
    static constexpr int kEmpty = 24;

    pallix::Label Label1{*this};  // "Main"
    pallix::Label Label2{*this};  // "Specialty"
    pallix::Label Label3{*this};  // "Other"
    std::array<std::unique_ptr<pallix::Label>, kPhus> PhuLabels;     // "PHU 1" .. "PHU 9"
    std::array<std::unique_ptr<pallix::Label>, kPhus> WarmerLabels;  // Warmer1 .. Warmer9
    pallix::ListBox ListBox1{*this};  // products of the PHU's type
    pallix::ListBox PHUType{*this};   // warmer types
    pallix::Button DayPartBtn{*this};
    pallix::Button HelpNow{*this, u"What Do I Do Now"};
    std::vector<std::unique_ptr<pallix::TextBox>> PanCells;  // index = slot, from the first show

    // What the main window asks of the page.
    pallix::Form& PageForm() override { return *this; }
    void FormShow() override;
    void WhatDoIDoNow() override;
    std::u16string DayPartCaption() const override { return DayPartBtn.Caption(); }
    void ClearWarmers() override;
    void PasteWarmer() override;
    void CopyDayPart2ToDayPart3() override;

    void FormHide();
    void FormPaint();
    void SmallDesktopSize();
    void FormActivate();
    void FormClick();
    void DayPartBtnClick();
    void NextDayPart();
    void CountProgrammedPans();
    void DrawAllCells();
    void DrawCell(int slot);
    void ClearCells();
    void ShowProductList();
    void PlaceProductList();
    void StoreListChoice();
    void CloseProductList();
    void SetCellTabStops(bool on);
    void CellClick(int slot);
    void CellKeyDown(int slot, uint16_t& key, unsigned shift);
    void ListBox1Click();
    void ListBox1KeyDown(uint16_t& key, unsigned shift);
    void WarmerClick(int phu);
    void PHUTypeClick();
    void EmptyWarmerAllDayParts(int phu);
    void EmptyWarmer(int phu);

    // Warmer type index 0..3 of a PHU 0..8 (kept by the planning services,
    // where the format file reads and writes them).
    static int16_t GetWarmerType(int phu);
    static void SetWarmerType(int phu, int16_t type);

    // Day part shown, 0 to 2; -1 when the button names none.
    int ShownDayPart() const;
    // The product list position preselected in day part 0..2.
    uint16_t ListPos(int dayPart) const { return listPos_[static_cast<std::size_t>(dayPart)]; }

    uint16_t CurrentCell = 0;
    bool CellsCreated = false;
    uint16_t TypePhu = 0;

private:
    void CreateCells();
    void PlaceCells(int phu);
    void ColourPanPair(int slot, int dayPart);
    void ShowEmptyCell(int slot);
    void FocusCell(int slot);
    void SetCaptions();
    static bool ShowCelsius();

    std::array<uint16_t, 3> listPos_{};
    std::vector<int16_t> listProducts_;  // product index of each list entry (kEmpty for "-none-")
    bool dualTempPhu_ = false;
};
