// The "Half Hour Sales" page on the offscreen platform with scripted
// answers and a fixed clock, and its printed report on a recording canvas.

#include "PlanningTestSupport.h"

#include <QApplication>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <vector>

#include "core/LangTrans.h"
#include "planning/forms/HalfHourReport.h"
#include "planning/forms/THalfHourSales.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"

namespace pallix {
namespace {

namespace fs = std::filesystem;
using testing_support::LocalAt;
using testing_support::PlanningTest;

// Today's change-over fixed by the store hours at 12:00.
struct FixedChangeOver : PlanningServices {
    // Both answers ignore the weekday asked for, so the change-over counts as fixed whatever day
    // the clock gives.
    bool IsDayPartChangeOn(int) const override { return true; }
    // Minutes after midnight: 720 is 12:00 PM. Slots begin at 05:00 AM and last 30 minutes, so
    // this is slot 14, which stands in grid row 15.
    int DayPartChangeMinutes(int) const override { return 720; }
};

// Takes the place of the main window behind the forecast model and counts the requests to bring it
// to the front.
struct FocusCounter : ForecastView {
    int focused = 0;
    void FocusMainWindow() override { ++focused; }
};

// Every text drawn, with the font size it was drawn in.
class RecordingCanvas : public Canvas {
public:
    struct Text {
        int x, y;
        double points;
        std::u16string text;
    };
    int Resolution() const override { return 600; }
    void SetFont(std::u16string_view, double points, bool, bool) override { points_ = points; }
    void SetFontSize(double points) override { points_ = points; }
    void TextOut(int x, int y, std::u16string_view text) override {
        texts.push_back({x, y, points_, std::u16string(text)});
    }
    int TextWidth(std::u16string_view text) const override { return static_cast<int>(text.size()) * 50; }
    int TextHeight(std::u16string_view) const override { return static_cast<int>(points_ * 10); }
    void Line(int, int, int, int) override {}
    // Finds the first text drawn at exactly this position, or null. The pointer leads into texts,
    // so it holds only while the canvas lives and nothing more is drawn.
    const Text* At(int x, int y) const {
        for (const Text& t : texts)
            if (t.x == x && t.y == y) return &t;
        return nullptr;
    }
    std::vector<Text> texts;

private:
    double points_ = 10;
};

// Holds a page over the shared forecast model. The grid shows 48 half hours in two halves of 24
// rows: columns 0 to 2 are marker, label and sales of slots 0 to 23, columns 3 to 5 the same for
// slots 24 to 47. A left row shows slot row - 1, a right row slot row + 23, so cell (5, 7) is slot
// 30. Row 0 lies above the slots.
class HalfHourSalesTest : public PlanningTest {
protected:
    void SetUp() override {
        PlanningTest::SetUp();
        // A dialog that no test announced becomes a test failure carrying its caption and text.
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << why << ": " << WideToUtf8(r.caption) << " / " << WideToUtf8(r.text);
        };
        // The date gives the weekday name in the fixed change-over warning, and date and time
        // together give the name of the printed file.
        clock_.Set(LocalAt(2026, 3, 5, 14, 7));  // a Thursday
        ForecastModel& f = Forecast();
        f.SetView(&view_);
        f.SetHalfHourCount(48);
        // 10:30 AM is the start of slot 11, so slots 0 to 10 make day part 1. With the levels
        // below they add up to 1290, the remaining slots to 2020, and the day to 3310.
        f.SetChangeOverTime(u"10:30 AM");
        // The worked levels of the patties per sales unit.
        const int levels[] = {20, 30, 60, 90, 140, 180, 210, 190, 150, 120, 100,
                              110, 160, 250, 380, 420, 330, 220, 150};
        // Slots from 19 on are stored as 0, and the condition also keeps the index inside the 19
        // levels.
        for (int i = 0; i < 48; ++i)
            f.SetHalfHourSales(static_cast<int16_t>(i), static_cast<int16_t>(i < 19 ? levels[i] : 0));
        page_ = std::make_unique<THalfHourSales>();
        // Eight characters is the length of a time such as "06:30 AM"; the 24-hour test sets 5 for
        // "17:00".
        page_->SetLabelLength(8);
    }
    void TearDown() override {
        // The page goes first, while the model still has its view. The pointers handed out are
        // then cleared, since view_ belongs to this fixture and a services object can be a local
        // of one test; the next test must not meet either.
        page_.reset();
        Forecast().SetView(nullptr);
        SetPlanningServices(nullptr);
        OverrideProgramPathForTesting({});
        PlanningTest::TearDown();
    }
    THalfHourSales& P() { return *page_; }
    StringGrid& G() { return page_->StringGrid1; }
    // Reads the model and not the grid, so a test can tell what was stored from what a cell merely
    // shows.
    int16_t Level(int slot) { return Forecast().GetHalfHourSales(static_cast<int16_t>(slot)); }
    // Types `text` into cell (col, row) and presses `key`.
    void Type(int col, int row, std::u16string_view text, uint16_t key = VK_RETURN, unsigned shift = ssNone) {
        // A failed assertion here leaves only this helper and the calling test runs on, so the
        // checks after a call still report.
        ASSERT_TRUE(G().SelectCell(col, row));
        G().SetEditorMode(true);
        ASSERT_TRUE(G().EditorMode());
        G().SetEditText(text);
        G().SendKeyDown(key, shift);
    }
    // Announces one message, so it must be called before the action that raises it. Two messages
    // need two calls, and Pending() shows afterwards whether one failed to appear.
    void ExpectMessage(int number) {
        modal_.Expect(ModalKind::AppMessageBox, Msg(static_cast<uint16_t>(number)), AppOk);
    }
    void ExpectFixedWarning() {
        // Day 4 is Thursday, counted from Sunday as 0, to match the clock set in SetUp.
        modal_.Expect(ModalKind::MessageBox, u"Uncheck " + CurrentLang().DayName(4) + u"'s use DP \n", IDOK);
    }
    std::vector<std::u16string> Totals() {
        return {P().Label4.Caption(), P().Label5.Caption(), P().Label6.Caption()};
    }

