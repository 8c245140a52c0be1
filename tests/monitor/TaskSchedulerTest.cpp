// The task store and the scheduler wrapper over it.
#include "MonitorTestSupport.h"

#include <sys/stat.h>

#include <thread>

#include "monitor/CTaskSchedulerWrapper.h"
#include "platform/Process.h"
#include "scheduler/TaskStore.h"
#include "platform/WinPath.h"
#include "tests/platform/LockTestUtil.h"

namespace pallix::yrq::test {
namespace {

// Puts task records into a temporary Windows Tasks folder and checks what the scheduler wrapper
// and the pallix_task runner make of them. SetUp maps drive C to the temporary root and holds the
// service's lock, since without a running service the searches would give kServiceNotRunning.
// Tests write records through TaskStore, let the wrapper find or run a task by its program's file
// name, and read the outcome back from the wrapper or the store. The environment must be set
// first, because the wrapper and the default TaskStore are given no folder.
class TaskScheduler : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("PALLIX_WINDIR", (inst_.Root() / "Windows").c_str(), 1);
        ::setenv("PALLIX_DRIVES", ("C=" + inst_.Root().string()).c_str(), 1);
        fs::create_directories(Tasks());
        // Kept in a member so that the lock lasts through the test's body.
        service_ = ServiceLock::Acquire(Tasks());  // the scheduler service runs
        ASSERT_TRUE(service_);
    }
    void TearDown() override
    {
        ::unsetenv("PALLIX_WINDIR");
        ::unsetenv("PALLIX_DRIVES");
    }
    fs::path Tasks() const { return inst_.Root() / "Windows" / "Tasks"; }
    // A failed write ends only this helper, not the calling test, which goes on without the task.
    void AddTask(const std::string& name, const std::string& app, std::uint32_t flags = 0, int exitCode = 0,
                 const std::string& params = "/x")
    {
        TaskRecord t;
        t.name = name;
        t.applicationName = app;
        t.parameters = params;
        t.workingDirectory = "C:\\YRQ Pallix";
        t.flags = flags;
        // The 30 seconds are there for the NextRunTime check, which expects 02:00:00 back.
        t.nextRunTime = FromLocal(2026, 12, 18, 2, 0, 30);
        t.mostRecentRunTime = FromLocal(2026, 12, 17, 2, 0, 0);
        t.exitCode = exitCode;
        t.status = kTaskReady;
        ASSERT_TRUE(TaskStore().Write(t));
    }
    // Puts a shell script where a task's Windows path leads: "C:\YRQ Pallix\YRQ.exe" becomes "YRQ"
    // in the installation's folder.
    void Script(const std::string& name, const std::string& body)
    {
        const fs::path p = inst_.Folder() / name;
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is run.
        std::ofstream(p) << "#!/bin/sh\n" << body;
        ::chmod(p.c_str(), 0755);
    }

    TempInstall inst_;
    std::optional<ServiceLock> service_;
};

TEST_F(TaskScheduler, NoTaskFolderMeansTheServiceIsNotRunning)
{
    // The fixture still holds its lock, so the missing folder alone gives the answer.
    fs::remove_all(Tasks());
    CTaskSchedulerWrapper w;
    EXPECT_EQ(w.FindTask("YRQ.exe"), kServiceNotRunning);
    EXPECT_EQ(w.RunTask("YRQ.exe"), kServiceNotRunning);
}

TEST_F(TaskScheduler, FindsTheMonitorThenTheCollector)
{
    // Two near misses for "YRQ.exe": this one has the right name but the flag, the next has no
    // flag but the wrong letter case.
    AddTask("A hidden one", "C:\\YRQ Pallix\\YRQ.exe", 0x4);
    AddTask("B lower case", "C:\\YRQ Pallix\\yrq.exe");
    // The exit code 24 differs from the others' 0, so it shows whose record was read.
    AddTask("C collector", "C:\\YRQ Pallix\\YRQeod.exe", 0, 24);
    CTaskSchedulerWrapper w;
    EXPECT_EQ(w.FindTask("YRQ.exe"), kTaskFailed) << "letter case counts; flag 0x4 is skipped";
    EXPECT_EQ(w.FindTask("YRQeod.exe"), 0u);
    EXPECT_EQ(w.TaskName(), "C collector");
    EXPECT_EQ(w.TaskExitCode(), 24);
    EXPECT_EQ(w.TaskStatus(), static_cast<int>(kTaskReady));
    std::tm next{};
    ASSERT_TRUE(w.NextRunTime(next));
    EXPECT_EQ(next.tm_hour, 2);
    EXPECT_EQ(next.tm_mday, 18);
    EXPECT_EQ(next.tm_sec, 0) << "seconds dropped";

    AddTask("D monitor", "C:\\YRQ Pallix\\YRQ.exe");
    CTaskSchedulerWrapper w2;
    EXPECT_EQ(w2.FindTask("YRQ.exe"), 0u);
    EXPECT_EQ(w2.TaskName(), "D monitor");
    EXPECT_EQ(w2.Parameters(), "/x");
}

