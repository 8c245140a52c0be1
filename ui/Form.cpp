#include "ui/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "ui/Application.h"
#include "ui/QtText.h"

namespace pallix {

namespace {
std::function<void(Form&)>& ModalRunner() {
    static std::function<void(Form&)> runner;
    return runner;
}
}  // namespace

// The top-level widget of a form: forwards the window events to the form.
class Form::Window_ : public QWidget {
public:
    explicit Window_(Form& form) : form_(form) {}

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (!event->spontaneous()) RunHandler(form_.OnShow);
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (!event->spontaneous()) RunHandler(form_.OnHide);
    }
    void closeEvent(QCloseEvent* event) override {
        // The close box: the form decides, and hides itself when it agrees.
        event->ignore();
        if (!form_.closing_) form_.Close();
    }
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        form_.Invalidate();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        form_.Layout();
        RunHandler(form_.OnResize);
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) RunHandler(form_.OnActivate);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Keys that no control took end here: a docked page with key
        // handlers of its own does not pass them on to its host; one
        // without leaves them to the host (its page keys F2 to F7).
        if (!isWindow() && !form_.OnKeyDown && !form_.OnKeyPress) {
            event->ignore();
            return;
        }
        if (!form_.KeyPreview) {
            uint16_t key = VirtualKeyOf(*event);
            form_.HandleKey(key, ShiftOf(event->modifiers()), event->text());
        }
        event->accept();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && watched == form_.client_) {
            RunHandler(form_.OnClick);
            return false;
        }
        if (event->type() != QEvent::KeyPress || !form_.KeyPreview) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || (widget != this && !isAncestorOf(widget))) return false;
        // The same event climbing from a control to its parents: once only.
        if (event == previewed_ && previewedBy_ && previewedBy_ != widget && widget->isAncestorOf(previewedBy_))
            return false;
        previewed_ = event;
        previewedBy_ = widget;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        uint16_t key = VirtualKeyOf(*keyEvent);
        return !form_.HandleKey(key, ShiftOf(keyEvent->modifiers()), keyEvent->text());
    }

private:
    Form& form_;
    const QEvent* previewed_ = nullptr;
    QPointer<QWidget> previewedBy_;
};

Form::Form() : window_(new Window_(*this)), client_(new QWidget(window_)), alive_(window_) {
    window_->resize(400, 300);
    qApp->installEventFilter(window_);
}

void Form::Destroy() {
    const NotifyEvent handler = std::move(OnDestroy);
    OnDestroy = nullptr;
    RunHandler(handler);
}

Form::~Form() {
    Destroy();
    if (modal_) SetModalResult(mrCancel);
    if (alive_) delete window_;
}

std::u16string Form::Caption() const { return FromQ(window_->windowTitle()); }
void Form::SetCaption(std::u16string_view caption) { window_->setWindowTitle(ToQ(caption)); }

int Form::Left() const { return window_->x(); }
int Form::Top() const { return window_->y(); }
int Form::Width() const { return window_->width(); }
int Form::Height() const { return window_->height(); }
int Form::ClientWidth() const { return client_->width(); }

int Form::ShownClientWidth() const {
    const QWidget* host = window_->parentWidget();
    if (window_->isWindow() || host == nullptr) return ClientWidth();
    return std::max(0, std::min(ClientWidth(), host->width() - window_->x() - client_->x()));
}
int Form::ClientHeight() const { return client_->height(); }
void Form::SetLeft(int left) { window_->move(left, window_->y()); }
void Form::SetTop(int top) { window_->move(window_->x(), top); }
void Form::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void Form::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void Form::SetBounds(int left, int top, int width, int height) {
    if (fixedSize_) window_->setFixedSize(width, height);
    window_->setGeometry(left, top, width, height);
    Layout();
}

void Form::SetClientSize(int width, int height) {
    const int menu = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
    SetBounds(Left(), Top(), width, height + menu);
}

