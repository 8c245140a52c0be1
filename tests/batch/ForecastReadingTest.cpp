// The same forecast bytes read by both programs: PC Pallix's recall and the
// batch converter's build take the same products, quantities, change-over
// time and half hours from them, whether the file is 8-bit or UTF-16 with
// a byte-order mark, with CR LF or LF line ends. Where the two still part
// on bad input, the table says so and why. And a UTF-16 forecast naming a
// new product goes the whole way: the batch hands it to PC Pallix, PC
// Pallix recalls and resolves it and saves exactly what its 8-bit twin
// gives, and the next batch run builds and sends the day.

#include "batch/BatchMasters.h"
#include "batch/BatchRun.h"
#include "core/MainSettings.h"
#include "forecast/ForecastModel.h"
#include "forecast/PlanningServices.h"
#include "forecast/ProductResolution.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"

#include "tests/batch/BatchTestSupport.h"
#include "tests/common/FtpTestServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>

using namespace pallix;
using namespace batchtest;

namespace {

// What a program took from a forecast.
struct Reading {
    bool taken = false;  // PC Pallix recalled it / the batch read it whole
    // The quantities of the products the master files know, by day part
    // and name (0 left out: the batch cannot tell it from "not listed").
    std::map<std::string, long> known[2];
    bool newProduct = false;
    int changeOverMinutes = -1;
    std::array<long, 48> halfHours{};  // from 05:00

    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Reading& r) {
    os << (r.taken ? "taken" : "refused") << (r.newProduct ? ", new product" : "") << ", change-over "
       << r.changeOverMinutes << ", products";
    for (int d = 0; d < 2; ++d)
        for (const auto& [name, quantity] : r.known[d]) os << " " << d + 1 << ":" << name << "=" << quantity;
    os << ", half hours";
    for (long v : r.halfHours) os << " " << v;
    return os;
}

// A forecast of the layout the converter writes, 8-bit, with `eol` after
// every line.
std::string ForecastBytes(const std::vector<std::string>& dp1, const std::vector<std::string>& dp2,
                     std::string_view eol = "\r\n") {
    std::vector<std::string> lines = {"Report: V5.3,", "Product Mix,", "Rest No: 2,", "Day Used,", "Date: ,",
                                      "Day Part 1,"};
    lines.insert(lines.end(), dp1.begin(), dp1.end());
    lines.push_back("Day Part 2,");
    lines.insert(lines.end(), dp2.begin(), dp2.end());
    lines.push_back("Change Over time,10:30AM");
    for (int k = 0; k < 48; ++k) lines.push_back("05:00 AM to 05:30 AM," + std::to_string(100 + k));
    std::string text;
    for (const std::string& l : lines) text += l + std::string(eol);
    return text;
}

std::string Wide(const std::string& ansi) { return EncodeUtf16Le(ToWide(ansi), true); }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

const std::vector<std::string> kDp1 = {"Burger,30,Bur0,0,0,0,0", "Fries,20,Fri1,0,0,0,0"};
const std::vector<std::string> kDp2 = {"Burger,50,Bur2,0,0,0,0", "Nuggets,40,Nug3,0,0,0,0"};

// PC Pallix, fresh, with the master files of the installation whose
// program folder is `program`.
void StartPcPallix(const fs::path& program) {
    OverrideProgramPathForTesting(program / "PCPallix");
    ResetMainWindowSettingsForTesting();
    SetPlanningServices(nullptr);
    ResetForecast();
    Forecast().SetPosFileDirectory("C:\\out");
    Forecast().LoadDataFiles();
}

// PC Pallix and the batch converter side by side in one installation, with
// the same master files.
class ForecastReadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        modal_.onUnexpected = [](const ModalRequest&, const std::string&) {};
        ASSERT_EQ(batch::ReadIgnoreFile(inst_.program / "Ignore.txt", master_), batch::MasterResult::Ok);
        ASSERT_EQ(batch::ReadFormatFile(inst_.program / "KPFormat.txt", master_), batch::MasterResult::Ok);
    }
    void TearDown() override {
        SetPlanningServices(nullptr);
        OverrideProgramPathForTesting({});
    }

    Reading PcPallixReads(const std::string& bytes) {
        StartPcPallix(inst_.program);
        const fs::path file = inst_.pos / "KitchenPallix160513Fri.csv";
        Spit(file, bytes);
        ForecastModel& m = Forecast();
        Reading r;
        r.taken = m.RecallPosFile(file);
        if (!r.taken) return r;
        auto take = [&](int dayPart, int from, int to) {
            for (int i = from + 1; i < to; ++i) {
                const PosLine& line = m.GetPosLine(static_cast<std::int16_t>(i));
                const std::string name = WideToUtf8(line[0]);
                bool known = false;
                for (int k = 0; k < 24; ++k)
                    known = known || (!name.empty() && master_.products[dayPart][static_cast<std::size_t>(k)].posName == line[0]);
                const long quantity = FieldValue(line[1]);
                if (known && quantity != 0) r.known[dayPart][name] = quantity;
            }
        };
        take(0, m.GetDayPart1Line(), m.GetDayPart2Line());
        take(1, m.GetDayPart2Line(), m.GetChangeOverLine());
        r.newProduct = ProductResolver(m).Begin() == ProductResolver::Outcome::Presented;
        if (const auto minutes = batch::ParseChangeOverTime(FromWide(m.StoredChangeOverTime())))
            r.changeOverMinutes = *minutes;
        for (int i = 0; i < 48; ++i) r.halfHours[static_cast<std::size_t>(i)] = m.GetHalfHourSales(static_cast<std::int16_t>(i));
        return r;
    }

    Reading BatchReads(const std::string& bytes) {
        batch::ForecastState s;
        Reading r;
        r.taken = batch::ReadForecast(bytes, master_, s) == batch::ForecastProblem::None;
        if (!r.taken) return r;
        for (std::size_t d = 0; d < 2; ++d)
            for (std::size_t k = 0; k < 24; ++k)
                if (!master_.products[d][k].posName.empty() && s.quantities[d][k] != 0)
                    r.known[d][WideToUtf8(master_.products[d][k].posName)] = s.quantities[d][k];
        r.newProduct = s.newProductInFile;
        r.changeOverMinutes = s.changeOverMinutes;
        for (std::size_t i = 0; i < 48; ++i) r.halfHours[i] = s.halfHours[(10 + i) % 48];
        return r;
    }

    Installation inst_;
    ScriptedModal modal_;
    batch::MasterData master_;
};

