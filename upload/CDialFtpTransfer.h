#pragma once
// The dial-up uploader: dials the service numbers through the dial-up
// layer, sends every outbox file (active, then passive FTP), deletes what
// was sent, and logs everything. A watchdog limits the time spent dialling
// and sending over the whole process run.

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "platform/FtpClient.h"
#include "upload/CMyThread.h"
#include "upload/UploadCommon.h"

namespace pallix::upload {

class CDialFtpTransfer {
public:
    static constexpr int kPutTries = 5;

    // Resolves the folder, opens the log, reads the settings and creates
    // the watchdog (not running).
    explicit CDialFtpTransfer(std::atomic<int>& dialFailures);
    ~CDialFtpTransfer();
    CDialFtpTransfer(const CDialFtpTransfer&) = delete;
    CDialFtpTransfer& operator=(const CDialFtpTransfer&) = delete;

    // True when a number answered, or at once when dialling is not wanted
    // ([DialUpMode] DialUp "No"): the existing connection is used.
    bool Dial();
    // Hangs up the connections this program made, the links of failed
    // dials included.
    bool HangUp();
    int Connect();     // 0 connected and in the remote folder, 1 failed
    // 0 every file sent; 1 failed: no connection, or a file not sent (the
    // server refused it: every other file was tried; no answer: the rest
    // wait for the next cycle).
    int Transfer();
    void Disconnect();

    bool DialWanted() const { return dialWanted_; }
    // Logs and shows why the retries ended when the last cycle failed.
    void RunEnded(int result, int failedCycles);

private:
    void SetPaths();
    void OpenLog();
    void ReadSettings();
    void Fail(const std::string& text);  // box text: standard error, and the log
    // Hangs up every link this program holds; a hang-up that fails is
    // reported and logged.
    void HangUpAll();
    // Each link that stayed up: logged and shown.
    void HangUpFailed(const std::vector<HangUpFailure>& failed);

    std::atomic<int>& dialFailures_;
    ToolPaths paths_;
    RunLog log_;
    std::string server_, user_, password_, remotePath_;
    std::string uploadFolder_;
    fs::path localFolder_;
    std::string netUser_, netPassword_;
    std::array<std::string, 6> phones_;
    bool dialWanted_ = true;
    std::unique_ptr<FtpClient> ftp_;
    int transferred_ = 0;
    int notTransferred_ = 0;
    std::unique_ptr<CMyThread> watchdog_;
};

// The whole run: the cycles of hang-up, dial, transfer and hang-up. A cycle
// fails when no number answers or when the transfer after a good dial
// fails; three failed cycles, the watchdog or a close request end the
// retries, and the files wait for the next run. Exit code 0 after a
// complete transfer, 2 when the last cycle's dial failed, 1 when its
// transfer failed.
int RunDialUpUpload();

}  // namespace pallix::upload
