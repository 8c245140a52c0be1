/*
 * Checks records exchanged with the controller byte for byte, from building requests to accepting
 * or refusing replies. Each text gets a three-digit checksum, its byte sum modulo 256, and is
 * framed by braces or by STX and ETX. Requests count the comma before the checksum and replies
 * leave it out, so each direction has its own builder.
 */
#include "wire/ControllerCommands.h"
#include "wire/ControllerFrame.h"
#include "controller/TSerialComm.h"

#include <gtest/gtest.h>

namespace pallix {
namespace {

const std::string kStxS(1, kStx);
const std::string kEtxS(1, kEtx);

TEST(ControllerFrame, VersionRequestInBothFramings)
{
    EXPECT_EQ(RequestText(kp::kGetVersion, 0, 0), "25,0,00,");
    // The bytes sum to 379, and 379 - 256 = 123; framing characters stay out, so both framings
    // carry the same checksum.
    EXPECT_EQ(TextChecksum("25,0,00,"), 123);
    EXPECT_EQ(BuildFrame("25,0,00,", Framing::Braces), "{25,0,00,123}");
    EXPECT_EQ(BuildFrame("25,0,00,", Framing::StxEtx), kStxS + "25,0,00,123" + kEtxS);

    // The number the callback returns picks the framing: 0 gives braces, 5 gives STX and ETX.
    TSerialComm braces([] { return 0; });
    EXPECT_EQ(braces.Frame(RequestText(25, 0, 0)), "{25,0,00,123}");
    EXPECT_EQ(braces.Frame(RequestText(25, 0, 0)).size(), 13u);
    TSerialComm stx([] { return 5; });
    EXPECT_EQ(stx.Frame(RequestText(25, 0, 0)), kStxS + "25,0,00,123" + kEtxS);
}

// The restaurant number travels as two 16-bit halves in decimal: 18 * 65536 + 54919 = 1234567.
TEST(ControllerFrame, OpcodeOnlyRequestsOfTheCollector)
{
    const std::pair<int, const char*> cases[] = {
        {kp::kGetVersion, "{25,147}"}, {kp::kGetAll, "{34,147}"},     {kp::kGetNext, "{35,148}"},
        {kp::kGetLast, "{36,149}"},    {kp::kClearBuffer, "{37,150}"}, {kp::kEraseBuffer, "{38,151}"},
    };
    for (const auto& [op, frame] : cases)
        EXPECT_EQ(OpcodeRequest(op, Framing::Braces), frame) << op;
    EXPECT_EQ(OpcodeRequest(kp::kGetNext, Framing::StxEtx), kStxS + "35,148" + kEtxS);
    // The restaurant-number record of R1234567.
    EXPECT_EQ(BuildFrame("40,00018,54919,", Framing::Braces), "{40,00018,54919,237}");
}

// The status is 'g' for a matching checksum, 'b' for a differing one and 'c' for a broken frame.
// The reply with 500 passes because its digits add up to 149, just as those of 320 do.
TEST(ControllerFrame, CheckReplyCases)
{
    TSerialComm comm;
    struct Case {
        std::string reply;
        char status;
    } cases[] = {
        {"g{25,320,040}", 'g'},
        {"g{25,320,041}", 'b'},
        {"g{25320040ab}x", 'c'},        // 14 bytes, no comma at all
        {"g25,320,040}  ", 'c'},        // no opening character
        {"g{25,500,040}", 'g'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(comm.CheckReply(c.reply, kp::kVersionCheckLength), c.status) << c.reply;

    // Long checksum fields: weights past 10^7 vanish modulo 256 and the sum
    // never overflows, however many bytes the garbled field holds.
    const struct {
        std::string reply;
        uint8_t n;
        char status;
    } longFields[] = {
        {"g{25,320,100000000040}", 40, 'g'},
        {"g{25,320," + std::string(21, '9') + "000000040}", 60, 'g'},
        {"g{25,320,1000040}", 40, 'b'},
        {"g{" + std::string(90, '7') + "}", 99, 'c'},
        {"g{25,320," + std::string(200, 'z') + "}", 255, 'b'},
    };
    // 10^8 is a multiple of 256, so the leading 1 of 100000000040 adds nothing and 40 remains; in
    // 1000040 the million leaves 64, giving 104.
    for (const auto& c : longFields)
        EXPECT_EQ(comm.CheckReply(c.reply, c.n), c.status) << c.reply;

    TSerialComm stx([] { return 5; });
    EXPECT_EQ(stx.CheckReply("g" + kStxS + "25,320,040" + kEtxS, 14), 'g');
    // Braces are not the frame under language 5.
    EXPECT_EQ(stx.CheckReply("g{25,320,040}", 14), 'c');
}

TEST(ControllerFrame, ReplyChecksumRuleOfTheCollector)
{
    EXPECT_TRUE(ReplyChecksumOk("{25,320,040}"));
    EXPECT_FALSE(ReplyChecksumOk("{25,320,041}"));
    EXPECT_FALSE(ReplyChecksumOk("{25320}"));
    EXPECT_EQ(BuildReplyFrame("25,320", Framing::Braces), "{25,320,040}");
}

TEST(ControllerFrame, ErrorRecordLayout)
{
    EXPECT_EQ(FormatErrorRecord({}, Framing::Braces), "{0000,000,000,000,244}");
    const ErrorRecord r{754, 12, 3, 1};
    const std::string text = FormatErrorRecord(r, Framing::StxEtx);
    ASSERT_EQ(text.size(), static_cast<std::size_t>(kErrorRecordLength));
    EXPECT_TRUE(MatchesLayout(text, ErrorRecordLayout()));
    EXPECT_EQ(ParseErrorRecord(text), r);
    std::string bad = FormatErrorRecord(r, Framing::Braces);
    // Index 19 is the middle checksum digit, so 011 becomes 021; it stays a digit, and only the
    // checksum is wrong.
    bad[19] = bad[19] == '9' ? '0' : static_cast<char>(bad[19] + 1);
    EXPECT_FALSE(ParseErrorRecord(bad));
    EXPECT_FALSE(ParseErrorRecord("{0754,012,003,01,123}"));
    EXPECT_EQ(DateByte(2005, 12), 92);
}

// A name may hold commas and closing braces, so the layout goes by position: "A,B}C " fills six
// fixed places. The letter in "7x" fails despite a correct checksum.
TEST(ControllerFrame, ProductReplyLayoutsAllowAnyNameBytes)
{
    const std::string p20 = BuildReplyFrame("20,1,07,A,B}C ,010,020,241,005", Framing::Braces);
    EXPECT_EQ(p20.size(), 36u);
    EXPECT_TRUE(MatchesLayout(p20, ProductReplyLayout()));
    const std::string p27 = BuildReplyFrame("27,07,BIGMAC", Framing::Braces);
    EXPECT_EQ(p27.size(), 18u);
    EXPECT_TRUE(MatchesLayout(p27, ProductNameReplyLayout()));
    EXPECT_FALSE(MatchesLayout(BuildReplyFrame("27,7x,BIGMAC", Framing::Braces), ProductNameReplyLayout()));
}

}  // namespace
}  // namespace pallix
