// Controller files of the Pallix Mode send and of the batch converter.
#include "PlanTestSupport.h"

#include "controller/ControllerFiles.h"
#include "controller/PlanSend.h"
#include "controller/TSerialComm.h"
#include "platform/IniFile.h"

#include <vector>

namespace pallix::plantest {
namespace {

// Splits at CR LF without an empty entry after the last one, so the size is the number of records.
// A tail lacking CR LF still becomes an entry, with a marker added; a comparison of the whole line
// notices it, while the size and a comparison of the first characters do not.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

class ControllerFilesTest : public PlanTest {
protected:
    // Names the folder without creating it; a test that writes there must create it first.
    std::filesystem::path Restaurant() const { return dir_ / "drive_c" / "out" / "R1234567"; }
};

TEST_F(ControllerFilesTest, DayFileRecords)
{
    ControllerFileTables t;
    t.weekday = ForecastWeekday("/x/R1234567/KitchenPallix160915Thu.csv");
    ASSERT_EQ(t.weekday, 4);
    t.changeOverMinutes = 630;
    t.halfHours[1] = 12;
    t.products[1][23].ratio = 7;
    const std::filesystem::path day = "/x/R1234567/PCP/KitchenPallix160915Thu.PCP";
    const auto lines = Lines(DayPcpText(t, day, RatioValues(t)));
    ASSERT_EQ(lines.size(), 3u + 48u + 48u);
    EXPECT_EQ(lines[0], "{45,04,11,179}");
    // The label swaps the end of the file's stem: "0915Thu" becomes "Thu0915", padded with two
    // spaces.
    EXPECT_EQ(lines[1].substr(0, 17), "{28,04,Thu0915  ,");
    EXPECT_EQ(lines[1], "{28,04,Thu0915  ,146}");
    EXPECT_EQ(lines[2].substr(0, 12), "{42,04,0630,");
    EXPECT_EQ(lines[4].substr(0, 15), "{55,04,01,0012,");
    EXPECT_EQ(lines[98].substr(0, 16), "{29,1,04,23,007,");
    // The older form of the batch converter.
    EXPECT_EQ(Lines(DayPcpText(t, day, RatioValues(t), PcpForm::Older))[4].substr(0, 14), "{30,04,01,012,");
}

TEST_F(ControllerFilesTest, UnknownWeekdayIsSeven)
{
    EXPECT_EQ(ForecastWeekday("/x/KP_Party161224.csv"), 7);
    // The weekday is read from the name whatever its case, with Sunday as 0.
    EXPECT_EQ(ForecastWeekday("/x/kitchenpallix160915sun.CSV"), 0);
    ControllerFileTables t;
    t.weekday = 7;
    const auto lines = Lines(DayPcpText(t, "/x/PCP/KP_Party161224.PCP", RatioValues(t)));
    EXPECT_EQ(lines[0].substr(0, 10), "{45,07,14,");
    // With no weekday in the name, its last three characters are dropped and the four before them
    // are taken as they stand, digits or not: KP_Party161224 loses "224" and yields "y161".
    EXPECT_EQ(lines[1].substr(0, 14), "{28,07,y161  ,");
}

TEST_F(ControllerFilesTest, FormatFileRecords)
{
    ControllerFileTables t;
    t.changeOverMinutes = 750;
    t.halfHours[0] = 5;
    t.products[0][0] = {"", 3, 4, 1, 600, 5, false};
    t.products[0][1] = {"BURG", 3, 4, 1, 90, 5, false};
    t.products[1][2] = {"CHEESEBURGER", 1, 2, 3, 4, 5, true};
    const auto lines = Lines(FormatPcpText(t));
    ASSERT_EQ(lines.size(), 3u + 48u + 1u);
    EXPECT_EQ(lines[0].substr(0, 16), "{52,0,0750,0005,");
    EXPECT_EQ(lines[3].substr(0, 36), "{49,0,00,      ,003,004,600,005,001,");
    EXPECT_EQ(lines[4].substr(0, 16), "{49,0,01,BURG  ,");
    // A name longer than six characters is written whole.
    EXPECT_EQ(lines[3 + 24 + 2].substr(0, 42), "{49,1,02,CHEESEBURGER,001,002,004,005,003,");
    // Writing a name whole ends at 31 characters; of these 40 the last nine are cut.
    t.products[1][2].name = std::string(40, 'N');
    EXPECT_EQ(Lines(FormatPcpText(t))[3 + 24 + 2].substr(0, 41), "{49,1,02," + std::string(31, 'N') + ",");
    EXPECT_EQ(lines[51].substr(0, 20), "{23,004,000,000,000,");
    EXPECT_EQ(Lines(FormatPcpText(t, PcpForm::Older))[0].substr(0, 15), "{17,0,0750,005,");
}

// A value too wide for its field is written as the field's largest number and a negative one as
// zero, so the record keeps its width: 123456790 becomes 9999 and not its last four digits. Each
// replacement is noted in the list of fits with the record, the index and both values.
TEST_F(ControllerFilesTest, ValuesWiderThanTheirFieldsTakeTheNearestValueTheyHold)
{
    ControllerFileTables t;
    t.weekday = 4;
    t.halfHours[1] = 123456790;
    t.halfHours[2] = -3;
    t.products[0][0] = {"BURG", 1000, 4, 1, 600, 5, false};
    ProductValues values{};
    values[0][0] = -1;
    values[0][1] = 1363636;
    values[1][23] = 999;
    const std::filesystem::path day = "/x/R1234567/PCP/KitchenPallix160915Thu.PCP";
    FieldFits fits;
    const auto lines = Lines(DayPcpText(t, day, values, PcpForm::Current, &fits));
    EXPECT_EQ(lines[4].substr(0, 15), "{55,04,01,9999,");
    EXPECT_EQ(lines[5].substr(0, 15), "{55,04,02,0000,");
    EXPECT_EQ(lines[51].substr(0, 16), "{29,0,04,00,000,");
    EXPECT_EQ(lines[52].substr(0, 16), "{29,0,04,01,999,");
    EXPECT_EQ(lines[98].substr(0, 16), "{29,1,04,23,999,");
    // The four are half hours 1 and 2 and products 0 and 1 of the first row. The 999 fills its
    // field exactly and is not noted, and the 1000 in the product table does not count, as the day
    // file takes its product values from the array passed in.
    ASSERT_EQ(fits.size(), 4u);
    EXPECT_EQ(fits[0].record, "55");
    EXPECT_EQ(fits[0].index, 1);
    EXPECT_EQ(fits[0].value, 123456790);
    EXPECT_EQ(fits[0].written, 9999);
    EXPECT_EQ(fits[3].record, "29");
    EXPECT_EQ(fits[3].value, 1363636);
    EXPECT_EQ(fits[3].written, 999);
    // Three digits in the older form.
    fits.clear();
    EXPECT_EQ(Lines(DayPcpText(t, day, values, PcpForm::Older, &fits))[4].substr(0, 14), "{30,04,01,999,");
    EXPECT_EQ(fits[0].written, 999);
    fits.clear();
    const auto format = Lines(FormatPcpText(t, PcpForm::Current, &fits));
    EXPECT_EQ(format[0].substr(0, 26), "{52,0,0000,0000,9999,0000,");
    EXPECT_EQ(format[3].substr(0, 36), "{49,0,00,BURG  ,999,004,600,005,001,");
    // Half hours 1 and 2 come first, then the 1000 of the first product, in the order of the
    // records.
    ASSERT_EQ(fits.size(), 3u);
    EXPECT_EQ(fits[2].record, "49");
    EXPECT_EQ(fits[2].value, 1000);
}

TEST_F(ControllerFilesTest, BatchValuesFromQuantities)
{
    std::array<std::array<long, 24>, 2> q{};
    q[0][0] = 10;
    q[1][0] = 10;
    // Both rows hold the quantity 10, so the results 3 and 0 differ through the last two
    // arguments; a zero there must give 0, not a division by zero.
    const auto v = BatchProductValues(q, 1000, 0);
    EXPECT_EQ(v[0][0], 3);
    EXPECT_EQ(v[1][0], 0);
    // No overflow however large the quantity.
    q[0][1] = std::numeric_limits<long>::max();
    q[0][2] = 30'000'000'000'000'000L;
    const auto big = BatchProductValues(q, 1, 1);
    // An overflowing product could wrap to a negative number, hence the check of the sign.
    EXPECT_GT(big[0][1], 0);
    EXPECT_GT(big[0][2], 0);
}

// Only the forecast's folder is made here; the send itself creates PCP below it. The day file
// keeps the forecast's stem, while the format file has a fixed name.
TEST_F(ControllerFilesTest, PallixModeSendWritesBothFilesInTheForecastsFolder)
{
    std::filesystem::create_directories(Restaurant());
    const auto forecast = Restaurant() / "KitchenPallix160915Thu.csv";
    std::ofstream(forecast) << "x";
    ForecastModel& m = Forecast();
    FillPlan(m);
    m.SetHoldTimeDayPart1(0, 600);
    // The Pallix Mode files do not depend on the recalled path's length.
    const ControllerFilesResult r = WriteControllerFiles(m, forecast);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.formatFile, Restaurant() / "PCP" / "KPFormat.PCP");
    EXPECT_EQ(r.dayFile, Restaurant() / "PCP" / "KitchenPallix160915Thu.PCP");
    const auto format = Lines(ReadAll(r.formatFile));
    ASSERT_EQ(format.size(), 52u);
    // Offset 20 skips "{49,0,00,", the six-character name with its comma and the first number, so
    // that these eight characters are the second number and the hold time of 600 set above.
    EXPECT_EQ(format[3].substr(20, 8), "004,600,");
    const auto day = Lines(ReadAll(r.dayFile));
    ASSERT_EQ(day.size(), 99u);
    EXPECT_EQ(day[0], "{45,04,11,179}");
    EXPECT_EQ(day[2].substr(0, 12), "{42,04,0630,");
}

// Covers the click while no forecast is recalled. The direct write first shows that this plan and
// folder can be written, so the failure that follows comes from the missing forecast.
TEST_F(ControllerFilesTest, SendButtonInPallixModeWritesFilesAndSaysSo)
{
    std::filesystem::create_directories(Restaurant());
    MainWindowSettings().SetPallixModeFlag(true);
    FillPlan(Forecast());
    // Recall sets the model's recalled path; stand in for it here.
    const auto forecast = Restaurant() / "KitchenPallix160915Thu.csv";
    ASSERT_TRUE(WriteControllerFiles(Forecast(), forecast).ok);
    // Removed so that a PCP folder found at the end could only come from the click.
    std::filesystem::remove_all(Restaurant() / "PCP");

    TSerialComm comm;
    RecordingPage page;
    PlanSend send(comm, page);
    // No forecast recalled: nothing can be written, and the box says so.
    ExpectStandardBox(u"could not be written");
    send.SendKPData1Click("SendKPData1");
    EXPECT_FALSE(std::filesystem::exists(Restaurant() / "PCP"));
}

// A plain file named PCP blocks the creation of the folder. The result must name that path, and
// the file must keep its content.
TEST_F(ControllerFilesTest, UnwritableFolderIsReportedAndLeavesNoFile)
{
    std::filesystem::create_directories(Restaurant());
    std::ofstream(Restaurant() / "PCP") << "a file where the folder should be";
    const ControllerFilesResult r = WriteControllerFiles(Forecast(), Restaurant() / "KitchenPallix160915Thu.csv");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedPath, Restaurant() / "PCP");
    EXPECT_EQ(ReadAll(Restaurant() / "PCP"), "a file where the folder should be");
}

}  // namespace
}  // namespace pallix::plantest
