#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "platform/IniFile.h"
#include "tests/upload/UploadTestSupport.h"

namespace pallix::uploadtest {
namespace {

// The dial-up tool against a live FTP server, with a fake dial-up layer:
// the dial command keeps each number in dialled.txt and answers for the
// numbers listed in answer.txt; the hang-up command keeps its argument.
class YRQFtpModemTest : public testing::Test {
protected:
    void SetUp() override {
        if (!HavePyftpdlib()) GTEST_SKIP() << kPython << " cannot import pyftpdlib";
        ASSERT_NO_FATAL_FAILURE(StartServer());
        const fs::path t = inst_.Temp();
        // A test may add hook.sh, run with the number of dials so far.
        WriteScript(t / "dial.sh", "read number; read user; read password\n"
                                   "echo \"$number|$user|$password\" >> '" + (t / "dialled.txt").string() + "'\n"
                                   "[ -e '" + (t / "hook.sh").string() + "' ] && sh '" + (t / "hook.sh").string() +
                                   "' \"$(wc -l < '" + (t / "dialled.txt").string() + "')\"\n"
                                   "sleep \"$(cat '" + (t / "delay.txt").string() + "' 2>/dev/null || echo 0)\" </dev/null >/dev/null 2>&1\n"
                                   "grep -qx \"$number\" '" + (t / "answer.txt").string() + "' || exit 76\n"
                                   "echo \"link-$number\"\n");
        WriteScript(t / "hangup.sh", "echo \"$1\" >> '" + (t / "hungup.txt").string() + "'\n");
        inst_.Env()["PALLIX_DIAL_COMMAND"] = (t / "dial.sh").string();
        inst_.Env()["PALLIX_HANGUP_COMMAND"] = (t / "hangup.sh").string();
        inst_.Settings("[Paths]\r\nRemotePath=/yrqdir/\r\n[NetTelephoneNumber]\r\nPhoneNumber=5550001\r\n"
                       "PhoneNumber1=5550002\r\nPhoneNumber2=5550003\r\nPhoneNumber3=5550004\r\n");
    }

    // The server (again, with `flags`) and the installation's defaults
    // naming it.
    void StartServer(const std::vector<std::string>& flags = {}) {
        server_.reset();
        server_ = std::make_unique<FtpServer>(inst_.ServerRoot(), "", Events(), flags);
        ASSERT_GT(server_->Port(), 0);
        inst_.Defaults("[Server]\r\nMakerHost=127.0.0.1:" + std::to_string(server_->Port()) +
                       "\r\n[User]\r\nUser=store\r\nPassWord=" + kPassword +
                       "\r\n[NetUser]\r\nName=netstore\r\nPW=615724\r\n[NetTelephoneNumber]\r\nServiceNumber=5550100\r\n"
                       "[PhoneBook]\r\nName=Service\r\n");
    }
    void Answer(const std::string& numbers) { WriteFile(inst_.Temp() / "answer.txt", numbers); }
    std::string Dialled() const { return ReadFile(inst_.Temp() / "dialled.txt"); }
    std::string HungUp() const { return ReadFile(inst_.Temp() / "hungup.txt"); }
    fs::path Events() const { return inst_.Temp() / "events.txt"; }

