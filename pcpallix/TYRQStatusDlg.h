#pragma once
// The status list of the end-of-day backup run that the Data Transfer page
// starts after a send: a running indicator, then the lines of its result.
// The page fills it; the dialog's own logic is the OK button.

#include "ui/Controls.h"
#include "ui/Form.h"

class TYRQStatusDlg : public pallix::Form {
public:
    TYRQStatusDlg();

    pallix::Label Label1{*this, u"YRQ Status Report"};
    pallix::ListBox ListBox1{*this};
    pallix::ProgressBar ProgressBar1{*this};
    pallix::Button OKButton{*this, u"OK"};

    void OKButtonClick() { Hide(); }
};
