/*
 * Formats printf-style texts in two widths with one template, Format. It walks the format once,
 * gathers flags, width and precision into a Directive, and hands it with the next argument to
 * AppendConversion. Numbers are printed by snprintf from a directive rebuilt by NumberSpec; texts
 * are cut and padded by AppendPadded. An argument counts as used only when its conversion has been
 * written, and a directive that can't be used lands in the output as it stood.
 */
#include "core/MessageFormat.h"

#include "platform/CodePage.h"

#include <cstdio>
#include <string>

namespace pallix {

// A real loses its fraction toward zero, so 2.9 gives 2 and -2.9 gives -2.
long long FormatArg::AsSigned() const {
    switch (kind_) {
    case Kind::Signed: return i_;
    case Kind::Unsigned: return static_cast<long long>(u_);
    case Kind::Real: return static_cast<long long>(d_);
    case Kind::Text: break;
    }
    return 0;
}

// The stored kind no longer tells an int from a long long, so the range decides: -1 gives
// 4294967295, not 18446744073709551615.
unsigned long long FormatArg::AsUnsigned() const {
    switch (kind_) {
    case Kind::Signed:
        // An int given to %u or %x prints as the 32-bit value it was.
        if (i_ >= INT32_MIN && i_ <= INT32_MAX) return static_cast<uint32_t>(static_cast<int32_t>(i_));
        return static_cast<unsigned long long>(i_);
    case Kind::Unsigned: return u_;
    case Kind::Real: return static_cast<unsigned long long>(d_);
    case Kind::Text: break;
    }
    return 0;
}

double FormatArg::AsReal() const {
    switch (kind_) {
    case Kind::Signed: return static_cast<double>(i_);
    case Kind::Unsigned: return static_cast<double>(u_);
    case Kind::Real: return d_;
    case Kind::Text: break;
    }
    return 0;
}

std::u16string FormatArg::Wide() const {
    if (kind_ != Kind::Text) return {};
    return isNarrow_ ? ToWide(narrow_) : wide_;
}

std::string FormatArg::Ansi() const {
    if (kind_ != Kind::Text) return {};
    return isNarrow_ ? narrow_ : FromWide(wide_);
}

namespace {

// Lets the shared templates fetch a text in the width of their output.
template <class CharT>
std::basic_string<CharT> TextOf(const FormatArg& arg);
template <>
std::u16string TextOf<char16_t>(const FormatArg& arg) { return arg.Wide(); }
template <>
std::string TextOf<char>(const FormatArg& arg) { return arg.Ansi(); }

// printf on one number; `conversion` is built here from checked characters only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <class T>
std::string PrintNumber(const std::string& conversion, T value) {
    // snprintf returns the full length even when it had to cut. Beyond 511 characters, as with
    // %.600f, a second pass prints into a string of n + 1 characters, the last for the terminator,
    // which resize then drops.
    char buffer[512];
    int n = std::snprintf(buffer, sizeof buffer, conversion.c_str(), value);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), conversion.c_str(), value);
    big.resize(static_cast<size_t>(n));
    return big;
}
#pragma GCC diagnostic pop

