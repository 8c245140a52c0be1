// The "Product Mix" page on the offscreen platform with scripted answers:
// driven by its keys and grid events, checked against the forecast model.

#include "PlanningTestSupport.h"

#include <QApplication>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/LangTrans.h"
#include "planning/ProgrammedPans.h"
#include "planning/forms/TProductMix.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"

namespace pallix {
namespace {

using testing_support::PlanningTest;

struct FocusCounter : ForecastView {
    int focused = 0;
    void FocusMainWindow() override { ++focused; }
};

// Grid columns. Row 0 holds the captions, so the product of slot i stands in row i + 1; slot 4,
// for example, is row 5.
enum : int { kName = 0, kWarmer = 1, kPatties = 2, kMax = 3, kMin = 4, kHold = 5, kCook = 6, kPans = 7,
             kPeak = 8, kCross = 9, kKestrin = 10 };

// Fixture with a filled forecast model, a page built on it and scripted answers to message boxes.
// The page is created but not shown, so a test calls ShowDayPart before it reads or edits cells.
class ProductMixPageTest : public PlanningTest {
protected:
    void SetUp() override {
        PlanningTest::SetUp();
        // A box that no test step has announced becomes a test failure with its caption and text,
        // so "no message" is checked without a line of its own.
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << why << ": " << WideToUtf8(r.caption) << " / " << WideToUtf8(r.text);
        };
        ForecastModel& f = Forecast();
        f.SetView(&view_);
        f.SetHalfHourCount(48);
        f.FillHalfHourLabels(true);
        f.SetChangeOverTime(u"10:30 AM");
        // The levels of the worked example of the peak pans.
        const int levels[] = {20, 30, 60, 90, 140, 180, 210, 190, 150, 120, 100,
                              110, 160, 250, 380, 420, 330, 220, 150};
        for (int i = 0; i < 48; ++i)
            f.SetHalfHourSales(static_cast<int16_t>(i), static_cast<int16_t>(i < 19 ? levels[i] : 0));
        // The PANS column is counted from the PHU slots. Starting with empty ones, a count comes
        // from the slots a test fills itself.
        testing_support::EmptyAllPhuSlots();
        // The patties per sales unit divide by these totals, so they must be there before a page
        // fills its grid.
        ASSERT_TRUE(DayPartSales().CalcDayPartSales());
        // Day part 1: a product in slot 0, a cross-over product in slot 2.
        Product(0, 0, u"EGGMUF", 7, 3, 20, 4);
        Product(1, 0, u"LUNCH", 12, 2, 45, 5);
        Product(1, 2, u"NUGGET", 7, 1, 30, 6);
        CopyToDayPart1(2);
        // Day part 2: a product whose day-part-1 slot is free (4) and one
        // whose day-part-1 slot is taken by the product of slot 0.
        Product(1, 4, u"FRIES", 9, 5, 15, 3);
        page_ = std::make_unique<TProductMix>();
    }
    void TearDown() override {
        // The page goes first, while the model and the view it works with are still in place. The
        // view is then unhooked from the model, because it is a member of this fixture and the
        // model is not.
        page_.reset();
        Forecast().SetView(nullptr);
        PlanningTest::TearDown();
    }

    // Writes the fields straight into the model, so a grid already filled needs FillGrid or
    // FormShow afterwards. Day part 2 also gets a POS name, which lets a test see that it is
    // copied along with a cross-over mark.
    static void Product(int dp, int16_t i, std::u16string_view name, int16_t max, int16_t min, int16_t hold,
                        int16_t cook) {
        ForecastModel& f = Forecast();
        if (dp == 0) {
            f.SetPallixNameDayPart1(i, std::u16string(name));
            f.SetMaxPerPanDayPart1(i, max);
            f.SetMinPerPanDayPart1(i, min);
            f.SetHoldTimeDayPart1(i, hold);
            f.SetCookTimeDayPart1(i, cook);
        } else {
            f.SetPallixNameDayPart2(i, std::u16string(name));
            f.SetPosNameDayPart2(i, u"POS " + std::u16string(name));
            f.SetMaxPerPanDayPart2(i, max);
            f.SetMinPerPanDayPart2(i, min);
            f.SetHoldTimeDayPart2(i, hold);
            f.SetCookTimeDayPart2(i, cook);
        }
    }
    // Builds a finished cross-over pair without the page: the slot is copied by value and both
    // sides are marked. Unlike a mark set on the page, this copy includes MIN/PAN.
    static void CopyToDayPart1(int16_t i) {
        ForecastModel& f = Forecast();
        ProductSlot copy = f.ProductDayPart2(i);
        copy.CrossOver = u"X";
        f.SetProductDayPart1(i, copy);
        f.SetCrossOverDayPart2(i, u"X");
    }

