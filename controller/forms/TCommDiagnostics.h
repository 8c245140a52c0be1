#pragma once
// "Serial Communication Diagnostics": finds the COM port (1 to 8) on which a
// kitchen controller answers its version request and stores it as the port
// of controllers A and B, and checks the PC's serial port with a loop-back
// plug. Both run one step per tick of the dialog's 100 ms timer, on the
// dialog's own port object.

#include "wire/CSerial.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Timer.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class TCommDiagnostics : public pallix::Form {
public:
    TCommDiagnostics();
    ~TCommDiagnostics() override;

    pallix::Button FindCommPort{*this, u"Find Serial Communications Port"};
    pallix::Button TestComm{*this, u"QMK Technical Use Only"};
    pallix::Memo DiagInfoMemo{*this};
    pallix::ProgressBar ProgressBar1{*this};
    pallix::Button DoneButton{*this, u"Done"};
    pallix::Timer Timer1;

    void OnClickFindCommPort();
    void OnClickTestComm();
    void OnTimer1();
    void OnClickDone();

    // "{%02d,%1d,%02d," followed by the checksum as "%03d}".
    static std::string BuildRequest(int opcode, int a, int b);

    // Where the found port goes in the settings file (the program's
    // settings file unless a test says otherwise).
    std::function<void()> saveComPorts;
    // Shows the main window's current page again after Done.
    std::function<void()> showCurrentPage;

    uint16_t State() const { return state_; }
    // Waits up to `limit` for input on the port in hand (taken into the
    // port's queue, not read); for drivers of the timer by hand.
    bool WaitForInput(std::chrono::milliseconds limit) {
        return serial_.WaitForBytes(1, std::chrono::steady_clock::now() + limit);
    }

    static constexpr std::string_view kLoopBackPattern = "gAAUUAAUUAAUUg";

private:
    void Start(uint16_t state);
    void NextPort();

    pallix::CSerial serial_;
    uint16_t state_ = 999;
    uint16_t port_ = 1;
    uint16_t baud_ = 19200;
    uint16_t waiting_ = 0;
    uint16_t ticks_ = 0;
    std::array<char, 64> reply_{};
    int replyLength_ = 0;
};
