#include "ui/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/Application.h"
#include "ui/QtText.h"

namespace pallix {

namespace {
std::function<void(Form&)>& ModalRunner() {
    static std::function<void(Form&)> runner;
    return runner;
}

// Numbers the program's windows in the order they were last shown, so that
// the boxes open at one time are known from first to last.
class ShowOrder : public QObject {
public:
    // Watches every window shown from now on (the first form starts it).
    static void Watch() {
        static QPointer<ShowOrder> order;
        if (order == nullptr && qApp != nullptr) {
            order = new ShowOrder(qApp);
            qApp->installEventFilter(order);
        }
    }
    static quint64 Of(const QWidget* window) { return window->property(kShownAt).toULongLong(); }

private:
    static constexpr const char* kShownAt = "pallixShownAt";
    explicit ShowOrder(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            watched->setProperty(kShownAt, ++shown_);
        return false;
    }
    quint64 shown_ = 0;
};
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
        // A control repainted on its own (the batch dialog's paint handler
        // refreshes its button) asks for no run of the handler: otherwise
        // the handler would run again and again while the form is shown.
        if (!Control::Repainting()) form_.Invalidate();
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
        // The window system hands every key over in an event at the same
        // address, so a new key is told from a climbing one by its time too:
        // the form's own keys must not be taken for a key of its control.
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (event == previewed_ && keyEvent->timestamp() == previewedAt_ && previewedBy_ && previewedBy_ != widget &&
            widget->isAncestorOf(previewedBy_))
            return false;
        previewed_ = event;
        previewedAt_ = keyEvent->timestamp();
        previewedBy_ = widget;
        uint16_t key = VirtualKeyOf(*keyEvent);
        return !form_.HandleKey(key, ShiftOf(keyEvent->modifiers()), keyEvent->text());
    }

private:
    Form& form_;
    const QEvent* previewed_ = nullptr;
    quint64 previewedAt_ = 0;
    QPointer<QWidget> previewedBy_;
};

Form::Form() : window_(new Window_(*this)), client_(new QWidget(window_)), alive_(window_) {
    ShowOrder::Watch();
    window_->resize(400, 300);
    qApp->installEventFilter(window_);
}

void Form::Destroy() {
    const NotifyEvent handler = std::move(OnDestroy);
    OnDestroy = nullptr;
    RunHandler(handler);
}

Form::~Form() {
    Application::FormGone(*this);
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
// While the client area scrolls, its width and height are those of the part
// in view (the window less the menu bar and the scroll bars shown).
int Form::ClientWidth() const {
    if (!Scrolling()) return client_->width();
    return window_->width() - (VertScrollBar.Visible() ? ScrollBarExtent() : 0);
}
int Form::ClientHeight() const {
    if (!Scrolling()) return client_->height();
    const int menu = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
    return window_->height() - menu - (HorzScrollBar.Visible() ? ScrollBarExtent() : 0);
}

int Form::ShownClientWidth() const {
    const QWidget* host = window_->parentWidget();
    if (window_->isWindow() || host == nullptr) return ClientWidth();
    return std::max(0, std::min(ClientWidth(), host->width() - window_->x() - client_->x()));
}
void Form::SetLeft(int left) { window_->move(left, window_->y()); }
void Form::SetTop(int top) { window_->move(window_->x(), top); }
void Form::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void Form::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void Form::SetBounds(int left, int top, int width, int height) {
    if (fixedSize_) window_->setFixedSize(width, height);
    if (window_->isWindow()) {
        // Left and Top are those of the whole window, its frame included.
        window_->resize(width, height);
        window_->move(left, top);
    } else {
        window_->setGeometry(left, top, width, height);
    }
    Layout();
}

void Form::SetClientSize(int width, int height) {
    const int menu = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
    const int vertical = Scrolling() && VertScrollBar.Visible() ? ScrollBarExtent() : 0;
    const int horizontal = Scrolling() && HorzScrollBar.Visible() ? ScrollBarExtent() : 0;
    SetBounds(Left(), Top(), width + vertical, height + menu + horizontal);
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
    // A form given the focus hands it to its active control, the control of
    // its own that had the focus last (a page's grid, focused by its show
    // handler), while that one can still take it. Only a form without one
    // keeps the focus itself, where keys reach no control.
    QWidget* active = window_->focusWidget();
    if (active != nullptr && active != window_ && window_->isAncestorOf(active) && active->isVisible() &&
        active->isEnabled())
        active->setFocus(Qt::OtherFocusReason);
    else
        window_->setFocus(Qt::OtherFocusReason);
}
void Form::BringToFront() { window_->raise(); }

namespace {

// The modal boxes open over the program besides `window`, from the first
// opened to the one that waits for its answer.
std::vector<QWidget*> OpenBoxes(const QWidget* window) {
    std::vector<QWidget*> boxes;
    for (QWidget* each : QApplication::topLevelWidgets())
        if (each != window && each->isVisible() && each->isModal()) boxes.push_back(each);
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const QWidget* a, const QWidget* b) { return ShowOrder::Of(a) < ShowOrder::Of(b); });
    // The one Qt takes answers from is on top, whatever the order said.
    if (QWidget* waiting = QApplication::activeModalWidget()) {
        const auto at = std::find(boxes.begin(), boxes.end(), waiting);
        if (at != boxes.end()) std::rotate(at, at + 1, boxes.end());
    }
    return boxes;
}

}  // namespace

