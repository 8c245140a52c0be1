// A forecast file is recalled, its products added to the lists, and the
// Data Transfer page's send button sends it to the simulated controller for
// each firmware gate; the controller's tables must hold the plan and a
// read-back must restore it. In Pallix Mode the same button writes the
// controller files beside the recalled forecast.
#include "PlanTestSupport.h"

#include "SimProcess.h"
#include "controller/forms/TDataTransfer.h"
#include "forecast/ProductResolution.h"
#include "planning/PlanningLink.h"
#include "planning/forms/PlanningDialogs.h"
#include "planning/forms/THalfHourSales.h"
#include "planning/forms/TProductMix.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"

#include <map>
#include <vector>

namespace pallix::plantest {
namespace {

using test::DumpValues;
using test::SimProcess;

constexpr char kForecastName[] = "KitchenPallix160915Thu.csv";
constexpr int kChangeOverMinutes = 630;  // 10:30 AM, slot 11 from 05:00
constexpr int kChangeOverSlot = 11;

std::string Join(const std::vector<int>& values)
{
    std::string s;
    for (std::size_t i = 0; i < values.size(); ++i)
        s += (i ? "," : "") + std::to_string(values[i]);
    return s;
}

// The controller's time byte, written out here from the rules rather than
// taken from the code under test.
int Encoded(int minutes) { return minutes <= 240 ? minutes : minutes <= 660 ? (minutes - 240) / 30 + 240 : 255; }
int Decoded(int value) { return value <= 240 ? value : value * 30 - 6960; }

// A controller-file line: "{" text, 8-bit sum of the text, "}".
std::string FrameLine(const std::string& text)
{
    unsigned sum = 0;
    for (unsigned char c : text)
        sum += c;
    char cs[8];
    std::snprintf(cs, sizeof cs, "%03u}", sum % 256);
    return "{" + text + cs;
}

// The lines of a controller file; a line without its CR LF is marked.
std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const bool crlf = !line.empty() && line.back() == '\r' && !in.eof();
        lines.push_back(crlf ? line.substr(0, line.size() - 1) : line + "<no CR LF>");
    }
    return lines;
}

// The value zero-padded to `width` digits and a comma.
std::string Fixed(int width, int value)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*d,", width, value);
    return buf;
}

class RecalledForecast : public PlanTest {
protected:
    void SetUp() override
    {
        PlanTest::SetUp();
        ::setenv("PALLIX_DRIVES", ("C=" + (dir_ / "drive_c").string()).c_str(), 1);
        InstallPlanningServices();
        MainWindowSettings().SetComPortA(7);
        Forecast().SetPosFileDirectory("C:\\out");
    }
    void TearDown() override
    {
        SetPlanningServices(nullptr);
        ::unsetenv("PALLIX_DRIVES");
        PlanTest::TearDown();
    }

    std::filesystem::path Restaurant() const { return dir_ / "drive_c" / "out" / "R1234567"; }

