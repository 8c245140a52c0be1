// The road of the night: the built collector reads the simulated controller,
// then the real broadband uploader, copied beside it, sends the outbox to a
// live FTP server. And the night the server refuses the login: the files
// wait in the outbox and the morning's backup run sends them.
#include "EodInstall.h"
#include "tests/controller/SimProcess.h"
#include "tests/upload/UploadTestSupport.h"

#include "wire/ControllerFrame.h"
#include "endofday/EodDecision.h"
#include "endofday/EodFiles.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <regex>

namespace pallix::eod {
namespace {

namespace up = pallix::uploadtest;
using pallix::test::DumpValues;
using pallix::test::SimProcess;
using test::EodInstall;

// The reply time-out the collector runs with here (ms): the uploader is
// given four times as long to end on its own, room enough for a loaded
// machine; a night that goes well waits on none of it.
// Replies within 2 s; the real uploader gets a minute to send the night
// (its own limit is not what these tests are about).
constexpr const char* kReplyMs = "2000,60000";

// Drive C is the installation root, so the uploader finds the collector's
// outbox through YRQ.ini [Settings] InstallDir as a store's machine does.
constexpr const char* kInstallDir = "C:\\YRQ Pallix";

// The files one night leaves for the uploader, by name pattern.
const char* const kNightFiles[] = {
    "R1234567_YRQData_??????????????.raw", "R1234567_YRQProducts_????????.raw", "R1234567_YRQLog_????????.raw",
    "R1234567_YRQDump_????????.raw",       "R1234567_YRQLabor_????????.raw",
};

std::string Record(int minute, int field2, int event, int field4)
{
    return FormatErrorRecord({minute, field2, event, field4}, Framing::Braces);
}

// Every file of `folder` (not its subfolders), name -> bytes.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : FindFiles(folder, "*", FindWhat::Files))
        files[name] = EodInstall::Read(folder / name);
    return files;
}

class EodNightRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!up::HavePyftpdlib())
            GTEST_SKIP() << up::kPython << " cannot import pyftpdlib";
        std::ofstream(inst_.Root() / "errors.txt") << "0650,005,003,001\n0300,012,010,131\n0651,007,001,000\n";
        std::ofstream(inst_.Root() / "products.txt") << "0,0,BIGMAC\n1,23,FRIES\n";
        std::ofstream(inst_.Pcp() / "LaborCfg.txt", std::ios::binary)
            << "[" << FormatLocal(Now(), "%Y.%m.%d") << "]\r\nCount=1\r\n1a=Day Manager\r\n[StoreClosed]\r\nSunday=0\r\n";
        sim_ = std::make_unique<SimProcess>(std::vector<std::string>{
            "--errors", (inst_.Root() / "errors.txt").string(), "--products", (inst_.Root() / "products.txt").string()});
        ASSERT_TRUE(sim_->Ready());

        // The real uploader, a copy (it finds its files beside its real path).
        fs::copy_file(fs::path(PALLIX_BIN_DIR) / "YRQftp", inst_.Folder() / "YRQftp");
        inst_.Yrq().WriteString("Settings", "InstallDir", kInstallDir);
        fs::create_directories(Remote());
        server_ = std::make_unique<up::FtpServer>(ServerRoot());
        ASSERT_GT(server_->Port(), 0) << "the test FTP server did not start";
    }

    fs::path ServerRoot() const { return inst_.Root() / "server"; }
    fs::path Remote() const { return ServerRoot() / "yrqdir"; }
    std::string FtpLog() const { return up::WithoutTimes(EodInstall::Read(inst_.Folder() / "FTPLogFile.txt")); }

    // The installation's uploader account, with the password given.
    void Defaults(const std::string& password)
    {
        std::ofstream(inst_.Folder() / "YrqFtpDefaults.ini", std::ios::binary)
            << "[Server]\r\nName=" << server_->Url() << "\r\nName2=" << up::DeadServerUrl()
            << "\r\nName3=" << up::DeadServerUrl() << "\r\n[User]\r\nUser=" << up::kUser
            << "\r\nPassWord=" << password << "\r\n";
    }

    int RunCollector(const std::string& args)
    {
        return inst_.Run(args, {{"PALLIX_EOD_FAST_TIMING", kReplyMs},
                                {"PALLIX_DRIVES", "C=" + inst_.Root().string()}});
    }

    // The five files of the night in `folder`, each with what the night
    // read from the controller.
    void ExpectNightFiles(const fs::path& folder)
    {
        auto only = [&](const char* pattern) {
            const auto names = FindFiles(folder, pattern, FindWhat::Files);
            EXPECT_EQ(names.size(), 1u) << pattern;
            return names.empty() ? fs::path() : folder / names.front();
        };
        EXPECT_EQ(FindFiles(folder, "*", FindWhat::Files).size(), std::size(kNightFiles));

        const std::string records = Record(649, 11, 10, 131) + "\n" + Record(650, 5, 3, 1) + "\n" +
                                    Record(300, 12, 10, 131) + "\n" + Record(651, 7, 1, 0) + "\n";
        const std::string raw = EodInstall::Read(only(kNightFiles[0]));
        const auto eol = raw.find('\n');
        ASSERT_NE(eol, std::string::npos) << raw;
        EXPECT_TRUE(std::regex_match(raw.substr(0, eol), std::regex("R1234567, .*, KP v5.00, 669, .*"))) << raw;
        EXPECT_EQ(raw.substr(eol + 1), records);

        // The products file byte for byte: UTF-16LE with its byte-order mark.
        const fs::path products = only(kNightFiles[1]);
        const std::string day = products.stem().string().substr(21);
        const std::string section = day.substr(0, 4) + "." + day.substr(4, 2) + "." + day.substr(6, 2);
        const std::string bytes = EodInstall::Read(products);
        EXPECT_EQ(bytes.substr(0, 2), "\xff\xfe");
        EXPECT_EQ(bytes, EncodeUtf16Le(Utf8ToWide("[" + section + "]\r\nDP1P1=BIGMAC\r\nDP2P24=FRIES\r\n"), true));

        const std::string log = EodInstall::Read(only(kNightFiles[2]));
        for (const char* line : {"Product Mix OK.\n", "Retrieved 1 BODs, 0 NULLs, and 3 Errors from Error Buffer.\n",
                                 "Kitchen Pallix Error Buffer Cleared.\n", "Product Mix written.\n",
                                 "YRQ Closed.\n\n\n\n"})
            EXPECT_NE(log.find(line), std::string::npos) << line << log;
        EXPECT_NE(EodInstall::Read(only(kNightFiles[3])).find("{37,150} = ClearBuf()\n"), std::string::npos);

        const IniFile labour(only(kNightFiles[4]));
        EXPECT_EQ(labour.ReadString(FormatLocal(Now(), "%Y.%m.%d"), "1a"), "Day Manager");
        EXPECT_TRUE(labour.KeyExists("Timezone", "Bias"));
    }

    void ExpectBufferCleared()
    {
        const std::string tables = sim_->StopAndDump();
        EXPECT_EQ(DumpValues(tables, "clears"), std::vector<std::string>{"1"});
        EXPECT_EQ(DumpValues(tables, "errors"), std::vector<std::string>{"0"});
    }

    EodInstall inst_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<up::FtpServer> server_;
};

