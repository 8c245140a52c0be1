#pragma once
// The end-of-day run's view of the status dialog TYRQStatusDlg.

#include "controller/EodAfterSend.h"
#include "pcpallix/TYRQStatusDlg.h"

class YRQStatusView : public pallix::EodStatusView {
public:
    explicit YRQStatusView(TYRQStatusDlg& dialog) : d_(dialog) {}
    bool Visible() const override { return d_.Visible(); }
    // The dialog opened takes the keyboard, as a window shown does; its OK
    // button gets it once it can be pressed, while the dialog still has it.
    void Show() override {
        d_.Show();
        d_.SetFocus();
        d_.ListBox1.SetFocus();
    }
    void Hide() override { d_.Hide(); }
    void ClearLines() override { d_.ListBox1.Clear(); }
    // A line wider than the list takes as many entries as it needs.
    void AddLine(const std::u16string& line) override { d_.ListBox1.AddWrappedItem(line); }
    void SetOkVisible(bool visible) override {
        d_.OKButton.SetVisible(visible);
        OfferOk();
    }
    void SetOkEnabled(bool enabled) override {
        d_.OKButton.SetEnabled(enabled);
        OfferOk();
    }
    void SetProgressVisible(bool visible) override { d_.ProgressBar1.SetVisible(visible); }
    void SetProgressPosition(int position) override { d_.ProgressBar1.SetPosition(position); }
    void StepProgress() override { d_.ProgressBar1.StepIt(); }
    void RepaintNow() override { d_.Paint(); }

private:
    void OfferOk() {
        if (d_.Visible() && d_.OKButton.Visible() && d_.OKButton.Enabled() && d_.Window()->isActiveWindow())
            d_.OKButton.SetFocus();
    }
    TYRQStatusDlg& d_;
};
