#pragma once
// One COM port. Port N is the device named by the environment variable
// PALLIX_COMn, else /dev/ttyS<N-1>. The line runs raw at the given baud
// rate, 8 data bits, no parity, one stop bit, no handshake. The port is
// held exclusively while open: a second open of the same device, from this
// or another program, fails. No call waits by spinning.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace pallix {

class CSerial {
public:
    CSerial() = default;
    ~CSerial();
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;

    // True when the port is open. Already open: true at once, unchanged
    // (the baud rate of an open port is not changed either).
    bool Open(int port, int baud);
    // Bit 0: DTR on, bit 1: RTS on. False on a closed port or when the
    // lines could not be set; a device without modem lines takes it as done.
    bool SetControlLines(uint8_t flags);
    // Always true; nothing to do when closed.
    bool Close();
    // True only when the byte went out.
    bool WriteByte(uint8_t byte);
    // Number of bytes really written (0 when closed); stops at the first
    // byte that could not be written within the write wait.
    int Write(const void* data, int count);
    // Bytes in the input queue (0 when closed).
    int BytesWaiting();
    // Bytes really read into `buffer` (0 when closed or nothing waits);
    // never more than `maxCount`. Bytes beyond keep what they held.
    int Read(void* buffer, int maxCount);
    bool IsOpen() const { return fd_ >= 0; }

    // Waits (poll, no spinning) until at least `count` bytes are waiting or
    // `deadline` passes; true when they are. False at once on a closed port
    // or a line that hung up.
    bool WaitForBytes(int count, std::chrono::steady_clock::time_point deadline);

    // The device of COM port `port`.
    static std::string DevicePath(int port);
    // The open device's file descriptor (-1 when closed).
    int Handle() const { return fd_; }

private:
    // Moves what the device holds into the input queue; false when the
    // line hung up.
    bool Drain();

    int fd_ = -1;
    std::vector<uint8_t> queue_;  // received, not yet read
    bool hungUp_ = false;
};

}  // namespace pallix
