/*
 * Builds the text frames exchanged with the controller and checks the ones that come back.
 * Requests go through BuildFrame, whose text ends in a comma that is part of the checksum; replies
 * go through BuildReplyFrame, which adds a last comma and leaves it out of the sum. Error records
 * are parsed only after both the fixed layout and the checksum hold. The functions keep no state
 * apart from the constant layout tables.
 */
#include "wire/ControllerFrame.h"

#include <cstdio>

namespace pallix {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string Format03(int value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", value);
    return buf;
}

}  // namespace

FramePair PairOf(Framing framing)
{
    return framing == Framing::StxEtx ? FramePair{kStx, kEtx} : FramePair{'{', '}'};
}

Framing FramingForLanguage(int languageIndex)
{
    return languageIndex == 5 ? Framing::StxEtx : Framing::Braces;
}

std::optional<Framing> FramingOfOpen(char c)
{
    if (c == '{')
        return Framing::Braces;
    if (c == kStx)
        return Framing::StxEtx;
    return std::nullopt;
}

int TextChecksum(std::string_view text)
{
    // Bytes are summed as unsigned, so one above 127 adds its full value; "35," gives 51 + 53 + 44
    // = 148.
    unsigned sum = 0;
    for (unsigned char c : text)
        sum += c;
    return static_cast<int>(sum % 256);
}

std::string BuildFrame(std::string_view text, Framing framing)
{
    const FramePair p = PairOf(framing);
    std::string frame;
    frame.reserve(text.size() + 5);
    frame += p.open;
    frame += text;
    frame += Format03(TextChecksum(text));
    frame += p.close;
    return frame;
}

std::string RequestText(int opcode, int a, int b)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d,%1d,%02d,", opcode, a, b);
    return buf;
}

std::string OpcodeRequest(int opcode, Framing framing)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d,", opcode);
    return BuildFrame(buf, framing);
}

bool ReplyChecksumOk(std::string_view reply)
{
    if (reply.empty())
        return false;
    const std::string_view body = reply.substr(1);
    const auto comma = body.rfind(',');
    if (comma == std::string_view::npos)
        return false;
    // The first digit always weighs 100, so a checksum needs its leading zeros: "048" reads as 48,
    // but "48" would read as 480.
    int written = 0;
    int weight = 100;
    for (std::size_t i = comma + 1; i < body.size() && IsDigit(body[i]) && weight > 0; ++i, weight /= 10)
        written += (body[i] - '0') * weight;
    return written % 256 == TextChecksum(body.substr(0, comma));
}

std::string BuildReplyFrame(std::string_view fieldsText, Framing framing)
{
    const FramePair p = PairOf(framing);
    std::string frame;
    frame += p.open;
    frame += fieldsText;
    frame += ',';
    frame += Format03(TextChecksum(fieldsText));
    frame += p.close;
    return frame;
}

const ReplyLayout& ProductReplyLayout()
{
    // Field 3, the six bytes at 9 to 14, is the one that may hold non-digits.
    static const ReplyLayout layout{36, {3, 5, 8, 15, 19, 23, 27, 31}, 3};
    return layout;
}

const ReplyLayout& ProductNameReplyLayout()
{
    static const ReplyLayout layout{18, {3, 6, 13}, 2};
    return layout;
}

const ReplyLayout& ErrorRecordLayout()
{
    static const ReplyLayout layout{22, {5, 9, 13, 17}, -1};
    return layout;
}

bool MatchesLayout(std::string_view reply, const ReplyLayout& layout)
{
    if (static_cast<int>(reply.size()) != layout.length)
        return false;
    const auto framing = FramingOfOpen(reply.front());
    if (!framing || reply.back() != PairOf(*framing).close)
        return false;
    int start = 1;
    // One field more than there are commas: the last ends at the closing byte. Commas are checked
    // by position, so a name field may itself contain one.
    for (std::size_t f = 0; f <= layout.commas.size(); ++f) {
        const int end = f < layout.commas.size() ? layout.commas[f] : layout.length - 1;
        if (f < layout.commas.size() && reply[static_cast<std::size_t>(end)] != ',')
            return false;
        if (end <= start)
            return false;
        if (static_cast<int>(f) != layout.nameField) {
            for (int i = start; i < end; ++i)
                if (!IsDigit(reply[static_cast<std::size_t>(i)]))
                    return false;
        }
        start = end + 1;
    }
    return true;
}

std::string FormatErrorRecord(const ErrorRecord& r, Framing framing)
{
    char fields[32];
    std::snprintf(fields, sizeof fields, "%04d,%03d,%03d,%03d", r.minute, r.field2, r.event, r.field4);
    return BuildReplyFrame(fields, framing);
}

std::optional<ErrorRecord> ParseErrorRecord(std::string_view reply)
{
    // The layout check comes first because it proves the length and the digits that num reads
    // unchecked.
    if (!MatchesLayout(reply, ErrorRecordLayout()) || !ReplyChecksumOk(reply))
        return std::nullopt;
    auto num = [&](int pos, int width) {
        int v = 0;
        for (int i = 0; i < width; ++i)
            v = v * 10 + (reply[static_cast<std::size_t>(pos + i)] - '0');
        return v;
    };
    return ErrorRecord{num(1, 4), num(6, 3), num(10, 3), num(14, 3)};
}

int DateByte(int year, int month)
{
    // Adding 16 keeps the remainder non-negative for a negative year. Year 2024, month 5: 2024 %
    // 16 = 8, and 8 * 16 + 5 = 133.
    return (((year % 16) + 16) % 16) << 4 | (month & 0x0F);
}

}  // namespace pallix
