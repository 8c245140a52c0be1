/*
 * FindTask and RunTask walk the task names of the store, take the first record that matches and
 * copy it into this object, where the accessors read it. One of them must therefore succeed before
 * the accessors tell anything, and a search without a match leaves the earlier task's values in
 * place. RunTask also keeps the processes it started, so that a task can be shown as running
 * before its file says so. Both drop the ended processes first.
 */
#include "monitor/CTaskSchedulerWrapper.h"

#include <cstdio>
#include <optional>

#include "platform/WinPath.h"

namespace pallix::yrq {

namespace {

// No time gives the zeroed structure, whose year 0 ToTm reads back as none.
SystemTime ToSystemTime(const std::optional<TimePoint>& t)
{
    SystemTime s;
    if (!t)
        return s;
    const LocalTime l = ToLocal(*t);
    s.wYear = static_cast<std::uint16_t>(l.year);
    s.wMonth = static_cast<std::uint16_t>(l.month);
    s.wDayOfWeek = static_cast<std::uint16_t>(l.dayOfWeek);
    s.wDay = static_cast<std::uint16_t>(l.day);
    s.wHour = static_cast<std::uint16_t>(l.hour);
    s.wMinute = static_cast<std::uint16_t>(l.minute);
    return s;  // seconds and milliseconds stay 0
}

bool ToTm(const SystemTime& s, std::tm& out)
{
    // The caller's structure is left unchanged when there is no time.
    if (s.wYear == 0)
        return false;
    out = std::tm{};
    // tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    out.tm_year = s.wYear - 1900;
    out.tm_mon = s.wMonth - 1;
    out.tm_mday = s.wDay;
    out.tm_hour = s.wHour;
    out.tm_min = s.wMinute;
    out.tm_wday = s.wDayOfWeek;
    // A negative value leaves it to mktime to work out whether daylight saving applies.
    out.tm_isdst = -1;
    return true;
}

bool Matches(const TaskRecord& task, const std::string& pattern)
{
    // An empty pattern is found in every name, so it matches the first task without the 0x4 flag.
    return task.applicationName.find(pattern) != std::string::npos && (task.flags & 0x4) == 0;
}

// The first problem of a task file that the scheduler does not run (it
// leaves it as it is).
std::optional<std::string> FirstProblem(const TaskRecord& task)
{
    // Problems of a task that was read whole and is trusted are not reported here.
    if ((!task.readWhole || task.untrusted) && !task.problems.empty())
        return task.problems.front();
    return std::nullopt;
}

}  // namespace

CTaskSchedulerWrapper::CTaskSchedulerWrapper() : runner_(ProgramFilesFolder() / "pallix_task") {}

// The status from the file is set first and then overridden while a kept runner has the same last
// run time. Once the file shows a newer run the times differ and its own status counts again.
void CTaskSchedulerWrapper::Store(const TaskRecord& task)
{
    taskName = task.name;
    applicationName = task.applicationName;
    parameters = task.parameters;
    workingFolder = task.workingDirectory;
    nextRunTime = ToSystemTime(task.nextRunTime);
    lastRunTime = ToSystemTime(task.mostRecentRunTime);
    taskExitCode = task.exitCode;
    taskStatus = static_cast<int>(task.status);
    // A run asked for here that its file does not show yet: it goes on
    // while its runner does.
    for (const Runner& runner : runners_)
        if (runner.task == task.name && task.mostRecentRunTime == runner.lastRunBefore)
            taskStatus = static_cast<int>(kTaskRunning);
}

void CTaskSchedulerWrapper::ReapRunners()
{
    // A wait of zero only asks whether the process has ended, so this never blocks.
    std::erase_if(runners_, [](Runner& runner) { return runner.process.Wait(std::chrono::milliseconds(0)); });
}

std::optional<TaskRecord> CTaskSchedulerWrapper::ReadTask(const std::string& name, bool& unreadable) const
{
    auto task = store_.Read(name);
    if (!task) {
        // Told, and passed over: the other tasks are still looked at.
        std::printf("Failed calling ITaskScheduler::Activate; error = 0x%x\n", kTaskFailed);
        // Set but never cleared here, so one flag gathers the failures of a whole loop.
        unreadable = true;
    }
    return task;
}

std::uint32_t CTaskSchedulerWrapper::FindTask(const std::string& pattern)
{
    ReapRunners();
    // Cleared before connecting, so a failed connection does not leave the problem of an earlier
    // search.
    problem.reset();
    if (const std::uint32_t rc = store_.Connect())
        return rc;
    bool unreadable = false;
    std::optional<Problem> notRun;
    for (const std::string& name : store_.Names()) {
        const auto task = ReadTask(name, unreadable);
        if (task && Matches(*task, pattern)) {
            // A match returns 0 even when it has a problem, so callers must look at TaskProblem
            // too. The program is checked only if the file itself gave none.
            Store(*task);
            if (const auto text = FirstProblem(*task))
                problem = Problem{name, *text};
            else if (std::string refused = store_.ProgramTrustProblem(*task); !refused.empty())
                problem = Problem{name, std::move(refused)};
            return 0;
        }
        // Only the first problem is kept, and it is used only if no task matches.
        if (const auto text = task && !notRun ? FirstProblem(*task) : std::nullopt)
            notRun = Problem{name, *text};
    }
    problem = notRun;
    return unreadable ? 1 : kTaskFailed;
}

std::uint32_t CTaskSchedulerWrapper::RunTask(const std::string& pattern)
{
    ReapRunners();
    if (const std::uint32_t rc = store_.Connect())
        return rc;
    bool started = false;
    bool unreadable = false;
    const auto names = store_.Names();
    for (const std::string& name : names) {
        const auto task = ReadTask(name, unreadable);
        if (task && Matches(*task, pattern)) {
            Process runner;
            started = store_.Run(name, runner_, &runner);
            // Kept with the run time read before the start, which Store needs for its comparison.
            if (runner.Started())
                runners_.push_back({name, task->mostRecentRunTime, std::move(runner)});
            break;
        }
    }
    bool stored = false;
    // Reads again to get the state after the start; this must follow the adding of the runner.
    // Reading the store directly avoids printing the same failure twice.
    for (const std::string& name : names) {
        const auto task = store_.Read(name);
        if (task && Matches(*task, pattern)) {
            Store(*task);
            stored = true;
            break;
        }
    }
    if (stored && started)
        return 0;
    // A stored task that did not start gives kTaskFailed, even if another was unreadable.
    return unreadable && !stored ? 1 : kTaskFailed;
}

bool CTaskSchedulerWrapper::NextRunTime(std::tm& out) const { return ToTm(nextRunTime, out); }
bool CTaskSchedulerWrapper::LastRunTime(std::tm& out) const { return ToTm(lastRunTime, out); }

}  // namespace pallix::yrq