    ScriptedModal modal_;
    FocusCounter view_;
    std::unique_ptr<THalfHourSales> page_;
};

TEST_F(HalfHourSalesTest, SalesCellsCommitByTheDivisorAndTheRange) {
    ApplyCurrency(6);  // divisor 10
    Forecast().SetHalfHourSales(3, 25);
    P().FormShow();
    // A cell shows level times divisor: 25 * 10 = 250. Slot 3 starts 90 minutes after 05:00 AM,
    // hence the label of the next check.
    EXPECT_EQ(G().Cell(2, 4), u"250");
    EXPECT_EQ(G().Cell(1, 4), u"06:30 AM to 07:00 AM");
    EXPECT_EQ(G().Cell(4, 1), u"05:00 PM to 05:30 PM");

    struct Case {
        std::u16string_view typed;
        int16_t level;           // stored afterwards
        std::u16string_view shown;  // in the cell afterwards
        bool message42;
    };
    // Typed amounts are divided by 10 and the fraction is dropped: 255 gives 25 and 9 gives 0. -5
    // also becomes 0 and is accepted, while -50 becomes -5, which is below the range and brings
    // message 42.
    const Case cases[] = {
        {u"255", 25, u"255", false},  // kept as typed until the next fill
        {u"9", 0, u"9", false},
        {u"-5", 0, u"-5", false},  // truncated toward zero
        {u"-50", 7, u"70", true},
        {u"-100", 7, u"70", false},  // counts as no number: restored silently
        {u"abc", 7, u"70", false},
        {u"", 0, u"0", false},
    };
    for (const Case& c : cases) {
        // Each case starts from level 7. Setting the model does not refill the grid, so the cell
        // text is put back to the matching 70 by hand.
        Forecast().SetHalfHourSales(30, 7);
        G().SetCell(5, 7, u"70");
        if (c.message42) ExpectMessage(42);
        Type(5, 7, c.typed);
        EXPECT_EQ(Level(30), c.level) << WideToUtf8(c.typed);
        EXPECT_EQ(G().Cell(5, 7), c.shown) << WideToUtf8(c.typed);
        EXPECT_EQ(G().Row(), 8);
        EXPECT_EQ(G().EditorMode(), !c.message42) << "Enter opens the next cell unless a value was refused";
        EXPECT_EQ(modal_.Pending(), 0U);
    }
    Forecast().SetHalfHourSales(30, 7);
    Type(5, 7, u"255", VK_DOWN);
    EXPECT_EQ(Level(30), 25);
    EXPECT_EQ(G().Cell(5, 7), u"250") << "Up and Down show the stored amount";
    EXPECT_FALSE(G().EditorMode());
}

TEST_F(HalfHourSalesTest, LevelsStopAtTheSmallerOfTheCurrencyMaximumAnd32767) {
    ApplyCurrency(4);  // divisor 1000, maximum 999999
    P().FormShow();
    // 40000000 / 1000 is 40000, well under the currency maximum but too large for a 16-bit level,
    // so it is refused and the cell returns to 20 * 1000. The next amount gives exactly 32767, the
    // largest level accepted.
    ExpectMessage(42);
    Type(2, 1, u"40000000");
    EXPECT_EQ(Level(0), 20);
    EXPECT_EQ(G().Cell(2, 1), u"20000");
    Type(2, 1, u"32767000");
    EXPECT_EQ(Level(0), 32767);
}

TEST_F(HalfHourSalesTest, StoringTheGridRefusesWhatACommitRefuses) {
    ApplyCurrency(6);
    P().FormShow();
    // Typed but never committed, then the page is left.
    G().SetCell(2, 2, u"-50");
    // A refused cell does not stop the pass over the grid: this 400 is still stored as 40 after
    // the -50 above it was refused. The text that is no number goes back to the stored 0 without a
    // message, so just one is expected.
    G().SetCell(2, 3, u"400");
    G().SetCell(5, 1, u"xyz");
    ExpectMessage(42);
    P().StoreGridEdits();
    EXPECT_EQ(Level(1), 30);
    EXPECT_EQ(G().Cell(2, 2), u"300");
    EXPECT_EQ(Level(2), 40);
    EXPECT_EQ(G().Cell(5, 1), u"0");
    EXPECT_EQ(modal_.Pending(), 0U);
}

// Levels typed and stored when the page is left move the patties per sales
// unit as a committed cell does (what the other pages show and a send sends).
TEST_F(HalfHourSalesTest, LevelsStoredOnLeavingMoveTheRatios) {
    Forecast().SetPallixNameDayPart1(0, u"EGGMUF");
    Forecast().SetTotalPattiesDayPart1(0, 258);
    P().FormShow();
    // Slot 0 goes from 20 to 1310, which adds 1290 and doubles the day part. The same 258 patties
    // then give a ratio of 30, half of the 60 they give over 1290.
    G().SetCell(2, 1, u"1310");  // day part 1 sales 1290 -> 2580
    P().StoreGridEdits();
    EXPECT_EQ(Forecast().GetPattiesPerDollarDayPart1(0), 30);
}

TEST_F(HalfHourSalesTest, FewerSlotsInUseKeepTheFixedHalves) {
    // The right half still starts at slot 24. Were the halves split at 20 slots, slot 30 would
    // move to row 11 and an amount typed in row 7 would reach another slot.
    Forecast().SetHalfHourCount(40);
    Forecast().SetHalfHourSales(30, 9);
    Forecast().SetHalfHourSales(45, 4);  // beyond the slots in use
    P().FormShow();
    EXPECT_EQ(G().Cell(5, 7), u"9") << "slot 30 in row 7 of the right half";
    EXPECT_EQ(G().Cell(4, 7), u"08:00 PM to 08:30 PM");
    EXPECT_EQ(G().Cell(5, 22), u"4");
    // Slot 45 starts 22 and a half hours after 05:00 AM, so its label runs past midnight into the
    // next morning.
    EXPECT_EQ(G().Cell(4, 22), u"03:30 AM to 04:00 AM");
    EXPECT_EQ(G().Cell(2, 20), u"0") << "slot 19, not a right-half slot";
    Type(5, 7, u"12");
    EXPECT_EQ(Level(30), 12);
    EXPECT_EQ(Level(19), 0);
    EXPECT_EQ(G().Cell(0, 12), u"DP");
}

TEST_F(HalfHourSalesTest, TotalsInEachCurrencyFormat) {
    struct Case {
        int16_t currency;
        std::u16string part1, part2, total, code;
    };
    // Totals are level sums times the divisor, so 1290 becomes 1290000 with divisor 1000 and
    // 129000 with divisor 100. A currency with a code shows it in a label of its own, and that
    // label must be hidden for the others.
    const Case cases[] = {
        {0, u"$1290.00", u"$2020.00", u"$3310.00", u""},
        {2, u"\u20AC1290,00", u"\u20AC2020,00", u"\u20AC3310,00", u""},
        {4, u"Rp1290000", u"Rp2020000", u"Rp3310000", u""},
        {5, u"1290", u"2020", u"3310", u""},
        {3, u"129000", u"202000", u"331000", u"YEN"},
    };
    for (const Case& c : cases) {
        ApplyCurrency(c.currency);
        P().FormShow();  // every show computes them again
        EXPECT_EQ(Totals(), (std::vector<std::u16string>{c.part1, c.part2, c.total})) << c.currency;
        EXPECT_EQ(P().LabelCurrency.Visible(), !c.code.empty());
        if (!c.code.empty()) {
            EXPECT_EQ(P().LabelCurrency.Caption(), c.code);
        }
    }
}

TEST_F(HalfHourSalesTest, DoubleClickMovesTheChangeOverAndTheTotalsFollow) {
    Forecast().SetChangeOverTime(u"12:00 PM");
    Forecast().SetTotalPattiesDayPart1(0, 258);
    P().Show();
    EXPECT_EQ(G().Cell(0, 15), u"DP");
    // Up to noon, slots 11 to 13 belong to day part 1 as well: 1290 + 110 + 160 + 250 = 1810.
    EXPECT_EQ(Totals()[0], u"$1810.00");
    // Row 12 is slot 11, which starts at 10:30 AM. One double click must store the time, move the
    // mark, and work out both the totals and the ratios anew.
    G().DoubleClickCell(0, 12);
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"10:30 AM");
    EXPECT_EQ(G().Cell(0, 12), u"DP");
    EXPECT_EQ(G().Cell(0, 15), u"");
    EXPECT_EQ(Totals(), (std::vector<std::u16string>{u"$1290.00", u"$2020.00", u"$3310.00"}));
    EXPECT_EQ(Forecast().GetPattiesPerDollarDayPart1(0), 60) << "patties per sales unit follow";
    EXPECT_FALSE(G().EditorMode());

