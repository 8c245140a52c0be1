/*
 * Exercises CSerial against a pseudo-terminal, so opening, reading, writing and waiting run on
 * real descriptors without hardware. The PtyPort fixture publishes the slave side's path in an
 * environment variable, and a test then opens port 3 and reaches that device. Send and Received
 * act as the far end through the master descriptor. The tests pin down return values callers can
 * build on: counts of bytes moved, false on failure, and no blocking when nothing is there.
 */
#include "wire/CSerial.h"
#include "wire/ControllerTiming.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace pallix {
namespace {

// A pseudo-terminal standing in for the port: the test holds the other side.
class PtyPort : public ::testing::Test {
protected:
    // The variable must be set before a test calls Open(3, ...), since that is how port 3 leads to
    // this terminal. The fixture keeps slave_ open too, so the master side does not report a
    // hang-up when the CSerial under test closes. The non-blocking master lets Received poll
    // without getting stuck.
    void SetUp() override
    {
        char name[128];
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        ::setenv("PALLIX_COM3", name, 1);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    void TearDown() override
    {
        ::close(slave_);
        ::close(master_);
        ::unsetenv("PALLIX_COM3");
    }
    void Send(const std::string& bytes)
    {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Polls up to 50 times with 2 ms pauses, so about 100 ms pass before silence yields an empty
    // string. Once something has arrived, the first empty read ends the collection.
    std::string Received()
    {
        std::string all;
        char buf[512];
        for (int i = 0; i < 50; ++i) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                all.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (!all.empty())
                break;
            ::usleep(2000);
        }
        return all;
    }
    int master_ = -1;
    int slave_ = -1;
    // As a member it is in place before SetUp runs and stays until after TearDown, covering the
    // whole test.
    ScopedControllerTiming timing_{FastControllerTiming()};
};

TEST(CSerialPort, DevicePathFromEnvironmentOrTtyS)
{
    ::unsetenv("PALLIX_COM7");
    // Port numbers start at 1 and ttyS numbers at 0, so 7 maps to ttyS6 when no variable overrides
    // it.
    EXPECT_EQ(CSerial::DevicePath(7), "/dev/ttyS6");
    ::setenv("PALLIX_COM7", "/dev/pts/9", 1);
    EXPECT_EQ(CSerial::DevicePath(7), "/dev/pts/9");
    ::unsetenv("PALLIX_COM7");
}

TEST(CSerialPort, MissingPortStaysClosed)
{
    ::setenv("PALLIX_COM8", "/nonexistent/port", 1);
    CSerial port;
    EXPECT_FALSE(port.Open(8, 19200));
    EXPECT_FALSE(port.IsOpen());
    // Closing a port that never opened counts as success, while the transfers below report 0 or
    // false.
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.Open(0, 19200));
    uint8_t b = 'x';
    EXPECT_EQ(port.Write(&b, 1), 0);
    EXPECT_FALSE(port.WriteByte('x'));
    EXPECT_EQ(port.BytesWaiting(), 0);
    EXPECT_EQ(port.Read(&b, 1), 0);
    EXPECT_FALSE(port.SetControlLines(0));
    ::unsetenv("PALLIX_COM8");
}

TEST_F(PtyPort, OpenTwiceKeepsTheFirstSettings)
{
    CSerial port;
    ASSERT_TRUE(port.Open(3, 19200));
    const int fd = port.Handle();
    // The second Open succeeds but changes nothing: the descriptor is the same and the speed read
    // back is still 19200, not 9600.
    EXPECT_TRUE(port.Open(3, 9600));
    EXPECT_EQ(port.Handle(), fd);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), B19200);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
}

TEST_F(PtyPort, SecondOpenOfTheSameDeviceFailsUntilClosed)
{
    CSerial first, second;
    ASSERT_TRUE(first.Open(3, 19200));
    EXPECT_FALSE(second.Open(3, 19200));
    EXPECT_TRUE(first.Close());
    EXPECT_TRUE(second.Open(3, 19200));
}

TEST_F(PtyPort, ReadNothingWaitingReturnsAtOnce)
{
    CSerial port;
    ASSERT_TRUE(port.Open(3, 19200));
    // The filler shows that a read returning 0 leaves the caller's buffer alone.
    uint8_t buf[8] = {'k', 'k', 'k', 'k', 'k', 'k', 'k', 'k'};
    EXPECT_EQ(port.Read(buf, 8), 0);
    EXPECT_EQ(buf[0], 'k');
    EXPECT_EQ(port.BytesWaiting(), 0);
}

TEST_F(PtyPort, ReadTakesAtMostTheLargestCount)
{
    CSerial port;
    ASSERT_TRUE(port.Open(3, 19200));
    Send(std::string(300, 'a'));
    // Waiting for all 300 bytes first makes the counts exact: 256 are taken, 44 remain, then none.
    ASSERT_TRUE(port.WaitForBytes(300, std::chrono::steady_clock::now() + std::chrono::seconds(5)));
    EXPECT_EQ(port.BytesWaiting(), 300);
    uint8_t buf[300];
    EXPECT_EQ(port.Read(buf, 256), 256);
    EXPECT_EQ(port.BytesWaiting(), 44);
    EXPECT_EQ(port.Read(buf, 256), 44);
    EXPECT_EQ(port.Read(buf, 256), 0);
}

TEST_F(PtyPort, WriteReportsWhatWentOut)
{
    CSerial port;
    ASSERT_TRUE(port.Open(3, 19200));
    EXPECT_EQ(port.Write("{25,0,00,123}", 13), 13);
    EXPECT_TRUE(port.WriteByte('x'));
    EXPECT_EQ(Received(), "{25,0,00,123}x");
}

TEST_F(PtyPort, WriteToAFullLineGivesUpAndSaysSo)
{
    CSerial port;
    ASSERT_TRUE(port.Open(3, 19200));
    // Nobody reads the other side: the line fills up and the rest is lost.
    const std::string big(1 << 20, 'z');
    const int written = port.Write(big.data(), static_cast<int>(big.size()));
    EXPECT_GT(written, 0);
    // The one-megabyte write must return a partial count instead of hanging, and the single byte
    // after it must fail because the line is still full.
    EXPECT_LT(written, static_cast<int>(big.size()));
    EXPECT_FALSE(port.WriteByte('z'));
}

TEST_F(PtyPort, ControlLinesOnAPseudoTerminalSucceed)
{
    CSerial port;
    ASSERT_TRUE(port.Open(3, 19200));
    for (uint8_t flags : {0, 1, 2, 3})
        EXPECT_TRUE(port.SetControlLines(flags)) << int(flags);
}

TEST_F(PtyPort, WaitingSleepsInsteadOfSpinning)
{
    CSerial port;
    ASSERT_TRUE(port.Open(3, 19200));
    Send("g{2");  // fewer bytes than awaited: the wait must still sleep
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(port.WaitForBytes(13, std::chrono::steady_clock::now() + std::chrono::milliseconds(400)));
    ::getrusage(RUSAGE_SELF, &after);
    auto cpuUs = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    // The wait lasts 400 ms of wall time but may use less than 100 ms of CPU, user and system
    // together, which a busy loop would exceed. The three bytes must still be unread afterwards.
    EXPECT_LT(cpuUs(after) - cpuUs(before), 100000L);
    EXPECT_EQ(port.BytesWaiting(), 3);
}

}  // namespace
}  // namespace pallix
