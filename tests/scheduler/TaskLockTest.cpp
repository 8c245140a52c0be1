// The locks of the task folder between the users of an installation (the
// installer's service, the person at the desk) and against everybody else:
// nobody stops a task by holding what he can open, or by putting something
// where a task was once locked.
#include "scheduler/TaskCommand.h"
#include "scheduler/TaskService.h"
#include "scheduler/TaskStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/FileLock.h"
#include "tests/platform/LockTestUtil.h"
#include "tests/scheduler/TaskTestSupport.h"

using namespace pallix;

namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;

constexpr gid_t kInstallation = 4242;  // the installation's group
constexpr uid_t kNobody = 65534;

// A shared installation as its README lays it out: the folders given to
// the installation's group, the task folder sticky and open to its group.
class TaskLocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can act as the users of an installation";
        std::string tmpl = (fs::temp_directory_path() / "pallix-tasklocks-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        fs::create_directories(Jobs());
        fs::create_directories(Tasks());
        // The program's folders are root's alone (the service runs no
        // program the installation's group may change); the group shares
        // the Windows folder and its task folder.
        for (const fs::path& folder : {root_, root_ / "drive_c", Jobs()}) {
            ASSERT_EQ(::chown(folder.c_str(), 0, kInstallation), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        }
        ASSERT_EQ(::chown((root_ / "Windows").c_str(), 0, kInstallation), 0);
        ASSERT_EQ(::chmod((root_ / "Windows").c_str(), 02775), 0);
        ASSERT_EQ(::chown(Tasks().c_str(), 0, kInstallation), 0);
        ASSERT_EQ(::chmod(Tasks().c_str(), 03775), 0);
        ::setenv("PALLIX_DRIVES", ("C=" + (root_ / "drive_c").string()).c_str(), 1);
        ::setenv("PALLIX_WINDIR", (root_ / "Windows").c_str(), 1);
        SetClock(&clock_);
        options_.log = [this](const std::string& line) { log_ += line + "\n"; };
        const fs::path job = Jobs() / "nightly";
        std::ofstream(job) << "#!/bin/sh\necho run >> runs.txt\nexit 6\n";
        ::chmod(job.c_str(), 0755);
        ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    }
    void TearDown() override
    {
        SetLockWaitLimit(std::nullopt);
        SetClock(nullptr);
        ::unsetenv("PALLIX_DRIVES");
        ::unsetenv("PALLIX_WINDIR");
        std::error_code ec;
        if (!root_.empty())
            fs::remove_all(root_, ec);
    }

    fs::path Jobs() const { return root_ / "drive_c" / "Jobs"; }
    fs::path Tasks() const { return root_ / "Windows" / "Tasks"; }
    fs::path File() const { return Tasks() / "Nightly.job"; }

    int Cmd(const std::vector<std::string>& args, std::string* output = nullptr, std::string* errors = nullptr)
    {
        return testutil::RunTaskCommand(args, output, errors);
    }
    int Runs() const { return testutil::LinesIn(Jobs() / "runs.txt"); }
    TaskRecord Task() const { return TaskStore().Read("Nightly").value_or(TaskRecord{}); }

    // The service's night at `day` 03:00: the run is made and recorded.
    void Night(int day)
    {
        clock_.Set(FromLocal(2026, 12, day, 3, 0));
        TaskService service(TaskStore(), options_);
        service.Tick();
        service.WaitForRuns(minutes(2));
        service.Tick();
    }

    fs::path root_;
    FixedClock clock_{FromLocal(2026, 12, 17, 14, 0)};
    TaskServiceOptions options_;
    std::string log_;
};

