/*
 * Displays the COM port chosen elsewhere on radio buttons that can't be clicked, and can ask the
 * controller for its firmware version over that port. The constructor lays out the controls and
 * reads the port; DoModal fills in the texts, runs the dialog and closes the port. OnTest opens
 * the port and sends the request, the answer comes in through the socket notifier to OnPortEvent,
 * and replyTimer limits the wait. The members tries, testState and reply carry the exchange from
 * one callback to the next.
 */
#include "monitor/forms/CCommSettingsDlg.h"

#include "monitor/MonitorLanguage.h"

#include <cstdio>
#include <cstdlib>

#include "wire/ControllerFrame.h"
#include "monitor/MonitorGrade.h"
#include "monitor/MonitorPort.h"
#include "monitor/MonitorTiming.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "platform/PCPallixIni.h"

namespace pallix::yrq {

CCommSettingsDlg::CCommSettingsDlg(std::filesystem::path pcpIniPath) : pcpIniPath_(std::move(pcpIniPath))
{
    SetCaption(u"Communication Settings ");
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(330, 190);
    portGroup.SetBounds(10, 8, 200, 130);
    for (int i = 0; i < 8; ++i) {
        const std::u16string caption = u"Com" + std::u16string(1, static_cast<char16_t>(u'1' + i));
        auto& b = portButtons[static_cast<std::size_t>(i)];
        b = std::make_unique<RadioButton>(portGroup, caption);
        // Two columns of four: i = 5 lands in column 1, row 1, at x = 102 and y = 48.
        b->SetBounds(12 + (i / 4) * 90, 24 + (i % 4) * 24, 80, 20);
        b->SetEnabled(false);
    }
    okButton.SetBounds(230, 14, 85, 25);
    okButton.SetDefault(true);
    okButton.OnClick = [this] {
        SetModalResult(mrOk);
        Close();
    };
    cancelButton.SetBounds(230, 46, 85, 25);
    cancelButton.OnClick = [this] {
        SetModalResult(mrCancel);
        Close();
    };
    testButton.SetBounds(230, 78, 85, 25);
    testButton.SetVisible(false);
    testButton.OnClick = [this] { OnTest(); };
    noteLabel.SetBounds(10, 148, 310, 32);
    noteLabel.SetAutoSize(false);
    noteLabel.SetWordWrap(true);
    replyTimer.SetEnabled(false);
    replyTimer.OnTimer = [this] { OnReplyTimer(); };
    // The setting counts ports from 1 and portIndex from 0, so port 4 becomes index 3. With no
    // port returned, the default index 3 stays.
    if (const auto port = ReadComPortText(IniFile(pcpIniPath_), pcpallix_ini::kComPortA))
        portIndex = *port - 1;
    CenterOnScreen();
}

CCommSettingsDlg::~CCommSettingsDlg()
{
    ClosePort();
}

int CCommSettingsDlg::DoModal()
{
    OnInitDialog();
    const int result = ShowModal();
    replyTimer.SetEnabled(false);
    ClosePort();
    return result == mrOk ? IDOK : IDCANCEL;
}

void CCommSettingsDlg::OnInitDialog()
{
    const Resources& r = Resources::Current();
    SetCaption(r.DialogText(132, 0));
    portGroup.SetCaption(r.DialogText(132, 1049));
    okButton.SetCaption(r.DialogText(132, 1));
    cancelButton.SetCaption(r.DialogText(132, 2));
    testButton.SetCaption(r.DialogText(132, 1063));
    noteLabel.SetCaption(r.DialogText(132, 1064));
    for (int i = 0; i < 8; ++i)
        portButtons[static_cast<std::size_t>(i)]->SetChecked(i == portIndex);
}

// Can run inside the notifier's own activated signal, by way of OnPortEvent, so the notifier is
// deleted later and not at once. It is switched off first so that it no longer watches a handle
// that is being closed.
void CCommSettingsDlg::ClosePort()
{
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
    }
    port_.Close();
    portOpen = false;
}

void CCommSettingsDlg::OnTest()
{
    if (!portOpen) {
        if (!port_.Open(portIndex + 1, 19200))
            return;
        portOpen = true;
        notifier_ = new QSocketNotifier(port_.Handle(), QSocketNotifier::Read, Window());
        QObject::connect(notifier_.data(), &QSocketNotifier::activated, [this] { OnPortEvent(); });
    }
    SendVersionRequest();
}

void CCommSettingsDlg::SendVersionRequest()
{
    testState = 'v';
    replyTimer.SetEnabled(false);
    replyTimer.SetInterval(static_cast<int>(CurrentMonitorTiming().replyTimeout.count()));
    replyTimer.SetEnabled(true);
    // The framing depends on the tries left: 5 to 3 send the request in braces, 2 and below
    // between STX and ETX.
    const std::string frame = tries > 2 ? std::string("{25,147}") : std::string(1, kStx) + "25,147" + kEtx;
    port_.Write(frame.data(), static_cast<int>(frame.size()));
}

void CCommSettingsDlg::OnPortEvent()
{
    const std::string bytes = ReadPortEvent(port_);
    if (bytes.empty()) {
        if (notifier_)
            notifier_->setEnabled(false);  // the line hung up
        return;
    }
    tries = 5;
    reply += bytes;
    const char last = bytes.back();
    // A reply may arrive in pieces, which collect in reply until a closing brace or ETX ends it,
    // or a lone "b" arrives.
    if (!(last == '}' || last == kEtx || bytes == "b"))
        return;
    replyTimer.SetEnabled(false);
    if (testState != 'v')
        return;
    std::string r = reply;
    bool good = false;
    // A reply starting with "b" is never good; a leading "g" is dropped because the checksum is
    // taken without it.
    if (!r.empty() && r[0] != 'b') {
        if (r[0] == 'g')
            r.erase(0, 1);
        good = CheckReplyChecksum(r);
    }
    if (good) {
        int version = 0;
        // Skips the frame character, a number of at most two digits and the comma: "{25,310"
        // yields 310. Skipped fields don't count, hence the comparison with 1.
        if (std::sscanf(r.c_str(), "%*c%*02d,%d", &version) == 1)
            firmwareVersion = version;
        reply.clear();
    } else {
        reply.clear();
        SendVersionRequest();
    }
    ClosePort();
}

void CCommSettingsDlg::OnReplyTimer()
{
    --tries;
    replyTimer.SetEnabled(false);
    ClosePort();
    if (tries > 0) {
        replyTimer.SetEnabled(true);
    } else {
        tries = 5;
        testState = 'z';
    }
}

}  // namespace pallix::yrq
