/*
 * Checks the day-part sales totals, the patties per sales unit and the peak pans against numbers
 * worked out by hand. Half-hour levels and a change-over time go into the shared forecast model;
 * DayPartSalesCalc totals them on both sides of the change-over slot, and ProductMixCalc turns
 * patties and totals into a rate and the busiest sales into pans. The calculators keep state
 * between calls, so order matters: totals come before rates, and a peak search leaves behind the
 * peak slot that a later pan calculation reads.
 */
#include "PlanningTestSupport.h"

#include "core/LangTrans.h"
#include "planning/PlanningLink.h"

#include <vector>

namespace pallix {
namespace {

using testing_support::PlanningTest;

// A day with known sums: 1290 in slots 0 to 10 and 2020 in slots 11 to 18. The labels begin at
// 05:00, so the change-over at 10:30 is slot (10.5 - 5) * 2 = 11.
class SalesTest : public PlanningTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because it resets the model and the calculators that
        // are filled below.
        PlanningTest::SetUp();
        ForecastModel& f = Forecast();
        f.SetHalfHourCount(48);
        f.FillHalfHourLabels(true);
        f.SetChangeOverTime(u"10:30 AM");
        const int levels[] = {20, 30, 60, 90, 140, 180, 210, 190, 150, 120, 100,  // slots 0..10
                              110, 160, 250, 380, 420, 330, 220, 150};            // slots 11..18
        for (int i = 0; i < 48; ++i)
            f.SetHalfHourSales(static_cast<std::int16_t>(i),
                               static_cast<std::int16_t>(i < 19 ? levels[i] : 0));
        DayPartSales().SetUndefinedChangeOverNotice([this] { ++notices_; });
    }
    int notices_ = 0;
};

TEST_F(SalesTest, WorkedExampleOfPeakPans)
{
    DayPartSalesCalc& totals = DayPartSales();
    EXPECT_EQ(totals.GetChangeOverSlot(), 11);
    ASSERT_TRUE(totals.CalcDayPartSales());
    EXPECT_EQ(totals.GetSalesDayPart1(), 1290);
    EXPECT_EQ(totals.GetSalesDayPart2(), 2020);
    EXPECT_EQ(totals.GetSalesTotal(), 3310);

    ForecastModel& f = Forecast();
    f.SetTotalPattiesDayPart1(0, 258);
    f.SetTotalPattiesDayPart1(1, 2000);
    f.SetTotalPattiesDayPart2(0, 404);
    ProductMixCalc& calc = ProductMixCalcs();
    // The rate is patties * unit / sales, with unit 300 on day part 1: 2000 * 300 / 1290 = 465.1.
    // The cap of 255 comes when UpdatePattiesPerDollar stores the rate.
    EXPECT_EQ(calc.CalcPattiesPerDollar(0, 1), 465);  // not capped here
    calc.UpdatePattiesPerDollar(Msg(0));
    calc.UpdatePattiesPerDollar(Msg(1));
    EXPECT_EQ(f.GetPattiesPerDollarDayPart1(0), 60);
    EXPECT_EQ(f.GetPattiesPerDollarDayPart1(1), 255);
    EXPECT_EQ(f.GetPattiesPerDollarDayPart2(0), 100);

    EXPECT_EQ(calc.FindPeakHalfHour(0), 210);
    EXPECT_EQ(calc.GetPeakSlotDayPart1(), 6);
    EXPECT_EQ(calc.GetPeakSalesDayPart2(), 420);
    EXPECT_EQ(calc.GetPeakSlotDayPart2(), 15);
    EXPECT_EQ(ProductMixCalc::DayPart1LastSlot(), 10);

    // Up to a hold of 90 the peak half hour is doubled to an hour and scaled by hold / 60: 210 * 2
    // / 300 * 60 * (20 / 60) / 10 = 2.8, rounded to 3.
    EXPECT_EQ(calc.CalcPeakPans(0, 20, 60, 10, 210), 3);
    // Above 90 a window of hold / 30 slots is summed: 180 + 210 + 190 + 150 = 730, and 730 * 60 /
    // 300 / 10 = 14.6 gives 15. The search also moves the stored peak slot from 6 to 8, the end of
    // that window.
    EXPECT_EQ(calc.CalcPeakPans(0, 120, 60, 10, 210), 15);
    EXPECT_EQ(calc.GetWindowSalesDayPart1(), 730);
    EXPECT_EQ(calc.GetPeakSlotDayPart1(), 8);
    EXPECT_EQ(calc.CalcPeakPans(1, 60, 100, 20, 420), 8);
    // Day part 2 has unit 500 and its best window in slots 13 to 16: 1380 * 100 / 500 / 20 = 13.8,
    // rounded to 14.
    EXPECT_EQ(calc.CalcPeakPans(1, 120, 100, 20, 420), 14);
    EXPECT_EQ(calc.GetWindowSalesDayPart2(), 1380);
    EXPECT_EQ(calc.GetPeakSlotDayPart2(), 16);
}

