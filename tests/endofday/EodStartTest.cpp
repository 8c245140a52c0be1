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
        // Once the first has ended (its upload emptied the outbox, where
        // this start's log line waited), the next start runs.
        first.Release();
        fs::remove_all(inst.Inbox());
        EXPECT_EQ(inst.Run(args, kNoPort), 4) << args;
        EXPECT_TRUE(RunLock::Take(RunLockName(inst.Folder())).Held()) << args << ": the lock ends with the run";
    }
}

// A start refused because another collector holds the run lock (the
// backup run of a send still uploading when the night's starts): the day's
// log, which goes to the server, says why the night read nothing, and the
// record of the last run stays the running collector's.
TEST(EodStart, ACollectorRefusedByTheRunLockSaysWhyAndLeavesTheLastRun)
{
    for (const std::string args : {" /x", " /x /b"}) {
        SCOPED_TRACE(args);
        EodInstall inst;
        inst.Yrq().WriteString("BackupLog", "lastRun", "2024-03-12 23:30:00");
        inst.Yrq().WriteString("BackupLog", "lastResult", "-1");
        RunLock running = RunLock::Take(RunLockName(inst.Folder()));
        ASSERT_TRUE(running.Held());
        ASSERT_TRUE(running.WriteToken());
        EXPECT_EQ(inst.Run(args, kNoPort), 1);
        EXPECT_EQ(inst.Yrq().ReadString("BackupLog", "lastResult"), "1");
        EXPECT_EQ(inst.Yrq().ReadString("BackupLog", "lastRun"), "2024-03-12 23:30:00");
        std::string log;
        for (const std::string& name : FindFiles(inst.Inbox(), "R1234567_YRQLog_*.raw"))
            log += EodInstall::Read(inst.Inbox() / name);
        const std::string kind = args == " /x" ? "end-of-day" : "backup";
        // The reason as the lock gives it.
        const std::string why = RunLock::Take(RunLockName(inst.Folder())).Why();
        EXPECT_NE(log.find(" - Another end-of-day collector (process " + std::to_string(::getpid()) + ") is running (" +
                           why + "); this " + kind + " run does not start.\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("COM Port"), std::string::npos) << "the controller is not tried:\n" << log;
    }
    // A holder that has not named itself (yet) is not named after the
    // token an earlier collector left in the lock file.
    EodInstall inst;
    std::ofstream(RunLockName(inst.Folder())) << std::to_string(::getpid()) << ":1";
    RunLock running = RunLock::Take(RunLockName(inst.Folder()));
    ASSERT_TRUE(running.Held());
    EXPECT_EQ(inst.Run(" /x", kNoPort), 1);
    std::string log;
    for (const std::string& name : FindFiles(inst.Inbox(), "R1234567_YRQLog_*.raw"))
        log += EodInstall::Read(inst.Inbox() / name);
    EXPECT_NE(log.find(" - Another end-of-day collector is running ("), std::string::npos) << log;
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