void Form::SetSizeConstraints(int minWidth, int minHeight, int maxWidth, int maxHeight) {
    fixedSize_ = false;
    window_->setMinimumSize(minWidth, minHeight);
    window_->setMaximumSize(maxWidth > 0 ? maxWidth : QWIDGETSIZE_MAX, maxHeight > 0 ? maxHeight : QWIDGETSIZE_MAX);
}

void Form::SetBorderStyle(BorderStyle style) {
    fixedSize_ = style == BorderStyle::Single || style == BorderStyle::Dialog;
    if (fixedSize_) window_->setFixedSize(window_->size());
    if (style == BorderStyle::None) window_->setWindowFlag(Qt::FramelessWindowHint, true);
    if (style == BorderStyle::Dialog) window_->setWindowFlag(Qt::Dialog, true);
}

void Form::SetStayOnTop(bool onTop) { window_->setWindowFlag(Qt::WindowStaysOnTopHint, onTop); }

void Form::CenterOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect desktop = screen->availableGeometry();
    window_->move((desktop.width() - Width()) / 2, (desktop.height() - Height()) / 2);
}

void Form::SetColor(const QColor& background) {
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, background);
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
}

void Form::SetFont(const FontSpec& font) { window_->setFont(WithFontSpec(window_->font(), font)); }

void Form::SetFontColor(const QColor& color) {
    QPalette palette = window_->palette();
    palette.setColor(QPalette::WindowText, color);
    window_->setPalette(palette);
}

bool Form::Visible() const { return !window_->isHidden(); }
void Form::SetVisible(bool visible) { visible ? Show() : Hide(); }
void Form::Show() {
    window_->show();
    window_->raise();
}
void Form::Hide() {
    // A window of its own that held the keyboard hands it back to the main
    // form, so the function keys work again without a click.
    const QWidget* focus = QApplication::focusWidget();
    const bool hadKeyboard = window_->isWindow() && window_->isVisible() &&
                             (window_->isActiveWindow() || (focus != nullptr && window_->isAncestorOf(focus)));
    window_->hide();
    if (hadKeyboard) ReturnKeyboardToMainForm();
}

namespace {
// Activates a top-level window and puts the keyboard back on the control
// that last had it there (the window itself when that one cannot take it).
void GiveKeyboardTo(QWidget* window) {
    window->activateWindow();
    QWidget* last = window->focusWidget();
    if (last != nullptr && last->isVisible() && last->isEnabled())
        last->setFocus(Qt::ActiveWindowFocusReason);
    else
        window->setFocus(Qt::ActiveWindowFocusReason);
}

void GiveKeyboardToMainForm(const Form* leaving) {
    Form* main = Application::MainForm();
    if (main == nullptr || main == leaving || !main->Visible() || !main->Window()->isWindow()) return;
    if (QApplication::activeModalWidget() != nullptr) return;
    GiveKeyboardTo(main->Window());
}
}  // namespace

void Form::ReturnKeyboardToMainForm() const { GiveKeyboardToMainForm(this); }

void Form::ReturnKeyboardAfterDialog(QWidget* previous) {
    if (previous != nullptr && previous->isWindow() && previous->isVisible())
        GiveKeyboardTo(previous);
    else
        GiveKeyboardToMainForm(nullptr);
}
bool Form::Enabled() const { return window_->isEnabled(); }
void Form::SetEnabled(bool enabled) { window_->setEnabled(enabled); }
void Form::SetFocus() {
    window_->activateWindow();
    window_->setFocus(Qt::OtherFocusReason);
}
void Form::BringToFront() { window_->raise(); }

void Form::Dock(Form& host, int left, int top) {
    const bool shown = Visible();
    window_->setParent(host.Client(), Qt::Widget);
    window_->move(left, top);
    window_->setVisible(shown);
}

