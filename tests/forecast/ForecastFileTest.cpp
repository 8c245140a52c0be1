/*
 * Checks how a forecast CSV is judged before reading, read into the entry table, recalled as the
 * current forecast and written back under a Save As name. The helpers assemble the CSV text, a
 * test writes it to the output folder, and a forecast model then works on that file. Boxes the
 * user would see are queued on modal_ before the call that raises them, in the order they come.
 * Entry indexes in the asserts count from 0, while line numbers in the messages count from 1.
 */
#include "ModelFixture.h"

#include "forecast/ForecastFile.h"
#include "core/Currency.h"
#include "forecast/SalesScale.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

namespace pallix {
namespace {

using testing_support::ForecastTest;
using ForecastFileTest = ForecastTest;

// Each line repeats the 05:00 AM label, so the tests vary the number of lines and the value but
// not the times. The value goes in unquoted, so one with a comma would add a field to the line.
std::string HalfHours(int n, const std::string& value = "100")
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "05:00 AM to 05:30 AM," + value + "\r\n";
    return s;
}

// Five header lines take entries 0 to 4, so "Day Part 1" is at entry 5 and the places after it
// follow from the product count: with one product in each part, "Day Part 2" is at 7 and the
// change over line at 9. dp1 and dp2 must be empty or end in a line break, otherwise the next
// marker is glued to the last product.
std::string Forecast1(const std::string& dp1, const std::string& dp2, const std::string& halfHours)
{
    return "Report: 1,\r\nProduct Mix,\r\nRest No: 5,\r\nDay Used,\r\nDate: ,\r\nDay Part 1,\r\n" + dp1 +
           "Day Part 2,\r\n" + dp2 + "Change Over time,10:30AM\r\n" + halfHours;
}

// Seven fields, beginning with name, quantity and Pallix name. The entry table spreads them over
// eight places, leaving index 4 empty.
const std::string kBurger = "Burger,40,BUR0,0,0,0,0\r\n";

TEST_F(ForecastFileTest, CheckBeforeReadingAcceptsAndRejects)
{
    struct Case { const char* what; std::string file; int divisor; PosFileCheck verdict; };
    // A blank line gets a different verdict in each day part. The sales limit applies after the
    // divisor: 1000000 / 100 is 10000 and is rejected, while 999999 / 100 stays below 10000 and
    // passes. A negative value passes here and only becomes 0 when the file is recalled. Fewer or
    // more than 48 half hours are no reason to reject.
    const Case cases[] = {
        {"sound", Forecast1(kBurger, kBurger, HalfHours(48)), 1, PosFileCheck::Accepted},
        {"blank in day part 1", Forecast1(kBurger + "\r\n" + kBurger, kBurger, HalfHours(48)), 1,
         PosFileCheck::RejectedProductData},
        {"blank in day part 2", Forecast1(kBurger, kBurger + "\r\n" + kBurger, HalfHours(48)), 1,
         PosFileCheck::RejectedOther},
        {"above the limit", Forecast1(kBurger, kBurger, HalfHours(2, "1000000")), 100,
         PosFileCheck::RejectedSalesLevel},
        {"at the limit", Forecast1(kBurger, kBurger, HalfHours(2, "999999")), 100, PosFileCheck::Accepted},
        {"not a number", Forecast1(kBurger, kBurger, HalfHours(2, "12x")), 1, PosFileCheck::RejectedOther},
        {"negative", Forecast1(kBurger, kBurger, HalfHours(2, "-25")), 1, PosFileCheck::Accepted},
        {"30 lines", Forecast1(kBurger, kBurger, HalfHours(30)), 1, PosFileCheck::Accepted},
        {"60 lines", Forecast1(kBurger, kBurger, HalfHours(60)), 1, PosFileCheck::Accepted},
    };
    for (const Case& c : cases) {
        // Currency 3 gives a divisor of 100 and currency 0 a divisor of 1. The assert below pins
        // this, because the two limit cases mean nothing under another divisor.
        ApplyCurrency(static_cast<int16_t>(c.divisor == 100 ? 3 : 0));
        ASSERT_EQ(MainWindowSettings().GetSalesDivisor(), c.divisor);
        // A fresh model for each case, so no verdict can depend on a file checked earlier.
        ForecastModel m;
        Write(Out() / "f.csv", c.file);
        EXPECT_EQ(m.ValidatePosFile(Out() / "f.csv"), c.verdict) << c.what;
    }
    EXPECT_EQ(Forecast().ValidatePosFile(Out() / "missing.csv"), PosFileCheck::Missing);
}

TEST_F(ForecastFileTest, ReaderFillsTheEntryTable)
{
    Write(Out() / "f.csv", Forecast1(kBurger, "Chicken,120,Chick,3,4,30,1\r\n", HalfHours(3)));
    ASSERT_TRUE(Forecast().ReadPosFile(Out() / "f.csv"));
    // Entries 0 to 4 are the header, 5 the first marker, 6 Burger, 7 the second marker, 8 Chicken,
    // 9 the change over line and 10 to 12 the half hours, which makes 13.
    EXPECT_EQ(Forecast().GetDayPart1Line(), 5);
    EXPECT_EQ(Forecast().GetDayPart2Line(), 7);
    EXPECT_EQ(Forecast().GetChangeOverLine(), 9);
    EXPECT_EQ(Forecast().GetPosLineCount(), 13);
    EXPECT_EQ(Forecast().GetPosProductLinesDayPart1(), 1);
    EXPECT_EQ(Forecast().GetPosProductLinesDayPart2(), 1);
    const PosLine& chicken = Forecast().GetPosLine(8);
    // The first four fields of the line keep their places and the last three move up by one, so 4,
    // 30 and 1 land at indexes 5, 6 and 7. Code that indexes an entry must allow for the gap at 4.
    const PosLine expected = {u"Chicken", u"120", u"Chick", u"3", u"", u"4", u"30", u"1"};
    EXPECT_EQ(chicken, expected);
    EXPECT_EQ(Forecast().GetPosLine(9)[1], u"10:30AM");
    // "Report: 1," has nothing after its comma, yet the entry is expected to hold "-1" there and
    // not an empty text.
    EXPECT_EQ(Forecast().GetPosLine(0)[1], u"-1");
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"10:30AM");
}

