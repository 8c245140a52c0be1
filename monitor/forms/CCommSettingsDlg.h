#pragma once
// The communication settings dialog: shows the COM port that the main
// program's settings give the monitor (they are changed there) and holds
// a test exchange with the controller behind its Test button.

#include <QPointer>
#include <QSocketNotifier>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "wire/CSerial.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/RadioButton.h"
#include "ui/Timer.h"

namespace pallix::yrq {

class CCommSettingsDlg : public Form {
public:
    explicit CCommSettingsDlg(std::filesystem::path pcpIniPath);
    ~CCommSettingsDlg() override;

    GroupBox portGroup{*this, u"&Com Port"};
    std::array<std::unique_ptr<RadioButton>, 8> portButtons;
    Button okButton{*this, u"OK"};
    Button cancelButton{*this, u"Cancel"};
    Button testButton{*this, u"Test"};
    Label noteLabel{*this, u"Com Port settings are now controlled through PC Pallix"};
    Timer replyTimer;

    // IDOK or IDCANCEL; writes nothing.
    int DoModal();
    void OnInitDialog();
    void OnTest();
    void OnPortEvent();
    void OnReplyTimer();

    int PortIndex() const { return portIndex; }
    int FirmwareVersion() const { return firmwareVersion; }
    char TestState() const { return testState; }

private:
    void SendVersionRequest();
    void ClosePort();

    std::filesystem::path pcpIniPath_;
    int portIndex = 3;
    int tries = 5;
    bool portOpen = false;
    char testState = 0;
    std::string reply;
    int firmwareVersion = 0;
    CSerial port_;
    QPointer<QSocketNotifier> notifier_;
};

}  // namespace pallix::yrq
