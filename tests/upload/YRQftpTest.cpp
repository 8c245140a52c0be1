#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "platform/FtpClient.h"
#include "platform/IniFile.h"
#include "tests/platform/LockTestUtil.h"
#include "tests/upload/UploadTestSupport.h"

namespace pallix::uploadtest {
namespace {

class YRQftpTest : public testing::Test {
protected:
    void SetUp() override {
        if (!HavePyftpdlib()) GTEST_SKIP() << kPython << " cannot import pyftpdlib";
    }

    std::unique_ptr<FtpServer> StartServer(const std::string& drop = {}, const fs::path& events = {},
                                           const std::vector<std::string>& flags = {}) {
        auto server = std::make_unique<FtpServer>(inst_.ServerRoot(), drop, events, flags);
        EXPECT_GT(server->Port(), 0) << "the test FTP server did not start";
        return server;
    }

    // Servers 1 to 3 and the account as an installation lays them out.
    void Defaults(const std::string& s1, const std::string& s2 = DeadServerUrl(),
                  const std::string& s3 = DeadServerUrl(), const std::string& password = kPassword) {
        inst_.Defaults("[Server]\r\nName=" + s1 + "\r\nName2=" + s2 + "\r\nName3=" + s3 +
                       "\r\nMakerHost=ftp.maker.example\r\n[User]\r\nUser=" + kUser + "\r\nPassWord=" + password +
                       "\r\n");
    }

    Installation inst_{"yrqftp"};
};

TEST_F(YRQftpTest, SendsEveryFileByteForByteDeletesItAndLogsTheRun) {
    auto server = StartServer();
    Defaults(server->Url());
    const std::string products = Utf16Products();
    const std::string data = Bytes(150000, 7) + "\r\n\n\r";
    WriteFile(inst_.Outbox() / "R0000001_Products_20140117.raw", products);
    WriteFile(inst_.Outbox() / "R0000001_Data_20140117.raw", data);
    fs::create_directories(inst_.Outbox() / "Keep");

    const RunResult run = inst_.Run("YRQftp");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(inst_.Remote() / "R0000001_Products_20140117.raw"), products);
    EXPECT_EQ(ReadFile(inst_.Remote() / "R0000001_Data_20140117.raw"), data);
    EXPECT_FALSE(fs::exists(inst_.Outbox() / "R0000001_Products_20140117.raw"));
    EXPECT_FALSE(fs::exists(inst_.Outbox() / "R0000001_Data_20140117.raw"));
    EXPECT_TRUE(fs::is_directory(inst_.Outbox() / "Keep")) << "a subfolder is neither sent nor removed";

    EXPECT_EQ(WithoutTimes(inst_.Log()),
              "[D]\r\nYRQftp Version 6.0\r\nStart Time T\r\n"
              "\tT - Server Address 1: " + server->Url() + "\r\n"
              "\tT - Server Address 2: ftp://127.0.0.1:9\r\n"
              "\tT - Server Address 3: ftp://127.0.0.1:9\r\n"
              "\tT - User: store\r\n"
              "\tT - Password: ********\r\n"
              "\tT - FTP Mode: passive\r\n"
              "\tT - Remote Path: /yrqdir/\r\n"
              "\tT - Local Path: C:\\Store\\Data\\InBox\\\r\n"
              "\tT - Get passive FTP Connection\r\n"
              "Connect Time T\r\n"
              "Local Directory C:\\Store\\Data\\InBox\\\r\n"
              "R0000001_Data_20140117.raw\r\n\tT\r\n\tFile Transfered\r\n\tFile Erased\r\n"
              "R0000001_Products_20140117.raw\r\n\tT\r\n\tFile Transfered\r\n\tFile Erased\r\n"
              "Files Transfered 2\r\nFiles Not Transfered 0\r\n"
              "Disconnect Time T\r\n\r\n");
    EXPECT_NE(run.out.find("**************** Wait *****************\n"), std::string::npos);

