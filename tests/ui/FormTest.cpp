#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <stdexcept>

#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "platform/Modal.h"
#include "platform/Process.h"

namespace pallix {
namespace {

struct Dialog : Form {
    Edit Name{*this};
    Button OkButton{*this, u"OK"};
    std::string log;
    bool mayClose = true;
    CloseAction action = CloseAction::Hide;

    Dialog() {
        SetCaption(u"Name Forecast");
        SetClientSize(300, 120);
        Name.SetBounds(10, 10, 200, 24);
        OkButton.SetBounds(10, 50, 80, 30);
        OkButton.OnClick = [this] { SetModalResult(mrOk); };
        OnShow = [this] { log += "show;"; };
        OnHide = [this] { log += "hide;"; };
        OnCloseQuery = [this](bool& canClose) {
            log += "query;";
            canClose = mayClose;
        };
        OnClose = [this](CloseAction& closeAction) {
            log += "close;";
            closeAction = action;
        };
    }
};

// Enter on a focused button presses it, as Space does, on every form: the
// keys its form or the button itself takes first stay theirs, and Enter in
// an edit presses no button.
TEST(Form, EnterPressesTheFocusedButton) {
    struct Page : Form {
        Edit Name{*this};
        Button First{*this, u"First"};
        Button Second{*this, u"Second"};
        std::string pressed;
        Page() {
            SetClientSize(300, 120);
            Name.SetBounds(10, 10, 200, 24);
            First.SetBounds(10, 50, 80, 30);
            Second.SetBounds(100, 50, 80, 30);
            First.OnClick = [this] { pressed += "first;"; };
            Second.OnClick = [this] { pressed += "second;"; };
        }
    } page;
    page.Show();
    QApplication::setActiveWindow(page.Window());
    const auto press = [](Qt::Key key, bool repeated = false) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QKeyEvent event(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier,
                        QStringLiteral("\r"), repeated);
        QApplication::sendEvent(focus, &event);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QStringLiteral("\r"), repeated);
        QApplication::sendEvent(focus, &release);
    };

    page.Second.SetFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(page.pressed, "second;");
    page.First.SetFocus();
    press(Qt::Key_Enter);  // the keypad's
    EXPECT_EQ(page.pressed, "second;first;");
    press(Qt::Key_Return, true);  // a held key presses once
    EXPECT_EQ(page.pressed, "second;first;");

    page.Name.SetFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(page.pressed, "second;first;");

    // A button's own key handler, or its form's key preview, keeps Enter.
    page.Second.SetFocus();
    page.Second.OnKeyDown = [](uint16_t& key, unsigned) {
        if (key == VK_RETURN) key = 0;
    };
    press(Qt::Key_Return);
    page.Second.OnKeyDown = nullptr;
    page.KeyPreview = true;
    page.OnKeyDown = [](uint16_t& key, unsigned) {
        if (key == VK_RETURN) key = 0;
    };
    press(Qt::Key_Return);
    EXPECT_EQ(page.pressed, "second;first;");
}

// A paint handler that refreshes a control of its form (as the batch
// dialog's refreshes its button) is not run again by that refresh: a form
// left alone on screen paints once, not for as long as it is shown.
TEST(Form, APaintHandlerThatRefreshesAControlIsNotRunAgainByIt) {
    Dialog dialog;
    int paints = 0;
    dialog.OnPaint = [&] {
        ++paints;
        dialog.OkButton.Repaint();
    };
    dialog.Show();
    for (int round = 0; round < 200 && !dialog.Window()->windowHandle()->isExposed(); ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    dialog.Invalidate();
    for (int round = 0; round < 50; ++round) QCoreApplication::processEvents();
    const int settled = paints;
    EXPECT_GE(settled, 1);
    for (int round = 0; round < 50; ++round) QCoreApplication::processEvents();
    EXPECT_EQ(paints, settled) << "the form keeps painting itself";
    // A request of its own still paints it again.
    dialog.Invalidate();
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, settled + 1);
}

TEST(Form, DestroyHandlerRunsOnceWhileTheFormIsWhole) {
    // A form whose destroy handler reaches its own members runs it from its
    // own destructor; the base destructor then has nothing left to run.
    struct Page : Form {
        std::string name = "page";
        std::string* seen;
        explicit Page(std::string* out) : seen(out) { OnDestroy = [this] { *seen += name + ";"; }; }
        ~Page() override { Destroy(); }
    };
    std::string seen;
    { Page page(&seen); }
    EXPECT_EQ(seen, "page;");
}

