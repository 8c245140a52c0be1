#include "endofday/Uploader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "endofday/EodTiming.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/Process.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"

namespace pallix::eod {

namespace {

using std::chrono::milliseconds;

// Waits up to `limit` for `uploader` to end, meanwhile taking what it writes
// to `fd` (the read end of its standard error, which stays open while the
// uploader lives): the last kUploaderSaidBytes are kept.
bool WaitTaking(Process& uploader, int& fd, milliseconds limit, std::string& said)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    const auto take = [&] {
        char buf[4096];
        for (ssize_t n; fd >= 0;) {
            n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return;  // nothing more for now
            if (n == 0) {  // it closed its standard error
                ::close(fd);
                fd = -1;
                return;
            }
            said.append(buf, static_cast<std::size_t>(n));
            if (said.size() > kUploaderSaidBytes)
                said.erase(0, said.size() - kUploaderSaidBytes);
        }
    };
    while (true) {
        // Its end is looked at ten times a second while it writes.
        if (uploader.Wait(milliseconds(0))) {
            take();
            return true;
        }
        const auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
        if (left <= milliseconds(0))
            return false;
        if (fd < 0)
            return uploader.Wait(left);
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min(left, milliseconds(100)).count()));
        take();
    }
}

}  // namespace

UploaderRun RunUploader(const std::filesystem::path& folder, int connection)
{
    UploaderRun run;
    run.name = connection == 1 ? "YRQftp" : connection == 2 ? "YRQFtpModem" : "";
    if (run.name.empty())
        return run;
    // The uploader finds the outbox through YRQ.ini [Settings] InstallDir,
    // which the monitor writes when it starts. Before the monitor has run
    // here (a send from PC Pallix on a new installation, or a night cut
    // before the monitor wrote it), the collector names its own folder
    // there, as the monitor would: the files leave from this outbox, not
    // from the default folder's.
    IniFile yrq(yrq_ini::FileIn(folder));
    if (yrq_ini::ReadInstallDir(yrq, "").empty())
        yrq.Edit([&](IniFile::Editor& e) { yrq_ini::WriteInstallDir(e, yrq_ini::InstallDirOf(folder)); });
    StartOptions options;
    options.program = ResolveCase(ProgramFilesFolderOf(folder) / run.name);
    options.workingFolder = folder;
    options.quietConsole = true;  // the uploader logs to its own file
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        options.stderrFd = fds[1];
    }
    Process uploader;
    run.started = StartSuiteProgram(options, uploader, run.why);
    if (fds[1] >= 0)
        ::close(fds[1]);
    int& fd = fds[0];
    if (run.started) {
        const EodTiming timing = CurrentEodTiming();
        if (WaitTaking(uploader, fd, timing.uploaderWait, run.said)) {
            run.exitCode = uploader.ExitCode();
        } else {
            // Asked first, as closing its windows would; ended if it stays.
            uploader.RequestClose();
            if (!WaitTaking(uploader, fd, timing.uploaderCloseWait, run.said)) {
                uploader.Terminate();
                uploader.Wait(std::chrono::seconds(5));
            }
        }
    }
    if (fd >= 0)
        ::close(fd);
    return run;
}

std::string UploaderReport(const UploaderRun& run)
{
    if (run.name.empty() || (run.exitCode == 0 && run.said.empty()))
        return {};
    std::string text = run.name;
    if (!run.started)
        text += run.why.empty() ? " could not be started" : " did not start: " + run.why;
    else if (!run.exitCode)
        text += " did not end in its time and was stopped";
    else
        text += " ended with exit code " + std::to_string(*run.exitCode);
    text += "; the files stay in the outbox";
    if (run.said.empty())
        return text + ".\n";
    text += ". It said:\n";
    std::size_t start = 0;
    while (start < run.said.size()) {
        auto end = run.said.find('\n', start);
        if (end == std::string::npos)
            end = run.said.size();
        std::string line = run.said.substr(start, end - start);
        start = end + 1;
        MaskControlCharacters(line);
        if (!line.empty())
            text += "\t\t" + line + "\n";
    }
    return text;
}

}  // namespace pallix::eod