TEST_F(SalesTest, PeakPansEdges)
{
    ProductMixCalc& calc = ProductMixCalcs();
    calc.FindPeakHalfHour(0);
    // MAX/PAN is the divisor of the formula, so 0 is answered with 0 pans, while a peak of 0 still
    // gives the minimum of 2.
    EXPECT_EQ(calc.CalcPeakPans(0, 20, 60, 0, 210), 0);  // no MAX/PAN
    EXPECT_EQ(calc.CalcPeakPans(0, 20, 60, 10, 0), 2);   // minimum
    // Window length from the hold time: 91 and 119 both give three slots.
    calc.FindPeakWindow(91, 10, 0);
    const auto w91 = calc.GetWindowSalesDayPart1();
    calc.FindPeakWindow(119, 10, 0);
    EXPECT_EQ(calc.GetWindowSalesDayPart1(), w91);
    EXPECT_EQ(w91, 210 + 190 + 180);
    // A window as long as the slots in use tries nothing.
    EXPECT_EQ(calc.FindPeakWindow(48 * 30, 10, 1), 0);
    EXPECT_EQ(calc.CalcPeakPans(1, 48 * 30, 100, 1, 420), 2);

    // Hold 31..90 on day part 1: a peak in the last half hour of day part 1
    // is held 30 minutes, one in the half hour before it 60.
    Forecast().SetHalfHourSales(10, 500);
    // Changed levels reach the stored peak slot through a new search, so one is made after each
    // change and before the pans are calculated.
    EXPECT_EQ(calc.FindPeakHalfHour(0), 500);
    EXPECT_EQ(calc.GetPeakSlotDayPart1(), 10);
    // x = 500 * 2 / 300 * 60 * (30/60) / 10 = 10
    EXPECT_EQ(calc.CalcPeakPans(0, 90, 60, 10, 500), 10);
    Forecast().SetHalfHourSales(10, 100);
    Forecast().SetHalfHourSales(9, 500);
    calc.FindPeakHalfHour(0);
    EXPECT_EQ(calc.CalcPeakPans(0, 90, 60, 10, 500), 20);  // held 60
    Forecast().SetHalfHourSales(9, 120);
    calc.FindPeakHalfHour(0);
    EXPECT_EQ(calc.CalcPeakPans(0, 90, 60, 10, 210), 13);  // 210*2/300*60*1.5/10 = 12.6
}

TEST_F(SalesTest, EqualPeaksKeepTheEarlierSlotAndRupiahDividesPeaks)
{
    // Slot 8 now equals slot 6. The search may replace its peak on a larger value but not on an
    // equal one, or slot 8 would win.
    Forecast().SetHalfHourSales(8, 210);
    ProductMixCalc& calc = ProductMixCalcs();
    EXPECT_EQ(calc.FindPeakHalfHour(0), 210);
    EXPECT_EQ(calc.GetPeakSlotDayPart1(), 6);
    ApplyCurrency(4);
    EXPECT_EQ(calc.FindPeakHalfHour(1), 42);
    EXPECT_EQ(calc.GetPeakSlotDayPart2(), 15);
    // The window sums stay undivided.
    EXPECT_EQ(calc.FindPeakWindow(120, 10, 1), 1380);
}

TEST_F(SalesTest, AfternoonChangeOverMatchesItsLabel)
{
    MainWindowSettings().SetTimeFormat(true);
    // The labels run from 05:00 past midnight, so 02:00 AM would be slot 42 and would leave day
    // part 2 without sales.
    Forecast().SetChangeOverTime(u"02:00pm");
    ProductMixCalc& calc = ProductMixCalcs();
    calc.FindPeakHalfHour(0);
    // Day part 2 begins at the 02:00 PM label (slot 18), not at 02:00 AM.
    EXPECT_EQ(calc.GetPeakSalesDayPart1(), 420);
    EXPECT_EQ(calc.GetPeakSlotDayPart1(), 15);
    EXPECT_EQ(calc.GetPeakSalesDayPart2(), 150);
    EXPECT_EQ(calc.GetPeakSlotDayPart2(), 18);
    EXPECT_EQ(DayPartSales().GetChangeOverSlot(), 18);
}

