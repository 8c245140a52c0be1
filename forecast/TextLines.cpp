#include "forecast/TextLines.h"

#include "platform/FileSystem.h"

#include <charconv>
#include <cstdint>

namespace pallix::textlines {

std::vector<std::string> SplitLines(std::string_view bytes, bool keepTrailingEmpty)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            std::string_view last = bytes.substr(start);
            if (!last.empty() && last.back() == '\r')
                last.remove_suffix(1);
            lines.emplace_back(last);
            return lines;
        }
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    if (keepTrailingEmpty)
        lines.emplace_back();
    return lines;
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
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::int32_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

short To16(long value)
{
    return static_cast<short>(static_cast<std::uint16_t>(static_cast<unsigned long>(value) & 0xFFFFu));
}

void AddLine(std::string& out, std::string_view line)
{
    out.append(line);
    out.append("\r\n");
}

}  // namespace pallix::textlines
