#pragma once
// Finds, inspects and runs the scheduled end-of-day task through the task
// store of the platform layer.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "scheduler/TaskStore.h"

namespace pallix::yrq {

// Year 0 stands for none.
struct SystemTime {
    std::uint16_t wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0,
                  wMilliseconds = 0;
};

class CTaskSchedulerWrapper {
public:
    CTaskSchedulerWrapper();
    virtual ~CTaskSchedulerWrapper() = default;

    // 0 when a task whose application name contains `pattern` (letter case
    // counts) and whose flags lack 0x4 was found and stored; kTaskFailed
    // when none matched; kServiceNotRunning without the store; 1 when none
    // matched and a task could not be read (a task that cannot be read is
    // passed over, the others are still looked at).
    std::uint32_t FindTask(const std::string& pattern);
    // 0 when the first matching task was asked to run and is stored. While
    // the runner it started goes on and the task's file does not show the
    // run yet (the service marks another user's task only once it takes the
    // run), the task shows as running.
    std::uint32_t RunTask(const std::string& pattern);

    // What keeps the night from running, as `pallix_task list` names it,
    // after FindTask: the first problem of the found task's file when the
    // scheduler does not run it (it is not read whole, or not trusted), or
    // why it does not run the task's program (other users may change it);
    // when none was found, that of the first task file not run (it may be
    // the night's task). Nothing when there is none.
    struct Problem {
        std::string task;  // the task's name
        std::string text;  // the problem, in the scheduler's words
    };
    const std::optional<Problem>& TaskProblem() const { return problem; }

    // False when there is none; else the local time (seconds 0).
    bool NextRunTime(std::tm& out) const;
    bool LastRunTime(std::tm& out) const;
    int TaskExitCode() const { return taskExitCode; }
    int TaskStatus() const { return taskStatus; }

    const std::string& TaskName() const { return taskName; }
    const std::string& ApplicationName() const { return applicationName; }
    const std::string& Parameters() const { return parameters; }
    const std::string& WorkingFolder() const { return workingFolder; }

    // Where the store lives and the runner of `RunTask` (tests).
    void SetStore(const TaskStore& store) { store_ = store; }
    void SetRunner(const std::filesystem::path& runner) { runner_ = runner; }

private:
    void Store(const TaskRecord& task);
    // The task, or nothing (told on the standard output, `unreadable` set).
    std::optional<TaskRecord> ReadTask(const std::string& name, bool& unreadable) const;
    // Reaps the runners started by RunTask that have ended.
    void ReapRunners();

    SystemTime lastRunTime;
    SystemTime nextRunTime;
    std::string taskName;
    std::string applicationName;
    std::string parameters;
    std::string workingFolder;
    int taskStatus = 0;
    int taskExitCode = 0;
    std::optional<Problem> problem;
    TaskStore store_;
    std::filesystem::path runner_;
    struct Runner {
        std::string task;
        std::optional<TimePoint> lastRunBefore;  // the task's most recent run when it was asked for
        Process process;
    };
    std::vector<Runner> runners_;
};

}  // namespace pallix::yrq
