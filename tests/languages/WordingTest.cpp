// The catalogues speak the language asked for, and PC Pallix and the
// monitor YRQ call the same things by the same names: the end-of-day help
// line names the YRQ command as that language's YRQ menu shows it, and the
// monitor's day part is PC Pallix's.

#include "core/LangTrans.h"
#include "languages/LanguageFactory.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>

namespace pallix::test {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const std::u16string& text) { return WideToUtf8(text); }

// The [Menu] entries of a monitor language file, as the menu shows them:
// without the shortcut mark, the bracketed shortcut letter of the Asian
// menus, or the key name after a tab.
std::map<std::string, std::u16string> MonitorMenu(const std::string& file) {
    std::ifstream in(fs::path(PALLIX_SOURCE_DIR) / "monitor" / "resources" / file);
    std::map<std::string, std::u16string> menu;
    std::string line;
    bool inMenu = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inMenu = line == "[Menu]";
            continue;
        }
        const auto eq = line.find('=');
        if (!inMenu || eq == std::string::npos) continue;
        std::u16string text = Utf8ToWide(line.substr(eq + 1));
        if (const auto tab = text.find(u"\\t"); tab != std::u16string::npos) text.erase(tab);
        if (const auto open = text.find(u"(&"); open != std::u16string::npos) text.erase(open);
        text.erase(std::remove(text.begin(), text.end(), u'&'), text.end());
        menu[line.substr(0, eq)] = text;
    }
    return menu;
}

// A catalogue whose code page holds fewer letters writes some without their
// marks; the comparison folds them alike, and
// ignores the letters' case.
std::u16string Folded(std::u16string text) {
    static const std::map<char16_t, char16_t> kBase{{u'ě', u'e'}, {u'č', u'c'}, {u'ň', u'n'}, {u'ř', u'r'},
                                                    {u'ů', u'u'}, {u'ę', u'e'}, {u'ą', u'a'}, {u'ł', u'l'},
                                                    {u'ż', u'z'}, {u'ś', u's'}, {u'ć', u'c'}, {u'ń', u'n'},
                                                    {u'ş', u's'}, {u'ș', u's'}, {u'ţ', u't'}, {u'ț', u't'},
                                                    {u'ă', u'a'}, {u'ő', u'o'}, {u'ű', u'u'}, {u'ı', u'i'},
                                                    {u'İ', u'i'}, {u'ğ', u'g'}};
    for (char16_t& c : text) {
        if (const auto it = kBase.find(c); it != kBase.end()) c = it->second;
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c >= u'А' && c <= u'Я') c = static_cast<char16_t>(c - u'А' + u'а');
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c = static_cast<char16_t>(c + 0x20);
    }
    return text;
}

// Whether `line` names `command`, whole or cut short with a full stop
// ("End-of-Day-opg." for "End-of-Day-opgave").
bool Names(const std::u16string& line, const std::u16string& command) {
    const std::u16string folded = Folded(line);
    const std::u16string name = Folded(command);
    if (folded.find(name) != std::u16string::npos) return true;
    for (std::size_t cut = name.size() - 1; cut >= name.size() / 2; --cut)
        if (folded.find(name.substr(0, cut) + u".") != std::u16string::npos) return true;
    return false;
}

TEST(Wording, EndOfDayHelpNamesTheCommandAsTheMonitorMenuShowsIt) {
    // Each language of PC Pallix with the monitor's file of that language.
    const std::map<int16_t, std::string> files{
        {1, "YRQes_us.dll"},  {2, "YRQde.dll"},     {3, "YRQfr_ca.dll"},  {4, "YRQnl_nl.dll"},  {5, "YRQja_jp.dll"},
        {6, "YRQsv_se.dll"},  {7, "YRQno_no.dll"},  {8, "YRQru_ru.dll"},  {9, "YRQko_kr.dll"},  {10, "YRQzh_cht.dll"},
        {11, "YRQzh_chs.dll"}, {12, "YRQit_it.dll"}, {13, "YRQpt_pt.dll"}, {14, "YRQbg_bg.dll"}, {15, "YRQsk_sk.dll"},
        {16, "YRQtk_tk.dll"}, {17, "YRQda_dk.dll"}, {18, "YRQth_th.dll"}, {19, "YRQja_jp.dll"}, {20, "YRQcs_cz.dll"},
        {21, "YRQpt_br.dll"}, {22, "YRQhu_hu.dll"}, {23, "YRQpl_pl.dll"}, {24, "YRQro_ro.dll"}, {25, "YRQfr_ch.dll"},
        {26, "YRQsl_si.dll"}, {27, "YRQfr_ca.dll"}, {28, "YRQhe_il.dll"},
    };
    InstallLanguages();
    for (const auto& [index, file] : files) {
        SCOPED_TRACE(file);
        const auto menu = MonitorMenu(file);
        ASSERT_TRUE(menu.count("Edit") && menu.count("32798"));
        const std::u16string line = CreateLangTrans(index)->Message(243);
        EXPECT_TRUE(Names(line, menu.at("Edit"))) << Utf8(line) << " does not name " << Utf8(menu.at("Edit"));
        EXPECT_TRUE(Names(line, menu.at("32798"))) << Utf8(line) << " does not name " << Utf8(menu.at("32798"));
    }
}

TEST(Wording, MonitorCallsTheDayPartAsPCPallixDoes) {
    InstallLanguages();
    const std::u16string dayPart = CreateLangTrans(2)->Message(1);  // "Day Part 2"
    std::ifstream in(fs::path(PALLIX_SOURCE_DIR) / "monitor" / "resources" / "YRQde.dll");
    std::string line;
    int named = 0;
    while (std::getline(in, line)) {
        EXPECT_EQ(line.find("Tagesabschnitt"), std::string::npos) << line;
        if (line.rfind("101.1077=", 0) == 0 || line.rfind("147.1039=", 0) == 0) {
            EXPECT_NE(line.find(WideToUtf8(dayPart.substr(0, dayPart.size() - 2))), std::string::npos) << line;
            ++named;
        }
    }
    EXPECT_EQ(named, 2);
}

