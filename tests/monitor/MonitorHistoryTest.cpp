// Past days read back from the data file for the charts.
#include "MonitorTestSupport.h"

#include "monitor/MonitorHistory.h"

namespace pallix::yrq::test {
namespace {

// Writes a data file, a product file and a labor file, loads one past day from them and checks the
// minute grades, quarter grades and error counts for the charts. Line and Date collect records as
// text in lines_, and Load writes that text out and reads the chosen day back. Because lines_
// keeps growing within a test, a test with several scenarios clears it between them. The labor
// file sets the opening and closing minutes, outside which grades are 0. The last tests check the
// business hours and the list of dates offered in the menu.
class MonitorHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        setup_ = inst_.Setup(1);
        setup_.laborPath = inst_.Pcp() / "LaborCfg.txt";
        IniFile products(setup_.productsPath);
        products.SetCreateAsUtf16(true);
        // The section is dated the 11th while the tests load the 12th, so the names have to come
        // from the day before. The spaces around Burger check the trimming.
        products.WriteString("2024.03.11", "DP1P1", " Burger ");
        products.WriteString("2024.03.11", "DP2P3", "Nuggets");
        // 2024-03-12 is a Tuesday.
        IniFile labor(setup_.laborPath);
        // Times are minutes of the day: open from 6:00 to 22:00.
        labor.WriteString("Open Times", "Tuesday", "360");
        labor.WriteString("Close Times", "Tuesday", "1320");
    }
    void Line(int minute, int field2, int event, int field4)
    {
        char text[40];
        std::snprintf(text, sizeof text, "{%04d,%03d,%03d,%03d,000}\r\n", minute, field2, event, field4);
        lines_ += text;
    }
    void Date(int minute, int event, int year, int month, int day) { Line(minute, day, event, DateByteOf(year, month)); }
    // Forecast at 300, mark at the opening, a date record every 15 minutes.
    void WatchedDay(int year, int month, int day, int open, int close, bool forecast = true)
    {
        if (forecast)
            Date(300, 11, year, month, day);
        Date(open, 15, year, month, day);
        for (int m = open + 15; m < close; m += 15)
            Date(m, 14, year, month, day);
    }
    HistoryDay Load(int year = 2024, int month = 3, int day = 12)
    {
        // Opening the stream replaces the file of an earlier Load, and the temporary closes it
        // before LoadHistoryDay reads it. The first line is a header and not a record.
        std::ofstream(setup_.dataPath, std::ios::binary) << "R1234567, 03/13/2024 01:00:00, KP v5.00, 669\r\n" << lines_;
        LocalTime d;
        d.year = year;
        d.month = month;
        d.day = day;
        return LoadHistoryDay(setup_.dataPath, setup_.productsPath, setup_.laborPath, d);
    }
    static int Grade(const HistoryDay& h, int minute) { return h.data.minuteGrades[static_cast<std::size_t>(minute)]; }

    TempInstall inst_;
    MonitorSetup setup_;
    std::string lines_;
};

TEST_F(MonitorHistory, WatchedDayWithAHoldTimeError)
{
    Date(200, 10, 2024, 3, 12);
    WatchedDay(2024, 3, 12, 360, 1320);
    // Puts the error just before the date record of the same minute, so it stands in order among
    // the day's records. The search relies on the four-digit minute that Line writes, and on
    // WatchedDay having a record at 600 (360 + 16 * 15).
    lines_.insert(lines_.find("{0600"), "{0600,000,003,000,000}\r\n");
    const HistoryDay h = Load();
    EXPECT_EQ(h.openMinute, 360);
    EXPECT_EQ(h.closeMinute, 1320);
    EXPECT_EQ(h.names[0][0], u"Burger") << "the day before's names, trimmed";
    for (int m = 0; m < kMinutes; ++m) {
        // One hold time error costs 6 points from its own minute through the 29th after it, here
        // 600 to 629. That fills quarters 40 and 41 completely, so both average 94.
        const int expected = m < 360 || m >= 1320 ? 0 : (m >= 600 && m < 630) ? 94 : 100;
        ASSERT_EQ(Grade(h, m), expected) << m;
    }
    EXPECT_EQ(h.data.quarterGrades[40], 94);
    EXPECT_EQ(h.data.quarterGrades[41], 94);
    EXPECT_EQ(h.data.quarterGrades[30], 100);
    EXPECT_EQ(h.data.quarterGrades[10], 0);
    // The first subscript is the period, with 5 as the total of all periods. The second is the
    // kind of error, 2 for hold time, with 3 as the total of all kinds.
    EXPECT_EQ(h.data.dayPartErrors[0][2], 1) << "10:00 is in the first period";
    EXPECT_EQ(h.data.dayPartErrors[5][2], 1);
    EXPECT_EQ(h.data.dayPartErrors[5][3], 1);
    EXPECT_EQ(h.data.productErrors[1][0][2], 1);
    EXPECT_EQ(h.data.productErrors[1][24][3], 1);
    EXPECT_EQ(h.data.minuteErrors[600][2], 1);
}

