/*
 * Runs the converter that turns a pair of point-of-sale exports, RawUsage and PeriodSales, into
 * one KitchenPallix forecast, and compares the files it leaves with expected lines. Most tests lay
 * the pair into a temporary drive C, start a fresh converter, then read the forecast back from the
 * output folder. The tests of parsing and naming call the converter's static functions without any
 * files. Interactive and batch mode differ in accepted versions, output folders, text form and
 * strictness, so each test sets the program path and mode it needs. What carries over from one run
 * to the next is what lies on disk.
 */
#include "forecast/ConvertToPOS.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "platform/StagedWrites.h"
#include "platform/WinPath.h"
#include "tests/common/FailingSync.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using pallix::ConvertToPOS;

namespace {

// Reads in binary, so that CR LF and LF stay apart in the comparisons. A file that cannot be
// opened gives an empty string: two missing files would compare equal, so a test needs a separate
// check that the file is there or is not empty.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the parent folders and replaces an existing file. The stream is a temporary that closes at
// the end of the statement, so the bytes are written out before a converter reads them.
void Spit(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// UTF-16LE with a byte-order mark, from UTF-8 text.
std::string Wide(const std::string& utf8) { return pallix::EncodeUtf16Le(pallix::Utf8ToWide(utf8), true); }

// A line end closes a line and does not open another: "a\nb\n" gives two lines, not three, while
// "a\n\nb" keeps its empty middle line. Text after the last line end counts as a line, so the line
// counts in the tests do not show whether the file ends with a line end.
std::vector<std::string> Split(const std::string& text, const std::string& eol)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(eol, pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + eol.size();
    }
    return lines;
}

// The names and contents of the files of a folder.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    // A missing folder and an empty one both give an empty map. Tests that care about the
    // difference ask fs::exists as well.
    if (!fs::exists(folder)) return files;
    // Looks at one level only: a subfolder shows up as "<dir>", and a change inside it does not
    // change the snapshot.
    for (const auto& e : fs::directory_iterator(folder))
        files[e.path().filename().string()] = e.is_regular_file() ? Slurp(e.path()) : "<dir>";
    return files;
}

const std::string kHeader8 = "V5.3,x\r\n01234,y\r\n";
const std::string kSalesHead = "Period Sales\r\nLine,Time,Sales,a,b,c,d,e\r\n";
// One half hour is enough for interactive mode, which fills the other 47 with 0. The 100.4 comes
// out as 100, since sales are rounded.
const std::string kSales = kSalesHead + "x,5/12/2016 5:00,100.4,a,b,c,d,e\r\n";
// A whole day as the back office writes it, as batch mode needs it: 05:00
// sells 100, every other half hour 1.
std::string WholeDaySales()
{
    std::string sales = kSalesHead;
    // i counts half hours from midnight: i = 10 gives hour 10 / 2 = 5 and an even remainder, so
    // "5:00", and i = 11 gives "5:30". The lines run from 0:00 to 23:30, while the forecast begins
    // its day at 05:00.
    for (int i = 0; i < 48; ++i)
        sales += "x,5/12/2016 " + std::to_string(i / 2) + (i % 2 ? ":30," : ":00,") + (i == 10 ? "100.4" : "1") +
                 ",a,b,c,d,e\r\n";
    return sales;
}

// An installation: the program folder and drive C with the default input
// and output folders. PALLIX_DRIVES and the program path are set for the
// test and restored afterwards.
class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        // The process id keeps test programs running side by side apart, the counter the tests
        // within one program. A folder left over from an earlier process with the same id is
        // removed before use.
        root_ = fs::temp_directory_path() / ("conv-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root_);
        drive_ = root_ / "c";
        program_ = root_ / "inst" / "POSInterface";
        fs::create_directories(program_);
        fs::create_directories(Xwc());
        fs::create_directories(Out());
        // An optional, so that a variable which was not set can be told from one set to an empty
        // text; TearDown unsets it in the first case and puts the old text back in the second.
        if (const char* d = std::getenv("PALLIX_DRIVES")) savedDrives_ = d;
        ::setenv("PALLIX_DRIVES", ("C=" + drive_.string()).c_str(), 1);
        UseProgram("PCPallix");
    }

    void TearDown() override
    {
        if (savedDrives_) ::setenv("PALLIX_DRIVES", savedDrives_->c_str(), 1);
        else ::unsetenv("PALLIX_DRIVES");
        // The override outlives the fixture object, so it is cleared here; otherwise a later test
        // could find its program in a folder that is about to be removed.
        pallix::OverrideProgramPathForTesting({});
        fs::remove_all(root_);
    }

    // Sets the path only; no program file is made. The name matters because PCPallix and
    // CmdLinePCPallix each read their own INI file beside it.
    void UseProgram(const std::string& name) { pallix::OverrideProgramPathForTesting(program_ / name); }

    fs::path Xwc() const { return drive_ / "POSDataForXWC"; }
    fs::path Out() const { return drive_ / "out"; }

    // Both exports of store 01234 for 12 May 2016 (a Thursday).
    void Pair(const std::string& raw, const std::string& sales, const std::string& date = "2016.05.12")
    {
        // The date goes into the file names only. A second call with the same date replaces both
        // exports, which lets a loop reuse one pair.
        Spit(Xwc() / ("RawUsage_01234_" + date + ".csv"), raw);
        Spit(Xwc() / ("PeriodSales_01234_" + date + ".csv"), sales);
    }

    std::vector<fs::path> Run(ConvertToPOS::Mode mode = ConvertToPOS::Mode::Interactive)
    {
        // A new converter for each call stands for a new start of the program. A test that calls
        // Run twice therefore shows what the files alone tell the second start.
        ConvertToPOS converter(mode);
        converter.ConvertFiles();
        return converter.WrittenFiles();
    }

    // The single forecast of 12 May 2016, split at its line ends.
    std::vector<std::string> Forecast(const std::string& eol = "\r\n") const
    {
        const fs::path p = Out() / "KitchenPallix160512Thu.csv";
        // EXPECT and not ASSERT, since the ASSERT macros return without a value and this function
        // has to return one. The tests check what Run wrote before they rely on single lines.
        EXPECT_TRUE(fs::exists(p));
        return Split(Slurp(p), eol);
    }

    // The product lines and markers between "Day Part 1," and the change-over line.
    static std::vector<std::string> DayParts(const std::vector<std::string>& lines)
    {
        std::vector<std::string> part;
        bool in = false;
        for (const std::string& l : lines) {
            if (l == "Day Part 1,") in = true;
            if (l.rfind("Change Over time,", 0) == 0) break;
            if (in) part.push_back(l);
        }
        return part;
    }

    fs::path root_, drive_, program_;
    std::optional<std::string> savedDrives_;
};

// Compares a whole forecast with a stored one, byte for byte. The later tests look at single
// lines, so a change of layout or of line ends shows up here first.
TEST_F(ConvertTest, WorkedExampleByteForByteAndNotRedone)
{
    const fs::path data = fs::path(PALLIX_TEST_DATA_DIR) / "forecast" / "convert" / "worked";
    for (const char* name : {"RawUsage_01234_2016.05.12.csv", "PeriodSales_01234_2016.05.12.csv"})
        fs::copy_file(data / name, Xwc() / name);
    // Taken before the first run, so the comparisons below cover both starts: converting neither
    // changes nor removes the exports.
    const auto exportsBefore = Snapshot(Xwc());

    const auto written = Run();
    ASSERT_EQ(written.size(), 1u);
    const fs::path out = Out() / "KitchenPallix160512Thu.csv";
    EXPECT_EQ(written[0], out);
    EXPECT_EQ(Slurp(out), Slurp(data / "KitchenPallix160512Thu.csv"));
    EXPECT_EQ(Split(Slurp(out), "\r\n").size(), 60u);
    // Nothing else appears: no scratch or temporary file, exports unchanged.
    EXPECT_EQ(Snapshot(Out()).size(), 1u);
    EXPECT_FALSE(fs::exists(program_ / "TempFile.txt"));
    EXPECT_EQ(Snapshot(Xwc()), exportsBefore);

    // A second start passes the pair over and leaves the forecast alone.
    Spit(out, "kept\r\n");
    // Read after the test's own rewrite. Equal text alone would not show that a file was rewritten
    // with the same bytes; the time does.
    const auto mtime = fs::last_write_time(out);
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(Slurp(out), "kept\r\n");
    EXPECT_EQ(fs::last_write_time(out), mtime);
    EXPECT_EQ(Snapshot(Xwc()), exportsBefore);
}