TEST_F(ForecastFileTest, ProductsNamedLikeTheMarkersAreProducts)
{
    // The real markers have one comma, these products have six, so the first field alone cannot
    // decide what a line is. Each product sits where mistaking it for a marker would move the line
    // numbers checked below.
    const std::string dp1 = kBurger + "Day Part 2,12,Day0,0,0,0,0\r\n" + "Day Part 1,13,Day1,0,0,0,0\r\n";
    const std::string dp2 = "Change Over time,14,Cha2,0,0,0,0\r\n" + kBurger + "Day Part 1,15,Day3,0,0,0,0\r\n";
    Write(Out() / "f.csv", Forecast1(dp1, dp2, HalfHours(48)));
    EXPECT_EQ(Forecast().ValidatePosFile(Out() / "f.csv"), PosFileCheck::Accepted);
    ASSERT_TRUE(Forecast().ReadPosFile(Out() / "f.csv"));
    EXPECT_EQ(Forecast().GetDayPart1Line(), 5);
    // Burger and the two lookalikes fill entries 6 to 8, so the real marker is at 9. Three more
    // products fill 10 to 12, which puts the change over line at 13 and the first half hour at 14.
    EXPECT_EQ(Forecast().GetDayPart2Line(), 9);
    EXPECT_EQ(Forecast().GetChangeOverLine(), 13);
    EXPECT_EQ(Forecast().GetPosProductLinesDayPart1(), 3);
    EXPECT_EQ(Forecast().GetPosProductLinesDayPart2(), 3);
    EXPECT_EQ(Forecast().GetPosLineCount(), 14 + 48);
    const PosLine changeOver = {u"Change Over time", u"14", u"Cha2", u"0", u"", u"0", u"0", u"0"};
    EXPECT_EQ(Forecast().GetPosLine(10), changeOver);
    EXPECT_EQ(Forecast().GetPosLine(7)[0], u"Day Part 2");
    EXPECT_EQ(Forecast().GetPosLine(7)[1], u"12");
    EXPECT_EQ(Forecast().GetPosLine(13)[1], u"10:30AM");
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"10:30AM");
}

