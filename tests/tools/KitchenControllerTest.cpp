/*
 * Feeds raw bytes to a simulated controller in this process and checks both the bytes it answers
 * and the tables it is left with. A record is answered by `g` when taken and `b` when refused, and
 * table reads bring `g` and a data frame in one string. Tables, clear counts and try counts live
 * on between calls, so the order of calls within a test matters and each test builds its own
 * controller. The last test needs no controller and checks the default waits and tries.
 */
#include "tools/KitchenSim.h"

#include "wire/ControllerCommands.h"
#include "wire/ControllerTiming.h"

#include <gtest/gtest.h>

namespace pallix::sim {
namespace {

// Joins the chunks and drops their delays, so a reply in two parts looks like a whole one here; a
// test of the splitting has to call Receive itself.
std::string Say(KitchenController& kp, const std::string& bytes)
{
    std::string all;
    for (const auto& chunk : kp.Receive(bytes))
        all += chunk.bytes;
    return all;
}

TEST(KitchenController, PlanSentCanBeReadBack)
{
    KitchenController kp(SimOptions{});
    EXPECT_EQ(Say(kp, BuildFrame("52,1,0630,0001,0002,0003,0004,0005,0006,0007,0008,0009,0010,0011,0012,0013,"
                                 "0014,0015,0016,",
                                 Framing::Braces)),
              "g");
    // The slot number goes out as `8` but is read back below as `08`.
    EXPECT_EQ(Say(kp, BuildFrame("18,2,8,000,001,002,003,004,005,006,007,", Framing::Braces)), "g");
    // The name is the six bytes `A{B}C,` with its own comma, followed by the separating comma. It
    // has to be cut by length, and the braces inside it must not end the frame.
    EXPECT_EQ(Say(kp, BuildFrame("49,0,03,A{B}C,,010,020,241,005,003,000,150,050,030,020,010,020,030,1,",
                                 Framing::Braces)),
              "g");
    const std::string half = Say(kp, BuildFrame(RequestText(kp::kGetHalfHourSales4, 0, 1), Framing::Braces));
    EXPECT_EQ(half.size(), static_cast<std::size_t>(kp::kHalfHourReply4Length));
    // Only the head is compared, up to the middle of the second count; the length check above
    // covers the rest of the reply.
    EXPECT_EQ(half.substr(0, 22), "g{53,0,01,0630,0001,00");
    const std::string phu = Say(kp, BuildFrame(RequestText(kp::kGetPhuSlots, 2, 8), Framing::Braces));
    EXPECT_EQ(phu, "g" + BuildReplyFrame("22,2,08,000,001,002,003,004,005,006,007", Framing::Braces));
    const std::string product = Say(kp, BuildFrame(RequestText(kp::kGetProduct, 0, 3), Framing::Braces));
    EXPECT_EQ(product, "g" + BuildReplyFrame("20,0,03,A{B}C,,010,020,241,005", Framing::Braces));
    // The read-back shows just the first four values, so the table itself is checked for all 14
    // that were sent.
    EXPECT_EQ(kp.Tables().products[0][3].values.size(), 14u);
}

TEST(KitchenController, NameFieldOfTheChineseLanguagesIsAccepted)
{
    // Language indexes 10 and 11 put the byte 254 in front of the six name
    // bytes; the controller keeps the six bytes.
    const struct {
        std::string field;
        std::string stored;
    } cases[] = {
        {"\xFE\x4E\x2D\x65\x87  ", "\x4E\x2D\x65\x87  "},
        {"\xFE\x7D\x2C\x65\x87\x5B\x57", "\x7D\x2C\x65\x87\x5B\x57"},  // a closing brace and a comma
        {"\xFE      ", "      "},
        {"BURG  ", "BURG  "},
    };
    for (const auto& c : cases) {
        // A fresh controller for each case, so that a product stored by the case before can't make
        // this one pass.
        KitchenController kp(SimOptions{});
        EXPECT_EQ(Say(kp, BuildFrame("19,1,05," + c.field + ",031,007,241,005,002,", Framing::Braces)), "g");
        EXPECT_EQ(kp.Tables().products[1][5].name, c.stored);
        EXPECT_EQ(kp.Tables().products[1][5].values, (std::vector<int>{31, 7, 241, 5, 2}));
        const std::string product = Say(kp, BuildFrame(RequestText(kp::kGetProduct, 1, 5), Framing::Braces));
        // The reply carries the stored six bytes without the leading 254, and four of the five
        // values: the last one, 002, is kept but not sent back.
        EXPECT_EQ(product, "g" + BuildReplyFrame("20,1,05," + c.stored + ",031,007,241,005", Framing::Braces));
    }
}

TEST(KitchenController, BadFramesAreRefused)
{
    KitchenController kp(SimOptions{});
    EXPECT_EQ(Say(kp, "{46,04,123}"), "b");             // wrong checksum
    EXPECT_EQ(Say(kp, BuildFrame("99,1,", Framing::Braces)), "b");  // unknown command
    // Bytes ahead of the opening brace are skipped, and the two refusals before it don't keep the
    // same controller from taking a good frame.
    EXPECT_EQ(Say(kp, "noise" + BuildFrame("46,04,", Framing::Braces)), "g");
    SimOptions old;
    // At version 320 the commands 26 and 45 are refused while 18 is still taken, so the version
    // decides by command.
    old.version = 320;
    KitchenController k320(old);
    EXPECT_EQ(Say(k320, BuildFrame("26,001,000,000,000,", Framing::Braces)), "b");
    EXPECT_EQ(Say(k320, BuildFrame("45,04,11,", Framing::Braces)), "b");
    EXPECT_EQ(Say(k320, BuildFrame("18,2,0,000,001,002,003,004,005,006,007,", Framing::Braces)), "g");
}

TEST(KitchenController, GoodOnlyOnTheNthCopy)
{
    SimOptions o;
    o.goodOnTry = 3;
    KitchenController kp(o);
    const std::string frame = BuildFrame("46,04,", Framing::Braces);
    EXPECT_EQ(Say(kp, frame), "b");
    EXPECT_EQ(Say(kp, frame), "b");
    EXPECT_EQ(Say(kp, frame), "g");
    // The bytes are the same as before, yet after a `g` the count starts again at the first copy.
    EXPECT_EQ(Say(kp, frame), "b");  // the next record counts anew
}

TEST(KitchenController, SplitRepliesComeInTwoParts)
{
    SimOptions o;
    o.splitReply = true;
    KitchenController kp(o);
    const auto chunks = kp.Receive(OpcodeRequest(kp::kGetNext, Framing::StxEtx));
    // An assertion that stops the test, because chunks[1] is read next.
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1].delay, o.splitDelay);
    EXPECT_EQ(chunks[0].bytes + chunks[1].bytes, FormatErrorRecord({}, Framing::StxEtx));
}

