// The built collector against the simulated controller: a whole night and
// every way a night can end.
#include "EodInstall.h"
#include "tests/controller/SimProcess.h"

#include "wire/ControllerFrame.h"
#include "endofday/EodFiles.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <regex>

namespace pallix::eod {
namespace {

using pallix::test::DumpValues;
using pallix::test::SimProcess;
using test::EodInstall;

// Writes the bytes as given, since binary mode keeps each "\r\n" of the labour file intact. The
// temporary stream closes at the end of its statement, so the file is complete before its path is
// returned for the simulator's arguments.
std::string WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// The one file of `folder` matching `pattern`.
fs::path OnlyFile(const fs::path& folder, const std::string& pattern)
{
    // A wrong count fails the test without stopping it: with no match the caller gets an empty
    // path, with several the first name found.
    const auto names = FindFiles(folder, pattern);
    EXPECT_EQ(names.size(), 1u) << pattern;
    return names.empty() ? fs::path() : folder / names.front();
}

// Log lines without their time stamps.
std::string Unstamped(const std::string& log)
{
    // "21:05:33 - YRQ Closed." becomes "T - YRQ Closed.", so a log can be compared whatever the
    // time of the run. Dates stay as they are.
    return std::regex_replace(log, std::regex("\\d\\d:\\d\\d:\\d\\d - "), "T - ");
}

std::string Record(int minute, int field2, int event, int field4)
{
    return FormatErrorRecord({minute, field2, event, field4}, Framing::Braces);
}

class EodNight : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three records, while the tests expect four in the collector's files: one of minute 649
        // comes before the first of these, 0650.
        errors_ = WriteText(inst_.Root() / "errors.txt", "0650,005,003,001\n0300,012,010,131\n0651,007,001,000\n");
        // Positions here count from 0 and the keys in the products file from 1: "0,0" comes out as
        // DP1P1 and "1,23" as DP2P24.
        products_ = WriteText(inst_.Root() / "products.txt", "0,0,BIGMAC\n1,23,FRIES\n");
        // 2015.11.20 is long gone; today's section stays.
        const std::string today = FormatLocal(Now(), "%Y.%m.%d");
        WriteText(inst_.Pcp() / "LaborCfg.txt",
                  "[2015.11.20]\r\nCount=0\r\n[" + today + "]\r\nCount=1\r\n1a=Day Manager\r\n[StoreClosed]\r\nSunday=0\r\n");
    }
    // Options of a single test go after the common ones, so every simulated controller here starts
    // with the same errors and products.
    std::vector<std::string> SimArgs(std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> a{"--errors", errors_, "--products", products_};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    // The input files live in this installation's root, which stays until the fixture is
    // destroyed. Tests that build their own installation per round still read them from here.
    EodInstall inst_;
    std::string errors_, products_;
};

TEST_F(EodNight, FullNightWritesTheFilesEmptiesTheBufferAndUploads)
{
    SimProcess sim(SimArgs());
    ASSERT_TRUE(sim.Ready());
    inst_.SetUploader("send");
    // Result 0 needs an outbox that the uploader has emptied; the same night with the "keep"
    // uploader ends with 6. The "send" stub copies the files to sent/ before it removes them,
    // which is why the checks below look there.
    EXPECT_EQ(inst_.Run(" /x"), 0);

    // Everything went out through the uploader, nothing stays behind.
    EXPECT_TRUE(FindFiles(inst_.Inbox(), "*").empty());
    const fs::path sent = inst_.Sent();
    const std::string records = Record(649, 11, 10, 131) + "\n" + Record(650, 5, 3, 1) + "\n" +
                                Record(300, 12, 10, 131) + "\n" + Record(651, 7, 1, 0) + "\n";
    // The expected records come from FormatErrorRecord itself, so this one literal pins the
    // format; otherwise a change there would go unnoticed here.
    EXPECT_EQ(Record(649, 11, 10, 131), "{0649,011,010,131,015}");
    // This copy holds the records alone, without the header line of the raw file. It lies in Data,
    // outside the outbox, and so is still there after the upload.
    EXPECT_EQ(EodInstall::Read(inst_.Folder() / "Data" / "R1234567_Data.yrq"), records);

    const std::string raw = EodInstall::Read(OnlyFile(sent, "R1234567_YRQData_??????????????.raw"));
    const auto eol = raw.find('\n');
    ASSERT_NE(eol, std::string::npos);
    // The date and time are matched by shape because they depend on the run. The last field
    // repeats the version number that EodInstall writes into PCPallix.ini.
    EXPECT_TRUE(std::regex_match(raw.substr(0, eol),
                                 std::regex("R1234567, \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d, KP v5.00, 669, "
                                            "YRQ v5.04.03, YRQeod v5.04.04, PCPallix v6.1")))
        << raw;
    EXPECT_EQ(raw.substr(eol + 1), records);

    const fs::path products = OnlyFile(sent, "R1234567_YRQProducts_????????.raw");
    // "R1234567_YRQProducts_" is 21 characters long, so what follows is the day: 20240312 gives
    // the section 2024.03.12. Taking it from the name also checks that name and section agree.
    const std::string section = products.stem().string().substr(21);
    const std::string dotted = section.substr(0, 4) + "." + section.substr(4, 2) + "." + section.substr(6, 2);
    EXPECT_EQ(DecodeUtf16Le(EodInstall::Read(products)),
              Utf8ToWide("[" + dotted + "]\r\nDP1P1=BIGMAC\r\nDP2P24=FRIES\r\n"));
    EXPECT_TRUE(HasUtf16LeBom(EodInstall::Read(products)));
    EXPECT_EQ(IniFile(inst_.Folder() / "Data" / "R1234567_Products.yrq").ReadString(dotted, "DP2P24"), "FRIES");

    const IniFile labour(OnlyFile(sent, "R1234567_YRQLabor_????????.raw"));
    // The list is compared whole and in order: the section of 2015 is gone, and Timezone, which
    // LaborCfg.txt did not have, comes last.
    EXPECT_EQ(labour.Sections(), (std::vector<std::string>{FormatLocal(Now(), "%Y.%m.%d"), "StoreClosed", "Timezone"}));
    // The keys are checked for presence alone, as their values depend on the time zone of the
    // machine.
    for (const char* key : {"Offset", "Bias", "StandardBias", "DaylightBias", "DST"})
        EXPECT_TRUE(labour.KeyExists("Timezone", key)) << key;

    const std::string log = Unstamped(EodInstall::Read(OnlyFile(sent, "R1234567_YRQLog_????????.raw")));
    const std::string labourFrom = (inst_.Pcp() / "LaborCfg.txt").string();
    EXPECT_TRUE(std::regex_search(log, std::regex("^\\*{20} \\d\\d\\.\\d\\d\\.\\d{4}, T - Franchise - End-of-Day - "
                                                  "KP v5\\.00 \\*{20}\n")))
        << log;
    // One unbroken block, so the order of the steps is checked too: the records are retrieved
    // before the buffer is cleared. It stops at " to " because the target's name carries a date;
    // the next check picks up at the end of that name.
    const std::string tail = "T - Product Mix OK.\n"
                             "T - Retrieved 1 BODs, 0 NULLs, and 3 Errors from Error Buffer.\n"
                             "T - Kitchen Pallix Error Buffer Cleared.\n"
                             "T - Product Mix written.\n"
                             "T - Labor File Copied from " + labourFrom + " to ";
    EXPECT_NE(log.find(tail), std::string::npos) << log;
    EXPECT_NE(log.find(".raw.\nT - YRQ Closed.\n\n\n\n"), std::string::npos) << log;
    const std::string dump = EodInstall::Read(OnlyFile(sent, "R1234567_YRQDump_????????.raw"));
    EXPECT_NE(dump.find("{25,147} = GetVersion()\n"), std::string::npos);
    // The number of R1234567 travels as two 16-bit halves: 18 * 65536 + 54919 = 1234567. The
    // simulator's restaurant table below must show the same pair.
    EXPECT_NE(dump.find("{40,00018,54919,237} = SetRestaurant()\n"), std::string::npos);
    EXPECT_NE(dump.find("{37,150} = ClearBuf()\n"), std::string::npos);

    const IniFile yrq = inst_.Yrq();
    EXPECT_EQ(yrq.ReadString("BackupLog", "lastResult"), "0");
    EXPECT_EQ(yrq.ReadString("BackupLog", "lastCaller"), "yrq");
    EXPECT_EQ(yrq.ReadString("Instance", "eodHandle"), "0");
    EXPECT_EQ(yrq.ReadString("Settings", "YRQeodVersion"), "5.04.04");

    // The simulator's tables are taken after the collector has ended, since this call also stops
    // the simulator. One clear and no errors left mean the buffer was emptied exactly once.
    const std::string tables = sim.StopAndDump();
    EXPECT_EQ(DumpValues(tables, "restaurant"), std::vector<std::string>{"18,54919"});
    EXPECT_EQ(DumpValues(tables, "clears"), std::vector<std::string>{"1"});
    EXPECT_EQ(DumpValues(tables, "errors"), std::vector<std::string>{"0"});
}

// The uploader the collector starts keeps its console lines to itself (it
// writes its own log): none reaches the collector's console, and so none
// the terminal of whoever started the monitor or PC Pallix.
TEST_F(EodNight, TheUploadersConsoleLinesStayOffTheCollectorsConsole)
{
    SimProcess sim(SimArgs());
    ASSERT_TRUE(sim.Ready());
    inst_.SetUploader("chatty");
    // Has to come before Run, because the capture file is opened when the collector starts. It
    // takes both standard output and standard error, so one search covers both lines of the stub.
    inst_.CaptureConsole();
    EXPECT_EQ(inst_.Run(" /x"), 0);
    // These two checks show that the stub did run; without them a missing chatter line would prove
    // nothing.
    EXPECT_TRUE(FindFiles(inst_.Inbox(), "*").empty()) << "the uploader ran and sent the outbox";
    EXPECT_FALSE(FindFiles(inst_.Sent(), "*.raw").empty());
    EXPECT_EQ(inst_.Console().find(EodInstall::kUploaderChatter), std::string::npos) << inst_.Console();
}

struct Variant {
    const char* what;
    std::vector<std::string> simArgs;
    int expected;           // 6: complete, the stub uploader keeps the files
    // Null when the night gives up and must leave no raw data file.
    const char* inRawData;  // a text the raw data file holds
};

TEST_F(EodNight, ControllerVariants)
{
    // The "\x02" is a literal of its own because a hex escape takes in all hex digits that follow,
    // and the 0650 would become part of it. The 255 is the exit code -1 as the system reports it.
    const Variant variants[] = {
        {"braces refused, STX/ETX at the second try", {"--stx-only"}, 6, "\x02" "0650,005,003,001,"},
        {"older firmware: command 20 and the short clock", {"--older-firmware"}, 6, ", 664, "},
        {"replies in two parts", {"--split", "--split-delay", "30"}, 6, "{0651,007,001,000,"},
        {"version 426 still reads the buffer", {"--version", "426"}, 6, "KP v4.26, 669"},
        {"every checksum wrong: the budget ends the run", {"--wrong-checksum"}, 255, nullptr},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        // A new installation and simulator for each variant, so that files or cleared buffers of
        // one round cannot satisfy the checks of the next.
        EodInstall inst;
        inst.SetUploader("keep");
        SimProcess sim(SimArgs(v.simArgs));
        ASSERT_TRUE(sim.Ready());
        EXPECT_EQ(inst.Run(" /x"), v.expected);
        const auto raw = FindFiles(inst.Inbox(), "R1234567_YRQData_*.raw");
        // A night that gave up leaves no data file the server would take
        // for a night without errors.
        ASSERT_EQ(raw.size(), v.inRawData ? 1u : 0u);
        const std::string tables = sim.StopAndDump();
        if (!v.inRawData) {
            // The "keep" stub writes kept.txt as soon as it starts, so its absence shows that no
            // uploader was run. With no clear either, the records are still in the controller.
            EXPECT_FALSE(fs::exists(inst.Folder() / "kept.txt"));  // no upload after giving up
            EXPECT_EQ(DumpValues(tables, "clears"), std::vector<std::string>{"0"});
            continue;
        }
        EXPECT_NE(EodInstall::Read(inst.Inbox() / raw.front()).find(v.inRawData), std::string::npos)
            << EodInstall::Read(inst.Inbox() / raw.front());
        EXPECT_EQ(DumpValues(tables, "errors"), std::vector<std::string>{"0"});
        const auto products = FindFiles(inst.Inbox(), "R1234567_YRQProducts_*.raw");
        // Stops the test here if the file is missing, as front() on an empty list is undefined.
        ASSERT_EQ(products.size(), 1u);
        EXPECT_NE(DecodeUtf16Le(EodInstall::Read(inst.Inbox() / products.front())).find(u"DP1P1=BIGMAC"),
                  std::u16string::npos);
    }
}

TEST_F(EodNight, GarbledRecordRepliesAreAskedForAgainAndNoneIsLost)
{
    // The first answer to GetNext (request 35) is garbled: bytes of the
    // right length that are no record, a record cut short, or a whole
    // frame whose inside is no record.
    const std::vector<std::string> faults[] = {
        {"--garbled-frame", "--fault-command", "35", "--faults", "1"},
        {"--garbled-frame", "--fault-command", "35", "--faults", "3"},
        {"--garbage", "--fault-command", "35", "--faults", "1"},
        {"--short", "--fault-command", "35", "--faults", "1"},
        {"--garbage", "--fault-command", "35", "--faults", "2"},
    };
    // Each fault must end in this same list, so a record lost, doubled or out of order through the
    // repeated request fails the comparison.
    const std::string records = Record(649, 11, 10, 131) + "\n" + Record(650, 5, 3, 1) + "\n" +
                                Record(300, 12, 10, 131) + "\n" + Record(651, 7, 1, 0) + "\n";
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.front() + " " + fault.back());
        EodInstall inst;
        inst.SetUploader("keep");
        SimProcess sim(SimArgs(fault));
        ASSERT_TRUE(sim.Ready());
        EXPECT_EQ(inst.Run(" /x"), 6);
        EXPECT_EQ(EodInstall::Read(inst.Folder() / "Data" / "R1234567_Data.yrq"), records);
        const std::string raw = EodInstall::Read(OnlyFile(inst.Inbox(), "R1234567_YRQData_*.raw"));
        // Without a newline, npos + 1 wraps to 0 and the whole text is compared, which then fails
        // as it should.
        EXPECT_EQ(raw.substr(raw.find('\n') + 1), records);
        const std::string tables = sim.StopAndDump();
        EXPECT_EQ(DumpValues(tables, "clears"), std::vector<std::string>{"1"});
    }
}

