#pragma once
// The collector's COM port with its listener thread. The thread sleeps in
// poll() on the open port (and on the close request of the process) and
// hands every received byte to the exchange, which runs on the main thread
// and waits here for bytes, a close request or its next timer.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "wire/CSerial.h"

namespace pallix::eod {

class EodPort {
public:
    EodPort();
    ~EodPort();
    EodPort(const EodPort&) = delete;
    EodPort& operator=(const EodPort&) = delete;

    // 19 200 baud, 8N1, no handshake. False when the port does not open.
    bool Open(int port);
    void Close();
    bool IsOpen();
    void Write(const std::string& bytes);

    enum class Event { Bytes, Timer, CloseRequest };
    // Sleeps until bytes were received, the process is asked to close, or
    // `deadline` passes (none: no time limit).
    Event Wait(std::optional<std::chrono::steady_clock::time_point> deadline);
    // Everything received since the last call.
    std::string TakeReceived();

private:
    void Listen();
    void Wake();

    std::mutex mutex_;
    std::condition_variable cv_;
    CSerial serial_;
    std::string received_;
    unsigned generation_ = 0;  // changes at every open and close
    bool stop_ = false;
    bool closeRequested_ = false;
    bool polling_ = false;  // the listener sits in poll() on the port
    bool closing_ = false;  // the port is being closed: not polled
    int wake_[2] = {-1, -1};
    std::thread listener_;
};

}  // namespace pallix::eod