TEST_F(ForecastFileTest, QuantitiesOutsideTheDayPartsRangeAreReadAsTheNearestLimitOnce)
{
    struct Case { const char* quantity; int dayPart; const char16_t* stored; };
    // Day part 1 holds 0 to 39910 and day part 2 holds 0 to 24455; each limit is tried exactly and
    // one beyond. The value of 21 digits does not fit a 64-bit integer, so the conversion has to
    // end at the upper limit and not wrap or fail.
    const Case cases[] = {
        {"-5", 1, u"0"},        {"99999999", 1, u"39910"}, {"39911", 1, u"39910"},
        {"39910", 1, u"39910"}, {"0", 1, u"0"},           {"-1", 2, u"0"},
        {"24456", 2, u"24455"}, {"24455", 2, u"24455"},   {"999999999999999999999", 2, u"24455"},
        {"-99999999", 2, u"0"},
    };
    std::string dp1, dp2;
    // The cases are split over two product lists but keep their order within each, which the loop
    // that checks them relies on.
    for (const Case& c : cases)
        (c.dayPart == 1 ? dp1 : dp2) += std::string("Fries,") + c.quantity + ",FRI0,0,0,0,0\r\n";
    Write(Out() / "f.csv", Forecast1(dp1, dp2, HalfHours(48)));
    // The check made before reading lets quantities outside the range pass; correcting them is the
    // reader's work.
    EXPECT_EQ(Forecast().ValidatePosFile(Out() / "f.csv"), PosFileCheck::Accepted);
    // Seven of the ten quantities are changed, but one box is queued for the whole file.
    modal_.Expect(ModalKind::MessageBox, u"were read as the nearest limit.", IDOK);
    ASSERT_TRUE(Forecast().ReadPosFile(Out() / "f.csv"));
    int dp1Seen = 0, dp2Seen = 0;
    for (const Case& c : cases) {
        // Only the counter of the chosen branch advances, so each day part is walked separately
        // from the line after its marker. The first day part 2 case, "-1", is thus found at
        // GetDayPart2Line() + 1 although it is the sixth in the table.
        const int line = c.dayPart == 1 ? Forecast().GetDayPart1Line() + 1 + dp1Seen++
                                        : Forecast().GetDayPart2Line() + 1 + dp2Seen++;
        EXPECT_EQ(Forecast().GetPosLine(line)[1], c.stored) << c.quantity;
    }
}

// What PC Pallix's reader and the batch converter's take alike from a
// forecast's lines: the markers, exactly as written, and the quantities
// within what their day part holds.
TEST(ForecastLines, MarkersAndTheQuantitiesEveryReaderTakes)
{
    EXPECT_EQ(MarkerOf("Day Part 1"), ForecastMarker::DayPart1);
    EXPECT_EQ(MarkerOf("Day Part 2"), ForecastMarker::DayPart2);
    EXPECT_EQ(MarkerOf("Change Over time"), ForecastMarker::ChangeOver);
    // The match is exact: another case, a trailing blank or a shortened text makes the line no
    // marker.
    for (const char* other : {"day part 1", "Day Part 1 ", "Day Part", "Change Over Time", "", "Product Mix"})
        EXPECT_EQ(MarkerOf(other), ForecastMarker::None) << other;
    // The day part counts from 0 here: 0 has the limit 39910 and 1 the limit 24455. The quantity
    // test above numbers its day parts 1 and 2.
    struct Case {
        int dayPart;
        long quantity, taken;
    };
    for (const Case c : {Case{0, -5, 0}, Case{0, 0, 0}, Case{0, 39910, 39910}, Case{0, 39911, 39910},
                         Case{1, 24455, 24455}, Case{1, 24456, 24455}, Case{1, 999999999, 24455}, Case{1, -1, 0},
                         Case{1, 120, 120}})
        EXPECT_EQ(NearestQuantity(c.dayPart, c.quantity), c.taken) << c.dayPart << " " << c.quantity;
}

