// A night cut short (a power cut, a kill) at chosen points around the
// clearing of the controller's buffer, then the backup run of the morning's
// send, then the next night: the cut night's log and dump reach the server
// beside its data, the next night's log says the cut one did not end, and
// every record goes out exactly once.
#include "EodInstall.h"
#include "tests/controller/SimProcess.h"

#include "wire/ControllerFrame.h"
#include "endofday/EodFiles.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <thread>

namespace pallix::eod {
namespace {

using pallix::test::DumpValues;
using pallix::test::SimProcess;
using test::EodInstall;

// The cut night waits this long for each reply (ms): the test cuts it long
// before it would give up by itself, however loaded the machine.
constexpr const char* kCutNightReplyMs = "6000";

// Until `done` holds, or a generous ceiling passes.
bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// All files of `folder` matching `pattern`, one after another.
std::string AllOf(const fs::path& folder, const std::string& pattern)
{
    std::string all;
    for (const std::string& name : FindFiles(folder, pattern))
        all += EodInstall::Read(folder / name);
    return all;
}

std::size_t Count(const std::string& text, const std::string& piece)
{
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size())
        ++n;
    return n;
}

std::string Record(int minute, int field2, int event, int field4)
{
    return FormatErrorRecord({minute, field2, event, field4}, Framing::Braces);
}

// The notes runs keep in Data while they run.
std::vector<std::string> RunNotes(const EodInstall& inst)
{
    std::vector<std::string> notes;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(inst.Folder() / "Data", ec))
        if (entry.path().filename().string().rfind(".YRQeod-", 0) == 0)
            notes.push_back(entry.path().filename().string());
    return notes;
}

