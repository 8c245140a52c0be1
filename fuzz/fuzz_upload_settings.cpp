// The uploaders' settings: YrqFtp.ini as the tools read it (the first half
// of the input) and the installation's YrqFtpDefaults.ini (the second half),
// with the server names and folders the tools make of them.

#include "fuzz/FuzzSupport.h"
#include "upload/UploadCommon.h"

using namespace pallix;
using namespace pallix::upload;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    const std::string_view all = fuzz::AsText(data, size);
    const auto folder = box.Root() / "YRQ Pallix";
    const auto ftpIni = folder / "YrqFtp.ini";
    const auto defaultsIni = folder / "YrqFtpDefaults.ini";
    fuzz::WriteBytes(ftpIni, all.substr(0, size / 2));
    fuzz::WriteBytes(defaultsIni, all.substr(size / 2));

    RunLog log;  // not opened: lines go nowhere
    const InstallDefaults defaults = ReadInstallDefaults(defaultsIni, log);
    SettingsReader reader(ftpIni, log);
    const std::string server = reader.Take("Server", "Name", defaults.server1, "Server Address");
    (void)reader.TakePassword("User", "PassWord", defaults.password, "Password");
    const std::string remote = reader.Take("Paths", "RemotePath", "/", "Remote Path");
    const std::string local = reader.Take("Paths", "LocalPath", "C:\\Store\\Data\\InBox\\", "Local Path");
    for (const std::string& name : {server, defaults.server2, defaults.server3}) {
        const std::string adjusted = AdjustServerName(name, defaults.server1, defaults.makerHost);
        if (const auto url = ParseFtpUrl(adjusted)) (void)RemoteFolder(url->path);
    }
    (void)RemoteFolder(remote);
    (void)LocalFolder(local);
    (void)CutValue(std::string(all));
    (void)LooksLikeSettingsFile(ftpIni);
    return 0;
}