    G().DoubleClickCell(2, 5);  // not a marker: nothing moves
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"10:30 AM");
}

TEST_F(HalfHourSalesTest, ADoubleClickOnALabelMovesNothing) {
    P().Show();
    // The selection stays on this marker when a label is double-clicked. A handler that went by
    // the selected cell instead of the clicked one would move the change-over to 07:00 AM here.
    ASSERT_TRUE(G().SelectCell(0, 5));  // a marker cell selected, not moved to
    G().DoubleClickCell(1, 12);         // the labels cannot be selected
    G().DoubleClickCell(4, 3);
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"10:30 AM");
    EXPECT_EQ(G().Cell(0, 12), u"DP");
    EXPECT_EQ(G().Cell(0, 5), u"");
    G().DoubleClickCell(0, 5);
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"07:00 AM");
}

TEST_F(HalfHourSalesTest, TwentyFourHourClock) {
    MainWindowSettings().SetTimeFormat(false);
    P().SetLabelLength(5);
    // 17:00 starts slot 24, the first row of the right half, so the mark belongs in column 3. The
    // time stored by a double click follows the 24-hour format too.
    Forecast().SetChangeOverTime(u"17:00");
    P().Show();
    EXPECT_EQ(G().Cell(3, 1), u"DP");
    EXPECT_EQ(G().Cell(4, 1), u"17:00 to 17:30");
    G().DoubleClickCell(0, 12);
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"10:30");
}