TEST_F(ForecastReadingTest, TheSameBytesReadTheSameInBothPrograms) {
    const std::string sound = ForecastBytes(kDp1, kDp2);
    std::vector<std::string> many = kDp1;
    for (int i = 0; i < 2100; ++i) many.push_back("Fries,1,Fri1,0,0,0,0");
    const struct {
        const char* what;
        std::string bytes;
        bool taken;  // by both
    } same[] = {
        {"8-bit, CR LF", sound, true},
        {"8-bit, LF", ForecastBytes(kDp1, kDp2, "\n"), true},
        {"UTF-16 with a byte-order mark, LF", Wide(ForecastBytes(kDp1, kDp2, "\n")), true},
        {"UTF-16 with a byte-order mark, CR LF", Wide(sound), true},
        {"UTF-16 naming a new product with letters beyond ASCII",
         Wide(ForecastBytes(kDp1, {"Caf\xE9 Cr\xE8me,9,Caf2,0,0,0,0"}, "\n")), true},
        {"a new product in day part 1", ForecastBytes({"Mystery,3,Mys0,0,0,0,0"}, kDp2), true},
        {"products named like the markers are products",
         ForecastBytes({"Burger,30,Bur0,0,0,0,0", "Day Part 2,12,Day1,0,0,0,0"},
                  {"Change Over time,14,Cha2,0,0,0,0", "Nuggets,40,Nug3,0,0,0,0"}),
         true},
        {"a marker without its comma", Replaced(sound, "Day Part 1,\r\n", "Day Part 1\r\n"), true},
        {"a CR inside a line is no part of it", Replaced(sound, "Fries,20,", "Fr\ries,20,"), true},
        {"a lone CR ends no line: two lines read as one, no Day Part 2",
         Replaced(sound, "Fries,20,Fri1,0,0,0,0\r\n", "Fries,20,Fri1,0,0,0,0\r"), false},
        {"quantities outside the day part's range", ForecastBytes({"Burger,-5,Bur0,0,0,0,0"}, {"Nuggets,99999,Nug3,0,0,0,0"}),
         true},
        {"UTF-16 without a byte-order mark is no forecast", Wide(sound).substr(2), false},
        {"no Change Over time", sound.substr(0, sound.find("Change Over time")), false},
    };
    for (const auto& c : same) {
        const Reading pc = PcPallixReads(c.bytes);
        const Reading batch = BatchReads(c.bytes);
        EXPECT_EQ(pc, batch) << c.what;
        EXPECT_EQ(pc.taken, c.taken) << c.what;
    }
    // The sound forecast, read whole.
    const Reading r = BatchReads(sound);
    EXPECT_EQ(r.known[0], (std::map<std::string, long>{{"Burger", 30}, {"Fries", 20}}));
    EXPECT_EQ(r.known[1], (std::map<std::string, long>{{"Burger", 50}, {"Nuggets", 40}}));
    EXPECT_EQ(r.changeOverMinutes, 630);
    EXPECT_EQ(r.halfHours[47], 147);

    // Where the programs part on purpose. PC Pallix checks a file before it
    // fills the manager's plan and refuses what the converter never
    // writes, and reads the entries of its fixed table (text left on a
    // line starts another entry; 2000 at most); the batch reads one
    // record a line, the converter's own forecasts only, whose products
    // follow their "Product Mix" line.
    const struct {
        const char* what;
        std::string bytes;
        bool pcTaken, batchTaken;
    } apart[] = {
        {"a blank line among the day-part-1 products: PC Pallix's check refuses it, the batch passes over it",
         Replaced(sound, "Fries,20", "\r\nFries,20"), false, true},
        {"a half-hour line with a third field: PC Pallix's check refuses it, the batch reads its value",
         Replaced(sound, "AM,105\r\n", "AM,105,7\r\n"), false, true},
        {"more entries than PC Pallix's table holds: it reads no change-over, the batch reads the file whole",
         ForecastBytes(many, kDp2), false, true},
        {"no \"Product Mix\" line: PC Pallix reads the products, the batch none",
         Replaced(sound, "Product Mix,\r\n", ""), true, true},
    };
    for (const auto& c : apart) {
        const Reading pc = PcPallixReads(c.bytes);
        const Reading batch = BatchReads(c.bytes);
        EXPECT_EQ(pc.taken, c.pcTaken) << c.what;
        EXPECT_EQ(batch.taken, c.batchTaken) << c.what;
        if (pc.taken && batch.taken) {
            EXPECT_EQ(pc.known[0], r.known[0]) << c.what;
            EXPECT_TRUE(batch.known[0].empty()) << c.what;
        }
    }
}

