#pragma once
// The batch converter's one window: runs the five steps by itself, one per
// repaint, shows a status line for each, and waits for OK.

#include "batch/BatchRun.h"
#include "platform/Clock.h"
#include "ui/Controls.h"
#include "ui/Form.h"

#include <functional>
#include <optional>

class TBatchPCPallixDlg : public pallix::Form, private pallix::batch::BatchView {
public:
    TBatchPCPallixDlg();
    ~TBatchPCPallixDlg() override;

    pallix::ListBox ListBox1{*this};
    pallix::Label Label3{*this, u"All Converted Files Sent to the Server"};
    pallix::Label Label1{*this, u"New Products Found open PC Pallix "};
    pallix::Label Label2{*this, u"to resolve new products"};
    pallix::Label Label4{*this, u"End"};
    pallix::ProgressBar ProgressBar1{*this};
    pallix::Button OKBtn{*this, u"OK"};

    void FormShow();
    void FormPaint();
    void OKBtnClick();
    void FormClose();

    pallix::batch::BatchRun& Run() { return run_; }
    // Ends the program with an exit code (the application's Terminate;
    // tests record it instead).
    std::function<void(int)> exitProgram;

private:
    void Status(std::string_view line) override;
    void ClearStatus() override;
    void Progress() override;
    void NewProductsFound() override;
    void EndDisplay(std::string_view words) override;

    void End(int exitCode);
    void ShowProgressNow(bool now = false);

    pallix::batch::BatchRun run_{*this};
    bool stepRunning_ = false;  // a step is under way (its boxes may repaint)
    bool ended_ = false;        // the program is ending
    int stepsNotShown_ = 0;     // steps of the bar not made yet
    std::optional<pallix::TimePoint> shownAt_;  // the last paint of the list during a step
};
