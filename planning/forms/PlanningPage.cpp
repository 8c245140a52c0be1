/*
 * Lays out a planning page in its constructor, with title, notes line, read-only grid and button
 * at fixed places, and leaves the function keys and the header row to calls by the derived page.
 */
#include "planning/forms/PlanningPage.h"

#include <QColor>

#include "core/LangTrans.h"

namespace pallix {

PlanningPageForm::PlanningPageForm(std::u16string_view caption, int cols, int rows) : Grid(*this, cols, rows) {
    SetCaption(caption);
    SetBorderStyle(BorderStyle::None);
    SetColor(QColor(236, 233, 216));
    SetBounds(0, 25, 792, 530);
    TitleLabel.SetCaption(caption);
    TitleLabel.SetFont({.name = {}, .points = 14, .pixels = 0, .bold = true});
    TitleLabel.SetFontColor(QColor(0, 0, 128));
    TitleLabel.SetBounds(16, 10, 500, 28);
    InfoLabel.SetBounds(16, 44, 600, 20);
    Grid.SetFixedRows(1);
    Grid.SetFixedCols(0);
    Grid.SetEditing(false);
    Grid.SetBounds(16, 72, 620, 430);
    WhatDoIDoNowBtn.SetBounds(652, 72, 124, 40);
    WhatDoIDoNowBtn.SetFontBold(true);
    KeyPreview = true;
}

// Both handlers hold a reference to the page, so it must outlive this form's use of them. An empty
// `beforeLeave` lets the page go without asking.
void PlanningPageForm::HandFunctionKeys(MainPage& page, std::function<bool()> beforeLeave) {
    WhatDoIDoNowBtn.OnClick = [&page] { page.WhatDoIDoNow(); };
    OnKeyDown = [&page, beforeLeave](uint16_t& key, unsigned shift) {
        if (shift != ssNone || key < VK_F2 || key > VK_F7 || !page.selectTabByKey) return;
        if (beforeLeave && !beforeLeave()) return;
        page.selectTabByKey(key);
    };
}

void PlanningPageForm::SetHeaders(std::initializer_list<std::u16string_view> headers, std::initializer_list<int> widths) {
    int col = 0;
    for (const auto header : headers) Grid.SetCell(col++, 0, header);
    col = 0;
    for (const int width : widths) Grid.SetColWidth(col++, width);
}

// Compares with the exact text Msg gives at this moment; a caption that differs even in case gives
// -1.
int DayPartOf(std::u16string_view caption) {
    for (int dp = 0; dp < 3; ++dp)
        if (caption == Msg(static_cast<uint16_t>(dp))) return dp;
    return -1;
}

}  // namespace pallix
