// The simulated controller answering the end-of-day collector's and the
// monitor's requests, as they frame them.
#include "SimProcess.h"

#include "wire/CSerial.h"
#include "wire/ControllerCommands.h"
#include "wire/ControllerFrame.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pallix {
namespace {

using test::DumpValues;
using test::SimProcess;

// Writes a request and collects the reply until its closing byte (or a
// single status byte).
std::string Exchange(CSerial& port, const std::string& frame, Framing framing)
{
    EXPECT_EQ(port.Write(frame.data(), static_cast<int>(frame.size())), static_cast<int>(frame.size()));
    std::string reply;
    // One deadline covers the whole reply, however many reads it takes. If it passes, the bytes
    // collected so far are returned and the caller's comparison fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (port.WaitForBytes(1, deadline)) {
        char buf[256];
        const int n = port.Read(buf, sizeof buf);
        reply.append(buf, static_cast<std::size_t>(n));
        // The status bytes are compared with the whole reply, so a 'g' read together with the
        // start of a frame does not end the loop; the closing byte does.
        if (reply.back() == PairOf(framing).close || reply == "b" || reply == "g")
            break;
    }
    return reply;
}

// The stream is a temporary, so the file is flushed and closed before the path is returned, and
// the simulator can be started on it at once.
std::string WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// The parameter both frames the requests and tells Exchange which closing byte ends a reply.
class EndOfDay : public ::testing::TestWithParam<Framing> {};

TEST_P(EndOfDay, ErrorBufferIsReadRecordByRecord)
{
    const Framing framing = GetParam();
    // mkdtemp replaces the X's in place, so the template must be a writable array.
    char tmpl[] = "/tmp/pallix-eod-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(tmpl);
    const std::string errors = WriteFile(dir / "errors.txt", "# minute,field2,event,field4\n"
                                                             "0300,012,010,092\n"
                                                             "0650,005,003,001\n"
                                                             "0651,007,001,000\n");
    const std::string products = WriteFile(dir / "products.txt", "0,0,BIGMAC,10,20,30,40\n1,23,FRIES\n");
    SimProcess sim({"--errors", errors, "--products", products, "--version", "427"});
    ASSERT_TRUE(sim.Ready());
    CSerial port;
    ASSERT_TRUE(port.Open(1, 19200));

    const std::string version = Exchange(port, OpcodeRequest(kp::kGetVersion, framing), framing);
    // Index 0 is the status byte and index 1 the opening byte, so the frame starts at 1 and its
    // body at 2. The 427 is the version from the command line.
    ASSERT_EQ(version.substr(0, 1), "g");
    EXPECT_TRUE(ReplyChecksumOk(version.substr(1)));
    EXPECT_EQ(version.substr(2, 7), "25,427,");

    EXPECT_EQ(Exchange(port, BuildFrame("40,00018,54919,", framing), framing), "g");

    const std::string name = Exchange(port, BuildFrame("27,0,00,", framing), framing);
    ASSERT_EQ(name.substr(0, 1), "g");
    EXPECT_TRUE(MatchesLayout(name.substr(1), ProductNameReplyLayout()));
    EXPECT_EQ(name.substr(8, 6), "BIGMAC");
    const std::string product = Exchange(port, BuildFrame("20,1,23,", framing), framing);
    ASSERT_EQ(product.substr(0, 1), "g");
    EXPECT_TRUE(MatchesLayout(product.substr(1), ProductReplyLayout()));
    // The name field is six characters wide, so FRIES is followed by one space.
    EXPECT_EQ(product.substr(10, 6), "FRIES ");

    // Error records come without a leading status byte. Each call is a real request that can move
    // the simulator's reading position, so the order of the calls below matters.
    auto record = [&](int op) {
        const std::string r = Exchange(port, OpcodeRequest(op, framing), framing);
        EXPECT_EQ(r.size(), static_cast<std::size_t>(kErrorRecordLength)) << r;
        EXPECT_EQ(r.front(), PairOf(framing).open);
        return ParseErrorRecord(r);
    };
    // GetAll gives the first record, GetNext steps on, and GetLast repeats the record just sent
    // without moving: 650 comes twice, then 651.
    EXPECT_EQ(record(kp::kGetAll), (ErrorRecord{300, 12, 10, 92}));
    EXPECT_EQ(record(kp::kGetNext), (ErrorRecord{650, 5, 3, 1}));
    EXPECT_EQ(record(kp::kGetLast), (ErrorRecord{650, 5, 3, 1}));
    EXPECT_EQ(record(kp::kGetNext), (ErrorRecord{651, 7, 1, 0}));
    EXPECT_EQ(record(kp::kGetNext), ErrorRecord{});  // the end of the buffer
    EXPECT_EQ(record(kp::kGetNext), ErrorRecord{});
    EXPECT_EQ(record(kp::kClearBuffer), ErrorRecord{});
    EXPECT_EQ(record(kp::kGetAll), ErrorRecord{});

    port.Close();
    std::filesystem::remove_all(dir);
    const std::string dump = sim.StopAndDump();
    EXPECT_EQ(DumpValues(dump, "restaurant"), std::vector<std::string>{"18,54919"});
    EXPECT_EQ(DumpValues(dump, "clears"), std::vector<std::string>{"1"});
    EXPECT_EQ(DumpValues(dump, "errors"), std::vector<std::string>{"0"});
}

INSTANTIATE_TEST_SUITE_P(BothFramings, EndOfDay, ::testing::Values(Framing::Braces, Framing::StxEtx));

TEST(EndOfDaySim, OlderFirmwareRefusesRestaurantAndProductNames)
{
    SimProcess sim({"--older-firmware"});
    ASSERT_TRUE(sim.Ready());
    CSerial port;
    ASSERT_TRUE(port.Open(1, 19200));
    EXPECT_EQ(Exchange(port, BuildFrame("40,00018,54919,", Framing::Braces), Framing::Braces), "b");
    EXPECT_EQ(Exchange(port, BuildFrame("27,0,00,", Framing::Braces), Framing::Braces), "b");
    // The 39 record is still accepted, so the option refuses particular records, not every one.
    EXPECT_EQ(Exchange(port, BuildFrame("39,013,045,", Framing::Braces), Framing::Braces), "g");
}

TEST(EndOfDaySim, PortCanBeReopenedBetweenExchanges)
{
    SimProcess sim({});
    ASSERT_TRUE(sim.Ready());
    for (int i = 0; i < 5; ++i) {
        // The port leaves scope on each pass without Close, so the next Open of the same number
        // relies on the destructor having released it.
        CSerial port;
        ASSERT_TRUE(port.Open(1, 19200)) << i;
        EXPECT_EQ(Exchange(port, OpcodeRequest(kp::kGetNext, Framing::Braces), Framing::Braces),
                  "{0000,000,000,000,244}");
    }
}

}  // namespace
}  // namespace pallix