TEST(Form, ControlsSitInTheClientArea) {
    Dialog d;
    EXPECT_EQ(d.Caption(), u"Name Forecast");
    EXPECT_EQ(d.ClientWidth(), 300);
    EXPECT_EQ(d.ClientHeight(), 120);
    EXPECT_EQ(d.Name.Widget()->parentWidget(), d.Client());
    EXPECT_EQ(d.OkButton.Left(), 10);
    EXPECT_EQ(d.OkButton.Top(), 50);
}

TEST(Form, CloseAsksQueryThenCloseAndMayBeRefused) {
    Dialog d;
    d.Show();
    EXPECT_TRUE(d.Visible());
    d.mayClose = false;
    d.Close();
    EXPECT_TRUE(d.Visible());
    d.mayClose = true;
    d.action = CloseAction::None;
    d.Close();
    EXPECT_TRUE(d.Visible());
    d.action = CloseAction::Hide;
    d.Close();
    EXPECT_FALSE(d.Visible());
    EXPECT_EQ(d.log, "show;query;query;close;query;close;hide;");
}

TEST(Form, ShowModalReturnsTheResultOfTheScriptedRun) {
    Dialog d;
    Form::SetModalRunner([](Form& form) {
        auto& dialog = static_cast<Dialog&>(form);
        EXPECT_TRUE(dialog.Visible());
        dialog.Name.SetText(u"Holiday");
        dialog.OkButton.Click();
    });
    EXPECT_EQ(d.ShowModal(), mrOk);
    EXPECT_EQ(d.Name.Text(), u"Holiday");
    EXPECT_FALSE(d.Visible());

    Form::SetModalRunner([](Form& form) { form.Close(); });
    EXPECT_EQ(d.ShowModal(), mrCancel);
    Form::SetModalRunner(nullptr);
}

TEST(Form, KeyPreviewSeesKeysOfItsControlsFirst) {
    Dialog d;
    std::string keys;
    d.KeyPreview = true;
    d.OnKeyDown = [&](uint16_t& key, unsigned) {
        keys += "form" + std::to_string(key) + ";";
        if (key == VK_F2) key = 0;
    };
    d.Name.OnKeyDown = [&](uint16_t& key, unsigned) { keys += "edit" + std::to_string(key) + ";"; };
    d.Name.SendKeyDown(VK_F2);
    d.Name.SendKeyDown(VK_F3);
    EXPECT_EQ(keys, "form113;form114;edit114;");
}

TEST(Form, DockedPageBecomesAChildOfTheHost) {
    Dialog host;
    Dialog page;
    page.Dock(host, 0, 25);
    EXPECT_EQ(page.Window()->parentWidget(), host.Client());
    EXPECT_EQ(page.Top(), 25);
    page.Show();
    EXPECT_TRUE(page.Visible());
}

TEST(Form, DockedPageWithoutKeyHandlersLeavesKeysToItsHost) {
    Dialog host;
    std::string keys;
    host.OnKeyDown = [&](uint16_t& key, unsigned) { keys += "host" + std::to_string(key) + ";"; };
    Dialog quiet;
    quiet.Dock(host, 0, 25);
    Dialog keen;
    keen.Dock(host, 0, 25);
    keen.OnKeyDown = [&](uint16_t& key, unsigned) { keys += "page" + std::to_string(key) + ";"; };
    quiet.OkButton.SendKeyDown(VK_F5);
    keen.OkButton.SendKeyDown(VK_F6);
    EXPECT_EQ(keys, "host116;page117;");
}

TEST(Form, HidingAWindowThatHeldTheKeyboardReturnsItToTheMainForm) {
    int argc = 0;
    Application application(argc, nullptr);
    Dialog main;
    application.SetMainForm(main);
    Dialog status;
    main.Show();
    status.Show();
    status.SetFocus();
    status.OkButton.SetFocus();
    QCoreApplication::processEvents();
    if (QApplication::activeWindow() != status.Window()) GTEST_SKIP() << "this platform does not activate windows";
    status.Hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), main.Window());
}

TEST(Form, AMainFormThatGoesIsNoLongerTheMainForm) {
    // A start that fails shows its error box after the forms are gone: the
    // box must not hand the keyboard to the main form that was.
    int argc = 0;
    Application application(argc, nullptr);
    {
        Dialog main;
        application.SetMainForm(main);
        EXPECT_EQ(Application::MainForm(), &main);
    }
    EXPECT_EQ(Application::MainForm(), nullptr);
    Form::ReturnKeyboardAfterDialog(nullptr);
    Dialog next;
    application.SetMainForm(next);
    EXPECT_EQ(Application::MainForm(), &next);
}