    TProductMix& P() { return *page_; }
    // Looked up on each call, because the shown grid changes with the day part; a reference kept
    // across a switch would still mean the old grid.
    StringGrid& G() { return P().ShownGrid(); }
    void ShowDayPart(int dp) {
        // FormShow picks the day part by comparing this caption, and messages 0 to 2 are the
        // captions of the three day parts. The show also refills the grid from the model.
        MainWindowSettings().SetCurrentDayPart(Msg(static_cast<uint16_t>(dp)));
        P().FormShow();
    }
    // Types `text` into cell (col, row) of the shown grid and presses `key`.
    void Type(int col, int row, std::u16string_view text, uint16_t key = VK_RETURN) {
        // A failed ASSERT leaves this helper but not the calling test, so the cell is streamed to
        // tell which step went wrong. The text replaces what the editor opened with, and the key
        // then decides whether it is committed or dropped.
        ASSERT_TRUE(G().SelectCell(col, row)) << col << "," << row;
        G().SetEditorMode(true);
        ASSERT_TRUE(G().EditorMode());
        G().SetEditText(text);
        G().SendKeyDown(key);
    }
    void ExpectMessage(int number) {
        // Must be called before the step that raises the box, since the answer has to be waiting
        // by then. A Pending count of 0 afterwards proves that the box really came.
        modal_.Expect(ModalKind::AppMessageBox, Msg(static_cast<uint16_t>(number)), AppOk);
    }
    static int16_t Max1(int16_t i) { return Forecast().GetMaxPerPanDayPart1(i); }
    static int16_t Max2(int16_t i) { return Forecast().GetMaxPerPanDayPart2(i); }

    ScriptedModal modal_;
    FocusCounter view_;
    std::unique_ptr<TProductMix> page_;
};

TEST_F(ProductMixPageTest, NumericCommitsByRangeAndText) {
    ShowDayPart(0);
    struct Case {
        int col;
        std::u16string_view typed;
        int16_t stored;             // afterwards
        std::u16string_view shown;  // in the cell afterwards
        int message;                // 0: none
    };
    // The upper limits are 99 for MAX/PAN and MIN/PAN and 660 for hold and cook time. A value over
    // its limit brings a box and the stored value back, text that is no number is put back without
    // one, and an empty cell is stored as 0.
    const Case cases[] = {
        {kMax, u"99", 99, u"99", 0},
        {kMax, u"100", 7, u"7", 51},
        {kMax, u"-5", 7, u"7", 51},
        {kMax, u"-100", 7, u"7", 0},  // counts as no number: put back silently
        {kMax, u"abc", 7, u"7", 0},
        {kMax, u"", 0, u"0", 0},
        {kMin, u"50", 50, u"50", 0},  // no check against MAX/PAN
        {kMin, u"100", 3, u"3", 51},
        {kHold, u"660", 660, u"660", 0},
        {kHold, u"661", 20, u"20", 55},
        {kCook, u"660", 660, u"660", 0},
        {kCook, u"700", 4, u"4", 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.typed) + " in column " + std::to_string(c.col));
        // Each case starts from the same stored values, since an accepted one changes the model.
        // The refill brings the cells back in line before typing.
        Forecast().SetMaxPerPanDayPart1(0, 7);
        Forecast().SetMinPerPanDayPart1(0, 3);
        Forecast().SetHoldTimeDayPart1(0, 20);
        Forecast().SetCookTimeDayPart1(0, 4);
        P().FillGrid();
        if (c.message != 0) ExpectMessage(c.message);
        Type(c.col, 1, c.typed);
        const ProductSlot& p = Forecast().ProductDayPart1(0);
        const int16_t stored = c.col == kMax ? p.MaxPerPan : c.col == kMin ? p.MinPerPan
                               : c.col == kHold ? p.HoldTime : p.CookTime;
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(G().Cell(c.col, 1), c.shown);
        EXPECT_EQ(modal_.Pending(), 0U);
        EXPECT_EQ(G().Row(), 2) << "Enter moves down";
        // The cursor moves to row 2 either way, but after a box the editor stays closed there and
        // Editing is 0.
        EXPECT_EQ(G().EditorMode(), c.message == 0) << "the editor opens again unless a box was shown";
        EXPECT_EQ(P().Editing, c.message == 0 ? 1 : 0);
    }
    EXPECT_EQ(Max1(0), 7) << "the MAX/PAN cases restored the value";
    EXPECT_EQ(Forecast().GetMinPerPanDayPart1(0), 3);
}

