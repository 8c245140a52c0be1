// The "Program PHU" page on the offscreen platform: pan texts and colours,
// the product list, the keys, the warmer types and the Tools commands,
// checked against the forecast model.

#include "PlanningTestSupport.h"

#include <QApplication>

#include <memory>
#include <vector>

#include "core/LangTrans.h"
#include "core/SharedConsts.h"
#include "planning/forms/TForm5.h"
#include "platform/WinPath.h"

namespace pallix {
namespace {

using testing_support::EmptyAllPhuSlots;
using testing_support::PlanningTest;
using testing_support::StoreProduct;
using testing_support::WarmerProduct;
using Lines = std::vector<std::u16string>;

// Runs the warmer page against a small fixed product table and compares what it shows with what
// the forecast model holds. A test fills slots and warmer types first, then calls ShowDayPart,
// which makes the page read them; after that it sends keys, clicks or commands and looks at both
// sides. Slots run from 0 to 71, eight to a PHU, and 24 stands for an empty one. Day parts are
// passed as 0 to 2, so index 1 is day part 2.
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// Holds one page per test, built after the settings file and the products are in place. Warmer
// types are used by index: 0 is Duke/PC PHU, 1 Duke IRHS, 2 Merco and 3 PC Dual Temp.
class WarmerPageTest : public PlanningTest {
protected:
    void SetUp() override {
        PlanningTest::SetUp();
        OverrideProgramPathForTesting(dir_ / "PCPallix");
        WriteAll(dir_ / "PCPallix.ini", "[Dual Temp PHU]\r\nSetting=1\r\n[Temperature]\r\nSetting=0\r\n");
        EmptyAllPhuSlots();
        for (int phu = 0; phu < 9; ++phu) Planning().SetWarmerType(phu, 0);
        // The table covers the special cases: two products named DUP with different types, so a
        // lookup by name alone would pick the wrong one, and ZERO, whose temperature equals that
        // of an empty pan.
        Product(0, 0, u"EGG", u"Duke/PC PHU", 0, 0, 20, 4);
        Product(0, 1, u"PATTY", u"Duke IRHS", 160, 0, 15, 5);
        Product(0, 2, u"BACON", u"Duke IRHS", 170, 0, 30, 6);
        Product(0, 3, u"NUGGET", u"PC Dual Temp", 170, 160, 20, 5);
        Product(0, 4, u"DUP", u"Duke/PC PHU", 0, 0, 10, 2);
        Product(0, 5, u"DUP", u"Duke IRHS", 180, 0, 10, 2);
        Product(0, 6, u"ZERO", u"Duke IRHS", 0, 0, 10, 2);
        Product(1, 0, u"FRIES", u"Merco", 150, 0, 7, 3);
        Product(1, 1, u"CHIX", u"Merco", 140, 0, 9, 4);
        Product(1, 2, u"FISH", u"Duke/PC PHU", 0, 0, 12, 6);
        page_ = std::make_unique<TForm5>();
        page_->Show();
    }
    // The page goes first, while the program path and the planning data it was built on are still
    // in place.
    void TearDown() override {
        page_.reset();
        OverrideProgramPathForTesting({});
        PlanningTest::TearDown();
    }

    static void Product(int dp, int16_t i, std::u16string_view name, std::u16string_view type, int16_t temp,
                        int16_t lower, int16_t hold, int16_t cook) {
        StoreProduct(dp, i, WarmerProduct(name, type, temp, lower, hold, cook));
    }

    TForm5& P() { return *page_; }
    // The page takes its day part from the settings, so the caption is stored before FormShow.
    // Slots changed directly in the model need this call before the cells are checked.
    void ShowDayPart(int dp) {
        MainWindowSettings().SetCurrentDayPart(Msg(static_cast<uint16_t>(dp)));
        P().FormShow();
    }
    Lines Cell(int slot) { return P().PanCells[static_cast<std::size_t>(slot)]->Lines(); }
    QColor Colour(int slot) { return P().PanCells[static_cast<std::size_t>(slot)]->TextColor(); }
    std::u16string TypeLabel(int phu) { return P().WarmerLabels[static_cast<std::size_t>(phu)]->Caption(); }
    // The key goes to the given cell itself, whichever cell was current before.
    void Key(int slot, uint16_t key, unsigned shift = ssNone) {
        P().PanCells[static_cast<std::size_t>(slot)]->SendKeyDown(key, shift);
    }
    static int16_t Slot(int dp, int slot) { return Forecast().GetPhu(dp, static_cast<int16_t>(slot)); }

