#pragma once
// The English catalogue: the reference for every message number.

#include "core/LangTrans.h"

#include <cstddef>
#include <string_view>

namespace pallix {

class EnglishTrans : public LangTrans {
public:
    EnglishTrans() = default;

    std::u16string Message(uint16_t number) const override;
    std::u16string DayName(uint16_t day) const override;
    std::u16string HelpSchedule(uint16_t line) const override;
    std::u16string HelpSelectForecast(uint16_t line) const override;
    std::u16string HelpReviewSales(uint16_t line) const override;
    std::u16string HelpProductSettings(uint16_t line) const override;
    std::u16string HelpProgramPHU(uint16_t line) const override;
    std::u16string HelpUpdateKP(uint16_t line) const override;
};

// Number of messages every catalogue holds (0 to 415).
inline constexpr std::size_t kMessageCount = 416;
// The text of a message number past the table.
inline constexpr std::u16string_view kMissingMessageText = u"     ";

// The English further texts (LangTrans::FurtherText): the entry, or the
// empty text past the end of the table.
std::u16string EnglishFurtherText(uint16_t number);

// Table lookups shared by the catalogues: the entry, or the empty text past
// the end of the table.
std::u16string TableText(const std::u16string_view* table, std::size_t size, std::size_t index);
// Message lookup: the entry, or five blanks past the end.
std::u16string MessageText(const std::u16string_view* table, std::size_t size, std::size_t number);

}  // namespace pallix
