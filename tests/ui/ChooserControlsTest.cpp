// What the choosing pages need of the controls: tab stops and their order,
// a combo box entry chosen apart from typed text, a press on a form outside
// its controls, the list entry under the mouse, and check boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include "ui/Controls.h"
#include "ui/Form.h"

namespace pallix {
namespace {

TEST(TabStops, OffKeepsClickFocusAndTheOrderIsSet) {
    Form form;
    Edit a(form), b(form), c(form);
    EXPECT_TRUE(a.TabStop());
    b.SetTabStop(false);
    EXPECT_FALSE(b.TabStop());
    // Only reaching the control by Tab is switched off; a mouse click must still give it the
    // focus.
    EXPECT_EQ(b.Widget()->focusPolicy(), Qt::ClickFocus);
    b.SetTabStop(true);
    EXPECT_TRUE(b.TabStop());
    // The order differs from the one the edits were made in (a, b, c), so the default order cannot
    // pass the checks below.
    Control::SetTabOrder({&c, &a, &b});
    // The next control that Tab reaches after each.
    auto next = [](const Control& from) {
        // Qt's focus chain is a ring of all the window's widgets, also those that take no Tab, so
        // the walk skips these and stops if it comes back to its start.
        QWidget* w = from.Widget()->nextInFocusChain();
        while (w != from.Widget() && (w->focusPolicy() & Qt::TabFocus) == 0) w = w->nextInFocusChain();
        return w;
    };
    EXPECT_EQ(next(c), a.Widget());
    EXPECT_EQ(next(a), b.Widget());
}

TEST(ComboBox, ChosenEntryIsToldApartFromTypedText) {
    Form form;
    ComboBox box(form, ComboStyle::DropDown);
    box.SetItems({u"5:00am", u"5:30am", u"6:00am"});
    int selected = 0, changed = 0;
    box.OnSelect = [&] { ++selected; };
    box.OnChange = [&] { ++changed; };
    box.Choose(2);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(box.Text(), u"6:00am");
    // Typing into the box is a change, not a choice.
    QLineEdit* line = static_cast<QComboBox*>(box.Widget())->lineEdit();
    // QComboBox has a line edit only when it is editable, so this also checks that the DropDown
    // style allows typing.
    ASSERT_NE(line, nullptr);
    line->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, u"7"_qs);
    QCoreApplication::sendEvent(line, &key);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(changed, 2);
    box.SetText(u"4:00pm");  // code runs neither
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(changed, 2);
    // Valid entries are 0 to 2; an index past them is ignored and runs no handler.
    box.Choose(7);  // no such entry
    EXPECT_EQ(selected, 1);
}

TEST(Form, PressOutsideTheControlsIsAFormClick) {
    Form form;
    form.SetClientSize(300, 200);
    Button button(form, u"OK");
    button.SetBounds(10, 10, 80, 30);
    int clicks = 0;
    form.OnClick = [&] { ++clicks; };
    // The button covers x 10 to 90 and y 10 to 40, so this point lies on the bare form.
    form.ClickAt(200, 150);
    EXPECT_EQ(clicks, 1);
    // The position is local to the button, and both halves of the click go straight to it; the
    // form's count must stay at 1.
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, button.Widget()->mapToGlobal(QPoint(5, 5)).toPointF(),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button.Widget(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button.Widget()->mapToGlobal(QPoint(5, 5)).toPointF(),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button.Widget(), &release);
    EXPECT_EQ(clicks, 1) << "a press on a control is the control's";
}

TEST(ListBox, EntryUnderTheMouse) {
    Form form;
    form.SetClientSize(300, 300);
    ListBox list(form);
    list.SetBounds(10, 10, 120, 200);
    list.SetItems({u"Ann", u"Bob", u"Carl", u"Dora"});
    form.Show();
    // Neither an index nor the -1 of ItemAtPos, so a handler that was not run cannot pass for a
    // result.
    int pressedOn = -2;
    list.OnMouseDown = [&](int button, unsigned, int x, int y) {
        EXPECT_EQ(button, 0);
        pressedOn = list.ItemAtPos(x, y);
    };
    // The handler gets coordinates within the list, and ItemAtPos must turn them back into the
    // entry that was pressed.
    list.PressItem(2);
    EXPECT_EQ(pressedOn, 2);
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_EQ(list.ItemAtPos(5, 190), -1) << "below the last entry";
    // With four entries there is no entry 9: the handler does not run and the earlier 2 stays.
    list.PressItem(9);
    EXPECT_EQ(pressedOn, 2);
}

TEST(CheckBox, ChangesFromCodeAndClicksRunTheHandler) {
    Form form;
    CheckBox box(form, u"Closed");
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    box.SetChecked(false);
    EXPECT_EQ(clicks, 0) << "no change, no handler";
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(box.Checked());
    // A click turns the checked box off again and counts once more; on the disabled box further
    // down it does neither.
    box.Click();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(box.Checked());
    box.SetEnabled(false);
    box.Click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(box.Caption(), u"Closed");
}

}  // namespace
}  // namespace pallix
