// The "Names and Mix" page on the offscreen platform: a recall walked
// through IGNORE, ADD, REPLACE and CLEAR, the cell checks, the ignore-list
// editor and the captions.

#include "ModelFixture.h"

#include "forecast/DataFiles.h"
#include "forecast/forms/TNewMixSales.h"
#include "core/LangTrans.h"
#include "ResolutionFixture.h"
#include "tests/ui/KeyboardTestSupport.h"

#include <QApplication>
#include <QKeyEvent>

#include <memory>

namespace pallix {
namespace {

using namespace testing_support;

// Stands in for the main window: counts how often the page hands the focus back and keeps the page
// keys in the order they came.
struct RecordingHost : MixPageHost {
    int focused = 0;
    std::vector<std::uint16_t> pageKeys;
    void FocusMainWindow() override { ++focused; }
    void SelectTabByKey(std::uint16_t key) override { pageKeys.push_back(key); }
};

// Counts the recalculations the page asks of the planning pages.
struct CountingPlanning : PlanningServices {
    int dayPartSales = 0;
    int ratios = 0;
    void CalcDayPartSales() override { ++dayPartSales; }
    void UpdatePattiesPerDollar(const std::u16string&) override { ++ratios; }
};

// Builds a new page for each test on top of the fresh model. The page holds a pointer to host_, so
// host_ is declared first and outlives it.
class NewMixTest : public ForecastTest {
protected:
    void SetUp() override
    {
        // The base resets the shared model and settings, which has to happen before the page is
        // constructed on them.
        ForecastTest::SetUp();
        page_ = std::make_unique<TNewMixSales>(&host_);
    }
    void TearDown() override
    {
        // The page goes while the model, the settings and the directory tree it works with are
        // still in place.
        page_.reset();
        ForecastTest::TearDown();
    }
    ForecastModel& M() { return Forecast(); }
    TNewMixSales& P() { return *page_; }
    // Writes the lines of both day parts to one file and recalls it through the model alone. The
    // page is not called here; it follows the recall by itself, so the tests show the page first
    // and look at its state afterwards.
    void Recall(const std::string& dp1, const std::string& dp2)
    {
        Write(Out() / "f.csv", ForecastText(dp1, dp2));
        ASSERT_TRUE(M().RecallPosFile(Out() / "f.csv"));
    }
    // Types `text` into cell (col, row) of the day part shown and presses `key`.
    void Type(int col, int row, const std::u16string& text, std::uint16_t key = VK_RETURN)
    {
        // The order matters: the cell is selected, its editor opened, the text put into the
        // editor, and only then is the key sent that makes the page check and store it. Grid rows
        // count from 1 below the headers, so row 5 is model index 4.
        ASSERT_TRUE(P().StringGrid1.SelectCell(col, row));
        P().StringGrid1.SetEditorMode(true);
        ASSERT_TRUE(P().StringGrid1.EditorMode());
        P().StringGrid1.SetEditText(text);
        P().StringGrid1.SendKeyDown(key);
    }
    // Takes a message number of the catalogue and answers the box with OK. It must be called
    // before the action that shows the box.
    void ExpectError(int message) { modal_.Expect(ModalKind::AppMessageBox, Msg(static_cast<uint16_t>(message)), AppOk); }

