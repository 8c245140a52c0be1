#include "pcpallix/TYRQStatusDlg.h"

#include <QWidget>

#include "core/LangTrans.h"
#include "ui/TextFit.h"

using namespace pallix;

TYRQStatusDlg::TYRQStatusDlg() {
    SetCaption(u"YRQ Status Report");
    SetBorderStyle(BorderStyle::None);
    SetStayOnTop(true);
    SetClientSize(440, 300);
    Label1.SetFont({.name = {}, .points = 18, .pixels = 0, .bold = true});
    Label1.SetBounds(16, 10, 400, 34);
    ListBox1.SetBounds(16, 52, 408, 170);
    ProgressBar1.SetBounds(16, 230, 408, 16);
    ProgressBar1.SetMin(0);
    ProgressBar1.SetMax(100);
    ProgressBar1.Step = 1;
    OKButton.SetBounds(170, 254, 100, 38);
    OKButton.SetFont({.name = {}, .points = 14, .pixels = 0, .bold = true});
    OKButton.OnClick = [this] { OKButtonClick(); };
    // While it is up the program's other windows take no input: a click on
    // the page behind it would start a second send during the collection.
    // Showing it does not wait: the page goes on watching the run.
    Window()->setWindowModality(Qt::ApplicationModal);
    // Enter and Escape close it as OK does, once OK can be pressed.
    KeyPreview = true;
    OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if ((key != VK_RETURN && key != VK_ESCAPE) || shift != ssNone) return;
        key = 0;
        if (OKButton.Visible() && OKButton.Enabled()) OKButtonClick();
    };
    // Its title is the catalogue's, in the language shown when it opens.
    OnShow = [this] {
        const std::u16string title = Msg(415);
        if (title.empty()) return;
        SetCaption(title);
        Label1.SetCaption(title);
        FitLabel(Label1, ListBox1.Width(), ListBox1.Top() - Label1.Top());
    };
    CenterOnScreen();
}
