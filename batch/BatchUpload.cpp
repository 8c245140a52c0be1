#include "batch/BatchUpload.h"

#include "batch/BatchBuild.h"
#include "platform/FileSystem.h"
#include "platform/FtpClient.h"
#include "platform/WinPath.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace pallix::batch {

namespace {

constexpr const char* kIndex = "list.txt";
constexpr const char* kPartTail = ".part";

// "<verb> <file> for Rest. No. <folder>"
std::string ForRestaurant(std::string_view verb, const std::string& file, const std::string& folder) {
    return std::string(verb) + " " + file + " for Rest. No. " + folder;
}

// A folder of our own for the local copy of the index, removed with it.
class PrivateFolder {
public:
    PrivateFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pallix-batch-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~PrivateFolder() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string Failure(FtpClient& ftp, const std::string& what) {
    std::string reply = ftp.LastReply();
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
    return reply.empty() ? what : what + ": " + reply;
}

// Puts `local` under a temporary name and renames it to `remote`,
// replacing an older file. False when the new file is not in place.
bool PutWhole(FtpClient& ftp, const std::filesystem::path& local, const std::string& remote,
              bool* noOldToDelete = nullptr) {
    const std::string part = remote + kPartTail;
    if (!ftp.Put(local, part, true)) return false;
    if (ftp.Rename(part, remote)) return true;
    // A server that does not rename over an existing file.
    const bool deleted = ftp.Delete(remote);
    if (!deleted && noOldToDelete) *noOldToDelete = true;
    return ftp.Rename(part, remote);
}

}  // namespace

std::string RemoteNameOf(const std::string& localName) {
    if (localName == "KPFormat.PCP") return "KPFormat.pcp";
    return (localName.size() > 13 ? localName.substr(13, 6) : std::string()) + ".pcp";
}

UploadOutcome UploadAllRestaurants(UploadContext& context) {
    for (const std::string& name : FindFiles(context.posFolder, "*", FindWhat::Folders)) {
        if (NamesEqual(name, kNewProductsFolder)) continue;
        UploadOutcome outcome = UploadRestaurant(context, context.posFolder / name, name);
        if (!outcome.ok) return outcome;
    }
    return {};
}

UploadOutcome UploadRestaurant(UploadContext& context, const std::filesystem::path& folder, const std::string& name) {
    BatchSink& sink = *context.sink;
    const std::string stamp = DateTimeText();
    const std::filesystem::path pcp = ResolveCase(folder / "PCP");
    const std::vector<std::string> files = FindFiles(pcp, "*.PCP");
    if (files.empty()) return {};

    FtpClient ftp;
    FtpOptions options;
    options.host = context.login.host;
    options.port = context.login.port;
    options.user = context.login.username;
    options.password = context.login.password;
    options.passive = true;
    if (!ftp.Connect(options)) {
        sink.Status("Could Not Connect to Server");
        return {false, Failure(ftp, "Could Not Connect to Server")};
    }
    PrivateFolder local;
    if (local.Path().empty()) {
        ftp.Quit();
        return {false, "Cannot create a temporary folder for list.txt"};
    }
    const std::filesystem::path index = local.Path() / kIndex;
    const std::string remoteFolder = "/home/" + context.login.username + "/lumdir/" + name;

    for (const std::string& file : files) {
        if (!ftp.ChangeFolder(remoteFolder)) {
            // Kept for the next run: nothing goes anywhere else.
            sink.Status("Remote Directory Not Found");
            continue;
        }
        const std::string remote = RemoteNameOf(file);
        sink.Status(ForRestaurant("Sending", file, name));
        sink.Progress();

        DeleteFile(index);
        bool noIndex = false;
        if (!ftp.Get(kIndex, index, true)) {
            if (ftp.LastReplyCode() != 550) {
                // Not "no such file": starting a new index would lose the old one.
                const std::string error = Failure(ftp, "Cannot read list.txt");
                ftp.Quit();
                return {false, error};
            }
            sink.Status("No List.txt file on Server");
            noIndex = true;
        }
        if (!AppendToFile(index, remote + "\n")) {
            ftp.Quit();
            return {false, "Cannot write the local copy of list.txt"};
        }
        // The file first, then the index that names it.
        if (!PutWhole(ftp, pcp / file, remote)) {
            const std::string error = Failure(ftp, "Cannot send " + file);
            ftp.Quit();
            return {false, error};
        }
        bool noOldIndex = noIndex;
        if (!PutWhole(ftp, index, kIndex, &noOldIndex)) {
            const std::string error = Failure(ftp, "Cannot send list.txt");
            ftp.Quit();
            return {false, error};
        }
        if (noOldIndex) sink.Status("No List.txt file on Server to Delete");
        DeleteFile(pcp / file);
        sink.History(stamp + " Transfered     " + file);
        DeleteFile(index);
    }
    ftp.Quit();
    return {};
}

}  // namespace pallix::batch
