// A batch run ended at many points of its conversion and build: whatever
// forecast or controller file is present is complete, and the next run
// finishes the work exactly as an uninterrupted run would.

#include "batch/BatchRun.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "platform/StagedWrites.h"

#include "tests/batch/BatchTestSupport.h"
#include "tests/common/FailingSync.h"
#include "tests/common/FtpTestServer.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <thread>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace pallix;
using namespace batchtest;

namespace {

const std::vector<Sold> kDay{{"Burger", 30, 1}, {"Fries", 20, 1}, {"Nuggets", 40, 2}};
const std::vector<Sold> kNew{{"Burger", 3, 1}, {"Mystery", 9, 2}};

void Exports(Installation& inst) {
    for (int store : {1, 2})
        for (int day : {12, 13, 14}) inst.Export(store, 2016, 5, day, store == 2 && day == 13 ? kNew : kDay, day == 14);
}

// Steps 0 to 3 (conversion and build; the upload has tests of its own),
// `filesPerSync` files put in place at a time, `inMemory` bytes of
// forecasts kept for the build.
void ConvertAndBuild(std::size_t filesPerSync = 4096, std::size_t inMemory = batch::kConvertedInMemory) {
    QuietView view;
    batch::BatchRun run(view);
    run.filesPerSync = filesPerSync;
    run.convertedInMemory = inMemory;
    while (run.step < 4) run.RunStep();
}

// Every file under the POS folder by its path below it; the temporaries of
// writes in progress apart.
std::map<std::string, std::string> Files(const fs::path& pos, std::vector<std::string>* temporaries = nullptr) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(pos)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), pos).string();
        if (e.path().filename().string().find(".~pallix-") != std::string::npos) {
            if (temporaries) temporaries->push_back(rel);
            continue;
        }
        files[rel] = Slurp(e.path());
    }
    return files;
}

// Many writes share a sync, or each has its own (a restaurant's files then
// go in place over several commits).
class BatchCrash : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BatchCrash, EveryFilePresentIsCompleteAndTheNextRunFinishes) {
    // What an uninterrupted run leaves, and every complete file on the way.
    std::map<std::string, std::string> complete, finished;
    {
        Installation inst;
        Exports(inst);
        ConvertAndBuild();
        finished = Files(inst.pos);
    }
    {
        Installation inst;
        Exports(inst);
        QuietView view;
        batch::BatchRun run(view);
        run.RunStep();  // the conversion alone: forecasts and "convert" copies
        complete = Files(inst.pos);
    }
    for (const auto& [name, bytes] : finished) complete[name] = bytes;
    ASSERT_GT(finished.size(), 10u);

    bool ranThrough = false;
    for (int crashAt = 1; crashAt < 400 && !ranThrough; crashAt += 3) {
        Installation inst;
        Exports(inst);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int points = 0;
            StagedWrites::SetCrashProbe([&points, crashAt] {
                if (++points == crashAt) ::_exit(0);
            });
            ConvertAndBuild(GetParam());
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ranThrough = WEXITSTATUS(status) == 1;

        for (const auto& [name, bytes] : Files(inst.pos)) {
            ASSERT_TRUE(complete.count(name)) << "ended at " << crashAt << ": unexpected " << name;
            EXPECT_EQ(bytes, complete[name]) << "ended at " << crashAt << ": incomplete " << name;
        }
        ConvertAndBuild();
        std::vector<std::string> temporaries;
        EXPECT_EQ(Files(inst.pos, &temporaries), finished) << "ended at " << crashAt;
        EXPECT_TRUE(temporaries.empty()) << "ended at " << crashAt << ": " << temporaries.front();
    }
    EXPECT_TRUE(ranThrough);
}

INSTANTIATE_TEST_SUITE_P(FilesPerSync, BatchCrash, ::testing::Values(4096, 1));