TEST(Form, CloseRequestWhileADialogIsUpEndsTheProgram) {
    int argc = 0;
    Application application(argc, nullptr);
    Dialog main;
    application.SetMainForm(main);
    Dialog chart;
    chart.OnShow = [] { std::raise(SIGTERM); };
    int chartResult = mrNone;
    bool chartReturned = false;
    QTimer::singleShot(0, [&] {
        chartResult = chart.ShowModal();
        chartReturned = true;
    });
    const int code = application.Run();
    ResetCloseRequestForTesting();
    EXPECT_TRUE(chartReturned);
    EXPECT_EQ(chartResult, mrCancel);
    EXPECT_EQ(code, 0);
    EXPECT_NE(main.log.find("close;"), std::string::npos) << main.log;
    EXPECT_FALSE(chart.Visible());
}

// A close handler that fails (a save it was asked for throws: the disk is
// full) has not agreed to the close: its error is shown and the program
// stays, whether the close came from the window's close box or from a
// closing request (SIGTERM). The next request asks again, and ends the
// program once the handler gets through.
TEST(Form, AFailedCloseHandlerKeepsTheProgramAndTheNextRequestAsksAgain) {
    int argc = 0;
    Application application(argc, nullptr);
    ScriptedModal modal;
    std::vector<std::string> unexpected;
    modal.onUnexpected = [&unexpected](const ModalRequest& r, const std::string&) {
        unexpected.emplace_back(r.text.begin(), r.text.end());
    };
    Dialog main;
    application.SetMainForm(main);
    // What each step finds: the program still there with its window.
    std::vector<std::string> found;
    const auto stays = [&](const char* step) {
        found.push_back(std::string(step) + (!Application::Terminated() && main.Visible() ? " stays" : " ended"));
    };
    int closes = 0;
    bool fails = true;
    main.OnClose = [&](CloseAction&) {
        // The first closing request, turned down: a second one follows
        // from the main loop, and gets through.
        if (++closes == 3) {
            QTimer::singleShot(0, [&] {
                stays("request");
                fails = false;
                std::raise(SIGTERM);
            });
        }
        if (fails) throw std::runtime_error("PCPallix.ini could not be written, error no: 28");
    };
    for (int box = 0; box < 3; ++box) modal.Expect(ModalKind::ErrorBox, u"error no: 28", IDOK);
    QTimer::singleShot(0, [&] {
        // The close box, as the window system delivers it (WM_DELETE_WINDOW).
        ASSERT_NE(main.Window()->windowHandle(), nullptr);
        main.Window()->windowHandle()->close();
        stays("close box");
        main.Close();
        stays("Close");
        std::raise(SIGTERM);
    });
    // A ceiling for a program that ignores the second request.
    QTimer ceiling;
    ceiling.setSingleShot(true);
    QObject::connect(&ceiling, &QTimer::timeout, [] { Application::Terminate(99); });
    ceiling.start(120000);
    const int code = application.Run();
    ResetCloseRequestForTesting();
    EXPECT_EQ(found, (std::vector<std::string>{"close box stays", "Close stays", "request stays"}));
    EXPECT_EQ(closes, 4);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(modal.Pending(), 0u);
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
}

// A second start of the program brings it forward: the boxes open over it
// come in front of it again, first opened first, restored when minimised,
// and the one that waits for its answer takes the keyboard. Without a
// window manager nothing else raises them, and the window itself takes no
// key or click while they wait.
TEST(Form, ComingForwardBringsTheOpenBoxesInFrontWithTheKeyboard) {
    int argc = 0;
    Application application(argc, nullptr);
    Dialog main;
    application.SetMainForm(main);
    main.Show();
    // The order in which windows are raised.
    struct Raised : QObject {
        std::vector<const QObject*> order;
        Raised() { qApp->installEventFilter(this); }
        ~Raised() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::ZOrderChange && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->isWindow())
                order.push_back(watched);
            return false;
        }
    } raised;

    // A box of the program's own (as Edit Manager Names), minimised or
    // not, and a box of the modal service opened from it.
    enum class Case { OneBox, AMinimisedBox, ABoxOverABox };
    for (const Case shown : {Case::OneBox, Case::AMinimisedBox, Case::ABoxOverABox}) {
        SCOPED_TRACE(static_cast<int>(shown));
        Dialog names;
        names.SetCaption(u"Edit Manager Names");
        std::vector<const QObject*> expected{main.Window(), names.Window()};
        const QWidget* keyboard = nullptr;
        bool active = false;
        bool minimised = false;
        const auto comeForward = [&] {
            if (shown == Case::AMinimisedBox) names.Window()->showMinimized();
            raised.order.clear();
            main.ComeForward();
            QCoreApplication::processEvents();
            // The window whose control has the keyboard.
            keyboard = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->window() : nullptr;
            active = QApplication::activeWindow() != nullptr;
            minimised = names.Window()->isMinimized();
        };
        QTimer::singleShot(0, [&] {
            if (shown != Case::ABoxOverABox) {
                comeForward();
                names.SetModalResult(mrOk);
                return;
            }
            QMessageBox question(QMessageBox::Question, u"Edit Manager Names"_qs, u"Remove the name?"_qs,
                                 QMessageBox::Yes | QMessageBox::No, main.Window());
            expected.push_back(&question);
            QTimer::singleShot(0, [&] {
                comeForward();
                question.done(QMessageBox::No);
            });
            question.exec();
            names.SetModalResult(mrOk);
        });
        names.Name.SetFocus();
        EXPECT_EQ(names.ShowModal(), mrOk);
        EXPECT_EQ(raised.order, expected);
        EXPECT_FALSE(minimised);
        if (!active) GTEST_SKIP() << "this platform does not activate windows";
        EXPECT_EQ(keyboard, expected.back());
    }
}

}  // namespace
}  // namespace pallix

