#pragma once
// A form: one window of the program (or a page docked inside another form).
// Form classes derive from it and keep their controls as members placed in
// Client(). Handlers are bound to the event members (OnShow = [this] {
// FormShow(); }). Closing follows the window library's order: OnCloseQuery
// may refuse, OnClose chooses the action, then the form hides; closing the
// program's main form ends the main loop. A handler that fails (its error
// shown) refuses the close.

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "ui/Control.h"

class QMenuBar;
class QScrollArea;

namespace pallix {

class Form;

// One of a form's two scroll bars. While one of them is shown the client
// area scrolls: Range is the extent of the client area (pixels) that can be
// brought into view, Position the offset of the view (0 to Range less the
// visible client extent), Increment the step of one click on an arrow.
class FormScrollBar {
public:
    int Range() const { return range_; }
    void SetRange(int range);
    int Position() const;
    void SetPosition(int position);
    int Increment() const { return increment_; }
    void SetIncrement(int increment);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

private:
    friend class Form;
    FormScrollBar(Form& form, bool horizontal) : form_(form), horizontal_(horizontal) {}
    Form& form_;
    bool horizontal_;
    int range_ = 0;
    int increment_ = 8;
    bool visible_ = false;
};

enum class CloseAction { None, Hide, Free, Minimize };
enum class BorderStyle { Sizeable, Single, Dialog, None };

// Modal results, as the window library numbers them.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

class Form {
public:
    Form();
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    QWidget* Window() const { return window_; }  // the whole window
    QWidget* Client() const { return client_; }  // where the controls sit

    std::u16string Caption() const;
    void SetCaption(std::u16string_view caption);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    int ClientWidth() const;
    // The width of the client area that shows: a page docked into a host
    // narrower than itself shows only the host's width.
    int ShownClientWidth() const;
    int ClientHeight() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);
    void SetClientSize(int width, int height);
    void SetSizeConstraints(int minWidth, int minHeight, int maxWidth, int maxHeight);
    void SetBorderStyle(BorderStyle style);
    void SetStayOnTop(bool onTop);
    void CenterOnScreen();

    void SetColor(const QColor& background);
    void SetFont(const FontSpec& font);
    void SetFontColor(const QColor& color);

    bool Visible() const;
    void SetVisible(bool visible);
    void Show();
    void Hide();
    bool Enabled() const;
    void SetEnabled(bool enabled);
    void SetFocus();
    void BringToFront();
    // Shows the window restored in front of the others with the keyboard,
    // as when its program is started a second time.
    void ComeForward();
    // After a dialog of its own closes (a question of the modal service):
    // the keyboard goes back to `previous`, the window that was active
    // before it, or to the main form when that one is gone. Without a
    // window manager nobody else does, and the function keys would be lost.
    static void ReturnKeyboardAfterDialog(QWidget* previous);

    // Makes this form a child of `host` at left, top of its client area, as
    // pages are docked into the main window.
    void Dock(Form& host, int left, int top);

    // Closes as the close box would: OnCloseQuery, OnClose, hide (or end
    // the modal loop); the main form ends the program's main loop.
    void Close();
    // Shows the form modally and returns its modal result once it closes.
    int ShowModal();
    bool Modal() const { return modal_; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);

    // Runs the paint handler now (a paint event runs it soon after the
    // window was painted; repeated paints before it runs count once).
    void Paint();
    void Invalidate();

    // Keys reach the form's OnKeyDown before its focused control.
    bool KeyPreview = false;
    // Sends a key as if typed on the form; false when a handler swallowed it.
    bool SendKeyDown(uint16_t key, unsigned shift = ssNone);

    NotifyEvent OnCreate;  // run by the program when it creates its forms
    NotifyEvent OnShow;
    NotifyEvent OnHide;
    NotifyEvent OnPaint;
    NotifyEvent OnActivate;
    // A mouse press on the form's client area outside its controls.
    NotifyEvent OnClick;
    // For tests and for code: such a press at (x, y) of the client area.
    void ClickAt(int x, int y);
    NotifyEvent OnResize;  // after every size change of the window
    // Runs once, when the form goes: a form whose handler reaches its own
    // members calls Destroy() first thing in its destructor.
    NotifyEvent OnDestroy;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void(CloseAction& action)> OnClose;

    // Runs OnDestroy now, once.
    void Destroy();
    KeyEvent OnKeyDown;
    KeyPressEvent OnKeyPress;

    // Tests replace what ShowModal does while the form is up: the runner
    // gets the form (shown), presses its buttons or sets ModalResult;
    // ShowModal then returns the modal result. Empty: a real modal loop.
    static void SetModalRunner(std::function<void(Form&)> runner);

    // Used by MainMenu (nullptr when it goes).
    void SetMenuBar(QMenuBar* bar);

    // The scroll bars of the client area (hidden until shown).
    FormScrollBar HorzScrollBar{*this, true};
    FormScrollBar VertScrollBar{*this, false};
    // Both positions at once (as a scroll of the window to x, y).
    void ScrollTo(int x, int y);

private:
    class Window_;
    friend class Window_;
    friend class FormScrollBar;
    bool Scrolling() const;
    int ScrollBarExtent() const;
    void SyncScroller();
    bool HandleKey(uint16_t& key, unsigned shift, const QString& text);
    bool TryClose();  // false when refused
    void ReturnKeyboardToMainForm() const;
    void Layout();

    QWidget* window_;
    QWidget* client_;
    QPointer<QWidget> alive_;  // null once Qt deleted the window with a host form
    QMenuBar* menuBar_ = nullptr;
    QScrollArea* scroller_ = nullptr;  // made when a scroll bar is first shown
    bool fixedSize_ = false;
    bool modal_ = false;
    int modalResult_ = mrNone;
    bool paintPending_ = false;
    bool closing_ = false;
};

}  // namespace pallix