TEST_F(ProductMixPageTest, CrossOverProductChangesOnlyOnDayPart2) {
    ShowDayPart(0);
    ASSERT_EQ(G().Cell(kCross, 3), u"X");
    // Row 3 is slot 2, the marked product. The typed text is compared with the cell's text before
    // the cross-over rule applies, so the same "7" raises nothing while "07" does.
    Type(kMax, 3, u"7");  // unchanged: silent
    EXPECT_EQ(Max1(2), 7);
    ExpectMessage(47);
    Type(kMax, 3, u"07");  // a change in writing is a change
    EXPECT_EQ(G().Cell(kMax, 3), u"7");
    ExpectMessage(47);
    Type(kMin, 3, u"2");
    ExpectMessage(49);
    Type(kHold, 3, u"40");
    ExpectMessage(48);
    Type(kCook, 3, u"8");
    ExpectMessage(47);
    Type(kMax, 3, u"");  // emptied: the value 0 under the same rule
    EXPECT_EQ(G().Cell(kMax, 3), u"7");
    ExpectMessage(52);
    // The range is checked before the cross-over rule: 100 brings message 52 here, not the 47 that
    // an allowed number gets.
    Type(kMax, 3, u"100");  // out of range on a marked product
    EXPECT_EQ(modal_.Pending(), 0U);
    const ProductSlot& p = Forecast().ProductDayPart1(2);
    EXPECT_EQ(p.MaxPerPan, 7);
    EXPECT_EQ(p.MinPerPan, 1);
    EXPECT_EQ(p.HoldTime, 30);
    EXPECT_EQ(p.CookTime, 6);

    ShowDayPart(1);
    ExpectMessage(52);
    Type(kMax, 3, u"100");
    EXPECT_EQ(Max2(2), 7);
    // On day part 2 the same product may be changed, and the commit writes the value to both day
    // parts. A hold of 120 also takes the peak pans to the window formula.
    Type(kHold, 3, u"120");
    EXPECT_EQ(Forecast().GetHoldTimeDayPart2(2), 120);
    EXPECT_EQ(Forecast().GetHoldTimeDayPart1(2), 120) << "the day-part-1 copy follows";
    ProductMixCalc& calc = ProductMixCalcs();
    const auto expected = calc.CalcPeakPans(1, 120, static_cast<uint16_t>(Forecast().GetPattiesPerDollarDayPart2(2)),
                                            7, calc.FindPeakHalfHour(1));
    EXPECT_EQ(G().Cell(kPeak, 3), Utf8ToWide(std::to_string(expected)));
    // Makes the "0" expected further down meaningful: the cell must have held another number
    // before MAX/PAN was emptied.
    EXPECT_NE(expected, 0);
    Type(kMax, 3, u"");
    EXPECT_EQ(Max2(2), 0);
    EXPECT_EQ(Max1(2), 0) << "an emptied cell reaches the copy as well";
    EXPECT_EQ(G().Cell(kMax, 3), u"0");
    EXPECT_EQ(G().Cell(kPeak, 3), u"0");
    EXPECT_EQ(modal_.Pending(), 0U);
}