// One batch run to its end, as CmdLinePCPallix runs it; its exit code.
int RunBatch() {
    QuietView view;
    batch::BatchRun run(view);
    while (run.step < 5)
        if (const std::optional<int> code = run.RunStep()) return *code;
    return run.ExitCode();
}

// What a restaurant's forecast naming a new product gives, from its export
// through PC Pallix to the server.
struct Journey {
    std::string waiting;  // the forecast waiting in "New Products Found"
    int firstExit = -1, secondExit = -1;
    std::string kpFormat, ignore, savedAs;  // what PC Pallix saved
    std::string sentDay, sentFormat;        // what the next run sent
    std::vector<std::string> leftInConvert;
};

// An installation whose central server (the tests' FTP server, started
// here) holds restaurant R0000002's folder.
struct ServedInstallation {
    ServedInstallation() {
        EXPECT_GT(server.Port(), 0);
        inst.CentralServer(server.Port());
    }
    Installation inst;
    fs::path remote = inst.root / "ftp/home/xwftp/lumdir/R0000002";
    bool made = fs::create_directories(remote);
    testutil::FtpServer server{inst.root / "ftp", "xwftp", "jzq"};
};

class NewProductJourneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testutil::HavePyftpdlib()) GTEST_SKIP() << "pyftpdlib missing";
    }
    void TearDown() override {
        SetPlanningServices(nullptr);
        OverrideProgramPathForTesting({});
    }

    // In an installation of its own.
    Journey Travel(bool wide) {
        Journey j;
        ServedInstallation served;
        Installation& inst = served.inst;
        const fs::path& remote = served.remote;
        testutil::FtpServer& server = served.server;
        inst.Export(2, 2016, 5, 13, {{"Burger", 3, 1}, {"Mystery", 9, 2}}, wide);
        j.firstExit = RunBatch();
        const fs::path waiting = inst.pos / "New Products Found" / "R0000002" / "KitchenPallix160513Fri.csv";
        j.waiting = Slurp(waiting);

        // The manager recalls it, adds the new product and saves.
        StartPcPallix(inst.program);
        ForecastModel& m = Forecast();
        EXPECT_TRUE(m.RecallPosFile(waiting));
        ProductResolver resolver(m);
        EXPECT_EQ(resolver.Begin(), ProductResolver::Outcome::Presented);
        EXPECT_EQ(resolver.PresentedPosName(), u"Mystery");
        EXPECT_EQ(resolver.Add(), ProductResolver::Outcome::Ended);
        EXPECT_TRUE(m.SaveKPFormat());
        EXPECT_TRUE(m.SaveIgnoreFile());
        modal_.Expect(ModalKind::AppMessageBox, u"Resolved.csv", AppYes);
        EXPECT_TRUE(m.WritePosFile("Resolved"));
        EXPECT_EQ(modal_.Pending(), 0u);
        j.kpFormat = Slurp(inst.program / "KPFormat.txt");
        j.ignore = Slurp(inst.program / "Ignore.txt");
        j.savedAs = Slurp(inst.pos / "Resolved.csv");

        // The next run builds the day and sends it.
        OverrideProgramPathForTesting(inst.program / "CmdLinePCPallix");
        j.secondExit = RunBatch();
        j.sentDay = Slurp(remote / "160513.pcp");
        j.sentFormat = Slurp(remote / "KPFormat.pcp");
        j.leftInConvert = Names(inst.pos / "R0000002" / "convert");
        server.Stop();
        return j;
    }

    ScriptedModal modal_;
};