TEST(EodCutNight, ANightCutAroundTheClearLeavesItsLogAndNoRecordTwice)
{
    enum class Until { Cleared, LogSays };
    const struct {
        const char* what;
        std::vector<std::string> faults;  // of the cut night's controller
        Until until;                      // the point the night is cut at
        const char* said;                 // for LogSays: the cut night's last log line
        bool bufferKept;                  // the controller still holds the records
        bool confirmed;                   // the cut night learnt that they were cleared
    } cases[] = {
        {"the clear carried out, its reply lost", {"--lose-reply", "--fault-command", "37"}, Until::Cleared, nullptr,
         false, false},
        {"the clear confirmed, the last time setting unanswered",
         {"--silent", "--fault-command", "31", "--faults-after", "1"}, Until::LogSays,
         "Kitchen Pallix Error Buffer Cleared.\n", false, true},
        {"the clear not carried out", {"--silent", "--fault-command", "37"}, Until::LogSays,
         "Retrieved 1 BODs, 0 NULLs, and 3 Errors from Error Buffer.\n", true, false},
    };
    const std::string old = "0650,005,003,001\n0300,012,010,131\n0651,007,001,000\n";
    const std::string fresh = "0700,003,002,000\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EodInstall inst;
        inst.SetUploader("send");
        const std::string errors = (inst.Root() / "errors.txt").string();
        std::ofstream(errors) << old;
        std::vector<std::string> args{"--errors", errors};
        args.insert(args.end(), c.faults.begin(), c.faults.end());
        std::optional<SimProcess> sim(std::in_place, args);
        ASSERT_TRUE(sim->Ready());

        Process night;
        ASSERT_TRUE(inst.Start(night, " /x", {{"PALLIX_EOD_FAST_TIMING", kCutNightReplyMs}}));
        const auto cleared = [](const std::string& dump) {
            return DumpValues(dump, "clears") == std::vector<std::string>{"1"};
        };
        const bool reached =
            c.until == Until::Cleared
                ? cleared(sim->DumpUntil(cleared, std::chrono::seconds(60)))
                : WaitFor([&] { return AllOf(inst.Inbox(), "*_YRQLog_*.raw").find(c.said) != std::string::npos; });
        ASSERT_TRUE(reached);
        ASSERT_TRUE(night.Running()) << "the night ended before it could be cut";
        ::kill(night.Pid(), SIGKILL);
        ASSERT_TRUE(night.Wait(std::chrono::seconds(30)));

        // What the cut night left: its data and its log so far, side by side.
        EXPECT_EQ(inst.Yrq().ReadString("BackupLog", "lastResult"), "-1");
        const std::string cutLog = AllOf(inst.Inbox(), "*_YRQLog_*.raw");
        EXPECT_NE(cutLog.find("Retrieved 1 BODs, 0 NULLs, and 3 Errors from Error Buffer.\n"), std::string::npos)
            << cutLog;
        EXPECT_EQ(cutLog.find("YRQ Closed."), std::string::npos) << cutLog;
        // The records are in the outbox once the controller confirmed it let them go.
        EXPECT_EQ(AllOf(inst.Inbox(), "*_YRQData_*.raw").find("{0650,005,003,001,") != std::string::npos, c.confirmed);
        EXPECT_EQ(RunNotes(inst).size(), 1u);

        // The morning's send starts the backup run: it sends what waits in
        // the outbox and does not touch the controller.
        EXPECT_EQ(inst.Run(" /x /b"), 26);
        EXPECT_TRUE(FindFiles(inst.Inbox(), "*", FindWhat::Both).empty());
        // (The server keeps both nights' files of one day apart.)
        const fs::path morning = inst.Root() / "sent in the morning";
        fs::rename(inst.Sent(), morning);
        const auto sent = [&](const std::string& pattern) {
            return AllOf(morning, pattern) + AllOf(inst.Sent(), pattern);
        };

        // The next night, on the controller as the cut night left it.
        sim.reset();
        std::ofstream(errors) << (c.bufferKept ? old : "") << fresh;
        sim.emplace(std::vector<std::string>{"--errors", errors});
        ASSERT_TRUE(sim->Ready());
        EXPECT_EQ(inst.Run(" /x"), 0);
        EXPECT_EQ(inst.Yrq().ReadString("BackupLog", "lastResult"), "0");
        EXPECT_TRUE(FindFiles(inst.Inbox(), "*", FindWhat::Both).empty());
        EXPECT_TRUE(RunNotes(inst).empty());

        // Every record reached the server once.
        const std::string data = sent("*_YRQData_*.raw");
        for (const std::string& record : {Record(650, 5, 3, 1), Record(300, 12, 10, 131), Record(651, 7, 1, 0),
                                          Record(700, 3, 2, 0)})
            EXPECT_EQ(Count(data, record + "\n"), 1u) << record << "\n" << data;

        // Both nights' logs went out; the next one says the cut one did not
        // end, after its own start line.
        const std::string log = sent("*_YRQLog_*.raw");
        EXPECT_EQ(Count(log, "Retrieved 1 BODs, 0 NULLs, and 3 Errors from Error Buffer.\n"), 1u) << log;
        EXPECT_EQ(Count(log, "YRQ Closed.\n"), 1u) << log;
        const std::regex notEnded("End-of-Day - KP v5\\.00 \\*{20}\n\\d\\d:\\d\\d:\\d\\d - Previous End-of-Day "
                                  "started \\d\\d\\.\\d\\d\\.\\d{4}, \\d\\d:\\d\\d:\\d\\d did not end\\.\n");
        EXPECT_TRUE(std::regex_search(log, notEnded)) << log;
        EXPECT_EQ(Count(log, "did not end"), 1u) << log;

        // So did the cut night's dump, up to its last log line.
        const std::string dump = sent("*_YRQDump_*.raw");
        EXPECT_EQ(Count(dump, "End-of-Day ********************\n"), 2u) << dump;
        EXPECT_EQ(Count(dump, "{34,147} = GetAll()\n"), 2u) << dump;
    }
}

