#include "upload/CDialFtpTransfer.h"

#include <iostream>

#include "platform/CodePage.h"
#include "platform/DialUp.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/YrqIni.h"

namespace pallix::upload {

CDialFtpTransfer::CDialFtpTransfer(std::atomic<int>& dialFailures)
    : dialFailures_(dialFailures), ftp_(std::make_unique<FtpClient>()) {
    SetPaths();
    OpenLog();
    ReadSettings();
    watchdog_ = std::make_unique<CMyThread>(dialFailures_, WatchdogTickPeriod());
}

CDialFtpTransfer::~CDialFtpTransfer() {
    Disconnect();
    // Hangs up every connection of this program.
    std::vector<HangUpFailure> failed;
    watchdog_->Quit(&failed);
    HangUpFailed(failed);
    log_.Close();
}

void CDialFtpTransfer::SetPaths() {
    paths_ = ResolveToolPaths();
    RemoveStaleTemporaryFiles(paths_.folder);
}

void CDialFtpTransfer::OpenLog() {
    if (!log_.Open(paths_.log)) {
        Report("Unable to open FTP Log file");
        return;
    }
    log_.Header({});
}

void CDialFtpTransfer::Fail(const std::string& text) {
    Report(text);
    log_.Write(text + "\r\n");
}

void CDialFtpTransfer::HangUpFailed(const std::vector<HangUpFailure>& failed) {
    for (const HangUpFailure& f : failed) Fail("Unable to Hang Up " + f.link + ": " + DialErrorText(f.code));
}

void CDialFtpTransfer::HangUpAll() {
    std::vector<HangUpFailure> failed;
    HangUpAllConnections(&failed);
    HangUpFailed(failed);
}

void CDialFtpTransfer::ReadSettings() {
    const InstallDefaults d = ReadInstallDefaults(paths_.defaultsIni, log_);
    SettingsReader s(paths_.ftpIni, log_);
    server_ = s.Take("Server", "Name", d.makerHost.empty() ? std::string() : "ftp://" + d.makerHost,
                     "Server Address: ");
    user_ = s.Take("User", "User", d.user, "User: ");
    password_ = s.TakePassword("User", "PassWord", d.password, "Password: ");
    remotePath_ = s.Take("Paths", "RemotePath", d.user.empty() ? "/yrqdir/" : "/home/" + d.user + "/yrqdir/",
                         "Remote Path: ");
    // This uploader's own default ends with a backslash.
    const std::string install =
        CutValue(yrq_ini::ReadInstallDir(IniFile(paths_.yrqIni), std::string(yrq_ini::kDefaultInstallDir) + "\\"));
    s.WriteBackPath("Settings", "InstallDir", install);
    uploadFolder_ = UploadFolderIn(install);
    localFolder_ = LocalFolder(uploadFolder_);
    s.LogSetting("Local Path: ", Utf8ToAnsi(uploadFolder_));
    netUser_ = s.Take("NetUser", "Name", d.netUser, "Net User: ");
    netPassword_ = s.TakePassword("NetUser", "PW", d.netPassword, "Net Password: ");
    phones_[0] = s.Take("NetTelephoneNumber", "PhoneNumber", d.serviceNumber, "Net Phone Number: ");
    // The own number first when one is set, else the service numbers 0 to 5.
    const bool ownNumber = phones_[0] != d.serviceNumber;
    std::size_t slot = ownNumber ? 1 : 0;
    for (int entry = ownNumber ? 1 : 0; entry <= 5; ++entry, ++slot) {
        const std::string key = "PhoneNumber" + std::to_string(entry);
        phones_[slot] = s.Take("NetTelephoneNumber", key, d.serviceNumber,
                               "Net Phone Number" + std::to_string(entry) + ": ");
    }
    const std::string mode = s.Take("DialUpMode", "DialUp", "Yes", "Dialup Mode: ");
    dialWanted_ = !(mode == "No" || mode == "no" || mode == "NO");
    s.Take("WindowsType", "OperatingSystem", "WindowsNT", "Operating System: ");
    s.Take("PhoneBook", "UsePhoneBook", "No", "Use Phonebook: ");
    s.Take("PhoneBook", "Name", d.phoneBookName, "PhoneBook: ");
}

bool CDialFtpTransfer::Dial() {
    if (!dialWanted_) {
        std::cout << "Dial-up not wanted: using the existing connection" << std::endl;
        return true;
    }
    watchdog_->Resume();
    // No number called (the watchdog had ended the retries): the dial was
    // ended as by the user.
    constexpr int kEndedByUser = 631;
    int code = kEndedByUser;
    bool answered = false;
    // Once the watchdog has ended the retries, no further number is called.
    for (std::size_t i = 0; i < 4 && !CloseRequested() && !watchdog_->Fired(); ++i) {
        std::cout << "Dialing Number: " << phones_[i] << std::endl;
        DialConnection connection;
        code = pallix::Dial(phones_[i], netUser_, netPassword_, connection);
        if (code == 0) {
            answered = true;
            break;
        }
        // Whatever link the failed dial left up.
        HangUpAll();
    }
    if (!answered) {
        std::string text = DialErrorText(code);
        if (text.size() > kMaxDialErrorText) text.resize(kMaxDialErrorText);
        Fail(text);
        HangUpAll();
    }
    watchdog_->Suspend();
    return answered;
}

bool CDialFtpTransfer::HangUp() {
    HangUpAll();
    return true;
}

int CDialFtpTransfer::Connect() {
    Disconnect();
    std::string url = server_ + remotePath_;
    std::cout << "strFtpSite " << url << std::endl;
    auto parsed = ParseFtpUrl(url);
    if (!parsed) {
        url = "ftp://" + url;
        parsed = ParseFtpUrl(url);
    }
    if (!parsed) {
        log_.Stamped("Invalid URL: " + url);
        Report("Invalid URL");
        return 1;
    }
    for (const bool passive : {false, true}) {
        log_.Stamped(passive ? "Get Passive FTP Connection" : "Get Active FTP Connection");
        FtpOptions options;
        options.host = parsed->host;
        options.port = parsed->port;
        options.user = user_;
        options.password = password_;
        options.passive = passive;
        options.stallTimeout = ServerReplyTimeLimit();
        // One client for the run: what it learnt of the server (a question
        // it does not answer, say) holds for every cycle.
        if (ftp_->Connect(options)) break;
        const std::string text = ErrorText(*ftp_);
        Report(text);
        log_.Stamped("Error: " + text);
    }
    if (!ftp_->Connected()) return 1;
    // Files must not land in the account's home when the folder is missing.
    if (!ftp_->ChangeFolder(RemoteFolder(parsed->path))) {
        const std::string text = ErrorText(*ftp_);
        Report(text);
        log_.Stamped("Error: " + text);
        Disconnect();
        return 1;
    }
    return 0;
}

void CDialFtpTransfer::Disconnect() { ftp_->Quit(); }

int CDialFtpTransfer::Transfer() {
    // The watchdog counts from the good dial on, the connection included:
    // a server that answers slowly or not at all takes its time too.
    watchdog_->Resume();
    if (Connect() != 0) return 1;
    std::cout << "Sending Data" << std::endl;
    log_.Write("Connect Time " + TimeText() + "\r\n");
    log_.Write("Local Directory " + Utf8ToAnsi(uploadFolder_) + "\r\n");
    if (const auto problem = UploadFolderProblem(uploadFolder_, localFolder_, paths_.yrqIni)) {
        Fail(*problem);
        Disconnect();
        return 1;
    }
    transferred_ = 0;
    notTransferred_ = 0;
    RemoteNames remoteNames(*ftp_);
    for (const std::string& name : FindFiles(localFolder_, "*", FindWhat::Files)) {
        if (CloseRequested()) {
            Disconnect();
            return 1;
        }
        const fs::path local = localFolder_ / name;
        const std::optional<std::string> remote = remoteNames.FreeName(name);
        if (!remote) {
            Fail(remoteNames.Why());
            Disconnect();
            return 1;
        }
        remoteNames.Taken(*remote);  // also when the puts fail: one may have arrived
        const auto announce = [this, &name](const std::string& sentAs) { log_.Sending(name, sentAs); };
        announce(*remote);
        const bool closing = CloseRequested();
        const bool sent = !closing && remoteNames.Put(local, name, *remote, kPutTries, announce);
        if (!sent) {
            const std::string why = closing ? std::string("Close requested") : remoteNames.Why();
            ++notTransferred_;
            log_.Write(NotTransferredLine(why));
            log_.Write("Unable to Send File\r\n");
            Report("Unable to Send File " + name + ": " + why);
            // A file the server refused holds back no other: the next one
            // goes. Without an answer (the link is gone) the cycle ends.
            if (closing || ftp_->LastReplyCode() == 0) {
                Disconnect();
                return 1;
            }
            continue;
        }
        ++transferred_;
        log_.Write("\tFile Transfered\r\n");
        if (!DeleteFile(local)) {
            log_.Write("\tFile NotErased\r\n");
            Disconnect();
            return 1;
        }
        log_.Write("\tFile Erased\r\n");
    }
    log_.Write("Files Transfered " + std::to_string(transferred_) + "\r\n");
    log_.Write("Files Not Transfered " + std::to_string(notTransferred_) + "\r\n");
    // A refused file is tried again after a new dial, as any failed transfer.
    if (notTransferred_ > 0) {
        Disconnect();
        return 1;
    }
    log_.Write("Discount Time " + TimeText() + "\r\n\r\n");
    Disconnect();
    watchdog_->Suspend();
    return 0;
}

void CDialFtpTransfer::RunEnded(int result, int failedCycles) {
    if (result == 0) return;
    std::string why;
    if (watchdog_->Fired()) {
        why = "the time for dialling and sending ran out";
    } else if (CloseRequested()) {
        why = "a close was requested";
    } else {
        why = std::to_string(failedCycles) + " failed cycles (no number answered, or the transfer after the dial failed)";
    }
    const std::string text = "Retries ended: " + why + "; the files wait for the next run";
    log_.Stamped(text);
    Report(text);
}

int RunDialUpUpload() {
    std::atomic<int> dialFailures{0};
    CDialFtpTransfer transfer(dialFailures);
    int result = 1;
    int failedCycles = 0;
    do {
        transfer.HangUp();
        if (transfer.Dial()) {
            result = transfer.Transfer();
        } else {
            result = 2;
        }
        // A transfer that failed after a good dial counts as a failed dial:
        // each cycle is a call, and a server that cannot be reached would
        // otherwise be dialled again and again.
        if (result != 0) {
            ++dialFailures;
            ++failedCycles;
        }
        transfer.HangUp();
    } while (dialFailures < 3 && result != 0 && !CloseRequested());
    transfer.RunEnded(result, failedCycles);
    return result;
}

}  // namespace pallix::upload
