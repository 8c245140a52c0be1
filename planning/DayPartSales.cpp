/*
 * Splits the half-hour sales levels at the change-over slot and keeps the two sums and their
 * total, scaled by the divisor. The short CalcDayPartSales gathers its inputs from the forecast
 * model and hands them to the longer one, which does the work.
 */
#include "planning/DayPartSales.h"

#include "forecast/ForecastModel.h"
#include "forecast/SalesScale.h"
#include "core/LangTrans.h"
#include "planning/TimeText.h"
#include "platform/Modal.h"

#include <algorithm>
#include <array>
#include <memory>

namespace pallix {

namespace {
void DefaultNotice()
{
    ShowAppMessageBox(Msg(44), Msg(28), AppButtons::Ok);
    if (ForecastView* view = Forecast().View())
        view->FocusMainWindow();
}
}  // namespace

DayPartSalesCalc::DayPartSalesCalc() : notice_(DefaultNotice) {}

std::int16_t DayPartSalesCalc::GetChangeOverSlot() const { return ChangeOverSlot(Forecast().GetChangeOverTime()); }

bool DayPartSalesCalc::CalcDayPartSales(bool tell)
{
    const ForecastModel& model = Forecast();
    std::array<std::int16_t, ForecastModel::kHalfHours> levels{};
    // The model's count is held to the array's size, so the loop below cannot write past levels.
    const int count = std::clamp<int>(model.GetHalfHourCount(), 0, ForecastModel::kHalfHours);
    for (int i = 0; i < count; ++i)
        levels[static_cast<std::size_t>(i)] = model.GetHalfHourSales(static_cast<std::int16_t>(i));
    return CalcDayPartSales(model.GetChangeOverTime(), levels.data(), count, SalesDivisor(), tell);
}

bool DayPartSalesCalc::CalcDayPartSales(std::u16string_view changeOverText, const std::int16_t* levels, int count,
                                        int divisor, bool tell)
{
    const std::int16_t slot = ChangeOverSlot(changeOverText);
    if (slot < 0) {
        if (tell && notice_)
            notice_();
        return false;
    }
    // Summed in 32 bits, as 16-bit levels together can pass 32767.
    std::int32_t a = 0;
    std::int32_t b = 0;
    for (int i = 0; i < count; ++i)
        (i < slot ? a : b) += levels[i];
    // Levels 10, 20, 30 with slot 2 and divisor 10 store 300, 300 and 600.
    salesDayPart1_ = a * divisor;
    salesDayPart2_ = b * divisor;
    salesTotal_ = (a + b) * divisor;
    return true;
}

namespace {
std::unique_ptr<DayPartSalesCalc>& Instance()
{
    static std::unique_ptr<DayPartSalesCalc> instance;
    return instance;
}
}  // namespace

DayPartSalesCalc& DayPartSales()
{
    auto& p = Instance();
    if (!p)
        p = std::make_unique<DayPartSalesCalc>();
    return *p;
}

// Destroys the old instance: references taken earlier from DayPartSales() must not be used
// afterwards.
void ResetDayPartSales() { Instance() = std::make_unique<DayPartSalesCalc>(); }

}  // namespace pallix