// The night killed right after each of its renames in turn (every file it
// writes goes in place by one), then the backup run of a send, then a night
// that runs through: each run's dump block reaches the server once, and so
// does every record.
TEST(EodCutNight, ANightKilledAtEachOfItsRenamesSendsEachBlockOnce)
{
    const std::string records = "0650,005,003,001\n0300,012,010,131\n0651,007,001,000\n";
    const std::string written[] = {Record(650, 5, 3, 1), Record(300, 12, 10, 131), Record(651, 7, 1, 0)};
    // Each run talks to a controller of its own firmware version, so that
    // its dump block can be told by the version reply in it; the controller
    // keeps the records until a run clears them.
    struct Night {
        EodInstall inst;
        std::string errors = (inst.Root() / "errors.txt").string();
        std::optional<SimProcess> sim;
        explicit Night(const std::string& records)
        {
            inst.SetUploader("send");
            std::ofstream(errors) << records;
        }
        bool Controller(int version)
        {
            if (sim && DumpValues(sim->StopAndDump(), "errors") == std::vector<std::string>{"0"})
                std::ofstream(errors, std::ios::trunc);
            sim.emplace(std::vector<std::string>{"--errors", errors, "--version", std::to_string(version)});
            return sim->Ready();
        }
        int Run(const std::string& args, std::map<std::string, std::string> env = {})
        {
            return inst.Run(args, std::move(env));
        }
        // What reached the server so far, the files of each run kept apart.
        std::string Sent(const std::string& pattern)
        {
            if (fs::exists(inst.Sent()))
                fs::rename(inst.Sent(), inst.Root() / ("sent " + std::to_string(++uploads_)));
            std::string all;
            for (int i = 1; i <= uploads_; ++i)
                all += AllOf(inst.Root() / ("sent " + std::to_string(i)), pattern);
            return all;
        }

    private:
        int uploads_ = 0;
    };
    const std::string preload = PALLIX_KILL_AT_RENAME;

    std::size_t renames = 0;
    {
        Night clean(records);
        ASSERT_TRUE(clean.Controller(500));
        const fs::path list = clean.inst.Root() / "renames.txt";
        ASSERT_EQ(clean.Run(" /x", {{"LD_PRELOAD", preload}, {"PALLIX_RENAME_LOG", list.string()}}), 0);
        renames = static_cast<std::size_t>(Count(EodInstall::Read(list), "\n"));
    }
    ASSERT_GT(renames, 10u);
    for (std::size_t k = 1; k <= renames; ++k) {
        SCOPED_TRACE("killed at rename " + std::to_string(k));
        Night night(records);
        ASSERT_TRUE(night.Controller(500));
        const int cut = night.Run(" /x", {{"LD_PRELOAD", preload}, {"PALLIX_KILL_AT_RENAME", std::to_string(k)}});
        EXPECT_TRUE(cut == 128 + SIGKILL || cut == 0) << cut;
        night.Sent("*");
        ASSERT_TRUE(night.Controller(501));
        night.Run(" /x /b");
        night.Sent("*");
        ASSERT_TRUE(night.Controller(502));
        EXPECT_EQ(night.Run(" /x"), 0);

        const std::string dump = night.Sent("*_YRQDump_*.raw");
        EXPECT_LE(Count(dump, "End-of-Day ********************\n"), 3u) << dump;
        EXPECT_LE(Count(dump, "{25,500,"), 1u) << dump;
        EXPECT_LE(Count(dump, "{25,501,"), 1u) << dump;
        EXPECT_EQ(Count(dump, "{25,502,"), 1u) << dump;
        const std::string data = night.Sent("*_YRQData_*.raw");
        for (const std::string& record : written)
            EXPECT_EQ(Count(data, record + "\n"), 1u) << record << "\n" << data;
        EXPECT_TRUE(FindFiles(night.inst.Inbox(), "*", FindWhat::Both).empty());
        EXPECT_TRUE(RunNotes(night.inst).empty());
        if (HasFailure())
            break;
    }
}

// A night that ends by itself, whatever way, leaves no note for the next
// one to report.
TEST(EodCutNight, ANightThatEndsLeavesNothingToReport)
{
    EodInstall inst;
    inst.SetUploader("send");
    const std::string errors = (inst.Root() / "errors.txt").string();
    std::ofstream(errors) << "0650,005,003,001\n";
    {
        SimProcess silent({"--silent"});
        ASSERT_TRUE(silent.Ready());
        EXPECT_EQ(inst.Run(" /x"), 5);
    }
    EXPECT_TRUE(RunNotes(inst).empty());
    SimProcess sim({"--errors", errors});
    ASSERT_TRUE(sim.Ready());
    EXPECT_EQ(inst.Run(" /cKP"), 255);
    EXPECT_TRUE(RunNotes(inst).empty());
    EXPECT_EQ(inst.Run(" /x"), 0);
    EXPECT_TRUE(RunNotes(inst).empty());
    EXPECT_EQ(AllOf(inst.Sent(), "*_YRQLog_*.raw").find("did not end"), std::string::npos);
}

}  // namespace
}  // namespace pallix::eod
