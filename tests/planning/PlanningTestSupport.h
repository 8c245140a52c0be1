#pragma once
// Shared set-up of the planning tests: a fixed clock, a fresh main window,
// forecast model and schedule, and a temporary folder of the test's own.

#include "forecast/ForecastModel.h"
#include "forecast/PlanningServices.h"
#include "core/Currency.h"
#include "core/MainSettings.h"
#include "planning/DayPartSales.h"
#include "planning/MgrScheduleModel.h"
#include "planning/ProductMixCalc.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pallix::testing_support {

// Every PHU slot of the three day parts empty.
inline void EmptyAllPhuSlots() {
    for (int16_t s = 0; s < ForecastModel::kPhuSlots; ++s)
        for (int dp = 0; dp < 3; ++dp) Forecast().SetPhu(dp, s, ForecastModel::kEmptyPhu);
}

// A product with its warmer fields, to be stored with StoreProduct.
inline ProductSlot WarmerProduct(std::u16string_view name, std::u16string_view type, int16_t temp, int16_t lower,
                                 int16_t hold, int16_t cook) {
    ProductSlot p;
    p.PallixName = std::u16string(name);
    p.WarmerType = std::u16string(type);
    p.Temperature = temp;
    p.LowerTemperature = lower;
    p.HoldTime = hold;
    p.CookTime = cook;
    return p;
}

// `p` as product `i` of day part 1 (`dp` 0) or of day part 2.
inline void StoreProduct(int dp, int16_t i, const ProductSlot& p) {
    if (dp == 0)
        Forecast().SetProductDayPart1(i, p);
    else
        Forecast().SetProductDayPart2(i, p);
}

inline TimePoint LocalAt(int y, int mo, int d, int h, int mi) { return FromLocal(y, mo, d, h, mi); }

class PlanningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "planning-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        SetClock(&clock_);
        ResetMainWindowSettingsForTesting();
        ApplyCurrency(0);
        MainWindowSettings().SetTimeFormat(true);
        ResetForecast();
        ResetSchedule();
        ResetDayPartSales();
        ResetProductMixCalcs();
        SetPlanningServices(nullptr);
    }
    void TearDown() override
    {
        SetClock(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path LaborPath() const { return dir_ / "LaborCfg.txt"; }

    static std::string ReadAll(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void WriteAll(const std::filesystem::path& p, const std::string& text)
    {
        std::ofstream out(p, std::ios::binary);
        out << text;
    }

    FixedClock clock_{LocalAt(2016, 3, 15, 12, 0)};  // a Tuesday
    std::filesystem::path dir_;
};

}  // namespace pallix::testing_support