// One call of PattiesPerSalesUnit. The sales are first divided by the divisor: 12900 / 10 = 1290,
// then 258 * 30 / 1290 = 6.
struct PpdCase {
    std::int32_t sales;
    int divisor;
    std::uint16_t unit;
    std::uint16_t patties;
    std::uint16_t expected;
};

TEST(PattiesPerSalesUnit, SinglePrecisionRounding)
{
    const PpdCase cases[] = {
        {1290, 1, 300, 258, 60},   {2020, 1, 500, 404, 100}, {1290, 1, 300, 2000, 465},
        {0, 1, 300, 258, 0},       {1000, 1, 300, 1, 0},      // 0.3
        {200, 1, 511, 100, 256},   // 255.5 -> 256 (capped on store)
        {1000, 1, 300, 851, 255},  // 255.3
        {12900, 10, 30, 258, 6},   // currency 14: one tenth
        {5, 10, 300, 1, 0},        // less than one level
        {-100, 1, 300, 100, 0},    // negative sales read unsigned
    };
    for (const PpdCase& c : cases)
        EXPECT_EQ(ProductMixCalc::PattiesPerSalesUnit(c.sales, c.divisor, c.unit, c.patties), c.expected)
            << c.sales << " " << c.patties;
}

TEST_F(SalesTest, HoldTimeChoosesTheFormula)
{
    ProductMixCalc& calc = ProductMixCalcs();
    ASSERT_EQ(calc.FindPeakHalfHour(0), 210);  // slot 6, far from the change-over
    struct HoldCase {
        int hold;
        std::uint16_t pans;
    };
    const HoldCase cases[] = {
        {30, 14},  // 210 * 2 / 300 * 100 * 0.5 / 5
        {31, 14},  // 14.47
        {90, 42},
        {91, 39},  // window of 3: 180 + 210 + 190 = 580, 580 * 100 / 300 / 5 = 38.7
        {119, 39},
    };
    for (const HoldCase& c : cases) {
        // The holds of 91 and 119 move the stored peak slot to the end of their window, and the
        // formula for 31 to 90 reads that slot, so the search is repeated for each case.
        calc.FindPeakHalfHour(0);
        EXPECT_EQ(calc.CalcPeakPans(0, c.hold, 100, 5, 210), c.pans) << c.hold;
    }
    // A peak in the last half hour of day part 1 is held 30 minutes from
    // hold 31 on, not before.
    Forecast().SetHalfHourSales(10, 300);
    ASSERT_EQ(calc.FindPeakHalfHour(0), 300);
    EXPECT_EQ(calc.CalcPeakPans(0, 20, 100, 5, 300), 13);  // 13.33
    EXPECT_EQ(calc.CalcPeakPans(0, 31, 100, 5, 300), 20);  // held 30
    EXPECT_EQ(calc.CalcPeakPans(1, 31, 100, 5, 300), 12);  // day part 2: 12.4, no change
}

TEST_F(SalesTest, CurrencyUnitsAndAllZeroLevels)
{
    ApplyCurrency(14);  // units 30 and 50
    // The totals carry the currency's divisor, so they are calculated after the currency is set
    // and again after the levels change.
    ASSERT_TRUE(DayPartSales().CalcDayPartSales());
    ForecastModel& f = Forecast();
    f.SetTotalPattiesDayPart1(0, 258);
    f.SetTotalPattiesDayPart2(0, 404);
    ProductMixCalc& calc = ProductMixCalcs();
    EXPECT_EQ(calc.CalcPattiesPerDollar(Msg(0), 0), 6);
    EXPECT_EQ(calc.CalcPattiesPerDollar(Msg(1), 0), 10);

    ApplyCurrency(0);
    for (int i = 0; i < 48; ++i)
        f.SetHalfHourSales(static_cast<std::int16_t>(i), 0);
    ASSERT_TRUE(DayPartSales().CalcDayPartSales());
    EXPECT_EQ(calc.CalcPattiesPerDollar(Msg(0), 0), 0);  // no sales: 0, no message
    EXPECT_EQ(calc.FindPeakHalfHour(0), 0);
    for (int hold : {20, 60, 120})
        for (int flag : {0, 1})
            EXPECT_EQ(calc.CalcPeakPans(flag, hold, 60, 10, 0), 2) << hold << " " << flag;
}