// Forecasts converted in the run wait for the build in memory, or on disk
// once the memory set aside is used (a long absence of the server): the
// build leaves the same files and the same history either way.
TEST(BatchRunWrites, TheSameFilesWhetherForecastsWaitInMemoryOrOnDisk) {
    std::map<std::string, std::string> expected;
    std::string expectedHistory;
    for (const std::size_t inMemory : {batch::kConvertedInMemory, std::size_t{0}, std::size_t{2500}}) {
        Installation inst;
        Exports(inst);
        ConvertAndBuild(4096, inMemory);
        std::vector<std::string> temporaries;
        const auto files = Files(inst.pos, &temporaries);
        std::string history = Slurp(inst.program / "BatchHistory.txt");
        // Runs differ in their time stamps only.
        std::string shape;
        for (std::size_t at = 0; at < history.size();) {
            const std::size_t end = history.find('\n', at);
            const std::string line = history.substr(at, end == std::string::npos ? std::string::npos : end - at);
            const std::size_t time = line.find(' ');  // "<date> <time> <words>"
            const std::size_t words = time == std::string::npos ? time : line.find(' ', time + 1);
            shape += (words == std::string::npos ? line : line.substr(words)) + "\n";
            at = end == std::string::npos ? history.size() : end + 1;
        }
        EXPECT_TRUE(temporaries.empty()) << inMemory;
        if (expected.empty()) {
            expected = files;
            expectedHistory = shape;
            ASSERT_GT(expected.size(), 10u);
            EXPECT_TRUE(files.count("R0000002/convert/KitchenPallix160513Fri.csv")) << "the new-products day waits";
            EXPECT_FALSE(files.count("R0000001/convert/KitchenPallix160512Thu.csv"));
            EXPECT_NE(shape.find(" New products KitchenPallix160513Fri.csv for Rest. No. R0000002"), std::string::npos)
                << shape;
            continue;
        }
        EXPECT_EQ(files, expected) << inMemory;
        EXPECT_EQ(shape, expectedHistory) << inMemory;
    }
}

}  // namespace

namespace {

// A disk nearly full (a file-size limit under which a day's controller
// file fits and KPFormat.PCP does not): no day is placed without its format
// file, the restaurant's forecasts wait, and the next run builds them all.
TEST(BatchRunWrites, ADayIsPlacedOnlyWithItsFormatFile) {
    const std::size_t day = ExpectedDayPcp(4, "Thu0512", kDay).size();
    const std::size_t format = ExpectedKPFormatPcp(630).size();
    ASSERT_LT(day + 100, format);
    for (const std::size_t inMemory : {batch::kConvertedInMemory, std::size_t{0}}) {
        std::map<std::string, std::string> finished;
        {
            Installation inst;
            Exports(inst);
            ConvertAndBuild(4096, inMemory);
            finished = Files(inst.pos);
        }
        Installation inst;
        Exports(inst);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(format - 50), RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ConvertAndBuild(4096, inMemory);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        for (const char* r : {"R0000001", "R0000002"})
            EXPECT_TRUE(Names(inst.pos / r / "PCP").empty()) << r << " " << inMemory;
        const std::string history = Slurp(inst.program / "BatchHistory.txt");
        EXPECT_NE(history.find(" Not built      KPFormat.PCP for Rest. No. R0000001: file cannot be written"),
                  std::string::npos)
            << history;
        ConvertAndBuild(4096, inMemory);
        EXPECT_EQ(Files(inst.pos), finished) << inMemory;
    }
}

}  // namespace