    // The settings file: every key, owner-only, no defaulted password.
    const fs::path ini = inst_.Folder() / "YrqFtp.ini";
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = ReadFile(ini);
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    const IniFile settings(ini);
    EXPECT_EQ(settings.Keys("Server"), (std::vector<std::string>{"Name", "Name2", "Name3", "Mode"}));
    EXPECT_EQ(settings.Keys("User"), std::vector<std::string>{"User"});
    EXPECT_EQ(settings.ReadString("Paths", "RemotePath"), "/yrqdir/");
    EXPECT_EQ(settings.ReadString("Settings", "InstallDir"), "C:\\Store\\Data\\InBox\\");
}

// A settings file that holds the password, left readable by all by an
// older installation or an editor: either tool closes it to others. A group
// the installation's users share keeps its rights (the person at the desk
// and the task service's user both run the uploaders).
TEST_F(YRQftpTest, ASettingsFileHoldingThePasswordIsClosedToOthers) {
    const auto server = StartServer();
    for (const char* tool : {"YRQftp", "YRQFtpModem"}) {
        for (const auto& [was, is] : {std::pair{0644u, 0640u}, {0666u, 0660u}, {0660u, 0660u}, {0604u, 0600u}}) {
            SCOPED_TRACE(std::string(tool) + " " + std::to_string(was));
            inst_.Settings("[Server]\r\nName=" + server->Url() + "\r\n[User]\r\nUser=" + std::string(kUser) +
                           "\r\nPassWord=" + kPassword + "\r\n[Paths]\r\nRemotePath=/yrqdir/\r\n"
                           "[DialUpMode]\r\nDialUp=No\r\n");
            const fs::path ini = inst_.Folder() / "YrqFtp.ini";
            ASSERT_EQ(chmod(ini.c_str(), was), 0);
            const RunResult run = inst_.Run(tool);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            struct stat st {};
            ASSERT_EQ(stat(ini.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, is);
            EXPECT_EQ(IniFile(ini).ReadString("User", "PassWord"), kPassword) << "the password stays";
        }
    }
}

TEST_F(YRQftpTest, FirstServerDownSecondUsedAndTheWorkingModeKept) {
    auto server = StartServer();
    Defaults(DeadServerUrl(), server->Url());
    WriteFile(inst_.Outbox() / "a.raw", "abc");

    const RunResult run = inst_.Run("YRQftp");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(inst_.Remote() / "a.raw"), "abc");
    const std::string log = WithoutTimes(inst_.Log());
    const std::string expected =
        "\tT - Get passive FTP Connection\r\n\tT - Error: ";
    const auto first = log.find(expected);
    ASSERT_NE(first, std::string::npos) << log;
    const auto second = log.find("\tT - Get active FTP Connection\r\n\tT - Error: ", first);
    ASSERT_NE(second, std::string::npos) << log;
    const auto third = log.find("\tT - Get active FTP Connection\r\nConnect Time T\r\n", second);
    EXPECT_NE(third, std::string::npos) << log;
    EXPECT_EQ(IniFile(inst_.Folder() / "YrqFtp.ini").ReadString("Server", "Mode"), "active");
}

TEST_F(YRQftpTest, NoServerUsable) {
    // A refused login, servers that are down, and a server without the
    // remote folder: nothing is sent, the files stay, exit code 1.
    const struct {
        const char* what;
        std::string password;
        std::string remotePath;
        const char* modeAfter;
    } cases[] = {
        // Three failed first attempts leave the flipped mode.
        {"refused login", "wrong", "/yrqdir/", "active"},
        // The missing folder is found after a good login: no flip there.
        {"missing remote folder", kPassword, "/missing/", "passive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst("yrqftp-none");
        auto server = std::make_unique<FtpServer>(inst.ServerRoot());
        ASSERT_GT(server->Port(), 0);
        inst.Defaults("[Server]\r\nName=" + server->Url() + "\r\nName2=" + DeadServerUrl() +
                      "\r\nName3=" + DeadServerUrl() + "\r\n[User]\r\nUser=store\r\nPassWord=" + c.password + "\r\n");
        inst.Settings("[Paths]\r\nRemotePath=" + c.remotePath + "\r\n");
        WriteFile(inst.Outbox() / "a.raw", "abc");

        const RunResult run = inst.Run("YRQftp");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(ReadFile(inst.Outbox() / "a.raw"), "abc");
        EXPECT_FALSE(fs::exists(inst.ServerRoot() / "a.raw")) << "nothing lands in the account's home";
        const std::string log = inst.Log();
        EXPECT_EQ(log.find("Files Transfered"), std::string::npos) << log;
        EXPECT_EQ(IniFile(inst.Folder() / "YrqFtp.ini").ReadString("Server", "Mode"), c.modeAfter);
    }
}

// The server is asked about each name alone, never for the folder's
// listing; the names sent in the run count as held from then on ("a.c.raw"
// comes after "a.b.txt").
TEST_F(YRQftpTest, ClashingNamesAreSentUnderNumberedRawNames) {
    const fs::path events = inst_.Temp() / "events.txt";
    auto server = StartServer({}, events);
    Defaults(server->Url());
    const struct {
        const char* local;
        std::vector<const char*> onServer;
        const char* sentAs;
    } cases[] = {
        {"R0000001_YRQLog_20140117.raw", {"R0000001_YRQLog_20140117.raw", "R0000001_YRQLog_20140117(1).raw"},
         "R0000001_YRQLog_20140117(2).raw"},
        {"a.b.txt", {"a.b.txt"}, "a(1).raw"},
        {"a.c.raw", {"a.c.raw"}, "a(2).raw"},
        {"noext", {"noext"}, "(1).raw"},
        {"R0000001_Data_20140117.raw", {}, "R0000001_Data_20140117.raw"},
    };
    for (const auto& c : cases) {
        for (const char* name : c.onServer) WriteFile(inst_.Remote() / name, "old");
        WriteFile(inst_.Outbox() / c.local, std::string("new ") + c.local);
    }
    const RunResult run = inst_.Run("YRQftp");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const auto& c : cases) {
        EXPECT_EQ(ReadFile(inst_.Remote() / c.sentAs), std::string("new ") + c.local) << c.sentAs;
        for (const char* name : c.onServer) EXPECT_EQ(ReadFile(inst_.Remote() / name), "old") << name;
        EXPECT_NE(inst_.Log().find(std::string(c.sentAs) + "\r\n"), std::string::npos);
    }
    EXPECT_EQ(CountEvents(events, "NLST"), 0);
    EXPECT_EQ(CountEvents(events, "STOR"), 5);
    EXPECT_EQ(CountEvents(events, "connect"), 1) << "one connection for the run";
}

// Another writer puts a file under the name that the run's listing found
// free, while our file is on its way: theirs stays, ours goes under the
// next free name, and the log names both tries.
TEST_F(YRQftpTest, ANameTakenDuringTheRunIsNotReplaced) {
    const fs::path events = inst_.Temp() / "events.txt";
    auto server = StartServer({}, events, {"--appears=R0000001_Data_20140117.raw"});
    Defaults(server->Url());
    WriteFile(inst_.Remote() / "R0000001_Data_20140117(1).raw", "old");
    WriteFile(inst_.Outbox() / "R0000001_Data_20140117.raw", "data");
    WriteFile(inst_.Outbox() / "R0000001_YRQLog_20140117.raw", "log");

    const RunResult run = inst_.Run("YRQftp");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(inst_.Remote() / "R0000001_Data_20140117.raw"), "another writer's\n");
    EXPECT_EQ(ReadFile(inst_.Remote() / "R0000001_Data_20140117(1).raw"), "old");
    EXPECT_EQ(ReadFile(inst_.Remote() / "R0000001_Data_20140117(2).raw"), "data");
    EXPECT_EQ(ReadFile(inst_.Remote() / "R0000001_YRQLog_20140117.raw"), "log");
    EXPECT_FALSE(fs::exists(inst_.Remote() / ".~part-R0000001_Data_20140117.raw"));
    EXPECT_TRUE(fs::is_empty(inst_.Outbox()));
    const std::string log = WithoutTimes(inst_.Log());
    EXPECT_NE(log.find("R0000001_Data_20140117.raw\r\n\tT\r\n"
                       "R0000001_Data_20140117(2).raw\r\n\tT\r\n\tFile Transfered\r\n\tFile Erased\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Files Transfered 2\r\nFiles Not Transfered 0\r\n"), std::string::npos) << log;
    EXPECT_NE(run.out.find("Sending\tR0000001_Data_20140117.raw to R0000001_Data_20140117(2).raw\t"), std::string::npos)
        << run.out;
    EXPECT_EQ(CountEvents(events, "NLST"), 0);
    EXPECT_EQ(CountEvents(events, "connect"), 1) << "one connection for the run";
}

