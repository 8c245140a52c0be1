// The collector's decisions and files, in-process with an injected clock.
#include "endofday/EodDecision.h"
#include "endofday/EodFiles.h"

#include "wire/ControllerFrame.h"
#include "controller/PlanRecords.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace pallix::eod {
namespace {

// Runs the test in UTC with a clock standing at `t`.
class ClockedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        SetClock(&clock_);
        char tmpl[] = "/tmp/pallix-eodrules-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
    }
    void TearDown() override
    {
        SetClock(nullptr);
        std::filesystem::remove_all(dir_);
    }
    static TimePoint At(int y, int mo, int d, int h = 12, int mi = 0, int s = 0)
    {
        LocalTime l;
        l.year = y, l.month = mo, l.day = d, l.hour = h, l.minute = mi, l.second = s;
        return FromLocal(l);
    }
    FixedClock clock_{TimePoint{}};
    std::filesystem::path dir_;
};

using EodRule = ClockedTest;

TEST_F(EodRule, TwentyTwoHourRuleTable)
{
    clock_.Set(At(2024, 3, 12, 23, 0, 0));
    const std::string threshold = ThresholdText(Now());
    EXPECT_EQ(threshold, "2024-03-12 01:00:00");
    const std::string recent = StampText(Now() - std::chrono::hours(21));
    const std::string old = StampText(Now() - std::chrono::hours(23));
    struct Case {
        const char* what;
        BackupInputs in;
        BackupDecision expected;
    };
    const Case cases[] = {
        {"corporate", {3, recent, 4, true, 1}, BackupDecision::Skip},
        {"recent, done, nothing waits", {0, recent, 0, false, 1}, BackupDecision::Skip},
        {"recent, 7, no connection", {0, recent, 7, true, 0}, BackupDecision::Skip},
        {"recent, 26, nothing waits", {0, recent, 26, false, 2}, BackupDecision::Skip},
        {"recent, done, files wait", {0, recent, 0, true, 1}, BackupDecision::UploadOnly},
        {"recent, 6, files wait", {0, recent, 6, true, 2}, BackupDecision::UploadOnly},
        {"recent, 6, nothing waits", {0, recent, 6, false, 1}, BackupDecision::FullRun},
        {"recent, 4", {0, recent, 4, true, 1}, BackupDecision::FullRun},
        {"recent, 5", {0, recent, 5, false, 1}, BackupDecision::FullRun},
        {"recent, files not written, files wait", {0, recent, 8, true, 1}, BackupDecision::FullRun},
        {"recent, files not written, nothing waits", {0, recent, 8, false, 1}, BackupDecision::FullRun},
        {"old, done", {0, old, 0, false, 1}, BackupDecision::FullRun},
        {"old, files wait", {0, old, 0, true, 1}, BackupDecision::FullRun},
        {"equal to the threshold, files wait", {0, threshold, 0, true, 1}, BackupDecision::UploadOnly},
        {"equal to the threshold, nothing waits", {0, threshold, 0, false, 1}, BackupDecision::FullRun},
        {"no previous run, files wait", {0, "", -1, true, 1}, BackupDecision::UploadOnly},
        {"no previous run, nothing waits", {0, "", -1, false, 1}, BackupDecision::FullRun},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideBackupRun(c.in, threshold), c.expected) << c.what;
}

TEST_F(EodRule, MonitorThatStaysGivesTwoOrThree)
{
    clock_.Set(At(2024, 3, 12, 23, 0, 0));
    const std::string threshold = ThresholdText(Now());
    const std::string threeHours = StampText(Now() - std::chrono::hours(3));
    const std::string dayAgo = StampText(Now() - std::chrono::hours(23));
    EXPECT_EQ(MonitorStayedCode(0, threeHours, threshold), 2);
    EXPECT_EQ(MonitorStayedCode(6, threeHours, threshold), 3);
    EXPECT_EQ(MonitorStayedCode(4, threeHours, threshold), 3);
    EXPECT_EQ(MonitorStayedCode(8, threeHours, threshold), 3) << "a night whose files could not be written";
    EXPECT_EQ(MonitorStayedCode(0, dayAgo, threshold), 3);
    EXPECT_EQ(MonitorStayedCode(0, "", threshold), 3);
    EXPECT_EQ(MonitorStayedCode(0, threshold, threshold), 2);
}

