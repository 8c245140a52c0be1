#pragma once
// Checks that a window reads whole: every text that a shown control draws
// (captions, labels, button and check box texts, group box titles, tab
// captions, grid cells, list entries, box texts, menu bar items) has room
// for itself in its control, is not covered by a neighbouring control, lies
// inside its window, and finds a glyph for every character in the fonts the
// system has; every shown control lies within its parent (and so within its
// window), a button's caption on more lines fits the button, and a text
// box opens at its first line. Works on any top-level widget of the window
// layer: the forms of PC Pallix and of the batch converter as much as the
// monitor's windows.
//
// It measures with the fonts, style and metrics Qt paints with, so a test
// that wants the same answer everywhere restricts the fonts first
// (UseOnlyInstalledFonts, before the application object exists).

#include <QFont>
#include <QRect>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace pallix::test {

struct LayoutFault {
    std::string window;   // the window's title
    std::string control;  // class, text and place of the control
    std::string problem;  // what is wrong
};

struct LayoutCheckOptions {
    // Grid cells and list entries are checked too (the texts the forms put
    // there, as the test has filled them).
    bool cells = true;
    // Controls that the check leaves out.
    std::function<bool(const QWidget&)> skip;
    // Panels that drop down over the window on purpose (a list box opened
    // from a menu): checked inside, but lying over their neighbours is their
    // design.
    std::function<bool(const QWidget&)> floating;
};

// Every fault of the shown controls of `window` (a top-level widget, or a
// form's window). Hidden controls and controls of hidden parents count as
// absent. An empty result: the window reads whole.
std::vector<LayoutFault> CheckLayout(const QWidget& window, const LayoutCheckOptions& options = {});

// Confirms the check by what is painted: each shown label and button of
// `window` with a caption is drawn with and without it, and the pixels that
// differ (its letters as painted) must reach as far as the check measures
// its letters, and no farther. A caption cut by its control or a parent
// paints less than its text holds.
std::vector<LayoutFault> CheckPaintedCaptions(QWidget& window, const LayoutCheckOptions& options = {});

// One line per fault, for a test's failure message.
std::string Describe(const std::vector<LayoutFault>& faults);

// The characters of `text` that no font of the system can draw in `font`'s
// family or any fallback Qt chooses (empty when every one is drawn).
QString MissingGlyphs(const QString& text, const QFont& font);

// A text line drawn at a position: the check of a printout (drawn outside
// any widget) takes the rectangles of its lines.
struct DrawnText {
    QString text;
    QRect rect;  // where the text's ink and line box lie, in device units
};

// Faults of the lines of one printed page: a line that leaves the page's
// printable area, or that overlaps another line.
std::vector<LayoutFault> CheckPage(const std::string& title, const QRect& page, const std::vector<DrawnText>& lines);

// Makes Qt see only the fonts that the suite installs (the packages of
// ./pallix: DejaVu, WenQuanYi Micro Hei, Garuda) with the system's usual
// aliases, through a fontconfig file of its own under `cacheFolder`. Call
// before the application object is created.
void UseOnlyInstalledFonts(const std::string& cacheFolder);

}  // namespace pallix::test
