// The built monitor program: the scheduled end-of-day start with stub
// collectors, the single instance and the orderly close.
#include "MonitorTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>

#include "../controller/SimProcess.h"
#include "endofday/CYRQeodApp.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace pallix::yrq::test {
namespace {

class YRQProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy_file(fs::path(PALLIX_BIN_DIR) / "YRQ", inst_.Folder() / "YRQ");
        inst_.Yrq().WriteString("Settings", "XWNum", "R1234567");
    }

    void Collector(const std::string& body)
    {
        const fs::path p = inst_.Folder() / "YRQeod";
        std::ofstream(p) << "#!/bin/sh\n" << body;
        ::chmod(p.c_str(), 0755);
    }

    StartOptions Options(const std::vector<std::string>& args)
    {
        StartOptions o;
        o.program = inst_.Folder() / "YRQ";
        o.args = args;
        o.workingFolder = inst_.Root();
        o.env["PALLIX_WINDIR"] = (inst_.Root() / "Windows").string();
        o.env["PALLIX_DRIVES"] = "C=" + inst_.Root().string();
        o.env["PALLIX_YRQ_FAST_TIMING"] = "100";
        o.env["QT_QPA_PLATFORM"] = "offscreen";
        return o;
    }

    // Runs the program to its end; its exit code.
    int Run(const std::vector<std::string>& args)
    {
        Process p;
        if (!p.Start(Options(args)))
            return -1000;
        if (!p.Wait(std::chrono::seconds(120))) {
            p.Terminate();
            p.Wait(std::chrono::seconds(5));
            return -2000;
        }
        return p.ExitCode().value_or(-3000);
    }

    // Starts the program with its standard error going to `said`.
    static bool StartSaying(Process& p, StartOptions o, const fs::path& said)
    {
        const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err < 0)
            return false;
        o.stderrFd = err;
        const bool started = p.Start(o);
        ::close(err);
        return started;
    }

    static bool WaitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 3000; ++i) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }

    // The collector's log of the day in the outbox.
    std::string DaysLog() const
    {
        std::string log;
        for (const std::string& name : FindFiles(inst_.Inbox(), "R1234567_YRQLog_*.raw"))
            log += TempInstall::Read(inst_.Inbox() / name);
        return log;
    }

    TempInstall inst_;
};

TEST_F(YRQProgram, ScheduledStartRunsTheCollectorAndEndsWithItsResult)
{
    Collector("pwd > ran.txt\necho \"$@\" >> ran.txt\nprintf '\\n[BackupLog]\\nlastResult=4\\n' >> YRQ.ini\n");
    EXPECT_EQ(Run({"/d3", "/x"}), 4);
    EXPECT_EQ(TempInstall::Read(inst_.Folder() / "ran.txt"), inst_.Folder().string() + "\n/d3 /x\n");
    const IniFile yrq = inst_.Yrq();
    EXPECT_EQ(yrq.ReadString("Settings", "YRQVersion"), "5.04.1");
    EXPECT_EQ(yrq.ReadString("Settings", "InstallDir"), "C:\\YRQ Pallix\\");
    EXPECT_FALSE(yrq.KeyExists("Instance", "Handle")) << "no window, no token";
}

// An installation shared by a group: the programs in a tree of the
// installer's, whose "YRQ Pallix" links to the group's folder of the
// monitor's settings and data. The night keeps YRQ.ini there and works
// there, and starts the collector of the programs' tree, not one put
// beside the data.
TEST_F(YRQProgram, ScheduledStartKeepsItsDataInTheLinkedFolderAndStartsTheCollectorBesideItself)
{
    const fs::path programs = inst_.Root() / "Programs" / "YRQ Pallix";
    fs::create_directories(programs);
    ::chmod(programs.c_str(), 0755);
    fs::rename(inst_.Folder() / "YRQ", programs / "YRQ");
    fs::create_directory_symlink(inst_.Folder(), programs / ".pallix-data");
    const std::string report = "pwd > ran.txt\necho \"$0 $*\" >> ran.txt\nprintf '\\n[BackupLog]\\nlastResult=4\\n' >> YRQ.ini\n";
    std::ofstream(programs / "YRQeod") << "#!/bin/sh\n" << report;
    ::chmod((programs / "YRQeod").c_str(), 0755);
    Collector("echo planted > planted.txt\nexit 9\n");  // beside the data: never run

    StartOptions o = Options({"/x"});
    o.program = programs / "YRQ";
    Process p;
    ASSERT_TRUE(p.Start(o));
    ASSERT_TRUE(p.Wait(std::chrono::seconds(120)));
    EXPECT_EQ(p.ExitCode(), 4);
    EXPECT_EQ(TempInstall::Read(inst_.Folder() / "ran.txt"),
              inst_.Folder().string() + "\n" + (programs / "YRQeod").string() + " /x\n");
    EXPECT_FALSE(fs::exists(inst_.Folder() / "planted.txt"));
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "InstallDir"), "C:\\YRQ Pallix\\");
    EXPECT_FALSE(fs::exists(programs / "YRQ.ini")) << "nothing written among the programs";
}

