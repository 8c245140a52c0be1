// Locks between programs (platform/FileLock.h).
#include "platform/FileLock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <vector>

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

// The users of an installation are the owner and the group of its folders
// (a shared installation gives them to a group): they take every lock, and
// nobody else takes any, whatever the umask of whoever made its file. A
// lock file open to others is closed when its owner takes it, and made way
// for one of this program's own when another user of the installation does.
TEST(FileLock, OnlyTheUsersOfAnInstallationTakeItsLocks) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as the users of an installation";
    constexpr gid_t kInstallation = 4242;  // the installation's group
    testutil::TempFolder temp("filelock");
    ASSERT_EQ(::chown(temp.Path().c_str(), 0, kInstallation), 0);
    ASSERT_EQ(::chmod(temp.Path().c_str(), 02775), 0);
    const fs::path ini = temp / "PCPallix.ini";
    const fs::path run = temp / "YRQeod.lock";
    const mode_t umaskBefore = ::umask(0);
    FileLock iniLock = FileLock::Of(ini);
    RunLock runLock = RunLock::Take(run);
    ::umask(umaskBefore);
    ASSERT_TRUE(iniLock.Held());
    ASSERT_TRUE(runLock.Held());
    ASSERT_TRUE(runLock.WriteToken());
    for (const fs::path& file : {FileLock::LockFileOf(ini), run}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0660u) << file << ": its owner and group alone, whatever the umask";
    }
    const struct {
        const char* who;
        std::vector<gid_t> groups;
        bool user;
    } cases[] = {{"an outsider", {}, false}, {"a user of the installation", {kInstallation}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        const auto code = testutil::AsAnotherUser(
            [&] {
                // Nothing of either lock file opens to an outsider: no
                // shared lock of his keeps anybody out.
                for (const fs::path& file : {FileLock::LockFileOf(ini), run}) {
                    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
                    if ((fd >= 0) != c.user) return 1;
                    if (fd >= 0) ::close(fd);
                }
                const LockFailure expected = c.user ? LockFailure::Busy : LockFailure::NoAccess;
                if (FileLock::TryOf(ini).Failure() != expected) return 2;
                if (RunLock::Take(run).Failure() != expected) return 3;
                const auto holder = RunLock::Holder(run);
                if (c.user ? !(holder && holder->pid == ::getppid()) : holder.has_value()) return 4;
                return 0;
            },
            c.groups);
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, 0);
    }
    iniLock.Release();
    runLock.Release();

    // Lock files that an earlier version left open to all: their owner
    // closes his; another user's is put aside for one of this program's own.
    const fs::path mine = temp / "PCPallix.lock";
    const fs::path others = temp / "CmdLinePCPallix.lock";
    for (const fs::path& file : {mine, others}) {
        std::ofstream(file) << "";
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    }
    ASSERT_EQ(::chown(others.c_str(), 65534, kInstallation), 0);
    for (const fs::path& file : {mine, others, run}) {
        RunLock lock = RunLock::Take(file);
        ASSERT_TRUE(lock.Held()) << file << ": " << lock.Why();
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0660u) << file;
        EXPECT_EQ(st.st_uid, 0u) << file;
        EXPECT_TRUE(lock.WriteToken()) << file;
    }
}

// A start that finds a run lock held names the holder only while the
// process of its token lives (the same process, by its start time): a
// token left by a program that ended names no one.
TEST(RunLock, ARefusedStartNamesOnlyAHolderThatLives) {
    testutil::TempFolder temp("runlock");
    const fs::path file = temp / "YRQeod.lock";
    // A token of a process that has ended.
    const auto token = testutil::TokenOfAnEndedProcess();
    ASSERT_TRUE(token);
    const pid_t gone = token->pid;
    std::ofstream(file) << token->ToString() << "\n";
    // Held by a program that wrote none (another's lock on the same file).
    const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const auto holder = RunLock::Holder(file);
    ASSERT_TRUE(holder) << "held";
    EXPECT_EQ(holder->pid, 0) << "process " << gone << " has ended: it holds nothing";
    const RunLock refused = RunLock::Take(file);
    EXPECT_EQ(refused.Failure(), LockFailure::Busy);
    EXPECT_NE(refused.Why().find("cannot be named"), std::string::npos) << refused.Why();
    EXPECT_EQ(refused.Why().find(std::to_string(gone)), std::string::npos) << refused.Why();
    ::close(held);

    // A holder whose process lives is named.
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t living = ::fork();
    ASSERT_GE(living, 0);
    if (living == 0) {
        ::close(done[1]);
        const RunLock lock = RunLock::Take(file);
        const char c = lock.Held() && lock.WriteToken() ? 'h' : 'n';
        (void)::write(ready[1], &c, 1);
        char end = 0;
        (void)::read(done[0], &end, 1);
        ::_exit(0);
    }
    ::close(done[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'h');
    const RunLock second = RunLock::Take(file);
    EXPECT_EQ(second.Failure(), LockFailure::Busy);
    EXPECT_NE(second.Why().find("process " + std::to_string(living)), std::string::npos) << second.Why();
    ::close(done[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(living, &status, 0), living);
    for (int fd : {ready[0], ready[1]}) ::close(fd);
}

}  // namespace
}  // namespace pallix
