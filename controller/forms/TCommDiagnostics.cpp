/*
 * Runs two serial-port checks as one state machine: a click handler calls Start, which sets the
 * first state and switches the timer on, and each tick does one step in OnTimer1 and chooses the
 * next state. The port search and the loop-back test share the port object, the reply buffer, the
 * tick counter and the state, so only one can run at a time. A run left to finish ends in kEnd,
 * where the port is closed, the buttons come back and the timer stops; Done can cut it short
 * earlier.
 */
#include "controller/forms/TCommDiagnostics.h"

#include "wire/ControllerFrame.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/MessageFormat.h"
#include "core/Settings.h"

using namespace pallix;

namespace {

// Values below 10 belong to the search and 10 to 13 to the test; both failure states lead on to
// kEnd. The header's initial state_ of 999 is kEnd, so the two must stay equal.
enum : uint16_t {
    kSearchStart = 0,
    kSearchTry = 1,
    kSearchAsk = 2,
    kSearchWait = 3,
    kSearchFound = 4,
    kTestStart = 10,
    kTestSend = 11,
    kTestWait = 12,
    kTestCompare = 13,
    kSearchFailed = 997,
    kTestFailed = 998,
    kEnd = 999,
};

constexpr uint16_t kLastPort = 8;
// At 100 ms a tick, the eleventh tick without input gives a port up after about 1.1 seconds.
constexpr uint16_t kSearchWaitTicks = 11;
constexpr uint16_t kTestWaitTicks = 10;

}  // namespace

TCommDiagnostics::TCommDiagnostics() {
    SetCaption(u"Serial Communication Diagnostics");
    SetClientSize(480, 360);
    FindCommPort.SetBounds(16, 12, 216, 40);
    FindCommPort.SetWordWrap(true);
    TestComm.SetBounds(248, 12, 216, 40);
    TestComm.SetWordWrap(true);
    DiagInfoMemo.SetBounds(16, 62, 448, 200);
    DiagInfoMemo.SetReadOnly(true);
    ProgressBar1.SetBounds(16, 270, 448, 18);
    ProgressBar1.SetMin(0);
    ProgressBar1.SetMax(8);
    ProgressBar1.Step = 1;
    DoneButton.SetBounds(190, 302, 100, 40);
    FindCommPort.OnClick = [this] { OnClickFindCommPort(); };
    TestComm.OnClick = [this] { OnClickTestComm(); };
    DoneButton.OnClick = [this] { OnClickDone(); };
    Timer1.SetInterval(100);
    Timer1.SetEnabled(false);
    Timer1.OnTimer = [this] { OnTimer1(); };
    saveComPorts = [] { SaveComPorts(SettingsFilePath()); };
    OnShow = [this] {
        SetFocus();
        FindCommPort.SetFocus();
    };
    CenterOnScreen();
}

TCommDiagnostics::~TCommDiagnostics() {
    Destroy();
    serial_.Close();
}

std::string TCommDiagnostics::BuildRequest(int opcode, int a, int b) {
    return BuildFrame(RequestText(opcode, a, b), Framing::Braces);
}

void TCommDiagnostics::Start(uint16_t state) {
    // The buttons are disabled only at the first tick, so this check is what stops a second click
    // before then from restarting the run.
    if (Timer1.Enabled()) return;
    state_ = state;
    DiagInfoMemo.Clear();
    DiagInfoMemo.AddLine(Msg(347));
    Timer1.SetEnabled(true);
}

void TCommDiagnostics::OnClickFindCommPort() { Start(kSearchStart); }
void TCommDiagnostics::OnClickTestComm() { Start(kTestStart); }

// Gives up the port in hand and moves the bar one step. After port 8, port_ becomes 9 and the
// search fails instead of trying again.
void TCommDiagnostics::NextPort() {
    serial_.Close();
    ++port_;
    state_ = port_ > kLastPort ? kSearchFailed : kSearchTry;
    ProgressBar1.StepIt();
}

