#pragma once
// Shared set-up of the plan send, read-back and controller-file tests: a
// fixed clock (Thursday 15 September 2016, 09:41), a fresh main window,
// model and schedule, short controller time limits, scripted boxes and a
// temporary installation of the test's own.

#include "wire/ControllerTiming.h"
#include "controller/TransferPage.h"
#include "forecast/ForecastModel.h"
#include "forecast/PlanningServices.h"
#include "core/Currency.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "planning/DayPartSales.h"
#include "planning/MgrScheduleModel.h"
#include "planning/ProductMixCalc.h"
#include "platform/Clock.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace pallix::plantest {

inline TimePoint LocalAt(int y, int mo, int d, int h, int mi) { return FromLocal(y, mo, d, h, mi); }

inline std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A page that records what the send did to its progress bar.
struct RecordingPage : TransferPage {
    bool ProgressCanFocus() const override { return true; }
    void SetProgressMax(int max) override { progressMax = max; }
    void SetProgressPosition(int position) override { progress = position; positions.push_back(position); }
    void StepProgress() override { ++progress; ++steps; }
    void FocusMainWindow() override { ++mainFocus; }
    int progressMax = 0;
    int progress = 0;
    int steps = 0;
    int mainFocus = 0;
    std::vector<int> positions;
};

class PlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "plansend-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::create_directories(dir_ / "POSInterface");
        std::filesystem::create_directories(dir_ / "drive_c");
        OverrideProgramPathForTesting(dir_ / "POSInterface" / "PCPallix");
        SetClock(&clock_);
        ResetMainWindowSettingsForTesting();
        ApplyCurrency(0);
        MainWindowSettings().SetTimeFormat(true);
        ResetForecast();
        ResetSchedule();
        Schedule().SetLaborCfgPath(dir_ / "POSInterface" / "LaborCfg.txt");
        ResetDayPartSales();
        ResetProductMixCalcs();
        SetPlanningServices(nullptr);
        // Short limits keep the tests of an unanswered record quick; an
        // answer the simulator does give gets a generous wait, so that a
        // busy machine never turns it into a time-out.
        ControllerTiming timing = FastControllerTiming();
        timing.recordAnswerWait = timing.requestReplyWait = std::chrono::milliseconds(1500);
        timing_ = std::make_unique<ScopedControllerTiming>(timing);
        modal_ = std::make_unique<ScriptedModal>();
        modal_->onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << "unexpected box (" << why << "): "
                          << std::string(r.text.begin(), r.text.end());
        };
    }
    void TearDown() override
    {
        if (modal_) {
            EXPECT_EQ(modal_->Pending(), 0u) << "boxes expected but not shown";
        }
        modal_.reset();
        timing_.reset();
        SetClock(nullptr);
        OverrideProgramPathForTesting({});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Expects the program's own box whose text contains message `number`.
    void ExpectAppBox(uint16_t number, int answer = AppOk)
    {
        modal_->Expect(ModalKind::AppMessageBox, Msg(number), answer);
    }
    void ExpectStandardBox(const std::u16string& text, int answer = IDOK)
    {
        modal_->Expect(ModalKind::MessageBox, text, answer);
    }

    // A plan with something in every table: products of both lists,
    // cross-over slots 1 and 7 (the day-part-1 slot a copy of day part 2),
    // Kestrin slot 2, PHU slots, half-hour sales and the change-over time.
    static void FillPlan(ForecastModel& m)
    {
        const int16_t holds[] = {15, 240, 270, 660, 90, 30};
        for (int16_t i = 0; i < 24; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "PA%02d", i);
            const std::string n1 = i % 3 == 0 ? "" : name;
            m.SetPallixNameDayPart1(i, std::u16string(n1.begin(), n1.end()));
            m.SetPattiesPerDollarDayPart1(i, static_cast<int16_t>(i + 1));
            m.SetMaxPerPanDayPart1(i, static_cast<int16_t>(4 + i % 5));
            m.SetMinPerPanDayPart1(i, 1);
            m.SetHoldTimeDayPart1(i, holds[i % 6]);
            m.SetCookTimeDayPart1(i, static_cast<int16_t>(2 + i % 4));
            std::snprintf(name, sizeof name, "LUNCH%d", i % 10);
            m.SetPallixNameDayPart2(i, std::u16string(name, name + 6));
            m.SetPattiesPerDollarDayPart2(i, static_cast<int16_t>(30 + i));
            m.SetMaxPerPanDayPart2(i, static_cast<int16_t>(6 + i % 3));
            m.SetMinPerPanDayPart2(i, 2);
            m.SetHoldTimeDayPart2(i, holds[(i + 1) % 6]);
            m.SetCookTimeDayPart2(i, 5);
            m.SetWarmerTypeDayPart2(i, i == 4 ? "PC Dual Temp" : "Merco");
            m.SetTemperatureDayPart2(i, 180);
            m.SetLowerTemperatureDayPart2(i, 150);
        }
        for (int16_t i : {1, 7}) {
            m.SetCrossOverDayPart2(i, u"X");
            m.SetProductDayPart1(i, m.ProductDayPart2(i));
            m.SetCrossOverDayPart1(i, u"X");
        }
        m.SetKestrinMarkDayPart2(2, u"B");
        for (int d = 0; d < 3; ++d)
            for (int16_t s = 0; s < 72; ++s)
                m.SetPhu(d, s, (s + d * 5) % 25);
        for (int16_t s = 0; s < 48; ++s)
            m.SetHalfHourSales(s, static_cast<int16_t>(s * 7 + 3));
        m.SetChangeOverTime(u"10:30 AM");
    }

    // The same plan with ratios that follow from total patties and sales, as
    // the pages keep them: a send takes them afresh before it builds its
    // records.
    static void FillSendablePlan(ForecastModel& m)
    {
        FillPlan(m);
        for (int16_t i = 0; i < 24; ++i) {
            m.SetTotalPattiesDayPart1(i, static_cast<int16_t>(20 + 7 * i));
            m.SetTotalPattiesDayPart2(i, static_cast<int16_t>(40 + 11 * i));
        }
        RecalculatePlan();
    }

    FixedClock clock_{LocalAt(2016, 9, 15, 9, 41)};  // a Thursday
    std::filesystem::path dir_;
    std::unique_ptr<ScopedControllerTiming> timing_;
    std::unique_ptr<ScriptedModal> modal_;
};

}  // namespace pallix::plantest