TEST(EodResult, FinalResultTable)
{
    struct Case {
        FinalInputs in;
        int expected;
    };
    // prev, pendingAfter, connection, corpInst, dataFileExisted, EODErrorMessage, "/b", backup run,
    // files not written
    const Case cases[] = {
        {{-1, false, 1, 0, false, 1, false}, 0},
        {{-1, true, 1, 0, false, 1, false}, 6},
        {{-1, true, 0, 0, false, 1, false}, 0},
        {{0, true, 1, 0, false, 0, false}, 6},
        {{0, true, 0, 0, true, 0, false}, 6},
        {{0, false, 1, 1, true, 0, false}, 6},
        {{0, false, 1, 0, true, 0, false}, 0},
        {{0, false, 1, 0, false, 1, false}, 0},  // a night after a completed night
        {{7, false, 1, 0, false, 1, false}, 0},
        {{26, false, 1, 0, false, 1, false}, 0},
        {{0, false, 1, 0, false, 1, true, true}, 7},  // a backup run the 22-hour rule let through
        {{4, false, 1, 0, false, 1, true}, 7},
        {{5, false, 1, 0, false, 1, false}, 7},
        {{6, false, 1, 0, false, 1, false}, 7},
        {{8, false, 1, 0, false, 1, false}, 7},
        {{3, false, 1, 0, false, 1, false}, 7},
        {{0, false, 1, 0, false, 1, false, false, true}, 8},
        {{-1, true, 1, 0, false, 0, false, false, true}, 8},
        {{4, false, 1, 0, false, 0, true, true, true}, 8},
        {{0, false, 1, 0, false, 0, false}, 0},
        {{4, false, 1, 0, false, 0, true}, 24},
        {{5, false, 1, 0, false, 0, true}, 25},
        {{6, false, 1, 0, false, 0, true}, 26},
        {{6, false, 1, 0, false, 0, false}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinalResult(c.in), c.expected) << c.in.prevResult << " " << c.in.pendingAfter;
}

TEST(EodData, MadeUpDateRecordCarriesItsOwnChecksum)
{
    const TimePoint now{};
    int dates = 0;
    const std::string text = DataRecordsText(
        {"{0650,005,003,001,170}", "{0300,012,010,131,012}", "{0301,012,010,131,013}", "{0302,013,010,131,014}"},
        '{', now, dates);
    EXPECT_EQ(dates, 2);
    const std::string first = text.substr(0, text.find('\n'));
    EXPECT_EQ(first, "{0649,011,010,131,015}");  // 12 March 2024 less a day, one minute earlier
    EXPECT_TRUE(ParseErrorRecord(first).has_value());
    EXPECT_EQ(text.substr(first.size() + 1), "{0650,005,003,001,170}\n{0300,012,010,131,012}\n"
                                             "{0301,012,010,131,013}\n{0302,013,010,131,014}\n");
}

TEST(EodData, DateRecordFirstNeedsNoMadeUpRecordAndMinuteZeroWraps)
{
    int dates = 0;
    EXPECT_EQ(DataRecordsText({"{0300,012,011,092,000}", "{0000,001,002,000,000}"}, '{', TimePoint{}, dates),
              "{0300,012,011,092,000}\n{0000,001,002,000,000}\n");
    EXPECT_EQ(dates, 1);
    // Date byte 92 reads as December 2005: the day before 1 December is 30 November.
    const std::string text =
        DataRecordsText({"\x02" "0000,001,002,000,000\x03", "\x02" "0300,001,010,092,000\x03"}, kStx, TimePoint{}, dates);
    EXPECT_EQ(text.substr(0, 23), FormatErrorRecord({1439, 30, 10, DateByte(2005, 11)}, Framing::StxEtx) + "\n");
}

TEST_F(EodRule, BusinessDateBeforeFiveBelongsToTheDayBefore)
{
    EodPaths paths;
    paths.folder = dir_;
    const RunFiles f = MakeRunFiles(paths, "R1234567", At(2024, 3, 12, 2, 30, 5));
    EXPECT_EQ(f.rawData.filename(), "R1234567_YRQData_20240311023005.raw");
    EXPECT_EQ(f.rawProducts.filename(), "R1234567_YRQProducts_20240311.raw");
    EXPECT_EQ(f.log.filename(), "R1234567_YRQLog_20240312.raw");
    EXPECT_EQ(f.dump.filename(), "R1234567_YRQDump_20240312.raw");
    EXPECT_EQ(f.collectedData.filename(), "R1234567_Data.yrq");
    EXPECT_EQ(MakeRunFiles(paths, "R1234567", At(2024, 3, 12, 5, 0, 0)).rawData.filename(),
              "R1234567_YRQData_20240312050000.raw");
}

TEST(EodStore, OnlyRAndSevenDigitsNameFiles)
{
    const std::pair<const char*, const char*> cases[] = {
        {"R1234567", "R1234567"}, {"R0000000", "R0000000"}, {"r1234567", "R0000000"},
        {"R123456", "R0000000"},  {"R12345678", "R0000000"}, {"R../../x", "R0000000"},
        {"R123456/", "R0000000"}, {"", "R0000000"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(StoreForFileNames(in), out) << in;
}

TEST(EodNames, ControllerBytesBecomeStoredNames)
{
    EXPECT_EQ(NameFromController("BIGMAC", 0), "BIGMAC");
    // Two-byte languages: three characters from byte pairs, double blanks fold.
    EXPECT_EQ(ToWide(NameFromController(std::string("\x00" "A" "\x20\x20" "\x00" "B", 6), 11), 950), u"A B");
    EXPECT_EQ(StripControls(u"BIG\tM\rAC\x7F"), u"BIGMAC");
    EXPECT_EQ(ProductCodePage(6), 932);
    EXPECT_EQ(ProductCodePage(3), 1252);
}

TEST_F(EodRule, ProductFilesAreUtf16AndSkipEmptyNames)
{
    clock_.Set(At(2024, 3, 12, 2, 0, 0));
    const auto collected = dir_ / "R1_Products.yrq";
    const auto raw = dir_ / "R1_YRQProducts.raw";
    // An older 8-bit file is converted once and kept beside it.
    std::ofstream(collected, std::ios::binary) << "[2024.03.10]\r\nDP1P2=OLD\r\nDP1P3=GONE\r\n";
    ProductNames names;
    names[0] = " BIG\x01MC";
    names[47] = "FRIES ";
    WriteProductFiles(collected, raw, names, 0, Now());
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(raw, bytes));
    EXPECT_TRUE(HasUtf16LeBom(bytes));
    ASSERT_TRUE(ReadFileBytes(collected, bytes));
    EXPECT_TRUE(HasUtf16LeBom(bytes));
    EXPECT_TRUE(FileExists(dir_ / "R1_Products.yrq.tmp"));
    const IniFile c(collected), r(raw);
    EXPECT_EQ(c.ReadStringW(u"2024.03.11", u"DP1P1"), u"BIGMC");
    EXPECT_EQ(r.ReadStringW(u"2024.03.11", u"DP2P24"), u"FRIES");
    EXPECT_EQ(c.ReadStringW(u"2024.03.10", u"DP1P2"), u"OLD");
    EXPECT_FALSE(c.KeyExists("2024.03.11", "DP1P2"));
    EXPECT_EQ(r.Keys("2024.03.11"), (std::vector<std::string>{"DP1P1", "DP2P24"}));
    // A later run on the same day clears a name that went empty.
    names[0].clear();
    WriteProductFiles(collected, raw, names, 0, Now());
    EXPECT_TRUE(c.KeyExists("2024.03.11", "DP1P1"));
    EXPECT_EQ(c.ReadString("2024.03.11", "DP1P1", "x"), "");
}

// A name the planning program sent in the installation's code page (day
// part 2 goes out as 8-bit text) comes back from the controller and reaches
// the products files as the same letters, also where that code page is not
// Western European.
TEST_F(EodRule, ProductNamesComeBackInTheInstallationsCodePage)
{
    clock_.Set(At(2024, 3, 12, 2, 0, 0));
    struct Case {
        int codePage;
        int plannerLanguage;  // PC Pallix's language index
        int monitorLanguage;  // YRQ.ini [Settings] Language
        std::u16string name;
    };
    const Case cases[] = {
        {1252, 0, 1, u"CAF\u00C9"},                               // English
        {1251, 8, 9, u"\u041F\u0418\u0420\u041E\u0413"},      // Russian
        {1250, 23, 23, u"\u017BUREK"},                            // Polish
    };
    for (const Case& c : cases) {
        SetAnsiCodePageForTesting(c.codePage);
        const auto collected = dir_ / ("R1_Products_" + std::to_string(c.codePage) + ".yrq");
        const auto raw = dir_ / ("R1_YRQProducts_" + std::to_string(c.codePage) + ".raw");
        ProductNames names;
        names[24] = NameFromController(ProductNameField(c.name, 1, c.plannerLanguage).substr(0, 6), c.monitorLanguage);
        EXPECT_TRUE(WriteProductFiles(collected, raw, names, c.monitorLanguage, Now()).empty());
        SetAnsiCodePageForTesting(0);
        EXPECT_EQ(IniFile(raw).ReadStringW(u"2024.03.11", u"DP2P1"), c.name) << c.codePage;
        EXPECT_EQ(IniFile(collected).ReadStringW(u"2024.03.11", u"DP2P1"), c.name) << c.codePage;
    }
}

TEST_F(EodRule, LabourCopyDropsOldDaysAndAddsTheTimeZone)
{
    clock_.Set(At(2015, 12, 14, 22, 0, 0));
    const auto source = dir_ / "LaborCfg.txt";
    const auto copy = dir_ / "R1_YRQLabor_20151214.raw";
    std::ofstream(source, std::ios::binary) << "[2015.11.20]\r\nCount=1\r\n1a=Day Manager\r\n"
                                               "[Manager Names]\r\nName1=Ann\r\n"
                                               "[2015.11.28]\r\nCount=0\r\n"
                                               "[2015.12.10]\r\nCount=2\r\n"
                                               "[Timezone]\r\nOffset=999\r\nOld=1\r\n";
    std::string error;
    ASSERT_TRUE(CopyLabourFile(source, copy, Now(), error)) << error;
    const IniFile c(copy);
    EXPECT_EQ(c.Sections(), (std::vector<std::string>{"Manager Names", "2015.11.28", "2015.12.10", "Timezone"}));
    EXPECT_EQ(c.ReadString("Timezone", "Offset"), "0");
    EXPECT_EQ(c.ReadString("Timezone", "DST"), "0");
    EXPECT_FALSE(c.KeyExists("Timezone", "Old"));
    EXPECT_EQ(FindFiles(dir_, "*"), (std::vector<std::string>{"LaborCfg.txt", "R1_YRQLabor_20151214.raw"}));

    std::ofstream(source, std::ios::binary) << "[2015.01.01]\r\nCount=0\r\n[2014.1.1]\r\nCount=1\r\n";
    ASSERT_TRUE(CopyLabourFile(source, copy, Now(), error));
    EXPECT_EQ(IniFile(copy).Sections(), std::vector<std::string>{"Timezone"});

    EXPECT_FALSE(CopyLabourFile(dir_ / "missing.txt", copy, Now(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(FileExists(copy));  // the last good copy stays
}

TEST_F(EodRule, LabourCopyReadsAnyYearWithoutOverflow)
{
    clock_.Set(At(2015, 12, 14, 22, 0, 0));
    const auto source = dir_ / "LaborCfg.txt";
    const auto copy = dir_ / "R1_YRQLabor_20151214.raw";
    std::ofstream(source, std::ios::binary) << "[2147483647.1.1]\r\nCount=0\r\n"
                                               "[99999999999999.12.31]\r\nCount=0\r\n"
                                               "[-2147483648.1.1]\r\nCount=0\r\n"
                                               "[2015.2147483647.1]\r\nCount=0\r\n"
                                               "[ 2015.12.20]\r\nCount=0\r\n"
                                               "[1.1.1]\r\nCount=0\r\n";
    std::string error;
    ASSERT_TRUE(CopyLabourFile(source, copy, Now(), error)) << error;
    EXPECT_EQ(IniFile(copy).Sections(), (std::vector<std::string>{"2147483647.1.1", "99999999999999.12.31",
                                                                  "2015.2147483647.1", "2015.12.20", "Timezone"}));
}

// Every entry of a folder, by name.
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The notes runs keep in `data` while they run.
std::vector<fs::path> RunNotesIn(const fs::path& data)
{
    std::vector<fs::path> notes;
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().rfind(".YRQeod-", 0) == 0)
            notes.push_back(e.path());
    return notes;
}

std::string ReadAll(const fs::path& path)
{
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

// Each whole log line is on the disk once written, the start line first and
// then what was kept for after it; each whole dump line goes to the run's
// note as it is written, a request before it is sent.
TEST_F(EodRule, LogLinesReachTheDiskAsTheyAreWritten)
{
    clock_.Set(At(2024, 3, 12, 22, 0, 5));
    const fs::path data = dir_ / "Data", inbox = data / "Inbox";
    fs::create_directories(inbox);
    RunNote note(data);
    ASSERT_TRUE(note.Begin("End-of-Day", "03.12.2024, 22:00:05", "R1234567_YRQDump_20240312.raw"));
    EodLog log(inbox / "R1234567_YRQLog_20240312.raw", inbox / "R1234567_YRQDump_20240312.raw", 3, &note);
    log.AfterFirstLine("22:00:05 - Previous End-of-Day started 03.11.2024, 22:00:00 did not end.\n");
    log.Write("*** End-of-Day - ", 1);
    log.Write("*** End-of-Day ***\n", 2);
    EXPECT_FALSE(fs::exists(inbox / "R1234567_YRQLog_20240312.raw")) << "half a line waits";
    log.Write("KP v5.00 ***\n", 1);
    EXPECT_EQ(ReadAll(inbox / "R1234567_YRQLog_20240312.raw"),
              "*** End-of-Day - KP v5.00 ***\n"
              "22:00:05 - Previous End-of-Day started 03.11.2024, 22:00:00 did not end.\n");
    log.Stamped("{34,147} = GetAll()\n", 3);
    log.Stamped("Retrieved 0 BODs, 0 NULLs, and 1 Errors from Error Buffer.\n", 1);
    EXPECT_NE(ReadAll(inbox / "R1234567_YRQLog_20240312.raw").find("22:00:05 - Retrieved 0 BODs"), std::string::npos);
    log.Stamped("{37,150} = ClearBuf()\n", 3);
    log.Stamped("{0000,000,000,000,244}", 2);
    EXPECT_FALSE(fs::exists(inbox / "R1234567_YRQDump_20240312.raw")) << "the dump goes there at the end";
    ASSERT_EQ(RunNotesIn(data).size(), 1u);
    const std::string noted = ReadAll(RunNotesIn(data).front());
    EXPECT_NE(noted.find("*** End-of-Day ***\n22:00:05 - {34,147} = GetAll()\n"), std::string::npos) << noted;
    EXPECT_TRUE(noted.ends_with("= GetAll()\n22:00:05 - {37,150} = ClearBuf()\n")) << "no log line since";
}

// The run was cut: the next run places its dump lines once and learns
// when it began; a note whose dump cannot be written stays for later.
TEST_F(EodRule, ACutRunsDumpLinesArePlacedOnce)
{
    clock_.Set(At(2024, 3, 12, 22));
    const fs::path data = dir_ / "Data", inbox = data / "Inbox";
    fs::create_directories(inbox);
    const fs::path dump = inbox / "R1234567_YRQDump_20240312.raw";
    std::ofstream(dump) << "an earlier run's dump\n";
    // A run of the last year and one of this year, each cut short.
    {
        RunNote late(data);
        ASSERT_TRUE(late.Begin("End-of-Day", "03.12.2024, 22:00:00", dump.filename().string()));
        late.AddDump("lines of the cut night\n", true);
    }
    clock_.Set(At(2024, 3, 12, 22, 0, 1));
    {
        RunNote early(data);
        ASSERT_TRUE(early.Begin("Clear Only", "12.31.2023, 23:00:00", ""));
    }
    const std::vector<CutRun> cut = TakeCutRuns(data, inbox);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].kind, "Clear Only");
    EXPECT_EQ(cut[0].started, "12.31.2023, 23:00:00");
    EXPECT_EQ(cut[1].kind, "End-of-Day");
    EXPECT_EQ(cut[1].dump, dump);
    EXPECT_TRUE(cut[1].dumpPlaced);
    EXPECT_EQ(ReadAll(dump), "an earlier run's dump\nlines of the cut night\n");
    EXPECT_TRUE(RunNotesIn(data).empty());
    EXPECT_TRUE(TakeCutRuns(data, inbox).empty());

    // Cut once its dump went in place, before its note was cut back to its
    // head (the note says the lines were staged, and the staged file has
    // gone in place): not twice, also with the closing lines written after
    // the last log line.
    clock_.Set(At(2024, 3, 12, 22, 0, 2));
    const std::string head = "End-of-Day\n03.12.2024, 22:00:02\n" + dump.filename().string() + "\n";
    const std::string lines = "the last night's dump\n\n\n\n";
    {
        RunNote run(data);
        ASSERT_TRUE(run.Begin("End-of-Day", "03.12.2024, 22:00:02", dump.filename().string()));
        EodLog log(inbox / "R1234567_YRQLog_20240312.raw", dump, 3, &run);
        log.Write("the last night's dump\n", 2);
        log.Write("a log line\n", 1);
        log.Write("\n\n\n", 2);  // the closing lines, after the last log line
        const fs::path noteFile = RunNotesIn(data).front();
        ASSERT_TRUE(log.PlaceDump());
        std::ofstream(noteFile, std::ios::binary | std::ios::trunc) << "PALLIX RUN 2\n" << head << "staged\n" << lines;
    }
    const std::string placed = ReadAll(dump);
    EXPECT_TRUE(placed.ends_with(lines)) << placed;
    ASSERT_EQ(TakeCutRuns(data, inbox).size(), 1u);
    EXPECT_EQ(ReadAll(dump), placed);
    // So is the run of an earlier version, whose note did not say so.
    std::ofstream(data / ".YRQeod-20240312220002-1.run", std::ios::binary) << "PALLIX RUN 1\n" << head << lines;
    ASSERT_EQ(TakeCutRuns(data, inbox).size(), 1u);
    EXPECT_EQ(ReadAll(dump), placed);
    // Cut once its note said so, before the staged file went in place, and
    // its dump file was sent meanwhile: its lines make a new one.
    std::ofstream(data / ".YRQeod-20240312220002-2.run", std::ios::binary) << "PALLIX RUN 2\n"
                                                                           << head << "staged\n" << lines;
    std::ofstream(data / ".YRQeodDump-20240312220002-2.run", std::ios::binary) << placed;
    fs::remove(dump);
    ASSERT_EQ(TakeCutRuns(data, inbox).size(), 1u);
    EXPECT_EQ(ReadAll(dump), lines);
    EXPECT_EQ(Entries(data), (std::vector<std::string>{"Inbox"}));

    // A dump file that cannot be written: the note waits for the next run.
    clock_.Set(At(2024, 3, 13, 22));
    const fs::path blocked = inbox / "R1234567_YRQDump_20240313.raw";
    fs::create_directories(blocked);
    {
        RunNote run(data);
        ASSERT_TRUE(run.Begin("End-of-Day", "03.13.2024, 22:00:00", blocked.filename().string()));
        run.AddDump("kept\n", true);
    }
    const std::vector<CutRun> failed = TakeCutRuns(data, inbox);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(failed[0].dumpPlaced);
    EXPECT_EQ(RunNotesIn(data).size(), 1u);
    fs::remove(blocked);
    ASSERT_EQ(TakeCutRuns(data, inbox).size(), 1u);
    EXPECT_EQ(ReadAll(blocked), "kept\n");
    EXPECT_TRUE(RunNotesIn(data).empty());
}

TEST_F(EodRule, PurgeKeepsFortyFiveDays)
{
    clock_.Set(At(2024, 3, 12, 12, 0, 0));
    EodPaths paths;
    paths.folder = dir_;
    CreateFolders(paths.dataFolder());
    CreateFolders(paths.charts());
    for (const char* name : {"R1234567_YRQ_20240126.raw", "R1234567_YRQ_20240127.raw", "R0000000_YRQ_20230101.raw",
                             "R7654321_YRQ_20230101.raw"})
        std::ofstream(paths.dataFolder() / name) << "x";
    for (const char* name : {"20240126.chart", "20240127.chart", "notadate.chart"})
        std::ofstream(paths.charts() / name) << "x";
    // The collected products files: one section per business day.
    const std::u16string products = u"[2024.01.26]\r\nDP1P1=BIGMAC\r\n[2024.01.27]\r\nDP1P1=ÄPFEL\r\nDP2P24=FRIES\r\n"
                                    u"[Notes]\r\nA=1\r\n[2024.03.12]\r\nDP1P1=WRAP\r\n";
    for (const char* name : {"R1234567_Products.yrq", "R0000000_Products.yrq", "R7654321_Products.yrq"})
        ASSERT_TRUE(WriteFileAtomic(paths.dataFolder() / name, EncodeUtf16Le(products, true)));
    PurgeOldFiles(paths, "R1234567", 45, Now());
    EXPECT_EQ(FindFiles(paths.dataFolder(), "*.raw"),
              (std::vector<std::string>{"R1234567_YRQ_20240127.raw", "R7654321_YRQ_20230101.raw"}));
    EXPECT_EQ(FindFiles(paths.charts(), "*"), (std::vector<std::string>{"20240127.chart", "notadate.chart"}));
    const std::u16string kept = u"[2024.01.27]\r\nDP1P1=ÄPFEL\r\nDP2P24=FRIES\r\n[Notes]\r\nA=1\r\n"
                                u"[2024.03.12]\r\nDP1P1=WRAP\r\n";
    for (const char* name : {"R1234567_Products.yrq", "R0000000_Products.yrq"}) {
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(paths.dataFolder() / name, bytes));
        EXPECT_TRUE(HasUtf16LeBom(bytes)) << name;
        EXPECT_EQ(DecodeUtf16Le(bytes), kept) << name;
    }
    std::string other;
    ReadFileBytes(paths.dataFolder() / "R7654321_Products.yrq", other);
    EXPECT_EQ(DecodeUtf16Le(other), products) << "another store's file is not this store's";
}

}  // namespace
}  // namespace pallix::eod

