#pragma once
// Message catalogues: every text the user reads in his language is asked
// for by number from the current catalogue. A catalogue object holds no
// data of its own; its texts are static tables of its unit.

#include <cstdint>
#include <memory>
#include <string>

namespace pallix {

// Texts added after the message table, whose 416 numbers keep their
// meaning: numbered from 0 in a table of their own in every catalogue.
inline constexpr uint16_t kFurtherTextCount = 1;
// The products of a recalled forecast whose names the code page cannot
// store in the product lists or the ignore file; "%s" takes their names,
// one a line.
inline constexpr uint16_t kUnheldProductNamesText = 0;

class LangTrans {
public:
    virtual ~LangTrans() = default;

    // Messages 0 to 415; 416 and above give five blanks.
    virtual std::u16string Message(uint16_t number) const = 0;
    // 0 = Sunday to 6 = Saturday; other indexes give the empty text.
    virtual std::u16string DayName(uint16_t day) const = 0;
    // Help pages: line 0 is the title, the page ends with an empty line;
    // lines past the end give the empty text.
    virtual std::u16string HelpSchedule(uint16_t line) const = 0;
    virtual std::u16string HelpSelectForecast(uint16_t line) const = 0;
    virtual std::u16string HelpReviewSales(uint16_t line) const = 0;
    virtual std::u16string HelpProductSettings(uint16_t line) const = 0;
    virtual std::u16string HelpProgramPHU(uint16_t line) const = 0;
    virtual std::u16string HelpUpdateKP(uint16_t line) const = 0;
    // A further text (kFurtherTextCount of them); a catalogue without a
    // text of its own for the number gives the English one, a number past
    // the table the empty text.
    virtual std::u16string FurtherText(uint16_t number) const;
};

// The one current catalogue. Before any language has been set (or when the
// settings file could not be read) the English catalogue serves.
const LangTrans& CurrentLang();

// Shorthand for CurrentLang().Message(number).
std::u16string Msg(uint16_t number);
// Shorthand for CurrentLang().FurtherText(number).
std::u16string FurtherMsg(uint16_t number);

// The language factory: stores the index in the main-window settings
// (unchanged, even outside 0..29), drops the current catalogue and creates
// the catalogue of the index. Never fails; unknown indexes give English.
void SetLanguage(int16_t index);

// How an index becomes a catalogue. The catalogues live in the languages
// library, which installs its factory at program start
// (pallix::InstallLanguages(), languages/LanguageFactory.h). Without an
// installed factory every index gives English.
using LangFactory = std::unique_ptr<LangTrans> (*)(int16_t index);
void InstallLangFactory(LangFactory factory);

// Drops the current catalogue (program end, tests): CurrentLang() is English
// again until the next SetLanguage.
void ReleaseCurrentLang();

}  // namespace pallix