namespace {

// A view that keeps the status lines; it can fail at one of them, as a
// view whose window is gone.
class Recording : public QuietView {
public:
    void Status(std::string_view line) override {
        lines.emplace_back(line);
        if (lines.size() == failAt) throw std::runtime_error("the view is gone");
    }
    std::vector<std::string> lines;
    std::size_t failAt = 0;
};

// Every box, with the number of status lines shown before it.
class Boxes : public ModalService {
public:
    explicit Boxes(const Recording& view) : view_(view) { SetModalService(this); }
    ~Boxes() override { SetModalService(nullptr); }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;
    ModalAnswer Ask(const ModalRequest& request) override {
        asked.emplace_back(pallix::WideToUtf8(request.text), view_.lines.size());
        return ClosedAnswer(request);
    }
    std::vector<std::pair<std::string, std::size_t>> asked;

private:
    const Recording& view_;
};

// The restaurant a "Building" line names ("... for Rest. No. C:\out\R0000012").
int BuildingRestaurant(const std::string& line) {
    if (line.rfind("Building KitchenPallix", 0) != 0) return -1;
    return std::stoi(line.substr(line.size() - 7));
}

void ManyRestaurants(Installation& inst, int count) {
    for (int store = 1; store <= count; ++store) inst.Export(store, 2016, 5, 12, store == 45 ? kNew : kDay);
}

// Far more restaurants than are read ahead of their turn: each is told,
// asked about and written in the order listed, as one after another.
TEST(BatchRunWrites, ManyRestaurantsAreToldInTheOrderListed) {
    Installation inst;
    constexpr int kCount = 90;
    ManyRestaurants(inst, kCount);
    {
        // A run that ended after its conversion; one forecast it left
        // holds a quantity that is no number.
        QuietView view;
        batch::BatchRun ended(view);
        ASSERT_FALSE(ended.RunStep().has_value());
    }
    const fs::path spoilt = inst.pos / "R0000030" / "convert" / "KitchenPallix160512Thu.csv";
    ASSERT_TRUE(SpoilFriesQuantity(spoilt)) << Slurp(spoilt);

    Recording view;
    Boxes boxes(view);
    batch::BatchRun run(view);
    while (run.step < 4) ASSERT_FALSE(run.RunStep().has_value());

    std::vector<int> built;
    std::size_t beforeThirty = 0;  // status lines up to R0000029's
    for (std::size_t i = 0; i < view.lines.size(); ++i) {
        const int restaurant = BuildingRestaurant(view.lines[i]);
        if (restaurant < 0) continue;
        built.push_back(restaurant);
        if (restaurant == 29) beforeThirty = i + 1;
    }
    std::vector<int> expected;
    for (int store = 1; store <= kCount; ++store)
        if (store != 45) expected.push_back(store);
    EXPECT_EQ(built, expected);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].first, "'abc' is not a valid integer value");
    EXPECT_EQ(boxes.asked[0].second, beforeThirty);
    // The new product's line among the others, in its turn.
    const auto newLine = std::find_if(view.lines.begin(), view.lines.end(), [](const std::string& l) {
        return l.find(" New products KitchenPallix160512Thu.csv for Rest. No. R0000045") != std::string::npos;
    });
    ASSERT_NE(newLine, view.lines.end());
    EXPECT_EQ(BuildingRestaurant(*(newLine - 1)), 44);
    EXPECT_EQ(BuildingRestaurant(*(newLine + 1)), 46);

    std::vector<std::string> temporaries;
    const auto files = Files(inst.pos, &temporaries);
    EXPECT_TRUE(temporaries.empty());
    for (int store = 1; store <= kCount; ++store) {
        char name[16];
        std::snprintf(name, sizeof name, "R%07d", store);
        const fs::path pcp = fs::path(name) / "PCP";
        if (store == 45) {
            EXPECT_FALSE(files.count((pcp / "KitchenPallix160512Thu.PCP").string())) << name;
            continue;
        }
        EXPECT_EQ(files.at((pcp / "KPFormat.PCP").string()), ExpectedKPFormatPcp(630)) << name;
        const std::string& day = files.at((pcp / "KitchenPallix160512Thu.PCP").string());
        if (store == 30) {
            std::vector<Sold> noFries = kDay;
            noFries[1].quantity = 0;
            EXPECT_EQ(day, ExpectedDayPcp(4, "Thu0512", noFries));
        } else {
            EXPECT_EQ(day, ExpectedDayPcp(4, "Thu0512", kDay)) << name;
        }
    }
}

// A build that stops part way (here its view fails) leaves no temporary
// behind, of the restaurants it had reached or of those read ahead.
TEST(BatchRunWrites, ABuildThatStopsLeavesNoTemporary) {
    Installation inst;
    ManyRestaurants(inst, 90);
    Recording view;
    Boxes boxes(view);
    batch::BatchRun run(view);
    ASSERT_FALSE(run.RunStep().has_value());  // converted
    view.failAt = view.lines.size() + 20;
    while (run.step < 4) ASSERT_FALSE(run.RunStep().has_value());
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].first, "the view is gone");
    std::vector<std::string> temporaries;
    Files(inst.pos, &temporaries);
    EXPECT_TRUE(temporaries.empty()) << temporaries.front();
}

}  // namespace

