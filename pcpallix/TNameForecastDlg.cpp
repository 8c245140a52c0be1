/*
 * Builds the dialog and wires its events. OK and Cancel each set the modal result before closing,
 * so it is in place when the dialog goes away; neither changes SelectedDay.
 */
#include "pcpallix/TNameForecastDlg.h"

using namespace pallix;

TNameForecastDlg::TNameForecastDlg() {
    SetCaption(u"Name Forecast");
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(176, 240);
    DayLabel.SetBounds(16, 8, 144, 16);
    ListBox1.SetBounds(16, 26, 144, 112);
    ListBox1.SetItems({u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"});
    ListBox1.OnDblClick = [this] { OnDaySelectDblClick(); };
    RestrNoLabel.SetBounds(16, 146, 144, 16);
    RestrNo.SetBounds(16, 164, 144, 24);
    OKBtn.SetBounds(16, 202, 68, 26);
    OKBtn.SetDefault(true);
    OKBtn.OnClick = [this] {
        SetModalResult(mrOk);
        Close();
    };
    CancelBtn.SetBounds(92, 202, 68, 26);
    CancelBtn.OnClick = [this] {
        SetModalResult(mrCancel);
        Close();
    };
    CenterOnScreen();
}

void TNameForecastDlg::OnDaySelectDblClick() {
    const int index = ListBox1.ItemIndex();
    // ItemIndex may match no entry; the range check then leaves the earlier SelectedDay as it was.
    if (index >= 0 && index < ListBox1.Count()) SelectedDay = ListBox1.Item(index);
}