    // Copies the forecast file into the restaurant folder, its half-hour
    // values in currency units of the selected currency (the file holds
    // them for a divisor of 1), recalls it and adds every product it names
    // to the lists, as the manager's ADD does. `chicken`: the POS name of
    // the product "Chicken".
    void RecallAndAddProducts(const std::string& chicken = "Chicken")
    {
        std::string text;
        ASSERT_TRUE(ReadFileBytes(std::filesystem::path(PALLIX_TEST_DATA_DIR) / "controller" / "recalled" / kForecastName,
                                  text));
        const int divisor = MainWindowSettings().GetSalesDivisor();
        std::string scaled;
        bool halfHours = false;
        for (const std::string& line : CrLfLines(text)) {
            const auto comma = line.find(',');
            if (halfHours)
                scaled += line.substr(0, comma + 1) + std::to_string(std::stol(line.substr(comma + 1)) * divisor);
            else if (line.rfind("Chicken,", 0) == 0)
                scaled += chicken + line.substr(comma);
            else
                scaled += line;
            scaled += "\r\n";
            halfHours = halfHours || line.rfind("Change Over time,", 0) == 0;
        }
        std::filesystem::create_directories(Restaurant());
        const std::filesystem::path forecast = Restaurant() / kForecastName;
        ASSERT_TRUE(WriteFileAtomic(forecast, scaled));

        ASSERT_TRUE(Forecast().RecallPosFile(forecast));
        ASSERT_EQ(Forecast().GetHalfHourCount(), 48);
        ProductResolver resolver(Forecast());
        int added = 0;
        for (auto outcome = resolver.Begin(); outcome == ProductResolver::Outcome::Presented; ++added) {
            ASSERT_TRUE(resolver.AddAllowed()) << std::string(resolver.PresentedPosName().begin(),
                                                              resolver.PresentedPosName().end());
            outcome = resolver.Add();
        }
        ASSERT_EQ(added, 7);
        ASSERT_EQ(MainWindowSettings().GetLastFileLoaded(), "C:\\out\\R1234567\\KitchenPallix160915Thu.csv");

        ForecastModel& m = Forecast();
        ASSERT_EQ(m.GetPallixNameDayPart1(3), u"FRIES") << "the cross-over product in both lists";
        ASSERT_EQ(m.GetCrossOverDayPart2(3), u"X");
        ASSERT_GT(m.GetPattiesPerDollarDayPart1(0), 0) << "ratios follow the resolution";
        // The warmer programs and marks are the manager's, not the forecast's.
        m.ClearPhuSlots();
        const int programs[][3] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 9, 3}, {0, 71, 2},
                                   {1, 8, 0}, {1, 9, 1}, {1, 10, 3}, {1, 40, 2}, {2, 16, 1}, {2, 70, 3}};
        for (const auto& p : programs)
            m.SetPhu(p[0], static_cast<int16_t>(p[1]), p[2]);
        m.SetKestrinMarkDayPart2(1, u"B");
    }

    std::unique_ptr<TDataTransfer> ShownPage()
    {
        auto page = std::make_unique<TDataTransfer>();
        page->Show();
        page->FormCreate();
        page->FormShow();
        page->FormPaint();
        return page;
    }
};

// What the controller's tables must hold after the plan `m` went out.
std::map<std::string, std::string> ExpectedTables(ForecastModel& m, int version)
{
    std::map<std::string, std::string> t;
    const bool newer = version >= 500;
    t["clock"] = "31:41,9,15,9,16,4";
    t["begin"] = newer ? "4,11" : "";
    t["end"] = newer ? "4" : "";
    t["label"] = newer ? "4:Thu0915  " : "";
    for (int part = 0; part < 3; ++part) {
        std::vector<int> values;
        for (int k = 0; k < 16; ++k)
            values.push_back(m.GetHalfHourSales(static_cast<int16_t>((38 + part * 16 + k) % 48)));
        t["halfhour." + std::to_string(part)] =
            std::to_string(newer ? 52 : 17) + ":" + std::to_string(kChangeOverMinutes) + ":" + Join(values);
    }
    // Below firmware 320 the controller has no third day part to send.
    for (int d = 0; d < (version >= 320 ? 3 : 2); ++d)
        for (int w = 0; w < 9; ++w) {
            std::vector<int> pans;
            for (int k = 0; k < 8; ++k)
                pans.push_back(m.GetPhu(d, static_cast<int16_t>(w * 8 + k)));
            t["phu." + std::to_string(d) + "." + std::to_string(w)] = Join(pans);
        }
    const char* warmers[] = {"Duke/PC PHU", "Duke IRHS", "Merco", "PC Dual Temp"};
    for (int list = 0; list < 2; ++list)
        for (int16_t i = 0; i < 24; ++i) {
            const ProductSlot& p = list == 0 ? m.ProductDayPart1(i) : m.ProductDayPart2(i);
            std::string name(p.PallixName.begin(), p.PallixName.end());
            name = name.substr(0, 6);
            name.resize(6, ' ');
            std::vector<int> v{p.PattiesPerDollar, p.MaxPerPan, Encoded(p.HoldTime), Encoded(p.CookTime), p.MinPerPan};
            if (newer) {
                const std::string type = list == 0 ? m.GetWarmerTypeDayPart1(i) : m.GetWarmerTypeDayPart2(i);
                int index = 0;
                for (int k = 0; k < 4; ++k)
                    if (type == warmers[k])
                        index = k;
                const bool dual = index == 3;
                v.insert(v.end(), {index, p.Temperature, p.Phase1Percent, p.Phase2Percent, p.Phase3Percent,
                                   p.IdlePercent, dual ? p.Temperature : p.Phase1Time,
                                   dual ? p.LowerTemperature : p.Phase2Time, p.TurboLid});
            }
            t["product." + std::to_string(list) + "." + std::to_string(i)] =
                std::to_string(newer ? 49 : 19) + ":" + name + ":" + Join(v);
        }
    std::vector<int> cross(4, 0), kestrin(4, 0);
    for (int16_t i = 0; i < 24; ++i) {
        if (m.GetCrossOverDayPart2(i) == u"X")
            cross[static_cast<std::size_t>(i / 6)] |= 1 << (i % 6);
        if (version >= 400 && m.GetKestrinMarkDayPart2(i) == u"B")
            kestrin[static_cast<std::size_t>(i / 6)] |= 1 << (i % 6);
    }
    t["crossover"] = Join(cross);
    t["kestrin"] = Join(kestrin);
    return t;
}

