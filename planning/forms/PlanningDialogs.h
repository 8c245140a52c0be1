#pragma once
// The planning dialogs created at start: manager names, store hours and the
// warmer profile editor (HotAirWarmer.h).

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "planning/forms/HotAirWarmer.h"
#include "ui/Controls.h"
#include "ui/Form.h"

class TMgrSchedule;

// "Edit Manager Names": the list of up to 20 manager names of the schedule.
// Changes go straight into the schedule; Exit writes them to the labour file.
class TForm11 : public pallix::Form {
public:
    TForm11();

    pallix::CheckListBox CheckListBox1{*this};
    pallix::Edit Edit1{*this};
    pallix::Button AddBtn{*this, u"Add"};
    pallix::Button DeleteBtn{*this, u"Remove"};
    pallix::Button ExitBtn{*this, u"Exit"};

    void FormShow();
    void AddBtnClick();
    void Edit1KeyDown(uint16_t& key, unsigned shift);
    void DeleteBtnClick();
    void ExitBtnClick();
    int FillNameList();
    static void CompactManagerNames();
    // A typed name as the list keeps it: no control character anywhere, no
    // blanks before or after it.
    static std::u16string CleanName(std::u16string_view typed);
};

// "Edit Store Hours": open and close times, the day-part change with its
// "Use" flag, and closed all day, for each weekday. Edits a working copy;
// Save puts it into the schedule and the labour file, Exit drops it.
class TEdOpenCloseTimes : public pallix::Form {
public:
    TEdOpenCloseTimes();

    struct DayHours {
        int16_t OpenTime = 0;
        int16_t CloseTime = 0;
        int16_t DPChangeTime = 0;
        int32_t DPChangeChecked = 0;
        int32_t StoreClosed = 0;
    };
    std::array<DayHours, 7> Hours{};  // working copy, index 0 = Sunday

    pallix::Label Label1{*this, u"Week Day"};
    pallix::Label Label19{*this, u"Store Hours"};
    pallix::Label Label11{*this, u"DP Change"};
    pallix::Label Label21{*this, u"Closed"};
    pallix::Label Label22{*this, u"All Day"};
    pallix::Label Label2{*this, u"Open"};
    pallix::Label Label3{*this, u"Close"};
    pallix::Label Label20{*this, u"Time"};
    // Rows Monday .. Saturday, then Sunday.
    pallix::Label Label4{*this}, Label5{*this}, Label6{*this}, Label7{*this}, Label8{*this}, Label9{*this},
        Label10{*this};
    pallix::ComboBox MondayOpen{*this, pallix::ComboStyle::DropDown}, TuesdayOpen{*this, pallix::ComboStyle::DropDown},
        WednesdayOpen{*this, pallix::ComboStyle::DropDown}, ThursdayOpen{*this, pallix::ComboStyle::DropDown},
        FridayOpen{*this, pallix::ComboStyle::DropDown}, SaturdayOpen{*this, pallix::ComboStyle::DropDown},
        SundayOpen{*this, pallix::ComboStyle::DropDown};
    pallix::ComboBox MondayClose{*this, pallix::ComboStyle::DropDown}, TuesdayClose{*this, pallix::ComboStyle::DropDown},
        WednesdayClose{*this, pallix::ComboStyle::DropDown}, ThursdayClose{*this, pallix::ComboStyle::DropDown},
        FridayClose{*this, pallix::ComboStyle::DropDown}, SaturdayClose{*this, pallix::ComboStyle::DropDown},
        SundayClose{*this, pallix::ComboStyle::DropDown};
    pallix::CheckBox CheckBox1{*this}, CheckBox2{*this}, CheckBox3{*this}, CheckBox4{*this}, CheckBox5{*this},
        CheckBox6{*this}, CheckBox7{*this};
    pallix::ComboBox MonDPTime{*this, pallix::ComboStyle::DropDown}, TueDPTime{*this, pallix::ComboStyle::DropDown},
        WedDPTime{*this, pallix::ComboStyle::DropDown}, ThuDPTime{*this, pallix::ComboStyle::DropDown},
        FriDPTime{*this, pallix::ComboStyle::DropDown}, SatDPTime{*this, pallix::ComboStyle::DropDown},
        SunDPTime{*this, pallix::ComboStyle::DropDown};
    pallix::CheckBox MonDPSelect{*this}, TueDPSelect{*this}, WedDPSelect{*this}, ThuDPSelect{*this},
        FriDPSelect{*this}, SatDPSelect{*this}, SunDPSelect{*this};
    pallix::Label Label12{*this, u"Use"}, Label13{*this, u"Use"}, Label14{*this, u"Use"}, Label15{*this, u"Use"},
        Label16{*this, u"Use"}, Label17{*this, u"Use"}, Label18{*this, u"Use"};
    pallix::Button Exit{*this, u"Exit"};
    pallix::Button Save{*this, u"Save"};

    // The schedule page whose store hours boxes Save refreshes, and the
    // main window's current page that takes the focus back on leaving.
    TMgrSchedule* schedulePage = nullptr;
    std::function<void()> returnToPage;
    // After a Save: the shown planning page shows the new totals and ratios.
    std::function<void()> storeHoursSaved;

    void FillTimeLists(bool twelveHour);
    bool TwelveHour() const { return twelveHour_; }
    void FormShow();
    void OpenTimeClick(pallix::ComboBox& box);
    void CloseTimeClick(pallix::ComboBox& box);
    void DPTimeClick(pallix::ComboBox& box);
    void OpenTimeExit(pallix::ComboBox& box);
    void CloseTimeExit(pallix::ComboBox& box);
    void DPTimeExit(pallix::ComboBox& box);
    void OnClicked(pallix::CheckBox& box);
    void DPChkClick(pallix::CheckBox& box);
    void SaveClick();
    void ExitClick();

    // The controls of a weekday (0 = Sunday).
    pallix::ComboBox& OpenBox(int weekday);
    pallix::ComboBox& CloseBox(int weekday);
    pallix::ComboBox& DPTimeBox(int weekday);
    pallix::CheckBox& ClosedBox(int weekday);
    pallix::CheckBox& UseBox(int weekday);

private:
    void Leave();
    void FitCaptions();
    bool twelveHour_ = true;
    bool loading_ = false;
};
