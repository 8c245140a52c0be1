/*
 * Checks how the modal service works together with Qt: file filters are translated, application
 * message boxes are passed to a registered renderer, and a real password dialog returns the
 * keyboard when it closes. The last test needs a platform that activates windows and skips itself
 * elsewhere. It opens the dialog for real, so a timer set beforehand has to answer it.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/Form.h"
#include "tests/ui/KeyboardTestSupport.h"
#include "ui/QtModal.h"

namespace pallix {
namespace {

TEST(QtModal, WindowsFileFiltersBecomeQtFilters) {
    struct Case {
        std::u16string windows;
        const char* qt;
    };
    // A Windows filter alternates label and patterns between bars. Qt wants the patterns in
    // brackets, separated by spaces, with ";;" between filters. The first label already carries
    // its pattern, which must not be added twice.
    const std::vector<Case> cases = {
        {u"CSV files (*.csv)|*.csv", "CSV files (*.csv)"},
        {u"Hex files|*.hex;*.HEX|All files|*.*", "Hex files (*.hex *.HEX);;All files (*.*)"},
        {u"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(QtFileFilter(c.windows).toStdString(), c.qt);
}

TEST(QtModal, AppMessageBoxGoesToTheRegisteredRenderer) {
    QtModalService service;
    std::u16string seen;
    // The renderer is set for the class, not for one service. It answers Cancel only when the
    // buttons arrive unchanged, so the returned code checks them too.
    QtModalService::SetAppMessageBoxRenderer([&](const ModalRequest& request) {
        seen = request.text;
        return request.buttons == AppButtons::YesNoCancel ? AppCancel : AppOk;
    });
    ModalRequest request;
    request.kind = ModalKind::AppMessageBox;
    request.text = u"Do you want to save changes to the PC Pallix?";
    request.buttons = AppButtons::YesNoCancel;
    EXPECT_EQ(service.Ask(request).code, AppCancel);
    EXPECT_EQ(seen, request.text);
    // The renderer refers to a local variable of this test, so it must not stay registered.
    QtModalService::SetAppMessageBoxRenderer(nullptr);
}

// Once the password dialog has gone, the window that had the keyboard before
// it has it again: a function key goes to it at once, no click needed.
TEST(QtModal, KeyboardGoesBackToTheWindowThatHadItBeforeTheDialog) {
    int argc = 0;
    Application application(argc, nullptr);
    Form main;
    Form other;
    application.SetMainForm(main);
    std::string keys;
    main.OnKeyDown = [&](uint16_t& key, unsigned) { keys += "main" + std::to_string(key) + ";"; };
    other.OnKeyDown = [&](uint16_t& key, unsigned) { keys += "other" + std::to_string(key) + ";"; };
    main.Show();
    for (Form* before : {&main, &other}) {
        SCOPED_TRACE(before == &main ? "main form" : "another window");
        keys.clear();
        // The second window appears only in its own round; in the first the main form stands
        // alone.
        if (before == &other) other.Show();
        before->SetFocus();
        // Activation arrives as an event, so it has to be processed before the active window is
        // checked.
        QCoreApplication::processEvents();
        if (QApplication::activeWindow() != before->Window()) GTEST_SKIP() << "this platform does not activate windows";

        // Ask blocks until the dialog closes, so the typist must be waiting already; its timer
        // fires inside the dialog's event loop.
        test::DialogTypist typist(QStringLiteral("quorb"));
        ModalRequest request;
        request.kind = ModalKind::Password;
        const ModalAnswer answer = Modal().Ask(request);
        EXPECT_EQ(answer.code, IDOK);
        EXPECT_EQ(answer.text, u"quorb");
        QCoreApplication::processEvents();

        EXPECT_EQ(QApplication::activeWindow(), before->Window());
        EXPECT_TRUE(test::PressKeyWhereTheKeyboardIs(Qt::Key_F4));
        // 115 is VK_F4. The log is cleared each round, so this also shows that the key arrived
        // once and at no other window.
        EXPECT_EQ(keys, (before == &main ? "main115;" : "other115;"));
    }
}

}  // namespace
}  // namespace pallix