    RecordingHost host_;
    std::unique_ptr<TNewMixSales> page_;
};

// One recall is followed to its end across both day parts: Shake is ignored, Wrap added, Nuggets
// put in the place of Old and Salad ignored. After that the CLEAR list removes two of the rows,
// and the saved ignore file is compared byte for byte.
TEST_F(NewMixTest, RecallWalkedThroughIgnoreAddReplaceAndClear)
{
    Slot1(0, u"Burger", u"BURGR");
    Slot1(1, u"Fries", u"FRIES");
    Slot1(6, u"Pie", u"PIE");
    Slot2(0, u"Chicken", u"CHICK");
    Slot2(2, u"Old", u"OLD");
    // The values set here differ from those expected later or from the file, so the test can tell
    // what a recall keeps, what REPLACE resets and what CLEAR changes.
    M().SetCookTimeDayPart1(0, 7);
    M().SetPansProgrammedDayPart2(2, 3);
    M().ClearPhuSlots();
    // The 6 is also the model index of Pie, which CLEAR removes near the end; this slot then reads
    // 24, one past the last row index.
    M().SetPhuSlotDayPart1(5, 6);
    Ignored(u"Soda", 0);
    P().FormShow();

    Recall("Burger,40,BURGR,4,0,20,0\r\n"
           "Soda,5,,0,0,0,0\r\n"
           "Shake,12,SHAKE,2,3,15,0\r\n"
           "Wrap,7,,3,4,10,0\r\n"
           ",9,NONAME,1,1,1,0\r\n",
           "Chicken,30,CHICK,5,6,25,0\r\n"
           "Nuggets,20,NUGG,2,2,2,0\r\n"
           "Salad,4,SALAD,1,1,1,0\r\n");

    // Burger matched, Soda ignored: Shake waits.
    EXPECT_TRUE(P().MixUpdateGroupBox.Visible());
    EXPECT_EQ(P().Label3.Caption(), u"Shake");
    EXPECT_TRUE(P().IsResolving());
    EXPECT_FALSE(P().DayPartBtn.Enabled());
    EXPECT_EQ(M().GetTotalPattiesDayPart1(0), 40);
    // A matched product takes its total of 40 and its hold time of 20 from the file but keeps the
    // cook time of 7 that was set before.
    EXPECT_EQ(M().GetCookTimeDayPart1(0), 7);
    EXPECT_EQ(M().GetHoldTimeDayPart1(0), 20);
    EXPECT_EQ(P().StringGrid1.Cell(3, 1), u"40");

    P().IgnoreBtn.Click();
    EXPECT_EQ(P().Label3.Caption(), u"Wrap");
    ASSERT_TRUE(P().AddBtn.Enabled());
    P().AddBtn.Click();

    // Wrap took the first free row; the nameless line was passed over.
    EXPECT_EQ(M().GetPosNameDayPart1(2), u"Wrap");
    // Wrap has an empty third field in the file, and ADD stores a single blank for it, not an
    // empty string.
    EXPECT_EQ(M().GetPallixNameDayPart1(2), u" ");
    EXPECT_EQ(M().GetTotalPattiesDayPart1(2), 7);
    EXPECT_EQ(M().GetPosNameDayPart1(3), u"");
    // Wrap was the last open product of Day Part 1, so the page moved on by itself. Chicken is
    // matched there without a question, which leaves Nuggets as the first to wait.
    EXPECT_EQ(P().DayPart(), 1);
    EXPECT_EQ(P().DayPartBtn.Caption(), u"Day Part 2");
    EXPECT_EQ(MainWindowSettings().GetCurrentDayPart(), u"Day Part 2");
    EXPECT_EQ(P().Label3.Caption(), u"Nuggets");
    EXPECT_EQ(M().GetTotalPattiesDayPart2(0), 30);

    P().ReplaceBtn.Click();
    ASSERT_TRUE(P().ReplaceIndexMode());
    ASSERT_TRUE(P().ListBox1.Visible());
    EXPECT_FALSE(P().AddBtn.Enabled());
    // List items count from 0, so item 2 is index 3, the row that holds Old.
    P().ListBox1.SetItemIndex(2);
    P().ListBox1.SetSelected(2, true);
    uint16_t enter = VK_RETURN;
    P().ListBox1KeyDown(enter, 0);
    EXPECT_FALSE(P().ReplaceIndexMode());
    EXPECT_FALSE(P().ListBox1.Visible());
    EXPECT_EQ(M().GetPosNameDayPart2(2), u"Nuggets");
    // REPLACE takes the name and the total of 20 from the file but keeps OLD, not NUGG, and sets
    // the programmed pans from 3 back to 0.
    EXPECT_EQ(M().GetPallixNameDayPart2(2), u"OLD");
    EXPECT_EQ(M().GetTotalPattiesDayPart2(2), 20);
    EXPECT_EQ(M().GetPansProgrammedDayPart2(2), 0);
    EXPECT_EQ(P().Label3.Caption(), u"Salad");

    P().IgnoreBtn.Click();

    // The end: Day Part 1, box hidden, CLEAR and the Day Part button back.
    EXPECT_FALSE(P().MixUpdateGroupBox.Visible());
    EXPECT_FALSE(P().IsResolving());
    EXPECT_TRUE(P().DayPartBtn.Enabled());
    EXPECT_EQ(P().DayPartBtn.Caption(), u"Day Part 1");
    EXPECT_TRUE(P().ClearBtn.Enabled());
    EXPECT_EQ(P().StringGrid1.Cell(1, 3), u"Wrap");
    // Soda was there from the start; Shake and Salad were appended in the order they were ignored,
    // each with the day part, counted from 0, in which it was waiting.
    ASSERT_EQ(M().GetIgnoreCount(), 3);
    EXPECT_EQ(M().GetIgnoreName(1), u"Shake");
    EXPECT_EQ(M().GetIgnoreDayPart(1), 0);
    EXPECT_EQ(M().GetIgnoreName(2), u"Salad");
    EXPECT_EQ(M().GetIgnoreDayPart(2), 1);

    // CLEAR of indexes 3 and 7: No leaves them, a box closed without an
    // answer leaves them, Yes clears them.
    const std::u16string question =
        u"Clear will remove products at the following indices -\n3,7.\nDo you want to continue?";
    // Yes has to come last, because it removes Wrap, which the other two answers must still find
    // in its row.
    for (int answer : {AppNo, AppUnanswered, AppYes}) {
        P().ClearBtn.Click();
        ASSERT_TRUE(P().ClearIndexMode());
        // The first item is the current one when the list opens. It is deselected so that only
        // items 2 and 6, shown as 3 and 7, are chosen.
        P().ListBox1.SetSelected(0, false);
        P().ListBox1.SetSelected(2, true);
        P().ListBox1.SetSelected(6, true);
        modal_.Expect(ModalKind::AppMessageBox, question, answer);
        P().ClearBtn.Click();
        ASSERT_FALSE(modal_.Asked().empty());
        // The whole text is compared here because Expect is also used with just a part of a
        // question, such as "1." further down.
        EXPECT_EQ(modal_.Asked().back().text, question);
        EXPECT_EQ(modal_.Asked().back().caption, u"Information");
        EXPECT_FALSE(P().ClearIndexMode());
        EXPECT_EQ(M().GetPosNameDayPart1(2), answer == AppYes ? u"" : u"Wrap") << answer;
    }
    EXPECT_EQ(M().GetPosNameDayPart1(6), u"");
    EXPECT_EQ(M().GetPhuSlotDayPart1(5), 24);
    EXPECT_FALSE(P().IgnoreBtn.Enabled());

    ASSERT_TRUE(M().SaveIgnoreFile());
    // Entries are written in list order, each closed by a semicolon and a line feed. The last
    // field is the day part, so Salad ends in 1, and Soda has an empty second field because it has
    // no second name.
    EXPECT_EQ(Read(IgnorePath()), "Soda,,0,0;\nShake,SHAKE,0,0;\nSalad,SALAD,0,1;\n");
}

TEST_F(NewMixTest, AllKnownEndsAtOnceAndRecomputes)
{
    CountingPlanning planning;
    SetPlanningServices(&planning);
    M().SetPosNameDayPart1(0, u"Burger");
    P().FormShow();
    // Burger is found by its name alone, although its row has no second name, so nothing waits and
    // the resolution ends inside the recall.
    Recall("Burger,4,B,0,0,0,0\r\n", "");
    EXPECT_FALSE(P().IsResolving());
    EXPECT_FALSE(P().MixUpdateGroupBox.Visible());
    // Lower bounds are used so that an additional recalculation does not fail the test.
    EXPECT_GE(planning.ratios, 2);
    EXPECT_GE(planning.dayPartSales, 1);
}

TEST_F(NewMixTest, FullListsAreRefusedWithAMessage)
{
    for (int i = 0; i < 24; ++i)
        Slot1(i, u"P", u"P");
    // Only the count is raised, the entries stay unfilled; that is enough for the page to take the
    // ignore list as full.
    M().SetIgnoreCount(999);
    P().FormShow();
    Recall("Shake,1,,0,0,0,0\r\n", "");
    EXPECT_FALSE(P().AddBtn.Enabled());
    modal_.Expect(ModalKind::AppMessageBox, u"Ignore File is full", AppOk);
    P().IgnoreBtn.Click();
    // A refusal must not lose the product: Shake keeps waiting, and the focus goes back to the
    // main window once, after the box.
    EXPECT_EQ(P().Label3.Caption(), u"Shake");
    EXPECT_TRUE(P().IsResolving());
    EXPECT_EQ(host_.focused, 1);
}

TEST_F(NewMixTest, AWaitingProductKeepsItsDayPart)
{
    P().FormShow();
    Recall("Shake,12,SHAKE,2,3,15,0\r\n", "Chips,3,CHIPS,1,1,1,0\r\n");
    ASSERT_EQ(P().Label3.Caption(), u"Shake");

    // F1 while Shake waits: the page stays on Day Part 1, and ADD adds
    // the product shown, not a line of the other day part.
    uint16_t f1 = VK_F1;
    P().StringGrid1KeyDown(f1, 0);
    EXPECT_EQ(P().DayPart(), 0);
    EXPECT_EQ(P().DayPartBtn.Caption(), u"Day Part 1");
    P().AddBtn.Click();
    // Shake goes to the first row of Day Part 1. As nothing else waits there, the page turns to
    // Day Part 2 and asks for Chips.
    EXPECT_EQ(M().GetPosNameDayPart1(0), u"Shake");
    EXPECT_EQ(M().GetPosNameDayPart2(0), u"");
    ASSERT_EQ(P().DayPart(), 1);
    ASSERT_EQ(P().Label3.Caption(), u"Chips");

    // The page shown again after a language change (the shared day part
    // matches no caption): Chips still belongs to Day Part 2.
    MainWindowSettings().SetCurrentDayPart(u"Tag 2");
    P().FormShow();
    EXPECT_EQ(P().DayPart(), 1);
    P().AddBtn.Click();
    EXPECT_EQ(M().GetPosNameDayPart2(0), u"Chips");
    EXPECT_EQ(M().GetPosNameDayPart1(1), u"") << "no day-part-1 line was added twice";
    EXPECT_FALSE(P().IsResolving());

    // With nothing waiting F1 changes the day part again.
    f1 = VK_F1;
    // The end of the resolution put the page back on Day Part 1, so a single F1 leads to Day Part
    // 2. The key is set afresh because the earlier call received it as a variable and could have
    // altered it.
    P().StringGrid1KeyDown(f1, 0);
    EXPECT_EQ(P().DayPart(), 1);
}

TEST_F(NewMixTest, AFailedRecallGivesUpTheWaitingProduct)
{
    P().FormShow();
    // Day Part 1 has no lines, so the page waits on Day Part 2 straight away. With the REPLACE
    // list open as well, the failure has to undo the list, the box and the day part together.
    Recall("", "Chips,3,CHIPS,1,1,1,0\r\n");
    ASSERT_TRUE(P().IsResolving());
    P().ReplaceBtn.Click();
    ASSERT_TRUE(P().ReplaceIndexMode());
    P().RecallFailed();
    EXPECT_FALSE(P().IsResolving());
    EXPECT_TRUE(P().DayPartBtn.Enabled());
    EXPECT_FALSE(P().MixUpdateGroupBox.Visible());
    EXPECT_FALSE(P().ReplaceIndexMode());
    EXPECT_EQ(P().DayPartBtn.Caption(), u"Day Part 1");
}

// CLEAR works in two steps: the first click opens the index list and the second acts on what is
// selected in it. Being the current item does not count as being selected.
TEST_F(NewMixTest, ClearWithNothingChosenAsksNothing)
{
    Slot1(0, u"Burger", u"BURGR");
    P().FormShow();
    P().ClearBtn.Click();
    ASSERT_TRUE(P().ClearIndexMode());
    EXPECT_EQ(P().ListBox1.ItemIndex(), 0) << "the first item is the current one";
    P().ClearBtn.Click();  // no box may be shown
    EXPECT_TRUE(modal_.Asked().empty());
    EXPECT_FALSE(P().ClearIndexMode());
    EXPECT_EQ(M().GetPosNameDayPart1(0), u"Burger");

    // Enter in the list: a box closed without an answer clears nothing.
    P().ClearBtn.Click();
    P().ListBox1.SetSelected(0, true);
    // Just the index part of the question is given; item 0 appears in it as 1.
    modal_.Expect(ModalKind::AppMessageBox, u"1.", AppUnanswered);
    uint16_t enter = VK_RETURN;
    P().ListBox1KeyDown(enter, 0);
    EXPECT_FALSE(P().ClearIndexMode());
    EXPECT_EQ(M().GetPosNameDayPart1(0), u"Burger");
}

// The highest total accepted is 39910 on Day Part 1 and 24455 on Day Part 2; one more is refused,
// and so is a negative number.
TEST_F(NewMixTest, GridLimitsAndNameCut)
{
    P().FormShow();
    Type(3, 1, u"39910");
    // 39910 is too large for a signed 16-bit number and would read as -25626 there, so the
    // comparison is made on unsigned 16-bit values.
    EXPECT_EQ(static_cast<std::uint16_t>(M().GetTotalPattiesDayPart1(0)), 39910);
    EXPECT_EQ(P().StringGrid1.Row(), 2);
    EXPECT_TRUE(P().StringGrid1.EditorMode()) << "the editor opens on the next row";
    for (const std::u16string text : {u"39911", u"-1"}) {
        ExpectError(45);
        Type(3, 1, text);
        // The refused text is replaced by the last accepted total, so the grid and the model agree
        // again.
        EXPECT_EQ(P().StringGrid1.Cell(3, 1), u"39910");
        EXPECT_FALSE(P().StringGrid1.EditorMode()) << "no editor after an error box";
    }
    Type(2, 24, u"ABCDEFGH");
    // A name that is too long is cut to six characters without a box, unlike a total out of range.
    // Grid row 24 is model index 23.
    EXPECT_EQ(M().GetPallixNameDayPart1(23), u"ABCDEF");
    EXPECT_EQ(P().StringGrid1.Cell(2, 24), u"ABCDEF");
    EXPECT_EQ(P().StringGrid1.Row(), 1) << "Enter on row 24 wraps to row 1";

    P().DayPartBtn.Click();
    ASSERT_EQ(P().DayPart(), 1);
    Type(3, 2, u"24455");
    EXPECT_EQ(M().GetTotalPattiesDayPart2(1), 24455);
    ExpectError(45);
    Type(3, 2, u"24456");
    EXPECT_EQ(M().GetTotalPattiesDayPart2(1), 24455);
    // The focus was handed back once for each error box: two on Day Part 1 and one on Day Part 2.
    EXPECT_EQ(host_.focused, 3);
}

// Turning the wheel in either direction drops the text still in the editor. The later store then
// finds 40 in the cell and leaves the model alone.
TEST_F(NewMixTest, TheWheelTakesAnEditBack)
{
    M().SetTotalPattiesDayPart1(0, 40);
    P().FormShow();
    for (int delta : {-120, 120}) {
        // The second pass starts with the editor closed, as the first did, so both directions are
        // tried from the same state.
        P().StringGrid1.SetEditorMode(false);
        ASSERT_TRUE(P().StringGrid1.SelectCell(3, 1));
        P().StringGrid1.SetEditorMode(true);
        P().StringGrid1.SetEditText(u"77");
        P().StringGrid1.Wheel(delta);
        EXPECT_EQ(P().StringGrid1.Cell(3, 1), u"40") << delta;
        P().StoreGridEdits();
        EXPECT_EQ(M().GetTotalPattiesDayPart1(0), 40) << delta;
    }
}

TEST_F(NewMixTest, CrossOverProductsAreEditedOnDayPartTwo)
{
    // The same product stands in both day parts with the mark X. On Day Part 1 its name and total
    // cannot be changed; a change made on Day Part 2 is carried over to Day Part 1.
    Slot1(0, u"", u"FISH", u"X");
    Slot2(0, u"", u"FISH", u"X");
    M().SetTotalPattiesDayPart1(0, 12);
    P().FormShow();
    ExpectError(50);
    Type(2, 1, u"NEW");
    EXPECT_EQ(P().StringGrid1.Cell(2, 1), u"FISH");
    ExpectError(46);
    Type(3, 1, u"13");
    EXPECT_EQ(M().GetTotalPattiesDayPart1(0), 12);
    // No box is expected here, so the fixture would report one if the page compared less than the
    // value itself.
    Type(3, 1, u"12");  // the same total: accepted silently

    uint16_t f1 = VK_F1;
    P().StringGrid1KeyDown(f1, 0);
    ASSERT_EQ(P().DayPart(), 1);
    Type(2, 1, u"NEW");
    Type(3, 1, u"20");
    EXPECT_EQ(M().GetPallixNameDayPart1(0), u"NEW");
    EXPECT_EQ(M().GetTotalPattiesDayPart1(0), 20);
}

TEST_F(NewMixTest, StoreGridEditsAppliesTheCellChecks)
{
    CountingPlanning planning;
    SetPlanningServices(&planning);
    M().SetTotalPattiesDayPart1(4, 5);
    P().FormShow();
    // The cells are written directly, without an editor or a key, so StoreGridEdits is the only
    // place where the checks can happen.
    P().StringGrid1.SetCell(3, 5, u"40000");
    P().StringGrid1.SetCell(3, 6, u"250");
    P().StringGrid1.SetCell(2, 7, u"LONGNAME");
    ExpectError(45);
    P().StoreGridEdits();
    // 40000 is above the limit, so row 5 shows its old total of 5 again after one box. The rows
    // after it are still stored: 250 as it is and LONGNAME cut to LONGNA.
    EXPECT_EQ(M().GetTotalPattiesDayPart1(4), 5);
    EXPECT_EQ(P().StringGrid1.Cell(3, 5), u"5");
    EXPECT_EQ(M().GetTotalPattiesDayPart1(5), 250);
    EXPECT_EQ(M().GetPallixNameDayPart1(6), u"LONGNA");
    EXPECT_GE(planning.ratios, 2) << "a stored total recomputes the ratios";
}

// A page key leaves the page with what was typed stored, under the checks
// of Enter, as a tab click leaves it.
TEST_F(NewMixTest, APageKeyKeepsWhatWasTyped)
{
    M().SetTotalPattiesDayPart1(0, 40);
    P().FormShow();
    Type(3, 1, u"55", VK_F4);
    EXPECT_EQ(M().GetTotalPattiesDayPart1(0), 55);
    ExpectError(45);
    Type(3, 2, u"40000", VK_F5);
    // The refused total is not stored, yet F5 still reaches the host below: an error does not keep
    // the user on the page.
    EXPECT_EQ(M().GetTotalPattiesDayPart1(1), 0);
    EXPECT_EQ(host_.pageKeys, (std::vector<std::uint16_t>{VK_F4, VK_F5}));
}

TEST_F(NewMixTest, DayPartCyclesAndLongNamesAreShortened)
{
    P().FormShow();
    std::u16string name = u"W";
    // The loop stops at the first name wider than 250, so the same name with one W less is the
    // longest of its kind that still fits.
    while (TNewMixSales::GridTextWidth(name) <= 250)
        name += u"W";
    const std::u16string shortened = P().ShortenPosName(name);
    ASSERT_GE(shortened.size(), 3u);
    EXPECT_EQ(shortened.substr(shortened.size() - 3), u"...");
    // The text before the dots is held to 230, not 250, which leaves room for the dots.
    EXPECT_LE(TNewMixSales::GridTextWidth(shortened.substr(0, shortened.size() - 3)), 230);
    const std::u16string fits = name.substr(0, name.size() - 1);
    EXPECT_EQ(P().ShortenPosName(fits), fits);

    std::vector<std::u16string> seen;
    // Each caption is read before the click, so the fourth one shows the step from Day Part 3 back
    // to Day Part 1.
    for (int i = 0; i < 4; ++i) {
        seen.push_back(P().DayPartBtn.Caption());
        P().DayPartBtn.Click();
    }
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"Day Part 1", u"Day Part 2", u"Day Part 3", u"Day Part 1"}));
    MainWindowSettings().SetCurrentDayPart(u"Tag 2");
    // The fourth click left the page on Day Part 2. The stored name matches no caption, and with
    // nothing waiting the page falls back to Day Part 1.
    P().FormShow();
    EXPECT_EQ(P().DayPartBtn.Caption(), u"Day Part 1");
}

