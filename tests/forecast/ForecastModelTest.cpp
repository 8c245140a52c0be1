/*
 * Checks the forecast model in memory: its limits, time texts, shared product list and clearing
 * rules, without reading or writing data files itself. The tests set values through the model's
 * setters and read them back through its getters, so they show where a value is corrected or
 * computed on the way. The change over time also depends on the main window's time format and on
 * the planning services, which its test replaces with a stub.
 */
#include "ModelFixture.h"

#include "platform/Clock.h"

namespace pallix {
namespace {

using testing_support::ForecastTest;
using ModelTest = ForecastTest;

// Products are numbered 0 to 23 and 24 stands for an empty slot. Any other number, negative ones
// included, is stored as 24, so a reader of the slots needs to handle just these 25 values.
TEST_F(ModelTest, PhuSlotsHoldOnlyProductIndexesOrEmpty)
{
    struct Case { int stored; int expected; };
    for (const Case c : {Case{0, 0}, Case{23, 23}, Case{24, 24}, Case{25, 24}, Case{30, 24}, Case{-1, 24}, Case{-2, 24}}) {
        Forecast().SetPhuSlotDayPart2(5, c.stored);
        EXPECT_EQ(Forecast().GetPhuSlotDayPart2(5), c.expected) << c.stored;
    }
    Forecast().ClearPhuSlots();
    // Each day part has 72 slots, and clearing must set them to 24, since 0 would mean the first
    // product.
    for (int s = 0; s < 72; ++s)
        EXPECT_EQ(Forecast().GetPhuSlotDayPart3(static_cast<std::int16_t>(s)), 24);
}

TEST_F(ModelTest, HalfHourLabelsFollowTheTimeFormat)
{
    // Label i starts 30 * i minutes after 05:00. Label 37 starts at 300 + 1110 = 1410 minutes,
    // 23:30, and ends at midnight; label 38 is where the day wraps, and 47 brings it back to
    // 05:00.
    Forecast().FillHalfHourLabels(true);
    EXPECT_EQ(Forecast().GetHalfHourLabel(0), u"05:00 AM to 05:30 AM");
    EXPECT_EQ(Forecast().GetHalfHourLabel(13), u"11:30 AM to 12:00 PM");
    EXPECT_EQ(Forecast().GetHalfHourLabel(14), u"12:00 PM to 12:30 PM");
    EXPECT_EQ(Forecast().GetHalfHourLabel(37), u"11:30 PM to 12:00 AM");
    EXPECT_EQ(Forecast().GetHalfHourLabel(38), u"12:00 AM to 12:30 AM");
    EXPECT_EQ(Forecast().GetHalfHourLabel(47), u"04:30 AM to 05:00 AM");
    Forecast().FillHalfHourLabels(false);
    EXPECT_EQ(Forecast().GetHalfHourLabel(0), u"05:00 to 05:30");
    EXPECT_EQ(Forecast().GetHalfHourLabel(37), u"23:30 to 00:00");
    EXPECT_EQ(Forecast().GetHalfHourLabel(38), u"00:00 to 00:30");
    EXPECT_EQ(Forecast().GetHalfHourLabel(47), u"04:30 to 05:00");
}

TEST_F(ModelTest, MinutesToTextIsAlwaysTwelveHour)
{
    struct Case { int minutes; const char16_t* text; };
    // Values from 1440 on belong to the next day and wrap: 1470 - 1440 = 30 gives 12:30 AM. Hour 0
    // and hour 12 are both written as 12.
    for (const Case c : {Case{0, u"12:00 AM"}, Case{59, u"12:59 AM"}, Case{630, u"10:30 AM"}, Case{720, u"12:00 PM"},
                         Case{750, u"12:30 PM"}, Case{760, u"12:40 PM"}, Case{780, u"01:00 PM"},
                         Case{1440, u"12:00 AM"}, Case{1470, u"12:30 AM"}, Case{1500, u"01:00 AM"}})
        EXPECT_EQ(ForecastModel::MinutesToText(static_cast<std::int16_t>(c.minutes)), c.text) << c.minutes;
}

// Stands in for the planning schedule with a fixed change at 630 minutes, 10:30. The switch can be
// turned while the model already holds a pointer to it.
class Schedule : public PlanningServices {
public:
    bool on = false;
    bool IsDayPartChangeOn(int) const override { return on; }
    int DayPartChangeMinutes(int) const override { return 630; }
};

TEST_F(ModelTest, ChangeOverTimeComesFromTheScheduleWhenSwitchedOn)
{
    Forecast().SetDefaultChangeOverTime();
    EXPECT_EQ(Forecast().GetChangeOverTime(), u"10:30 AM");
    MainWindowSettings().SetTimeFormat(false);
    Forecast().SetDefaultChangeOverTime();
    EXPECT_EQ(Forecast().GetChangeOverTime(), u"10:30");

    Schedule schedule;
    SetPlanningServices(&schedule);
    // An empty text makes it plain whether the getter returns what is stored or asks the schedule.
    Forecast().SetChangeOverTime(u"");
    EXPECT_EQ(Forecast().GetChangeOverTime(), u"");  // switched off: stored text, even empty
    schedule.on = true;
    EXPECT_EQ(Forecast().GetChangeOverTime(), u"10:30");
    MainWindowSettings().SetTimeFormat(true);
    // The schedule's time is written "10:30am", unlike the default "10:30 AM", so the two forms
    // must not be compared as text.
    EXPECT_EQ(Forecast().GetChangeOverTime(), u"10:30am");
    // The schedule's time is computed at each call and never replaces the stored text.
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"");
}

TEST_F(ModelTest, DayPartTwoAndThreeShareOneListButNotThePansProgrammed)
{
    Forecast().SetPallixNameDayPart2(3, u"CHICK");
    // Both numbers are written before either is read, so a shared field would show up as 2 in day
    // part 2.
    Forecast().SetPansProgrammedDayPart2(3, 4);
    Forecast().SetPansProgrammedDayPart3(3, 2);
    Forecast().SetWarmerTypeDayPart1(1, "PC Dual Temp");
    EXPECT_EQ(Forecast().ProductDayPart2(3).PallixName, u"CHICK");
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart2(3), 4);
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart3(3), 2);
    EXPECT_EQ(Forecast().GetWarmerTypeDayPart1(1), "PC Dual Temp");
}

