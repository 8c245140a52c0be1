#pragma once
// The desktop the program's windows are laid out for. A desktop lower than
// 600 pixels (a netbook in a back office) gets the small layout: the main
// window fills the top left corner and scrolls, and each page sizes itself
// and sets the main window's scroll ranges.

#include <QRect>

namespace pallix {

class Form;

// Heights below this are a small desktop.
inline constexpr int kSmallDesktopHeight = 600;

// The primary screen's size (768 high when there is none), or the size set
// for a test.
int DesktopWidth();
int DesktopHeight();
inline bool IsSmallDesktop() { return DesktopHeight() < kSmallDesktopHeight; }

// The part of the desktop that windows may take (the primary screen less
// its task bar), or the whole size set for a test.
QRect DesktopWorkArea();

// Tests lay the windows out for a desktop of their choice; 0 x 0 goes back
// to the real screen.
void SetDesktopSizeForTests(int width, int height);

// The main form's scroll positions, saved when made and put back when it
// ends, on a small desktop only (a larger one does not scroll): commands
// that show, move or resize controls keep the view where the user left it.
class KeepMainScroll {
public:
    KeepMainScroll();
    ~KeepMainScroll();
    KeepMainScroll(const KeepMainScroll&) = delete;
    KeepMainScroll& operator=(const KeepMainScroll&) = delete;

private:
    Form* main_ = nullptr;
    int x_ = 0, y_ = 0;
};

// On a small desktop: a page of the main form takes a client area of
// width x height, larger where a control shown on it reaches further, and
// the main form's scroll ranges become horizontal x vertical, measured from
// the page's top left corner, at least as far as the page reaches (nothing
// on it is out of reach) and as what the main form shows above its pages.
// The scroll positions are kept.
void SizeSmallDesktopPage(Form& page, int width, int height, int horizontal, int vertical);
// The same for the page's size alone, the scroll ranges left as they are
// (for a page whose ranges follow the size it takes).
void SizeSmallDesktopPageOnly(Form& page, int width, int height);

}  // namespace pallix