// Unlike 8-bit exports, UTF-16 ones leave the fry quantity alone: 40 Potatoes stay 40 instead of
// becoming 40 / 16 = 2. Quantities are cut (10.6 gives 10) while sales are rounded (12.5 gives
// 13).
TEST_F(ConvertTest, Utf16ExportGivesLineFeedForecastWithoutFryRuleAndAllHalfHours)
{
    Pair(Wide("v5.3,x\r\n01234,y\r\n"
              "a,b,10.6,1.5,c,Caf\u00e9,1\n"
              "a,b,40,1,c,Potatoes,1\n"
              "a,b,3,1,c,\"Oni,on\",2\n"
              "a,b,7,1,c,Shake,1\n"),
         Wide("h1\nh2\nx,5/12/2016 17:30,12.5,a,b,c,d,e\nx,5/12/2016 6:00,7,a,b,c,d,e\n"));
    ASSERT_EQ(Run().size(), 1u);
    const std::string bytes = Slurp(Out() / "KitchenPallix160512Thu.csv");
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    const auto lines = Split(bytes, "\n");
    ASSERT_EQ(lines.size(), 60u);  // the 48 half hours although only two were given
    EXPECT_EQ(lines[0], "Report: v5.3,");
    EXPECT_EQ(lines[2], "Rest No: 01234,");
    const std::vector<std::string> expected{"Day Part 1,",
                                            "Caf\xe9,10,Caf0,0,0,0,0",  // 8-bit text, code page 1252
                                            "Potatoes,40,Pot1,0,0,0,0",
                                            "Day Part 2,",
                                            "Oni on,3,Oni2,0,0,0,0",
                                            "Shake,7,Sha3,0,0,0,0"};
    // The short code is the first three letters of the name followed by a running index from 0
    // that does not start again at day part 2: Potatoes is 1, Oni on is 2. A comma inside quotes
    // becomes a space, since a comma would split the forecast's own columns.
    EXPECT_EQ(DayParts(lines), expected);
    EXPECT_EQ(lines[11], "Change Over time,10:30AM");
    EXPECT_EQ(lines[12], "05:00 AM to 05:30 AM,0");
    EXPECT_EQ(lines[14], "06:00 AM to 06:30 AM,7");
    EXPECT_EQ(lines[37], "05:30 PM to 06:00 PM,13");
    EXPECT_EQ(lines[59], "04:30 AM to 05:00 AM,0");
}

// A UTF-16 export naming products in a script the code page cannot hold
// (Cyrillic under 1252): every name keeps its letters, so two products
// never become one name of '?'. PC Pallix's forecast is 8-bit text where
// the code page holds the names and UTF-16 where it does not; the batch's
// is UTF-16 always.
TEST_F(ConvertTest, Utf16NamesKeepTheirLettersWhereverTheCodePageCannotHoldThem)
{
    using Mode = ConvertToPOS::Mode;
    const struct {
        Mode mode;
        int codePage;
        bool utf16;  // the forecast's form
    } cases[] = {
        {Mode::Interactive, 1251, false},
        {Mode::Interactive, 1252, true},
        {Mode::Batch, 1251, true},
        {Mode::Batch, 1252, true},
    };
    // The expected text is the same for all four cases. The code takes three letters, not three
    // bytes: "Шау" is six bytes in UTF-8.
    const std::vector<std::string> expected{"Day Part 1,", "Шаурма,12,Шау0,0,0,0,0", "Бургер,30,Бур1,0,0,0,0",
                                            "Day Part 2,", "Burger,3,Bur2,0,0,0,0"};
    for (const auto& c : cases) {
        const bool batch = c.mode == Mode::Batch;
        SCOPED_TRACE(std::string(batch ? "batch, " : "PC Pallix, ") + std::to_string(c.codePage));
        pallix::SetAnsiCodePageForTesting(c.codePage);
        UseProgram(batch ? "CmdLinePCPallix" : "PCPallix");
        // Clears the forecast of the case before. The forecast name is the same in both
        // interactive cases and in both batch cases, so a file left in place would count as
        // converted and Run would write nothing.
        fs::remove_all(Out());
        fs::create_directories(Out());
        Pair(Wide("v5.3,x\n01234,y\n"
                  "a,b,12,1,c,Шаурма,1\n"
                  "a,b,30,1,c,Бургер,1\n"
                  "a,b,3,1,c,Burger,2\n"),
             Wide(WholeDaySales()));
        EXPECT_EQ(Run(c.mode).size(), 1u);
        // Batch mode puts each restaurant into its own folder: store 01234 becomes R0001234, the
        // number padded to seven digits. Interactive mode writes straight into the output folder.
        const std::string bytes = Slurp((batch ? Out() / "R0001234" : Out()) / "KitchenPallix160512Thu.csv");
        EXPECT_EQ(pallix::HasUtf16LeBom(bytes), c.utf16);
        // Brings both forms to UTF-8 before comparing. The 8-bit bytes have to be decoded while
        // the code page of the case is still set, as the same bytes mean other letters under
        // another page.
        const std::string text = pallix::WideToUtf8(c.utf16 ? pallix::DecodeUtf16Le(bytes) : pallix::ToWide(bytes));
        EXPECT_EQ(DayParts(Split(text, "\n")), expected);
    }
    // The code page is set outside the fixture, and TearDown does not touch it. Without this line
    // the last case's 1252 would stay set for the tests that follow.
    pallix::SetAnsiCodePageForTesting(0);
}

// One first line of a RawUsage export, the text form of the pair, and whether interactive mode
// takes it. The form belongs to the case because the version rule depends on it.
struct VersionCase {
    const char* version;
    bool wide;
    bool converted;
};

// GoogleTest finds PrintTo by argument-dependent lookup and shows its text for the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.version << (c.wide ? " UTF-16" : " 8-bit"); }

class ConvertVersionTest : public ConvertTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ConvertVersionTest, ReportVersionRule)
{
    const VersionCase& c = GetParam();
    const std::string raw = std::string(c.version) + ",x\r\n01234,y\r\na,b,1,1,c,Burger,1\r\n";
    if (c.wide) Pair(Wide(raw), Wide(kSales));
    else Pair(raw, kSales);
    EXPECT_EQ(Run().size(), c.converted ? 1u : 0u);
    if (c.converted) {
        // The version is copied as it was spelled, "v5.4" staying in lower case. An 8-bit pair
        // gives CR LF line ends and a UTF-16 pair LF, so the split has to follow the form.
        EXPECT_EQ(Forecast(c.wide ? "\n" : "\r\n")[0], "Report: " + std::string(c.version) + ",");
    }
}

// In 8-bit text both "V5.3" and "v5.4" pass and "V5.5" does not. In UTF-16 the letter case counts:
// "v5.3" and "v5.4" pass, "V5.3" and "V5.4" do not.
INSTANTIATE_TEST_SUITE_P(Versions, ConvertVersionTest,
                         ::testing::Values(VersionCase{"V5.3", false, true}, VersionCase{"v5.4", false, true},
                                           VersionCase{"V5.5", false, false}, VersionCase{"v5.4", true, true},
                                           VersionCase{"V5.4", true, false}, VersionCase{"v5.3", true, true},
                                           VersionCase{"V5.3", true, false}));

TEST_F(ConvertTest, VersionLineWithoutLineEndIsSkipped)
{
    // The version itself is an accepted one, so the export is skipped because it ends there, not
    // because of its version.
    Pair("V5.3", kSales);
    EXPECT_TRUE(Run().empty());
    EXPECT_TRUE(Snapshot(Out()).empty());
}

// A pair of file names and the forecast name they lead to. A null sales name leaves the partner
// out of the folder.
struct NameCase {
    const char* raw;
    const char* sales;
    const char* forecast;  // nullptr: none
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.raw << " with " << (c.sales ? c.sales : "no partner"); }

