/*
 * Runs the tests under a Qt application drawing offscreen, with the environment settled before its
 * construction.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    for (const char* name : {"PALLIX_DRIVES", "PALLIX_WINDIR", "PALLIX_CODEPAGE"}) unsetenv(name);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
