// The task scheduler: the daily trigger (daylight saving included), the
// service that runs tasks at their time on a clock the test sets, the
// `pallix_task` commands, bad task files and concurrent writers.
#include "scheduler/TaskCommand.h"
#include "scheduler/TaskSchedule.h"
#include "scheduler/TaskService.h"
#include "scheduler/TaskStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/ProgramTrust.h"
#include "tests/platform/LockTestUtil.h"
#include "tests/scheduler/TaskTestSupport.h"

using namespace pallix;

namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// A time zone for the length of a test.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope()
    {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    std::optional<std::string> old_;
};

// Central European time: forward at 02:00 on the last Sunday of March,
// back at 03:00 on the last Sunday of October.
constexpr const char* kEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
// US Eastern: forward at 02:00 on the second Sunday of March, back at 02:00
// on the first Sunday of November.
constexpr const char* kUsEastern = "EST5EDT,M3.2.0,M11.1.0";

std::string Wall(TimePoint t) { return TaskTimeText(t); }

std::string TempRead(const fs::path& path)
{
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

TEST(TaskSchedule, StartTimes)
{
    const struct {
        const char* text;
        std::optional<int> minute;
    } cases[] = {{"03:00", 180}, {"3:00", 180},  {"00:00", 0},          {"23:59", 1439},      {"24:00", std::nullopt},
                 {"12:60", std::nullopt},       {"3:0", std::nullopt}, {"", std::nullopt},   {"0300", std::nullopt},
                 {" 3:00", std::nullopt},       {"03:00 ", std::nullopt}, {"-1:00", std::nullopt}, {"003:00", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseStartTime(c.text), c.minute) << '"' << c.text << '"';
    EXPECT_EQ(StartTimeText(180), "03:00");
    EXPECT_EQ(StartTimeText(1439), "23:59");
}

TEST(TaskSchedule, NextRunIsTheNextDaysTimeOnceTheTimeHasCome)
{
    ZoneScope zone(kEurope);
    const int at = 3 * 60;
    EXPECT_EQ(Wall(NextDailyRun(at, FromLocal(2026, 12, 17, 14, 0))), "2026-12-18 03:00:00");
    EXPECT_EQ(Wall(NextDailyRun(at, FromLocal(2026, 12, 17, 2, 59, 59))), "2026-12-17 03:00:00");
    EXPECT_EQ(Wall(NextDailyRun(at, FromLocal(2026, 12, 17, 3, 0, 0))), "2026-12-18 03:00:00") << "strictly after";
    EXPECT_EQ(Wall(NextDailyRun(at, FromLocal(2026, 12, 31, 3, 0, 1))), "2027-01-01 03:00:00");
    EXPECT_EQ(Wall(NextDailyRun(at, FromLocal(2028, 2, 28, 4, 0))), "2028-02-29 03:00:00");
}

TEST(TaskSchedule, DaylightSavingChanges)
{
    {
        ZoneScope zone(kEurope);
        // 2026-03-29: 02:00 CET becomes 03:00 CEST. 02:30 never shows: the
        // run comes at the end of the gap; 03:00 comes 23 hours after the
        // day before's.
        const TimePoint gap = NextDailyRun(150, FromLocal(2026, 3, 28, 12, 0));
        EXPECT_EQ(Wall(gap), "2026-03-29 03:00:00");
        EXPECT_EQ(Wall(NextDailyRun(150, gap)), "2026-03-30 02:30:00");
        const TimePoint before = FromLocal(2026, 3, 28, 3, 0);
        EXPECT_EQ(NextDailyRun(180, before) - before, hours(23));
        // 2026-10-25: 03:00 CEST becomes 02:00 CET. 02:30 shows twice: the
        // first time only, and the next run is the next day's.
        const TimePoint twice = NextDailyRun(150, FromLocal(2026, 10, 24, 12, 0));
        EXPECT_EQ(Wall(twice), "2026-10-25 02:30:00");
        EXPECT_EQ(Wall(twice + hours(1)), "2026-10-25 02:30:00") << "the clock shows it again an hour on";
        EXPECT_EQ(Wall(NextDailyRun(150, twice)), "2026-10-26 02:30:00");
        EXPECT_EQ(Wall(NextDailyRun(150, twice + hours(1))), "2026-10-26 02:30:00");
        const TimePoint autumn = FromLocal(2026, 10, 24, 3, 0);
        EXPECT_EQ(NextDailyRun(180, autumn) - autumn, hours(25));
    }
    {
        ZoneScope zone(kUsEastern);
        EXPECT_EQ(Wall(NextDailyRun(150, FromLocal(2026, 3, 7, 12, 0))), "2026-03-08 03:00:00");
        const TimePoint twice = NextDailyRun(90, FromLocal(2026, 10, 31, 12, 0));
        EXPECT_EQ(Wall(twice), "2026-11-01 01:30:00");
        EXPECT_EQ(Wall(NextDailyRun(90, twice)), "2026-11-02 01:30:00");
    }
}

// An installation: drive C with the tasks' programs in C:\Jobs, the
// Windows folder with its Tasks folder, and the clock at the test's time.
class TaskServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "pallix-tasks-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        fs::create_directories(Jobs());
        fs::create_directories(Tasks());
        ::setenv("PALLIX_DRIVES", ("C=" + (root_ / "drive_c").string()).c_str(), 1);
        ::setenv("PALLIX_WINDIR", (root_ / "Windows").c_str(), 1);
        SetClock(&clock_);
        options_.log = [this](const std::string& line) { log_ += line + "\n"; };
    }
    void TearDown() override
    {
        SetClock(nullptr);
        ::unsetenv("PALLIX_DRIVES");
        ::unsetenv("PALLIX_WINDIR");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path Jobs() const { return root_ / "drive_c" / "Jobs"; }
    fs::path Tasks() const { return root_ / "Windows" / "Tasks"; }

    // A program C:\Jobs\<name>.exe: a shell script that notes each run.
    void Job(const std::string& name, const std::string& body = "exit 0\n")
    {
        const fs::path p = Jobs() / name;
        std::ofstream(p) << "#!/bin/sh\necho \"run $*\" >> runs.txt\n" << body;
        ::chmod(p.c_str(), 0755);
    }
    int Runs() const { return testutil::LinesIn(Jobs() / "runs.txt"); }

    int Cmd(const std::vector<std::string>& args, std::string* output = nullptr, std::string* errors = nullptr)
    {
        return testutil::RunTaskCommand(args, output, errors);
    }

    void At(int year, int month, int day, int hour, int minute, int second = 0)
    {
        clock_.Set(FromLocal(year, month, day, hour, minute, second));
    }

    TaskRecord Task(const std::string& name) const
    {
        const auto t = TaskStore().Read(name);
        EXPECT_TRUE(t) << name;
        return t.value_or(TaskRecord{});
    }

    fs::path root_;
    FixedClock clock_{FromLocal(2026, 12, 17, 14, 0)};
    TaskServiceOptions options_;
    std::string log_;
};

TEST_F(TaskServiceTest, TaskForThreeRunsAtThreeOnceAndNextTheNextDay)
{
    ZoneScope zone(kEurope);
    Job("nightly", "exit 24\n");
    std::string out;
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--args", "/x /d3", "--at", "03:00"},
                  &out),
              0)
        << out;
    EXPECT_NE(out.find("next run:   2026-12-18 03:00:00"), std::string::npos) << out;
    TaskRecord t = Task("Nightly");
    EXPECT_EQ(t.status, kTaskHasNotRun);
    EXPECT_EQ(t.workingDirectory, "C:\\Jobs") << "the program's folder";

    TaskService service{TaskStore(), options_};
    At(2026, 12, 18, 2, 59, 59);
    EXPECT_EQ(Wall(*service.Tick()), "2026-12-18 03:00:00");
    EXPECT_EQ(service.RunsInProgress(), 0u);

    At(2026, 12, 18, 3, 0, 0);
    EXPECT_EQ(Wall(*service.Tick()), "2026-12-19 03:00:00");
    ASSERT_TRUE(service.WaitForRuns(std::chrono::minutes(1)));
    EXPECT_EQ(Runs(), 1);
    t = Task("Nightly");
    EXPECT_EQ(Wall(*t.mostRecentRunTime), "2026-12-18 03:00:00");
    EXPECT_EQ(t.exitCode, 24);
    EXPECT_EQ(t.status, kTaskReady);
    EXPECT_TRUE(t.runSupervisor.empty() && t.runProcess.empty());
    EXPECT_EQ(Wall(*t.nextRunTime), "2026-12-19 03:00:00");
    EXPECT_EQ(TempRead(Jobs() / "runs.txt"), "run /x /d3\n") << "its parameters, in its folder";

    // Not again the same day, whenever the service looks.
    for (int hour : {3, 4, 12, 23}) {
        At(2026, 12, 18, hour, hour == 3 ? 1 : 0);
        service.Tick();
    }
    EXPECT_EQ(service.RunsInProgress(), 0u);
    EXPECT_EQ(Runs(), 1);

    At(2026, 12, 19, 3, 0, 20);
    service.Tick();
    ASSERT_TRUE(service.WaitForRuns(std::chrono::minutes(1)));
    EXPECT_EQ(Runs(), 2);
    EXPECT_EQ(Wall(*Task("Nightly").nextRunTime), "2026-12-20 03:00:00");
}

TEST_F(TaskServiceTest, DisabledTaskDoesNotRun)
{
    Job("nightly");
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00", "--disabled"}), 0);
    TaskRecord t = Task("Nightly");
    EXPECT_EQ(t.status, kTaskDisabled);
    EXPECT_FALSE(t.nextRunTime) << "a disabled task has no next run";

    TaskService service{TaskStore(), options_};
    for (int day : {18, 19}) {
        At(2026, 12, day, 3, 0);
        EXPECT_FALSE(service.Tick());
    }
    EXPECT_EQ(Runs(), 0);
    EXPECT_EQ(Task("Nightly").status, kTaskDisabled);

    ASSERT_EQ(Cmd({"change", "Nightly", "--enable"}), 0);
    t = Task("Nightly");
    EXPECT_EQ(t.status, kTaskHasNotRun);
    EXPECT_EQ(Wall(*t.nextRunTime), "2026-12-20 03:00:00");
}

TEST_F(TaskServiceTest, TaskStillRunningIsNotStartedTwice)
{
    const fs::path go = root_ / "go";
    Job("nightly", "while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done\nexit 5\n");
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    TaskService service{TaskStore(), options_};
    At(2026, 12, 18, 3, 0);
    service.Tick();
    ASSERT_EQ(service.RunsInProgress(), 1u);
    EXPECT_EQ(Task("Nightly").status, kTaskRunning);

    // A run asked for by hand, and the next night's start, while it runs.
    std::string err;
    EXPECT_EQ(Cmd({"run", "Nightly"}, nullptr, &err), 1);
    EXPECT_NE(err.find("running already"), std::string::npos) << err;
    EXPECT_TRUE(TaskStore().Run("Nightly", "/nonexistent/runner")) << "the run that goes on is what Test sees";
    At(2026, 12, 19, 3, 0);
    EXPECT_EQ(Wall(*service.Tick()), "2026-12-20 03:00:00");
    EXPECT_EQ(service.RunsInProgress(), 1u);
    EXPECT_NE(log_.find("still running at 2026-12-19 03:00:00"), std::string::npos) << log_;

    std::ofstream(go) << "go\n";
    ASSERT_TRUE(service.WaitForRuns(std::chrono::minutes(1)));
    EXPECT_EQ(Runs(), 1);
    const TaskRecord t = Task("Nightly");
    EXPECT_EQ(t.exitCode, 5);
    EXPECT_EQ(t.status, kTaskReady);
    EXPECT_EQ(Wall(*t.mostRecentRunTime), "2026-12-18 03:00:00");
}

