/*
 * Checks the English text catalogue and the way the current language is chosen. The first tests
 * read messages, help pages and day names straight from an EnglishTrans object, including numbers
 * past the end of each table. The later ones go through SetLanguage, Msg and CurrentLang, which
 * fall back to English when no other catalogue answers. The language index and the installed
 * factory outlast a call, so a test that installs a factory has to take it out again.
 */
#include "core/EnglishTrans.h"

#include "PCPallixTreeTestSupport.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace pallix::test {
namespace {

// A factory hands out its catalogue as a unique_ptr to LangTrans, which deletes it through the
// base class; without a virtual destructor that is undefined.
static_assert(std::has_virtual_destructor_v<LangTrans>);

const EnglishTrans english;

TEST(EnglishTrans, MessagesKeepTheirBlanksAndLineBreaks) {
    struct Case {
        uint16_t number;
        std::u16string text;
    };
    // Blanks and line breaks are compared exactly, since they are part of the text: 221 and 228
    // differ only by the blank at the end. Numbers from 416 up to 65535 give five blanks, whereas
    // 29 is truly empty.
    const std::vector<Case> cases = {
        {0, u"Day Part 1"},
        {2, u"Day Part 3"},
        {6, u"[WARMER FORMAT]"},
        {27, u"Error Message"},
        {29, u""},
        {57, u"The Day Part cross over indicator entered caused the patties per dollar for\nproduct index #%d "
             u"in Day Part %d to exceed 255. The Day Part indicator will be\nreturned to the previous value."},
        {95, u"PC Pallix\n"},
        {105, u"Manager's Schedule\r\nProduct Mix\r\nHalf Hour Sales\r\nProduct Settings\r\nProgram PHU\r\n"
              u"Send To Kitchen Pallix\r\n"},
        {68, u"Are you sure you want to change the drives for the POS files?\nIf yes click OK.\nStop the PC "
             u"Pallix.\nTransfer the POS files to the new directory.\nRestart PC Pallix\n"},
        {78, u"Delete will remove products at the following indices -\n "},
        {221, u"The communication port number is trying to be set to "},
        {270, u" Kitchen Pallix to check if an upgrade is needed."},
        {295, u" !!!!!! WARNING !!!!!"},
        {346, u" Unable to Open Comm Port"},
        {397, u" all day"},
        {172, u"OK!"},
        {228, u"The communication port number is trying to be set to"},
        {395, u"Done"},
        {406, u"Unable to access the \"out\" directory"},
        {410, u"!!!! Are You Sure !!!! "},
        {412, u"Click OK \n       and\nSelect Valid Day"},
        {415, u"YRQ Status Report"},
        {416, u"     "},
        {1000, u"     "},
        {65535, u"     "},
    };
    for (const auto& c : cases) EXPECT_EQ(english.Message(c.number), c.text) << "message " << c.number;
}

TEST(EnglishTrans, EveryMessageButTwentyNineHasText) {
    for (uint16_t n = 0; n < kMessageCount; ++n) {
        if (n == 29) continue;
        EXPECT_FALSE(english.Message(n).empty()) << n;
    }
}

TEST(EnglishTrans, HelpPagesEndWithTheirEmptyLine) {
    using Lookup = std::u16string (LangTrans::*)(uint16_t) const;
    // The count includes the title at index 0 and the empty line that closes the page.
    struct Page {
        Lookup lookup;
        uint16_t lines;
        std::u16string title;
    };
    const std::vector<Page> pages = {
        {&LangTrans::HelpSchedule, 13, u"Set Managers Schedule."},
        {&LangTrans::HelpSelectForecast, 12, u"Select Forecast"},
        {&LangTrans::HelpReviewSales, 17, u"Review Sales"},
        {&LangTrans::HelpProductSettings, 22, u"Adjusting Product Settings"},
        {&LangTrans::HelpProgramPHU, 18, u"Program PHU"},
        {&LangTrans::HelpUpdateKP, 10, u"Update Kitchen Pallix"},
    };
    // Called through the base class, as the member pointers belong to LangTrans.
    const LangTrans& lang = english;
    for (const auto& page : pages) {
        EXPECT_EQ((lang.*page.lookup)(0), page.title);
        // Counts up to the first empty line. For Select Forecast the text fills indexes 0 to 10
        // and index 11 is empty, so line stops at 11 and line + 1 is 12.
        uint16_t line = 1;
        while (!(lang.*page.lookup)(line).empty()) ++line;
        EXPECT_EQ(line + 1, page.lines) << page.title.size();
        // Past the end: empty, never outside the table.
        EXPECT_EQ((lang.*page.lookup)(page.lines), u"");
        EXPECT_EQ((lang.*page.lookup)(65535), u"");
    }
    EXPECT_EQ(english.HelpReviewSales(2), u"     and check for accuracy. This is ");
    EXPECT_EQ(english.HelpProductSettings(19), u"     this product.  All products MUST have a");
}

TEST(EnglishTrans, StatusReportNamesNoPassword) {
    const EnglishTrans catalogue;
    EXPECT_EQ(catalogue.Message(246), u"4. Select OK and enter password when prompted.");
    // Goes through the whole catalogue, because the word could stand in a message other than 246.
    for (uint16_t n = 0; n < kMessageCount; ++n)
        EXPECT_EQ(catalogue.Message(n).find(u"quorb"), std::u16string::npos) << "message " << n;
}

TEST(EnglishTrans, DayNamesFromSunday) {
    const std::vector<std::u16string> names = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday",
                                                u"Thursday", u"Friday", u"Saturday"};
    // Sunday is 0 and Saturday 6; a number from 7 on gives an empty name instead of reading past
    // the table.
    for (uint16_t d = 0; d < names.size(); ++d) EXPECT_EQ(english.DayName(d), names[d]);
    EXPECT_EQ(english.DayName(7), u"");
    EXPECT_EQ(english.DayName(65535), u"");
}

class CurrentLangTest : public PCPallixTreeTest {};

TEST_F(CurrentLangTest, EnglishServesUntilALanguageIsSetAndUnknownIndexesStayStored) {
    EXPECT_EQ(CurrentLang().Message(28), u"Information");
    EXPECT_EQ(Msg(174), u"No");
    // The index is kept in the settings exactly as passed, even when no catalogue exists for it,
    // and the texts stay English.
    for (int16_t index : {int16_t{0}, int16_t{3}, int16_t{45}, int16_t{-1}}) {
        SetLanguage(index);
        EXPECT_EQ(MainWindowSettings().GetLanguageIndex(), index);
        EXPECT_EQ(Msg(0), u"Day Part 1");
    }
}

// Stands for a factory that knows no language: the null pointer must lead to English and not be
// used as a catalogue.
std::unique_ptr<LangTrans> NullFactory(int16_t) { return nullptr; }

TEST_F(CurrentLangTest, AFactoryWithoutAnswerGivesEnglish) {
    InstallLangFactory(&NullFactory);
    SetLanguage(12);
    EXPECT_EQ(Msg(173), u"Yes");
    // The factory is shared by the whole program, so it is removed before other tests run.
    InstallLangFactory(nullptr);
}

}  // namespace
}  // namespace pallix::test