TEST_F(TaskScheduler, ATaskThatCannotBeReadHidesNoOther)
{
    // A plain open of a FIFO for reading blocks until a writer comes, so the search must neither
    // hang on this entry nor stop at it.
    ASSERT_EQ(::mkfifo((Tasks() / "A broken.job").c_str(), 0644), 0);
    CTaskSchedulerWrapper w;
    // This runner ends at once without touching the task, so RunTask's result tells only of the
    // search and the start.
    w.SetRunner("/bin/true");
    EXPECT_EQ(w.FindTask("YRQ.exe"), 1u) << "nothing else to find";
    AddTask("B monitor", "C:\\YRQ Pallix\\YRQ.exe");
    EXPECT_EQ(w.FindTask("YRQ.exe"), 0u);
    EXPECT_EQ(w.TaskName(), "B monitor");
    EXPECT_EQ(w.RunTask("YRQ.exe"), 0u);
    EXPECT_EQ(w.TaskName(), "B monitor");
    EXPECT_EQ(w.FindTask("YRQeod.exe"), 1u);
}

TEST_F(TaskScheduler, RunTaskRecordsTheExitCode)
{
    Script("YRQ", "pwd > ran.txt\necho \"$@\" >> ran.txt\nexit 4\n");
    AddTask("Nightly", "C:\\YRQ Pallix\\YRQ.exe", 0, 0, "/x /d3");
    CTaskSchedulerWrapper w;
    w.SetRunner(fs::path(PALLIX_BIN_DIR) / "pallix_task");
    // Zero means that the run was started; the script's own code, 4, comes later.
    ASSERT_EQ(w.RunTask("YRQ.exe"), 0u);
    // The run goes on by itself; its end shows in the store.
    const TaskStore store;
    for (int i = 0; i < 1000; ++i) {
        const auto t = store.Read("Nightly");
        // Both conditions are needed: the record starts out as ready with exit code 0, so the
        // status alone would end the loop before the run.
        if (t && t->status == kTaskReady && t->exitCode == 4)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Read again after at most about 20 seconds of polling, so that a run that never ended fails
    // below with its values shown.
    const auto t = store.Read("Nightly");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->exitCode, 4);
    EXPECT_EQ(t->status, kTaskReady);
    ASSERT_TRUE(t->mostRecentRunTime);
    EXPECT_EQ(TempInstall::Read(inst_.Folder() / "ran.txt"), inst_.Folder().string() + "\n/x /d3\n");
}

TEST_F(TaskScheduler, RunnerCommand)
{
    Script("YRQ", "exit 7\n");
    AddTask("Nightly", "C:\\YRQ Pallix\\YRQ.exe");
    StartOptions o;
    o.program = fs::path(PALLIX_BIN_DIR) / "pallix_task";
    o.args = {"run", "Nightly"};
    Process p;
    ASSERT_TRUE(p.Start(o));
    ASSERT_TRUE(p.Wait(std::chrono::seconds(60)));
    EXPECT_EQ(p.ExitCode(), 7);
    // No polling here: the runner records the result before it ends, and passes the program's code
    // on as its own.
    EXPECT_EQ(TaskStore().Read("Nightly")->exitCode, 7);

    Process missing;
    o.args = {"run", "Nobody"};
    ASSERT_TRUE(missing.Start(o));
    ASSERT_TRUE(missing.Wait(std::chrono::seconds(60)));
    EXPECT_EQ(missing.ExitCode(), 1);
}