TEST_F(YRQftpTest, DroppedLinkInTheMiddleOfAFileKeepsIt) {
    auto server = StartServer("Dump");
    Defaults(server->Url());
    const std::string dump = Bytes(3 * 1024 * 1024, 3);
    WriteFile(inst_.Outbox() / "R1_Dump.raw", dump);
    WriteFile(inst_.Outbox() / "R1_Log.raw", "log");

    const RunResult run = inst_.Run("YRQftp");
    EXPECT_EQ(run.exitCode, 0) << "the run went through the outbox";
    EXPECT_EQ(ReadFile(inst_.Outbox() / "R1_Dump.raw"), dump) << "a file that did not arrive stays";
    const std::string log = WithoutTimes(inst_.Log());
    // The line that counts the file tells why it did not go.
    EXPECT_NE(log.find("R1_Dump.raw\r\n\tT\r\n\tFile Not Transfered: "), std::string::npos) << log;
    EXPECT_EQ(log.find("\tFile Not Transfered\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Files Not Transfered 1\r\n"), std::string::npos) << log;
}

TEST_F(YRQftpTest, CutUploadLeavesNoFileUnderItsRealNameAndTheNextRunSendsItWhole) {
    const std::string dump = Bytes(3 * 1024 * 1024, 5);
    WriteFile(inst_.Outbox() / "R1_Dump.raw", dump);
    {
        auto cutting = StartServer("Dump");
        Defaults(cutting->Url());
        const RunResult run = inst_.Run("YRQftp");
        EXPECT_EQ(run.exitCode, 0) << "a file not sent is counted, not an error of the run";
        EXPECT_FALSE(fs::exists(inst_.Remote() / "R1_Dump.raw")) << "a part never stands under the real name";
        EXPECT_FALSE(fs::exists(inst_.Remote() / ".~part-R1_Dump.raw")) << "nor under its temporary name";
    }
    // A part an older version left behind.
    WriteFile(inst_.Remote() / ".~part-R1_Dump.raw", dump.substr(0, 1000));
    auto server = StartServer();
    inst_.Settings("[Server]\r\nName=" + server->Url() + "\r\n");
    const RunResult run = inst_.Run("YRQftp");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(ReadFile(inst_.Remote() / "R1_Dump.raw") == dump);
    EXPECT_FALSE(fs::exists(inst_.Remote() / "R1_Dump(1).raw"));
    EXPECT_FALSE(fs::exists(inst_.Remote() / ".~part-R1_Dump.raw")) << "the leftover part was replaced";
    EXPECT_FALSE(fs::exists(inst_.Outbox() / "R1_Dump.raw"));
}

