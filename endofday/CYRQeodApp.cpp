#include "endofday/CYRQeodApp.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "endofday/CYRQeodView.h"
#include "endofday/EodDecision.h"
#include "endofday/EodTiming.h"
#include "endofday/Uploader.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"

namespace pallix::eod {

namespace {
constexpr const char* kVersion = "5.04.04";
}

int ReadConnection(const std::filesystem::path& yrqIni)
{
    // An empty value reads as 0: nothing is sent.
    return yrq_ini::ReadConnection(IniFile(yrqIni)).value_or(0);
}

std::filesystem::path RunLockName(const std::filesystem::path& folder) { return ResolveCase(folder / "YRQeod.lock"); }

CYRQeodApp::CYRQeodApp(std::string commandLine) : commandLine_(std::move(commandLine)) {}

void CYRQeodApp::RecordResult(int code)
{
    IniFile yrq(paths_.yrqIni);
    yrq_ini::WriteLastResult(yrq, code);
    SetResult(code);
}

bool CYRQeodApp::IsBackupRun() const
{
    return AsciiLower(commandLine_).find("/b") != std::string::npos;
}

int CYRQeodApp::EndWith(int code)
{
    RecordResult(code);
    PlaceHeldLines();
    return m_nResult;
}

void CYRQeodApp::Tell(const std::string& line)
{
    std::string text = FormatLocal(Now(), "%H:%M:%S - ") + line + "\n";
    if (lockLog_ != nullptr)
        lockLog_->AfterFirstLine(std::move(text));  // never inside the run's start line
    else
        heldLines_.push_back(std::move(text));
}

void CYRQeodApp::TellLocksTo(EodLog* log)
{
    lockLog_ = log;
    if (log == nullptr)
        return;
    for (std::string& line : heldLines_)
        log->AfterFirstLine(std::move(line));
    heldLines_.clear();
}

void CYRQeodApp::PlaceHeldLines()
{
    if (heldLines_.empty())
        return;
    const IniFile yrq(paths_.yrqIni);
    const RunFiles files = MakeRunFiles(paths_, StoreForFileNames(yrq_ini::ReadStoreNumber(yrq)), Now());
    CreateFolder(paths_.dataFolder());
    CreateFolder(paths_.inbox());
    EodLog log(files.log, files.dump, 1);
    for (const std::string& line : heldLines_)
        log.Write(line, 1);
    heldLines_.clear();
}

int CYRQeodApp::CloseMonitor(const std::string& handle, const std::string& threshold)
{
    const auto monitor = InstanceToken::Parse(handle);
    if (!monitor || !monitor->IsAlive())
        return 0;
    // Only the verified instance is asked: a reused process id never is.
    const bool asked = monitor->RequestClose();
    const int error = errno;
    std::this_thread::sleep_for(CurrentEodTiming().monitorCloseWait);
    if (monitor->IsAlive()) {
        // A monitor of another user (the person at the desk) cannot be
        // asked by this one's (the task service's).
        const std::string which = "YRQ (process " + std::to_string(monitor->pid) + ")";
        Tell(asked ? which + " did not close when asked to."
                   : "Cannot ask " + which + " to close: " + std::strerror(error) + ".");
        return MonitorStayedCode(m_nPrevResult, m_strPrevLastRun, threshold);
    }
    IniFile yrq(paths_.yrqIni);
    yrq_ini::WriteInstanceHandle(yrq, yrq_ini::kNoInstance);
    return 0;
}

int CYRQeodApp::Run()
{
    const auto paths = FindEodPaths();
    if (!paths) {
        std::fputs("Can't find YRQ.ini.\nPlease call QMK for support\n", stderr);
        return 2;
    }
    paths_ = *paths;
    // A wait for a lock that lasts, and a lock not taken, go to the log.
    const ScopedLockReport lockReport([this](const std::string& line) { Tell(line); });
    IniFile yrq(paths_.yrqIni);
    settingsWritable_ = yrq.WriteString("Settings", "YRQeodVersion", kVersion);
    const int corpInst = yrq_ini::ReadCorpInst(yrq);
    const std::string handle = yrq_ini::ReadInstanceHandle(yrq);
    const std::string eodHandle = yrq.ReadString("Instance", "eodHandle", "0");
    const TimePoint now = Now();
    const std::string threshold = ThresholdText(now);
    m_strPrevLastRun = yrq_ini::ReadLastRun(yrq);
    m_nPrevResult = yrq_ini::ReadLastResult(yrq);
    m_strPrevCaller = yrq.ReadString("BackupLog", "lastCaller", "");
    const int connection = ReadConnection(paths_.yrqIni);
    const bool pending = OutboxPending(paths_.inbox());

    // eodHandle is written only once the monitor is closed: a collector
    // that started a moment before may not have written it yet, but holds
    // the run lock.
    const fs::path lockFile = RunLockName(paths_.yrqIni.parent_path());
    runLock_ = RunLock::Take(lockFile);
    const std::string kind = IsBackupRun() ? "backup" : "end-of-day";
    if (runLock_.Failure() == LockFailure::Busy) {
        // The running one writes the same log: this start's line says why
        // this run read nothing.
        // Named only when the token in the lock is the holder's: one left
        // by an earlier collector names a process that has ended.
        const auto holder = RunLock::Holder(lockFile);
        const std::string which =
            holder && holder->pid > 0 && holder->IsAlive() ? " (process " + std::to_string(holder->pid) + ")" : "";
        Tell("Another end-of-day collector" + which + " is running (" + runLock_.Why() + "); this " + kind +
             " run does not start.");
        // Whoever started it by hand sees it too.
        std::fprintf(stderr, "YRQeod: the %s run does not start: its lock %s.\n", kind.c_str(), runLock_.Why().c_str());
        return EndWith(kAlreadyRunning);
    }
    if (!runLock_.Held()) {
        // Without it a second collector could use the controller and the
        // outbox at the same time: this one does not run.
        Tell("Cannot take the lock of the end-of-day collector, " + runLock_.Why() + "; the " + kind +
             " run does not start.");
        return EndWith(kAlreadyRunning);
    }
    // Names this collector to the monitor's night, which waits for it.
    runLock_.WriteToken();
    // Only a start that holds the lock is recorded: one refused by it above
    // leaves the running collector's start time.
    yrq_ini::WriteLastRun(yrq, StampText(now));
    if (const auto running = InstanceToken::Parse(eodHandle); running && running->IsAlive()) {
        Tell("Another end-of-day collector (process " + std::to_string(running->pid) + ") is running; this " +
             kind + " run does not start.");
        return EndWith(kAlreadyRunning);
    }

    if (IsBackupRun()) {
        yrq.WriteString("BackupLog", "lastCaller", "backup");
        const BackupInputs in{corpInst, m_strPrevLastRun, m_nPrevResult, pending, connection};
        switch (DecideBackupRun(in, threshold)) {
        case BackupDecision::Skip:
            return EndWith(kNothingToDo);
        case BackupDecision::UploadOnly: {
            const UploaderRun upload = RunUploader(paths_.folder, connection);
            std::this_thread::sleep_for(CurrentEodTiming().uploadOnlySettle);
            const bool left = OutboxPending(paths_.inbox());
            if (std::string report = left ? UploaderReport(upload) : ""; !report.empty()) {
                report.pop_back();  // its line end is the log's
                Tell(report);
            }
            return EndWith(left ? kOutboxLeft : kBackupAfterOutbox);
        }
        case BackupDecision::FullRun:
            break;
        }
    } else {
        yrq.WriteString("BackupLog", "lastCaller", "yrq");
    }

    if (const int stayed = CloseMonitor(handle, threshold))
        return EndWith(stayed);
    RecordResult(kRunning);

    CYRQeodView view(*this);
    view.Run();
    TellLocksTo(nullptr);
    return m_nResult;
}

}  // namespace pallix::eod