namespace {

// A restaurant's commit fails part way: its second day's forecast cannot be
// put in place (a folder stands there), or the disk does not confirm the
// renames. The run ends at each point of the commit and of its taking back
// (a power cut, a kill), or runs through. The runs that follow build and
// send every day once.
enum class TakeBackFault { ForecastBlocked, RenamesNotSynced };
class BatchTakeBack : public ::testing::TestWithParam<TakeBackFault> {};

TEST_P(BatchTakeBack, ARunEndedAnywhereInACommitOrItsTakeBackLosesNoDay) {
    if (!testutil::HavePyftpdlib()) GTEST_SKIP() << "pyftpdlib missing";
    const bool blockForecast = GetParam() == TakeBackFault::ForecastBlocked;
    const fs::path ftpRoot = fs::temp_directory_path() / ("takeback-ftp-" + std::to_string(::getpid()));
    const fs::path remote = ftpRoot / "home/xwftp/lumdir/R0000001";
    fs::remove_all(ftpRoot);
    fs::create_directories(remote);
    testutil::FtpServer server(ftpRoot, "xwftp", "jzq");
    ASSERT_GT(server.Port(), 0);
    auto fullRun = [] {
        QuietView view;
        batch::BatchRun run(view);
        while (run.step < 5) run.RunStep();
        return run.ExitCode();
    };
    bool ranThrough = false;
    for (int crashAt = 1; crashAt < 100 && !ranThrough; ++crashAt) {
        const std::string at = "ended at " + std::to_string(crashAt);
        fs::remove_all(remote);
        fs::create_directories(remote);
        Installation inst;
        inst.CentralServer(server.Port());
        for (int day : {12, 13}) inst.Export(1, 2016, 5, day, kDay);
        const fs::path restaurant = inst.pos / "R0000001";
        const fs::path monday = restaurant / "KitchenPallix160512Thu.csv";
        const fs::path blocked = restaurant / "KitchenPallix160513Fri.csv";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int points = 0;
            StagedWrites::SetCrashProbe([&] {
                // The second forecast is blocked once the first is in place.
                if (blockForecast && fs::exists(monday) && !fs::exists(blocked)) fs::create_directories(blocked / "in");
                if (++points == crashAt) ::_exit(0);
            });
            if (!blockForecast) pallix::test::FailSyncAt(2);  // the build's commit: its renames
            fullRun();
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << at;
        ranThrough = WEXITSTATUS(status) == 1;
        if (fs::is_directory(blocked)) fs::remove_all(blocked);

        EXPECT_EQ(fullRun(), batch::kExitDone) << at << "\n" << Slurp(inst.program / "BatchHistory.txt");
        EXPECT_EQ(fullRun(), batch::kExitDone) << at;
        EXPECT_EQ(Slurp(remote / "list.txt"), "160512.pcp\n160513.pcp\nKPFormat.pcp\n")
            << at << "\n" << Slurp(inst.program / "BatchHistory.txt");
        EXPECT_EQ(Slurp(remote / "160512.pcp"), ExpectedDayPcp(4, "Thu0512", kDay)) << at;
        EXPECT_EQ(Slurp(remote / "160513.pcp"), ExpectedDayPcp(5, "Fri0513", kDay)) << at;
        EXPECT_TRUE(Names(restaurant / "PCP").empty()) << at;
        EXPECT_TRUE(Names(restaurant / "convert").empty()) << at;
    }
    EXPECT_TRUE(ranThrough);
    fs::remove_all(ftpRoot);
}

INSTANTIATE_TEST_SUITE_P(Faults, BatchTakeBack,
                         ::testing::Values(TakeBackFault::ForecastBlocked, TakeBackFault::RenamesNotSynced),
                         [](const ::testing::TestParamInfo<TakeBackFault>& fault) {
                             return fault.param == TakeBackFault::ForecastBlocked ? "ForecastBlocked"
                                                                                  : "RenamesNotSynced";
                         });

}  // namespace