    std::unique_ptr<TForm5> page_;
};

TEST_F(WarmerPageTest, PanTextsByWarmerType) {
    Forecast().SetPhu(0, 1, 0);  // EGG in PHU 1 (Duke/PC PHU)
    Planning().SetWarmerType(1, 3);
    Forecast().SetPhu(0, 8, 3);  // NUGGET in PHU 2 (PC Dual Temp)
    Planning().SetWarmerType(2, 1);
    Forecast().SetPhu(0, 16, 1);  // PATTY in PHU 3 (Duke IRHS)
    ShowDayPart(0);
    // An empty pan still has three lines, with a single space in the middle one; a Duke/PC PHU
    // product has an empty string there instead.
    EXPECT_EQ(Cell(0), (Lines{u"-none-", u" ", u"0    0"}));
    EXPECT_EQ(Cell(1), (Lines{u"EGG", u"", u"20    4"}));
    // A dual temperature PHU shows the upper and lower temperatures and leaves out the hold and
    // cook times that the other types put on the last line.
    EXPECT_EQ(Cell(8), (Lines{u"NUGGET", u"170", u"160"}));
    EXPECT_EQ(Cell(16), (Lines{u"PATTY", u"160", u"15    5"}));
    EXPECT_EQ(Colour(0), kBlue);
    EXPECT_EQ(Colour(1), kBlue);
    EXPECT_EQ(TypeLabel(1), u"PC Dual Temp");
}

TEST_F(WarmerPageTest, CelsiusShowsRoundedDegrees) {
    // The page already exists here, so the new unit has to be picked up when it is shown.
    WriteAll(dir_ / "PCPallix.ini", "[Dual Temp PHU]\r\nSetting=1\r\n[Temperature]\r\nSetting=1\r\n");
    Planning().SetWarmerType(0, 2);
    Forecast().SetPhu(1, 0, 0);  // FRIES, 150 F
    Forecast().SetPhu(1, 1, 1);  // CHIX, 140 F
    ShowDayPart(1);
    // (150 - 32) * 5 / 9 is 65.6, shown as 66, so the value is rounded and not cut off; 140 F
    // gives exactly 60.
    EXPECT_EQ(Cell(0), (Lines{u"FRIES", u"66", u"7    3"}));
    EXPECT_EQ(Cell(1), (Lines{u"CHIX", u"60", u"9    4"}));
}

TEST_F(WarmerPageTest, PanPairColours) {
    Planning().SetWarmerType(0, 1);
    // Pans are compared two by two, and a pair turns red when its temperatures differ. An empty
    // pan counts as 0: PATTY at 160 beside an empty pan is red, while ZERO beside one stays blue.
    const int16_t products[8] = {1, 2, 1, 1, 1, 24, 6, 24};  // 160|170, 160|160, 160|-, 0|-
    for (int pan = 0; pan < 8; ++pan) Forecast().SetPhu(0, static_cast<int16_t>(pan), products[pan]);
    ShowDayPart(0);
    const QColor expected[8] = {kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue};
    for (int pan = 0; pan < 8; ++pan) EXPECT_EQ(Colour(pan), expected[pan]) << pan;
}

TEST_F(WarmerPageTest, ListShowsOnlyTheProductsOfThePhuType) {
    Planning().SetWarmerType(3, 2);
    ShowDayPart(1);
    Key(24, VK_RETURN);
    ASSERT_TRUE(P().ListBox1.Visible());
    // FISH belongs to day part 2 as well but has another type, so it is left out; "-none-" closes
    // the list.
    EXPECT_EQ(P().ListBox1.Items(), (Lines{u"FRIES", u"CHIX", u"-none-"}));
    // Placed over the cell, a third of the cell's height down, as wide as it.
    EXPECT_EQ(P().ListBox1.Left(), 26);
    // Whole-number division: 50 / 3 is 16, which puts the list at 244.
    EXPECT_EQ(P().ListBox1.Top(), 228 + 50 / 3);
    EXPECT_EQ(P().ListBox1.Width(), 55);
    // The cells leave the tab order while the list is open and return to it when the list closes.
    EXPECT_FALSE(P().PanCells[0]->TabStop());
    Key(24, VK_ESCAPE);
    EXPECT_FALSE(P().ListBox1.Visible());
    EXPECT_TRUE(P().PanCells[0]->TabStop());
    ShowDayPart(0);  // no Merco product in day part 1
    P().CellClick(24);
    EXPECT_EQ(P().ListBox1.Items(), (Lines{u"-none-"}));
    // Where the list would reach below the page it opens at the page's corner.
    P().SetClientSize(792, 300);
    // Slot 71 is the last pan, and the page is now only 300 high.
    P().CellClick(71);
    EXPECT_EQ(P().ListBox1.Left(), 0);
    EXPECT_EQ(P().ListBox1.Top(), 0);
}

TEST_F(WarmerPageTest, ArrowsWalkTheSlotsAndWrap) {
    ShowDayPart(0);
    Key(71, VK_RIGHT);
    EXPECT_EQ(P().CurrentCell, 0);
    Key(0, VK_LEFT);
    EXPECT_EQ(P().CurrentCell, 71);
    // One step before the end, to show that only the last slot wraps.
    Key(70, VK_RIGHT);
    EXPECT_EQ(P().CurrentCell, 71);

    // F2 to F7 close the list and leave the page; with Shift they do nothing.
    std::vector<uint16_t> pages;
    P().selectTabByKey = [&](uint16_t key) { pages.push_back(key); };
    Key(5, VK_RETURN);
    ASSERT_TRUE(P().ListBox1.Visible());
    P().ListBox1.SendKeyDown(VK_F4, ssShift);
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(P().ListBox1.Visible());
    P().ListBox1.SendKeyDown(VK_F4);
    // Exactly one entry, so the key with Shift was not passed on.
    EXPECT_EQ(pages, std::vector<uint16_t>{VK_F4});
    EXPECT_FALSE(P().ListBox1.Visible());
    // Up and Down close the list and keep the cell.
    Key(5, VK_RETURN);
    Key(5, VK_DOWN);
    EXPECT_FALSE(P().ListBox1.Visible());
    EXPECT_EQ(P().CurrentCell, 5);
}

TEST_F(WarmerPageTest, ListKeysMoveTheHighlightOnlyEnterAndClickStore) {
    Planning().SetWarmerType(0, 1);
    ShowDayPart(0);
    Key(2, VK_RETURN);
    // The entries stand for products 1, 2, 5 and 6, so a list position is not a product number:
    // position 2 is product 5.
    ASSERT_EQ(P().ListBox1.Items(), (Lines{u"PATTY", u"BACON", u"DUP", u"ZERO", u"-none-"}));
    EXPECT_EQ(P().ListBox1.ItemIndex(), 0);
    P().ListBox1.SendKeyDown(VK_DOWN);
    P().ListBox1.SendKeyDown(VK_DOWN);
    EXPECT_EQ(P().ListBox1.ItemIndex(), 2);
    EXPECT_EQ(Slot(0, 2), 24);  // moving stores nothing
    P().ListBox1.SendKeyDown(VK_ESCAPE);
    EXPECT_EQ(Slot(0, 2), 24);
    EXPECT_FALSE(P().ListBox1.Visible());

    // Enter stores the product of the entry itself (the second "DUP", of
    // this type), and the list remembers the entry's own position.
    Key(2, VK_RETURN);
    P().ListBox1.SetItemIndex(2);
    P().ListBox1.SendKeyDown(VK_RETURN);
    EXPECT_EQ(Slot(0, 2), 5);
    EXPECT_EQ(P().ListPos(0), 2);
    EXPECT_EQ(Cell(2), (Lines{u"DUP", u"180", u"10    2"}));
    EXPECT_FALSE(P().ListBox1.Visible());
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart1(5), 1);