TEST_F(MonitorHistory, PenaltiesOfUnwatchedMinutes)
{
    {
        SCOPED_TRACE("no forecast");
        WatchedDay(2024, 3, 12, 360, 1320, false);
        Line(600, 0, 3, 0);
        const HistoryDay h = Load();
        // A day without a forecast loses 45 points in each open minute, which leaves 55. The hold
        // time error at 600 comes off on top of that: 55 - 6 = 49 at minute 610.
        EXPECT_EQ(Grade(h, 400), 55);
        EXPECT_EQ(Grade(h, 610), 49);
        EXPECT_EQ(Grade(h, 1319), 55);
        EXPECT_EQ(Grade(h, 1320), 0);
    }
    lines_.clear();
    {
        SCOPED_TRACE("a gap of 20 minutes");
        Date(300, 11, 2024, 3, 12);
        Date(360, 15, 2024, 3, 12);
        Date(380, 14, 2024, 3, 12);
        for (int m = 395; m < 1320; m += 15)
            Date(m, 14, 2024, 3, 12);
        const HistoryDay h = Load();
        EXPECT_EQ(Grade(h, 374), 100);
        // A date record covers its own minute and the 14 after it. The one at 360 reaches 374, so
        // 375 to 379 are unwatched until the next record at 380.
        for (int m = 375; m < 380; ++m)
            EXPECT_EQ(Grade(h, m), 55) << m;
        EXPECT_EQ(Grade(h, 380), 100);
    }
    lines_.clear();
    {
        SCOPED_TRACE("forecast after other records");
        Date(360, 15, 2024, 3, 12);
        Date(375, 14, 2024, 3, 12);
        Date(390, 11, 2024, 3, 12);
        for (int m = 390; m < 1320; m += 15)
            Date(m, 14, 2024, 3, 12);
        const HistoryDay h = Load();
        // The forecast counts from its own minute on, so the open minutes before 390 lose 45
        // points even though date records cover them.
        EXPECT_EQ(Grade(h, 360), 55);
        EXPECT_EQ(Grade(h, 389), 55);
        EXPECT_EQ(Grade(h, 390), 100);
    }
    lines_.clear();
    {
        SCOPED_TRACE("no record of the day");
        WatchedDay(2024, 3, 11, 360, 1320);
        const HistoryDay h = Load();
        EXPECT_EQ(Grade(h, 359), 0);
        // The day has neither a forecast nor any date record, yet the 45 points come off once: 55,
        // not 10.
        EXPECT_EQ(Grade(h, 360), 55);
        EXPECT_EQ(h.data.dayPartErrors[5][3], 0);
    }
    lines_.clear();
    {
        SCOPED_TRACE("day-part change due until done");
        WatchedDay(2024, 3, 12, 360, 1320);
        lines_ += "{0630,000,016,000,000}\r\n{0640,000,012,000,000}\r\n";
        const HistoryDay h = Load();
        // Records in file order: the change lines come after the day's
        // records and stop nothing; they are read while the minute fits.
        EXPECT_EQ(Grade(h, 629), 100);
    }
}

TEST_F(MonitorHistory, ErrorsAtTheEdgesOfTheDay)
{
    // Open 6:00 to 1:00: an error at 23:50 lowers 23:50 to 00:19; one at
    // 00:30, after the next day's date record, lands in the last period.
    IniFile labor(setup_.laborPath);
    // A closing minute below the opening one lies after midnight, so this day runs from 360 to
    // 1439 and on from 0 to 59.
    labor.WriteString("Close Times", "Tuesday", "60");
    WatchedDay(2024, 3, 12, 360, 1440);
    Line(1430, 0, 1, 0);
    // Records after midnight carry the next day's date but still belong to the business day that
    // opened on the 12th. These marks keep the minutes up to the closing watched.
    Date(0, 14, 2024, 3, 13);
    Date(15, 14, 2024, 3, 13);
    Line(30, 2, 2, 1);  // no name: not counted
    Line(30, 0, 2, 1);
    Date(30, 14, 2024, 3, 13);
    Date(45, 14, 2024, 3, 13);
    Line(70, 0, 3, 0);  // after the closing: not read
    const HistoryDay h = Load();
    EXPECT_EQ(h.closeMinute, 60);
    EXPECT_EQ(Grade(h, 1429), 100);
    EXPECT_EQ(Grade(h, 1430), 97);
    // The over cook at 1430 costs 3 points for 30 minutes: ten up to midnight and twenty after it,
    // so 19 is the last one lowered.
    EXPECT_EQ(Grade(h, 19), 97);
    EXPECT_EQ(Grade(h, 20), 100);
    EXPECT_EQ(Grade(h, 30), 98);
    EXPECT_EQ(Grade(h, 59), 98);
    EXPECT_EQ(Grade(h, 60), 0) << "the closing minute";
    EXPECT_EQ(h.data.dayPartErrors[4][1], 1);
    EXPECT_EQ(h.data.dayPartErrors[4][0], 1);
    EXPECT_EQ(h.data.dayPartErrors[5][3], 2);
    EXPECT_EQ(h.data.dayPartErrors[5][2], 0);
    EXPECT_EQ(HistoryRowOf(720, 660), 1) << "opening at 11:00, an error at 12:00";
    EXPECT_EQ(HistoryRowOf(30, 360), 4);
}