struct Gate {
    int version;
    int currency;  // 3: a sales divisor of 100
};
void PrintTo(const Gate& gate, std::ostream* os) { *os << "firmware " << gate.version << ", currency " << gate.currency; }

class SendRecalled : public RecalledForecast, public ::testing::WithParamInterface<Gate> {};

TEST_P(SendRecalled, ControllerHoldsTheRecalledPlanAndReadBackRestoresIt)
{
    const int version = GetParam().version;
    ApplyCurrency(static_cast<int16_t>(GetParam().currency));
    ASSERT_NO_FATAL_FAILURE(RecallAndAddProducts());
    Forecast().SetCorporateInstallation(1);  // no collector after the send
    SimProcess sim({"--version", std::to_string(version)}, 1, 7);
    ASSERT_TRUE(sim.Ready());

    auto page = ShownPage();
    ASSERT_TRUE(page->SendKPData1.Enabled());
    ExpectAppBox(40);
    page->SendKPData1.Click();
    EXPECT_EQ(page->Send().SelectedPort(), 7);
    EXPECT_FALSE(page->Send().EmptyMixVerdict());
    EXPECT_EQ(Schedule().GetForecastName(MgrScheduleModel::kToday), "R1234567\\KitchenPallix160915Thu");
    const std::size_t queued = version >= 500 ? 81 : version >= 400 ? 80 : version >= 320 ? 79 : 70;
    EXPECT_EQ(page->Send().Queue().size(), queued);

    // Read back into a model that holds nothing.
    ForecastModel planned = Forecast();
    ResetForecast();
    ExpectAppBox(70, AppYes);
    ExpectAppBox(41);
    page->GetKPDataClick();

    const std::string dump = sim.StopAndDump();
    for (const auto& [key, value] : ExpectedTables(planned, version))
        EXPECT_EQ(DumpValues(dump, key), std::vector<std::string>{value}) << key;
    EXPECT_EQ(DumpValues(dump, "record").size(), queued + (version >= 500 ? 3 : 1)) << "every record accepted";

    ForecastModel& got = Forecast();
    int32_t level[2] = {0, 0};
    for (int16_t s = 0; s < 48; ++s)
        level[s < kChangeOverSlot ? 0 : 1] += planned.GetHalfHourSales(s);
    for (int16_t i = 0; i < 24; ++i) {
        for (int list = 0; list < 2; ++list) {
            const ProductSlot& a = list == 0 ? planned.ProductDayPart1(i) : planned.ProductDayPart2(i);
            const ProductSlot& b = list == 0 ? got.ProductDayPart1(i) : got.ProductDayPart2(i);
            const std::string where = std::to_string(list) + "/" + std::to_string(i);
            EXPECT_EQ(b.PallixName, a.PallixName.substr(0, 6)) << where;
            EXPECT_EQ(b.PattiesPerDollar, a.PattiesPerDollar) << where;
            EXPECT_EQ(b.MaxPerPan, a.MaxPerPan) << where;
            EXPECT_EQ(b.HoldTime, Decoded(Encoded(a.HoldTime))) << where;
            EXPECT_EQ(b.CookTime, a.CookTime) << where;
            EXPECT_EQ(b.CrossOver, a.CrossOver) << where;
            // Totals come back from the ratios: as near to the forecast's
            // as one step of the ratio allows.
            const bool second = list == 1 || a.CrossOver == u"X";
            const int unit = second ? MainWindowSettings().GetSalesUnitDayPart2() : MainWindowSettings().GetSalesUnitDayPart1();
            const int tolerance = level[second ? 1 : 0] / (2 * unit) + 1;
            EXPECT_NEAR(b.TotalPatties, a.TotalPatties, tolerance) << where;
        }
        EXPECT_EQ(got.GetKestrinMarkDayPart2(i), version >= 400 ? planned.GetKestrinMarkDayPart2(i) : u"");
    }
    EXPECT_EQ(got.GetPallixNameDayPart2(2), u"CHICKE");
    EXPECT_EQ(got.GetHoldTimeDayPart1(2), 690);
    EXPECT_EQ(got.GetHoldTimeDayPart2(3), 660);
    for (int16_t s = 0; s < 72; ++s) {
        EXPECT_EQ(got.GetPhu(0, s), planned.GetPhu(0, s)) << s;
        EXPECT_EQ(got.GetPhu(1, s), planned.GetPhu(1, s)) << s;
        EXPECT_EQ(got.GetPhu(2, s), planned.GetPhu(version >= 320 ? 2 : 1, s)) << s;
    }
    for (int16_t s = 0; s < 48; ++s)
        EXPECT_EQ(got.GetHalfHourSales(s), planned.GetHalfHourSales(s)) << s;
    EXPECT_EQ(got.StoredChangeOverTime(), u"10:30 AM");
}

