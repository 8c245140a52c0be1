/*
 * Checks KPFormat.txt, which keeps products, half hour sales, warmer slots and warmer types
 * between runs, and at the end the encoding it shares with Ignore.txt. The file is positional:
 * section headers must come at their places, and a line's number decides which slot it fills. The
 * tests take a well-formed text, often from ValidFile, alter one spot, load it and look at the
 * model and at the file and backup left on disk. The model is reset between saving and loading, so
 * the values found can only come from the file.
 */
#include "ModelFixture.h"

#include "forecast/DataFiles.h"
#include "forecast/TextLines.h"
#include "platform/CodePage.h"

namespace pallix {
namespace {

using testing_support::ForecastTest;
using KPFormatTest = ForecastTest;

// The text of an unused product slot. It doubles as a search key in the tests that alter a file,
// where the first match is the first line of day part 1.
const std::string kEmptyProduct = ",,Duke/PC PHU,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,,,0;";

TEST_F(KPFormatTest, FirstStartWritesTheDefaultFile)
{
    Forecast().LoadKPFormat();
    const std::string bytes = Read(Prog() / "KPFormat.txt");
    const auto lines = textlines::SplitLines(bytes);
    // 1 header, 48 products, 1 header, the change over time, 48 half hours, 1 header, 9 slot
    // lines, 1 header and 1 line of types make 111.
    ASSERT_EQ(lines.size(), 111u);
    // Counting the pairs separately shows that each line, the last included, ends in a carriage
    // return and line feed, which the split alone would not tell.
    std::size_t crlf = 0;
    for (std::size_t p = 0; (p = bytes.find("\r\n", p)) != std::string::npos; p += 2)
        ++crlf;
    EXPECT_EQ(crlf, 111u);
    EXPECT_EQ(lines[0], "[PRODUCT MIX AND SALES]");
    for (int i = 1; i <= 48; ++i)
        EXPECT_EQ(lines[static_cast<std::size_t>(i)], kEmptyProduct) << i;
    EXPECT_EQ(lines[49], "[HALF HOUR SALES]");
    EXPECT_EQ(lines[50], "10:30 AM");
    EXPECT_EQ(lines[51], "05:00 AM to 05:30 AM,0; ");
    EXPECT_EQ(lines[98], "04:30 AM to 05:00 AM,0; ");
    EXPECT_EQ(lines[99], "[WARMER FORMAT]");
    // 24 slots a line and three lines a day part give the 72 slots of each; 24 is also the number
    // that marks a slot as empty.
    const std::string phu = "24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24; ";
    for (int i = 100; i <= 108; ++i)
        EXPECT_EQ(lines[static_cast<std::size_t>(i)], phu) << i;
    EXPECT_EQ(lines[109], "[WARMER TYPE]");
    EXPECT_EQ(lines[110], "00,00,00,00,00,00,00,00,00;");
    EXPECT_EQ(Forecast().GetHalfHourCount(), 48);
}

TEST_F(KPFormatTest, OlderElevenFieldLineTakesTheDefaultsOfItsList)
{
    // The eleven fields are, in order, name, Pallix name, total, patties per dollar, largest and
    // smallest pan, hold time, cook time, pans programmed, cross over and display mark. The
    // current layout has 21 fields, so the parser has to tell the two apart to place the third one
    // correctly.
    const std::u16string older = u"SANDWICH,SANDW,40,12,6,2,20,15,3,X,B;";
    Forecast().ParseProductLineDayPart1(older, 0);
    Forecast().ParseProductLineDayPart2(older, 0);
    const ProductSlot& a = Forecast().ProductDayPart1(0);
    const ProductSlot& b = Forecast().ProductDayPart2(0);
    for (const ProductSlot* p : {&a, &b}) {
        EXPECT_EQ(p->PosName, u"SANDWICH");
        EXPECT_EQ(p->PallixName, u"SANDW");
        EXPECT_EQ(p->TotalPatties, 40);
        EXPECT_EQ(p->PattiesPerDollar, 12);
        EXPECT_EQ(p->MaxPerPan, 6);
        EXPECT_EQ(p->MinPerPan, 2);
        EXPECT_EQ(p->HoldTime, 20);
        EXPECT_EQ(p->CookTime, 15);
        EXPECT_EQ(p->PansProgrammed, 3);
        EXPECT_EQ(p->CrossOver, u"X");
        EXPECT_EQ(p->KestrinDisplay, u"B");
        EXPECT_EQ(p->WarmerType, u"Duke/PC PHU");
    }
    // The older line has no temperature or percentages. Day part 1 fills them with 150, 20 and 15,
    // day part 2 with 0, so the same line gives different products in the two lists.
    EXPECT_EQ(a.Temperature, 150);
    EXPECT_EQ(a.Phase1Percent, 20);
    EXPECT_EQ(a.IdlePercent, 15);
    EXPECT_EQ(b.Temperature, 0);
    EXPECT_EQ(b.Phase1Percent, 0);
    EXPECT_EQ(b.IdlePercent, 0);
}

TEST_F(KPFormatTest, WrittenLayoutBadFieldsAndMissingSemicolon)
{
    // "abc" in the temperature field is read as 0 without upsetting the fields after it. The final
    // 77 lacks its semicolon and is not taken, so the lower temperature stays 0, yet the line
    // still counts as parsed.
    EXPECT_TRUE(Forecast().ParseProductLineDayPart1(u"A,AA,Merco,abc,1,2,3,4,5,6,7,8,9,10,11,12,13,14,,B,77", 2));
    const ProductSlot& p = Forecast().ProductDayPart1(2);
    EXPECT_EQ(p.Temperature, 0);
    EXPECT_EQ(p.Phase1Percent, 1);
    EXPECT_EQ(p.PansProgrammed, 14);
    EXPECT_EQ(p.KestrinDisplay, u"B");
    EXPECT_EQ(p.LowerTemperature, 0);
    EXPECT_EQ(p.WarmerType, u"Merco");
}

// Works on the shared forecast and wipes what it held. Callers therefore take the text first and
// reset the model again before they load.
std::string ValidFile()
{
    // A file as SaveKPFormat writes it for a fresh model.
    ResetForecast();
    Forecast().FillHalfHourLabels(true);
    Forecast().ClearPhuSlots();
    Forecast().SetDefaultChangeOverTime();
    Forecast().ClearUnnamedProducts();
    return Forecast().FormatKPFormat();
}

TEST_F(KPFormatTest, MisplacedHeaderRejectsTheFileAndTheBackupIsUsed)
{
    std::string good = ValidFile();
    // The backup names a product; the file has one day-part-1 line too few.
    std::string backup = good;
    backup.replace(backup.find(kEmptyProduct), kEmptyProduct.size(), "Fish,FISH,Merco,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,,,16;");
    std::string broken = good;
    // The 2 extra characters are the line break; leaving them would keep a blank line and the
    // header would not move. With the line gone, "[HALF HOUR SALES]" comes one line early.
    broken.erase(broken.find(kEmptyProduct), kEmptyProduct.size() + 2);
    Write(Prog() / "KPFormat.txt", broken);
    Write(Prog() / "KPFormat.bak", backup);
    ResetForecast();
    struct Page : ForecastView {
        int shown = 0;
        void ShowNamesAndMix() override { ++shown; }
    } page;
    Forecast().SetView(&page);
    modal_.Expect(ModalKind::AppMessageBox, u"Check Product Mix, Sales Levels and PHU Assignment", AppOk);
    Forecast().LoadKPFormat();
    // The view is told once to show the names and mix again, as they now come from the backup.
    EXPECT_EQ(page.shown, 1);
    ASSERT_FALSE(modal_.Asked().empty());
    EXPECT_EQ(modal_.Asked().back().caption, u"KPFormat File Load Error");
    EXPECT_EQ(Forecast().GetPallixNameDayPart1(0), u"FISH");
    EXPECT_EQ(Read(Prog() / "KPFormat.txt"), backup);  // the backup took the file's place
    EXPECT_FALSE(FileExists(Prog() / "KPFormat.bak"));
    // The page lives on this test's stack, so the model may not keep pointing to it.
    Forecast().SetView(nullptr);
}

TEST_F(KPFormatTest, SaveAndLoadRoundTripKeepsEveryValue)
{
    ProductSlot p;
    p.PosName = u"Big Burger";
    p.PallixName = u"BIGBG";
    p.WarmerType = u"PC Dual Temp";
    // Numbers are written as unsigned 16-bit values, so -1 appears as 65535 and has to come back
    // as -1.
    p.Temperature = -1;
    p.LowerTemperature = 140;
    p.TurboLid = 5;
    p.TotalPatties = 120;
    p.CrossOver = u"X";
    p.KestrinDisplay = u"B";
    Forecast().SetProductDayPart1(3, p);
    // Slot 23, like warmer slot 71 and warmer type 8 below, is the last of its list, where a loop
    // that stops one short would show.
    Forecast().SetProductDayPart2(23, p);
    Forecast().SetHalfHourSales(10, 125);
    Forecast().SetChangeOverTime(u"11:00 AM");
    Forecast().ClearPhuSlots();
    Forecast().SetPhuSlotDayPart3(71, 7);
    Planning().SetWarmerType(8, 3);
    ASSERT_TRUE(Forecast().SaveKPFormat());
    const std::string bytes = Read(Prog() / "KPFormat.txt");
    EXPECT_NE(bytes.find("Big Burger,BIGBG,PC Dual Temp,65535,"), std::string::npos);
    EXPECT_NE(bytes.find("11:30 AM to 12:00 PM,0; "), std::string::npos);

    ASSERT_TRUE(Forecast().SaveKPFormat());  // second save: the first file becomes the backup
    EXPECT_EQ(Read(Prog() / "KPFormat.bak"), bytes);

    ResetForecast();
    // The warmer types belong to Planning() and not to the forecast, so they are set back
    // separately; otherwise the 3 could be left over from before the save.
    Planning().SetWarmerType(8, 0);
    Forecast().LoadKPFormat();
    EXPECT_EQ(Forecast().GetTemperatureDayPart1(3), -1);
    EXPECT_EQ(Forecast().GetLowerTemperatureDayPart2(23), 140);
    EXPECT_EQ(Forecast().GetWarmerTypeDayPart2(23), "PC Dual Temp");
    EXPECT_EQ(Forecast().GetKestrinMarkDayPart1(3), u"B");
    EXPECT_EQ(Forecast().GetHalfHourSales(10), 125);
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"11:00 AM");
    EXPECT_EQ(Forecast().GetPhuSlotDayPart3(71), 7);
    EXPECT_EQ(Forecast().GetPhuSlotDayPart1(0), 24);
    EXPECT_EQ(Planning().GetWarmerType(8), 3);
    // Formatting the loaded model again gives the same bytes, which covers the fields not compared
    // one by one.
    EXPECT_EQ(Forecast().FormatKPFormat(), bytes);
}

TEST_F(KPFormatTest, PhuFormatHeaderVariantAndOutOfRangeValues)
{
    std::string text = ValidFile();
    // The loader accepts this header in place of "[WARMER FORMAT]", whose length is the 15
    // replaced here.
    text.replace(text.find("[WARMER FORMAT]"), 15, "[PHU format]");
    const std::string firstPhu = "24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24; ";
    // 30 and -2 are no product numbers and are read as empty, while the 5 after them still lands
    // in slot 2.
    text.replace(text.find(firstPhu), firstPhu.size(), "30,-2,5,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24,24; ");
    Write(Prog() / "KPFormat.txt", text);
    ResetForecast();
    Forecast().LoadKPFormat();
    EXPECT_EQ(Forecast().GetPhuSlotDayPart1(0), 24);
    EXPECT_EQ(Forecast().GetPhuSlotDayPart1(1), 24);
    EXPECT_EQ(Forecast().GetPhuSlotDayPart1(2), 5);
    EXPECT_EQ(Forecast().GetPhuSlotDayPart3(71), 24);
}

TEST_F(KPFormatTest, HeaderPlaceDecidesWhetherTheFileIsTaken)
{
    // 25 day-part-1 lines: the 25th fills day-part-2 slot 0 and the last
    // day-part-2 line is skipped. 23 lines: "[HALF HOUR SALES]" comes one
    // line early and the file is rejected; without a backup the defaults are
    // written over what was read, the rejected file kept as the backup.
    struct Case { int dayPart1Lines; const char16_t* dp2Slot0; const char16_t* dp2Slot22; const char16_t* dp2Slot23; };
    const Case cases[] = {{24, u"", u"", u"LAST"}, {25, u"EXTRA", u"", u""}, {23, u"", u"LAST", u""}};
    for (const Case& c : cases) {
        // ValidFile resets the model, so it is called anew for each case, and the edits below work
        // on line numbers: 1 is the first product of day part 1 and 48 the last of day part 2.
        auto lines = textlines::SplitLines(ValidFile());
        lines[1] = "A,AA,Merco,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,,,0;";
        lines[48] = "Last,LAST,Merco,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,,,0;";
        if (c.dayPart1Lines == 25)
            lines.insert(lines.begin() + 25, "Extra,EXTRA,Merco,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,,,0;");
        if (c.dayPart1Lines == 23)
            lines.erase(lines.begin() + 2);
        std::string text;
        for (const auto& l : lines)
            textlines::AddLine(text, l);
        Write(Prog() / "KPFormat.txt", text);
        // A backup left by the case before would hide whether this load made one.
        std::filesystem::remove(Prog() / "KPFormat.bak");
        ResetForecast();
        Forecast().LoadKPFormat();
        // This holds for the rejected file as well: what was read before the header failed stays
        // in the model.
        EXPECT_EQ(Forecast().GetPallixNameDayPart1(0), u"AA") << c.dayPart1Lines;
        EXPECT_EQ(Forecast().GetPallixNameDayPart2(0), c.dp2Slot0) << c.dayPart1Lines;
        EXPECT_EQ(Forecast().GetPallixNameDayPart2(22), c.dp2Slot22) << c.dayPart1Lines;
        EXPECT_EQ(Forecast().GetPallixNameDayPart2(23), c.dp2Slot23) << c.dayPart1Lines;
        const bool rejected = c.dayPart1Lines == 23;
        EXPECT_EQ(FileExists(Prog() / "KPFormat.bak"), rejected) << c.dayPart1Lines;
        if (rejected) {
            EXPECT_EQ(Read(Prog() / "KPFormat.bak"), text);
        }
    }
}

TEST_F(KPFormatTest, SavedChangeOverTimeIsTodaysScheduleTimeWhenSwitchedOn)
{
    struct Schedule : PlanningServices {
        bool on = false;
        bool IsDayPartChangeOn(int) const override { return on; }
        int DayPartChangeMinutes(int) const override { return 630; }
    } schedule;
    SetPlanningServices(&schedule);
    Forecast().SetChangeOverTime(u"11:00 AM");
    // The stored text is written while the schedule is off. Once it is on, its time is written in
    // the form the time format asks for.
    struct Case { bool on; bool twelveHour; const char* line; };
    for (const Case c : {Case{false, true, "11:00 AM"}, Case{true, true, "10:30am"}, Case{true, false, "10:30"}}) {
        schedule.on = c.on;
        MainWindowSettings().SetTimeFormat(c.twelveHour);
        ASSERT_TRUE(Forecast().SaveKPFormat());
        EXPECT_EQ(textlines::SplitLines(Read(Prog() / "KPFormat.txt"))[50], c.line);
    }
    // Writing the schedule's time to the file does not change the stored text.
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"11:00 AM");
    // Loading with the schedule on takes the schedule's time in 12-hour form.
    ResetForecast();
    // The last case left "10:30" in the file and the 24-hour format set, so the result below comes
    // from neither of them.
    Forecast().LoadKPFormat();
    EXPECT_EQ(Forecast().StoredChangeOverTime(), u"10:30 AM");
}

