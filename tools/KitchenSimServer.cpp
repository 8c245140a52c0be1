/*
 * Serves simulated controllers over pseudo-terminals from a single poll loop. Bytes read from a
 * port go to its controller, and the replies wait in that port's queue until they are due, so a
 * delayed reply on one port does not hold up the others. Stop and RequestDump only write a command
 * byte to a pipe that the loop also polls, which is why signal handlers can call them. Ports are
 * meant to be added before Run starts, since the loop walks the list without a lock.
 */
#include "tools/KitchenSim.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

namespace pallix::sim {

// One line: both ends of the pseudo-terminal, its link and its controller. It has no destructor of
// its own; the server closes the descriptors.
struct KitchenSimServer::Port {
    int master = -1;
    int slave = -1;  // kept open so the line never hangs up between programs
    std::string device;
    std::string link;
    std::unique_ptr<KitchenController> controller;
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    // Sent strictly from the front. A reply that is due waits behind an earlier one that is not,
    // so replies never overtake each other.
    std::deque<Pending> out;
};

KitchenSimServer::KitchenSimServer(const SimOptions& options)
    : options_(options)
{
    // Non-blocking on both ends: a signal handler must not stall on a full pipe, and the loop must
    // not stall on an empty one.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_[0] = wake_[1] = -1;
}

KitchenSimServer::~KitchenSimServer()
{
    for (auto& p : ports_) {
        if (!p->link.empty()) {
            std::error_code ec;
            // symlink_status looks at the link itself and not at its target, so anything other
            // than a symbolic link now at that path is left in place.
            if (std::filesystem::is_symlink(std::filesystem::symlink_status(p->link, ec)))
                std::filesystem::remove(p->link, ec);
        }
        if (p->slave >= 0)
            ::close(p->slave);
        if (p->master >= 0)
            ::close(p->master);
    }
    for (int fd : wake_)
        if (fd >= 0)
            ::close(fd);
}

bool KitchenSimServer::AddPort(const std::string& link, std::string& error)
{
    auto port = std::make_unique<Port>();
    // O_NONBLOCK lets ServePort read until nothing is left; O_NOCTTY keeps the terminal from
    // becoming the simulator's controlling terminal.
    port->master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port->master < 0 || ::grantpt(port->master) != 0 || ::unlockpt(port->master) != 0) {
        // The message is built before the close, which could change errno.
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        if (port->master >= 0)
            ::close(port->master);
        return false;
    }
    char name[128];
    if (::ptsname_r(port->master, name, sizeof name) != 0) {
        error = "cannot name the pseudo-terminal";
        ::close(port->master);
        return false;
    }
    port->device = name;
    port->slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port->slave >= 0) {
        termios tio{};
        // Raw mode passes bytes through unchanged. With the default settings the terminal would
        // echo input, translate line ends and act on control characters.
        if (::tcgetattr(port->slave, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::cfsetispeed(&tio, B19200);
            ::cfsetospeed(&tio, B19200);
            ::tcsetattr(port->slave, TCSANOW, &tio);
        }
    }
    if (!link.empty()) {
        std::error_code ec;
        // The result is not checked, as there may be no old link; create_symlink then sets ec
        // anew.
        std::filesystem::remove(link, ec);
        std::filesystem::create_symlink(port->device, link, ec);
        if (ec) {
            error = "cannot link " + link + ": " + ec.message();
            ::close(port->slave);
            ::close(port->master);
            return false;
        }
        port->link = link;
    }
    port->controller = std::make_unique<KitchenController>(options_);
    // Only a complete port joins the list, so the failure paths above close their descriptors
    // themselves.
    ports_.push_back(std::move(port));
    return true;
}

std::string KitchenSimServer::DevicePath(std::size_t i) const
{
    return ports_.at(i)->device;
}

KitchenController& KitchenSimServer::Controller(std::size_t i)
{
    return *ports_.at(i)->controller;
}

void KitchenSimServer::Stop()
{
    // write may be called from a signal handler, unlike most of the library. The byte wakes poll
    // in Run, which does the rest.
    const char c = 'q';
    if (wake_[1] >= 0)
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
}

