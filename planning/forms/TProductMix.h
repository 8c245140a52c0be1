#pragma once
// The "Product Mix" page (tab 3): the product settings of a day part's list.

#include <string>

#include "frame/forms/MainPages.h"
#include "planning/forms/PlanningPage.h"

class TProductMix : public pallix::PlanningPageForm, public pallix::MainPage {
public:
    TProductMix();

    pallix::Button DayPartBtn{*this};

    pallix::Form& PageForm() override { return *this; }
    void FormShow() override;
    void WhatDoIDoNow() override;
    void StoreGridEdits() override {}
    std::u16string DayPartCaption() const override { return DayPartBtn.Caption(); }
    bool DayPartEnabled() const override { return DayPartBtn.Enabled(); }

private:
    void ShowList();
};