TEST_F(HalfHourSalesTest, KeysMoveThroughBothHalves) {
    P().FormShow();
    struct Case {
        int col, row;
        uint16_t key;
        unsigned shift;
        int toCol, toRow;
    };
    // Past the last row a key goes on at the top of the other half, and Up from the first row goes
    // to the bottom of the other half, keeping to marker or sales columns. Enter with Shift, Ctrl
    // or Alt stays in the row and switches between the marker and sales column of the same half.
    const Case cases[] = {
        {5, 24, VK_RETURN, ssNone, 2, 1},  {2, 24, VK_DOWN, ssNone, 5, 1}, {5, 1, VK_UP, ssNone, 2, 24},
        {0, 1, VK_UP, ssNone, 3, 24},      {2, 7, VK_RETURN, ssShift, 0, 7}, {0, 7, VK_RETURN, ssCtrl, 2, 7},
        {5, 9, VK_RETURN, ssAlt, 3, 9},    {3, 9, VK_RETURN, ssShift, 5, 9}, {2, 7, VK_DOWN, ssNone, 2, 8},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(G().SelectCell(c.col, c.row));
        G().SendKeyDown(c.key, c.shift);
        EXPECT_EQ(G().Col(), c.toCol) << c.col << "," << c.row << " key " << c.key;
        EXPECT_EQ(G().Row(), c.toRow) << c.col << "," << c.row << " key " << c.key;
    }
    EXPECT_FALSE(G().SelectCell(1, 5)) << "labels cannot be selected";
    EXPECT_FALSE(G().SelectCell(4, 5));
}

