/*
 * Runs TSerialComm, and once the bare CSerial, against the simulated controller program over
 * pseudo-terminals. A test starts a SimProcess, whose arguments pick the behaviour or fault, and
 * then opens COM ports that lead to it through the environment variables SimProcess has set; the
 * simulator therefore has to exist before the port is opened. The result letter shows the outcome
 * on the program's side, and the dump written when the simulator stops shows what reached the
 * other side. The time limits are shared state: the fixture puts generous ones in force, and cases
 * that get no answer nest shorter ones inside them.
 */
#include "SimProcess.h"

#include "wire/ControllerTiming.h"
#include "controller/TSerialComm.h"

#include <gtest/gtest.h>

#include <optional>

namespace pallix {
namespace {

using test::DumpValues;
using test::SimProcess;

// Short limits, for the tries that nothing answers.
ControllerTiming Unanswered()
{
    return FastControllerTiming(std::chrono::milliseconds(200));
}

// An answer the simulator gives gets a generous wait, however busy the
// machine; only the tries that nothing answers wait briefly.
ControllerTiming Answered()
{
    // Starts from the short limits, so only the two waits for an answer differ between the two
    // sets.
    ControllerTiming timing = Unanswered();
    timing.recordAnswerWait = timing.requestReplyWait = std::chrono::milliseconds(1500);
    return timing;
}

class WithSim : public ::testing::Test {
protected:
    ScopedControllerTiming timing_{Answered()};
};

TEST_F(WithSim, SimulatorPrintsOneLinePerPort)
{
    SimProcess sim({}, 2);
    ASSERT_TRUE(sim.Ready());
    // SimProcess keeps the lines printed before READY and drops READY itself, so two ports give
    // exactly two.
    ASSERT_EQ(sim.Lines().size(), 2u);
    // rfind with position 0 is a prefix test; the rest of the device name changes from run to run.
    EXPECT_EQ(sim.Lines()[0].rfind("COM1 /dev/", 0), 0u);
    EXPECT_EQ(sim.Lines()[1].rfind("COM2 /dev/", 0), 0u);
}

TEST_F(WithSim, RecordsAreAcceptedAndKept)
{
    SimProcess sim({});
    ASSERT_TRUE(sim.Ready());
    TSerialComm comm;
    ASSERT_TRUE(comm.Open(1, 19200));
    int tries = 0;
    // Counts transmissions: three tries for three records means that each was accepted the first
    // time.
    comm.SetTryObserver([&] { ++tries; });
    // Each record opens and closes the port again.
    EXPECT_EQ(comm.SendRecord("31,045,013,017,006,024,001,"), 'g');
    EXPECT_FALSE(comm.Serial().IsOpen());
    EXPECT_EQ(comm.SendRecord("23,001,002,004,008,"), 'g');
    EXPECT_EQ(comm.SendRecord("19,1,05,A}B,C ,010,020,241,005,003,"), 'g');
    EXPECT_EQ(tries, 3);
    // Stopping waits for the simulator to exit, so the dump is complete when it is read.
    const std::string dump = sim.StopAndDump();
    EXPECT_EQ(DumpValues(dump, "record"),
              (std::vector<std::string>{"31,045,013,017,006,024,001,", "23,001,002,004,008,",
                                        "19,1,05,A}B,C ,010,020,241,005,003,"}));
    EXPECT_EQ(DumpValues(dump, "crossover"), std::vector<std::string>{"1,2,4,8"});
    // The closing brace, the comma and the trailing blank in the name survive the framing, while
    // the numbers lose their leading zeros: 010 is kept as 10, and 05 becomes the 5 in the key.
    EXPECT_EQ(DumpValues(dump, "product.1.5"), std::vector<std::string>{"19:A}B,C :10,20,241,5,3"});
}

TEST_F(WithSim, RecordTriesAndTheirOutcome)
{
    // A record is sent four times at most. With --good-on 4 the last try succeeds; with --good-on
    // 5 the answer would come one try too late, so the result is 't' after 4 frames.
    struct Case {
        std::vector<std::string> args;
        char status;
        int frames;  // frames the controller saw
    } cases[] = {
        {{}, 'g', 1},
        {{"--good-on", "4"}, 'g', 4},
        {{"--good-on", "5"}, 't', 4},
        {{"--refuse"}, 't', 4},
        {{"--silent"}, 't', 4},
        {{"--garbage"}, 't', 4},
        {{"--split"}, 'g', 1},
    };
    for (const auto& c : cases) {
        // Declared before the simulator and the port object, so the short limits last until both
        // are gone and end with this round of the loop.
        std::optional<ScopedControllerTiming> quick;
        if (c.status == 't')
            quick.emplace(Unanswered());
        SimProcess sim(c.args);
        ASSERT_TRUE(sim.Ready());
        TSerialComm comm;
        comm.Open(1, 19200);
        EXPECT_EQ(comm.SendRecord("46,04,"), c.status) << c.args.size();
        EXPECT_EQ(DumpValues(sim.StopAndDump(), "frames"), std::vector<std::string>{std::to_string(c.frames)});
    }
}

TEST_F(WithSim, StxEtxFramingFollowsTheLanguageIndex)
{
    SimProcess sim({"--stx-only"});
    ASSERT_TRUE(sim.Ready());
    int language = 0;
    // The language is asked for through the callback, so changing the variable later switches the
    // framing of this same object.
    TSerialComm comm([&] { return language; });
    comm.Open(1, 19200);
    {
        const ScopedControllerTiming quick(Unanswered());  // braces go unanswered
        EXPECT_EQ(comm.SendRecord("46,04,"), 't');
    }
    language = 5;
    comm.Open(1, 19200);
    EXPECT_EQ(comm.SendRecord("46,04,"), 'g');
    // SendRecord closed the port, and ReadVersion is called here on an open one.
    comm.Open(1, 19200);
    EXPECT_EQ(comm.ReadVersion(), 'g');
    // The simulator reports 500 when no --version is given.
    EXPECT_EQ(comm.GetVersion(), 500);
}

TEST_F(WithSim, ReadVersionForEachGate)
{
    for (int version : {300, 320, 350, 400, 426, 500, 512}) {
        SimProcess sim({"--version", std::to_string(version)});
        ASSERT_TRUE(sim.Ready());
        TSerialComm comm;
        ASSERT_TRUE(comm.Open(1, 19200));
        ASSERT_TRUE(comm.SetLines(0));
        EXPECT_EQ(comm.ReadVersion(), 'g');
        EXPECT_EQ(comm.GetVersion(), version);
        EXPECT_TRUE(comm.Serial().IsOpen());  // left as found
    }
}

TEST_F(WithSim, FailedVersionRequestLeavesVersionZero)
{
    struct Case {
        std::vector<std::string> args;
        char status;
    } cases[] = {
        {{"--silent"}, 't'},
        {{"--short"}, 'b'},  // two short replies add up to the length, not to a frame
        {{"--wrong-checksum"}, 'b'},
        {{"--garbage"}, 'c'},
        {{"--split"}, 'g'},
    };
    for (const auto& c : cases) {
        // Only --silent leaves the request without any reply. The damaged replies do arrive, so
        // those cases keep the generous limits.
        std::optional<ScopedControllerTiming> quick;
        if (c.status == 't')
            quick.emplace(Unanswered());
        SimProcess sim(c.args);
        ASSERT_TRUE(sim.Ready());
        TSerialComm comm;
        ASSERT_TRUE(comm.Open(1, 19200));
        // A planted value: the 0 expected after a failure can then only come from ReadVersion
        // clearing it, not from the initial state.
        comm.SetVersion(999);
        EXPECT_EQ(comm.ReadVersion(), c.status) << c.args[0];
        EXPECT_EQ(comm.GetVersion(), c.status == 'g' ? 500 : 0) << c.args[0];
    }
}

TEST_F(WithSim, RequestCompleteOnlyAfterTheSecondTransmission)
{
    // The fault is limited to one reply: the first is short, the second whole, which accounts for
    // the two frames counted below.
    SimProcess sim({"--short", "--faults", "1"});
    ASSERT_TRUE(sim.Ready());
    TSerialComm comm;
    ASSERT_TRUE(comm.Open(1, 19200));
    EXPECT_EQ(comm.Request(kp::kGetVersion, 0, 0, kp::kVersionReplyLength), 'g');
    EXPECT_EQ(DumpValues(sim.StopAndDump(), "frames"), std::vector<std::string>{"2"});
}

TEST_F(WithSim, RequestsReturnTheReplyLengthsOfTheTable)
{
    SimProcess sim({"--version", "400"});
    ASSERT_TRUE(sim.Ready());
    TSerialComm comm;
    ASSERT_TRUE(comm.Open(1, 19200));
    struct Case {
        int op, a, b, length;
    } cases[] = {
        {kp::kGetProduct, 1, 23, kp::kProductReplyLength}, {kp::kGetCrossOverMasks, 0, 0, kp::kMaskReplyLength},
        {kp::kGetKestrinMasks, 0, 0, kp::kMaskReplyLength}, {kp::kGetPhuSlots, 2, 8, kp::kPhuReplyLength},
        {kp::kGetHalfHourSales, 0, 2, kp::kHalfHourReplyLength},
        {kp::kGetHalfHourSales4, 0, 1, kp::kHalfHourReply4Length},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(comm.Request(c.op, c.a, c.b, c.length), 'g') << c.op;
        uint8_t buf[256] = {};
        // Request leaves the reply unread in the port. Asking for 255 bytes and getting exactly
        // the table's length shows that nothing is missing and nothing extra has arrived.
        EXPECT_EQ(comm.Serial().Read(buf, 255), c.length) << c.op;
        EXPECT_EQ(comm.CheckReply(buf, 255, static_cast<uint8_t>(c.length)), 'g') << c.op;
    }
}

TEST_F(WithSim, SeveralControllersKeepTheirOwnTables)
{
    SimProcess sim({}, 2, 1);
    ASSERT_TRUE(sim.Ready());
    TSerialComm a, b;
    a.Open(1, 19200);
    b.Open(2, 19200);
    EXPECT_EQ(a.SendRecord("46,01,"), 'g');
    EXPECT_EQ(b.SendRecord("46,02,"), 'g');
    // One process serves both ports and lists them in port order. Different values show that
    // neither record reached the other port's table.
    EXPECT_EQ(DumpValues(sim.StopAndDump(), "end"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(WithSim, LoopBackEcho)
{
    SimProcess sim({"--echo"});
    ASSERT_TRUE(sim.Ready());
    CSerial port;
    ASSERT_TRUE(port.Open(1, 19200));
    const std::string text = "TEST 123";
    ASSERT_EQ(port.Write(text.data(), 8), 8);
    // Waits for all eight bytes first, since a read could otherwise return only the part that has
    // arrived.
    ASSERT_TRUE(port.WaitForBytes(8, std::chrono::steady_clock::now() + std::chrono::seconds(5)));
    char buf[16] = {};
    EXPECT_EQ(port.Read(buf, 16), 8);
    // The buffer was zeroed and is longer than the text, so the eight bytes read are followed by a
    // terminator.
    EXPECT_EQ(std::string(buf), text);
}

}  // namespace
}  // namespace pallix