// With all 24 rows taken, accepting a name must leave it in the ignore list and show the box; once
// a row is free, the same steps move it into the grid.
TEST_F(NewMixTest, IgnoreEditorKeepsNamesWithoutAFreeSlot)
{
    for (std::int16_t i = 0; i < 24; ++i)
        M().SetPosNameDayPart1(i, u"P");
    Ignored(u"Shake", 0);
    Ignored(u"Salad", 1);
    P().FormShow();
    EXPECT_TRUE(P().CanEditIgnoreFile());
    P().OpenIgnoreEditor();
    EXPECT_TRUE(P().IsResolving()) << "the tabs stay while the editor is open";
    // Salad belongs to Day Part 2 and is therefore not offered while Day Part 1 is shown.
    ASSERT_EQ(P().IgnoreProductList.Items(), (std::vector<std::u16string>{u"Shake"}));
    P().IgnoreProductList.SetSelected(0, true);
    P().IgnoreProductListClick();
    P().AcceptButton.Click();
    EXPECT_TRUE(P().MaxProductsBox.Visible());
    EXPECT_EQ(M().GetIgnoreName(0), u"Shake");
    EXPECT_EQ(P().IgnoreProductList.Count(), 1);
    P().MaxProductsOK.Click();
    EXPECT_FALSE(P().MaxProductsBox.Visible());

    M().SetPosNameDayPart1(4, u"");
    P().IgnoreProductList.SetSelected(0, true);
    P().IgnoreProductListClick();
    P().AcceptButton.Click();
    EXPECT_EQ(M().GetPosNameDayPart1(4), u"Shake");
    // Model index 4, the one row made free, is grid row 5. The ignore list goes from two names to
    // one, as Salad stays.
    EXPECT_EQ(P().StringGrid1.Cell(1, 5), u"Shake");
    EXPECT_EQ(M().GetIgnoreCount(), 1);
    P().IgnEditDone.Click();
    EXPECT_FALSE(P().IgnoreProductList.Visible());
    EXPECT_FALSE(P().IsResolving());
}

