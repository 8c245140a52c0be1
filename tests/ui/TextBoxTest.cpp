// The centred text box, tab stops, and the digit-only edit with its double click.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextEdit>

#include "ui/Controls.h"
#include "ui/TextBox.h"

namespace pallix {
namespace {

// Drives the two controls through their own interface and checks the Qt widget underneath, which
// Widget() gives and a cast turns into its concrete class. Mouse input is an event built by hand
// and passed to QApplication::sendEvent, which delivers it before returning, so the counters can
// be read on the next line.
TEST(TextBox, CentredLinesColourAndClick) {
    TextBox box(nullptr);
    EXPECT_TRUE(box.Lines().empty());
    box.SetLines({u"-none-", u" ", u"0    0"});
    EXPECT_EQ(box.Lines(), (std::vector<std::u16string>{u"-none-", u" ", u"0    0"}));
    auto* edit = static_cast<QTextEdit*>(box.Widget());
    EXPECT_TRUE(edit->isReadOnly());
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    box.SetTextColor(Qt::red);
    EXPECT_EQ(box.TextColor(), QColor(Qt::red));
    EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));

    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A QTextEdit is a scroll area that receives mouse events through its viewport, so the press
    // is sent there and not to the edit itself.
    QApplication::sendEvent(edit->viewport(), &press);
    EXPECT_EQ(clicks, 1);
    box.Clear();
    EXPECT_TRUE(box.Lines().empty());
}

TEST(TextBox, TabStopOnAndOff) {
    TextBox box(nullptr);
    EXPECT_TRUE(box.TabStop());
    box.SetTabStop(false);
    EXPECT_FALSE(box.TabStop());
    // Without the tab stop the box still takes focus by mouse; only the Tab key passes it by.
    EXPECT_EQ(box.Widget()->focusPolicy(), Qt::ClickFocus);
    box.SetTabStop(true);
    EXPECT_TRUE(box.TabStop());
}

TEST(Edit, DigitsOnlyAndDoubleClick) {
    Edit edit(nullptr);
    edit.SetDigitsOnly(true);
    edit.SetMaxLength(3);
    auto* line = static_cast<QLineEdit*>(edit.Widget());
    line->insert(QStringLiteral("1a2"));
    EXPECT_EQ(edit.Text(), u"");  // refused as a whole
    // Digits alone pass the filter and are then cut to the maximum length: of four, the first
    // three stay.
    line->insert(QStringLiteral("1234"));
    EXPECT_EQ(edit.Text(), u"123");
    int doubles = 0;
    edit.OnDblClick = [&] { ++doubles; };
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(line, &dbl);
    EXPECT_EQ(doubles, 1);
    edit.SetDigitsOnly(false);
    edit.SetText(u"x");
    EXPECT_EQ(edit.Text(), u"x");
}

}  // namespace
}  // namespace pallix
