/*
 * Measures the desktop and, on a small one, sizes a page and sets how far the main form scrolls.
 * The size is the primary screen's unless a test size overrides it, and the resulting height
 * decides through IsSmallDesktop whether the page functions do anything. SizeSmallDesktopPage
 * first fits the page, then works out the scroll ranges from the size it took, while
 * KeepMainScroll holds the view in place.
 */
#include "ui/Desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "ui/Application.h"
#include "ui/Form.h"

namespace pallix {

namespace {
// Zero means no override. Width and height fall back to the screen separately, but the work area
// needs both set.
int testWidth = 0, testHeight = 0;

QRect ScreenGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

int DesktopWidth() { return testWidth > 0 ? testWidth : ScreenGeometry().width(); }
int DesktopHeight() { return testHeight > 0 ? testHeight : ScreenGeometry().height(); }

QRect DesktopWorkArea() {
    if (testWidth > 0 && testHeight > 0) return QRect(0, 0, testWidth, testHeight);
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void SetDesktopSizeForTests(int width, int height) {
    testWidth = width;
    testHeight = height;
}

KeepMainScroll::KeepMainScroll() {
    if (!IsSmallDesktop()) return;
    main_ = Application::MainForm();
    if (main_ == nullptr) return;
    x_ = main_->HorzScrollBar.Position();
    y_ = main_->VertScrollBar.Position();
}

KeepMainScroll::~KeepMainScroll() {
    if (main_ != nullptr) main_->ScrollTo(x_, y_);
}

void SizeSmallDesktopPageOnly(Form& page, int width, int height) {
    if (!IsSmallDesktop()) return;
    const KeepMainScroll keep;
    QRect reach(0, 0, width, height);
    for (const QObject* child : page.Client()->children()) {
        // isHidden rather than isVisible: controls of a page that is itself not shown yet still
        // count.
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget != nullptr && !widget->isHidden()) reach |= widget->geometry();
    }
    // The page's own size limits give way: its size is set here.
    page.SetSizeConstraints(0, 0, 0, 0);
    // right() is the last pixel inside, hence the + 1: for width 400 and a control at x 380, 50
    // wide, right() is 429 and the client width 430.
    page.SetClientSize(reach.right() + 1, reach.bottom() + 1);
}

void SizeSmallDesktopPage(Form& page, int width, int height, int horizontal, int vertical) {
    if (!IsSmallDesktop()) return;
    // Restores after the new ranges are set, since a scroll bar clamps its position to its range.
    const KeepMainScroll keep;
    SizeSmallDesktopPageOnly(page, width, height);
    Form* main = Application::MainForm();
    if (main == nullptr || main == &page) return;
    // What the main window shows above its pages (its tab strip) stays in
    // reach on every page, as far as its contents go.
    int above = 0;
    for (const QObject* child : main->Client()->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget == nullptr || widget->isHidden() || widget == page.Window()) continue;
        if (widget->geometry().bottom() >= page.Top()) continue;
        // A strip stretched to 1000 whose size hint is 620 counts as 620, so its empty end adds no
        // scrolling.
        above = std::max(above, widget->x() + std::min(widget->width(), widget->sizeHint().width()));
    }
    main->HorzScrollBar.SetRange(std::max(above, page.Left() + std::max(horizontal, page.Width())));
    main->VertScrollBar.SetRange(page.Top() + std::max(vertical, page.Height()));
}

}  // namespace pallix