// The link drops after the server renamed a file into place, before its
// reply: either tool finds the file where it was to go, counts it as sent
// and deletes it from the outbox. Neither sends it again under another name,
// also where the server knows neither MLST nor MDTM and its folder is too
// large to list (the temporary name is asked about alone).
TEST_F(YRQftpTest, ARenameWhoseReplyIsLostSendsTheFileOnce) {
    const std::vector<std::string> servers[] = {{}, {"--no-mlst", "--no-mdtm", "--endless-listing"}};
    for (const auto& flags : servers) {
        std::vector<std::string> all = flags;
        all.push_back("--drop-after-rnto=R1_Log");
        auto server = StartServer({}, {}, all);
        for (const char* tool : {"YRQftp", "YRQFtpModem"}) {
            SCOPED_TRACE(std::string(tool) + (flags.empty() ? ", MLST" : ", a listing of one name"));
            fs::remove_all(inst_.Remote());
            fs::create_directories(inst_.Remote());
            inst_.Settings("[Server]\r\nName=" + server->Url() + "\r\n[User]\r\nUser=store\r\nPassWord=" +
                           kPassword + "\r\n[Paths]\r\nRemotePath=/yrqdir/\r\n[DialUpMode]\r\nDialUp=No\r\n");
            WriteFile(inst_.Outbox() / "R1_Log.raw", "log");
            WriteFile(inst_.Outbox() / "R1_Products.raw", "products");
            const RunResult run = inst_.Run(tool);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(ReadFile(inst_.Remote() / "R1_Log.raw"), "log");
            EXPECT_EQ(ReadFile(inst_.Remote() / "R1_Products.raw"), "products");
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(inst_.Remote())) names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, (std::vector<std::string>{"R1_Log.raw", "R1_Products.raw"})) << "nothing twice, no leftover";
            EXPECT_TRUE(fs::is_empty(inst_.Outbox()));
            const std::string log = WithoutTimes(inst_.Log());
            EXPECT_NE(log.find("R1_Log.raw\r\n\tT\r\n\tFile Transfered\r\n\tFile Erased\r\n"), std::string::npos) << log;
            fs::remove(inst_.Folder() / "FTPLogFile.txt");
        }
    }
}

// A drop box: the account may store, rename and delete but not list or
// read, and the server answers MLST, MDTM and a listing of one name with
// "550 Not enough privileges." whether the name is there or not. An earlier
// upload of the same name stays as it was, by either tool; tonight's file
// goes under the next "(n).raw" name, which the server tells free when
// asked RNFR of it.
TEST_F(YRQftpTest, ADropBoxKeepsTheEarlierUploadOfTheSameName) {
    auto server = StartServer({}, {}, {"--drop-box"});
    const std::string name = "R7654321_Log_20261218.raw";
    for (const char* tool : {"YRQftp", "YRQFtpModem"}) {
        SCOPED_TRACE(tool);
        fs::remove_all(inst_.Remote());
        fs::create_directories(inst_.Remote());
        fs::remove(inst_.Folder() / "FTPLogFile.txt");
        inst_.Settings("[Server]\r\nName=" + server->Url() + "\r\n[User]\r\nUser=store\r\nPassWord=" + kPassword +
                       "\r\n[Paths]\r\nRemotePath=/yrqdir/\r\n[DialUpMode]\r\nDialUp=No\r\n");
        WriteFile(inst_.Remote() / name, "last night's upload");
        WriteFile(inst_.Outbox() / name, "tonight's log");
        WriteFile(inst_.Outbox() / "R7654321_Data_20261218.raw", "tonight's data");
        const RunResult run = inst_.Run(tool);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadFile(inst_.Remote() / name), "last night's upload");
        EXPECT_EQ(ReadFile(inst_.Remote() / "R7654321_Log_20261218(1).raw"), "tonight's log");
        EXPECT_EQ(ReadFile(inst_.Remote() / "R7654321_Data_20261218.raw"), "tonight's data");
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(inst_.Remote())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"R7654321_Data_20261218.raw", "R7654321_Log_20261218(1).raw",
                                                   "R7654321_Log_20261218.raw"}))
            << "no temporary name left";
        EXPECT_TRUE(fs::is_empty(inst_.Outbox()));
        const std::string log = WithoutTimes(inst_.Log());
        EXPECT_NE(log.find("R7654321_Log_20261218(1).raw\r\n\tT\r\n\tFile Transfered\r\n\tFile Erased\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Files Transfered 2\r\nFiles Not Transfered 0\r\n"), std::string::npos) << log;
    }
}

// A server that never answers MLST: a run of several files waits for that
// reply once, not once a file, and sends every file (the next question,
// MDTM, answers). The dial-up tool keeps what it learnt over its cycles:
// a file the server refuses makes three cycles, three connections, and MLST
// is still asked once.
TEST_F(YRQftpTest, AQuestionTheServerNeverAnswersCostsOneWaitARun) {
    const fs::path events = inst_.Temp() / "events.txt";
    auto server = StartServer({}, events, {"--silent-mlst", "--refuse-name=Refused"});
    inst_.Env()["PALLIX_UPLOAD_STALL_S"] = "8";
    for (const char* tool : {"YRQftp", "YRQFtpModem"}) {
        SCOPED_TRACE(tool);
        fs::remove(events);
        fs::remove(inst_.Folder() / "FTPLogFile.txt");
        inst_.Settings("[Server]\r\nName=" + server->Url() + "\r\n[User]\r\nUser=store\r\nPassWord=" + kPassword +
                       "\r\n[Paths]\r\nRemotePath=/yrqdir/\r\n[DialUpMode]\r\nDialUp=No\r\n");
        const std::vector<std::string> files = {std::string("R1_Data_") + tool + ".raw",
                                                std::string("R1_Log_") + tool + ".raw",
                                                std::string("R1_Products_") + tool + ".raw"};
        for (const auto& f : files) WriteFile(inst_.Outbox() / f, f);
        WriteFile(inst_.Outbox() / "R1_Refused.raw", "refused");
        const RunResult run = inst_.Run(tool);
        EXPECT_EQ(run.exitCode, tool == std::string("YRQftp") ? 0 : 1) << run.err;
        for (const auto& f : files) {
            EXPECT_EQ(ReadFile(inst_.Remote() / f), f);
            EXPECT_FALSE(fs::exists(inst_.Outbox() / f)) << f;
        }
        EXPECT_EQ(ReadFile(inst_.Outbox() / "R1_Refused.raw"), "refused");
        EXPECT_EQ(CountEvents(events, "MLST"), 1) << "one wait for the run";
        if (tool == std::string("YRQFtpModem")) {
            EXPECT_EQ(CountEvents(events, "QUIT"), 3) << "three cycles";
        }
    }
}