    Installation inst_{"modem"};
    std::unique_ptr<FtpServer> server_;
};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(YRQFtpModemTest, FirstNumberBusySecondAnswersAndEveryFileGoes) {
    Answer("5550002\n");
    const std::string products = Utf16Products();
    WriteFile(inst_.Outbox() / "R1_Products.raw", products);
    WriteFile(inst_.Remote() / "R1_Log.raw", "old");
    WriteFile(inst_.Outbox() / "R1_Log.raw", "new log");

    const RunResult run = inst_.Run("YRQFtpModem");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Dialled(), "5550001|netstore|615724\n5550002|netstore|615724\n");
    EXPECT_EQ(Count(run.out, "Dialing Number: "), 2) << run.out;
    EXPECT_EQ(HungUp(), "\nlink-5550002\n") << "the busy number's link (it printed no name), then the own one";
    EXPECT_EQ(ReadFile(inst_.Remote() / "R1_Products.raw"), products);
    EXPECT_EQ(ReadFile(inst_.Remote() / "R1_Log.raw"), "old") << "a file it did not send is never replaced";
    EXPECT_EQ(ReadFile(inst_.Remote() / "R1_Log(1).raw"), "new log") << "the broadband tool's naming";
    EXPECT_NE(run.out.find("Sending\tR1_Log.raw to R1_Log(1).raw\t"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_empty(inst_.Outbox()));
    EXPECT_EQ(CountEvents(Events(), "NLST"), 0) << "each name is asked about alone";

    const std::string log = WithoutTimes(inst_.Log());
    EXPECT_EQ(log,
              "[D]\r\nStart Time T\r\n"
              "\tT - Server Address: ftp://127.0.0.1:" + std::to_string(server_->Port()) + "\r\n"
              "\tT - User: store\r\n"
              "\tT - Password: ********\r\n"
              "\tT - Remote Path: /yrqdir/\r\n"
              "\tT - Local Path: C:\\Store\\Data\\InBox\\\r\n"
              "\tT - Net User: netstore\r\n"
              "\tT - Net Password: ********\r\n"
              "\tT - Net Phone Number: 5550001\r\n"
              "\tT - Net Phone Number1: 5550002\r\n"
              "\tT - Net Phone Number2: 5550003\r\n"
              "\tT - Net Phone Number3: 5550004\r\n"
              "\tT - Net Phone Number4: 5550100\r\n"
              "\tT - Net Phone Number5: 5550100\r\n"
              "\tT - Dialup Mode: Yes\r\n"
              "\tT - Operating System: WindowsNT\r\n"
              "\tT - Use Phonebook: No\r\n"
              "\tT - PhoneBook: Service\r\n"
              "\tT - Get Active FTP Connection\r\n"
              "Connect Time T\r\n"
              "Local Directory C:\\Store\\Data\\InBox\\\r\n"
              "R1_Log(1).raw\r\n\tT\r\n\tFile Transfered\r\n\tFile Erased\r\n"
              "R1_Products.raw\r\n\tT\r\n\tFile Transfered\r\n\tFile Erased\r\n"
              "Files Transfered 2\r\nFiles Not Transfered 0\r\n"
              "Discount Time T\r\n\r\n");
    const std::string ini = ReadFile(inst_.Folder() / "YrqFtp.ini");
    EXPECT_EQ(ini.find("615724"), std::string::npos) << "a defaulted password is never written back";
    EXPECT_EQ(ini.find(kPassword), std::string::npos);
}

// Another writer takes the name while the file is on its way: theirs stays,
// ours goes under the next free name on the same connection (no dial
// again), and the log names both tries.
TEST_F(YRQFtpModemTest, ANameTakenDuringTheConnectionIsNotReplaced) {
    ASSERT_NO_FATAL_FAILURE(StartServer({"--appears=R1_Log.raw"}));
    Answer("5550001\n");
    WriteFile(inst_.Outbox() / "R1_Log.raw", "new log");

    const RunResult run = inst_.Run("YRQFtpModem");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Dialled(), "5550001|netstore|615724\n");
    EXPECT_EQ(ReadFile(inst_.Remote() / "R1_Log.raw"), "another writer's\n");
    EXPECT_EQ(ReadFile(inst_.Remote() / "R1_Log(1).raw"), "new log");
    EXPECT_FALSE(fs::exists(inst_.Remote() / ".~part-R1_Log.raw"));
    EXPECT_TRUE(fs::is_empty(inst_.Outbox()));
    const std::string log = WithoutTimes(inst_.Log());
    EXPECT_NE(log.find("R1_Log.raw\r\n\tT\r\nR1_Log(1).raw\r\n\tT\r\n\tFile Transfered\r\n\tFile Erased\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Files Transfered 1\r\nFiles Not Transfered 0\r\n"), std::string::npos) << log;
}

TEST_F(YRQFtpModemTest, ThreeFailedDialCyclesEndWithTwo) {
    Answer("");
    WriteFile(inst_.Outbox() / "a.raw", "abc");
    const RunResult run = inst_.Run("YRQFtpModem");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(Count(Dialled(), "\n"), 12);
    EXPECT_EQ(Count(HungUp(), "\n"), 12) << "a hang-up after every failed dial";
    EXPECT_EQ(Count(inst_.Log(), "The phone line is busy.\r\n"), 3) << inst_.Log();
    EXPECT_EQ(Count(run.err, "The phone line is busy."), 3);
    EXPECT_EQ(ReadFile(inst_.Outbox() / "a.raw"), "abc");
}

// A dial program that brings the line up and then fails ("Access was
// denied"): every link it left is hung up after its dial; a hang-up that
// fails is logged and shown, names its link, and is tried again at the next
// hang-up, which also tries every link a later dial brought up.
TEST_F(YRQFtpModemTest, EveryFailedDialIsHungUpAndAFailedHangUpIsLogged) {
    const fs::path t = inst_.Temp();
    WriteScript(t / "dial.sh", "read number; read user; read password\n"
                               "echo \"$number\" >> '" + (t / "dialled.txt").string() + "'\n"
                               "echo \"ppp-$number\"\nexit 91\n");
    WriteFile(inst_.Outbox() / "a.raw", "abc");
    for (const bool hangUpFails : {false, true}) {
        SCOPED_TRACE(hangUpFails ? "hang-ups that fail" : "hang-ups that work");
        for (const char* file : {"dialled.txt", "hungup.txt"}) fs::remove(t / file);
        fs::remove(inst_.Folder() / "FTPLogFile.txt");
        WriteScript(t / "hangup.sh", "echo \"$1\" >> '" + (t / "hungup.txt").string() + "'\nexit " +
                                         (hangUpFails ? "1" : "0") + "\n");
        const RunResult run = inst_.Run("YRQFtpModem");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(Count(Dialled(), "\n"), 12);
        const std::string hungUp = HungUp();
        const std::string unable = "Unable to Hang Up";
        const std::string text = ": The modem (or other connecting device) has reported an error.";
        if (hangUpFails) {
            // No link goes down, so each hang-up tries every link up so far,
            // and says so for each: the first link is tried at each of the
            // 21 hang-ups, the fourth from its first dial on.
            EXPECT_EQ(Count(hungUp, "ppp-5550001\n"), 21) << hungUp;
            EXPECT_EQ(Count(hungUp, "ppp-5550004\n"), 18) << hungUp;
            for (const char* number : {"5550001", "5550002", "5550003", "5550004"}) {
                const std::string link = "ppp-" + std::string(number);
                EXPECT_EQ(Count(inst_.Log(), unable + " " + link + text + "\r\n"), Count(hungUp, link + "\n"))
                    << inst_.Log();
            }
            EXPECT_EQ(Count(inst_.Log(), unable), Count(hungUp, "\n")) << inst_.Log();
            EXPECT_EQ(Count(run.err, unable), Count(hungUp, "\n")) << run.err;
        } else {
            std::string each;
            for (int cycle = 0; cycle < 3; ++cycle)
                for (const char* number : {"5550001", "5550002", "5550003", "5550004"})
                    each += "ppp-" + std::string(number) + "\n";
            EXPECT_EQ(hungUp, each) << "each link right after its dial";
            EXPECT_EQ(Count(inst_.Log(), unable), 0) << inst_.Log();
        }
        EXPECT_EQ(Count(inst_.Log(), "Access was denied"), 3) << inst_.Log();
        EXPECT_EQ(ReadFile(inst_.Outbox() / "a.raw"), "abc");
    }
}

TEST_F(YRQFtpModemTest, AFailedTransferIsTriedAgainAfterANewDial) {
    // The remote folder appears only at the third dial: the two failed
    // transfers before it do not end the run, and the third sends the file.
    Answer("5550001\n");
    inst_.Settings("[Paths]\r\nRemotePath=/later/\r\n[NetTelephoneNumber]\r\nPhoneNumber=5550001\r\n");
    WriteFile(inst_.Temp() / "hook.sh",
              "[ \"$1\" -ge 3 ] && mkdir -p '" + (inst_.ServerRoot() / "later").string() + "'\nexit 0\n");
    WriteFile(inst_.Outbox() / "a.raw", "abc");
    const RunResult run = inst_.Run("YRQFtpModem");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(Count(Dialled(), "\n"), 3);
    EXPECT_EQ(Count(run.out, "strFtpSite "), 3);
    EXPECT_EQ(ReadFile(inst_.ServerRoot() / "later" / "a.raw"), "abc");
    EXPECT_TRUE(fs::is_empty(inst_.Outbox()));
    EXPECT_EQ(inst_.Log().find("Retries ended"), std::string::npos) << inst_.Log();
}

// A transfer that fails after a good dial counts as a failed dial: against
// a server that cannot be reached, or one that refuses the remote folder,
// with a line that answers at once, the run dials no more than three times
// (each a call), logs why it ended, and the files wait.
TEST_F(YRQFtpModemTest, FailedTransfersAfterGoodDialsEndTheRunAfterThreeCycles) {
    const struct {
        const char* what;
        std::string makerHost;
        std::string remotePath;
    } cases[] = {
        {"no server", "127.0.0.1:9", "/yrqdir/"},
        {"a refused remote folder", "127.0.0.1:" + std::to_string(server_->Port()), "/missing/"},
    };
    Answer("5550001\n");
    WriteFile(inst_.Outbox() / "a.raw", "abc");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* file : {"dialled.txt", "hungup.txt"}) fs::remove(inst_.Temp() / file);
        fs::remove(inst_.Folder() / "FTPLogFile.txt");
        inst_.Settings("[Server]\r\nName=ftp://" + c.makerHost + "\r\n[Paths]\r\nRemotePath=" + c.remotePath +
                       "\r\n[NetTelephoneNumber]\r\nPhoneNumber=5550001\r\n");
        const RunResult run = inst_.Run("YRQFtpModem");
        EXPECT_EQ(run.exitCode, 1) << "the last cycle's transfer failed";
        EXPECT_EQ(Dialled(), "5550001|netstore|615724\n5550001|netstore|615724\n5550001|netstore|615724\n");
        EXPECT_EQ(Count(HungUp(), "link-5550001\n"), 3) << HungUp();
        EXPECT_EQ(ReadFile(inst_.Outbox() / "a.raw"), "abc");
        const std::string log = WithoutTimes(inst_.Log());
        EXPECT_NE(log.find("\tT - Retries ended: 3 failed cycles (no number answered, or the transfer after the dial "
                           "failed); the files wait for the next run\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(run.err.find("Retries ended: 3 failed cycles"), std::string::npos) << run.err;
    }
}

TEST_F(YRQFtpModemTest, WatchdogEndsTheRetriesAndHangsUp) {
    // The first dial answers at once; every later one never answers: it
    // lasts until the watchdog's hang-up ends it, so the watchdog ends the
    // run however slow or fast the machine is. Its 101 ticks of 100 ms
    // leave the first cycle (a dial and a failed transfer to this machine)
    // ten seconds, which no load makes it use up. The only test with a
    // short watchdog: the others run with the real one, so a slow machine
    // never ends them early.
    inst_.Env()["PALLIX_UPLOAD_TICK_MS"] = "100";
    Answer("5550001\n");
    // Run by the dial command with the number of dials so far: from the
    // second on, it waits while the dial command lives (the hang-up ends
    // that), holding none of its output open.
    WriteFile(inst_.Temp() / "hook.sh",
              "if [ \"$1\" -ge 2 ]; then\n"
              "  exec </dev/null >/dev/null 2>&1\n"
              "  while kill -0 \"$PPID\" 2>/dev/null; do sleep 0.05; done\n"
              "fi\nexit 0\n");
    inst_.Settings("[Paths]\r\nRemotePath=/missing/\r\n[NetTelephoneNumber]\r\nPhoneNumber=5550001\r\n");
    WriteFile(inst_.Outbox() / "a.raw", "abc");
    const RunResult run = inst_.Run("YRQFtpModem");
    // The watchdog fires in a dial (which it ends: 2) or after a failed
    // transfer (1).
    const auto lastDial = run.out.rfind("Dialing Number: ");
    const auto lastSite = run.out.rfind("strFtpSite ");
    EXPECT_EQ(run.exitCode, lastSite != std::string::npos && lastSite > lastDial ? 1 : 2) << run.out;
    EXPECT_EQ(ReadFile(inst_.Outbox() / "a.raw"), "abc");
    EXPECT_FALSE(fs::exists(inst_.ServerRoot() / "a.raw"));
    EXPECT_NE(HungUp().find("link-5550001"), std::string::npos);
    EXPECT_LE(Count(Dialled(), "\n"), 2) << "no number is called once the watchdog has fired";
    EXPECT_NE(inst_.Log().find("Retries ended: the time for dialling and sending ran out"), std::string::npos)
        << inst_.Log();
}

TEST_F(YRQFtpModemTest, DialUpNoUsesTheExistingConnection) {
    inst_.Settings("[Paths]\r\nRemotePath=/yrqdir/\r\n[DialUpMode]\r\nDialUp=no\r\n");
    WriteFile(inst_.Outbox() / "a.raw", "abc");
    const RunResult run = inst_.Run("YRQFtpModem");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Dialled(), "") << "nothing is dialled";
    EXPECT_EQ(HungUp(), "");
    EXPECT_EQ(ReadFile(inst_.Remote() / "a.raw"), "abc");
}

