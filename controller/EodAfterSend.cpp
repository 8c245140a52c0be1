/*
 * Runs the end-of-day collector as a separate process and shows its progress and outcome in a
 * status dialog. EodRun is a small state machine driven by a timer: Start prepares the dialog and
 * asks for the timer, the first Tick launches the program, later ones poll it, and a last one
 * stops the timer. The exit code is turned into message numbers by EodStatusMessages. Start must
 * come before Tick, which does nothing for the current run while the state is Idle.
 */
#include "controller/EodAfterSend.h"

#include "core/LangTrans.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Launcher.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"

#include <chrono>
#include <cstdio>

namespace pallix {

namespace {

constexpr uint16_t kMsgRunning = 259;
constexpr uint16_t kMsgHaveItCheck = 258;
constexpr std::chrono::milliseconds kTickWait{100};


}  // namespace

// Codes outside the list, 0 among them, give nullopt, which ShowResult takes as nothing to report
// and closes the dialog.
std::optional<std::vector<uint16_t>> EodStatusMessages(uint32_t exitCode)
{
    switch (exitCode) {
    case 1: return std::vector<uint16_t>{234, 235};
    case 3: return std::vector<uint16_t>{237};
    case 4: return std::vector<uint16_t>{238};
    case 5: return std::vector<uint16_t>{239};
    case 6: return std::vector<uint16_t>{240, 241, 242, 243, 244, 245, 246, 247, 248};
    case 7: return std::vector<uint16_t>{250, 252};
    case 8: return std::vector<uint16_t>{kMsgHaveItCheck};  // its files could not be written
    case 24:
    case 25: return std::vector<uint16_t>{253};
    case 26: return std::vector<uint16_t>{255};
    default: return std::nullopt;
    }
}

std::filesystem::path CollectorPath()
{
    return ResolveCase(ProgramFilesFolderOf(SiblingFolder(yrq_ini::kFolderName)) / "YRQeod");
}

EodRun::EodRun(EodStatusView& view, std::function<void(bool)> setTimer)
    : view_(&view), setTimer_(std::move(setTimer))
{
}

EodRun::~EodRun() = default;

void EodRun::Start()
{
    path_ = CollectorPath();
    // An earlier process is set aside rather than waited for, and Tick drops it from detached_
    // once it has ended. The member gets a fresh Process afterwards because it may have been moved
    // from.
    if (process_.Started())
        detached_.push_back(std::move(process_));
    process_ = Process();
    exitCode_.reset();
    if (view_->Visible())
        view_->Hide();
    view_->ClearLines();
    view_->Show();
    view_->SetOkVisible(false);
    // The program is not launched here but on the first tick, after the dialog has been drawn.
    // When the file is absent the state goes straight to Idle, with OK enabled so that the user
    // can close the dialog.
    if (FileExists(path_)) {
        view_->AddLine(Msg(kMsgRunning));
        if (setTimer_)
            setTimer_(true);
        state_ = StartPending;
    } else {
        view_->SetOkVisible(true);
        view_->SetOkEnabled(true);
        view_->SetProgressVisible(false);
        view_->AddLine(u"Yrq file " + WindowsPathText(path_) + u" not found.");
        view_->AddLine(Msg(kMsgHaveItCheck));
        state_ = Idle;
    }
    view_->RepaintNow();
}

void EodRun::Tick()
{
    // A wait of zero just asks whether the process has ended. erase returns the next element, so
    // the iterator must not be advanced again in that case.
    for (auto it = detached_.begin(); it != detached_.end();)
        it = it->Wait(std::chrono::milliseconds(0)) ? detached_.erase(it) : it + 1;

    switch (state_) {
    case StartPending: {
        StartOptions options;
        options.program = path_;
        options.args = {"/x", "/b"};
        options.quietConsole = true;  // the collector and its uploader log to their files
        std::string why;
        if (!StartSuiteProgram(options, process_, why)) {
            // Nothing to wait on: say so and go back to idle.
            view_->AddLine(u"Yrq file " + WindowsPathText(path_) + u" could not be started.");
            std::fprintf(stderr, "PCPallix: %s\n", why.c_str());
            view_->AddLine(Msg(kMsgHaveItCheck));
            view_->SetOkVisible(true);
            view_->SetOkEnabled(true);
            view_->SetProgressVisible(false);
            view_->RepaintNow();
            state_ = Idle;
            if (setTimer_)
                setTimer_(false);
            return;
        }
        view_->SetProgressPosition(0);
        view_->SetProgressVisible(true);
        view_->SetOkEnabled(false);
        state_ = Running;
        return;
    }
    case Running: {
        // Read once, before the wait, so that the progress step and the result lines go by the
        // same answer.
        const bool shown = view_->Visible();
        if (shown)
            view_->StepProgress();
        // Waits at most 100 ms per tick; a process still running leaves the state as it is for the
        // next tick.
        if (!process_.Wait(kTickWait))
            return;
        state_ = Finishing;
        const auto code = process_.ExitCode();
        // A missing exit code is taken as 0, which has no messages, so a visible dialog is hidden
        // instead of showing an error.
        exitCode_ = static_cast<uint32_t>(code.value_or(0));
        // A dialog hidden meanwhile gets no lines.
        if (shown) {
            ShowResult(*exitCode_);
            view_->SetOkVisible(true);
            view_->SetOkEnabled(true);
            view_->SetProgressVisible(false);
        }
        return;
    }
    // The result was handled on the tick before; this one drops the process and turns the timer
    // off.
    case Finishing:
        Finish();
        return;
    case Idle:
        return;
    }
}

void EodRun::Finish()
{
    // Releases the ended process so that the next Start does not set it aside as an earlier run.
    // exitCode_ is kept until then.
    process_ = Process();
    state_ = Idle;
    if (setTimer_)
        setTimer_(false);
}

void EodRun::ShowResult(uint32_t exitCode)
{
    const auto messages = EodStatusMessages(exitCode);
    if (!messages) {
        view_->Hide();
        return;
    }
    for (uint16_t m : *messages)
        view_->AddLine(Msg(m));
    view_->RepaintNow();
}

}  // namespace pallix