namespace pallix::eod {
namespace {

class EodDataBlock : public ClockedTest {
protected:
    std::string Read(const fs::path& p) const
    {
        std::string bytes;
        ReadFileBytes(p, bytes);
        return bytes;
    }
    DataBlockFiles Files(const std::string& rawName) const
    {
        fs::create_directories(dir_ / "Data" / "Inbox");
        DataBlockFiles f;
        f.collected = dir_ / "Data" / "R1234567_Data.yrq";
        f.raw = dir_ / "Data" / "Inbox" / rawName;
        f.rawHeader = "R1234567, header " + rawName + "\n";
        f.uncleared = UnclearedNote(f.collected, 1);
        return f;
    }
    bool Write(const DataBlockFiles& f, const std::vector<std::string>& records)
    {
        int dates = 0;
        bool existed = false;
        return WriteDataBlock(f, records, '{', clock_.Now(), dates, existed);
    }
    // A run of two controllers into `rawName`: the first's records cleared,
    // the second's (port 2) read and its run cut before the clear. The
    // second's files.
    DataBlockFiles SecondNotCleared(const std::string& rawName, const std::vector<std::string>& cleared,
                                    const std::vector<std::string>& uncleared)
    {
        const DataBlockFiles one = Files(rawName);
        DataBlockFiles two = one;
        two.uncleared = UnclearedNote(one.collected, 2);
        EXPECT_TRUE(Write(one, cleared));
        EXPECT_TRUE(PlaceUnclearedData(one.uncleared));
        EXPECT_TRUE(Write(two, uncleared));
        return two;
    }
    // Entries of a folder whose names start with '.' (temporary files).
    std::size_t Hidden(const fs::path& folder) const
    {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(folder))
            n += e.path().filename().string().front() == '.' && e.path().filename().string().find("~pallix") != std::string::npos;
        return n;
    }
};

const std::string kDate = "{0300,012,010,131,012}";
const std::string kA = "{0650,005,003,001,170}";
const std::string kB = "{0651,007,001,000,008}";
const std::string kC = "{0700,001,002,000,000}";

TEST_F(EodDataBlock, ARunAfterAnUnclearedOneWritesNoRecordTwice)
{
    const DataBlockFiles first = Files("R1234567_YRQData_20240312220000.raw");
    ASSERT_TRUE(Write(first, {kDate, kA}));
    EXPECT_EQ(Read(first.collected), kDate + "\n" + kA + "\n");
    EXPECT_FALSE(fs::exists(first.raw)) << "nothing goes out before the clear";
    EXPECT_TRUE(fs::exists(first.uncleared));

    // The clear failed: the next night reads the same records and one more.
    const DataBlockFiles second = Files("R1234567_YRQData_20240313220000.raw");
    ASSERT_TRUE(Write(second, {kDate, kA, kB}));
    EXPECT_EQ(Read(second.collected), kDate + "\n" + kA + "\n" + kB + "\n");
    EXPECT_FALSE(fs::exists(second.raw));
    ASSERT_TRUE(PlaceUnclearedData(second.uncleared));
    EXPECT_EQ(Read(second.raw), second.rawHeader + kDate + "\n" + kA + "\n" + kB + "\n");
    EXPECT_FALSE(fs::exists(first.raw));
    EXPECT_FALSE(fs::exists(second.uncleared));

    // Cleared at last: later records are added after them.
    const DataBlockFiles third = Files("R1234567_YRQData_20240314220000.raw");
    ASSERT_TRUE(Write(third, {kDate, kC}));
    ASSERT_TRUE(PlaceUnclearedData(third.uncleared));
    EXPECT_EQ(Read(third.collected), kDate + "\n" + kA + "\n" + kB + "\n" + kDate + "\n" + kC + "\n");
    EXPECT_EQ(Read(third.raw), third.rawHeader + kDate + "\n" + kC + "\n");
    EXPECT_EQ(Hidden(dir_ / "Data"), 0u);
    EXPECT_EQ(Hidden(dir_ / "Data" / "Inbox"), 0u);
    EXPECT_EQ(Entries(dir_ / "Data"), (std::vector<std::string>{"Inbox", "R1234567_Data.yrq"}))
        << "nothing waits beside the collected file";
}

// The controller let the records go but the run did not learn it (the
// clear's reply lost, a run cut short): the next run finds it without them
// and puts them in their own raw file, once, whatever became of that file.
TEST_F(EodDataBlock, RecordsTheControllerLetGoGoOutInTheirOwnFile)
{
    const struct {
        const char* what;
        std::vector<std::string> next;  // what the next run reads
        bool sentMeanwhile;             // an earlier controller's part of the raw file went out
    } cases[] = {
        {"new records", {kDate, kC}, false},
        {"no records", {}, false},
        {"its file's other records sent meanwhile", {kDate, kC}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "Data");
        const DataBlockFiles first = SecondNotCleared("R1234567_YRQData_20240312220000.raw", {kDate, kB}, {kDate, kA});
        if (c.sentMeanwhile)
            fs::remove(first.raw);
        EXPECT_EQ(Read(first.raw), c.sentMeanwhile ? "" : first.rawHeader + kDate + "\n" + kB + "\n");

        DataBlockFiles next = Files("R1234567_YRQData_20240313220000.raw");
        next.uncleared = first.uncleared;
        ASSERT_TRUE(Write(next, c.next));
        EXPECT_EQ(Read(first.raw),
                  first.rawHeader + (c.sentMeanwhile ? "" : kDate + "\n" + kB + "\n") + kDate + "\n" + kA + "\n");
        ASSERT_TRUE(PlaceUnclearedData(next.uncleared));
        EXPECT_EQ(Read(next.raw), next.rawHeader + (c.next.empty() ? "" : kDate + "\n" + kC + "\n"));
        EXPECT_EQ(Read(first.raw),
                  first.rawHeader + (c.sentMeanwhile ? "" : kDate + "\n" + kB + "\n") + kDate + "\n" + kA + "\n")
            << "placed once";
        EXPECT_EQ(Entries(dir_ / "Data"), (std::vector<std::string>{"Inbox", "R1234567_Data.yrq"}));
    }
}

TEST_F(EodDataBlock, AFailedWriteLeavesWholeRecordsAndTheRerunCompletesIt)
{
    // The raw file cannot be put in place (a folder holds its name) after
    // the controller let the records go: they wait for the next run.
    const DataBlockFiles first = Files("R1234567_YRQData_20240312220000.raw");
    fs::create_directories(first.raw);
    ASSERT_TRUE(Write(first, {kDate, kA}));
    EXPECT_FALSE(PlaceUnclearedData(first.uncleared));
    EXPECT_EQ(Read(first.collected), kDate + "\n" + kA + "\n");
    EXPECT_EQ(Hidden(dir_ / "Data" / "Inbox"), 0u);
    fs::remove(first.raw);

    const DataBlockFiles second = Files("R1234567_YRQData_20240313220000.raw");
    ASSERT_TRUE(Write(second, {kDate, kB}));
    EXPECT_EQ(Read(first.raw), first.rawHeader + kDate + "\n" + kA + "\n");
    ASSERT_TRUE(PlaceUnclearedData(second.uncleared));
    EXPECT_EQ(Read(second.collected), kDate + "\n" + kA + "\n" + kDate + "\n" + kB + "\n");
    EXPECT_EQ(Read(second.raw), second.rawHeader + kDate + "\n" + kB + "\n");

    // The collected file cannot be written: nothing reaches the raw file.
    const DataBlockFiles third = Files("R1234567_YRQData_20240314220000.raw");
    fs::rename(third.collected, dir_ / "kept");
    fs::create_directories(third.collected);
    EXPECT_FALSE(Write(third, {kDate, kC}));
    EXPECT_FALSE(fs::exists(third.raw));
}

// A note an older version left names the raw file in the outbox that took
// the records before the clear: read again, they are taken back out of it.
TEST_F(EodDataBlock, AnOlderVersionsNoteStillLeavesNoRecordTwice)
{
    const DataBlockFiles first = Files("R1234567_YRQData_20240312220000.raw");
    const std::string records = kDate + "\n" + kA + "\n";
    std::ofstream(first.collected, std::ios::binary) << records;
    std::ofstream(first.raw, std::ios::binary) << first.rawHeader << records;
    std::ofstream(first.uncleared, std::ios::binary)
        << "PALLIX UNCLEARED 1\n2\n" << kDate.substr(1, 20) << "\n" << kA.substr(1, 20) << "\n2\n"
        << first.collected.string() << "\n" << records.size() << "\n" << records << first.raw.string() << "\n"
        << records.size() << "\n" << records;

    const DataBlockFiles second = Files("R1234567_YRQData_20240313220000.raw");
    ASSERT_TRUE(Write(second, {kDate, kA, kB}));
    ASSERT_TRUE(PlaceUnclearedData(second.uncleared));
    EXPECT_FALSE(fs::exists(first.raw));
    EXPECT_EQ(Read(second.collected), records + kB + "\n");
    EXPECT_EQ(Read(second.raw), second.rawHeader + records + kB + "\n");
}

TEST_F(EodDataBlock, ProductFilesArePutInPlaceWhole)
{
    clock_.Set(At(2024, 3, 12, 22, 0, 0));
    fs::create_directories(dir_ / "Data" / "Inbox");
    const fs::path collected = dir_ / "Data" / "R1234567_Products.yrq";
    const fs::path raw = dir_ / "Data" / "Inbox" / "R1234567_YRQProducts_20240312.raw";
    ProductNames names;
    names[0] = "BIGMAC";
    names[47] = "FRIES";
    WriteProductFiles(collected, raw, names, 0, clock_.Now());
    const std::u16string expected = u"[2024.03.12]\r\nDP1P1=BIGMAC\r\nDP2P24=FRIES\r\n";
    EXPECT_EQ(DecodeUtf16Le(Read(raw)), expected);
    EXPECT_TRUE(HasUtf16LeBom(Read(raw)));
    EXPECT_EQ(DecodeUtf16Le(Read(collected)), expected);
    EXPECT_EQ(Hidden(dir_ / "Data" / "Inbox"), 0u);
    EXPECT_EQ(Hidden(dir_ / "Data"), 0u);
}

TEST_F(EodDataBlock, SecondControllerAddsToTheSameRawFileAndAnOlderFileKeepsOtherRecords)
{
    // An older raw file that holds another controller's cleared records
    // keeps them when the uncleared ones are read again.
    const DataBlockFiles portTwo = SecondNotCleared("R1234567_YRQData_20240312220000.raw", {kDate, kC}, {kDate, kA});
    const DataBlockFiles next = Files("R1234567_YRQData_20240313220000.raw");
    DataBlockFiles nextTwo = next;
    nextTwo.uncleared = portTwo.uncleared;
    ASSERT_TRUE(Write(nextTwo, {kDate, kA}));
    ASSERT_TRUE(PlaceUnclearedData(nextTwo.uncleared));
    EXPECT_EQ(Read(portTwo.raw), portTwo.rawHeader + kDate + "\n" + kC + "\n");
    EXPECT_EQ(Read(next.raw), next.rawHeader + kDate + "\n" + kA + "\n");
    EXPECT_EQ(Read(next.collected), kDate + "\n" + kC + "\n" + kDate + "\n" + kA + "\n");
    // A second controller's records follow the first's in the same file.
    const DataBlockFiles later = Files("R1234567_YRQData_20240314220000.raw");
    DataBlockFiles laterTwo = later;
    laterTwo.uncleared = portTwo.uncleared;
    ASSERT_TRUE(Write(later, {kDate, kB}));
    ASSERT_TRUE(PlaceUnclearedData(later.uncleared));
    int dates = 0;
    bool existed = false;
    ASSERT_TRUE(WriteDataBlock(laterTwo, {kDate, kC}, '{', clock_.Now(), dates, existed));
    EXPECT_TRUE(existed);
    ASSERT_TRUE(PlaceUnclearedData(laterTwo.uncleared));
    EXPECT_EQ(Read(later.raw), later.rawHeader + kDate + "\n" + kB + "\n" + kDate + "\n" + kC + "\n");
    // No records: a new raw file gets its header only.
    const DataBlockFiles empty = Files("R1234567_YRQData_20240315220000.raw");
    ASSERT_TRUE(Write(empty, {}));
    EXPECT_EQ(Read(empty.raw), empty.rawHeader);
}

TEST_F(EodDataBlock, ControllerAfterAnotherKeepsItsUnclearedRecordsOnce)
{
    // The first controller is cleared; the second is not, its run cut.
    const DataBlockFiles two = SecondNotCleared("R1234567_YRQData_20240312220000.raw", {kDate, kC}, {kDate, kA});

    // The next night the first controller brings new records before the
    // second reads its uncleared ones again, with one more; that run is
    // cut too, and the one after reads them all once more and clears them.
    const std::string kD = "{0710,002,001,000,003}";
    const std::string night[] = {"R1234567_YRQData_20240313220000.raw", "R1234567_YRQData_20240314220000.raw"};
    std::string collected = kDate + "\n" + kC + "\n" + kDate + "\n" + kA + "\n";
    for (const std::string& rawName : night) {
        const DataBlockFiles nextOne = Files(rawName);
        DataBlockFiles nextTwo = nextOne;
        nextTwo.uncleared = two.uncleared;
        ASSERT_TRUE(Write(nextOne, {kDate, kB}));
        ASSERT_TRUE(PlaceUnclearedData(nextOne.uncleared));
        ASSERT_TRUE(Write(nextTwo, {kDate, kA, kD}));
        if (rawName == night[0])
            collected += kDate + "\n" + kB + "\n" + kD + "\n";
        else
            collected += kDate + "\n" + kB + "\n";
        EXPECT_EQ(Read(nextOne.collected), collected) << rawName;
        EXPECT_EQ(Read(nextOne.raw), nextOne.rawHeader + kDate + "\n" + kB + "\n") << rawName;
    }
    ASSERT_TRUE(PlaceUnclearedData(two.uncleared));
    EXPECT_EQ(Read(dir_ / "Data" / "Inbox" / night[1]),
              Files(night[1]).rawHeader + kDate + "\n" + kB + "\n" + kDate + "\n" + kA + "\n" + kD + "\n");
    // The older files keep the first controller's records only.
    EXPECT_EQ(Read(two.raw), two.rawHeader + kDate + "\n" + kC + "\n");
    EXPECT_EQ(Read(dir_ / "Data" / "Inbox" / night[0]), Files(night[0]).rawHeader + kDate + "\n" + kB + "\n");
}

// A note named after a port no controller of the run is read on: a
// controller that returns its records takes it over (they go out once, with
// its own); records no controller of the run returns go out at the run's
// last controller, not before (a later one may still return them).
TEST_F(EodDataBlock, ANoteOfAnotherPortIsMatchedByWhatTheControllerReturns)
{
    const DataBlockFiles old = Files("R1234567_YRQData_20240312220000.raw");
    DataBlockFiles oldPort = old;
    oldPort.uncleared = UnclearedNote(old.collected, 3);
    ASSERT_TRUE(Write(oldPort, {kDate, kA}));  // its clear not confirmed

    for (const bool returned : {false, true}) {
        SCOPED_TRACE(returned ? "returned by the second controller" : "returned by none");
        const std::string rawName = returned ? "R1234567_YRQData_20240314220000.raw" : "R1234567_YRQData_20240313220000.raw";
        DataBlockFiles one = Files(rawName);
        DataBlockFiles two = one;
        two.uncleared = UnclearedNote(one.collected, 2);
        two.lastController = true;
        int dates = 0;
        bool existed = false;
        DataBlockReport report;
        ASSERT_TRUE(WriteDataBlock(one, {kDate, kB}, '{', clock_.Now(), dates, existed, &report));
        EXPECT_TRUE(report.placed.empty() && !report.readAgain) << "the second controller may still return them";
        ASSERT_TRUE(PlaceUnclearedData(one.uncleared));
        EXPECT_TRUE(fs::exists(oldPort.uncleared));
        if (returned) {
            // Put the note back as the first pass left it: the second
            // controller returns its records now.
            ASSERT_TRUE(WriteDataBlock(two, {kDate, kA, kC}, '{', clock_.Now(), dates, existed, &report));
            ASSERT_TRUE(report.readAgain.has_value());
            EXPECT_EQ(report.readAgain->port, 3);
            EXPECT_EQ(report.readAgain->records, 2);
            EXPECT_TRUE(report.placed.empty());
        } else {
            ASSERT_TRUE(WriteDataBlock(two, {kDate, kC}, '{', clock_.Now(), dates, existed, &report));
            ASSERT_EQ(report.placed.size(), 1u);
            EXPECT_EQ(report.placed[0].port, 3);
            EXPECT_EQ(report.placed[0].raw, old.raw);
            EXPECT_EQ(Read(old.raw), old.rawHeader + kDate + "\n" + kA + "\n");
        }
        EXPECT_FALSE(fs::exists(oldPort.uncleared));
        ASSERT_TRUE(PlaceUnclearedData(two.uncleared));
        EXPECT_EQ(Entries(dir_ / "Data"), (std::vector<std::string>{"Inbox", "R1234567_Data.yrq"}));
        if (!returned) {
            EXPECT_EQ(Read(two.raw), two.rawHeader + kDate + "\n" + kB + "\n" + kDate + "\n" + kC + "\n");
            // The same records held again, for the second pass.
            fs::remove_all(dir_ / "Data");
            fs::create_directories(dir_ / "Data" / "Inbox");
            ASSERT_TRUE(Write(oldPort, {kDate, kA}));
        } else {
            EXPECT_EQ(Read(two.raw), two.rawHeader + kDate + "\n" + kB + "\n" + kDate + "\n" + kA + "\n" + kC + "\n");
            EXPECT_FALSE(fs::exists(old.raw)) << "not placed: read again";
            EXPECT_EQ(Read(two.collected), kDate + "\n" + kA + "\n" + kDate + "\n" + kB + "\n" + kC + "\n");
        }
    }
}

TEST_F(EodDataBlock, ARerunWhoseCollectedFileCouldNotBeWrittenLeavesNoRecordTwice)
{
    const DataBlockFiles first = Files("R1234567_YRQData_20240312220000.raw");
    ASSERT_TRUE(Write(first, {kDate, kA}));

    // The next run reads them again with one more, but the collected file
    // cannot take it (it is read-only), so the controller keeps them all.
    const DataBlockFiles second = Files("R1234567_YRQData_20240313220000.raw");
    fs::permissions(second.collected, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(Write(second, {kDate, kA, kB}));
    fs::permissions(second.collected, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Read(second.collected), kDate + "\n" + kA + "\n");

    const DataBlockFiles third = Files("R1234567_YRQData_20240314220000.raw");
    ASSERT_TRUE(Write(third, {kDate, kA, kB}));
    ASSERT_TRUE(PlaceUnclearedData(third.uncleared));
    EXPECT_EQ(Read(third.collected), kDate + "\n" + kA + "\n" + kB + "\n");
    EXPECT_EQ(Read(third.raw), third.rawHeader + kDate + "\n" + kA + "\n" + kB + "\n");
    EXPECT_FALSE(fs::exists(first.raw));
    EXPECT_FALSE(fs::exists(second.raw));
}


// The outbox is the person at the desk's too, and the collector runs as the
// task service's user: a link planted at the night's log or dump (to a file
// only that user may read or write) is never written through nor read. It
// is replaced by a file of its own, and the log says so.
TEST_F(EodRule, ALinkAtTheLogsNameIsReplacedNotWrittenThrough)
{
    clock_.Set(At(2024, 3, 12, 22, 0, 5));
    const fs::path inbox = dir_ / "Data" / "Inbox";
    fs::create_directories(inbox);
    ASSERT_EQ(::chmod(inbox.c_str(), 02775), 0);
    const fs::path secret = dir_ / "root-only.txt";
    {
        std::ofstream(secret, std::ios::binary) << "root's own\n";
    }
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const fs::path logFile = inbox / "R1234567_YRQLog_20240312.raw";
    const fs::path dumpFile = inbox / "R1234567_YRQDump_20240312.raw";
    fs::create_symlink(secret, logFile);
    fs::create_hard_link(secret, dumpFile);
    EodLog log(logFile, dumpFile, 3);
    log.Stamped("*** End-of-Day ***\n", 1);
    log.Stamped("{34,147} = GetAll()\n", 3);
    ASSERT_TRUE(log.PlaceDump());
    log.Stamped("YRQ Closed.\n", 1);
    EXPECT_EQ(ReadAll(secret), "root's own\n") << "never written through";
    EXPECT_FALSE(fs::is_symlink(logFile));
    EXPECT_EQ(fs::hard_link_count(secret), 1u);
    EXPECT_EQ(ReadAll(dumpFile), "22:00:05 - {34,147} = GetAll()\n") << "nothing of what the link named";
    EXPECT_EQ(ReadAll(logFile),
              "22:00:05 - *** End-of-Day ***\n"
              "22:00:05 - R1234567_YRQLog_20240312.raw was a link to " + secret.string() +
                  ": replaced by a file of its own; what it named is left as it was.\n"
              "22:00:05 - R1234567_YRQDump_20240312.raw was a file with 2 hard links: replaced by a file of its "
              "own; what it named is left as it was.\n"
              "22:00:05 - YRQ Closed.\n");
}

}  // namespace
}  // namespace pallix::eod