// Another user, not of the installation, holds a shared lock on everything
// of the task folder he can open while `body` runs; what he could open of
// `closed` comes back (a bit for each).
int WhileAnOutsiderHoldsAll(const fs::path& folder, const std::vector<fs::path>& closed,
                            const std::function<void()>& body)
{
    int ready[2];
    int done[2];
    if (::pipe(ready) != 0 || ::pipe(done) != 0)
        return -1;
    std::optional<int> opened;
    std::thread outsider([&] {
        opened = testutil::AsAnotherUser([&] {
            ::close(ready[0]);
            ::close(done[1]);
            std::vector<fs::path> all{folder};
            for (const auto& entry : fs::directory_iterator(folder))
                all.push_back(entry.path());
            int mask = 0;
            for (const fs::path& path : all) {
                const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
                if (fd < 0)
                    continue;
                ::flock(fd, LOCK_SH | LOCK_NB);  // kept open: held until the end
                for (std::size_t i = 0; i < closed.size(); ++i)
                    if (path == closed[i])
                        mask |= 1 << i;
            }
            const char c = 'r';
            if (::write(ready[1], &c, 1) != 1)
                return 100;
            char end = 0;
            (void)::read(done[0], &end, 1);
            return mask;
        });
    });
    char c = 0;
    const bool holding = ::read(ready[0], &c, 1) == 1;
    if (holding)
        body();
    ::close(done[1]);  // his end: he lets go
    outsider.join();
    for (int fd : {ready[0], ready[1], done[0]})
        ::close(fd);
    EXPECT_TRUE(holding);
    return opened.value_or(-1);
}

TEST_F(TaskLocks, AnOutsiderHoldingWhatHeCanOpenStopsNoChangeNorRun)
{
    { const auto once = ServiceLock::Acquire(Tasks()); }  // its lock file stays
    SetLockWaitLimit(std::chrono::seconds(2));
    const fs::path service = Tasks() / ".service";
    const int opened = WhileAnOutsiderHoldsAll(Tasks(), {service, File()}, [&] {
        std::string out, err;
        EXPECT_EQ(Cmd({"change", "Nightly", "--at", "04:00"}, &out, &err), 0) << err;
        const auto lock = ServiceLock::Acquire(Tasks());
        EXPECT_TRUE(lock) << "a service starts";
        EXPECT_EQ(Cmd({"list"}, &out, &err), 0) << err;
        EXPECT_NE(out.find("Service: running (process " + std::to_string(::getpid()) + ")"), std::string::npos) << out;
        clock_.Set(FromLocal(2026, 12, 18, 4, 0));
        TaskService night(TaskStore(), options_);
        night.Tick();
        night.WaitForRuns(minutes(2));
        night.Tick();
        EXPECT_EQ(Runs(), 1) << log_;
        EXPECT_EQ(Task().exitCode, 6) << log_;
        EXPECT_EQ(Task().status, kTaskReady) << log_;
    });
    EXPECT_EQ(opened, 0) << "the service's lock file and the task file are closed to him";
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0007, 0u);
}

// The service's lock held by a program that cannot be named (a token of a
// process that has ended): no service runs, and none says it does.
TEST_F(TaskLocks, AServiceLockHeldByNoOneKnownIsNoServiceThatRuns)
{
    const auto token = testutil::TokenOfAnEndedProcess();
    ASSERT_TRUE(token);
    const fs::path service = Tasks() / ".service";
    std::ofstream(service) << token->ToString() << "\n";
    const int held = ::open(service.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    std::string out, err;
    EXPECT_EQ(Cmd({"service", "--once"}, &out, &err), 1) << err;
    EXPECT_EQ(err.find("already runs"), std::string::npos) << err;
    EXPECT_NE(err.find("cannot be named"), std::string::npos) << err;
    EXPECT_EQ(Cmd({"list"}, &out, &err), 0);
    EXPECT_EQ(out.find("Service: running"), std::string::npos) << out;
    EXPECT_NE(out.find("cannot be named"), std::string::npos) << out;
    EXPECT_EQ(TaskStore().Connect(), kServiceNotRunning);
    ::close(held);
}

// A change that cannot have its task's lock says why, and is no mistake of
// the command line.
TEST_F(TaskLocks, AChangeThatCannotHaveItsLockSaysWhy)
{
    SetLockWaitLimit(std::chrono::milliseconds(300));
    // Another program holds it, however it is taken.
    std::vector<int> held;
    for (const fs::path& path : {Tasks(), File()}) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        held.push_back(fd);
    }
    std::string out, err;
    EXPECT_EQ(Cmd({"change", "Nightly", "--at", "04:00"}, &out, &err), 1) << err;
    EXPECT_NE(err.find("cannot lock"), std::string::npos) << err;
    EXPECT_EQ(err.find("usage:"), std::string::npos) << err;
    for (int fd : held)
        ::close(fd);
    EXPECT_EQ(Task().startTime, 180) << "nothing is written";
}

