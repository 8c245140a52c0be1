#include "planning/forms/THalfHourSales.h"

#include "forecast/ForecastModel.h"
#include "frame/LangTrans.h"
#include "frame/MainSettings.h"
#include "planning/DayPartSales.h"
#include "platform/CodePage.h"

using namespace pallix;

namespace {
std::u16string Number(long value) { return Utf8ToWide(std::to_string(value)); }
}  // namespace

THalfHourSales::THalfHourSales() : PlanningPageForm(u"Half Hour Sales", 3, ForecastModel::kHalfHours + 1) {
    SetHeaders({u"Half Hour", u"Sales", u"Day Part"}, {200, 160, 160});
    HandFunctionKeys(*this);
    OnShow = [this] { FormShow(); };
}

void THalfHourSales::FormShow() {
    ForecastModel& model = Forecast();
    const long divisor = std::max<long>(1, MainWindowSettings().GetSalesDivisor());
    const int changeOver = DayPartSales().GetChangeOverSlot();
    for (int slot = 0; slot < ForecastModel::kHalfHours; ++slot) {
        const auto s = static_cast<int16_t>(slot);
        Grid.SetCell(0, slot + 1, model.GetHalfHourLabel(s).substr(0, labelLength_));
        Grid.SetCell(1, slot + 1, Number(static_cast<long>(model.GetHalfHourSales(s)) * divisor));
        Grid.SetCell(2, slot + 1, changeOver < 0 ? u"" : Msg(slot < changeOver ? 0 : 1));
    }
    const std::u16string code = Utf8ToWide(MainWindowSettings().GetCurrencyCode());
    InfoLabel.SetCaption(Msg(0) + u": " + Number(DayPartSales().GetSalesDayPart1()) + u"     " + Msg(1) + u": " +
                         Number(DayPartSales().GetSalesDayPart2()) + u"     Total: " +
                         Number(DayPartSales().GetSalesTotal()) + (code.empty() ? u"" : u" " + code));
}

void THalfHourSales::WhatDoIDoNow() {
    if (showHelp) showHelp([](uint16_t line) { return CurrentLang().HelpReviewSales(line); });
}

void THalfHourSales::CalcDayPartSales() { DayPartSales().CalcDayPartSales(); }
