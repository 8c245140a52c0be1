// The polling against the simulated controller on a pseudo-terminal.
#include "MonitorTestSupport.h"

#include "../controller/SimProcess.h"
#include "wire/ControllerFrame.h"
#include "monitor/MonitorStrings.h"
#include "platform/Clock.h"

namespace pallix::yrq::test {
namespace {

using pallix::test::DumpValues;
using pallix::test::SimProcess;

// Gives each test its own clock, installation and host. Time moves only when a test sets or
// advances clock_, and the poller's timers fire only when a test calls their handlers.
class MonitorSim : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&clock_); }
    // The global clock pointer has to be dropped here, before clock_ is destroyed along with the
    // fixture.
    void TearDown() override { SetClock(nullptr); }

    // The temporary stream is closed at the end of its statement, so the file is complete before a
    // simulator gets its path. The name is fixed: a second call in one test overwrites the first
    // file.
    fs::path ErrorsFile(const std::string& lines)
    {
        const fs::path f = inst_.Root() / "errors.txt";
        std::ofstream(f) << lines;
        return f;
    }
    // Today's date record as a preload line.
    static std::string TodayLine(int minute, int code = 10)
    {
        // For minute 300 this gives "300,17,10,172". Day, month and year have to match the date of
        // clock_ for the record to count as today's.
        return std::to_string(minute) + ",17," + std::to_string(code) + "," + std::to_string(DateByteOf(2026, 12)) +
               "\n";
    }
    // The simulator must be ready before this is called. The ASSERT lines leave only this helper,
    // so after a failure the calling test still runs on.
    void StartAndRetrieve(MonitorPoller& p)
    {
        host_.useSerial = true;
        p.Start();
        ASSERT_TRUE(host_.open);
        ASSERT_TRUE(Pump(p, host_));
        ASSERT_EQ(p.State(), PollState::Retrieved);
    }

    // The 45 seconds matter: after a retrieval the countdown stands at the clock's second, and
    // several tests build on that value.
    FixedClock clock_{FromLocal(2026, 12, 17, 8, 10, 45)};
    TempInstall inst_;
    TestHost host_;
};

TEST_F(MonitorSim, HandshakeSendsTheRestaurantNumber)
{
    // The number is sent as quotient and remainder of 65536: 1234567 = 18 * 65536 + 54919. The
    // last field is the sum of the character codes up to and including the last comma, modulo 256:
    // "40,00018,54919," adds up to 749, which leaves 237.
    const struct {
        const char* store;
        const char* frame;
        const char* dumped;
    } cases[] = {
        {"R1234567", "{40,00018,54919,237}", "18,54919"},
        {"R0070000", "{40,00001,04464,219}", "1,4464"},
        {"R0012345", "{40,00000,12345,", "0,12345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        SimProcess sim({});
        ASSERT_TRUE(sim.Ready());
        MonitorSetup setup = inst_.Setup(3, c.store);
        // A host of its own for each case, because the fixture's host would carry recorded frames
        // and texts over from the case before.
        TestHost host;
        host.useSerial = true;
        MonitorPoller p(host, setup);
        p.Start();
        ASSERT_TRUE(Pump(p, host));
        EXPECT_EQ(p.State(), PollState::Retrieved);
        EXPECT_EQ(p.ControllerVersion(), 500);
        EXPECT_TRUE(p.NewFirmware());
        const std::string dump = TempInstall::Read(setup.dumpPath);
        EXPECT_NE(dump.find(std::string(c.frame)), std::string::npos) << dump;
        EXPECT_NE(dump.find("{25,147} = GetVersion()\n"), std::string::npos);
        EXPECT_NE(dump.find("{34,147} = GetAll()\n"), std::string::npos);
        EXPECT_NE(TempInstall::Read(setup.logPath).find("KP v5.00 ********************\n"), std::string::npos);
        // Ends the simulator, so it comes after everything that needs an answer on the port.
        const auto tables = sim.StopAndDump();
        const auto restaurant = DumpValues(tables, "restaurant");
        ASSERT_FALSE(restaurant.empty()) << tables;
        EXPECT_NE(restaurant[0].find(c.dumped), std::string::npos) << restaurant[0];
    }
}

TEST_F(MonitorSim, RetrievalOfTheWholeBuffer)
{
    // Four records: one with zeros after its minute, which is counted as the NULL, then today's
    // date record and two errors at 08:00 and 08:01. The last three make up the stored count.
    SimProcess sim({"--errors", ErrorsFile("5,0,0,0\n" + TodayLine(300) + "480,3,3,0\n481,4,1,1\n").string()});
    ASSERT_TRUE(sim.Ready());
    MonitorSetup setup = inst_.Setup(3);
    MonitorPoller p(host_, setup);
    StartAndRetrieve(p);
    EXPECT_EQ(p.StoredCount(), 3);
    EXPECT_NE(TempInstall::Read(setup.logPath).find("Retrieved ? BODs, 1 NULLs, and 3 Errors from Error Buffer.\n"),
              std::string::npos);
    EXPECT_EQ(p.Countdown(), 45);
    EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), "F") << "errors after 05:00 and no forecast";
    EXPECT_FALSE(host_.replyTimer);
}