TEST_F(EodNightRoad, NightGoesOutOverBroadband)
{
    Defaults(up::kPassword);
    EXPECT_EQ(RunCollector(" /x"), 0);
    EXPECT_EQ(inst_.Yrq().ReadString("BackupLog", "lastResult"), "0");
    EXPECT_TRUE(FindFiles(inst_.Inbox(), "*", FindWhat::Both).empty()) << "the outbox is empty once sent";
    ExpectNightFiles(Remote());
    ExpectBufferCleared();

    const std::string log = FtpLog();
    EXPECT_NE(log.find(std::string("\tT - Local Path: ") + kInstallDir + "\\Data\\InBox\\\r\n"), std::string::npos)
        << log;
    for (const auto& [name, bytes] : Contents(Remote()))
        EXPECT_NE(log.find(name + "\r\n\tT\r\n\tFile Transfered\r\n\tFile Erased\r\n"), std::string::npos)
            << name << "\n" << log;
    EXPECT_NE(log.find("Files Transfered 5\r\nFiles Not Transfered 0\r\n"), std::string::npos) << log;
}

TEST_F(EodNightRoad, RefusedLoginKeepsTheFilesForTheMorning)
{
    Defaults("wrong");
    EXPECT_EQ(RunCollector(" /x"), 6);
    EXPECT_EQ(inst_.Yrq().ReadString("BackupLog", "lastResult"), "6");
    EXPECT_TRUE(Contents(Remote()).empty());
    ExpectNightFiles(inst_.Inbox());
    ExpectBufferCleared();  // the records are safe in the outbox
    std::string log = FtpLog();
    EXPECT_NE(log.find("FTP Connection\r\n\tT - Error: "), std::string::npos) << log;
    EXPECT_EQ(log.find("Files Transfered"), std::string::npos) << log;

    // The morning's backup run, the account mended: what waited goes out
    // as it was.
    const auto waiting = Contents(inst_.Inbox());
    Defaults(up::kPassword);
    EXPECT_EQ(RunCollector(" /b"), 26);
    EXPECT_EQ(inst_.Yrq().ReadString("BackupLog", "lastResult"), "26");
    EXPECT_TRUE(FindFiles(inst_.Inbox(), "*", FindWhat::Both).empty());
    EXPECT_EQ(Contents(Remote()), waiting);
    log = FtpLog();
    EXPECT_NE(log.find("Files Transfered 5\r\nFiles Not Transfered 0\r\n"), std::string::npos) << log;
}

