// YrqFtp.ini in letters the code page lacks: what the uploaders read, send,
// dial and write back, and the file's lock while they read it.
#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "tests/upload/UploadTestSupport.h"
#include "upload/UploadCommon.h"

namespace pallix::uploadtest {
namespace {

using upload::RunLog;
using upload::SettingsReader;

// Checks that names, passwords and folders outside the code page survive the whole way from
// YrqFtp.ini to the server, the dial command and back into the file. The first tests use
// SettingsReader directly on a file in a temporary folder; the WideInstallation tests run copies
// of the real tools against a live FTP server. Expected values are UTF-8 throughout, while the
// files are written as UTF-16LE or raw bytes. Results are read back only after the reader or the
// tool has ended, since the reader locks the file while it lives.
const std::string kKitchen = "\xE5\x8E\xA8\xE6\x88\xBF";         // 厨房
const std::string kPeter = "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80";   // Пётр
// Uses kKitchen, so it must stay below it: objects at namespace scope in one file are initialised
// in the order they are written.
const std::string kSecret = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C-" + kKitchen;  // пароль-厨房

// A settings file as UTF-16LE with a byte-order mark, from UTF-8 text.
std::string Utf16File(const std::string& text) { return EncodeUtf16Le(Utf8ToWide(text), true); }

// The value of a key as the text it is (UTF-8).
std::string TextIn(const fs::path& ini, const std::string& section, const std::string& key) {
    // The fallback text makes an absent key differ from one that is present but empty.
    return WideToUtf8(IniFile(ini).ReadStringW(Utf8ToWide(section), Utf8ToWide(key), u"<missing>"));
}

TEST(UploadSettings, AUtf16FileGivesEveryLetterAndKeepsIt) {
    TempFolder temp("upload-settings");
    const fs::path ftpIni = temp / "YrqFtp.ini";
    const std::string file = Utf16File("[User]\r\nUser=" + kPeter + "\r\nPassWord=" + kSecret +
                                       "\r\n[Paths]\r\nRemotePath=/" + kKitchen + "/\r\n[NetUser]\r\nName=" + kPeter +
                                       kKitchen + "\r\nPW=" + kSecret + "\r\n");
    WriteFile(ftpIni, file);
    RunLog log;
    ASSERT_TRUE(log.Open(temp / "FTPLogFile.txt"));
    {
        // The inner block ends the reader, and with it the lock, before the file is read back
        // below.
        SettingsReader s(ftpIni, log);
        EXPECT_EQ(s.Take("User", "User", "xwftp", "User: "), kPeter);
        EXPECT_EQ(s.TakePassword("User", "PassWord", "jzq", "Password: "), kSecret);
        EXPECT_EQ(s.Take("Paths", "RemotePath", "/yrqdir/", "Remote Path: "), "/" + kKitchen + "/");
        EXPECT_EQ(s.Take("NetUser", "Name", "netstore", "Net User: "), kPeter + kKitchen);
        EXPECT_EQ(s.TakePassword("NetUser", "PW", "615724", "Net Password: "), kSecret);
        // A missing key gets its default, in the file's own form.
        EXPECT_EQ(s.Take("Server", "Mode", "passive", "FTP Mode: "), "passive");
    }
    log.Close();
    EXPECT_EQ(TextIn(ftpIni, "User", "User"), kPeter);
    EXPECT_EQ(TextIn(ftpIni, "User", "PassWord"), kSecret);
    EXPECT_EQ(TextIn(ftpIni, "Paths", "RemotePath"), "/" + kKitchen + "/");
    EXPECT_EQ(TextIn(ftpIni, "NetUser", "Name"), kPeter + kKitchen);
    EXPECT_EQ(TextIn(ftpIni, "NetUser", "PW"), kSecret);
    EXPECT_EQ(TextIn(ftpIni, "Server", "Mode"), "passive");
    // The log is 8-bit text and never shows a password.
    const std::string logText = ReadFile(temp / "FTPLogFile.txt");
    // Neither of the two characters exists in the code page, so each becomes one question mark.
    // The literal is split because two question marks and a slash in a row would form a trigraph
    // for a backslash.
    EXPECT_NE(logText.find("Remote Path: /?" "?/\r\n"), std::string::npos) << logText;
    // The log would hold the password in its code page form, so that form is searched for, not the
    // UTF-8 one.
    EXPECT_EQ(logText.find(Utf8ToAnsi(kSecret)), std::string::npos);
}

TEST(UploadSettings, AnEightBitFileKeepsItsBytes) {
    TempFolder temp("upload-settings");
    const fs::path ftpIni = temp / "YrqFtp.ini";
    // "Küche" in the code page, and a name an editor wrote as UTF-8.
    const std::string file = "[Paths]\r\nRemotePath=/K\xFC" "che/\r\n[NetUser]\r\nName=" + kPeter + "\r\n";
    WriteFile(ftpIni, file);
    RunLog log;
    {
        SettingsReader s(ftpIni, log);
        // A lone FC byte is not valid UTF-8, so it is read as the code page's letter and returned
        // as C3 BC. The literals are split before "che" because a hex escape would take the c as a
        // further digit.
        EXPECT_EQ(s.Take("Paths", "RemotePath", "/yrqdir/", "Remote Path: "), "/K\xC3\xBC" "che/");
        EXPECT_EQ(s.Take("NetUser", "Name", "netstore", "Net User: "), kPeter);
    }
    // Both keys exist, so no default is added, and the write-back must leave the two encodings
    // side by side, byte for byte.
    EXPECT_EQ(ReadFile(ftpIni), file);
}

TEST(UploadSettings, TheReaderHoldsTheFilesLockWhileItLives) {
    // The end-of-day task dialog (another program) writing the file while
    // an uploader reads and writes it back waits: neither change is lost.
    TempFolder temp("upload-settings");
    const fs::path ftpIni = temp / "YrqFtp.ini";
    WriteFile(ftpIni, "[NetUser]\r\nName=netstore\r\n");
    RunLog log;
    {
        SettingsReader s(ftpIni, log);
        s.Take("NetUser", "Name", "netstore", "Net User: ");
        // TryOf does not wait. The attempt comes from the same process as the reader, so the lock
        // has to exclude a second holder there too.
        const FileLock other = FileLock::TryOf(ftpIni);
        EXPECT_FALSE(other.Held());
        EXPECT_EQ(other.Error(), EWOULDBLOCK);
    }
    EXPECT_TRUE(FileLock::TryOf(ftpIni).Held());
}

// An installation in a folder of other letters, with a settings file that
// became UTF-16 for it, and the account and remote folder in other letters
// too.
class WideInstallation : public testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so no test meets the null
        // server_.
        if (!HavePyftpdlib()) GTEST_SKIP() << kPython << " cannot import pyftpdlib";
        // The base installation has its own outbox under C:\Store; this one lies where the
        // InstallDir written below points.
        fs::create_directories(Outbox());
        fs::create_directories(inst_.ServerRoot() / kKitchen);
        WriteFile(inst_.Folder() / "YRQ.ini", Utf16File("[Settings]\r\nInstallDir=C:\\" + kKitchen +
                                                        "\\Store\r\nConnection=1\r\n"));
        // The shared base class is used directly because the FtpServer of the test support fixes
        // its own account.
        server_ = std::make_unique<testutil::FtpServer>(inst_.ServerRoot(), kPeter, kSecret);
        ASSERT_GT(server_->Port(), 0);
    }
    fs::path Outbox() const { return inst_.Temp() / "c" / kKitchen / "Store" / "Data" / "InBox"; }
    fs::path Remote() const { return inst_.ServerRoot() / kKitchen; }
    // The tail is joined on before the conversion, so callers pass it as UTF-8 and the whole file
    // gets one encoding and one byte-order mark.
    std::string Settings(const std::string& tail) const {
        return Utf16File("[User]\r\nUser=" + kPeter + "\r\nPassWord=" + kSecret + "\r\n[Paths]\r\nRemotePath=/" +
                         kKitchen + "/\r\n" + tail);
    }
    void ExpectSettingsKept(const std::string& what) const {
        const fs::path ftpIni = inst_.Folder() / "YrqFtp.ini";
        EXPECT_EQ(TextIn(ftpIni, "User", "User"), kPeter) << what;
        EXPECT_EQ(TextIn(ftpIni, "User", "PassWord"), kSecret) << what;
        EXPECT_EQ(TextIn(ftpIni, "Paths", "RemotePath"), "/" + kKitchen + "/") << what;
    }