class ConvertNameTest : public ConvertTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ConvertNameTest, ForecastNameFromTheExportName)
{
    const NameCase& c = GetParam();
    Spit(Xwc() / c.raw, kHeader8 + "a,b,1,1,c,Burger,1\r\n");
    if (c.sales) Spit(Xwc() / c.sales, kSales);
    const auto written = Run();
    if (c.forecast) {
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].filename().string(), c.forecast);
    } else {
        EXPECT_TRUE(written.empty());
        EXPECT_TRUE(Snapshot(Out()).empty());
    }
    // Holds for both outcomes: a converted export stays in the folder just as one that was passed
    // over does.
    EXPECT_TRUE(fs::exists(Xwc() / c.raw));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ConvertNameTest,
    ::testing::Values(NameCase{"RawUsage_7_2016.05.12.csv", "PeriodSales_7_2016.05.12.csv", "KitchenPallix160512Thu.csv"},
                      NameCase{"RawUsage_7_2016.02.29.csv", "PeriodSales_7_2016.02.29.csv", "KitchenPallix160229Mon.csv"},
                      NameCase{"rawusage_7_2016.05.15.CSV", "PeriodSales_7_2016.05.15.CSV", "KitchenPallix160515Sun.csv"},
                      NameCase{"RawUsage_7.csv", "PeriodSales_7.csv", nullptr},
                      NameCase{"RawUsage_7_2016.13.12.csv", "PeriodSales_7_2016.13.12.csv", nullptr},
                      NameCase{"RawUsage_7_2016.06.31.csv", "PeriodSales_7_2016.06.31.csv", nullptr},
                      NameCase{"RawUsage_7_2015.02.29.csv", "PeriodSales_7_2015.02.29.csv", nullptr},
                      NameCase{"RawUsage_7_2016.5.12.csv", "PeriodSales_7_2016.5.12.csv", nullptr},
                      NameCase{"RawUsage_7_2016.05.12.csv", nullptr, nullptr},
                      NameCase{"RawUsage_7_2016.05.12.csv", "PeriodSales_8_2016.05.12.csv", nullptr}));

// A pair that is not complete leaves no mark behind, so the first run does not keep the second
// from converting it.
TEST_F(ConvertTest, ExportWithoutPartnerIsTriedAgainAtTheNextStart)
{
    Spit(Xwc() / "RawUsage_01234_2016.05.12.csv", kHeader8 + "a,b,1,1,c,Burger,1\r\n");
    EXPECT_TRUE(Run().empty());
    Spit(Xwc() / "PeriodSales_01234_2016.05.12.csv", kSales);
    EXPECT_EQ(Run().size(), 1u);
    EXPECT_EQ(Forecast()[6], "Burger,1,Bur0,0,0,0,0");
}

TEST(ConvertNames, DatedNamesAndRestaurantFolders)
{
    auto d = ConvertToPOS::ForecastNameFor("RawUsage_7_2016.05.12.csv");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->forecastName, "KitchenPallix160512Thu.csv");
    // Weekdays count from Monday as 1, so Thursday is 4; the "Thu" in the forecast name comes from
    // the same date.
    EXPECT_EQ(d->weekday, 4);
    EXPECT_FALSE(ConvertToPOS::ForecastNameFor("RawUsage_7.csv"));
    EXPECT_FALSE(ConvertToPOS::ForecastNameFor("RawUsage_7.CSV"));
    EXPECT_FALSE(ConvertToPOS::ForecastNameFor("RawUsage_7_2016.05"));
    // The folder name takes the leading digits after the first underscore and pads them to seven:
    // "12ab" gives 12. No digits or no underscore gives 0, and a number longer than seven digits
    // is kept whole.
    EXPECT_EQ(ConvertToPOS::RestaurantFolderName("RawUsage_1234_2016.05.12.csv"), "R0001234");
    EXPECT_EQ(ConvertToPOS::RestaurantFolderName("RawUsage_12ab_2016.05.12.csv"), "R0000012");
    EXPECT_EQ(ConvertToPOS::RestaurantFolderName("RawUsage_x_2016.05.12.csv"), "R0000000");
    EXPECT_EQ(ConvertToPOS::RestaurantFolderName("RawUsage2016.05.12.csv"), "R0000000");
    EXPECT_EQ(ConvertToPOS::RestaurantFolderName("RawUsage_123456789_1.05.12.csv"), "R123456789");
    // A store number that is no number names no restaurant.
    for (const char* named : {"RawUsage_1234_2016.05.12.csv", "RawUsage_12ab_2016.05.12.csv", "RawUsage2016.05.12.csv"})
        EXPECT_EQ(ConvertToPOS::NoRestaurantNumber(named), "") << named;
    // An empty result means there is nothing to object to, which covers "12ab" and a name without
    // an underscore. Otherwise the text is the reason to report, with the store number in quotes
    // so that an empty one or a leading space can be seen.
    EXPECT_EQ(ConvertToPOS::NoRestaurantNumber("RawUsage_ABC_2016.05.12.csv"),
              "the store number \"ABC\" in its name is no number");
    EXPECT_EQ(ConvertToPOS::NoRestaurantNumber("RawUsage__2016.05.12.csv"), "the store number \"\" in its name is no number");
    EXPECT_EQ(ConvertToPOS::NoRestaurantNumber("RawUsage_ 7_2016.05.12.csv"),
              "the store number \" 7\" in its name is no number");
}

// One product line and the fry settings in force. The expected text is the quantity column of the
// forecast, kept as text because quantities that are no number pass through unchanged.
struct FryCase {
    const char* ini;  // [FryManagement] of PCPallix.ini, or nullptr for none
    const char* product;
    const char* quantity;
    const char* expected;
};

void PrintTo(const FryCase& c, std::ostream* os) { *os << c.product << " " << c.quantity; }

class ConvertFryTest : public ConvertTest, public ::testing::WithParamInterface<FryCase> {};

TEST_P(ConvertFryTest, FryRuleOnEightBitExports)
{
    const FryCase& c = GetParam();
    if (c.ini) Spit(program_ / "PCPallix.ini", std::string("[FryManagement]\r\n") + c.ini);
    Pair(kHeader8 + "a,b," + c.quantity + ",1,c," + c.product + ",1\r\n", kSales);
    ASSERT_EQ(Run().size(), 1u);
    // The line holds a single product, so its index is 0 and its code is just the first three
    // letters and "0".
    EXPECT_EQ(Forecast()[6], std::string(c.product) + "," + c.expected + "," + std::string(c.product).substr(0, 3) + "0,0,0,0,0");
}

INSTANTIATE_TEST_SUITE_P(Fry, ConvertFryTest,
                         ::testing::Values(FryCase{nullptr, "Potatoes", "40", "2"},
                                           FryCase{"Multiplier=16\r\n", "Potatoes", "47.9", "2"},
                                           FryCase{"Multiplier=0\r\n", "Potatoes", "40", "40"},
                                           FryCase{"Multiplier=-4\r\n", "Potatoes", "40", "40"},
                                           FryCase{"Name=Fries\r\nMultiplier=8\r\n", "Fries", "40", "5"},
                                           FryCase{"Name=Fries\r\nMultiplier=8\r\n", "Potatoes", "40", "40"},
                                           FryCase{nullptr, "potatoes", "40", "40"},
                                           FryCase{nullptr, "Potatoes", "-40", "-2"},
                                           FryCase{nullptr, "Potatoes", "", ""},
                                           FryCase{nullptr, "Potatoes", "4x", "4x"},
                                           FryCase{nullptr, "Potatoes", "40000", "2500"}));