TEST_F(ProductMixPageTest, CrossOverMarkByDoubleClick) {
    P().Show();
    ShowDayPart(1);
    // Fields with values of their own, so that the copy made by the mark can be checked one by
    // one. The 2 for MIN/PAN differs from the 5 on day part 2 and shows which of them survives.
    Forecast().SetTotalPattiesDayPart2(4, 40);
    Forecast().SetTemperatureDayPart2(4, 170);
    Forecast().SetWarmerTypeDayPart2(4, "Merco");
    Forecast().SetKestrinMarkDayPart2(4, u"B");
    Forecast().SetMinPerPanDayPart1(4, 2);  // left over in the free slot
    P().FillGrid();
    G().DoubleClickCell(kCross, 5);
    EXPECT_EQ(G().Cell(kCross, 5), u"X");
    const ProductSlot& copy = Forecast().ProductDayPart1(4);
    EXPECT_EQ(copy.PallixName, u"FRIES");
    EXPECT_EQ(copy.PosName, u"POS FRIES");
    EXPECT_EQ(copy.MaxPerPan, 9);
    EXPECT_EQ(copy.HoldTime, 15);
    EXPECT_EQ(copy.TotalPatties, 40);
    EXPECT_EQ(copy.Temperature, 170);
    EXPECT_EQ(copy.WarmerType, u"Merco");
    EXPECT_EQ(copy.CrossOver, u"X");
    EXPECT_EQ(copy.MinPerPan, 2) << "MIN/PAN is not copied";
    EXPECT_EQ(copy.KestrinDisplay, u"") << "nor the Kestrin mark";
    EXPECT_EQ(Forecast().GetCrossOverDayPart2(4), u"X");
    EXPECT_FALSE(G().EditorMode());

    // The second double click takes the mark off both day parts and empties the day-part-1 slot
    // that the first one filled.
    G().DoubleClickCell(kCross, 5);
    EXPECT_EQ(G().Cell(kCross, 5), u"");
    EXPECT_EQ(Forecast().GetCrossOverDayPart2(4), u"");
    EXPECT_EQ(Forecast().GetCrossOverDayPart1(4), u"");
    EXPECT_EQ(Forecast().GetPallixNameDayPart1(4), u"");
    EXPECT_EQ(Forecast().GetMaxPerPanDayPart1(4), 0);
    EXPECT_EQ(Forecast().GetPallixNameDayPart2(4), u"FRIES") << "the product itself stays";

    // Slot 0 of day part 1 holds another product.
    Product(1, 0, u"SALAD", 4, 1, 10, 2);
    P().FillGrid();
    // The mark would have to put SALAD over EGGMUF in day part 1. It is refused with message 30,
    // and both the mark and the other product stay as they were.
    ExpectMessage(30);
    G().DoubleClickCell(kCross, 1);
    EXPECT_EQ(G().Cell(kCross, 1), u"");
    EXPECT_EQ(Forecast().GetCrossOverDayPart2(0), u"");
    EXPECT_EQ(Forecast().GetPallixNameDayPart1(0), u"EGGMUF");
    EXPECT_EQ(P().ErrorShown, 1);
    EXPECT_EQ(modal_.Pending(), 0U);

    // Here the mark was already "B" from the set-up of this test, so the first double click clears
    // it and the second sets it again.
    G().DoubleClickCell(kKestrin, 5);
    EXPECT_EQ(Forecast().GetKestrinMarkDayPart2(4), u"");
    G().DoubleClickCell(kKestrin, 5);
    EXPECT_EQ(Forecast().GetKestrinMarkDayPart2(4), u"B");
    EXPECT_EQ(G().Cell(kKestrin, 5), u"B");
}

TEST_F(ProductMixPageTest, MarksTypedAndCommittedByEnter) {
    ShowDayPart(1);
    Type(kCross, 5, u"x");
    EXPECT_EQ(G().Cell(kCross, 5), u"X");
    EXPECT_EQ(Forecast().GetCrossOverDayPart1(4), u"X");
    EXPECT_EQ(Forecast().GetPallixNameDayPart1(4), u"FRIES");
    EXPECT_EQ(G().Row(), 6) << "Enter moves down in the mark columns too";
    // An empty text and a blank mean different things: empty brings the stored mark back, while a
    // blank removes it together with the day-part-1 copy.
    Type(kCross, 5, u"");  // emptied: the mark comes back
    EXPECT_EQ(G().Cell(kCross, 5), u"X");
    EXPECT_EQ(Forecast().GetCrossOverDayPart2(4), u"X");
    Type(kCross, 5, u" ");
    EXPECT_EQ(G().Cell(kCross, 5), u"");
    EXPECT_EQ(Forecast().GetCrossOverDayPart2(4), u"");
    EXPECT_EQ(Forecast().GetPallixNameDayPart1(4), u"");
    Type(kCross, 5, u"q");  // no mark: the stored one is shown
    EXPECT_EQ(G().Cell(kCross, 5), u"");

    Type(kKestrin, 5, u"b");
    EXPECT_EQ(G().Cell(kKestrin, 5), u"B");
    EXPECT_EQ(Forecast().GetKestrinMarkDayPart2(4), u"B");
    Type(kKestrin, 5, u"");
    EXPECT_EQ(G().Cell(kKestrin, 5), u"B");
    // With Enter, any number of blanks clears the mark. IsAllBlanks makes the difference, and it
    // must answer false for an empty text, or emptying the cell would clear the mark too.
    Type(kKestrin, 5, u"  ");
    EXPECT_EQ(Forecast().GetKestrinMarkDayPart2(4), u"");
    EXPECT_EQ(G().Cell(kKestrin, 5), u"");
    EXPECT_TRUE(TProductMix::IsAllBlanks(u"  "));
    EXPECT_FALSE(TProductMix::IsAllBlanks(u""));
    EXPECT_FALSE(TProductMix::IsAllBlanks(u" x"));
}