// An installation where the monitor has never run (YRQ.ini names no
// InstallDir), outside the default place: the uploader the collector starts
// finds the collector's outbox, for a send's backup run and for a night.
TEST_F(EodNightRoad, BeforeTheMonitorFirstRunsTheUploaderFindsTheCollectorsOutbox)
{
    Defaults(up::kPassword);
    for (const char* args : {" /x /b", " /x"}) {
        SCOPED_TRACE(args);
        IniFile yrq = inst_.Yrq();
        yrq.Edit([](IniFile::Editor& e) { e.DeleteKey("Settings", "InstallDir"); });
        ASSERT_FALSE(yrq.KeyExists("Settings", "InstallDir"));
        inst_.PutInOutbox("R1234567_YRQLog_20240312.raw", std::string("waiting ") + args + "\n");
        // The send's backup run: the last night (an hour ago) went well and
        // files wait, so it only uploads them. The night reads and uploads.
        inst_.Yrq().WriteString("BackupLog", "lastRun", StampText(Now() - std::chrono::hours(1)));
        inst_.Yrq().WriteString("BackupLog", "lastResult", "0");
        const bool backup = std::string(args).find("/b") != std::string::npos;
        EXPECT_EQ(RunCollector(args), backup ? 26 : 0);
        EXPECT_TRUE(FindFiles(inst_.Inbox(), "*", FindWhat::Both).empty()) << FtpLog();
        EXPECT_EQ(EodInstall::Read(Remote() / "R1234567_YRQLog_20240312.raw").substr(0, 9 + std::strlen(args)),
                  std::string("waiting ") + args + "\n");
        EXPECT_EQ(inst_.Yrq().ReadString("Settings", "InstallDir"), std::string(kInstallDir) + "\\");
        fs::remove_all(Remote());
        fs::create_directories(Remote());
    }
}

// Temporaries in the outbox: one a killed night left, its process id now
// another process's (as after a reboot), is swept at the start; one of a
// write still going on is kept. Neither is sent nor counted as waiting.
TEST_F(EodNightRoad, TemporariesInTheOutboxAreNeitherSentNorWaitedFor)
{
    Defaults(up::kPassword);
    fs::create_directories(inst_.Inbox());
    const InstanceToken self = InstanceToken::Self();
    const fs::path leftover = inst_.Inbox() / (".R1234567_YRQProducts_20240312.raw.~pallix-" +
                                               std::to_string(self.pid) + "-0-1-" + std::to_string(self.startTime + 1));
    const fs::path writing = TempSibling(inst_.Inbox() / "R1234567_YRQLog_20240312.raw");
    for (const fs::path& file : {leftover, writing})
        std::ofstream(file) << "half";

    EXPECT_EQ(RunCollector(" /x"), 0);
    EXPECT_EQ(inst_.Yrq().ReadString("BackupLog", "lastResult"), "0");
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(writing));
    ExpectNightFiles(Remote());
    const std::string log = FtpLog();
    EXPECT_NE(log.find("Files Transfered 5\r\nFiles Not Transfered 0\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("~pallix"), std::string::npos) << log;
}

}  // namespace
}  // namespace pallix::eod