    Installation inst_{"wide"};
    // Declared after inst_, so it is destroyed first, before the installation whose folder it
    // serves.
    std::unique_ptr<testutil::FtpServer> server_;
};

TEST_F(WideInstallation, ThreeNightsOfTheBroadbandUploader) {
    // Only the first name leads to a live server; the other two point at a port where nobody
    // listens.
    inst_.Defaults("[Server]\r\nName=" + server_->Url() + "\r\nName2=" + DeadServerUrl() + "\r\nName3=" +
                   DeadServerUrl() + "\r\nMakerHost=ftp.maker.example\r\n");
    // Written once, before the loop: nights two and three start from the file the run before them
    // left, so damage from a write-back would show up there.
    inst_.Settings(Settings(""));
    for (int night = 1; night <= 3; ++night) {
        const std::string name = "R1_Night" + std::to_string(night) + ".raw";
        WriteFile(Outbox() / name, "night " + std::to_string(night));
        const RunResult run = inst_.Run("YRQftp");
        const std::string what = "night " + std::to_string(night);
        EXPECT_EQ(run.exitCode, 0) << what << ": " << run.err << inst_.Log();
        EXPECT_EQ(ReadFile(Remote() / name), "night " + std::to_string(night)) << what << ": " << inst_.Log();
        EXPECT_FALSE(fs::exists(Outbox() / name)) << what;
        ExpectSettingsKept(what);
        // The settings above hold no such key: the tool adds it, with the outbox path and a
        // closing backslash as its value.
        EXPECT_EQ(TextIn(inst_.Folder() / "YrqFtp.ini", "Settings", "InstallDir"),
                  "C:\\" + kKitchen + "\\Store\\Data\\InBox\\")
            << what;
    }
}

