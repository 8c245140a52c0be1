#pragma once
// The end-of-day collector's process frame: finds its folder and YRQ.ini,
// records every start, refuses a second instance, applies the 22-hour rule
// to backup runs ("/b"), may repeat only the upload, closes the monitor and
// runs the controller exchange. Its result is the exit code and
// [BackupLog] lastResult.

#include <optional>
#include <string>
#include <vector>

#include "endofday/EodFiles.h"
#include "platform/FileLock.h"

namespace pallix::eod {

class CYRQeodApp {
public:
    // `commandLine`: the program's arguments joined by blanks.
    explicit CYRQeodApp(std::string commandLine);

    // The whole run; returns the exit code.
    int Run();

    // For the view.
    void SetResult(int code) { m_nResult = code; }
    // Writes lastResult and stores the code.
    void RecordResult(int code);
    int GetPrevResult() const { return m_nPrevResult; }
    const EodPaths& Paths() const { return paths_; }
    const std::string& CommandLine() const { return commandLine_; }
    // "/b" in any case: the 22-hour rule decided this run.
    bool IsBackupRun() const;
    // Whether YRQ.ini took the first write of the run; when it did not,
    // the result reaches the callers through the exit code alone.
    bool SettingsWritable() const { return settingsWritable_; }
    // What the run tells of locks (a wait for YRQ.ini's lock that lasts,
    // a lock that could not be taken) goes to `log` from now on, the lines
    // told before it first; nothing: they are held again.
    void TellLocksTo(EodLog* log);

private:
    int EndWith(int code);
    // A line for the day's log, stamped: what the run tells of locks, why
    // the monitor stayed, why an upload-only run left files.
    void Tell(const std::string& line);
    // A run that ends before its view: what it told goes to the day's
    // log.
    void PlaceHeldLines();
    // 0 when the monitor closed or was not running, else 2 or 3.
    int CloseMonitor(const std::string& handle, const std::string& threshold);

    std::string commandLine_;
    EodPaths paths_;
    bool settingsWritable_ = true;
    int m_nResult = -1;
    std::string m_strPrevLastRun;
    int m_nPrevResult = -1;
    std::string m_strPrevCaller;
    // Held from the "already running" check to the end of the process:
    // of two collectors started together only one gets past the check.
    RunLock runLock_;
    std::vector<std::string> heldLines_;  // stamped, held for the log
    EodLog* lockLog_ = nullptr;
};

// The run lock a running collector holds, "YRQeod.lock" beside YRQ.ini in
// its folder.
std::filesystem::path RunLockName(const std::filesystem::path& folder);

// [Settings] Connection: text (default "1") read as a number; empty is 0.
int ReadConnection(const std::filesystem::path& yrqIni);

}  // namespace pallix::eod