void KitchenSimServer::RequestDump()
{
    const char c = 'd';
    if (wake_[1] >= 0)
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
}

std::string KitchenSimServer::DumpAll() const
{
    std::string all;
    for (std::size_t i = 0; i < ports_.size(); ++i) {
        all += "[COM" + std::to_string(i + 1) + "]\n";
        all += "device=" + ports_[i]->device + "\n";
        all += ports_[i]->controller->Dump();
    }
    return all;
}

bool KitchenSimServer::WriteDump() const
{
    if (dumpFile_.empty())
        return true;
    // Written beside the target and renamed over it, so a reader finds either the old dump or the
    // new one, never half of one. The inner block closes the stream before the rename.
    const std::string tmp = dumpFile_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << DumpAll();
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, dumpFile_, ec);
    return !ec;
}

void KitchenSimServer::ServePort(Port& port)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(port.master, buf, sizeof buf);
        if (n > 0) {
            const auto now = std::chrono::steady_clock::now();
            auto due = now;
            for (auto& chunk : port.controller->Receive(std::string_view(buf, static_cast<std::size_t>(n)))) {
                // Delays add up, each counting from the chunk before: delays of 0 and 40 ms fall
                // due at now and now + 40 ms.
                due += chunk.delay;
                port.out.push_back({due, std::move(chunk.bytes)});
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;  // EAGAIN, or EIO while no program holds the line
    }
}

void KitchenSimServer::Run()
{
    using clock = std::chrono::steady_clock;
    for (;;) {
        std::vector<pollfd> fds;
        // The wake pipe takes slot 0, so port i is found at fds[i + 1] below.
        fds.push_back({wake_[0], POLLIN, 0});
        int timeout = -1;
        const auto now = clock::now();
        for (auto& p : ports_) {
            short events = POLLIN;
            if (!p->out.empty()) {
                // POLLOUT is asked for only once the front chunk is due. A terminal is nearly
                // always writable, so asking earlier would make poll return at once, over and
                // over.
                if (p->out.front().due <= now)
                    events |= POLLOUT;
                else {
                    // The cast rounds down, so 1 is added: 0.4 ms left becomes a timeout of 1 and
                    // not 0, which would spin until the chunk is due. The shortest wait among the
                    // ports wins.
                    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(p->out.front().due - now).count() + 1;
                    timeout = timeout < 0 ? static_cast<int>(ms) : std::min(timeout, static_cast<int>(ms));
                }
            }
            fds.push_back({p->master, events, 0});
        }
        const int r = ::poll(fds.data(), fds.size(), timeout);
        // After an interrupted poll the revents are still 0, so the round goes on and merely sends
        // what is due.
        if (r < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) {
            char cmds[64];
            const ssize_t n = ::read(wake_[0], cmds, sizeof cmds);
            // Commands run in the order they were written: "dq" dumps and then stops, and whatever
            // follows a 'q' is dropped.
            for (ssize_t i = 0; i < n; ++i) {
                if (cmds[i] == 'q')
                    return;
                if (cmds[i] == 'd')
                    WriteDump();
            }
        }
        for (std::size_t i = 0; i < ports_.size(); ++i) {
            Port& p = *ports_[i];
            const short rev = fds[i + 1].revents;
            if (rev & POLLIN)
                ServePort(p);
            else if (rev & (POLLHUP | POLLERR)) {
                // Our own slave descriptor keeps the line up; should it hang
                // up all the same, wait a little instead of spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            while (!p.out.empty() && p.out.front().due <= clock::now()) {
                auto& front = p.out.front();
                const ssize_t n = ::write(p.master, front.bytes.data(), front.bytes.size());
                if (n < 0) {
                    // The chunk stays at the front, and the next poll waits for the line to take
                    // more.
                    if (errno == EAGAIN || errno == EINTR)
                        break;
                    p.out.pop_front();  // the line is gone: drop the reply
                    continue;
                }
                // A write may take only part of the chunk; the rest stays at the front and is
                // tried again at once.
                front.bytes.erase(0, static_cast<std::size_t>(n));
                if (front.bytes.empty())
                    p.out.pop_front();
            }
        }
    }
}

}  // namespace pallix::sim