TEST_F(ProductMixPageTest, ClickCommitsTheEditAndStoresTheGrid) {
    P().Show();
    ShowDayPart(1);
    // Typed "x" and Enter in row 5: the editor opens in row 6 with its own
    // text, so a click there commits nothing from row 5.
    Type(kCross, 5, u"x");
    // Makes sure that the click below meets an open editor in row 6; otherwise the check that slot
    // 5 stays unmarked would prove nothing.
    ASSERT_TRUE(G().EditorMode());
    ASSERT_EQ(G().Row(), 6);
    G().ClickCell(kMax, 1);
    EXPECT_EQ(Forecast().GetCrossOverDayPart2(5), u"");
    EXPECT_EQ(G().Cell(kCross, 6), u"");

    ASSERT_TRUE(G().SelectCell(kHold, 2));
    G().SetEditorMode(true);
    G().SetEditText(u"25");
    // A click on another cell commits the open edit just as Enter does, but it leaves no new edit
    // behind, so Editing goes back to 0.
    G().ClickCell(kMax, 4);
    EXPECT_EQ(Forecast().GetHoldTimeDayPart2(1), 25);
    EXPECT_EQ(P().Editing, 0);
    ASSERT_TRUE(G().SelectCell(kHold, 2));
    G().SetEditorMode(true);
    G().SetEditText(u"999");
    // 999 is over the limit of 660. The click brings the same box as Enter would, and the 25
    // stored before returns to the cell.
    ExpectMessage(55);
    G().ClickCell(kMax, 4);
    EXPECT_EQ(Forecast().GetHoldTimeDayPart2(1), 25);
    EXPECT_EQ(G().Cell(kHold, 2), u"25");
    // A mark typed and left with a click; one blank clears it by mouse.
    ASSERT_TRUE(G().SelectCell(kKestrin, 3));
    G().SetEditorMode(true);
    G().SetEditText(u"b");
    G().ClickCell(kMax, 4);
    EXPECT_EQ(Forecast().GetKestrinMarkDayPart2(2), u"B");
    ASSERT_TRUE(G().SelectCell(kKestrin, 3));
    G().SetEditorMode(true);
    G().SetEditText(u"  ");
    G().ClickCell(kMax, 4);
    EXPECT_EQ(Forecast().GetKestrinMarkDayPart2(2), u"B") << "by mouse only one blank clears";
    ASSERT_TRUE(G().SelectCell(kKestrin, 3));
    G().SetEditorMode(true);
    G().SetEditText(u" ");
    G().ClickCell(kMax, 4);
    EXPECT_EQ(Forecast().GetKestrinMarkDayPart2(2), u"");
    EXPECT_EQ(modal_.Pending(), 0U);
}

TEST_F(ProductMixPageTest, KeysMoveCommitAndGoBack) {
    P().Show();
    ShowDayPart(0);
    Product(0, 23, u"LAST", 5, 1, 10, 2);
    P().FillGrid();
    // Slot 23 is row 24, the last one, so Enter wraps to row 1 and keeps the column.
    Type(kMax, 24, u"8");
    EXPECT_EQ(Forecast().GetMaxPerPanDayPart1(23), 8);
    EXPECT_EQ(G().Row(), 1);
    EXPECT_EQ(G().Col(), kMax);
    // The editor that Enter opened in row 1 is closed first, so the arrow keys below move from a
    // plain cell and commit nothing.
    G().SetEditorMode(false);
    G().SendKeyDown(VK_UP);
    EXPECT_EQ(G().Row(), 24);
    G().SendKeyDown(VK_DOWN);
    EXPECT_EQ(G().Row(), 1);

    // Esc and the wheel put the text the editor opened with back.
    Type(kMax, 1, u"42", VK_ESCAPE);
    EXPECT_EQ(G().Cell(kMax, 1), u"7");
    EXPECT_EQ(Max1(0), 7);
    EXPECT_EQ(P().Editing, 0);
    ASSERT_TRUE(G().SelectCell(kHold, 1));
    G().SetEditorMode(true);
    G().SetEditText(u"99");
    G().Wheel(-120);
    EXPECT_EQ(G().Cell(kHold, 1), u"20");
    EXPECT_EQ(Forecast().GetHoldTimeDayPart1(0), 20);
    EXPECT_EQ(P().Editing, 0);

    // Down stores and shows the stored number.
    Type(kHold, 1, u"045", VK_DOWN);
    EXPECT_EQ(Forecast().GetHoldTimeDayPart1(0), 45);
    EXPECT_EQ(G().Cell(kHold, 1), u"45");
    EXPECT_EQ(G().Row(), 2);

    // Page keys: none with a modifier.
    std::vector<uint16_t> switched;
    // The page hands a page key on through this callback. With Shift held the list must stay
    // empty; the plain F3 must arrive exactly once.
    P().selectTabByKey = [&](uint16_t key) { switched.push_back(key); };
    G().SendKeyDown(VK_F3, ssShift);
    EXPECT_TRUE(switched.empty());
    G().SendKeyDown(VK_F3);
    EXPECT_EQ(switched, std::vector<uint16_t>{VK_F3});

    // F1 goes round the day parts.
    for (int expected : {1, 2, 0}) {
        G().SendKeyDown(VK_F1);
        EXPECT_EQ(P().ShownDayPart(), expected);
        EXPECT_EQ(P().DayPartBtn.Caption(), Msg(static_cast<uint16_t>(expected)));
        EXPECT_EQ(MainWindowSettings().GetCurrentDayPart(), Msg(static_cast<uint16_t>(expected)));
        EXPECT_TRUE(P().GridOf(expected).Visible());
        EXPECT_FALSE(P().GridOf((expected + 1) % 3).Visible());
    }

    ShowDayPart(1);
    ASSERT_TRUE(G().SelectCell(kCross, 3));
    // Columns 7 and 8 may not be selected, so Left goes from 9 straight to 6 and Tab from 6 back
    // to 9.
    G().SendKeyDown(VK_LEFT);
    EXPECT_EQ(G().Col(), kCook);
    // Tab goes on to the next cell that may be selected.
    G().SendKeyDown(VK_TAB);
    EXPECT_EQ(G().Col(), kCross);
    G().SetEditorMode(false);
    G().SendKeyDown(VK_TAB);
    EXPECT_EQ(G().Col(), kKestrin);
    G().SetEditorMode(false);
    // Column 10 is the last of row 3. Tab goes on in row 4, at column 1 because the name in column
    // 0 may not be selected.
    G().SendKeyDown(VK_TAB);
    EXPECT_EQ(G().Col(), kWarmer);
    EXPECT_EQ(G().Row(), 4);
}

