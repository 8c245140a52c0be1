#include "planning/forms/TProductMix.h"

#include "forecast/ForecastModel.h"
#include "frame/LangTrans.h"
#include "frame/MainSettings.h"
#include "platform/CodePage.h"

using namespace pallix;

namespace {
std::u16string Number(int value) { return Utf8ToWide(std::to_string(value)); }
}  // namespace

TProductMix::TProductMix() : PlanningPageForm(u"Product Mix", 7, ForecastModel::kProducts + 1) {
    SetHeaders({u"Product", u"POS Name", u"Total", u"Min/Pan", u"Max/Pan", u"Hold", u"Cook"},
               {150, 150, 60, 60, 60, 60, 60});
    DayPartBtn.SetBounds(652, 124, 124, 32);
    DayPartBtn.OnClick = [this] {
        // Product settings are kept for the list of day part 1 and the one
        // that day parts 2 and 3 share.
        DayPartBtn.SetCaption(Msg(DayPartOf(DayPartBtn.Caption()) == 0 ? 1 : 0));
        MainWindowSettings().SetCurrentDayPart(DayPartBtn.Caption());
        ShowList();
    };
    HandFunctionKeys(*this);
    OnShow = [this] { FormShow(); };
}

void TProductMix::FormShow() {
    const int dp = DayPartOf(MainWindowSettings().GetCurrentDayPart());
    DayPartBtn.SetCaption(Msg(dp == 1 || dp == 2 ? 1 : 0));
    ShowList();
}

void TProductMix::ShowList() {
    const ForecastModel& m = Forecast();
    const bool first = DayPartOf(DayPartBtn.Caption()) == 0;
    for (int16_t i = 0; i < ForecastModel::kProducts; ++i) {
        const ProductSlot& p = first ? m.ProductDayPart1(i) : m.ProductDayPart2(i);
        const bool named = !p.PallixName.empty();
        Grid.SetCell(0, i + 1, p.PallixName);
        Grid.SetCell(1, i + 1, p.PosName);
        Grid.SetCell(2, i + 1, named ? Number(static_cast<std::uint16_t>(p.TotalPatties)) : u"");
        Grid.SetCell(3, i + 1, named ? Number(p.MinPerPan) : u"");
        Grid.SetCell(4, i + 1, named ? Number(p.MaxPerPan) : u"");
        Grid.SetCell(5, i + 1, named ? Number(p.HoldTime) : u"");
        Grid.SetCell(6, i + 1, named ? Number(p.CookTime) : u"");
    }
    InfoLabel.SetCaption(DayPartBtn.Caption());
}

void TProductMix::WhatDoIDoNow() {
    if (showHelp) showHelp([](uint16_t line) { return CurrentLang().HelpProductSettings(line); });
}
