// Records, counters and the grade, fed straight to the polling.
#include "MonitorTestSupport.h"

#include "wire/ControllerFrame.h"
#include "monitor/MonitorStrings.h"
#include "platform/Clock.h"

namespace pallix::yrq::test {
namespace {

// Feeds hand-built controller records to a poller and checks the counters, lists, score and letter
// that come out. Rec frames four numbers as a record, Feed hands it to OnSerialEvent as if it had
// come over the serial line, and the results are read from the test host and from the poller's
// data. The fixture's fixed clock is shared by both sides: it decides which day is today and where
// the half-hour window ends. The live tests start with StartCycle, while the reload tests go
// through SendGetAll and rebuild the day once the retrieval ends. The last two tests check the
// checksum and the letter bands without a poller.
std::string Rec(int minute, int field2, int event, int field4)
{
    return FormatErrorRecord({minute, field2, event, field4}, Framing::Braces);
}

class MonitorGrade : public ::testing::Test {
protected:
    // The global clock is pointed at a member of this fixture, so TearDown has to reset it before
    // the member is destroyed, or later code would read a dangling pointer.
    void SetUp() override { SetClock(&clock_); }
    void TearDown() override { SetClock(nullptr); }

    // The minute cycle runs; the records of today follow a date record.
    void StartCycle(MonitorPoller& p)
    {
        // A countdown of zero or more means the minute cycle runs, and -1 means it has stopped.
        // The request goes out first so that the date record arrives as its answer. That record
        // has the day in its second field and year and month packed into the fourth; both come
        // from the fixed clock, so the records after it belong to today.
        p.SetCountdown(5);
        p.SendGetNext();
        Feed(p, Rec(0, now().day, 10, DateByteOf(now().year, now().month)));
    }
    void Feed(MonitorPoller& p, const std::string& reply) { p.OnSerialEvent(0x01, reply); }
    LocalTime now() const { return ToLocal(clock_.Now()); }
    // Changes the time but keeps the date. Call it before StartCycle, which builds its date record
    // from the clock.
    void At(int hour, int minute, int second = 0) { clock_.Set(FromLocal(2026, 12, 17, hour, minute, second)); }