TEST_F(HalfHourSalesTest, FunctionKeysLeaveFromTheFirstRow) {
    std::vector<uint16_t> switched;
    P().selectTabByKey = [&](uint16_t key) { switched.push_back(key); };
    P().Show();
    ASSERT_TRUE(G().SelectCell(5, 9));
    G().SendKeyDown(VK_F3);
    // The list checked below would hold two keys if the modifier were ignored. The selection has
    // to be back at the first sales cell, so that the page opens there next time.
    G().SendKeyDown(VK_F3, ssShift);  // with a modifier: not a page key
    EXPECT_EQ(switched, (std::vector<uint16_t>{VK_F3}));
    EXPECT_EQ(G().Col(), 2);
    EXPECT_EQ(G().Row(), 1);
}

TEST_F(HalfHourSalesTest, AFunctionKeyStoresWhatWasTypedBeforeLeaving) {
    std::vector<uint16_t> switched;
    // Hiding the page inside the callback imitates the main window switching tabs, so the open
    // edit has to be stored before or during that switch.
    P().selectTabByKey = [&](uint16_t key) {
        switched.push_back(key);
        P().Hide();
    };
    P().Show();
    ASSERT_TRUE(G().SelectCell(2, 11));
    G().SetEditorMode(true);
    G().SetEditText(u"5");
    G().SendKeyDown(VK_F2);
    EXPECT_EQ(switched, (std::vector<uint16_t>{VK_F2}));
    // Row 11 is slot 10, which held 100 until the typed 5 was stored.
    EXPECT_EQ(Level(10), 5);
    P().Show();
    EXPECT_EQ(G().Cell(2, 11), u"5");
}

TEST_F(HalfHourSalesTest, MarkerKeysMoveTheChangeOver) {
    P().FormShow();
    ASSERT_TRUE(G().SelectCell(3, 5));
    // Row 5 of the right half is slot 28, 14 hours after 05:00 AM. The last slot with sales is 18,
    // so everything falls into day part 1 and the second total becomes zero.
    G().SendKeyDown(VK_RETURN);
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"07:00 PM");
    EXPECT_EQ(G().Cell(3, 5), u"DP");
    EXPECT_EQ(Totals()[1], u"$0.00");
    ASSERT_TRUE(G().SelectCell(0, 3));
    G().SendKeyDown(VK_DOWN);
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"06:00 AM");
    EXPECT_EQ(G().Cell(0, 3), u"DP");
    EXPECT_EQ(G().Cell(3, 5), u"");
}