// No exports are there, so the settings are written even when nothing is converted. The batch
// program does not do this to its own INI, as the batch test below checks.
TEST_F(ConvertTest, FrySettingsAreWrittenBack)
{
    ConvertToPOS converter;
    converter.ConvertFiles();
    pallix::IniFile ini(program_ / "PCPallix.ini");
    EXPECT_EQ(ini.ReadString("FryManagement", "Name"), "Potatoes");
    // The default of -1 tells a key that is missing from one that was written with 16.
    EXPECT_EQ(ini.ReadInt("FryManagement", "Multiplier", -1), 16);
    // The folders are given as Windows paths even though the files lie in the temporary folder
    // that PALLIX_DRIVES names as drive C.
    EXPECT_EQ(converter.PosDirectory(), "C:\\out");
    EXPECT_EQ(converter.XwcDirectory(), "C:\\POSDataForXWC");
}

// Halves go up, so 2.5 gives 3 and not the even 2. Negative values and texts without a leading
// number give 0, "7abc" gives its leading 7, an exponent is read, and a value too large for int
// stops at 2147483647.
TEST(ConvertValues, RoundQuantity)
{
    const std::vector<std::pair<const char*, int>> cases{
        {"12.5", 13}, {"12.49", 12}, {"-3", 0}, {"2.5", 3}, {"100.4", 100}, {"0", 0}, {"", 0},
        {"abc", 0},   {"7abc", 7},   {" 8", 8}, {"+9.5", 10}, {"-0.4", 0},  {"1e3", 1000}, {"nan", 0},
        {"1e300", 2147483647}};
    for (const auto& [text, value] : cases) EXPECT_EQ(ConvertToPOS::RoundQuantity(text), value) << text;
}

// Minutes since midnight: 17:30 is 17 * 60 + 30 = 1050. The -1 in the table stands for no result.
// Seconds and a trailing "AM" are ignored, while hour 24 and minute 75 are refused rather than
// carried over into the next day or hour.
TEST(ConvertValues, ParseTimeMinutes)
{
    const std::vector<std::pair<const char*, int>> cases{
        {"5/12/2016 17:30", 1050}, {"5/12/2016 5:00", 300},    {"5/12/2016 0:30", 30},
        {"5/12/2016 23:59:59", 1439}, {"5/12/2016 05:07 AM", 307}, {"5/12/2016 24:00", -1},
        {"5/12/2016 25:10", -1},   {"5/12/2016", -1},          {"5/12/2016 17", -1},
        {"5/12/2016 x:30", -1},    {"5/12/2016 17:", -1},      {"5/12/2016 17:75", -1},
        {"", -1},                  {"5/12/2016 123:00", -1}};
    for (const auto& [text, minutes] : cases) {
        const auto m = ConvertToPOS::ParseTimeMinutes(text);
        if (minutes < 0) {
            EXPECT_FALSE(m) << text;
        } else {
            // 9999 lies outside the minutes of a day, so a time that was wrongly refused fails the
            // comparison and prints its text, instead of reading an empty optional.
            EXPECT_EQ(m.value_or(9999), minutes) << text;
        }
    }
}

// The hour stays on the 24-hour clock and only the suffix changes at 720 minutes, so 780 gives
// "13:00PM" and midnight "00:00AM".
TEST(ConvertValues, ChangeOverText)
{
    EXPECT_EQ(ConvertToPOS::ChangeOverText(630), "10:30AM");
    EXPECT_EQ(ConvertToPOS::ChangeOverText(0), "00:00AM");
    EXPECT_EQ(ConvertToPOS::ChangeOverText(719), "11:59AM");
    EXPECT_EQ(ConvertToPOS::ChangeOverText(720), "12:00PM");
    EXPECT_EQ(ConvertToPOS::ChangeOverText(780), "13:00PM");
}

TEST(ConvertValues, ProductColumns)
{
    // The name shows the quoting rules together: the comma within quotes becomes a space, the
    // backslash is dropped, and the "x" after the closing quote is left out up to the next comma.
    // Columns after the seventh are ignored.
    auto m = ConvertToPOS::ParseRawUsageLine("a,b,12.7,3.9,\"e,f\",\"Oni,on\\s\"x,2,extra");
    EXPECT_EQ(m.quantity, "12");
    EXPECT_EQ(m.col4, "3");
    EXPECT_EQ(m.col5, "e f");
    EXPECT_EQ(m.name, "Oni ons");
    EXPECT_EQ(m.dayPart, "2");
    // A quote in the middle of a field does not open a quoted part. It is dropped like the
    // backslash, and the comma after it still ends the name.
    m = ConvertToPOS::ParseRawUsageLine("a,b,12,3.9,c,Sh\"a\\ke,1");
    EXPECT_EQ(m.quantity, "12");
    EXPECT_EQ(m.name, "Shake");
    EXPECT_EQ(m.dayPart, "1");
    m = ConvertToPOS::ParseRawUsageLineW(u"a,b,12.7,3.9,c,Shake,1");
    EXPECT_EQ(m.quantity, "12");
    EXPECT_EQ(m.col4, "3.9");  // taken whole from UTF-16 exports
    // Columns that a short line does not have come back empty; the empty name is what lets the
    // converter pass such a line over.
    m = ConvertToPOS::ParseRawUsageLine("a,b");
    EXPECT_EQ(m.name, "");
    EXPECT_EQ(m.dayPart, "");
    const auto s = ConvertToPOS::ParsePeriodSalesLine("x,5/12/2016 17:30,12.5,a,b,c,d,e");
    EXPECT_EQ(s.time, "5/12/2016 17:30");
    EXPECT_EQ(s.value, "12.5");
    EXPECT_EQ(s.col8, "e");
}

// Each line falls into the half hour that holds its time: 4:59 counts for 04:30, the last line of
// a day that starts at 05:00. A later line for the same half hour replaces the earlier one instead
// of adding to it. Lines without a valid time are dropped, and the rest of the day stays 0.
TEST_F(ConvertTest, PeriodSalesBins)
{
    Pair(kHeader8,
         kSalesHead + "x,5/12/2016 17:30,12.49,a,b,c,d,e\r\n"
                      "x,5/12/2016 24:00,55,a,b,c,d,e\r\n"
                      "x,nodate,66,a,b,c,d,e\r\n"
                      "x,5/12/2016 25:30,77,a,b,c,d,e\r\n"
                      "x,5/12/2016 4:59,4,a,b,c,d,e\r\n"
                      "x,5/12/2016 23:30,2.5,a,b,c,d,e\r\n"
                      "x,5/12/2016 23:45,-3,a,b,c,d,e\r\n"
                      "x,5/12/2016 12:00,9,a,b,c,d,e");  // no line end: not taken
    ASSERT_EQ(Run().size(), 1u);
    const auto lines = Forecast();
    ASSERT_EQ(lines.size(), 56u);
    std::map<std::string, std::string> nonZero;
    for (std::size_t i = 8; i < lines.size(); ++i) {
        const auto comma = lines[i].find(',');
        if (lines[i].substr(comma + 1) != "0") nonZero[lines[i].substr(0, comma)] = lines[i].substr(comma + 1);
    }
    const std::map<std::string, std::string> expected{{"05:30 PM to 06:00 PM", "12"}, {"04:30 AM to 05:00 AM", "4"}};
    EXPECT_EQ(nonZero, expected);
    EXPECT_EQ(lines[8], "05:00 AM to 05:30 AM,0");
    EXPECT_EQ(lines[45], "11:30 PM to 12:00 AM,0");  // 3 from 2.5, then replaced by 0 from -3
}

// Interactive mode needs the restaurant line of an 8-bit export to be complete, line end included.
// The first text stops inside that line, the second before it.
TEST_F(ConvertTest, EightBitExportEndingEarlyKeepsExportsAndWritesNothing)
{
    for (const std::string raw : {"V5.3,x\r\n01234", "V5.3,x\r\n"}) {
        Pair(raw, kSales);
        const auto before = Snapshot(Xwc());
        EXPECT_TRUE(Run().empty());
        // The second run shows that the first one did not mark the pair as done and that trying
        // again changes nothing.
        EXPECT_TRUE(Run().empty());
        EXPECT_EQ(Snapshot(Xwc()), before);
        EXPECT_TRUE(Snapshot(Out()).empty());
    }
    // With a line end after the restaurant number both day parts are empty.
    Pair(kHeader8, kSales);
    ASSERT_EQ(Run().size(), 1u);
    const std::vector<std::string> empty{"Day Part 1,", "Day Part 2,"};
    EXPECT_EQ(DayParts(Forecast()), empty);
}