// A width or precision of -1 means not given. That differs from a precision of 0, which cuts a
// text to nothing.
struct Directive {
    std::string flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// Cuts before it pads: %-6.3s with abcdef gives abc and three blanks. Padding is blank even under
// the 0 flag.
template <class CharT>
void AppendPadded(std::basic_string<CharT>& out, std::basic_string<CharT> text, const Directive& d) {
    if (d.precision >= 0 && text.size() > static_cast<size_t>(d.precision)) text.resize(static_cast<size_t>(d.precision));
    const size_t width = d.width > 0 ? static_cast<size_t>(d.width) : 0;
    const size_t pad = width > text.size() ? width - text.size() : 0;
    const bool left = d.flags.find('-') != std::string::npos;
    if (!left) out.append(pad, CharT(' '));
    out += text;
    if (left) out.append(pad, CharT(' '));
}

// Going through unsigned char keeps a byte above 127 from being sign-extended when CharT is wider.
template <class CharT>
void AppendAscii(std::basic_string<CharT>& out, const std::string& ascii) {
    for (char c : ascii) out.push_back(static_cast<CharT>(static_cast<unsigned char>(c)));
}

// The length comes from the caller and matches the type passed on, whatever modifier the text had:
// %05hd is rebuilt as %05lld. Width and precision are written as digits, never as a star, so
// snprintf needs just the one value.
std::string NumberSpec(const Directive& d, const char* length, char conversion) {
    std::string printfFormat = "%" + d.flags;
    if (d.width >= 0) printfFormat += std::to_string(d.width);
    if (d.precision >= 0) printfFormat += "." + std::to_string(d.precision);
    printfFormat += length;
    printfFormat += conversion;
    return printfFormat;
}

template <class CharT>
void AppendConversion(std::basic_string<CharT>& out, const Directive& d, const FormatArg& arg) {
    const char c = d.conversion;
    if (c == 's' || arg.kind() == FormatArg::Kind::Text) {
        std::basic_string<CharT> text;
        if (arg.kind() == FormatArg::Kind::Text) {
            text = TextOf<CharT>(arg);
            // A text under %c shows its first unit, or nothing when empty.
            if (c == 'c') text.resize(std::min<size_t>(text.size(), 1));
        } else if (arg.kind() == FormatArg::Kind::Real) {
            // %g keeps six significant digits, so 1234567.0 is written as 1.23457e+06.
            AppendAscii(text, PrintNumber("%g", arg.AsReal()));
        } else if (arg.kind() == FormatArg::Kind::Unsigned) {
            AppendAscii(text, std::to_string(arg.AsUnsigned()));
        } else {
            AppendAscii(text, std::to_string(arg.AsSigned()));
        }
        AppendPadded(out, std::move(text), d);
        return;
    }
    switch (c) {
    case 'd': case 'i':
        AppendAscii(out, PrintNumber(NumberSpec(d, "ll", c), arg.AsSigned()));
        break;
    case 'u': case 'x': case 'X': case 'o':
        AppendAscii(out, PrintNumber(NumberSpec(d, "ll", c), arg.AsUnsigned()));
        break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        AppendAscii(out, PrintNumber(NumberSpec(d, "", c), arg.AsReal()));
        break;
    case 'c': {
        // AppendPadded would take a precision as a cut, and %.0c would lose its character.
        Directive noPrecision = d;
        noPrecision.precision = -1;
        AppendPadded(out, std::basic_string<CharT>(1, static_cast<CharT>(arg.AsUnsigned())), noPrecision);
        break;
    }
    default:
        break;
    }
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

constexpr int kMaxField = 4096;  // width and precision beyond this are cut

template <class CharT>
std::basic_string<CharT> Format(std::basic_string_view<CharT> fmt, std::initializer_list<FormatArg> args) {
    std::basic_string<CharT> out;
    const FormatArg* next = args.begin();
    const FormatArg* const end = args.end();
    size_t i = 0;
    while (i < fmt.size()) {
        const CharT ch = fmt[i];
        if (ch != CharT('%')) {
            out.push_back(ch);
            ++i;
            continue;
        }
        const size_t start = i++;
        if (i < fmt.size() && fmt[i] == CharT('%')) {
            out.push_back(CharT('%'));
            ++i;
            continue;
        }
        Directive d;
        // argp runs ahead over star values while next stays put, so a directive that fails later
        // gives its arguments back to the following one.
        const FormatArg* argp = next;
        bool ok = true;
        while (i < fmt.size()) {
            const char16_t f = static_cast<char16_t>(fmt[i]);
            if (f == u'-' || f == u'+' || f == u' ' || f == u'#' || f == u'0') {
                if (d.flags.find(static_cast<char>(f)) == std::string::npos) d.flags += static_cast<char>(f);
                ++i;
            } else {
                break;
            }
        }
        // Leaves the target alone when no number follows. That is why precision is set to 0 before
        // its call: %.f then prints without decimals, while %f keeps -1.
        auto readNumber = [&](int& target) {
            if (i < fmt.size() && fmt[i] == CharT('*')) {
                ++i;
                if (argp == end || argp->kind() == FormatArg::Kind::Text) { ok = false; return; }
                long long v = (argp++)->AsSigned();
                // A negative star width means left-aligned, so -8 becomes the minus flag and width
                // 8. A negative star precision becomes -1, not given.
                if (&target == &d.width && v < 0) {
                    d.flags += '-';
                    v = -v;
                }
                target = v < 0 ? -1 : static_cast<int>(std::min<long long>(v, kMaxField));
                return;
            }
            if (i < fmt.size() && IsDigit(static_cast<char16_t>(fmt[i]))) {
                long long v = 0;
                while (i < fmt.size() && IsDigit(static_cast<char16_t>(fmt[i]))) {
                    // Cutting at every digit keeps v at 40969 or less before the cut, so a long
                    // run of digits can't overflow.
                    v = std::min<long long>(v * 10 + (fmt[i] - CharT('0')), kMaxField);
                    ++i;
                }
                target = static_cast<int>(v);
            }
        };
        readNumber(d.width);
        if (ok && i < fmt.size() && fmt[i] == CharT('.')) {
            ++i;
            d.precision = 0;
            readNumber(d.precision);
        }
        while (ok && i < fmt.size()) {
            const char16_t l = static_cast<char16_t>(fmt[i]);
            if (l == u'h' || l == u'l' || l == u'L' || l == u'z' || l == u'j' || l == u't' || l == u'q') ++i;
            else break;
        }
        static constexpr std::u16string_view kConversions = u"diuxXocsfFeEgG";
        if (ok && i < fmt.size() && kConversions.find(static_cast<char16_t>(fmt[i])) != std::u16string_view::npos) {
            d.conversion = static_cast<char>(fmt[i]);
            ++i;
            if (argp != end) {
                AppendConversion(out, d, *argp);
                // Commits the star values together with the converted argument.
                next = argp + 1;
                continue;
            }
        } else if (ok && i < fmt.size()) {
            ++i;  // unknown conversion: copied with its letter
        }
        // Not a usable directive: copy it as written, arguments untouched.
        out.append(fmt.substr(start, i - start));
    }
    return out;
}

}  // namespace

std::u16string FormatMessageList(std::u16string_view format, std::initializer_list<FormatArg> args) {
    return Format<char16_t>(format, args);
}

std::string FormatAnsiList(std::string_view format, std::initializer_list<FormatArg> args) {
    return Format<char>(format, args);
}

}  // namespace pallix
