/*
 * Lays out a borderless status box that stays above other windows, with a heading, a list, a bar
 * running from 0 to 100 and a button that calls OKButtonClick. Centring comes last, once the size
 * is set.
 */
#include "frame/forms/TYRQStatusDlg.h"

using namespace pallix;

TYRQStatusDlg::TYRQStatusDlg() {
    SetCaption(u"YRQ Status Report");
    SetBorderStyle(BorderStyle::None);
    SetStayOnTop(true);
    SetClientSize(440, 300);
    Label1.SetFont({.name = {}, .points = 18, .pixels = 0, .bold = true});
    Label1.SetBounds(16, 10, 400, 34);
    ListBox1.SetBounds(16, 52, 408, 170);
    ProgressBar1.SetBounds(16, 230, 408, 16);
    ProgressBar1.SetMin(0);
    ProgressBar1.SetMax(100);
    ProgressBar1.Step = 1;
    OKButton.SetBounds(170, 254, 100, 38);
    OKButton.SetFont({.name = {}, .points = 14, .pixels = 0, .bold = true});
    OKButton.OnClick = [this] { OKButtonClick(); };
    CenterOnScreen();
}
