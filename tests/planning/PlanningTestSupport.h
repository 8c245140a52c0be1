#pragma once
// Shared set-up of the planning tests: a fixed clock, a fresh main window,
// forecast model and schedule, and a temporary folder of the test's own.

#include "forecast/ForecastModel.h"
#include "forecast/PlanningServices.h"
#include "frame/Currency.h"
#include "frame/MainSettings.h"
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