TEST_F(MonitorSim, ControllerAnsweringOnlyStxEtx)
{
    SimProcess sim({"--stx-only"});
    ASSERT_TRUE(sim.Ready());
    MonitorSetup setup = inst_.Setup(0);
    MonitorPoller p(host_, setup);
    host_.useSerial = true;
    p.Start();
    ASSERT_EQ(host_.written.size(), 1u);
    EXPECT_EQ(host_.written[0], "{25,147}");
    // No real timer runs, so the time-out is played by hand.
    p.OnReplyTimer();  // the braces go unanswered
    ASSERT_GE(host_.statuses.size(), 2u);
    // The new attempt shows its own status at once, so the time-out text is the last but one. The
    // size check above keeps the index valid.
    EXPECT_EQ(WideToUtf8(host_.statuses[host_.statuses.size() - 2]), "Timed Out Waiting for Response.");
    EXPECT_EQ(host_.Status(), "Handshaking");
    ASSERT_EQ(host_.written.size(), 2u);
    // The literal is split because a hex escape takes in all hex digits that follow, and would
    // swallow the 25. The checksum is still 147, since the frame characters aren't part of the
    // sum.
    EXPECT_EQ(host_.written[1], std::string("\x02" "25,147\x03"));
    ASSERT_TRUE(Pump(p, host_));
    EXPECT_EQ(p.State(), PollState::Retrieved);
    EXPECT_EQ(p.FrameOpen(), kStx);
    // Starts at 1 because the first request went out in braces. Every later one has to keep the
    // pair that got an answer.
    for (std::size_t i = 1; i < host_.written.size(); ++i)
        EXPECT_EQ(host_.written[i].front(), kStx) << i;
    EXPECT_EQ(p.Tries(), 5);
}

TEST_F(MonitorSim, FiveTimeOutsStopThePollingUntilRetry)
{
    SimProcess sim({});
    ASSERT_TRUE(sim.Ready());
    MonitorSetup setup = inst_.Setup(0);
    MonitorPoller p(host_, setup);
    StartAndRetrieve(p);
    // Jumps to the end of the countdown, so the next clock tick sends the request without playing
    // the seconds in between.
    p.SetCountdown(60);
    clock_.Set(FromLocal(2026, 12, 17, 8, 11, 1));
    p.OnClockTimer();  // the minute's request
    EXPECT_EQ(host_.written.back(), "{35,148}");
    EXPECT_EQ(p.Countdown(), 1);
    ASSERT_TRUE(Pump(p, host_));
    EXPECT_EQ(p.State(), PollState::AwaitNextRecord);
    EXPECT_EQ(host_.Status(), "Ready");

    const std::size_t sent = host_.written.size();
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        p.OnReplyTimer();
        // A single time-out leaves the last grade standing. From the second on the display turns
        // to question marks, and the fifth is checked after the loop because it brings a different
        // status.
        if (i == 1) {
            EXPECT_NE(host_.Text(IDC_GRADE_LETTER), "?");
        }
        if (i >= 2 && i <= 4) {
            EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), "?");
            EXPECT_EQ(host_.Text(IDC_HOLD_COUNT), "?");
            EXPECT_EQ(host_.Status(), "Timed Out Waiting for Response.");
        }
        EXPECT_FALSE(host_.open);
    }
    EXPECT_EQ(host_.Status(), "Timed Out. Check Settings and Cables. Then Press Ctrl+R to Retry.");
    // -1 marks the countdown as stopped, which is why the clock tick below sends nothing.
    EXPECT_EQ(p.Countdown(), -1);
    EXPECT_EQ(host_.written.size(), sent) << "nothing resent during the minute cycle";
    p.OnClockTimer();
    EXPECT_EQ(host_.written.size(), sent) << "stopped";

    p.Retry();
    ASSERT_EQ(host_.written.size(), sent + 1);
    EXPECT_EQ(host_.written.back(), "{35,148}") << "the request that timed out";
    ASSERT_TRUE(Pump(p, host_));
    EXPECT_EQ(p.State(), PollState::Retrieved) << host_.Status() << " " << host_.open << host_.replyTimer;
    EXPECT_GE(p.Countdown(), 0) << "the minute cycle runs again";
}

