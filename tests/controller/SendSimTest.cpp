// The plan goes to the simulated controller and comes back, for each
// firmware gate.
#include "PlanTestSupport.h"

#include "SimProcess.h"

#include <algorithm>
#include <optional>
#include "controller/PlanReadBack.h"
#include "controller/PlanSend.h"
#include "controller/TSerialComm.h"
#include "core/Settings.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

#include <sys/stat.h>

namespace pallix::plantest {
namespace {

using test::DumpValues;
using test::SimProcess;

// Sends a plan through PlanSend to a simulated controller process and, in the main test, reads it
// back through PlanReadBack into an emptied forecast. The other tests cover names in other
// languages, an empty mix, a silent or missing controller, failed read-backs and a labour file
// that cannot be written. The tests share the forecast, schedule and settings objects, and each
// dialog must be announced with an Expect call before the click that raises it. The simulator is
// stopped before its dump is compared, so a dump comes after the last exchange.
class SendToSim : public PlanTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        PlanTest::SetUp();
        // Port 7 is also the last argument given to SimProcess, so the send and the simulator meet
        // on the same port.
        MainWindowSettings().SetComPortA(7);
        MainWindowSettings().SetLastFileLoaded("C:\\out\\KitchenPallix160915Thu.csv");
        IniFile(SettingsFilePath()).WriteString("LastFileLoaded", "FileName", "C:\\out\\KitchenPallix160915Thu.csv");
        Forecast().SetCorporateInstallation(1);  // no collector after the send
    }
};

// What the send queues, as the controller should have accepted it.
std::vector<std::string> ExpectedRecords(int version, int languageIndex = 0)
{
    // The clock goes first at each version. From 500 on, a begin and an end record for day 04
    // (Thursday) enclose the queue, so the controller gets three records more than the queue
    // holds, and otherwise one more.
    std::vector<std::string> expected{ClockRecord(LocalNow())};
    if (version >= 500)
        expected.push_back("45,04,11,");
    SendContext context;
    context.version = version;
    context.languageIndex = languageIndex;
    context.today = LocalNow();
    context.lastFileLoaded = "C:\\out\\KitchenPallix160915Thu.csv";
    // The queue is built from the current forecast, so call this after the plan and its names are
    // set and before the forecast is reset. Because the send's own builder supplies these records,
    // comparing them checks delivery and order; the read-back checks the contents.
    for (auto& r : BuildSendQueue(Forecast(), context).records)
        expected.push_back(r);
    if (version >= 500)
        expected.push_back("46,04,");
    return expected;
}

TEST_P(SendToSim, ControllerHoldsThePlanAndReadBackRestoresIt)
{
    const int version = GetParam();
    SimProcess sim({"--version", std::to_string(version)}, 1, 7);
    ASSERT_TRUE(sim.Ready());
    FillSendablePlan(Forecast());
    const std::vector<std::string> expected = ExpectedRecords(version);

    TSerialComm comm;
    RecordingPage page;
    PlanSend send(comm, page);
    ExpectAppBox(40);
    // The button name picks the port setting: SendKPData1 uses port A, SendKPData2 port B and
    // KPPrintAndSend port C.
    send.SendKPData1Click("SendKPData1");
    EXPECT_EQ(send.SelectedPort(), 7);
    EXPECT_EQ(comm.GetVersion(), version);
    EXPECT_EQ(Schedule().GetForecastName(MgrScheduleModel::kToday), "KitchenPallix160915Thu");

    // Read back into a model that holds nothing.
    ForecastModel planned = Forecast();
    // Emptying the forecast ensures that what is found afterwards came from the controller and is
    // not left over from the plan.
    ResetForecast();
    PlanReadBack readBack(comm, page);
    ExpectAppBox(70, AppYes);
    ExpectAppBox(41);
    // 'g' is the result of a complete read-back; the failing cases below return something else.
    EXPECT_EQ(readBack.GetKPDataClick(send.SelectedPort()), 'g');
    // The progress bar must end exactly at its maximum, which grows with the tables a version has:
    // 73 below 320, 82 from 320 and 86 from 400.
    const int finalPosition = version >= 400 ? 86 : version >= 320 ? 82 : 73;
    EXPECT_EQ(page.progressMax, finalPosition);
    EXPECT_EQ(page.positions.back(), finalPosition);

    ForecastModel& got = Forecast();
    for (int16_t i = 0; i < 24; ++i) {
        for (int list = 0; list < 2; ++list) {
            const ProductSlot& a = list == 0 ? planned.ProductDayPart1(i) : planned.ProductDayPart2(i);
            const ProductSlot& b = list == 0 ? got.ProductDayPart1(i) : got.ProductDayPart2(i);
            EXPECT_EQ(a.PallixName, b.PallixName) << list << "/" << i;
            EXPECT_EQ(a.PattiesPerDollar, b.PattiesPerDollar) << list << "/" << i;
            EXPECT_EQ(a.MaxPerPan, b.MaxPerPan) << list << "/" << i;
            EXPECT_EQ(a.HoldTime, b.HoldTime) << list << "/" << i;
            EXPECT_EQ(a.CookTime, b.CookTime) << list << "/" << i;
            EXPECT_EQ(a.CrossOver, b.CrossOver) << list << "/" << i;
        }
        // Kestrin marks exist from firmware 400 on; below that the read-back leaves them empty.
        EXPECT_EQ(got.GetKestrinMarkDayPart2(i), version >= 400 ? planned.GetKestrinMarkDayPart2(i) : u"");
    }
    for (int16_t s = 0; s < 72; ++s) {
        EXPECT_EQ(got.GetPhu(0, s), planned.GetPhu(0, s));
        EXPECT_EQ(got.GetPhu(1, s), planned.GetPhu(1, s));
        // Below 320 there is no third day part to read, so the model's third repeats the second.
        EXPECT_EQ(got.GetPhu(2, s), planned.GetPhu(version >= 320 ? 2 : 1, s));
    }
    for (int16_t s = 0; s < 48; ++s)
        EXPECT_EQ(got.GetHalfHourSales(s), planned.GetHalfHourSales(s)) << s;
    EXPECT_EQ(got.StoredChangeOverTime(), u"10:30 AM");

    const std::string dump = sim.StopAndDump();
    // An exact comparison: a missing, repeated or reordered record fails it, and the read-back
    // must not have added any.
    EXPECT_EQ(DumpValues(dump, "record"), expected);
    EXPECT_EQ(DumpValues(dump, "end"), std::vector<std::string>{version >= 500 ? "4" : ""});
}

