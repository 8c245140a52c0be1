#pragma once
// An installation of the uploaders in a temporary folder, a live FTP server
// on 127.0.0.1 and a way to run the tools as the collector does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "platform/Process.h"
#include "tests/common/FtpTestServer.h"
#include "tests/platform/ChildProcessTestUtil.h"

namespace pallix::uploadtest {

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::TempFolder;
using testutil::WriteFile;
using testutil::WriteScript;

inline constexpr const char* kUser = "store";
inline constexpr const char* kPassword = "night-Pass";

// The FTP server with the uploaders' account; `events` gets a line per
// connection and per command (testutil::FtpServer).
class FtpServer : public testutil::FtpServer {
public:
    explicit FtpServer(const fs::path& root, const std::string& drop = {}, const fs::path& events = {},
                       const std::vector<std::string>& flags = {})
        : testutil::FtpServer(root, kUser, kPassword, drop, events, flags) {}
};
using testutil::CountEvents;
using testutil::HavePyftpdlib;
using testutil::kPython;

// A port nobody listens on (without "208" or "218" in it).
inline std::string DeadServerUrl() { return "ftp://127.0.0.1:9"; }

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// "<temp>/inst/YRQ Pallix" holds a copy of the tool (the tools find their
// files beside their own real path); drive C is "<temp>/c" and the store's
// install folder "C:\Store", so the outbox is "<temp>/c/Store/Data/InBox".
class Installation {
public:
    explicit Installation(const std::string& tag) : temp_(tag) {
        fs::create_directories(Folder());
        fs::create_directories(Outbox());
        fs::create_directories(ServerRoot() / "yrqdir");
        WriteFile(Folder() / "YRQ.ini", "[Settings]\r\nInstallDir=C:\\Store\r\nConnection=1\r\n");
        env_["PALLIX_DRIVES"] = "C=" + (temp_.Path() / "c").string();
        env_["PALLIX_WINDIR"] = (temp_.Path() / "c" / "Windows").string();
    }

    fs::path Folder() const { return temp_.Path() / "inst" / "YRQ Pallix"; }
    fs::path Outbox() const { return temp_.Path() / "c" / "Store" / "Data" / "InBox"; }
    fs::path ServerRoot() const { return temp_.Path() / "server"; }
    fs::path Remote() const { return ServerRoot() / "yrqdir"; }
    fs::path Temp() const { return temp_.Path(); }
    std::string Log() const { return ReadFile(Folder() / "FTPLogFile.txt"); }
    std::map<std::string, std::string>& Env() { return env_; }

    void Defaults(const std::string& text) { WriteFile(Folder() / "YrqFtpDefaults.ini", text); }
    void Settings(const std::string& text) { WriteFile(Folder() / "YrqFtp.ini", text); }

    RunResult Run(const std::string& program, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const fs::path outPath = temp_.Path() / "out.txt";
        const fs::path errPath = temp_.Path() / "err.txt";
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Process process;
        RunResult result;
        const bool started = process.Start(Options(program, out, err));
        close(out);
        close(err);
        if (!started) return result;
        if (!process.Wait(limit)) {
            process.Terminate();
            process.Wait(std::chrono::seconds(10));
            ADD_FAILURE() << program << " did not end in time";
        }
        result.exitCode = process.ExitCode().value_or(-1);
        result.out = ReadFile(outPath);
        result.err = ReadFile(errPath);
        return result;
    }

    // Starts the tool without waiting (for close requests); its output
    // goes nowhere.
    Process Start(const std::string& program) {
        const int none = open("/dev/null", O_WRONLY | O_CLOEXEC);
        Process process;
        process.Start(Options(program, none, none));
        close(none);
        return process;
    }

private:
    StartOptions Options(const std::string& program, int out, int err) {
        const fs::path copy = Folder() / program;
        if (!fs::exists(copy)) fs::copy_file(fs::path(PALLIX_BIN_DIR) / program, copy);
        StartOptions options;
        options.program = copy;
        options.workingFolder = temp_.Path();
        options.env = env_;
        options.stdoutFd = out;
        options.stderrFd = err;
        return options;
    }

    TempFolder temp_;
    std::map<std::string, std::string> env_;
};

// The log with every time of day replaced by "T", so it can be compared.
inline std::string WithoutTimes(const std::string& log) {
    static const std::regex date(R"(\[\d+/\d+/\d+\])");
    static const std::regex time(R"(\d+:\d+:\d+)");
    return std::regex_replace(std::regex_replace(log, date, "[D]"), time, "T");
}

inline std::string Bytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned x = seed;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<char>(x >> 16);
    }
    return bytes;
}

// UTF-16LE text with a byte-order mark and CR LF line ends, as the
// collector writes its products file.
inline std::string Utf16Products() {
    std::string bytes = "\xff\xfe";
    for (char c : std::string("[Products]\r\n1=Fries\r\n2=Nuggets\n3=\r\r\n")) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

}  // namespace pallix::uploadtest
