#include "batch/forms/TBatchPCPallixDlg.h"

#include "platform/CodePage.h"
#include "ui/Application.h"

#include <QListWidget>

using namespace pallix;

TBatchPCPallixDlg::TBatchPCPallixDlg() {
    SetCaption(u"Batch PC Pallix");
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(429, 353);
    ListBox1.SetBounds(6, 6, 417, 193);
    // All status lines are one line high: the list lays out a new line
    // without measuring every line it holds again.
    static_cast<QListWidget*>(ListBox1.Widget())->setUniformItemSizes(true);
    const FontSpec bold{.name = {}, .points = 10, .pixels = 0, .bold = true};
    Label1.SetFont(bold);
    Label1.SetBounds(22, 206, 385, 18);
    Label2.SetFont(bold);
    Label2.SetBounds(22, 226, 385, 18);
    Label3.SetFont(bold);
    Label3.SetBounds(22, 250, 385, 18);
    Label4.SetFont({.name = {}, .points = 16, .pixels = 0, .bold = true});
    Label4.SetBounds(190, 270, 80, 28);
    ProgressBar1.SetBounds(22, 300, 385, 16);
    OKBtn.SetBounds(177, 322, 75, 25);
    OKBtn.SetDefault(true);
    OKBtn.OnClick = [this] { OKBtnClick(); };
    OnShow = [this] { FormShow(); };
    OnPaint = [this] { FormPaint(); };
    // The close box (and SIGTERM, which closes as it does) ends the run as
    // the button does: the exit code tells the run's outcome.
    OnClose = [this](pallix::CloseAction&) { FormClose(); };
    exitProgram = [](int code) { Application::Terminate(code); };
    CenterOnScreen();
}

TBatchPCPallixDlg::~TBatchPCPallixDlg() { Destroy(); }

void TBatchPCPallixDlg::FormShow() {
    run_.step = 0;
    Label1.Hide();
    Label2.Hide();
    Label3.Hide();
    Label4.Hide();
    OKBtn.SetCaption(u"Cancel");
    Invalidate();
}

void TBatchPCPallixDlg::FormPaint() {
    OKBtn.Repaint();
    // A box that a step shows runs its own event loop, in which the window
    // is repainted: the run waits there until the step has ended.
    if (run_.step >= 5 || stepRunning_ || ended_) return;
    stepRunning_ = true;
    const std::optional<int> code = run_.RunStep();
    stepRunning_ = false;
    ShowProgressNow(true);
    if (code) {
        End(*code);
        return;
    }
    // Ended while the step ran (closed during one of its boxes): the step
    // went on to its end, so the exit code is taken again with all it did.
    if (ended_) {
        exitProgram(run_.ExitCode());
        return;
    }
    // The next step after this one has been shown.
    if (run_.step < 5) Invalidate();
}

void TBatchPCPallixDlg::OKBtnClick() { End(run_.ExitCode()); }

void TBatchPCPallixDlg::FormClose() {
    if (!ended_) End(run_.ExitCode());
}

void TBatchPCPallixDlg::End(int exitCode) {
    // Nothing runs after this, whatever is still queued.
    ended_ = true;
    exitProgram(exitCode);
}

void TBatchPCPallixDlg::Status(std::string_view line) {
    ListBox1.InsertItem(0, ToWide(line));
    ShowProgressNow();
}

// A step runs without the event loop: what it adds is painted here, at
// most ten times a second (a paint per line would cost more than the
// step's own work), and when the step ends. The bar moves here too, as it
// paints itself whenever it moves visibly. The time is the suite's clock's
// (a clock set back paints at once).
void TBatchPCPallixDlg::ShowProgressNow(bool now) {
    constexpr std::chrono::milliseconds kInterval{100};
    const TimePoint time = Now();
    if (!now && shownAt_ && time >= *shownAt_ && time - *shownAt_ < kInterval) return;
    if (stepsNotShown_ > 0) {
        int position = ProgressBar1.Position();
        for (; stepsNotShown_ > 0; --stepsNotShown_) {
            const int next = position + ProgressBar1.Step;
            position = next > ProgressBar1.Max() ? ProgressBar1.Min() + (next - ProgressBar1.Max()) : next;
        }
        ProgressBar1.SetPosition(position);
    }
    // The lines are painted by the list's inner area, not by its frame.
    static_cast<QListWidget*>(ListBox1.Widget())->viewport()->repaint();
    shownAt_ = Now();
}

void TBatchPCPallixDlg::ClearStatus() { ListBox1.Clear(); }

void TBatchPCPallixDlg::Progress() {
    ++stepsNotShown_;
    ShowProgressNow();
}

void TBatchPCPallixDlg::NewProductsFound() {
    Label1.Show();
    Label2.Show();
}

void TBatchPCPallixDlg::EndDisplay(std::string_view words) {
    const std::u16string text = ToWide(words);
    Label3.SetCaption(text);
    Label3.Show();
    Label4.Show();
    OKBtn.SetCaption(u"OK");
    ListBox1.InsertItem(0, text);
    stepsNotShown_ = 0;
    ProgressBar1.SetPosition(0);
}