    FixedClock clock_{FromLocal(2026, 12, 17, 8, 10, 0)};
    TempInstall inst_;
    TestHost host_;
};

// The score starts at 100 and loses 3 for an over cook, 2 for a delay and 6 for a hold time error.
// Three delays and a hold time give 100 - 6 - 6 = 88, a B+; eight hold times give 100 - 48 = 52,
// an F.
TEST_F(MonitorGrade, GradeOfTheLastHalfHour)
{
    const struct {
        const char* name;
        std::vector<int> events;  // 1 over cook, 2 delay, 3 hold time
        int grade;
        const char* letter;
    } cases[] = {
        {"none", {}, 100, "A+"},
        {"hold time and over cook", {3, 1}, 91, "A-"},
        {"three delays and a hold time", {2, 2, 2, 3}, 88, "B+"},
        {"eight hold times", std::vector<int>(8, 3), 52, "F"},
        {"fifteen hold times", std::vector<int>(15, 3), 10, "F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorSetup setup = inst_.Setup(0);
        TestHost host;
        MonitorPoller p(host, setup);
        StartCycle(p);
        // 8:05 is five minutes before the fixed 8:10, so each error lies inside the window.
        for (int e : c.events)
            Feed(p, Rec(8 * 60 + 5, 2, e, 0));
        p.UpdateGrade();
        EXPECT_EQ(p.Grade(), c.grade);
        EXPECT_EQ(host.Text(IDC_GRADE_LETTER), c.letter);
        EXPECT_EQ(host.Text(IDC_GRADE_CAPTION), "Grade");
    }
}

TEST_F(MonitorGrade, CountersAndListsFollowEachError)
{
    MonitorSetup setup = inst_.Setup(0);
    MonitorPoller p(host_, setup);
    StartCycle(p);
    Feed(p, Rec(8 * 60 + 1, 2, 3, 0));
    Feed(p, Rec(8 * 60 + 2, 2, 1, 1));
    Feed(p, Rec(8 * 60 + 3, 2, 2, 2));
    EXPECT_EQ(host_.Text(IDC_HOLD_COUNT), "1");
    EXPECT_EQ(host_.Text(IDC_OVERCOOK_COUNT), "1");
    EXPECT_EQ(host_.Text(IDC_DELAY_COUNT), "1");
    // Row 0 of a list is the early period and row 5 holds the total, so one error shows up in
    // both.
    EXPECT_EQ(host_.Cell(IDC_HOLD_LIST, 0), "1") << "before 10:30 with the early period";
    EXPECT_EQ(host_.Cell(IDC_OVERCOOK_LIST, 5), "1");
    EXPECT_EQ(host_.Cell(IDC_DELAY_LIST, 5), "1");
    EXPECT_EQ(p.Data().productErrors[2][2][1], 1) << "day part 2 (fourth field 2) of the delay";
    EXPECT_EQ(p.Data().productErrors[2][24][3], 2);
    EXPECT_EQ(p.State(), PollState::AwaitNextRecord) << "each record asks for the next";
    EXPECT_EQ(host_.written.back(), "{35,148}");
}

TEST_F(MonitorGrade, TheWindowWrapsPastMidnight)
{
    // At 00:10 an error from 23:50 is 20 minutes old and costs 6 points. One from 23:40 is exactly
    // 30 minutes old and no longer counts, so the window covers the error's own minute and the 29
    // after it.
    At(0, 10);
    const struct {
        int minute;
        int grade;
    } cases[] = {{23 * 60 + 50, 94}, {23 * 60 + 40, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minute);
        MonitorSetup setup = inst_.Setup(0);
        TestHost host;
        MonitorPoller p(host, setup);
        StartCycle(p);
        Feed(p, Rec(c.minute, 0, 3, 0));
        p.UpdateGrade();
        EXPECT_EQ(p.Grade(), c.grade);
    }
}

// Event 16 forces the letter to F and event 12 lifts that again. The score is kept apart from the
// letter: it stays 100 under the F, and the hold time error fed meanwhile still counts, so the
// letter comes back as A for 94 and not as A+.
TEST_F(MonitorGrade, DayPartChangeDueForcesFUntilDone)
{
    MonitorSetup setup = inst_.Setup(0);
    MonitorPoller p(host_, setup);
    StartCycle(p);
    EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), "A+");
    Feed(p, Rec(8 * 60, 0, 16, 0));
    EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), "F") << "at once, not at the next minute";
    p.UpdateGrade();
    EXPECT_EQ(p.Grade(), 100);
    EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), "F");
    Feed(p, Rec(8 * 60 + 1, 0, 3, 0));
    EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), "F");
    Feed(p, Rec(8 * 60 + 2, 0, 12, 0));
    EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), "A") << "the change done ends it at once";
}

TEST_F(MonitorGrade, RecordsOfAnotherDayAreNotCounted)
{
    MonitorSetup setup = inst_.Setup(0);
    MonitorPoller p(host_, setup);
    StartCycle(p);
    // A date record decides the day of the records after it. Under the 16th the hold time error is
    // dropped, and under 31 February, which is no date, it is dropped as well.
    Feed(p, Rec(0, 16, 10, DateByteOf(2026, 12)));  // yesterday
    Feed(p, Rec(8 * 60, 0, 3, 0));
    Feed(p, Rec(0, 31, 10, DateByteOf(2026, 2)));  // no such day
    Feed(p, Rec(8 * 60, 0, 3, 0));
    p.UpdateGrade();
    EXPECT_EQ(p.Grade(), 100);
    Feed(p, Rec(0, 17, 10, DateByteOf(2026, 12)));
    Feed(p, Rec(8 * 60, 0, 3, 0));
    // No UpdateGrade call comes before this check: a counted error refreshes the score by itself.
    EXPECT_EQ(p.Grade(), 94);
}

