/*
 * Walks the user through reprogramming a device, with step_ deciding what the program button does
 * and timerState_ what each tick of FMTimer does. Each show runs FormShow, and firstShow_ selects
 * the introduction or the page that finds the hex file and prepares the COM port. From the ready
 * page a click closes the port and enables the timer, whose ticks start the flash tool, watch it,
 * judge its status file and finally bring back the cancel button as OK. The port must be closed
 * before the tool starts, since the tool programs through it. Closing through Cancel or OK sets
 * firstShow_ again, so the next show begins at the introduction.
 */
#include "controller/forms/TKPUpdate.h"

#include "wire/ControllerTiming.h"
#include "controller/DeviceUpdate.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/MessageFormat.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Launcher.h"
#include "platform/WinPath.h"
#include "ui/TextFit.h"

#include <algorithm>
#include <array>

using namespace pallix;

namespace {

// Parentheses matter: with braces the string would be the two characters of codes 55 and '-', that
// is "7-", not 55 dashes.
const std::u16string kDashes55(55, u'-');
const std::u16string kDashes57(57, u'-');

}  // namespace

TKPUpdate::TKPUpdate(TSerialComm& comm) : comm_(comm) {
    SetCaption(u"Device Update");
    SetBorderStyle(BorderStyle::None);
    SetStayOnTop(true);
    SetClientSize(560, 420);
    Label1.SetFont({.name = {}, .points = 18, .pixels = 0, .bold = true});
    Label1.SetAutoSize(false);
    Label1.SetAlignment(Alignment::Center);
    Label1.SetBounds(10, 8, 540, 34);
    DeviceTypeLabel.SetFont({.name = {}, .points = 14, .pixels = 0, .bold = true});
    DeviceTypeLabel.SetAutoSize(false);
    DeviceTypeLabel.SetAlignment(Alignment::Center);
    DeviceTypeLabel.SetBounds(10, 44, 540, 26);
    DeviceTypeLabel.Hide();
    WizardBox.SetBounds(16, 76, 528, 220);
    WizardBox.SetReadOnly(true);
    WizardBox.SetWordWrap(true);
    WaitLabel.SetFont({.name = {}, .points = 16, .pixels = 0, .bold = true});
    WaitLabel.SetAutoSize(false);
    WaitLabel.SetAlignment(Alignment::Center);
    WaitLabel.SetBounds(10, 302, 540, 40);
    WaitLabel.Hide();
    PgmButton.SetBounds(150, 356, 120, 44);
    PgmButton.SetFont({.name = {}, .points = 12, .pixels = 0, .bold = true});
    PgmButton.SetDefault(true);
    CancelBtn.SetBounds(290, 356, 120, 44);
    CancelBtn.SetFont({.name = {}, .points = 12, .pixels = 0, .bold = true});
    PgmButton.OnClick = [this] { OnClickKPPgm(); };
    CancelBtn.OnClick = [this] { OnClickCancel(); };
    OnShow = [this] { FormShow(); };
    KeyPreview = true;
    // Escape is Cancel; Enter too where Cancel is the only button left (the
    // last page's OK, a missing update file), wherever the keyboard is.
    OnKeyDown = [this](uint16_t& key, unsigned) {
        const bool onlyCancel = key == VK_RETURN && !PgmButton.Visible();
        if ((key == VK_ESCAPE || onlyCancel) && CancelBtn.Visible() && CancelBtn.Enabled()) {
            key = 0;
            CancelBtn.Click();
        }
    };
    // ToolTick counts a second on every other tick, so two ticks of 500 ms make one second of the
    // clock; a new interval needs a new way of counting.
    FMTimer.SetInterval(500);
    FMTimer.SetEnabled(false);
    FMTimer.OnTimer = [this] { OnFMTimer(); };
    CenterOnScreen();
}

// Called here because the controls and the timer, being members, are already gone when the base
// class's destructor runs.
TKPUpdate::~TKPUpdate() { Destroy(); }