TEST_F(MonitorSim, EchoingOrRefusingControllerUsesUpTheTries)
{
    const struct {
        const char* mode;
        const char* dumped;  // what the dump shows of each answer
    } cases[] = {{"--echo", " - BAD CHECKSUM"}, {"--refuse", "= GetVersion()"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SimProcess sim({c.mode});
        ASSERT_TRUE(sim.Ready());
        MonitorSetup setup = inst_.Setup(3);
        // Both cases use the same store number and so the same dump path. Without the removal the
        // second case would count the requests of the first as well.
        fs::remove(setup.dumpPath);
        TestHost host;
        host.useSerial = true;
        MonitorPoller p(host, setup);
        p.Start();
        // Each answer is taken at once; a bound on the events keeps a
        // request that goes again without end from running away.
        for (int events = 0; events < 50 && host.replyTimer && host.serial.IsOpen(); ++events) {
            if (!host.serial.WaitForBytes(1, std::chrono::steady_clock::now() + std::chrono::seconds(10)))
                break;
            p.OnSerialEvent(0x01, ReadPortEvent(host.serial));
        }
        EXPECT_EQ(host.written.size(), 5u) << "five tries, then the polling stops";
        // Even positions go out in braces and odd ones with STX, so the five tries run brace, STX,
        // brace, STX, brace.
        for (std::size_t i = 0; i < host.written.size(); ++i)
            EXPECT_EQ(host.written[i].front(), i % 2 == 0 ? '{' : kStx) << "the frame pairs take turns";
        EXPECT_EQ(host.Status(), "Timed Out. Check Settings and Cables. Then Press Ctrl+R to Retry.");
        EXPECT_EQ(p.Countdown(), -1);
        EXPECT_FALSE(host.open) << "the port is free";
        EXPECT_FALSE(host.replyTimer);
        EXPECT_EQ(host.Text(IDC_GRADE_LETTER), "?") << "no grade without data";
        EXPECT_EQ(host.Text(IDC_HOLD_COUNT), "?");
        const std::string dump = TempInstall::Read(setup.dumpPath);
        std::size_t requests = 0;
        // Searching on from at + 1 moves past the hit just found; from at itself the loop would
        // never end.
        for (auto at = dump.find("GetVersion()"); at != std::string::npos; at = dump.find("GetVersion()", at + 1))
            ++requests;
        EXPECT_EQ(requests, 5u) << "the dump holds what was sent, no more";
        EXPECT_NE(dump.find(c.dumped), std::string::npos) << dump;
        // Ctrl+R starts five more.
        p.Retry();
        // Only the first of the new tries is out at this point, because no answer has been handed
        // over since.
        EXPECT_EQ(host.written.size(), 6u);
    }
}

TEST_F(MonitorSim, CountdownToTheNextRetrieval)
{
    SimProcess sim({});
    ASSERT_TRUE(sim.Ready());
    MonitorSetup setup = inst_.Setup(0);
    MonitorPoller p(host_, setup);
    StartAndRetrieve(p);
    ASSERT_EQ(p.Countdown(), 45);
    const std::size_t sent = host_.written.size();
    // The countdown starts at 45, so 15 ticks bring it to 60 with the status running from 14 down
    // to 0. The request goes out on the sixteenth tick, when the clock reads 08:11:01.
    for (int i = 0; i < 15; ++i) {
        clock_.Advance(std::chrono::seconds(1));
        p.OnClockTimer();
        EXPECT_EQ(host_.Status(), std::to_string(14 - i) + " seconds until next retrieve.");
        EXPECT_FALSE(host_.open) << "the port is free between the retrievals";
    }
    EXPECT_EQ(host_.written.size(), sent);
    clock_.Advance(std::chrono::seconds(1));
    p.OnClockTimer();
    EXPECT_EQ(host_.written.size(), sent + 1);
    EXPECT_EQ(host_.written.back(), "{35,148}");
    EXPECT_EQ(p.Countdown(), 1) << "the clock's second";
    EXPECT_TRUE(host_.open);
}

TEST_F(MonitorSim, NewRecordsOfTheMinute)
{
    // The simulator is given the path before the file exists. The record is written only after the
    // first retrieval, so it has to arrive through the minute's request.
    const fs::path feed = inst_.Root() / "feed.txt";
    SimProcess sim({"--errors", ErrorsFile(TodayLine(300, 11)).string(), "--errors-feed", feed.string()});
    ASSERT_TRUE(sim.Ready());
    MonitorSetup setup = inst_.Setup(0);
    setup.productNames[0][3] = u"Nuggets";
    MonitorPoller p(host_, setup);
    StartAndRetrieve(p);
    std::ofstream(feed) << "480,3,3,0\n";
    p.SetCountdown(60);
    p.OnClockTimer();
    ASSERT_TRUE(Pump(p, host_));
    EXPECT_EQ(host_.Status(), "Ready");
    EXPECT_EQ(p.Grade(), 94);
    EXPECT_EQ(host_.Text(IDC_HOLD_COUNT), "1");
    // Minute 480 of the day is 08:00, and the product appears under the name set at index 3 above.
    EXPECT_EQ(TempInstall::Read(setup.liveDataPath), "2026-12-17 08:00:00,Nuggets,Hold Time,A\n");
}

TEST_F(MonitorSim, ClearTheController)
{
    SimProcess sim({"--errors", ErrorsFile(TodayLine(300)).string()});
    ASSERT_TRUE(sim.Ready());
    MonitorSetup setup = inst_.Setup(0);
    MonitorPoller p(host_, setup);
    StartAndRetrieve(p);

    // The refusal is tested first, so the frame count shows that a wrong password sends nothing at
    // all.
    host_.passwordRight = false;
    const std::size_t sent = host_.written.size();
    p.ClearController();
    EXPECT_EQ(host_.written.size(), sent) << "wrong password: nothing is cleared";

    host_.passwordRight = true;
    p.ClearController();
    EXPECT_EQ(host_.written.back(), "{37,150}");
    ASSERT_TRUE(Pump(p, host_));
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(WideToUtf8(host_.messages[0]), "Done!");
    EXPECT_EQ(p.State(), PollState::Retrieved) << "back where it was";

    // A garbled answer to the clear request.
    p.ClearController();
    // Handed straight to the poller, while the simulator's own answer stays unread on the port. By
    // the checksum rule of the requests this text adds up to 800, which leaves 32 and not 001.
    p.OnSerialEvent(0x01, "{0000,000,000,000,001}");
    ASSERT_EQ(host_.messages.size(), 2u);
    EXPECT_EQ(WideToUtf8(host_.messages[1]), "Error!");
    EXPECT_EQ(p.State(), PollState::Retrieved);
    // The simulator takes the second request in its own time.
    const auto twoClears = [](const std::string& dump) {
        // The comparison asks for exactly one value, so neither a missing entry nor several can
        // pass.
        return DumpValues(dump, "clears") == std::vector<std::string>{"2"};
    };
    // Since the second answer was never read, nothing shows that the simulator has handled the
    // request yet. Waiting on the dump avoids a race.
    EXPECT_TRUE(twoClears(sim.DumpUntil(twoClears)));
}

TEST_F(MonitorSim, ResendTimeInBothForms)
{
    // The sample frames serve only for their lengths, 32 and 16 characters. The longer form starts
    // with minute, hour, day, month and year, the shorter one holds just hour and minute.
    const struct {
        std::vector<std::string> args;
        const char* prefix;
        std::size_t length;
    } cases[] = {
        {{}, "{31,", std::string("{31,010,008,017,012,026,004,ccc}").size()},
        {{"--older-firmware"}, "{39,", std::string("{39,008,010,ccc}").size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        SimProcess sim(c.args);
        ASSERT_TRUE(sim.Ready());
        MonitorSetup setup = inst_.Setup(0);
        TestHost host;
        host.useSerial = true;
        MonitorPoller p(host, setup);
        p.Start();
        ASSERT_TRUE(Pump(p, host));
        p.ResendTime();
        const std::string frame = host.written.back();
        EXPECT_EQ(frame.rfind(c.prefix, 0), 0u) << frame;
        EXPECT_EQ(frame.size(), c.length) << frame;
        const auto comma = frame.rfind(',');
        // Starting at 1 and taking comma characters leaves out the opening brace but includes the
        // last comma, which is part of the sum.
        EXPECT_EQ(std::atoi(frame.substr(comma + 1, 3).c_str()), TextChecksum(frame.substr(1, comma)) % 256) << frame;
        ASSERT_TRUE(host.serial.WaitForBytes(1, std::chrono::steady_clock::now() + std::chrono::seconds(10)));
        // Exactly one answer is handed over. Pump would go on for as long as a further reply is
        // awaited.
        p.OnSerialEvent(0x01, ReadPortEvent(host.serial));
        EXPECT_EQ(p.State(), PollState::AwaitNextRecord);
        const auto clock = DumpValues(sim.StopAndDump(), "clock");
        ASSERT_EQ(clock.size(), 1u);
        EXPECT_EQ(clock[0].substr(0, 3), std::string(c.prefix).substr(1, 2) + ":");
    }
}

}  // namespace
}  // namespace pallix::yrq::test
