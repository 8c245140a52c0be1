#include "planning/forms/TMgrSchedule.h"

#include <algorithm>

#include "frame/LangTrans.h"
#include "frame/MainSettings.h"
#include "planning/MgrScheduleModel.h"
#include "platform/CodePage.h"

using namespace pallix;

namespace {

std::u16string DateText(const std::string& key) {
    // "YYYY.MM.DD" in the main window's date format.
    if (key.size() != 10) return ToWide(key);
    const std::string y = key.substr(0, 4), m = key.substr(5, 2), d = key.substr(8, 2);
    const std::string& format = MainWindowSettings().GetDateFormat();
    if (format == "dd.mm.yyyy") return ToWide(d + "." + m + "." + y);
    if (format == "yyyy-mm-dd") return ToWide(y + "-" + m + "-" + d);
    return ToWide(m + "/" + d + "/" + y);
}

}  // namespace

TMgrSchedule::TMgrSchedule() : PlanningPageForm(u"Manager's Schedule", 3, MgrScheduleModel::kRows + 1) {
    SetHeaders({u"Manager", u"Start", u"End"}, {300, 158, 158});
    Grid.SetBounds(16, 108, 620, 7 * 26);
    PrevDayBtn.SetBounds(16, 72, 60, 28);
    TodayBtn.SetBounds(84, 72, 140, 28);
    NextDayBtn.SetBounds(232, 72, 60, 28);
    PrevDayBtn.OnClick = [this] { GoToDay(std::max(-7, GetShownDayIndex() - MgrScheduleModel::kToday - 1)); };
    NextDayBtn.OnClick = [this] { GoToDay(std::min(13, GetShownDayIndex() - MgrScheduleModel::kToday + 1)); };
    TodayBtn.OnClick = [this] { GoToDay(0); };
    HandFunctionKeys(*this, [this] {
        if (ValidateSchedule() > 0) return false;
        StoreGridEdits();
        SaveLaborCfg();
        return true;
    });
    OnShow = [this] { FormShow(); };
    FormCreate();
}

void TMgrSchedule::FormCreate() {
    Schedule().LoadLaborCfg();
    Schedule().SetShownDay(MgrScheduleModel::kToday);
}

void TMgrSchedule::FormShow() {
    ShowDay();
    Schedule().SetShown(true);
}

void TMgrSchedule::ShowDay() {
    const MgrScheduleModel& s = Schedule();
    const int day = s.GetShownDay();
    const int weekday = s.WeekdayOfDay(day);
    const StoreHoursDay& hours = s.StoreHours[static_cast<std::size_t>(weekday)];
    auto time = [](int minutes) { return ToWide(MgrScheduleModel::FormatMinutes(minutes)); };
    std::u16string info = CurrentLang().DayName(static_cast<uint16_t>(weekday)) + u"  " + DateText(s.GetDateKey(day));
    if (hours.StoreClosed != 0)
        info += u"      Store closed";
    else
        info += u"      Store hours: " + time(hours.OpenTime) + u" - " + time(hours.CloseTime);
    InfoLabel.SetCaption(info);
    for (int row = 0; row < MgrScheduleModel::kRows; ++row) {
        Grid.SetCell(0, row + 1, ToWide(s.GetRowName(day, row)));
        Grid.SetCell(1, row + 1, ToWide(s.GetStartLabel(day, row)));
        Grid.SetCell(2, row + 1, ToWide(s.GetEndLabel(day, row)));
    }
    PrevDayBtn.SetEnabled(day > 0);
    NextDayBtn.SetEnabled(day < MgrScheduleModel::kDays - 1);
}

void TMgrSchedule::WhatDoIDoNow() {
    if (showHelp) showHelp([](uint16_t line) { return CurrentLang().HelpSchedule(line); });
}

bool TMgrSchedule::WasShown() const { return Schedule().WasShown(); }

void TMgrSchedule::SaveLaborCfg() { Schedule().SaveLaborCfg(); }

bool TMgrSchedule::CopyTodayToDay(int offset) {
    if (offset < 1 || offset > 13 || ValidateSchedule() != 0) return false;
    MgrScheduleModel& s = Schedule();
    const int target = MgrScheduleModel::kToday + offset;
    MgrScheduleModel::m_DS2 day = s.GetDay(MgrScheduleModel::kToday);
    day.DateKey = s.GetDateKey(target);
    s.SetDay(target, day);
    if (s.GetShownDay() == target) ShowDay();
    return true;
}

void TMgrSchedule::GoToDay(int offset) {
    const int day = std::clamp(MgrScheduleModel::kToday + offset, 0, MgrScheduleModel::kDays - 1);
    Schedule().SetShownDay(static_cast<int16_t>(day));
    ShowDay();
}

int TMgrSchedule::GetShownDayIndex() const { return Schedule().GetShownDay(); }
