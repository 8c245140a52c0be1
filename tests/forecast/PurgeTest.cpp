/*
 * Drives FilePurge against files in a temporary tree, with a fixed clock and settings from
 * PCPallix.ini deciding which days are too old. SetUp installs the clock and creates the export
 * folder. Each test then writes dated files or sections through DaysAgo, runs a purge, and checks
 * what is left on disk. Message boxes are expected in advance through modal_.
 */
#include "ModelFixture.h"

#include "forecast/FilePurge.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <cstdio>

namespace pallix {
namespace {

using testing_support::ForecastTest;

class PurgeTest : public ForecastTest {
protected:
    void SetUp() override
    {
        ForecastTest::SetUp();
        LocalTime t;
        t.year = 2016, t.month = 5, t.day = 12, t.hour = 9, t.minute = 30;
        clock_.Set(FromLocal(t));
        SetClock(&clock_);
        std::filesystem::create_directories(Xwc());
    }
    void TearDown() override
    {
        // The installed clock is a member of this fixture, so the global pointer is dropped before
        // the member is destroyed.
        SetClock(nullptr);
        ForecastTest::TearDown();
    }
    std::filesystem::path Xwc() const { return root_ / "drive_c" / "POSDataForXWC"; }
    // "yyyy.mm.dd" of the day `days` before 12 May 2016.
    static std::string DaysAgo(int days)
    {
        LocalTime t;
        // Counting back from noon leaves half a day of slack, so a daylight-saving hour cannot
        // shift the result to a neighbouring date.
        t.year = 2016, t.month = 5, t.day = 12, t.hour = 12;
        const LocalTime d = ToLocal(FromLocal(t) - std::chrono::hours(24 * days));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", d.year, d.month, d.day);
        return buf;
    }
    IniFile Ini() const { return IniFile(Prog() / "PCPallix.ini"); }

    FixedClock clock_{TimePoint{}};
};

TEST_F(PurgeTest, OldSalesExportsGoRawUsageStays)
{
    struct Case { std::string name; bool kept; };
    // The limit is 90 days and is inclusive: 90 days old goes, 89 stays. RawUsage and Summary
    // files stay whatever their age.
    const Case cases[] = {
        {"PeriodSales_5_" + DaysAgo(100) + ".csv", false}, {"MenuItemSales_5_" + DaysAgo(100) + ".csv", false},
        {"RawUsage_5_" + DaysAgo(100) + ".csv", true},     {"PeriodSales_5_" + DaysAgo(10) + ".csv", true},
        {"PeriodSales_5_" + DaysAgo(90) + ".csv", false},  {"PeriodSales_5_" + DaysAgo(89) + ".csv", true},
        {"Summary_2001.01.01.csv", true},
    };
    for (const Case& c : cases)
        Write(Xwc() / c.name, "x");
    FilePurge().PurgePosFiles();
    for (const Case& c : cases)
        EXPECT_EQ(FileExists(Xwc() / c.name), c.kept) << c.name;
    // The fallback of -7 would show up if the key were absent, so 90 has to be stored in the file.
    EXPECT_EQ(Ini().ReadInt("File Purge", "POS Data", -7), 90);
    EXPECT_EQ(Ini().ReadString("XWC File Directory", "Path"), "C:\\POSDataForXWC");
}

TEST_F(PurgeTest, ZeroDaysPurgesTodayAndABadNameDoesNotStopThePurge)
{
    Ini().WriteInt("File Purge", "POS Data", 0);
    Write(Xwc() / "PeriodSales.csv", "x");
    Write(Xwc() / ("PeriodSales_1_" + DaysAgo(0) + ".csv"), "x");
    Write(Xwc() / ("PeriodSales_2_" + DaysAgo(0) + ".csv"), "x");
    // The name without a date raises this message, yet the file dated today is still deleted.
    modal_.Expect(ModalKind::MessageBox, u"UNABLE TO PURGE\nALL POS FILES", IDOK);
    FilePurge().PurgePosFiles();
    EXPECT_TRUE(FileExists(Xwc() / "PeriodSales.csv"));
    EXPECT_FALSE(FileExists(Xwc() / ("PeriodSales_2_" + DaysAgo(0) + ".csv")));
}

TEST_F(PurgeTest, LabourFileKeepsFixedSectionsAndRecentDays)
{
    const std::string fixed =
        "[Manager Names]\r\nName1=Ann\r\n[Open Times]\r\nSunday=420\r\n[Close Times]\r\nSunday=1440\r\n"
        "[DPChangeTime]\r\nSunday=630\r\n[DPChangeChecked]\r\nSunday=0\r\n[StoreClosed]\r\nSunday=0\r\n";
    const std::string old = "[" + DaysAgo(200) + "]\r\nCount=1\r\n1a=Day Manager\r\n";
    const std::string recent = "[" + DaysAgo(1) + "]\r\nCount=0\r\n";
    const std::string file = fixed + old + recent;
    Write(Prog() / "LaborCfg.txt", file);
    FilePurge().PurgeLaborCfg();
    const std::string once = Read(Prog() / "LaborCfg.txt");
    EXPECT_EQ(once, fixed + recent);
    EXPECT_EQ(Read(Prog() / "LaborCfg.bak"), file);
    FilePurge().PurgeLaborCfg();
    EXPECT_EQ(Read(Prog() / "LaborCfg.txt"), once);
    // The backup holds the file as it was before the latest purge, so a second run replaces the
    // full copy even when nothing is removed.
    EXPECT_EQ(Read(Prog() / "LaborCfg.bak"), once);
}

TEST_F(PurgeTest, NegativeDaysKeepEverything)
{
    Ini().WriteInt("File Purge", "Labor", -1);
    const std::string file = "[" + DaysAgo(3000) + "]\r\nCount=0\r\n";
    Write(Prog() / "LaborCfg.txt", file);
    FilePurge().PurgeLaborCfg();
    EXPECT_EQ(Read(Prog() / "LaborCfg.txt"), file);
}

TEST_F(PurgeTest, UnknownSectionLeavesTheFileAndShowsTheConfiguredDays)
{
    Ini().WriteInt("File Purge", "Labor", 45);
    // [Extra] is neither a fixed section nor a date. It stops the whole purge, so even the
    // 200-day-old section after it remains.
    const std::string file = "[Open Times]\r\nSunday=420\r\n[Extra]\r\nx=1\r\n[" + DaysAgo(200) + "]\r\nCount=0\r\n";
    Write(Prog() / "LaborCfg.txt", file);
    modal_.Expect(ModalKind::MessageBox, u"UNABLE TO PURGE\nDAYS OLDER THAN\n       45 DAYS", IDOK);
    FilePurge().PurgeLaborCfg();
    EXPECT_EQ(Read(Prog() / "LaborCfg.txt"), file);
    EXPECT_EQ(modal_.Asked().back().caption, u"LaborCfg File");
}

}  // namespace
}  // namespace pallix
