// Every way the built collector ends, with its result code.
#include "EodInstall.h"
#include "tests/controller/SimProcess.h"

#include "wire/ControllerFrame.h"
#include "endofday/EodDecision.h"
#include "endofday/EodFiles.h"

#include <fcntl.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

namespace pallix::eod {
namespace {

using pallix::test::DumpValues;
using pallix::test::SimProcess;
using test::EodInstall;

std::string LogOf(const EodInstall& inst)
{
    const auto names = FindFiles(inst.Inbox(), "R1234567_YRQLog_*.raw");
    return names.empty() ? std::string() : EodInstall::Read(inst.Inbox() / names.front());
}

// An error buffer of one record for the simulated controller.
std::string OneErrorFile(const EodInstall& inst)
{
    const std::string errors = (inst.Root() / "errors.txt").string();
    std::ofstream(errors) << "0650,005,003,001\n";
    return errors;
}

// A stand-in for the monitor: a process of its own, optionally deaf to
// the close request.
class Monitor {
public:
    // `user`: another user's (the person at the desk) when given.
    explicit Monitor(bool deaf, const char* user = nullptr)
    {
        StartOptions o;
        o.program = "/bin/sh";
        o.args = {"-c", deaf ? "trap '' TERM; echo ready; while :; do sleep 1; done" : "echo ready; exec sleep 60"};
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        o.stdoutFd = ready[1];
        process_.Start(user ? testutil::AsUser(user, o).value_or(o) : o);
        ::close(ready[1]);
        // Until it has said it is ready (a deaf one has its trap set),
        // however long a busy machine takes to start it.
        pollfd p{ready[0], POLLIN, 0};
        char line[8];
        if (::poll(&p, 1, 60000) > 0 && ::read(ready[0], line, sizeof line) < 0)
            ADD_FAILURE() << "the monitor's stand-in did not start";
        ::close(ready[0]);
        // Until the process can be named (a process that ended gives no token).
        while (!token_ && process_.Running()) {
            token_ = InstanceToken::Of(process_.Pid());
            if (!token_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Monitor()
    {
        process_.Terminate();
        process_.Wait(std::chrono::seconds(5));
    }
    std::string Token() const { return token_ ? token_->ToString() : "0"; }
    bool Alive() { return process_.Running(); }

private:
    Process process_;
    std::optional<InstanceToken> token_;
};

std::string HoursAgo(int hours)
{
    return StampText(Now() - std::chrono::hours(hours));
}

const std::map<std::string, std::string> kNoPort{{"PALLIX_COM1", "/nonexistent/com1"}};

TEST(EodEnding, PortThatDoesNotOpenGivesFourAndKeepsTheOutbox)
{
    EodInstall inst;
    inst.SetUploader("send");
    EXPECT_EQ(inst.Run(" /x", kNoPort), 4);
    EXPECT_EQ(inst.Yrq().ReadString("BackupLog", "lastResult"), "4");
    EXPECT_EQ(inst.Yrq().ReadString("Instance", "eodHandle"), "0");
    EXPECT_NE(LogOf(inst).find("Could not connect to Kitchen Pallix. COM Port 1 in use or does not exist.\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(inst.Sent()));  // no uploader
    // Nothing was read: no data file the server would take for a clean night.
    EXPECT_TRUE(FindFiles(inst.Inbox(), "R1234567_YRQData_*.raw").empty());
}

TEST(EodEnding, AStartRemovesTemporaryFilesAKilledRunLeft)
{
    EodInstall inst;
    // A pid no process holds: beyond the system's largest.
    const std::string dead = ".~pallix-2147483646-7-99";
    const fs::path left[] = {inst.Folder() / (".YRQ.ini" + dead), inst.Folder() / "Data" / (".R1234567_Data.yrq" + dead),
                             inst.Inbox() / (".R1234567_YRQData_20240312220000.raw" + dead)};
    for (const fs::path& file : left) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "half";
    }
    EXPECT_EQ(inst.Run(" /x", kNoPort), 4);
    for (const fs::path& file : left)
        EXPECT_FALSE(fs::exists(file)) << file;
}

TEST(EodEnding, SilentControllerGivesFive)
{
    SimProcess sim({"--silent"});
    ASSERT_TRUE(sim.Ready());
    EodInstall inst;
    inst.SetUploader("send");
    EXPECT_EQ(inst.Run(" /x"), 5);
    EXPECT_EQ(inst.Yrq().ReadString("BackupLog", "lastResult"), "5");
    const std::string log = LogOf(inst);
    EXPECT_NE(log.find("KP v0.00 ********************\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Connection timed out waiting for version number.\n"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(inst.Sent()));
    // No labour file here: the clean-up says so and goes on.
    EXPECT_NE(log.find("Error Copying Labor File from "), std::string::npos) << log;
    EXPECT_NE(log.find("YRQ Closed.\n"), std::string::npos) << log;
    EXPECT_EQ(inst.Yrq().ReadString("Instance", "eodHandle"), "0");
}

// A controller lost part way through the night (unplugged: it stops
// answering one request): the night ends with 5 and its log says where.
// The server takes a data file for a night without errors when it holds
// no record, so a night that did not read the buffer leaves none, and the
// next night's upload sends no such file.
TEST(EodEnding, AControllerLostPartWayLeavesNoDataFileForTheServer)
{
    const struct {
        const char* command;
        const char* said;
    } cases[] = {
        {"40", "Connection timed out setting XW Number.\n"},
        {"27", "Connection timed out waiting for Product Mix.\n"},
        {"35", "Connection timed out waiting for Error Data.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EodInstall inst;
        SimProcess sim({"--errors", OneErrorFile(inst), "--silent", "--fault-command", c.command});
        ASSERT_TRUE(sim.Ready());
        inst.SetUploader("send");
        EXPECT_EQ(inst.Run(" /x"), 5);
        const std::string log = LogOf(inst);
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
        EXPECT_TRUE(FindFiles(inst.Inbox(), "R1234567_YRQData_*.raw").empty());
        EXPECT_FALSE(fs::exists(inst.Sent()));
        // The record stays in the controller for the next night.
        EXPECT_EQ(DumpValues(sim.StopAndDump(), "errors"), std::vector<std::string>{"1"});
    }
}

// Replies that come but are bad (wrong checksums, garbled frames, refusals):
// the night ends without a result, and its log, not only the dump, says
// why, after a whole header line.
TEST(EodEnding, BadRepliesSayWhyTheNightFailed)
{
    const struct {
        std::vector<std::string> faults;
        const char* said;
    } cases[] = {
        {{"--wrong-checksum"}, "Too many bad replies from Kitchen Pallix waiting for version number.\n"},
        {{"--garbled-frame"}, "Too many bad replies from Kitchen Pallix waiting for version number.\n"},
        {{"--refuse"}, "Too many refusals from Kitchen Pallix waiting for version number.\n"},
        {{"--wrong-checksum", "--fault-command", "27"}, "Too many bad replies from Kitchen Pallix waiting for Product Mix.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults.front() + " " + c.said);
        EodInstall inst;
        std::vector<std::string> args{"--errors", OneErrorFile(inst)};
        args.insert(args.end(), c.faults.begin(), c.faults.end());
        SimProcess sim(args);
        ASSERT_TRUE(sim.Ready());
        inst.SetUploader("send");
        EXPECT_EQ(inst.Run(" /x"), 255);  // -1
        const std::string log = LogOf(inst);
        const auto said = log.find(c.said);
        ASSERT_NE(said, std::string::npos) << log;
        EXPECT_LT(said, log.find("YRQ Closed.\n")) << log;
        // The start line is whole: it ends with the controller's version.
        EXPECT_NE(log.find(" - End-of-Day - KP v"), std::string::npos) << log;
        EXPECT_TRUE(FindFiles(inst.Inbox(), "R1234567_YRQData_*.raw").empty());
        EXPECT_FALSE(fs::exists(inst.Sent()));
    }
}

// The controller does not confirm the clear of its buffer: the log names
// the clear as the step that failed, after the line of what was read.
TEST(EodEnding, AClearNotConfirmedIsNamedInTheLog)
{
    const struct {
        std::vector<std::string> faults;
        int expected;
        const char* said;
    } cases[] = {
        {{"--silent"}, 5, "Connection timed out clearing Error Buffer.\n"},
        {{"--lose-reply"}, 5, "Connection timed out clearing Error Buffer.\n"},
        {{"--wrong-checksum"}, 255, "Too many bad replies from Kitchen Pallix clearing Error Buffer.\n"},
        {{"--garbled-frame"}, 255, "Too many bad replies from Kitchen Pallix clearing Error Buffer.\n"},
        {{"--garbage"}, 5, "Connection timed out clearing Error Buffer.\n"},  // no frame end: silence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults.front());
        EodInstall inst;
        std::vector<std::string> args{"--errors", OneErrorFile(inst), "--fault-command", "37"};
        args.insert(args.end(), c.faults.begin(), c.faults.end());
        SimProcess sim(args);
        ASSERT_TRUE(sim.Ready());
        inst.SetUploader("send");
        EXPECT_EQ(inst.Run(" /x"), c.expected);
        const std::string log = LogOf(inst);
        const auto read = log.find("Retrieved 0 BODs, 0 NULLs, and 1 Errors from Error Buffer.\n");
        const auto said = log.find(c.said);
        ASSERT_NE(said, std::string::npos) << log;
        EXPECT_LT(read, said) << log;
        EXPECT_EQ(log.find("waiting for Error Data"), std::string::npos) << log;
        EXPECT_EQ(log.find("Kitchen Pallix Error Buffer Cleared."), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(inst.Sent()));  // no upload
    }
}

// The controller unplugged while its buffer is cleared: each try to open
// the port again fails until the tries run out. The run closes once, and
// its log says so once, at its end.
TEST(EodEnding, AControllerUnpluggedDuringTheClearClosesTheRunOnce)
{
    EodInstall inst;
    SimProcess sim({"--errors", OneErrorFile(inst), "--silent", "--fault-command", "37"});
    ASSERT_TRUE(sim.Ready());
    inst.SetUploader("send");
    Process night;
    // Replies within 2 s: the controller is gone long before the clear's.
    ASSERT_TRUE(inst.Start(night, " /x", {{"PALLIX_EOD_FAST_TIMING", "2000"}}));
    bool read = false;
    for (int i = 0; i < 3000 && !read && night.Running(); ++i) {
        read = LogOf(inst).find("Retrieved 0 BODs, 0 NULLs, and 1 Errors from Error Buffer.\n") != std::string::npos;
        if (!read)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(read) << LogOf(inst);
    sim.Stop();
    fs::remove(::getenv("PALLIX_COM1"));  // unplugged: the port is gone
    ASSERT_TRUE(night.Wait(std::chrono::seconds(120)));
    EXPECT_EQ(night.ExitCode(), 5);
    const std::string log = LogOf(inst);
    EXPECT_NE(log.find("Connection timed out clearing Error Buffer.\n"), std::string::npos) << log;
    std::size_t closed = 0;
    for (auto at = log.find("YRQ Closed."); at != std::string::npos; at = log.find("YRQ Closed.", at + 1))
        ++closed;
    EXPECT_EQ(closed, 1u) << log;
    EXPECT_EQ(log.size() - log.rfind(" - YRQ Closed.\n\n\n\n"), std::string(" - YRQ Closed.\n\n\n\n").size()) << log;
}

TEST(EodEnding, ClearOnlyRunEmptiesTheBufferAndWritesNoData)
{
    EodInstall inst;
    SimProcess sim({"--errors", OneErrorFile(inst)});
    ASSERT_TRUE(sim.Ready());
    EXPECT_EQ(inst.Run(" /cKP"), 255);  // -1
    EXPECT_NE(LogOf(inst).find("Clear Only ********************\n"), std::string::npos);
    EXPECT_NE(LogOf(inst).find("Kitchen Pallix Error Buffer Cleared.\n"), std::string::npos);
    EXPECT_TRUE(FindFiles(inst.Inbox(), "*Data*").empty());
    const std::string tables = sim.StopAndDump();
    EXPECT_EQ(DumpValues(tables, "errors"), std::vector<std::string>{"0"});
}

TEST(EodEnding, RecordsThatCannotBeWrittenStayInTheController)
{
    EodInstall inst;
    SimProcess sim({"--errors", OneErrorFile(inst)});
    ASSERT_TRUE(sim.Ready());
    inst.SetUploader("send");
    // The collected data file cannot be written: a folder holds its name.
    fs::create_directories(inst.Folder() / "Data" / "R1234567_Data.yrq");
    EXPECT_EQ(inst.Run(" /x"), kFilesNotWritten);
    const std::string log = LogOf(inst);
    EXPECT_NE(log.find("Kitchen Pallix Error Buffer not cleared.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Kitchen Pallix Error Buffer Cleared.\n"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(inst.Sent()));  // no upload
    EXPECT_EQ(inst.Yrq().ReadInt("BackupLog", "lastResult", -9), kFilesNotWritten);
    const std::string tables = sim.StopAndDump();
    EXPECT_EQ(DumpValues(tables, "clears"), std::vector<std::string>{"0"});
    EXPECT_EQ(DumpValues(tables, "errors"), std::vector<std::string>{"1"});
}

// A night of one error record and one product name, against the
// simulated controller, the outbox sent by the stub uploader.
class EodFilesNight : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartController();
        inst_.SetUploader("send");
    }
    void StartController()
    {
        sim_.reset();
        const std::string products = (inst_.Root() / "products.txt").string();
        std::ofstream(products) << "0,0,BIGMAC\n";
        sim_.emplace(std::vector<std::string>{"--errors", OneErrorFile(inst_), "--products", products});
        ASSERT_TRUE(sim_->Ready());
    }
    // The log the uploader sent.
    std::string SentLog() const
    {
        const auto logs = FindFiles(inst_.Sent(), "R1234567_YRQLog_*.raw");
        EXPECT_EQ(logs.size(), 1u);
        return logs.empty() ? std::string() : EodInstall::Read(inst_.Sent() / logs.front());
    }

    EodInstall inst_;
    std::optional<SimProcess> sim_;
};

TEST_F(EodFilesNight, ANightAfterACompletedNightIsASuccess)
{
    inst_.Yrq().WriteString("Settings", "EODErrorMessage", "1");
    EXPECT_EQ(inst_.Run(" /x"), 0) << "the first night";
    EXPECT_EQ(inst_.Run(" /x"), 0) << "a night after a completed one";
    EXPECT_EQ(inst_.Yrq().ReadString("BackupLog", "lastResult"), "0");

    // "Did not run last night": after a night that failed, and a backup run
    // that finds the last night's start too old.
    struct Case {
        const char* what;
        const char* args;
        int prevResult;
        int hoursAgo;
        int expected;
    };
    const Case cases[] = {
        {"after a silent controller", " /x", 5, 24, 7},
        {"after files that could not be written", " /x", 8, 24, 7},
        {"after files left in the outbox", " /x", 6, 24, 7},
        {"after a night that reported a missed one", " /x", 7, 24, 0},
        {"backup run, last night missed", " /x /b", 0, 30, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inst_.Yrq().WriteString("BackupLog", "lastRun", HoursAgo(c.hoursAgo));
        inst_.Yrq().WriteInt("BackupLog", "lastResult", c.prevResult);
        EXPECT_EQ(inst_.Run(c.args), c.expected);
        EXPECT_EQ(inst_.Yrq().ReadInt("BackupLog", "lastResult", -9), c.expected);
    }
}

TEST_F(EodFilesNight, FullDiskGivesItsOwnCodeAndNothingReachesTheOutbox)
{
    inst_.FillDisk(true);
    EXPECT_EQ(inst_.Run(" /x"), kFilesNotWritten) << "not 255, the code of a run in progress";
    EXPECT_EQ(FindFiles(inst_.Inbox(), "*", FindWhat::Both), std::vector<std::string>{})
        << "no empty or partial file for the uploader";
    EXPECT_FALSE(fs::exists(inst_.Sent()));
    const std::string tables = sim_->StopAndDump();
    EXPECT_EQ(DumpValues(tables, "clears"), std::vector<std::string>{"0"}) << "the records stay in the controller";

    // Room again: the next night collects them.
    StartController();
    inst_.FillDisk(false);
    EXPECT_EQ(inst_.Run(" /x"), 0);
    const auto data = FindFiles(inst_.Sent(), "R1234567_YRQData_*.raw");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_NE(EodInstall::Read(inst_.Sent() / data.front()).find("{0650,005,003,001,"), std::string::npos);
}

// A disk with 4 KB left for a file: the dump of the night (some 5 KB)
// cannot be written whole, so it never reaches the outbox, cut or empty;
// the log says so and goes out whole with the night's other files.
TEST_F(EodFilesNight, ADumpThatDoesNotFitIsNotSentCut)
{
    inst_.LeaveRoom(8);
    EXPECT_EQ(inst_.Run(" /x"), kFilesNotWritten);
    EXPECT_EQ(FindFiles(inst_.Inbox(), "*", FindWhat::Both), std::vector<std::string>{})
        << "nothing left behind in the outbox";
    EXPECT_EQ(FindFiles(inst_.Sent(), "R1234567_YRQDump_*.raw"), std::vector<std::string>{});
    const std::string log = SentLog();
    EXPECT_NE(log.find(" - Could not write " + (inst_.Inbox() / "R1234567_YRQDump_").string()), std::string::npos)
        << log;
    EXPECT_EQ(log.size() - log.rfind(" - YRQ Closed.\n\n\n\n"), std::string(" - YRQ Closed.\n\n\n\n").size())
        << "the log is whole: " << log;
    EXPECT_EQ(FindFiles(inst_.Sent(), "R1234567_YRQData_*.raw").size(), 1u);
    EXPECT_EQ(FindFiles(inst_.Sent(), "R1234567_YRQProducts_*.raw").size(), 1u);

    // Room again: the next night's dump goes out whole.
    StartController();
    inst_.LeaveRoom(std::nullopt);
    fs::remove_all(inst_.Sent());
    EXPECT_EQ(inst_.Run(" /x"), 0);
    const auto dumps = FindFiles(inst_.Sent(), "R1234567_YRQDump_*.raw");
    ASSERT_EQ(dumps.size(), 1u);
    const std::string dump = EodInstall::Read(inst_.Sent() / dumps.front());
    EXPECT_GT(dump.size(), 4096u);
    EXPECT_EQ(dump.substr(dump.size() - 3), "\n\n\n") << "the dump ends as a run's dump ends";
}

TEST_F(EodFilesNight, ProductFileThatCannotBeWrittenIsReported)
{
    // The collected products file cannot be written: a folder holds its name.
    const fs::path collected = inst_.Folder() / "Data" / "R1234567_Products.yrq";
    fs::create_directories(collected);
    EXPECT_EQ(inst_.Run(" /x"), kFilesNotWritten);
    const std::string log = SentLog();
    EXPECT_EQ(log.find("Product Mix written."), std::string::npos) << log;
    EXPECT_NE(log.find(" - Could not write " + collected.string() + ".\n"), std::string::npos) << log;
    // What could be written went out whole.
    EXPECT_EQ(FindFiles(inst_.Sent(), "R1234567_YRQProducts_*.raw").size(), 1u);
    EXPECT_EQ(FindFiles(inst_.Sent(), "R1234567_YRQData_*.raw").size(), 1u);
}

TEST_F(EodFilesNight, ReadOnlySettingsAreReadWhereTheyAre)
{
    inst_.Yrq().WriteString("BackupLog", "lastResult", "0");
    const fs::path ini = inst_.Folder() / "YRQ.ini";
    ASSERT_TRUE(SetReadOnly(ini, true));
    const std::string before = EodInstall::Read(ini);
    EXPECT_EQ(inst_.Run(" /x"), 0);
    EXPECT_EQ(EodInstall::Read(ini), before) << "nothing could be written";
    const std::string tables = sim_->StopAndDump();
    EXPECT_EQ(DumpValues(tables, "restaurant"), std::vector<std::string>{"18,54919"}) << "R1234567, not 0";
    EXPECT_NE(SentLog().find(" - Could not write " + ini.string() + ".\n"), std::string::npos);
}

// A controller of its own on a pseudo-terminal: it answers GetVersion and
// then SetRestaurant with a frame that is neither 'g' nor 'b', so nothing
// more is sent and only the watchdog ends the run.
class StuckController {
public:
    StuckController()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        device_ = ::ptsname(master_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~StuckController()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (master_ >= 0)
            ::close(master_);
    }
    const std::string& Device() const { return device_; }

private:
    void Serve()
    {
        std::string in;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) {
                if (p.revents & POLLHUP)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                continue;
            in.append(buf, static_cast<std::size_t>(n));
            for (std::size_t end; (end = in.find_first_of("}\x03")) != std::string::npos;) {
                const std::string request = in.substr(0, end + 1);
                in.erase(0, end + 1);
                const Framing framing = request.find('\x02') != std::string::npos ? Framing::StxEtx : Framing::Braces;
                std::string reply;
                if (request.find("25,147") != std::string::npos)
                    reply = BuildReplyFrame("25,0500", framing);
                else if (request.find("40,") != std::string::npos)
                    reply = "{99,999}";
                if (!reply.empty()) {
                    [[maybe_unused]] const ssize_t w = ::write(master_, reply.data(), reply.size());
                }
            }
        }
    }

    int master_ = -1;
    std::string device_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(EodEnding, WatchdogEndsAStuckExchangeWithoutAResult)
{
    StuckController controller;
    ASSERT_FALSE(controller.Device().empty());
    EodInstall inst;
    inst.SetUploader("send");
    inst.PutInOutbox("R1234567_YRQData_20240101120000.raw");
    // A reply time-out of 50 ms puts the watchdog at 5 s.
    EXPECT_EQ(inst.Run(" /x", {{"PALLIX_COM1", controller.Device()}, {"PALLIX_EOD_FAST_TIMING", "50"}}), 255);
    EXPECT_EQ(inst.Yrq().ReadString("BackupLog", "lastResult"), "-1");
    EXPECT_EQ(inst.Yrq().ReadString("Instance", "eodHandle"), "0");
    const std::string log = LogOf(inst);
    EXPECT_NE(log.find("KP v5.00 ********************\n"), std::string::npos) << log;
    EXPECT_NE(log.find("YRQ Automatically Closed After 10 Minutes.\n\n\n\n"), std::string::npos) << log;
    EXPECT_NE(log.find("YRQ Closed.\n\n\n\n"), std::string::npos) << log;  // the clean-up still ran
    EXPECT_FALSE(fs::exists(inst.Sent()));  // no upload without a finished exchange
    const auto dumps = FindFiles(inst.Inbox(), "R1234567_YRQDump_*.raw");
    ASSERT_EQ(dumps.size(), 1u);
    const std::string dump = EodInstall::Read(inst.Inbox() / dumps.front());
    // The watchdog is a timer too: its event line comes first.
    EXPECT_TRUE(std::regex_search(dump, std::regex("\\d\\d:\\d\\d:\\d\\d - OnTimer Event\n\n\n\n"
                                                   "\\d\\d:\\d\\d:\\d\\d - Cleanup\\(\\)\n")))
        << dump;
}

TEST(EodEnding, FilesLeftInTheOutboxGiveSixAndNothingIsLost)
{
    for (const char* uploader : {"keep", "hang"}) {
        SCOPED_TRACE(uploader);
        EodInstall inst;
        SimProcess sim({"--errors", OneErrorFile(inst)});
        ASSERT_TRUE(sim.Ready());
        inst.SetUploader(uploader);
        EXPECT_EQ(inst.Run(" /x"), 6);
        EXPECT_TRUE(fs::exists(inst.Folder() / (std::string(uploader) == "keep" ? "kept.txt" : "hung.txt")));
        const auto data = FindFiles(inst.Inbox(), "R1234567_YRQData_*.raw");
        ASSERT_EQ(data.size(), 1u);
        EXPECT_NE(EodInstall::Read(inst.Inbox() / data.front()).find("{0650,005,003,001,"), std::string::npos);
        EXPECT_EQ(DumpValues(sim.StopAndDump(), "errors"), std::vector<std::string>{"0"});
    }
}

// An uploader that leaves the files in the outbox says why on its standard
// error (its own log may be what it cannot open): the collector's log, which
// waits with the files, keeps the last of it, in a full run and in an
// upload-only backup run.
TEST(EodEnding, WhyTheUploaderLeftTheFilesGoesIntoTheLog)
{
    const std::string refusal = "YRQftp: FTPLogFile.txt cannot be opened (Permission denied)";
    const struct {
        const char* what;
        const char* uploader;
        bool uploadOnly;
        std::string said;
    } cases[] = {
        {"a reason", "refuse", false,
         " - YRQftp ended with exit code 1; the files stay in the outbox. It said:\n\t\t" + refusal + "\n"},
        {"a reason, upload only", "refuse", true,
         " - YRQftp ended with exit code 1; the files stay in the outbox. It said:\n\t\t" + refusal + "\n"},
        {"a flood, then a reason", "flood", false, "x\n\t\tlast words\n"},
        {"no end", "hang", false, " - YRQftp did not end in its time and was stopped; the files stay in the outbox.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EodInstall inst;
        SimProcess sim({"--errors", OneErrorFile(inst)});
        ASSERT_TRUE(sim.Ready());
        inst.SetUploader(c.uploader);
        if (c.uploadOnly) {
            inst.PutInOutbox("R1234567_YRQData_20240311030000.raw");
            inst.Yrq().WriteString("BackupLog", "lastRun", HoursAgo(1));
            inst.Yrq().WriteInt("BackupLog", "lastResult", 0);
        }
        EXPECT_EQ(inst.Run(c.uploadOnly ? " /x /b" : " /x"), 6);
        const std::string log = LogOf(inst);
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
        // At most the last 4 KB of what it said.
        EXPECT_LT(log.size(), 8000u);
    }
    // Files it sent leave nothing to say.
    EodInstall inst;
    SimProcess sim({"--errors", OneErrorFile(inst)});
    ASSERT_TRUE(sim.Ready());
    inst.SetUploader("send");
    EXPECT_EQ(inst.Run(" /x"), 0);
    EXPECT_TRUE(FindFiles(inst.Inbox(), "*").empty());
}

TEST(EodEnding, SecondInstanceGivesOneAndLeavesTheFirstAlone)
{
    EodInstall inst;
    Monitor first(false);  // any live process stands for the running collector
    inst.Yrq().WriteString("Instance", "eodHandle", first.Token());
    inst.Yrq().WriteString("BackupLog", "lastResult", "-1");
    EXPECT_EQ(inst.Run(" /x", kNoPort), 1);
    EXPECT_EQ(inst.Yrq().ReadString("BackupLog", "lastResult"), "1");
    EXPECT_EQ(inst.Yrq().ReadString("Instance", "eodHandle"), first.Token());
    EXPECT_TRUE(first.Alive());
    EXPECT_FALSE(inst.Yrq().ReadString("BackupLog", "lastRun").empty());
}

TEST(EodEnding, StaleInstanceTokenDoesNotBlock)
{
    EodInstall inst;
    inst.Yrq().WriteString("Instance", "eodHandle", std::to_string(::getpid()) + ":1");  // a reused id
    inst.Yrq().WriteString("Instance", "Handle", std::to_string(::getpid()) + ":1");
    EXPECT_EQ(inst.Run(" /x", kNoPort), 4);
}

TEST(EodEnding, MonitorThatWillNotCloseGivesTwoOrThree)
{
    struct Case {
        std::string lastRun;
        int prevResult;
        int expected;
    };
    const Case cases[] = {{HoursAgo(3), 0, 2}, {HoursAgo(3), 6, 3}, {HoursAgo(23), 0, 3}, {"", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastRun + " / " + std::to_string(c.prevResult));
        EodInstall inst;
        Monitor monitor(true);
        inst.Yrq().WriteString("Instance", "Handle", monitor.Token());
        inst.Yrq().WriteString("BackupLog", "lastRun", c.lastRun);
        inst.Yrq().WriteInt("BackupLog", "lastResult", c.prevResult);
        EXPECT_EQ(inst.Run(" /x", kNoPort), c.expected);
        EXPECT_EQ(inst.Yrq().ReadInt("BackupLog", "lastResult", -9), c.expected);
        EXPECT_EQ(inst.Yrq().ReadString("Instance", "Handle"), monitor.Token());
        EXPECT_TRUE(monitor.Alive());
    }
}

// Why the monitor stayed goes into the night's log: a monitor of another
// user (the person at the desk) cannot be asked by the collector's (the task
// service's), one that ignores the request did not close.
TEST(EodEnding, AMonitorThatStaysIsNamedInTheLogWithWhy)
{
    const struct {
        const char* what;
        const char* collector;  // its user; nothing: the test's
        const char* monitor;
        bool deaf;
        const char* said;
    } cases[] = {
        {"another user's", "daemon", "nobody", false, ") to close: Operation not permitted.\n"},
        {"deaf", nullptr, nullptr, true, ") did not close when asked to.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EodInstall inst;
        if (c.collector && !inst.RunAs(c.collector))
            continue;  // only root can act as another user
        Monitor monitor(c.deaf, c.monitor);
        inst.Yrq().WriteString("Instance", "Handle", monitor.Token());
        EXPECT_EQ(inst.Run(" /x", kNoPort), 3);
        EXPECT_TRUE(monitor.Alive());
        const std::string log = LogOf(inst);
        const std::string pid = monitor.Token().substr(0, monitor.Token().find(':'));
        EXPECT_NE(log.find((c.deaf ? " - YRQ (process " : " - Cannot ask YRQ (process ") + pid + c.said),
                  std::string::npos)
            << log;
    }
}

TEST(EodEnding, MonitorThatClosesLetsTheRunGoOn)
{
    EodInstall inst;
    Monitor monitor(false);
    inst.Yrq().WriteString("Instance", "Handle", monitor.Token());
    EXPECT_EQ(inst.Run(" /x", kNoPort), 4);
    EXPECT_FALSE(monitor.Alive());
    EXPECT_EQ(inst.Yrq().ReadString("Instance", "Handle"), "0");
}

TEST(EodEnding, BackupRunCodes)
{
    struct Case {
        const char* what;
        int corpInst;
        int prevResult;
        int hoursAgo;        // of the previous start
        bool fileWaits;      // in the outbox before the run
        const char* uploader;
        bool controller;     // a simulated controller answers
        int expected;
    };
    const Case cases[] = {
        {"recent and done", 0, 0, 1, false, "send", false, 0},
        {"corporate", 3, 4, 1, true, "send", false, 0},
        {"after a port failure", 0, 4, 1, false, "send", true, 24},
        {"after a silent controller", 0, 5, 1, true, "send", true, 25},
        {"after files were left, a day ago", 0, 6, 23, false, "send", true, 26},
        {"upload only, sent", 0, 0, 1, true, "send", false, 26},
        {"upload only, left", 0, 7, 1, true, "keep", false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EodInstall inst;
        inst.SetUploader(c.uploader);
        inst.Yrq().WriteInt("Settings", "CorpInst", c.corpInst);
        const std::string lastRun = HoursAgo(c.hoursAgo);
        inst.Yrq().WriteString("BackupLog", "lastRun", lastRun);
        inst.Yrq().WriteInt("BackupLog", "lastResult", c.prevResult);
        if (c.fileWaits)
            inst.PutInOutbox("R1234567_YRQData_20240101120000.raw");
        std::optional<SimProcess> sim;
        std::map<std::string, std::string> env = kNoPort;
        if (c.controller) {
            sim.emplace(std::vector<std::string>{});
            ASSERT_TRUE(sim->Ready());
            env.clear();
        }
        EXPECT_EQ(inst.Run(" /x /b", env), c.expected);
        const IniFile yrq = inst.Yrq();
        EXPECT_EQ(yrq.ReadInt("BackupLog", "lastResult", -9), c.expected);
        EXPECT_EQ(yrq.ReadString("BackupLog", "lastCaller"), "backup");
        EXPECT_GT(yrq.ReadString("BackupLog", "lastRun"), lastRun);
        if (!c.controller) {
            EXPECT_TRUE(FindFiles(inst.Inbox(), "R1234567_YRQLog_*.raw").empty());  // the controller was left alone
        }
    }
}

}  // namespace
}  // namespace pallix::eod