// A file the server refuses (553) holds back no other: either tool sends
// every other file and logs the refused one with the server's reply. The
// dial-up tool counts the cycle as failed and tries the refused file again
// after a new dial.
TEST_F(YRQftpTest, ARefusedFileHoldsBackNoOther) {
    auto server = StartServer({}, {}, {"--refuse-name=R1_B"});
    const std::string refused = "\tFile Not Transfered: 553 File name not allowed.\r\n";
    for (const char* tool : {"YRQftp", "YRQFtpModem"}) {
        SCOPED_TRACE(tool);
        fs::remove(inst_.Folder() / "FTPLogFile.txt");
        inst_.Settings("[Server]\r\nName=" + server->Url() + "\r\n[User]\r\nUser=store\r\nPassWord=" + kPassword +
                       "\r\n[Paths]\r\nRemotePath=/yrqdir/\r\n[DialUpMode]\r\nDialUp=No\r\n");
        const std::string a = std::string("R1_A_") + tool + ".raw";
        const std::string c = std::string("R1_C_") + tool + ".raw";
        WriteFile(inst_.Outbox() / a, "a");
        WriteFile(inst_.Outbox() / "R1_B.raw", "b");
        WriteFile(inst_.Outbox() / c, "c");
        const RunResult run = inst_.Run(tool);
        EXPECT_EQ(ReadFile(inst_.Remote() / a), "a");
        EXPECT_EQ(ReadFile(inst_.Remote() / c), "c");
        EXPECT_EQ(ReadFile(inst_.Outbox() / "R1_B.raw"), "b");
        EXPECT_FALSE(fs::exists(inst_.Remote() / "R1_B.raw"));
        EXPECT_NE(run.err.find("553 File name not allowed."), std::string::npos) << run.err;
        const std::string log = WithoutTimes(inst_.Log());
        const std::string sentC = c + "\r\n\tT\r\n\tFile Transfered\r\n\tFile Erased\r\n";
        if (tool == std::string("YRQftp")) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(log.find("R1_B.raw\r\n\tT\r\n" + refused + sentC + "Files Transfered 2\r\nFiles Not Transfered 1\r\n"),
                      std::string::npos)
                << log;
        } else {
            EXPECT_EQ(run.exitCode, 1) << "the refused file is still there after three cycles";
            EXPECT_NE(log.find("R1_B.raw\r\n\tT\r\n" + refused + "Unable to Send File\r\n" + sentC +
                               "Files Transfered 2\r\nFiles Not Transfered 1\r\n"),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find("\tT - Retries ended: 3 failed cycles"), std::string::npos) << log;
        }
        fs::remove(inst_.Outbox() / "R1_B.raw");
    }
}

TEST_F(YRQftpTest, SentFileThatCannotBeDeletedCountsAsSent) {
    auto server = StartServer();
    Defaults(server->Url());
    WriteFile(inst_.Outbox() / "a.raw", "abc");
    chmod((inst_.Outbox() / "a.raw").c_str(), 0444);
    const RunResult run = inst_.Run("YRQftp");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadFile(inst_.Remote() / "a.raw"), "abc");
    const std::string log = inst_.Log();
    EXPECT_NE(log.find("\tFile Transfered\r\n\tFile NotErased\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Files Transfered 1\r\n"), std::string::npos);
}

// An outbox that is not there: either tool names it in its log, as logged
// and as the folder it is here, with the reason, and says when YRQ.ini
// names no install folder (the monitor never ran: the default one was
// taken). The folder is "Data\InBox\" after one backslash, whether or not
// the install folder ends in one. Nothing is sent, no totals are logged.
TEST_F(YRQftpTest, AMissingOutboxIsNamedWithTheReason) {
    const std::string unset = "; YRQ.ini names no install folder ([Settings] InstallDir: YRQ has not run here yet), so "
                              "the default one was taken";
    const struct {
        const char* what;
        const char* yrqIni;
        const char* folder;  // the upload folder as logged
        const char* here;    // below drive C
        bool installDirUnset;
    } cases[] = {
        {"no install folder in YRQ.ini", "[Settings]\r\nConnection=1\r\n",
         "C:\\Program Files\\QMK\\YRQ Pallix\\Data\\InBox\\", "Program Files/QMK/YRQ Pallix/Data/InBox", true},
        {"an install folder with a backslash", "[Settings]\r\nInstallDir=C:\\Store\\\r\n",
         "C:\\Store\\Data\\InBox\\", "Store/Data/InBox", false},
    };
    auto server = StartServer();
    fs::remove_all(inst_.Outbox());
    for (const auto& c : cases) {
        for (const char* tool : {"YRQftp", "YRQFtpModem"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + tool);
            fs::remove(inst_.Folder() / "FTPLogFile.txt");
            WriteFile(inst_.Folder() / "YRQ.ini", c.yrqIni);
            inst_.Settings("[Server]\r\nName=" + server->Url() + "\r\n[User]\r\nUser=store\r\nPassWord=" +
                           kPassword + "\r\n[Paths]\r\nRemotePath=/yrqdir/\r\n[DialUpMode]\r\nDialUp=No\r\n");
            const RunResult run = inst_.Run(tool);
            EXPECT_EQ(run.exitCode, 1);
            const std::string log = WithoutTimes(inst_.Log());
            const std::string folder = c.folder;
            EXPECT_NE(log.find("\tT - Local Path: " + folder + "\r\n"), std::string::npos) << log;
            const std::string line = "Local Directory " + folder + "\r\nUpload folder " + folder + " (" +
                                     (inst_.Temp() / "c" / c.here).string();
            const auto at = log.find(line);
            EXPECT_NE(at, std::string::npos) << log;
            const std::string reason = ") cannot be listed: No such file or directory" +
                                       (c.installDirUnset ? unset : std::string()) + "\r\n";
            EXPECT_NE(at == std::string::npos ? at : log.find(reason, at), std::string::npos) << log;
            EXPECT_EQ(log.find("Files Transfered"), std::string::npos) << log;
            EXPECT_EQ(log.find("UnKnown Error"), std::string::npos) << log;
            EXPECT_NE(run.err.find("cannot be listed: No such file or directory"), std::string::npos) << run.err;
        }
    }
}