TEST_F(ForecastFileTest, MarkerWithoutCommaAndEmptyPallixName)
{
    // "Day Part 1" alone is no marker for the check, which then accepts
    // whatever follows; the reader still takes it as the marker.
    std::string file = Forecast1("Burger,40,,0,0,0,0\r\n\r\n", kBurger, HalfHours(48));
    // Drops just the comma. With it in place, the blank line after Burger would be rejected as
    // product data, as the test of failing recalls shows.
    file.replace(file.find("Day Part 1,"), 11, "Day Part 1");
    Write(Out() / "f.csv", file);
    EXPECT_EQ(Forecast().ValidatePosFile(Out() / "f.csv"), PosFileCheck::Accepted);
    ASSERT_TRUE(Forecast().RecallPosFile(Out() / "f.csv"));
    EXPECT_EQ(Forecast().GetDayPart1Line(), 5);
    EXPECT_EQ(Forecast().GetPosLine(6)[0], u"Burger");
    // An empty Pallix name stays empty in the entry, and the blank line after the product does not
    // add to the count.
    EXPECT_EQ(Forecast().GetPosLine(6)[2], u"");
    EXPECT_EQ(Forecast().GetPosProductCountDayPart1(), 1);
}

TEST_F(ForecastFileTest, EmptyDayPartTwo)
{
    // The change over line directly follows the "Day Part 2" marker. The read must still succeed
    // and count no products, not take the next line for one.
    Write(Out() / "f.csv", Forecast1(kBurger, "", HalfHours(48)));
    ASSERT_TRUE(Forecast().ReadPosFile(Out() / "f.csv"));
    EXPECT_EQ(Forecast().GetPosProductLinesDayPart2(), 0);
}

TEST_F(ForecastFileTest, RecallTakesAtMost48HalfHours)
{
    struct Case { int lines; int count; };
    for (const Case c : {Case{30, 30}, Case{60, 48}}) {
        // Without the reset, the 30 half hours of the first case could still be in the model when
        // the second is counted.
        ResetForecast();
        Write(Out() / "f.csv", Forecast1(kBurger, kBurger, HalfHours(c.lines, "-25")));
        ASSERT_TRUE(Forecast().RecallPosFile(Out() / "f.csv"));
        EXPECT_EQ(Forecast().GetHalfHourCount(), c.count);
        // The file says -25; a negative half hour is taken as 0.
        EXPECT_EQ(Forecast().GetHalfHourSales(0), 0);
        EXPECT_TRUE(Forecast().IsForecastRecalled());
        EXPECT_TRUE(Forecast().IsResolvingPosFile());
        // The model keeps the path it was given, while the ini file and the settings get the same
        // file in its Windows form, "C:\out\f.csv".
        EXPECT_EQ(Forecast().GetLastPosFile(), Out() / "f.csv");
    }
    EXPECT_EQ(IniFile(Prog() / "PCPallix.ini").ReadString("LastFileLoaded", "FileName"), "C:\\out\\f.csv");
    EXPECT_EQ(MainWindowSettings().GetLastFileLoaded(), "C:\\out\\f.csv");
}

