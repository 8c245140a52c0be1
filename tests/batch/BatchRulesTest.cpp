// The reading rules of the batch converter: change-over times, day-part
// totals, product matching, the master files and the forecast reader.

#include "batch/BatchBuild.h"
#include "batch/BatchMasters.h"
#include "controller/ControllerFiles.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"

#include "tests/batch/BatchTestSupport.h"

#include <gtest/gtest.h>

using namespace pallix;
using namespace pallix::batch;
using namespace batchtest;

namespace {

// Makes a message box the test did not script count as a failure that shows the box's text.
// ADD_FAILURE does not stop the test, so the checks after it still run. Called right after the
// ScriptedModal is built, before any reader can raise a box.
void FailUnexpected(ScriptedModal& modal) {
    modal.onUnexpected = [](const ModalRequest& r, const std::string& why) {
        ADD_FAILURE() << why << ": " << WideToUtf8(r.text);
    };
}

// The suffix matters only for a PM hour below twelve: "01:15PM" is 13 x 60 + 15 = 795, while
// "13:00PM" stays 780. AM never takes twelve hours off, so "12:30 AM" is 750, the same as 12:30PM.
// Text without a colon, or empty text, gives no value rather than 0, because 0 is a real time
// ("00:00AM").
TEST(BatchChangeOver, TextsToMinutes) {
    const struct {
        const char* text;
        std::optional<int> minutes;
    } cases[] = {
        {"10:30AM", 630}, {"12:30PM", 750}, {"13:00PM", 780}, {"12:30 AM", 750}, {"01:15PM", 795},
        {"00:00AM", 0},   {"1030", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = ParseChangeOverTime(c.text);
        // The value is asserted before it is dereferenced, since reading an empty optional is
        // undefined. The assertion leaves the whole test, so the cases after a failing one are not
        // run.
        if (c.minutes) {
            ASSERT_TRUE(got.has_value()) << c.text;
            EXPECT_EQ(*got, *c.minutes) << c.text;
        } else {
            EXPECT_FALSE(got.has_value()) << c.text;
        }
    }
}

TEST(BatchDayParts, ChangeOverSplitsTheHalfHours) {
    ForecastState s;
    // Powers of two make a slot that is left out or counted twice show up in the sum. The exponent
    // wraps at 20 because 1 << 47 would not fit an int.
    for (int i = 0; i < 48; ++i) s.halfHours[static_cast<std::size_t>(i)] = 1 << (i % 20);
    // 630 / 30 = 21, so slot 21 is the first half hour of day part 2 and slot 20 the last of day
    // part 1.
    s.changeOverMinutes = 630;
    SumDayParts(s);
    long dp1 = 0, dp2 = 0;
    for (int i = 10; i <= 20; ++i) dp1 += 1 << (i % 20);
    for (int i = 21; i < 48; ++i) dp2 += 1 << (i % 20);
    // The business day starts at 05:00, slot 10. The ten slots from midnight on are therefore the
    // end of day part 2, not the start of day part 1.
    for (int i = 0; i < 10; ++i) dp2 += 1 << (i % 20);
    EXPECT_EQ(s.dp1Total, dp1);
    EXPECT_EQ(s.dp2Total, dp2);
    // A change-over past midnight's end never reads beyond the day.
    s.changeOverMinutes = 1500;
    // 1500 / 30 = 50 lies beyond the last slot, 47, so day part 2 keeps just the slots 0 to 9: 1 +
    // 2 + ... + 512 = 1023. The same state is summed twice, which also shows that the totals are
    // set anew and not added to.
    SumDayParts(s);
    EXPECT_EQ(s.dp2Total, [&] { long t = 0; for (int i = 0; i < 10; ++i) t += 1 << i; return t; }());
}

// The first index of products is the day part, counted from 0. Burger is sold in both, Nuggets in
// day part 2 alone. Onion is ignored in day part 2 and Coffee in day part 1, so a lookup in the
// wrong day part changes a test's result.
MasterData Masters() {
    MasterData m;
    m.products[0][0].posName = u"Burger";
    m.products[1][0].posName = u"Burger";
    m.products[1][3].posName = u"Nuggets";
    m.ignore.push_back({u"Onion", u"Onion Rings", 1, 1});
    m.ignore.push_back({u"Coffee", u"Coffee", 0, 0});
    return m;
}

// Builds a complete forecast with CR LF line ends. The half-hour value k is also the line's
// position after the change-over, so a test can tell from a slot's value which line filled it.
std::string Forecast(const std::vector<std::string>& dp1, const std::vector<std::string>& dp2) {
    std::string t = "Report: V5.3,\r\nProduct Mix,\r\nRest No: 1,\r\nDay Used,\r\nDate: ,\r\nDay Part 1,\r\n";
    for (const auto& l : dp1) t += l + "\r\n";
    t += "Day Part 2,\r\n";
    for (const auto& l : dp2) t += l + "\r\n";
    t += "Change Over time,10:30AM\r\n";
    for (int k = 0; k < 48; ++k) t += "x," + std::to_string(k) + "\r\n";
    return t;
}

TEST(BatchMatching, NewAndKnownProducts) {
    const MasterData m = Masters();
    // A name must match exactly and within its own day part: Nuggets sold in day part 1 is new
    // although day part 2 has it. One unknown line is enough to set the flag, as with Coffee,
    // which is hidden in day part 1 but not in day part 2. An empty fourth field keeps Burger from
    // matching the format product, so the ignore list alone can make such a line known.
    const struct {
        const char* what;
        std::vector<std::string> dp1, dp2;
        bool isNew;
    } cases[] = {
        {"known in both day parts", {"Burger,5,Bur0,0,0,0,0"}, {"Nuggets,7,Nug1,1,0,0,0"}, false},
        {"a name differing in case is new", {"burger,5,bur0,0,0,0,0"}, {}, true},
        {"ignored in its own day part", {}, {"Onion,3,Oni0,0,0,0,0"}, false},
        {"an ignore entry of the other day part does not hide it", {"Onion,3,Oni0,0,0,0,0"}, {}, true},
        {"coffee ignored for day part 1 only", {"Coffee,1,Cof0,0"}, {"Coffee,1,Cof0,0"}, true},
        {"an empty fourth field is known only through the ignore list", {"Burger,5,Bur0,,0,0,0"}, {}, true},
        {"an empty fourth field of an ignored product", {}, {"Onion,5,Oni0,,0"}, false},
        {"a format product of the other day part is new", {"Nuggets,2,Nug0,0"}, {}, true},
    };
    for (const auto& c : cases) {
        ForecastState s;
        // A new product is no reason to refuse the forecast: the reading still ends with None and
        // only the flag tells of it.
        ASSERT_EQ(ReadForecast(Forecast(c.dp1, c.dp2), m, s), ForecastProblem::None) << c.what;
        EXPECT_EQ(s.newProductInFile, c.isNew) << c.what;
    }
}

TEST(BatchForecast, QuantitiesHalfHoursAndRecords29) {
    const MasterData m = Masters();
    ForecastState s;
    // Both products are matched by name to their place in the master lists: Burger goes to [0][0]
    // and not to its twin at [1][0], Nuggets to [1][3].
    ASSERT_EQ(ReadForecast(Forecast({"Burger,7,Bur0,0"}, {"Nuggets,11,Nug1,1"}), m, s), ForecastProblem::None);
    EXPECT_EQ(s.quantities[0][0], 7);
    EXPECT_EQ(s.quantities[1][3], 11);
    EXPECT_EQ(s.changeOverMinutes, 630);
    // The 48 lines after the change-over fill 05:00 (slot 10) on.
    EXPECT_EQ(s.halfHours[10], 0);
    EXPECT_EQ(s.halfHours[47], 37);
    EXPECT_EQ(s.halfHours[0], 38);
    EXPECT_EQ(s.halfHours[9], 47);
    // dp1 = 0..10 = 55; dp2 = 11..47 = 1073: 7 x 300 / 55 = 38.18, 11 x 500 / 1073 = 5.13.
    EXPECT_EQ(s.dp1Total, 55);
    EXPECT_EQ(s.dp2Total, 1073);
    const auto v = BatchProductValues(s.quantities, s.dp1Total, s.dp2Total);
    EXPECT_EQ(v[0][0], 38);
    EXPECT_EQ(v[1][3], 5);
}

TEST(BatchForecast, EachFileStartsAfresh) {
    const MasterData m = Masters();
    // One state serves both readings on purpose; a fresh one would hide values left over from the
    // first file.
    ForecastState s;
    ASSERT_EQ(ReadForecast(Forecast({"Burger,7,Bur0,0"}, {}), m, s), ForecastProblem::None);
    // A second file without its lines does not inherit the first one's data.
    const std::string partial = "Product Mix,\r\nDay Part 1,\r\nDay Part 2,\r\n";
    // The reading fails here, yet the state must already be cleared: quantity 7, slot 47's 37 and
    // the 630 minutes of the first file are all gone.
    EXPECT_EQ(ReadForecast(partial, m, s), ForecastProblem::NoChangeOver);
    EXPECT_EQ(s.quantities[0][0], 0);
    EXPECT_EQ(s.halfHours[47], 0);
    EXPECT_EQ(s.changeOverMinutes, 0);
}

TEST(BatchForecast, FilesThatAreNotBuilt) {
    const MasterData m = Masters();
    std::string noTime = Forecast({}, {});
    // Without its colon the time cannot be parsed. The line itself is still there, so the answer
    // is BadChangeOver and not NoChangeOver.
    noTime.replace(noTime.find("10:30AM"), 7, "1030AM");
    std::string badValue = Forecast({}, {});
    badValue.replace(badValue.find("x,5\r\n"), 5, "x,five\r\n");
    // Each text lacks or spoils one thing, except the empty one, which lacks everything and is
    // reported by the first part missed, day part 1.
    const struct {
        std::string text;
        ForecastProblem problem;
    } cases[] = {
        {"Product Mix,\r\nDay Part 2,\r\nChange Over time,10:30AM\r\n", ForecastProblem::NoDayPart1},
        {"Product Mix,\r\nDay Part 1,\r\nChange Over time,10:30AM\r\n", ForecastProblem::NoDayPart2},
        {"Product Mix,\r\nDay Part 1,\r\nDay Part 2,\r\n", ForecastProblem::NoChangeOver},
        {noTime, ForecastProblem::BadChangeOver},
        {badValue, ForecastProblem::BadHalfHour},
        {"", ForecastProblem::NoDayPart1},
    };
    for (const auto& c : cases) {
        ForecastState s;
        EXPECT_EQ(ReadForecast(c.text, m, s), c.problem) << ProblemText(c.problem);
    }
}

TEST(BatchForecast, LinesLongerThanTheMasterFilesAllowAreReadWhole) {
    MasterData m = Masters();
    // A name of 140 letters is by itself longer than the line at which the ignore file's reading
    // ends, so a forecast reader with that limit would lose the product.
    const std::string name(140, 'B');
    m.products[0][5].posName = ToWide(name);
    ForecastState s;
    ASSERT_EQ(ReadForecast(Forecast({name + ",7,BBB0,0,0,0,0"}, {}), m, s), ForecastProblem::None);
    EXPECT_EQ(s.quantities[0][5], 7);
    EXPECT_FALSE(s.newProductInFile);
    // Slot 9 is filled by the very last line, so its 47 shows that the long line did not end or
    // shift the reading.
    EXPECT_EQ(s.halfHours[9], 47);
}

TEST(BatchForecast, EveryNumberIsBoundedAndQuantitiesTakeTheirDayPartsLimits) {
    const MasterData m = Masters();
    ForecastState s;
    // The quantity is bounded twice: the long row of nines first becomes 999999999, the figure the
    // adjustment text quotes, and then day part 2's limit of 24455. A negative one is raised to 0.
    std::string text = Forecast({"Burger,-5,Bur0,0"}, {"Nuggets,99999999999999999999,Nug1,1"});
    text.replace(text.find("x,5\r\n"), 5, "x,123456789012345678901234567890\r\n");
    ASSERT_EQ(ReadForecast(text, m, s), ForecastProblem::None);
    // As PC Pallix reads them: the nearest limit of the day part.
    EXPECT_EQ(s.quantities[0][0], 0);
    EXPECT_EQ(s.quantities[1][3], 24455);
    // Asserted because the next checks index both entries, which stand in the order of the
    // forecast's lines.
    ASSERT_EQ(s.adjusted.size(), 2u);
    EXPECT_EQ(s.adjusted[0], "Burger -5 as 0");
    EXPECT_EQ(s.adjusted[1], "Nuggets 999999999 as 24455");
    EXPECT_EQ(s.halfHours[15], kNumberBound);
    // Totals and record-29 values stay exact, with no overflow.
    EXPECT_EQ(s.dp1Total, 55 - 5 + kNumberBound);
    const auto v = BatchProductValues(s.quantities, s.dp1Total, s.dp2Total);
    // The product is 12227500, and divided by 1073 it gives 11395 with the fraction dropped. The
    // long long literal keeps the expected value clear of int overflow.
    EXPECT_EQ(v[1][3], 24455LL * 500 / s.dp2Total);
    // Outer spaces and one leading sign are accepted. A space between digits or a sign without
    // digits gives no value, which is not the same as 0.
    EXPECT_EQ(ReadWhole(" -12 "), -12);
    EXPECT_EQ(ReadWhole("+7"), 7);
    EXPECT_FALSE(ReadWhole("1 2").has_value());
    EXPECT_FALSE(ReadWhole("-").has_value());
}

TEST(BatchForecast, Utf16ForecastIsReadAsText) {
    const MasterData m = Masters();
    const std::string text = Forecast({"Burger,9,Bur0,0"}, {"Onion,1,Oni0,0"});
    ForecastState s;
    // The bytes carry a byte-order mark. The result must equal that of the 8-bit form, down to the
    // last half-hour line.
    ASSERT_EQ(ReadForecast(EncodeUtf16Le(ToWide(text), true), m, s), ForecastProblem::None);
    EXPECT_EQ(s.quantities[0][0], 9);
    EXPECT_FALSE(s.newProductInFile);
    EXPECT_EQ(s.halfHours[9], 47);
}

// Gives each test its own temporary installation, removed again when the test ends. The member
// inst must stay declared before file, because members are initialised in that order and file
// takes its folder from inst.
class BatchMasterFiles : public ::testing::Test {
protected:
    Installation inst;
    fs::path file = inst.program / "Test.txt";
};

TEST_F(BatchMasterFiles, IgnoreFileEndsAtAnIncompleteOrLongLine) {
    ScriptedModal modal;
    FailUnexpected(modal);
    // The third line exceeds the length limit and ends the reading, so the well-formed C line
    // after it is not taken and two entries remain. The day part comes from the fourth field,
    // where "1.4" counts as 1.
    Spit(file, "A,A2,1,0;\r\nB,B2,2,1.4;\r\n" + std::string(130, 'x') + ",y,1,1;\r\nC,C2,3,1;\r\n");
    MasterData m;
    ASSERT_EQ(ReadIgnoreFile(file, m), MasterResult::Ok);
    ASSERT_EQ(m.ignore.size(), 2u);
    EXPECT_EQ(m.ignore[1].posName, u"B");
    EXPECT_EQ(m.ignore[1].dayPart, 1);
    Spit(file, "A,A2,1,0;\r\nno commas here\r\nC,C2,3,1;\r\n");
    ASSERT_EQ(ReadIgnoreFile(file, m), MasterResult::Ok);
    EXPECT_EQ(m.ignore[0].posName, u"A");
    EXPECT_TRUE(m.ignore[2].posName.empty());
    EXPECT_EQ(ReadIgnoreFile(inst.program / "none.txt", m), MasterResult::IgnoreMissing);
}

TEST_F(BatchMasterFiles, FormatFileLayoutsAndFaults) {
    ScriptedModal modal;
    // No box is scripted in this test, so the reader has to report every fault through its result
    // alone.
    FailUnexpected(modal);
    MasterData m;
    Spit(file, KPFormatText());
    ASSERT_EQ(ReadFormatFile(file, m), MasterResult::Ok);
    EXPECT_EQ(m.products[1][1].posName, u"Nuggets");
    EXPECT_EQ(m.products[1][1].productName, u"NUGGET");
    EXPECT_EQ(m.products[1][1].PattiesPerDollar(), 25);
    EXPECT_EQ(m.products[1][1].HoldTime(), 30);
    EXPECT_EQ(m.products[1][1].crossOver, u"X");
    EXPECT_EQ(m.changeOverMinutes, 630);
    EXPECT_EQ(m.halfHours[0], 100);
    EXPECT_EQ(m.halfHours[47], 147);
    // The half hours are all that a format file needs after its products.
    Spit(file, KPFormatText().substr(0, KPFormatText().find("[WARMER FORMAT]")));
    EXPECT_EQ(ReadFormatFile(file, m), MasterResult::Ok);

    // The older 11-field layout.
    const ssProductMix old = ParseFormatProduct(u"Shake,SHAKE,5,6,7,8,9,10,11,X,B;");
    EXPECT_EQ(old.posName, u"Shake");
    // The seven numbers are fields three to nine, between the two names and the two trailing
    // marks.
    EXPECT_EQ(old.numbers, (std::array<int, 7>{5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(old.crossOver, u"X");
    EXPECT_EQ(old.kestrin, u"B");

    // A wrong heading is told apart from a right heading whose half hours are missing or
    // incomplete. Every one of these results maps to exit code 1, as do the missing files below.
    const struct {
        std::string text;
        MasterResult result;
        int exitCode;
    } faults[] = {
        {"[PRODUCT MIX]\r\n", MasterResult::BadFormat, 1},
        {"[PRODUCT MIX AND SALES]\r\n", MasterResult::BadHalfHours, 1},
        {"[PRODUCT MIX AND SALES]\r\n" + std::string(200, ',') + "\r\n", MasterResult::BadHalfHours, 1},
        // Cut within its half hours (a copy that stopped short).
        {KPFormatText().substr(0, KPFormatText().find("[HALF HOUR SALES]") + 200), MasterResult::BadHalfHours, 1},
    };
    for (const auto& f : faults) {
        Spit(file, f.text);
        EXPECT_EQ(ReadFormatFile(file, m), f.result);
        EXPECT_EQ(FailureOf(f.result).exitCode, f.exitCode);
    }
    EXPECT_EQ(ReadFormatFile(inst.program / "none.txt", m), MasterResult::FormatMissing);
    EXPECT_EQ(FailureOf(MasterResult::FormatMissing).exitCode, 1);
    EXPECT_EQ(FailureOf(MasterResult::IgnoreMissing).exitCode, 1);
}

// Master files that name products in letters the code page cannot hold are
// UTF-16LE with a byte-order mark: the batch reads them so, and two names
// the code page would write alike ("Шаурма" and "Шаурмы" under 1252) stay
// two products. A line's length is counted in characters, in either form.
TEST_F(BatchMasterFiles, Utf16MasterFilesKeepEveryLetterOfTheirNames) {
    ScriptedModal modal;
    FailUnexpected(modal);
    SetAnsiCodePageForTesting(1252);
    // The two names differ in their last letter alone, so a comparison that loses Cyrillic letters
    // would take them for one product.
    const std::u16string shawarma = u"\u0428\u0430\u0443\u0440\u043c\u0430";
    const std::u16string shawarmy = u"\u0428\u0430\u0443\u0440\u043c\u044b";
    std::u16string format = ToWide(KPFormatText());
    const std::u16string burger = u"\r\nBurger,BURG,";
    // The leading line break ties the match to the start of a line, and replace changes the first
    // hit only: Burger of day part 1 is renamed, the one of day part 2 stays.
    format.replace(format.find(burger), burger.size(), u"\r\n" + shawarma + u",\u0428\u0430\u04230,");
    Spit(file, EncodeUtf16Le(format, true));
    MasterData m;
    ASSERT_EQ(ReadFormatFile(file, m), MasterResult::Ok);
    EXPECT_EQ(m.products[0][0].posName, shawarma);
    EXPECT_EQ(m.products[0][0].productName, u"\u0428\u0430\u04230");
    EXPECT_EQ(m.products[1][1].posName, u"Nuggets");
    EXPECT_EQ(m.halfHours[47], 147);

    // The first entry's fourth field is 1, which ignores that name in day part 2. The line of 100
    // letters has 107 characters and is kept; the one of 130 has 137 and stops the reading before
    // C.
    Spit(file, EncodeUtf16Le(shawarmy + u",X,0,1;\r\n" + std::u16string(100, u'\u0436') + u",y,1,1;\r\n" +
                                 std::u16string(130, u'\u0436') + u",y,1,1;\r\nC,C2,3,1;\r\n",
                             true));
    ASSERT_EQ(ReadIgnoreFile(file, m), MasterResult::Ok);
    EXPECT_EQ(m.ignore[0].posName, shawarmy);
    EXPECT_EQ(m.ignore[1].posName, std::u16string(100, u'\u0436')) << "100 letters, 200 bytes: within the limit";
    EXPECT_EQ(m.ignore.size(), 2u) << "130 letters: the reading ends there";

    // The forecast sells both in day part 1: the one the format file names
    // is known, the other, alike in the code page, is a new product (it is
    // ignored in day part 2 only).
    const auto forecast = [&](const std::u16string& name) {
        // The new line goes directly in front of the day part 2 heading and so becomes the last
        // line of day part 1. The position is found in a second, identical text, so it holds for
        // the first.
        return EncodeUtf16Le(ToWide(Forecast({}, {})).insert(ToWide(Forecast({}, {})).find(u"Day Part 2,"),
                                                               name + u",9,\u0428\u0430\u04230,0,0,0,0\r\n"),
                             true);
    };
    ForecastState s;
    ASSERT_EQ(ReadForecast(forecast(shawarma), m, s), ForecastProblem::None);
    EXPECT_FALSE(s.newProductInFile);
    EXPECT_EQ(s.quantities[0][0], 9);
    ASSERT_EQ(ReadForecast(forecast(shawarmy), m, s), ForecastProblem::None);
    EXPECT_TRUE(s.newProductInFile);
    // The state still held 9 from the previous forecast. Zero shows that it was cleared and that
    // the look-alike name was not booked on the format file's product.
    EXPECT_EQ(s.quantities[0][0], 0);
    SetAnsiCodePageForTesting(0);
}

TEST_F(BatchMasterFiles, ANumberThatIsNoneIsShown) {
    ScriptedModal modal;
    FailUnexpected(modal);
    // Scripts the one box this test allows, answered with OK; another box, or another text, would
    // be a failure.
    modal.Expect(ModalKind::ErrorBox, u"'abc' is not a valid integer value", IDOK);
    const ssProductMix p = ParseFormatProduct(u"Shake,SHAKE,5,abc,7,8,9,10,11,,;");
    EXPECT_EQ(p.numbers[1], 5);  // the last number read
    // Nothing pending means the scripted box was really shown; without this check a parser that
    // kept the 5 silently would pass.
    EXPECT_EQ(modal.Pending(), 0u);
}

}  // namespace
