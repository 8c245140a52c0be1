// Locks between programs (platform/FileLock.h).
#include "platform/FileLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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
    testutil::LockWaitSignal waiting;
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
    EXPECT_TRUE(waiting.Told()) << "the child waits";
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

// An installation has several users (the task service runs as the
// installer, PC Pallix and the monitor as the person at the desk): each of
// them takes every lock, whoever made its file and with whatever umask.
TEST(FileLock, EveryUserOfAnInstallationTakesEveryLock) {
    testutil::TempFolder temp("filelock");
    ::chmod(temp.Path().c_str(), 0777);  // as an installation's folders are
    const fs::path ini = temp / "YrqFtp.ini";
    const fs::path run = temp / "PCPallix.lock";
    const mode_t umaskBefore = ::umask(077);
    FileLock iniLock = FileLock::Of(ini);
    RunLock runLock = RunLock::Take(run);
    ::umask(umaskBefore);
    ASSERT_TRUE(iniLock.Held());
    ASSERT_TRUE(runLock.Held());
    for (const fs::path& file : {FileLock::LockFileOf(ini), run}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0444, 0444u) << file << " is readable by every user";
    }
    const auto another = testutil::AsAnotherUser([&] {
        // Held: the other user is kept out, and says so.
        if (FileLock::TryOf(ini).Failure() != LockFailure::Busy) return 1;
        if (RunLock::Take(run).Failure() != LockFailure::Busy) return 2;
        if (!RunLock::Holder(run)) return 3;
        return 0;
    });
    if (another) {
        EXPECT_EQ(*another, 0);
    }
    iniLock.Release();
    runLock.Release();
    EXPECT_TRUE(fs::exists(run)) << "a run lock stays";
    if (another) {
        // Free: the other user takes both (the run lock in a file of its
        // own, where it writes its token), then this one again.
        EXPECT_EQ(*testutil::AsAnotherUser([&] {
            if (!FileLock::TryOf(ini).Held()) return 1;
            const RunLock mine = RunLock::Take(run);
            if (!mine.Held() || !mine.WriteToken()) return 2;
            return RunLock::Holder(run) == InstanceToken::Self() ? 0 : 3;
        }),
                  0);
    } else {
        // Not root: the lock files as another user's are to this one, not
        // writable (made so for their owner too).
        ASSERT_TRUE(FileLock::Of(ini).Held());
        std::ofstream(FileLock::LockFileOf(ini)) << "";
        for (const fs::path& file : {FileLock::LockFileOf(ini), run}) ::chmod(file.c_str(), 0444);
        const FileLock again = FileLock::TryOf(ini);
        EXPECT_TRUE(again.Held()) << again.Why();
        const RunLock runAgain = RunLock::Take(run);
        EXPECT_TRUE(runAgain.Held()) << runAgain.Why();
        EXPECT_TRUE(runAgain.WriteToken()) << "in a file of its own";
        EXPECT_EQ(RunLock::Holder(run), InstanceToken::Self());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(FileLock::TryOf(ini).Failure() == LockFailure::Busy ? 0 : 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(RunLock::Take(run).Held());
}

// One program of a kind: a second start finds the first and its token; a
// look at who holds the lock never keeps a start out.
TEST(RunLock, OneOfAKindAndLookingTakesNothing) {
    testutil::TempFolder temp("runlock");
    const fs::path file = temp / "YRQeod.lock";
    EXPECT_FALSE(RunLock::Holder(file)) << "no file, no holder";
    std::atomic<bool> looking{true};
    std::thread looker([&] {
        while (looking) (void)RunLock::Holder(file);
    });
    for (int i = 0; i < 200; ++i) {
        RunLock lock = RunLock::Take(file);
        ASSERT_TRUE(lock.Held()) << i << ": " << lock.Why();
        ASSERT_TRUE(lock.WriteToken());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const RunLock second = RunLock::Take(file);
            ::_exit(second.Failure() == LockFailure::Busy && RunLock::Holder(file) == InstanceToken::Of(::getppid())
                        ? 0
                        : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << i;
    }
    looking = false;
    looker.join();
    EXPECT_FALSE(RunLock::Holder(file)) << "released";
}

}  // namespace
}  // namespace pallix
