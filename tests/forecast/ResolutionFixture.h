#pragma once
// Forecast files and product lists for the resolution and page tests.

#include "forecast/ForecastModel.h"

#include <cstdint>
#include <string>

namespace pallix::testing_support {

// A forecast file with the given product lines (CR LF after each) and 48
// half hours.
inline std::string ForecastText(const std::string& dp1, const std::string& dp2)
{
    std::string halfHours;
    for (int i = 0; i < 48; ++i)
        halfHours += "05:00 AM to 05:30 AM,100\r\n";
    return "Report: 1,\r\nProduct Mix,\r\nRest No: 5,\r\nDay Used,\r\nDate: ,\r\nDay Part 1,\r\n" + dp1 +
           "Day Part 2,\r\n" + dp2 + "Change Over time,10:30 AM\r\n" + halfHours;
}

// Slot i of the day-part-1 / day-part-2 list of the model.
inline void Slot1(int i, const std::u16string& pos, const std::u16string& pallix, const std::u16string& mark = u"")
{
    const auto s = static_cast<std::int16_t>(i);
    Forecast().SetPosNameDayPart1(s, pos);
    Forecast().SetPallixNameDayPart1(s, pallix);
    Forecast().SetCrossOverDayPart1(s, mark);
}
inline void Slot2(int i, const std::u16string& pos, const std::u16string& pallix, const std::u16string& mark = u"")
{
    const auto s = static_cast<std::int16_t>(i);
    Forecast().SetPosNameDayPart2(s, pos);
    Forecast().SetPallixNameDayPart2(s, pallix);
    Forecast().SetCrossOverDayPart2(s, mark);
}

// Appends an ignore entry for the list of `dayPart` (0 or 1).
inline void Ignored(const std::u16string& name, std::int16_t dayPart)
{
    const auto e = static_cast<std::int16_t>(Forecast().GetIgnoreCount());
    Forecast().SetIgnoreName(e, name);
    Forecast().SetIgnoreDayPart(e, dayPart);
    Forecast().SetIgnoreCount(e + 1);
}

}  // namespace pallix::testing_support
