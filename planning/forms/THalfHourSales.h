#pragma once
// The "Half Hour Sales" page (tab 2): the forecast's sales per half hour and
// the day-part totals.

#include <cstdint>

#include "frame/forms/MainPages.h"
#include "planning/forms/PlanningPage.h"

class THalfHourSales : public pallix::PlanningPageForm, public pallix::HalfHourPage {
public:
    THalfHourSales();

    pallix::Form& PageForm() override { return *this; }
    void FormShow() override;
    void WhatDoIDoNow() override;
    // The grid is shown read-only: nothing to copy back.
    void StoreGridEdits() override {}
    void CalcDayPartSales() override;
    // Leading characters of a half-hour label kept (8 for 12-hour, 5 for 24-hour).
    void SetLabelLength(uint16_t length) override { labelLength_ = length; }
    uint16_t LabelLength() const { return labelLength_; }

private:
    uint16_t labelLength_ = 8;
};
