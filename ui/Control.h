#pragma once
// Base of the control wrappers that forms hold as members. A control owns
// one Qt widget, placed at absolute positions inside its parent (a form's
// client area, a group box or a panel), as the forms are designed. Event
// callbacks are plain std::function members; an exception escaping one is
// shown in the standard error box and the program goes on.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QKeyEvent;

namespace pallix {

class Form;
class Control;

// Modifier keys held during a key or mouse event.
enum ShiftState : unsigned { ssNone = 0, ssShift = 1, ssAlt = 2, ssCtrl = 4 };

// Windows virtual-key codes of the keys the forms look at.
enum : uint16_t {
    VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_ESCAPE = 27,
    VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37,
    VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
    VK_F1 = 112, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
};

using KeyEvent = std::function<void(uint16_t& key, unsigned shift)>;
using KeyPressEvent = std::function<void(char16_t& key)>;
using NotifyEvent = std::function<void()>;
using MouseEvent = std::function<void(int button, unsigned shift, int x, int y)>;

// Virtual-key code of a Qt key event (0 for keys without one).
uint16_t VirtualKeyOf(const QKeyEvent& event);
unsigned ShiftOf(Qt::KeyboardModifiers modifiers);

// Runs an event callback; an escaping exception goes to the standard error box.
// False when one escaped: the handler did not finish what it began.
bool RunHandler(const std::function<void()>& handler);

// Where a control is placed: a form (its client area), another control or a
// bare widget.
class Parent {
public:
    Parent(QWidget* widget) : widget_(widget) {}  // NOLINT: implicit on purpose
    Parent(Form& form);                           // NOLINT
    Parent(Control& control);                     // NOLINT
    QWidget* Widget() const { return widget_; }

private:
    QWidget* widget_;
};

// Font settings of a control, applied as a whole.
struct FontSpec {
    std::u16string name;     // empty: keep
    double points = 0;       // 0: keep
    int pixels = 0;          // character height in pixels (Windows Font.Height); 0: keep
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// `font` with the settings of `style`.
QFont WithFontSpec(QFont font, const FontSpec& style);

class Control {
public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    QWidget* Widget() const { return widget_; }

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);

    bool Visible() const;
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const;
    void SetEnabled(bool enabled);
    std::u16string Hint() const;
    void SetHint(std::u16string_view hint);
    void SetFocus();
    bool Focused() const;
    void BringToFront();
    // Whether Tab stops at the control (a click still focuses it).
    bool TabStop() const;
    void SetTabStop(bool on);
    // Tab visits the controls in this order.
    static void SetTabOrder(const std::vector<Control*>& order);
    // Controls that stand over a window as one box (a panel shown in front
    // of the page) keep the keyboard among them: Tab and Shift+Tab go round
    // `ring`, passing over hidden and disabled ones, and Escape runs
    // `escape` when one is given.
    static void KeepKeyboardAmong(const std::vector<Control*>& ring, NotifyEvent escape = {});

    void SetFont(const FontSpec& font);
    void SetFontSize(double points);
    void SetFontBold(bool bold);
    // The font the form chose for the control (its parent's while it chose
    // none). A caption fitted into its place may be shown in a smaller type
    // of it (ui/TextFit.h); the chosen font stays what the form set.
    // Choosing again the font already chosen changes nothing: a caption
    // keeps the type it was fitted in, and nothing is painted again (a page
    // that sets its fonts on every paint would otherwise paint for ever).
    QFont ChosenFont() const;
    void ShowInFont(const QFont& font);
    void SetFontColor(const QColor& color);
    void SetColor(const QColor& background);
    // Paints the control now, as a window of its own would be: what it
    // paints of the form beneath it does not run the form's paint handler.
    void Repaint();
    // A control is being painted by Repaint().
    static bool Repainting();

    int Tag = 0;
    KeyEvent OnKeyDown;
    KeyPressEvent OnKeyPress;
    MouseEvent OnMouseDown;
    NotifyEvent OnEnter;
    NotifyEvent OnExit;

    // Sends a key to the control as if typed (its key handlers first).
    void SendKeyDown(uint16_t key, unsigned shift = ssNone);

protected:
    explicit Control(QWidget* widget);
    // After the form chose another font for the control.
    virtual void FontChosen() {}
    // The widget whose key and focus events the base watches (the editor
    // widget where it differs from the outer one).
    void WatchEvents(QWidget* widget);

private:
    class Watcher;
    void ChooseFont(const QFont& font);
    QWidget* widget_;
    std::unique_ptr<QFont> chosenFont_;  // null: the parent's
    QPointer<QWidget> alive_;  // null once Qt deleted the widget with its parent
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace pallix
