#pragma once
// A pseudo-terminal that stands for COM1 in the harnesses that talk to a
// controller: the controller's end answers every request (counted by its
// closing byte) with the next reply of the input, each a length byte and
// that many bytes, until the replies run out.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace pallix::fuzz {

class PtyLine {
public:
    // Opens the pair and points PALLIX_COM1 at the port's end. An extra
    // opening of that end keeps the line up between the runs.
    PtyLine() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
        const char* name = ::ptsname(master_);
        if (name == nullptr) std::abort();
        port_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (port_ < 0) std::abort();
        termios raw{};
        ::tcgetattr(port_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(port_, TCSANOW, &raw);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        ::setenv("PALLIX_COM1", name, 1);
    }
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    // Nothing left over from the run before, in either direction.
    void Clear() const {
        ::ioctl(port_, TIOCNXCL);
        ::tcflush(port_, TCIOFLUSH);
        ::tcflush(master_, TCIOFLUSH);
        char sink[4096];
        while (::read(master_, sink, sizeof sink) > 0) {
        }
    }

    // Answers requests from a thread of its own while it lives.
    class Controller {
    public:
        Controller(const PtyLine& line, std::string_view replies, char close)
            : thread_([this, &line, replies, close] { Answer(line.master_, replies, close); }) {}
        ~Controller() {
            stop_ = true;
            thread_.join();
        }
        Controller(const Controller&) = delete;
        Controller& operator=(const Controller&) = delete;

    private:
        void Answer(int master, std::string_view replies, char close) {
            std::size_t next = 0;
            while (!stop_) {
                pollfd p{master, POLLIN, 0};
                if (::poll(&p, 1, 5) <= 0) continue;
                char in[256];
                const ssize_t n = ::read(master, in, sizeof in);
                for (ssize_t i = 0; i < n; ++i) {
                    if (in[i] != close || next >= replies.size()) continue;
                    const std::size_t length = static_cast<uint8_t>(replies[next]);
                    const std::string_view reply = replies.substr(next + 1, length);
                    next += 1 + length;
                    if (!reply.empty() && ::write(master, reply.data(), reply.size()) < 0) return;
                }
            }
        }
        std::atomic<bool> stop_{false};
        std::thread thread_;
    };

private:
    int master_ = -1;
    int port_ = -1;
};

}  // namespace pallix::fuzz
