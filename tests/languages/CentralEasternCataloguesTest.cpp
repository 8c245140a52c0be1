// The Polish, Romanian, Hungarian, Mongolian, Slovak, Slovenian, Czech,
// Turkish, Russian and Bulgarian catalogues: the rows their callers join,
// split, format or write into files, where a slip would show on screen or
// in a file.

#include "core/EnglishTrans.h"
#include "core/LangTrans.h"
#include "core/MessageFormat.h"
#include "languages/LanguageFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

namespace pallix::test {
namespace {

// Cuts the text at each CR LF and drops the separators: "a\r\nb" gives "a" and "b". What is left
// at the end is kept only if it is not empty, so a closing CR LF adds no empty part, while two in
// a row do leave an empty part between them. Empty text gives an empty vector, so callers that use
// back() or [1] rely on the row holding enough captions.
std::vector<std::u16string> SplitCaptions(std::u16string text) {
    std::vector<std::u16string> parts;
    // The search sits in the condition and the loop has no step: erasing the part just read, with
    // the two characters of its separator, is what moves it on. The parameter is taken by value
    // because the text is eaten up here.
    for (std::size_t at; (at = text.find(u"\r\n")) != std::u16string::npos;) {
        parts.push_back(text.substr(0, at));
        text.erase(0, at + 2);
    }
    if (!text.empty()) parts.push_back(text);
    return parts;
}

bool Contains(const std::u16string& text, std::u16string_view what) {
    return text.find(what) != std::u16string::npos;
}

// Every line of a help page before its closing empty line.
using HelpLookup = std::u16string (LangTrans::*)(uint16_t) const;
std::vector<std::u16string> HelpLines(const LangTrans& lang, HelpLookup page) {
    std::vector<std::u16string> lines;
    for (uint16_t n = 0; n < 200; ++n) {
        std::u16string line = (lang.*page)(n);
        if (line.empty()) break;
        lines.push_back(std::move(line));
    }
    return lines;
}

// The loops over all help pages run through this table, so a page added here comes under the step
// and width rules of each language that uses it. The Slovak test also compares an entry with a
// member address to make an exception for one page.
const HelpLookup kPages[] = {&LangTrans::HelpSchedule,        &LangTrans::HelpSelectForecast,
                             &LangTrans::HelpReviewSales,     &LangTrans::HelpProductSettings,
                             &LangTrans::HelpProgramPHU,      &LangTrans::HelpUpdateKP};

// Pages whose every step stands whole on one line: line N is step N, its
// number followed by the language's mark.
void ExpectOneLinePerStep(const LangTrans& lang, std::u16string_view mark) {
    // Starting at 1 skips the heading and also copes with an empty page, for which the inner loop
    // does not run.
    for (HelpLookup page : kPages) {
        const auto lines = HelpLines(lang, page);
        for (std::size_t n = 1; n < lines.size(); ++n) {
            // Builds a single character, so it fits steps 1 to 9 only. With n = 3 and the mark ".
            // " the line must begin "3. "; with n = 10 the sum would be the character after '9',
            // not "10".
            const std::u16string number(1, static_cast<char16_t>(u'0' + n));
            EXPECT_EQ(lines[n].substr(0, 1 + mark.size()), number + std::u16string(mark)) << lines[n].size();
        }
    }
}

// Language indexes of Polish, Romanian, Hungarian, Mongolian, Slovak,
// Slovenian, Czech, Turkish, Russian and Bulgarian.
constexpr int16_t kIndexes[] = {23, 24, 22, 29, 15, 26, 20, 16, 8, 14};

TEST(CentralEasternCatalogues, EachIndexServesItsOwnLanguage) {
    for (int16_t index : kIndexes) {
        const auto lang = CreateLangTrans(index);
        // typeid of the dereferenced pointer gives the class of the object created, not the base
        // class. The factory answers indexes it does not know with English, so an entry missing
        // there shows up here as EnglishTrans.
        EXPECT_NE(typeid(*lang), typeid(EnglishTrans)) << index;
        // The class alone does not prove a translation, so the row of button captions must differ
        // from the English one too.
        EXPECT_NE(lang->Message(105), EnglishTrans().Message(105)) << index;
    }
}

// The end-of-day advice tells the way to the password prompt, never the
// password (it is a setting of the installation now).
TEST(CentralEasternCatalogues, NoTextGivesTheInstallationPassword) {
    for (int16_t index : kIndexes) {
        const auto lang = CreateLangTrans(index);
        // Rows 0 to 415 hold the messages looked at here; the factory's tests expect row 416 to be
        // five blanks in every catalogue.
        for (uint16_t n = 0; n < 416; ++n) {
            std::u16string text = lang->Message(n);
            // Only A to Z are lowered. That is enough to find the word in any mix of capitals, as
            // it has no letters outside ASCII.
            for (char16_t& c : text) {
                if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            }
            EXPECT_FALSE(Contains(text, u"quorb")) << index << " message " << n;
        }
        // Without this, a catalogue that had lost the advice altogether would pass the search
        // above.
        EXPECT_FALSE(lang->Message(246).empty()) << index;
    }
}

TEST(CentralEasternCatalogues, Polish) {
    const auto lang = CreateLangTrans(23);
    EXPECT_EQ(lang->Message(415), u"Raport YRQ Status");
    EXPECT_EQ(lang->DayName(3), u"Sroda");
    // The arguments fill the placeholders in the order they stand in the row: 7 becomes the
    // product index and 2 the day part. A translation that swapped the two would give "#2".
    EXPECT_TRUE(Contains(FormatMessage(lang->Message(60), 7, 2), u"produktu #7 w porze dnia 2."));
    EXPECT_EQ(lang->Message(412), u"Kliknij OK\nWybierz wlasciwy dzien");
    EXPECT_EQ(lang->Message(413), u"Niewlasciwy dzien");
    // The report title: three parts five blanks apart, the monitor named alone last.
    const std::u16string title = lang->Message(12);
    // Sixteen characters: eleven of text and the five blanks that follow.
    EXPECT_EQ(title.substr(0, 16), u"YRQ Report:     ");
    // Nine characters: the colon, five blanks and the three letters. A title shorter than that
    // would make the subtraction wrap round, and substr would throw.
    EXPECT_EQ(title.substr(title.size() - 9), u":     YRQ");
    EXPECT_EQ(lang->HelpUpdateKP(4), u"");
    // The two pages open with the same step, so its wording has to be changed in both.
    EXPECT_EQ(lang->HelpProductSettings(1), lang->HelpProgramPHU(1));
    ExpectOneLinePerStep(*lang, u". ");
    EXPECT_EQ(SplitCaptions(lang->Message(105)).back(), u"Wyslij do Kitchen Pallix");
    // The wizard's checklist carries no step numbers.
    for (uint16_t row : {277, 279, 280, 281}) EXPECT_FALSE(Contains(lang->Message(row).substr(0, 3), u".")) << row;
}

TEST(CentralEasternCatalogues, Romanian) {
    const auto lang = CreateLangTrans(24);
    EXPECT_EQ(lang->Message(415), u"Raport stare YRQ");
    EXPECT_EQ(lang->DayName(3), u"Miercuri");
    EXPECT_EQ(lang->DayName(5), u"Vineri");
    EXPECT_TRUE(Contains(FormatMessage(lang->Message(60), 7, 2), u"indexul #7 din segmentul de zi 2."));
    const std::u16string title = lang->Message(12);
    EXPECT_EQ(title.substr(0, 16), u"YRQ Report:     ");
    EXPECT_EQ(title.substr(title.size() - 9), u":     YRQ");
    // The reprogramming question reads as one sentence for each device.
    for (uint16_t device : {302, 304, 305}) {
        const std::u16string line = lang->Message(device);
        // Nine characters, counting the blank on either side of the word. The closing blank
        // belongs to the row, and the sentence goes on with the button named in row 303.
        EXPECT_EQ(line.substr(line.size() - 9), u" apasati ") << device;
    }
    EXPECT_EQ(lang->Message(303), u"butonul de reprogramare.");
    EXPECT_EQ(lang->Message(244).substr(0, 3), u" 3.");
    // The second caption, counted from 0; the index is not checked, so the row must split into two
    // parts or more.
    EXPECT_EQ(SplitCaptions(lang->Message(105))[1], u"Product mix");
    ExpectOneLinePerStep(*lang, u". ");
}

TEST(CentralEasternCatalogues, Hungarian) {
    const auto lang = CreateLangTrans(22);
    EXPECT_EQ(lang->DayName(1), u"hétfo");
    EXPECT_EQ(lang->DayName(4), u"csütörtök");
    // The blank and the restaurant number are added by the join, so the row itself must not end in
    // a blank.
    EXPECT_EQ(lang->Message(13) + u" " + u"1234", u"# étterem 1234");
    EXPECT_EQ(lang->Message(324), u" ");
    // Hungarian puts the device's name first, so the row before it is a lone blank. With the blank
    // that the join adds, the sentence starts with two.
    EXPECT_EQ(lang->Message(324) + u" Kestrin " + lang->Message(325), u"  Kestrin megfelelo muködése esetén ");
    EXPECT_EQ(SplitCaptions(lang->Message(105)).back(), u"Küldés a Kitchen Pallixbe");
    // For the Kestrin the middle line is itself the whole question.
    EXPECT_EQ(lang->Message(304), u"Biztosan átprogramozza a Kestrint? Ha IGEN, nyomja meg az Átprogramozás gombot.");
    // The last 43 characters. Unlike row 304, this row ends without a full stop.
    EXPECT_EQ(lang->Message(305).substr(lang->Message(305).size() - 43), u"Ha IGEN, nyomja meg az Átprogramozás gombot");
    // The row breaks its line after the day part number and a blank, so the expected text runs
    // across the break.
    EXPECT_TRUE(Contains(FormatMessage(lang->Message(60), 7, 2), u"a #7 termékjegyzékre a 2 \nnapszakban"));
    EXPECT_EQ(lang->HelpUpdateKP(4), u"");
    ExpectOneLinePerStep(*lang, u". ");
}

TEST(CentralEasternCatalogues, Mongolian) {
    const auto lang = CreateLangTrans(29);
    EXPECT_EQ(lang->DayName(0), u"Ням");
    EXPECT_EQ(lang->DayName(6), u"Бямба");
    EXPECT_EQ(lang->Message(0), u"ӨХ 1");
    EXPECT_EQ(lang->Message(4), u"[Шинэ бүтээгдэхүүний жагсаалт болон Борлуулалт]");
    EXPECT_EQ(lang->Message(7), u"KP формат");
    EXPECT_EQ(lang->Message(12), u"тайлан:");
    // The product index comes first, the day part second.
    EXPECT_TRUE(Contains(FormatMessage(lang->Message(60), 7, 2), u"#7 бүтээгдэхүүний индексийн\n2-р өдрийн хэсэгт"));
    EXPECT_EQ(lang->Message(348), u"Холб. портыг шалгаж байна");
    EXPECT_EQ(lang->Message(406), u"\"гарах\" директорт хандах боломжгүй ");
    EXPECT_EQ(lang->Message(107), u"&Файл");
    // The monitor is named by its Mongolian abbreviation, never by its Latin name.
    for (uint16_t n = 233; n <= 259; ++n) EXPECT_FALSE(Contains(lang->Message(n), u"YRQ")) << n;
    EXPECT_TRUE(Contains(lang->Message(415), u"ГТХ"));
    EXPECT_TRUE(Contains(lang->Message(259), u"ГТХ"));
    // Help lines follow the English page line for line: a step starts
    // where the English step starts, with the same " 1." number.
    const EnglishTrans english;
    for (HelpLookup page : kPages) {
        const auto ours = HelpLines(*lang, page);
        const auto theirs = HelpLines(english, page);
        // Stops the test when the pages differ in length, because the loop below reads both
        // vectors with the same n.
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t n = 1; n < ours.size(); ++n) {
            // An English line that does not open with two blanks is a step. For a step three
            // characters are compared, such as " 1."; for a line that runs on, only the two
            // blanks, so the two languages may indent it further by different amounts.
            const bool step = theirs[n].substr(0, 2) != u"  ";
            EXPECT_EQ(ours[n].substr(0, step ? 3 : 2), theirs[n].substr(0, step ? 3 : 2)) << n;
        }
    }
}

TEST(CentralEasternCatalogues, Slovak) {
    const auto lang = CreateLangTrans(15);
    EXPECT_EQ(lang->DayName(4), u"Štvrtok");
    EXPECT_EQ(lang->Message(29), u"");
    EXPECT_EQ(lang->HelpProductSettings(21), u"");
    EXPECT_FALSE(lang->HelpProductSettings(20).empty());
    EXPECT_TRUE(Contains(FormatMessage(lang->Message(60), 7, 2), u"výrobku #7 v casti dna 2."));
    // The join puts a blank before the name but none after it, so row 278 has to bring its own.
    EXPECT_EQ(lang->Message(277) + u" Kestrin" + lang->Message(278), u"Uistite sa, že zariadenie Kestrin je zapnuté");
    EXPECT_EQ(lang->Message(402), u"Nemožno získat prístup");
    EXPECT_EQ(lang->Message(245).substr(0, 9), u"        p");
    // A no-break space looks like a plain blank on screen but is another character, so retyping
    // these rows with ordinary blanks would fail here.
    for (uint16_t row : {235, 245, 255}) EXPECT_TRUE(Contains(lang->Message(row), u"\u00A0")) << row;
    // Steps start at the first column; a step runs on in lines set in by
    // three blanks (two in lines 13 and 15 of the product settings page).
    for (HelpLookup page : kPages) {
        const auto lines = HelpLines(*lang, page);
        for (std::size_t n = 1; n < lines.size(); ++n) {
            EXPECT_LE(lines[n].size(), 49u) << lines[n].size();
            // Reading the first character is allowed because HelpLines stores no empty line. A
            // digit from 1 to 6 there marks a step.
            const bool step = lines[n][0] >= u'1' && lines[n][0] <= u'6';
            const bool twoBlanks = page == &LangTrans::HelpProductSettings && (n == 13 || n == 15);
            if (!step) {
                // The position of the first character that is not a blank equals the number of
                // blanks before it. A line of blanks alone gives npos and fails.
                EXPECT_EQ(lines[n].find_first_not_of(u' '), twoBlanks ? 2u : 3u) << n;
            }
        }
    }
}

TEST(CentralEasternCatalogues, Slovenian) {
    const auto lang = CreateLangTrans(26);
    EXPECT_EQ(lang->Message(29), u"");
    EXPECT_EQ(lang->Message(277), u" ");
    EXPECT_EQ(lang->Message(277) + u" Kestrin" + lang->Message(278), u"  Kestrin mora biti vklopljen");
    // Row 322 ends in a blank and the join adds another, hence the two before the name.
    EXPECT_EQ(lang->Message(322) + u" Kestrin " + lang->Message(323), u"Sistem  Kestrin izklopite in ga ponovno vklopite.");
    EXPECT_EQ(SplitCaptions(lang->Message(105)).back(), u"Pošlji v sistem Kitchen Pallix");
    EXPECT_EQ(lang->DayName(4), u"Cetrtek");
    EXPECT_EQ(lang->Message(190), u"POLP./€");
    EXPECT_EQ(lang->HelpUpdateKP(4), u"");
    EXPECT_TRUE(Contains(FormatMessage(lang->Message(60), 7, 2), u"izdelka #7 v delu dneva 2."));
    EXPECT_TRUE(Contains(lang->HelpProductSettings(2), u"XWC"));
    EXPECT_TRUE(Contains(lang->HelpProductSettings(3), u"XWC"));
    ExpectOneLinePerStep(*lang, u". ");
}

TEST(CentralEasternCatalogues, Czech) {
    const auto lang = CreateLangTrans(20);
    EXPECT_EQ(lang->DayName(0), u"Nedele");
    EXPECT_EQ(lang->DayName(2), u"Úterý");
    EXPECT_EQ(lang->DayName(4), u"Ctvrtek");
    // The expected text has a no-break space between "v" and the next word; with a plain blank
    // there the search finds nothing.
    EXPECT_TRUE(Contains(FormatMessage(lang->Message(60), 7, 2), u"index #7 v\u00A0cásti dne 2."));
    EXPECT_EQ(lang->Message(322), u" ");
    EXPECT_EQ(SplitCaptions(lang->Message(105)).back(), u"Odeslat do systému Kitchen Pallix");
    // The rows are joined in the order 301, 304, 303, one to a line. Row 301 keeps its closing
    // blank, and row 304 repeats the question with the device's name in it.
    EXPECT_EQ(lang->Message(301) + u"\n" + lang->Message(304) + u"\n" + lang->Message(303),
              u"Opravdu chcete znovu naprogramovat zarízení \n"
              u"Opravdu chcete znovu naprogramovat zarízení Kestrin Pokud ANO\n"
              u"stisknete tlacítko Znovu naprogramovat.");
    EXPECT_EQ(lang->Message(305).substr(lang->Message(305).size() - 9), u"pokud ANO");
    EXPECT_EQ(lang->Message(406), u"Prístup k\u00A0adresári OUT odchozích položek odepren \n");
    EXPECT_EQ(lang->Message(95).back(), u'\n');
    EXPECT_EQ(lang->HelpUpdateKP(4), u"");
    ExpectOneLinePerStep(*lang, u". ");
}

TEST(CentralEasternCatalogues, Turkish) {
    const auto lang = CreateLangTrans(16);
    EXPECT_EQ(lang->DayName(1), u"Pztesi");
    EXPECT_EQ(lang->DayName(3), u"Çarşamba");
    EXPECT_EQ(lang->DayName(6), u"Ctesi");
    EXPECT_EQ(lang->HelpReviewSales(0), u"Satisl.Incl.");
    EXPECT_EQ(lang->HelpReviewSales(5), u"");
    EXPECT_EQ(lang->Message(278), u" ");
    EXPECT_EQ(lang->Message(324), u" ");
    EXPECT_EQ(SplitCaptions(lang->Message(105)).back(), u"Kitchen Pallix'a Gönder");
    // These three rows are in English in this catalogue, and the join must still read as one
    // question.
    EXPECT_EQ(lang->Message(301) + u"\n" + lang->Message(304) + u"\n" + lang->Message(303),
              u"Are you sure you want to reprogram\nthe Kestrin if YES\npress the Reprogram Button.");
    EXPECT_TRUE(Contains(FormatMessage(lang->Message(60), 7, 2), u"#7 için\nGündüz 2 içinde"));
    // Steps follow their number and full stop directly; the help pages hold
    // only letters Western European systems share, the messages the whole alphabet.
    ExpectOneLinePerStep(*lang, u".");
    for (HelpLookup page : kPages) {
        for (const auto& line : HelpLines(*lang, page)) {
            // Pages are searched for any one of the six letters, the heading included.
            EXPECT_EQ(line.find_first_of(u"ğıİşĞŞ"), std::u16string::npos) << line.size();
            // Looks at the third character: "1.S" passes and "1. " fails, which ties in with the
            // bare full stop passed as the mark above.
            EXPECT_NE(line.substr(0, 3).back(), u' ');
        }
    }
    // Row 27 shows the other half of the rule: messages do use the dotless i.
    EXPECT_TRUE(Contains(lang->Message(27), u"ı"));
}

TEST(CentralEasternCatalogues, Russian) {
    const auto lang = CreateLangTrans(8);
    EXPECT_EQ(lang->Message(0), u"Day Part 1");
    EXPECT_EQ(lang->Message(15), u"Date:");
    EXPECT_EQ(lang->Message(16), u"Продажа блюд");
    const std::u16string limit = FormatMessage(lang->Message(60), 5, 2);
    // In this language the whole warning stands on one line; the Bulgarian one is spread over
    // several.
    EXPECT_EQ(limit.find(u'\n'), std::u16string::npos);
    EXPECT_TRUE(Contains(limit, u"#5 по времени суток 2."));
    EXPECT_EQ(lang->Message(228) + u"9", u"Попытка установить номер порта связи 9");
    // The join drops the last character of row 77 and puts a line break and the list of positions
    // in its place. Row 79 starts with its own line break, so the question lands on a third line.
    EXPECT_EQ(lang->Message(77).substr(0, lang->Message(77).size() - 1) + u"\n3,5." + lang->Message(79),
              u"Очистка удалит продукты в следующих позициях -\n3,5.\nПродолжить?");
    EXPECT_EQ(lang->Message(348) + u" : 1", u"Ход задачи : 1");
    EXPECT_EQ(lang->DayName(0), u"Воскресенье");
    EXPECT_EQ(lang->DayName(6), u"Суббота");
    EXPECT_EQ(lang->HelpProductSettings(10), u"");
    EXPECT_EQ(lang->HelpUpdateKP(4), u"");
    EXPECT_EQ(lang->HelpProductSettings(1), lang->HelpProgramPHU(1));
    // No yo, and only ASCII punctuation.
    for (uint16_t n = 0; n < 416; ++n) {
        for (char16_t c : lang->Message(n)) {
            // The letters from А to я follow one another in Unicode without a gap, and yo lies
            // outside that run. A long dash, angle quotes or a no-break space would fail as well.
            EXPECT_TRUE(c < 0x80 || (c >= u'А' && c <= u'я')) << n;
        }
    }
}

TEST(CentralEasternCatalogues, Bulgarian) {
    const auto lang = CreateLangTrans(14);
    EXPECT_EQ(lang->Message(0), u"Част ден 1");
    EXPECT_EQ(lang->Message(13), u"Рест. #");
    EXPECT_EQ(lang->Message(16), u"Product Mix (Продуктов микс)");
    const std::u16string limit = FormatMessage(lang->Message(60), 5, 2);
    // Three breaks give four lines. The next check takes one of them whole, with the break on each
    // side, so moving a word to a neighbouring line fails.
    EXPECT_EQ(std::count(limit.begin(), limit.end(), u'\n'), 3);
    EXPECT_TRUE(Contains(limit, u"\nразрешен за продуктов индекс #5 в част на деня 2. Общият\n"));
    EXPECT_EQ(SplitCaptions(lang->Message(105)).back(), u"Изпращане към Kitchen Pallix");
    EXPECT_TRUE(Contains(lang->Message(98), u"F3 - Продуктов микс"));
    EXPECT_TRUE(Contains(lang->Message(98), u"F5 - Настройки на продукта"));
    EXPECT_EQ(lang->DayName(0), u"Неделя");
    EXPECT_EQ(lang->DayName(4), u"Четвъртък");
    // The help pages read in Cyrillic on any host.
    EXPECT_EQ(lang->HelpProgramPHU(0), u"PHU програма");
    EXPECT_EQ(lang->HelpProductSettings(23), u"   ТРЯБВА да имат минимум от два тигана.");
    EXPECT_EQ(lang->HelpProductSettings(24), u"");
    EXPECT_EQ(lang->HelpUpdateKP(8), u"");
    // The first four lines are the same on both pages, so an edit to one page must be made on the
    // other.
    for (uint16_t line = 1; line <= 4; ++line) EXPECT_EQ(lang->HelpProductSettings(line), lang->HelpProgramPHU(line));
    for (HelpLookup page : kPages) {
        for (const auto& line : HelpLines(*lang, page)) EXPECT_LE(line.size(), 54u);
    }
}

}  // namespace
}  // namespace pallix::test