// The desk's user puts something where the installer's task was once
// locked: the night runs all the same, and the log and `list` say who put
// what there.
TEST_F(TaskLocks, ANamePlantedWhereATaskWasLockedStopsNoRun)
{
    const fs::path planted = Tasks() / ".nightly.job.~pallix-lock";
    const struct {
        const char* what;
        std::function<int()> plant;
    } cases[] = {
        {"a folder", [&] { return ::mkdir(planted.c_str(), 0700); }},
        {"a link", [&] { return ::symlink("/nowhere", planted.c_str()); }},
        {"a file", [&] {
             const int fd = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
             return fd < 0 ? -1 : ::close(fd);
         }},
    };
    int day = 18;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        const auto code = testutil::AsAnotherUser([&] { return c.plant() == 0 ? 0 : 1; }, {kInstallation});
        ASSERT_TRUE(code);
        ASSERT_EQ(*code, 0);
        Night(day);
        EXPECT_EQ(Runs(), day - 17) << log_;
        EXPECT_EQ(Task().exitCode, 6) << log_;
        EXPECT_EQ(Task().status, kTaskReady) << log_;
        EXPECT_NE(log_.find("is " + std::string(c.what) + " that user " + std::to_string(kNobody)), std::string::npos)
            << log_;
        std::string out, err;
        EXPECT_EQ(Cmd({"list", "Nightly"}, &out, &err), 0) << err;
        EXPECT_NE(out.find("note:"), std::string::npos) << out;
        EXPECT_NE(out.find(std::to_string(kNobody)), std::string::npos) << out;
        EXPECT_EQ(out.find("problem:"), std::string::npos) << out;
        EXPECT_EQ(Cmd({"change", "Nightly", "--at", "03:00"}, &out, &err), 0) << err;
        fs::remove_all(planted);
        ++day;
    }
}

// Writers of one task take turns on its file, which each replaces: none
// loses another's change.
TEST_F(TaskLocks, WritersOfOneTaskLoseNoChange)
{
    constexpr int kWriters = 4;
    constexpr int kEach = 25;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < kEach; ++i)
                if (!TaskStore().Update("Nightly", [](TaskRecord& r) {
                        ++r.flags;
                        return true;
                    }))
                    ::_exit(1);
            ::_exit(0);
        }
        writers.push_back(child);
    }
    for (const pid_t child : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Task().flags, static_cast<std::uint32_t>(kWriters * kEach));
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Tasks()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// Another user puts something at the service's lock name: the service
// (here the task folder's owner) moves it aside, says whose it was, and
// runs.
TEST_F(TaskLocks, ANamePlantedWhereTheServiceLocksIsMovedAside)
{
    const fs::path service = Tasks() / ".service";
    const auto code = testutil::AsAnotherUser([&] { return ::mkdir(service.c_str(), 0700) == 0 ? 0 : 1; },
                                              {kInstallation});
    ASSERT_TRUE(code);
    ASSERT_EQ(*code, 0);
    std::string out, err;
    EXPECT_EQ(Cmd({"list"}, &out, &err), 0);
    EXPECT_NE(out.find("is a folder that user " + std::to_string(kNobody)), std::string::npos) << out;
    EXPECT_EQ(Cmd({"service", "--once", "--clock", "2026-12-18 03:00:00"}, &out, &err), 0) << err;
    EXPECT_NE(err.find("was a folder that user " + std::to_string(kNobody) + " (nobody) put there; moved aside"),
              std::string::npos)
        << err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(service)));
    EXPECT_EQ(Runs(), 1) << err;
}

}  // namespace