void TKPUpdate::FormShow() {
    ReapLeftTools();
    DeviceTypeLabel.Hide();
    WizardBox.Clear();
    // A menu name other than these three leaves comPort_ as it was: 1 at first, later the port of
    // the previous show.
    const std::string menu = MainWindowSettings().GetUpgradeMenuName();
    if (menu == "KPUpgradeA")
        comPort_ = static_cast<uint16_t>(MainWindowSettings().GetComPortA());
    else if (menu == "KPUpgradeB")
        comPort_ = static_cast<uint16_t>(MainWindowSettings().GetComPortB());
    else if (menu == "KPUpgradeC")
        comPort_ = static_cast<uint16_t>(MainWindowSettings().GetComPortC());
    if (firstShow_)
        FirstShowLines();
    else
        SecondShowLines();
    // The wizard takes the keyboard on the button that goes on (Cancel
    // where there is none).
    SetFocus();
    if (PgmButton.Visible() && PgmButton.Enabled())
        PgmButton.SetFocus();
    else if (CancelBtn.Visible() && CancelBtn.Enabled())
        CancelBtn.SetFocus();
}

void TKPUpdate::FirstShowLines() {
    const UpgradeDevice& device = Device();
    Label1.SetCaption(Msg(365));
    DeviceTypeLabel.SetCaption(device.label);
    for (Label* label : {&Label1, &DeviceTypeLabel}) FitLabel(*label, label->Width(), label->Height());
    DeviceTypeLabel.Show();
    WizardBox.AddLine(FormatMessage(u"%s %s", device.name, Msg(287)));
    WizardBox.AddLine(kDashes55);
    if (device_ <= 1) {
        WizardBox.AddLine(Msg(269));
        WizardBox.AddLine(device_ == 0 ? u" Kitchen Pallix1" : u" Kitchen Pallix2");
    } else {
        WizardBox.AddLine(Msg(271));
    }
    WizardBox.AddLine(kDashes55);
    WizardBox.AddLine(Msg(272));
    SetPgmCaption(Msg(172));
    CancelBtn.SetCaption(Msg(175));
    PgmButton.Show();
    CancelBtn.Show();
    CancelBtn.SetEnabled(true);
    // Cleared here so that the Hide and Show in OnClickKPPgm lead FormShow to the second page.
    firstShow_ = false;
    step_ = kIntroduction;
}

// The program button keeps its right edge; a caption longer than the
// button's design width (a language's one long word) takes the room it
// needs to the left, as far as the dialog's margin.
void TKPUpdate::SetPgmCaption(std::u16string_view caption) {
    // kRight is the button's left edge plus width from the constructor, 150 + 120, and stops 20
    // short of Cancel at 290. The width is held between 120 and 254: a caption needing 200 puts
    // the left edge at 70, one needing 300 is cut to 254 and starts at the margin, 16. The caption
    // has to be set before the width is measured.
    constexpr int kRight = 270, kWidth = 120, kMargin = 16;
    PgmButton.SetCaption(caption);
    const int width = std::clamp(ButtonWidthFor(PgmButton), kWidth, kRight - kMargin);
    PgmButton.SetBounds(kRight - width, PgmButton.Top(), width, PgmButton.Height());
}

