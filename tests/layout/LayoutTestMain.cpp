// The layout tests measure with the fonts that the suite installs and no
// others, whatever else the machine has: the same answer on every machine.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/common/LayoutCheck.h"

int main(int argc, char** argv) {
    for (const char* name : {"PALLIX_DRIVES", "PALLIX_WINDIR", "PALLIX_CODEPAGE"}) unsetenv(name);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string fonts = ::testing::TempDir() + "pallix-layout-fonts-" + std::to_string(::getpid());
    pallix::test::UseOnlyInstalledFonts(fonts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(fonts, ec);
    return result;
}
