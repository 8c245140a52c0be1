#include "wire/CSerial.h"

#include "wire/ControllerTiming.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace pallix {

namespace {

// Input queue size of the port.
constexpr std::size_t kQueueSize = 10000;

bool BaudConstant(int baud, speed_t& out)
{
    switch (baud) {
    case 1200: out = B1200; return true;
    case 2400: out = B2400; return true;
    case 4800: out = B4800; return true;
    case 9600: out = B9600; return true;
    case 19200: out = B19200; return true;
    case 38400: out = B38400; return true;
    case 57600: out = B57600; return true;
    case 115200: out = B115200; return true;
    default: return false;
    }
}

int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0)
        return 0;
    // Round up so a wait never ends a hair early and polls again.
    return static_cast<int>(left) + 1;
}

}  // namespace

CSerial::~CSerial()
{
    Close();
}

std::string CSerial::DevicePath(int port)
{
    const std::string name = "PALLIX_COM" + std::to_string(port);
    if (const char* value = std::getenv(name.c_str()); value && *value)
        return value;
    return "/dev/ttyS" + std::to_string(port - 1);
}

bool CSerial::Open(int port, int baud)
{
    if (IsOpen())
        return true;
    speed_t speed;
    if (port < 1 || !BaudConstant(baud, speed))
        return false;
    const std::string path = DevicePath(port);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    auto fail = [fd] {
        ::close(fd);
        return false;
    };
    if (!::isatty(fd))
        return fail();
    // Without sharing: the lock refuses a second open of the device from
    // any program (and from this one), the exclusive flag any further open
    // of the terminal.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail();
    if (::ioctl(fd, TIOCEXCL) != 0)
        return fail();

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return fail();
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::ioctl(fd, TIOCNXCL);
        return fail();
    }
    // A freshly opened port starts with empty queues.
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    queue_.clear();
    hungUp_ = false;
    return true;
}

bool CSerial::SetControlLines(uint8_t flags)
{
    if (!IsOpen())
        return false;
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) != 0)
        // A pseudo-terminal has no modem lines: nothing to set.
        return errno == ENOTTY || errno == EINVAL;
    lines = (flags & 1) ? (lines | TIOCM_DTR) : (lines & ~TIOCM_DTR);
    lines = (flags & 2) ? (lines | TIOCM_RTS) : (lines & ~TIOCM_RTS);
    if (::ioctl(fd_, TIOCMSET, &lines) != 0)
        return errno == ENOTTY || errno == EINVAL;
    return true;
}

bool CSerial::Close()
{
    if (!IsOpen())
        return true;
    // The exclusive flag outlives the descriptor on a terminal whose other
    // side stays open: clear it so the next program can open the port.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also releases the lock
    fd_ = -1;
    queue_.clear();
    hungUp_ = false;
    return true;
}

bool CSerial::WriteByte(uint8_t byte)
{
    return Write(&byte, 1) == 1;
}

int CSerial::Write(const void* data, int count)
{
    if (!IsOpen() || count <= 0)
        return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    const auto wait = CurrentControllerTiming().byteWriteWait;
    int written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd_, p + written, static_cast<std::size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        // The output queue is full: wait for room, at most the byte wait.
        pollfd pfd{fd_, POLLOUT, 0};
        const int r = ::poll(&pfd, 1, static_cast<int>(wait.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || !(pfd.revents & POLLOUT))
            break;
    }
    return written;
}

bool CSerial::Drain()
{
    uint8_t buf[1024];
    while (queue_.size() < kQueueSize) {
        const std::size_t room = std::min(sizeof buf, kQueueSize - queue_.size());
        const ssize_t n = ::read(fd_, buf, room);
        if (n > 0) {
            queue_.insert(queue_.end(), buf, buf + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A raw line without a minimum count reads 0 when nothing waits;
        // EIO tells that the other side of the line is gone.
        if (n < 0 && errno == EIO)
            hungUp_ = true;
        break;
    }
    return !hungUp_;
}

int CSerial::BytesWaiting()
{
    if (!IsOpen())
        return 0;
    Drain();
    return static_cast<int>(queue_.size());
}

int CSerial::Read(void* buffer, int maxCount)
{
    if (!IsOpen() || maxCount <= 0)
        return 0;
    Drain();
    const int k = std::min(maxCount, static_cast<int>(queue_.size()));
    if (k > 0) {
        std::memcpy(buffer, queue_.data(), static_cast<std::size_t>(k));
        queue_.erase(queue_.begin(), queue_.begin() + k);
    }
    return k;
}

bool CSerial::WaitForBytes(int count, std::chrono::steady_clock::time_point deadline)
{
    if (!IsOpen())
        return false;
    for (;;) {
        // Everything the device held is now in the queue, so the poll below
        // sleeps until new bytes arrive.
        const bool alive = Drain();
        if (static_cast<int>(queue_.size()) >= count)
            return true;
        if (!alive || queue_.size() >= kQueueSize)
            return false;
        const int ms = RemainingMs(deadline);
        if (ms == 0)
            return false;
        pollfd pfd{fd_, POLLIN, 0};
        const int r = ::poll(&pfd, 1, ms);
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pfd.revents & POLLIN)) {
            Drain();
            return static_cast<int>(queue_.size()) >= count;
        }
    }
}

}  // namespace pallix
