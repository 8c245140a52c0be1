#pragma once
// A live FTP server on 127.0.0.1 for the tests (pyftpdlib under the system
// Python), at a port the system picks. It ends with the test, or when its
// standard input closes should the test process die.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"

namespace pallix::testutil {

inline constexpr const char* kPython = "/usr/bin/python3";

inline bool HavePyftpdlib() {
    static const bool have = [] {
        Process probe;
        if (!probe.Start({kPython, {"-c", "import pyftpdlib"}, {}, false, {}})) return false;
        return probe.Wait(std::chrono::seconds(60)) && probe.ExitCode() == 0;
    }();
    return have;
}

class FtpServer {
public:
    // `drop`: the link drops in the middle of every upload whose name holds it.
    // `events`: a file that gets "connect" and "disconnect" lines as control
    // connections open and close, and the name of each command received.
    FtpServer(const std::filesystem::path& root, const std::string& user, const std::string& password,
              const std::string& drop = {}, const std::filesystem::path& events = {},
              const std::vector<std::string>& flags = {}) {
        int input[2];
        int output[2];
        if (pipe2(input, O_CLOEXEC) != 0) return;
        if (pipe2(output, O_CLOEXEC) != 0) {
            close(input[0]);
            close(input[1]);
            return;
        }
        StartOptions options;
        options.program = kPython;
        options.args = {std::string(PALLIX_SOURCE_DIR) + "/tests/common/ftpserver.py", root.string(), user, password,
                        "--watch-stdin"};
        if (!drop.empty()) options.args.push_back("--drop=" + drop);
        if (!events.empty()) options.args.push_back("--events=" + events.string());
        options.args.insert(options.args.end(), flags.begin(), flags.end());
        options.stdinFd = input[0];
        options.stdoutFd = output[1];
        const bool started = process_.Start(options);
        close(input[0]);
        close(output[1]);
        stdin_ = input[1];
        if (started) port_ = ReadPort(output[0]);
        close(output[0]);
    }
    ~FtpServer() { Stop(); }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    int Port() const { return port_; }
    std::string Url() const { return "ftp://127.0.0.1:" + std::to_string(port_); }

    void Stop() {
        if (process_.Running()) {
            process_.Terminate();
            process_.Wait(std::chrono::seconds(30));
        }
        if (stdin_ >= 0) close(stdin_);
        stdin_ = -1;
    }

private:
    static int ReadPort(int fd) {
        std::string line;
        while (line.find('\n') == std::string::npos) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 30000) <= 0) return 0;
            char buffer[64];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return 0;
            line.append(buffer, static_cast<size_t>(n));
        }
        return std::atoi(line.c_str());
    }

    Process process_;
    int stdin_ = -1;
    int port_ = 0;
};

// How many lines of an events file read `event`.
inline int CountEvents(const std::filesystem::path& events, const std::string& event) {
    std::ifstream in(events);
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line == event ? 1 : 0;
    return count;
}

// Waits until the events file holds `count` lines `event` (a generous
// ceiling only guards against a hang); true when it does.
inline bool WaitForEvents(const std::filesystem::path& events, const std::string& event, int count) {
    const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (CountEvents(events, event) < count) {
        if (std::chrono::steady_clock::now() > ceiling) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace pallix::testutil
