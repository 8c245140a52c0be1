#pragma once
// The controller's frame: opening character, text, three-digit checksum,
// closing character. Shared by the plan send, the end-of-day collector, the
// monitor and the simulated controller.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

inline constexpr char kStx = '\x02';
inline constexpr char kEtx = '\x03';

enum class Framing { Braces, StxEtx };

struct FramePair {
    char open;
    char close;
};

FramePair PairOf(Framing framing);
// Language index 5 frames with STX/ETX, every other with braces.
Framing FramingForLanguage(int languageIndex);
// The pair whose opening character is `c`, if any.
std::optional<Framing> FramingOfOpen(char c);

// Checksum of a request or record text: the sum of its bytes modulo 256
// (the text ends with its last comma).
int TextChecksum(std::string_view text);
// open + text + "%03d" checksum + close.
std::string BuildFrame(std::string_view text, Framing framing);
// "%02d,%1d,%02d," of a request with two arguments.
std::string RequestText(int opcode, int a, int b);
// A request carrying the opcode alone: "{35,148}".
std::string OpcodeRequest(int opcode, Framing framing);

// Reply checksum rule of the collector: drop the opening byte; the number
// after the last comma (digits weighted 100, 10, 1) must equal the sum of
// the bytes from the first byte after the opening one up to, not
// including, that comma, modulo 256. `reply` starts at its opening byte.
bool ReplyChecksumOk(std::string_view reply);

// A reply frame built as a controller answers: open + fields joined by
// commas + "," + checksum of the fields (the last comma not summed) + close.
std::string BuildReplyFrame(std::string_view fieldsText, Framing framing);

// Fixed layout of a framed reply: total length, comma positions (the
// opening byte at 0) and which field, if any, holds free bytes.
struct ReplyLayout {
    int length;
    std::vector<int> commas;
    int nameField;  // 0-based field index, -1 for none
};
const ReplyLayout& ProductReplyLayout();      // command 20: 36 bytes
const ReplyLayout& ProductNameReplyLayout();  // command 27: 18 bytes
const ReplyLayout& ErrorRecordLayout();       // error-buffer record: 22 bytes
// OPEN and CLOSE at the ends (either pair), commas where listed, digits
// only in every field but the name field.
bool MatchesLayout(std::string_view reply, const ReplyLayout& layout);

// One error-buffer record.
struct ErrorRecord {
    int minute = 0;   // 0000-1439
    int field2 = 0;   // product index, or day of month in a date record
    int event = 0;    // event code
    int field4 = 0;   // day part, or date byte in a date record
    bool operator==(const ErrorRecord&) const = default;
    bool IsEnd() const { return minute == 0 && field2 == 0 && event == 0 && field4 == 0; }
    bool IsDate() const { return event == 10 || event == 11 || event == 14 || event == 15; }
};
inline constexpr int kErrorRecordLength = 22;
// "%c%04d,%03d,%03d,%03d,%03d%c" with the checksum of positions 1 to 16.
std::string FormatErrorRecord(const ErrorRecord& record, Framing framing);
// A record that matches the layout and whose checksum holds.
std::optional<ErrorRecord> ParseErrorRecord(std::string_view reply);
// Year modulo 16 in the upper four bits, month in the lower four.
int DateByte(int year, int month);

}  // namespace pallix
