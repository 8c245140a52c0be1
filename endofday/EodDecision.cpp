/*
 * Decides from the previous run's stamp and result whether a backup run skips, only uploads or
 * runs in full, and which code a run ends with. Stamps are compared as text, which follows local
 * time order because every field is zero-padded and runs from year to second. The functions keep
 * no state, so the caller passes in the clock and the earlier results.
 */
#include "endofday/EodDecision.h"

#include <cstdio>

namespace pallix::eod {

std::string StampText(TimePoint t)
{
    const LocalTime l = ToLocal(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", l.year, l.month, l.day, l.hour,
                  l.minute, l.second);
    return buf;
}

std::string ThresholdText(TimePoint now)
{
    return StampText(now - std::chrono::seconds(kBackupRuleSeconds));
}

namespace {

bool IsRecent(const std::string& prev, const std::string& threshold)
{
    // Both comparisons are strict, so an empty stamp or one equal to the threshold is neither
    // recent nor old, and the result codes decide.
    return !prev.empty() && prev > threshold;
}

bool IsOld(const std::string& prev, const std::string& threshold)
{
    return !prev.empty() && prev < threshold;
}

}  // namespace

bool IsCompletedResult(int result)
{
    return result == kNothingToDo || result == kDoneAfterResult ||
           (result >= kBackupAfterPort && result <= kBackupAfterOutbox);
}

BackupDecision DecideBackupRun(const BackupInputs& in, const std::string& threshold)
{
    if (in.corpInst == 3)
        return BackupDecision::Skip;
    const bool nothingToSend = !in.uploadPending || in.connection == 0;
    const int p = in.prevResult;
    if (IsRecent(in.prevLastRun, threshold) && nothingToSend && IsCompletedResult(p))
        return BackupDecision::Skip;
    if (IsOld(in.prevLastRun, threshold))
        return BackupDecision::FullRun;
    // The controller kept its records: they are read again.
    if (p == kPortFailed || p == kControllerSilent || p == kFilesNotWritten)
        return BackupDecision::FullRun;
    if (nothingToSend)
        return BackupDecision::FullRun;
    // Reached only with files to send and a stamp that is not old: a recent run that ended with 6
    // gives UploadOnly.
    return BackupDecision::UploadOnly;
}

int MonitorStayedCode(int prevResult, const std::string& prevLastRun, const std::string& threshold)
{
    if (prevResult == kPortFailed || prevResult == kControllerSilent || prevResult == kOutboxLeft ||
        prevResult == kFilesNotWritten)
        return kMonitorStayedOld;
    // An empty stamp sorts before any threshold.
    return prevLastRun < threshold ? kMonitorStayedOld : kMonitorStayedRecent;
}

int FinalResult(const FinalInputs& in)
{
    if (in.filesNotWritten)
        return kFilesNotWritten;
    const bool left = in.pendingAfter && in.connection != 0;
    // With -1 as the previous result, the run returns here and cannot report 7.
    if (in.prevResult == -1)
        return left ? kOutboxLeft : kNothingToDo;
    if (left)
        return kOutboxLeft;
    if ((in.connection == 0 || in.corpInst != 0) && in.dataFileExisted)
        return kOutboxLeft;
    if (in.eodErrorMessage == 1 && (in.backupRun || !IsCompletedResult(in.prevResult)))
        return kDoneAfterResult;
    // Results 4 to 6 are not completed, so the test above already returned 7 for them when
    // eodErrorMessage is 1; 24 to 26 need another value there.
    if (in.backupLowerCase) {
        if (in.prevResult == 4)
            return kBackupAfterPort;
        if (in.prevResult == 5)
            return kBackupAfterSilent;
        if (in.prevResult == 6)
            return kBackupAfterOutbox;
    }
    return kNothingToDo;
}

}  // namespace pallix::eod