void TKPUpdate::SecondShowLines() {
    const UpgradeDevice& device = Device();
    // Without a hex file the wizard stops here: step_ becomes kNothing, the program button goes,
    // and Cancel is the only way on. A file without a version, by contrast, only adds a line to
    // the text.
    const auto found = FindHexFile(UpgradesFolder(), device.pattern);
    if (!found) {
        WizardBox.AddLine(FormatMessage(u" %s %s.", Msg(274), device.name));
        WizardBox.AddLine(Msg(275));
        CancelBtn.Show();
        CancelBtn.SetEnabled(true);
        PgmButton.Hide();
        step_ = kNothing;
        return;
    }
    hexFile_ = *found;
    if (!HexFileHasVersion(hexFile_)) WizardBox.AddLine(Msg(273));

    // A tool left running by a Cancel still programmes through the port and
    // will write the status file: the port is as good as taken.
    ReapLeftTools();
    // Tested before Open, so a port that a left tool is using is not opened at all. For the same
    // reason the lines are reset and the port closed below only when Open itself failed.
    const bool toolStillRunning = !leftRunning_.empty();
    if (toolStillRunning || !comm_.Open(static_cast<uint8_t>(comPort_), 19200)) {
        WizardBox.AddLine(Msg(276));
        WizardBox.AddLine(kDashes57);
        WizardBox.AddLine(u" ");
        WizardBox.AddLine(u" ");
        WizardBox.AddLine(FormatMessage(u"%s %s %s ", Msg(277), device.name, Msg(278)));
        WizardBox.AddLine(Msg(279));
        WizardBox.AddLine(Msg(280));
        WizardBox.AddLine(Msg(281));
        step_ = kPortFailure;
        // The program button is the only one on this page; its click in kPortFailure hides the
        // wizard and sets firstShow_ again.
        SetPgmCaption(Msg(215));
        PgmButton.Show();
        CancelBtn.Hide();
        if (!toolStillRunning) {
            comm_.SetLines(0);
            comm_.Close();
        }
        return;
    }

    // Devices 0 and 1 keep the port open with their line setting, 1 or 2, while the page is read;
    // the others set the lines and close the port at once.
    switch (device_) {
    case 0:
    case 1:
        WizardBox.AddLine(FormatMessage(device_ == 0 ? u"%s Kitchen Pallix1 %s 634207 " : u"%s Kitchen Pallix2 %s 634582 ",
                                        Msg(291), Msg(292)));
        WizardBox.AddLine(Msg(293));
        WizardBox.AddLine(Msg(290));
        comm_.SetLines(device_ == 0 ? 1 : 2);  // the port stays open until Reprogram
        break;
    default: {
        // Device 2 takes message 302, device 5 takes 305 and the rest 304. Language index 2 shows
        // this line before message 301, the other languages after it.
        const uint16_t deviceLine = device_ == 2 ? 302 : device_ == 5 ? 305 : 304;
        WizardBox.AddLine(Msg(295));
        if (MainWindowSettings().GetLanguageIndex() == 2) {
            WizardBox.AddLine(Msg(deviceLine));
            WizardBox.AddLine(Msg(301));
        } else {
            WizardBox.AddLine(Msg(301));
            WizardBox.AddLine(Msg(deviceLine));
        }
        WizardBox.AddLine(Msg(303));
        comm_.SetLines(1);
        comm_.Close();
        break;
    }
    }
    SetPgmCaption(Msg(294));
    CancelBtn.SetCaption(Msg(175));
    PgmButton.Show();
    CancelBtn.Show();
    CancelBtn.SetEnabled(true);
    step_ = kReady;
}

void TKPUpdate::OnClickKPPgm() {
    WaitLabel.Hide();
    switch (step_) {
    case kIntroduction:
        Hide();
        Show();  // the second show
        break;
    case kReady: {
        const UpgradeDevice& device = Device();
        WizardBox.Clear();
        WizardBox.AddLine(FormatMessage(u" %s %s", Msg(309), device.name));
        comm_.Close();  // the tool programs through this port
        // The click only arms the timer; StartTool runs on the next tick, so Cancel can still come
        // before there is a tool.
        timerState_ = kStartTool;
        FMTimer.SetEnabled(true);
        PgmButton.Hide();
        break;
    }
    case kPortFailure:
        Hide();
        firstShow_ = true;
        break;
    default: break;
    }
}

// An enabled timer means a run is pending or under way. Before the first tick tool_ has not
// started, hence the test before it is moved to leftRunning_. With the timer off, as on the ready
// page or after a finished run, the port is released here instead.
void TKPUpdate::OnClickCancel() {
    if (FMTimer.Enabled()) {
        // The tool keeps the port: leave it alone, stop watching; the tool
        // is reaped once it ends, never killed.
        timerState_ = kCancelled;
        FMTimer.SetEnabled(false);
        if (tool_.Started()) leftRunning_.push_back(std::move(tool_));
        tool_ = Process();
    } else {
        ReapLeftTools();
        if (leftRunning_.empty()) {  // never under a tool still programming
            comm_.SetLines(0);
            comm_.Close();
        }
    }
    WaitLabel.Hide();
    SetPgmCaption(u"OK");
    PgmButton.Show();
    firstShow_ = true;
    Hide();
}

void TKPUpdate::OnFMTimer() {
    switch (timerState_) {
    case kStartTool: StartTool(); break;
    case kToolRunning: ToolTick(); break;
    case kFinished:
        CancelBtn.SetCaption(u"OK");
        CancelBtn.Show();
        CancelBtn.SetEnabled(true);
        if (Visible()) CancelBtn.SetFocus();
        // After a time-out the tool may still be running, and this is where it is ended, with up
        // to two seconds for it to go. A tool that has ended or never started passes straight
        // through.
        if (tool_.Started() && tool_.Running() && tool_.Terminate()) tool_.Wait(std::chrono::seconds(2));
        tool_ = Process();
        timerState_ = kIdle;
        FMTimer.SetEnabled(false);
        break;
    default: break;
    }
}

