// Matching a forecast's products to the product lists and the actions on
// an unknown product, without windows.

#include "ModelFixture.h"

#include "forecast/ProductResolution.h"
#include "ResolutionFixture.h"

namespace pallix {
namespace {

using namespace testing_support;

// Each test fills list slots, loads a forecast through Read, and steps a ProductResolver over its
// lines. Begin, Add, Ignore and Replace go on to the next unknown product and return Presented, or
// Ended when none is left.
class ResolutionTest : public ForecastTest {
protected:
    ForecastModel& M() { return Forecast(); }
    void Read(const std::string& dp1, const std::string& dp2)
    {
        Write(Out() / "f.csv", ForecastText(dp1, dp2));
        ASSERT_TRUE(M().ReadPosFile(Out() / "f.csv"));
    }
    using Outcome = ProductResolver::Outcome;
};

TEST_F(ResolutionTest, MatchedLinesUpdateEverySlotOfTheName)
{
    Slot1(0, u"Burger", u"BURGR");
    Slot1(4, u"Burger", u"");
    M().SetCookTimeDayPart1(0, 7);
    M().SetMaxPerPanDayPart1(0, 9);
    // After the name come the total 40, the Pallix name, the maximum per pan, cook time, hold time
    // and the cross-over flag. Slot 0 keeps BURGR, while slot 4 has no Pallix name yet and takes
    // NEWNM.
    Read("Burger,40,NEWNM,0,5,20,1\r\n", "");
    ProductResolver r(M());
    EXPECT_EQ(r.Begin(), Outcome::Ended);
    for (std::int16_t i : {0, 4}) {
        EXPECT_EQ(M().GetTotalPattiesDayPart1(i), 40);
        EXPECT_EQ(M().GetHoldTimeDayPart1(i), 20);
        EXPECT_EQ(M().GetCrossOverDayPart1(i), u"X");
    }
    EXPECT_EQ(M().GetPallixNameDayPart1(0), u"BURGR") << "a named slot keeps its name outside a corporate installation";
    EXPECT_EQ(M().GetPallixNameDayPart1(4), u"NEWNM");
    EXPECT_EQ(M().GetMaxPerPanDayPart1(0), 9) << "\"0\" keeps the value";
    EXPECT_EQ(M().GetCookTimeDayPart1(0), 5);
    EXPECT_EQ(r.DayPart(), 0);
    EXPECT_EQ(M().GetCurrentPosLine(), 0) << "left at the end of the (empty) day-part-2 section";
}

TEST_F(ResolutionTest, MissingSettingsKeepTheSlotsValues)
{
    Slot1(0, u"Burger", u"BURGR");
    M().SetMaxPerPanDayPart1(0, 6);
    M().SetCookTimeDayPart1(0, 7);
    M().SetHoldTimeDayPart1(0, 8);
    // The line stops after the total, so the reader reports it once; the total is still used.
    modal_.Expect(ModalKind::MessageBox, u"Bad Line No", IDOK);
    Read("Burger,40\r\n", "");
    ProductResolver r(M());
    EXPECT_EQ(r.Begin(), Outcome::Ended);
    EXPECT_EQ(M().GetTotalPattiesDayPart1(0), 40);
    EXPECT_EQ(M().GetMaxPerPanDayPart1(0), 6);
    EXPECT_EQ(M().GetCookTimeDayPart1(0), 7);
    EXPECT_EQ(M().GetHoldTimeDayPart1(0), 8);
}

TEST_F(ResolutionTest, LinesWithoutTotalOrPallixNameKeepTheSlots)
{
    M().SetCorporateInstallation(1);
    Slot1(0, u"Burger", u"BURGR");
    M().SetTotalPattiesDayPart1(0, 5);
    Slot2(3, u"Old", u"OLD");
    M().SetTotalPattiesDayPart2(3, 33);
    // One message for each of the four short lines: three on day part 1, one on day part 2.
    for (int i = 0; i < 4; ++i)
        modal_.Expect(ModalKind::MessageBox, u"Bad Line No", IDOK);
    Read("Burger\r\nWrap\r\nShake\r\n", "Nuggets\r\n");
    ProductResolver r(M());
    ASSERT_EQ(r.Begin(), Outcome::Presented);
    EXPECT_EQ(M().GetTotalPattiesDayPart1(0), 5);
    EXPECT_EQ(M().GetPallixNameDayPart1(0), u"BURGR") << "never the reader's \"-1\", even in a corporate installation";
    EXPECT_EQ(r.PresentedPosName(), u"Wrap");
    EXPECT_EQ(r.PresentedPallixName(), u"");
    ASSERT_EQ(r.Add(), Outcome::Presented);
    // A product without a Pallix name is presented with an empty one but stored as a single space
    // when added. Ignore stores it empty.
    EXPECT_EQ(M().GetPallixNameDayPart1(1), u" ");
    EXPECT_EQ(M().GetTotalPattiesDayPart1(1), 0);
    ASSERT_EQ(r.Ignore(), Outcome::Presented);
    EXPECT_EQ(M().GetIgnoreName(0), u"Shake");
    EXPECT_EQ(M().GetIgnorePallixName(0), u"");
    EXPECT_EQ(r.PresentedPosName(), u"Nuggets");
    // Replace takes the row number counted from 1, so 4 means slot 3. That slot keeps its total of
    // 33 because the Nuggets line carries none.
    EXPECT_EQ(r.Replace(4), Outcome::Ended);
    EXPECT_EQ(M().GetPosNameDayPart2(3), u"Nuggets");
    EXPECT_EQ(M().GetTotalPattiesDayPart2(3), 33);
}

TEST_F(ResolutionTest, ExactNamesOnlyAndEmptyNamesSkipped)
{
    Slot1(0, u"Burger", u"BURGR");
    Slot1(1, u"", u"");
    // The second line differs from the slot's name only in case and the third only by a trailing
    // space. Neither matches, so both are presented.
    Read(",9,ANY,1,1,1,0\r\nburger,1,B,0,0,0,0\r\nBurger ,1,B,0,0,0,0\r\n", "");
    ProductResolver r(M());
    ASSERT_EQ(r.Begin(), Outcome::Presented);
    EXPECT_EQ(r.PresentedPosName(), u"burger");
    EXPECT_EQ(M().GetCurrentPosLine(), 1);
    EXPECT_EQ(M().GetTotalPattiesDayPart1(1), 0) << "the nameless line filled no empty slot";
    ASSERT_EQ(r.Ignore(), Outcome::Presented);
    EXPECT_EQ(r.PresentedPosName(), u"Burger ");
}

TEST_F(ResolutionTest, IgnoreEntriesCountOnlyForTheirDayPart)
{
    Ignored(u"Soda", 0);
    Read("Soda,5,,0,0,0,0\r\n", "Soda,5,,0,0,0,0\r\n");
    ProductResolver r(M());
    ASSERT_EQ(r.Begin(), Outcome::Presented);
    EXPECT_EQ(r.DayPart(), 1);
    // A match marks the ignore entry as in use. FinishPosResolution later keeps only the marked
    // entries.
    EXPECT_EQ(M().GetIgnoreInUse(0), 1);
    ASSERT_EQ(r.Ignore(), Outcome::Ended);
    EXPECT_EQ(M().GetIgnoreCount(), 2);
    EXPECT_EQ(M().GetIgnoreDayPart(1), 1);
}

TEST_F(ResolutionTest, CrossOverLineOnDayPartTwo)
{
    Slot2(5, u"Fish", u"FISH");
    Slot2(6, u"Pie", u"PIE");
    Slot1(6, u"Other", u"OTHER");
    M().SetMinPerPanDayPart2(5, 2);
    // Both lines are cross-over products on day part 2. Slot 5 is free on day part 1, so Fish is
    // copied there together with its minimum per pan of 2. Slot 6 is taken there by Other, so Pie
    // cannot be mirrored and is presented instead.
    Read("", "Fish,30,,3,4,15,1\r\nPie,10,,3,4,15,1\r\n");
    ProductResolver r(M());
    ASSERT_EQ(r.Begin(), Outcome::Presented) << "slot 6 of day part 1 belongs to another product";
    EXPECT_EQ(r.PresentedPosName(), u"Pie");
    EXPECT_EQ(M().GetPosNameDayPart1(5), u"Fish");
    EXPECT_EQ(M().GetPallixNameDayPart1(5), u"FISH");
    EXPECT_EQ(M().GetTotalPattiesDayPart1(5), 30);
    EXPECT_EQ(M().GetMinPerPanDayPart1(5), 2);
    EXPECT_EQ(M().GetCrossOverDayPart1(5), u"X");
    EXPECT_EQ(M().GetCrossOverDayPart2(5), u"X");
    const auto items = r.ReplaceItems();
    // Index 6 holds different products in the two lists and is offered as "-", while index 5 shows
    // its row number, 6.
    EXPECT_EQ(items[6], u"-");
    EXPECT_EQ(items[5], u"6");
    EXPECT_EQ(r.Replace(7), Outcome::Nothing) << "\"-\" changes nothing";
    EXPECT_TRUE(r.Waiting());
}

TEST_F(ResolutionTest, AddUsesOneFreeSlotTestAndRefusesWhenFull)
{
    Slot1(0, u"A", u"AA");
    Slot1(1, u"B", u"BB");
    Read("Wrap,7,,3,4,10,0\r\nKebab,2,KEB,1,1,1,0\r\n", "Roll,5,RL,1,1,1,1\r\n");
    ProductResolver r(M());
    ASSERT_EQ(r.Begin(), Outcome::Presented);
    EXPECT_EQ(r.FreeSlot(), 2);
    ASSERT_EQ(r.Add(), Outcome::Presented);
    EXPECT_EQ(M().GetPosNameDayPart1(2), u"Wrap");
    EXPECT_EQ(M().GetPallixNameDayPart1(2), u" ");
    EXPECT_EQ(M().GetCookTimeDayPart1(2), 4);
    EXPECT_EQ(M().GetHoldTimeDayPart1(2), 10);

    // No free row left on day part 1: ADD refuses and the product waits.
    for (std::int16_t i = 3; i < 24; ++i)
        Slot1(i, u"P", u"P");
    EXPECT_FALSE(r.AddAllowed());
    EXPECT_EQ(r.Add(), Outcome::Refused);
    EXPECT_EQ(r.PresentedPosName(), u"Kebab");
    ASSERT_EQ(r.Ignore(), Outcome::Presented);

    // Day part 2, cross-over product: the index must be free in both lists.
    Slot1(0, u"", u"");
    Slot1(1, u"", u"");
    Slot2(0, u"Taken", u"TK");
    EXPECT_EQ(r.PresentedPosName(), u"Roll");
    // Index 0 is free on day part 1 but taken on day part 2, so the first index free in both lists
    // is 1.
    EXPECT_EQ(r.FreeSlot(), 1);
    ASSERT_EQ(r.Add(), Outcome::Ended);
    EXPECT_EQ(M().GetPosNameDayPart2(1), u"Roll");
    EXPECT_EQ(M().GetPosNameDayPart1(1), u"Roll");
    EXPECT_EQ(M().GetCrossOverDayPart1(1), u"X");
}

TEST_F(ResolutionTest, IgnoreRefusedWhenTheListIsFull)
{
    // The list holds 999 entries, 0 to 998. Shake takes the last one, and Malt is refused and goes
    // on waiting.
    M().SetIgnoreCount(998);
    Read("Shake,1,,0,0,0,0\r\nMalt,1,,0,0,0,0\r\n", "");
    ProductResolver r(M());
    ASSERT_EQ(r.Begin(), Outcome::Presented);
    ASSERT_EQ(r.Ignore(), Outcome::Presented);
    EXPECT_EQ(M().GetIgnoreCount(), 999);
    EXPECT_EQ(M().GetIgnoreName(998), u"Shake");
    EXPECT_EQ(r.Ignore(), Outcome::Refused);
    EXPECT_EQ(M().GetIgnoreName(999), u"");
    EXPECT_EQ(r.PresentedPosName(), u"Malt");
}

TEST_F(ResolutionTest, ReplaceKeepsTheNameAndResetsPans)
{
    Slot2(2, u"Old", u"OLD", u"X");
    Slot1(2, u"Old", u"OLD", u"X");
    M().SetTotalPattiesDayPart2(2, 33);
    M().SetPansProgrammedDayPart2(2, 3);
    // The 0 is the quantity and the -1 stands in the maximum-per-pan field, where it counts as
    // missing.
    Read("", "Nuggets,0,NUGG,-1,2,2,0\r\n");
    ProductResolver r(M());
    ASSERT_EQ(r.Begin(), Outcome::Presented);
    // Set after Begin and before Replace, so the 5 checked below can only have survived the
    // replacement itself.
    M().SetMaxPerPanDayPart2(2, 5);
    EXPECT_EQ(r.Replace(3), Outcome::Ended);
    EXPECT_EQ(M().GetPosNameDayPart2(2), u"Nuggets");
    EXPECT_EQ(M().GetPallixNameDayPart2(2), u"OLD");
    EXPECT_EQ(M().GetTotalPattiesDayPart2(2), 33) << "a quantity of 0 keeps the total";
    EXPECT_EQ(M().GetMaxPerPanDayPart2(2), 5) << "a missing field keeps the value";
    EXPECT_EQ(M().GetPansProgrammedDayPart2(2), 0);
    EXPECT_EQ(M().GetCrossOverDayPart2(2), u"");
    EXPECT_EQ(M().GetPosNameDayPart1(2), u"") << "the day-part-1 half of the old cross-over product is emptied";
}

TEST_F(ResolutionTest, FinishKeepsTheEntriesMetInTheirOrder)
{
    for (int i = 0; i < 10; ++i)
        Ignored(u"N" + std::u16string(1, static_cast<char16_t>(u'0' + i)), 0);
    M().SetIgnoreInUse(2, 1);
    M().SetIgnoreInUse(7, 1);
    M().SetResolvingPosFile(1);
    FinishPosResolution(M());
    EXPECT_EQ(M().GetIgnoreCount(), 2);
    EXPECT_EQ(M().GetIgnoreName(0), u"N2");
    EXPECT_EQ(M().GetIgnoreName(1), u"N7");
    EXPECT_EQ(M().GetIgnoreInUse(0), 0);
    // Entries past the new count are reset: entry 2 belonged to day part 0 and now reads -1.
    EXPECT_EQ(M().GetIgnoreDayPart(2), -1);
    EXPECT_FALSE(M().IsResolvingPosFile());
}

TEST_F(ResolutionTest, ClearEmptiesSlotsAndTheirPhuPositions)
{
    Slot1(6, u"Pie", u"PIE");
    Slot2(3, u"Fish", u"FISH", u"X");
    Slot1(3, u"Fish", u"FISH", u"X");
    // A PHU position holds a slot index from 0 to 23, and 24 means that no product is assigned.
    M().ClearPhuSlots();
    M().SetPhuSlotDayPart1(10, 6);
    M().SetPhuSlotDayPart1(11, 3);
    M().SetPhuSlotDayPart3(12, 3);
    ClearProducts(M(), 0, {6});
    EXPECT_EQ(M().GetPosNameDayPart1(6), u"");
    EXPECT_EQ(M().GetPhuSlotDayPart1(10), 24);
    // The product in slot 3 is a cross-over one, so clearing it on day part 2 also empties its
    // day-part-1 half. The positions pointing at slot 3 are released in both PHU lists.
    ClearProducts(M(), 1, {3});
    EXPECT_EQ(M().GetPosNameDayPart1(3), u"");
    EXPECT_EQ(M().GetPhuSlotDayPart1(11), 24);
    EXPECT_EQ(M().GetPhuSlotDayPart3(12), 24);
    EXPECT_EQ(ClearQuestion({3, 7}),
              u"Clear will remove products at the following indices -\n3,7.\nDo you want to continue?");
}

TEST_F(ResolutionTest, MovingIgnoredNamesBack)
{
    Ignored(u"Shake", 0);
    Ignored(u"Malt", 0);
    Ignored(u"Salad", 1);
    M().SetIgnorePallixName(0, u"SHAKE");
    // The names come back sorted, not in the order they were added.
    EXPECT_EQ(IgnoredNames(M(), 0), (std::vector<std::u16string>{u"Malt", u"Shake"}));
    for (std::int16_t i = 0; i < 23; ++i)
        Slot1(i, u"P", u"P");
    // One free slot for two names: the second stays ignored.
    EXPECT_EQ(MoveIgnoredToList(M(), 0, {u"Shake", u"Malt"}), 1);
    EXPECT_EQ(M().GetPosNameDayPart1(23), u"Shake");
    EXPECT_EQ(M().GetPallixNameDayPart1(23), u"SHAKE");
    // Only the moved name leaves the ignore list, so three entries become two: Malt, which found
    // no slot, and Salad of the other day part.
    EXPECT_EQ(M().GetIgnoreCount(), 2);
    EXPECT_EQ(IgnoredNames(M(), 0), (std::vector<std::u16string>{u"Malt"}));
    EXPECT_EQ(IgnoredNames(M(), 1), (std::vector<std::u16string>{u"Salad"}));
}

TEST_F(ResolutionTest, TypedValuesFollowTheLimitsAndTheCrossOverRule)
{
    Slot1(0, u"Fish", u"FISH", u"X");
    Slot2(0, u"Fish", u"FISH", u"X");
    M().SetTotalPattiesDayPart1(0, 12);
    // A message of -1 means that none is shown. The last field is the text the cell must hold
    // afterwards, which is the stored value when the input is turned down.
    struct Case { int dayPart; int slot; std::u16string text; int message; std::u16string shown; };
    // The order matters, because each row starts from the total the previous ones stored: 39911 is
    // refused and the cell falls back to the 39910 accepted just before. The upper limits are
    // 39910 on day part 1 and 24455 on day part 2. Text such as abc or -100 is dropped without a
    // message, and empty input stores 0. Slot 0 is a cross-over product, so a new total is refused
    // on day part 1 but accepted on day part 2.
    const Case totals[] = {
        {0, 1, u"39910", -1, u"39910"}, {0, 1, u"39911", 45, u"39910"}, {0, 1, u"-1", 45, u"39910"},
        {0, 1, u"abc", -1, u"39910"},   {0, 1, u"-100", -1, u"39910"},  {0, 1, u"", -1, u"0"},
        {1, 1, u"24455", -1, u"24455"}, {1, 1, u"24456", 45, u"24455"}, {0, 0, u"13", 46, u"12"},
        {0, 0, u"12", -1, u"12"},       {1, 0, u"20", -1, u"20"},
    };
    for (const Case& c : totals) {
        const CellCheck r = CheckTotalPatties(M(), c.dayPart, c.slot, c.text);
        EXPECT_EQ(r.message, c.message) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(r.cellText, c.shown) << std::string(c.text.begin(), c.text.end());
    }
    EXPECT_EQ(M().GetTotalPattiesDayPart1(0), 20) << "a day-part-2 total of a cross-over product goes to both";
    // Pallix names are cut to six characters, and a blank entry comes back as six spaces.
    EXPECT_EQ(CheckPallixName(M(), 0, 1, u"ABCDEFGH").cellText, u"ABCDEF");
    EXPECT_EQ(M().GetPallixNameDayPart1(1), u"ABCDEF");
    EXPECT_EQ(CheckPallixName(M(), 0, 1, u"   ").cellText, u"      ");
    // The name of a cross-over product follows the same rule as its total: refused on day part 1,
    // and written to both lists when typed on day part 2.
    EXPECT_EQ(CheckPallixName(M(), 0, 0, u"NEW").message, 50);
    EXPECT_EQ(M().GetPallixNameDayPart1(0), u"FISH");
    EXPECT_EQ(CheckPallixName(M(), 1, 0, u"NEW").message, -1);
    EXPECT_EQ(M().GetPallixNameDayPart1(0), u"NEW");
}

}  // namespace
}  // namespace pallix
