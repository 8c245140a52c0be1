#include "monitor/CYRQApp.h"

#include <signal.h>

#include <sstream>
#include <vector>

#include "monitor/MonitorTiming.h"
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
    std::string folder = ToWindowsPath(paths_.folder);
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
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

int CYRQApp::RunScheduledEod()
{
    const IniFile yrq(paths_.yrqIni);
    std::string installDir = yrq_ini::ReadInstallDir(yrq);
    if (installDir.empty() || installDir.back() != '\\')
        installDir += '\\';
    const fs::path folder = FromWindowsPath(installDir);
    StartOptions o;
    o.program = ResolveCase(folder / "YRQeod");
    std::istringstream words(commandLine_);
    for (std::string w; words >> w;)
        o.args.push_back(w);
    o.workingFolder = folder;
    o.hidden = true;
    o.quietConsole = true;  // the collector logs to its own files
    // What the collector finds of the night before: a collector that cannot
    // write YRQ.ini (a full disk, a read-only file) leaves both as they are.
    const std::string runBefore = yrq_ini::ReadLastRun(yrq);
    const std::string resultBefore = yrq.ReadString(yrq_ini::kBackupLog, yrq_ini::kLastResultKey, "");
    Process collector;
    if (!collector.Start(o)) {
        // An older run's result would be taken for tonight's.
        exitResult = -1;
        return exitResult;
    }
    const MonitorTiming timing = CurrentMonitorTiming();
    bool endedItself = true;
    if (!collector.Wait(timing.collectorWait)) {
        collector.RequestClose();
        if (!collector.Wait(timing.collectorCloseWait)) {
            endedItself = false;
            collector.Terminate();
            collector.Wait(std::chrono::seconds(10));
        }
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

bool CYRQApp::ForwardToRunningInstance() const
{
    const std::string handle = yrq_ini::ReadInstanceHandle(IniFile(paths_.yrqIni));
    const auto token = InstanceToken::Parse(handle);
    if (!token || !token->IsAlive() || *token == InstanceToken::Self())
        return false;
    ::kill(token->pid, ComeForwardSignal());
    return true;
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
