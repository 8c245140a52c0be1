/*
 * Checks what ApplyCurrency puts into the main window's settings and how CurrencyMenuItem and
 * CurrencyFor answer for indexes outside the table. The settings keep their values from one call
 * to the next, and a row without a code leaves the earlier code standing. The tests therefore
 * apply a row with a known code first and then look at what the next row changes.
 */
#include "core/Currency.h"

#include "PCPallixTreeTestSupport.h"

#include <vector>

namespace pallix::test {
namespace {

class CurrencyTest : public PCPallixTreeTest {};

struct Expected {
    int16_t index;
    int16_t divisor;
    int32_t largest;
    uint16_t unit1, unit2;
    std::string code;  // after applying row 6 ("SEK") first
};

TEST_F(CurrencyTest, RowsGiveTheirOwnValues) {
    const std::vector<Expected> rows = {
        {0, 1, 9999, 300, 500, "SEK"},     {3, 100, 9999, 300, 500, "YEN"},
        {4, 1000, 999999, 300, 500, "SEK"}, {9, 1000, 999, 300, 500, "WON"},
        {14, 1, 999, 30, 50, "KWD"},       {15, 1, 9999, 300, 500, "Lev"},
        {16, 1, 9999, 300, 500, "TL"},     {38, 1, 999, 30, 50, "JOD"},
        {41, 1000, 9999, 300, 500, "IDR"}, {54, 1, 999, 300, 500, "OMR"},
        {57, 1, 9999, 300, 500, "BD"},     {64, 1000, 9999, 300, 500, "MNT"},
        {65, 1, 9999, 300, 500, "SEK"},    {98, 1, 9999, 300, 500, "SEK"},
        {-1, 1, 9999, 300, 500, "SEK"},
    };
    MainSettings& main = MainWindowSettings();
    for (const auto& row : rows) {
        // Starts each case from the code SEK. Row 0 has none of its own and still shows SEK, while
        // row 3 replaces it with YEN.
        ApplyCurrency(6);
        ApplyCurrency(row.index);
        // The index is stored as given, even -1 or 98, although the other values are then those of
        // row 0.
        EXPECT_EQ(main.GetCurrencyIndex(), row.index);
        EXPECT_EQ(main.GetSalesDivisor(), row.divisor) << row.index;
        EXPECT_EQ(main.GetMaxSalesLevel(), row.largest) << row.index;
        EXPECT_EQ(main.GetSalesUnitDayPart1(), row.unit1) << row.index;
        EXPECT_EQ(main.GetSalesUnitDayPart2(), row.unit2) << row.index;
        EXPECT_EQ(main.GetCurrencyCode(), row.code) << row.index;
    }
}

TEST_F(CurrencyTest, CodeIsEmptyAtStartAndKeptByRowsWithout) {
    MainSettings& main = MainWindowSettings();
    EXPECT_EQ(main.GetCurrencyCode(), "");
    ApplyCurrency(5);
    EXPECT_EQ(main.GetCurrencyCode(), "");
    // Row 10 sets TWD and row 2, which has no code, keeps it.
    ApplyCurrency(10);
    ApplyCurrency(2);
    EXPECT_EQ(main.GetCurrencyCode(), "TWD");
}

TEST_F(CurrencyTest, MenuItemsAndCaptions) {
    // An index outside the table selects item 0; 64 is still inside.
    EXPECT_EQ(CurrencyMenuItem(65), 0);
    EXPECT_EQ(CurrencyMenuItem(-1), 0);
    EXPECT_EQ(CurrencyMenuItem(64), 64);
    EXPECT_EQ(CurrencyFor(0).menuCaption, u"Dollar($)");
    EXPECT_EQ(CurrencyFor(3).menuCaption, u"\u5186 (Yen)");
    EXPECT_EQ(CurrencyFor(13).menuCaption, u"Quatari Riyal ");
    EXPECT_EQ(CurrencyFor(14).menuCaption, u" Kuwaiti Dinar");
    EXPECT_EQ(CurrencyFor(1000).menuCaption, u"Dollar($)");
    for (int i = 0; i < static_cast<int>(kCurrencyCount); ++i) {
        EXPECT_FALSE(CurrencyFor(i).menuCaption.empty());
        EXPECT_LE(CurrencyFor(i).code.size(), 3u);
    }
}

}  // namespace
}  // namespace pallix::test
