/*
 * Checks how a language index leads to a catalogue, to a class name, to a menu item and to a
 * caption. The current catalogue, the installed factory and the main window settings are shared by
 * the whole process, so the fixture sets them up before each test and clears them afterwards.
 * Indexes outside 0 to 29 are served by English, and two pairs of indexes share a catalogue.
 */
#include "languages/LanguageFactory.h"

#include "core/MainSettings.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

namespace pallix::test {
namespace {

class LanguageFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMainWindowSettingsForTesting();
        InstallLanguages();
    }
    // Lets go of the current catalogue first, then takes the factory away and resets the settings,
    // so a language set in one test does not reach the next.
    void TearDown() override {
        ReleaseCurrentLang();
        InstallLangFactory(nullptr);
        ResetMainWindowSettingsForTesting();
    }
};

TEST_F(LanguageFactoryTest, IndexesSharingACatalogue) {
    struct Pair {
        int16_t a, b;
        std::string_view className;
    };
    for (const Pair& p : std::vector<Pair>{{3, 27, "FreCan"}, {5, 19, "JapaneseTrans"}}) {
        EXPECT_EQ(LangClassName(p.a), p.className);
        EXPECT_EQ(LangClassName(p.b), p.className);
        const auto first = CreateLangTrans(p.a);
        const auto second = CreateLangTrans(p.b);
        EXPECT_EQ(typeid(*first), typeid(*second));
    }
    EXPECT_NE(LangClassName(3), LangClassName(5));
}

TEST_F(LanguageFactoryTest, EveryIndexGivesACatalogueAndOthersGiveEnglish) {
    // Runs past both ends of the range, from -2 to 39, so the fallback is tried on either side.
    for (int index = -2; index < 40; ++index) {
        const auto lang = CreateLangTrans(static_cast<int16_t>(index));
        ASSERT_NE(lang, nullptr);
        EXPECT_EQ(lang->Message(416), u"     ");
        if (index < 0 || index > 29) {
            EXPECT_EQ(LangClassName(static_cast<int16_t>(index)), "EnglishTrans");
        }
    }
    EXPECT_EQ(LangClassName(0), "EnglishTrans");
    EXPECT_EQ(LangClassName(29), "MongolianTrans");
}

TEST_F(LanguageFactoryTest, SetLanguageKeepsTheIndexAndReplacesTheCatalogue) {
    for (int16_t index : {int16_t{19}, int16_t{27}, int16_t{45}, int16_t{-1}, int16_t{0}}) {
        SetLanguage(index);
        // The index is kept as given even when no catalogue has it: 45 stays 45 while English is
        // served.
        EXPECT_EQ(MainWindowSettings().GetLanguageIndex(), index);
        EXPECT_EQ(typeid(CurrentLang()), typeid(*CreateLangTrans(index)));
        EXPECT_EQ(CurrentLang().Message(1), CreateLangTrans(index)->Message(1));
    }
}

TEST_F(LanguageFactoryTest, MenuItemsAndCaptions) {
    // Index 27 shares the menu item of 3, but 19 and 5 each keep their own although they share a
    // catalogue.
    EXPECT_EQ(LanguageMenuItem(27), 3);
    EXPECT_EQ(LanguageMenuItem(19), 19);
    EXPECT_EQ(LanguageMenuItem(5), 5);
    EXPECT_EQ(LanguageMenuItem(45), 0);
    EXPECT_EQ(LanguageMenuItem(-1), 0);
    EXPECT_EQ(LanguageCaption(0), u"English");
    EXPECT_EQ(LanguageCaption(18), u"\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22  (Thai)");
    EXPECT_EQ(LanguageCaption(5), LanguageCaption(19));
    EXPECT_EQ(LanguageCaption(30), u"");
}

}  // namespace
}  // namespace pallix::test
