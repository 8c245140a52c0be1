/*
 * Shares one serial port between the main thread, which opens, writes and closes it, and a
 * listener thread that sleeps in poll() and collects what arrives. Received bytes gather in a
 * buffer under the mutex; Wait sleeps on the condition variable until there are some, and
 * TakeReceived empties the buffer. A pipe wakes the listener whenever the port or the stop flag
 * changes. The generation number tells it whether a poll result still belongs to the port that is
 * open now.
 */
#include "endofday/EodPort.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/Process.h"

namespace pallix::eod {

EodPort::EodPort()
{
    // Non-blocking, so the listener's draining read ends at an empty pipe and Wake never waits on
    // a full one, whose unread bytes wake poll() anyway.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_[0] = wake_[1] = -1;
    listener_ = std::thread([this] { Listen(); });
}

EodPort::~EodPort()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // The listener uses both the port and the pipe, so it must be joined before either is closed.
    Wake();
    listener_.join();
    serial_.Close();
    for (int fd : wake_)
        if (fd >= 0)
            ::close(fd);
}

void EodPort::Wake()
{
    if (wake_[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
    }
}

bool EodPort::Open(int port)
{
    bool ok;
    {
        std::lock_guard lock(mutex_);
        if (serial_.IsOpen())
            return true;
        ok = serial_.Open(port, 19200);
        ++generation_;
        received_.clear();
    }
    // The listener may be asleep without this port in its set; waking it makes it go round and
    // pick up the new descriptor.
    Wake();
    return ok;
}

void EodPort::Close()
{
    {
        std::unique_lock lock(mutex_);
        // A poll() in progress holds the port's file, and with it the
        // port's lock: the listener leaves it before the port is closed,
        // so the port can be opened again at once.
        closing_ = true;
        Wake();
        // Waiting releases the mutex so the listener can clear polling_; closing_ keeps it from
        // taking the descriptor again before the close.
        cv_.wait(lock, [this] { return !polling_; });
        serial_.Close();
        closing_ = false;
        ++generation_;
        received_.clear();
    }
    Wake();
}

bool EodPort::IsOpen()
{
    std::lock_guard lock(mutex_);
    return serial_.IsOpen();
}

void EodPort::Write(const std::string& bytes)
{
    // Only this thread opens and closes the port, so the descriptor holds.
    serial_.Write(bytes.data(), static_cast<int>(bytes.size()));
}

EodPort::Event EodPort::Wait(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    std::unique_lock lock(mutex_);
    auto ready = [this] { return !received_.empty() || closeRequested_; };
    if (deadline)
        cv_.wait_until(lock, *deadline, ready);
    else
        cv_.wait(lock, ready);
    // Bytes come before a close request, which stays set and is reported once the buffer has been
    // taken.
    if (!received_.empty())
        return Event::Bytes;
    if (closeRequested_)
        return Event::CloseRequest;
    return Event::Timer;
}

std::string EodPort::TakeReceived()
{
    std::lock_guard lock(mutex_);
    return std::exchange(received_, {});
}

void EodPort::Listen()
{
    const int closeFd = CloseRequestFd();
    bool closeSeen = false;
    unsigned hungGeneration = ~0u;  // a line that hung up is not polled again
    for (;;) {
        int fd = -1;
        unsigned generation;
        {
            std::lock_guard lock(mutex_);
            if (stop_)
                return;
            generation = generation_;
            if (serial_.IsOpen() && hungGeneration != generation && !closing_) {
                fd = serial_.Handle();
                polling_ = true;
            }
        }
        pollfd fds[3];
        nfds_t n = 0;
        fds[n++] = {wake_[0], POLLIN, 0};
        const nfds_t closeAt = n;
        // The close descriptor is not read here, so once seen it would stay readable and make
        // poll() return at once every time.
        if (closeFd >= 0 && !closeSeen)
            fds[n++] = {closeFd, POLLIN, 0};
        // With all three entries the port is at 2; without the close entry closeAt and portAt are
        // both 1.
        const nfds_t portAt = n;
        if (fd >= 0)
            fds[n++] = {fd, POLLIN, 0};
        const int polled = ::poll(fds, n, -1);
        if (fd >= 0) {
            std::lock_guard lock(mutex_);
            polling_ = false;
            cv_.notify_all();
        }
        if (polled < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            char buf[64];
            while (::read(wake_[0], buf, sizeof buf) > 0) {
            }
        }
        if (closeAt < portAt && (fds[closeAt].revents & POLLIN)) {
            closeSeen = true;
            std::lock_guard lock(mutex_);
            closeRequested_ = true;
            cv_.notify_all();
        }
        if (fd < 0 || !fds[portAt].revents)
            continue;
        std::lock_guard lock(mutex_);
        // The port may have changed since poll() returned: polled at generation 1, closed (2) and
        // reopened (3), the old result is dropped.
        if (generation != generation_ || !serial_.IsOpen())
            continue;
        const std::size_t before = received_.size();
        char buf[256];
        for (int got; (got = serial_.Read(buf, sizeof buf)) > 0;)
            received_.append(buf, static_cast<std::size_t>(got));
        // A hang-up counts only when no bytes were left to read; the port is then left out until
        // an open or close changes the generation.
        if (received_.size() > before)
            cv_.notify_all();
        else if (fds[portAt].revents & (POLLHUP | POLLERR))
            hungGeneration = generation;
    }
}

}  // namespace pallix::eod
