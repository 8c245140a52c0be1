/*
 * Turns sales and patty counts into patties per sales unit, and peak sales into the number of
 * pans. The day-part totals have to be current first, because the patties are divided by them; the
 * results go back into the forecast model, slot by slot. The peak searches leave their levels and
 * slots in the object, and CalcPeakPans reads the day-part-1 peak slot from there, so for hold
 * times up to 90 minutes FindPeakHalfHour has to run before it. For longer times CalcPeakPans runs
 * FindPeakWindow itself, which can overwrite the stored peak slots.
 */
#include "planning/ProductMixCalc.h"

#include "forecast/ForecastModel.h"
#include "core/Currency.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "forecast/SalesScale.h"
#include "planning/DayPartSales.h"
#include "planning/TimeText.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace pallix {

namespace {

constexpr int kSlots = ForecastModel::kProducts;
constexpr int kRupiah = 4;
constexpr std::uint16_t kMaxStored = 255;

// Sales unit of the selected currency; a main window whose currency was
// never applied takes the values of its currency row.
std::uint16_t SalesUnit(int flag)
{
    const MainSettings& s = MainWindowSettings();
    std::uint16_t unit = flag == 0 ? s.GetSalesUnitDayPart1() : s.GetSalesUnitDayPart2();
    if (unit == 0) {
        const CurrencyRow& row = CurrencyFor(s.GetCurrencyIndex());
        unit = flag == 0 ? row.salesUnitDayPart1 : row.salesUnitDayPart2;
    }
    return unit;
}

int SlotCount()
{
    // The count comes from the model, so it is held within the half-hour slots there are before
    // the peak loops use it as their end.
    return std::clamp<int>(Forecast().GetHalfHourCount(), 0, ForecastModel::kHalfHours);
}

bool CrossesOver(int slot)
{
    return Forecast().GetCrossOverDayPart1(static_cast<std::int16_t>(slot)) == u"X";
}

}  // namespace

int ProductMixCalc::DayPartOfCaption(std::u16string_view caption)
{
    if (caption == Msg(0))
        return 0;
    if (caption == Msg(1))
        return 1;
    return -1;
}

std::uint16_t ProductMixCalc::PattiesPerSalesUnit(std::int32_t sales, int divisor, std::uint16_t unit,
                                                  std::uint16_t patties)
{
    if (sales == 0 || divisor <= 0)
        return 0;
    // Whole-number division: the remainder of the sales is dropped before the patties are divided.
    // With sales 1250, divisor 100, unit 10 and 7 patties, the level is 12, 70 / 12 gives 5.83,
    // and adding 0.5 and cutting gives 6.
    const std::uint32_t level = static_cast<std::uint32_t>(sales) / static_cast<std::uint32_t>(divisor);
    if (level == 0)
        return 0;  // the division would not give a number
    float q = static_cast<float>(static_cast<std::uint32_t>(unit) * patties);
    q = q / static_cast<float>(level);
    const double rounded = static_cast<double>(q) + 0.5;
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(rounded));
}

std::uint16_t ProductMixCalc::CalcPattiesPerDollar(int dayPart, int slot) const
{
    const ForecastModel& model = Forecast();
    const DayPartSalesCalc& totals = DayPartSales();
    const auto i = static_cast<std::int16_t>(slot);
    std::int32_t sales = 0;
    std::uint16_t patties = 0;
    int unitFlag = 1;
    // A slot marked as crossing over is worked out from the day-part-2 sales, patties and unit
    // even when day part 1 is asked for. An index other than 0 or 1, such as the -1 of an unknown
    // caption, ends in 0.
    if (dayPart == 0 && !CrossesOver(slot)) {
        sales = totals.GetSalesDayPart1();
        patties = static_cast<std::uint16_t>(model.GetTotalPattiesDayPart1(i));
        unitFlag = 0;
    } else if (dayPart == 0 || dayPart == 1) {
        sales = totals.GetSalesDayPart2();
        patties = static_cast<std::uint16_t>(model.GetTotalPattiesDayPart2(i));
    } else {
        return 0;
    }
    return PattiesPerSalesUnit(sales, SalesDivisor(), SalesUnit(unitFlag), patties);
}