namespace pallix {
namespace {

// A menu bar that grows (captions in a taller script or type) leaves a
// smaller client area; the form is told so it can lay its contents out again.
TEST(Form, AMenuBarGrowingTellsTheFormItsClientAreaShrank) {
    Form form;
    form.SetClientSize(300, 200);
    auto* bar = new QMenuBar;
    bar->addMenu(QStringLiteral("File"));
    form.SetMenuBar(bar);
    form.Show();
    QApplication::processEvents();
    const int before = form.ClientHeight();
    int resized = 0;
    form.OnResize = [&resized] { ++resized; };
    QFont big = bar->font();
    big.setPointSizeF(big.pointSizeF() * 3);
    bar->setFont(big);
    QApplication::processEvents();
    ASSERT_LT(form.ClientHeight(), before) << "the taller bar takes room from the client area";
    EXPECT_GE(resized, 1);
}

TEST(Form, ScrollBarsScrollTheClientAreaOverItsRanges) {
    // A window smaller than its content: the client area moves under the
    // view within the ranges, and the visible client area excludes the bars.
    Dialog d;
    d.SetBounds(0, 0, 300, 200);
    d.Show();
    EXPECT_EQ(d.HorzScrollBar.Position(), 0);
    d.HorzScrollBar.SetVisible(true);
    d.VertScrollBar.SetVisible(true);
    d.HorzScrollBar.SetIncrement(5);
    d.VertScrollBar.SetIncrement(5);
    d.HorzScrollBar.SetRange(700);
    d.VertScrollBar.SetRange(600);
    const int bar = d.Width() - d.ClientWidth();
    EXPECT_GT(bar, 0);
    EXPECT_EQ(d.Height() - d.ClientHeight(), bar);
    EXPECT_EQ(d.Width(), 300);

    d.ScrollTo(50, 80);
    EXPECT_EQ(d.HorzScrollBar.Position(), 50);
    EXPECT_EQ(d.VertScrollBar.Position(), 80);
    EXPECT_EQ(d.OkButton.Widget()->mapTo(d.Window(), QPoint(0, 0)), QPoint(10 - 50, 50 - 80));
    // No further than the range less the view.
    d.ScrollTo(5000, 5000);
    EXPECT_EQ(d.HorzScrollBar.Position(), 700 - d.ClientWidth());
    EXPECT_EQ(d.VertScrollBar.Position(), 600 - d.ClientHeight());
    const QList<QScrollBar*> bars = d.Window()->findChildren<QScrollBar*>();
    ASSERT_EQ(bars.size(), 2);
    for (QScrollBar* b : bars) {
        EXPECT_EQ(b->singleStep(), 5);
        EXPECT_EQ(b->value(), b->maximum());
    }

    // A smaller range holds the view inside it.
    d.VertScrollBar.SetRange(300);
    EXPECT_LE(d.VertScrollBar.Position(), 300 - d.ClientHeight());
    // Hidden bars: the client area fills the window again.
    d.HorzScrollBar.SetVisible(false);
    d.VertScrollBar.SetVisible(false);
    EXPECT_EQ(d.ClientWidth(), 300);
    EXPECT_EQ(d.OkButton.Widget()->mapTo(d.Window(), QPoint(0, 0)), QPoint(10, 50));
    EXPECT_EQ(d.VertScrollBar.Position(), 0);
}

}  // namespace
}  // namespace pallix