// A reply lost on the line: the controller did what was asked, the sender
// hears nothing; here only the second clear of the buffer, the first passes.
TEST(KitchenController, ReplyLostAfterTheRequestWasCarriedOut)
{
    SimOptions o;
    o.loseReply = true;
    // The three settings together pick the frame that goes unanswered: clears alone count, one
    // passes, one loses its reply, and the third is answered again.
    o.faultCommand = kp::kClearBuffer;
    o.faultsAfter = 1;
    o.faultFrames = 1;
    KitchenController kp(o);
    kp.Tables().errors.push_back({650, 5, 3, 1});
    const std::string clear = OpcodeRequest(kp::kClearBuffer, Framing::Braces);
    EXPECT_EQ(Say(kp, clear), FormatErrorRecord({}, Framing::Braces));
    // A new record goes in before the silent clear, so that the empty buffer afterwards proves the
    // clear was carried out and not just dropped.
    kp.Tables().errors.push_back({651, 7, 1, 0});
    EXPECT_EQ(Say(kp, clear), "");
    EXPECT_TRUE(kp.Tables().errors.empty());
    EXPECT_EQ(kp.Tables().clears, 2);
    EXPECT_EQ(Say(kp, clear), FormatErrorRecord({}, Framing::Braces));
}

TEST(KitchenController, DumpEscapesBytes)
{
    // The percent sign is escaped as well, or a literal `%02` in the data would look like an
    // escaped byte.
    EXPECT_EQ(DumpEscape(std::string("a%b\x02\xE9", 5)), "a%25b%02%E9");
}

TEST(ControllerTimingDefaults, RecordWaitEndsBetweenTwoAndThreeSeconds)
{
    const ControllerTiming defaults;
    // The wait starts somewhere between the two readings of the clock,
    // however long the machine takes between them.
    const auto before = std::chrono::steady_clock::now();
    const auto deadline = WaitDeadline(defaults.recordAnswerWait, defaults);
    const auto after = std::chrono::steady_clock::now();
    // With a wait W begun between the readings, deadline - before is at least W and deadline -
    // after at most W. A slow machine can therefore only loosen the two checks, not fail a wait of
    // the right length.
    EXPECT_GT(deadline - before, std::chrono::seconds(2));
    EXPECT_LE(deadline - after, std::chrono::seconds(3));
    EXPECT_EQ(defaults.requestReplyWait, std::chrono::seconds(10));
    EXPECT_EQ(defaults.recordTries, 4);
    EXPECT_EQ(defaults.requestTries, 2);
}

}  // namespace
}  // namespace pallix::sim
