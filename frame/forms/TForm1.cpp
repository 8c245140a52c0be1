/*
 * Sets up the main window when it is constructed: title, colour, size limits, and a strip of six
 * underlined tabs whose order the pages must follow.
 */
#include "frame/forms/TForm1.h"

#include <QColor>

#include <algorithm>

TForm1::TForm1() {
    SetCaption(u"PC Pallix");
    SetColor(QColor(171, 171, 171));  // the application workspace
    SetClientSize(792, 556);
    SetSizeConstraints(798, 595, 800, 608);
    SetBorderStyle(pallix::BorderStyle::Single);

    TabControl1.SetTabs({u"Manager's Schedule", u"New Product Mix and Sales", u"Half Hour Sales", u"Product Mix",
                         u"Program Warmer", u"Data Transfer"});
    TabControl1.SetFont({.name = {}, .points = 10, .pixels = 0, .bold = false, .italic = false, .underline = true});
    TabControl1.SetHint(u".");
    // Measured after texts and font are set, with 20 as the floor: a hint of 17 gives 20, one of
    // 26 stays 26.
    const int tabHeight = std::max(20, TabControl1.Widget()->sizeHint().height());
    TabControl1.SetBounds(8, 6, 792, tabHeight);
    CenterOnScreen();
}
