#pragma once
// The planning dialogs created at start: manager names and store hours
// (their editing comes with the planning screens; for now they carry their
// names, captions and the calls the main window makes) and the warmer
// profile editor (HotAirWarmer.h).

#include "planning/forms/HotAirWarmer.h"
#include "ui/Controls.h"
#include "ui/Form.h"

// "Edit Manager Names".
class TForm11 : public pallix::Form {
public:
    TForm11();
    pallix::Button CloseBtn{*this, u"Close"};
};

// "Edit Store Hours".
class TEdOpenCloseTimes : public pallix::Form {
public:
    TEdOpenCloseTimes();
    pallix::Button CloseBtn{*this, u"Close"};
    void FillTimeLists(bool twelveHour) { twelveHour_ = twelveHour; }
    bool TwelveHour() const { return twelveHour_; }

private:
    bool twelveHour_ = true;
};