INSTANTIATE_TEST_SUITE_P(Gates, SendRecalled,
                         ::testing::Values(Gate{300, 0}, Gate{320, 0}, Gate{400, 0}, Gate{500, 0}, Gate{500, 3}),
                         [](const ::testing::TestParamInfo<Gate>& gate) {
                             return "V" + std::to_string(gate.param.version) + "_Currency" +
                                    std::to_string(gate.param.currency);
                         });

// The patties per sales unit the Product Mix page shows for one list (0:
// day part 1, 1: day parts 2 and 3), read from a page made afresh after a
// look at the Half Hour Sales page.
std::vector<std::string> PageRatios(int list)
{
    {
        THalfHourSales sales;
        sales.Show();
        sales.Hide();
    }
    MainWindowSettings().SetCurrentDayPart(Msg(static_cast<uint16_t>(list)));
    TProductMix page;
    page.Show();
    std::vector<std::string> ratios;
    for (int row = 1; row <= TProductMix::kRows; ++row)
        ratios.push_back(WideToUtf8((list == 0 ? page.StringGrid1 : page.StringGrid2).Cell(TProductMix::kPattiesCol, row)));
    page.Hide();
    return ratios;
}

// The ratios of one list as the controller holds them (the first value of
// each product record).
std::vector<std::string> DumpRatios(const std::string& dump, int list)
{
    std::vector<std::string> ratios;
    for (int i = 0; i < 24; ++i) {
        const auto values = DumpValues(dump, "product." + std::to_string(list) + "." + std::to_string(i));
        if (values.size() != 1)
            return {};
        const std::string& v = values.front();
        const auto from = v.find(':', v.find(':') + 1) + 1;
        ratios.push_back(std::to_string(std::stoi(v.substr(from, v.find(',', from) - from))));
    }
    return ratios;
}

std::vector<std::string> ModelRatios(const ForecastModel& m, int list)
{
    std::vector<std::string> ratios;
    for (int16_t i = 0; i < 24; ++i)
        ratios.push_back(std::to_string(list == 0 ? m.ProductDayPart1(i).PattiesPerDollar : m.ProductDayPart2(i).PattiesPerDollar));
    return ratios;
}

