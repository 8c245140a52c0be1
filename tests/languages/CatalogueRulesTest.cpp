// Rules every message catalogue obeys, checked over every catalogue the
// factory serves. A language whose catalogue is not written yet is served
// by the English one and checked as English.

#include "core/EnglishTrans.h"
#include "core/LangTrans.h"
#include "languages/LanguageFactory.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace pallix::test {
namespace {

// Where each help page's closing empty line stands (the page's line count
// without it), in the order schedule, select forecast, review sales,
// product settings, program PHU, update controller.
using HelpLengths = std::array<int, 6>;
const std::map<std::string_view, HelpLengths>& ExpectedHelpLengths() {
    static const std::map<std::string_view, HelpLengths> lengths{
        {"EnglishTrans", {12, 11, 16, 21, 17, 9}},
        {"LatinTrans", {7, 6, 5, 6, 6, 4}},
        {"ItalianTrans", {9, 10, 12, 18, 13, 8}},
        {"PortugueseBrazilTrans", {7, 6, 5, 6, 6, 4}},
        {"SwitzerlandTrans", {7, 6, 5, 6, 6, 4}},
        {"FreCan", {7, 6, 5, 6, 6, 4}},
        {"PortugalTrans", {7, 6, 5, 6, 6, 4}},
        {"NorwayTrans", {7, 6, 5, 6, 6, 4}},
        {"GermanTrans", {7, 6, 5, 6, 6, 4}},
        {"SwedenTrans", {8, 6, 5, 6, 6, 4}},
        {"DutchTrans", {7, 6, 5, 6, 6, 4}},
        {"DanishTrans", {15, 12, 16, 22, 17, 8}},
        {"PolandTrans", {7, 6, 5, 6, 6, 4}},
        {"RomaniaTrans", {7, 6, 5, 6, 6, 4}},
        {"HungaryTrans", {7, 6, 5, 6, 6, 4}},
        {"MongolianTrans", {12, 11, 16, 21, 17, 9}},
        {"SlovakiaTrans", {11, 11, 14, 21, 17, 10}},
        {"SloveniaTrans", {7, 6, 5, 6, 6, 4}},
        {"CzechTrans", {7, 6, 5, 6, 6, 4}},
        {"TurkeyTrans", {7, 6, 5, 6, 6, 4}},
        {"RussianTrans", {7, 6, 5, 10, 8, 4}},
        {"BulgarianTrans", {12, 12, 14, 24, 18, 8}},
        {"ChineseTradTrans", {10, 11, 12, 15, 13, 7}},
        {"ThaiTrans", {7, 6, 5, 6, 6, 4}},
        {"ChineseSimpTrans", {8, 8, 9, 16, 11, 8}},
        {"KoreanTrans", {7, 6, 5, 6, 6, 4}},
        {"HebrewTrans", {7, 6, 5, 6, 6, 4}},
        {"JapaneseTrans", {7, 6, 5, 6, 6, 4}},
    };
    return lengths;
}

struct Served {
    int16_t index;
    std::string_view className;  // the class that really serves the index
    std::unique_ptr<LangTrans> lang;
};

std::vector<Served> EveryCatalogue() {
    std::vector<Served> served;
    for (int16_t index = 0; index < kLanguageCount; ++index) {
        auto lang = CreateLangTrans(index);
        const bool english = typeid(*lang) == typeid(EnglishTrans);
        served.push_back({index, english ? std::string_view("EnglishTrans") : LangClassName(index), std::move(lang)});
    }
    return served;
}

using HelpLookup = std::u16string (LangTrans::*)(uint16_t) const;
constexpr std::array<HelpLookup, 6> kHelpPages{
    &LangTrans::HelpSchedule,        &LangTrans::HelpSelectForecast, &LangTrans::HelpReviewSales,
    &LangTrans::HelpProductSettings, &LangTrans::HelpProgramPHU,     &LangTrans::HelpUpdateKP,
};

int CountOf(const std::u16string& text, std::u16string_view what) {
    int count = 0;
    for (auto at = text.find(what); at != std::u16string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

std::vector<std::u16string> Captions(const std::u16string& text) {
    std::vector<std::u16string> captions;
    std::u16string line;
    for (char16_t c : text) {
        if (c == u'\n') {
            captions.push_back(line);
            line.clear();
        } else if (c != u'\r') {
            line += c;
        }
    }
    if (!line.empty()) captions.push_back(line);
    return captions;
}

TEST(CatalogueRules, FileFormatTextsAreTheSameInEveryLanguage) {
    for (const Served& s : EveryCatalogue()) {
        SCOPED_TRACE(s.className);
        EXPECT_EQ(s.lang->Message(5), u"[HALF HOUR SALES]");
        EXPECT_EQ(s.lang->Message(6), u"[WARMER FORMAT]");
        // Rows 4 and 7 are never looked up (the format file's first header is
        // written as fixed text); the Mongolian catalogue words them.
        if (s.className != "MongolianTrans") {
            EXPECT_EQ(s.lang->Message(4), u"[PRODUCT MIX AND SALES]");
            EXPECT_EQ(s.lang->Message(7), u"KPFormat");
        }
        EXPECT_EQ(s.lang->Message(29), u"");
    }
}

TEST(CatalogueRules, DayPartNamesDifferAndHeaderRowsFitTheForecastLine) {
    for (const Served& s : EveryCatalogue()) {
        SCOPED_TRACE(s.className);
        EXPECT_NE(s.lang->Message(0), s.lang->Message(1));
        EXPECT_NE(s.lang->Message(0), s.lang->Message(2));
        EXPECT_NE(s.lang->Message(1), s.lang->Message(2));
        for (uint16_t row = 12; row <= 16; ++row) EXPECT_LE(s.lang->Message(row).size(), 78u) << "row " << row;
    }
}

TEST(CatalogueRules, OnlyTheProductMessagesHoldPlaceholders) {
    const std::array<uint16_t, 5> withPlaceholders{57, 58, 59, 60, 63};
    for (const Served& s : EveryCatalogue()) {
        SCOPED_TRACE(s.className);
        for (uint16_t n = 0; n < kMessageCount; ++n) {
            const std::u16string text = s.lang->Message(n);
            const bool placeholders =
                std::find(withPlaceholders.begin(), withPlaceholders.end(), n) != withPlaceholders.end();
            EXPECT_EQ(CountOf(text, u"%d"), placeholders ? 2 : 0) << "message " << n;
            EXPECT_EQ(CountOf(text, u"%"), placeholders ? 2 : 0) << "message " << n;
        }
    }
}

TEST(CatalogueRules, PageCaptionsAreSix) {
    for (const Served& s : EveryCatalogue()) {
        SCOPED_TRACE(s.className);
        const auto captions = Captions(s.lang->Message(105));
        ASSERT_EQ(captions.size(), 6u);
        for (const auto& caption : captions) EXPECT_FALSE(caption.empty());
    }
}

// "PC Pallix" is a product name: a language may add a case ending behind it,
// but never splits it ("PC-ul Pallix" reads as the computer, not the program).
bool SplitsTheProductName(const std::u16string& text) {
    for (auto at = text.find(u"PC-"); at != std::u16string::npos; at = text.find(u"PC-", at + 3)) {
        std::size_t end = at + 3;
        while (end < text.size() && text[end] != u' ' && text[end] != u'\n') ++end;
        if (end > at + 3 && text.compare(end, 7, u" Pallix") == 0) return true;
    }
    return false;
}

TEST(CatalogueRules, ProductNameIsNeverSplit) {
    for (const Served& s : EveryCatalogue()) {
        SCOPED_TRACE(s.className);
        for (uint16_t n = 0; n < kMessageCount; ++n)
            EXPECT_FALSE(SplitsTheProductName(s.lang->Message(n))) << "message " << n;
        for (std::size_t page = 0; page < kHelpPages.size(); ++page) {
            for (uint16_t line = 0; !((*s.lang).*kHelpPages[page])(line).empty(); ++line)
                EXPECT_FALSE(SplitsTheProductName(((*s.lang).*kHelpPages[page])(line))) << "help page " << page << " line " << line;
        }
    }
}

// The letter after "&" is the menu's access key: within the menu bar (File,
// Settings, Tools, Forecast, Help) and within the File menu (Save, Exit) no two
// captions of a catalogue share one, or Alt+letter opens the wrong menu. The
// Mongolian captions are fixed texts that mark each first letter.
char16_t AccessKey(const std::u16string& caption) {
    const auto at = caption.find(u'&');
    if (at == std::u16string::npos || at + 1 >= caption.size()) return 0;
    const char16_t key = caption[at + 1];
    return key >= u'A' && key <= u'Z' ? static_cast<char16_t>(key - u'A' + u'a') : key;
}

TEST(CatalogueRules, MenuAccessKeysDoNotClash) {
    const std::vector<std::vector<uint16_t>> menus{{107, 112, 128, 260, 157}, {110, 111}};
    for (const Served& s : EveryCatalogue()) {
        if (s.className == "MongolianTrans") continue;
        SCOPED_TRACE(s.className);
        for (const auto& menu : menus) {
            std::vector<char16_t> keys;
            for (uint16_t row : menu) {
                const char16_t key = AccessKey(s.lang->Message(row));
                if (key == 0) continue;
                EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << "message " << row;
                keys.push_back(key);
            }
        }
    }
}

// The installation password is a setting: no message or help line of any
// language gives it away (the end-of-day steps once named it).
TEST(CatalogueRules, NoTextGivesTheInstallationPassword) {
    const auto names = [](const std::u16string& text) {
        std::u16string lower = text;
        for (char16_t& c : lower)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        return lower.find(u"quorb") != std::u16string::npos;
    };
    for (const Served& s : EveryCatalogue()) {
        SCOPED_TRACE(s.className);
        for (uint16_t n = 0; n < kMessageCount; ++n) EXPECT_FALSE(names(s.lang->Message(n))) << "message " << n;
        for (std::size_t page = 0; page < kHelpPages.size(); ++page) {
            for (uint16_t line = 0; !((*s.lang).*kHelpPages[page])(line).empty(); ++line)
                EXPECT_FALSE(names(((*s.lang).*kHelpPages[page])(line))) << "help page " << page << " line " << line;
        }
    }
}

TEST(CatalogueRules, TablesHaveTheirSizes) {
    for (const Served& s : EveryCatalogue()) {
        SCOPED_TRACE(s.className);
        for (uint16_t day = 0; day < 7; ++day) EXPECT_FALSE(s.lang->DayName(day).empty());
        EXPECT_EQ(s.lang->DayName(7), u"");
        EXPECT_EQ(s.lang->DayName(65535), u"");
        EXPECT_FALSE(s.lang->Message(415).empty());
        EXPECT_EQ(s.lang->Message(416), u"     ");
        EXPECT_EQ(s.lang->Message(65535), u"     ");
    }
}

// The texts after the message table: every language has its own, whose
// one placeholder, for the product names, stands alone between empty
// lines. A catalogue written in the letters code pages 1250 and 1252 share
// (or in Windows-1252) keeps to them here as in its messages.
TEST(CatalogueRules, FurtherTextsAreEveryLanguagesOwn) {
    const std::set<std::string_view> sharedLetters{"PolandTrans",   "RomaniaTrans",  "HungaryTrans",
                                                   "SlovakiaTrans", "SloveniaTrans", "CzechTrans"};
    const std::set<std::string_view> westernLetters{"LatinTrans",   "ItalianTrans", "PortugueseBrazilTrans",
                                                    "SwitzerlandTrans", "FreCan",   "PortugalTrans",
                                                    "NorwayTrans",  "GermanTrans",  "SwedenTrans",
                                                    "DutchTrans",   "DanishTrans"};
    const std::u16string english = EnglishTrans().FurtherText(kUnheldProductNamesText);
    for (const Served& s : EveryCatalogue()) {
        SCOPED_TRACE(s.className);
        const std::u16string text = s.lang->FurtherText(kUnheldProductNamesText);
        EXPECT_EQ(CountOf(text, u"%"), 1);
        EXPECT_EQ(CountOf(text, u"\n\n%s\n\n"), 1);
        if (s.className != "EnglishTrans") {
            EXPECT_NE(text, english);
        }
        EXPECT_EQ(s.lang->FurtherText(kFurtherTextCount), u"");
        if (sharedLetters.count(s.className)) {
            EXPECT_TRUE(CodePageHolds(text, 1250) && CodePageHolds(text, 1252));
            EXPECT_EQ(FromWide(text, 1250), FromWide(text, 1252));
        }
        if (westernLetters.count(s.className)) {
            EXPECT_TRUE(CodePageHolds(text, 1252));
        }
    }
}

TEST(CatalogueRules, HelpPagesEndWhereTheirLanguageSays) {
    for (const Served& s : EveryCatalogue()) {
        SCOPED_TRACE(s.className);
        const auto expected = ExpectedHelpLengths().find(s.className);
        ASSERT_NE(expected, ExpectedHelpLengths().end()) << "no help lengths for " << s.className;
        for (std::size_t page = 0; page < kHelpPages.size(); ++page) {
            const HelpLookup lookup = kHelpPages[page];
            uint16_t firstEmpty = 0;
            while (firstEmpty < 200 && !((*s.lang).*lookup)(firstEmpty).empty()) ++firstEmpty;
            EXPECT_EQ(firstEmpty, expected->second[page]) << "help page " << page;
            EXPECT_EQ(((*s.lang).*lookup)(static_cast<uint16_t>(firstEmpty + 1)), u"") << "help page " << page;
            EXPECT_EQ(((*s.lang).*lookup)(65535), u"") << "help page " << page;
        }
    }
}

}  // namespace
}  // namespace pallix::test
