#pragma once
// The forecast naming dialog: a weekday and a restaurant number. The program
// creates it with its other forms; a double-click on a weekday keeps that
// day's name.

#include <string>

#include "ui/Controls.h"
#include "ui/Form.h"

class TNameForecastDlg : public pallix::Form {
public:
    TNameForecastDlg();

    pallix::Label DayLabel{*this, u"Day of Week Select"};
    pallix::ListBox ListBox1{*this};
    pallix::Label RestrNoLabel{*this, u"Restaruant Number"};
    pallix::Edit RestrNo{*this};
    pallix::Button OKBtn{*this, u"OK"};
    pallix::Button CancelBtn{*this, u"Cancel"};

    void OnDaySelectDblClick();

    // The weekday chosen last by double-click (empty until then).
    std::u16string SelectedDay;
};
