// The collector's "already running" check against a second collector
// started moments after the first.
#include "EodInstall.h"

#include "endofday/CYRQeodApp.h"
#include "endofday/EodFiles.h"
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
        RunLock first = RunLock::Take(RunLockName(inst.Folder()));
        ASSERT_TRUE(first.Held());
        EXPECT_EQ(inst.Run(args, kNoPort), 1) << args;
        EXPECT_EQ(inst.Yrq().ReadString("BackupLog", "lastResult"), "1") << args;
        EXPECT_EQ(inst.Yrq().ReadString("Instance", "eodHandle"), "0") << args;
        // Once the first has ended, the next start runs.
        first.Release();
        EXPECT_EQ(inst.Run(args, kNoPort), 4) << args;
        EXPECT_TRUE(RunLock::Take(RunLockName(inst.Folder())).Held()) << args << ": the lock ends with the run";
    }
}

TEST(EodStart, ARunLockThatCannotBeTakenKeepsTheCollectorFromTheControllerAndIsLogged)
{
    // Without its lock a second collector could share the controller and
    // the outbox: the run does not start, and its log says why.
    EodInstall inst;
    fs::create_directory(RunLockName(inst.Folder()));
    EXPECT_EQ(inst.Run(" /x", kNoPort), 1);
    EXPECT_EQ(inst.Yrq().ReadString("BackupLog", "lastResult"), "1");
    std::string log;
    for (const auto& entry : fs::directory_iterator(inst.Inbox()))
        if (entry.path().filename().string().starts_with("R1234567_YRQLog_"))
            log += EodInstall::Read(entry.path());
    EXPECT_NE(log.find(" - Cannot take the lock of the end-of-day collector, " + RunLockName(inst.Folder()).string() +
                       " is a folder"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("COM Port"), std::string::npos) << "the controller is not tried:\n" << log;
}

}  // namespace
}  // namespace pallix::eod
