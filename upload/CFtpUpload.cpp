/*
 * Runs one upload session from start to end: it resolves the paths, opens the log, reads the
 * settings, connects, and hands the outbox files one by one to SendFile. The order is fixed, since
 * the log and the settings need paths_, and connecting needs the servers, login and mode that
 * ReadSettings fills in. After Connect, ftp_ is non-null only if a server was usable, and the
 * transfer loop relies on that.
 */
#include "upload/CFtpUpload.h"

#include <iostream>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/YrqIni.h"

namespace pallix::upload {

namespace {
constexpr const char* kVersion = "6.0";
}

// Covers callers that use the steps singly, and exceptions. Both calls do nothing when Run has
// already done them.
CFtpUpload::~CFtpUpload() {
    Disconnect();
    CloseLog();
}

void CFtpUpload::SetPaths() {
    paths_ = ResolveToolPaths();
    RemoveStaleTemporaryFiles(paths_.folder);
}

bool CFtpUpload::OpenLog() {
    if (!log_.Open(paths_.log)) return false;
    log_.Header(kVersion);
    return true;
}

void CFtpUpload::CloseLog() { log_.Close(); }

void CFtpUpload::ReadSettings() {
    const InstallDefaults d = ReadInstallDefaults(paths_.defaultsIni, log_);
    SettingsReader s(paths_.ftpIni, log_);
    const std::array<std::pair<const char*, const std::string*>, 3> names = {
        {{"Name", &d.server1}, {"Name2", &d.server2}, {"Name3", &d.server3}}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& def = *names[i].second;
        servers_[i] = CutValue(AdjustServerName(s.Peek("Server", names[i].first, def), def, d.makerHost));
        s.WriteBack("Server", names[i].first, servers_[i]);
        s.LogSetting("Server Address " + std::to_string(i + 1) + ": ", Utf8ToAnsi(servers_[i]));
    }
    user_ = s.Take("User", "User", d.user, "User: ");
    // A password found only in the defaults is used but not copied into the settings file, and the
    // log gets a mask instead of the value.
    password_ = s.TakePassword("User", "PassWord", d.password, "Password: ");
    mode_ = s.Take("Server", "Mode", "passive", "FTP Mode: ");
    remotePath_ = s.Take("Paths", "RemotePath", "/yrqdir/", "Remote Path: ");
    std::string install =
        CutValue(yrq_ini::ReadInstallDir(IniFile(paths_.yrqIni)));
    // C:\QMK gives C:\QMK\Data\InBox\, with or without a closing backslash. InstallDir in the FTP
    // settings file receives this longer path, while the install folder itself is read from the
    // YRQ file.
    uploadFolder_ = UploadFolderIn(install);
    s.WriteBackPath("Settings", "InstallDir", uploadFolder_);
    s.LogSetting("Local Path: ", Utf8ToAnsi(uploadFolder_));
    localFolder_ = LocalFolder(uploadFolder_);
}

// Any mode text without "active" in it counts as passive. The new mode is saved at once, so the
// next run begins with the last mode tried.
void CFtpUpload::FlipMode() {
    mode_ = mode_.find("active") != std::string::npos ? "passive" : "active";
    IniFile ini(paths_.ftpIni);
    ini.SetCreateOwnerOnly(true);
    ini.WriteString("Server", "Mode", mode_);
}

// Tries the current mode, then the other one. A second failure does not flip back, so starting
// from passive, server 1 is tried passive then active, and server 2 active then passive. On false,
// ftp_ is null.
bool CFtpUpload::TryServer(const FtpUrl& url) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        log_.Stamped("Get " + mode_ + " FTP Connection");
        FtpOptions options;
        options.host = url.host;
        options.port = url.port;
        options.user = user_;
        options.password = password_;
        options.passive = mode_.find("active") == std::string::npos;
        options.stallTimeout = ServerReplyTimeLimit();
        ftp_ = std::make_unique<FtpClient>();
        if (ftp_->Connect(options)) {
            // A server without the remote folder would take the files into
            // the account's home: it cannot be used.
            if (ftp_->ChangeFolder(RemoteFolder(url.path))) return true;
            // The text must be read before the client is dropped. The login worked, so the other
            // mode is not tried and the next server gets its turn.
            const std::string text = ErrorText(*ftp_);
            log_.Stamped("Error: " + text);
            Report("Error: " + text);
            ftp_.reset();
            return false;
        }
        log_.Stamped("Error: " + ErrorText(*ftp_));
        ftp_.reset();
        if (attempt == 0) FlipMode();
    }
    return false;
}

