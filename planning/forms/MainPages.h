#pragma once
// What the main window asks of the six page forms under its tab strip. The
// pages live in the libraries of their subsystems; the program's entry hands
// them to the main window (TForm1::SetPages), so the main window needs none of
// them to build. Every operation has a harmless default for pages that do
// not offer it.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/Form.h"

namespace pallix {

// One help page of the current catalogue: line 0 the title, the steps up to
// the first empty line.
using HelpLookup = std::function<std::u16string(uint16_t line)>;

class MainPage {
public:
    virtual ~MainPage() = default;

    // Set by the program: fills and shows the "What Do I Do Now" box, and
    // switches pages by function key (F2 to F7) as the main window does.
    std::function<void(const HelpLookup&)> showHelp;
    std::function<void(uint16_t key)> selectTabByKey;

    // The page's form, docked into the main window at its first paint.
    virtual Form& PageForm() = 0;
    // The show handler; also called after a change of language or currency.
    virtual void FormShow() {}
    // Fills the "What Do I Do Now" box with the page's steps.
    virtual void WhatDoIDoNow() {}
    // Copies the page's grid back into the data it shows.
    virtual void StoreGridEdits() {}
    // Caption of the page's Day Part button (empty: the page has none).
    virtual std::u16string DayPartCaption() const { return {}; }
    // false while the page's Day Part button is disabled: on the Names and
    // Mix page that means a POS product resolution waits for the user.
    virtual bool DayPartEnabled() const { return true; }
};

// Tab 0.
class SchedulePage : public MainPage {
public:
    virtual bool WasShown() const = 0;
    // 0 when the schedule may be left; otherwise the page has shown why.
    virtual int16_t ValidateSchedule() = 0;
    // false: the labour file could not be written; the page has said why.
    virtual bool SaveLaborCfg() = 0;
    virtual void FillTimeLists(bool twelveHour) { (void)twelveHour; }
    virtual bool CopyTodayToDay(int offset) { (void)offset; return false; }
    virtual void GoToDay(int offset) { (void)offset; }
    // Index 0 to 20 of the day shown (7 = today).
    virtual int GetShownDayIndex() const { return 7; }
    // The pick list that the menus hide when they open.
    virtual void HidePickList() {}
};

// Tab 2.
class HalfHourPage : public MainPage {
public:
    virtual void CalcDayPartSales() {}
    virtual void SetLabelLength(uint16_t length) { (void)length; }
};

// Tab 4.
class WarmerPage : public MainPage {
public:
    virtual void ClearWarmers() {}
    virtual void PasteWarmer() {}
    virtual void CopyDayPart2ToDayPart3() {}
    // false: the page does not offer the warmer commands yet.
    virtual bool OffersWarmerCommands() const { return true; }
};

// A page that only shows its form (a subsystem not built in).
class PlainPage : public MainPage {
public:
    explicit PlainPage(Form& form) : form_(form) {}
    Form& PageForm() override { return form_; }

private:
    Form& form_;
};

}  // namespace pallix