std::uint16_t ProductMixCalc::CalcPattiesPerDollar(std::u16string_view caption, int slot) const
{
    return CalcPattiesPerDollar(DayPartOfCaption(caption), slot);
}

void ProductMixCalc::UpdatePattiesPerDollar(int dayPart)
{
    // An unknown caption arrives as -1. Without this return the loop would take the else branch
    // and store zeros over the day-part-2 values.
    if (dayPart != 0 && dayPart != 1)
        return;
    ForecastModel& model = Forecast();
    for (int slot = 0; slot < kSlots; ++slot) {
        const auto i = static_cast<std::int16_t>(slot);
        // The cap comes before the cast to a signed 16-bit value; an uncapped 40000 would turn
        // negative there.
        const auto v = static_cast<std::int16_t>(std::min(CalcPattiesPerDollar(dayPart, slot), kMaxStored));
        if (dayPart == 0) {
            model.SetPattiesPerDollarDayPart1(i, v);
            // For a crossing slot v was already made from day-part-2 figures, so it equals what
            // the day-part-2 pass stores, and running that pass afterwards does not change it.
            if (CrossesOver(slot))
                model.SetPattiesPerDollarDayPart2(i, v);
        } else {
            model.SetPattiesPerDollarDayPart2(i, v);
        }
    }
}

void ProductMixCalc::UpdatePattiesPerDollar(std::u16string_view caption)
{
    UpdatePattiesPerDollar(DayPartOfCaption(caption));
}

std::uint16_t ProductMixCalc::TimeTextToMinutes(std::u16string_view text) { return pallix::TimeTextToMinutes(text); }

// Finds the peaks of both day parts in one pass and keeps them; the flag only picks which one is
// returned. The slot whose label equals the change-over time is the first of day part 2. When no
// label matches, every slot counts for day part 1.
std::uint16_t ProductMixCalc::FindPeakHalfHour(int flag)
{
    const ForecastModel& model = Forecast();
    const std::uint16_t change = TimeTextToMinutes(model.GetChangeOverTime());
    peakSalesDayPart1_ = peakSalesDayPart2_ = 0;
    peakSlotDayPart1_ = peakSlotDayPart2_ = 0;
    bool dayPart2 = false;
    const int n = SlotCount();
    for (int slot = 0; slot < n; ++slot) {
        const auto i = static_cast<std::int16_t>(slot);
        if (TimeTextToMinutes(model.GetHalfHourLabel(i)) == change)
            dayPart2 = true;
        const auto v = static_cast<std::uint16_t>(model.GetHalfHourSales(i));
        std::uint16_t& peak = dayPart2 ? peakSalesDayPart2_ : peakSalesDayPart1_;
        // The strict comparison keeps the earlier of two equal levels. A day part without sales
        // keeps level 0 and slot 0, which looks the same as a peak position in the first slot.
        if (v > peak) {
            peak = v;
            (dayPart2 ? peakSlotDayPart2_ : peakSlotDayPart1_) = static_cast<std::uint16_t>(slot);
        }
    }
    // Scaled only after the search, so levels that differ by less than 10 are still told apart.
    // The peak slots are unaffected.
    if (MainWindowSettings().GetCurrencyIndex() == kRupiah) {
        peakSalesDayPart1_ /= 10;
        peakSalesDayPart2_ /= 10;
    }
    return flag == 1 ? peakSalesDayPart2_ : peakSalesDayPart1_;
}

std::uint16_t ProductMixCalc::FindPeakWindow(int holdTime, int boundary, int flag)
{
    const ForecastModel& model = Forecast();
    // Part half hours are dropped: a hold time of 120 minutes gives 4 slots, 100 minutes gives 3.
    const int w = holdTime / 30;
    windowSalesDayPart1_ = windowSalesDayPart2_ = 0;
    bool dayPart2 = false;
    const int n = SlotCount();
    for (int i = 0; i < n - w; ++i) {
        if (i > boundary)
            dayPart2 = true;
        const int last = i + w - 1;
        std::uint16_t sum = 0;
        // With boundary 9 and a window of 4 slots, starts 0 to 6 are summed for day part 1, starts
        // 7 to 9 would run into day part 2 and stay 0, and starts from 10 on count for day part 2.
        // With boundary -1 every start belongs to day part 2.
        if (dayPart2 || last <= boundary)
            for (int s = i; s <= last; ++s)
                sum = static_cast<std::uint16_t>(sum + static_cast<std::uint16_t>(model.GetHalfHourSales(static_cast<std::int16_t>(s))));
        std::uint16_t& best = dayPart2 ? windowSalesDayPart2_ : windowSalesDayPart1_;
        if (sum > best) {
            // The slot kept here is the last one of the window, not its start.
            best = sum;
            (dayPart2 ? peakSlotDayPart2_ : peakSlotDayPart1_) = static_cast<std::uint16_t>(last);
        }
    }
    return flag == 1 ? windowSalesDayPart2_ : windowSalesDayPart1_;
}

