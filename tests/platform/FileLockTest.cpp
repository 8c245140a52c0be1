// Locks between programs (platform/FileLock.h).
#include "platform/FileLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <chrono>
#include <thread>

#include "tests/platform/ChildProcessTestUtil.h"
#include "tests/platform/LockTestUtil.h"

namespace pallix {
namespace {

namespace fs = std::filesystem;

TEST(FileLock, OneHolderAtATimeAndNothingLeftBehind) {
    testutil::TempFolder temp("filelock");
    const fs::path ini = temp / "YRQ.ini";
    std::ofstream(ini) << "[Settings]\r\n";
    EXPECT_EQ(FileLock::LockFileOf(temp / "yrq.INI"), FileLock::LockFileOf(ini)) << "names without regard to case";
    {
        FileLock first = FileLock::Of(ini);
        ASSERT_TRUE(first.Held());
        EXPECT_TRUE(fs::exists(FileLock::LockFileOf(ini)));
        // Another program waits; the same program's second take too.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(FileLock::TryOf(ini).Error() == EWOULDBLOCK ? 0 : 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(FileLock::TryOf(ini).Error(), EWOULDBLOCK);
    }
    EXPECT_FALSE(fs::exists(FileLock::LockFileOf(ini))) << "removed on release";
    // A lock file that a killed program left is no one's.
    std::ofstream(FileLock::LockFileOf(ini)) << "";
    FileLock again = FileLock::TryOf(ini);
    EXPECT_TRUE(again.Held());
    again.Release();
    EXPECT_FALSE(again.Held());
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST(FileLock, AWaiterWhoseLockFileWasReleasedTakesTheNewOne) {
    // The holder releases (removes) the file another program has opened
    // and waits on: the waiter does not count the removed file as the lock
    // but takes the one that bears the name.
    testutil::TempFolder temp("filelock");
    const fs::path ini = temp / "PCPallix.ini";
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Once the parent holds the lock: waits for it, then holds it until told.
        char c = 0;
        if (::read(go[0], &c, 1) != 1) ::_exit(2);
        FileLock mine = FileLock::Of(ini);
        c = mine.Held() ? 'h' : 'n';
        if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
        ::_exit(mine.Held() ? 0 : 1);
    }
    // Taken after the fork: the child shares none of it.
    FileLock first = FileLock::Of(ini);
    ASSERT_TRUE(first.Held());
    char c = 'g';
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!testutil::SomeoneWaitsFor(FileLock::LockFileOf(ini)) && std::chrono::steady_clock::now() < ceiling)
        std::this_thread::yield();
    first.Release();
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'h');
    // The child holds the file that bears the name now.
    EXPECT_EQ(FileLock::TryOf(ini).Error(), EWOULDBLOCK);
    c = 'g';
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

}  // namespace
}  // namespace pallix