// The UTF-16 reader takes a restaurant number that the end of the file cuts off, where the 8-bit
// reader refuses it. The forecast is the 56 lines without products.
TEST_F(ConvertTest, Utf16ExportEndingAfterRestaurantNumberIsConverted)
{
    Pair(Wide("v5.3,x\n01234"), Wide(kSales));
    ASSERT_EQ(Run().size(), 1u);
    const auto lines = Forecast("\n");
    EXPECT_EQ(lines[2], "Rest No: 01234,");
    const std::vector<std::string> empty{"Day Part 1,", "Day Part 2,"};
    EXPECT_EQ(DayParts(lines), empty);
    EXPECT_EQ(lines.size(), 56u);
}

// The label names the case in test output. The products come without header lines, which the test
// puts in front, and expected runs from the first marker to the last product.
struct SplitCase {
    const char* label;
    const char* products;
    std::vector<std::string> expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.label; }

class ConvertSplitTest : public ConvertTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ConvertSplitTest, DayPartSplit)
{
    Pair(kHeader8 + GetParam().products, kSales);
    ASSERT_EQ(Run().size(), 1u);
    EXPECT_EQ(DayParts(Forecast()), GetParam().expected);
}

// The seventh column steers the split: the first line with "2" opens day part 2. If none has it,
// the last product decides between a repeated and an empty day part 2. A line without a name uses
// up no index, so Fish gets 1 after Onion Rings. A last product without a line end is still taken
// in day part 1, as Fries shows, but not in day part 2, as C shows.
INSTANTIATE_TEST_SUITE_P(
    Splits, ConvertSplitTest,
    ::testing::Values(
        // No split, last column '0': day part 2 repeats day part 1, codes included.
        SplitCase{"no split repeats day part 1", "a,b,1,1,c,Burger,0\r\na,b,2,1,c,Fries,0\r\n",
                  {"Day Part 1,", "Burger,1,Bur0,0,0,0,0", "Fries,2,Fri1,0,0,0,0", "Day Part 2,",
                   "Burger,1,Bur0,0,0,0,0", "Fries,2,Fri1,0,0,0,0"}},
        // Last column '1': day part 2 stays empty.
        SplitCase{"empty day part 2", "a,b,1,1,c,Burger,0\r\na,b,2,1,c,Fries,1",
                  {"Day Part 1,", "Burger,1,Bur0,0,0,0,0", "Fries,2,Fri1,0,0,0,0", "Day Part 2,"}},
        // After the first '2' every line belongs to day part 2; the index runs on.
        SplitCase{"all after the first 2 in day part 2", "a,b,1,1,c,A,1\r\na,b,2,1,c,B,1\r\na,b,3,1,c,C,1\r\na,b,4,1,c,D,2\r\na,b,5,1,c,E,1\r\n",
                  {"Day Part 1,", "A,1,A0,0,0,0,0", "B,2,B1,0,0,0,0", "C,3,C2,0,0,0,0", "Day Part 2,",
                   "D,4,D3,0,0,0,0", "E,5,E4,0,0,0,0"}},
        // Quoted names, decimals dropped, lines without a name pass over.
        SplitCase{"quotes decimals empty names", "a,b,12.7,1,c,\"Onion, Rings\",1\r\na,b,12,1,c,,1\r\na,b,12,1,c,Fish,2\r\n\r\n",
                  {"Day Part 1,", "Onion  Rings,12,Oni0,0,0,0,0", "Day Part 2,", "Fish,12,Fis1,0,0,0,0"}},
        // A last line without a line end is not taken in day part 2.
        SplitCase{"last line without line end", "a,b,1,1,c,A,2\r\na,b,2,1,c,B,1\r\na,b,3,1,c,C,1",
                  {"Day Part 1,", "Day Part 2,", "A,1,A0,0,0,0,0", "B,2,B1,0,0,0,0"}}));

TEST_F(ConvertTest, ChangeOverTimeFromLaborFile)
{
    // The key is the weekday of the export and the value minutes since midnight, so 780 is 13:00.
    // The other value for Wednesday would show up as 10:00AM if the wrong day were read. Without
    // this file the tests see 10:30AM.
    Spit(program_ / "LaborCfg.txt", "[DPChangeTime]\r\nWednesday=600\r\nThursday=780\r\n");
    Pair(kHeader8, kSales);
    ASSERT_EQ(Run().size(), 1u);
    EXPECT_EQ(Forecast()[7], "Change Over time,13:00PM");
}

// The converter does not make its output folder. As nothing was written, the same pair is
// converted as soon as the folder is there.
TEST_F(ConvertTest, MissingOutputFolderWritesNothingAndRetries)
{
    fs::remove_all(Out());
    Pair(kHeader8, kSales);
    EXPECT_TRUE(Run().empty());
    EXPECT_FALSE(fs::exists(Out()));
    fs::create_directories(Out());
    EXPECT_EQ(Run().size(), 1u);
}

TEST_F(ConvertTest, SettingsChooseTheFolders)
{
    // One path ends with a backslash and the other does not; both forms must lead to the folder.
    // The default input folder stays empty, so the one forecast can come only from the configured
    // one.
    Spit(program_ / "PCPallix.ini",
         "[POS File Directory]\r\nPath=C:\\pos\r\n[XWC File Directory]\r\nPath=C:\\exports\\\r\n");
    fs::create_directories(drive_ / "pos");
    Spit(drive_ / "exports" / "RawUsage_1_2016.05.12.csv", kHeader8);
    Spit(drive_ / "exports" / "PeriodSales_1_2016.05.12.csv", kSales);
    const auto written = Run();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], drive_ / "pos" / "KitchenPallix160512Thu.csv");
}

class ConvertBatchTest : public ConvertTest {
protected:
    void SetUp() override
    {
        // The base has to run first: it creates the folders and sets the program to PCPallix,
        // which would undo the name chosen here if the order were turned round.
        ConvertTest::SetUp();
        UseProgram("CmdLinePCPallix");
    }
};

TEST_F(ConvertBatchTest, RestaurantFoldersConvertCopiesAndUtf16Output)
{
    // An 8-bit export of any report version, no fry rule.
    Spit(Xwc() / "RawUsage_1234_2016.05.12.csv", "X9,x\r\n1234,y\r\na,b,40,1,c,Potatoes,1\r\n");
    // Batch mode refuses a PeriodSales that lacks any of the 48 half hours, so the one-line kSales
    // that serves the interactive tests would not do.
    Spit(Xwc() / "PeriodSales_1234_2016.05.12.csv", WholeDaySales());
    // A UTF-16 export.
    Spit(Xwc() / "RawUsage_77_2016.05.13.csv", Wide("v5.4,x\n77,y\na,b,5,1,c,Shake,2\n"));
    Spit(Xwc() / "PeriodSales_77_2016.05.13.csv", Wide(WholeDaySales()));
    // Without '_' after "RawUsage" the batch search still finds it: store 0.
    Spit(Xwc() / "RawUsage2016.05.14.csv", "V5.3,x\r\n5,y\r\na,b,2,1,c,Burger,1\r\n");
    Spit(Xwc() / "PeriodSales2016.05.14.csv", WholeDaySales());

    const auto written = Run(ConvertToPOS::Mode::Batch);
    ASSERT_EQ(written.size(), 3u);

    const fs::path r1 = Out() / "R0001234";
    const std::string eight = Slurp(r1 / "KitchenPallix160512Thu.csv");
    EXPECT_EQ(Slurp(r1 / "convert" / "KitchenPallix160512Thu.csv"), eight);
    const auto lines8 = Split(eight, "\r\n");
    // 56 fixed lines and one product. "X9" is a version that interactive mode would not take, and
    // the 40 Potatoes are not divided.
    ASSERT_EQ(lines8.size(), 57u);
    EXPECT_EQ(lines8[0], "Report: X9,");
    EXPECT_EQ(lines8[6], "Potatoes,40,Pot0,0,0,0,0");

    const fs::path r2 = Out() / "R0000077";
    const std::string wide = Slurp(r2 / "KitchenPallix160513Fri.csv");
    EXPECT_EQ(Slurp(r2 / "convert" / "KitchenPallix160513Fri.csv"), wide);
    ASSERT_TRUE(pallix::HasUtf16LeBom(wide));
    const std::string text = pallix::WideToUtf8(pallix::DecodeUtf16Le(wide));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const auto linesW = Split(text, "\n");
    ASSERT_EQ(linesW.size(), 57u);
    EXPECT_EQ(linesW[0], "Report: v5.4,");
    EXPECT_EQ(linesW[2], "Rest No: 77,");
    const std::vector<std::string> parts{"Day Part 1,", "Day Part 2,", "Shake,5,Sha0,0,0,0,0"};
    EXPECT_EQ(DayParts(linesW), parts);
    EXPECT_EQ(linesW[9], "05:00 AM to 05:30 AM,100");

    // The folder comes from the file name, not from the "5" in the restaurant line of the export.
    EXPECT_TRUE(fs::exists(Out() / "R0000000" / "convert" / "KitchenPallix160514Sat.csv"));
    // The batch program's own INI is only read; PCPallix.ini is not touched.
    EXPECT_FALSE(fs::exists(program_ / "PCPallix.ini"));
    EXPECT_FALSE(pallix::IniFile(program_ / "CmdLinePCPallix.ini").KeyExists("FryManagement", "Name"));

    // Converted pairs are done: the build step may take the copies away.
    fs::remove(r1 / "convert" / "KitchenPallix160512Thu.csv");
    // The forecast in the restaurant folder is still there and marks the pair as done; the missing
    // copy in "convert" alone does not bring it back.
    EXPECT_TRUE(Run(ConvertToPOS::Mode::Batch).empty());
    EXPECT_FALSE(fs::exists(r1 / "convert" / "KitchenPallix160512Thu.csv"));
}