TEST_F(MonitorHistory, ErrorAtTheOpeningIsCountedButLowersNothing)
{
    Date(300, 11, 2024, 3, 12);
    Line(360, 0, 3, 0);
    // The forecast is already written above, ahead of the error, so WatchedDay is told not to add
    // another.
    WatchedDay(2024, 3, 12, 360, 1320, false);
    const HistoryDay h = Load();
    EXPECT_EQ(Grade(h, 360), 100);
    EXPECT_EQ(Grade(h, 361), 100);
    EXPECT_EQ(h.data.dayPartErrors[0][2], 1);
}

TEST_F(MonitorHistory, BusinessHours)
{
    LocalTime tue{2024, 3, 12};
    IniFile labor(setup_.laborPath);
    EXPECT_EQ(ReadBusinessHours(setup_.laborPath, tue).open, 360);
    // A section for the date itself goes before the weekday's times. The opening comes from the
    // first entry and the closing from the last, here 420 and 1380.
    labor.WriteString("2024.03.12", "Count", "2");
    labor.WriteString("2024.03.12", "1c", "420, 900");
    labor.WriteString("2024.03.12", "2c", "900, 1380");
    BusinessHours h = ReadBusinessHours(setup_.laborPath, tue);
    EXPECT_EQ(h.open, 420);
    EXPECT_EQ(h.close, 1380);
    // A negative opening is not accepted, and the weekday's 360 is used again.
    labor.WriteString("2024.03.12", "1c", "-1, 900");
    EXPECT_EQ(ReadBusinessHours(setup_.laborPath, tue).open, 360);
    // Defaults without the file: Sunday 7:00 to midnight, Friday 6:00 to 1:00.
    const fs::path none = inst_.Root() / "none.txt";
    EXPECT_EQ(ReadBusinessHours(none, LocalTime{2024, 3, 10}).open, 420);
    EXPECT_EQ(ReadBusinessHours(none, LocalTime{2024, 3, 10}).close, 0);
    EXPECT_EQ(ReadBusinessHours(none, LocalTime{2024, 3, 15}).close, 60);
}

TEST_F(MonitorHistory, DateMenuOffersPastOpenDays)
{
    IniFile(setup_.laborPath).WriteString("StoreClosed", "Sunday", "1");
    // The 12th appears twice but may be offered only once.
    for (int day : {9, 10, 11, 12, 12, 13})
        Date(300, 10, 2024, 3, day);
    Date(300, 10, 2023, 1, 5);  // before the purge period
    Date(300, 10, 2024, 2, 30);  // no such date
    std::ofstream(setup_.dataPath, std::ios::binary) << lines_;
    const TimePoint now = FromLocal(2024, 3, 13, 9, 0);
    const auto dates = ChartDates(setup_.dataPath, setup_.laborPath, now, 90);
    std::vector<std::string> iso;
    for (const auto& d : dates)
        iso.push_back(d.iso);
    // Newest first; neither today (the 13th) nor the closed Sunday (the 10th).
    EXPECT_EQ(iso, (std::vector<std::string>{"2024-03-12", "2024-03-11", "2024-03-09"}));
    EXPECT_FALSE(dates[0].label.empty());
    EXPECT_TRUE(ChartDates(inst_.Root() / "none", setup_.laborPath, now, 90).empty());
}

TEST_F(MonitorHistory, DateMenuKeepsTheNewest129)
{
    for (int i = 0; i < 200; ++i) {
        // Counting from noon keeps a one-hour clock change from moving a step to another date. The
        // last of the 200 days is 18 July.
        const LocalTime d = ToLocal(FromLocal(2024, 1, 1, 12) + std::chrono::hours(24) * i);
        Date(300, 10, d.year, d.month, d.day);
    }
    std::ofstream(setup_.dataPath, std::ios::binary) << lines_;
    // A period of 400 days takes in all 200 dates, so the limit of 129 alone shortens the list,
    // and it has to drop the oldest ones.
    const auto dates = ChartDates(setup_.dataPath, setup_.laborPath, FromLocal(2024, 7, 30, 9), 400);
    ASSERT_EQ(dates.size(), 129u);
    EXPECT_EQ(dates.front().iso, "2024-07-18");
}

}  // namespace
}  // namespace pallix::yrq::test
