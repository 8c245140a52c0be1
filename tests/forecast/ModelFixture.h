/*
 * Gives each test a directory tree of its own and points the process-wide program path, drive
 * mapping, settings and forecast model at it. That state outlives a single test, so SetUp puts it
 * in a known condition, and TearDown takes back the program path and the planning services before
 * it deletes the tree. A derived fixture calls the base SetUp before it touches the model and the
 * base TearDown after its own cleanup.
 */
#pragma once
// A temporary installation for the forecast tests: the program lives in
// <tmp>/POSInterface/PCPallix, drive C is <tmp>/drive_c, the model and the
// main-window settings are fresh, and every box must be expected.

#include "forecast/ForecastModel.h"
#include "forecast/PlanningServices.h"
#include "core/MainSettings.h"
#include "platform/FileSystem.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace pallix::testing_support {

class ForecastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes apart and the counter keeps the tests of
        // one process apart, so no two use the same tree.
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                ("pallix-fc-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "POSInterface");
        std::filesystem::create_directories(root_ / "drive_c" / "out");
        setenv("PALLIX_DRIVES", ("C=" + (root_ / "drive_c").string()).c_str(), 1);
        OverrideProgramPathForTesting(root_ / "POSInterface" / "PCPallix");
        ResetMainWindowSettingsForTesting();
        MainWindowSettings().SetTimeFormat(true);
        SetPlanningServices(nullptr);
        ResetForecast();
        Forecast().SetPosFileDirectory("C:\\out");
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << "unexpected box (" << why << "): " << std::string(r.text.begin(), r.text.end());
        };
    }
    void TearDown() override
    {
        EXPECT_EQ(modal_.Pending(), 0u) << "boxes expected but not shown";
        // Tests register services that live on their own stack, and these are gone by now, so the
        // pointer must not reach the next test.
        SetPlanningServices(nullptr);
        OverrideProgramPathForTesting({});
        std::filesystem::remove_all(root_);
    }

    std::filesystem::path Prog() const { return root_ / "POSInterface"; }
    std::filesystem::path Out() const { return root_ / "drive_c" / "out"; }

    static void Write(const std::filesystem::path& p, const std::string& bytes)
    {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string Read(const std::filesystem::path& p)
    {
        std::string s;
        ReadFileBytes(p, s);
        return s;
    }

    std::filesystem::path root_;
    ScriptedModal modal_;
};

}  // namespace pallix::testing_support
