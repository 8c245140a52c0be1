// The program's message box: widths, button places, answers, nesting.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <vector>

#include "core/LangTrans.h"
#include "pcpallix/TForm7.h"
#include "platform/Modal.h"
#include "ui/Application.h"
#include "ui/Form.h"

namespace pallix::test {
namespace {

// Checks the program's message box at two levels: Prepare() alone for sizes and button places, and
// Render() for a whole question and its answer. Render() hands the box to the modal runner, which
// some tests replace with a function that clicks a button. The keyboard tests leave the runner
// empty and queue a zero timer before Render(), so the keys arrive once its event loop runs. The
// answer comes back from Render() and can also be read from the static TForm7::GetResult().
ModalRequest Question(AppButtons buttons, std::u16string text) {
    ModalRequest r;
    r.kind = ModalKind::AppMessageBox;
    r.buttons = buttons;
    r.text = std::move(text);
    r.caption = u"Information";
    return r;
}

class MsgBoxTest : public ::testing::Test {
protected:
    // The runner is shared by all forms, and the tests' functions refer to this fixture and to
    // local variables. It must be cleared before those are gone.
    void TearDown() override { Form::SetModalRunner({}); }
    TForm7 box_;
};

TEST_F(MsgBoxTest, WidthsForAOneLineText) {
    struct Case {
        AppButtons buttons;
        int width;
    };
    // For a short text the number of buttons sets the width: 236 for one, 370 for either pair, 505
    // for three.
    for (const Case& c : {Case{AppButtons::Ok, 236}, Case{AppButtons::YesNo, 370}, Case{AppButtons::OkCancel, 370},
                          Case{AppButtons::YesNoCancel, 505}}) {
        // Prepare() changes the size of the box, so each case starts again from the original one.
        box_.RestoreSize();
        box_.Prepare(c.buttons, u"Saved.", u"Information", 792, 0);
        EXPECT_EQ(box_.Width(), c.width) << static_cast<int>(c.buttons);
        EXPECT_EQ(box_.Caption(), u"Information");
    }
    box_.Prepare(AppButtons::YesNo, u"Saved.", u"Information", 792, 0);
    EXPECT_EQ(box_.Button2.Left(), 31);
    EXPECT_EQ(box_.Button3.Left(), 246);
    EXPECT_FALSE(box_.Button1.Visible());
    EXPECT_TRUE(box_.Button2.Visible());
    EXPECT_TRUE(box_.Button3.Visible());
    EXPECT_FALSE(box_.Button4.Visible());
    EXPECT_EQ(box_.Button2.Caption(), u"Yes");
    // The button row hangs 20 below the bottom of the message, so it moves down as the text grows
    // taller.
    EXPECT_EQ(box_.Button2.Top(), box_.ErrorMessage1.Top() + box_.ErrorMessage1.Height() + 20);
}

// A text a little wider than the buttons' row: the box that takes the
// text's width and its margin still holds every button it shows.
TEST_F(MsgBoxTest, EveryButtonLiesWithinTheBox) {
    for (AppButtons buttons : {AppButtons::Ok, AppButtons::YesNo, AppButtons::OkCancel, AppButtons::YesNoCancel}) {
        // Lengths from 1 to 60 pass through the point where the text, rather than the buttons,
        // begins to set the width.
        for (int letters = 1; letters <= 60; ++letters) {
            box_.RestoreSize();
            box_.Prepare(buttons, std::u16string(static_cast<std::size_t>(letters), u'x'), u"Information", 792, 0);
            for (const Button* b : {&box_.Button1, &box_.Button2, &box_.Button3, &box_.Button4}) {
                if (!b->Visible()) continue;
                // Measured against the client width, because the window's frame takes part of the
                // full width. Hidden buttons are skipped, since their place does not matter.
                EXPECT_LE(b->Left() + b->Width(), box_.ClientWidth())
                    << "buttons " << static_cast<int>(buttons) << ", " << letters << " letters: "
                    << std::string(b->Caption().begin(), b->Caption().end());
            }
        }
    }
}

TEST_F(MsgBoxTest, WideTextTakesTheOwnersWidth) {
    // 300 wide letters need far more than 600, so the owner's width, the fourth argument, becomes
    // the limit.
    box_.Prepare(AppButtons::Ok, std::u16string(300, u'W'), u"Error Message", 600, 0);
    EXPECT_EQ(box_.Width(), 600);
}

TEST_F(MsgBoxTest, LongestLineCountsItsLineFeed) {
    EXPECT_EQ(TForm7::LongestLine(u"a\nbb\nccc\nbb\n"), u"ccc\n");
    // Both lines have two letters, but the first counts three with its line feed and wins. The
    // line feed is part of the returned text, and an empty text gives an empty line.
    EXPECT_EQ(TForm7::LongestLine(u"ab\ncd"), u"ab\n");
    EXPECT_EQ(TForm7::LongestLine(u""), u"");
}

TEST_F(MsgBoxTest, CancelAnswersTwoAndRestoresTheSize) {
    Form::SetModalRunner([this](Form&) { box_.Button4.Click(); });
    EXPECT_EQ(box_.Render(Question(AppButtons::YesNoCancel, u"Save?")), AppCancel);
    EXPECT_EQ(TForm7::GetResult(), AppCancel);
    // Three buttons widen the box, to 505 in the width test above, so 415 by 160 shows that
    // Render() put the original size back.
    EXPECT_EQ(box_.Width(), 415);
    EXPECT_EQ(box_.Height(), 160);
}

TEST_F(MsgBoxTest, AnInformationBoxNeverReplacesAnOpenQuestion) {
    int nestedAnswer = -1;
    std::u16string nestedText;
    // Called twice: first for box_ with the question, then, from within that call, for the second
    // form that the nested Render() opens. Comparing addresses tells the two apart.
    Form::SetModalRunner([&](Form& form) {
        auto& shown = static_cast<TForm7&>(form);
        if (&shown == &box_) {
            nestedAnswer = box_.Render(Question(AppButtons::Ok, u"Timer message"));
            // Checked after the nested box has been answered and before Yes is clicked, so the
            // question must have kept its text throughout.
            EXPECT_EQ(box_.ErrorMessage1.Caption(), u"Keep the changes?");
            box_.Button2.Click();
        } else {
            nestedText = shown.ErrorMessage1.Caption();
            shown.Button1.Click();
        }
    });
    EXPECT_EQ(box_.Render(Question(AppButtons::YesNo, u"Keep the changes?")), AppYes);
    EXPECT_EQ(nestedAnswer, AppOk);
    EXPECT_EQ(nestedText, u"Timer message");
}

TEST_F(MsgBoxTest, AnInformationBoxTakingThePlaceOfAnotherStaysCentred) {
    const Form* main = Application::MainForm();
    const int mainLeft = main != nullptr ? main->Left() : 0;
    // Without a main form the expected centre assumes an owner 800 wide at 0. A box 236 wide then
    // stands at 0 + 400 - 118 = 282.
    const int ownerW = main != nullptr && main->Width() > 0 ? main->Width() : 800;
    int replaced = -1;
    std::u16string shownText;
    Form::SetModalRunner([&](Form&) {
        EXPECT_EQ(box_.Left(), mainLeft + ownerW / 2 - box_.Width() / 2);
        // An information box over another one takes its place in the same form. The inner call
        // returns AppUnanswered at once, and the OK below answers the outer call.
        replaced = box_.Render(Question(AppButtons::Ok, std::u16string(60, u'W')));
        shownText = box_.ErrorMessage1.Caption();
        // The longer text changes the width of the box, so Left() has to be worked out again for
        // the box to stay centred.
        EXPECT_EQ(box_.Left(), mainLeft + ownerW / 2 - box_.Width() / 2);
        box_.Button1.Click();
    });
    EXPECT_EQ(box_.Render(Question(AppButtons::Ok, u"Saved.")), AppOk);
    EXPECT_EQ(replaced, AppUnanswered);
    EXPECT_EQ(shownText, std::u16string(60, u'W'));
}

// Enter, typed where the keyboard is when the box opens, answers with the
// default button (OK! or Yes).
TEST_F(MsgBoxTest, EnterAnswersWithTheDefaultButton) {
    struct Case {
        AppButtons buttons;
        int answer;
    };
    for (const Case& c : {Case{AppButtons::Ok, AppOk}, Case{AppButtons::YesNo, AppYes},
                          Case{AppButtons::YesNoCancel, AppYes}, Case{AppButtons::OkCancel, AppOk}}) {
        bool stillOpen = false;
        // Queued before Render(), the timer fires when the box's own event loop runs. The local
        // variable it refers to is still alive, because Render() has not returned by then.
        QTimer::singleShot(0, [&] {
            // The key goes to whatever has the focus, not to a chosen button, so the test also
            // proves that the default button has the keyboard at opening.
            QWidget* keyboard = box_.Window()->focusWidget();
            if (keyboard != nullptr) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(keyboard, &press);
            }
            stillOpen = box_.Visible();
            if (stillOpen) box_.Close();  // the key was lost: end the loop
        });
        EXPECT_EQ(box_.Render(Question(c.buttons, u"Go on?")), c.answer) << static_cast<int>(c.buttons);
        EXPECT_FALSE(stillOpen) << static_cast<int>(c.buttons);
    }
}

// Escape answers Cancel where the box offers it; a box without Cancel
// stays open. Tab goes from button to button, and Enter answers with the
// one that has the keyboard.
TEST_F(MsgBoxTest, EscapeAnswersCancelAndEnterTheButtonTabbedTo) {
    const auto keyAtOpening = [this](std::vector<Qt::Key> keys, bool& stillOpen) {
        // The keys are copied because the timer runs after this function has returned. stillOpen
        // is held by reference, so the caller's variable must last until Render() is done.
        QTimer::singleShot(0, [this, keys, &stillOpen] {
            for (const Qt::Key key : keys) {
                // Read again for each key, since Tab moves the focus. The loop ends early when a
                // key has closed the box.
                QWidget* keyboard = box_.Window()->focusWidget();
                if (keyboard == nullptr || !box_.Visible()) break;
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(keyboard, &press);
            }
            stillOpen = box_.Visible();
            if (stillOpen) box_.Close();
        });
    };
    struct Case {
        AppButtons buttons;
        std::vector<Qt::Key> keys;
        int answer;  // AppUnanswered: the keys leave the box open
    };
    // The focus starts on Yes, so one Tab reaches No and two reach Cancel. With OK and Cancel, one
    // Tab is enough.
    const Case cases[] = {
        {AppButtons::YesNoCancel, {Qt::Key_Escape}, AppCancel},
        {AppButtons::OkCancel, {Qt::Key_Escape}, AppCancel},
        {AppButtons::YesNo, {Qt::Key_Escape}, AppUnanswered},
        {AppButtons::Ok, {Qt::Key_Escape}, AppUnanswered},
        {AppButtons::YesNoCancel, {Qt::Key_Tab, Qt::Key_Return}, AppNo},
        {AppButtons::YesNoCancel, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, AppCancel},
        {AppButtons::OkCancel, {Qt::Key_Tab, Qt::Key_Return}, AppCancel},
    };
    for (const Case& c : cases) {
        bool stillOpen = false;
        keyAtOpening(c.keys, stillOpen);
        EXPECT_EQ(box_.Render(Question(c.buttons, u"Go on?")), c.answer) << static_cast<int>(c.buttons);
        // A box the keys leave open is closed by the timer, and that ends Render() with
        // AppUnanswered. Both checks must agree, so a lost key cannot pass for an answer.
        EXPECT_EQ(stillOpen, c.answer == AppUnanswered) << static_cast<int>(c.buttons);
    }
}

TEST_F(MsgBoxTest, OperationsAskTheModalService) {
    // While this object exists it answers in place of a real box, so no form or runner is needed.
    ScriptedModal modal;
    modal.Expect(ModalKind::AppMessageBox, u"Erase?", AppNo);
    MsgBoxYesNo(nullptr, u"Erase?", u"Information");
    // The scripted No must arrive in the static result, where callers of MsgBoxYesNo() can read
    // it.
    EXPECT_EQ(TForm7::GetResult(), AppNo);
    ASSERT_EQ(modal.Asked().size(), 1u);
    EXPECT_EQ(modal.Asked()[0].buttons, AppButtons::YesNo);
}

}  // namespace
}  // namespace pallix::test