TEST_F(ModelTest, IndexesOutsideTheirRangesNeverTouchStorage)
{
    // Indexes 24, 48 and 72 are the first beyond their lists. A write there is dropped, and a read
    // gives the neutral value of its kind: empty text, 0, or 24 for a slot.
    Forecast().SetPosNameDayPart1(24, u"X");
    Forecast().SetHalfHourSales(48, 7);
    Forecast().SetIgnoreName(1000, u"Y");
    Forecast().SetPhuSlotDayPart1(72, 3);
    EXPECT_EQ(Forecast().GetPosNameDayPart1(24), u"");
    EXPECT_EQ(Forecast().GetHalfHourSales(48), 0);
    EXPECT_EQ(Forecast().GetIgnoreName(-1), u"");
    EXPECT_EQ(Forecast().GetPhuSlotDayPart1(72), 24);
    // A count above the limit is lowered to 999, not refused.
    Forecast().SetIgnoreCount(5000);
    EXPECT_EQ(Forecast().GetIgnoreCount(), 999);
}

TEST_F(ModelTest, UnnamedProductsLoseTheirSettingsButKeepNamesAndMarks)
{
    ProductSlot p;
    p.PosName = u"Fries";
    p.CrossOver = u"X";
    p.TotalPatties = 9;
    p.Temperature = 150;
    p.PansProgrammedDayPart3 = 3;
    p.WarmerType = u"Merco";
    Forecast().SetProductDayPart2(0, p);
    // Slot 0 already has its own copy with no Pallix name, so this change affects slot 1 alone.
    p.PallixName = u"      ";
    Forecast().SetProductDayPart2(1, p);
    Forecast().ClearUnnamedProducts();
    const ProductSlot& cleared = Forecast().ProductDayPart2(0);
    EXPECT_EQ(cleared.PosName, u"Fries");
    EXPECT_EQ(cleared.CrossOver, u"X");
    EXPECT_EQ(cleared.TotalPatties, 0);
    EXPECT_EQ(cleared.Temperature, 0);
    EXPECT_EQ(cleared.PansProgrammedDayPart3, 0);
    // The warmer type goes back to its default name and not to an empty text.
    EXPECT_EQ(cleared.WarmerType, u"Duke/PC PHU");
    EXPECT_EQ(Forecast().ProductDayPart2(1).TotalPatties, 9);  // six blanks are a name
}

}  // namespace
}  // namespace pallix
