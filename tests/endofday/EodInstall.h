#pragma once
// A temporary installation for running the built collector: POSInterface
// with PCPallix.ini and LaborCfg.txt, "YRQ Pallix" with YRQ.ini, a copy of
// YRQeod and a stub uploader. The collector runs with the short time
// limits (PALLIX_EOD_FAST_TIMING).

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "tests/platform/LockTestUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace pallix::eod::test {

namespace fs = std::filesystem;

// The reply time-out the collector runs with in these tests (ms).
inline constexpr int kFastReplyMs = 400;

class EodInstall {
public:
    EodInstall()
    {
        char tmpl[] = "/tmp/pallix-eodinst-XXXXXX";
        root_ = ::mkdtemp(tmpl);
        fs::create_directories(Pcp());
        fs::create_directories(Folder());
        fs::create_directories(root_ / "Windows");
        fs::copy_file(fs::path(PALLIX_BIN_DIR) / "YRQeod", Folder() / "YRQeod");
        PcpIni().WriteString("Communication Port", "Port", "1");
        PcpIni().WriteString("Version", "Number", "6.1");
        Yrq().WriteString("Settings", "XWNum", "R1234567");
        Yrq().WriteString("Settings", "Connection", "1");
        Yrq().WriteString("Settings", "EODErrorMessage", "0");
    }
    ~EodInstall()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path Root() const { return root_; }
    fs::path Pcp() const { return root_ / "POSInterface"; }
    fs::path Folder() const { return root_ / "YRQ Pallix"; }
    fs::path Inbox() const { return Folder() / "Data" / "Inbox"; }
    fs::path Sent() const { return Folder() / "sent"; }
    IniFile Yrq() const { return IniFile(Folder() / "YRQ.ini"); }
    IniFile PcpIni() const { return IniFile(Pcp() / "PCPallix.ini"); }

    // Uploaders: "send" copies the outbox to sent/ and empties it, "chatty"
    // does so with a line on its standard output and error, "keep" leaves
    // it, "refuse" leaves it with a reason on its standard error and exit
    // code 1, "flood" so after a megabyte there, "hang" ignores the close
    // request and never ends.
    static constexpr const char* kUploaderChatter = "uploader console line";
    void SetUploader(const std::string& kind, const char* name = "YRQftp")
    {
        std::string body = "#!/bin/sh\n";
        if (kind == "chatty")
            body += std::string("echo '") + kUploaderChatter + " (out)'\necho '" + kUploaderChatter + " (err)' >&2\n";
        if (kind == "send" || kind == "chatty")
            body += "mkdir -p sent && cp Data/Inbox/* sent/ && rm -f Data/Inbox/*\n";
        else if (kind == "refuse")
            body += "echo 'YRQftp: FTPLogFile.txt cannot be opened (Permission denied)' >&2\nexit 1\n";
        else if (kind == "flood")
            body += "head -c 1000000 /dev/zero | tr '\\0' x >&2\necho >&2\necho 'last words' >&2\nexit 1\n";
        else if (kind == "hang")
            body += "trap '' TERM\necho started > hung.txt\nwhile :; do sleep 1; done\n";
        else
            body += "echo started > kept.txt\n";
        const fs::path p = Folder() / name;
        std::ofstream(p) << body;
        ::chmod(p.c_str(), 0755);
    }

    void PutInOutbox(const std::string& name, const std::string& text = "waiting\n")
    {
        fs::create_directories(Inbox());
        std::ofstream(Inbox() / name, std::ios::binary) << text;
    }

    // From now on the collector runs as on a full disk: no file it writes
    // can take a byte (a file-size limit of 0, its signal ignored), while
    // files can still be created, renamed and removed.
    void FillDisk(bool full) { LeaveRoom(full ? std::optional<int>(0) : std::nullopt); }
    // As on a nearly full disk: no file it writes grows past `blocks` of
    // 512 bytes (a write that would is cut there); nothing: no limit.
    void LeaveRoom(std::optional<int> blocks) { room_ = blocks; }
    // From now on the collector's standard output and error go to one file,
    // read by Console(), instead of the test's.
    void CaptureConsole() { captureConsole_ = true; }
    // From now on the collector runs as `user` (the installation's folders
    // open to every user, as an installation with several users has them);
    // false when this process cannot act as another user.
    bool RunAs(const char* user)
    {
        if (!testutil::AsUser(user, {}))
            return false;
        for (const fs::path& folder : {root_, Pcp(), Folder(), root_ / "Windows"})
            ::chmod(folder.c_str(), 0777);
        user_ = user;
        return true;
    }
    std::string Console() const { return Read(root_ / "console.txt"); }

    // Runs the collector; returns its exit code (-1 as 255).
    int Run(const std::string& args = " /x", std::map<std::string, std::string> env = {})
    {
        Process p;
        if (!Start(p, args, std::move(env)))
            return -1000;
        if (!p.Wait(std::chrono::seconds(60))) {
            p.Terminate();
            p.Wait(std::chrono::seconds(5));
            return -2000;
        }
        return p.ExitCode().value_or(-3000);
    }

    // From now on the collector started is `program` (a copy elsewhere).
    void SetProgram(const fs::path& program) { program_ = program; }

    // Starts the collector as Run does and leaves it running.
    bool Start(Process& p, const std::string& args = " /x", std::map<std::string, std::string> env = {})
    {
        const fs::path program = program_.empty() ? Folder() / "YRQeod" : program_;
        StartOptions o;
        o.program = program;
        if (room_) {
            o.program = "/bin/sh";
            o.args = {"-c", "trap '' XFSZ; ulimit -f " + std::to_string(*room_) + "; exec \"$0\" \"$@\"",
                      program.string()};
        }
        std::istringstream in(args);
        for (std::string a; in >> a;)
            o.args.push_back(a);
        o.workingFolder = root_;
        o.env = std::move(env);
        o.env.emplace("PALLIX_EOD_FAST_TIMING", std::to_string(kFastReplyMs));  // unless the test sets its own
        o.env["PALLIX_WINDIR"] = (root_ / "Windows").string();
        o.env.emplace("PALLIX_DRIVES", "C=" + (root_ / "drive_c").string());  // unless the test maps its own
        int console = -1;
        if (captureConsole_) {
            console = ::open((root_ / "console.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            o.stdoutFd = console;
            o.stderrFd = console;
        }
        const bool started = p.Start(user_ ? *testutil::AsUser(user_, o) : o);
        if (console >= 0)
            ::close(console);
        return started;
    }

    static std::string Read(const fs::path& path)
    {
        std::string bytes;
        ReadFileBytes(path, bytes);
        return bytes;
    }

private:
    fs::path root_;
    fs::path program_;
    std::optional<int> room_;
    bool captureConsole_ = false;
    const char* user_ = nullptr;
};

}  // namespace pallix::eod::test