TEST_F(ProductMixPageTest, SelectableColumnsPerDayPart) {
    P().Show();
    // The mark columns 9 and 10 can be entered on day part 2 alone, and day part 3 allows no
    // column.
    const std::vector<int> selectable[] = {{1, 3, 4, 5, 6}, {1, 3, 4, 5, 6, 9, 10}, {}};
    for (int dp = 0; dp < 3; ++dp) {
        ShowDayPart(dp);
        StringGrid& grid = G();
        for (int col = 0; col < grid.ColCount(); ++col) {
            const bool may = std::find(selectable[dp].begin(), selectable[dp].end(), col) != selectable[dp].end();
            EXPECT_EQ(TProductMix::MaySelectColumn(dp, col), may) << dp << "/" << col;
            // A refused click must leave the cursor where the previous round put it, so the column
            // is noted just before the click.
            const int before = grid.Col();
            grid.ClickCell(col, 7);
            EXPECT_EQ(grid.Col(), may ? col : before) << dp << "/" << col;
        }
    }
    EXPECT_EQ(P().StringGrid3.Col(), kMax) << "day part 3 keeps the cell of the page's creation";
    EXPECT_EQ(P().StringGrid3.Row(), 1);
    EXPECT_FALSE(P().StringGrid3.Editing());
}