TEST_F(ConvertBatchTest, FoldersFromTheBatchProgramsSettings)
{
    Spit(program_ / "CmdLinePCPallix.ini",
         "[POS File Directory]\r\nPath=C:\\pos\r\n[XWC File Directory]\r\nPath=C:\\exports\r\n");
    // Names another folder, so a run that preferred PC Pallix's settings over the batch program's
    // own would write to the wrong place and fail below.
    Spit(program_ / "PCPallix.ini", "[POS File Directory]\r\nPath=C:\\elsewhere\r\n");
    fs::create_directories(drive_ / "pos");
    Spit(drive_ / "exports" / "RawUsage_12_2016.05.12.csv", kHeader8 + "a,b,2,1,c,Burger,1\r\n");
    Spit(drive_ / "exports" / "PeriodSales_12_2016.05.12.csv", WholeDaySales());
    const auto written = Run(ConvertToPOS::Mode::Batch);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], drive_ / "pos" / "R0000012" / "KitchenPallix160512Thu.csv");
    EXPECT_TRUE(fs::exists(drive_ / "pos" / "R0000012" / "convert" / "KitchenPallix160512Thu.csv"));
}

// The batch builds and sends from PC Pallix's POS folder (PCPallix.ini):
// its own INI naming no POS folder, the forecasts go there too, not to
// "C:\out", where no later step would find them.
TEST_F(ConvertBatchTest, PosFolderOfPCPallixWhenTheBatchSettingsNameNone)
{
    for (const std::string own : {"", "[Central FTP]\r\nHost=127.0.0.1\r\n"}) {
        SCOPED_TRACE(own);
        // Removes the forecast of the first round; otherwise the pair would count as converted in
        // the second round, and that run would write nothing.
        fs::remove_all(drive_ / "pos");
        fs::create_directories(drive_ / "pos");
        // An absent INI and one without a POS folder must lead to the same place. fs::remove on a
        // file that is not there returns false and raises no error.
        if (own.empty()) fs::remove(program_ / "CmdLinePCPallix.ini");
        else Spit(program_ / "CmdLinePCPallix.ini", own);
        Spit(program_ / "PCPallix.ini", "[POS File Directory]\r\nPath=C:\\pos\r\n");
        Spit(Xwc() / "RawUsage_12_2016.05.12.csv", kHeader8 + "a,b,2,1,c,Burger,1\r\n");
        Spit(Xwc() / "PeriodSales_12_2016.05.12.csv", WholeDaySales());
        const auto written = Run(ConvertToPOS::Mode::Batch);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0], drive_ / "pos" / "R0000012" / "KitchenPallix160512Thu.csv");
        EXPECT_TRUE(fs::exists(drive_ / "pos" / "R0000012" / "convert" / "KitchenPallix160512Thu.csv"));
        EXPECT_FALSE(fs::exists(Out() / "R0000012"));
    }
}

TEST_F(ConvertBatchTest, RestaurantFolderIsMadeAlsoBeforeThePartnerArrives)
{
    Spit(Xwc() / "RawUsage_55_2016.05.12.csv", kHeader8 + "a,b,1,1,c,Burger,1\r\n");
    {
        // Told, and tried again by the next run.
        ConvertToPOS converter(ConvertToPOS::Mode::Batch);
        converter.ConvertFiles();
        EXPECT_TRUE(converter.WrittenFiles().empty());
        // Batch mode lists the pair with a reason that names the expected partner, so that a later
        // start can pick it up once that file has come.
        ASSERT_EQ(converter.NotWrittenPairs().size(), 1u);
        EXPECT_EQ(converter.NotWrittenPairs()[0].reason, "its partner PeriodSales_55_2016.05.12.csv is missing");
    }
    const fs::path folder = Out() / "R0000055";
    EXPECT_TRUE(fs::is_directory(folder / "convert"));
    EXPECT_EQ(Snapshot(folder).size(), 1u);  // only "convert"
    EXPECT_TRUE(Snapshot(folder / "convert").empty());
    Spit(Xwc() / "PeriodSales_55_2016.05.12.csv", WholeDaySales());
    EXPECT_EQ(Run(ConvertToPOS::Mode::Batch).size(), 1u);
    EXPECT_TRUE(fs::exists(folder / "convert" / "KitchenPallix160512Thu.csv"));
}

// An export read while it is still being written (cut inside its last
// line) waits: once it is whole, it is converted with every product.
TEST_F(ConvertBatchTest, AnExportCutInsideItsLastLineWaitsForTheWholeExport)
{
    const std::string whole = kHeader8 + "a,b,1,1,c,Burger,1\r\na,b,7,1,c,Nuggets,2\r\n";
    // Five bytes less takes away "s,2" and the line end, leaving a line that ends in "Nugget".
    // Read as it stands, it would give a product with a wrong name and no day part.
    Spit(Xwc() / "RawUsage_56_2016.05.12.csv", whole.substr(0, whole.size() - 5));
    Spit(Xwc() / "PeriodSales_56_2016.05.12.csv", WholeDaySales());
    EXPECT_TRUE(Run(ConvertToPOS::Mode::Batch).empty());
    Spit(Xwc() / "RawUsage_56_2016.05.12.csv", whole);
    ASSERT_EQ(Run(ConvertToPOS::Mode::Batch).size(), 1u);
    const std::string forecast = Slurp(Out() / "R0000056" / "KitchenPallix160512Thu.csv");
    EXPECT_NE(forecast.find("Nuggets,7,"), std::string::npos) << forecast;
}

// Batch mode makes the restaurant folders and their "convert" folders, but not the POS folder
// above them.
TEST_F(ConvertBatchTest, MissingPosFolderIsNotCreated)
{
    fs::remove_all(Out());
    Pair(kHeader8, kSales);
    EXPECT_TRUE(Run(ConvertToPOS::Mode::Batch).empty());
    EXPECT_FALSE(fs::exists(Out()));
}

}  // namespace

