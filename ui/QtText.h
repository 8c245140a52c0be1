#pragma once
// Conversions between the suite's wide text and Qt's strings. Only the
// window layer and the forms use them.

#include <QString>
#include <string>
#include <string_view>

namespace pallix {

inline QString ToQ(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string FromQ(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

}  // namespace pallix
