#pragma once
// Patties per sales unit and peak pans of the product settings page. They
// work on the forecast model, the day-part totals (DayPartSales()) and the
// main window's currency; the one instance returned by ProductMixCalcs()
// keeps the results of the last peak searches.
//
// A day part is named by the caption of a Day Part button (message 0
// "Day Part 1", message 1 "Day Part 2") for the patties operations, or by
// the index 0 / 1; the peak operations take the flag 0 (day part 1) or 1
// (day parts 2 and 3).

#include <cstdint>
#include <string_view>

namespace pallix {

class ProductMixCalc {
public:
    // Caption -> 0 (message 0), 1 (message 1) or -1 (any other text).
    static int DayPartOfCaption(std::u16string_view caption);

    // Patties per sales unit of product slot `slot` (not capped).
    std::uint16_t CalcPattiesPerDollar(std::u16string_view caption, int slot) const;
    std::uint16_t CalcPattiesPerDollar(int dayPart, int slot) const;
    // Stores the values of all 24 slots, capped at 255; on day part 1 a slot
    // marked "X" also gives its value to the day-part-2 slot of that index.
    void UpdatePattiesPerDollar(std::u16string_view caption);
    void UpdatePattiesPerDollar(int dayPart);

    // The arithmetic of one value: L = sales / divisor, q = unit x patties
    // in single precision, q / L in single precision, + 0.5 truncated, low
    // 16 bits. 0 when there are no sales.
    static std::uint16_t PattiesPerSalesUnit(std::int32_t sales, int divisor, std::uint16_t unit,
                                             std::uint16_t patties);

    static std::uint16_t TimeTextToMinutes(std::u16string_view text);

    // Largest half-hour level of the day part (earliest of equals); for
    // currency 4 the levels found are divided by 10.
    std::uint16_t FindPeakHalfHour(int flag);
    // Largest sum of hold/30 consecutive levels; start slots after
    // `boundary` (the last slot of day part 1) count for day parts 2/3, and a
    // day-part-1 window reaching past it counts 0.
    std::uint16_t FindPeakWindow(int holdTime, int boundary, int flag);
    // Pans needed at the peak (at least 2; 0 when maxPerPan is 0).
    std::uint16_t CalcPeakPans(int flag, int holdTime, std::uint16_t pattiesPerUnit, std::int16_t maxPerPan,
                               std::uint16_t peakLevel);

    // Last slot of day part 1 for today's change-over time (change-over
    // slot - 1; -1 when the change-over time is not defined).
    static int DayPart1LastSlot();

    std::uint16_t GetPeakSalesDayPart1() const { return peakSalesDayPart1_; }
    std::uint16_t GetPeakSalesDayPart2() const { return peakSalesDayPart2_; }
    std::uint16_t GetPeakSlotDayPart1() const { return peakSlotDayPart1_; }
    std::uint16_t GetPeakSlotDayPart2() const { return peakSlotDayPart2_; }
    std::uint16_t GetWindowSalesDayPart1() const { return windowSalesDayPart1_; }
    std::uint16_t GetWindowSalesDayPart2() const { return windowSalesDayPart2_; }

private:
    std::uint16_t peakSalesDayPart1_ = 0;
    std::uint16_t peakSalesDayPart2_ = 0;
    std::uint16_t peakSlotDayPart1_ = 0;
    std::uint16_t peakSlotDayPart2_ = 0;
    std::uint16_t windowSalesDayPart1_ = 0;
    std::uint16_t windowSalesDayPart2_ = 0;
};

ProductMixCalc& ProductMixCalcs();

// Everything that follows the half-hour sales and today's change-over time,
// in the order the Half Hour Sales page takes it: the day-part totals, then
// the patties per sales unit of day part 1 and of day parts 2 and 3. Run
// after every change of either and before the plan is saved or sent, so
// that nothing shows, keeps or sends values of an earlier change-over. Says
// nothing when the change-over time is not defined (the totals keep their
// values; the Half Hour Sales page tells the manager).
void RecalculatePlan();
void ResetProductMixCalcs();

}  // namespace pallix