void TKPUpdate::StartTool() {
    // Cancel stays hidden and disabled until the kFinished tick, which also makes Escape and Enter
    // do nothing in OnKeyDown during the run.
    CancelBtn.Hide();
    CancelBtn.SetEnabled(false);
    const UpgradeDevice& device = Device();
    const auto folder = ProgramFolder();
    // A status file of an earlier run must not be read as this run's verdict.
    const auto status = ResolveCase(folder / std::string(kFlashStatusFile));
    std::error_code ec;
    // A file that was never there is no failure: what counts is that none exists afterwards. If
    // one remains, the tool is not launched and the failure page below is shown.
    std::filesystem::remove(status, ec);
    const bool removed = !std::filesystem::exists(status, ec);
    if (removed && LaunchOutsideProgram(OutsideProgram::FlashTool, FlashArguments(device, comPort_, hexFile_), folder,
                                        true, tool_)) {
        // Starting with blink_ true makes the first tick hide the label and the second show the
        // clock at 0:00.
        blink_ = true;
        seconds_ = 0;
        timerState_ = kToolRunning;
        return;
    }
    WizardBox.Clear();
    WizardBox.AddLine(u" ");
    WizardBox.AddLine(Msg(310));
    WizardBox.AddLine(u" ");
    WizardBox.AddLine(Msg(311));
    WizardBox.AddLine(Msg(312));
    ShowWait(Msg(313));
    timerState_ = kFinished;
}

void TKPUpdate::ToolTick() {
    const ControllerTiming timing = CurrentControllerTiming();
    // Waits at most flashToolWait per tick, so a long run is spread over many ticks. The result is
    // used only at the end, after the checks below.
    const bool ended = tool_.Started() && tool_.Wait(timing.flashToolWait);
    if (blink_) {
        WaitLabel.Hide();
    } else {
        ShowWait(FormatMessage(u"!!! %s  %i:%02i !!!", Msg(314), seconds_ / 60, seconds_ % 60));
        ++seconds_;
    }
    blink_ = !blink_;
    // The limit comes before the verdict, so a tool that ends on the very tick that reaches it
    // still counts as timed out. The digit shown after message 315 tells failures apart: 1 for the
    // time limit, 2 for a status file that is missing or does not report completion, 4 for no
    // started tool.
    if (seconds_ >= timing.flashTimeoutCount) {
        ShowWait(FormatMessage(u"*** %s 1***", Msg(315)));
        WizardBox.AddLine(Msg(316));
        timerState_ = kFinished;
        return;
    }
    if (!tool_.Started()) {  // nothing to wait on
        WizardBox.AddLine(Msg(321));
        ShowWait(FormatMessage(u"*** %s 4***", Msg(315)));
        timerState_ = kFinished;
        return;
    }
    if (ended) Verdict();
}

// The status file alone decides between success and failure; the tool's exit code is not
// consulted.
void TKPUpdate::Verdict() {
    const auto status = ReadStatusFile(ProgramFolder(), kFlashStatusFile);
    if (status) {
        // Line ends are stripped from a copy for display only; StatusSaysComplete gets the text as
        // it was read.
        std::string text = *status;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        WizardBox.AddLine(ToWide(text));
    } else {
        WizardBox.AddLine(u"FMStatus.txt missing or unreadable");
    }
    if (status && StatusSaysComplete(*status)) {
        ShowWait(FormatMessage(u"*** %s ***", Msg(317)));
        WizardBox.AddLine(Msg(318));
        WizardBox.AddLine(Msg(319));
    } else {
        ShowWait(FormatMessage(u"*** %s 2***", Msg(315)));
        WizardBox.AddLine(Msg(320));
        WizardBox.AddLine(Msg(319));
    }
    timerState_ = kFinished;
}

void TKPUpdate::ShowWait(std::u16string_view text) {
    WaitLabel.SetCaption(text);
    FitLabel(WaitLabel, WaitLabel.Width(), WaitLabel.Height());
    WaitLabel.Show();
}

const UpgradeDevice& TKPUpdate::Device() const {
    // Only the lookup is clamped, so an index of -1 reads row 0 while device_ itself stays -1 for
    // the code that tests it directly.
    return UpgradeDevices()[static_cast<std::size_t>(std::clamp(device_, 0, kUpgradeDeviceCount - 1))];
}

void TKPUpdate::ReapLeftTools() {
    // A wait of zero only asks whether the process has ended; those still running stay in the list
    // for the next call.
    std::erase_if(leftRunning_, [](Process& p) { return p.Wait(std::chrono::milliseconds(0)); });
}
