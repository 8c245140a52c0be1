#include <gtest/gtest.h>

#include <vector>

#include "ui/StringGrid.h"

namespace pallix {
namespace {

TEST(StringGrid, CellsAreAddressedColumnFirst) {
    StringGrid grid(nullptr, 3, 4);
    grid.Cells[2][1] = u"Fries";
    grid.SetCell(0, 3, u"Total");
    EXPECT_EQ(grid.Cell(2, 1), u"Fries");
    EXPECT_EQ(std::u16string(grid.Cells[0][3]), u"Total");
    EXPECT_TRUE(grid.Cells[1][1] == u"");
    EXPECT_EQ(grid.Cell(1, 2), u"");
    grid.SetRowCount(6);
    EXPECT_EQ(grid.RowCount(), 6);
    EXPECT_EQ(grid.Cell(2, 1), u"Fries") << "growing keeps the cells";
}

TEST(StringGrid, SelectionSkipsFixedCellsAndAsksOnSelectCell) {
    StringGrid grid(nullptr, 5, 25);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 1);
    std::vector<std::pair<int, int>> asked;
    grid.OnSelectCell = [&](int col, int row, bool& canSelect) {
        asked.emplace_back(col, row);
        canSelect = col != 3;
    };
    struct Case {
        int col, row;
        bool selected;
        int expectCol, expectRow;
    };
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
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 5}, {3, 5}, {4, 24}}));
    grid.SetRow(10);
    EXPECT_EQ(grid.Row(), 10);
    EXPECT_EQ(grid.Col(), 4);
}

TEST(StringGrid, EditorOpensWithGetEditTextAndWritesEveryChange) {
    StringGrid grid(nullptr, 3, 3);
    grid.Cells[1][1] = u"Bacon";
    std::vector<std::u16string> changes;
    grid.OnGetEditText = [](int, int, std::u16string& text) { text += u"!"; };
    grid.OnSetEditText = [&](int col, int row, const std::u16string& text) {
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 1);
        changes.push_back(text);
    };

    grid.SetEditorMode(true);
    EXPECT_FALSE(grid.EditorMode()) << "no editor without in-place editing";

    grid.SetEditing(true);
    grid.SetEditorMode(true);
    ASSERT_TRUE(grid.EditorMode());
    grid.SetEditText(u"Sausage");
    EXPECT_EQ(grid.Cell(1, 1), u"Sausage");
    grid.SetEditText(u"Egg");
    EXPECT_EQ(changes, (std::vector<std::u16string>{u"Sausage", u"Egg"}));

    grid.SetEditorMode(false);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Cell(1, 1), u"Egg");
}

TEST(StringGrid, KeysReachKeyHandlersBeforeTheGrid) {
    StringGrid grid(nullptr, 3, 5);
    std::vector<uint16_t> keys;
    grid.OnKeyDown = [&](uint16_t& key, unsigned) {
        keys.push_back(key);
        if (key == VK_DOWN) key = 0;  // swallowed: the selection stays
    };
    grid.SendKeyDown(VK_F3);
    grid.SendKeyDown(VK_DOWN);
    EXPECT_EQ(keys, (std::vector<uint16_t>{VK_F3, VK_DOWN}));
    EXPECT_EQ(grid.Row(), 1);
}

}  // namespace
}  // namespace pallix