TEST(Wording, RowsSpeakTheLanguageAskedFor) {
    struct Row {
        int16_t language;
        uint16_t message;
        const char16_t* notThere;  // a word left in English, or the wrong word
    };
    const Row rows[] = {
        {18, 32, u"checksum"},  {18, 335, u"checksum"}, {18, 336, u"checksum"}, {18, 337, u"checksum"},
        {18, 244, u"dial-up"},  {28, 33, u"timeout"},   {28, 38, u"timeout"},   {28, 239, u"timeout"},
        {28, 316, u"timeout"},  {10, 257, u"Inbox"},    {11, 257, u"Inbox"},    {4, 214, u"Gesloten"},
        {4, 220, u"Gesloten"},
    };
    InstallLanguages();
    for (const Row& r : rows) {
        const std::u16string text = CreateLangTrans(r.language)->Message(r.message);
        EXPECT_EQ(text.find(r.notThere), std::u16string::npos) << "language " << r.language << " message " << r.message
                                                               << ": " << Utf8(text);
    }
    // The Thai help names the programmed-pans column in Thai (its heading
    // stays as the screen shows it).
    const std::u16string step = CreateLangTrans(18)->HelpProductSettings(5);
    EXPECT_NE(step.find(u"จำนวนถาดที่ตั้งโปรแกรม"), std::u16string::npos) << Utf8(step);
    // The Simplified Chinese wizard names the device as its menu item does.
    const auto chinese = CreateLangTrans(11);
    EXPECT_NE(chinese->Message(302).find(u"Tolvane"), std::u16string::npos);
    EXPECT_NE(chinese->Message(304).find(u"Kestrin"), std::u16string::npos);
    EXPECT_NE(chinese->Message(305).find(u"Marquel"), std::u16string::npos);
}

// A help page names each control by the caption that control shows in the
// page's language: the Day Part button reads "Day Part 1" in every language,
// the tabs, the Forecast menu with its Recall item and the Print button read
// their catalogue rows, and the send buttons begin with "Send Forecast" in
// every language. The page holds each caption as shown (its mnemonic mark
// and the blanks around it left out), whatever line breaks cut it.
TEST(Wording, HelpNamesEachControlByTheCaptionItShows) {
    using Page = std::u16string (LangTrans::*)(uint16_t) const;
    struct Named {
        const char* what;
        Page page;
        uint16_t line;  // the line that names it (the first two steps have one line each); 0: somewhere
        std::function<std::u16string(const LangTrans&)> caption;
    };
    const auto message = [](uint16_t number) {
        return [number](const LangTrans& lang) { return lang.Message(number); };
    };
    const auto tab = [](std::size_t index) {
        return [index](const LangTrans& lang) {
            const std::u16string all = lang.Message(105);
            std::size_t start = 0;
            for (std::size_t i = 0; i < index; ++i) start = all.find(u"\r\n", start) + 2;
            return all.substr(start, all.find(u"\r\n", start) - start);
        };
    };
    const Named named[] = {
        {"the Product Mix tab", &LangTrans::HelpSchedule, 0, tab(1)},
        {"the Forecast menu", &LangTrans::HelpSelectForecast, 1, message(260)},
        {"Recall in the Forecast menu", &LangTrans::HelpSelectForecast, 2, message(367)},
        {"the Forecast menu of Recall", &LangTrans::HelpSelectForecast, 2, message(260)},
        {"the Recall button", &LangTrans::HelpSelectForecast, 0, message(367)},
        {"the Day Part 1 button", &LangTrans::HelpSelectForecast, 0, message(0)},
        {"the Half Hour Sales tab", &LangTrans::HelpSelectForecast, 0, tab(2)},
        {"the Print button", &LangTrans::HelpReviewSales, 0, message(386)},
        {"the Product Settings tab", &LangTrans::HelpProgramPHU, 0, tab(3)},
        {"the send button", &LangTrans::HelpUpdateKP, 0, [](const LangTrans&) { return std::u16string(u"Send Forecast"); }},
    };
    // Blanks and line breaks count as one blank; the mnemonic mark goes.
    const auto shown = [](const std::u16string& text) {
        std::u16string out;
        for (char16_t c : text) {
            if (c == u'&') continue;
            const bool blank = c == u' ' || c == u'\r' || c == u'\n' || c == u'\u00a0' || c == u'\u3000';
            if (blank && (out.empty() || out.back() == u' ')) continue;
            out += blank ? u' ' : c;
        }
        while (!out.empty() && out.back() == u' ') out.pop_back();
        return Folded(out);
    };
    InstallLanguages();
    for (int16_t index = 0; index < kLanguageCount; ++index) {
        const auto lang = CreateLangTrans(index);
        for (const Named& n : named) {
            std::u16string page;
            for (uint16_t line = n.line > 0 ? n.line : 1; line < (n.line > 0 ? n.line + 1 : 100); ++line) {
                const std::u16string text = ((*lang).*n.page)(line);
                if (text.empty()) break;
                page += text + u" ";
            }
            const std::u16string caption = shown(n.caption(*lang));
            EXPECT_NE(shown(page).find(caption), std::u16string::npos)
                << "language " << index << ", " << n.what << " \"" << Utf8(caption) << "\": " << Utf8(page);
        }
    }
}

}  // namespace
}  // namespace pallix::test
