#pragma once
// printf-style formatting of catalogue texts, safe against whatever a
// translation holds: a stray '%', an unknown conversion, a missing argument
// or an argument of the wrong kind never reads past the given arguments.
//
// Conversions: %d %i %u %x %X %o %c %s %f %F %e %E %g %G and %%, with flags
// (- + blank 0 #), width and precision (numbers or '*' taken from the
// arguments) and length modifiers (h hh l ll z j t L), which are accepted
// and ignored. A conversion without its argument, or an unknown one, is
// copied as written. A number given to %s is written in decimal, a text
// given to a number conversion is written as text.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pallix {

class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Real, Text };

    FormatArg(int v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(long v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(long long v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(short v) : kind_(Kind::Signed), i_(v) {}
    FormatArg(unsigned v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(unsigned long v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(unsigned long long v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(unsigned short v) : kind_(Kind::Unsigned), u_(v) {}
    FormatArg(double v) : kind_(Kind::Real), d_(v) {}
    FormatArg(float v) : kind_(Kind::Real), d_(v) {}
    FormatArg(char16_t c) : kind_(Kind::Text), wide_(1, c) {}
    // Wide text.
    FormatArg(std::u16string_view s) : kind_(Kind::Text), wide_(s) {}
    FormatArg(const std::u16string& s) : kind_(Kind::Text), wide_(s) {}
    FormatArg(const char16_t* s) : kind_(Kind::Text), wide_(s ? s : u"") {}
    // 8-bit text in the ANSI code page.
    FormatArg(std::string_view s) : kind_(Kind::Text), narrow_(s), isNarrow_(true) {}
    FormatArg(const std::string& s) : FormatArg(std::string_view(s)) {}
    FormatArg(const char* s) : FormatArg(std::string_view(s ? s : "")) {}
    FormatArg(char c) : FormatArg(std::string_view(&c, 1)) {}

    Kind kind() const { return kind_; }
    long long AsSigned() const;
    unsigned long long AsUnsigned() const;
    double AsReal() const;
    // The text of a text argument, in either width.
    std::u16string Wide() const;
    std::string Ansi() const;

private:
    Kind kind_;
    long long i_ = 0;
    unsigned long long u_ = 0;
    double d_ = 0;
    std::u16string wide_;
    std::string narrow_;
    bool isNarrow_ = false;
};

std::u16string FormatMessageList(std::u16string_view format, std::initializer_list<FormatArg> args);

// FormatMessage(CurrentLang().Message(57), index, dayPart)
template <class... Args>
std::u16string FormatMessage(std::u16string_view format, const Args&... args) {
    return FormatMessageList(format, {FormatArg(args)...});
}

// The same on 8-bit text in the ANSI code page: the format and the text
// arguments are taken as ANSI bytes, the result is ANSI bytes.
std::string FormatAnsiList(std::string_view format, std::initializer_list<FormatArg> args);
template <class... Args>
std::string FormatAnsi(std::string_view format, const Args&... args) {
    return FormatAnsiList(format, {FormatArg(args)...});
}

}  // namespace pallix