// The collector that the night would start belongs to another user: it is
// not started, and the night's output says why.
TEST_F(YRQProgram, ScheduledStartDoesNotStartACollectorThatAnotherUserMayChange)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    Collector("echo ran > ran.txt\nprintf '\\n[BackupLog]\\nlastResult=0\\n' >> YRQ.ini\n");
    ASSERT_EQ(::chown((inst_.Folder() / "YRQeod").c_str(), 65534, 65534), 0);
    const fs::path said = inst_.Root() / "said.txt";
    Process night;
    ASSERT_TRUE(StartSaying(night, Options({"/x"}), said));
    ASSERT_TRUE(night.Wait(std::chrono::seconds(120)));
    EXPECT_EQ(night.ExitCode(), 255);
    EXPECT_FALSE(fs::exists(inst_.Folder() / "ran.txt"));
    EXPECT_NE(TempInstall::Read(said).find((inst_.Folder() / "YRQeod").string() +
                                           " is not started: other users may change it (it belongs to user "),
              std::string::npos)
        << TempInstall::Read(said);
}

TEST_F(YRQProgram, ScheduledStartWaitsForACollectorThatRunsAlready)
{
    // PC Pallix's backup run is still uploading when the night's starts:
    // the night waits for it to end (and says so) and then runs its own
    // collector, which reads the controller as every night.
    Collector("echo ran > ran.txt\nprintf '\\n[BackupLog]\\nlastResult=0\\n' >> YRQ.ini\n");
    RunLock backup = RunLock::Take(eod::RunLockName(inst_.Folder()));
    ASSERT_TRUE(backup.Held());
    ASSERT_TRUE(backup.WriteToken());
    const fs::path said = inst_.Root() / "said.txt";
    Process night;
    ASSERT_TRUE(StartSaying(night, Options({"/x"}), said));
    EXPECT_TRUE(WaitFor([&] { return TempInstall::Read(said).find("waits for it to end") != std::string::npos; }))
        << TempInstall::Read(said);
    EXPECT_NE(TempInstall::Read(said).find("(process " + std::to_string(::getpid()) + ")"), std::string::npos);
    EXPECT_FALSE(fs::exists(inst_.Folder() / "ran.txt")) << "not while the other runs";
    backup.Release();
    ASSERT_TRUE(night.Wait(std::chrono::seconds(120)));
    EXPECT_EQ(night.ExitCode(), 0);
    EXPECT_EQ(TempInstall::Read(inst_.Folder() / "ran.txt"), "ran\n");
    EXPECT_NE(TempInstall::Read(said).find("the running collector ended after"), std::string::npos)
        << TempInstall::Read(said);
    // The day's log, which goes to the server, says so too.
    const std::string log = DaysLog();
    EXPECT_TRUE(std::regex_search(log, std::regex("\\d\\d:\\d\\d:\\d\\d - The nightly end-of-day run waited \\d+ s for "
                                                  "the end-of-day collector \\(process " +
                                                  std::to_string(::getpid()) + "\\) that was running before it to end\\.\n")))
        << log;
}

TEST_F(YRQProgram, ScheduledStartWaitsForARunningCollectorOnlySoLong)
{
    // A collector that never ends (stopped, hung) holds the night up only
    // as long as the monitor would let its own run; then tonight's starts
    // and decides for itself.
    Collector("echo ran > ran.txt\nexit 1\n");
    RunLock hung = RunLock::Take(eod::RunLockName(inst_.Folder()));
    ASSERT_TRUE(hung.Held());
    // Its file holds the token of a collector that has ended: no one it
    // names holds the lock.
    Process ended;
    StartOptions quick;
    quick.program = "/bin/true";
    ASSERT_TRUE(ended.Start(quick));
    const auto endedToken = InstanceToken::Of(ended.Pid());
    ASSERT_TRUE(ended.Wait(std::chrono::seconds(60)));
    if (endedToken)
        std::ofstream(eod::RunLockName(inst_.Folder())) << endedToken->ToString() << "\n";
    const fs::path said = inst_.Root() / "said.txt";
    StartOptions o = Options({"/x"});
    o.env["PALLIX_YRQ_FAST_TIMING"] = "20";  // 1.2 s for a running collector
    Process night;
    ASSERT_TRUE(StartSaying(night, o, said));
    ASSERT_TRUE(night.Wait(std::chrono::seconds(120)));
    EXPECT_EQ(TempInstall::Read(inst_.Folder() / "ran.txt"), "ran\n");
    EXPECT_NE(TempInstall::Read(said).find("the collector still runs after"), std::string::npos)
        << TempInstall::Read(said);
    EXPECT_NE(TempInstall::Read(said).find("is held by a program that cannot be named"), std::string::npos)
        << TempInstall::Read(said);
    if (endedToken) {
        EXPECT_EQ(TempInstall::Read(said).find("(process " + std::to_string(endedToken->pid) + ")"), std::string::npos)
            << TempInstall::Read(said);
    }
    // The night's outcome is in the day's log, which goes to the server.
    const std::string log = DaysLog();
    EXPECT_TRUE(std::regex_search(log, std::regex("\\d\\d:\\d\\d:\\d\\d - The nightly end-of-day run waited \\d+ s, as "
                                                  "long as it may, for the end-of-day collector that was running "
                                                  "before it; that one still runs, and the night's collector does "
                                                  "not read Kitchen Pallix while it does\\.\n")))
        << log;
}