namespace {

// A run killed at a point of a replace on a server that renames onto no
// existing name (the test server stops answering there and the run is
// killed while it waits): the upload's temporary name, its probe, the old
// file moved aside, or the new list not yet in place, stand on the server.
// The next run that reaches the restaurant's folder clears them, whether
// it sends a file there or not: a file moved aside whose name is empty is
// put back, never deleted; what another writer put there stays.
TEST(BatchUploadKilled, WhatAKilledRunLeftOnTheServerIsClearedByTheNext) {
    if (!testutil::HavePyftpdlib()) GTEST_SKIP() << "pyftpdlib missing";
    const std::string oldList = "160511.pcp\nKPFormat.pcp\n";
    const std::string newList = oldList + "160512.pcp\nKPFormat.pcp\n";
    const std::string oldFormat = "the format file sent before\n";
    const std::string newFormat = ExpectedKPFormatPcp(630);
    const std::string day = ExpectedDayPcp(4, "Thu0512", kDay);
    // Another writer's names, of the same form as ours.
    const std::map<std::string, std::string> theirs = {{".~part-menu.txt", "another writer's\n"},
                                                      {".~was-menu.txt", "another writer's\n"}};
    const char* points[] = {
        ".~part-KPFormat.pcp",          // stored, not yet renamed
        ".~probe-.~part-KPFormat.pcp",  // the question whether renames go over a file
        ".~was-KPFormat.pcp",           // the old file moved aside, the new one not in place
        "KPFormat.pcp",                 // the new one in place, the old one not yet deleted
        ".~part-list.txt",
        ".~was-list.txt",
        "list.txt",
    };
    for (const char* point : points) {
        for (const bool filesLeft : {true, false}) {
            const std::string at = std::string("killed after ") + point +
                                   (filesLeft ? "" : ", the restaurant's files then taken away here");
            SCOPED_TRACE(at);
            const fs::path ftpRoot = fs::temp_directory_path() / ("killed-ftp-" + std::to_string(::getpid()));
            const fs::path remote = ftpRoot / "home/xwftp/lumdir/R0000001";
            const fs::path events = ftpRoot.string() + "-events.txt";
            fs::remove_all(ftpRoot);
            fs::remove(events);
            fs::create_directories(remote);
            Spit(remote / "list.txt", oldList);
            Spit(remote / "KPFormat.pcp", oldFormat);
            Spit(remote / "160511.pcp", "a day sent before\n");
            for (const auto& [name, bytes] : theirs) Spit(remote / name, bytes);
            testutil::FtpServer server(ftpRoot, "xwftp", "jzq", {}, events,
                                       {"--no-rename-over", std::string("--hang-after=") + point});
            ASSERT_GT(server.Port(), 0);
            Installation inst;
            inst.CentralServer(server.Port());
            inst.Export(1, 2016, 5, 12, kDay);
            auto fullRun = [] {
                QuietView view;
                batch::BatchRun run(view);
                while (run.step < 5) run.RunStep();
                return run.ExitCode();
            };

            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                fullRun();
                ::_exit(1);
            }
            // Killed once the server holds it at the point.
            bool ended = false;
            const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (testutil::CountEvents(events, "hang") == 0 && std::chrono::steady_clock::now() < ceiling) {
                int status = 0;
                if (::waitpid(child, &status, WNOHANG) == child) {
                    ended = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!ended) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
            ASSERT_FALSE(ended) << "the run never reached the point";
            ASSERT_EQ(testutil::CountEvents(events, "hang"), 1);

            const fs::path pcp = inst.pos / "R0000001" / "PCP";
            if (!filesLeft)
                for (const std::string& name : Names(pcp)) fs::remove(pcp / name);
            // The next run has no new day.
            EXPECT_EQ(fullRun(), batch::kExitDone) << Slurp(inst.program / "BatchHistory.txt");

            // Nothing of the runs' own making stays; another writer's does.
            std::map<std::string, std::string> found;
            for (const std::string& name : Names(remote)) found[name] = Slurp(remote / name);
            for (const auto& [name, bytes] : theirs) {
                EXPECT_EQ(found[name], bytes) << name;
                found.erase(name);
            }
            EXPECT_EQ(found["160511.pcp"], "a day sent before\n");
            if (filesLeft) {
                const std::map<std::string, std::string> expected = {{"160511.pcp", "a day sent before\n"},
                                                                     {"160512.pcp", day},
                                                                     {"KPFormat.pcp", newFormat},
                                                                     {"list.txt", newList}};
                EXPECT_EQ(found, expected);
                EXPECT_TRUE(Names(pcp).empty());
            } else {
                // Whole files only: the old or the new.
                std::vector<std::string> names;
                for (const auto& [name, bytes] : found) names.push_back(name);
                EXPECT_TRUE(names == (std::vector<std::string>{"160511.pcp", "160512.pcp", "KPFormat.pcp", "list.txt"}) ||
                            names == (std::vector<std::string>{"160511.pcp", "KPFormat.pcp", "list.txt"}))
                    << ::testing::PrintToString(names);
                EXPECT_TRUE(found["KPFormat.pcp"] == oldFormat || found["KPFormat.pcp"] == newFormat);
                EXPECT_TRUE(found["list.txt"] == oldList || found["list.txt"] == newList) << found["list.txt"];
                if (found.count("160512.pcp")) {
                    EXPECT_EQ(found["160512.pcp"], day);
                }
            }
            EXPECT_TRUE(Names(inst.program / "BatchWork").empty())
                << ::testing::PrintToString(Names(inst.program / "BatchWork"));
            // Each day listed once.
            const std::string history = Slurp(inst.program / "BatchHistory.txt");
            if (filesLeft) {
                const std::string line = " Transfered     KitchenPallix160512Thu.PCP\r\n";
                EXPECT_NE(history.find(line), std::string::npos) << history;
                EXPECT_EQ(history.find(line), history.rfind(line)) << history;
            }
            server.Stop();
            fs::remove_all(ftpRoot);
            fs::remove(events);
        }
    }
}

}  // namespace
