#pragma once
// The collector's run decision and result table, free of files and
// processes so every case can be checked with an injected clock.

#include <string>

#include "platform/Clock.h"

namespace pallix::eod {

// The collector's result codes (also its exit code and [BackupLog] lastResult).
enum Result : int {
    kRunning = -1,
    kNothingToDo = 0,
    kAlreadyRunning = 1,
    kMonitorStayedRecent = 2,
    kMonitorStayedOld = 3,
    kPortFailed = 4,
    kControllerSilent = 5,
    kOutboxLeft = 6,
    kDoneAfterResult = 7,
    kFilesNotWritten = 8,  // a file of the run could not be written (a full disk)
    kBackupAfterPort = 24,
    kBackupAfterSilent = 25,
    kBackupAfterOutbox = 26,
};

inline constexpr int kBackupRuleSeconds = 79200;  // 22 hours

// A run that went through to its end: 0, 7 and 24 to 26.
bool IsCompletedResult(int result);

// Local time as "%Y-%m-%d %H:%M:%S", the form of [BackupLog] lastRun.
std::string StampText(TimePoint t);
// The stamp of `now` less 22 hours.
std::string ThresholdText(TimePoint now);

enum class BackupDecision { Skip, UploadOnly, FullRun };

struct BackupInputs {
    int corpInst = 0;
    std::string prevLastRun;   // as found at start
    int prevResult = -1;
    bool uploadPending = false;
    int connection = 1;
};

// The 22-hour rule of a "/b" run; `threshold` is ThresholdText(now).
BackupDecision DecideBackupRun(const BackupInputs& in, const std::string& threshold);

// The code when the monitor did not close (2 or 3).
int MonitorStayedCode(int prevResult, const std::string& prevLastRun, const std::string& threshold);

// The final result after a complete exchange.
struct FinalInputs {
    int prevResult = -1;
    bool pendingAfter = false;
    int connection = 1;
    int corpInst = 0;
    bool dataFileExisted = false;
    int eodErrorMessage = 1;
    bool backupLowerCase = false;  // the command line holds "/b" exactly so written
    bool backupRun = false;        // a "/b" run in any case, which the 22-hour rule let through
    bool filesNotWritten = false;  // a file of the run could not be written
};
// 7 ("did not run last night") reports a missed night: a backup run that
// the 22-hour rule let through, or any run after one that did not
// complete. A night after a completed night is a success.
int FinalResult(const FinalInputs& in);

}  // namespace pallix::eod
