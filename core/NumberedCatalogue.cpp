/*
 * Answers lookups by using the number as the row index, which works because the tables are
 * numbered from 0 without gaps. The tables are held by reference, so they must outlive the
 * catalogue. A number past a table gives a fallback text instead of a read outside it.
 */
#include "core/NumberedCatalogue.h"

#include "core/EnglishTrans.h"

namespace pallix {

namespace {

std::u16string Entry(std::span<const NumberedText> table, std::size_t index) {
    if (index >= table.size()) return {};
    return std::u16string(table[index].text);
}

}  // namespace

std::u16string NumberedCatalogue::Message(uint16_t number) const {
    if (number >= tables_.messages.size()) return std::u16string(kMissingMessageText);
    return Entry(tables_.messages, number);
}
std::u16string NumberedCatalogue::DayName(uint16_t day) const { return Entry(tables_.dayNames, day); }
// The page is not checked, so callers pass 0 to 5 in the order of CatalogueTables::help.
std::u16string NumberedCatalogue::Help(std::size_t page, uint16_t line) const {
    return Entry(tables_.help[page], line);
}
std::u16string NumberedCatalogue::HelpSchedule(uint16_t line) const { return Help(0, line); }
std::u16string NumberedCatalogue::HelpSelectForecast(uint16_t line) const { return Help(1, line); }
std::u16string NumberedCatalogue::HelpReviewSales(uint16_t line) const { return Help(2, line); }
std::u16string NumberedCatalogue::HelpProductSettings(uint16_t line) const { return Help(3, line); }
std::u16string NumberedCatalogue::HelpProgramPHU(uint16_t line) const { return Help(4, line); }
std::u16string NumberedCatalogue::HelpUpdateKP(uint16_t line) const { return Help(5, line); }
std::u16string NumberedCatalogue::FurtherText(uint16_t number) const {
    // An empty further table, its default, sends each number to the English text.
    if (number < tables_.further.size()) return std::u16string(tables_.further[number].text);
    return LangTrans::FurtherText(number);
}

}  // namespace pallix
