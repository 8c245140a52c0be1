#pragma once
// Catalogues written as numbered entries. Every text carries its own number
// ({105, u"..."}), so a row moved or left out can never renumber the rest:
// the checks below run at compile time and a table with a gap, a repeat or
// a help page without its single closing empty line does not build.
//
// A language's source file holds its tables and one class:
//
//   namespace {
//   constexpr NumberedText kMessages[] = {{0, u"..."}, ..., {415, u"..."}};
//   constexpr NumberedText kDayNames[] = {{0, u"..."}, ..., {6, u"..."}};
//   constexpr NumberedText kHelpSchedule[] = {{0, u"title"}, ..., {7, u""}};
//   ... five more help pages ...
//   PALLIX_CHECK_CATALOGUE(kMessages, kDayNames, kHelpSchedule, kHelpSelectForecast,
//                          kHelpReviewSales, kHelpProductSettings, kHelpProgramPHU, kHelpUpdateKP);
//   constexpr NumberedText kFurther[] = {{0, u"..."}};  // the texts after the message table
//   PALLIX_CHECK_FURTHER_TEXTS(kFurther);
//   constexpr CatalogueTables kTables{kMessages, kDayNames, {kHelpSchedule, ...}, kFurther};
//   }  // namespace
//   LatinTrans::LatinTrans() : NumberedCatalogue(kTables) {}
//
// Texts are held as Unicode and returned unchanged.

#include "core/LangTrans.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pallix {

struct NumberedText {
    uint16_t number;
    std::u16string_view text;
};

// The entries are numbered 0, 1, 2, ... in order, each number once.
template <std::size_t N>
constexpr bool NumberedFromZero(const NumberedText (&table)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].number != i) return false;
    }
    return true;
}

// A help page: numbered from 0, a title, and one empty line that ends it.
template <std::size_t N>
constexpr bool IsHelpPage(const NumberedText (&page)[N]) {
    if (N < 2 || !NumberedFromZero(page) || !page[N - 1].text.empty()) return false;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (page[i].text.empty()) return false;
    }
    return true;
}

#define PALLIX_CHECK_CATALOGUE(messages, days, h1, h2, h3, h4, h5, h6)                              \
    static_assert(std::size(messages) == 416 && ::pallix::NumberedFromZero(messages),                \
                  "messages must be numbered 0 to 415, each once");                                  \
    static_assert(std::size(days) == 7 && ::pallix::NumberedFromZero(days),                          \
                  "day names must be numbered 0 (Sunday) to 6");                                     \
    static_assert(::pallix::IsHelpPage(h1) && ::pallix::IsHelpPage(h2) && ::pallix::IsHelpPage(h3) && \
                      ::pallix::IsHelpPage(h4) && ::pallix::IsHelpPage(h5) && ::pallix::IsHelpPage(h6), \
                  "help pages are numbered from 0 and end with their only empty line")

// A catalogue's further texts (LangTrans::FurtherText): numbered from 0,
// one for each number LangTrans.h names.
#define PALLIX_CHECK_FURTHER_TEXTS(further)                                                         \
    static_assert(std::size(further) == ::pallix::kFurtherTextCount && ::pallix::NumberedFromZero(further), \
                  "further texts must be numbered 0 to kFurtherTextCount - 1, each once")

struct CatalogueTables {
    std::span<const NumberedText> messages;
    std::span<const NumberedText> dayNames;
    // schedule, select forecast, review sales, product settings, program PHU, update controller
    std::array<std::span<const NumberedText>, 6> help;
    std::span<const NumberedText> further{};
};

// Lookups over numbered tables: a message past 415 gives five blanks, a day
// name or help line past its table the empty text.
class NumberedCatalogue : public LangTrans {
public:
    std::u16string Message(uint16_t number) const override;
    std::u16string DayName(uint16_t day) const override;
    std::u16string HelpSchedule(uint16_t line) const override;
    std::u16string HelpSelectForecast(uint16_t line) const override;
    std::u16string HelpReviewSales(uint16_t line) const override;
    std::u16string HelpProductSettings(uint16_t line) const override;
    std::u16string HelpProgramPHU(uint16_t line) const override;
    std::u16string HelpUpdateKP(uint16_t line) const override;
    std::u16string FurtherText(uint16_t number) const override;

protected:
    explicit NumberedCatalogue(const CatalogueTables& tables) : tables_(tables) {}

private:
    std::u16string Help(std::size_t page, uint16_t line) const;
    const CatalogueTables& tables_;
};

}  // namespace pallix