// A record stamped before 10:30 can belong to the morning or to the hours after midnight of the
// same business day. The rows already filled decide: 8:00 goes to row 0, 11:00 to row 1, and then
// 9:00 goes to row 4, because a later row already has an error. The total in row 5 ends at 1 + 1 +
// 2 = 4.
TEST_F(MonitorGrade, EarlyPeriodUntilALaterRowHasErrors)
{
    At(23, 30);
    MonitorSetup setup = inst_.Setup(0);
    MonitorPoller p(host_, setup);
    p.SetCountdown(5);
    p.SendGetNext();
    Feed(p, Rec(6 * 60, 17, 10, DateByteOf(2026, 12)));  // today, before 10:30
    Feed(p, Rec(8 * 60, 1, 3, 0));
    EXPECT_EQ(host_.Cell(IDC_HOLD_LIST, 0), "1") << "opening to 10:30";
    Feed(p, Rec(11 * 60, 1, 3, 0));
    EXPECT_EQ(host_.Cell(IDC_HOLD_LIST, 1), "1");
    Feed(p, Rec(9 * 60, 1, 3, 0));
    EXPECT_EQ(host_.Cell(IDC_HOLD_LIST, 4), "1") << "stamped before 10:30 after a later error: after midnight";
    Feed(p, Rec(6 * 60, 17, 10, DateByteOf(2026, 12)));
    Feed(p, Rec(9 * 60 + 1, 1, 3, 0));
    EXPECT_EQ(host_.Cell(IDC_HOLD_LIST, 4), "2") << "a new date record with errors in later rows: no early period";
    EXPECT_EQ(host_.Cell(IDC_HOLD_LIST, 5), "4");
}

TEST_F(MonitorGrade, LiveLineOfEachCountedError)
{
    MonitorSetup setup = inst_.Setup(0);
    // The record's fourth field 0 and second field 3 pick this name.
    setup.productNames[0][3] = u"Burger";
    MonitorPoller p(host_, setup);
    StartCycle(p);
    Feed(p, Rec(8 * 60, 3, 3, 0));
    // The time written is the record's own minute, 08:00, not the clock's 08:10.
    EXPECT_EQ(TempInstall::Read(setup.liveDataPath), "2026-12-17 08:00:00,Burger,Hold Time,A\n");
    EXPECT_FALSE(fs::exists(setup.logPath)) << "no log without /d";
    EXPECT_FALSE(fs::exists(setup.dumpPath));
}

// The start-up retrieval: records kept, then today rebuilt from them.
class MonitorReload : public MonitorGrade {
protected:
    // Asks for the whole store, plays the records back in order and closes with an all-zero
    // record, which ends the retrieval. The day's results can be checked only after that last
    // record.
    void Retrieve(MonitorPoller& p, const std::vector<std::string>& records)
    {
        p.SendGetAll();
        for (const auto& r : records)
            Feed(p, r);
        Feed(p, Rec(0, 0, 0, 0));
    }
};

