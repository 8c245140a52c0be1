// The texts of the two chart windows.
#include "MonitorTestSupport.h"

#include "monitor/MonitorCharts.h"

namespace pallix::yrq::test {
namespace {

// Checks the rows and cells of the monitor's charts against small inputs whose results can be
// counted by hand. The history tests build a data file as text: Line and Date append records to
// lines_, Write stores them, and the counting functions read the file together with the fixture's
// product and labor files. The other tests pass filled structures or plain values straight to the
// row and letter functions. SetUp forces the C locale because expected times such as 16:00:00
// depend on it, and TearDown puts the former locale back.
class MonitorCharts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into a string before setenv, which may invalidate the pointer that
        // getenv returned.
        const char* all = std::getenv("LC_ALL");
        savedLcAll_ = all ? std::optional<std::string>(all) : std::nullopt;
        ::setenv("LC_ALL", "C", 1);
        setup_ = inst_.Setup(1);
        setup_.laborPath = inst_.Pcp() / "LaborCfg.txt";
        IniFile products(setup_.productsPath);
        products.SetCreateAsUtf16(true);
        // Names dated 1 March still apply on 12 March: the record at minute 601 finds DP2P2 here.
        products.WriteString("2024.03.01", "DP1P1", "Burger");
        products.WriteString("2024.03.01", "DP2P2", "Fries");
    }
    void TearDown() override
    {
        if (savedLcAll_)
            ::setenv("LC_ALL", savedLcAll_->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }
    // Appends one record, so Line(600, 0, 3, 0) gives {0600,000,003,000,000}. With its line end
    // that is 24 characters, well inside the buffer.
    void Line(int minute, int field2, int event, int field4)
    {
        char text[40];
        std::snprintf(text, sizeof text, "{%04d,%03d,%03d,%03d,000}\r\n", minute, field2, event, field4);
        lines_ += text;
    }
    // A date record carries the day in the second field and year and month packed in the fourth.
    // The records after it belong to that day until the next date record.
    void Date(int minute, int event, int year, int month, int day) { Line(minute, day, event, DateByteOf(year, month)); }
    // Rewrites the whole file from lines_. The temporary stream closes at the end of the
    // statement, so the data is on disk before a reader opens it.
    void Write() { std::ofstream(setup_.dataPath, std::ios::binary) << lines_; }
    HistoryCounts Count(int day)
    {
        return CountHistoryDay(setup_.dataPath, setup_.productsPath, setup_.laborPath, LocalTime{2024, 3, day});
    }

    TempInstall inst_;
    MonitorSetup setup_;
    std::string lines_;
    std::optional<std::string> savedLcAll_;
};

TEST_F(MonitorCharts, ErrorHistoryRows)
{
    IniFile(setup_.laborPath).WriteString("StoreClosed", "Sunday", "1");
    // Tuesday the 12th: two counted errors, one of an unnamed product;
    // Sunday the 10th holds errors but is closed.
    Date(300, 10, 2024, 3, 12);
    Line(320, 0, 1, 0);  // before the opening
    Line(600, 0, 3, 0);
    Line(601, 1, 2, 2);  // day part 2, product 2: Fries
    Line(602, 5, 1, 0);  // no name
    // The earlier day is written after the later one, so records must be assigned by their date
    // record and not by file order.
    Date(300, 10, 2024, 3, 10);
    Line(700, 0, 1, 0);
    Write();
    const auto rows = ErrorHistoryRows(setup_.dataPath, setup_.productsPath, setup_.laborPath, LocalTime{2024, 3, 12});
    ASSERT_EQ(rows.size(), 30u);
    // The cells after the date are event 3, event 1, event 2 and the total. Minutes 600 and 601
    // give 1, 0, 1, 2; the event 1 records at 320 and 602 are left out.
    EXPECT_EQ(rows[0], (TextRow{u"03/12/24", u"1", u"0", u"1", u"2"})) << "the first row is the chosen day";
    // A day without records has empty cells, which keeps it apart from a day with zero errors.
    EXPECT_EQ(rows[1], (TextRow{u"03/11/24", u"", u"", u"", u""}));
    EXPECT_EQ(rows[2], (TextRow{u"03/10/24", u"Closed", u"Closed", u"Closed", u"Closed"}));
    // 29 days back from 12 March passes 29 February, as 2024 is a leap year: 12 days to 29
    // February, then 17 more to the 12th.
    EXPECT_EQ(rows[29][0], u"02/12/24");
}

TEST_F(MonitorCharts, FirstLineOfTheDataFileCountsWhenItIsARecord)
{
    Date(300, 10, 2024, 3, 12);
    Line(600, 0, 3, 0);
    Write();
    // If the first line were skipped as a heading, the error would have no date and the count
    // would be 0. Index 3 is the total.
    EXPECT_EQ(Count(12).counts[3], 1);
    // Now a heading comes first. Its own date, the 13th, must not move the error away from the
    // 12th.
    lines_ = "R1234567, 03/13/2024 01:00:00, KP v5.00, 669\r\n" + lines_;
    Write();
    EXPECT_EQ(Count(12).counts[3], 1);
}

TEST_F(MonitorCharts, NightAfterMidnightCountsForTheDay)
{
    IniFile labor(setup_.laborPath);
    // The closing is in minutes after midnight, so 60 on Tuesday extends that day to 1:00 on
    // Wednesday.
    labor.WriteString("Close Times", "Tuesday", "60");
    Date(300, 10, 2024, 3, 12);
    Line(1400, 0, 3, 0);
    Date(0, 10, 2024, 3, 13);
    Line(30, 0, 3, 0);
    Line(90, 0, 3, 0);  // after 1:00
    Write();
    // Minutes 1400 and 30 count and 90 does not. Index 2 holds event 3.
    EXPECT_EQ(Count(12).counts[2], 2);
}

TEST_F(MonitorCharts, DayPartAndProductRows)
{
    ChartData data;
    // Stored as events 1, 2, 3 and total, but shown as 3, 1, 2 and total: {1, 2, 3, 6} becomes 3,
    // 1, 2, 6.
    data.dayPartErrors[0] = {1, 2, 3, 6};
    data.dayPartErrors[5] = {1, 2, 3, 6};
    data.productErrors[1][0] = {1, 0, 2, 3};
    data.productErrors[2][1] = {0, 2, 1, 3};
    ProductNameTable names;
    // The first index of the names is one lower than that of productErrors: names[1][1] takes its
    // counts from productErrors[2][1].
    names[0][0] = u"Burger";
    names[1][1] = u"Fries";
    names[1][0] = u"Burger";
    const auto dayParts = DayPartRows(data);
    ASSERT_EQ(dayParts.size(), 6u);
    EXPECT_EQ(dayParts[0], (TextRow{u"Open-10:30:00", u"3", u"1", u"2", u"6"}));
    EXPECT_EQ(dayParts[4][0], u"20:00:00-Close");
    EXPECT_EQ(dayParts[5][0], u"Total");
    const auto products = ProductRows(data, names);
    ASSERT_EQ(products.size(), 3u) << "a name of both day parts gives two rows";
    EXPECT_EQ(products[0], (TextRow{u"Burger", u"2", u"1", u"0", u"3"}));
    EXPECT_EQ(products[1][0], u"Burger");
    EXPECT_EQ(products[2], (TextRow{u"Fries", u"1", u"0", u"2", u"3"}));
}

TEST_F(MonitorCharts, QuarterListsAndTheirHeaders)
{
    const auto lists24 = QuarterLists(true);
    ASSERT_EQ(lists24.size(), 6u);
    // All lists are joined and sorted; a size of 96 with each value equal to its index proves that
    // no quarter is missing or doubled.
    std::vector<int> all;
    for (const auto& l : lists24)
        all.insert(all.end(), l.quarters.begin(), l.quarters.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 96u) << "every quarter has one cell";
    for (int q = 0; q < 96; ++q)
        EXPECT_EQ(all[static_cast<std::size_t>(q)], q);
    // A full hour is headed by its hour, another quarter by its minutes. From 10:30 the third cell
    // is 11:00, hence 11.
    EXPECT_EQ(lists24[1].headers[0], u"30") << "lunch begins at 10:30";
    EXPECT_EQ(lists24[1].headers[2], u"11");
    // This list starts at 20:00, and 16 quarters later it is midnight: 0 on the 24-hour clock, 12
    // on the other.
    EXPECT_EQ(lists24[4].headers[16], u"0");
    EXPECT_EQ(QuarterLists(false)[4].headers[16], u"12");
    EXPECT_EQ(QuarterLists(false)[2].headers[0], u"2");
    EXPECT_EQ(lists24[2].headers[0], u"14");
    EXPECT_TRUE(Uses24HourClock()) << "the C locale's time form";
}

TEST_F(MonitorCharts, LettersAndShowModes)
{
    // Zero means not graded, so it has a mark of its own, while a grade below zero is an F.
    EXPECT_EQ(QuarterLetter(0), u"x");
    EXPECT_EQ(QuarterLetter(-5), u"F");
    EXPECT_EQ(QuarterLetter(100), u"A+");
    // With true, just the letters from C+ down stay visible; with false, only the x is blanked.
    for (const char16_t* kept : {u"C+", u"C", u"C-", u"D+", u"D", u"D-", u"F"}) {
        EXPECT_EQ(QuarterCellText(kept, true), kept);
        EXPECT_EQ(QuarterCellText(kept, false), kept);
    }
    for (const char16_t* gone : {u"A+", u"A", u"A-", u"B+", u"B", u"B-"}) {
        EXPECT_EQ(QuarterCellText(gone, true), u"");
        EXPECT_EQ(QuarterCellText(gone, false), gone);
    }
    EXPECT_EQ(QuarterCellText(u"x", false), u"");
}

TEST_F(MonitorCharts, GradeDistribution)
{
    std::array<int, 96> grades{};
    for (int q = 24; q < 88; ++q)
        grades[static_cast<std::size_t>(q)] = 100;
    EXPECT_EQ(GradeDistribution(grades), (std::array<std::u16string, 5>{u"100.0", u"0.0", u"0.0", u"0.0", u"0.0"}));
    grades[24] = 85;
    grades[25] = 72;
    grades[26] = -10;
    const auto d = GradeDistribution(grades);
    // Quarters 24 to 87 are 64 graded ones. With three changed, 61 of 64 is 95.3 percent and one
    // of 64 is 1.6. The zero quarters stay out of the divisor, or 100.0 above would have been
    // 66.7.
    EXPECT_EQ(d[0], u"95.3");
    EXPECT_EQ(d[1], u"1.6");
    EXPECT_EQ(d[4], u"1.6");
    grades.fill(0);
    EXPECT_EQ(GradeDistribution(grades), (std::array<std::u16string, 5>{})) << "nothing graded: empty cells";
}

TEST_F(MonitorCharts, ManagerRows)
{
    ChartData data;
    for (int m = 0; m < kMinutes; ++m)
        data.minuteGrades[static_cast<std::size_t>(m)] = m < 360 || m >= 1320 ? 0 : 100;
    // One minute of 100 - 60 in the day shift: its average is 99.
    data.minuteGrades[600] = 40;
    // Events 1, 2 and 3 of that minute; the row shows them as 2, 1, 0 with the total 3.
    data.minuteErrors[600] = {1, 0, 2};
    {
        SCOPED_TRACE("no schedule");
        const auto rows = ManagerRows(setup_.laborPath, LocalTime{2024, 3, 12}, 360, 1320, data);
        ASSERT_EQ(rows.size(), 2u);
        // Without a schedule the day is split at 16:00. The day shift has 600 minutes, and (599 *
        // 100 + 40) / 600 is 99.9, below the 100 that earns the night row its A+.
        EXPECT_EQ(rows[0], (TextRow{u"Open", u"16:00:00", u"Day Manager", u"2", u"1", u"0", u"3", u"A"}));
        EXPECT_EQ(rows[1], (TextRow{u"16:00:00", u"Close", u"Night Manager", u"0", u"0", u"0", u"0", u"A+"}));
    }
    {
        SCOPED_TRACE("open 17:00 to 23:00");
        // The opening at 17:00 lies after the day shift's end, so that row is dropped. The night
        // row still shows its own start, 16:00, and not the opening.
        const auto rows = ManagerRows(setup_.laborPath, LocalTime{2024, 3, 12}, 1020, 1380, data);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], u"16:00:00");
        EXPECT_EQ(rows[0][2], u"Night Manager");
    }
    IniFile labor(setup_.laborPath);
    labor.WriteString("2024.03.12", "Count", "2");
    labor.WriteString("2024.03.12", "1a", "Day Manager");
    labor.WriteString("2024.03.12", "1b", "Open, 2:00 PM");
    // The c key holds the shift in minutes, 840 being 14:00. The expected 14:00:00 follows the
    // locale's form, not the text 2:00 PM in the b key.
    labor.WriteString("2024.03.12", "1c", "360, 840");
    labor.WriteString("2024.03.12", "2a", "Pat");
    labor.WriteString("2024.03.12", "2b", "2:00 PM, Close");
    labor.WriteString("2024.03.12", "2c", "840, -1");
    const auto rows = ManagerRows(setup_.laborPath, LocalTime{2024, 3, 12}, 360, 1320, data);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (TextRow{u"Open", u"14:00:00", u"Day Manager", u"2", u"1", u"0", u"3", u"A"}));
    EXPECT_EQ(rows[1], (TextRow{u"14:00:00", u"Close", u"Pat", u"0", u"0", u"0", u"0", u"A+"}))
        << "a negative end runs to the closing";
    // A negative count gives no rows at all, unlike a day without a schedule, which gets the two
    // default managers.
    labor.WriteString("2024.03.12", "Count", "-1");
    EXPECT_TRUE(ManagerRows(setup_.laborPath, LocalTime{2024, 3, 12}, 360, 1320, data).empty());
}

}  // namespace
}  // namespace pallix::yrq::test