TEST_F(YRQProgram, ScheduledStartWithoutAResult)
{
    Collector("exit 0\n");
    EXPECT_EQ(Run({"/X"}), 255) << "lastResult missing: -1";
}

TEST_F(YRQProgram, ScheduledStartTakesTheResultACollectorCouldNotRecord)
{
    // Last night's record; tonight's collector cannot write YRQ.ini (a full
    // disk) and ends with its own code.
    inst_.Yrq().WriteString("BackupLog", "lastRun", "2024-03-11 23:30:00");
    inst_.Yrq().WriteString("BackupLog", "lastResult", "0");
    Collector("exit 8\n");
    EXPECT_EQ(Run({"/x"}), 8) << "not last night's 0";
    Collector("exit 255\n");
    EXPECT_EQ(Run({"/x"}), 255);
    // A collector that recorded its result: that result.
    Collector("printf '\\n[BackupLog]\\nlastRun=2024-03-12 23:30:00\\nlastResult=6\\n' >> YRQ.ini\nexit 6\n");
    EXPECT_EQ(Run({"/x"}), 6);
}

TEST_F(YRQProgram, CollectorThatCannotStartGivesMinusOne)
{
    inst_.Yrq().WriteString("BackupLog", "lastResult", "0");  // an older night's
    EXPECT_EQ(Run({"/x"}), 255);
}

TEST_F(YRQProgram, HangingCollectorIsAskedToCloseThenTerminated)
{
    Collector("trap 'echo asked > asked.txt' TERM\nwhile :; do sleep 0.1; done\n");
    EXPECT_EQ(Run({"/x"}), 255);
    EXPECT_EQ(TempInstall::Read(inst_.Folder() / "asked.txt"), "asked\n");
}

TEST_F(YRQProgram, SecondStartBesideALiveMonitor)
{
    Process other;
    StartOptions o;
    o.program = "/bin/sleep";
    o.args = {"60"};
    ASSERT_TRUE(other.Start(o));
    const auto token = InstanceToken::Of(other.Pid());
    ASSERT_TRUE(token);
    inst_.Yrq().WriteString("Instance", "Handle", token->ToString());
    EXPECT_EQ(Run({}), 255);
    ASSERT_TRUE(other.Wait(std::chrono::seconds(30))) << "the running one was asked to come forward";
    EXPECT_EQ(other.ExitCode(), 128 + SIGUSR1);
}

TEST_F(YRQProgram, SecondStartWhileTheEndOfDayTaskDialogIsOpen)
{
    StartOptions o = Options({});
    o.env["PALLIX_COM1"] = (inst_.Root() / "no-such-port").string();
    Process first;
    ASSERT_TRUE(first.Start(o));
    const IniFile yrq = inst_.Yrq();
    const std::string own = InstanceToken::Of(first.Pid())->ToString();
    ASSERT_TRUE(WaitFor([&] { return yrq.ReadString("Instance", "Handle") == own; }));
    // Its End-of-Day Task dialog is open: the handle reads "0" meanwhile.
    inst_.Yrq().WriteString("Instance", "Handle", "0");
    Process second;
    ASSERT_TRUE(second.Start(o));
    const bool ended = second.Wait(std::chrono::seconds(60));
    if (!ended) {
        second.Terminate();
        second.Wait(std::chrono::seconds(5));
    }
    EXPECT_TRUE(ended) << "a second monitor runs beside the first, both polling the controller";
    EXPECT_EQ(second.ExitCode(), 255);
    EXPECT_TRUE(first.Running()) << "the first one was asked to come forward, not to end";
    first.RequestClose();
    ASSERT_TRUE(first.Wait(std::chrono::seconds(30)));
    // Once it has ended, a monitor starts again.
    Process third;
    ASSERT_TRUE(third.Start(o));
    const std::string next = InstanceToken::Of(third.Pid())->ToString();
    EXPECT_TRUE(WaitFor([&] { return yrq.ReadString("Instance", "Handle") == next; }));
    third.RequestClose();
    EXPECT_TRUE(third.Wait(std::chrono::seconds(30)));
}

