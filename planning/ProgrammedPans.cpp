/*
 * Recounts the programmed pans of all three day parts from the PHU slots. The counters are cleared
 * first, so running it again gives the same result.
 */
#include "planning/ProgrammedPans.h"

#include "forecast/ForecastModel.h"

namespace pallix {

void CountProgrammedPans(ForecastModel& model)
{
    for (std::int16_t i = 0; i < ForecastModel::kProducts; ++i) {
        model.SetPansProgrammedDayPart1(i, 0);
        model.SetPansProgrammedDayPart2(i, 0);
        model.SetPansProgrammedDayPart3(i, 0);
    }
    for (std::int16_t s = 0; s < ForecastModel::kPhuSlots; ++s) {
        // Only a product index from 0 up to, but not including, kEmptyPhu is counted; a slot with
        // another value is skipped. A product held by two slots gets 2.
        if (const std::int16_t p = model.GetPhuSlotDayPart1(s); p >= 0 && p < ForecastModel::kEmptyPhu)
            model.SetPansProgrammedDayPart1(p, static_cast<std::int16_t>(model.GetPansProgrammedDayPart1(p) + 1));
        if (const std::int16_t p = model.GetPhuSlotDayPart2(s); p >= 0 && p < ForecastModel::kEmptyPhu)
            model.SetPansProgrammedDayPart2(p, static_cast<std::int16_t>(model.GetPansProgrammedDayPart2(p) + 1));
        if (const std::int16_t p = model.GetPhuSlotDayPart3(s); p >= 0 && p < ForecastModel::kEmptyPhu)
            model.SetPansProgrammedDayPart3(p, static_cast<std::int16_t>(model.GetPansProgrammedDayPart3(p) + 1));
    }
}

}  // namespace pallix