namespace {

// A menu bar keeps the height it was laid out with; captions in another
// script can need a taller bar, and then Qt folds every title behind its
// extension button. Lays the form out again once a title has changed.
class MenuBarWatcher : public QObject {
public:
    MenuBarWatcher(QMenuBar* bar, std::function<void()> relayout) : QObject(bar), relayout_(std::move(relayout)) {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ActionAdded:
            case QEvent::ActionChanged:
            case QEvent::ActionRemoved:
            case QEvent::FontChange:
                QMetaObject::invokeMethod(this, relayout_, Qt::QueuedConnection);
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> relayout_;
};

}  // namespace

void Form::SetMenuBar(QMenuBar* bar) {
    menuBar_ = bar;
    if (bar != nullptr) {
        bar->setParent(window_);
        new MenuBarWatcher(bar, [this, bar] {
            if (menuBar_ != bar) return;
            // A taller bar leaves a smaller client area: the form hears of
            // it as of any other change of size.
            const QSize before = client_->size();
            Layout();
            if (client_->size() != before) RunHandler(OnResize);
        });
    }
    Layout();
}

void Form::Layout() {
    const int menu = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
    if (menuBar_ != nullptr) menuBar_->setGeometry(0, 0, window_->width(), menu);
    client_->setGeometry(0, menu, window_->width(), window_->height() - menu);
}

bool Form::TryClose() {
    bool canClose = true;
    if (OnCloseQuery) RunHandler([&] { OnCloseQuery(canClose); });
    if (!canClose) return false;
    CloseAction action = CloseAction::Hide;
    if (OnClose) RunHandler([&] { OnClose(action); });
    return action != CloseAction::None;
}

void Form::Close() {
    if (closing_) return;
    closing_ = true;
    const bool close = TryClose();
    closing_ = false;
    if (!close) return;
    if (modal_) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        Hide();
        return;
    }
    Hide();
    if (Application::MainForm() == this) Application::Terminate();
}

void Form::SetModalResult(int result) {
    modalResult_ = result;
    if (modal_ && result != mrNone) Hide();
}

int Form::ShowModal() {
    modalResult_ = mrNone;
    modal_ = true;
    if (ModalRunner()) {
        Show();
        RunHandler([&] { ModalRunner()(*this); });
    } else {
        window_->setWindowModality(Qt::ApplicationModal);
        Show();
        QEventLoop loop;
        while (modalResult_ == mrNone && Visible() && !Application::Terminated()) loop.processEvents(QEventLoop::WaitForMoreEvents);
        window_->setWindowModality(Qt::NonModal);
    }
    modal_ = false;
    Hide();
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return modalResult_;
}

void Form::ClickAt(int x, int y) {
    const QPointF at(x, y);
    const QPointF global = QPointF(client_->mapToGlobal(QPoint(x, y)));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(client_, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(client_, &release);
}

void Form::SetModalRunner(std::function<void(Form&)> runner) { ModalRunner() = std::move(runner); }

void Form::Paint() {
    paintPending_ = false;
    RunHandler(OnPaint);
}

void Form::Invalidate() {
    if (!OnPaint || paintPending_) return;
    paintPending_ = true;
    QTimer::singleShot(0, window_, [this] {
        if (paintPending_) Paint();
    });
}

bool Form::HandleKey(uint16_t& key, unsigned shift, const QString& text) {
    if (OnKeyDown && key != 0) {
        RunHandler([&] { OnKeyDown(key, shift); });
        if (key == 0) return false;
    }
    if (OnKeyPress && !text.isEmpty()) {
        char16_t typed = text.at(0).unicode();
        RunHandler([&] { OnKeyPress(typed); });
        if (typed == 0) return false;
    }
    return true;
}

bool Form::SendKeyDown(uint16_t key, unsigned shift) {
    QString text;
    if (key == VK_RETURN || key == VK_ESCAPE || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        text = QString(QChar(key));
    return HandleKey(key, shift, text);
}

}  // namespace pallix
