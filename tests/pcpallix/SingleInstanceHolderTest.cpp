// A start that finds the installation's lock held by a program that cannot
// be named (no token, or the token of a process that has ended) does not
// take it for a running PC Pallix.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pcpallix/SingleInstance.h"
#include "platform/Process.h"
#include "tests/platform/LockTestUtil.h"

namespace pallix::test {
namespace {

namespace fs = std::filesystem;

TEST(SingleInstanceHolder, ALockHeldByNoOneKnownIsNoRunningPCPallix) {
    const fs::path folder = fs::temp_directory_path() / ("pallix-instance-holder-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The token of a process that has ended.
    const auto token = testutil::TokenOfAnEndedProcess();
    ASSERT_TRUE(token);
    std::ofstream(InstanceLockFile(folder)) << token->ToString() << "\n";
    const int held = ::open(InstanceLockFile(folder).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    InstanceLock lock;
    std::optional<InstanceToken> running;
    std::string why;
    EXPECT_FALSE(lock.Take(folder, &running, &why));
    EXPECT_FALSE(running) << "process " << running->pid << " does not run";
    EXPECT_NE(why.find("cannot be named"), std::string::npos) << why;
    ::close(held);
    EXPECT_TRUE(lock.Take(folder, &running, &why)) << "once it is let go";
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace pallix::test
