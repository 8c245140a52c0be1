#include "planning/forms/TForm5.h"

#include "forecast/ForecastModel.h"
#include "frame/LangTrans.h"
#include "frame/MainSettings.h"
#include "planning/ProgrammedPans.h"
#include "platform/CodePage.h"

using namespace pallix;

TForm5::TForm5() : PlanningPageForm(u"Program PHU", 9, 9) {
    SetHeaders({u"Pan", u"PHU 1", u"PHU 2", u"PHU 3", u"PHU 4", u"PHU 5", u"PHU 6", u"PHU 7", u"PHU 8"},
               {36, 70, 70, 70, 70, 70, 70, 70, 70});
    Grid.SetColCount(10);
    Grid.SetCell(9, 0, u"PHU 9");
    Grid.SetColWidth(9, 70);
    Grid.SetBounds(16, 72, 700, 9 * 28);
    WhatDoIDoNowBtn.SetBounds(16, 340, 124, 40);
    DayPartBtn.SetBounds(150, 340, 124, 40);
    DayPartBtn.OnClick = [this] {
        DayPartBtn.SetCaption(Msg(static_cast<uint16_t>((ShownDayPart() + 1) % 3)));
        MainWindowSettings().SetCurrentDayPart(DayPartBtn.Caption());
        MainWindowSettings().SetWarmerCopySelected(false);
        ShowWarmers();
    };
    for (int pan = 0; pan < 8; ++pan) Grid.SetCell(0, pan + 1, Utf8ToWide(std::to_string(pan + 1)));
    HandFunctionKeys(*this);
    OnShow = [this] { FormShow(); };
}

int TForm5::ShownDayPart() const {
    const int dp = DayPartOf(DayPartBtn.Caption());
    return dp < 0 ? 0 : dp;
}

void TForm5::FormShow() {
    const int dp = DayPartOf(MainWindowSettings().GetCurrentDayPart());
    DayPartBtn.SetCaption(Msg(static_cast<uint16_t>(dp < 0 ? 0 : dp)));
    ShowWarmers();
}

void TForm5::CountProgrammedPans() { pallix::CountProgrammedPans(Forecast()); }

void TForm5::ShowWarmers() {
    CountProgrammedPans();
    ForecastModel& m = Forecast();
    const int dp = ShownDayPart();
    for (int phu = 0; phu < 9; ++phu)
        for (int pan = 0; pan < 8; ++pan) {
            const int16_t product = m.GetPhu(dp, static_cast<int16_t>(phu * 8 + pan));
            std::u16string name;
            if (product >= 0 && product < ForecastModel::kProducts)
                name = dp == 0 ? m.GetPallixNameDayPart1(product) : m.GetPallixNameDayPart2(product);
            Grid.SetCell(phu + 1, pan + 1, name);
        }
    InfoLabel.SetCaption(DayPartBtn.Caption());
}

void TForm5::WhatDoIDoNow() {
    if (showHelp) showHelp([](uint16_t line) { return CurrentLang().HelpProgramPHU(line); });
}

void TForm5::ClearWarmers() {
    const int warmer = MainWindowSettings().GetWarmerToClear();
    const int first = warmer >= 9 ? 0 : warmer;
    const int last = warmer >= 9 ? 8 : warmer;
    for (int w = first; w <= last; ++w)
        for (int pan = 0; pan < 8; ++pan)
            Forecast().SetPhu(ShownDayPart(), static_cast<int16_t>(w * 8 + pan), ForecastModel::kEmptyPhu);
    ShowWarmers();
}

void TForm5::PasteWarmer() {
    const int warmer = MainWindowSettings().GetWarmerToPaste();
    if (warmer < 0 || warmer > 8) return;
    for (uint16_t pan = 0; pan < 8; ++pan)
        Forecast().SetPhu(ShownDayPart(), static_cast<int16_t>(warmer * 8 + pan),
                          MainWindowSettings().GetCopiedWarmerSlot(pan));
    ShowWarmers();
}

void TForm5::CopyDayPart2ToDayPart3() {
    if (ShownDayPart() >= 1)
        for (int16_t slot = 0; slot < ForecastModel::kPhuSlots; ++slot)
            Forecast().SetPhu(2, slot, Forecast().GetPhu(1, slot));
    ShowWarmers();
}