void TCommDiagnostics::OnTimer1() {
    switch (state_) {
    case kSearchStart:
        FindCommPort.SetEnabled(false);
        TestComm.SetEnabled(false);
        port_ = 1;
        baud_ = 19200;
        ProgressBar1.SetMax(8);
        ProgressBar1.Step = 1;
        ProgressBar1.SetPosition(0);
        state_ = kSearchTry;
        break;
    // Only finds out whether the port opens; it is closed either way, and the next tick opens it
    // again for the request.
    case kSearchTry: {
        const bool opened = serial_.Open(port_, baud_);
        serial_.Close();
        DiagInfoMemo.AddLine(FormatMessage(u"%s : %i", Msg(348), port_));
        if (opened)
            state_ = kSearchAsk;
        else
            NextPort();
        break;
    }
    case kSearchAsk: {
        // Must be built with the same arguments as the request in kSearchWait, or an echo would
        // not be recognised.
        const std::string request = BuildRequest(25, 0, 0);
        if (serial_.Open(port_, baud_)) serial_.Write(request.data(), static_cast<int>(request.size()));
        ticks_ = 0;
        replyLength_ = 0;
        state_ = kSearchWait;
        break;
    }
    case kSearchWait: {
        waiting_ = static_cast<uint16_t>(serial_.BytesWaiting());
        if (waiting_ == 0) {
            if (++ticks_ >= kSearchWaitTicks) NextPort();
            break;
        }
        // A reply may arrive over several ticks, so each read appends after what is already held
        // and is limited to the room left in the buffer.
        const int read = serial_.Read(reply_.data() + replyLength_, static_cast<int>(reply_.size()) - replyLength_);
        if (read > 0) replyLength_ += read;
        // A loop-back plug hands the request back, brace first: a port that
        // answers with the request's own bytes is no controller. While what
        // came is the start of the request, the rest may still be coming.
        const std::string request = BuildRequest(25, 0, 0);
        const std::string_view reply(reply_.data(), static_cast<std::size_t>(replyLength_));
        const bool echo = reply.substr(0, request.size()) == request;
        // Leaves ticks_ as it is: if the rest never comes, the empty ticks that follow still run
        // into the limit and move to the next port.
        if (reply.size() < request.size() && request.starts_with(reply)) break;
        serial_.Close();
        if (!echo && replyLength_ > 0 && (reply_[0] == 'g' || reply_[0] == '{'))
            state_ = kSearchFound;
        else
            NextPort();
        break;
    }
    case kSearchFound:
        // Fills the bar whichever port answered: found on port 3, it jumps from 2 to 8.
        ProgressBar1.SetPosition(8);
        MainWindowSettings().SetComPortA(static_cast<int16_t>(port_));
        MainWindowSettings().SetComPortB(static_cast<int16_t>(port_));
        DiagInfoMemo.AddLine(FormatMessage(u" %s %i", Msg(349), port_));
        // The run ends also when the settings file cannot be written: the
        // error is shown once, not at every tick.
        state_ = kEnd;
        if (saveComPorts) saveComPorts();
        break;
    case kTestStart: {
        ProgressBar1.SetMax(8);
        ProgressBar1.Step = 1;
        ProgressBar1.SetPosition(0);
        DiagInfoMemo.Clear();
        FindCommPort.SetEnabled(false);
        TestComm.SetEnabled(false);
        // The test uses the port stored for controller A, not the one a search stopped at.
        port_ = static_cast<uint16_t>(MainWindowSettings().GetComPortA());
        baud_ = 19200;
        const bool opened = serial_.Open(port_, baud_);
        serial_.Close();
        if (!opened) {
            DiagInfoMemo.AddLine(Msg(346));
            state_ = kTestFailed;
        } else {
            state_ = kTestSend;
        }
        break;
    }
    case kTestSend:
        if (serial_.Open(port_, baud_))
            serial_.Write(kLoopBackPattern.data(), static_cast<int>(kLoopBackPattern.size()));
        ticks_ = 0;
        state_ = kTestWait;
        // The sending tick already counts as the first wait, so the test fails on the ninth tick
        // after it, and that tick no longer looks for input.
        [[fallthrough]];
    case kTestWait:
        if (++ticks_ >= kTestWaitTicks) {
            state_ = kTestFailed;
            break;
        }
        waiting_ = static_cast<uint16_t>(serial_.BytesWaiting());
        // Nothing is read until all 14 bytes of the pattern are queued; a shorter echo stays
        // unread and times out.
        if (waiting_ >= kLoopBackPattern.size()) {
            replyLength_ = serial_.Read(reply_.data(), static_cast<int>(reply_.size()));
            serial_.Close();
            state_ = replyLength_ > 0 && reply_[0] == 'g' ? kTestCompare : kTestFailed;
        }
        break;
    case kTestCompare:
        // The lengths must match too, so extra bytes after a correct pattern fail the test.
        if (std::string_view(reply_.data(), static_cast<std::size_t>(replyLength_)) == kLoopBackPattern) {
            DiagInfoMemo.AddLine(FormatMessage(u"!!! %s !!!", Msg(350)));
            state_ = kEnd;
        } else {
            state_ = kTestFailed;
        }
        break;
    case kSearchFailed:
        DiagInfoMemo.AddLine(Msg(263));
        DiagInfoMemo.AddLine(Msg(262));
        DiagInfoMemo.AddLine(Msg(261));
        state_ = kEnd;
        break;
    case kTestFailed:
        DiagInfoMemo.AddLine(FormatMessage(u"???? %s ????", Msg(351)));
        DiagInfoMemo.AddLine(Msg(352));
        DiagInfoMemo.AddLine(Msg(261));
        state_ = kEnd;
        break;
    // Handles kEnd. A test that timed out still has its port open here, so the close is needed.
    default:
        serial_.Close();
        FindCommPort.SetEnabled(true);
        TestComm.SetEnabled(true);
        Timer1.SetEnabled(false);
        break;
    }
}

// May interrupt a run in any state. Stopping the timer keeps later ticks off the closed port, and
// the leftover state_ does no harm because Start overwrites it.
void TCommDiagnostics::OnClickDone() {
    serial_.Close();
    FindCommPort.SetEnabled(true);
    TestComm.SetEnabled(true);
    Timer1.SetEnabled(false);
    ProgressBar1.SetPosition(0);
    DiagInfoMemo.Clear();
    Hide();
    if (showCurrentPage) showCurrentPage();
}