TEST_F(HalfHourSalesTest, AFixedChangeOverWarnsAtEveryAttemptAndStays) {
    FixedChangeOver fixed;
    SetPlanningServices(&fixed);
    P().Show();
    EXPECT_EQ(G().Cell(0, 15), u"DP") << "the store hours decide";
    // The warning is expected afresh in each round, so a page that warned only the first time
    // would leave one pending.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ExpectFixedWarning();
        G().DoubleClickCell(0, 12);
        EXPECT_EQ(modal_.Pending(), 0U) << "double click " << attempt;
    }
    for (uint16_t key : {VK_RETURN, VK_UP, VK_DOWN}) {
        ExpectFixedWarning();
        ASSERT_TRUE(G().SelectCell(3, 4));
        G().SendKeyDown(key);
        EXPECT_EQ(modal_.Pending(), 0U) << "key " << key;
    }
    ASSERT_FALSE(modal_.Asked().empty());
    EXPECT_EQ(modal_.Asked().back().caption, u"DP Change Fixed ");
    EXPECT_EQ(modal_.Asked().back().flags, MB_OK | MB_ICONWARNING);
    // The fixed time only overrides what is shown: the stored 10:30 AM survives, although the mark
    // stands at 12:00 PM.
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"10:30 AM");
    EXPECT_EQ(G().Cell(0, 15), u"DP");
    EXPECT_EQ(G().Cell(0, 12), u"");
    EXPECT_EQ(G().Cell(3, 4), u"");
}

TEST_F(HalfHourSalesTest, OnlyADoubleClickOrAMarkerKeyMovesTheChangeOver) {
    P().Show();
    // Qt gives the keyboard focus only to a widget in the active window, and the events must be
    // processed before the focus changes can be relied on.
    QApplication::setActiveWindow(P().Window());
    G().SetFocus();
    ASSERT_TRUE(G().SelectCell(0, 5));
    QApplication::processEvents();
    ASSERT_TRUE(G().Focused());
    P().HelpNow.SetFocus();  // the grid loses the focus with a marker cell selected
    QApplication::processEvents();
    ASSERT_TRUE(P().HelpNow.Focused());
    // A single click selects this marker, and the wheel may move on from it. Neither may count as
    // choosing a new change-over, or scrolling through the day would shift the totals.
    G().ClickCell(0, 6);
    G().Wheel(-120);
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"10:30 AM");
    EXPECT_EQ(G().Cell(0, 12), u"DP");
}

TEST_F(HalfHourSalesTest, AnUndefinedChangeOverShowsErrorTotals) {
    // Without a colon and AM or PM the text matches no slot, so the day cannot be split and all
    // three totals read "error".
    Forecast().SetChangeOverTime(u"1030");
    ExpectMessage(44);
    ExpectMessage(44);  // once from the fill, once from the show
    P().FormShow();
    EXPECT_EQ(Totals(), (std::vector<std::u16string>(3, u"error")));
    EXPECT_EQ(modal_.Pending(), 0U);
    EXPECT_GE(view_.focused, 1);
    EXPECT_EQ(G().Cell(0, 0), u"DP");
}

TEST_F(HalfHourSalesTest, ACurrencyChangeShowsNewTotalsAtTheNextShow) {
    ApplyCurrency(6);
    P().FormShow();
    // 3310 * 10, with the currency's code in its own label. That label must disappear again once
    // currency 0 puts its sign into the totals.
    EXPECT_EQ(Totals()[2], u"33100");
    EXPECT_TRUE(P().LabelCurrency.Visible());
    ApplyCurrency(0);
    P().FormShow();
    EXPECT_EQ(Totals()[2], u"$3310.00");
    EXPECT_FALSE(P().LabelCurrency.Visible());
}

TEST_F(HalfHourSalesTest, ClicksCommitAndTheWheelTakesAnEditBack) {
    P().Show();
    Forecast().SetHalfHourSales(4, 140);
    ASSERT_TRUE(G().SelectCell(2, 5));
    G().SetEditorMode(true);
    G().SetEditText(u"150");
    G().ClickCell(5, 3);  // commits the edited cell
    EXPECT_EQ(Level(4), 150);
    // Slot 4 rose from 140 to 150, so day part 1 goes from 1290 to 1300 at once, without another
    // show.
    EXPECT_EQ(Totals()[0], u"$1300.00");

    ASSERT_TRUE(G().SelectCell(2, 6));
    G().SetEditorMode(true);
    G().SetEditText(u"999");
    // The wheel ends the edit and puts back the text from before it, here 180. The click further
    // down must then find nothing to commit, or the 999 would still reach slot 5.
    G().Wheel(120);
    EXPECT_EQ(G().Cell(2, 6), u"180");
    EXPECT_FALSE(G().EditorMode());
    G().Wheel(-120);  // nothing edited: another cell keeps its text
    EXPECT_EQ(G().Cell(2, 6), u"180");
    G().ClickCell(2, 8);
    EXPECT_EQ(Level(5), 180);
    EXPECT_EQ(G().Cell(2, 5), u"150");
}