// One version for each step in behaviour: 320 adds the third day part, 400 the Kestrin marks and
// 500 the begin and end records.
INSTANTIATE_TEST_SUITE_P(Gates, SendToSim, ::testing::Values(300, 320, 400, 500));

TEST_F(PlanTest, ALabourFileThatCannotTakeTodaysForecastIsReported)
{
    MainWindowSettings().SetComPortA(7);
    MainWindowSettings().SetLastFileLoaded("C:\\out\\KitchenPallix160915Thu.csv");
    Forecast().SetCorporateInstallation(1);
    SimProcess sim({"--version", "500"}, 1, 7);
    ASSERT_TRUE(sim.Ready());
    FillSendablePlan(Forecast());
    // Saved first so that the file exists with known contents; making it read-only then causes the
    // later write to fail.
    ASSERT_TRUE(Schedule().SaveLaborCfg());
    const std::filesystem::path labour = Schedule().LaborCfgPath();
    std::string before;
    ASSERT_TRUE(ReadFileBytes(labour, before));
    ASSERT_EQ(::chmod(labour.c_str(), 0444), 0);

    TSerialComm comm;
    RecordingPage page;
    PlanSend send(comm, page);
    ExpectAppBox(40);
    // The send itself still succeeds with box 40; the labour file gets a separate message.
    modal_->Expect(ModalKind::MessageBox, u"LaborCfg.txt could not be written. It keeps its previous contents", IDOK);
    send.SendKPData1Click("SendKPData1");
    std::string after;
    ASSERT_TRUE(ReadFileBytes(labour, after));
    EXPECT_EQ(after, before);
}

// Product names in the languages whose names go out as two bytes a
// character (Chinese: byte 254 first) or as the low byte of each character
// (Japanese at index 19) reach the controller as their name fields.
class SendNamesToSim : public SendToSim {};

