/*
 * Wraps a Qt widget so that forms can place it, style it and hear from it through std::function
 * callbacks. A watcher object filters the widget's events and turns key, mouse and focus events
 * into those callbacks; RunHandler calls them and keeps their exceptions from reaching Qt. Keys
 * cross between Qt codes and Windows virtual-key codes through one table, read forward for
 * incoming events and backward for keys sent by the program. The font a form chose is stored apart
 * from the font on screen, so a caption can be shown smaller without losing the choice. A second
 * filter keeps Tab and Escape inside a group of controls.
 */
#include "ui/Control.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <array>
#include <exception>
#include <utility>
#include <vector>

#include "platform/Modal.h"
#include "ui/Form.h"
#include "ui/QtText.h"

namespace pallix {

namespace {

// One pair of equal keys, searched by either side: by `qt` for events coming in, by `vk` for keys
// sent out.
struct KeyPair {
    int qt;
    uint16_t vk;
};

// Order matters where a code stands twice, since both searches take the first match. VK_TAB goes
// out as Key_Tab and VK_RETURN as Key_Return, because these rows come before Key_Backtab and
// Key_Enter. The array size has to grow with the rows.
constexpr std::array<KeyPair, 22> kKeys{{
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB}, {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME}, {Qt::Key_Left, VK_LEFT}, {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Down, VK_DOWN}, {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Alt, 18}, {Qt::Key_Menu, 93}, {Qt::Key_Pause, 19},
}};

// The way back from VirtualKeyOf, used by SendKeyDown. Digits and capital letters have the same
// number in both sets ('A' is 65 in each), so they pass unchanged; a code found nowhere gives 0.
int QtKeyOf(uint16_t vk) {
    if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
    for (const auto& pair : kKeys)
        if (pair.vk == vk) return pair.qt;
    return 0;
}

}  // namespace

// Function keys are mapped by their distance from F1: F5 gives 112 + 4 = 116. F13 and above fall
// outside the range and the table, and so give 0. Letters come as capitals whether Shift is down
// or not.
uint16_t VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<uint16_t>(key);
    for (const auto& pair : kKeys)
        if (pair.qt == key) return pair.vk;
    return 0;
}

// The bits add up, so Ctrl+Shift gives 4 + 1 = 5. Other Qt modifiers, such as the keypad's, are
// dropped.
unsigned ShiftOf(Qt::KeyboardModifiers modifiers) {
    unsigned shift = ssNone;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    return shift;
}

// An unset handler counts as finished, so callers may pass an optional callback without testing
// it. Nothing thrown may leave here, because Qt does not support exceptions passing through its
// event delivery.
bool RunHandler(const std::function<void()>& handler) {
    if (!handler) return true;
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        const QString text = QString::fromLocal8Bit(error.what());
        ShowErrorBox(FromQ(text));
    } catch (...) {
        ShowErrorBox(u"Unknown error");
    }
    return false;
}

// The pointer is borrowed: Parent tells where to put a new widget and does not own the place.
Parent::Parent(Form& form) : widget_(form.Client()) {}
Parent::Parent(Control& control) : widget_(control.Widget()) {}

// Turns the Qt events of a control's widget into its callbacks.
class Control::Watcher : public QObject {
public:
    explicit Watcher(Control& owner) : owner_(owner) {}

    // The result decides whether the widget still gets the event. A key press may be swallowed;
    // mouse and focus events are reported and then go on to the widget as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: return KeyPress(watched, static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress: {
            if (!owner_.OnMouseDown) break;
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Right is 1, middle is 2, and the left button or another one is 0. The position
            // counts from the corner of the watched widget, which may be an inner one.
            const int button = mouse->button() == Qt::RightButton ? 1 : mouse->button() == Qt::MiddleButton ? 2 : 0;
            const QPoint at = mouse->position().toPoint();
            RunHandler([&] { owner_.OnMouseDown(button, ShiftOf(mouse->modifiers()), at.x(), at.y()); });
            break;
        }
        case QEvent::FocusIn: RunHandler(owner_.OnEnter); break;
        case QEvent::FocusOut: RunHandler(owner_.OnExit); break;
        default: break;
        }
        return false;
    }

    // May be called for several widgets of one control; their events all end in the same
    // callbacks.
    void Watch(QWidget* widget) {
        watched_.push_back(widget);
        widget->installEventFilter(this);
    }