TEST_F(EodNight, TwoControllersShareOneRawDataFile)
{
    SimProcess sim(SimArgs(), 2);
    ASSERT_TRUE(sim.Ready());
    // The second port gets its own section, "Communication Port0"; port 1 is already set by
    // EodInstall.
    inst_.PcpIni().WriteString("Multi Serial Ports", "Setting", "2");
    inst_.PcpIni().WriteString("Communication Port0", "Port", "2");
    inst_.SetUploader("send");
    EXPECT_EQ(inst_.Run(" /x"), 0);
    const std::string raw = EodInstall::Read(OnlyFile(inst_.Sent(), "R1234567_YRQData_*.raw"));
    std::size_t headers = 0, firsts = 0;
    // Stepping one past each match keeps find from returning the same place again.
    for (std::size_t at = 0; (at = raw.find("PCPallix v6.1\n", at)) != std::string::npos; ++at)
        ++headers;
    for (std::size_t at = 0; (at = raw.find("{0650,005,003,001,", at)) != std::string::npos; ++at)
        ++firsts;
    EXPECT_EQ(headers, 1u);
    // Both controllers hold the same errors, so the first record appears once for each of them
    // under the single header.
    EXPECT_EQ(firsts, 2u);
    // The dump gives one value per controller: each buffer was cleared once.
    EXPECT_EQ(DumpValues(sim.StopAndDump(), "clears"), (std::vector<std::string>{"1", "1"}));
}

}  // namespace
}  // namespace pallix::eod
