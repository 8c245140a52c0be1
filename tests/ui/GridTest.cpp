/*
 * Drives StringGrid through its public calls, its event handlers and synthesized key and mouse
 * input, and checks which cell ends up selected, what it holds and what each handler was told. The
 * handlers steer as well as listen: they receive a flag, a text or a key by reference, and what
 * they write there decides whether the grid goes on. The tests therefore record calls in local
 * lists and compare both the list and the grid's state. Cells are given as column, then row, and a
 * new grid starts with cell 1,1 selected, inside its fixed column and row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "ui/StringGrid.h"

namespace pallix {
namespace {

TEST(StringGrid, CellsAreAddressedColumnFirst) {
    StringGrid grid(nullptr, 3, 4);
    // With 3 columns and 4 rows, index 3 fits only a row, so the write to 0,3 below would miss the
    // grid if the order were swapped.
    grid.Cells[2][1] = u"Fries";
    grid.SetCell(0, 3, u"Total");
    EXPECT_EQ(grid.Cell(2, 1), u"Fries");
    EXPECT_EQ(std::u16string(grid.Cells[0][3]), u"Total");
    EXPECT_TRUE(grid.Cells[1][1] == u"");
    // A cell that was never written reads as empty text.
    EXPECT_EQ(grid.Cell(1, 2), u"");
    grid.SetRowCount(6);
    EXPECT_EQ(grid.RowCount(), 6);
    EXPECT_EQ(grid.Cell(2, 1), u"Fries") << "growing keeps the cells";
}

TEST(StringGrid, SelectionSkipsFixedCellsAndAsksOnSelectCell) {
    StringGrid grid(nullptr, 5, 25);
    // Column 0 and row 0 are fixed, so 1,1 is the first cell that can be selected.
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 1);
    std::vector<std::pair<int, int>> asked;
    // The handler is attached after construction, so the starting selection is not in the list.
    // Column 3 is the one it refuses.
    grid.OnSelectCell = [&](int col, int row, bool& canSelect) {
        asked.emplace_back(col, row);
        canSelect = col != 3;
    };
    struct Case {
        int col, row;
        bool selected;
        int expectCol, expectRow;
    };
    // The cases share one grid and run in order. A refused case expects the position left by the
    // case before it: 3,5 leaves the selection at 2,5, and so do the two fixed cells after it.
    const std::vector<Case> cases = {
        {2, 5, true, 2, 5},    // plain cell
        {3, 5, false, 2, 5},   // refused by the handler
        {0, 7, false, 2, 5},   // fixed column
        {4, 0, false, 2, 5},   // fixed row
        {4, 24, true, 4, 24},  // last cell
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grid.SelectCell(c.col, c.row), c.selected) << c.col << "," << c.row;
        EXPECT_EQ(grid.Col(), c.expectCol);
        EXPECT_EQ(grid.Row(), c.expectRow);
    }
    // Five attempts but three questions: 0,7 and 4,0 are turned down as fixed cells before the
    // handler is called.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 5}, {3, 5}, {4, 24}}));
    // Setting the row keeps the column, which is still 4 from the last case.
    grid.SetRow(10);
    EXPECT_EQ(grid.Row(), 10);
    EXPECT_EQ(grid.Col(), 4);
}

TEST(StringGrid, EditorOpensWithGetEditTextAndWritesEveryChange) {
    StringGrid grid(nullptr, 3, 3);
    grid.Cells[1][1] = u"Bacon";
    std::vector<std::u16string> changes;
    int opened = 0;
    // Called with the text the editor is about to show, which the handler may change. The counter
    // matters here: it tells opening apart from later changes.
    grid.OnGetEditText = [&](int, int, std::u16string& text) {
        ++opened;
        text += u"!";
    };
    grid.OnSetEditText = [&](int col, int row, const std::u16string& text) {
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 1);
        changes.push_back(text);
    };

    // This refused attempt must not ask for the text either, since the count checked further down
    // is 1 for both attempts together.
    grid.SetEditorMode(true);
    EXPECT_FALSE(grid.EditorMode()) << "no editor without in-place editing";

    grid.SetEditing(true);
    grid.SetEditorMode(true);
    ASSERT_TRUE(grid.EditorMode());
    // The cell is read while the editor is still open: each change goes straight to the cell and
    // to the handler, without waiting for the editor to close.
    grid.SetEditText(u"Sausage");
    EXPECT_EQ(grid.Cell(1, 1), u"Sausage");
    grid.SetEditText(u"Egg");
    EXPECT_EQ(changes, (std::vector<std::u16string>{u"Sausage", u"Egg"}));
    EXPECT_EQ(opened, 1) << "asked only when the editor opens, not at every change";

    grid.SetEditorMode(false);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Cell(1, 1), u"Egg");
}

// A read-only column is selected but takes no editor, by code, key or
// typing; typing where no editor opens moves no selection.
TEST(StringGrid, AReadOnlyColumnTakesNoEditorAndTypingMovesNothing) {
    StringGrid grid(nullptr, 3, 4);
    grid.SetFixedCols(0);
    // Rows 1 and 2 hold one name and row 3 the only one starting with M, so a search for a typed M
    // would show as a jump from row 1 to row 3.
    for (int row = 1; row < 4; ++row) grid.Cells[1][row] = row == 3 ? u"Merco" : u"Duke";
    grid.SetEditing(true);
    grid.SetColReadOnly(1, true);
    ASSERT_TRUE(grid.SelectCell(1, 1));
    grid.SetEditorMode(true);
    EXPECT_FALSE(grid.EditorMode());
    for (const uint16_t key : {uint16_t{'M'}, uint16_t{VK_SPACE}}) {
        grid.SendKeyDown(key);
        EXPECT_FALSE(grid.EditorMode()) << key;
        EXPECT_EQ(grid.Row(), 1) << key;
    }
    EXPECT_EQ(grid.Cell(1, 1), u"Duke");
    // The read-only mark belongs to column 1 alone, so the same steps in column 2 open an editor.
    ASSERT_TRUE(grid.SelectCell(2, 1));
    grid.SetEditorMode(true);
    EXPECT_TRUE(grid.EditorMode()) << "the other columns edit as before";
    grid.SetEditorMode(false);
    // Lifting the mark is enough to make the column editable again. The selection has to go back
    // first, because the editor opens at the selected cell.
    grid.SetColReadOnly(1, false);
    ASSERT_TRUE(grid.SelectCell(1, 1));
    grid.SetEditorMode(true);
    EXPECT_TRUE(grid.EditorMode());

    StringGrid view(nullptr, 3, 4);  // no in-place editing at all
    view.Cells[1][3] = u"Merco";
    ASSERT_TRUE(view.SelectCell(1, 1));
    view.SendKeyDown('M');
    EXPECT_EQ(view.Row(), 1) << "no search for the typed text";
}

// Keys typed into an open editor, as the keyboard sends them there.
void TypeIntoEditor(StringGrid& grid, int qtKey, const QString& text = {}) {
    // The line edit is looked up below the grid's widget, so an editor must be open before this is
    // called. A failed assertion here leaves this helper only; the calling test runs on.
    auto* editor = grid.Widget()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QKeyEvent event(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    // sendEvent delivers at once, so the key handler has run by the time this helper returns.
    QCoreApplication::sendEvent(editor, &event);
}

TEST(StringGrid, KeysThatEndAnEditReachTheHandlerFromTheEditorOnce) {
    StringGrid grid(nullptr, 3, 5);
    grid.SetEditing(true);
    std::vector<uint16_t> keys;
    bool swallow = true;
    // Writing 0 to the key swallows it. For Esc the handler also puts its own text in the cell
    // while the editor is open, which the grid must not overwrite with the typed text.
    grid.OnKeyDown = [&](uint16_t& key, unsigned) {
        keys.push_back(key);
        if (swallow && key == VK_ESCAPE) {
            key = 0;
            grid.SetCell(grid.Col(), grid.Row(), u"before");
        }
        if (key == VK_DOWN) key = 0;
    };
    grid.SetEditorMode(true);
    ASSERT_TRUE(grid.EditorMode());
    grid.SetEditText(u"typed");
    TypeIntoEditor(grid, Qt::Key_Escape);
    EXPECT_EQ(keys, (std::vector<uint16_t>{VK_ESCAPE}));
    EXPECT_EQ(grid.Cell(1, 1), u"before") << "the handler's own undo is kept";
    EXPECT_TRUE(grid.EditorMode()) << "swallowed: the editor is the handler's business";
    TypeIntoEditor(grid, Qt::Key_Down);  // not one of the delegate's: the editor's watcher has it
    EXPECT_EQ(keys, (std::vector<uint16_t>{VK_ESCAPE, VK_DOWN}));
    EXPECT_TRUE(grid.EditorMode());

    // A key the handler leaves gets the delegate's treatment: Esc closes the editor.
    swallow = false;
    keys.clear();
    TypeIntoEditor(grid, Qt::Key_Escape);
    // Runs whatever the key press left queued before the state is read. It also gives a second
    // report of the same key the chance to show up in the list.
    QCoreApplication::processEvents();
    EXPECT_EQ(keys, (std::vector<uint16_t>{VK_ESCAPE}));
    EXPECT_FALSE(grid.EditorMode());
}

TEST(StringGrid, KeysReachKeyHandlersBeforeTheGrid) {
    StringGrid grid(nullptr, 3, 5);
    std::vector<uint16_t> keys;
    grid.OnKeyDown = [&](uint16_t& key, unsigned) {
        keys.push_back(key);
        if (key == VK_DOWN) key = 0;  // swallowed: the selection stays
    };
    // F3 is recorded and passed on, Down is recorded and set to 0. The row staying at 1 shows that
    // the grid acts on the key only after the handler has seen it.
    grid.SendKeyDown(VK_F3);
    grid.SendKeyDown(VK_DOWN);
    EXPECT_EQ(keys, (std::vector<uint16_t>{VK_F3, VK_DOWN}));
    EXPECT_EQ(grid.Row(), 1);
}

}  // namespace
}  // namespace pallix

namespace pallix {
namespace {

// Mouse events as the grid reports them, in the order they came.
struct MouseLog {
    std::vector<std::string> events;
    // The handlers keep the address of this log and of the grid, so both must be alive whenever
    // the grid raises an event.
    void Watch(StringGrid& grid) {
        grid.OnSelectCell = [this](int col, int row, bool& canSelect) {
            events.push_back("select " + std::to_string(col) + "," + std::to_string(row));
            canSelect = col != 3;
        };
        // Logs the selection as it is at the moment of the press, which shows whether selecting
        // came first. Button 1 is Qt's left button.
        grid.OnMouseDown = [this, &grid](Qt::MouseButton button, int x, int y) {
            events.push_back("down " + std::to_string(static_cast<int>(button)) + " at " +
                             std::to_string(grid.Col()) + "," + std::to_string(grid.Row()) + " " +
                             std::to_string(x) + "," + std::to_string(y));
        };
        grid.OnClick = [this] { events.push_back("click"); };
        grid.OnDblClick = [this, &grid] {
            events.push_back("dblclick " + std::to_string(grid.Col()) + "," + std::to_string(grid.Row()));
        };
    }
};

TEST(StringGridMouse, ClickSelectsThenReportsTheCellCentre) {
    StringGrid grid(nullptr, 5, 25);
    grid.SetDefaultColWidth(40);
    grid.SetDefaultRowHeight(15);
    MouseLog log;
    log.Watch(grid);
    grid.ClickCell(2, 6);
    // The centre is half the cell size in whole pixels: 40 / 2 = 20 across and 15 / 2 = 7 down.
    const int x = grid.CellLeft(2) + 20;
    const int y = grid.CellTop(6) + 7;
    // Neighbouring cells lie exactly one default size apart, so nothing is added between them for
    // grid lines.
    EXPECT_EQ(grid.CellLeft(2) - grid.CellLeft(1), 40);
    EXPECT_EQ(grid.CellTop(6) - grid.CellTop(5), 15);
    EXPECT_EQ(log.events, (std::vector<std::string>{
                              "select 2,6", "down 1 at 2,6 " + std::to_string(x) + "," + std::to_string(y),
                              "click"}));

    log.events.clear();
    grid.ClickCell(3, 8);  // refused: the selection stays, the press is still reported
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 6);
    // Two events instead of three: no click is reported when the selection was refused.
    ASSERT_EQ(log.events.size(), 2U);
    EXPECT_EQ(log.events[0], "select 3,8");
    // The first 13 characters end after the selected cell; the pixel position behind them is not
    // compared.
    EXPECT_EQ(log.events[1].substr(0, 13), "down 1 at 2,6");
}

TEST(StringGridMouse, DoubleClickFollowsTheSelectingPress) {
    StringGrid grid(nullptr, 6, 25);
    MouseLog log;
    log.Watch(grid);
    grid.DoubleClickCell(0 + 4, 12);
    // Only the first and last events and the single double click are fixed; what is reported
    // between them is left open.
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.front(), "select 4,12");
    EXPECT_EQ(log.events.back(), "dblclick 4,12");
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), std::string("dblclick 4,12")), 1);
}

TEST(StringGridMouse, WheelGoesToTheHandlerWhichMayStopTheScrolling) {
    StringGrid grid(nullptr, 3, 200);
    // 200 rows cannot fit in a height of 150, so there is something to scroll.
    grid.SetBounds(0, 0, 200, 150);
    grid.Show();  // scroll ranges are laid out for a shown grid
    QCoreApplication::processEvents();
    std::vector<int> deltas;
    bool stop = true;
    grid.OnMouseWheel = [&](int delta, bool& handled) {
        deltas.push_back(delta);
        handled = stop;
    };
    // The top of a cell moves with the scrolling, so the position of row 10 measures how far the
    // grid has scrolled.
    const int top = grid.CellTop(10);
    grid.Wheel(-120);
    EXPECT_EQ(grid.CellTop(10), top) << "handled: no scrolling";
    stop = false;
    grid.Wheel(-120);
    EXPECT_LT(grid.CellTop(10), top) << "not handled: the grid scrolls down";
    // Up by 240 is twice the 120 scrolled down, yet row 10 ends where it began: scrolling stops at
    // the first row.
    grid.Wheel(240);
    EXPECT_EQ(deltas, (std::vector<int>{-120, -120, 240}));
    EXPECT_EQ(grid.CellTop(10), top) << "scrolled back up";
}

}  // namespace
}  // namespace pallix
