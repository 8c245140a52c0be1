// A collector kept out by its run lock says so, and names the holder only
// as truly as it can be told.
#include "EodInstall.h"

#include "endofday/CYRQeodApp.h"
#include "platform/FileLock.h"

#include <gtest/gtest.h>

namespace pallix::eod {
namespace {

using test::EodInstall;

const std::map<std::string, std::string> kNoPort{{"PALLIX_COM1", "/nonexistent/com1"}};

TEST(EodLock, ACollectorKeptOutByItsLockSaysWhoHoldsItOnItsStandardError)
{
    const struct {
        bool named;
        const char* says;
    } cases[] = {{true, "process "}, {false, "cannot be named"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        EodInstall inst;
        inst.CaptureConsole();
        RunLock first = RunLock::Take(RunLockName(inst.Folder()));
        ASSERT_TRUE(first.Held());
        if (c.named) {
            ASSERT_TRUE(first.WriteToken());
        }
        EXPECT_EQ(inst.Run(" /x", kNoPort), 1);
        const std::string said = inst.Console();
        EXPECT_NE(said.find(RunLockName(inst.Folder()).string()), std::string::npos) << said;
        EXPECT_NE(said.find(c.named ? "process " + std::to_string(::getpid()) : c.says), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace pallix::eod