    // The list opens on the remembered entry; a click stores.
    P().CellClick(3);
    // Another pan of the same PHU opens on position 2, the entry stored last.
    EXPECT_EQ(P().ListBox1.ItemIndex(), 2);
    P().ListBox1.SetItemIndex(1);
    P().ListBox1Click();
    EXPECT_EQ(Slot(0, 3), 2);
    // "-none-" empties the slot.
    P().CellClick(3);
    P().ListBox1.SetItemIndex(4);
    P().ListBox1Click();
    // Position 4 is "-none-", which is stored as 24 and remembered like any other entry.
    EXPECT_EQ(Slot(0, 3), 24);
    EXPECT_EQ(P().ListPos(0), 4);
}

TEST_F(WarmerPageTest, DayPartOneLabelFollowsTheHighestOccupiedPan) {
    Forecast().SetPhu(0, 0, 1);  // PATTY, Duke IRHS
    Forecast().SetPhu(0, 5, 3);  // NUGGET, PC Dual Temp
    Forecast().SetPhu(1, 0, 0);  // FRIES, Merco
    ShowDayPart(0);
    // Pan 5 is the highest one filled and its product is of type PC Dual Temp, so PATTY in pan 0
    // does not count. Only the label follows; the stored type stays 0.
    EXPECT_EQ(TypeLabel(0), u"PC Dual Temp");
    EXPECT_EQ(Planning().GetWarmerType(0), 0);
    ShowDayPart(1);
    // In day part 2 the label comes from the stored type, although FRIES in pan 0 is a Merco
    // product.
    EXPECT_EQ(TypeLabel(0), u"Duke/PC PHU");
}

TEST_F(WarmerPageTest, F1KeepsTheCopiedWarmerAndTheButtonForgetsIt) {
    ShowDayPart(0);
    MainWindowSettings().SetWarmerCopySelected(true);
    // F1 and the button both step to the next day part, and after the third they start again at
    // the first; only the button drops the copied warmer.
    Key(0, VK_F1);
    EXPECT_EQ(P().DayPartBtn.Caption(), Msg(1));
    EXPECT_EQ(MainWindowSettings().GetCurrentDayPart(), Msg(1));
    EXPECT_TRUE(MainWindowSettings().GetWarmerCopySelected());
    P().DayPartBtn.Click();
    EXPECT_EQ(P().DayPartBtn.Caption(), Msg(2));
    EXPECT_FALSE(MainWindowSettings().GetWarmerCopySelected());
    Key(0, VK_F1);
    EXPECT_EQ(P().DayPartBtn.Caption(), Msg(0));
}

TEST_F(WarmerPageTest, TypeChangeEmptiesThePhuInAllDayPartsSameTypeKeepsIt) {
    // Slot 9 is pan 1 of the second PHU, the one WarmerClick(1) opens the type list for.
    for (int dp = 0; dp < 3; ++dp) Forecast().SetPhu(dp, 9, 2);
    ShowDayPart(1);
    // The same type again changes nothing.
    P().WarmerClick(1);
    ASSERT_TRUE(P().PHUType.Visible());
    EXPECT_EQ(P().PHUType.Count(), 4);
    P().PHUType.SetItemIndex(0);
    P().PHUTypeClick();
    EXPECT_FALSE(P().PHUType.Visible());
    for (int dp = 0; dp < 3; ++dp) EXPECT_EQ(Slot(dp, 9), 2) << dp;
    // Another type empties the eight pans in all three day parts.
    P().WarmerClick(1);
    P().PHUType.SetItemIndex(2);
    P().PHUTypeClick();
    for (int dp = 0; dp < 3; ++dp) EXPECT_EQ(Slot(dp, 9), 24) << dp;
    EXPECT_EQ(Planning().GetWarmerType(1), 2);
    EXPECT_EQ(TypeLabel(1), u"Merco");
    EXPECT_EQ(Cell(9), (Lines{u"-none-", u" ", u"0    0"}));
}

TEST_F(WarmerPageTest, PansProgrammedCountPerDayPart) {
    for (int s : {0, 3, 9, 40, 71}) Forecast().SetPhu(1, static_cast<int16_t>(s), 0);
    for (int s : {5, 6}) Forecast().SetPhu(2, static_cast<int16_t>(s), 0);
    ShowDayPart(1);
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart2(0), 5);
    // Day part 3 is counted too, although day part 2 is the one shown.
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart3(0), 2);
}