// Event 11 is the forecast record, and it may come from the controller or from the data file.
// Without one the letter is F, although the score stays at 100 - 6 = 94 in all three cases.
TEST_F(MonitorReload, NoForecastByFiveForcesF)
{
    const struct {
        const char* name;
        bool forecastInStore;
        bool forecastInDataFile;
        const char* letter;
    } cases[] = {
        {"no forecast record", false, false, "F"},
        {"forecast record kept by the controller", true, false, "A"},
        {"forecast record in the data file", false, true, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorSetup setup = inst_.Setup(0);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the poller is created and the retrieval runs.
        std::ofstream(setup.dataPath) << (c.forecastInDataFile ? Rec(200, 17, 11, DateByteOf(2026, 12)) + "\n" : "");
        TestHost host;
        MonitorPoller p(host, setup);
        std::vector<std::string> records{Rec(250, 17, c.forecastInStore ? 11 : 10, DateByteOf(2026, 12)),
                                         Rec(8 * 60 + 5, 1, 3, 0)};
        Retrieve(p, records);
        EXPECT_EQ(p.State(), PollState::Retrieved);
        EXPECT_EQ(host.Text(IDC_GRADE_LETTER), c.letter);
        EXPECT_EQ(p.Grade(), 94);
        EXPECT_EQ(host.Cell(IDC_HOLD_LIST, 0), "1");
        EXPECT_EQ(host.Cell(IDC_HOLD_LIST, 5), "1");
    }
}

TEST_F(MonitorReload, SilentControllerLeavesNoGrade)
{
    MonitorSetup setup = inst_.Setup(0);
    MonitorPoller p(host_, setup);
    p.UpdateGrade();
    EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), "?") << "nothing retrieved yet";
    Retrieve(p, {Rec(300, 17, 11, DateByteOf(2026, 12))});
    EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), "A+");
    // Each minute's request goes unanswered: from the second time-out the
    // grade shows that there is no data, also across the minutes.
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        // A countdown of 60 makes the next clock tick send the minute's request, and OnReplyTimer
        // then plays the time-out. The first miss leaves A+, the second turns it to a question
        // mark, and the fifth stops the cycle with a countdown of -1.
        p.SetCountdown(60);
        p.OnClockTimer();
        if (i >= 3) {
            EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), "?") << "the next minute keeps it";
        }
        p.OnReplyTimer();
        EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), i >= 2 ? "?" : "A+");
    }
    EXPECT_EQ(p.Countdown(), -1);
    EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), "?") << "stopped without data";
    EXPECT_EQ(host_.Text(IDC_DELAY_COUNT), "?");
    // Ctrl+R, and the controller answers: the grade comes back.
    p.Retry();
    EXPECT_EQ(host_.written.back(), "{35,148}");
    Feed(p, Rec(8 * 60, 3, 3, 0));
    Feed(p, Rec(0, 0, 0, 0));
    EXPECT_EQ(host_.Text(IDC_GRADE_LETTER), "A");
    EXPECT_EQ(host_.Text(IDC_HOLD_COUNT), "1");
    EXPECT_GE(p.Countdown(), 0);
}

TEST_F(MonitorReload, MinuteGradesStopAtTheStartOfToday)
{
    MonitorSetup setup = inst_.Setup(0);
    MonitorPoller p(host_, setup);
    // The hold time error at 480 lowers minutes 480 to 509 by 6, and the over cook at 481 lowers
    // 481 to 510 by 3. That gives 94 at 480, 91 from 481 to 509, and 97 at 510, where only the
    // over cook is left.
    Retrieve(p, {Rec(300, 17, 11, DateByteOf(2026, 12)), Rec(480, 1, 3, 0), Rec(481, 1, 1, 0)});
    const auto& g = p.Data().minuteGrades;
    EXPECT_EQ(g[300], 0) << "the start mark";
    EXPECT_EQ(g[479], 100);
    EXPECT_EQ(g[480], 94);
    EXPECT_EQ(g[481], 91);
    EXPECT_EQ(g[509], 91);
    EXPECT_EQ(g[510], 97);
    EXPECT_EQ(g[511], 0) << "after the last window nothing is graded";
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[299], 0);
    // Quarter 32 covers minutes 480 to 494: one at 94 and fourteen at 91 add up to 1368, and the
    // integer division by 15 gives 91.
    EXPECT_EQ(p.Data().quarterGrades[32], (94 + 14 * 91) / 15);
    EXPECT_EQ(p.Data().quarterGrades[0], 0);
    EXPECT_EQ(p.Countdown(), 0) << "the minute cycle starts at the clock's second";
}