// A keyboard alone walks a resolution and the ignore-list editor: the
// product waiting has the keyboard on IGNORE, ADD or REPLACE (Tab goes round
// them; from the grid Tab only moves between cells), the index list gives
// it back to them, and the grid has it once the resolution ends; the
// editor's list takes it when it opens, and a name marked there with the
// keyboard is moved back as a clicked one is.
TEST_F(NewMixTest, AResolutionAndTheIgnoreEditorAreWorkedWithTheKeyboard)
{
    // A failed assertion in a lambda leaves only the lambda, so the test itself goes on after a
    // lost key press.
    const auto press = [](Qt::Key key, const QString& text = {}) {
        ASSERT_TRUE(test::PressAndRelease(key, text)) << "the keyboard is nowhere";
    };
    const auto keyboardIn = [](const Control& control) { return test::HasKeyboard(control.Widget()); };
    Slot1(0, u"Burger", u"BURGR");
    Slot2(0, u"Chicken", u"CHICK");
    P().Show();
    // Qt gives the keyboard focus only to widgets of the active window, so the page is shown and
    // activated before the first focus check.
    QApplication::setActiveWindow(P().Window());
    P().FormShow();
    Recall("Burger,40,BURGR,4,0,20,0\r\nShake,12,SHAKE,2,3,15,0\r\nWrap,7,,3,4,10,0\r\n",
           "Chicken,30,CHICK,5,6,25,0\r\nSalad,4,SALAD,1,1,1,0\r\n");
    ASSERT_EQ(P().Label3.Caption(), u"Shake");
    EXPECT_TRUE(keyboardIn(P().IgnoreBtn));
    press(Qt::Key_Tab);
    EXPECT_TRUE(keyboardIn(P().AddBtn));
    press(Qt::Key_Tab);
    EXPECT_TRUE(keyboardIn(P().ReplaceBtn));
    press(Qt::Key_Tab);
    EXPECT_TRUE(keyboardIn(P().IgnoreBtn)) << "Tab goes round the three";
    press(Qt::Key_Return);  // IGNORE Shake
    ASSERT_EQ(P().Label3.Caption(), u"Wrap");
    EXPECT_TRUE(keyboardIn(P().IgnoreBtn));
    press(Qt::Key_Tab);
    press(Qt::Key_Return);  // ADD Wrap
    EXPECT_EQ(M().GetPosNameDayPart1(1), u"Wrap");
    ASSERT_EQ(P().Label3.Caption(), u"Salad");
    ASSERT_TRUE(keyboardIn(P().IgnoreBtn));
    ASSERT_TRUE(P().ReplaceBtn.Enabled());
    // Going backwards from IGNORE leads round to REPLACE, the last of the three.
    press(Qt::Key_Backtab);
    ASSERT_TRUE(keyboardIn(P().ReplaceBtn));
    press(Qt::Key_Return);  // the index list
    ASSERT_TRUE(P().ReplaceIndexMode());
    EXPECT_TRUE(keyboardIn(P().ListBox1));
    // Escape closes the list without replacing anything, so Salad is still waiting and can be
    // ignored next.
    press(Qt::Key_Escape);
    EXPECT_FALSE(P().ReplaceIndexMode());
    EXPECT_TRUE(keyboardIn(P().IgnoreBtn)) << "back on the box, not in the grid";
    press(Qt::Key_Return);  // IGNORE Salad: the resolution ends
    EXPECT_FALSE(P().MixUpdateGroupBox.Visible());
    EXPECT_TRUE(keyboardIn(P().StringGrid1));

    P().OpenIgnoreEditor();
    ASSERT_EQ(P().IgnoreProductList.Items(), (std::vector<std::u16string>{u"Shake"}));
    EXPECT_TRUE(keyboardIn(P().IgnoreProductList));
    press(Qt::Key_Space, QStringLiteral(" "));
    ASSERT_TRUE(P().IgnoreProductList.Selected(0));
    EXPECT_TRUE(P().AcceptButton.Enabled());
    P().AcceptButton.SetFocus();
    press(Qt::Key_Return);
    // Burger and Wrap hold the first two rows, so Shake takes the third.
    EXPECT_EQ(M().GetPosNameDayPart1(2), u"Shake");
    EXPECT_TRUE(keyboardIn(P().IgnoreProductList));
    P().IgnEditDone.SetFocus();
    press(Qt::Key_Return);
    EXPECT_FALSE(P().IgnoreProductList.Visible());
    EXPECT_TRUE(keyboardIn(P().StringGrid1));
}