TEST_F(ForecastFileTest, RecallChangesNothingUntilTheFileIsKnownGood)
{
    // 77 is a value none of the files below contain, so finding it again after three failed
    // recalls shows that the half hours were not touched.
    Forecast().SetHalfHourSales(0, 77);
    modal_.Expect(ModalKind::MessageBox, u"Check for correct path", IDOK);
    EXPECT_FALSE(Forecast().RecallPosFile(Out() / "missing.csv"));
    // No markers at all: the check passes it, the recall rejects it.
    Write(Out() / "nomarks.csv", "Report: 1,\r\n05:00 AM to 05:30 AM,100\r\n");
    modal_.Expect(ModalKind::AppMessageBox, u"Product Data Error", AppOk);
    EXPECT_FALSE(Forecast().RecallPosFile(Out() / "nomarks.csv"));
    // The added line break leaves a blank line in day part 1, which the check itself rejects. The
    // file before it gets past the check and fails later, so both ways out are covered.
    Write(Out() / "bad.csv", Forecast1(kBurger + "\r\n", kBurger, HalfHours(48)));
    modal_.Expect(ModalKind::AppMessageBox, u"Product Data Error", AppOk);
    EXPECT_FALSE(Forecast().RecallPosFile(Out() / "bad.csv"));
    EXPECT_EQ(modal_.Asked().back().caption, u"Forecast Read Error");
    EXPECT_FALSE(Forecast().IsForecastRecalled());
    EXPECT_EQ(Forecast().GetHalfHourSales(0), 77);
    // The entry table must be empty too: a file given up after the check may not leave its lines
    // behind.
    EXPECT_EQ(Forecast().GetPosLineCount(), 0);
    EXPECT_FALSE(IniFile(Prog() / "PCPallix.ini").KeyExists("LastFileLoaded", "FileName"));
}

// A forecast that is there but cannot be read: the reader's box, then the
// recall's error box; a waiting resolution is given up.
TEST_F(ForecastFileTest, RecallOfAnUnreadableFileReportsTheReadError)
{
    std::filesystem::path path = Out() / "locked.csv";
    Write(path, Forecast1(kBurger, kBurger, HalfHours(48)));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    std::string bytes;
    if (ReadFileBytes(path, bytes))
        path = "/proc/self/mem";  // permissions do not bind this user; this one reads with an error
    // Both conditions are needed: the file must exist, or the recall would take the path for a
    // missing file, and reading it must fail.
    if (!FileExists(path) || ReadFileBytes(path, bytes))
        GTEST_SKIP() << "no unreadable file at hand";
    // Counts the calls the model makes to its view. A failed recall has to report once and must
    // not announce a start.
    struct Page : ForecastView {
        int failed = 0, started = 0;
        void RecallFailed() override { ++failed; }
        void RecallStarted() override { ++started; }
    } page;
    Forecast().SetView(&page);
    // Sets a resolution waiting beforehand, otherwise finding none at the end would prove nothing.
    Forecast().SetResolvingPosFile(1);
    Forecast().SetHalfHourSales(0, 77);
    modal_.Expect(ModalKind::MessageBox, u"cannot be opened file does not exist\n or access denied.", IDOK)
        .Expect(ModalKind::AppMessageBox, u"There was an error reading the POS file.", AppOk);
    EXPECT_FALSE(Forecast().RecallPosFile(path));
    ASSERT_EQ(modal_.Asked().size(), 2u);
    EXPECT_EQ(modal_.Asked()[0].caption, u"File Open Error");
    EXPECT_EQ(modal_.Asked()[0].text.find(u"restart"), std::u16string::npos);
    EXPECT_EQ(modal_.Asked()[1].caption, u"Error Message");
    EXPECT_EQ(page.failed, 1);
    EXPECT_EQ(page.started, 0);
    EXPECT_FALSE(Forecast().IsResolvingPosFile());
    EXPECT_FALSE(Forecast().IsForecastRecalled());
    EXPECT_EQ(Forecast().GetHalfHourSales(0), 77);
    // The page is a local of this test, so the model must let go of it before it is destroyed.
    Forecast().SetView(nullptr);
}

