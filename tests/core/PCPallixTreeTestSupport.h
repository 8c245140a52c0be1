#pragma once
// Shared set-up of the core and main-window tests: fresh main-window settings, English, and a
// private installation tree per test.

#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "platform/WinPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pallix::test {

class PCPallixTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMainWindowSettingsForTesting();
        ReleaseCurrentLang();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                ("pallix-pcp-tree-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "POSInterface");
        std::filesystem::create_directories(root_ / "Windows");
        // Drive C is the test's folder: the program lies in C:\POSInterface.
        ::setenv("PALLIX_DRIVES", ("C=" + root_.string()).c_str(), 1);
        ::setenv("PALLIX_WINDIR", (root_ / "Windows").string().c_str(), 1);
        OverrideProgramPathForTesting(root_ / "POSInterface" / "PCPallix");
    }
    void TearDown() override {
        OverrideProgramPathForTesting({});
        ::unsetenv("PALLIX_DRIVES");
        ::unsetenv("PALLIX_WINDIR");
        ReleaseCurrentLang();
        ResetMainWindowSettingsForTesting();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::filesystem::path Folder() const { return root_ / "POSInterface"; }
    std::filesystem::path Ini() const { return Folder() / "PCPallix.ini"; }

    std::filesystem::path root_;
};

}  // namespace pallix::test
