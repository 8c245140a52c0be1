// A night as the store's machine has it: the task set up with pallix_task,
// its service running on a clock set just before three, the monitor's "/x"
// run starting the collector, which reads the simulated controller and has
// the real uploader send the night to a live FTP server.
#include "MonitorTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "../controller/SimProcess.h"
#include "platform/Process.h"
#include "scheduler/TaskStore.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"
#include "tests/upload/UploadTestSupport.h"

namespace pallix::yrq::test {
namespace {

namespace up = pallix::uploadtest;

// What a night needs beside the installation: the programs of the night in
// `folder` ("YRQ Pallix"), the store's settings, the simulated controller
// on COM1 and a live FTP server named by the installation's defaults.
class NightPeers {
public:
    void LayOut(const fs::path& folder)
    {
        if (!up::HavePyftpdlib())
            GTEST_SKIP() << up::kPython << " cannot import pyftpdlib";
        fs::create_directories(folder);
        for (const char* program : {"YRQ", "YRQeod", "YRQftp", "pallix_task"})
            fs::copy_file(fs::path(PALLIX_BIN_DIR) / program, folder / program);
        IniFile yrq(folder / "YRQ.ini");
        yrq.WriteString("Settings", "XWNum", "R1234567");
        yrq.WriteString("Settings", "Connection", "1");
        yrq.WriteString("Settings", "EODErrorMessage", "0");

        const fs::path peers = folder.parent_path();
        std::ofstream(peers / "errors.txt") << "0650,005,003,001\n0651,007,001,000\n";
        std::ofstream(peers / "products.txt") << "0,0,BIGMAC\n1,23,FRIES\n";
        sim_ = std::make_unique<pallix::test::SimProcess>(std::vector<std::string>{
            "--errors", (peers / "errors.txt").string(), "--products", (peers / "products.txt").string()});
        ASSERT_TRUE(sim_->Ready());

        remote_ = peers / "server" / "yrqdir";
        fs::create_directories(remote_);
        server_ = std::make_unique<up::FtpServer>(peers / "server");
        ASSERT_GT(server_->Port(), 0) << "the test FTP server did not start";
        std::ofstream(folder / "YrqFtpDefaults.ini", std::ios::binary)
            << "[Server]\r\nName=" << server_->Url() << "\r\nName2=" << up::DeadServerUrl()
            << "\r\nName3=" << up::DeadServerUrl() << "\r\n[User]\r\nUser=" << up::kUser
            << "\r\nPassWord=" << up::kPassword << "\r\n";
    }

    // The night's four files went out, once each, and left the outbox.
    void ExpectNightSent(const fs::path& inbox) const
    {
        EXPECT_TRUE(FindFiles(inbox, "*", FindWhat::Both).empty());
        for (const char* pattern : {"R1234567_YRQData_??????????????.raw", "R1234567_YRQProducts_????????.raw",
                                    "R1234567_YRQLog_????????.raw", "R1234567_YRQDump_????????.raw"})
            EXPECT_EQ(FindFiles(remote_, pattern, FindWhat::Files).size(), 1u) << pattern;
        EXPECT_EQ(FindFiles(remote_, "*", FindWhat::Files).size(), 4u);
        const auto data = FindFiles(remote_, "R1234567_YRQData_*.raw", FindWhat::Files);
        ASSERT_EQ(data.size(), 1u);
        const std::string records = up::ReadFile(remote_ / data.front());
        EXPECT_GE(std::count(records.begin(), records.end(), '\n'), 3) << records << "a header and the records";
    }

    fs::path Remote() const { return remote_; }
    pallix::test::SimProcess& Sim() { return *sim_; }

private:
    fs::path remote_;
    std::unique_ptr<pallix::test::SimProcess> sim_;
    std::unique_ptr<up::FtpServer> server_;
};

class TaskNight : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(peers_.LayOut(inst_.Folder()));
        if (IsSkipped())
            return;
        inst_.Yrq().WriteString("Settings", "InstallDir", "C:\\YRQ Pallix");
    }
    void TearDown() override
    {
        if (service_.Started() && !service_.Wait(std::chrono::milliseconds(0))) {
            service_.Terminate();
            service_.Wait(std::chrono::seconds(10));
        }
    }

    fs::path Tasks() const { return inst_.Root() / "Windows" / "Tasks"; }

    StartOptions Command(const std::vector<std::string>& args) const
    {
        StartOptions o;
        o.program = inst_.Folder() / "pallix_task";
        o.args = args;
        o.env["PALLIX_WINDIR"] = (inst_.Root() / "Windows").string();
        o.env["PALLIX_DRIVES"] = "C=" + inst_.Root().string();
        o.env["PALLIX_COM1"] = std::getenv("PALLIX_COM1");
        // Replies within 2 s; the uploader gets a minute to send the night.
        o.env["PALLIX_EOD_FAST_TIMING"] = "2000,60000";
        return o;
    }

    static bool WaitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 9000; ++i) {  // three minutes
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }

    TempInstall inst_;
    NightPeers peers_;
    Process service_;
};