// Get Forecast before any send reads controller A of the settings: the
// manager can read the controller's own plan before overwriting it.
TEST_F(RecalledForecast, GetForecastBeforeAnySendReadsControllerA)
{
    const auto products = dir_ / "products.txt";
    std::ofstream(products) << "0,0,OWNPLN\n";
    SimProcess sim({"--version", "400", "--products", products.string()}, 1, 7);
    ASSERT_TRUE(sim.Ready());
    auto page = ShownPage();
    ASSERT_EQ(page->Send().SelectedPort(), 0);
    ExpectAppBox(70, AppYes);
    ExpectAppBox(41);
    page->GetKPDataClick();
    EXPECT_EQ(Forecast().GetPallixNameDayPart1(0), u"OWNPLN");
}

// Today (a Thursday) the day part changes at 2:00pm from the store hours on:
// everything that follows the change-over is recomputed at once, before any
// page has been looked at, and what the pages then show is what the model,
// the format file and a send hold.
TEST_F(RecalledForecast, StoreHoursChangeOverIsRecomputedAtSave)
{
    ASSERT_NO_FATAL_FAILURE(RecallAndAddProducts());
    const auto atHalfPastTen = ModelRatios(Forecast(), 1);

    TEdOpenCloseTimes hours;
    hours.Show();
    const auto items = hours.ThuDPTime.Items();
    const auto two = std::find(items.begin(), items.end(), u"2:00pm");
    ASSERT_NE(two, items.end());
    hours.ThuDPTime.Choose(static_cast<int>(two - items.begin()));
    hours.ThuDPSelect.Click();
    hours.Save.Click();
    ASSERT_TRUE(Schedule().IsDayPartChangeOn(4));

    const auto saved = std::make_pair(ModelRatios(Forecast(), 0), ModelRatios(Forecast(), 1));
    ASSERT_TRUE(Forecast().SaveKPFormat());
    ForecastModel reloaded;
    reloaded.LoadKPFormat();
    EXPECT_NE(saved.second, atHalfPastTen) << "the later change-over gives other ratios";
    EXPECT_EQ(saved.first, PageRatios(0));
    EXPECT_EQ(saved.second, PageRatios(1));
    EXPECT_EQ(ModelRatios(reloaded, 1), saved.second) << "KPFormat.txt";
    EXPECT_EQ(DayPartSales().GetChangeOverSlot(), 18);
}

// A schedule that already fixes today's change-over (as the labour file read
// at start does): the send recomputes before it builds its records.
TEST_F(RecalledForecast, SendCarriesTheRatiosThePagesShowAfterAChangeOverChange)
{
    ASSERT_NO_FATAL_FAILURE(RecallAndAddProducts());
    Forecast().SetCorporateInstallation(1);
    StoreHoursDay& thursday = Schedule().StoreHours[4];
    thursday.DPChangeTime = 840;
    thursday.DPChangeChecked = 1;
    SimProcess sim({"--version", "500"}, 1, 7);
    ASSERT_TRUE(sim.Ready());
    {
        auto page = ShownPage();
        ExpectAppBox(40);
        page->SendKPData1.Click();
    }
    const std::string dump = sim.StopAndDump();
    EXPECT_EQ(DumpValues(dump, "halfhour.0").at(0).substr(0, 7), "52:840:");
    EXPECT_EQ(DumpRatios(dump, 0), PageRatios(0));
    EXPECT_EQ(DumpRatios(dump, 1), PageRatios(1));
}

