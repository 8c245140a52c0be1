#pragma once
// "Device Update": the wizard that reprograms a kitchen controller or one
// of its displays through the outside flash tool. It names the device,
// finds the hex file, checks the COM port and sets its control lines, then
// releases the port, starts the tool hidden in the program's folder, shows
// a running clock and reads the tool's verdict from its status file.

#include "controller/DeviceUpdate.h"
#include "controller/TSerialComm.h"
#include "platform/Process.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Timer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TKPUpdate : public pallix::Form {
public:
    // `comm` is the Data Transfer page's protocol object.
    explicit TKPUpdate(pallix::TSerialComm& comm);
    ~TKPUpdate() override;

    pallix::Label Label1{*this};
    pallix::Label DeviceTypeLabel{*this};
    pallix::Memo WizardBox{*this};
    pallix::Button PgmButton{*this, u"OK!"};
    pallix::Button CancelBtn{*this, u"Cancel"};
    pallix::Label WaitLabel{*this};
    pallix::Timer FMTimer;

    enum Step : uint8_t { kNothing = 0, kPortFailure = 1, kReady = 3, kIntroduction = 6 };
    enum TimerState : uint8_t { kIdle = 0, kStartTool = 1, kToolRunning = 2, kFinished = 3, kCancelled = 99 };

    // The device of a run stays until the wizard is closed: a menu item
    // clicked meanwhile must not mix another device's chip and speed into it.
    void SetDeviceIndex(int device) {
        if (!Visible()) device_ = device;
    }
    int DeviceIndex() const { return device_; }

    void FormShow();
    void OnClickKPPgm();
    void OnClickCancel();
    void OnFMTimer();

    uint8_t CurrentStep() const { return step_; }
    uint8_t CurrentTimerState() const { return timerState_; }
    bool FirstShow() const { return firstShow_; }
    uint16_t ComPort() const { return comPort_; }
    const std::string& HexFile() const { return hexFile_; }

private:
    void FirstShowLines();
    void SecondShowLines();
    void SetPgmCaption(std::u16string_view caption);
    void StartTool();
    void ToolTick();
    void Verdict();
    void ShowWait(std::u16string_view text);
    void ReapLeftTools();
    // The row of the device table the wizard updates.
    const pallix::UpgradeDevice& Device() const;

    pallix::TSerialComm& comm_;
    int device_ = 0;
    uint16_t comPort_ = 1;
    bool firstShow_ = true;
    uint8_t step_ = kNothing;
    uint8_t timerState_ = kIdle;
    std::string hexFile_;
    pallix::Process tool_;
    // Tools still running after a Cancel: never killed, reaped once ended.
    std::vector<pallix::Process> leftRunning_;
    int seconds_ = 0;
    bool blink_ = false;
};
