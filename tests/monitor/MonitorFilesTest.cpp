// The monitor's set-up, logs and exit settings.
#include "MonitorTestSupport.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "wire/ControllerFrame.h"
#include "monitor/CYRQApp.h"
#include "monitor/MonitorStrings.h"
#include "platform/Clock.h"
#include "platform/WinPath.h"

namespace pallix::yrq::test {
namespace {

// Checks the monitor's parts that need no window: log channels, settings read at start and written
// at exit, store files, the serial port and the polling steps. The fixture points the program at a
// temporary installation and a fixed clock, so file names and time stamps can be compared as exact
// text. Tests outside the fixture build their own TempInstall, and those whose results hang on the
// time set a clock too. The polling tests call the poller's events by hand and read the outcome
// from TestHost, which stands in for the window, so no real timer runs.
class MonitorFiles : public ::testing::Test {
protected:
    // Clock, program path and PALLIX_WINDIR are settings of the whole process, so they must be in
    // place before a test calls LoadSetup, and TearDown has to take each one back.
    void SetUp() override
    {
        SetClock(&clock_);
        OverrideProgramPathForTesting(inst_.Folder() / "YRQ");
        ::setenv("PALLIX_WINDIR", (inst_.Root() / "Windows").c_str(), 1);
    }
    void TearDown() override
    {
        OverrideProgramPathForTesting({});
        ::unsetenv("PALLIX_WINDIR");
        // SetClock was given the address of a member of this fixture; the pointer must go before
        // the fixture is destroyed, or the next test would read a dead clock.
        SetClock(nullptr);
    }