TEST_F(MonitorReload, RetrievalSummaryAndTheStoreBound)
{
    MonitorSetup setup = inst_.Setup(1);
    MonitorPoller p(host_, setup);
    p.SendGetVersion();
    Feed(p, BuildReplyFrame("25,500", Framing::Braces));
    // The loop below relies on this size: one empty record and 1599 errors make exactly 1600, so
    // the retrieval ends without a closing all-zero record. The empty record takes a place in the
    // buffer but is not stored, hence 1599 stored.
    ASSERT_EQ(p.BufferSize(), 1600);
    Feed(p, "g");
    ASSERT_EQ(p.State(), PollState::AwaitFirstRecord);
    Feed(p, Rec(7, 0, 0, 0));  // an empty record with a minute: counted as NULL
    for (int i = 0; i < 1599; ++i)
        Feed(p, Rec(600, 1, 3, 0));
    EXPECT_EQ(p.State(), PollState::Retrieved) << "a full buffer ends the retrieval";
    EXPECT_EQ(p.StoredCount(), 1599);
    EXPECT_NE(TempInstall::Read(setup.logPath).find("Retrieved ? BODs, 1 NULLs, and 1599 Errors from Error Buffer.\n"),
              std::string::npos);
    // Stopped (the tries used up) and resumed by a command: the records are
    // counted as they come, into the counts of today, which stay.
    const int before = p.Data().dayPartErrors[5][3];
    p.SetCountdown(-1);
    p.SendGetNext();
    for (int minute : {601, 602, 603})
        Feed(p, Rec(minute, 1, 3, 0));
    EXPECT_EQ(p.StoredCount(), 1599) << "the store holds the start-up retrieval";
    EXPECT_EQ(p.Data().dayPartErrors[5][3], before + 3);
    EXPECT_EQ(p.Countdown(), -1);
    Feed(p, Rec(0, 0, 0, 0));
    EXPECT_EQ(p.State(), PollState::Retrieved);
    EXPECT_EQ(p.Countdown(), 0) << "the minute cycle starts again at the clock's second";
    // The closing record ends the resumed run without rebuilding the day from the store, which
    // would lose the three new errors.
    EXPECT_EQ(p.Data().dayPartErrors[5][3], before + 3);
}

TEST(MonitorRecords, ChecksumRule)
{
    EXPECT_TRUE(CheckReplyChecksum(FormatErrorRecord({480, 3, 3, 0}, Framing::Braces)));
    EXPECT_TRUE(CheckReplyChecksum(FormatErrorRecord({480, 3, 3, 0}, Framing::StxEtx)));
    std::string bad = FormatErrorRecord({480, 3, 3, 0}, Framing::Braces);
    // Changes the last checksum digit, just before the closing bracket, to a different digit, so
    // the frame keeps its shape and only the sum is wrong.
    bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
    EXPECT_FALSE(CheckReplyChecksum(bad));
    EXPECT_FALSE(CheckReplyChecksum("b"));
    EXPECT_FALSE(CheckReplyChecksum("{0480}"));
}

TEST(MonitorRecords, GradeLetters)
{
    // The values sit on both sides of band edges, such as 93 for A and 92 for A-, and scores above
    // 100 or below 0 still get a letter.
    const std::pair<int, const char*> cases[] = {{120, "A+"}, {100, "A+"}, {99, "A"}, {93, "A"}, {92, "A-"}, {90, "A-"},
                                                 {89, "B+"}, {86, "B"}, {80, "B-"}, {79, "C+"}, {76, "C"}, {72, "C-"},
                                                 {69, "D+"}, {66, "D"}, {60, "D-"}, {59, "F"}, {-10, "F"}};
    for (const auto& [grade, letter] : cases)
        EXPECT_STREQ(GradeLetter(grade), letter) << grade;
}

}  // namespace
}  // namespace pallix::yrq::test
