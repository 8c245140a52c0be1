// A controller's replies to the read-back, as they arrive on the COM port.
// The first byte of the input chooses the framing; the rest is a list of
// replies, each a length byte and that many bytes. A pseudo-terminal
// stands for COM1: at every request that arrives the next reply goes out,
// and the whole read-back runs until the replies run out.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "controller/ControllerFrame.h"
#include "controller/ControllerTiming.h"
#include "controller/ReadBackTables.h"
#include "controller/TSerialComm.h"
#include "controller/TransferPage.h"
#include "fuzz/FuzzSupport.h"

using namespace pallix;

namespace {

// The controller's end of COM1, and an extra opening of the port's own end
// that keeps the line up between the runs.
struct Line {
    int master = -1;
    int port = -1;
    Line() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
        const char* name = ::ptsname(master);
        if (name == nullptr) std::abort();
        port = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (port < 0) std::abort();
        termios raw{};
        ::tcgetattr(port, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(port, TCSANOW, &raw);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        ::setenv("PALLIX_COM1", name, 1);
    }
    // Nothing left over from the run before, in either direction.
    void Clear() const {
        ::ioctl(port, TIOCNXCL);
        ::tcflush(port, TCIOFLUSH);
        ::tcflush(master, TCIOFLUSH);
        char sink[4096];
        while (::read(master, sink, sizeof sink) > 0) {
        }
    }
};

// Answers each request (counted by its closing byte) with the next reply
// until told to stop.
void Answer(const Line& line, std::string_view replies, char close, const std::atomic<bool>& stop) {
    std::size_t next = 0;
    while (!stop) {
        pollfd p{line.master, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0) continue;
        char in[256];
        const ssize_t n = ::read(line.master, in, sizeof in);
        for (ssize_t i = 0; i < n; ++i) {
            if (in[i] != close || next >= replies.size()) continue;
            const std::size_t length = static_cast<uint8_t>(replies[next]);
            const std::string_view reply = replies.substr(next + 1, length);
            next += 1 + length;
            if (!reply.empty() && ::write(line.master, reply.data(), reply.size()) < 0) return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    (void)fuzz::TheSandbox();
    static const Line line;
    static const ScopedControllerTiming timing(FastControllerTiming(std::chrono::milliseconds(50)));
    line.Clear();
    const int language = (data[0] & 1) != 0 ? 5 : 0;
    const std::string_view replies = fuzz::AsText(data + 1, size - 1);
    std::atomic<bool> stop{false};
    std::thread controller(Answer, std::cref(line), replies, PairOf(FramingForLanguage(language)).close,
                           std::cref(stop));
    {
        TSerialComm comm([language] { return language; });
        TransferPage page;
        // On the heap: clang 14 fails on this structure as a local object.
        const auto tables = std::make_unique<ReadBackTables>();
        if (comm.Open(1, 19200)) (void)comm.ReadAllTables(*tables, page);
    }
    stop = true;
    controller.join();
    return 0;
}