TEST_F(RecalledForecast, PallixModeSendWritesTheControllerFilesBesideTheForecast)
{
    MainWindowSettings().SetPallixModeFlag(true);
    {
        // Nothing recalled yet: the button is off and a press does nothing.
        auto page = ShownPage();
        EXPECT_FALSE(page->SendKPData1.Enabled());
        page->SendKPData1.Click();
    }
    ASSERT_NO_FATAL_FAILURE(RecallAndAddProducts());
    auto page = ShownPage();
    ASSERT_TRUE(page->SendKPData1.Enabled());
    ExpectStandardBox(Msg(357));
    page->SendKPData1.Click();
    EXPECT_EQ(Schedule().GetForecastName(MgrScheduleModel::kToday), "") << "no controller was sent to";

    ForecastModel& m = Forecast();
    const auto format = CrLfLines(plantest::ReadAll(Restaurant() / "PCP" / "KPFormat.PCP"));
    ASSERT_EQ(format.size(), 3u + 48u + 1u);
    std::string first = "52,0," + Fixed(4, kChangeOverMinutes);
    for (int k = 0; k < 16; ++k)
        first += Fixed(4, m.GetHalfHourSales(static_cast<int16_t>((38 + k) % 48)));
    EXPECT_EQ(format[0], FrameLine(first));
    EXPECT_EQ(format[3], FrameLine("49,0,00,BURGER," + Fixed(3, m.GetPattiesPerDollarDayPart1(0)) +
                                   "006,015,003,000,"));
    // A controller name longer than six characters is written whole.
    EXPECT_EQ(format[3 + 24 + 2], FrameLine("49,1,02,CHICKEN1," + Fixed(3, m.GetPattiesPerDollarDayPart2(2)) +
                                            "004,600,006,000,"));
    EXPECT_EQ(format[51], FrameLine("23,008,000,000,000,"));

    const auto day = CrLfLines(plantest::ReadAll(Restaurant() / "PCP" / "KitchenPallix160915Thu.PCP"));
    ASSERT_EQ(day.size(), 3u + 48u + 48u);
    EXPECT_EQ(day[0], "{45,04,11,179}");
    EXPECT_EQ(day[1], "{28,04,Thu0915  ,146}");
    EXPECT_EQ(day[2], FrameLine("42,04," + Fixed(4, kChangeOverMinutes)));
    EXPECT_EQ(day[3], FrameLine("55,04,00," + Fixed(4, m.GetHalfHourSales(38))));
    EXPECT_EQ(day[3 + 48], FrameLine("29,0,04,00," + Fixed(3, m.GetPattiesPerDollarDayPart1(0))));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "drive_c" / "out" / "PCP")) << "only beside the recalled forecast";
}

// A forecast line longer than the master files' 127 characters, as the
// batch converter writes it for a long product name: PC Pallix reads it
// whole, and the send writes the product's values.
TEST_F(RecalledForecast, AForecastLineLongerThan127CharactersIsReadWholeAndSent)
{
    MainWindowSettings().SetPallixModeFlag(true);
    const std::string chicken = "Chicken Sandwich " + std::string(120, 'x');
    ASSERT_NO_FATAL_FAILURE(RecallAndAddProducts(chicken));
    ForecastModel& m = Forecast();
    bool found = false;
    for (int i = 0; i < m.GetPosLineCount(); ++i) {
        const PosLine& line = m.GetPosLine(i);
        if (line[0] != ToWide(chicken)) continue;
        found = true;
        EXPECT_EQ(line[1], u"500");
        EXPECT_EQ(line[2], u"CHICKEN1");
    }
    EXPECT_TRUE(found) << "the long line was not read whole";
    const int ratio = m.GetPattiesPerDollarDayPart2(2);
    EXPECT_GT(ratio, 0);

    auto page = ShownPage();
    ExpectStandardBox(Msg(357));
    page->SendKPData1.Click();
    const auto format = CrLfLines(plantest::ReadAll(Restaurant() / "PCP" / "KPFormat.PCP"));
    ASSERT_EQ(format.size(), 3u + 48u + 1u);
    EXPECT_EQ(format[3 + 24 + 2], FrameLine("49,1,02,CHICKEN1," + Fixed(3, ratio) + "004,600,006,000,"));
    const auto day = CrLfLines(plantest::ReadAll(Restaurant() / "PCP" / "KitchenPallix160915Thu.PCP"));
    ASSERT_EQ(day.size(), 3u + 48u + 48u);
    EXPECT_EQ(day[3 + 48 + 24 + 2], FrameLine("29,1,04,02," + Fixed(3, ratio)));
}

}  // namespace
}  // namespace pallix::plantest