// The Test of the monitor at the desk, whose user is not the installer's (the
// service's): its runner hands the run to the service, which makes it as the
// installer; the task shows as running until the run's end is recorded, and
// its file stays the installer's, so the service runs the nights after.
TEST_F(TaskScheduler, TheDesksTestIsMadeByTheServiceAndTheTaskStaysTheInstallers)
{
    const fs::path program = fs::path(PALLIX_BIN_DIR) / "pallix_task";
    StartOptions serve;
    serve.program = program;
    serve.args = {"service", "--tasks", Tasks().string(), "--log", (inst_.Root() / "service.log").string()};
    if (!testutil::AsUser("nobody", serve))
        GTEST_SKIP() << "only root can act as another user of the installation";
    // The desk's user must be able to pass through these folders to reach Tasks.
    for (const fs::path& folder : {inst_.Root(), inst_.Root() / "Windows"})
        ::chmod(folder.c_str(), 0755);
    ::chmod(Tasks().c_str(), 0777);
    // Every user writes in it; the sticky bit keeps each entry its owner's,
    // so the service still runs root's YRQ.
    ::chmod(inst_.Folder().c_str(), 01777);
    // The script writes its user's id, then holds the run open until "go" exists, so the running
    // state can be observed without racing its end.
    Script("YRQ", "id -u > ran.txt\nwhile [ ! -e go ]; do sleep 0.05; done\nexit 4\n");
    AddTask("Nightly", "C:\\YRQ Pallix\\YRQ.exe");
    service_.reset();  // the real service in its place
    Process service;
    ASSERT_TRUE(service.Start(serve));
    for (int i = 0; i < 6000 && !RunningService(Tasks()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(RunningService(Tasks()));

    const fs::path ran = inst_.Folder() / "ran.txt";
    // Steps report by number, 10 to 14 for the one that failed and 0 for success, and the result
    // is judged after the service has stopped.
    const auto desk = testutil::AsAnotherUser([&] {
        const auto waitFor = [](const std::function<bool()>& done) {
            for (int i = 0; i < 6000 && !done(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return done();
        };
        CTaskSchedulerWrapper w;
        w.SetRunner(program);
        if (w.RunTask("YRQ.exe") != 0 || w.TaskStatus() != static_cast<int>(kTaskRunning))
            return 10;
        // Running while the service's run goes on, also before it is taken.
        if (!waitFor([&] { return fs::exists(ran); }))
            return 11;
        if (w.FindTask("YRQ.exe") != 0 || w.TaskStatus() != static_cast<int>(kTaskRunning))
            return 12;
        // Lets the script leave its loop and end with 4; the folder's mode allows the desk's user
        // to create the file.
        std::ofstream(inst_.Folder() / "go") << "go\n";
        if (!waitFor([&] { return w.FindTask("YRQ.exe") == 0 && w.TaskStatus() != static_cast<int>(kTaskRunning); }))
            return 13;
        return w.TaskExitCode() == 4 && w.TaskStatus() == static_cast<int>(kTaskReady) ? 0 : 14;
    });
    // Stopped before the desk's result is asserted, as a failed assertion would leave the test
    // with the service still running.
    service.RequestClose();
    ASSERT_TRUE(service.Wait(std::chrono::minutes(2)));
    ASSERT_TRUE(desk);
    EXPECT_EQ(*desk, 0) << TempInstall::Read(inst_.Root() / "service.log");
    EXPECT_EQ(TempInstall::Read(ran), "0\n") << "made by the service, as the installer";
    struct stat st {};
    ASSERT_EQ(::stat((Tasks() / "Nightly.job").c_str(), &st), 0);
    // Tasks is writable by everyone, so a file replaced by the desk's user would show that user's
    // id here.
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_FALSE(TaskStore().Read("Nightly")->untrusted);
}

TEST(TaskStoreNames, ApplicationNamesMapToTheInstalledProgram)
{
    ::setenv("PALLIX_DRIVES", "C=/srv/c", 1);
    // Only the text is mapped: the drive becomes its folder, backslashes become slashes and ".exe"
    // is dropped.
    EXPECT_EQ(TaskStore::ProgramOf("C:\\Program Files\\QMK\\YRQ Pallix\\YRQ.exe").string(),
              "/srv/c/Program Files/QMK/YRQ Pallix/YRQ");
    // Surrounding quotes go too, and the extension is dropped in capitals as well, although
    // FindTask heeds letter case.
    EXPECT_EQ(TaskStore::ProgramOf("\"C:\\QMK\\YRQeod.EXE\"").string(), "/srv/c/QMK/YRQeod");
    ::unsetenv("PALLIX_DRIVES");
}

}  // namespace
}  // namespace pallix::yrq::test
