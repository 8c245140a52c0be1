// The recount of the pans programmed from the PHU slots.
#include "PlanningTestSupport.h"

#include "planning/ProgrammedPans.h"

namespace pallix {
namespace {

using testing_support::PlanningTest;

using ProgrammedPansTest = PlanningTest;

TEST_F(ProgrammedPansTest, EachDayPartCountsItsOwnSlots)
{
    ForecastModel& f = Forecast();
    // All slots are emptied first, because a product left in one would add to the counts expected
    // below.
    for (std::int16_t s = 0; s < ForecastModel::kPhuSlots; ++s) {
        f.SetPhuSlotDayPart1(s, ForecastModel::kEmptyPhu);
        f.SetPhuSlotDayPart2(s, ForecastModel::kEmptyPhu);
        f.SetPhuSlotDayPart3(s, ForecastModel::kEmptyPhu);
    }
    // Counts from an earlier recount that no slot backs any more.
    f.SetPansProgrammedDayPart1(5, 9);
    f.SetPansProgrammedDayPart2(6, 9);
    f.SetPansProgrammedDayPart3(7, 9);
    // Product 3 sits in two slots of day part 1 and one of day part 2, so counts mixed across day
    // parts would show 3 instead of 2 and 1. Product 0 is a real product and must not be taken for
    // an empty slot.
    f.SetPhuSlotDayPart1(0, 3);
    f.SetPhuSlotDayPart1(71, 3);
    f.SetPhuSlotDayPart1(8, 0);
    f.SetPhuSlotDayPart2(1, 3);
    f.SetPhuSlotDayPart3(2, 23);
    f.SetPhuSlotDayPart3(3, 23);
    f.SetPhuSlotDayPart3(4, 23);
    f.SetPhuSlotDayPart2(5, 24);  // empty
    CountProgrammedPans(f);
    EXPECT_EQ(f.GetPansProgrammedDayPart1(3), 2);
    EXPECT_EQ(f.GetPansProgrammedDayPart1(0), 1);
    EXPECT_EQ(f.GetPansProgrammedDayPart2(3), 1);
    EXPECT_EQ(f.GetPansProgrammedDayPart3(3), 0);
    EXPECT_EQ(f.GetPansProgrammedDayPart3(23), 3);
    EXPECT_EQ(f.GetPansProgrammedDayPart2(23), 0);
    // The three counts of 9 must fall to 0: the recount has to clear old numbers as well as add
    // the slots it finds.
    EXPECT_EQ(f.GetPansProgrammedDayPart1(5), 0);
    EXPECT_EQ(f.GetPansProgrammedDayPart2(6), 0);
    EXPECT_EQ(f.GetPansProgrammedDayPart3(7), 0);
}

}  // namespace
}  // namespace pallix