int ProductMixCalc::DayPart1LastSlot()
{
    const int slot = DayPartSales().GetChangeOverSlot();
    // A change-over in slot 0 also gives -1: day part 1 then has no slots.
    return slot < 0 ? -1 : slot - 1;
}

// Up to 90 minutes the pans follow from the peak half hour, beyond that from the best window of
// the whole hold time. The caller passes the peak level, but the peak slot is taken from the last
// search, so both have to come from the same sales.
std::uint16_t ProductMixCalc::CalcPeakPans(int flag, int holdTime, std::uint16_t pattiesPerUnit, std::int16_t maxPerPan,
                                           std::uint16_t peakLevel)
{
    if (maxPerPan == 0)
        return 0;
    // Extended precision throughout; the unit goes through single precision
    // first (exact for every unit there is).
    const long double unit = static_cast<float>(SalesUnit(flag));
    const long double p = pattiesPerUnit;
    const long double m = maxPerPan;
    const int boundary = DayPart1LastSlot();
    long double x = 0;
    int h = holdTime;
    if (h <= 90) {
        // With boundary 9 and a hold time of 90, a peak in slot 9 is counted with 30 minutes, one
        // in slot 8 with 60, and one in slot 7 keeps 90. A boundary of -1 matches no slot, since
        // the stored slot is unsigned.
        if (flag == 0 && h > 30) {
            // A peak in the last half hour of day part 1 is held for 30
            // minutes at most, one in the half hour before it for 60.
            if (peakSlotDayPart1_ == boundary)
                h = 30;
            else if (peakSlotDayPart1_ == boundary - 1)
                h = 60;
        }
        const long double k = peakLevel;
        // Twice the half-hour level is an hourly rate, and h / 60 turns it into the sales of the
        // hold time. Level 50, unit 100, 20 patties per unit, 60 minutes and 6 per pan give 20
        // patties, 3.33 pans, rounded to 3.
        x = k * 2.0L / unit * p * (static_cast<long double>(h) * (1.0L / 60.0L)) / m;
    } else {
        const long double window = FindPeakWindow(h, boundary, flag);
        // The window sum already covers the hold time, so no hourly factor is applied. A sum of
        // 300 with 20 patties per unit of 100 and 12 per pan gives 5.
        x = window * p / unit / m;
    }
    const long double rounded = std::trunc(x + 0.5L);
    // Written as a negation so that a result that is not a number, as 0 / 0 with a unit of 0, also
    // ends at the minimum of 2.
    if (!(rounded >= 2.0L))
        return 2;
    // Converting a larger value to 16 bits would be undefined, so it stops at the highest one that
    // fits.
    if (rounded > 65535.0L)
        return 65535;
    return static_cast<std::uint16_t>(rounded);
}

namespace {
std::unique_ptr<ProductMixCalc>& Instance()
{
    static std::unique_ptr<ProductMixCalc> instance;
    return instance;
}
}  // namespace

void RecalculatePlan()
{
    // The totals come first because both passes below divide by them.
    DayPartSales().CalcDayPartSales(false);
    ProductMixCalcs().UpdatePattiesPerDollar(0);
    ProductMixCalcs().UpdatePattiesPerDollar(1);
}

ProductMixCalc& ProductMixCalcs()
{
    auto& p = Instance();
    if (!p)
        p = std::make_unique<ProductMixCalc>();
    return *p;
}

// Replaces the object, so a reference obtained from ProductMixCalcs() earlier must not be used
// after this.
void ResetProductMixCalcs() { Instance() = std::make_unique<ProductMixCalc>(); }

}  // namespace pallix