TEST_F(SalesTest, CrossOverProductTakesDayPart2Values)
{
    ASSERT_TRUE(DayPartSales().CalcDayPartSales());
    ForecastModel& f = Forecast();
    // The mark makes the day-part-1 update use the patties, sales and unit of day part 2: 404 *
    // 500 / 2020 = 100, where its own 258 patties would give 60.
    f.SetCrossOverDayPart1(3, u"X");
    f.SetTotalPattiesDayPart1(3, 258);
    f.SetTotalPattiesDayPart2(3, 404);
    ProductMixCalcs().UpdatePattiesPerDollar(0);
    EXPECT_EQ(f.GetPattiesPerDollarDayPart1(3), 100);
    EXPECT_EQ(f.GetPattiesPerDollarDayPart2(3), 100);
    ProductMixCalcs().UpdatePattiesPerDollar(Msg(2));  // any other caption: nothing
    ProductMixCalcs().UpdatePattiesPerDollar(1);
    EXPECT_EQ(f.GetPattiesPerDollarDayPart2(3), 100);
}

TEST_F(SalesTest, DayPartSalesWithDivisorCountAndUndefinedChangeOver)
{
    DayPartSalesCalc& totals = DayPartSales();
    const std::int16_t levels[] = {12, 0, 8};
    // Change-over 05:30 is slot 1: 12 before it, 8 after it.
    ASSERT_TRUE(totals.CalcDayPartSales(u"05:30", levels, 3, 10));
    EXPECT_EQ(totals.GetSalesDayPart1(), 120);
    EXPECT_EQ(totals.GetSalesDayPart2(), 80);
    EXPECT_EQ(totals.GetSalesTotal(), 200);

    ApplyCurrency(6);  // divisor 10
    // Slots 0 to 39 are in use: the 5 in slot 39 makes (2020 + 5) * 10 = 20250, and the 1000 in
    // slot 40 is left out.
    Forecast().SetHalfHourCount(40);
    Forecast().SetHalfHourSales(39, 5);
    Forecast().SetHalfHourSales(40, 1000);  // not in use
    ASSERT_TRUE(totals.CalcDayPartSales());
    EXPECT_EQ(totals.GetSalesDayPart1(), 12900);
    EXPECT_EQ(totals.GetSalesDayPart2(), 20250);

    Forecast().SetChangeOverTime(u"1030");
    EXPECT_FALSE(totals.CalcDayPartSales());
    EXPECT_EQ(notices_, 1);
    EXPECT_EQ(totals.GetSalesDayPart1(), 12900);  // the old totals stay

    // 04:00 is slot 46, beyond the 40 slots in use, so nothing is left for day part 2.
    Forecast().SetChangeOverTime(u"04:00");  // before 05:00: day part 1 runs to slot 45
    ASSERT_TRUE(totals.CalcDayPartSales());
    EXPECT_EQ(totals.GetSalesDayPart2(), 0);
}

TEST_F(SalesTest, ScheduleChangeOverDecidesTheSlot)
{
    InstallPlanningServices();
    const int weekday = LocalNow().dayOfWeek;
    // The change time counts minutes from midnight, 840 / 60 = 14:00. It replaces the model's
    // 10:30 AM as long as the checked flag is 1.
    Schedule().StoreHours[static_cast<std::size_t>(weekday)].DPChangeTime = 840;
    Schedule().StoreHours[static_cast<std::size_t>(weekday)].DPChangeChecked = 1;
    EXPECT_EQ(Forecast().GetChangeOverTime(), u"02:00pm");
    EXPECT_EQ(DayPartSales().GetChangeOverSlot(), 18);
    Planning().CalcDayPartSales();
    EXPECT_EQ(DayPartSales().GetSalesDayPart1(), 1290 + 110 + 160 + 250 + 380 + 420 + 330 + 220);
    Schedule().StoreHours[static_cast<std::size_t>(weekday)].DPChangeChecked = 0;
    EXPECT_EQ(DayPartSales().GetChangeOverSlot(), 11);
    // The services are global and outlast this test, so they are taken out again.
    SetPlanningServices(nullptr);
}

}  // namespace
}  // namespace pallix