// The installer's defaults file, readable by its owner only, in a run as
// another user (the backup run after a send from PC Pallix at the desk):
// either tool says that it cannot read it and why, in its log and on the
// console, where only the failing login would show; the file waits.
// The log is made by whichever user runs first (the person at the desk, after
// a send) and written by the others (the task service's user at night): its
// modes are the maker's umask's, which an installation shared by a group
// opens to it. It holds no secret.
TEST_F(YRQftpTest, TheLogIsMadeWithTheModesTheUmaskGives) {
    auto server = StartServer();
    for (const char* tool : {"YRQftp", "YRQFtpModem"}) {
        SCOPED_TRACE(tool);
        fs::remove(inst_.Folder() / "FTPLogFile.txt");
        inst_.Settings("[Server]\r\nName=" + server->Url() + "\r\n[User]\r\nUser=store\r\nPassWord=" + kPassword +
                       "\r\n[Paths]\r\nRemotePath=/yrqdir/\r\n[DialUpMode]\r\nDialUp=No\r\n");
        WriteFile(inst_.Outbox() / (std::string(tool) + "_Log_20261217.raw"), "night");
        const mode_t was = ::umask(002);
        const RunResult run = inst_.Run(tool);
        ::umask(was);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        struct stat st {};
        ASSERT_EQ(::stat((inst_.Folder() / "FTPLogFile.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0664u);
    }
}

// Another user's settings file, made for him alone: the run says so and
// goes on with the installation's defaults; the file stays as it was.
TEST_F(YRQftpTest, ASettingsFileThisUserCannotReadIsNamedWithTheReason) {
    auto server = StartServer();
    Defaults(server->Url());
    for (const auto& entry : fs::recursive_directory_iterator(inst_.Temp()))
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(inst_.Temp(), fs::perms::all, fs::perm_options::add);
    const fs::path ini = inst_.Folder() / "YrqFtp.ini";
    for (const char* tool : {"YRQftp", "YRQFtpModem"}) {
        SCOPED_TRACE(tool);
        fs::remove(inst_.Folder() / "FTPLogFile.txt");
        WriteFile(inst_.Outbox() / (std::string(tool) + "_Log_20261217.raw"), "night");
        fs::permissions(inst_.Outbox(), fs::perms::all, fs::perm_options::add);
        const std::string held = "[DialUpMode]\r\nDialUp=No\r\n";
        WriteFile(ini, held);
        ASSERT_EQ(::chmod(ini.c_str(), 0600), 0);
        const auto exitCode = testutil::AsAnotherUser([&] { return inst_.Run(tool).exitCode; });
        if (!exitCode) GTEST_SKIP() << "only root can act as another user of the installation";
        // YRQFtpModem's default connection is a dial-up one, which this
        // machine has not: its file waits.
        const bool modem = tool == std::string("YRQFtpModem");
        EXPECT_EQ(*exitCode, modem ? 2 : 0);
        EXPECT_NE(inst_.Log().find(" - YrqFtp.ini cannot be read (Permission denied): the installation's defaults are "
                                   "used\r\n"),
                  std::string::npos)
            << inst_.Log();
        EXPECT_EQ(ReadFile(ini), held);
        EXPECT_EQ(fs::exists(inst_.Outbox() / (std::string(tool) + "_Log_20261217.raw")), modem);
    }
}

TEST_F(YRQftpTest, ADefaultsFileThisUserCannotReadIsNamedWithTheReason) {
    auto server = StartServer();
    inst_.Defaults("[Server]\r\nName=" + server->Url() + "\r\n[User]\r\nUser=store\r\nPassWord=" + kPassword + "\r\n");
    WriteFile(inst_.Outbox() / "a.raw", "abc");
    // An installation's folders every user of it may write in.
    for (const auto& entry : fs::recursive_directory_iterator(inst_.Temp()))
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(inst_.Temp(), fs::perms::all, fs::perm_options::add);
    fs::permissions(inst_.Folder() / "YrqFtpDefaults.ini", fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    const std::string why = "YrqFtpDefaults.ini cannot be read (Permission denied): the installation's servers, user "
                            "and password are not known";
    for (const char* tool : {"YRQftp", "YRQFtpModem"}) {
        SCOPED_TRACE(tool);
        fs::remove(inst_.Folder() / "FTPLogFile.txt");
        WriteFile(inst_.Folder() / "YrqFtp.ini", "[DialUpMode]\r\nDialUp=No\r\n");
        fs::permissions(inst_.Folder() / "YrqFtp.ini", fs::perms::all, fs::perm_options::add);
        const auto exitCode = testutil::AsAnotherUser([&] { return inst_.Run(tool).exitCode; });
        if (!exitCode) GTEST_SKIP() << "only root can act as another user of the installation";
        EXPECT_NE(*exitCode, 0);
        EXPECT_NE(inst_.Log().find(" - " + why + "\r\n"), std::string::npos) << inst_.Log();
        EXPECT_NE(ReadFile(inst_.Temp() / "err.txt").find(why), std::string::npos);
        EXPECT_EQ(ReadFile(inst_.Outbox() / "a.raw"), "abc");
    }
}

// A folder too large for any listing (here its listing never ends, as a
// chain's folder of 150,000 names runs past the listing's bound): every
// file goes as into an empty folder, and the server is never asked for the
// folder's listing, whichever question about one name it knows; either
// tool. A name already there is still not replaced.
TEST_F(YRQftpTest, AFolderTooLargeToListTakesEveryFile) {
    const struct {
        const char* what;
        std::vector<std::string> flags;
        const char* asked;
    } cases[] = {
        {"MLST", {"--endless-listing"}, "MLST"},
        {"a listing of one name", {"--endless-listing", "--no-mlst", "--no-mdtm"}, "NLST"},
    };
    for (const auto& [c, tool] : {std::pair{cases[0], "YRQftp"}, std::pair{cases[0], "YRQFtpModem"},
                                  std::pair{cases[1], "YRQftp"}, std::pair{cases[1], "YRQFtpModem"}}) {
        SCOPED_TRACE(std::string(c.what) + ", " + tool);
        Installation inst("yrqftp-large");
        const fs::path events = inst.Temp() / "events.txt";
        auto server = std::make_unique<FtpServer>(inst.ServerRoot(), "", events, c.flags);
        ASSERT_GT(server->Port(), 0);
        inst.Settings("[Server]\r\nName=" + server->Url() + "\r\n[User]\r\nUser=store\r\nPassWord=" + kPassword +
                      "\r\n[Paths]\r\nRemotePath=/yrqdir/\r\n[DialUpMode]\r\nDialUp=No\r\n");
        WriteFile(inst.Remote() / "R0000001_Data_20140117.raw", "old");
        WriteFile(inst.Outbox() / "R0000001_Data_20140117.raw", "data");
        WriteFile(inst.Outbox() / "R0000001_Products_20140117.raw", "products");
        const RunResult run = inst.Run(tool);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(fs::is_empty(inst.Outbox()));
        EXPECT_EQ(ReadFile(inst.Remote() / "R0000001_Data_20140117.raw"), "old");
        EXPECT_EQ(ReadFile(inst.Remote() / "R0000001_Data_20140117(1).raw"), "data");
        EXPECT_EQ(ReadFile(inst.Remote() / "R0000001_Products_20140117.raw"), "products");
        const std::string log = WithoutTimes(inst.Log());
        EXPECT_NE(log.find("Files Transfered 2\r\nFiles Not Transfered 0\r\n"), std::string::npos) << log;
        EXPECT_GT(CountEvents(events, c.asked), 0);
        // Each listing named one file at most: none was of the folder.
        std::ifstream in(events);
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("listed ")) {
                EXPECT_LE(std::stoul(line.substr(7)), 40u) << line;
            }
        }
    }
}

// A server that refuses every upload: each file not sent is logged with
// the server's reply on the line that counts it, by either tool. The
// dial-up tool's three failed cycles end its retries, and it says so.
TEST_F(YRQftpTest, ARefusedUploadIsLoggedWithTheServersReply) {
    auto server = StartServer({}, {}, {"--read-only"});
    Defaults(server->Url());
    const std::string refused = "\tFile Not Transfered: 550 Not enough privileges.\r\n";
    for (const char* tool : {"YRQftp", "YRQFtpModem"}) {
        SCOPED_TRACE(tool);
        fs::remove(inst_.Folder() / "FTPLogFile.txt");
        inst_.Settings("[Server]\r\nName=" + server->Url() + "\r\n[Paths]\r\nRemotePath=/yrqdir/\r\n"
                       "[DialUpMode]\r\nDialUp=No\r\n");
        WriteFile(inst_.Outbox() / "R1_Data.raw", "data");
        WriteFile(inst_.Outbox() / "R1_Log.raw", "log");
        const RunResult run = inst_.Run(tool);
        const std::string log = WithoutTimes(inst_.Log());
        EXPECT_EQ(ReadFile(inst_.Outbox() / "R1_Data.raw"), "data");
        EXPECT_EQ(ReadFile(inst_.Outbox() / "R1_Log.raw"), "log");
        EXPECT_NE(run.err.find("550 Not enough privileges."), std::string::npos) << run.err;
        if (tool == std::string("YRQftp")) {
            EXPECT_EQ(run.exitCode, 0) << "the run went through the outbox";
            EXPECT_NE(log.find("R1_Data.raw\r\n\tT\r\n" + refused + "R1_Log.raw\r\n\tT\r\n" + refused +
                               "Files Transfered 0\r\nFiles Not Transfered 2\r\n"),
                      std::string::npos)
                << log;
        } else {
            EXPECT_EQ(run.exitCode, 1);
            const std::string cycle = "R1_Data.raw\r\n\tT\r\n" + refused + "Unable to Send File\r\n";
            const auto first = log.find(cycle);
            EXPECT_NE(first, std::string::npos) << log;
            EXPECT_NE(log.find(cycle, first + 1), std::string::npos) << log;
            EXPECT_NE(log.find("\tT - Retries ended: 3 failed cycles"), std::string::npos) << log;
        }
    }
}

// A server copy of the settings that never ends is not taken, and no part
// of it is left.
TEST_F(YRQftpTest, AServerSettingsCopyWithoutEndIsNotTaken) {
    auto server = StartServer({}, {}, {"--endless=yrqftp.ini"});
    Defaults(server->Url());
    WriteFile(inst_.Remote() / "yrqftp.ini", "[Server]\r\n");
    const RunResult run = inst_.Run("YRQftp");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFile(inst_.Folder() / "YrqFtp.ini").find("InstallDir="), std::string::npos);
    for (const auto& entry : fs::directory_iterator(inst_.Folder()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(YRQftpTest, ServerSettingsCopyTakenOnlyWhenItReadsAsSettings) {
    const struct {
        const char* what;
        std::string copy;
        bool taken;
    } cases[] = {
        {"settings", "[Server]\r\nName=ftp://next.example\r\n[Paths]\r\nRemotePath=/yrqdir/\r\n", true},
        {"empty", "", false},
        {"binary junk", std::string("\0\1\2[Server]\r\n", 14), false},
        {"no settings section", "<html>Not found</html>\r\n", false},
        {"too big", "[Server]\r\n" + std::string(70000, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst("yrqftp-copy");
        auto server = std::make_unique<FtpServer>(inst.ServerRoot());
        ASSERT_GT(server->Port(), 0);
        inst.Defaults("[Server]\r\nName=" + server->Url() + "\r\n[User]\r\nUser=store\r\nPassWord=" + kPassword +
                      "\r\n");
        WriteFile(inst.Remote() / "yrqftp.ini", c.copy);
        const RunResult run = inst.Run("YRQftp");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string local = ReadFile(inst.Folder() / "YrqFtp.ini");
        if (c.taken) {
            EXPECT_EQ(local, c.copy);
        } else {
            EXPECT_NE(local.find("[Server]"), std::string::npos);
            EXPECT_NE(local.find("InstallDir="), std::string::npos) << "the own settings stay";
        }
        struct stat st {};
        ASSERT_EQ(stat((inst.Folder() / "YrqFtp.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        for (const auto& entry : fs::directory_iterator(inst.Folder())) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                << "no temporary file left: " << entry.path();
        }
    }
}


// The tools' folder and the outbox may be the person at the desk's too, and
// the tools may run as the task service's user: a link planted at the log's
// name or in the outbox, naming a file only that user may read, is never
// written through nor sent. The log's link is replaced by a log of its own,
// the outbox's stays; the log says both.
TEST_F(YRQftpTest, LinksPlantedAtTheLogAndInTheOutboxAreNeitherWrittenNorSent) {
    auto server = StartServer();
    const fs::path secret = inst_.Temp() / "root-only.txt";
    for (const char* tool : {"YRQftp", "YRQFtpModem"}) {
        SCOPED_TRACE(tool);
        WriteFile(secret, "the service user's own\n");
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        const fs::path log = inst_.Folder() / "FTPLogFile.txt";
        fs::remove(log);
        fs::create_symlink(secret, log);
        const fs::path planted = inst_.Outbox() / "R0000001_YRQLog_20261217.raw";
        fs::remove(planted);
        fs::create_symlink(secret, planted);
        WriteFile(inst_.Outbox() / "R0000001_YRQData_20261217.raw", "night");
        inst_.Settings("[Server]\r\nName=" + server->Url() + "\r\n[User]\r\nUser=store\r\nPassWord=" + kPassword +
                       "\r\n[Paths]\r\nRemotePath=/yrqdir/\r\n[DialUpMode]\r\nDialUp=No\r\n");
        const RunResult run = inst_.Run(tool);
        EXPECT_EQ(ReadFile(secret), "the service user's own\n") << "never written through";
        EXPECT_FALSE(fs::is_symlink(log));
        const std::string text = inst_.Log();
        EXPECT_NE(text.find("FTPLogFile.txt was a link to " + secret.string() +
                            ": replaced by a log of its own; what it named is left as it was\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(run.err.find("FTPLogFile.txt was a link to "), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(inst_.Remote() / "R0000001_YRQData_20261217.raw"), "night") << "the outbox's own files go";
        EXPECT_FALSE(fs::exists(inst_.Remote() / "R0000001_YRQLog_20261217.raw")) << "a link's file is never sent";
        EXPECT_TRUE(fs::is_symlink(planted)) << "left in the outbox";
        EXPECT_NE(text.find("\tFile Not Transfered: R0000001_YRQLog_20261217.raw is a link to " + secret.string() +
                            ": not sent, left in the outbox\r\n"),
                  std::string::npos)
            << text;
        fs::remove(planted);
        fs::remove(inst_.Remote() / "R0000001_YRQData_20261217.raw");
    }
}

}  // namespace
}  // namespace pallix::uploadtest