int CFtpUpload::Connect() {
    Disconnect();
    std::cout << "YRQftp Version " << kVersion << std::endl;
    for (const std::string& server : servers_) {
        const std::string url = server + remotePath_;
        std::cout << "strFtpSite " << url << std::endl;
        const auto parsed = ParseFtpUrl(url);
        if (!parsed) {
            log_.Stamped("Invalid URL: " + url);
            continue;
        }
        if (TryServer(*parsed)) return 0;
    }
    return 1;
}

void CFtpUpload::Disconnect() {
    if (ftp_) ftp_->Quit();
    ftp_.reset();
}

void CFtpUpload::SendFile(const std::string& name, RemoteNames& remoteNames) {
    const fs::path local = localFolder_ / name;
    const auto announce = [this, &name](const std::string& remote) { log_.Sending(name, remote); };
    const std::optional<std::string> free = remoteNames.FreeName(name);
    announce(free.value_or(name));
    // A name that could not be checked is not sent: it might replace a
    // file already on the server.
    if (free) remoteNames.Taken(*free);  // also when the put fails: it may have arrived
    // One try only: a failed put leaves the file for the next run, while a name found held leads
    // to another free name without using up the try.
    if (free && remoteNames.Put(local, name, *free, 1, announce)) {
        ++transferred_;
        log_.Write("\tFile Transfered\r\n");
        // A file that cannot be erased still counts as transferred, and the next run finds it in
        // the outbox again.
        log_.Write(DeleteFile(local) ? "\tFile Erased\r\n" : "\tFile NotErased\r\n");
    } else {
        ++notTransferred_;
        log_.Write(NotTransferredLine(remoteNames.Why()));
        Report("Not sent: " + name + ": " + remoteNames.Why());
    }
}

int CFtpUpload::Run() {
    SetPaths();
    if (!OpenLog()) {
        Report("Unable to open FTP Log file");
        return 1;
    }
    ReadSettings();
    if (Connect() != 0) {
        CloseLog();
        return 1;
    }
    log_.Write("Connect Time " + TimeText() + "\r\n");
    log_.Write("Local Directory " + Utf8ToAnsi(uploadFolder_) + "\r\n");
    if (const auto problem = UploadFolderProblem(uploadFolder_, localFolder_, paths_.yrqIni)) {
        log_.Write(*problem + "\r\n");
        Report(*problem);
        Disconnect();
        CloseLog();
        return 1;
    }
    transferred_ = 0;
    notTransferred_ = 0;
    bool interrupted = false;
    RemoteNames remoteNames(*ftp_);
    for (const std::string& name : FindFiles(localFolder_, "*", FindWhat::Files)) {
        if (CloseRequested()) {
            interrupted = true;
            break;
        }
        SendFile(name, remoteNames);
    }
    // Done last, so the fetched settings count from the next run. No clear answer about the file
    // means no fetch. A close requested during the last file skips this step, yet the run returns
    // 0.
    if (!interrupted && !CloseRequested()) {
        const auto held = remoteNames.Holds("yrqftp.ini");
        if (held && *held) TakeServerSettings(*ftp_, paths_.ftpIni);
    }
    log_.Write("Files Transfered " + std::to_string(transferred_) + "\r\n");
    log_.Write("Files Not Transfered " + std::to_string(notTransferred_) + "\r\n");
    log_.Write("Disconnect Time " + TimeText() + "\r\n\r\n");
    Disconnect();
    CloseLog();
    return interrupted ? 1 : 0;
}

}  // namespace pallix::upload
