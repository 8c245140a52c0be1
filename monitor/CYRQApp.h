#pragma once
// The monitor's process frame without its windows: finds YRQ.ini and
// records the version and folder, runs the scheduled end-of-day start
// ("/x": the collector hidden, waited for, stopped when it hangs) and keeps
// a second visible monitor from starting.

#include <filesystem>
#include <string>

#include "endofday/EodFiles.h"
#include "platform/FileLock.h"

namespace pallix::yrq {

inline constexpr const char* kMonitorVersion = "5.04.1";

class CYRQApp {
public:
    // `commandLine`: the arguments joined by blanks (leading blank kept).
    explicit CYRQApp(std::string commandLine);

    // Finds YRQ.ini and writes YRQVersion and InstallDir. False when it
    // cannot be located (the program shows 58035 and ends with 2).
    bool FindProfile();
    // "/x" or "/X" anywhere in the command line.
    bool IsScheduledStart() const;
    // The scheduled end-of-day start; returns the exit code.
    int RunScheduledEod();
    // A monitor already runs: a verified live instance is asked to come
    // forward, and true is returned (this start ends with -1). A stale or
    // foreign token does not stop the start. Otherwise this start takes the
    // monitor's run lock (MonitorLockName) and keeps it while it runs.
    bool ForwardToRunningInstance();
    // Names this monitor in its run lock, for a second start to ask it to
    // come forward: once it listens for that request.
    void NameInstance() const;
    // Window state at a normal start: 3 maximised, 2 minimised, 1 normal.
    int InitialShowState() const;

    int ExitInstance() const { return exitResult; }
    const eod::EodPaths& Paths() const { return paths_; }
    const std::string& CommandLine() const { return commandLine_; }

private:
    std::string commandLine_;
    eod::EodPaths paths_;
    int exitResult = -1;
    RunLock instanceLock_;
};

// The run lock a running monitor holds, "YRQ.lock" beside YRQ.ini in
// `folder`. [Instance] Handle cannot stand for the monitor alone: it reads
// "0" while the End-of-Day Task dialog is open, so that the collector its
// Test starts leaves the monitor open.
std::filesystem::path MonitorLockName(const std::filesystem::path& folder);

// The signal a running monitor takes as "come forward".
int ComeForwardSignal();

}  // namespace pallix::yrq