TEST_F(HalfHourSalesTest, AnEditStoredOnLeavingThePageIsNotTakenBackLater) {
    P().Show();
    ASSERT_TRUE(G().SelectCell(2, 7));
    G().SetEditorMode(true);
    G().SetEditText(u"70");
    // Storing must also drop the remembered text of the edit. If it were kept, the wheel after the
    // return would bring back the old 210 while the model holds 70.
    P().StoreGridEdits();  // the main window leaves the page
    P().Hide();
    P().Show();  // and comes back
    EXPECT_EQ(Level(6), 70);
    EXPECT_EQ(G().Cell(2, 7), u"70");
    G().Wheel(-120);
    EXPECT_EQ(G().Cell(2, 7), u"70") << "the wheel has no edit left to take back";
    G().ClickCell(2, 9);
    EXPECT_EQ(Level(6), 70);
}

// Adds to the page fixture the files the report reads and draws the report on a RecordingCanvas,
// so texts can be checked by position.
class HalfHourReportTest : public HalfHourSalesTest {
protected:
    void SetUp() override {
        // The base comes first, because the temporary folder, the clock and the sales levels below
        // are its work.
        HalfHourSalesTest::SetUp();
        // The report finds its files from the program path, so the folders around this path are
        // laid out as in an installation: one ini file beside the program, the other in a
        // neighbouring folder.
        OverrideProgramPathForTesting(dir_ / "Pallix" / "POSInterface" / "PCPallix");
        fs::create_directories(dir_ / "Pallix" / "POSInterface");
        fs::create_directories(dir_ / "Pallix" / "YRQ Pallix");
        WriteAll(dir_ / "Pallix" / "YRQ Pallix" / "YRQ.ini", "[Settings]\r\nXWNum=R9012345\r\n");
        WriteAll(dir_ / "Pallix" / "POSInterface" / "PCPallix.ini",
                 "[LastFileLoaded]\r\nFileName=C:\\out\\Thursday.csv\r\n");
        MainWindowSettings().SetDateFormat("yyyy-mm-dd");
        // Draw() does not ask for the day part sums itself, so they are worked out here, after the
        // levels and the change-over are set.
        ASSERT_TRUE(DayPartSales().CalcDayPartSales());
    }
    RecordingCanvas Draw() {
        RecordingCanvas canvas;
        DrawHalfHourReport(canvas);
        return canvas;
    }
    static double PointsAt(const RecordingCanvas& canvas, int x, int y) {
        const RecordingCanvas::Text* t = canvas.At(x, y);
        return t != nullptr ? t->points : -1;
    }
    // Returns a copy, so a temporary from Draw() can be passed in directly. For an empty position
    // the result names the coordinates, which makes a failed comparison readable.
    static std::u16string TextAt(const RecordingCanvas& canvas, int x, int y) {
        const RecordingCanvas::Text* t = canvas.At(x, y);
        return t != nullptr ? t->text : u"(nothing at " + Utf8ToWide(std::to_string(x) + "," + std::to_string(y)) + u")";
    }
};

