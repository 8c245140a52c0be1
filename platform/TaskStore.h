#pragma once
// The task store that stands in for the system's task scheduler: one INI
// file per task, "<name>.job" in the folder "Tasks" of the Windows folder.
// Without that folder the scheduler service counts as not running.
//
//   [Task]
//   ApplicationName=C:\Program Files\QMK\YRQ Pallix\YRQ.exe   (Windows form)
//   Parameters=/x
//   WorkingDirectory=C:\Program Files\QMK\YRQ Pallix
//   Flags=0                     task-specific flag word
//   NextRunTime=2026-12-18 02:00:00   local time, empty = none
//   MostRecentRunTime=2026-12-17 02:00:00
//   ExitCode=0
//   Status=267008               0x41300 ready, 0x41301 running, ...
//
// An application name maps to the installed program: the Windows path
// turned into a Linux path, without its ".exe". `pallix_task run NAME`
// marks the task running, runs its program, then records the exit code and
// the ready status.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace pallix {

inline constexpr std::uint32_t kTaskReady = 0x00041300;
inline constexpr std::uint32_t kTaskRunning = 0x00041301;
inline constexpr std::uint32_t kTaskDisabled = 0x00041302;
inline constexpr std::uint32_t kTaskHasNotRun = 0x00041303;
inline constexpr std::uint32_t kTaskNoMoreRuns = 0x00041304;
inline constexpr std::uint32_t kTaskNotScheduled = 0x00041305;
// Error codes of the scheduler interfaces.
inline constexpr std::uint32_t kServiceNotRunning = 0x80041315;
inline constexpr std::uint32_t kTaskFailed = 0x80004005;

struct TaskRecord {
    std::string name;
    std::string applicationName;  // Windows form
    std::string parameters;
    std::string workingDirectory;  // Windows form
    std::uint32_t flags = 0;
    std::optional<TimePoint> nextRunTime;
    std::optional<TimePoint> mostRecentRunTime;
    int exitCode = 0;
    std::uint32_t status = kTaskHasNotRun;
};

class TaskStore {
public:
    // The store under the Windows folder (or `folder` when given).
    explicit TaskStore(std::filesystem::path folder = {});

    // 0 when the service can be used, else kServiceNotRunning.
    std::uint32_t Connect() const;
    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path FileOf(const std::string& name) const;

    // Task names in the store's order (case-insensitive name order).
    std::vector<std::string> Names() const;
    std::optional<TaskRecord> Read(const std::string& name) const;
    // Writes every field of `task` in one replace of its file.
    bool Write(const TaskRecord& task) const;

    // Asks for a run: starts `runner` ("pallix_task") with "run NAME" and
    // does not wait. False when the task is missing or the runner does
    // not start.
    bool Run(const std::string& name, const std::filesystem::path& runner) const;

    // The whole run as `pallix_task run NAME` does it; returns the
    // program's exit code, or nothing when the task is missing or its
    // program cannot be started (the task is then left ready, exit code
    // unchanged).
    std::optional<int> RunNow(const std::string& name) const;

    // The installed program an application name stands for.
    static std::filesystem::path ProgramOf(const std::string& applicationName);

private:
    std::filesystem::path folder_;
};

// "%Y-%m-%d %H:%M:%S" in local time, and back (nothing when unreadable).
std::string TaskTimeText(TimePoint t);
std::optional<TimePoint> ParseTaskTime(const std::string& text);

}  // namespace pallix
