// A batch run ended at many points of its conversion and build: whatever
// forecast or controller file is present is complete, and the next run
// finishes the work exactly as an uninterrupted run would.

#include "batch/BatchRun.h"
#include "platform/StagedWrites.h"

#include "tests/batch/BatchTestSupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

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