    // The expected texts come from this moment: "08:10:00" in the log lines and 20261217 in the
    // file names. Changing it means changing them.
    FixedClock clock_{FromLocal(2026, 12, 17, 8, 10, 0)};
    TempInstall inst_;
};

TEST_F(MonitorFiles, LogLevelFromTheCommandLine)
{
    // The switch counts in either letter case and anywhere on the line, but only with a digit
    // right after it: " /d" and " /dx" give 0, the same as no switch.
    const std::pair<const char*, int> cases[] = {{" /D3", 3}, {" /d1 /x", 1}, {" /b", 0}, {"", 0}, {" /d", 0},
                                                 {" /dx", 0}, {" /x /d2", 2}};
    for (const auto& [line, level] : cases)
        EXPECT_EQ(LogLevelOf(line), level) << line;
}

TEST_F(MonitorFiles, ChannelsByLevel)
{
    // Each level adds one kind of text: 1 the log, 2 the dump, 3 the detail lines, which go into
    // the dump file as well.
    const struct {
        int level;
        bool log, dump, detail;
    } cases[] = {{0, false, false, false}, {1, true, false, false}, {2, true, true, false}, {3, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        MonitorSetup s = inst_.Setup(c.level);
        // The three files keep their names from pass to pass, so they are removed first; otherwise
        // the lines of level 1 would still be found in the pass for level 2.
        fs::remove(s.logPath);
        fs::remove(s.dumpPath);
        fs::remove(s.liveDataPath);
        MonitorLog log(s);
        // The whole log is compared below, so this empty text must leave nothing behind, not even
        // a time stamp.
        log.WriteLog("", 1);
        log.WriteLog("one\n", 1);
        log.WriteLog("two\n", 2);
        log.WriteLog("three\n", 3);
        log.WriteLog("live\n", 4);
        const std::string logText = TempInstall::Read(s.logPath);
        const std::string dumpText = TempInstall::Read(s.dumpPath);
        // The comparison itself is checked against the flag: at level 0 the log must differ from
        // the line, at the other levels it must be that line and nothing more.
        EXPECT_EQ(logText == "08:10:00 - one\n", c.log) << logText;
        EXPECT_EQ(dumpText.find("two\n") != std::string::npos, c.dump);
        EXPECT_EQ(dumpText.find("three\n") != std::string::npos, c.detail);
        EXPECT_EQ(TempInstall::Read(s.liveDataPath), "live\n") << "written at every level";
    }
}

TEST_F(MonitorFiles, SetUpFromTheSettings)
{
    inst_.Yrq().WriteString("Settings", "Purge", "120");
    // MaxPurge caps Purge: 120 days asked for with a limit of 60 gives 60.
    inst_.Yrq().WriteString("Settings", "MaxPurge", "60");
    inst_.Yrq().WriteString("Settings", "XWNum", "R0001234");
    inst_.Yrq().WriteString("Settings", "Language", "99");
    // The port is read from PCPallix.ini, the other values here from YRQ.ini.
    IniFile(inst_.Pcp() / "PCPallix.ini").WriteString("Communication Port", "Port", "3");
    const auto s = LoadSetup(" /D3");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->purgeDays, 60);
    EXPECT_EQ(s->logLevel, 3);
    EXPECT_EQ(s->comPort, 3);
    EXPECT_EQ(s->logPath, inst_.Inbox() / "R0001234_YRQLog_20261217.raw");
    EXPECT_EQ(s->dumpPath, inst_.Inbox() / "R0001234_YRQDump_20261217.raw");
    EXPECT_EQ(s->dataPath, inst_.Folder() / "Data" / "R0001234_Data.yrq");
    EXPECT_EQ(s->liveDataPath, inst_.Folder() / "YRQLiveData.raw");
    EXPECT_EQ(s->laborPath, inst_.Pcp() / "LaborCfg.txt");

    // The purge value written is the capped one, 60, and the MaxPurge key is dropped, so the limit
    // is already in Purge when the settings are next read.
    ASSERT_TRUE(SaveExitSettings(*s));
    const IniFile yrq = inst_.Yrq();
    EXPECT_EQ(yrq.ReadString("Settings", "Purge"), "60");
    EXPECT_FALSE(yrq.KeyExists("Settings", "MaxPurge"));
    EXPECT_EQ(yrq.ReadString("Settings", "Language"), "99") << "written back as read";
    EXPECT_EQ(yrq.ReadString("Settings", "XWNum"), "R0001234");
}

TEST_F(MonitorFiles, StoreNumberInFileNamesIsChecked)
{
    // Store numbers with path parts, too few digits or the wrong first letter. The text stays as
    // it is in storeNumber, but file names fall back to R0000000, so the slashes in the first one
    // cannot lead out of the Data folder.
    for (const char* store : {"R12/../../x", "..", "R123", "X1234567"}) {
        SCOPED_TRACE(store);
        inst_.Yrq().WriteString("Settings", "XWNum", store);
        const auto s = LoadSetup("");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->storeNumber, store) << "kept for the controller";
        EXPECT_EQ(s->logPath.filename(), "R0000000_YRQLog_20261217.raw");
        EXPECT_EQ(s->dataPath.parent_path(), inst_.Folder() / "Data");
    }
}

TEST_F(MonitorFiles, TimeZoneKeysAtExit)
{
    const char* old = std::getenv("TZ");
    // Copied at once, because the setenv that follows may make the pointer from getenv invalid.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    ::tzset();
    // The first of July lies in daylight time under the rule set above, which runs from March to
    // November.
    clock_.Set(FromLocal(2026, 7, 1, 12, 0, 0));
    MonitorSetup s = inst_.Setup(0);
    ASSERT_TRUE(SaveExitSettings(s));
    const IniFile yrq = inst_.Yrq();
    // Minutes from UTC with daylight time counted in: the bias of -300 and the daylight 60 give
    // -240.
    EXPECT_EQ(yrq.ReadString("Timezone", "Offset"), "-240");
    EXPECT_EQ(yrq.ReadString("Timezone", "Bias"), "-300");
    EXPECT_EQ(yrq.ReadString("Timezone", "StandardBias"), "0");
    EXPECT_EQ(yrq.ReadString("Timezone", "DaylightBias"), "60");
    EXPECT_EQ(yrq.ReadString("Timezone", "DST"), "1");
    // An unset TZ has to be unset again rather than made empty, and tzset makes the C library take
    // the old zone back for the tests that follow.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(MonitorFiles, ProductNamesOfTheLatestDay)
{
    const fs::path products = inst_.Folder() / "Data" / "R1234567_Products.yrq";
    IniFile ini(products);
    // Set before the first write, since that write creates the file.
    ini.SetCreateAsUtf16(true);
    ini.WriteStringW(u"2026.12.15", u"DP1P1", u" Older ");
    ini.WriteStringW(u"2026.12.16", u"DP1P1", u"  Fries  ");
    ini.WriteStringW(u"2026.12.16", u"DP2P24", u"Pie");
    // The 17th has no section, so the latest one before it, the 16th, is used. Names lose their
    // outer blanks, and the key numbers count from 1 while the table counts from 0: DP2P24 lands
    // in names[1][23].
    auto names = ReadProductNames(products, Now());
    EXPECT_EQ(names[0][0], u"Fries");
    EXPECT_EQ(names[1][23], u"Pie");
    EXPECT_EQ(names[0][1], u"");
    clock_.Set(FromLocal(2026, 12, 16, 8, 0, 0));
    EXPECT_EQ(ReadProductNames(products, Now())[0][0], u"Fries");
    // The first of March is 75 days after the section of the 16th, past the limit of 45, so the
    // first section in the file, the 15th, is read instead.
    clock_.Set(FromLocal(2027, 3, 1, 8, 0, 0));
    EXPECT_EQ(ReadProductNames(products, Now())[0][0], u"Older")
        << "more than 45 days on: the first section";
    // A missing file gives a table of empty names, not an error.
    EXPECT_EQ(ReadProductNames(inst_.Folder() / "none.yrq", Now())[0][0], u"");
}

TEST_F(MonitorFiles, FilesOfTheUnsetStoreMoveToTheNewNumber)
{
    const fs::path data = inst_.Folder() / "Data";
    // Each stream is a temporary that closes at the end of its line, so the contents are on disk
    // before the move.
    std::ofstream(data / "R0000000_Data.yrq") << "data";
    std::ofstream(data / "R0000000_Products.yrq") << "products";
    std::ofstream(data / "R0001234_Products.yrq") << "kept";
    // The data file has no rival and is renamed. The products file has one under the new number,
    // so both stay where they are.
    MoveDefaultStoreFiles(data, "R0001234");
    EXPECT_EQ(TempInstall::Read(data / "R0001234_Data.yrq"), "data");
    EXPECT_FALSE(fs::exists(data / "R0000000_Data.yrq"));
    EXPECT_EQ(TempInstall::Read(data / "R0001234_Products.yrq"), "kept") << "an existing file stays";
    EXPECT_TRUE(fs::exists(data / "R0000000_Products.yrq"));
}

TEST(MonitorTimeTexts, SecondsAreCut)
{
    // The last of three parts is cut together with its separator, and the blank before the day
    // half goes too. Texts with only one separator or none have no seconds and come back
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"10:30:15 PM", "10:30PM"}, {"10:30:15", "10:30"}, {"22.30.15", "22.30"}, {"10:30:15 p.m.", "10:30p.m."},
        {"10:30", "10:30"},         {"1030", "1030"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CutSeconds(in), out) << in;
}

TEST(MonitorStrings, MessageInserts)
{
    EXPECT_EQ(WideToUtf8(FormatMessageText(LoadString(IDS_GETTING_RECORD), {3, 400})), "Getting Record 3 of 400.");
    EXPECT_EQ(WideToUtf8(FormatMessageText(LoadString(IDS_COUNTDOWN), {14})), "14 seconds until next retrieve.");
}

// The port's reads of one event are joined, past 255 bytes.
TEST(MonitorPort, OneEventReadsEverythingWaiting)
{
    // A pseudo-terminal plays the serial line: the test writes to the master, and PALLIX_COM9
    // names the other end as the device for port 9. It must be granted and unlocked before the
    // port opens it.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    ::setenv("PALLIX_COM9", ::ptsname(master), 1);
    CSerial port;
    ASSERT_TRUE(port.Open(9, 19200));
    std::string sent;
    // 600 bytes are more than two reads of 255 can hold (510), and the running alphabet shows up a
    // lost or swapped piece.
    for (int i = 0; i < 600; ++i)
        sent += static_cast<char>('a' + i % 26);
    ASSERT_EQ(::write(master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    std::string got;
    // The bytes may arrive in several events, so reading goes on until all are there. A wait that
    // runs out after ten seconds ends the loop, and the comparison below then fails instead of
    // hanging.
    while (got.size() < sent.size() && port.WaitForBytes(1, std::chrono::steady_clock::now() + std::chrono::seconds(10)))
        got += ReadPortEvent(port);
    EXPECT_EQ(got, sent);
    port.Close();
    ::close(master);
    ::unsetenv("PALLIX_COM9");
}

TEST(MonitorPolling, PartialReplyDoesNotSurviveTheResend)
{
    TempInstall inst;
    MonitorSetup s = inst.Setup(0);
    TestHost host;
    MonitorPoller p(host, s);
    p.Start();
    // An opening without its end: the text waits in the poller until the rest comes or the reply
    // timer runs out.
    p.OnSerialEvent(0x01, "{25,5");
    EXPECT_EQ(p.ReplyText(), "{25,5");
    p.OnReplyTimer();
    EXPECT_EQ(p.ReplyText(), "") << "emptied before the request went again";
    // The literal is split after \x02 because a hex escape takes every hex digit that follows and
    // would swallow the 25.
    p.OnSerialEvent(0x01, "\x02" "25,500,");
    char sum[8];
    // The checksum is cut to three digits by the remainder of 256. It arrives in a second event
    // with the end byte, so the reply is complete only once both pieces are joined.
    std::snprintf(sum, sizeof sum, "%03d", TextChecksum("25,500") % 256);
    p.OnSerialEvent(0x01, std::string(sum) + "\x03");
    EXPECT_EQ(p.State(), PollState::AwaitRestaurant);
    EXPECT_EQ(p.ControllerVersion(), 500);
}

TEST(MonitorPolling, PortFailureIsToldAndTheNextMinuteTriesAgain)
{
    FixedClock clock(FromLocal(2026, 12, 17, 8, 10, 45));
    SetClock(&clock);
    TempInstall inst;
    MonitorSetup s = inst.Setup(0);
    TestHost host;
    host.openOk = false;
    MonitorPoller p(host, s);
    p.Start();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(WideToUtf8(host.messages[0]), "Problem connecting.\nCheck settings and try again.");
    EXPECT_TRUE(host.written.empty());
    // The count starts from the second of the clock, 45 here, and works towards 60; setting it to
    // 60 below makes the next tick the one that tries again.
    EXPECT_EQ(p.Countdown(), 45) << "the minute cycle runs to try again";
    // A minute without a port: told again (the window opens no second box
    // while the first is up), nothing sent, no try spent, no grade.
    p.SetCountdown(60);
    p.OnClockTimer();
    EXPECT_EQ(host.opens, 2);
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_TRUE(host.written.empty());
    EXPECT_FALSE(host.replyTimer);
    EXPECT_EQ(p.Tries(), 5);
    EXPECT_EQ(host.Text(IDC_GRADE_LETTER), "?");
    // Plugged in: the handshake starts at the next minute.
    host.openOk = true;
    p.SetCountdown(60);
    p.OnClockTimer();
    ASSERT_EQ(host.written.size(), 1u);
    EXPECT_EQ(host.written[0], "{25,147}");
    EXPECT_EQ(p.Countdown(), -1) << "the start-up retrieval runs without the minute cycle";
    SetClock(nullptr);
}

TEST(MonitorPolling, SelfCloseAtElevenAndMidnight)
{
    // The hours on both sides of midnight close the monitor; 22 is the hour just before and must
    // leave it running.
    const std::pair<int, bool> cases[] = {{23, true}, {0, true}, {22, false}};
    for (const auto& [hour, closes] : cases) {
        SCOPED_TRACE(hour);
        FixedClock clock(FromLocal(2026, 12, 17, hour, 0, 30));
        SetClock(&clock);
        TempInstall inst;
        MonitorSetup s = inst.Setup(1);
        TestHost host;
        host.languageOf = &s;
        host.language = 9;
        MonitorPoller p(host, s);
        p.OnClockTimer();
        EXPECT_EQ(host.ended, closes);
        // The default of -1 tells a key that was never written from one that was: at 22 nothing is
        // saved.
        EXPECT_EQ(inst.Yrq().ReadInt("Settings", "Language", -1), closes ? 9 : -1) << "the language in use is kept";
        EXPECT_EQ(host.handle == "0", closes);
        EXPECT_EQ(TempInstall::Read(s.logPath).find("YRQ Automatically Closed.\n\n\n\n") != std::string::npos, closes);
        EXPECT_EQ(host.clockTimer, !closes);
        SetClock(nullptr);
    }
}

TEST(MonitorPolling, ClosingLinesByState)
{
    TempInstall inst;
    MonitorSetup s = inst.Setup(2);
    s.comPort = 7;
    TestHost host;
    host.openOk = false;
    {
        // Start is never called, so no version has been read and the closing line shows v0.00. The
        // inner block ends the poller before its log is read.
        MonitorPoller p(host, s);
        p.OnDestroy();
    }
    const std::string log = TempInstall::Read(s.logPath);
    EXPECT_NE(log.find("KP v0.00 ********************\n"), std::string::npos);
    EXPECT_NE(log.find("Could not connect to Kitchen Pallix. COM Port 7 in use or does not exist.\n"), std::string::npos);
    EXPECT_NE(log.find("YRQ Closed.\n\n\n\n"), std::string::npos);
    EXPECT_EQ(host.handle, "0");
    EXPECT_EQ(inst.Yrq().ReadString("Settings", "Purge"), "90");
}

}  // namespace
}  // namespace pallix::yrq::test

namespace pallix::yrq::test {
namespace {

TEST_F(MonitorFiles, WindowStateAtStart)
{
    // CorpInst 3 wins over a minimized window, and Maximized over Minimized when both are set;
    // CorpInst 1 changes nothing.
    const struct {
        int corp, maximized, minimized, state;
    } cases[] = {{3, 0, 1, 3}, {0, 1, 1, 3}, {0, 0, 1, 2}, {0, 0, 0, 1}, {1, 0, 0, 1}};
    for (const auto& c : cases) {
        inst_.Yrq().WriteInt("Settings", "CorpInst", c.corp);
        inst_.Yrq().WriteInt("Settings", "Maximized", c.maximized);
        inst_.Yrq().WriteInt("Settings", "Minimized", c.minimized);
        CYRQApp app("");
        ASSERT_TRUE(app.FindProfile());
        EXPECT_EQ(app.InitialShowState(), c.state) << c.corp << c.maximized << c.minimized;
        EXPECT_FALSE(app.IsScheduledStart());
    }
    // The x switch marks a scheduled start, in either case and also straight after another switch;
    // /b alone does not.
    EXPECT_TRUE(CYRQApp(" /b/xyz").IsScheduledStart());
    EXPECT_TRUE(CYRQApp(" /X").IsScheduledStart());
    EXPECT_FALSE(CYRQApp(" /b").IsScheduledStart());
}

}  // namespace
}  // namespace pallix::yrq::test
