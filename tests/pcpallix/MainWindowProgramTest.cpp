// The real program on a fresh installation: it starts, lays out its files
// and shows its first page (the run ends after its window picture).

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/IniFile.h"
#include "platform/Process.h"

namespace pallix::test {
namespace {

namespace fs = std::filesystem;

TEST(MainWindowProgram, FirstStartLaysOutItsFiles) {
    const fs::path program = fs::path(PALLIX_BIN_DIR) / "PCPallix";
    if (!fs::exists(program)) GTEST_SKIP() << "PCPallix not built";
    const fs::path root = fs::temp_directory_path() / ("pallix-program-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "POSInterface");
    fs::create_directories(root / "out");
    fs::copy_file(program, root / "POSInterface" / "PCPallix");

    StartOptions options;
    options.program = root / "POSInterface" / "PCPallix";
    options.workingFolder = root / "POSInterface";
    options.env = {{"QT_QPA_PLATFORM", "offscreen"},
                   {"PALLIX_DRIVES", "C=" + root.string()},
                   {"PALLIX_WINDIR", (root / "Windows").string()},
                   {"PALLIX_SCREENSHOT", (root / "shot.png").string()}};
    Process process;
    ASSERT_TRUE(process.Start(options));
    ASSERT_TRUE(process.Wait(std::chrono::seconds(60)));
    EXPECT_EQ(process.ExitCode(), 0);

    const fs::path folder = root / "POSInterface";
    EXPECT_EQ(IniFile(folder / "PCPallix.ini").ReadString("Version", "Number", ""), "6.01.70");
    EXPECT_TRUE(fs::exists(folder / "Ignore.txt"));
    EXPECT_TRUE(fs::exists(folder / "LaborCfg.txt"));
    EXPECT_TRUE(fs::exists(folder / "KPFormat.txt"));
    EXPECT_TRUE(fs::exists(root / "shot.png"));
    fs::remove_all(root);
}

// A closing request (a logout) while the start's box waits for an answer
// ends the program: it asks nothing (nobody is there to answer) and writes
// no plan that it never loaded.
TEST(MainWindowProgram, AClosingRequestDuringTheStartEndsIt) {
    const fs::path program = fs::path(PALLIX_BIN_DIR) / "PCPallix";
    if (!fs::exists(program)) GTEST_SKIP() << "PCPallix not built";
    const fs::path root = fs::temp_directory_path() / ("pallix-program-close-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path folder = root / "POSInterface";
    fs::create_directories(folder);
    fs::copy_file(program, folder / "PCPallix");
    // No POS file folder: the start's check shows its box.
    StartOptions options;
    options.program = folder / "PCPallix";
    options.workingFolder = folder;
    options.env = {{"QT_QPA_PLATFORM", "offscreen"},
                   {"PALLIX_DRIVES", "C=" + root.string()},
                   {"PALLIX_WINDIR", (root / "Windows").string()}};
    options.quietConsole = true;
    Process running;
    ASSERT_TRUE(running.Start(options));
    // It has started once its token is in its lock.
    const auto token = InstanceToken::Of(running.Pid());
    ASSERT_TRUE(token);
    const auto lockText = [&] {
        std::ifstream in(folder / "PCPallix.lock");
        std::string line;
        std::getline(in, line);
        return line;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (lockText() != token->ToString() && running.Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(running.RequestClose());
    const bool ended = running.Wait(std::chrono::seconds(120));
    if (!ended) {
        running.Terminate();
        running.Wait(std::chrono::seconds(60));
    }
    ASSERT_TRUE(ended) << "a closing request during the start was not taken";
    // The failed check's code once its box went; 0 when the request came
    // before the box.
    const int code = running.ExitCode().value_or(-1);
    EXPECT_TRUE(code == 1 || code == 0) << code;
    EXPECT_FALSE(fs::exists(folder / "KPFormat.txt"));
    fs::remove_all(root);
}

}  // namespace
}  // namespace pallix::test