TEST_F(TaskServiceTest, MissedRunIsMadeUpOnlyWhenTheTaskAsks)
{
    Job("nightly");
    Job("catchup");
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    ASSERT_EQ(Cmd({"create", "Catch up", "--program", "C:\\Jobs\\catchup.exe", "--at", "03:00", "--run-missed"}), 0);
    TaskService service{TaskStore(), options_};
    // The machine was off from before three until nine.
    At(2026, 12, 18, 9, 0);
    service.Tick();
    ASSERT_TRUE(service.WaitForRuns(std::chrono::minutes(1)));
    EXPECT_EQ(TempRead(Jobs() / "runs.txt"), "run \n") << "only the one that asks";
    EXPECT_EQ(Task("Nightly").status, kTaskHasNotRun);
    EXPECT_EQ(Wall(*Task("Nightly").nextRunTime), "2026-12-19 03:00:00");
    EXPECT_EQ(Wall(*Task("Catch up").mostRecentRunTime), "2026-12-18 09:00:00");
    EXPECT_EQ(Wall(*Task("Catch up").nextRunTime), "2026-12-19 03:00:00");
    EXPECT_NE(log_.find("\"Nightly\": the run due at 2026-12-18 03:00:00 was missed"), std::string::npos) << log_;
    At(2026, 12, 18, 9, 1);
    service.Tick();
    EXPECT_EQ(service.RunsInProgress(), 0u);
    EXPECT_EQ(Runs(), 1);

    // A look a few minutes late (a loaded or waking machine) still runs it.
    At(2026, 12, 19, 3, 9);
    service.Tick();
    ASSERT_TRUE(service.WaitForRuns(std::chrono::minutes(1)));
    EXPECT_EQ(Runs(), 3);
}

TEST_F(TaskServiceTest, NextRunSetByAWrongClockIsComputedAgain)
{
    Job("nightly");
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    TaskRecord t = Task("Nightly");
    t.nextRunTime = FromLocal(2031, 1, 1, 3, 0);
    ASSERT_TRUE(TaskStore().Write(t));
    TaskService service{TaskStore(), options_};
    EXPECT_EQ(Wall(*service.Tick()), "2026-12-18 03:00:00");
}