TEST_F(WarmerPageTest, CopyDayPartTwoToThreeOnlyFromDayPartTwoOrThree) {
    Forecast().SetPhu(1, 10, 1);
    ShowDayPart(0);
    // A wrong count is planted after the page is shown, so the 1 expected below can only come from
    // the command, which recounts even when it copies nothing.
    Forecast().SetPansProgrammedDayPart2(1, 9);
    P().CopyDayPart2ToDayPart3();
    EXPECT_EQ(Slot(2, 10), 24);
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart2(1), 1);  // recounted
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart3(1), 0);
    P().NextDayPart();
    P().CopyDayPart2ToDayPart3();
    EXPECT_EQ(Slot(2, 10), 1);
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart3(1), 1);
}

TEST_F(WarmerPageTest, ClearAndPasteWarmersOnTheDayPartShown) {
    // Fills the second and third PHU, 16 pans; clearing index 1 empties slots 8 to 15 and leaves 8
    // pans counted.
    for (int s = 8; s < 24; ++s) Forecast().SetPhu(1, static_cast<int16_t>(s), 0);
    Forecast().SetPhu(0, 8, 0);
    ShowDayPart(1);
    MainWindowSettings().SetWarmerToClear(1);
    P().ClearWarmers();
    EXPECT_EQ(Slot(1, 8), 24);
    EXPECT_EQ(Slot(1, 16), 0);
    EXPECT_EQ(Slot(0, 8), 0);
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart2(0), 8);
    for (uint16_t pan = 0; pan < 8; ++pan) MainWindowSettings().SetCopiedWarmerSlot(pan, pan == 3 ? 1 : 24);
    MainWindowSettings().SetWarmerToPaste(8);
    P().PasteWarmer();
    // Pan 3 of the paste target 8 is slot 8 * 8 + 3 = 67.
    EXPECT_EQ(Slot(1, 67), 1);
    EXPECT_EQ(Cell(67)[0], u"CHIX");
    // Indexes 0 to 8 name single warmers, and 9 clears all of them in the day part shown.
    MainWindowSettings().SetWarmerToClear(9);
    P().ClearWarmers();
    for (int s = 0; s < 72; ++s) EXPECT_EQ(Slot(1, s), 24) << s;
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart2(0), 0);
}

}  // namespace
}  // namespace pallix