TEST_F(TaskNight, ServiceRunsTheNightlyTaskAtThreeAndTheNightIsUploaded)
{
    Process create;
    ASSERT_TRUE(create.Start(Command({"create", "Nightly End of Day", "--program", "C:\\YRQ Pallix\\YRQ.exe",
                                      "--args", "/x", "--at", "03:00"})));
    ASSERT_TRUE(create.Wait(std::chrono::seconds(60)));
    ASSERT_EQ(create.ExitCode(), 0);
    const auto created = TaskStore(Tasks()).Read("Nightly End of Day");
    ASSERT_TRUE(created && created->nextRunTime);
    const TimePoint three = *created->nextRunTime;

    // The service's clock starts two seconds before the task's time.
    const fs::path log = inst_.Root() / "service.log";
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(logFd, 0);
    StartOptions o = Command({"service", "--clock", TaskTimeText(three - std::chrono::seconds(2))});
    o.stderrFd = logFd;
    ASSERT_TRUE(service_.Start(o));
    ::close(logFd);

    const TaskStore store(Tasks());
    ASSERT_TRUE(WaitFor([&] { return store.Connect() == 0; })) << "the service holds its lock";
    ASSERT_TRUE(WaitFor([&] {
        const auto t = store.Read("Nightly End of Day");
        return t && t->mostRecentRunTime && !RunGoesOn(*t);
    })) << up::ReadFile(log);
    const auto t = store.Read("Nightly End of Day");
    EXPECT_EQ(t->exitCode, 0) << up::ReadFile(log);
    EXPECT_EQ(t->status, kTaskReady);
    EXPECT_EQ(TaskTimeText(*t->mostRecentRunTime), TaskTimeText(three));
    EXPECT_EQ(TaskTimeText(*t->nextRunTime).substr(11), "03:00:00");
    EXPECT_EQ(*t->nextRunTime - three, std::chrono::hours(24)) << TaskTimeText(*t->nextRunTime);
    EXPECT_EQ(inst_.Yrq().ReadString("BackupLog", "lastResult"), "0");

    // The night's files went out and left the outbox.
    peers_.ExpectNightSent(inst_.Inbox());

    // The service stops when asked, and said what it did.
    ASSERT_TRUE(service_.RequestClose());
    ASSERT_TRUE(service_.Wait(std::chrono::seconds(60)));
    EXPECT_EQ(service_.ExitCode(), 0);
    EXPECT_EQ(store.Connect(), kServiceNotRunning);
    const std::string said = up::ReadFile(log);
    EXPECT_NE(said.find("task \"Nightly End of Day\": started " + (inst_.Folder() / "YRQ").string() + " /x\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("task \"Nightly End of Day\": ended with exit code 0"), std::string::npos) << said;
    const std::string tables = peers_.Sim().StopAndDump();
    EXPECT_EQ(pallix::test::DumpValues(tables, "clears"), std::vector<std::string>{"1"});
}


// The installation as the README lays it out: the root on no drive, no
// PALLIX_DRIVES nor PALLIX_WINDIR (drive C is "drive_c" beside the root and
// the Windows folder lies on it), the task created with the README's
// command, which names the program by its Linux path, and run as the
// monitor's Test runs it. The monitor records its folder in YRQ.ini for the
// collector and the uploader, which must find it again, whatever its
// letters: ones the ANSI code page holds, and ones it does not.
TEST(ReadmeNight, TheNightlyTaskOfAnInstallationOnNoDriveUploadsTheNight)
{
    for (const char* under : {"", "K\u00fcche Z\u00fcrich", "\u53a8\u623f"}) {
        SCOPED_TRACE(std::string("root under \"") + under + "\"");
        up::TempFolder temp("readme-night");
        const fs::path root = temp.Path() / under / "root";
        const fs::path folder = root / "YRQ Pallix";
        NightPeers peers;
        ASSERT_NO_FATAL_FAILURE(peers.LayOut(folder));
        if (::testing::Test::IsSkipped())
            return;
        fs::create_directories(root / "POSInterface");
        IniFile(root / "POSInterface" / "PCPallix.ini").WriteString("Communication Port", "Port", "1");

        const pallix::testutil::ScopedEnv drives("PALLIX_DRIVES", std::nullopt);
        const pallix::testutil::ScopedEnv windir("PALLIX_WINDIR", std::nullopt);

        const auto run = [&](const std::vector<std::string>& args) {
            Process p;
            StartOptions o;
            o.program = folder / "pallix_task";
            o.args = args;
            o.env["PALLIX_EOD_FAST_TIMING"] = "2000,60000";
            EXPECT_TRUE(p.Start(o));
            EXPECT_TRUE(p.Wait(std::chrono::minutes(3)));
            return p.ExitCode().value_or(-1);
        };
        ASSERT_EQ(run({"create", "Nightly End of Day", "--program", (folder / "YRQ").string(), "--args", "/x",
                       "--at", "03:00"}),
                  0);
        const fs::path tasks = temp.Path() / under / "drive_c" / "Windows" / "Tasks";
        ASSERT_TRUE(fs::exists(tasks / "Nightly End of Day.job"));
        const auto task = TaskStore(tasks).Read("Nightly End of Day");
        ASSERT_TRUE(task);
        EXPECT_EQ(TaskStore::ProgramOf(task->applicationName), folder / "YRQ") << task->applicationName;
        EXPECT_EQ(run({"run", "Nightly End of Day"}), 0);

        const IniFile yrq(folder / "YRQ.ini");
        EXPECT_EQ(yrq.ReadString("BackupLog", "lastResult"), "0");
        const std::string installDir = yrq_ini::ReadInstallDir(yrq);
        EXPECT_EQ(FromWindowsPath(installDir), folder) << installDir;
        peers.ExpectNightSent(folder / "Data" / "Inbox");
        EXPECT_EQ(FromWindowsPath(ReadPathSetting(IniFile(folder / "YrqFtp.ini"), "Settings", "InstallDir")),
                  folder / "Data" / "Inbox");
        EXPECT_FALSE(fs::exists(temp.Path() / under / "drive_c" / root.relative_path())) << "nothing went to drive C";
    }
}

}  // namespace
}  // namespace pallix::yrq::test
