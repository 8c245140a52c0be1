/*
 * Checks the status bar, the report list and the radio button on a bare form that is never shown.
 * The tests concentrate on the edges: positions outside the existing panes or rows are tolerated,
 * reading as empty text and ignoring writes.
 */
#include <gtest/gtest.h>

#include "ui/Form.h"
#include "ui/RadioButton.h"
#include "ui/ReportList.h"
#include "ui/StatusBar.h"

namespace pallix {
namespace {

TEST(StatusBar, MessagePaneAndIndicators)
{
    Form form;
    StatusBar bar(form, {u"CAP", u"NUM", u"SCRL"});
    // The message pane comes in addition to the three indicators and takes index 0, so NUM, the
    // second indicator, is pane 2.
    EXPECT_EQ(bar.PaneCount(), 4);
    EXPECT_EQ(bar.PaneText(0), u"");
    EXPECT_EQ(bar.PaneText(2), u"NUM");
    bar.SetPaneText(0, u"Ready");
    EXPECT_EQ(bar.PaneText(0), u"Ready");
    bar.SetPaneText(9, u"ignored");
    EXPECT_EQ(bar.PaneText(9), u"");
    bar.DockBottom(400, 300);
    // The bar's lower edge meets the given height of 300, and it takes the full width of 400.
    EXPECT_EQ(bar.Top(), 300 - StatusBar::kHeight);
    EXPECT_EQ(bar.Width(), 400);
}

TEST(ReportList, RowsAndCells)
{
    Form form;
    ReportList list(form);
    EXPECT_EQ(list.InsertColumn(u"Time", Alignment::Right, 70), 0);
    EXPECT_EQ(list.InsertColumn(u"Errors", Alignment::Left, 30), 1);
    list.SetHeaderVisible(false);
    list.SetGridLines(true);
    list.SetFullRowSelect(true);
    EXPECT_EQ(list.InsertItem(0, u"Open-10:30"), 0);
    // With one row present, position 5 becomes row 1. The returned index is the one to use
    // afterwards, as the next call does.
    EXPECT_EQ(list.InsertItem(5, u"Total"), 1) << "past the end: appended";
    list.SetItemText(1, 1, u"3");
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.ItemText(0, 0), u"Open-10:30");
    EXPECT_EQ(list.ItemText(1, 1), u"3");
    EXPECT_EQ(list.ItemText(7, 0), u"");
    list.SetItemText(7, 0, u"nowhere");
    // Clearing removes the rows only; both columns stay.
    list.DeleteAllItems();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(list.ColumnCount(), 2);
}

TEST(RadioButton, OneOfAGroup)
{
    Form form;
    RadioButton a(form, u"Com1");
    RadioButton b(form, u"Com2");
    a.SetChecked(true);
    // Sharing a form is enough to make the buttons a group, so checking one clears the other.
    b.SetChecked(true);
    EXPECT_FALSE(a.Checked());
    EXPECT_TRUE(b.Checked());
    b.SetChecked(false);
    EXPECT_FALSE(b.Checked()) << "none checked";
    EXPECT_EQ(a.Caption(), u"Com1");
}

}  // namespace
}  // namespace pallix