// The reader and the taking of the half hours hand back what went wrong, in
// the order met, and show nothing; the caller's ShowPosFileProblems shows
// the same boxes in that order.
TEST_F(ForecastFileTest, ReaderReturnsWhatWentWrongWithoutABox)
{
    using Kind = PosFileProblem::Kind;
    // With a divisor of 1 the 10000 below is just above the largest sales level, 9999.
    ApplyCurrency(0);
    // Entries 0..4 the header, 5 "Day Part 1": Fries is line 8, Cola line 9;
    // the first half hour is line 13.
    Write(Out() / "f.csv", Forecast1(kBurger + "Fries,10\r\nCola,-5,COL0,0,0,0,0\r\n", kBurger,
                                     "05:00 AM to 05:30 AM,100,7\r\n05:30 AM to 06:00 AM,10000\r\n"
                                     "06:00 AM to 06:30 AM,12x\r\n"));
    struct Expected { Kind kind; std::u16string text; const char16_t* caption; };
    const Expected expected[] = {
        {Kind::BadProductName, u"Bad Line No: 8", u"Bad Product Name"},
        {Kind::BadSalesLevel, u"Bad Line No: 13", u"Bad Sales Level"},
        {Kind::QuantitiesClamped,
         u"1 product quantities (the first on line 9) were outside 0 to 39910 in Day Part 1 or 0 to 24455 in "
         u"Day Part 2 and were read as the nearest limit.",
         u"Bad Product Quantity"},
        {Kind::HalfHourAboveMaximum, u"Greater than maximum, set to " + ToWide(std::to_string(MaxSalesLevel())),
         u"Bad Half Hour Sales Level"},
        {Kind::BadHalfHourValue, u"Not a valid value", u"Bad Half Hour Time"},
    };
    PosFileProblems problems;
    // Bad lines do not make the read fail. Both calls append to the same list, which is how the
    // order across the two steps is kept.
    ASSERT_TRUE(Forecast().ReadPosFile(Out() / "f.csv", problems));
    Forecast().TakeHalfHourSales(problems);
    EXPECT_TRUE(modal_.Asked().empty());
    ASSERT_EQ(problems.size(), std::size(expected));
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].kind, expected[i].kind) << i;
        EXPECT_EQ(BoxOf(problems[i]).text, expected[i].text) << i;
        EXPECT_EQ(BoxOf(problems[i]).caption, expected[i].caption) << i;
    }
    EXPECT_EQ(Forecast().GetHalfHourSales(2), 9999);

    // The boxes are queued only now, after the assert that none has been asked for so far.
    for (const Expected& e : expected)
        modal_.Expect(ModalKind::MessageBox, e.text, IDOK);
    ShowPosFileProblems(problems);
    ASSERT_EQ(modal_.Asked().size(), std::size(expected));
    EXPECT_EQ(modal_.Asked()[4].flags, MB_OK | MB_ICONERROR);

    problems.clear();
    // A file that cannot be opened does return false and leaves one problem. The last assert shows
    // that this form of the call raises no box either, as the number asked is unchanged.
    EXPECT_FALSE(Forecast().ReadPosFile(Out() / "missing.csv", problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, Kind::CannotOpen);
    EXPECT_EQ(BoxOf(problems[0]).caption, u"File Open Error");
    EXPECT_EQ(modal_.Asked().size(), std::size(expected));
}

TEST_F(ForecastFileTest, SaveAsNames)
{
    // A name ends in two digits each for year, month and day, then the weekday: 2016, 5, 12 gives
    // 160512Thu. The daily name includes the extension; the special day name does not.
    EXPECT_EQ(DailyForecastName(2016, 5, 12), "KitchenPallix160512Thu.csv");
    EXPECT_EQ(SpecialDayForecastName("KitchenPallix", "15", "05", "05").value(),
              "Special Days\\KP_KitchenPallix150505Tue");
    // "KP_" is put in front only when it is not there yet, so "Holiday" and "KP_Holiday" give the
    // same file.
    EXPECT_EQ(SpecialDayForecastName("KP_Holiday", "16", "12", "25").value(), "Special Days\\KP_Holiday161225Sun");
    EXPECT_EQ(SpecialDayForecastName("Holiday", "16", "12", "25").value(), "Special Days\\KP_Holiday161225Sun");
    // 2015 is no leap year, so 29 February has no name. Year "00" is refused as well, although 1
    // January exists in any year.
    EXPECT_FALSE(SpecialDayForecastName("Holiday", "15", "02", "29").has_value());
    EXPECT_FALSE(SpecialDayForecastName("Holiday", "00", "01", "01").has_value());
    EXPECT_EQ(ForecastBackupPath(Out() / "a.csv"), Out() / "a.bak");
}

