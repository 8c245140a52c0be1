#pragma once
// Day-part sales totals of the Half Hour Sales page and the change-over slot
// they are split at. The totals are kept here, in the one instance returned
// by DayPartSales(), for the page, the product settings, the report and the
// plan read-back.

#include <cstdint>
#include <functional>
#include <string_view>

namespace pallix {

class DayPartSalesCalc {
public:
    DayPartSalesCalc();

    // Slot (0 = 05:00) at which day part 2 begins for today's change-over
    // time of the forecast model; -1 when that text is no time of day.
    std::int16_t GetChangeOverSlot() const;

    // Sums the half-hour levels before and from the change-over slot and
    // stores them times the sales divisor. When the change-over time is not
    // defined, tells the user (the notice below), keeps the old totals and
    // returns false. With `tell` false nothing is shown.
    bool CalcDayPartSales(bool tell = true);
    // The same on given inputs, for callers that hold their own levels.
    bool CalcDayPartSales(std::u16string_view changeOverText, const std::int16_t* levels, int count, int divisor,
                          bool tell = true);

    std::int32_t GetSalesDayPart1() const { return salesDayPart1_; }
    std::int32_t GetSalesDayPart2() const { return salesDayPart2_; }
    std::int32_t GetSalesTotal() const { return salesTotal_; }
    void SetSalesDayPart1(std::int32_t v) { salesDayPart1_ = v; }
    void SetSalesDayPart2(std::int32_t v) { salesDayPart2_ = v; }
    void SetSalesTotal(std::int32_t v) { salesTotal_ = v; }

    // What happens when the change-over time is not defined. By default
    // message 44 under the caption message 28 in the program's OK box, then
    // the main window gets the focus.
    void SetUndefinedChangeOverNotice(std::function<void()> notice) { notice_ = std::move(notice); }

private:
    std::int32_t salesDayPart1_ = 0;
    std::int32_t salesDayPart2_ = 0;
    std::int32_t salesTotal_ = 0;
    std::function<void()> notice_;
};

DayPartSalesCalc& DayPartSales();
void ResetDayPartSales();

}  // namespace pallix