TEST_F(KPFormatTest, FailedSaveIsReportedAndKeepsThePreviousFile)
{
    std::filesystem::create_directories(Prog() / "KPFormat.txt");  // cannot be replaced by a file
    modal_.Expect(ModalKind::MessageBox, u"could not be written", IDOK);
    EXPECT_FALSE(Forecast().SaveKPFormat());
    // The folder still stands after the failed save, so whatever had that name was not removed to
    // make room.
    EXPECT_TRUE(FolderExists(Prog() / "KPFormat.txt"));
}

TEST_F(KPFormatTest, WarmerTypeOutsideTheFourNamesIsReadAsTheFirst)
{
    std::string text = ValidFile();
    const std::string types = "00,00,00,00,00,00,00,00,00;";
    // Valid types are 0 to 3. 7, -1 and 4 become 0, and the types around them keep their
    // positions.
    text.replace(text.find(types), types.size(), "07,-1,03,02,01,00,00,00,04;");
    Write(Prog() / "KPFormat.txt", text);
    ResetForecast();
    Forecast().LoadKPFormat();
    const std::int16_t expected[] = {0, 0, 3, 2, 1, 0, 0, 0, 0};
    for (int phu = 0; phu < 9; ++phu) EXPECT_EQ(Planning().GetWarmerType(phu), expected[phu]) << phu;
    // The next save writes the corrected numbers, so the values outside the range are gone from
    // the file for good.
    ASSERT_TRUE(Forecast().SaveKPFormat());
    EXPECT_NE(Read(Prog() / "KPFormat.txt").find("00,00,03,02,01,00,00,00,00;"), std::string::npos);
}

}  // namespace
// Two products whose names differ only in letters the code page cannot
// hold (Cyrillic under 1252, "é" and "è" under 1251) stay two in the format
// and ignore files: a file is UTF-16LE with a byte-order mark while a name
// needs it, and 8-bit in the code page, as ever, while the code page holds
// every name (the same save, once those names are gone, is 8-bit again).
TEST_F(KPFormatTest, NamesTheCodePageCannotHoldKeepEveryLetterInBothFiles)
{
    const struct {
        int codePage;
        std::u16string first, second;  // alike in the code page when it cannot hold them
        bool utf16;
        std::string eightBit;  // the first name's bytes in an 8-bit file
    } cases[] = {
        {1252, u"\u0428\u0430\u0443\u0440\u043c\u0430", u"\u0428\u0430\u0443\u0440\u043c\u044b", true, ""},
        {1251, u"Caf\u00e9 au Lait", u"Caf\u00e8 au Lait", true, ""},
        {1251, u"\u0428\u0430\u0443\u0440\u043c\u0430", u"\u0428\u0430\u0443\u0440\u043c\u044b", false,
         "\xD8\xE0\xF3\xF0\xEC\xE0"},
        {1252, u"Caf\u00e9 au Lait", u"Caf\u00e8 au Lait", false, "Caf\xE9 au Lait"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + (c.utf16 ? " UTF-16" : " 8-bit"));
        // The code page has to be in place before loading, since it decides how 8-bit files are
        // read and which names fit. From the second case on, the load finds the files left by the
        // case before.
        SetAnsiCodePageForTesting(c.codePage);
        ResetForecast();
        Forecast().LoadDataFiles();
        Forecast().SetPosNameDayPart1(2, c.first);
        // The first three letters are the same in both names of a pair, so the final 0 or 1 is
        // what separates the Pallix names.
        Forecast().SetPallixNameDayPart1(2, c.first.substr(0, 3) + u"0");
        Forecast().SetPosNameDayPart2(5, c.second);
        Forecast().SetPallixNameDayPart2(5, c.second.substr(0, 3) + u"1");
        Forecast().SetIgnoreCount(2);
        for (std::int16_t e : {0, 1}) {
            Forecast().SetIgnoreName(e, e == 0 ? c.first : c.second);
            Forecast().SetIgnorePallixName(e, u"X");
            Forecast().SetIgnoreDayPart(e, e);
        }
        ASSERT_TRUE(Forecast().SaveKPFormat());
        ASSERT_TRUE(Forecast().SaveIgnoreFile());
        for (const char* file : {"KPFormat.txt", "Ignore.txt"}) {
            const std::string bytes = Read(Prog() / file);
            EXPECT_EQ(HasUtf16LeBom(bytes), c.utf16) << file;
            if (!c.utf16) {
                // The leading line feed is added so that a name on the very first line, as in
                // Ignore.txt, is matched like one that follows another line.
                EXPECT_NE(("\n" + bytes).find("\n" + c.eightBit + ","), std::string::npos) << file;
            }
        }
        EXPECT_EQ(Read(Prog() / "Ignore.txt"),
                  c.utf16 ? EncodeUtf16Le(c.first + u",X,0,0;\n" + c.second + u",X,0,1;\n", true)
                          : FromWide(c.first + u",X,0,0;\n" + c.second + u",X,0,1;\n"));

        // Read back by the next start: two products, two ignore entries.
        ResetForecast();
        Forecast().LoadDataFiles();
        EXPECT_EQ(Forecast().GetPosNameDayPart1(2), c.first);
        EXPECT_EQ(Forecast().GetPallixNameDayPart1(2), c.first.substr(0, 3) + u"0");
        EXPECT_EQ(Forecast().GetPosNameDayPart2(5), c.second);
        ASSERT_EQ(Forecast().GetIgnoreCount(), 2);
        EXPECT_EQ(Forecast().GetIgnoreName(0), c.first);
        EXPECT_EQ(Forecast().GetIgnoreName(1), c.second);
        EXPECT_EQ(Forecast().GetIgnoreDayPart(1), 1);

        // Those names gone, the files are 8-bit again.
        Forecast().SetPosNameDayPart1(2, u"Burger");
        Forecast().SetPallixNameDayPart1(2, u"Bur0");
        Forecast().SetPosNameDayPart2(5, u"Fries");
        Forecast().SetPallixNameDayPart2(5, u"Fri1");
        Forecast().SetIgnoreName(0, u"Onion");
        Forecast().SetIgnoreName(1, u"Coffee");
        ASSERT_TRUE(Forecast().SaveKPFormat());
        ASSERT_TRUE(Forecast().SaveIgnoreFile());
        EXPECT_FALSE(HasUtf16LeBom(Read(Prog() / "KPFormat.txt")));
        EXPECT_NE(Read(Prog() / "KPFormat.txt").find("\r\nBurger,Bur0,"), std::string::npos);
        EXPECT_EQ(Read(Prog() / "Ignore.txt"), "Onion,X,0,0;\nCoffee,X,0,1;\n");
        // The backup keeps the encoding of the earlier save even though the new file has changed
        // to 8-bit.
        EXPECT_EQ(HasUtf16LeBom(Read(Prog() / "KPFormat.bak")), c.utf16) << "the backup is the file as it was";
    }
    // The code page setting is not part of the model, so it is put back for the tests that follow.
    SetAnsiCodePageForTesting(0);
}

}  // namespace pallix