TEST_F(ForecastFileTest, SaveAsWritesCrossOverOnceAndKeepsABackup)
{
    ApplyCurrency(0);
    // The same Pallix name is marked as crossing over in both day parts, and the file must list it
    // once.
    Forecast().SetPallixNameDayPart1(0, u"FRIES");
    Forecast().SetCrossOverDayPart1(0, u"X");
    Forecast().SetPosNameDayPart2(0, u"Fries");
    Forecast().SetPallixNameDayPart2(0, u"FRIES");
    Forecast().SetCrossOverDayPart2(0, u"X");
    Forecast().SetChangeOverTime(u"10:30 AM");
    // The folder has to exist before the save, which does not create it.
    std::filesystem::create_directories(Out() / "Special Days");
    const std::string name = "Special Days\\KP_Holiday161225Sun";
    modal_.Expect(ModalKind::AppMessageBox, u"KP_Holiday161225Sun.csv", AppYes);
    // The blanks around the name are dropped: the file on disk and the ini entry both lack them.
    ASSERT_TRUE(Forecast().WritePosFile("  " + name + " "));
    const auto csv = Out() / "Special Days" / "KP_Holiday161225Sun.csv";
    const std::string first = Read(csv);
    // The line break takes 2 characters and "Fries,0," takes 8, so the Pallix name starts 10 after
    // the match. As find returns the first "FRIES" in the file, an earlier copy in day part 1
    // would fail the next check.
    const auto at = first.find("\r\nFries,0,FRIES,0,0,0,1\r\n");
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(first.find("FRIES"), at + 10);  // written once, in day part 2
    EXPECT_GT(at, first.find("Day Part 2,"));
    // A save records the name as given, without folder root or extension, whereas a recall records
    // the full Windows path.
    EXPECT_EQ(IniFile(Prog() / "PCPallix.ini").ReadString("LastFileLoaded", "FileName"), name);

    modal_.Expect(ModalKind::AppMessageBox, u"", AppYes).Expect(ModalKind::AppMessageBox, u"already exists", AppYes);
    // Changes the quantity so that the second file differs from the first; otherwise the backup
    // could not be told from the new file.
    Forecast().SetTotalPattiesDayPart2(0, 5);
    ASSERT_TRUE(Forecast().WritePosFile(name));
    EXPECT_EQ(Read(Out() / "Special Days" / "KP_Holiday161225Sun.bak"), first);

    ResetForecast();
    ASSERT_TRUE(Forecast().RecallPosFile(csv));
    // The last field of the line is at index 7 of the entry, so the cross over mark survives being
    // written and recalled.
    EXPECT_EQ(Forecast().GetPosLine(Forecast().GetDayPart2Line() + 1)[7], u"1");
}

TEST_F(ForecastFileTest, SaveAsWritesTotalsAbove32767AsTheyAreShownAndRecallKeepsThem)
{
    ApplyCurrency(0);
    Forecast().SetPosNameDayPart1(0, u"Burger");
    Forecast().SetPallixNameDayPart1(0, u"BURGER");
    // In 16 bits 39910 is stored as 39910 - 65536 = -25626. The writer must treat the total as
    // unsigned, or the file would hold the negative number and the reader would turn it into 0.
    Forecast().SetTotalPattiesDayPart1(0, static_cast<std::int16_t>(39910));
    Forecast().SetChangeOverTime(u"10:30 AM");
    modal_.Expect(ModalKind::AppMessageBox, u"Big.csv", AppYes);
    ASSERT_TRUE(Forecast().WritePosFile("Big"));
    const auto csv = Out() / "Big.csv";
    EXPECT_NE(Read(csv).find("\r\nBurger,39910,BURGER,"), std::string::npos) << Read(csv);
    ASSERT_TRUE(Forecast().ReadPosFile(csv));
    EXPECT_EQ(Forecast().GetPosLine(Forecast().GetDayPart1Line() + 1)[1], u"39910");
}