TEST_F(ProductMixPageTest, FillShowsTheWorkedExample) {
    ForecastModel& f = Forecast();
    // These products repeat the worked example of the peak pans: A and D have holds of 20 and 60
    // for the half-hour formula, B and E a hold of 120 for the window. C has 2000 patties, which
    // gives 465 and is capped at 255.
    Product(0, 0, u"A", 10, 0, 20, 1);
    f.SetTotalPattiesDayPart1(0, 258);
    Product(0, 1, u"B", 10, 0, 120, 1);
    f.SetTotalPattiesDayPart1(1, 258);
    Product(0, 3, u"C", 0, 0, 0, 0);
    f.SetTotalPattiesDayPart1(3, 2000);
    Product(1, 0, u"D", 20, 0, 60, 1);
    f.SetTotalPattiesDayPart2(0, 404);
    Product(1, 1, u"E", 20, 0, 120, 1);
    f.SetTotalPattiesDayPart2(1, 404);
    // The grid shows the 16-bit value unsigned, so -1 appears as 65535.
    f.SetMinPerPanDayPart1(5, -1);
    f.SetWarmerTypeDayPart1(0, "Duke IRHS");
    // PHU slots 0 and 1 of day part 1 both hold product 1, so row 2 counts 2 pans. Slot 9 of day
    // part 3 adds one there, and day part 2 stays at 0.
    f.SetPhuSlotDayPart1(0, 1);
    f.SetPhuSlotDayPart1(1, 1);
    f.SetPhuSlotDayPart3(9, 1);

    // "Lunch" is none of the three captions. The page falls back to day part 1 and writes that
    // caption into the settings.
    MainWindowSettings().SetCurrentDayPart(u"Lunch");
    P().FormShow();
    EXPECT_EQ(MainWindowSettings().GetCurrentDayPart(), Msg(0));
    EXPECT_TRUE(P().StringGrid1.Visible());
    StringGrid& g1 = P().StringGrid1;
    EXPECT_EQ(g1.Cell(kPatties, 1), u"60");
    EXPECT_EQ(g1.Cell(kPatties, 4), u"255");
    EXPECT_EQ(g1.Cell(kPeak, 1), u"3");
    EXPECT_EQ(g1.Cell(kPeak, 2), u"15");
    EXPECT_EQ(g1.Cell(kMin, 6), u"65535");
    EXPECT_EQ(g1.Cell(kWarmer, 1), u"Duke IRHS");
    EXPECT_EQ(g1.Cell(kPans, 2), u"2") << "counted from the PHU slots before the fill";
    EXPECT_EQ(g1.Cell(kName, 0), Msg(168));
    EXPECT_EQ(g1.Cell(kCross, 0), Msg(171));
    EXPECT_EQ(g1.Cell(kCross, 3), u"X");

    ShowDayPart(1);
    StringGrid& g2 = P().StringGrid2;
    EXPECT_EQ(g2.Cell(kPatties, 1), u"100");
    EXPECT_EQ(g2.Cell(kPeak, 1), u"8");
    EXPECT_EQ(g2.Cell(kPeak, 2), u"14");
    EXPECT_EQ(g2.Cell(kCross, 0), Msg(170));
    EXPECT_EQ(g2.Cell(kKestrin, 0), Msg(196));

    MainWindowSettings().SetCurrentDayPart(Msg(2));
    P().FormShow();
    EXPECT_TRUE(P().StringGrid3.Visible());
    EXPECT_FALSE(P().StringGrid2.Visible());
    EXPECT_FALSE(P().StringGrid1.Visible());
    StringGrid& g3 = P().StringGrid3;
    EXPECT_EQ(g3.Cell(kPeak, 1), u"8") << "day part 3 shows the peak pans of day part 2";
    EXPECT_EQ(g3.Cell(kPans, 2), u"1") << "and its own pans count";
    EXPECT_EQ(g2.Cell(kPans, 2), u"0");

    ApplyCurrency(2);
    P().FormShow();
    EXPECT_EQ(g3.Cell(kPatties, 0), u"Patties/");
}

