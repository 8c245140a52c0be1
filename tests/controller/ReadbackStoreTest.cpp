// Storing a read-back into the forecast model.
#include "PlanTestSupport.h"

#include "controller/PlanReadBack.h"
#include "controller/TSerialComm.h"

namespace pallix::plantest {
namespace {

// Checks how values read from a controller become forecast values, with no controller attached.
// The tests either fill the forecast and ask TotalPattiesFromRatio for a total, or write raw
// values into the tables of a PlanReadBack and call StoreReadBack with a firmware version. Results
// are then read from the shared Forecast() model. Half-hour sales, their count and the change-over
// are set before CalcDayPartSales, because the totals rest on the split it makes.
class ReadBackStore : public PlanTest {};

TEST(ReplyFields, FieldsTooLongForAnIntStopAtItsLimit)
{
    // Leading zeros do not matter, and an empty field still takes its place as 0, so later fields
    // keep their positions.
    EXPECT_EQ(DecimalFields("12,0034,,9"), (std::vector<int>{12, 34, 0, 9}));
    // The limit applies field by field: 2147483648, one too many, becomes 2147483647, and the 1
    // after it is still read.
    EXPECT_EQ(DecimalFields("9999999999,2147483647,2147483648,1"),
              (std::vector<int>{2147483647, 2147483647, 2147483647, 1}));
    EXPECT_EQ(DecimalFields("99999999999999999999999999"), std::vector<int>{2147483647});
}

TEST_F(ReadBackStore, TotalPattiesAreTheInverseOfTheRatio)
{
    ApplyCurrency(3);  // sales divisor 100
    ForecastModel& m = Forecast();
    for (int16_t s = 0; s < 48; ++s)
        m.SetHalfHourSales(s, 20);  // levels, i.e. 2000 in currency units
    m.SetHalfHourCount(48);
    m.SetChangeOverTime(u"10:30 AM");
    ASSERT_TRUE(DayPartSales().CalcDayPartSales());
    m.SetTotalPattiesDayPart1(0, 120);
    m.SetTotalPattiesDayPart2(0, 240);
    // The ratio is a whole number, so turning it back into a total can miss 120 or 240 by a few
    // patties.
    const uint16_t ratio1 = ProductMixCalcs().CalcPattiesPerDollar(0, 0);
    const uint16_t ratio2 = ProductMixCalcs().CalcPattiesPerDollar(1, 0);
    m.SetPattiesPerDollarDayPart1(0, static_cast<int16_t>(ratio1));
    m.SetPattiesPerDollarDayPart2(0, static_cast<int16_t>(ratio2));
    EXPECT_NEAR(TotalPattiesFromRatio(m, Msg(0), 0), 120, 3);
    EXPECT_NEAR(TotalPattiesFromRatio(m, Msg(1), 0), 240, 3);
    EXPECT_EQ(TotalPattiesFromRatio(m, u"Day Part 9", 0), 0);
}

TEST_F(ReadBackStore, TotalPattiesBeyondSixteenBitsStayAtTheTop)
{
    ApplyCurrency(0);
    ForecastModel& m = Forecast();
    for (int16_t s = 0; s < 48; ++s)
        m.SetHalfHourSales(s, 30000);
    m.SetHalfHourCount(48);
    m.SetChangeOverTime(u"12:00 AM");  // day part 2 holds the whole day
    ASSERT_TRUE(DayPartSales().CalcDayPartSales());
    const long long sales = DayPartSales().GetSalesDayPart2();
    const long long unit = MainWindowSettings().GetSalesUnitDayPart2();
    ASSERT_GT(unit, 0);
    for (int16_t ratio : {0, 1, 20, 255}) {
        m.SetPattiesPerDollarDayPart2(0, ratio);
        // Rounds to the nearest patty in whole numbers: 2.5 patties are 2500 thousandths, plus 500
        // makes 3000, hence 3.
        const long long exact = (sales * ratio * 1000 / unit + 500) / 1000;
        EXPECT_EQ(TotalPattiesFromRatio(m, Msg(1), 0), std::min<long long>(exact, 65535)) << ratio;
    }
    // Without this the loop might never reach the upper limit, even at ratio 255.
    ASSERT_GT((sales * 255 * 1000 / unit + 500) / 1000, 65535);
}

TEST_F(ReadBackStore, OlderFirmwareCopiesDayPartTwoPhuIntoThree)
{
    TSerialComm comm;
    RecordingPage page;
    PlanReadBack readBack(comm, page);
    auto& t = readBack.Tables();
    t.phu[1][2][3] = 7;
    t.phu[2][2][3] = 9;
    t.products[1][4].name = "LUNCH ";
    t.products[1][4].holdTime = 241;
    t.marks[0] = 1 << 4;       // day-part-2 product 4 crosses over
    t.marks[4] = 1;            // Kestrin mark, not stored below 400
    t.changeOverMinutes = 810;
    readBack.StoreReadBack(300);
    ForecastModel& m = Forecast();
    EXPECT_EQ(m.GetPhu(2, 2 * 8 + 3), 7);
    EXPECT_EQ(m.GetPallixNameDayPart1(4), u"LUNCH");
    // The time byte 241 stands for 241 * 30 - 6960 = 270; values up to 240 stand for themselves.
    EXPECT_EQ(m.GetHoldTimeDayPart1(4), 270);
    EXPECT_EQ(m.GetCrossOverDayPart1(4), u"X");
    EXPECT_EQ(m.GetKestrinMarkDayPart2(0), u"");
    EXPECT_EQ(m.StoredChangeOverTime(), u"01:30 PM");
    // The same tables stored as firmware 320: day part 3 now takes its own 9 instead of the 7
    // copied from day part 2.
    readBack.StoreReadBack(320);
    EXPECT_EQ(m.GetPhu(2, 2 * 8 + 3), 9);
    EXPECT_EQ(m.GetPansProgrammedDayPart3(9), 1);
}

TEST_F(ReadBackStore, TotalsAboveTheLimitAreCutWithAMessage)
{
    TSerialComm comm;
    RecordingPage page;
    PlanReadBack readBack(comm, page);
    auto& t = readBack.Tables();
    t.changeOverMinutes = 0;  // day part 2 holds the whole day
    for (auto& part : t.halfHours)
        part.fill(9999);
    t.marks[0] = 1;           // product 0 crosses over
    t.products[1][0].ratio = 255;
    // Product 1 of day part 1 (the cross-over copy), then of day part 2.
    modal_->Expect(ModalKind::AppMessageBox, u"index #1 in day part 1", AppOk);
    modal_->Expect(ModalKind::AppMessageBox, u"index #1 in day part 2", AppOk);
    readBack.StoreReadBack(500);
    EXPECT_EQ(Forecast().GetTotalPattiesDayPart2(0), 24455);
    // Day part 1 has no sales here, so the equal total shows that the copy is worked out from the
    // sales of day part 2.
    EXPECT_EQ(Forecast().GetTotalPattiesDayPart1(0), 24455);
    ASSERT_GE(modal_->Asked().size(), 1u);
    EXPECT_NE(modal_->Asked()[0].text.find(u"#1 in day part 1"), std::u16string::npos);
}

}  // namespace
}  // namespace pallix::plantest
