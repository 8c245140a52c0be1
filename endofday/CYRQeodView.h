#pragma once
// The collector's exchange with up to three kitchen controllers: version,
// restaurant number, clock, the 48 product names, the whole error buffer,
// clearing it and setting the clock again; then the clean-up with the
// product, data and labour files and the upload. It runs on the main
// thread, driven by the bytes the port's listener hands over and by two
// timers: the reply time-out and the watchdog.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "endofday/EodFiles.h"
#include "endofday/EodPort.h"

namespace pallix::eod {

class CYRQeodApp;

class CYRQeodView {
public:
    explicit CYRQeodView(CYRQeodApp& app);
    // Creation (settings, folders, purge, instance token), the exchange
    // until it ends, then the clean-up.
    void Run();

private:
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    void Create();
    void Start();
    void Destroy();
    void Cleanup();
    void Upload();

    // Exchange.
    bool OpenPort();
    void ClosePort();
    void Send(char state, const std::string& frame, const std::string& logText);
    void SendGetVersion();
    void SendSetRestaurant();
    void SendTime();
    void SendProduct();
    void SendOpcode(char state);  // 'a', 'n', 'l', 'c'
    void Resend();
    void OnReceived(const std::string& chunk);
    void OnVersionReply();
    void OnProductReply();
    void OnRecordReply();
    void AdvanceProduct();
    void NextControllerOrEnd(bool refused);
    // False when the records could not be written (logged; the run ends).
    bool WriteData();
    // Logs a file of the run that could not be written; the run then ends
    // with its own result.
    void NotWritten(const fs::path& file);
    void CloseLogFiles();
    // The records of this run held back for want of a confirmed clear, in
    // the log.
    void TellHeldRecords();
    // Why the exchange ends early: the controller refused ('b') or answered
    // with bad replies once too often (both logged), or the run's files
    // could not be written (logged where that happened).
    enum class GiveUpReason { Refusals, BadReplies, FilesNotWritten };
    void GiveUp(GiveUpReason why);
    void LogRefusedOrBad(GiveUpReason why);
    void OnReplyTimer();
    void OnWatchdog();

    void SetReplyTimer(std::chrono::milliseconds ms);
    void KillReplyTimer() { replyTimer_.reset(); }
    std::string Frame(const std::string& text) const;  // text + checksum, delimited

    CYRQeodApp& app_;
    EodPaths paths_;
    std::string xwNum_;
    std::string store_;  // the store number as it goes into file names
    RunFiles files_;
    RunNote note_;
    fs::path heldNote_;  // the note of the records written and not known cleared
    EodLog log_;
    int language_ = 0;
    int corpInst_ = 0;
    EodPort port_;
    Deadline replyTimer_;
    Deadline watchdog_;
    bool quit_ = false;
    bool m_bDataFileExisted = false;
    bool m_bFilesNotWritten = false;  // a file of the run could not be written

    char m_cState = 0;
    char m_cProductForm = 'q';
    char m_cOpen = '{';
    char m_cClose = '}';
    int m_nTries = 5;
    int m_nBadReplyBudget = 10;
    int m_nChecksumBudget = 20;
    bool m_bNewFirmware = false;
    int m_nVersion = 0;
    int m_nBufferSize = 400;
    int m_nProduct = 0;
    int m_nDayPart = 0;
    ProductNames m_strProductNames;
    std::vector<std::string> m_strRecords;
    int m_nReceived = 0;
    int m_nNulls = 0;
    int m_nDateRecords = 0;
    bool m_bProductPhase = false;
    bool m_bProductMixRead = false;
    bool m_bDone = false;
    bool m_bPortOpen = false;
    bool m_bClearOnly = false;
    int m_nPortA = 0;
    int m_nPortB = 0;
    int m_nPortC = 0;
    int m_nControllers = 1;
    std::string m_strReply;
};

}  // namespace pallix::eod
