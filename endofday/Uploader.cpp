#include "endofday/Uploader.h"

#include "endofday/EodTiming.h"
#include "platform/Process.h"
#include "platform/WinPath.h"

namespace pallix::eod {

bool RunUploader(const std::filesystem::path& folder, int connection)
{
    const char* name = connection == 1 ? "YRQftp" : connection == 2 ? "YRQFtpModem" : nullptr;
    if (!name)
        return false;
    StartOptions options;
    options.program = ResolveCase(folder / name);
    options.workingFolder = folder;
    options.quietConsole = true;  // the uploader logs to its own file
    Process uploader;
    if (!uploader.Start(options))
        return false;
    const EodTiming timing = CurrentEodTiming();
    if (!uploader.Wait(timing.uploaderWait)) {
        // Asked first, as closing its windows would; ended if it stays.
        uploader.RequestClose();
        if (!uploader.Wait(timing.uploaderCloseWait)) {
            uploader.Terminate();
            uploader.Wait(std::chrono::seconds(5));
        }
    }
    return true;
}

}  // namespace pallix::eod
