#include "endofday/CYRQeodApp.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "endofday/CYRQeodView.h"
#include "endofday/EodDecision.h"
#include "endofday/EodTiming.h"
#include "endofday/Uploader.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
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

std::filesystem::path RunLockName(const std::filesystem::path& folder) { return folder / "YRQeod"; }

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
    return m_nResult;
}

int CYRQeodApp::CloseMonitor(const std::string& handle, const std::string& threshold)
{
    const auto monitor = InstanceToken::Parse(handle);
    if (!monitor || !monitor->IsAlive())
        return 0;
    // Only the verified instance is asked: a reused process id never is.
    monitor->RequestClose();
    std::this_thread::sleep_for(CurrentEodTiming().monitorCloseWait);
    if (monitor->IsAlive())
        return MonitorStayedCode(m_nPrevResult, m_strPrevLastRun, threshold);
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
    yrq_ini::WriteLastRun(yrq, StampText(now));

    // eodHandle is written only once the monitor is closed: a collector
    // that started a moment before may not have written it yet, but holds
    // the run lock. A folder where the lock cannot be made leaves
    // eodHandle to tell.
    runLock_ = FileLock::TryOf(RunLockName(paths_.yrqIni.parent_path()));
    if (!runLock_.Held() && runLock_.Error() == EWOULDBLOCK)
        return EndWith(kAlreadyRunning);
    if (const auto running = InstanceToken::Parse(eodHandle); running && running->IsAlive())
        return EndWith(kAlreadyRunning);

    if (IsBackupRun()) {
        yrq.WriteString("BackupLog", "lastCaller", "backup");
        const BackupInputs in{corpInst, m_strPrevLastRun, m_nPrevResult, pending, connection};
        switch (DecideBackupRun(in, threshold)) {
        case BackupDecision::Skip:
            return EndWith(kNothingToDo);
        case BackupDecision::UploadOnly:
            RunUploader(paths_.folder, connection);
            std::this_thread::sleep_for(CurrentEodTiming().uploadOnlySettle);
            return EndWith(OutboxPending(paths_.inbox()) ? kOutboxLeft : kBackupAfterOutbox);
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
    return m_nResult;
}

}  // namespace pallix::eod
