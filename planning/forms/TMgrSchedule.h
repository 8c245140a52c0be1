#pragma once
// The "Manager's Schedule" page (tab 0): the day shown with its managers
// and the store hours. It owns the schedule (planning/MgrScheduleModel.h)
// and reads the labour file when it is created.

#include <cstdint>

#include "frame/forms/MainPages.h"
#include "planning/forms/PlanningPage.h"

class TMgrSchedule : public pallix::PlanningPageForm, public pallix::SchedulePage {
public:
    TMgrSchedule();

    pallix::Button PrevDayBtn{*this, u"<<"};
    pallix::Button TodayBtn{*this, u"Return to Today"};
    pallix::Button NextDayBtn{*this, u">>"};

    void FormCreate();

    // SchedulePage
    pallix::Form& PageForm() override { return *this; }
    void FormShow() override;
    void WhatDoIDoNow() override;
    void StoreGridEdits() override {}
    bool WasShown() const override;
    // The checks come with the schedule's editing; until then nothing on
    // the page can make the schedule invalid.
    int16_t ValidateSchedule() override { return 0; }
    void SaveLaborCfg() override;
    bool CopyTodayToDay(int offset) override;
    void GoToDay(int offset) override;
    int GetShownDayIndex() const override;

private:
    void ShowDay();
};