TEST_F(YRQProgram, StaleTokenDoesNotStopTheStartAndCloseIsOrderly)
{
    pallix::test::SimProcess sim({});
    ASSERT_TRUE(sim.Ready());
    InstanceToken stale = InstanceToken::Self();
    stale.startTime += 1;  // this process id, another start: not the same instance
    inst_.Yrq().WriteString("Instance", "Handle", stale.ToString());
    Process p;
    StartOptions o = Options({"/D1"});
    o.env["PALLIX_COM1"] = std::getenv("PALLIX_COM1");
    ASSERT_TRUE(p.Start(o));
    const IniFile yrq = inst_.Yrq();
    const std::string own = InstanceToken::Of(p.Pid())->ToString();
    ASSERT_TRUE(WaitFor([&] { return yrq.ReadString("Instance", "Handle") == own; }));
    ASSERT_TRUE(WaitFor([&] { return !FindFiles(inst_.Inbox(), "*_YRQLog_*.raw").empty(); }));
    const fs::path log = inst_.Inbox() / FindFiles(inst_.Inbox(), "*_YRQLog_*.raw").front();
    ASSERT_TRUE(WaitFor([&] { return TempInstall::Read(log).find("KP v5.00") != std::string::npos; }));
    p.RequestClose();
    ASSERT_TRUE(p.Wait(std::chrono::seconds(5))) << "closes within the collector's wait";
    EXPECT_EQ(p.ExitCode(), 255);
    EXPECT_EQ(yrq.ReadString("Instance", "Handle"), "0");
    const std::string text = TempInstall::Read(log);
    EXPECT_NE(text.find("Franchise - Normal - KP v5.00 ********************\n"), std::string::npos) << text;
    EXPECT_NE(text.find("YRQ Closed.\n\n\n\n"), std::string::npos) << text;
    EXPECT_NE(yrq.ReadString("Timezone", "DST"), "");
}

TEST_F(YRQProgram, PictureTakenWhileABoxIsOpenAtStart)
{
    // No controller on the port: "Problem connecting" opens at start.
    const fs::path shot = inst_.Root() / "shot.png";
    StartOptions o = Options({});
    o.env["PALLIX_COM1"] = (inst_.Root() / "no-such-port").string();
    o.env["PALLIX_SCREENSHOT"] = shot.string();
    Process p;
    ASSERT_TRUE(p.Start(o));
    if (!p.Wait(std::chrono::seconds(60))) {
        p.Terminate();
        p.Wait(std::chrono::seconds(5));
        FAIL() << "no picture: the box held the start up";
    }
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(fs::file_size(shot), 1000u);
    EXPECT_EQ(inst_.Yrq().ReadString("Instance", "Handle"), "0") << "an orderly end";
}

TEST_F(YRQProgram, CloseRequestWhileTheFirstStartAsksForTheStoreEndsTheProgram)
{
    inst_.Yrq().WriteString("Settings", "XWNum", "R0000000");
    Process p;
    ASSERT_TRUE(p.Start(Options({"/D1"})));
    const IniFile yrq = inst_.Yrq();
    const std::string own = InstanceToken::Of(p.Pid())->ToString();
    // The frame writes its token before the view asks for the store number.
    ASSERT_TRUE(WaitFor([&] { return yrq.ReadString("Instance", "Handle") == own; }));
    p.RequestClose();
    if (!p.Wait(std::chrono::seconds(30))) {
        p.Terminate();
        p.Wait(std::chrono::seconds(5));
        FAIL() << "ends although the store number was never given";
    }
    EXPECT_EQ(p.ExitCode(), 255);
    EXPECT_EQ(yrq.ReadString("Instance", "Handle"), "0");
    EXPECT_EQ(yrq.ReadString("Settings", "XWNum"), "R0000000");
    const auto logs = FindFiles(inst_.Inbox(), "R0000000_YRQLog_*.raw");
    ASSERT_EQ(logs.size(), 1u);
    const std::string text = TempInstall::Read(inst_.Inbox() / logs[0]);
    EXPECT_NE(text.find("YRQ Closed.\n\n\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("{25,147}"), std::string::npos) << "no polling starts after the close";
}

}  // namespace
}  // namespace pallix::yrq::test
