/*
 * Pins the shared text tables and constants at chosen positions, since other code can reach them
 * by index and a shifted or trimmed entry would still compile. The last test turns to the
 * main-window settings and checks their starting values, limits and reset.
 */
#include "core/SharedConsts.h"

#include "PCPallixTreeTestSupport.h"

namespace pallix::test {
namespace {

TEST(SharedConsts, HalfHourLabelsStartAtMidnight) {
    // Two times of 8 characters and " to " make 20. The index is twice the hour, plus one for the
    // half hour: 11:30 PM is 2 * 23 + 1 = 47.
    for (auto label : HalfHourLabels12) EXPECT_EQ(label.size(), 20u) << label;
    EXPECT_EQ(HalfHourLabels12[0], "12:00 AM to 12:30 AM");
    EXPECT_EQ(HalfHourLabels12[2], "01:00 AM to 01:30 AM");
    EXPECT_EQ(HalfHourLabels12[10], "05:00 AM to 05:30 AM");
    EXPECT_EQ(HalfHourLabels12[23], "11:30 AM to 12:00 PM");
    EXPECT_EQ(HalfHourLabels12[24], "12:00 PM to 12:30 PM");
    EXPECT_EQ(HalfHourLabels12[47], "11:30 PM to 12:00 AM");
}

TEST(SharedConsts, OpenCloseTimesStartAtFive) {
    // Entry i lies i half hours after 5:00, so 38 is 19 hours later, at midnight, and 47 is 4:30.
    // Entry 48 is a word, not a time.
    EXPECT_EQ(OpenCloseTimes24[0], u"5:00");
    EXPECT_EQ(OpenCloseTimes24[38], u"0:00");
    EXPECT_EQ(OpenCloseTimes24[47], u"4:30");
    EXPECT_EQ(OpenCloseTimes24[48], u"Close");
    EXPECT_EQ(OpenCloseTimes12[0], u"5:00am");
    EXPECT_EQ(OpenCloseTimes12[14], u"12:00pm");
    EXPECT_EQ(OpenCloseTimes12[15], u"12:30pm");
    EXPECT_EQ(OpenCloseTimes12[16], u"1:00pm");
    EXPECT_EQ(OpenCloseTimes12[38], u"12:00am");
    EXPECT_EQ(OpenCloseTimes12[48], u"Close");
}

TEST(SharedConsts, TextsKeepTheirBlanks) {
    EXPECT_EQ(VersionText, "6.01.70 ");
    EXPECT_EQ(EmptyNameText, u"      ");
    EXPECT_EQ(DefaultPosFolder, "C:\\out");
    EXPECT_EQ(PathSeparator, u"\\");
    EXPECT_EQ(DayAbbrevUpper[6], "SAT");
    EXPECT_EQ(DayAbbrev[0], u"Sun");
    EXPECT_EQ(WarmerTypeNames[3], u"PC Dual Temp");
    EXPECT_EQ(NightManagerDefault[0], u"Night Manager");
}

// Adds nothing to the fixture; it gives these tests their own suite name.
class MainSettingsTest : public PCPallixTreeTest {};

TEST_F(MainSettingsTest, FreshMainWindowAndItsAccessors) {
    MainSettings& main = MainWindowSettings();
    EXPECT_EQ(main.GetCurrentDayPart(), u"");
    EXPECT_EQ(main.GetDateFormat(), "");
    EXPECT_EQ(main.GetComPortA(), 1);  // stored 0 is raised and kept
    main.SetComPortC(-5);
    EXPECT_EQ(main.GetComPortC(), 1);
    main.SetComPortB(12);
    EXPECT_EQ(main.GetComPortB(), 12);

    EXPECT_TRUE(main.SetDateFormat("yyyy-mm-dd"));
    EXPECT_TRUE(main.SetDateFormat("123456789012345"));
    // Fifteen characters are the longest format taken. A refused one returns false and leaves the
    // previous format in place.
    EXPECT_FALSE(main.SetDateFormat("1234567890123456"));
    EXPECT_EQ(main.GetDateFormat(), "123456789012345");

    main.SetCopiedWarmerSlot(7, 3);
    main.SetCopiedWarmerSlot(8, 5);
    EXPECT_EQ(main.GetCopiedWarmerSlot(7), 3);
    // The 5 set for 8 does not come back; the answer is 24, the same as for 65535, which was never
    // set.
    EXPECT_EQ(main.GetCopiedWarmerSlot(8), 24);
    EXPECT_EQ(main.GetCopiedWarmerSlot(65535), 24);

    main.SetCurrentDayPart(u"Day Part 2");
    ResetMainWindowSettingsForTesting();
    EXPECT_EQ(MainWindowSettings().GetCurrentDayPart(), u"");
}

}  // namespace
}  // namespace pallix::test
