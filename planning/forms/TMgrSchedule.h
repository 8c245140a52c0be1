#pragma once
// The "Manager's Schedule" page (tab 0): one day of the managers' schedule
// at a time, today or one of the 13 days after it, as six rows of name,
// start and end cells laid over a grid. Names are chosen from the manager
// list and end times from the time list; the next row starts where the row
// above ends. Today's store hours are set in the two boxes. The page owns
// the schedule (planning/MgrScheduleModel.h) and reads the labour file
// when it is created.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "planning/forms/MainPages.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/StringGrid.h"

class TMgrSchedule : public pallix::Form, public pallix::SchedulePage {
public:
    static constexpr int kCells = 18;

    TMgrSchedule();
    ~TMgrSchedule() override;

    pallix::StringGrid StringGrid1{*this, 3, 7};
    pallix::Label Label1{*this};  // hidden: measures the header texts
    pallix::Label Label2{*this};
    pallix::Label Label3{*this};
    pallix::Label Label4{*this};
    pallix::Label Label5{*this};
    pallix::Label Label6{*this};
    pallix::Label Label7{*this};  // hidden: measures names in the cells' font
    pallix::Label Label8{*this};
    pallix::Label Label9{*this};
    pallix::Label Label10{*this};
    pallix::Button Button2{*this, u"<<"};
    pallix::Button Button3{*this, u">>"};
    pallix::Button ReturnToday{*this, u"Return to Today"};
    pallix::ComboBox OpenTimeEdit{*this, pallix::ComboStyle::DropDown};
    pallix::ComboBox CloseTimeEdit{*this, pallix::ComboStyle::DropDown};
    pallix::Button HelpNow{*this, u"What Do I Do Now"};
    pallix::ListBox ListBox2{*this};  // the name chooser
    pallix::ListBox ListBox1{*this};  // the end-time chooser

    // The 18 cells (row x 3 + column), made at the first showing.
    std::vector<std::unique_ptr<pallix::Edit>> Cells;

    // Set by the program: the manager names dialog, shown modally.
    std::function<void()> showManagerNames;

    // --- what the main window asks of the page -----------------------------
    pallix::Form& PageForm() override { return *this; }
    void FormShow() override;
    void WhatDoIDoNow() override;
    void StoreGridEdits() override;
    bool WasShown() const override;
    int16_t ValidateSchedule() override;
    bool SaveLaborCfg() override;
    void FillTimeLists(bool twelveHour) override;
    bool CopyTodayToDay(int offset) override;
    void GoToDay(int offset) override;
    int GetShownDayIndex() const override;
    void HidePickList() override;

    // --- display and navigation ----------------------------------------------
    void FormCreate();
    void SmallDesktopLayout();
    void SmallDesktopStoreHours();
    void FormPaint();
    void FormKeyDown(uint16_t& key, unsigned shift);
    void FormClick();
    void SetGridCaptions();
    void SizeGridColumns();
    void LayoutGrid();
    void FitCaptions();
    void CreateCells();
    void PlaceCells();
    void SetCellBounds();
    void FreeCells();
    void ClearCells();
    void SetCellTabStops(bool on);
    void RefillEndTimeList();
    void ShowDay();
    int16_t LabelToMinutes(const std::string& label, int weekday);
    std::u16string FitName(const std::u16string& name, int nameCount) const;
    void Button2Click();
    void Button3Click();
    void ReturnTodayClick();
    void ReturnTodayKeyDown();

    // --- editing ---------------------------------------------------------------
    void CellClick(int cell);
    void CellKeyDown(int cell, uint16_t& key, unsigned shift);
    void OpenNameList();
    void PlaceNameList(int cell);
    void OpenEndTimeList();
    void ListBox1MouseDown(int x, int y);
    void ListBox2MouseDown(int x, int y);
    void ListBox1DblClick();
    void ListBox2DblClick();
    void ListBox1KeyDown(uint16_t& key, unsigned shift);
    void ListBox2KeyDown(uint16_t& key, unsigned shift);
    void ApplyListChoice();
    int16_t ValidateAndAskSave();
    // F3 to F7 without modifiers: checks, stores and saves, then the page of
    // the key; false when a check failed and the page stays.
    bool LeaveByKey(uint16_t key);

    // --- copy command and today's store hours ----------------------------------
    void OpenTimeEditClick();
    void CloseTimeEditClick();
    void OpenTimeEditExit();
    void CloseTimeEditExit();

    // --- checks -------------------------------------------------------------------
    // 2: today still carries a default name; 1: a row of the shown day ends
    // before it starts; 0 otherwise.
    int16_t CheckTodayNames() const;
    // 4: a name not on the manager list; 1: named rows and end times differ
    // in number; 0 otherwise.
    int16_t CheckEntries() const;
    int16_t ValidateAndSave();

    int CurrentCell() const { return currentCell_; }
    // The value a cell shows (without its line end).
    std::u16string CellText(int cell) const;
    // The full manager name behind an entry of the name chooser.
    std::string ListedName(int index) const;

private:
    void SetCell(int cell, std::u16string_view value);
    bool CellEmpty(int cell) const;
    void SetNavigationState();
    void SetBoxTexts();
    int LastRow(int day) const;
    std::vector<std::u16string> EndTimeList() const;
    // Where `label` ("Open", "Close" or an entry of the full end-time list)
    // lies in the shown day: minutes after 5:00am; -1 for another label.
    int DayPlace(const std::string& label) const;
    void HideLists();
    void FocusCurrentCell();
    void FocusMainWindow();

    int currentCell_ = 0;
    bool cellsCreated_ = false;
    int cellsWidth_ = -1;
    // The whole manager name behind each row's name cell, which may show it cut.
    std::array<std::string, 6> cellNames_{};
    // The whole names behind the entries of the name chooser.
    std::vector<std::string> listNames_;
};
