#pragma once
// The broadband uploader: sends every file of the outbox to the first FTP
// server that can be used, deletes each file that was sent, logs the run
// and takes the server's copy of the settings file.

#include <array>
#include <memory>
#include <string>

#include "platform/FtpClient.h"
#include "upload/UploadCommon.h"

namespace pallix::upload {

class CFtpUpload {
public:
    CFtpUpload() = default;
    ~CFtpUpload();
    CFtpUpload(const CFtpUpload&) = delete;
    CFtpUpload& operator=(const CFtpUpload&) = delete;

    // The whole run: 0 when it went through the outbox (also when some
    // files stay for the next run), 1 when the log cannot be opened, no
    // server can be used, the outbox is missing or a close was requested.
    int Run();

    void SetPaths();
    bool OpenLog();
    void ReadSettings();
    void CloseLog();
    // 0 connected and in the remote folder, 1 no server could be used.
    int Connect();
    void Disconnect();

    int Transferred() const { return transferred_; }
    int NotTransferred() const { return notTransferred_; }

private:
    bool TryServer(const FtpUrl& url);
    void FlipMode();
    void SendFile(const std::string& name, RemoteNames& remoteNames);

    ToolPaths paths_;
    RunLog log_;
    std::array<std::string, 3> servers_;
    std::string user_, password_, mode_, remotePath_;
    std::string uploadFolder_;  // Windows form (UTF-8), as logged and written back
    fs::path localFolder_;
    std::unique_ptr<FtpClient> ftp_;
    int transferred_ = 0;
    int notTransferred_ = 0;
};

}  // namespace pallix::upload
