// The real program on a fresh installation: it starts, lays out its files
// and shows its first page (the run ends after its window picture).

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace pallix::test
