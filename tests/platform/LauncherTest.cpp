/*
 * Exercises the program launcher with small shell scripts in temporary folders, so that what
 * really ran can be read from the files a script leaves behind. Three tests steer
 * OutsideProgramPath through scoped environment variables and PATH, and check that
 * LaunchOutsideProgram starts the resolved path or fails with no process started. The last one,
 * which needs root, takes a single script through several modes and owners and calls
 * StartSuiteProgram after each change. Its steps build on one another: each relies on the
 * permissions and files that the previous one left.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Launcher.h"
#include "platform/ProgramTrust.h"
#include "platform/WinPath.h"
#include "tests/platform/ChildProcessTestUtil.h"

namespace pallix {
namespace {

using namespace testutil;

// The variable's name also names the work folder of its launch, so two entries must not share one.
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
    // printf repeats its format for each argument, so every value ends in its own bar and the
    // boundaries between arguments stay visible.
    const auto tool = WriteScript(temp / "tool.sh",
                                  "pwd > started.txt; printf '%s|' \"$QT_QPA_PLATFORM\" \"$@\" >> started.txt\n");
    for (const auto& program : kPrograms) {
        SCOPED_TRACE(program.variable);
        ScopedEnv env(program.variable, tool.string());
        // Unset here, so the "offscreen" that the script reports cannot simply be inherited from
        // the test's own environment.
        ScopedEnv qt("QT_QPA_PLATFORM", std::nullopt);
        EXPECT_EQ(OutsideProgramPath(program.which), tool);
        const auto work = temp / program.variable;
        // A folder for each program: a started.txt left by an earlier pass can then never satisfy
        // a later one.
        std::filesystem::create_directory(work);
        Process process;
        ASSERT_TRUE(LaunchOutsideProgram(program.which, {"C:\\a b\\x.hex", "-p 3"}, work, true, process));
        ASSERT_TRUE(process.Wait(std::chrono::seconds(30)));
        EXPECT_EQ(process.ExitCode(), 0);
        // Both arguments contain a space. Had "-p 3" gone through a joined command line, it would
        // arrive as two words and print as "-p|3|" instead of "-p 3|".
        EXPECT_EQ(ReadFile(work / "started.txt"), work.string() + "\noffscreen|C:\\a b\\x.hex|-p 3|");
    }
}

TEST(Launcher, BareNamesAndTheDefaultAreSearchedOnPath) {
    TempFolder temp("launch");
    const auto opener = WriteScript(temp / "xdg-open", "exit 0\n");
    const auto sheet = WriteScript(temp / "mysheet", "exit 0\n");
    // PATH holds nothing but the temporary folder, so an xdg-open installed on the machine is not
    // found in place of the script.
    ScopedEnv path("PATH", temp.Path().string());
    ScopedEnv spreadsheet("PALLIX_SPREADSHEET", std::string("mysheet"));
    ScopedEnv browser("PALLIX_BROWSER", std::nullopt);
    ScopedEnv scripts("PALLIX_SCRIPT_HOST", std::string());  // empty counts as unset
    ScopedEnv flash("PALLIX_FLASH_TOOL", std::nullopt);
    EXPECT_EQ(OutsideProgramPath(OutsideProgram::Spreadsheet), sheet);
    EXPECT_EQ(OutsideProgramPath(OutsideProgram::Browser), opener);
    EXPECT_EQ(OutsideProgramPath(OutsideProgram::ScriptHost), opener);
    // The flash tool has no default: unset, it resolves to nothing even though the opener is on
    // PATH.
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
        // A path with a folder is returned although no such file exists, unlike a bare name that
        // PATH lacks. The failure shows only at the launch.
        EXPECT_EQ(OutsideProgramPath(OutsideProgram::FlashTool), temp / "FM.exe");
        EXPECT_FALSE(LaunchOutsideProgram(OutsideProgram::FlashTool, {}, temp.Path(), false, process));
    }
    EXPECT_FALSE(process.Started());
}

// A program of the suite that another user may change is not started,
// and the reason says what that user may change; root's, this user's and
// the running program's owner's are.
TEST(Launcher, SuiteProgramThatAnotherUserMayChangeIsNotStarted) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
    TempFolder temp("suite");
    ::chmod(temp.Path().c_str(), 0755);
    const auto programs = temp / "YRQ Pallix";
    std::filesystem::create_directory(programs);
    ::chmod(programs.c_str(), 0755);
    // The script creates a file named after itself, YRQftp.ran, which tells a real start from a
    // refused one.
    const auto uploader = WriteScript(programs / "YRQftp", "echo ran > \"$0.ran\"\n");
    const auto start = [&](std::string& why) {
        StartOptions o;
        o.program = uploader;
        Process p;
        const bool started = StartSuiteProgram(o, p, why);
        // Waiting makes sure that the script has finished before the test looks for its .ran file.
        if (started) p.Wait(std::chrono::seconds(30));
        return started;
    };
    std::string why;
    ASSERT_TRUE(start(why)) << why;
    EXPECT_TRUE(std::filesystem::exists(programs / "YRQftp.ran"));
    // Removed so that the later check for this file proves that the refused starts ran nothing.
    std::filesystem::remove(programs / "YRQftp.ran");

    // Its folder writable by the group: renamed away and replaced.
    ::chmod(programs.c_str(), 02775);
    EXPECT_FALSE(start(why));
    EXPECT_EQ(why, uploader.string() + " is not started: other users may change it (its folder " + programs.string() +
                       " is writable by its group root)");
    ::chmod(programs.c_str(), 0755);

    // Another user's file: not started, unless that user owns the program
    // that starts it (who may change that one already).
    ASSERT_EQ(::chown(uploader.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_FALSE(start(why));
    EXPECT_EQ(why, uploader.string() + " is not started: other users may change it (it belongs to " +
                       UserText(nobody->pw_uid) + ")");
    EXPECT_FALSE(std::filesystem::exists(programs / "YRQftp.ran"));
    const auto collector = WriteScript(programs / "YRQeod", "exit 0\n");
    ASSERT_EQ(::chown(collector.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    OverrideProgramPathForTesting(collector);
    const bool byItsOwnersProgram = start(why);
    // The override ends before the result is checked, so the remaining start is judged by the real
    // running program again.
    OverrideProgramPathForTesting({});
    EXPECT_TRUE(byItsOwnersProgram) << why;

    // A missing one is said as such.
    std::filesystem::remove(uploader);
    EXPECT_FALSE(start(why));
    EXPECT_EQ(why, uploader.string() + " could not be started: it does not exist");
}

}  // namespace
}  // namespace pallix
