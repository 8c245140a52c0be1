// The Western European catalogues: the rows other screens and files rely on,
// where a slip would show on a button, in a heading or in a saved file.

#include "core/LangTrans.h"
#include "languages/LanguageFactory.h"

#include <gtest/gtest.h>

#include <string>

namespace pallix::test {
namespace {

// Each comparison counts as 0 or 1, so the sum is the number of matches.
int CountOf(const std::u16string& text, char16_t what) {
    int count = 0;
    for (char16_t c : text) count += c == what;
    return count;
}

// The status report lists the way to the password prompt, never the password.
TEST(WesternEuropeCatalogues, StatusReportNeverGivesThePassword) {
    // The list names the indexes used by the tests below, with both 3 and 27 for Canadian French.
    // It is kept by hand, so a further Western European index has to be added here to be searched.
    for (int16_t index : {1, 2, 3, 4, 6, 7, 12, 13, 17, 21, 25, 27}) {
        const auto lang = CreateLangTrans(index);
        for (uint16_t n = 0; n < 416; ++n) EXPECT_EQ(lang->Message(n).find(u"quorb"), std::u16string::npos) << index << " " << n;
    }
}

TEST(WesternEuropeCatalogues, Spanish) {
    const auto lang = CreateLangTrans(1);
    EXPECT_EQ(lang->Message(0), u"Turno 1");
    EXPECT_EQ(lang->Message(165), u"English");
    EXPECT_EQ(lang->Message(172), u"OK!");
    EXPECT_EQ(lang->Message(173), u"Sí");
    EXPECT_EQ(lang->Message(175), u"Cancelar");
    // A letter lost in a code page conversion commonly turns into a question mark, and this row
    // has none of its own.
    EXPECT_EQ(lang->Message(259).find(u'?'), std::u16string::npos);
    EXPECT_EQ(lang->HelpUpdateKP(0).find(u'?'), std::u16string::npos);
    // Six captions, each closed by CR LF, the last one too; those after the first start with a
    // blank. The row is compared whole, so blanks and breaks count as much as words.
    EXPECT_EQ(lang->Message(105),
              u"Horario\r\n Nuevas Ventas y Product Mix.\r\n Ventas en 1/2 h\r\n Product Mix.\r\n Prog. PHU\r\n Transf. datos\r\n");
    EXPECT_NE(lang->Message(405), lang->Message(406));
    EXPECT_EQ(lang->DayName(3), u"Miercoles");
    EXPECT_EQ(lang->DayName(6), u"Sabado");
    EXPECT_EQ(lang->HelpSelectForecast(1).substr(0, 3), u" 1.");
    // This one help row holds two line breaks, so it fills three lines on screen by itself.
    EXPECT_EQ(CountOf(lang->HelpSchedule(5), u'\n'), 2);
    EXPECT_EQ(CountOf(lang->HelpSchedule(5), u'\t'), 2);
    EXPECT_EQ(lang->Message(246).substr(0, 10), u"4.     4. ");
}

TEST(WesternEuropeCatalogues, Italian) {
    const auto lang = CreateLangTrans(12);
    EXPECT_EQ(lang->Message(172), u"OK");
    EXPECT_EQ(lang->Message(173), u"Sì");
    EXPECT_EQ(lang->Message(0), u"PG 1");
    EXPECT_EQ(lang->Message(246), u"    4. Selezionare OK e inserire la password quando richiesto.  ");
    EXPECT_EQ(lang->Message(406), u"Impossibile accedere alla directory \"out\" \n");
    EXPECT_EQ(lang->Message(165), u"Full translation");
    EXPECT_EQ(lang->DayName(0), u"Domenica");
    EXPECT_EQ(lang->DayName(3), u"Mercoledì");
    EXPECT_EQ(lang->HelpProductSettings(17).empty(), false);
    EXPECT_EQ(lang->HelpProductSettings(18), u"");
    for (uint16_t line = 1; line < 18; ++line) {
        const std::u16string text = lang->HelpProductSettings(line);
        EXPECT_TRUE(text.substr(0, 2) == u" 1" || text.substr(0, 2) == u" 2" || text.substr(0, 2) == u" 3" ||
                    text.substr(0, 2) == u" 4" || text.substr(0, 2) == u" 5" || text.substr(0, 4) == u"    ")
            << line;
    }
}

TEST(WesternEuropeCatalogues, BrazilianPortuguese) {
    const auto lang = CreateLangTrans(21);
    EXPECT_EQ(lang->Message(172), u"OK!");
    EXPECT_EQ(lang->Message(173), u"Sim");
    EXPECT_EQ(lang->Message(174), u"Não");
    EXPECT_EQ(lang->Message(175), u"Cancelar");
    EXPECT_EQ(lang->Message(246), u"    4. Selecione OK e digite a senha quando necessário.  ");
    // The blank and the line break at the end belong to the row.
    EXPECT_EQ(lang->Message(406), u"Não é possível acessar diretório \"externo\" \n");
    EXPECT_EQ(lang->DayName(1), u"Segunda");
    EXPECT_EQ(lang->DayName(2), u"Terça-feira");
    for (uint16_t line = 1; line <= 3; ++line)
        EXPECT_EQ(lang->HelpUpdateKP(line).substr(0, 2), std::u16string(1, static_cast<char16_t>(u'0' + line)) + u".");
    EXPECT_EQ(lang->HelpUpdateKP(4), u"");
}

TEST(WesternEuropeCatalogues, CanadianFrenchServesBothIndexes) {
    const auto three = CreateLangTrans(3);
    const auto twentySeven = CreateLangTrans(27);
    // As all the rows are equal for both indexes, the checks that follow need to look at only one
    // of the two.
    for (uint16_t n = 0; n < 416; ++n) EXPECT_EQ(three->Message(n), twentySeven->Message(n)) << n;
    EXPECT_EQ(three->Message(0), u"TH 1");
    EXPECT_EQ(three->Message(172), u"OK!");
    EXPECT_EQ(three->Message(173), u"Oui");
    // The row has a typographic apostrophe, and no-break spaces keep the quotation marks on the
    // same line as the word they enclose.
    EXPECT_EQ(three->Message(406), u"Impossible d\u2019accéder au répertoire «\u00A0Out\u00A0» \n");
    EXPECT_EQ(three->Message(246), u"    4. Cliquez sur OK et entrez le mot de passe lorsque vous y êtes invité.  ");
    // Unlike the Spanish row, this one ends on the last caption with no CR LF after it. The "1/2"
    // is tied to its unit by a no-break space.
    EXPECT_EQ(three->Message(105),
              u"Horaire gérant\r\nAssortiment de produits\r\nVentes 1/2\u00A0h\r\nParamètres de produits\r\n"
              u"Programmer UCP\r\nEnvoi à Kitchen Pallix");
    EXPECT_EQ(three->Message(231), u"PC\u00A0Pallix");
    for (uint16_t line = 1; line <= 4; ++line) EXPECT_EQ(three->HelpReviewSales(line).substr(0, 1), u" ") << line;
    EXPECT_EQ(three->HelpReviewSales(5), u"");
}

TEST(WesternEuropeCatalogues, SwissFrench) {
    const auto lang = CreateLangTrans(25);
    EXPECT_EQ(lang->Message(0), u"Tr hr\u00A01");
    // Row 138 has a plain blank before the number, while 139 and 146 have a no-break space. They
    // look alike on screen but do not compare equal.
    EXPECT_EQ(lang->Message(138), u"UCP 1");
    EXPECT_EQ(lang->Message(139), u"UCP\u00A02");
    EXPECT_EQ(lang->Message(146), u"UCP\u00A09");
    EXPECT_EQ(lang->Message(172), u"OK!");
    EXPECT_EQ(lang->Message(173), u"Oui");
    EXPECT_EQ(lang->Message(175), u"Annuler");
    EXPECT_EQ(lang->Message(169), u"TOTAL PATTIES");
    EXPECT_EQ(lang->Message(395), u"Prêt");
    EXPECT_EQ(lang->Message(95), u"PC\u00A0Pallix\n");
    // Only a phrase is looked for here and in the next check, so the rest of either sentence may
    // be reworded freely.
    EXPECT_NE(lang->Message(246).find(u"mot de passe"), std::u16string::npos);
    EXPECT_NE(lang->Message(59).find(u"franc suisse"), std::u16string::npos);
    EXPECT_EQ(lang->DayName(0), u"Dimanche");
    // Texts come back as stored, whatever the host's code page.
    EXPECT_EQ(lang->Message(3), u"Changer durée supplémentaire");
    EXPECT_EQ(lang->HelpSchedule(1).substr(0, 3), u"1. ");
}

TEST(WesternEuropeCatalogues, Portuguese) {
    const auto lang = CreateLangTrans(13);
    EXPECT_EQ(lang->Message(172), u"OK!");
    EXPECT_EQ(lang->Message(173), u"Sim");
    EXPECT_EQ(lang->Message(395), u"Concl");
    EXPECT_EQ(lang->Message(28), u"Informações");  // returned as stored on any host
    EXPECT_EQ(lang->Message(246), u"    4. Seleccione OK e introduza a palavra-passe quando lhe for pedida.  ");
    // Step C ends in its own row; the closing advice follows as a sentence of its own.
    EXPECT_EQ(lang->Message(248).substr(lang->Message(248).size() - 16), u"Kitchen Pallix. ");
    EXPECT_EQ(lang->Message(249).substr(0, 3), u"Se ");
    EXPECT_EQ(lang->DayName(1), u"Segunda-feira");
    EXPECT_NE(lang->Message(58).find(u"hambúrgueres por euro"), std::u16string::npos);
}

TEST(WesternEuropeCatalogues, Norwegian) {
    const auto lang = CreateLangTrans(7);
    EXPECT_EQ(lang->Message(0), u"Periode 1");
    EXPECT_EQ(lang->Message(6), u"[WARMER FORMAT]");
    EXPECT_EQ(lang->Message(27), u"feilmelding");
    EXPECT_EQ(lang->Message(138), u"Kabinett 1");
    EXPECT_EQ(lang->Message(219), u"Åpne tid");
    // This row and row 228 both end in a blank, so a port number can be put straight after them.
    // The first is translated, the second is in English.
    EXPECT_EQ(lang->Message(221), u"Forsoker a angi kommunikasjonsportnummeret til ");
    EXPECT_EQ(lang->Message(228), u"The communication port number is trying to be set to ");
    // The number and its unit are held together by a no-break space.
    EXPECT_EQ(lang->Message(233), u"YRQ EOD ble kjort i lopet av de siste 22\u00A0timene");
    EXPECT_EQ(lang->Message(246), u"    4. Velg OK, og angi passord nar du blir bedt om det. ");
    EXPECT_EQ(lang->DayName(0), u"Sondag");
    EXPECT_EQ(lang->DayName(6), u"Lordag");
    EXPECT_EQ(lang->HelpUpdateKP(0), u"Oppdater Kitchen Pallix");
    EXPECT_EQ(lang->HelpUpdateKP(4), u"");
}

TEST(WesternEuropeCatalogues, German) {
    const auto lang = CreateLangTrans(2);
    EXPECT_EQ(lang->Message(0), u"Day Part 1");
    EXPECT_EQ(lang->Message(1), u"Day Part 2");
    EXPECT_EQ(lang->Message(173), u"Ja");
    EXPECT_EQ(lang->Message(175), u"Abbrechen");
    EXPECT_EQ(lang->Message(190), u"PATTIES/€");
    EXPECT_EQ(lang->Message(404), u"FORTSETZEN NICHT MÖGLICH");
    // The two rows are joined with nothing between them, so the blank between the words has to be
    // stored in one of the rows.
    EXPECT_EQ(lang->Message(396) + lang->Message(397), u"Ganztägig geschlossen");
    // The sentence begun in row 248 ends in the first eleven characters of row 249, "ihn erneut.".
    // The two rows must therefore be changed together, unlike in Portuguese, where the step ends
    // in its own row.
    EXPECT_EQ(lang->Message(248) + lang->Message(249).substr(0, 11),
              u"C. Um einen weiteren Test durchzuführen, schließen Sie den PC Pallix und öffnen Sie ihn erneut.");
    EXPECT_EQ(lang->Message(246),
              u"    4. Wählen Sie „OK“ und geben Sie das Passwort ein, wenn Sie dazu aufgefordert werden.  ");
    EXPECT_EQ(lang->DayName(3), u"Mittwoch");
    EXPECT_EQ(lang->HelpSchedule(0), u"Richten Sie den Manager-Dienstplan ein.");
    EXPECT_EQ(lang->HelpSchedule(7), u"");
}

TEST(WesternEuropeCatalogues, Swedish) {
    const auto lang = CreateLangTrans(6);
    // Rows 8 and 29 are empty on purpose of the table, so an empty result is the expected answer
    // for them.
    EXPECT_EQ(lang->Message(8), u"");
    EXPECT_EQ(lang->Message(29), u"");
    EXPECT_EQ(lang->Message(174), u"N");
    EXPECT_EQ(lang->Message(161), u"Byt ut");
    EXPECT_EQ(lang->Message(238), u"Kunde inte öppna com-port");
    EXPECT_EQ(lang->Message(246), u"4. Klicka på OK och ange lösenordet.");
    EXPECT_EQ(lang->Message(406), u"Oförmöget att ta fram \"out\" arkivet  \n");
    // The row is read without FormatMessage, so its placeholder must still be in it. If it were
    // lost in translation, the product index would have nowhere to go.
    EXPECT_NE(lang->Message(57).find(u"produktindex %d"), std::u16string::npos);
    EXPECT_EQ(lang->DayName(1), u"Måndag");
    EXPECT_EQ(lang->HelpSchedule(2), u" 2. Välj den första arbetsledarens namn från.");
    // The second step runs on into this line, set in by five blanks, so line numbers and step
    // numbers part from here on.
    EXPECT_EQ(lang->HelpSchedule(3), u"     listan.");
    EXPECT_EQ(lang->HelpSchedule(8), u"");
}

TEST(WesternEuropeCatalogues, Dutch) {
    const auto lang = CreateLangTrans(4);
    EXPECT_EQ(lang->DayName(0), u"Zondag");
    EXPECT_EQ(lang->DayName(1), u"Monday");
    EXPECT_EQ(lang->Message(307), u"    ");
    EXPECT_EQ(lang->Message(188), u"INTERVALLEN VAN 1/2 UUR");
    EXPECT_EQ(lang->Message(190), u"PATTIES/€");
    // As in German, the blank between the words comes from the rows and not from the join.
    EXPECT_EQ(lang->Message(396) + lang->Message(397), u"Hele dag gesloten");
    EXPECT_EQ(lang->Message(174), u"Nee");
    EXPECT_EQ(lang->Message(246), u"    4. Selecteer OK en voer als daarom wordt gevraagd het wachtwoord in.  ");
    EXPECT_EQ(lang->HelpSchedule(0), u"Managerrooster instellen.");
    for (uint16_t line = 1; line <= 6; ++line)
        EXPECT_EQ(lang->HelpSchedule(line).substr(0, 3), std::u16string(1, static_cast<char16_t>(u'0' + line)) + u". ");
    EXPECT_EQ(lang->HelpSchedule(7), u"");
}

TEST(WesternEuropeCatalogues, Danish) {
    const auto lang = CreateLangTrans(17);
    EXPECT_EQ(lang->Message(0), u"Daypart 1");
    EXPECT_EQ(lang->Message(174), u"Nej");
    // Nothing follows the slash, whereas the German and Dutch rows end in a currency sign.
    EXPECT_EQ(lang->Message(190), u"BØFFER/");
    EXPECT_EQ(lang->Message(377), u"Day Manager");
    EXPECT_EQ(lang->Message(246), u"    4. Vælg OK, og indtast adgangskoden. ");
    EXPECT_EQ(lang->Message(406), u"Kan ikke åbne mappen \"out\" \n");
    EXPECT_EQ(lang->DayName(6), u"Lørdag");
    // Works in both directions: row 29 must be empty, and any other row that is empty fails.
    for (uint16_t n = 0; n < 416; ++n) EXPECT_EQ(lang->Message(n).empty(), n == 29) << n;
    EXPECT_EQ(lang->HelpSchedule(0), u"Angiv managerens skema.");
    EXPECT_EQ(lang->HelpSchedule(1), u" 1. Klik på cellen med den første managers ");
    EXPECT_EQ(lang->HelpSchedule(2), u"    navn.");
    EXPECT_EQ(lang->HelpSchedule(15), u"");
    // Every step line starts with a blank and its number, every continuation with four or five blanks.
    for (uint16_t line = 1; line < 22; ++line) {
        const std::u16string text = lang->HelpProductSettings(line);
        // The length is tested first so that the three characters read after it are sure to exist.
        const bool step = text.size() > 3 && text[0] == u' ' && text[1] >= u'1' && text[1] <= u'5' && text[2] == u'.';
        // Comparing four blanks also accepts five. An empty line fails, so the page has text on
        // every line up to 21.
        EXPECT_TRUE(step || text.substr(0, 4) == u"    ") << line;
    }
    EXPECT_EQ(lang->HelpProductSettings(22), u"");
}

}  // namespace
}  // namespace pallix::test
