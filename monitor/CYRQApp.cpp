#include "monitor/CYRQApp.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

#include "endofday/CYRQeodApp.h"
#include "endofday/EodDecision.h"
#include "monitor/MonitorTiming.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/Launcher.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"

namespace pallix::yrq {

int ComeForwardSignal()
{
    return SIGUSR1;
}

CYRQApp::CYRQApp(std::string commandLine) : commandLine_(std::move(commandLine)) {}

bool CYRQApp::FindProfile()
{
    const auto paths = eod::FindEodPaths();
    if (!paths)
        return false;
    paths_ = *paths;
    const std::string folder = yrq_ini::InstallDirOf(paths_.folder);
    IniFile yrq(paths_.yrqIni);
    yrq.Edit([&](IniFile::Editor& e) {
        e.WriteString("Settings", "YRQVersion", kMonitorVersion);
        yrq_ini::WriteInstallDir(e, folder);
    });
    return true;
}

bool CYRQApp::IsScheduledStart() const
{
    return !commandLine_.empty() &&
           (commandLine_.find("/x") != std::string::npos || commandLine_.find("/X") != std::string::npos);
}

namespace {

using Steady = std::chrono::steady_clock;

long long SecondsSince(Steady::time_point start)
{
    return std::chrono::duration_cast<std::chrono::seconds>(Steady::now() - start).count();
}

// The scheduled start has no window and no log of its own: what it tells
// goes to the standard error, which the task service keeps.
void Tell(const std::string& text)
{
    std::fprintf(stderr, "%s YRQ /x: %s\n", eod::FormatLocal(Now(), "%Y-%m-%d %H:%M:%S").c_str(), text.c_str());
}

// A line in the day's log of the collector, which goes to the server with
// the night's files: what became of the night is told where the head office
// reads it.
void TellDaysLog(const eod::EodPaths& paths, const std::string& text)
{
    const std::string store = eod::StoreForFileNames(yrq_ini::ReadStoreNumber(IniFile(paths.yrqIni)));
    const eod::RunFiles files = eod::MakeRunFiles(paths, store, Now());
    CreateFolder(paths.dataFolder());
    CreateFolder(paths.inbox());
    eod::EodLog::PlaceAtEnd(files.log, eod::FormatLocal(Now(), "%H:%M:%S - ") + text + "\n");
}

// A collector that runs already (the backup run PC Pallix starts after a
// send, which may take minutes to upload) would make tonight's end with 1
// at once, reading nothing: the night waits for it to end, at most until
// `deadline`, and then starts its own, which decides as usual.
void WaitWhileCollectorRuns(const eod::EodPaths& paths, const fs::path& runLock, Steady::time_point deadline)
{
    auto holder = RunLock::Holder(runLock);
    if (!holder)
        return;
    const auto start = Steady::now();
    // Named only while its process lives (Holder gives no ended one);
    // otherwise the lock names no one.
    const std::string which = holder->pid > 0 ? " (process " + std::to_string(holder->pid) + ")" : "";
    const std::string holds = holder->pid > 0 ? "an end-of-day collector" + which + " is running"
                                              : "the collector's lock " + runLock.string() +
                                                    " is held by a program that cannot be named";
    Tell(holds + "; the nightly run waits for it to end (at most " +
         std::to_string(std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(deadline - start).count())) +
         " s).");
    while (holder && Steady::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder = RunLock::Holder(runLock);
    }
    const std::string waited = std::to_string(SecondsSince(start));
    if (holder) {
        Tell("the collector still runs after " + waited + " s; the nightly run starts all the same.");
        TellDaysLog(paths, "The nightly end-of-day run waited " + waited + " s, as long as it may, for the end-of-day collector" +
                               which + " that was running before it; that one still runs, and the night's collector "
                               "does not read Kitchen Pallix while it does.");
    } else {
        Tell("the running collector ended after " + waited + " s; the nightly run starts.");
        TellDaysLog(paths, "The nightly end-of-day run waited " + waited + " s for the end-of-day collector" + which +
                               " that was running before it to end.");
    }
}

}  // namespace