TEST_F(WideInstallation, TheDialCommandGetsTheNamesAsTheyAre) {
    const fs::path t = inst_.Temp();
    // The dial command gets number, user and password as three lines on its standard input, and
    // what it prints names the link.
    WriteScript(t / "dial.sh", "read number; read user; read password\n"
                               "echo \"$number|$user|$password\" >> '" + (t / "dialled.txt").string() + "'\n"
                               "echo link-1\n");
    WriteScript(t / "hangup.sh", "exit 0\n");
    inst_.Env()["PALLIX_DIAL_COMMAND"] = (t / "dial.sh").string();
    inst_.Env()["PALLIX_HANGUP_COMMAND"] = (t / "hangup.sh").string();
    inst_.Defaults("[Server]\r\nMakerHost=127.0.0.1:" + std::to_string(server_->Port()) +
                   "\r\n[NetTelephoneNumber]\r\nServiceNumber=5550100\r\n");
    // The phone number here differs from the default ServiceNumber, so the dialled line shows
    // which of the two was called.
    inst_.Settings(Settings("[NetUser]\r\nName=" + kPeter + kKitchen + "\r\nPW=" + kSecret +
                            "\r\n[NetTelephoneNumber]\r\nPhoneNumber=5550001\r\n"));
    WriteFile(Outbox() / "R1_Log.raw", "log");
    const RunResult run = inst_.Run("YRQFtpModem");
    EXPECT_EQ(run.exitCode, 0) << run.err << inst_.Log();
    // The comparison is exact: one line means one dial, and the name and password arrive as UTF-8
    // without question marks.
    EXPECT_EQ(ReadFile(t / "dialled.txt"), "5550001|" + kPeter + kKitchen + "|" + kSecret + "\n");
    EXPECT_EQ(ReadFile(Remote() / "R1_Log.raw"), "log");
    ExpectSettingsKept("dial-up");
    EXPECT_EQ(TextIn(inst_.Folder() / "YrqFtp.ini", "NetUser", "Name"), kPeter + kKitchen);
    EXPECT_EQ(TextIn(inst_.Folder() / "YrqFtp.ini", "NetUser", "PW"), kSecret);
}

}  // namespace
}  // namespace pallix::uploadtest