TEST_F(HalfHourReportTest, OnePageAtFixedPositions) {
    const RecordingCanvas canvas = Draw();
    // Line heights from the canvas: 18 points give 180 for the title, 12 points give 120 for the
    // lines below it.
    const int h18 = 180;
    const int h = 120;
    // Title, restaurant and date, last file, totals, one text for each of the 48 slots, and the
    // change-over.
    ASSERT_EQ(canvas.texts.size(), 1U + 1U + 1U + 1U + 48U + 1U);
    EXPECT_EQ(TextAt(canvas, 1500, 200), u"Half Hour Sales");
    EXPECT_EQ(PointsAt(canvas, 1500, 200), 18);
    // Day and month take two places with a blank in front, and the order of the parts follows the
    // date format in the settings.
    EXPECT_EQ(TextAt(canvas, 400, 200 + h18), u"Rest No: R9012345" + std::u16string(41, u' ') + u"Date: 2026. 3. 5");
    EXPECT_EQ(PointsAt(canvas, 400, 200 + h18), 12);
    EXPECT_EQ(TextAt(canvas, 400, 400 + h), u"Last File Loaded: C:\\out\\Thursday.csv");
    EXPECT_EQ(TextAt(canvas, 400, 400 + 4 * h),
              u"Day Part 1 Sales: 1290      Day Part 2/3 Sales: 2020      Total Day Part Sales: 3310");
    EXPECT_EQ(TextAt(canvas, 400, 400 + 6 * h), u"05:00 AM to 05:30 AM    20 ");
    EXPECT_EQ(TextAt(canvas, 2400, 400 + 6 * h), u"05:00 PM to 05:30 PM    0  ");
    EXPECT_EQ(TextAt(canvas, 400, 400 + 29 * h), u"04:30 PM to 05:00 PM    0  ");
    EXPECT_EQ(TextAt(canvas, 2400, 400 + 29 * h), u"04:30 AM to 05:00 AM    0  ");
    EXPECT_EQ(TextAt(canvas, 1500, 400 + 31 * h), u"DP Change: 10:30 AM");
}

TEST_F(HalfHourReportTest, DatesRestaurantAndDivisor) {
    MainWindowSettings().SetDateFormat("mm/dd/yyyy");
    EXPECT_EQ(TextAt(Draw(), 400, 380), u"Rest No: R9012345" + std::u16string(41, u' ') + u"Date:  3/ 5/2026");
    MainWindowSettings().SetDateFormat("dd.mm.yyyy");
    EXPECT_EQ(TextAt(Draw(), 400, 380), u"Rest No: R9012345" + std::u16string(41, u' ') + u"Date:  5. 3.2026");

    // With both ini files gone the next drawing must use its fallback texts, which also shows that
    // nothing is kept from the earlier ones.
    fs::remove(dir_ / "Pallix" / "YRQ Pallix" / "YRQ.ini");
    fs::remove(dir_ / "Pallix" / "POSInterface" / "PCPallix.ini");
    // For this format the line ends after the 41 blanks, without a date or its heading.
    MainWindowSettings().SetDateFormat("yyyy/mm/dd");
    RecordingCanvas canvas = Draw();
    EXPECT_EQ(TextAt(canvas, 400, 380), u"Rest No: No Restaurant Number" + std::u16string(41, u' '));
    EXPECT_EQ(TextAt(canvas, 400, 520), u"Last File Loaded: No File Loaded");

    ApplyCurrency(3);  // divisor 100
    // The report multiplies by the divisor as the grid does: 12 * 100 = 1200.
    Forecast().SetHalfHourSales(0, 12);
    EXPECT_EQ(TextAt(Draw(), 400, 400 + 6 * 120), u"05:00 AM to 05:30 AM    1200");
}

TEST_F(HalfHourReportTest, PrintWritesOnePdfPageIntoThePrinterFolder) {
    const fs::path printouts = dir_ / "Printouts";
    ::setenv("PALLIX_PRINT_DIR", printouts.c_str(), 1);
    P().FormShow();
    P().PrintButton.Click();
    std::vector<fs::path> files;
    // The test does not create this folder. Printing has to, because going through a missing
    // folder would throw here.
    for (const auto& entry : fs::directory_iterator(printouts)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0].filename(), "Half Hour Sales 2026-03-05 14-07-00.pdf");
    const std::string pdf = ReadAll(files[0]);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // The last character class keeps the page tree entry "/Type /Pages" from being counted as a
    // page.
    const std::regex page("/Type\\s*/Page[^s]");
    EXPECT_EQ(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()), 1);

    // A plain file stands where a folder is needed, so the print folder below it cannot be created
    // and printing must end in an error box.
    WriteAll(dir_ / "blocked", "");
    ::setenv("PALLIX_PRINT_DIR", (dir_ / "blocked" / "Printouts").c_str(), 1);
    modal_.Expect(ModalKind::ErrorBox, u"cannot be made", IDOK);
    P().PrintButton.Click();
    EXPECT_EQ(modal_.Pending(), 0U);
    EXPECT_FALSE(fs::exists(dir_ / "blocked" / "Printouts"));
    ::unsetenv("PALLIX_PRINT_DIR");
}

}  // namespace
}  // namespace pallix