private:
    // An entry whose widget Qt has deleted has become null and matches nothing.
    bool IsWatched(const QWidget* widget) const {
        for (const auto& entry : watched_)
            if (entry == widget) return true;
        return false;
    }

    // Runs in two stages: OnKeyDown with the key code, then OnKeyPress with the typed character. A
    // handler takes the key by setting its argument to 0, which ends the handling and hides the
    // key from the widget. Another code put in by OnKeyDown has no effect, while another character
    // put in by OnKeyPress replaces the typed one.
    bool KeyPress(QObject* watched, QKeyEvent* event) {
        // The replacement sent below passes through this same filter. Without this test the
        // handlers would see it as a second key press and could change it again.
        if (replaying_) return false;
        // A key that a watched inner widget (a cell editor) already saw
        // reaches the outer one again on its way up: handle it once.
        const QWidget* focus = QApplication::focusWidget();
        auto* widget = static_cast<QWidget*>(watched);
        if (focus != nullptr && focus != widget && IsWatched(focus) && widget->isAncestorOf(focus)) return false;
        uint16_t key = VirtualKeyOf(*event);
        // A key without a virtual code, such as a semicolon, skips this stage but still reaches
        // OnKeyPress through its text. The callback is tested here because the lambda given to
        // RunHandler is never empty itself.
        if (owner_.OnKeyDown && key != 0) {
            RunHandler([&] { owner_.OnKeyDown(key, ShiftOf(event->modifiers())); });
            if (key == 0) return true;
        }
        if (owner_.OnKeyPress && !event->text().isEmpty()) {
            const char16_t typed = event->text().at(0).unicode();
            char16_t changed = typed;
            RunHandler([&] { owner_.OnKeyPress(changed); });
            if (changed == 0) return true;
            if (changed != typed) {
                // If a handler turns ',' into '.', the widget gets a new event with the text "."
                // and the old key code, and the original event is dropped. sendEvent returns after
                // delivery, so the flag covers just this one event.
                QKeyEvent replaced(QEvent::KeyPress, event->key(), event->modifiers(),
                                   QString(QChar(changed)));
                replaying_ = true;
                QCoreApplication::sendEvent(watched, &replaced);
                replaying_ = false;
                return true;
            }
        }
        return false;
    }

    Control& owner_;
    std::vector<QPointer<QWidget>> watched_;
    bool replaying_ = false;
};

// The watcher has to exist before WatchEvents uses it. It merely stores the reference to this
// object, which is still under construction.
Control::Control(QWidget* widget) : widget_(widget), alive_(widget), watcher_(std::make_unique<Watcher>(*this)) {
    WatchEvents(widget);
}

// `alive_` turns null when Qt deletes the widget along with its parent, which prevents a second
// delete. The body runs before the members are destroyed, so the watcher and the callbacks still
// exist while the widget goes.
Control::~Control() {
    if (alive_) delete widget_;
}

void Control::WatchEvents(QWidget* widget) { watcher_->Watch(widget); }

int Control::Left() const { return widget_->x(); }
int Control::Top() const { return widget_->y(); }
int Control::Width() const { return widget_->width(); }
int Control::Height() const { return widget_->height(); }
void Control::SetLeft(int left) { widget_->move(left, widget_->y()); }
void Control::SetTop(int top) { widget_->move(widget_->x(), top); }
void Control::SetWidth(int width) { widget_->resize(width, widget_->height()); }
void Control::SetHeight(int height) { widget_->resize(widget_->width(), height); }
void Control::SetBounds(int left, int top, int width, int height) { widget_->setGeometry(left, top, width, height); }