TEST_F(NewMixTest, CaptionsFromTheCatalogue)
{
    P().ApplyLanguage();
    EXPECT_EQ(P().IgnoreBtn.Caption(), u"Ignore");
    // The hint is compared with the catalogue entry itself, so a change of its wording does not
    // break the test.
    EXPECT_EQ(P().ClearBtn.Hint(), Msg(18));
}

TEST_F(NewMixTest, ResolutionBoxLeavesTheGridHeadersAndIndexHeadingReadable)
{
    P().FormShow();
    // The box and its buttons are given their state before PlaceGrid, so that the positions
    // measured below are those of a page with a product waiting.
    P().SetResolutionButtons(1, 1, 1);
    P().PlaceGrid();
    const QRect box = P().MixUpdateGroupBox.Widget()->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the 1 added to get the first row
    // below the box.
    EXPECT_LE(box.bottom() + 1, P().StringGrid1.Top()) << "the box ends where the headers begin";
    for (const Button* b : {&P().IgnoreBtn, &P().AddBtn, &P().ReplaceBtn})
        EXPECT_LE(b->Top() + b->Height(), box.height()) << "the buttons stay inside the box";
    const QRect heading = P().Label1.Widget()->geometry();
    // The top edge of the heading is moved down by 3 pixels first, so an overlap of up to 3 pixels
    // there is tolerated.
    EXPECT_FALSE(heading.adjusted(0, 3, 0, 0).intersects(box)) << "INDEX is not covered";
}

}  // namespace
}  // namespace pallix
