#pragma once
// The end-of-day collector's backup run after a good send: starts YRQeod
// with "/x /b", watches it from the page's one-second timer without
// blocking the window, and turns its exit code into status lines of the
// status dialog.

#include "platform/Process.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pallix {

// What the run uses of the status dialog.
class EodStatusView {
public:
    virtual ~EodStatusView() = default;
    virtual bool Visible() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void ClearLines() = 0;
    virtual void AddLine(const std::u16string& line) = 0;
    virtual void SetOkVisible(bool visible) = 0;
    virtual void SetOkEnabled(bool enabled) = 0;
    virtual void SetProgressVisible(bool visible) = 0;
    virtual void SetProgressPosition(int position) = 0;
    // One step; past 100 the bar starts again at 0.
    virtual void StepProgress() = 0;
    virtual void RepaintNow() = 0;
};

// The catalogue messages a collector exit code shows, in order; nothing for
// a code that shows no line (the dialog is hidden then).
std::optional<std::vector<uint16_t>> EodStatusMessages(uint32_t exitCode);

// Where the collector lies: "YRQeod" in the folder "YRQ Pallix" beside the
// program's own folder.
std::filesystem::path CollectorPath();

class EodRun {
public:
    enum State : int16_t { Idle = 0, StartPending = 1, Running = 2, Finishing = 5 };

    // `setTimer` enables or disables the page's YrqTimer.
    EodRun(EodStatusView& view, std::function<void(bool)> setTimer);
    ~EodRun();
    EodRun(const EodRun&) = delete;
    EodRun& operator=(const EodRun&) = delete;

    // StartYRQeodRun.
    void Start();
    // YRQOnTimer: one step per tick.
    void Tick();
    // ShowYRQeodResult.
    void ShowResult(uint32_t exitCode);

    // Another status dialog for the next runs.
    void SetView(EodStatusView& view) { view_ = &view; }

    State GetState() const { return state_; }
    std::optional<uint32_t> ExitCode() const { return exitCode_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    void Finish();

    EodStatusView* view_;
    std::function<void(bool)> setTimer_;
    State state_ = Idle;
    Process process_;
    std::optional<uint32_t> exitCode_;
    std::filesystem::path path_;
    // Collectors no longer watched (a newer run began, or the dialog was
    // hidden): reaped once they end; never killed, they have their own
    // watchdog.
    std::vector<Process> detached_;
};

}  // namespace pallix