// Asks about the widget itself, not its ancestors: a control can count as visible while its form
// is not on screen. Enabled() differs, since a disabled parent makes it false.
bool Control::Visible() const { return !widget_->isHidden(); }
void Control::SetVisible(bool visible) { widget_->setVisible(visible); }
bool Control::Enabled() const { return widget_->isEnabled(); }
void Control::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
std::u16string Control::Hint() const { return FromQ(widget_->toolTip()); }
void Control::SetHint(std::u16string_view hint) { widget_->setToolTip(ToQ(hint)); }
void Control::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }
bool Control::Focused() const { return widget_->hasFocus(); }
void Control::BringToFront() { widget_->raise(); }
bool Control::TabStop() const { return (widget_->focusPolicy() & Qt::TabFocus) != 0; }
// Replaces the whole focus policy. StrongFocus takes both Tab and click, ClickFocus leaves the
// click alone.
void Control::SetTabStop(bool on) { widget_->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }

void Control::SetTabOrder(const std::vector<Control*>& order) {
    // Qt links two widgets at a time, so A, B, C becomes A to B, then B to C. Lists of none or one
    // change nothing.
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1]->Widget(), order[i]->Widget());
}
namespace {
// Takes Tab, Shift+Tab and Escape from the controls of a box before they do.
class KeyboardRing : public QObject {
public:
    KeyboardRing(std::vector<QPointer<QWidget>> ring, NotifyEvent escape)
        : ring_(std::move(ring)), escape_(std::move(escape)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Combinations with Ctrl or Alt go on to the control; Shift does not stop the filter, as
        // Shift+Tab is needed below.
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) return false;
        // Without an escape handler the key falls through to the control.
        if (key->key() == Qt::Key_Escape && escape_) {
            RunHandler(escape_);
            return true;
        }
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
        // Qt usually reports Shift+Tab as Key_Backtab, but Key_Tab with Shift held is taken as
        // backward too.
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) != 0;
        const auto n = static_cast<std::ptrdiff_t>(ring_.size());
        std::ptrdiff_t at = 0;
        while (at < n && ring_[static_cast<std::size_t>(at)] != watched) ++at;
        for (std::ptrdiff_t step = 1; step <= n; ++step) {
            // Adding n keeps the index from going negative: from 0 backward in a ring of 3, -1 % 3
            // is -1, and (-1 + 3) % 3 is 2. The last step, n, comes back to the starting control.
            const std::ptrdiff_t next = ((back ? at - step : at + step) % n + n) % n;
            QWidget* widget = ring_[static_cast<std::size_t>(next)];
            if (widget != nullptr && widget->isVisible() && widget->isEnabled()) {
                widget->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                return true;
            }
        }
        // With no control able to take the focus the key is still swallowed, so the keyboard stays
        // inside the box.
        return true;
    }

private:
    std::vector<QPointer<QWidget>> ring_;
    NotifyEvent escape_;
};
}  // namespace

// One filter serves the whole ring and belongs to the first control's widget; when that widget
// goes, the ring ends for the others too. Qt asks the filter installed last first, so it sees a
// key before the watcher installed by the constructor, and OnKeyDown is not told of keys taken
// here.
void Control::KeepKeyboardAmong(const std::vector<Control*>& ring, NotifyEvent escape) {
    if (ring.empty()) return;
    std::vector<QPointer<QWidget>> widgets;
    for (Control* control : ring) widgets.emplace_back(control->Widget());
    auto* filter = new KeyboardRing(widgets, std::move(escape));
    filter->setParent(ring.front()->Widget());
    for (Control* control : ring) control->Widget()->installEventFilter(filter);
}

namespace {
// A count rather than a flag, so that the end of an inner repaint (2 back to 1) does not end the
// outer one.
int g_repainting = 0;  // Repaint() calls under way (one inside another's paint)
}  // namespace

