// The records of a plan send, byte for byte.
#include "PlanTestSupport.h"

#include "wire/ControllerCommands.h"
#include "wire/ControllerFrame.h"
#include "controller/PlanRecords.h"

namespace pallix::plantest {
namespace {

// The expected dates and weekdays rest on PlanTest's fixed clock, and the model tests on its fresh
// forecast model.
class PlanRecords : public PlanTest {};

TEST_F(PlanRecords, BeginLabelAndEndFrames)
{
    // The last field is a checksum: the bytes of "45,04,11," add up to 435, and 435 - 256 = 179.
    EXPECT_EQ(BuildFrame(BeginRecord(45, 4, 11), Framing::Braces), "{45,04,11,179}");
    const ForecastLabel label = ForecastLabelOf("C:\\out\\KitchenPallix160915Thu.csv", LocalNow());
    EXPECT_EQ(label.weekday, 4);
    EXPECT_EQ(label.label, "Thu0915");
    // The label is padded to nine characters, so Thu0915 gets two spaces.
    EXPECT_EQ(ForecastLabelRecord(label), "56,04,Thu0915  ,");
    EXPECT_EQ(EndRecord(4), "46,04,");
    // Minute 41 comes first; day 15, the two-digit year 16 and weekday 4 follow, each as three
    // digits. Hour and month are both 9 at this clock.
    EXPECT_EQ(ClockRecord(LocalNow()), "31,041,009,015,009,016,004,");
}

TEST_F(PlanRecords, LabelFallsBackToToday)
{
    clock_.Set(LocalAt(2016, 3, 1, 8, 0));  // a Tuesday
    const ForecastLabel label = ForecastLabelOf("C:\\out\\None", LocalNow());
    EXPECT_EQ(label.weekday, 2);
    EXPECT_EQ(label.label, "Tue0301");
    // The name holds date digits but no valid day name after them, so the clock's Tuesday is used,
    // not 24 December.
    EXPECT_EQ(ForecastLabelOf("C:\\out\\Special Days\\KP_Party161224Xyz.csv", LocalNow()).weekday, 2);
}

TEST_F(PlanRecords, ForecastNameAfterThePosFolder)
{
    EXPECT_EQ(ForecastNameOf("C:\\out\\KitchenPallix160915Thu.csv", "C:\\out"), "KitchenPallix160915Thu");
    // A path outside the folder comes back whole, extension included; the folder itself gives an
    // empty name.
    EXPECT_EQ(ForecastNameOf("D:\\x\\K.csv", "C:\\out"), "D:\\x\\K.csv");
    EXPECT_EQ(ForecastNameOf("C:\\out", "C:\\out"), "");
}

TEST_F(PlanRecords, TimeEncodingBothWays)
{
    // Up to 240 minutes go as they are, then each full half hour adds one: 269 stays 240, 270
    // gives 241, 660 gives 254. Anything longer becomes 255.
    const struct { int minutes, encoded; } cases[] = {
        {0, 0}, {240, 240}, {241, 240}, {269, 240}, {270, 241}, {600, 252}, {660, 254}, {661, 255}, {2000, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(EncodeHoldTime(c.minutes), c.encoded) << c.minutes;
    EXPECT_EQ(EncodeCookTime(660), 254);
    // The way back is 240 + 30 for each step, so 254 gives 660. Minutes lost in rounding do not
    // return: 269 is sent as 240 and read as 240.
    const struct { int encoded, minutes; } back[] = {{240, 240}, {241, 270}, {254, 660}, {255, 690}, {300, 255}};
    for (const auto& c : back)
        EXPECT_EQ(DecodeHoldTime(c.encoded), c.minutes) << c.encoded;
}

TEST_F(PlanRecords, ChangeOverTexts)
{
    // The suffix may be lower case, lack its space or be absent. An unreadable hour counts as 0,
    // so "xx:30" gives 30.
    const struct { const char16_t* text; int minutes; } cases[] = {
        {u"12:30 PM", 750}, {u"12:15 AM", 15}, {u"10:30", 630}, {u"10:30 AM", 630},
        {u"02:00 pm", 840}, {u"02:00pm", 840}, {u"xx:30", 30}, {u"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ChangeOverMinutesOf(c.text), c.minutes) << std::string(c.text, c.text + 8);
    EXPECT_EQ(MinutesToTimeText(750), u"12:30 PM");
    EXPECT_EQ(MinutesToTimeText(30), u"12:30 AM");
    EXPECT_EQ(MinutesToTimeText(810), u"01:30 PM");
    EXPECT_EQ(MinutesToTimeText(630), u"10:30 AM");
}

TEST_F(PlanRecords, HalfHourValuesByCurrencyAndVersion)
{
    EXPECT_EQ(HalfHourValueField(1234, 400, 4), "123,");
    EXPECT_EQ(HalfHourValueField(1234, 500, 14), "12340,");
    // Version 400 pads to three digits and version 500 to four. The width is a minimum, as the
    // five digits of 12340 show.
    EXPECT_EQ(HalfHourValueField(12, 400, 0), "012,");
    EXPECT_EQ(HalfHourValueField(12, 500, 0), "0012,");

    // Each slot holds its own number, so a record shows which slots it took.
    ForecastModel& m = Forecast();
    for (int16_t s = 0; s < 48; ++s)
        m.SetHalfHourSales(s, s);
    const auto records = HalfHourRecords(m, 320, 0, 630);
    ASSERT_EQ(records.size(), 3u);
    // Each record carries 16 of the 48 slots, starting at slot 38 and wrapping after 47. The third
    // therefore starts at 38 + 32 - 48 = 22.
    EXPECT_EQ(records[0], "17,0,0630,038,039,040,041,042,043,044,045,046,047,000,001,002,003,004,005,");
    EXPECT_EQ(HalfHourRecords(m, 500, 0, 630)[2].substr(0, 18), "52,2,0630,0022,002");
}

TEST_F(PlanRecords, NameFieldsByLanguage)
{
    // The field is six bytes and a comma, cut or filled with spaces. The \xFE that languages 10
    // and 11 put in front comes on top of the six.
    EXPECT_EQ(ProductNameField(u"", 0, 0), "      ,");
    EXPECT_EQ(ProductNameField(u"", 0, 11), "\xFE      ,");
    EXPECT_EQ(ProductNameField(u"BURG", 1, 0), "BURG  ,");
    EXPECT_EQ(ProductNameField(u"CHEESEBURGER", 0, 0), "CHEESE,");
    // Day-part-1 list: low byte of each character; day-part-2 list: ANSI.
    EXPECT_EQ(ProductNameField(u"P\u00e9", 0, 0), "P\xe9    ,");
    EXPECT_EQ(ProductNameField(u"P\u00e9", 1, 0), "P\xe9    ,");
    // Korean and Chinese: three characters, high byte first.
    // (a zero byte ends the field: U+AC00 keeps only its high byte)
    EXPECT_EQ(ProductNameField(u"\uAC00\uB098\uB2E4\uB77C", 0, 9), "\xAC     ,");
    EXPECT_EQ(ProductNameField(u"\uB098\uB2E4\uB77C\uB77C", 0, 9), "\xB0\x98\xB2\xE4\xB7\x7C,");
    EXPECT_EQ(ProductNameField(u"\u4E2D\u6587\u5B57", 1, 10), std::string("\xFE\x4E\x2D\x65\x87\x5B\x57,"));
    EXPECT_EQ(ProductNameField(u"\u4E2D\u6587", 1, 11), std::string("\xFE\x4E\x2D\x65\x87  ,"));
    // Second Japanese entry: low byte of each of six characters.
    EXPECT_EQ(ProductNameField(u"\uFF71\uFF72\uFF73\uFF74\uFF75\uFF76\uFF77", 1, 19), "\x71\x72\x73\x74\x75\x76,");
}

TEST_F(PlanRecords, ProductRecordsInBothForms)
{
    ForecastModel& m = Forecast();
    FillPlan(m);
    const auto older = ProductRecords(m, 19, 0);
    ASSERT_EQ(older.size(), 48u);
    // Slot 1 is a cross-over, so the first list carries the second list's product: 30 + 1 = 31
    // patties per dollar, and a hold time of 270 sent as 241.
    EXPECT_EQ(older[1], "19,0,01,LUNCH1,031,007,241,005,002,");
    EXPECT_EQ(older[3], "19,0,03,      ,004,007,254,005,001,");
    const auto newer = ProductRecords(m, 49, 0);
    // Dual temperature: upper temperature twice, then the lower one.
    EXPECT_EQ(newer[24 + 4], "49,1,04,LUNCH4,034,007,030,005,002,003,180,000,000,000,000,180,150,0,");
    // Slot 5 is not dual temperature, so its lower temperature of 150 is left out although the
    // plan holds one.
    EXPECT_EQ(newer[24 + 5], "49,1,05,LUNCH5,035,008,015,005,002,002,180,000,000,000,000,000,000,0,");
}

TEST_F(PlanRecords, MasksFromMarks)
{
    ForecastModel& m = Forecast();
    FillPlan(m);
    m.SetCrossOverDayPart2(23, u"X");
    m.SetKestrinMarkDayPart2(3, u"b");  // marks compare exactly
    // Each number covers six slots, lowest bit first: slot 1 gives 2, slot 7 is bit 1 of the
    // second group and gives 2, slot 23 is bit 5 of the fourth and gives 32.
    EXPECT_EQ(CrossOverMaskRecord(m), "23,002,002,000,032,");
    EXPECT_EQ(KestrinMaskRecord(m), "26,004,000,000,000,");
}

TEST_F(PlanRecords, QueueSizesByVersion)
{
    ForecastModel& m = Forecast();
    FillPlan(m);
    // The counts cover the whole queue, so a record added for one version changes its number here
    // and may change those of later versions.
    const struct { int version; std::size_t size; } cases[] = {{300, 70}, {320, 79}, {400, 80}, {500, 81}};
    for (const auto& c : cases) {
        SendContext context;
        context.version = c.version;
        context.today = LocalNow();
        context.lastFileLoaded = "C:\\out\\KitchenPallix160915Thu.csv";
        const SendQueue q = BuildSendQueue(m, context);
        EXPECT_EQ(q.records.size(), c.size) << c.version;
        EXPECT_FALSE(q.emptyMix);
    }
}

TEST_F(PlanRecords, EmptyMixVerdict)
{
    ForecastModel& m = Forecast();
    EXPECT_TRUE(ProductMixEmpty(m));
    m.SetMinPerPanDayPart1(3, 4);
    m.SetMaxPerPanDayPart2(3, 4);  // not looked at in the second list
    EXPECT_TRUE(ProductMixEmpty(m));
    // One value in the last slot of the second list is enough, so the check has to look at all 24
    // slots.
    m.SetCookTimeDayPart2(23, 1);
    EXPECT_FALSE(ProductMixEmpty(m));
}

TEST_F(PlanRecords, PhuRecordsSendEmptyAs24)
{
    ForecastModel& m = Forecast();
    for (int16_t s = 0; s < 72; ++s)
        m.SetPhu(0, s, 24);
    m.SetPhu(0, 8, 3);
    const auto records = PhuRecords(m, 1);
    ASSERT_EQ(records.size(), 18u);
    // Each record holds eight slots, so slot 8 is the first value of record 1. Nine records cover
    // the 72 slots, and record 9 starts the next table.
    EXPECT_EQ(records[1], "18,0,1,003,024,024,024,024,024,024,024,");
    EXPECT_EQ(records[9].substr(0, 8), "18,1,0,0");
}

}  // namespace
}  // namespace pallix::plantest
