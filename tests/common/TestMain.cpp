#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Tests never see the settings of the machine they run on.
    for (const char* name : {"PALLIX_DRIVES", "PALLIX_WINDIR", "PALLIX_CODEPAGE"}) unsetenv(name);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