// QWidget::repaint paints before it returns, so the count is raised for just the time of the
// painting.
void Control::Repaint() {
    ++g_repainting;
    widget_->repaint();
    --g_repainting;
}

bool Control::Repainting() { return g_repainting > 0; }

// Size and name are kept when unset, but bold, italic and underline are always written: a default
// FontSpec clears them. If both sizes are given, pixels win, because a QFont holds one size and
// the later call replaces the earlier.
QFont WithFontSpec(QFont font, const FontSpec& style) {
    if (!style.name.empty()) font.setFamily(ToQ(style.name));
    if (style.points > 0) font.setPointSizeF(style.points);
    if (style.pixels > 0) font.setPixelSize(style.pixels);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    return font;
}

QFont Control::ChosenFont() const {
    if (chosenFont_) return *chosenFont_;
    const QWidget* parent = widget_->parentWidget();
    return parent != nullptr ? parent->font() : QApplication::font();
}

// Changes the type on screen and leaves `chosenFont_` alone, so ChosenFont() still gives the full
// size for the next fitting.
void Control::ShowInFont(const QFont& font) {
    if (!chosenFont_ && font == ChosenFont()) {
        widget_->setFont(QFont());  // back to the parent's, following it again
        return;
    }
    widget_->setFont(font);
}

// The choice is stored before FontChosen() runs, so an override that calls ChosenFont() gets the
// new font. The comparison is with the chosen font, not with the one being shown.
void Control::ChooseFont(const QFont& font) {
    if (chosenFont_ && *chosenFont_ == font) return;
    chosenFont_ = std::make_unique<QFont>(font);
    widget_->setFont(font);
    FontChosen();
}

void Control::SetFont(const FontSpec& font) { ChooseFont(WithFontSpec(ChosenFont(), font)); }

void Control::SetFontSize(double points) {
    QFont font = ChosenFont();
    font.setPointSizeF(points);
    ChooseFont(font);
}

// Starts from the chosen font, not the shown one. A caption chosen at 10 points and shown at 8
// becomes 10 points bold, and the fitted size does not turn into the choice.
void Control::SetFontBold(bool bold) {
    QFont font = ChosenFont();
    font.setBold(bold);
    ChooseFont(font);
}

void Control::SetFontColor(const QColor& color) {
    // A disabled control keeps the style's grey text, whatever its colour.
    QPalette palette = widget_->palette();
    // Labels, buttons and text fields draw with different roles, so all three are set.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(group, role, color);
    widget_->setPalette(palette);
}

// Sets the colour for the disabled state as well, unlike SetFontColor. The fill has to be turned
// on for widgets such as labels, which otherwise let their parent show through.
void Control::SetColor(const QColor& background) {
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Button, background);
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(true);
}

// Delivers one key press, without a release, and returns when it has been handled.
void Control::SendKeyDown(uint16_t key, unsigned shift) {
    Qt::KeyboardModifiers modifiers;
    if (shift & ssShift) modifiers |= Qt::ShiftModifier;
    if (shift & ssAlt) modifiers |= Qt::AltModifier;
    if (shift & ssCtrl) modifiers |= Qt::ControlModifier;
    QString text;
    // The text is the code taken as a character, so letters come as capitals with or without
    // ssShift. Other keys, such as arrows, carry no text and therefore run OnKeyDown but not
    // OnKeyPress.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == VK_SPACE)
        text = QString(QChar(key));
    else if (key == VK_RETURN || key == VK_ESCAPE || key == VK_BACK || key == VK_TAB)
        text = QString(QChar(key));
    QKeyEvent event(QEvent::KeyPress, QtKeyOf(key), modifiers, text);
    // A widget with a focus proxy hands its typing to that proxy, so the key goes there directly.
    QWidget* target = widget_->focusProxy() ? widget_->focusProxy() : widget_;
    QCoreApplication::sendEvent(target, &event);
}

}  // namespace pallix
