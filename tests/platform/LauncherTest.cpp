#include <gtest/gtest.h>

#include "platform/Launcher.h"
#include "tests/platform/ChildProcessTestUtil.h"

namespace pallix {
namespace {

using namespace testutil;

const struct {
    OutsideProgram which;
    const char* variable;
} kPrograms[] = {
    {OutsideProgram::FlashTool, "PALLIX_FLASH_TOOL"},
    {OutsideProgram::Spreadsheet, "PALLIX_SPREADSHEET"},
    {OutsideProgram::ScriptHost, "PALLIX_SCRIPT_HOST"},
    {OutsideProgram::Browser, "PALLIX_BROWSER"},
};

TEST(Launcher, VariableSelectsTheProgramAndArgumentsPassAsAList) {
    TempFolder temp("launch");
    const auto tool = WriteScript(temp / "tool.sh",
                                  "pwd > started.txt; printf '%s|' \"$QT_QPA_PLATFORM\" \"$@\" >> started.txt\n");
    for (const auto& program : kPrograms) {
        SCOPED_TRACE(program.variable);
        ScopedEnv env(program.variable, tool.string());
        ScopedEnv qt("QT_QPA_PLATFORM", std::nullopt);
        EXPECT_EQ(OutsideProgramPath(program.which), tool);
        const auto work = temp / program.variable;
        std::filesystem::create_directory(work);
        Process process;
        ASSERT_TRUE(LaunchOutsideProgram(program.which, {"C:\\a b\\x.hex", "-p 3"}, work, true, process));
        ASSERT_TRUE(process.Wait(std::chrono::seconds(30)));
        EXPECT_EQ(process.ExitCode(), 0);
        EXPECT_EQ(ReadFile(work / "started.txt"), work.string() + "\noffscreen|C:\\a b\\x.hex|-p 3|");
    }
}

TEST(Launcher, BareNamesAndTheDefaultAreSearchedOnPath) {
    TempFolder temp("launch");
    const auto opener = WriteScript(temp / "xdg-open", "exit 0\n");
    const auto sheet = WriteScript(temp / "mysheet", "exit 0\n");
    ScopedEnv path("PATH", temp.Path().string());
    ScopedEnv spreadsheet("PALLIX_SPREADSHEET", std::string("mysheet"));
    ScopedEnv browser("PALLIX_BROWSER", std::nullopt);
    ScopedEnv scripts("PALLIX_SCRIPT_HOST", std::string());  // empty counts as unset
    ScopedEnv flash("PALLIX_FLASH_TOOL", std::nullopt);
    EXPECT_EQ(OutsideProgramPath(OutsideProgram::Spreadsheet), sheet);
    EXPECT_EQ(OutsideProgramPath(OutsideProgram::Browser), opener);
    EXPECT_EQ(OutsideProgramPath(OutsideProgram::ScriptHost), opener);
    EXPECT_FALSE(OutsideProgramPath(OutsideProgram::FlashTool));

    std::filesystem::remove(opener);
    EXPECT_FALSE(OutsideProgramPath(OutsideProgram::Browser));
}

TEST(Launcher, UnconfiguredOrMissingProgramFails) {
    TempFolder temp("launch");
    Process process;
    {
        ScopedEnv flash("PALLIX_FLASH_TOOL", std::nullopt);
        EXPECT_FALSE(LaunchOutsideProgram(OutsideProgram::FlashTool, {}, temp.Path(), false, process));
    }
    {
        ScopedEnv flash("PALLIX_FLASH_TOOL", (temp / "FM.exe").string());
        EXPECT_EQ(OutsideProgramPath(OutsideProgram::FlashTool), temp / "FM.exe");
        EXPECT_FALSE(LaunchOutsideProgram(OutsideProgram::FlashTool, {}, temp.Path(), false, process));
    }
    EXPECT_FALSE(process.Started());
}

}  // namespace
}  // namespace pallix
