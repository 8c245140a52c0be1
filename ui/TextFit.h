#pragma once
// Captions that some languages write longer than a form was drawn for:
// measuring a text, and showing it in the largest type of the control's
// chosen font in which it fits its place. The forms keep their positions
// and sizes; a caption that does not fit takes a smaller type (and, where
// the control lets it, a second line) instead of being cut.

#include <QFont>
#include <QMargins>
#include <QSize>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

class Button;
class Label;

// The smallest type a fitted caption takes: still readable on the screens
// of the restaurants' back offices.
inline constexpr double kSmallestType = 6.5;

// The size `text` takes in `font`, lines split at line feeds; with
// `wrapWidth` > 0 a line also breaks at blanks to stay within it (a word
// longer than that still takes its own width).
QSize TextSize(const QFont& font, std::u16string_view text, int wrapWidth = 0);

// `text` cut into the lines it takes in `font` within `width` pixels:
// broken at line feeds and at blanks, and a word wider than `width` (a
// long path) anywhere. The blanks at a break are dropped.
std::vector<std::u16string> BreakLines(const QFont& font, std::u16string_view text, int width);

// How many pixels the letters of `text` reach beyond its line boxes in
// `font`: above or below (the marks of some scripts, a ring over a capital;
// the same both ways, for a text that stands centred) and left or right.
QMargins InkMargins(const QFont& font, std::u16string_view text);

// Whether `text` fits `width` x `height` in `font` (0: that side has no
// limit); `wrap`: the text may break at blanks within `width`.
bool TextFits(const QFont& font, std::u16string_view text, int width, int height, bool wrap = false);

// `font` in the largest type, from its own size down to `minPoints` in
// steps of half a point, in which `text` fits; the smallest when none does.
QFont FittingFont(QFont font, std::u16string_view text, int width, int height, bool wrap = false,
                  double minPoints = kSmallestType);

// Shows a label's caption in the largest type of its chosen font in which
// it fits `width` x `height` (0: no limit); a label that sizes itself takes
// the size of the text so shown. Fitting again starts from the chosen font.
void FitLabel(Label& label, int width, int height = 0, double minPoints = kSmallestType);

// Labels that stand together (a column of names, captions one under the
// other), each fitted to its place, shown in one type: the smallest that
// any of them took.
void ShowInOneType(std::initializer_list<Label*> labels);

// The width a button needs to show its caption whole on one line, its
// edges included: in its chosen font, or in that font at `points` (a
// caption the button may show in a smaller type).
int ButtonWidthFor(const Button& button, double points = 0);

// A button as wide as its caption needs in its chosen type, from
// `designWidth` up to `maxWidth` (past that the caption takes a smaller
// type, as any caption that does not fit).
void WidenForCaption(Button& button, int designWidth, int maxWidth);

}  // namespace pallix