TEST_F(ProductMixPageTest, StoreTakesTheShownGridUnderTheCommitRules) {
    // Gives the recount something to find: product 0 once on day part 1 and product 2 once on day
    // part 2. The pans typed into the cells below must not replace these counts.
    Forecast().SetPhuSlotDayPart1(0, 0);
    Forecast().SetPhuSlotDayPart2(0, 2);
    P().Show();
    ShowDayPart(0);
    StringGrid& g1 = P().StringGrid1;
    // The cells are set directly, with no editor open, so nothing is committed until
    // StoreGridEdits reads the grid. The name is not among the stored fields, and the model keeps
    // EGGMUF.
    g1.SetCell(kName, 1, u"EGGMUFFIN");
    g1.SetCell(kMax, 1, u"150");     // out of range: kept
    g1.SetCell(kMin, 1, u"5");
    g1.SetCell(kHold, 1, u"xyz");    // no number: kept
    g1.SetCell(kCook, 1, u"");       // empty: 0
    g1.SetCell(kPans, 1, u"9");      // the recount's
    g1.SetCell(kMax, 3, u"11");      // cross-over product on day part 1: kept
    // What is refused is told as its commit tells it, each message once.
    ExpectMessage(51);
    ExpectMessage(47);
    P().StoreGridEdits();
    EXPECT_EQ(modal_.Pending(), 0U);
    const ProductSlot& p = Forecast().ProductDayPart1(0);
    EXPECT_EQ(p.PallixName, u"EGGMUF");
    EXPECT_EQ(p.MaxPerPan, 7);
    EXPECT_EQ(g1.Cell(kMax, 1), u"7");
    EXPECT_EQ(p.MinPerPan, 5);
    EXPECT_EQ(p.HoldTime, 20);
    EXPECT_EQ(g1.Cell(kHold, 1), u"20");
    EXPECT_EQ(p.CookTime, 0);
    EXPECT_EQ(g1.Cell(kCook, 1), u"0");
    EXPECT_EQ(p.PansProgrammed, 1);
    EXPECT_EQ(Max1(2), 7);
    EXPECT_EQ(g1.Cell(kMax, 3), u"7");

    ShowDayPart(1);
    StringGrid& g2 = P().StringGrid2;
    // An emptied mark cell does not take the mark away when the grid is stored; as with Enter, an
    // empty text keeps the stored mark.
    g2.SetCell(kCross, 3, u"");    // typed over the stored mark
    g2.SetCell(kMax, 3, u"12");    // cross-over product: into the copy too
    g2.SetCell(kHold, 3, u"");
    g2.SetCell(kPans, 3, u"6");
    g2.SetCell(kCross, 5, u"X");   // a new mark: the product goes into day part 1
    P().StoreGridEdits();
    EXPECT_EQ(Forecast().GetCrossOverDayPart2(2), u"X");
    EXPECT_EQ(Max2(2), 12);
    EXPECT_EQ(Max1(2), 12);
    EXPECT_EQ(Forecast().GetHoldTimeDayPart2(2), 0);
    EXPECT_EQ(Forecast().GetHoldTimeDayPart1(2), 0);
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart2(2), 1);
    EXPECT_EQ(Forecast().GetCrossOverDayPart2(4), u"X");
    EXPECT_EQ(Forecast().GetPallixNameDayPart1(4), u"FRIES");
    g2.SetCell(kCross, 1, u"X");   // taken in day part 1: refused with its box
    ExpectMessage(30);
    P().StoreGridEdits();
    EXPECT_EQ(Forecast().GetCrossOverDayPart2(0), u"");
    EXPECT_EQ(g2.Cell(kCross, 1), u"");

    // Day part 3 is a view: nothing of it is stored.
    Forecast().SetPansProgrammedDayPart2(4, 3);
    Forecast().SetPansProgrammedDayPart3(4, 1);
    ShowDayPart(2);
    StringGrid& g3 = P().StringGrid3;
    g3.SetCell(kPans, 5, u"7");
    g3.SetCell(kMax, 5, u"33");
    P().StoreGridEdits();
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart2(4), 0) << "the show's recount, not the cell";
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart3(4), 0);
    EXPECT_EQ(Max2(4), 9);
    EXPECT_EQ(modal_.Pending(), 0U);
}

TEST_F(ProductMixPageTest, DayPartButtonDropsTheEditAndHidingHandsTheDayPartOn) {
    P().Show();
    ShowDayPart(0);
    ASSERT_TRUE(G().SelectCell(kMax, 1));
    G().SetEditorMode(true);
    G().SetEditText(u"55");
    ASSERT_EQ(P().Editing, 1);
    // Unlike a click in the grid, the day-part button does not commit the open edit, so the 55
    // never reaches the model.
    P().DayPartBtn.Click();
    EXPECT_EQ(P().Editing, 0);
    EXPECT_FALSE(P().StringGrid1.EditorMode());
    EXPECT_EQ(Max1(0), 7) << "an edit in progress is dropped";
    EXPECT_EQ(P().ShownDayPart(), 1);
    P().DayPartBtnClick();
    P().DayPartBtnClick();
    EXPECT_EQ(P().ShownDayPart(), 0);
    EXPECT_EQ(P().StringGrid1.Cell(kMax, 1), u"7") << "refilled from the model";
    // The setting is emptied on purpose, so the caption found after Hide can come from the page
    // alone.
    MainWindowSettings().SetCurrentDayPart(u"");
    P().Hide();
    EXPECT_EQ(MainWindowSettings().GetCurrentDayPart(), Msg(0));

    int helpShown = 0;
    P().showHelp = [&](const HelpLookup& lookup) {
        // Counts the calls, because the check inside the callback would pass unnoticed if the
        // button never called it.
        ++helpShown;
        EXPECT_EQ(lookup(0), CurrentLang().HelpProductSettings(0));
    };
    P().HelpNow.Click();
    EXPECT_EQ(helpShown, 1);
}

TEST_F(ProductMixPageTest, NothingIsStoredBeforeTheFirstFill) {
    // The page is built but was never filled, so its cells do not yet stand for the model. Empty
    // cells count as 0 when stored, and storing them now would turn the MAX/PAN of 7 into 0.
    P().StoreGridEdits();
    EXPECT_EQ(Forecast().GetPallixNameDayPart1(0), u"EGGMUF");
    EXPECT_EQ(Max1(0), 7);
}

}  // namespace
}  // namespace pallix
