/*
 * Cuts file bytes into lines and converts between text and whole numbers. The reading functions
 * load the complete file first and pass its bytes to the splitting ones, which share one template
 * for 8-bit and 16-bit text. When the file cannot be read, the caller's vector keeps its old
 * contents. The wide number parser narrows its text to ASCII and then uses the 8-bit parser.
 */
#include "forecast/TextLines.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"

#include <charconv>
#include <cstdint>

namespace pallix::textlines {

namespace {

// The text "a\r\nb" gives "a" and "b", and "a\n" gives "a" plus an empty line if keepTrailingEmpty
// is set. Empty input gives no line, or one empty line with the flag. One CR at most is taken off
// each line.
template <typename Ch>
std::vector<std::basic_string<Ch>> Split(std::basic_string_view<Ch> text, bool keepTrailingEmpty)
{
    std::vector<std::basic_string<Ch>> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(Ch('\n'), start);
        if (end == std::basic_string_view<Ch>::npos) {
            std::basic_string_view<Ch> last = text.substr(start);
            if (!last.empty() && last.back() == Ch('\r'))
                last.remove_suffix(1);
            lines.emplace_back(last);
            return lines;
        }
        std::basic_string_view<Ch> line = text.substr(start, end - start);
        if (!line.empty() && line.back() == Ch('\r'))
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    if (keepTrailingEmpty)
        lines.emplace_back();
    return lines;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view bytes, bool keepTrailingEmpty)
{
    return Split(bytes, keepTrailingEmpty);
}

std::vector<std::u16string> SplitWideLines(std::string_view bytes, bool keepTrailingEmpty)
{
    if (HasUtf16LeBom(bytes)) {
        const std::u16string text = DecodeUtf16Le(bytes);
        return Split(std::u16string_view(text), keepTrailingEmpty);
    }
    std::vector<std::u16string> lines;
    for (const std::string& line : Split(bytes, keepTrailingEmpty))
        lines.push_back(ToWide(line));
    return lines;
}

bool ReadWideLines(const std::filesystem::path& path, std::vector<std::u16string>& lines, bool keepTrailingEmpty)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    lines = SplitWideLines(bytes, keepTrailingEmpty);
    return true;
}

bool ReadLines(const std::filesystem::path& path, std::vector<std::string>& lines, bool keepTrailingEmpty)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    lines = SplitLines(bytes, keepTrailingEmpty);
    return true;
}

std::optional<long> ParseWhole(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // from_chars accepts a leading minus but no plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::int32_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the text: "12a" stops at the letter and is refused, as is a value
    // beyond 32 bits.
    if (ec != std::errc{} || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> AsciiText(std::u16string_view text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t c : text) {
        if (c >= 0x80)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    return ascii;
}

std::optional<long> ParseWhole(std::u16string_view text)
{
    const std::optional<std::string> ascii = AsciiText(text);
    return ascii ? ParseWhole(std::string_view(*ascii)) : std::nullopt;
}

short To16(long value)
{
    // Keeps the low 16 bits and reads them as signed, so 40000 becomes -25536 and 65536 becomes 0.
    return static_cast<short>(static_cast<std::uint16_t>(static_cast<unsigned long>(value) & 0xFFFFu));
}

std::u16string Decimal(long value)
{
    const std::string digits = std::to_string(value);
    // Digits and the minus sign are ASCII, so widening them one by one is exact.
    return std::u16string(digits.begin(), digits.end());
}

void AddLine(std::string& out, std::string_view line)
{
    out.append(line);
    out.append("\r\n");
}

void AddLine(std::u16string& out, std::u16string_view line)
{
    out.append(line);
    out.append(u"\r\n");
}

}  // namespace pallix::textlines