namespace {

// An 8-bit raw-usage export of store 4217 as the back office writes it.
const std::string kRawUsage4217 = "V5.4,Raw Usage Report,XWC POS\r\n04217,XWC Restaurant 04217\r\n"
                                  "101,BRK,117.00,174.33,EA,Sausage Biscuit,1\r\n"
                                  "102,BRK,97.00,319.13,EA,Bacon Egg Cheese Biscuit,1\r\n"
                                  "201,LUN,80.00,95.10,EA,Burger,2\r\n";

// The first `bytes` bytes of a text.
std::string Cut(const std::string& text, std::size_t bytes) { return text.substr(0, bytes); }

// Bytes that are no text at all (the same every time).
std::string RandomBytes(std::size_t n)
{
    std::string bytes;
    // A fixed start value and unsigned arithmetic, which wraps by definition, give the same bytes
    // on every run and platform. The byte is taken from bit 16 upward because the lowest bits of
    // such a generator repeat after a few steps.
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(x >> 16));
    }
    return bytes;
}

// One damaged pair with the reason each mode gives. A reason that begins with "it" speaks of the
// RawUsage export, while one about the partner names the PeriodSales file.
struct BrokenCase {
    const char* what;
    std::string raw, sales;
    const char* batchReason;        // batch mode refuses every one of them
    const char* interactiveReason;  // nullptr: PC Pallix converts it as ever
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.what; }

// Where the 16th half-hour line of a whole day begins: cut inside it.
std::size_t SixteenthLine(const std::string& sales)
{
    std::size_t pos = 0;
    // Steps over the 2 header lines and 15 half hours. The 10 bytes added afterwards land inside
    // the date of the 16th line, "x,5/12/201", so 15 whole half hours and a fragment remain.
    for (int line = 0; line < 2 + 15; ++line) pos = sales.find('\n', pos) + 1;
    return pos + 10;
}

std::vector<BrokenCase> BrokenCases()
{
    const std::string day = WholeDaySales();
    const std::string cut = Cut(day, SixteenthLine(day));
    // "101," first occurs at the start of the first product line, so this drops exactly the two
    // header lines. noRestaurant then puts only the version line back.
    const std::string headless = kRawUsage4217.substr(kRawUsage4217.find("101,"));
    const std::string noRestaurant = "V5.4,Raw Usage Report,XWC POS\r\n" + headless;
    return {
        {"random bytes as RawUsage", RandomBytes(3000), day, "it is not a text export", "it is not a text export"},
        {"random bytes as PeriodSales", kRawUsage4217, RandomBytes(3000),
         "PeriodSales_04217_2016.05.14.csv is not a text export",
         "PeriodSales_04217_2016.05.14.csv is not a text export"},
        {"PeriodSales cut after 15 half hours", kRawUsage4217, cut,
         "PeriodSales_04217_2016.05.14.csv holds only 15 of the 48 half hours", nullptr},
        {"PeriodSales of header lines only", kRawUsage4217, kSalesHead,
         "PeriodSales_04217_2016.05.14.csv holds only 0 of the 48 half hours", nullptr},
        {"RawUsage without its two header lines", headless, day,
         "its header lines are missing (a product line stands in their place)",
         "its header lines are missing (a product line stands in their place)"},
        {"RawUsage without its restaurant line", noRestaurant, day,
         "its header lines are missing (a product line stands in their place)",
         "its header lines are missing (a product line stands in their place)"},
        {"RawUsage without a product line", "V5.4,Raw Usage Report\r\n04217,Store\r\n", day,
         "it holds no product line", nullptr},
        {"UTF-16 pair with a cut PeriodSales", Wide("v5.4,Raw Usage\n04217,Store\na,b,3,1,c,Burger,1\n"),
         Wide(cut), "PeriodSales_04217_2016.05.14.csv holds only 15 of the 48 half hours", nullptr},
        {"UTF-16 RawUsage of random code units", "\xFF\xFE" + RandomBytes(1500), Wide(day),
         "it is not a text export", "it is not a text export"},
        {"RawUsage cut inside its last line", Cut(kRawUsage4217, kRawUsage4217.size() - 4), day,
         "its last line has no line end (it may still be being written)", nullptr},
        {"UTF-16 RawUsage cut inside its last line", Wide("v5.4,Raw Usage\n04217,Store\na,b,3,1,c,Burger,1\na,b,4"),
         Wide(day), "its last line has no line end (it may still be being written)", nullptr},
    };
}

class ConvertBrokenTest : public ConvertTest, public ::testing::WithParamInterface<BrokenCase> {};

}  // namespace

// A pair that is no export is not converted, is listed with the reason, and
// its exports stay; a good pair beside it is converted. Batch mode refuses
// an export without products or cut short; PC Pallix converts those as
// ever (the missing half hours 0) and refuses the rest.
TEST_P(ConvertBrokenTest, PairsThatAreNoExportsAreListedAndKept)
{
    const BrokenCase& c = GetParam();
    Spit(Xwc() / "RawUsage_04217_2016.05.13.csv", kRawUsage4217);
    Spit(Xwc() / "PeriodSales_04217_2016.05.13.csv", WholeDaySales());
    Spit(Xwc() / "RawUsage_04217_2016.05.14.csv", c.raw);
    Spit(Xwc() / "PeriodSales_04217_2016.05.14.csv", c.sales);
    // Taken with both pairs in place and compared after each mode, so neither converting nor
    // refusing may touch the exports.
    const auto exports = Snapshot(Xwc());

    UseProgram("CmdLinePCPallix");
    {
        ConvertToPOS batch(ConvertToPOS::Mode::Batch);
        batch.ConvertFiles();
        const fs::path folder = Out() / "R0004217";
        // The good pair comes first by date and the broken one after it; one forecast and one
        // listed pair show that each is judged by itself.
        EXPECT_EQ(batch.WrittenFiles(), std::vector<fs::path>{folder / "KitchenPallix160513Fri.csv"});
        ASSERT_EQ(batch.NotWrittenPairs().size(), 1u);
        EXPECT_EQ(batch.NotWrittenPairs()[0].exportName, "RawUsage_04217_2016.05.14.csv");
        EXPECT_EQ(batch.NotWrittenPairs()[0].folderName, "R0004217");
        EXPECT_EQ(batch.NotWrittenPairs()[0].reason, c.batchReason);
        EXPECT_FALSE(fs::exists(folder / "KitchenPallix160514Sat.csv"));
        EXPECT_FALSE(fs::exists(folder / "convert" / "KitchenPallix160514Sat.csv"));
        EXPECT_EQ(Snapshot(Xwc()), exports);
    }

    // PC Pallix tells the manager at its start, in a box.
    UseProgram("PCPallix");
    // Stands in for the message boxes from here on. A box that was not announced fails the test,
    // which is how the cases without an interactive reason show that no box appears.
    pallix::ScriptedModal boxes;
    boxes.onUnexpected = [](const pallix::ModalRequest& r, const std::string& why) {
        ADD_FAILURE() << why << ": " << pallix::WideToUtf8(r.text);
    };
    if (c.interactiveReason)
        boxes.Expect(pallix::ModalKind::MessageBox,
                     u"These POS exports were not converted:\nRawUsage_04217_2016.05.14.csv: " +
                         pallix::Utf8ToWide(c.interactiveReason) + u"\n\nThey are kept in C:\\POSDataForXWC",
                     pallix::IDOK);
    // Interactive mode writes to the output folder itself, so the batch forecast in R0004217 does
    // not count as converted here and the good pair is done again.
    ConvertToPOS interactive;
    interactive.ConvertFiles();
    // Catches the opposite of an unexpected box: one that was announced but not shown.
    EXPECT_EQ(boxes.Pending(), 0u);
    for (const auto& box : boxes.Asked()) EXPECT_EQ(box.caption, u"POS Data For XWC");
    EXPECT_EQ(Snapshot(Xwc()), exports);
    if (!c.interactiveReason) {
        // Both pairs are converted, the damaged one included, and with nothing refused the list
        // stays empty.
        EXPECT_EQ(interactive.WrittenFiles().size(), 2u);
        EXPECT_TRUE(interactive.NotWrittenPairs().empty());
        return;
    }
    EXPECT_EQ(interactive.WrittenFiles(), std::vector<fs::path>{Out() / "KitchenPallix160513Fri.csv"});
    ASSERT_EQ(interactive.NotWrittenPairs().size(), 1u);
    EXPECT_EQ(interactive.NotWrittenPairs()[0].exportName, "RawUsage_04217_2016.05.14.csv");
    // Interactive mode has no restaurant folders, so the entry has none to name, unlike the
    // R0004217 of the batch run above.
    EXPECT_EQ(interactive.NotWrittenPairs()[0].folderName, "");
    EXPECT_EQ(interactive.NotWrittenPairs()[0].reason, c.interactiveReason);
    EXPECT_FALSE(fs::exists(Out() / "KitchenPallix160514Sat.csv"));
}

