// The collector's "already running" check against a second collector
// started moments after the first.
#include "EodInstall.h"

#include "endofday/CYRQeodApp.h"
#include "platform/FileLock.h"

#include <gtest/gtest.h>

namespace pallix::eod {
namespace {

using test::EodInstall;

const std::map<std::string, std::string> kNoPort{{"PALLIX_COM1", "/nonexistent/com1"}};

TEST(EodStart, ACollectorThatHasNotWrittenItsHandleYetKeepsASecondOut)
{
    // The first collector is past its check but has not closed the monitor
    // yet, so eodHandle still reads "0": a second start ends with 1 all the
    // same, and leaves eodHandle as it is.
    for (const std::string args : {" /x", " /x /b"}) {
        EodInstall inst;
        inst.Yrq().WriteString("Instance", "eodHandle", "0");
        inst.Yrq().WriteString("BackupLog", "lastResult", "-1");
        FileLock first = FileLock::TryOf(RunLockName(inst.Folder()));
        ASSERT_TRUE(first.Held());
        EXPECT_EQ(inst.Run(args, kNoPort), 1) << args;
        EXPECT_EQ(inst.Yrq().ReadString("BackupLog", "lastResult"), "1") << args;
        EXPECT_EQ(inst.Yrq().ReadString("Instance", "eodHandle"), "0") << args;
        // Once the first has ended, the next start runs.
        first.Release();
        EXPECT_EQ(inst.Run(args, kNoPort), 4) << args;
        EXPECT_TRUE(FileLock::TryOf(RunLockName(inst.Folder())).Held()) << args << ": the lock ends with the run";
    }
}

}  // namespace
}  // namespace pallix::eod