TEST_F(NewProductJourneyTest, Utf16ForecastWithANewProductIsResolvedSavedAndBuiltAsItsEightBitTwin) {
    const Journey wide = Travel(true);
    EXPECT_EQ(wide.waiting.substr(0, 2), "\xFF\xFE") << "the batch hands PC Pallix the UTF-16 forecast";
    EXPECT_EQ(wide.firstExit, batch::kExitNewProducts);
    EXPECT_EQ(wide.secondExit, batch::kExitDone);
    EXPECT_NE(wide.kpFormat.find("\r\nMystery,"), std::string::npos);
    EXPECT_NE(wide.savedAs.find("\r\nMystery,9,"), std::string::npos) << "Save As writes 8-bit text with CR LF";
    EXPECT_FALSE(wide.sentDay.empty()) << "the day is built and sent";
    EXPECT_FALSE(wide.sentFormat.empty());
    EXPECT_TRUE(wide.leftInConvert.empty());

    // The same export in 8 bits.
    const Journey twin = Travel(false);
    EXPECT_EQ(twin.waiting.substr(0, 8), "Report: ");
    EXPECT_EQ(twin.firstExit, batch::kExitNewProducts);
    EXPECT_EQ(twin.secondExit, batch::kExitDone);
    EXPECT_EQ(wide.kpFormat, twin.kpFormat);
    EXPECT_EQ(wide.ignore, twin.ignore);
    EXPECT_EQ(wide.savedAs, twin.savedAs);
    EXPECT_EQ(wide.sentDay, twin.sentDay);
    EXPECT_EQ(wide.sentFormat, twin.sentFormat);
}

// The value record 29 of a per-day controller file gives product `index`
// of `list`; -1 when it holds none.
int DayValue(const std::string& day, int list, int weekday, int index) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "{29,%d,%02d,%02d,", list, weekday, index);
    const std::size_t at = day.find(prefix);
    return at == std::string::npos ? -1 : std::atoi(day.substr(at + std::strlen(prefix), 3).c_str());
}