int CYRQApp::RunScheduledEod()
{
    const IniFile yrq(paths_.yrqIni);
    std::string installDir = yrq_ini::ReadInstallDir(yrq);
    if (installDir.empty() || installDir.back() != '\\')
        installDir += '\\';
    const fs::path folder = FromWindowsPath(installDir);
    StartOptions o;
    // The collector beside this program (its folder, when YRQ.ini is kept
    // in a data folder of its own), in the data folder.
    o.program = ResolveCase(ProgramFilesFolderOf(folder) / "YRQeod");
    std::istringstream words(commandLine_);
    for (std::string w; words >> w;)
        o.args.push_back(w);
    o.workingFolder = folder;
    o.hidden = true;
    o.quietConsole = true;  // the collector logs to its own files
    // What the collector finds of the night before: a collector that cannot
    // write YRQ.ini (a full disk, a read-only file) leaves both as they are.
    const MonitorTiming timing = CurrentMonitorTiming();
    const fs::path runLock = eod::RunLockName(folder);
    eod::EodPaths collectorPaths = paths_;  // its log is the collector's
    collectorPaths.folder = folder;
    const auto waitUntil = Steady::now() + timing.runningCollectorWait;
    std::string runBefore;
    std::string resultBefore;
    Process collector;
    bool endedItself = true;
    for (;;) {
        WaitWhileCollectorRuns(collectorPaths, runLock, waitUntil);
        runBefore = yrq_ini::ReadLastRun(yrq);
        resultBefore = yrq.ReadString(yrq_ini::kBackupLog, yrq_ini::kLastResultKey, "");
        collector = Process();
        std::string why;
        if (!StartSuiteProgram(o, collector, why)) {
            Tell(why);
            // An older run's result would be taken for tonight's.
            exitResult = -1;
            return exitResult;
        }
        endedItself = true;
        if (!collector.Wait(timing.collectorWait)) {
            collector.RequestClose();
            if (!collector.Wait(timing.collectorCloseWait)) {
                endedItself = false;
                collector.Terminate();
                collector.Wait(std::chrono::seconds(10));
            }
        }
        // Another collector took the lock between the look and the start:
        // tonight's waits for that one too.
        if (!endedItself || collector.ExitCode() != eod::kAlreadyRunning || Steady::now() >= waitUntil ||
            !RunLock::Holder(runLock))
            break;
    }
    exitResult = yrq_ini::ReadLastResult(yrq);
    const bool untouched = yrq.KeyExists(yrq_ini::kBackupLog, yrq_ini::kLastResultKey) &&
                           yrq_ini::ReadLastRun(yrq) == runBefore &&
                           yrq.ReadString(yrq_ini::kBackupLog, yrq_ini::kLastResultKey, "") == resultBefore;
    if (endedItself && untouched) {
        // Tonight's result could not be recorded: the collector's exit code
        // carries it, not an older night's lastResult.
        if (const auto code = collector.ExitCode())
            exitResult = *code == 255 ? -1 : *code;
    }
    return exitResult;
}

std::filesystem::path MonitorLockName(const std::filesystem::path& folder)
{
    return ResolveCase(folder / "YRQ.lock");
}

bool CYRQApp::ForwardToRunningInstance()
{
    const fs::path lockFile = MonitorLockName(paths_.yrqIni.parent_path());
    instanceLock_ = RunLock::Take(lockFile);
    if (instanceLock_.Failure() == LockFailure::Busy) {
        // One that has not named itself yet (it is starting) is not asked.
        const auto running = RunLock::Holder(lockFile, std::chrono::seconds(1));
        if (running && running->pid > 0 && *running != InstanceToken::Self())
            running->SendSignal(ComeForwardSignal());
        else if (running && running->pid == 0)
            std::fprintf(stderr, "YRQ: does not start: %s\n", instanceLock_.Why().c_str());
        return true;
    }
    if (!instanceLock_.Held())
        std::fprintf(stderr, "YRQ: the monitor runs without its lock %s (%s): only YRQ.ini tells a second start that it runs.\n",
                     lockFile.c_str(), instanceLock_.Why().c_str());
    const std::string handle = yrq_ini::ReadInstanceHandle(IniFile(paths_.yrqIni));
    const auto token = InstanceToken::Parse(handle);
    if (!token || !token->IsAlive() || *token == InstanceToken::Self())
        return false;
    ::kill(token->pid, ComeForwardSignal());
    return true;
}

void CYRQApp::NameInstance() const
{
    if (instanceLock_.Held())
        instanceLock_.WriteToken();
}

int CYRQApp::InitialShowState() const
{
    const IniFile yrq(paths_.yrqIni);
    if (yrq_ini::ReadCorpInst(yrq) == 3 || yrq.ReadInt("Settings", "Maximized", 0) == 1)
        return 3;
    if (yrq.ReadInt("Settings", "Minimized", 0) == 1)
        return 2;
    return 1;
}

}  // namespace pallix::yrq
