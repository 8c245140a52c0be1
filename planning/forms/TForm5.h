#pragma once
// The "Program PHU" page (tab 4): the nine warmers of the day part shown,
// eight pan slots each, and the clear, paste and copy commands of the Tools
// menu.

#include <string>

#include "frame/forms/MainPages.h"
#include "planning/forms/PlanningPage.h"

class TForm5 : public pallix::PlanningPageForm, public pallix::WarmerPage {
public:
    TForm5();

    pallix::Button DayPartBtn{*this};

    pallix::Form& PageForm() override { return *this; }
    void FormShow() override;
    void WhatDoIDoNow() override;
    std::u16string DayPartCaption() const override { return DayPartBtn.Caption(); }
    bool DayPartEnabled() const override { return DayPartBtn.Enabled(); }
    void ClearWarmers() override;
    void PasteWarmer() override;
    void CopyDayPart2ToDayPart3() override;

    // The pans programmed of all products from the PHU slots.
    void CountProgrammedPans();

    // Day part shown, 0 to 2.
    int ShownDayPart() const;

private:
    void ShowWarmers();
};
