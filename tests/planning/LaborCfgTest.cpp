#include "PlanningTestSupport.h"

#include "platform/IniFile.h"

#include <sys/stat.h>

namespace pallix {
namespace {

using testing_support::PlanningTest;

class LaborCfgTest : public PlanningTest {
protected:
    MgrScheduleModel& Model()
    {
        Schedule().SetLaborCfgPath(LaborPath());
        return Schedule();
    }
    // A model of a fresh program start on the same file.
    MgrScheduleModel& Restart()
    {
        ResetSchedule();
        MgrScheduleModel& m = Model();
        EXPECT_TRUE(m.LoadLaborCfg());
        return m;
    }
    static std::string WithoutCr(const std::string& s)
    {
        std::string out;
        for (char c : s)
            if (c != '\r')
                out += c;
        return out;
    }
};

TEST_F(LaborCfgTest, WorkedExampleIsWrittenLineForLine)
{
    WriteAll(LaborPath(), "");  // present but empty: every day reads as "NONE"
    MgrScheduleModel& m = Model();
    ASSERT_TRUE(m.LoadLaborCfg());
    EXPECT_TRUE(m.GetNoManagerNames());
    EXPECT_EQ(m.GetDateKey(0), "2016.03.08");
    EXPECT_EQ(m.GetDateKey(7), "2016.03.15");
    EXPECT_EQ(m.GetDateKey(20), "2016.03.28");
    EXPECT_EQ(m.GetForecastName(2), "NONE");
    EXPECT_EQ(m.GetTodayOpen(), 360);
    EXPECT_EQ(m.GetTodayClose(), 1440);

    m.SetManagerName(0, "Manager One");
    m.SetManagerName(1, "Manager Two");
    m.SetCount(7, 2);
    m.SetRowName(7, 0, "Manager One");
    m.SetStartLabel(7, 0, "Open");
    m.SetEndLabel(7, 0, "4:00pm");
    m.SetStartMinutes(7, 0, 300);  // "Open" of today is written as today's opening time
    m.SetEndMinutes(7, 0, 960);
    m.SetRowName(7, 1, "Manager Two");
    m.SetStartLabel(7, 1, "4:00pm");
    m.SetEndLabel(7, 1, "Close");
    m.SetStartMinutes(7, 1, 960);
    m.SetEndMinutes(7, 1, 60);
    m.SetForecastName(7, "KitchenPallix160308Tue");
    ASSERT_TRUE(m.SaveLaborCfg());

    const std::string written = ReadAll(LaborPath());
    const std::string expected = ReadAll(std::filesystem::path(PALLIX_TEST_DATA_DIR) / "planning" / "LaborCfg-2016-03-15.txt");
    EXPECT_EQ(WithoutCr(written), expected);
    // Every line ends in CR LF.
    EXPECT_EQ(written.size(), expected.size() * 1 + static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\n')));
    EXPECT_EQ(written.find("\n"), written.find("\r\n") + 1);

    // Read back by the next start.
    MgrScheduleModel& again = Restart();
    EXPECT_FALSE(again.GetNoManagerNames());
    EXPECT_EQ(again.GetManagerName(1), "Manager Two");
    EXPECT_EQ(again.GetCount(7), 2);
    EXPECT_EQ(again.GetStartMinutes(7, 0), 360);
    EXPECT_EQ(again.GetEndLabel(7, 1), "Close");
    EXPECT_EQ(again.GetEndMinutes(7, 1), 1440);
    EXPECT_EQ(again.GetForecastName(7), "KitchenPallix160308Tue");
    // Saving again changes nothing.
    ASSERT_TRUE(again.SaveLaborCfg());
    EXPECT_EQ(ReadAll(LaborPath()), written);
}

TEST_F(LaborCfgTest, MissingFileIsCreated)
{
    MgrScheduleModel& m = Model();
    ASSERT_TRUE(m.LoadLaborCfg());
    EXPECT_TRUE(m.GetNoManagerNames());
    const IniFile ini(LaborPath());
    ASSERT_TRUE(ini.Exists());
    const auto sections = ini.Sections();
    ASSERT_EQ(sections.size(), 26u);  // 21 days, no "Manager Names", five weekday sections
    EXPECT_EQ(sections.front(), "2016.03.08");
    EXPECT_EQ(sections[21], "Open Times");
    EXPECT_EQ(sections.back(), "StoreClosed");
    EXPECT_EQ(ini.ReadString("2016.03.15", "Count", "x"), "0");
    EXPECT_TRUE(ini.KeyExists("2016.03.15", "Forecast"));
    EXPECT_EQ(ini.ReadString("2016.03.15", "Forecast", "x"), "");
    EXPECT_EQ(ini.ReadInt("Close Times", "Friday", 0), 60);
    EXPECT_EQ(ini.ReadInt("Open Times", "Sunday", 0), 420);

    // The next start reads the empty forecast as empty, not "NONE".
    MgrScheduleModel& again = Restart();
    EXPECT_EQ(again.GetForecastName(3), "");
    EXPECT_TRUE(again.GetNoManagerNames());
}

TEST_F(LaborCfgTest, ReadingRules)
{
    WriteAll(LaborPath(),
             "[Manager Names]\r\nName1=Anna\r\nName2=\r\nName3=Carl\r\n"
             "[Open Times]\r\nSunday=\r\nTuesday=abc\r\nWednesday= -5\r\n"
             "[Close Times]\r\nMonday=1300\r\n"
             "[2016.03.11]\r\nCount=1\r\n1a=Fri\r\n1b=Open, Close\r\n1c=-1, -1\r\n"       // a Friday
             "[2016.03.13]\r\nCount=2\r\n1a=Sun\r\n1b= Open , 4:00pm\r\n1c=-1, -1\r\n"  // a Sunday
             "2a=\r\n2b=x, y\r\n2c=1, 2\r\n"
             "[2016.03.14]\r\nCount=1\r\n1a=NoComma\r\n1b=Open\r\n1c=360\r\n"
             "[2016.03.15]\r\nCount=9\r\nForecast=Fc\r\n1a=R1\r\n2a=R2\r\n3a=R3\r\n4a=R4\r\n5a=R5\r\n6a=R6\r\n7a=R7\r\n"
             "[2016.03.16]\r\nCount=0\r\n1a=Stale\r\n1c=1, 2\r\n"
             "[2016.03.17]\r\nCount=zz\r\n1a=Bad\r\n");
    MgrScheduleModel& m = Model();
    ASSERT_TRUE(m.LoadLaborCfg());
    EXPECT_FALSE(m.GetNoManagerNames());
    EXPECT_EQ(m.GetManagerName(0), "Anna");
    EXPECT_EQ(m.GetManagerName(2), "");
    EXPECT_EQ(m.StoreHours[0].OpenTime, 0);      // present but empty
    EXPECT_EQ(m.StoreHours[1].OpenTime, 360);    // missing
    EXPECT_EQ(m.StoreHours[2].OpenTime, 0);      // not a number
    EXPECT_EQ(m.StoreHours[3].OpenTime, -5);     // blanks and sign
    EXPECT_EQ(m.StoreHours[1].CloseTime, 1300);
    EXPECT_EQ(m.StoreHours[5].CloseTime, 60);
    EXPECT_EQ(m.StoreHours[4].DPChangeTime, 630);
    EXPECT_EQ(m.GetTodayOpen(), 0);  // Tuesday's "abc"

    // "-1, -1" is the built-in time of the day's weekday.
    EXPECT_EQ(m.GetStartMinutes(3, 0), 360);
    EXPECT_EQ(m.GetEndMinutes(3, 0), 60);
    EXPECT_EQ(m.GetStartMinutes(5, 0), 420);
    EXPECT_EQ(m.GetEndMinutes(5, 0), 1440);
    EXPECT_EQ(m.GetStartLabel(5, 0), "Open");
    EXPECT_EQ(m.GetEndLabel(5, 0), "4:00pm");
    EXPECT_EQ(m.GetRowName(5, 1), "");  // an empty name skips the row
    EXPECT_EQ(m.GetStartLabel(5, 1), "");
    // No comma: start 0 / empty label, the end takes the whole text.
    EXPECT_EQ(m.GetStartMinutes(6, 0), 0);
    EXPECT_EQ(m.GetEndMinutes(6, 0), 360);
    EXPECT_EQ(m.GetStartLabel(6, 0), "");
    EXPECT_EQ(m.GetEndLabel(6, 0), "Open");
    EXPECT_EQ(m.GetForecastName(6), "NONE");
    // Count 9: six rows read, the count kept.
    EXPECT_EQ(m.GetCount(7), 9);
    EXPECT_EQ(m.GetRowName(7, 5), "R6");
    // Count 0 ignores rows left by earlier saves; a bad count reads as 0.
    EXPECT_EQ(m.GetRowName(8, 0), "");
    EXPECT_EQ(m.GetCount(9), 0);
    EXPECT_EQ(m.GetRowName(9, 0), "");

    ASSERT_TRUE(m.SaveLaborCfg());
    const IniFile ini(LaborPath());
    EXPECT_EQ(ini.ReadString("2016.03.15", "Count"), "9");
    EXPECT_EQ(ini.ReadString("2016.03.15", "6a"), "R6");
    EXPECT_EQ(ini.ReadString("2016.03.15", "7a"), "R7");  // beyond the six rows: not ours, kept
    EXPECT_FALSE(ini.KeyExists("2016.03.16", "1a"));      // stale rows of an empty day go
    EXPECT_FALSE(ini.KeyExists("2016.03.16", "1c"));
    EXPECT_FALSE(ini.KeyExists("2016.03.13", "2a"));      // the unnamed row is not written
    EXPECT_EQ(ini.ReadString("Open Times", "Sunday", "x"), "0");
    EXPECT_EQ(ini.ReadString("Manager Names", "Name3", "x"), "Carl");  // a whole save never removes names
}

TEST_F(LaborCfgTest, NamedRowsAreCompactedAndStaleRowKeysRemoved)
{
    WriteAll(LaborPath(), "[2016.03.16]\r\nCount=3\r\n1a=A\r\n1b=Open, 4:00pm\r\n1c=360, 960\r\n2a=B\r\n2b=x, y\r\n"
                          "2c=1, 2\r\n3a=C\r\n3b=4:00pm, Close\r\n3c=960, 1440\r\n");
    MgrScheduleModel& m = Model();
    ASSERT_TRUE(m.LoadLaborCfg());
    // The page stored the grid with the first row cleared: one named row,
    // which stands in row 1.
    MgrScheduleModel::m_DS2 day = m.GetDay(8);
    day.Rows[0] = {};
    day.Rows[2] = {};
    day.Count = 1;
    m.SetDay(8, day);
    ASSERT_TRUE(m.SaveLaborCfg());

    const IniFile ini(LaborPath());
    EXPECT_EQ(ini.ReadString("2016.03.16", "1a"), "B");
    EXPECT_EQ(ini.ReadString("2016.03.16", "1c"), "1, 2");
    for (const char* key : {"2a", "2b", "2c", "3a", "3b", "3c"})
        EXPECT_FALSE(ini.KeyExists("2016.03.16", key)) << key;
    MgrScheduleModel& again = Restart();
    EXPECT_EQ(again.GetRowName(8, 0), "B");
    EXPECT_EQ(again.GetRowName(8, 1), "");
}

TEST_F(LaborCfgTest, OtherDaysWriteTheirOwnMinutesAndOlderDaysStay)
{
    WriteAll(LaborPath(), "[2015.12.01]\r\nCount=1\r\n1a=Old\r\n1b=Open, Close\r\n1c=300, 1200\r\n");
    MgrScheduleModel& m = Model();
    ASSERT_TRUE(m.LoadLaborCfg());
    // Tomorrow's "Open" and "Close" keep the row's own minutes; only today's
    // labels stand for today's store hours.
    m.SetCount(8, 1);
    m.SetRowName(8, 0, "Anna");
    m.SetStartLabel(8, 0, "Open");
    m.SetEndLabel(8, 0, "Close");
    m.SetStartMinutes(8, 0, 480);
    m.SetEndMinutes(8, 0, 1320);
    ASSERT_TRUE(m.SaveLaborCfg());
    const IniFile ini(LaborPath());
    EXPECT_EQ(ini.ReadString("2016.03.16", "1c"), "480, 1320");
    // A day that has left the window is neither read nor touched.
    EXPECT_EQ(ini.ReadString("2015.12.01", "1a"), "Old");
    EXPECT_EQ(ini.ReadString("2015.12.01", "1c"), "300, 1200");
    EXPECT_EQ(ini.Sections().front(), "2015.12.01");
}

TEST_F(LaborCfgTest, WeekdaysFollowTheDateKeysAfterMidnight)
{
    MgrScheduleModel& m = Model();
    ASSERT_TRUE(m.LoadLaborCfg());
    clock_.Set(testing_support::LocalAt(2016, 3, 16, 0, 30));  // the program runs on into Wednesday
    EXPECT_EQ(m.GetDateKey(7), "2016.03.15");
    EXPECT_EQ(m.WeekdayOfDay(7), 2);
    EXPECT_EQ(m.WeekdayOfDay(12), 0);  // 2016.03.20, a Sunday
    EXPECT_EQ(m.DefaultOpenTime(12), 420);
    EXPECT_EQ(m.DefaultCloseTime(10), 60);  // 2016.03.18, a Friday
    EXPECT_EQ(m.DefaultOpenTime(10), 360);

    m.StoreHours[0].OpenTime = 480;
    m.StoreHours[0].CloseTime = 1320;
    m.SetCount(12, 0);
    m.SetCount(13, 9);
    m.ApplyStoreHoursToComingDays();
    EXPECT_EQ(m.GetStartMinutes(12, 0), 480);
    EXPECT_EQ(m.GetEndMinutes(12, 1), 1320);  // count 0: the second row of the default day
    EXPECT_EQ(m.GetEndMinutes(12, 0), 0);
    EXPECT_EQ(m.GetEndLabel(12, 1), "");
    EXPECT_EQ(m.GetEndMinutes(13, 5), 1440);  // a count above six ends in the last row held
    EXPECT_EQ(m.GetStartMinutes(7, 0), 0);    // today is left alone
}

TEST_F(LaborCfgTest, StoreHoursAndNamesWriters)
{
    MgrScheduleModel& m = Model();
    EXPECT_TRUE(m.SaveStoreHours());  // no file: nothing happens
    EXPECT_TRUE(m.SaveManagerNames());
    EXPECT_FALSE(std::filesystem::exists(LaborPath()));

    ASSERT_TRUE(m.LoadLaborCfg());
    m.SetManagerName(0, "Anna");
    m.SetManagerName(1, "Bert");
    ASSERT_TRUE(m.SaveManagerNames());
    m.SetManagerName(1, "");
    ASSERT_TRUE(m.SaveLaborCfg());
    const IniFile ini(LaborPath());
    EXPECT_EQ(ini.ReadString("Manager Names", "Name2"), "Bert");
    ASSERT_TRUE(m.SaveManagerNames());
    EXPECT_FALSE(ini.KeyExists("Manager Names", "Name2"));
    EXPECT_EQ(ini.ReadString("Manager Names", "Name1"), "Anna");

    m.StoreHours[3].DPChangeTime = 660;
    m.StoreHours[3].DPChangeChecked = 1;
    ASSERT_TRUE(m.SaveStoreHours());
    EXPECT_EQ(ini.ReadInt("DPChangeTime", "Wednesday", 0), 660);
    EXPECT_EQ(ini.ReadInt("DPChangeChecked", "wednesday", 0), 1);
    EXPECT_TRUE(m.IsDayPartChangeOn(3));
    EXPECT_EQ(m.DayPartChangeMinutes(3), 660);
}

TEST_F(LaborCfgTest, FailedWriteIsReportedAndLeavesTheFile)
{
    MgrScheduleModel& m = Model();
    ASSERT_TRUE(m.LoadLaborCfg());
    const std::string before = ReadAll(LaborPath());
    ASSERT_EQ(::chmod(LaborPath().c_str(), 0444), 0);  // read-only, as Windows refuses it
    m.SetForecastName(7, "Changed");
    EXPECT_FALSE(m.SaveLaborCfg());
    EXPECT_FALSE(m.SaveStoreHours());
    EXPECT_FALSE(m.SaveManagerNames());
    EXPECT_EQ(ReadAll(LaborPath()), before);
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename(), "LaborCfg.txt");  // no temporary file left behind
    ::chmod(LaborPath().c_str(), 0644);
}

TEST_F(LaborCfgTest, FileNameMatchesWithoutRegardToCase)
{
    WriteAll(dir_ / "laborcfg.TXT", "[Manager Names]\r\nName1=Anna\r\n");
    MgrScheduleModel& m = Model();
    ASSERT_TRUE(m.LoadLaborCfg());
    EXPECT_EQ(m.GetManagerName(0), "Anna");
    ASSERT_TRUE(m.SaveLaborCfg());
    EXPECT_FALSE(std::filesystem::exists(LaborPath()));
    EXPECT_NE(ReadAll(dir_ / "laborcfg.TXT").find("[2016.03.15]"), std::string::npos);
}

}  // namespace
}  // namespace pallix