// Products named in letters the installation's code page lacks (Cyrillic
// under 1252, "Café au Lait" under 1251) are resolved once in PC Pallix like
// any others, and every night after is sent. Two names the code page would
// write alike ("Café au Lait" and "Cafè au Lait" under 1251) stay two
// products: the master files keep every letter, UTF-16 when the code page
// cannot hold a name, 8-bit in it as before when it can.
TEST_F(NewProductJourneyTest, ProductsNamedInLettersTheCodePageLacksAreResolvedOnceAndSentEveryNight) {
    const std::u16string shawarma = u"\u0428\u0430\u0443\u0440\u043c\u0430", burger = u"\u0411\u0443\u0440\u0433\u0435\u0440",
                         kvass = u"\u041a\u0432\u0430\u0441";
    const struct {
        int codePage;
        std::u16string first, second, ignored;
        bool held;  // the code page holds every name: the master files stay 8-bit
    } cases[] = {
        {1251, shawarma, burger, kvass, true},
        {1252, shawarma, burger, kvass, false},
        {1251, u"Caf\u00e9 au Lait", u"Caf\u00e8 au Lait", u"Cr\u00eape", false},
        {1252, u"Caf\u00e9 au Lait", u"Caf\u00e8 au Lait", u"Cr\u00eape", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + WideToUtf8(c.first));
        SetAnsiCodePageForTesting(c.codePage);
        ServedInstallation served;
        Installation& inst = served.inst;
        const fs::path& remote = served.remote;
        const std::vector<Sold> sold = {
            {WideToUtf8(c.first), 12, 1}, {WideToUtf8(c.second), 30, 1}, {WideToUtf8(c.ignored), 5, 1}, {"Burger", 3, 1}};
        inst.Export(2, 2016, 5, 13, sold, true);
        EXPECT_EQ(RunBatch(), batch::kExitNewProducts);
        const fs::path waiting = inst.pos / "New Products Found" / "R0000002" / "KitchenPallix160513Fri.csv";
        const std::u16string text = DecodeUtf16Le(Slurp(waiting));
        EXPECT_NE(text.find(u"\n" + c.first + u",12,"), std::u16string::npos) << "the forecast keeps the letters";
        EXPECT_NE(text.find(u"\n" + c.second + u",30,"), std::u16string::npos);

        // The manager recalls it: three products to resolve, as any others.
        StartPcPallix(inst.program);
        ForecastModel& m = Forecast();
        EXPECT_TRUE(m.RecallPosFile(waiting));
        EXPECT_EQ(modal_.Pending(), 0u);
        ProductResolver resolver(m);
        EXPECT_EQ(resolver.Begin(), ProductResolver::Outcome::Presented);
        EXPECT_EQ(resolver.PresentedPosName(), c.first);
        EXPECT_EQ(resolver.Add(), ProductResolver::Outcome::Presented);
        EXPECT_EQ(resolver.PresentedPosName(), c.second);
        EXPECT_EQ(resolver.Add(), ProductResolver::Outcome::Presented);
        EXPECT_EQ(resolver.PresentedPosName(), c.ignored);
        EXPECT_EQ(resolver.Ignore(), ProductResolver::Outcome::Ended);
        EXPECT_TRUE(m.SaveKPFormat());
        EXPECT_TRUE(m.SaveIgnoreFile());
        for (const char* file : {"KPFormat.txt", "Ignore.txt"}) {
            const std::string bytes = Slurp(inst.program / file);
            EXPECT_EQ(HasUtf16LeBom(bytes), !c.held) << file;
            const std::u16string saved = c.held ? ToWide(bytes) : DecodeUtf16Le(bytes);
            EXPECT_EQ(saved.find(u'?'), std::u16string::npos) << file << ": no name of '?'";
        }
        const std::u16string kpFormat = DecodeAnsiOrUtf16(Slurp(inst.program / "KPFormat.txt"));
        EXPECT_NE(kpFormat.find(u"\r\n" + c.first + u","), std::u16string::npos);
        EXPECT_NE(kpFormat.find(u"\r\n" + c.second + u","), std::u16string::npos);
        EXPECT_NE(DecodeAnsiOrUtf16(Slurp(inst.program / "Ignore.txt")).find(u"\n" + c.ignored + u"," + c.ignored.substr(0, 3) + u"2,0,0;\n"),
                  std::u16string::npos);

        // The next run sends the day, with both quantities as two products;
        // and so does every night after, without PC Pallix.
        OverrideProgramPathForTesting(inst.program / "CmdLinePCPallix");
        EXPECT_EQ(RunBatch(), batch::kExitDone);
        inst.Export(2, 2016, 5, 14, sold, true);
        EXPECT_EQ(RunBatch(), batch::kExitDone);
        constexpr int kDayPart1Sales = 275;  // 05:00 to 10:30 of the exports
        for (const auto& [file, weekday] : {std::pair{"160513.pcp", 5}, std::pair{"160514.pcp", 6}}) {
            SCOPED_TRACE(file);
            const std::string day = Slurp(remote / file);
            EXPECT_EQ(DayValue(day, 0, weekday, 0), 3 * 300 / kDayPart1Sales);
            EXPECT_EQ(DayValue(day, 0, weekday, 2), 12 * 300 / kDayPart1Sales);
            EXPECT_EQ(DayValue(day, 0, weekday, 3), 30 * 300 / kDayPart1Sales);
        }
        EXPECT_FALSE(fs::exists(waiting));
        EXPECT_TRUE(Names(inst.pos / "R0000002" / "convert").empty());
        served.server.Stop();
    }
    SetAnsiCodePageForTesting(0);
}

}  // namespace