TEST_F(YRQFtpModemTest, DialUpNoWithAFailingServerStopsAfterThreeCycles) {
    inst_.Settings("[Paths]\r\nRemotePath=/missing/\r\n[DialUpMode]\r\nDialUp=NO\r\n");
    WriteFile(inst_.Outbox() / "a.raw", "abc");
    const RunResult run = inst_.Run("YRQFtpModem");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Count(run.out, "strFtpSite "), 3);
    EXPECT_EQ(ReadFile(inst_.Outbox() / "a.raw"), "abc");
}

TEST_F(YRQFtpModemTest, CutUploadsEndWithOneAndLeaveNoFileUnderItsRealName) {
    server_ = std::make_unique<FtpServer>(inst_.ServerRoot(), "Dump");
    ASSERT_GT(server_->Port(), 0);
    inst_.Defaults("[Server]\r\nMakerHost=127.0.0.1:" + std::to_string(server_->Port()) + "\r\n[User]\r\nUser=store\r\nPassWord=" +
                   kPassword + "\r\n");
    inst_.Settings("[Paths]\r\nRemotePath=/yrqdir/\r\n[DialUpMode]\r\nDialUp=no\r\n");
    const std::string dump = Bytes(2 * 1024 * 1024, 9);
    WriteFile(inst_.Outbox() / "R1_Dump.raw", dump);
    const RunResult run = inst_.Run("YRQFtpModem");
    EXPECT_EQ(run.exitCode, 1) << "files were not sent";
    EXPECT_TRUE(ReadFile(inst_.Outbox() / "R1_Dump.raw") == dump);
    EXPECT_FALSE(fs::exists(inst_.Remote() / "R1_Dump.raw"));
}

TEST_F(YRQFtpModemTest, CloseRequestWhileDiallingEndsTheDialAndKeepsTheFiles) {
    Answer("5550001\n");
    WriteFile(inst_.Temp() / "delay.txt", "30");
    WriteFile(inst_.Outbox() / "a.raw", "abc");
    Process tool = inst_.Start("YRQFtpModem");
    ASSERT_TRUE(tool.Started());
    // Waits for the first dial however long the machine takes to get there.
    while (Dialled().empty() && !tool.Wait(std::chrono::milliseconds(50))) {
    }
    ASSERT_FALSE(Dialled().empty());
    tool.RequestClose();
    // Well before the 30-second dial would end on its own.
    ASSERT_TRUE(tool.Wait(std::chrono::seconds(20))) << "the tool must end promptly on a close request";
    EXPECT_NE(tool.ExitCode(), 0);
    EXPECT_EQ(Count(Dialled(), "\n"), 1) << "no further number is dialled";
    EXPECT_EQ(ReadFile(inst_.Outbox() / "a.raw"), "abc");
}

}  // namespace
}  // namespace pallix::uploadtest
