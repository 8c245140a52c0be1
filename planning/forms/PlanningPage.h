#pragma once
// What the planning pages share: a title, the "What Do I Do Now" button, a
// read-only grid of the plan, a line of notes, and the function keys F2 to
// F7 handed to the main window.

#include <functional>
#include <string>

#include "planning/forms/MainPages.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/StringGrid.h"

namespace pallix {

class PlanningPageForm : public Form {
public:
    PlanningPageForm(std::u16string_view caption, int cols, int rows);

    Label TitleLabel{*this};
    Label InfoLabel{*this};
    StringGrid Grid;
    Button WhatDoIDoNowBtn{*this, u"What Do I Do Now"};

protected:
    // F2 to F7 without modifiers: `beforeLeave` (false keeps the page),
    // then the main window's page switch.
    void HandFunctionKeys(MainPage& page, std::function<bool()> beforeLeave = {});
    // Fills the grid's header row.
    void SetHeaders(std::initializer_list<std::u16string_view> headers, std::initializer_list<int> widths);
};

// Day-part text of a button caption: 0, 1 or 2 (-1 for none).
int DayPartOf(std::u16string_view caption);

}  // namespace pallix