TEST_F(ForecastFileTest, SaveAsFailureIsReportedAndNotRecorded)
{
    modal_.Expect(ModalKind::AppMessageBox, u"", AppYes).Expect(ModalKind::MessageBox, u"could not be written", IDOK);
    EXPECT_FALSE(Forecast().WritePosFile("Special Days\\KP_X161225Sun"));  // no such folder
    // Declining the first question also returns false but queues no failure box. Neither way may
    // leave an ini entry.
    modal_.Expect(ModalKind::AppMessageBox, u"", AppNo);
    EXPECT_FALSE(Forecast().WritePosFile("Other"));
    EXPECT_FALSE(IniFile(Prog() / "PCPallix.ini").KeyExists("LastFileLoaded", "FileName"));
}

// The failure box names the file as the user knows it, and says a previous
// file was kept only when there was one.
TEST_F(ForecastFileTest, SaveAsFailureNamesTheWindowsPathAndAKeptFileOnlyWhenThereWasOne)
{
    modal_.Expect(ModalKind::AppMessageBox, u"", AppYes).Expect(ModalKind::MessageBox, u"could not be written", IDOK);
    EXPECT_FALSE(Forecast().WritePosFile("Special Days\\KP_X161225Sun"));  // no such folder
    ASSERT_FALSE(modal_.Asked().empty());
    // Error 2 comes from the missing folder. No earlier file existed, so the text ends there,
    // without the sentence about a kept one.
    EXPECT_EQ(modal_.Asked().back().text,
              u"File: C:\\out\\Special Days\\KP_X161225Sun.csv\n could not be written, error no: 2 (No such file or "
              u"directory).");

    Write(Out() / "Locked.csv", "old");
    // Takes away the write permission. The user still agrees to overwrite, so three boxes are
    // queued: the save question, the overwrite question and the failure.
    std::filesystem::permissions(Out() / "Locked.csv", std::filesystem::perms::owner_read);
    modal_.Expect(ModalKind::AppMessageBox, u"", AppYes)
        .Expect(ModalKind::AppMessageBox, u"already exists", AppYes)
        .Expect(ModalKind::MessageBox, u"could not be written", IDOK);
    EXPECT_FALSE(Forecast().WritePosFile("Locked"));
    EXPECT_EQ(modal_.Asked().back().text,
              u"File: C:\\out\\Locked.csv\n could not be written, error no: 13 (Permission denied).\nThe previous file "
              u"was kept.");
    EXPECT_EQ(Read(Out() / "Locked.csv"), "old");
}

TEST_F(ForecastFileTest, PurgeOldBackupsKeeps31)
{
    for (int i = 0; i < 40; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "KitchenPallix1601%02dFri.bak", i);
        Write(Out() / name, "x");
    }
    Write(Out() / "Other.bak", "x");
    // Numbers 00 to 39 make 40 files. Keeping 31 removes the nine lowest, 00 to 08, so 09 is the
    // oldest left. The files are also created in that order, so the test does not tell sorting by
    // name from sorting by time.
    Forecast().PurgeOldBackups();
    EXPECT_FALSE(FileExists(Out() / "KitchenPallix160108Fri.bak"));
    EXPECT_TRUE(FileExists(Out() / "KitchenPallix160109Fri.bak"));
    // Backups that do not start with "KitchenPallix" are neither counted nor removed.
    EXPECT_TRUE(FileExists(Out() / "Other.bak"));
    EXPECT_EQ(FindFiles(Out(), "KitchenPallix*.bak").size(), 31u);
}

}  // namespace
}  // namespace pallix