INSTANTIATE_TEST_SUITE_P(Broken, ConvertBrokenTest, ::testing::ValuesIn(BrokenCases()));

// Exports a real back office writes are all still read in batch mode: any
// version text, blank lines, quoted names, the last half hour without a line
// end, a product line without a day part split.
TEST_F(ConvertBatchTest, EveryRealExportLayoutIsStillConverted)
{
    std::string lastWithoutLineEnd = WholeDaySales();
    // Takes off the CR LF of the last half hour. In RawUsage a missing line end makes batch mode
    // wait, but here all 48 half hours can be read, so the pair goes through.
    lastWithoutLineEnd.resize(lastWithoutLineEnd.size() - 2);
    Spit(Xwc() / "RawUsage_1_2016.05.12.csv", "Report 6.1,x\r\n0001,y\r\n\r\na,b,3.5,1,c,\"Oni,on\",0\r\n");
    Spit(Xwc() / "PeriodSales_1_2016.05.12.csv", lastWithoutLineEnd);
    // LF line ends, a version without a comma after it, and a final 0x1A, the end-of-file
    // character of DOS text files. That character follows the last line end, yet it does not make
    // the export count as cut short.
    Spit(Xwc() / "RawUsage_2_2016.05.12.csv", "V5.4\n2\na,b,3,1,c,Shake,1\na,b,4,1,c,Fries,2\n\x1A");
    Spit(Xwc() / "PeriodSales_2_2016.05.12.csv", WholeDaySales() + "\r\n");
    ConvertToPOS converter(ConvertToPOS::Mode::Batch);
    converter.ConvertFiles();
    EXPECT_EQ(converter.WrittenFiles().size(), 2u);
    // The streamed text is evaluated only when the check fails, and then the list has a first
    // entry to read.
    EXPECT_TRUE(converter.NotWrittenPairs().empty()) << converter.NotWrittenPairs()[0].reason;
}

namespace {

// Six hundred pairs of thirty restaurants, read and built many at a time:
// every seventh without a product line, and one day of restaurant 4217
// exported twice under two spellings of its number, the two far apart in
// the list. They are taken and listed in their order, the second spelling
// as converted already.
TEST_F(ConvertTest, ManyPairsAreTakenInTheirOrderWhateverIsReadAtOnce)
{
    const std::string noProduct = "V5.4,Raw Usage Report\r\n04217,Store\r\n";
    std::vector<std::string> names;
    for (int store = 1; store <= 30; ++store)
        for (int day = 1; day <= 20; ++day) {
            char name[64];
            // Five digits with leading zeros keep the names in the order in which they are
            // generated. The last restaurant gets 4217, so its "04217" names meet the unpadded
            // spelling written further down.
            std::snprintf(name, sizeof name, "_%05d_2016.03.%02d.csv", store == 30 ? 4217 : store, day);
            names.push_back(name);
        }
    std::vector<std::string> refused;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Indexes 3, 10, 17 and so on up to 598: 86 of the 600 pairs are refused, spread over all
        // restaurants, and 514 are converted.
        const bool refuse = i % 7 == 3;
        Spit(Xwc() / ("RawUsage" + names[i]), refuse ? noProduct : kRawUsage4217);
        Spit(Xwc() / ("PeriodSales" + names[i]), WholeDaySales());
        if (refuse) refused.push_back("RawUsage" + names[i]);
    }
    // The same restaurant and day as names[583]. Since 583 % 7 is 2, that pair is converted, both
    // spellings lead to the same file in R0004217, and this one is neither written nor listed.
    Spit(Xwc() / "RawUsage_4217_2016.03.04.csv", kRawUsage4217);
    Spit(Xwc() / "PeriodSales_4217_2016.03.04.csv", WholeDaySales());

    UseProgram("CmdLinePCPallix");
    ConvertToPOS batch(ConvertToPOS::Mode::Batch);
    batch.ConvertFiles();
    std::vector<fs::path> written;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (i % 7 != 3) {
            const std::string exportName = "RawUsage" + names[i];
            written.push_back(Out() / ConvertToPOS::RestaurantFolderName(exportName) /
                              ConvertToPOS::ForecastNameFor(exportName)->forecastName);
        }
    // Compares the order as well as the contents: the list has to follow the exports' names, not
    // the order in which the reads happen to finish.
    EXPECT_EQ(batch.WrittenFiles(), written);
    std::vector<std::string> listed;
    for (const auto& pair : batch.NotWrittenPairs()) {
        listed.push_back(pair.exportName);
        EXPECT_EQ(pair.reason, "it holds no product line") << pair.exportName;
    }
    EXPECT_EQ(listed, refused);
    // The exports are alike: so are their forecasts, each whole.
    const std::string forecast = Slurp(written.back());
    // An unreadable file reads as an empty text, so without this check a run that left no files
    // behind would pass the comparison below.
    EXPECT_FALSE(forecast.empty());
    for (const fs::path& file : written) EXPECT_EQ(Slurp(file), forecast) << file;
}

// More forecasts than one sync takes (4096 files, each forecast with its
// "convert" copy): when a commit in between cannot be made safe (its
// contents' sync or its renames' sync fails), the forecasts it held are not
// written, none of them stays on disk, and their pairs are listed; the rest
// are converted.
TEST_F(ConvertBatchTest, ForecastsOfACommitThatFailsAreNotWritten)
{
    constexpr int kPairs = 2049;  // 4098 files: one commit at 4096, one at the end
    for (int i = 0; i < kPairs; ++i) {
        char name[64];
        // Gives each pair its own store and day: 300 days to a store, 28 to a month, so every date
        // exists. For i = 2048 this is store 7, month 248 / 28 + 1 = 9, day 2048 % 28 + 1 = 5.
        std::snprintf(name, sizeof name, "_%d_2016.%02d.%02d.csv", 1 + i / 300, 1 + (i % 300) / 28, 1 + i % 28);
        Spit(Xwc() / (std::string("RawUsage") + name), kRawUsage4217);
        Spit(Xwc() / (std::string("PeriodSales") + name), WholeDaySales());
    }
    // The first sync covers the contents and the second the renames. Both belong to the commit at
    // 4096 files, which holds the first 2048 pairs, so either failure has to end in the same
    // result.
    for (const int failing : {1, 2}) {
        // Without an empty output folder the forecast left by the first round would count as
        // converted in the second, and the counts would not match.
        fs::remove_all(Out());
        fs::create_directories(Out());
        pallix::test::FailSyncAt(failing);
        ConvertToPOS batch(ConvertToPOS::Mode::Batch);
        batch.ConvertFiles();
        // Puts the real sync call back before the checks, so that a failed check cannot leave the
        // failing one in place for later tests.
        pallix::FileSystemSync::SetSyncCall(nullptr);
        std::size_t onDisk = 0;
        // Goes into the subfolders too, because the copies in "convert" have to be gone as well.
        // Any forecast of the failed commit left on disk would raise the count above 2.
        for (const auto& e : fs::recursive_directory_iterator(Out()))
            if (e.is_regular_file() && e.path().extension() == ".csv") ++onDisk;
        EXPECT_EQ(batch.WrittenFiles().size(), 1u) << failing;
        // 2048 pairs shared the failed commit. Only the last pair, alone in the commit at the end,
        // was written.
        EXPECT_EQ(batch.NotWrittenPairs().size(), static_cast<std::size_t>(kPairs - 1)) << failing;
        for (const auto& pair : batch.NotWrittenPairs())
            EXPECT_EQ(pair.reason, "the forecast cannot be put in place") << failing;
        EXPECT_EQ(onDisk, 2u) << failing << ": the forecast written and its copy";
        for (const fs::path& file : batch.WrittenFiles()) EXPECT_TRUE(fs::exists(file)) << file;
    }
}

}  // namespace