void Form::ComeForward() {
    QWidget* window = window_->window();
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    // The boxes open over the program come in front of it again (restored,
    // when they were minimised), and the last one takes the keyboard: the
    // window itself takes no key or click while they wait, and without a
    // window manager nothing else would raise them.
    QWidget* keyboard = window;
    for (QWidget* box : OpenBoxes(window)) {
        if (box->isMinimized()) box->showNormal();
        box->raise();
        keyboard = box;
    }
    keyboard->activateWindow();
}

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
    if (Scrolling()) {
        // The client area is as large as the ranges (at least the view) and
        // moves under the view.
        client_->setMinimumSize(HorzScrollBar.Visible() ? HorzScrollBar.Range() : 0,
                                VertScrollBar.Visible() ? VertScrollBar.Range() : 0);
        scroller_->setHorizontalScrollBarPolicy(HorzScrollBar.Visible() ? Qt::ScrollBarAlwaysOn
                                                                        : Qt::ScrollBarAlwaysOff);
        scroller_->setVerticalScrollBarPolicy(VertScrollBar.Visible() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        scroller_->setGeometry(0, menu, window_->width(), window_->height() - menu);
        SyncScroller();
        return;
    }
    client_->setMinimumSize(0, 0);
    client_->setGeometry(0, menu, window_->width(), window_->height() - menu);
}

// ---------------------------------------------------------------------------
// Scroll bars

bool Form::Scrolling() const { return scroller_ != nullptr && scroller_->widget() == client_; }

// The client's size and the bars' limits follow a change at once (the
// scroll area itself would catch up only later, from the event loop).
void Form::SyncScroller() {
    const QSize view(ClientWidth(), ClientHeight());
    client_->resize(view.expandedTo(client_->minimumSize()));
    QScrollBar* bars[] = {scroller_->horizontalScrollBar(), scroller_->verticalScrollBar()};
    const int extents[] = {client_->width() - view.width(), client_->height() - view.height()};
    const int pages[] = {view.width(), view.height()};
    for (int i = 0; i < 2; ++i) {
        bars[i]->setPageStep(pages[i]);
        bars[i]->setRange(0, std::max(0, extents[i]));
    }
}

int Form::ScrollBarExtent() const {
    return window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window_);
}

void Form::ScrollTo(int x, int y) {
    HorzScrollBar.SetPosition(x);
    VertScrollBar.SetPosition(y);
}

void FormScrollBar::SetRange(int range) {
    range_ = std::max(0, range);
    form_.Layout();
}

int FormScrollBar::Position() const {
    if (!form_.Scrolling()) return 0;
    const QScrollArea* area = form_.scroller_;
    return (horizontal_ ? area->horizontalScrollBar() : area->verticalScrollBar())->value();
}

void FormScrollBar::SetPosition(int position) {
    if (!form_.Scrolling()) return;
    QScrollArea* area = form_.scroller_;
    (horizontal_ ? area->horizontalScrollBar() : area->verticalScrollBar())->setValue(position);
}

void FormScrollBar::SetIncrement(int increment) {
    increment_ = increment;
    if (form_.scroller_ == nullptr) return;
    (horizontal_ ? form_.scroller_->horizontalScrollBar() : form_.scroller_->verticalScrollBar())
        ->setSingleStep(increment);
}

void FormScrollBar::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    Form& form = form_;
    const bool scroll = form.HorzScrollBar.Visible() || form.VertScrollBar.Visible();
    if (scroll && !form.Scrolling()) {
        if (form.scroller_ == nullptr) {
            form.scroller_ = new QScrollArea(form.window_);
            form.scroller_->setFrameShape(QFrame::NoFrame);
            form.scroller_->setWidgetResizable(true);
            form.scroller_->viewport()->setAutoFillBackground(false);
        }
        form.scroller_->setWidget(form.client_);
        form.scroller_->horizontalScrollBar()->setSingleStep(form.HorzScrollBar.Increment());
        form.scroller_->verticalScrollBar()->setSingleStep(form.VertScrollBar.Increment());
        form.scroller_->show();
    } else if (!scroll && form.Scrolling()) {
        QWidget* client = form.scroller_->takeWidget();
        client->setParent(form.window_);
        client->show();
        form.scroller_->hide();
    }
    form.Layout();
}

bool Form::TryClose() {
    // A handler that fails (its error shown) has not agreed to the close:
    // the form stays, as it stays when the handler refuses. The main form's
    // handler may have been saving what would be lost with the program.
    bool canClose = true;
    if (OnCloseQuery && !RunHandler([&] { OnCloseQuery(canClose); })) return false;
    if (!canClose) return false;
    CloseAction action = CloseAction::Hide;
    if (OnClose && !RunHandler([&] { OnClose(action); })) return false;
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
    // A close handler that ended the program with its own exit code keeps it.
    if (Application::MainForm() == this && !Application::Terminated()) Application::Terminate();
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