TEST_F(TaskServiceTest, BadTaskFilesGiveAClearStatusAndNeverStopTheService)
{
    Job("nightly");
    ASSERT_EQ(Cmd({"create", "Good", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    ASSERT_EQ(Cmd({"create", "Gone", "--program", "C:\\Jobs\\missing.exe", "--at", "03:00"}, nullptr, nullptr), 0);
    std::ofstream(Tasks() / "Garbage.job", std::ios::binary) << std::string("\x00\xff\x13garbage\n\n[[[", 14);
    std::ofstream(Tasks() / "Truncated.job") << "[Task]\nApplicationName=C:\\Jobs\\nigh";
    std::ofstream(Tasks() / "Empty.job");
    const std::string times = "[Task]\nApplicationName=C:\\Jobs\\nightly.exe\nStartTime=27:00\n"
                              "NextRunTime=2026-02-30 99:00:00\nStatus=ready\nEnabled=maybe\n";
    std::ofstream(Tasks() / "Times.job") << times;

    TaskService service{TaskStore(), options_};
    At(2026, 12, 18, 3, 0);
    service.Tick();
    ASSERT_TRUE(service.WaitForRuns(std::chrono::minutes(1)));
    EXPECT_EQ(Runs(), 1) << "the good task ran";
    EXPECT_EQ(Task("Good").exitCode, 0);
    const TaskRecord gone = Task("Gone");
    EXPECT_EQ(gone.exitCode, kTaskCouldNotStart);
    EXPECT_EQ(gone.status, kTaskReady);
    EXPECT_EQ(Wall(*gone.mostRecentRunTime), "2026-12-18 03:00:00");
    EXPECT_EQ(Wall(*gone.nextRunTime), "2026-12-19 03:00:00");
    EXPECT_EQ(TempRead(Tasks() / "Times.job"), times) << "a bad file is left as it is";
    EXPECT_EQ(TempRead(Tasks() / "Empty.job"), "");

    std::string out;
    ASSERT_EQ(Cmd({"list"}, &out), 0);
    for (const char* line : {"Task \"Gone\"\n  status:     ready (0x41300)",
                             "last run:   2026-12-18 03:00:00, exit code 0x80070002 (the program could not be started)",
                             "problem:    the program " /* ... */,
                             "problem:    not a task file: it has no [Task] section",
                             "problem:    no program is named (ApplicationName is empty)",
                             "problem:    StartTime \"27:00\" is not a time of day (HH:MM)",
                             "problem:    NextRunTime \"2026-02-30 99:00:00\" is not a date and time",
                             "problem:    Status \"ready\" is not a number", "problem:    Enabled \"maybe\" is neither 0 nor 1",
                             "Service: not running: no task runs at its time"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find("the program " + (Jobs() / "missing").string() + " does not exist"), std::string::npos) << out;
    EXPECT_NE(out.find("the program " + (Jobs() / "nigh").string() + " does not exist"), std::string::npos) << out;
    // A file cut short says so, and is left as it is.
    ASSERT_EQ(Cmd({"list", "Truncated"}, &out), 0);
    EXPECT_NE(out.find("  problem:    the file is cut: its last line has no line end\n"), std::string::npos) << out;
    EXPECT_EQ(TempRead(Tasks() / "Truncated.job"), "[Task]\nApplicationName=C:\\Jobs\\nigh");

    // Run by hand, the missing program is recorded the same way, never
    // leaving an older night's good outcome in place.
    ASSERT_TRUE(TaskStore().Update("Gone", [](TaskRecord& t) {
        t.exitCode = 0;
        return true;
    }));
    At(2026, 12, 18, 9, 0);
    std::string err;
    EXPECT_EQ(Cmd({"run", "Gone"}, nullptr, &err), 1);
    EXPECT_NE(err.find("of task \"Gone\" could not be started"), std::string::npos) << err;
    EXPECT_EQ(Task("Gone").exitCode, kTaskCouldNotStart);
    EXPECT_EQ(Wall(*Task("Gone").mostRecentRunTime), "2026-12-18 09:00:00");

    // Each problem goes on the service's log once.
    const std::string once = log_;
    EXPECT_NE(once.find("task \"Garbage\": not a task file"), std::string::npos) << once;
    At(2026, 12, 18, 3, 1);
    service.Tick();
    EXPECT_EQ(log_, once);
}

// A file in Tasks larger than any task file is a problem of its own and is
// read no further (the service looks at it at every look): what stands in
// it beyond its first bytes is neither run nor written, and the good task
// runs at its time.
TEST_F(TaskServiceTest, ATaskFileLargerThanAnyIsAProblemAndIsNotRead)
{
    Job("nightly");
    ASSERT_EQ(Cmd({"create", "Good", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    std::string big = "[Task]\n";
    while (big.size() <= kMaxTaskFileBytes)
        big += "; a line of a file that is no task file, again and again, as a runaway writer leaves it\n";
    big += "ApplicationName=C:\\Jobs\\nightly.exe\nStartTime=03:00\nNextRunTime=2026-12-18 03:00:00\n";
    std::ofstream(Tasks() / "Big.job", std::ios::binary) << big;

    TaskService service{TaskStore(), options_};
    At(2026, 12, 18, 3, 0);
    service.Tick();
    ASSERT_TRUE(service.WaitForRuns(std::chrono::minutes(1)));
    EXPECT_EQ(Runs(), 1) << "only the good task ran";
    EXPECT_EQ(Task("Good").exitCode, 0);
    EXPECT_EQ(TempRead(Tasks() / "Big.job"), big) << "left as it is";
    const TaskRecord read = Task("Big");
    EXPECT_TRUE(read.applicationName.empty());
    const std::string problem = "the file is larger than any task file (over 64 KB): it is not read";
    EXPECT_EQ(read.problems, std::vector<std::string>{problem});
    std::string out;
    ASSERT_EQ(Cmd({"list", "Big"}, &out), 0);
    EXPECT_NE(out.find("  problem:    " + problem + "\n"), std::string::npos) << out;
    EXPECT_NE(log_.find("task \"Big\": " + problem), std::string::npos) << log_;
}

TEST_F(TaskServiceTest, TaskFileOthersMayWriteIsNotRun)
{
    Job("nightly");
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    const fs::path file = Tasks() / "Nightly.job";
    // The problem names the true reason: the owner, its group, every user.
    const auto check = [&](const char* how, const std::string& why) {
        const std::string before = TempRead(file);
        TaskService service{TaskStore(), options_};
        At(2026, 12, 18, 3, 0);
        service.Tick();
        EXPECT_EQ(service.RunsInProgress(), 0u) << how;
        EXPECT_EQ(TempRead(file), before) << how;
        std::string err;
        EXPECT_EQ(Cmd({"run", "Nightly"}, nullptr, &err), 1) << how;
        EXPECT_NE(err.find("task \"Nightly\": " + why + ": it is not run"), std::string::npos) << err;
        EXPECT_FALSE(TaskStore().Run("Nightly", "/bin/true")) << how;
        EXPECT_TRUE(Task("Nightly").untrusted) << how;
        EXPECT_EQ(Runs(), 0) << how;
        EXPECT_NE(log_.find("task \"Nightly\": " + why + ": it is not run"), std::string::npos) << log_;
        EXPECT_EQ(Task("Nightly").problems.front(), why + ": it is not run") << how;
    };
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const std::string group = GroupText(st.st_gid);
    // A file every user may write is closed to others by its owner's first
    // lock of it (no outsider takes its lock); its group may still change it.
    ::chmod(file.c_str(), 0666);
    check("every user could write it", "its group " + group + " may change it");
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    ::chmod(file.c_str(), 0664);
    check("its group may write it: the installation's users may share one", "its group " + group + " may change it");
    ::chmod(file.c_str(), 0644);
    if (::geteuid() == 0 && ::chown(file.c_str(), 65534, 65534) == 0)
        check("another user's", "the file belongs to another " + UserText(65534));
}

// The program a task runs, and every folder above it, may be changed only by
// root and the user who runs it: the installation's group could otherwise
// rename it away and put another in its place, which would run with the
// service's rights. The service and `pallix_task run` refuse the run and
// record it, and `list` names the problem.
TEST_F(TaskServiceTest, AProgramThatOtherUsersMayChangeIsNotRun)
{
    Job("nightly");
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    const fs::path program = Jobs() / "nightly";
    struct stat st {};
    ASSERT_EQ(::stat(Jobs().c_str(), &st), 0);
    const auto check = [&](const std::string& how, const std::string& why, int day) {
        SCOPED_TRACE(how);
        const std::string problem = "other users may change its program (" + why + "), so it is not run";
        TaskService service{TaskStore(), options_};
        At(2026, 12, day, 3, 0);
        service.Tick();
        ASSERT_TRUE(service.WaitForRuns(minutes(1)));
        EXPECT_EQ(Runs(), 0);
        EXPECT_NE(log_.find("task \"Nightly\": its program " + program.string() + " is not started: " + problem),
                  std::string::npos)
            << log_;
        TaskRecord t = Task("Nightly");
        EXPECT_EQ(t.exitCode, kTaskRefused);
        EXPECT_EQ(t.status, kTaskReady);
        std::string out;
        ASSERT_EQ(Cmd({"list", "Nightly"}, &out), 0);
        EXPECT_NE(out.find("  problem:    " + problem + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("exit code 0x80070005 (the program was not run: other users may change it)"),
                  std::string::npos)
            << out;

        std::string err;
        EXPECT_EQ(Cmd({"run", "Nightly"}, nullptr, &err), 1);
        EXPECT_NE(err.find("task \"Nightly\": " + problem), std::string::npos) << err;
        EXPECT_EQ(Runs(), 0);
        EXPECT_EQ(Task("Nightly").exitCode, kTaskRefused);
    };
    ::chmod(Jobs().c_str(), 02775);
    check("its folder is the group's", "its folder " + Jobs().string() + " is writable by its group " + GroupText(st.st_gid), 18);
    ::chmod(Jobs().c_str(), 0755);
    ::chmod(program.c_str(), 0757);
    check("every user may write it", "it is writable by all users", 19);
    ::chmod(program.c_str(), 0755);
    if (::geteuid() == 0 && ::chown(program.c_str(), 65534, 65534) == 0) {
        check("another user's", "it belongs to " + UserText(65534), 20);
        ASSERT_EQ(::chown(program.c_str(), 0, 0), 0);
    }

    // Root's program in root's folders runs.
    std::string out;
    ASSERT_EQ(Cmd({"run", "Nightly"}), 0);
    EXPECT_EQ(Runs(), 1);
    ASSERT_EQ(Cmd({"list", "Nightly"}, &out), 0);
    EXPECT_EQ(out.find("problem:"), std::string::npos) << out;
}

// The service of an installation shared by a group makes its files for the
// group (umask 002): a task file it or a command makes is still written by
// its owner alone, read by the installation's users and opened by nobody
// else (who could hold its lock), and runs.
TEST_F(TaskServiceTest, ATaskFileIsMadeForItsOwnerToChangeWhateverTheUmask)
{
    Job("nightly");
    const mode_t was = ::umask(002);
    const int created = Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"});
    ::umask(was);
    ASSERT_EQ(created, 0);
    struct stat st {};
    ASSERT_EQ(::stat((Tasks() / "Nightly.job").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(Task("Nightly").untrusted);
}

// An installation has several users: the service runs as the installer
// (root, or a user of its own), the monitor's Test as the person at the desk.
// A run the desk asks for is handed to the service, which makes it as a due
// run: the task file stays the installer's, so the next night runs as every
// night. Without a service nothing is run and nothing written.
TEST_F(TaskServiceTest, ARunAskedForByAnotherUserIsMadeByTheServiceAndTheFileStaysItsOwners)
{
    const fs::path program = fs::path(PALLIX_BIN_DIR) / "pallix_task";
    if (!testutil::AsUser("nobody", {}) || !testutil::AsUser("daemon", {}))
        GTEST_SKIP() << "only root can act as the users of an installation";
    for (const fs::path& folder : {root_, root_ / "drive_c", root_ / "Windows"})
        ::chmod(folder.c_str(), 0755);
    ::chmod(Tasks().c_str(), 0777);
    // Every user writes in it; the sticky bit keeps each entry its owner's,
    // so the service still runs root's program in C:\Jobs.
    ::chmod(Jobs().c_str(), 01777);
    Job("nightly", "id -u >> users.txt\nexit 6\n");
    // The night's task by the name an installation gives it.
    const std::string night = "Nightly End of Day";
    const fs::path file = Tasks() / (night + ".job");
    const fs::path serviceLog = Jobs() / "service.log";
    const auto ownerOf = [](const fs::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_uid) : -1L;
    };
    // Runs pallix_task as `user` to its end: its exit code, and what it said.
    const auto run = [&](const char* user, std::vector<std::string> args, std::string& said) {
        const fs::path out = root_ / "said.txt";
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        StartOptions o;
        o.program = program;
        o.args = std::move(args);
        o.stdoutFd = o.stderrFd = fd;
        Process p;
        const bool started = p.Start(*testutil::AsUser(user, o));
        ::close(fd);
        const bool ended = started && p.Wait(minutes(2));
        said = TempRead(out);
        return ended ? p.ExitCode().value_or(-1) : -1;
    };
    const std::vector<std::string> tasks{"--tasks", Tasks().string()};
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), tasks.begin(), tasks.end());
        return args;
    };

    // Without a service running, another user than root is no one the
    // desk can tell from any other.
    const struct {
        const char* installer;
        const char* withoutService;
    } cases[] = {{"root", "so the task service runs it; it is not running"},
                 {"daemon", "the file belongs to another user daemon"}};
    for (const auto& [installer, withoutService] : cases) {
        SCOPED_TRACE(installer);
        const long uid = static_cast<long>(::getpwnam(installer)->pw_uid);
        for (const char* left : {"runs.txt", "users.txt", "service.log"})
            fs::remove(Jobs() / left);
        fs::remove(file);
        ASSERT_EQ(Cmd({"create", night, "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
        ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(uid)), 0);
        std::string said;

        // No service: said, and nothing run or written.
        const std::string before = TempRead(file);
        EXPECT_EQ(run("nobody", with({"run", night}), said), 1) << said;
        EXPECT_NE(said.find(withoutService), std::string::npos) << said;
        EXPECT_EQ(TempRead(file), before);
        EXPECT_EQ(ownerOf(file), uid);
        EXPECT_EQ(Runs(), 0);

        StartOptions serve;
        serve.program = program;
        serve.args = with({"service", "--clock", "2026-12-17 14:00:00", "--log", serviceLog.string()});
        Process service;
        ASSERT_TRUE(service.Start(*testutil::AsUser(installer, serve)));
        for (int i = 0; i < 6000 && !RunningService(Tasks()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(RunningService(Tasks()));

        // The desk sees the night as the service runs it, and cannot make
        // the file its own.
        EXPECT_EQ(run("nobody", with({"list", night}), said), 0) << said;
        EXPECT_EQ(said.find("problem:"), std::string::npos) << said;
        EXPECT_EQ(run("nobody", with({"change", night, "--at", "04:00"}), said), 1) << said;
        EXPECT_NE(said.find("belongs to another user (" + std::to_string(uid) + ")"), std::string::npos) << said;

        // The Test's run: made by the service, as the installer.
        EXPECT_EQ(run("nobody", with({"run", night}), said), 6) << said;
        EXPECT_NE(said.find("is asked of the task service"), std::string::npos) << said;
        EXPECT_EQ(ownerOf(file), uid);
        TaskRecord t = Task(night);
        EXPECT_EQ(t.exitCode, 6);
        EXPECT_EQ(t.status, kTaskReady);
        EXPECT_EQ(t.startTime, 180);
        ASSERT_TRUE(t.nextRunTime);
        EXPECT_EQ(Wall(*t.nextRunTime), "2026-12-18 03:00:00");
        EXPECT_EQ(TempRead(Jobs() / "users.txt"), std::to_string(uid) + "\n");
        service.RequestClose();
        ASSERT_TRUE(service.Wait(minutes(2)));
        EXPECT_NE(TempRead(serviceLog).find("task \"" + night + "\": a run is asked for by user 65534"), std::string::npos)
            << TempRead(serviceLog);

        // The next night runs as every night.
        EXPECT_EQ(run(installer, with({"service", "--once", "--clock", "2026-12-18 03:00:00"}), said), 0) << said;
        EXPECT_EQ(Runs(), 2) << TempRead(serviceLog);
        EXPECT_EQ(ownerOf(file), uid);
        EXPECT_EQ(Task(night).exitCode, 6);
    }
}

// A request for a run is outside input to the service: it takes only a
// task's name from it, and answers through a file of its own.
TEST_F(TaskServiceTest, ARequestForARunIsTakenAsOutsideInput)
{
    Job("nightly", "exit 6\n");
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    const fs::path elsewhere = root_ / "elsewhere.txt";
    std::ofstream(elsewhere) << "kept\n";
    const struct {
        const char* what;
        std::string text;
        std::string answer;
    } cases[] = {
        {"a path", "../../Jobs/nightly\n", "State=refused\nWhy=the request names no task\n"},
        {"no such task", "Weekly\n", "State=refused\nWhy=there is no such task\n"},
        {"more than a request holds", std::string(2000, 'N'), "State=refused\nWhy=the request names no task\n"},
        {"the night", "Nightly\r\nNightly\n", "State=ended\nExitCode=6\n"},
    };
    TaskService service{TaskStore(), options_};
    int asker = 4242;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = ".run-" + std::to_string(++asker) + "-1";
        std::ofstream(Tasks() / (id + ".request"), std::ios::binary) << c.text;
        // An answer's name taken by a link beforehand: replaced, not followed.
        fs::create_symlink(elsewhere, Tasks() / (id + ".answer"));
        service.Tick();
        ASSERT_TRUE(service.WaitForRuns(minutes(1)));
        service.Tick();
        EXPECT_FALSE(fs::exists(Tasks() / (id + ".request")));
        EXPECT_FALSE(fs::is_symlink(Tasks() / (id + ".answer")));
        EXPECT_EQ(TempRead(Tasks() / (id + ".answer")), c.answer);
    }
    EXPECT_EQ(TempRead(elsewhere), "kept\n");
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(Task("Nightly").exitCode, 6);
    EXPECT_EQ(Wall(*Task("Nightly").nextRunTime), "2026-12-18 03:00:00") << "the night stays as it was";
    // Answers whose askers have ended go with the hourly sweep.
    clock_.Advance(hours(2));
    service.Tick();
    for (const auto& entry : fs::directory_iterator(Tasks()))
        EXPECT_EQ(entry.path().filename().string().rfind(".run-", 0), std::string::npos) << "left: " << entry.path();
}

TEST_F(TaskServiceTest, RunThatEndedUnrecordedShowsAsEnded)
{
    Job("nightly");
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    TaskRecord t = Task("Nightly");
    InstanceToken gone = InstanceToken::Self();
    gone.startTime += 1;  // this process id, another start: long gone
    t.status = kTaskRunning;
    t.mostRecentRunTime = FromLocal(2026, 12, 17, 3, 0);
    t.runSupervisor = gone.ToString();
    t.runProcess = "garbage";
    ASSERT_TRUE(TaskStore().Write(t));
    t = Task("Nightly");
    EXPECT_EQ(t.status, kTaskReady);
    EXPECT_EQ(t.exitCode, kTaskRunLost);
    EXPECT_TRUE(t.runLost);
    // The service writes down what it found, and the task runs again.
    TaskService service{TaskStore(), options_};
    service.Tick();
    EXPECT_EQ(IniFile(Tasks() / "Nightly.job").ReadString("Task", "Status"), std::to_string(kTaskReady));
    EXPECT_FALSE(IniFile(Tasks() / "Nightly.job").KeyExists("Task", "RunSupervisor"));
    EXPECT_NE(log_.find("task \"Nightly\": its run of 2026-12-17 03:00:00 ended without its end being recorded"),
              std::string::npos)
        << log_;
    At(2026, 12, 18, 3, 0);
    service.Tick();
    ASSERT_TRUE(service.WaitForRuns(std::chrono::minutes(1)));
    EXPECT_EQ(Task("Nightly").exitCode, 0);
}

TEST_F(TaskServiceTest, OlderTaskFilesKeepWorking)
{
    // A file as the monitor's tests and older set-ups wrote it: no schedule
    // keys, a next run time.
    Job("nightly");
    std::ofstream(Tasks() / "Old.job") << "[Task]\r\nApplicationName=C:\\Jobs\\nightly.exe\r\nParameters=/x\r\n"
                                          "WorkingDirectory=C:\\Jobs\r\nFlags=0\r\nNextRunTime=2026-12-18 02:30:00\r\n"
                                          "MostRecentRunTime=\r\nExitCode=0\r\nStatus=267011\r\n; kept\r\n";
    TaskService service{TaskStore(), options_};
    At(2026, 12, 18, 2, 30);
    service.Tick();
    ASSERT_TRUE(service.WaitForRuns(std::chrono::minutes(1)));
    const TaskRecord t = Task("Old");
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(t.startTime, 150);
    EXPECT_EQ(Wall(*t.nextRunTime), "2026-12-19 02:30:00");
    EXPECT_NE(TempRead(Tasks() / "Old.job").find("; kept\r\n"), std::string::npos);
}

TEST_F(TaskServiceTest, StaleTemporaryFilesAreSwept)
{
    const fs::path stale = Tasks() / ".Nightly.job.~pallix-2147483600-0-1";
    const fs::path ours = Tasks() / (".Other.job.~pallix-" + std::to_string(::getpid()) + "-0-1");
    std::ofstream(stale) << "[Task]\n";
    std::ofstream(ours) << "[Task]\n";
    TaskService service{TaskStore(), options_};
    service.Tick();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(ours)) << "a writer that lives keeps its file";
    EXPECT_NE(log_.find("removed 1 temporary file"), std::string::npos) << log_;
}

TEST_F(TaskServiceTest, TwoWritersNeverTearAFileNorLoseAChange)
{
    Job("nightly");
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    constexpr int kWriters = 4, kEach = 60;
    std::atomic<bool> torn{false};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            const auto t = TaskStore().Read("Nightly");
            if (!t || !t->problems.empty() || t->applicationName != "C:\\Jobs\\nightly.exe")
                torn = true;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i)
                TaskStore().Update("Nightly", [](TaskRecord& t) {
                    ++t.exitCode;
                    return true;
                });
        });
    for (auto& w : writers)
        w.join();
    done = true;
    reader.join();
    EXPECT_FALSE(torn);
    EXPECT_EQ(Task("Nightly").exitCode, kWriters * kEach);
    for (const auto& entry : fs::directory_iterator(Tasks()))
        EXPECT_EQ(entry.path().filename().string().find("~pallix-"), std::string::npos) << "left: " << entry.path();
}

TEST_F(TaskServiceTest, ServiceLockTellsWhetherTheServiceRuns)
{
    const TaskStore store;
    EXPECT_EQ(store.Connect(), kServiceNotRunning) << "a task folder alone is no service";
    {
        auto lock = ServiceLock::Acquire(Tasks());
        ASSERT_TRUE(lock);
        EXPECT_FALSE(ServiceLock::Acquire(Tasks())) << "one service at a time";
        EXPECT_EQ(store.Connect(), 0u);
        const auto service = RunningService(Tasks());
        ASSERT_TRUE(service);
        EXPECT_EQ(*service, InstanceToken::Self());
        std::string out, err;
        EXPECT_EQ(Cmd({"service"}, &out, &err), 0) << "a second service leaves at once";
        EXPECT_NE(err.find("already runs (process " + std::to_string(::getpid()) + ")"), std::string::npos) << err;
        EXPECT_EQ(Cmd({"list"}, &out), 0);
        EXPECT_NE(out.find("Service: running (process " + std::to_string(::getpid()) + ")"), std::string::npos);
    }
    EXPECT_EQ(store.Connect(), kServiceNotRunning);
    fs::remove_all(Tasks());
    std::string out;
    EXPECT_EQ(Cmd({"list"}, &out), 0);
    EXPECT_NE(out.find("Service: not running (there is no task folder"), std::string::npos) << out;
}

// A task "Nightly" at 03:00 whose program notes each run and ends with 6.
class NightTest : public TaskServiceTest {
protected:
    void SetUp() override
    {
        TaskServiceTest::SetUp();
        Job("nightly", "exit 6\n");
        ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    }
    fs::path File() const { return Tasks() / "Nightly.job"; }

    // Looks once a second from `from` on, as the service's loop does while
    // something waits, until its run has ended and been recorded (at most
    // `passes` looks).
    void Night(TaskService& service, TimePoint from, int passes = 30)
    {
        clock_.Set(from);
        for (int pass = 0; pass < passes; ++pass) {
            service.Tick();
            if (service.WaitForRuns(minutes(1)) && pass > 0) {
                const auto t = TaskStore().Read("Nightly");
                if (t && t->mostRecentRunTime && *t->mostRecentRunTime >= from && !RunGoesOn(*t))
                    return;
            }
            clock_.Advance(seconds(1));
        }
    }

    // The night's record: the run at 03:00 (or within the seconds after)
    // ended with the program's code, the next one tomorrow.
    void ExpectRecorded(const std::string& what) const
    {
        const TaskRecord t = Task("Nightly");
        EXPECT_EQ(t.status, kTaskReady) << what;
        EXPECT_EQ(t.exitCode, 6) << what;
        EXPECT_TRUE(t.runSupervisor.empty() && t.runProcess.empty()) << what;
        ASSERT_TRUE(t.mostRecentRunTime && t.nextRunTime) << what;
        EXPECT_EQ(Wall(*t.mostRecentRunTime).substr(0, 16), "2026-12-18 03:00") << what;
        EXPECT_EQ(Wall(*t.nextRunTime), "2026-12-19 03:00:00") << what;
    }
};

// What a service killed with SIGKILL at a step of the night leaves: the
// task file as it stood, and none of the service's processes.
void LeftByAKill(const fs::path& file, const std::string& text)
{
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    InstanceToken gone = InstanceToken::Self();
    gone.startTime += 1;
    IniFile ini(file);
    for (const char* key : {"RunSupervisor", "RunProcess"})
        if (ini.KeyExists("Task", key) && !ini.ReadString("Task", key).empty())
            ini.WriteString("Task", key, gone.ToString());
}

TEST_F(NightTest, AServiceKilledAtAnyStepOfTheNightNeverRunsItTwice)
{
    // The task file at each write (before it and once it is in place) and
    // at the start of the program.
    struct Point {
        std::string what;
        std::string text;
        bool afterStart;
    };
    std::vector<Point> points;
    bool started = false;
    TaskStore store;
    store.SetWriteFault([&](TaskWriteStep step, const std::string&) {
        if (step != TaskWriteStep::Lock)
            points.push_back({std::string(step == TaskWriteStep::Replace ? "before" : "after") + " write " +
                                  std::to_string(points.size()),
                              TempRead(File()), started});
        return false;
    });
    options_.start = [&](const StartOptions& o, Process& p) {
        points.push_back({"at the program's start", TempRead(File()), false});
        started = true;
        return p.Start(o);
    };
    {
        TaskService service{store, options_};
        Night(service, FromLocal(2026, 12, 18, 3, 0));
    }
    ASSERT_EQ(Runs(), 1);
    ExpectRecorded("undisturbed");
    ASSERT_GE(points.size(), 4u);

    // A service started again within the grace time finds each of them.
    TaskServiceOptions again;
    again.log = options_.log;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& at = points[i];
        LeftByAKill(File(), at.text);
        const int before = Runs();
        TaskService service{TaskStore(), again};
        clock_.Set(FromLocal(2026, 12, 18, 3, 2));
        service.Tick();
        ASSERT_TRUE(service.WaitForRuns(minutes(1))) << at.what;
        service.Tick();
        const int runs = (at.afterStart ? 1 : 0) + Runs() - before;
        EXPECT_LE(runs, 1) << "killed " << at.what << "\n" << at.text;
        if (i == 0) {
            EXPECT_EQ(runs, 1) << "nothing was recorded yet: the run is made up";
        }
        const TaskRecord t = Task("Nightly");
        EXPECT_FALSE(RunGoesOn(t)) << at.what;
        EXPECT_EQ(Wall(*t.nextRunTime), "2026-12-19 03:00:00") << at.what;
    }
}

TEST_F(NightTest, WritesThatFailNeitherRunTheNightTwiceNorLoseItsEnd)
{
    // The night's changes of the task file: the run taken, its program's
    // process, its end. One of them fails (some writes, the disk full for a
    // while, a folder that cannot be locked).
    const struct {
        const char* what;
        TaskWriteStep step;
        int first;  // the first failing step of its kind, counted from 1
        int count;  // how many of them fail
    } cases[] = {
        {"taking the run is not written", TaskWriteStep::Replace, 1, 1},
        {"the program's process is not written", TaskWriteStep::Replace, 2, 1},
        {"the end is not written", TaskWriteStep::Replace, 3, 1},
        {"the disk is full at the due time", TaskWriteStep::Replace, 1, 6},
        {"the disk fills while the program runs", TaskWriteStep::Replace, 2, 6},
        {"taking the run does not last", TaskWriteStep::Sync, 1, 1},
        {"the program's process does not last", TaskWriteStep::Sync, 2, 1},
        {"the end does not last", TaskWriteStep::Sync, 3, 1},
        {"no sync lasts for a while", TaskWriteStep::Sync, 1, 6},
        {"the folder cannot be locked at the due time", TaskWriteStep::Lock, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Jobs() / "runs.txt");
        fs::remove(File());
        At(2026, 12, 17, 14, 0);
        ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
        log_.clear();
        int seen = 0;
        TaskStore store;
        store.SetWriteFault([&](TaskWriteStep step, const std::string&) {
            if (step != c.step)
                return false;
            ++seen;
            return seen >= c.first && seen < c.first + c.count;
        });
        TaskService service{store, options_};
        Night(service, FromLocal(2026, 12, 18, 3, 0));
        EXPECT_EQ(Runs(), 1);
        ExpectRecorded(c.what);
        EXPECT_NE(log_.find("could not"), std::string::npos) << log_;
        // The next night comes as any other.
        Night(service, FromLocal(2026, 12, 19, 3, 0));
        EXPECT_EQ(Runs(), 2) << log_;
        EXPECT_EQ(Task("Nightly").exitCode, 6);
        EXPECT_EQ(Wall(*Task("Nightly").nextRunTime), "2026-12-20 03:00:00");
    }
}

TEST_F(NightTest, ATaskFileThatCannotBeWrittenIsNotRun)
{
    const std::string before = TempRead(File());
    ::chmod(File().c_str(), 0444);
    TaskService service{TaskStore(), options_};
    clock_.Set(FromLocal(2026, 12, 18, 3, 0));
    for (int pass = 0; pass < 8; ++pass) {
        service.Tick();
        clock_.Advance(seconds(1));
    }
    EXPECT_EQ(service.RunsInProgress(), 0u);
    EXPECT_EQ(Runs(), 0) << "nothing starts that is not recorded";
    EXPECT_EQ(TempRead(File()), before);
    EXPECT_NE(log_.find("task \"Nightly\": the run due at 2026-12-18 03:00:00 could not be recorded"),
              std::string::npos)
        << log_;
    // Once the file can be written, the night runs, once.
    ::chmod(File().c_str(), 0644);
    Night(service, clock_.Now());
    EXPECT_EQ(Runs(), 1);
    ExpectRecorded("writable again");
}

TEST_F(NightTest, WithoutTheTasksLockNothingIsWritten)
{
    const std::string before = TempRead(File());
    TaskStore store;
    store.SetWriteFault([](TaskWriteStep step, const std::string&) { return step == TaskWriteStep::Lock; });
    TaskRecord t = Task("Nightly");
    t.exitCode = 99;
    EXPECT_FALSE(store.Write(t));
    EXPECT_FALSE(store.Update("Nightly", [](TaskRecord& r) {
        r.exitCode = 99;
        return true;
    }));
    EXPECT_FALSE(store.Remove("Nightly"));
    EXPECT_FALSE(store.Run("Nightly", "/bin/true"));
    EXPECT_EQ(store.RunNow("Nightly").outcome, TaskStore::Outcome::NotRecorded);
    EXPECT_EQ(TempRead(File()), before);
    EXPECT_EQ(Runs(), 0);
    EXPECT_NE(store.Error().find("cannot lock the task \"Nightly\""), std::string::npos) << store.Error();
}

TEST_F(NightTest, ARunByHandIsRecordedBeforeItsProgramStarts)
{
    // Taking the run cannot be written: the program does not start.
    TaskStore store;
    int writes = 0;
    store.SetWriteFault([&](TaskWriteStep step, const std::string&) {
        return step == TaskWriteStep::Replace && ++writes == 1;
    });
    const std::string before = TempRead(File());
    EXPECT_EQ(store.RunNow("Nightly").outcome, TaskStore::Outcome::NotRecorded);
    EXPECT_EQ(Runs(), 0);
    EXPECT_EQ(TempRead(File()), before);
    EXPECT_NE(store.Error().find("cannot write " + File().string()), std::string::npos) << store.Error();
    // Its end cannot be written: told; once the runner has gone, the run
    // shows as ended unrecorded.
    writes = -2;  // the run taken and its process are written, not the end
    const auto result = store.RunNow("Nightly");
    EXPECT_EQ(result.outcome, TaskStore::Outcome::Done);
    EXPECT_EQ(result.exitCode, 6);
    EXPECT_FALSE(result.endRecorded);
    EXPECT_EQ(Runs(), 1);
    LeftByAKill(File(), TempRead(File()));
    EXPECT_TRUE(Task("Nightly").runLost);
    std::string err;
    ::chmod(File().c_str(), 0444);
    EXPECT_EQ(Cmd({"run", "Nightly"}, nullptr, &err), 1);
    EXPECT_NE(err.find("the run of task \"Nightly\" could not be recorded"), std::string::npos) << err;
    EXPECT_EQ(Runs(), 1);
}

TEST_F(TaskServiceTest, ServiceOnceRunsWhatIsDue)
{
    Job("nightly", "echo 'FATAL: cannot open /dev/ttyS9' >&2\nexit 6\n");
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    std::string out, err;
    EXPECT_EQ(Cmd({"service", "--once", "--clock", "2026-12-18 03:00:00"}, &out, &err), 0) << err;
    const TaskRecord t = Task("Nightly");
    EXPECT_EQ(t.exitCode, 6);
    EXPECT_EQ(Wall(*t.nextRunTime).substr(0, 10), "2026-12-19") << "on the service's clock";
    EXPECT_EQ(Runs(), 1);
    // The program as it is run, not the Windows name the monitor looks for.
    EXPECT_NE(err.find("task \"Nightly\": started " + (Jobs() / "nightly").string() + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("task \"Nightly\": ended with exit code 6"), std::string::npos) << err;
    EXPECT_NE(err.find(" task \"Nightly\" output: FATAL: cannot open /dev/ttyS9\n"), std::string::npos) << err;
    EXPECT_EQ(&CurrentClock() == &clock_, true) << "the test's clock is back";
}

TEST_F(TaskServiceTest, Commands)
{
    Job("nightly");
    std::string out, err;
    // Bad usage: 2, with the reason.
    const struct {
        std::vector<std::string> args;
        const char* why;
    } bad[] = {
        {{}, "usage:"},
        {{"create", "Nightly", "--at", "03:00"}, "create needs --program"},
        {{"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "25:00"}, "is not a time of day"},
        {{"create", "Nightly", "--program", "nightly.exe"}, "is not a full path"},
        {{"create", "../up", "--program", "C:\\Jobs\\nightly.exe"}, "cannot name a task"},
        {{"create", ".hidden", "--program", "C:\\Jobs\\nightly.exe"}, "cannot name a task"},
        {{"create", "A", "B", "--program", "C:\\Jobs\\nightly.exe"}, "needs one task name"},
        {{"create", "Nightly", "--program"}, "--program needs a value"},
        {{"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--once"}, "--once does not go with create"},
        {{"change", "Nightly", "--enable", "--disable"}, "--enable and --disable exclude each other"},
        {{"change", "Nightly", "--at", "03:00", "--no-schedule"}, "exclude each other"},
        {{"list", "--bogus"}, "unknown option --bogus"},
        {{"frobnicate"}, "unknown command"},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(Cmd(b.args, &out, &err), 2) << b.why;
        EXPECT_NE(err.find(b.why), std::string::npos) << err;
    }
    EXPECT_TRUE(TaskStore().Names().empty());

    // A program given as a path on drive C keeps its Windows form.
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", (Jobs() / "nightly").string(), "--args=/x", "--at", "3:00"},
                  &out, &err),
              0)
        << err;
    EXPECT_EQ(Task("Nightly").applicationName, "C:\\Jobs\\nightly.exe");
    // Off the drives, the Linux path, named as the monitor looks for it.
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);
    fs::copy_file(Jobs() / "nightly", elsewhere / "YRQ");
    ASSERT_EQ(Cmd({"create", "Off drive", "--program", (elsewhere / "YRQ").string(), "--args", "/x"}, &out, &err), 0)
        << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(Task("Off drive").applicationName, (elsewhere / "YRQ.exe").string());
    EXPECT_EQ(Task("Off drive").workingDirectory, elsewhere.string());
    ASSERT_EQ(Cmd({"list", "Off drive"}, &out), 0);
    EXPECT_NE(out.find("  program:    " + (elsewhere / "YRQ").string() + " /x\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("YRQ.exe"), std::string::npos) << "no such file: " << out;
    EXPECT_EQ(Cmd({"run", "Off drive"}), 0);
    EXPECT_EQ(TempRead(elsewhere / "runs.txt"), "run /x\n");
    ASSERT_EQ(Cmd({"delete", "Off drive"}), 0);
    EXPECT_EQ(Cmd({"create", "nightly", "--program", "C:\\Jobs\\nightly.exe"}, &out, &err), 1);
    EXPECT_NE(err.find("there is a task \"nightly\" already"), std::string::npos) << err;

    ASSERT_EQ(Cmd({"change", "Nightly", "--at", "04:15", "--run-missed", "--args", "/x /b"}, &out), 0);
    TaskRecord t = Task("Nightly");
    EXPECT_EQ(t.startTime, 4 * 60 + 15);
    EXPECT_TRUE(t.runMissed);
    EXPECT_EQ(t.parameters, "/x /b");
    EXPECT_EQ(Wall(*t.nextRunTime), "2026-12-18 04:15:00");
    ASSERT_EQ(Cmd({"change", "Nightly", "--no-schedule"}, &out), 0);
    t = Task("Nightly");
    EXPECT_EQ(t.status, kTaskNotScheduled);
    EXPECT_FALSE(t.nextRunTime);
    EXPECT_EQ(Cmd({"change", "Nobody", "--enable"}, &out, &err), 1);
    EXPECT_NE(err.find("there is no task \"Nobody\""), std::string::npos) << err;

    // Run now: the program's exit code; the task keeps its settings.
    Job("seven", "exit 7\n");
    ASSERT_EQ(Cmd({"change", "Nightly", "--program", "C:\\Jobs\\seven.exe", "--at", "03:00"}, &out), 0);
    EXPECT_EQ(Cmd({"run", "Nightly"}), 7);
    t = Task("Nightly");
    EXPECT_EQ(t.exitCode, 7);
    EXPECT_EQ(t.status, kTaskReady);
    EXPECT_EQ(Wall(*t.mostRecentRunTime), "2026-12-17 14:00:00");
    EXPECT_EQ(Cmd({"run", "Nobody"}, &out, &err), 1);

    ASSERT_EQ(Cmd({"list", "Nightly"}, &out), 0);
    EXPECT_NE(out.find("  status:     ready (0x41300)\n  program:    C:\\Jobs\\seven.exe /x /b\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("  schedule:   daily at 03:00, a missed run is made up\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  last run:   2026-12-17 14:00:00, exit code 7\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("problem:"), std::string::npos) << out;

    ASSERT_EQ(Cmd({"delete", "Nightly"}, &out), 0);
    EXPECT_FALSE(TaskStore().Read("Nightly"));
    EXPECT_EQ(Cmd({"delete", "Nightly"}, &out, &err), 1);
}

}  // namespace

namespace {

// Task files with a problem, and the problem each shows.
struct BadFile {
    const char* what;
    std::string text;
    std::string problem;
};

std::vector<BadFile> BadFiles()
{
    std::string big = "[Task]\r\nApplicationName=C:\\Jobs\\nightly.exe\r\nParameters=/x\r\n"
                      "WorkingDirectory=C:\\Jobs\r\nStartTime=03:00\r\n";
    while (big.size() <= kMaxTaskFileBytes)
        big += "; a comment line, many times over, as a runaway writer leaves it\r\n";
    return {
        {"cut", "[Task]\r\nApplicationName=C:\\Jobs\\nightly.exe\r\nParameters=/x\r\nWorkingDirectory=C:\\Jobs\r\nSt",
         "the file is cut: its last line has no line end"},
        {"larger than any", big, "the file is larger than any task file (over 64 KB): it is not read"},
        {"a value that is no value",
         "[Task]\r\nApplicationName=C:\\Jobs\\nightly.exe\r\nParameters=/x\r\nStartTime=03:00\r\nStatus=ready\r\n",
         "Status \"ready\" is not a number"},
        {"a run limit that is no time",
         "[Task]\r\nApplicationName=C:\\Jobs\\nightly.exe\r\nStartTime=03:00\r\nMaxRunTime=forever\r\n",
         "MaxRunTime \"forever\" is not a time from 00:00:01 to 23:59:59"},
    };
}

}  // namespace

// A command that would write a task file with a problem says the problem,
// ends with 1 and leaves the file as it is: what the record did not read
// would be lost.
TEST_F(TaskServiceTest, CommandsLeaveATaskFileWithAProblemAsItIs)
{
    Job("nightly", "echo ran >> ran.txt\n");
    const std::vector<std::vector<std::string>> commands = {
        {"change", "Bad", "--at", "04:00"},
        {"change", "Bad", "--disable"},
        {"change", "Bad", "--program", "C:\\Jobs\\nightly.exe"},
        {"run", "Bad"},
    };
    for (const BadFile& bad : BadFiles()) {
        const fs::path file = Tasks() / "Bad.job";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bad.text;
        for (const auto& command : commands) {
            std::string trace = bad.what;
            for (const std::string& word : command)
                trace += " " + word;
            SCOPED_TRACE(trace);
            std::string out, err;
            EXPECT_EQ(Cmd(command, &out, &err), 1) << out;
            EXPECT_NE(err.find(bad.problem), std::string::npos) << err;
            EXPECT_NE(err.find("is left as it is"), std::string::npos) << err;
            EXPECT_TRUE(TempRead(file) == bad.text) << "the file is left byte for byte";
            EXPECT_EQ(Runs(), 0);
        }
        // Created again over it: the advice is what works.
        std::string out, err;
        EXPECT_EQ(Cmd({"create", "Bad", "--program", "C:\\Jobs\\nightly.exe"}, &out, &err), 1) << bad.what;
        EXPECT_NE(err.find(bad.problem), std::string::npos) << err;
        EXPECT_NE(err.find("delete it with `pallix_task delete \"Bad\"`, then create it again"), std::string::npos)
            << err;
        EXPECT_EQ(err.find("pallix_task change"), std::string::npos) << err;
        EXPECT_TRUE(TempRead(file) == bad.text) << bad.what;
        EXPECT_FALSE(TaskStore().Run("Bad", "/bin/true")) << bad.what;
        EXPECT_NE(TaskStore().Read("Bad")->problems.size(), 0u);
        EXPECT_TRUE(TempRead(file) == bad.text) << bad.what;
    }
    // The remedy: delete it and create it again.
    std::string out;
    ASSERT_EQ(Cmd({"delete", "Bad"}, &out), 0);
    ASSERT_EQ(Cmd({"create", "Bad", "--program", "C:\\Jobs\\nightly.exe"}), 0);
    EXPECT_EQ(Cmd({"change", "Bad", "--at", "04:00"}, &out), 0);
    EXPECT_EQ(Task("Bad").startTime, 4 * 60);
}

// A task file that became UTF-16 (a folder whose letters the code page does
// not hold) hands its parameters over with every letter.
TEST_F(TaskServiceTest, ParametersOfAUtf16TaskFileKeepEveryLetter)
{
    Job("nightly");
    const std::u16string params = u"/x K\u00fcche \u53a8\u623f";
    const std::string utf8 = "/x K\xc3\xbc" "che \xe5\x8e\xa8\xe6\x88\xbf";
    IniFile ini(Tasks() / "Wide.job");
    ini.SetCreateAsUtf16(true);
    for (const auto& [key, value] : {std::pair<std::u16string, std::u16string>{u"ApplicationName", u"C:\\Jobs\\nightly.exe"},
                                     {u"Parameters", params},
                                     {u"WorkingDirectory", u"C:\\Jobs"},
                                     {u"StartTime", u"03:00"}})
        ASSERT_TRUE(ini.WriteStringW(u"Task", key, value));
    EXPECT_EQ(Task("Wide").parameters, utf8);
    ASSERT_EQ(Cmd({"run", "Wide"}), 0);
    EXPECT_EQ(TempRead(Jobs() / "runs.txt"), "run " + utf8 + "\n");
    // Changed, it keeps them.
    ASSERT_EQ(Cmd({"change", "Wide", "--at", "04:00"}), 0);
    EXPECT_EQ(IniFile(Tasks() / "Wide.job").ReadStringW(u"Task", u"Parameters"), params);
    ASSERT_EQ(Cmd({"change", "Wide", "--args", "/x \xe5\x8e\xa8"}), 0);
    EXPECT_EQ(IniFile(Tasks() / "Wide.job").ReadStringW(u"Task", u"Parameters"), u"/x \u53a8");
}

// What a run's program writes reaches the service's log a line at a time:
// the first part as it comes, the last part at its end, and between them
// what was left out; each line counted with what the log adds to it.
TEST(RunOutput, TheFirstAndTheLastPartAreKeptWithWhatWasLeftOutBetween)
{
    const auto run = [](std::size_t limit, std::size_t lineCost, const std::string& text) {
        RunOutput output;
        EXPECT_TRUE(output.Open(limit, lineCost));
        EXPECT_EQ(::write(output.ProgramEnd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
        output.Started();
        std::vector<std::string> events;
        const auto sink = [&](const std::string& line) { events.push_back(line); };
        EXPECT_FALSE(output.Read(sink)) << "its end, the writer gone";
        const std::size_t dropped = output.Finish(sink, [&](std::size_t bytes, std::size_t lines) {
            events.push_back("<" + std::to_string(bytes) + " bytes, " + std::to_string(lines) + " lines>");
        });
        EXPECT_EQ(output.Fd(), -1);
        events.push_back("dropped " + std::to_string(dropped));
        return events;
    };
    // 40 bytes, 4 of them added to each line: the first 20 as they come
    // ("one" 7, "?[1m" 8), the last 20 at the end (l5 6, l6 6, "last" 8);
    // l3 and l4 (3 bytes each with their line ends) are left out.
    EXPECT_EQ(run(40, 4, "one\r\n\x1b[1m\nl3\nl4\nl5\nl6\nlast"),
              (std::vector<std::string>{"one", "?[1m", "<6 bytes, 2 lines>", "l5", "l6", "last", "dropped 6"}));
    // Empty lines cost what the log adds to them.
    const auto blank = run(100, 10, std::string(1000, '\n'));
    EXPECT_EQ(blank.size(), 5u + 1u + 5u + 1u) << "five lines, the gap, five lines";
    EXPECT_EQ(blank[5], "<990 bytes, 990 lines>");
    // Within the limit, all of it; a long line in pieces.
    EXPECT_EQ(run(1 << 20, 0, "a\n" + std::string(RunOutput::kMaxLine + 10, 'x')),
              (std::vector<std::string>{"a", std::string(RunOutput::kMaxLine, 'x'), std::string(10, 'x'),
                                        "dropped 0"}));
}

// A task whose program fails: what it says on its standard error reaches
// the service's log (the journal under systemd) before its end, and a
// program that writes without end neither floods the log nor stalls.
TEST_F(TaskServiceTest, TheServiceLogsWhatATasksProgramWrites)
{
    Job("failing", "echo starting\necho 'FATAL: cannot open /dev/ttyS9' >&2\nexit 3\n");
    Job("chatty", "i=0\nwhile [ $i -lt 20000 ]; do echo \"line $i of many\"; i=$((i+1)); done\nexit 4\n");
    ASSERT_EQ(Cmd({"create", "Failing", "--program", "C:\\Jobs\\failing.exe", "--at", "03:00"}), 0);
    ASSERT_EQ(Cmd({"create", "Chatty", "--program", "C:\\Jobs\\chatty.exe", "--at", "03:00"}), 0);
    options_.outputLimit = 1000;
    TaskService service{TaskStore(), options_};
    At(2026, 12, 18, 3, 0);
    service.Tick();
    ASSERT_TRUE(service.WaitForRuns(minutes(1))) << "the chatty program's pipe is kept drained";
    EXPECT_EQ(Task("Failing").exitCode, 3);
    EXPECT_EQ(Task("Chatty").exitCode, 4);
    for (const char* line : {"task \"Failing\" output: starting\n",
                             "task \"Failing\" output: FATAL: cannot open /dev/ttyS9\n",
                             "task \"Failing\": ended with exit code 3\n",
                             "task \"Chatty\" output: line 0 of many\n", "of its output are left out here",
                             "task \"Chatty\" output: line 19999 of many\n"})
        EXPECT_NE(log_.find(line), std::string::npos) << line << "\n" << log_;
    EXPECT_LT(log_.find("output: FATAL"), log_.find("\"Failing\": ended")) << "said before its end";
    EXPECT_EQ(log_.find("line 10000 of"), std::string::npos);
    EXPECT_LT(log_.size(), 4000u) << log_;
}

// `pallix_task run` shows what the task's program writes to the one who
// runs it; a run the monitor asks for (Test) keeps quiet.
TEST_F(TaskServiceTest, RunShowsWhatItsProgramWrites)
{
    Job("failing", "echo 'FATAL: cannot open /dev/ttyS9' >&2\nexit 3\n");
    ASSERT_EQ(Cmd({"create", "Failing", "--program", "C:\\Jobs\\failing.exe", "--at", "03:00"}), 0);
    const fs::path runner = fs::path(PALLIX_BIN_DIR) / "pallix_task";
    const fs::path console = root_ / "console.txt";
    const int fd = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    StartOptions o;
    o.program = runner;
    o.args = {"run", "Failing"};
    o.stdoutFd = o.stderrFd = fd;
    Process p;
    ASSERT_TRUE(p.Start(o));
    ::close(fd);
    ASSERT_TRUE(p.Wait(minutes(1)));
    EXPECT_EQ(p.ExitCode(), 3);
    EXPECT_EQ(TempRead(console), "FATAL: cannot open /dev/ttyS9\n");

    // The monitor's request: nothing reaches this program's console.
    ::fflush(nullptr);
    const int saved[2] = {::dup(1), ::dup(2)};
    const int quiet = ::open(console.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    Process started;
    const bool asked = TaskStore().Run("Failing", runner, &started);
    const bool ended = asked && started.Wait(minutes(1));
    ::dup2(saved[0], 1);
    ::dup2(saved[1], 2);
    for (int f : {saved[0], saved[1], quiet})
        ::close(f);
    ASSERT_TRUE(asked && ended);
    EXPECT_EQ(TempRead(console), "");
    EXPECT_EQ(Task("Failing").exitCode, 3);
    EXPECT_EQ(Runs(), 2);
}

// A run goes on when the service ends (a restart at night): what its
// program writes then goes nowhere, and the program still ends its work.
TEST_F(TaskServiceTest, ARunGoesOnWritingWhenTheServiceEnds)
{
    const fs::path go = root_ / "go";
    const fs::path done = root_ / "done.txt";
    Job("nightly", "while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done\necho after\necho more >&2\n"
                   "echo done > '" + done.string() + "'\n");
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    {
        TaskService service{TaskStore(), options_};
        At(2026, 12, 18, 3, 0);
        service.Tick();
        ASSERT_EQ(service.RunsInProgress(), 1u);
    }
    std::ofstream(go) << "go\n";
    for (int i = 0; i < 3000 && !fs::exists(done); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(TempRead(done), "done\n");
}

// Where no journal keeps the service's report (a cron line), --log keeps it
// with its tasks' output in a file that never grows past its limit.
TEST_F(TaskServiceTest, ServiceLogFileKeepsTheReportWithinItsLimit)
{
    Job("failing", "echo 'FATAL: cannot open /dev/ttyS9' >&2\nexit 3\n");
    ASSERT_EQ(Cmd({"create", "Failing", "--program", "C:\\Jobs\\failing.exe", "--at", "03:00"}), 0);
    const fs::path folder = root_ / "K\xc3\xbc" "che";
    fs::create_directories(folder);
    const fs::path log = folder / "pallix-task.log";
    const std::string earlier(kMaxServiceLogBytes - 10, 'x');
    std::ofstream(log, std::ios::binary) << earlier;
    std::string out, err;
    ASSERT_EQ(Cmd({"service", "--once", "--clock", "2026-12-18 03:00:00", "--log", log.string()}, &out, &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(Task("Failing").exitCode, 3);
    EXPECT_TRUE(TempRead(folder / "pallix-task.log.old") == earlier) << "a full log makes way";
    const std::string text = TempRead(log);
    EXPECT_NE(text.find(" task \"Failing\" output: FATAL: cannot open /dev/ttyS9\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" task \"Failing\": ended with exit code 3\n"), std::string::npos) << text;
    EXPECT_LE(text.size(), kMaxServiceLogBytes);

    // A log that cannot be written: the lines go to standard error, with why.
    ASSERT_EQ(Cmd({"service", "--once", "--clock", "2026-12-19 03:00:00", "--log", (root_ / "none" / "x.log").string()},
                  &out, &err),
              0);
    EXPECT_NE(err.find("cannot open " + (root_ / "none" / "x.log").string()), std::string::npos) << err;
    EXPECT_NE(err.find(" task \"Failing\" output: FATAL: cannot open /dev/ttyS9\n"), std::string::npos) << err;
}

namespace {

// A run's output as the installed service's log file keeps it.
std::string ServiceLog(const fs::path& log)
{
    std::string text;
    ReadFileBytes(log, text);
    return text;
}

}  // namespace

// The reason a program gives at the end of much output reaches the log, and
// what a run adds to the log stays within its share whatever it writes: a
// run of empty lines does not turn the log over and lose its history.
TEST_F(TaskServiceTest, TheLogKeepsARunsLastWordsWithinItsShare)
{
    Job("loud", "i=0\nwhile [ $i -lt 1000 ]; do echo \"progress line $i of a long night of work\"; i=$((i+1)); done\n"
                "echo 'FATAL: cannot open /dev/ttyS9' >&2\nexit 5\n");
    Job("blank", "yes '' | head -n 100000\n");
    ASSERT_EQ(Cmd({"create", "Loud", "--program", "C:\\Jobs\\loud.exe", "--at", "03:00"}), 0);
    ASSERT_EQ(Cmd({"create", "Blank", "--program", "C:\\Jobs\\blank.exe", "--at", "03:00"}), 0);
    const fs::path log = root_ / "pallix-task.log";
    std::string out, err;
    ASSERT_EQ(Cmd({"service", "--once", "--clock", "2026-12-18 03:00:00", "--log", log.string()}, &out, &err), 0)
        << err;
    EXPECT_EQ(Task("Loud").exitCode, 5);
    const std::string text = ServiceLog(log);
    for (const std::string& line :
         {std::string(" task \"Loud\" output: progress line 0 of a long night of work\n"),
          std::string(" task \"Loud\": "), std::string(" of its output are left out here; its last lines follow"),
          std::string(" task \"Loud\" output: progress line 999 of a long night of work\n"),
          std::string(" task \"Loud\" output: FATAL: cannot open /dev/ttyS9\n"),
          std::string(" task \"Loud\": ended with exit code 5\n"),
          std::string(" task \"Blank\": ended with exit code 0\n")})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_LT(text.find("FATAL"), text.find("\"Loud\": ended")) << "its last words before its end";
    EXPECT_FALSE(fs::exists(root_ / "pallix-task.log.old")) << "the log was not turned over";
    // Two runs: each within its 32 KB and a few lines of the service's own.
    EXPECT_LT(text.size(), 2 * (32 * 1024 + 2048)) << "the log holds " << text.size() << " bytes";
}

// A run that goes on past its task's limit is ended with a line on the log
// (its program and all it started; what will not end is killed), and the
// next night runs as any other.
TEST_F(TaskServiceTest, ARunPastItsLimitIsEnded)
{
    // Hangs until it is asked to end; will not end when asked.
    Job("hung", "sleep 100000\n");
    Job("stubborn", "trap '' TERM\nwhile :; do sleep 0.05; done\n");
    ASSERT_EQ(Cmd({"create", "Hung", "--program", "C:\\Jobs\\hung.exe", "--at", "03:00", "--max-run-time", "0:00:01"}),
              0);
    ASSERT_EQ(Cmd({"create", "Stubborn", "--program", "C:\\Jobs\\stubborn.exe", "--at", "03:00", "--max-run-time",
                   "0:00:01"}),
              0);
    std::string out;
    ASSERT_EQ(Cmd({"list", "Hung"}, &out), 0);
    EXPECT_NE(out.find("  run limit:  00:00:01\n"), std::string::npos) << out;
    options_.endGrace = seconds(1);
    TaskService service{TaskStore(), options_};
    for (int day : {18, 19}) {
        At(2026, 12, day, 3, 0);
        service.Tick();
        // Its process, for whoever would end it by hand.
        ASSERT_EQ(Cmd({"list", "Hung"}, &out), 0);
        EXPECT_NE(out.find(", still running (process "), std::string::npos) << out;
        ASSERT_TRUE(service.WaitForRuns(minutes(2))) << log_;
        EXPECT_EQ(Task("Hung").exitCode, 128 + SIGTERM);
        EXPECT_EQ(Task("Stubborn").exitCode, 128 + SIGKILL);
        EXPECT_EQ(Task("Hung").status, kTaskReady);
    }
    EXPECT_EQ(Runs(), 4) << "each night ran, none passed over";
    EXPECT_EQ(log_.find("passed over"), std::string::npos) << log_;
    for (const char* line :
         {"task \"Hung\": still running after its limit of 00:00:01 (MaxRunTime); its program and all it started are "
          "asked to end\n",
          "task \"Hung\": ended with exit code 143\n",
          "task \"Stubborn\": its program did not end within 1 s of being asked; killed\n",
          "task \"Stubborn\": ended with exit code 137\n"})
        EXPECT_NE(log_.find(line), std::string::npos) << line << "\n" << log_;

    // Run by hand, it is bounded the same way, and says so.
    std::string err;
    EXPECT_EQ(Cmd({"run", "Hung"}, nullptr, &err), 128 + SIGTERM);
    EXPECT_NE(err.find("task \"Hung\" still runs after its limit of 00:00:01 (MaxRunTime)"), std::string::npos) << err;
    EXPECT_EQ(Task("Hung").exitCode, 128 + SIGTERM);
    // A task that says nothing has the default limit.
    ASSERT_EQ(Cmd({"create", "Nightly", "--program", "C:\\Jobs\\hung.exe", "--at", "03:00"}), 0);
    ASSERT_EQ(Cmd({"list", "Nightly"}, &out), 0);
    EXPECT_NE(out.find("  run limit:  02:00:00 (the default)\n"), std::string::npos) << out;
    const struct {
        const char* given;
        bool good;
    } limits[] = {{"0:00:00", false}, {"24:00", false}, {"1:60", false}, {"forever", false}, {"90", false},
                  {"23:59:59", true}, {"1:30", true}};
    for (const auto& l : limits) {
        std::string e;
        EXPECT_EQ(Cmd({"change", "Nightly", "--max-run-time", l.given}, &out, &e), l.good ? 0 : 2) << l.given << e;
    }
    EXPECT_EQ(Task("Nightly").maxRunTime, std::chrono::seconds(90 * 60));
}

// A task's program runs in a session of its own: one that signals its
// process group ("kill 0", as a script's clean-up does) ends itself and
// what it started, never the service, and the night's next task runs.
TEST_F(TaskServiceTest, ATaskSignallingItsGroupLeavesTheServiceRunning)
{
    Job("cleanup", "kill -TERM 0\nsleep 100000\n");
    Job("next");
    ASSERT_EQ(Cmd({"create", "A cleanup", "--program", "C:\\Jobs\\cleanup.exe", "--at", "03:00"}), 0);
    ASSERT_EQ(Cmd({"create", "B next", "--program", "C:\\Jobs\\next.exe", "--at", "03:01"}), 0);
    const fs::path log = root_ / "pallix-task.log";
    StartOptions o;
    o.program = fs::path(PALLIX_BIN_DIR) / "pallix_task";
    // The service's clock two seconds before the second task's time.
    o.args = {"service", "--clock", "2026-12-18 03:00:58", "--log", log.string()};
    o.newSession = true;  // whatever reaches its group, never this test
    Process service;
    ASSERT_TRUE(service.Start(o));
    for (int i = 0; i < 6000 && Runs() < 2 && service.Running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool lives = service.Running();
    EXPECT_TRUE(lives) << "the service ended:\n" << ServiceLog(log);
    EXPECT_EQ(Runs(), 2) << ServiceLog(log);
    for (int i = 0; i < 6000 && lives && Task("B next").status == kTaskRunning; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Task("A cleanup").exitCode, 128 + SIGTERM) << ServiceLog(log);
    EXPECT_EQ(Task("B next").exitCode, 0) << ServiceLog(log);
    EXPECT_NE(ServiceLog(log).find("task \"A cleanup\": ended with exit code 143\n"), std::string::npos)
        << ServiceLog(log);
    service.RequestClose();
    EXPECT_TRUE(service.Wait(minutes(1)));
}

// Parameters reach the program as a Windows command line gives them.
TEST(TaskParameters, SplitAsAWindowsCommandLine)
{
    const struct {
        const char* text;
        std::vector<std::string> args;
    } cases[] = {
        {"/x", {"/x"}},
        {"  /x \t /d3 ", {"/x", "/d3"}},
        {"\"\xD0\x9F\xD1\x91\xD1\x82\xD1\x80 K\xC3\xBC" "che\" \xE5\x8E\xA8\xE6\x88\xBF /x",
         {"\xD0\x9F\xD1\x91\xD1\x82\xD1\x80 K\xC3\xBC" "che", "\xE5\x8E\xA8\xE6\x88\xBF", "/x"}},
        {"\"\"", {""}},
        {"\"a b\"c d", {"a bc", "d"}},
        {"\\\"quoted\\\"", {"\"quoted\""}},
        {"C:\\dir\\ x", {"C:\\dir\\", "x"}},
        {"\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"open", {"open"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitParameters(c.text), c.args) << c.text;
}

TEST_F(TaskServiceTest, QuotedParametersReachTheProgramAsOneArgument)
{
    const fs::path p = Jobs() / "args";
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.txt\n";
    ::chmod(p.c_str(), 0755);
    const std::string given = "\"\xD0\x9F\xD1\x91\xD1\x82\xD1\x80 K\xC3\xBC" "che\" \xE5\x8E\xA8\xE6\x88\xBF /x";
    ASSERT_EQ(Cmd({"create", "Args", "--program", "C:\\Jobs\\args.exe", "--args", given, "--at", "03:00"}), 0);
    EXPECT_EQ(Task("Args").parameters, given) << "kept as given";
    const std::string expected = "[\xD0\x9F\xD1\x91\xD1\x82\xD1\x80 K\xC3\xBC"
                                 "che]\n[\xE5\x8E\xA8\xE6\x88\xBF]\n[/x]\n";
    ASSERT_EQ(Cmd({"run", "Args"}), 0);
    EXPECT_EQ(TempRead(Jobs() / "args.txt"), expected);
    fs::remove(Jobs() / "args.txt");
    TaskService service{TaskStore(), options_};
    At(2026, 12, 18, 3, 0);
    service.Tick();
    ASSERT_TRUE(service.WaitForRuns(minutes(1)));
    EXPECT_EQ(TempRead(Jobs() / "args.txt"), expected) << "the service's run alike";
}

// A value with a line break would become keys of its own in the task file:
// refused with the reason, nothing written.
TEST_F(TaskServiceTest, AValueWithALineBreakIsRefusedNotSplitIntoKeys)
{
    Job("nightly");
    const std::vector<std::vector<std::string>> commands = {
        {"create", "Inj", "--program", "C:\\Jobs\\nightly.exe", "--args", "a\r\nApplicationName=/bin/false"},
        {"create", "Inj", "--program", "C:\\Jobs\\nightly.exe", "--args", "a\nFlags=4"},
        {"create", "Inj", "--program", "C:\\Jobs\\nightly.exe\rX=1"},
        {"create", "Inj", "--program", "C:\\Jobs\\nightly.exe", "--folder", "C:\\Jobs\nApplicationName=/bin/false"},
    };
    for (const auto& command : commands) {
        std::string out, err;
        EXPECT_EQ(Cmd(command, &out, &err), 2) << command.back();
        EXPECT_NE(err.find("holds a line break, which a task file cannot hold in one value"), std::string::npos) << err;
        EXPECT_FALSE(TaskStore().Read("Inj")) << command.back();
    }
    ASSERT_EQ(Cmd({"create", "Inj", "--program", "C:\\Jobs\\nightly.exe", "--args", "/x"}), 0);
    const std::string before = TempRead(Tasks() / "Inj.job");
    std::string err;
    EXPECT_EQ(Cmd({"change", "Inj", "--args", "a\r\nApplicationName=/bin/false"}, nullptr, &err), 2);
    EXPECT_NE(err.find("--args holds a line break"), std::string::npos) << err;
    TaskRecord t = Task("Inj");
    t.parameters = "a\r\nApplicationName=/bin/false";
    EXPECT_FALSE(TaskStore().Write(t));
    EXPECT_EQ(TempRead(Tasks() / "Inj.job"), before);
    EXPECT_EQ(Task("Inj").applicationName, "C:\\Jobs\\nightly.exe");
}

namespace {

// The night's task, by the name an installation gives it: longer than a
// string keeps within itself.
const std::string kNight = "Nightly End of Day";

// A process that still runs (not one that has ended, waiting to be reaped).
bool Lives(pid_t pid) { return pid > 0 && InstanceToken::Of(pid).has_value(); }

// The process id a job wrote into `file`, once it is there.
pid_t PidIn(const fs::path& file)
{
    for (int i = 0; i < 6000; ++i) {
        std::ifstream in(file);
        pid_t pid = 0;
        if (in >> pid && pid > 0)
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// What a test leaves running when it fails (the runs' sessions): killed.
struct KillAtEnd {
    std::vector<pid_t> pids;
    ~KillAtEnd()
    {
        for (pid_t pid : pids) {
            const pid_t session = pid > 0 ? ::getsid(pid) : -1;
            if (Lives(pid))
                ::kill(pid, SIGKILL);
            if (session > 1 && session != ::getsid(0))
                for (const InstanceToken& member : SessionMembers(session))
                    member.SendSignal(SIGKILL);
        }
    }
};

// A job whose program ends when asked to, having started a process that
// will not end when asked: in its group, or in a group of its own (still
// in the run's session). Each notes its process id in the job's folder.
std::string HangingJob(bool ownGroup)
{
    // Ignoring SIGTERM from its start, whenever the request comes.
    const std::string child =
        ownGroup ? "env --ignore-signal=TERM bash -c 'set -m; (echo $BASHPID > child.pid; while :; do sleep 0.05; done) &'\n"
                 : "env --ignore-signal=TERM sh -c 'echo $$ > child.pid; while :; do sleep 0.05; done' &\n";
    return child + "echo $$ > leader.pid\nsleep 100000 &\nwait $!\n";
}

}  // namespace

// A run asked for by another user learns its end whatever its task is
// named (a name longer than fifteen bytes too).
TEST_F(TaskServiceTest, AnAskerLearnsTheEndOfTheRunWhateverItsTaskIsNamed)
{
    Job("nightly", "exit 6\n");
    TaskService service{TaskStore(), options_};
    int asker = 4300;
    for (const std::string& name : {std::string("Nightly"), kNight, std::string("K\xc3\xbc" "che 2, the night's run")}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Cmd({"create", name, "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
        const std::string id = ".run-" + std::to_string(++asker) + "-1";
        std::ofstream(Tasks() / (id + ".request"), std::ios::binary) << name << "\n";
        service.Tick();
        ASSERT_TRUE(service.WaitForRuns(minutes(1)));
        service.Tick();
        EXPECT_EQ(TempRead(Tasks() / (id + ".answer")), "State=ended\nExitCode=6\n") << log_;
        EXPECT_EQ(Task(name).exitCode, 6);
        EXPECT_EQ(Task(name).status, kTaskReady);
    }
}

// At its limit a run is over with all it started: what its program started
// is killed at the end of the grace also when the program itself ended
// when asked, whether it stayed in the program's group or made its own.
TEST_F(TaskServiceTest, ARunPastItsLimitEndsWithAllItStarted)
{
    options_.endGrace = seconds(1);
    for (const bool ownGroup : {false, true}) {
        SCOPED_TRACE(ownGroup ? "a group of its own" : "in its group");
        for (const char* left : {"leader.pid", "child.pid"})
            fs::remove(Jobs() / left);
        Job("hang", HangingJob(ownGroup));
        fs::remove(Tasks() / (kNight + ".job"));
        At(2026, 12, 17, 14, 0);
        ASSERT_EQ(Cmd({"create", kNight, "--program", "C:\\Jobs\\hang.exe", "--at", "03:00", "--max-run-time",
                       "0:00:01"}),
                  0);
        log_.clear();
        {
            TaskService service{TaskStore(), options_};
            At(2026, 12, 18, 3, 0);
            service.Tick();
            KillAtEnd strays{{PidIn(Jobs() / "leader.pid"), PidIn(Jobs() / "child.pid")}};
            ASSERT_GT(strays.pids[1], 0);
            ASSERT_TRUE(service.WaitForRuns(minutes(2))) << log_;
            EXPECT_FALSE(Lives(strays.pids[1])) << "what the program started outlived its run\n" << log_;
            EXPECT_EQ(Task(kNight).exitCode, 128 + SIGTERM);
            EXPECT_EQ(Task(kNight).status, kTaskReady);
            for (const std::string& line :
                 {"task \"" + kNight + "\": still running after its limit of 00:00:01",
                  "task \"" + kNight + "\": what its program started did not end within 1 s of being asked; killed\n",
                  "task \"" + kNight + "\": ended with exit code 143\n"})
                EXPECT_NE(log_.find(line), std::string::npos) << line << "\n" << log_;
        }
    }
}

// A run outlives the service that started it (killed, restarted, updated:
// the unit leaves the run going). The next service takes it over from its
// task file, ends it at its limit with all it started and records its end;
// the nights after run as any other.
TEST_F(TaskServiceTest, ARunWhoseServiceEndedIsEndedAtItsLimitByTheNext)
{
    Job("hang", HangingJob(false));
    ASSERT_EQ(Cmd({"create", kNight, "--program", "C:\\Jobs\\hang.exe", "--at", "03:00"}), 0);
    const fs::path log = root_ / "pallix-task.log";
    StartOptions o;
    o.program = fs::path(PALLIX_BIN_DIR) / "pallix_task";
    o.args = {"service", "--clock", "2026-12-18 03:00:00", "--log", log.string()};
    o.newSession = true;
    Process first;
    ASSERT_TRUE(first.Start(o));
    KillAtEnd strays{{PidIn(Jobs() / "leader.pid"), PidIn(Jobs() / "child.pid")}};
    ASSERT_GT(strays.pids[1], 0) << ServiceLog(log);
    for (int i = 0; i < 6000 && Task(kNight).runProcess.empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(Task(kNight).runProcess.empty()) << ServiceLog(log);
    first.Terminate();
    ASSERT_TRUE(first.Wait(minutes(1)));
    ASSERT_TRUE(Lives(strays.pids[0]));

    // Its limit is shorter now than the run has gone on.
    At(2026, 12, 18, 3, 0, 1);
    std::string out;
    ASSERT_EQ(Cmd({"change", kNight, "--max-run-time", "0:00:01"}, &out), 0) << out;
    ASSERT_EQ(Cmd({"list", kNight}, &out), 0);
    EXPECT_NE(out.find("still running (process " + std::to_string(strays.pids[0]) + ")"), std::string::npos) << out;

    options_.endGrace = seconds(1);
    TaskService next{TaskStore(), options_};
    At(2026, 12, 18, 3, 5);
    next.Tick();
    EXPECT_NE(log_.find("task \"" + kNight + "\": the scheduler that made its run of 2026-12-18 03:00:00 has ended "
                        "while the run goes on (process " + std::to_string(strays.pids[0]) + "); this service takes it over"),
              std::string::npos)
        << log_;
    ASSERT_TRUE(next.WaitForRuns(minutes(2))) << log_;
    EXPECT_FALSE(Lives(strays.pids[0])) << log_;
    EXPECT_FALSE(Lives(strays.pids[1])) << "what the program started outlived its run\n" << log_;
    TaskRecord t = Task(kNight);
    EXPECT_EQ(t.status, kTaskReady);
    // Its exit code is known only to its parent, which is gone.
    EXPECT_EQ(t.exitCode, kTaskRunLost);
    EXPECT_NE(log_.find("its exit code cannot be known, as another scheduler started it: recorded as -1"),
              std::string::npos)
        << log_;
    EXPECT_NE(log_.find("task \"" + kNight + "\": what its program started did not end within 1 s of being asked; killed"),
              std::string::npos)
        << log_;

    // The next night is not passed over.
    Job("hang", "exit 0\n");
    At(2026, 12, 19, 3, 0);
    next.Tick();
    ASSERT_TRUE(next.WaitForRuns(minutes(2))) << log_;
    EXPECT_EQ(Task(kNight).exitCode, 0);
    EXPECT_EQ(log_.find("passed over"), std::string::npos) << log_;
}

// The process a task file names is taken over only while it is that run's
// (its process id and its start time); a process that took its id since
// is never signalled.
TEST_F(TaskServiceTest, ARunIsTakenOverOnlyFromItsOwnProcess)
{
    Job("nightly");
    ASSERT_EQ(Cmd({"create", kNight, "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00", "--max-run-time",
                   "0:00:01"}),
              0);
    // A process of its own that is not the run: the same id, another start.
    StartOptions o;
    o.program = "/bin/sleep";
    o.args = {"100000"};
    o.newSession = true;
    Process stranger;
    ASSERT_TRUE(stranger.Start(o));
    const auto token = InstanceToken::Of(stranger.Pid());
    ASSERT_TRUE(token);
    ASSERT_TRUE(TaskStore().Update(kNight, [&](TaskRecord& t) {
        t.status = kTaskRunning;
        t.mostRecentRunTime = FromLocal(2026, 12, 17, 3, 0);
        t.runSupervisor = "1:1";  // ended long ago
        t.runProcess = InstanceToken{token->pid, token->startTime + 1}.ToString();
        return true;
    }));
    options_.endGrace = seconds(1);
    TaskService service{TaskStore(), options_};
    service.Tick();
    ASSERT_TRUE(service.WaitForRuns(minutes(1)));
    EXPECT_EQ(log_.find("takes it over"), std::string::npos) << log_;
    EXPECT_FALSE(stranger.Wait(std::chrono::milliseconds(1500))) << "a stranger was signalled";
    EXPECT_NE(Task(kNight).status, kTaskRunning);
    stranger.Terminate();
    EXPECT_TRUE(stranger.Wait(minutes(1)));
}

// `pallix_task run` whose terminal or ssh session goes away (SIGHUP) ends
// as at Ctrl-C: its program is asked to end and the run's end recorded.
TEST_F(TaskServiceTest, RunPassesAHangUpOnAndRecordsTheEnd)
{
    const fs::path started = Jobs() / "started";
    Job("long", "echo $$ > started\nsleep 100000 & wait\n");
    ASSERT_EQ(Cmd({"create", kNight, "--program", "C:\\Jobs\\long.exe", "--at", "03:00"}), 0);
    StartOptions o;
    o.program = fs::path(PALLIX_BIN_DIR) / "pallix_task";
    o.args = {"run", kNight};
    o.newSession = true;
    o.quietConsole = true;
    Process run;
    ASSERT_TRUE(run.Start(o));
    KillAtEnd strays{{PidIn(started)}};
    ASSERT_GT(strays.pids[0], 0);
    ASSERT_EQ(::kill(run.Pid(), SIGHUP), 0);
    ASSERT_TRUE(run.Wait(minutes(2)));
    EXPECT_EQ(run.ExitCode(), 128 + SIGTERM);
    EXPECT_FALSE(Lives(strays.pids[0]));
    const TaskRecord t = Task(kNight);
    EXPECT_EQ(t.status, kTaskReady);
    EXPECT_EQ(t.exitCode, 128 + SIGTERM);
    EXPECT_FALSE(t.runLost);

    // What the program started and will not end when asked is killed the
    // grace after, as at the run's limit.
    Job("hang", HangingJob(false));
    ASSERT_EQ(Cmd({"change", kNight, "--program", "C:\\Jobs\\hang.exe", "--max-run-time", "0:05:00"}), 0);
    TaskStore store;
    store.SetRunEndGrace(seconds(1));
    CloseOnHangUp();
    std::thread hangUp([&] {
        if (PidIn(Jobs() / "child.pid") > 0)
            ::kill(::getpid(), SIGHUP);
    });
    std::string told;
    const auto result = store.RunNow(kNight, [&](const std::string& what) { told += what + "\n"; });
    hangUp.join();
    ResetCloseRequestForTesting();
    KillAtEnd more{{PidIn(Jobs() / "child.pid")}};
    EXPECT_EQ(result.exitCode, 128 + SIGTERM);
    EXPECT_FALSE(Lives(more.pids[0])) << told;
    EXPECT_NE(told.find("asked to end: the program of task \"" + kNight + "\" and all it started are asked to end"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("what the program of task \"" + kNight + "\" started did not end within 1 s"),
              std::string::npos)
        << told;
    EXPECT_EQ(Task(kNight).exitCode, 128 + SIGTERM);
}

// One user's flood of requests for runs: a share of them is taken, the
// rest refused, the flood told once on the log (and its end), and the
// answers are bounded and go once their askers have ended.
TEST_F(TaskServiceTest, AFloodOfRequestsIsBoundedAndToldOnce)
{
    Job("nightly", "exit 6\n");
    ASSERT_EQ(Cmd({"create", kNight, "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    TaskService service{TaskStore(), options_};
    const auto answers = [&] {
        std::size_t n = 0;
        for (const auto& entry : fs::directory_iterator(Tasks()))
            n += entry.path().extension() == ".answer" ? 1 : 0;
        return n;
    };
    // An asker that still runs: this test.
    const InstanceToken self = InstanceToken::Self();
    const std::string live = ".run-" + std::to_string(self.pid) + "-" + std::to_string(self.startTime);
    std::ofstream(Tasks() / (live + ".request")) << kNight << "\n";
    service.Tick();
    ASSERT_TRUE(service.WaitForRuns(minutes(1)));
    service.Tick();
    EXPECT_EQ(TempRead(Tasks() / (live + ".answer")), "State=ended\nExitCode=6\n");

    // 3000 requests of askers that have ended, for a task that is not there.
    for (int i = 0; i < 3000; ++i)
        std::ofstream(Tasks() / (".run-" + std::to_string(100000 + i) + "-1.request")) << "Weekly\n";
    log_.clear();
    service.Tick();
    service.Tick();
    std::size_t requests = 0;
    for (const auto& entry : fs::directory_iterator(Tasks()))
        requests += entry.path().extension() == ".request" ? 1 : 0;
    EXPECT_EQ(requests, 0u);
    EXPECT_LE(answers(), kAskerAnswers);
    EXPECT_LT(log_.size(), 4096u) << log_;
    const std::string flood = "a flood of requests for runs: user " + std::to_string(::geteuid());
    ASSERT_NE(log_.find(flood), std::string::npos) << log_;
    EXPECT_EQ(log_.find(flood), log_.rfind(flood)) << "told once\n" << log_;
    std::size_t refused = 0;
    for (std::size_t at = 0; (at = log_.find("is not made: there is no such task", at)) != std::string::npos; ++at)
        ++refused;
    EXPECT_EQ(refused, static_cast<std::size_t>(kAskerBurst) - 1) << log_;

    // A minute on: the end of the flood is told once; the answers of
    // askers that have ended are gone, the living asker's is kept.
    clock_.Advance(minutes(2));
    log_.clear();
    service.Tick();
    service.Tick();
    EXPECT_NE(log_.find("the flood of requests for runs of user " + std::to_string(::geteuid()) + " is over: "),
              std::string::npos)
        << log_;
    EXPECT_EQ(answers(), 1u);
    EXPECT_TRUE(fs::exists(Tasks() / (live + ".answer")));

    // The user's next request is taken again.
    std::ofstream(Tasks() / ".run-200000-1.request") << "Weekly\n";
    service.Tick();
    EXPECT_EQ(TempRead(Tasks() / ".run-200000-1.answer"), "State=refused\nWhy=there is no such task\n");
}

// The reasons of a failed command are told as they are.
TEST_F(TaskServiceTest, CommandsTellTheRealReason)
{
    Job("nightly");
    ASSERT_EQ(Cmd({"create", kNight, "--program", "C:\\Jobs\\nightly.exe", "--at", "03:00"}), 0);
    std::string out, err;
    EXPECT_EQ(Cmd({"run", "NoSuchTask"}, &out, &err), 1);
    EXPECT_NE(err.find("there is no task \"NoSuchTask\" in " + Tasks().string()), std::string::npos) << err;

    // The desk's user deletes in the sticky task folder of a shared
    // installation: not another's file, and told why.
    const fs::path program = fs::path(PALLIX_BIN_DIR) / "pallix_task";
    StartOptions o;
    o.program = program;
    o.args = {"delete", kNight, "--tasks", Tasks().string()};
    if (const auto asNobody = testutil::AsUser("nobody", o)) {
        for (const fs::path& folder : {root_, root_ / "Windows"})
            ::chmod(folder.c_str(), 0755);
        ::chmod(Tasks().c_str(), 01777);
        const fs::path said = root_ / "said.txt";
        StartOptions n = *asNobody;
        const int fd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        n.stdoutFd = n.stderrFd = fd;
        Process p;
        ASSERT_TRUE(p.Start(n));
        ::close(fd);
        ASSERT_TRUE(p.Wait(minutes(2)));
        EXPECT_EQ(p.ExitCode(), 1);
        EXPECT_NE(TempRead(said).find("cannot delete " + (Tasks() / (kNight + ".job")).string() +
                                      ": Operation not permitted: the file is root's, and in the task folder only "
                                      "a file's owner may delete it"),
                  std::string::npos)
            << TempRead(said);
        EXPECT_TRUE(fs::exists(Tasks() / (kNight + ".job")));
    }

    // An installation without a task folder has no task, and says so.
    fs::remove_all(Tasks());
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"run", "NoSuchTask"}, {"delete", "NoSuchTask"}, {"list", "NoSuchTask"}}) {
        EXPECT_EQ(Cmd(command, &out, &err), 1) << command[0];
        EXPECT_NE(err.find("there is no task \"NoSuchTask\": there is no task folder " + Tasks().string()),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("cannot lock"), std::string::npos) << err;
    }
    EXPECT_FALSE(fs::exists(Tasks()));
}

// Parameters that begin and end with a quote reach the program as they were
// given, through `run` and the service alike, and `list` shows them so: the
// task file holds them so that reading gives them back whole.
TEST_F(TaskServiceTest, QuotedParametersAtBothEndsReachTheProgramAsGiven)
{
    const fs::path p = Jobs() / "args";
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.txt\n";
    ::chmod(p.c_str(), 0755);
    struct Case {
        std::string given;
        std::string expected;
    };
    const std::vector<Case> cases{
        {R"("C:\out dir" "D:\in dir")", "[C:\\out dir]\n[D:\\in dir]\n"},
        {"\"K\xC3\xBC" "che 2\" \"/x\"", "[K\xC3\xBC" "che 2]\n[/x]\n"},
        {"\"/x\"", "[/x]\n"},
        {"'/x'", "['/x']\n"},
    };
    int day = 18;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        ASSERT_EQ(Cmd({"create", "Quoted", "--program", "C:\\Jobs\\args.exe", "--args", c.given, "--at", "03:00"}), 0);
        EXPECT_EQ(Task("Quoted").parameters, c.given);
        std::string out;
        ASSERT_EQ(Cmd({"list", "Quoted"}, &out), 0);
        EXPECT_NE(out.find(c.given), std::string::npos) << out;
        ASSERT_EQ(Cmd({"run", "Quoted"}), 0);
        EXPECT_EQ(TempRead(Jobs() / "args.txt"), c.expected);
        fs::remove(Jobs() / "args.txt");
        TaskService service{TaskStore(), options_};
        At(2026, 12, day++, 3, 0);
        service.Tick();
        ASSERT_TRUE(service.WaitForRuns(minutes(1)));
        EXPECT_EQ(TempRead(Jobs() / "args.txt"), c.expected) << "the service's run alike";
        fs::remove(Jobs() / "args.txt");
        ASSERT_EQ(Cmd({"delete", "Quoted"}), 0);
    }
}
