/*
 * Sets up controls through their wrapper methods, then checks what the wrapper reports back or the
 * state of the Qt widget under it, reached by casting Widget(). Where only the drawing can tell,
 * as for the side a cell's text starts from, the form is shown, its events are processed and the
 * grabbed picture is measured with InkSpan. Handlers count their calls or write to a log, so a
 * test can tell which changes run them and in what order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "ui/Controls.h"
#include "ui/StringGrid.h"
#include "ui/TextFit.h"
#include "ui/Timer.h"

namespace pallix {
namespace {

// The left and right ends of what is drawn in `area` of a picture (the
// dark letters on a light ground); -1, -1 when nothing is.
std::pair<int, int> InkSpan(const QImage& image, const QRect& area) {
    // Columns are scanned from left to right, so the first dark one sets the left end and each
    // later one moves the right end. Ink in columns 40 to 95 gives {40, 95}.
    int left = -1;
    int right = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                if (left < 0) left = x;
                right = x;
                // One dark pixel is enough for a column; the scan goes on with the next one.
                break;
            }
    return {left, right};
}

// A Hebrew text reads from the right in every control that shows it: its
// line starts at the right edge, the Latin word within it ("DP2") in its
// place at the line's end on the left; a Latin text stays on the left. The
// controls themselves keep their places.
TEST(TextControls, RightToLeftTextsReadFromTheRight) {
    const std::u16string hebrew = u"\u05d4\u05ea\u05d7\u05dc\u05d4 \u05dc-DP2";  // "start of DP2"
    const std::u16string latin = u"MAX/PAN.";
    QWidget form;
    form.resize(640, 480);
    // A label reads a Hebrew text from the right also when it begins with a
    // Latin word; its caption is the text as given.
    const std::u16string local = u"Kitchen Pallix \u05de\u05e7\u05d5\u05de\u05d9";
    Label label(&form, local);
    // QString::isRightToLeft goes by the first strongly directed character, here the K of
    // "Kitchen". The widget's text must therefore differ from the caption, while Caption() still
    // returns the text as it was given.
    EXPECT_TRUE(static_cast<QLabel*>(label.Widget())->text().isRightToLeft());
    EXPECT_EQ(label.Caption(), local);
    // Going to Latin and back shows that the direction follows the present caption and does not
    // stick from an earlier one.
    label.SetCaption(latin);
    EXPECT_FALSE(static_cast<QLabel*>(label.Widget())->text().isRightToLeft());
    label.SetCaption(local);
    EXPECT_TRUE(static_cast<QLabel*>(label.Widget())->text().isRightToLeft());
    EXPECT_EQ(label.Caption(), local);
    Button button(&form, hebrew);
    EXPECT_EQ(button.Widget()->layoutDirection(), Qt::RightToLeft);

    // The help box: each Hebrew step from the right, whatever it begins with.
    Memo memo(&form);
    memo.SetBounds(0, 0, 400, 200);
    memo.SetLines({u" 4. MIN/PAN \u05de\u05e9\u05de\u05e9", u" 1. Click Recall."});
    auto* text = static_cast<QTextEdit*>(memo.Widget());
    const QTextBlock first = text->document()->begin();
    // The direction belongs to each block, not to the whole box: the first line has Hebrew in it
    // and the second has none.
    EXPECT_EQ(first.textDirection(), Qt::RightToLeft);
    EXPECT_EQ(first.next().textDirection(), Qt::LeftToRight);
    EXPECT_EQ(memo.Lines(), (std::vector<std::u16string>{u" 4. MIN/PAN \u05de\u05e9\u05de\u05e9", u" 1. Click Recall."}));

    // A grid's cell and a list's entry: the Hebrew one drawn at the right end
    // of its place, the Latin word after the Hebrew ones (left of them).
    StringGrid grid(&form, 2, 1);
    grid.SetBounds(0, 220, 420, 40);
    grid.SetColWidth(0, 200);
    grid.SetColWidth(1, 200);
    grid.SetCell(0, 0, hebrew);
    // SetCell takes the column first, while the Qt model's index() below takes the row first; both
    // mean the second cell of the only row.
    grid.SetCell(1, 0, latin);
    ListBox list(&form);
    list.SetBounds(0, 270, 300, 120);
    list.AddItem(hebrew);
    list.AddItem(latin);
    // The widgets must be shown and their events processed before the grabs below, so that the
    // item rectangles and the pictures come from a finished layout.
    form.show();
    QApplication::processEvents();
    auto* view = static_cast<QTableWidget*>(grid.Widget());
    const QImage cells = view->viewport()->grab().toImage();
    const QRect hebrewCell = view->visualRect(view->model()->index(0, 0));
    const QRect latinCell = view->visualRect(view->model()->index(0, 1));
    // One pixel is taken off each side so that the grid lines are not counted as ink.
    const auto [hebrewLeft, hebrewRight] = InkSpan(cells, hebrewCell.adjusted(1, 1, -1, -1));
    const auto [latinLeft, latinRight] = InkSpan(cells, latinCell.adjusted(1, 1, -1, -1));
    // InkSpan gives -1 for an empty area, which would make the comparisons of the margins below
    // meaningless.
    ASSERT_GE(hebrewLeft, 0);
    ASSERT_GE(latinLeft, 0);
    // Compares the empty margins on both sides: in a cell from 0 to 199 with ink from 120 to 190,
    // the left margin of 120 exceeds the right one of 9.
    EXPECT_GT(hebrewLeft - hebrewCell.left(), hebrewCell.right() - hebrewRight) << "ends at the cell's right";
    EXPECT_LT(latinLeft - latinCell.left(), latinCell.right() - latinRight) << "starts at the cell's left";
    auto* entries = static_cast<QListWidget*>(list.Widget());
    const QImage shown = entries->viewport()->grab().toImage();
    const QRect hebrewEntry = entries->visualItemRect(entries->item(0));
    const QRect latinEntry = entries->visualItemRect(entries->item(1));
    const auto [entryLeft, entryRight] = InkSpan(shown, hebrewEntry);
    const auto [otherLeft, otherRight] = InkSpan(shown, latinEntry);
    EXPECT_GT(entryLeft - hebrewEntry.left(), hebrewEntry.right() - entryRight);
    EXPECT_LT(otherLeft - latinEntry.left(), latinEntry.right() - otherRight);

    // The help box's lines as drawn: the Hebrew step ends at the right edge,
    // the Latin one starts at the left.
    const QImage steps = text->viewport()->grab().toImage();
    // The caret at the block's start gives the line's top and height; the area takes the full
    // width, as the side on which the text lies is what is being measured. It is clipped to the
    // picture because InkSpan reads pixels without checking bounds.
    const auto lineArea = [&](const QTextBlock& block) {
        const QRect caret = text->cursorRect(QTextCursor(block));
        return QRect(0, caret.top(), steps.width(), caret.height()) & steps.rect();
    };
    const QRect hebrewLine = lineArea(first);
    const QRect latinLine = lineArea(first.next());
    const auto [stepLeft, stepRight] = InkSpan(steps, hebrewLine);
    const auto [latinStepLeft, latinStepRight] = InkSpan(steps, latinLine);
    ASSERT_GE(stepLeft, 0);
    ASSERT_GE(latinStepLeft, 0);
    EXPECT_GT(stepLeft - hebrewLine.left(), hebrewLine.right() - stepRight) << "ends at the box's right";
    EXPECT_LT(latinStepLeft - latinLine.left(), latinLine.right() - latinStepRight) << "starts at the box's left";
}

TEST(TabControl, ChangingMayRefuseAndCodeRunsNoHandler) {
    TabControl tabs(nullptr);
    tabs.SetTabs({u"Manager's Schedule", u"New Product Mix and Sales", u"Half Hour Sales"});
    EXPECT_EQ(tabs.TabIndex(), 0);
    std::string log;
    bool allow = true;
    // TabIndex() still gives the old tab while OnChanging runs and the new one once OnChange runs,
    // which the numbers in the log show.
    tabs.OnChanging = [&](bool& allowChange) {
        log += "changing" + std::to_string(tabs.TabIndex()) + ";";
        allowChange = allow;
    };
    tabs.OnChange = [&] { log += "change" + std::to_string(tabs.TabIndex()) + ";"; };

    EXPECT_TRUE(tabs.SelectTab(2));
    allow = false;
    EXPECT_FALSE(tabs.SelectTab(1));
    EXPECT_EQ(tabs.TabIndex(), 2);
    EXPECT_FALSE(tabs.SelectTab(2)) << "the shown tab is no change";
    tabs.SetTabIndex(1);
    EXPECT_EQ(tabs.TabIndex(), 1);
    // The move from 0 to 2 logs both handlers and the refused move to 1 only "changing2".
    // Selecting the shown tab and calling SetTabIndex log nothing.
    EXPECT_EQ(log, "changing0;change2;changing2;");

    tabs.SetTabs({u"A", u"B", u"C"});
    EXPECT_EQ(tabs.Tabs(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(tabs.TabIndex(), 1) << "new captions keep the index";
}

TEST(TabControl, CaptionsTooWideForTheWindowTakeASmallerType) {
    QWidget window;
    window.resize(420, 100);
    TabControl tabs(&window);
    // The underline is there to show later that fitting the captions alters the size and leaves
    // the rest of the font alone.
    tabs.SetFont({.name = {}, .points = 10, .pixels = 0, .bold = false, .italic = false, .underline = true});
    tabs.SetTabs({u"A", u"B"});
    const double chosen = tabs.Widget()->font().pointSizeF();
    EXPECT_EQ(chosen, 10.0) << "captions that fit keep the form's type";

    tabs.SetTabs({u"Manager's Schedule", u"New Product Mix and Sales", u"Half Hour Sales", u"Product Mix"});
    EXPECT_LT(tabs.Widget()->font().pointSizeF(), chosen);
    EXPECT_LE(tabs.Widget()->sizeHint().width(), 420);
    EXPECT_TRUE(tabs.Widget()->font().underline()) << "only the size changes";

    // The size must be worked out from the font that was set, not from the reduced one, or the
    // type could never grow back.
    tabs.SetTabs({u"A", u"B"});
    EXPECT_EQ(tabs.Widget()->font().pointSizeF(), chosen) << "short captions get the form's type back";
}

// Thai captions carry marks above and below their letters: in the form's
// type they stand higher than the strip, and take a smaller one.
TEST(TabControl, CaptionsHigherThanTheStripTakeASmallerType) {
    QWidget window;
    window.resize(792, 100);
    TabControl tabs(&window);
    tabs.SetBounds(0, 0, 784, 20);
    tabs.SetFont({.name = {}, .points = 10, .pixels = 0, .bold = false, .italic = false, .underline = true});
    const std::u16string thai = u"\u0E01\u0E32\u0E23\u0E02\u0E32\u0E22\u0E04\u0E23\u0E36\u0E48\u0E07\u0E0A\u0E31\u0E48\u0E27\u0E42\u0E21\u0E07";
    // Guards the test itself: if the Thai text already fitted at 10 points, there would be nothing
    // to shrink and the checks below would prove nothing.
    ASSERT_GT(TextSize(tabs.Widget()->font(), thai).height(), 18) << "the fonts give Thai no taller lines here";
    tabs.SetTabs({u"A", thai});
    EXPECT_LT(tabs.Widget()->font().pointSizeF(), 10.0);
    EXPECT_LE(TextSize(tabs.Widget()->font(), thai).height(), 18);
}

TEST(ProgressBar, PositionStaysWithinRangeAndStepsWrap) {
    ProgressBar bar(nullptr);
    bar.SetMax(10);
    bar.Step = 4;
    struct Case {
        int action;  // 0: set position, 1: StepIt
        int value;
        int expect;
    };
    // The cases build on each other. 20 is held to the maximum of 10 and -3 to 0; from there the
    // steps of 4 give 4 and 8, and the next, 12, goes past 10 and wraps to 2.
    const std::vector<Case> cases = {{0, 5, 5}, {0, 20, 10}, {0, -3, 0}, {1, 0, 4}, {1, 0, 8}, {1, 0, 2}};
    for (const auto& c : cases) {
        if (c.action == 0)
            bar.SetPosition(c.value);
        else
            bar.StepIt();
        EXPECT_EQ(bar.Position(), c.expect);
    }
}

TEST(Timer, FiredByHandOnlyWhileEnabled) {
    // Ticks now come from Fire(), so the counts below do not depend on real time.
    Timer::SetDrivenByHand(true);
    Timer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetInterval(100);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_TRUE(timer.Fire());
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Fire());
    timer.SetEnabled(true);
    // A handler may switch off its own timer while it runs: that Fire() still counts as done, and
    // the next one is refused.
    timer.OnTimer = [&] { timer.SetEnabled(false); ++ticks; };  // a one-shot state
    EXPECT_TRUE(timer.Fire());
    EXPECT_FALSE(timer.Fire());
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(timer.Interval(), 100);
}

TEST(TextControls, TextInAndOutAsWideText) {
    Edit edit(nullptr);
    int changes = 0;
    edit.OnChange = [&] { ++changes; };
    // Setting an edit's text from code runs OnChange, unlike SetText on a ComboBox.
    edit.SetText(u"Café Ω");
    EXPECT_EQ(edit.Text(), u"Café Ω");
    EXPECT_EQ(changes, 1);

    Memo memo(nullptr);
    memo.AddLine(u"1. Recall a forecast");
    memo.AddLine(u"2. Review the sales");
    EXPECT_EQ(memo.Lines(), (std::vector<std::u16string>{u"1. Recall a forecast", u"2. Review the sales"}));
    memo.Clear();
    // An empty Qt text document still holds one block, but a cleared memo must report no lines.
    EXPECT_EQ(memo.LineCount(), 0);

    Label label(nullptr, u"Update Status Bar");
    label.SetCaption(u"KP");
    EXPECT_EQ(label.Caption(), u"KP");
    Button button(nullptr, u"Done");
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    button.Click();
    button.SetEnabled(false);
    button.Click();
    EXPECT_EQ(clicks, 1);
}

TEST(ListControls, ItemsSelectionAndChecks) {
    ListBox list(nullptr);
    list.SetItems({u"Bacon", u"Egg"});
    list.InsertItem(1, u"Cheese");
    list.AddItem(u"Onion");
    list.DeleteItem(0);
    // Bacon, Egg becomes Bacon, Cheese, Egg, then gets Onion at the end, and loses its first
    // entry. None of these steps selects anything.
    EXPECT_EQ(list.Items(), (std::vector<std::u16string>{u"Cheese", u"Egg", u"Onion"}));
    EXPECT_EQ(list.ItemIndex(), -1);
    list.SetItemIndex(2);
    EXPECT_EQ(list.ItemIndex(), 2);
    list.SetMultiSelect(true);
    list.SetSelected(0, true);
    EXPECT_TRUE(list.Selected(0));
    EXPECT_FALSE(list.Selected(1));

    CheckListBox checks(nullptr);
    checks.SetItems({u"Mon", u"Tue"});
    std::vector<int> clicked;
    checks.OnClickCheck = [&](int index) { clicked.push_back(index); };
    checks.SetChecked(1, true);
    EXPECT_TRUE(checks.Checked(1));
    EXPECT_FALSE(checks.Checked(0));
    EXPECT_TRUE(clicked.empty()) << "only the user's clicks are reported";

    ComboBox combo(nullptr);
    combo.SetItems({u"Duke/PC PHU", u"Duke IRHS", u"Merco"});
    combo.SetItemIndex(2);
    EXPECT_EQ(combo.Text(), u"Merco");
    // A text equal to an entry's also makes that entry the current one, here index 1.
    combo.SetText(u"Duke IRHS");
    EXPECT_EQ(combo.ItemIndex(), 1);
}

TEST(Button, WordWrapDrawsTheCaptionOnSeveralLinesAndKeepsIt) {
    // The runs of spaces are deliberate: the caption must come back with them unchanged, wrapped
    // or not.
    const std::u16string caption = u"     Send Forecast to        Kitchen Pallix A";
    Button button(nullptr, caption);
    button.SetBounds(0, 0, 166, 66);
    auto* push = qobject_cast<QPushButton*>(button.Widget());
    ASSERT_NE(push, nullptr);
    EXPECT_FALSE(button.WordWrap());
    EXPECT_EQ(push->text(), QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));

    button.SetWordWrap(true);
    EXPECT_TRUE(button.WordWrap());
    EXPECT_EQ(button.Caption(), caption);
    EXPECT_TRUE(push->text().isEmpty()) << "the button draws no caption of its own";
    // While wrapping is on, a child label draws the caption in place of the push button.
    const auto* face = push->findChild<QLabel*>();
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->wordWrap());
    EXPECT_EQ(face->text().toStdU16String(), caption);
    EXPECT_LE(face->geometry().right(), 166);
    const int oneLine = face->fontMetrics().height();
    EXPECT_GT(face->heightForWidth(face->width()), oneLine) << "the caption takes more than one line";

    // In a button's caption "&F" marks an access key and "&&" stands for a plain "&". Caption()
    // keeps the markers, while the label gets the text with them resolved.
    button.SetCaption(u"Create &Forecast && Send");
    EXPECT_EQ(button.Caption(), u"Create &Forecast && Send");
    EXPECT_EQ(button.ShownText(), u"Create Forecast & Send");
    EXPECT_EQ(face->text().toStdU16String(), u"Create Forecast & Send");

    // The caption set while wrapped must reach the push button, markers included. The label is
    // hidden, not deleted, so the pointer can still be used.
    button.SetWordWrap(false);
    EXPECT_EQ(push->text().toStdU16String(), u"Create &Forecast && Send");
    EXPECT_TRUE(face->isHidden());
}

TEST(Button, WrappedCaptionIsGreyedWithTheButton) {
    Button button(nullptr, u"Print GVTS Forms");
    button.SetFontColor(QColor(255, 0, 0));
    button.SetWordWrap(true);
    button.SetEnabled(false);
    const auto* face = button.Widget()->findChild<QLabel*>();
    ASSERT_NE(face, nullptr);
    // A Qt palette holds separate colours for each state. The chosen red belongs to the active
    // state, and the disabled state needs another one or the greyed button would look as if it
    // could be pressed.
    EXPECT_EQ(face->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_NE(face->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(255, 0, 0));
}

}  // namespace
}  // namespace pallix