// The simulator dumps bytes outside 0x20-0x7E and '%' as %XX.
std::string Undump(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the '%', otherwise it is copied as it stands. "A%FEB" becomes
        // A, byte 254, B, and "%25" becomes a plain '%' that is not looked at again.
        if (text[i] == '%' && i + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

TEST_P(SendNamesToSim, NameFieldsFollowTheLanguage)
{
    // The parameter is a language index here, not a firmware version as in the base class's own
    // tests.
    const int language = GetParam();
    MainWindowSettings().StoreLanguageIndex(static_cast<int16_t>(language));
    SimProcess sim({"--version", "500"}, 1, 7);
    ASSERT_TRUE(sim.Ready());
    FillSendablePlan(Forecast());
    Forecast().SetPallixNameDayPart1(2, language == 19 ? u"\uFF8C\uFF9E\uFF97\uFF70" : u"\u7D93\u5178\u5821");
    Forecast().SetPallixNameDayPart2(3, language == 19 ? u"\uFF81\uFF7B\uFF9E" : u"\u96DE\u5821");
    const std::vector<std::string> expected = ExpectedRecords(500, language);
    const std::string dp1 = ProductNameField(Forecast().ProductDayPart1(2).PallixName, 0, language);
    // Makes sure the special name really is in an expected record; otherwise the comparison below
    // could pass without testing it.
    ASSERT_TRUE(std::any_of(expected.begin(), expected.end(),
                            [&](const std::string& r) { return r.find(dp1) != std::string::npos; }));

    TSerialComm comm;
    RecordingPage page;
    PlanSend send(comm, page);
    ExpectAppBox(40);
    send.SendKPData1Click("SendKPData1");
    const std::vector<std::string> got = DumpValues(sim.StopAndDump(), "record");
    ASSERT_EQ(got.size(), expected.size());
    // The dump has to be decoded first, since the expected records hold raw bytes: U+FF8C goes out
    // as its low byte 8C and is dumped as "%8C".
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(Undump(got[i]), expected[i]) << "record " << i;
}

INSTANTIATE_TEST_SUITE_P(Languages, SendNamesToSim, ::testing::Values(10, 19));

TEST_F(PlanTest, EmptyMixIsNotSent)
{
    MainWindowSettings().SetComPortA(7);
    SimProcess sim({}, 1, 7);
    ASSERT_TRUE(sim.Ready());
    TSerialComm comm;
    RecordingPage page;
    PlanSend send(comm, page);
    ExpectStandardBox(Msg(358));
    send.SendKPData1Click("SendKPData1");
    EXPECT_TRUE(send.EmptyMixVerdict());
    EXPECT_EQ(Schedule().GetForecastName(MgrScheduleModel::kToday), "");
    // No frame at all may reach the controller, not even a version request.
    EXPECT_EQ(DumpValues(sim.StopAndDump(), "frames"), std::vector<std::string>{"0"});
}

TEST_F(PlanTest, SilentControllerTimesOut)
{
    // Shortened waits last until this object leaves scope, so the time-out is reached quickly.
    const ScopedControllerTiming quick(FastControllerTiming());  // nothing is ever answered
    MainWindowSettings().SetComPortB(7);
    SimProcess sim({"--silent"}, 1, 7);
    ASSERT_TRUE(sim.Ready());
    FillPlan(Forecast());
    TSerialComm comm;
    RecordingPage page;
    PlanSend send(comm, page);
    ExpectAppBox(33);  // one box: what failed
    send.SendKPData1Click("SendKPData2");
    EXPECT_EQ(send.SelectedPort(), 7);
}

TEST_F(PlanTest, MissingPortSaysSo)
{
    MainWindowSettings().SetComPortC(9);
    ::setenv("PALLIX_COM9", (dir_ / "no-such-device").c_str(), 1);
    FillPlan(Forecast());
    TSerialComm comm;
    RecordingPage page;
    PlanSend send(comm, page);
    ExpectAppBox(35);  // one box: what failed
    send.SendKPData1Click("KPPrintAndSend");  // the combined buttons address C
    EXPECT_EQ(send.SelectedPort(), 9);
}

TEST_F(PlanTest, ReadBackAnsweredNoTouchesNothing)
{
    FillPlan(Forecast());
    TSerialComm comm;
    RecordingPage page;
    PlanReadBack readBack(comm, page);
    ExpectAppBox(70, AppNo);
    EXPECT_EQ(readBack.GetKPDataClick(0), 0);
    EXPECT_EQ(Forecast().GetPallixNameDayPart2(0), u"LUNCH0");
    // Answering No ends the read-back before the port is opened.
    EXPECT_FALSE(comm.Serial().IsOpen());
}

TEST_F(PlanTest, FailedReadBackShowsItsMessageAndKeepsTheModel)
{
    // A name with a closing brace spoils the product reply's checksum.
    const auto products = dir_ / "products.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // simulator reads it.
    std::ofstream(products) << "0,0,A}B\n";
    const struct {
        std::vector<std::string> args;
        uint16_t message;
    } cases[] = {
        {{"--wrong-checksum"}, 32},  // version request "b"
        {{"--silent"}, 33},          // version request "t"
        {{"--garbage"}, 34},         // version request "c"
        {{"--products", products.string()}, 39},  // tables "b"
    };
    // The first three cases fail at the version request, the last one only while the tables are
    // read. In each, the plan must stay as it was and the port must be closed again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Held in an optional so that only the silent case runs with short waits, and the normal
        // timing returns before the next case.
        std::optional<ScopedControllerTiming> quick;
        if (c.message == 33)
            quick.emplace(FastControllerTiming());  // a silent controller: only the time-out is tested
        ResetForecast();
        FillPlan(Forecast());
        SimProcess sim(c.args, 1, 7);
        ASSERT_TRUE(sim.Ready());
        TSerialComm comm;
        RecordingPage page;
        PlanReadBack readBack(comm, page);
        ExpectAppBox(70, AppYes);
        ExpectAppBox(c.message);
        EXPECT_NE(readBack.GetKPDataClick(7), 'g');
        EXPECT_EQ(Forecast().GetPallixNameDayPart2(0), u"LUNCH0");
        EXPECT_FALSE(comm.Serial().IsOpen());
    }
}

TEST_F(PlanTest, ReadBackBeforeAnySendTriesPortZero)
{
    TSerialComm comm;
    RecordingPage page;
    PlanReadBack readBack(comm, page);
    ExpectAppBox(70, AppYes);
    ExpectAppBox(35);
    // With no port chosen yet, the question is still asked first; then opening port 0 fails with
    // the same box as a missing port.
    EXPECT_EQ(readBack.GetKPDataClick(0), 0);
}

}  // namespace
}  // namespace pallix::plantest
