#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/Clock.h"

#include "upload/CMyThread.h"
#include "upload/UploadCommon.h"

namespace pallix::upload {
namespace {

TEST(ServerNameRule, PrefixAndReplacement) {
    const struct {
        const char* value;
        const char* result;
    } cases[] = {
        {"ftp://files.example", "ftp://files.example"},
        {"files.example", "ftp://files.example"},
        {"FTP://files.example", "ftp://FTP://files.example"},  // the prefix test is case-sensitive
        {"ftp://10.208.1.1", "DEFAULT"},
        {"218.1.2.3", "DEFAULT"},
        {"Maker.Example", "DEFAULT"},
        {"ftp://MAKER.example", "DEFAULT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AdjustServerName(c.value, "DEFAULT", "maker.example"), c.result) << c.value;
    }
}

// The console shows the time of each file as a clock does; the log keeps
// its own form without leading zeros.
TEST(RunLogLines, ConsoleTimeHasTwoDigitsAndTheLogKeepsItsForm) {
    FixedClock clock(FromLocal(2026, 12, 17, 12, 6, 8));
    SetClock(&clock);
    const fs::path file = fs::temp_directory_path() / ("runlog-" + std::to_string(::getpid()) + ".txt");
    std::ostringstream console;
    std::streambuf* const old = std::cout.rdbuf(console.rdbuf());
    {
        RunLog log;
        ASSERT_TRUE(log.Open(file));
        log.Sending("R1_Log.raw", "R1_Log(1).raw");
    }
    std::cout.rdbuf(old);
    SetClock(nullptr);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream logged;
    logged << in.rdbuf();
    fs::remove(file);
    EXPECT_EQ(console.str(), "Sending\tR1_Log.raw to R1_Log(1).raw\t12:06:08\r\n\n");
    EXPECT_EQ(logged.str(), "R1_Log(1).raw\r\n\t12:6:8\r\n");
}

TEST(FtpUrlParse, HostPortAndPath) {
    const auto url = ParseFtpUrl("ftp://127.0.0.1:2121/yrqdir/");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host, "127.0.0.1");
    EXPECT_EQ(url->port, 2121);
    EXPECT_EQ(url->path, "/yrqdir/");
    EXPECT_EQ(RemoteFolder(url->path), "/yrqdir");
    const auto plain = ParseFtpUrl("FTP://files.example");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->port, 21);
    EXPECT_EQ(plain->path, "/");
    for (const char* bad : {"files.example/yrqdir/", "ftp:///yrqdir/", "ftp://host:99999/", "ftp://ho st/",
                            "ftp://host:x/", "http://host/"}) {
        EXPECT_FALSE(ParseFtpUrl(bad)) << bad;
    }
}

TEST(Watchdog, CountsOnlyWhileRunningAndFiresOnce) {
    std::atomic<int> failures{0};
    CMyThread watchdog(failures, std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(watchdog.Ticks(), 0u) << "a suspended watchdog does not count";
    watchdog.Resume();
    // However slow the machine: the watchdog fires once its ticks are up.
    while (!watchdog.Fired()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(failures.load(), 4);
    EXPECT_FALSE(watchdog.Running());
    watchdog.Resume();   // no effect once ended
    watchdog.Suspend();
    EXPECT_FALSE(watchdog.Running());
    watchdog.Quit();
    watchdog.Quit();
}

TEST(Watchdog, RunningTimeAddsUpOverSuspensions) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kPeriod = std::chrono::milliseconds(20);
    std::atomic<int> failures{0};
    CMyThread watchdog(failures, kPeriod);
    // Three runs, each until five more ticks are counted (however long the
    // machine takes for them), with suspended time between them. What is
    // guaranteed: the ticks are counted while it runs, and no more ticks than
    // the time it ran holds (the suspended time is not counted).
    Clock::duration ran{};
    for (unsigned run = 1; run <= 3; ++run) {
        const auto start = Clock::now();
        watchdog.Resume();
        const auto ceiling = start + std::chrono::seconds(60);
        while (watchdog.Ticks() < 5 * run && Clock::now() < ceiling)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        watchdog.Suspend();
        ran += Clock::now() - start;
        ASSERT_GE(watchdog.Ticks(), 5 * run);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // suspended
    }
    const unsigned ticks = watchdog.Ticks();
    EXPECT_LE(ticks, static_cast<unsigned>(ran / kPeriod) + 1) << "suspended time is not counted";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(watchdog.Ticks(), ticks) << "no catching up for suspended time";
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace pallix::upload
