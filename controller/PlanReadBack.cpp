/*
 * Reads a plan from the controller over the serial port and turns it into the current forecast.
 * GetKPDataClick deals with the user and the port and calls StoreReadBack only after a full read,
 * so a broken one leaves the model as it was. StoreReadBack works in dependent steps: products and
 * marks, then pan slots and half-hour sales, then the totals, which need both sales and ratios.
 * TotalPattiesFromRatio works out those totals from the model and the main window's settings.
 */
#include "controller/PlanReadBack.h"

#include "wire/ControllerCommands.h"
#include "controller/PlanRecords.h"
#include "forecast/ForecastModel.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/MessageFormat.h"
#include "planning/DayPartSales.h"
#include "planning/ProgrammedPans.h"
#include "platform/CodePage.h"

#include <algorithm>

namespace pallix {

namespace {

constexpr uint16_t kMsgOverwriteQuestion = 70;
constexpr uint16_t kMsgIncomplete = 37;
constexpr uint16_t kMsgReceiveTimeOut = 38;
constexpr uint16_t kMsgReceiveUnknown = 39;
constexpr uint16_t kMsgReceiveComplete = 41;
constexpr uint16_t kMsgTotalPattiesCut = 60;

constexpr int kMaxPattiesCrossOver = 24455;
constexpr int kMaxPattiesDayPart1 = 39910;

// Trailing blanks off, then from the ANSI code page.
std::u16string StoredName(const std::string& field)
{
    const auto end = field.find_last_not_of(' ');
    return ToWide(end == std::string::npos ? std::string() : field.substr(0, end + 1));
}

}  // namespace

PlanReadBack::PlanReadBack(TSerialComm& comm, TransferPage& page) : comm_(comm), page_(page) {}

char PlanReadBack::GetKPDataClick(uint16_t port)
{
    // Asked before the port is opened, because a complete read replaces the forecast without a
    // further question.
    if (!CatalogueYesNo(kMsgOverwriteQuestion, transfer_msg::kInformation)) {
        page_.FocusMainWindow();
        return 0;
    }
    page_.SetBusyCursor(true);
    if (!comm_.Open(static_cast<uint8_t>(port), 19200, 'N', 8, 1)) {
        page_.SetBusyCursor(false);
        CatalogueBox(transfer_msg::kComPortUnavailable, transfer_msg::kErrorCaption);
        return 0;
    }
    comm_.SetLines(0);
    const char version = comm_.ReadVersion();
    // `version` holds a status character here, not a number: 'g' means that the request succeeded.
    // The number itself comes from GetVersion below.
    if (version != 'g') {
        page_.SetBusyCursor(false);
        CatalogueBox(transfer_msg::ForStatus(version), transfer_msg::kErrorCaption);
        comm_.Close();
        return 0;
    }
    const char status = comm_.ReadAllTables(tables_, page_);
    if (status == 'g') {
        StoreReadBack(comm_.GetVersion());
    } else {
        CatalogueBox(status == 'c' ? kMsgIncomplete : status == 't' ? kMsgReceiveTimeOut : kMsgReceiveUnknown,
                     transfer_msg::kErrorCaption);
        page_.FocusMainWindow();
    }
    page_.SetBusyCursor(false);
    if (status == 'g') {
        CatalogueBox(kMsgReceiveComplete, transfer_msg::kInformation);
        page_.FocusMainWindow();
    } else {
        comm_.Close();
    }
    return status;
}

void PlanReadBack::StoreReadBack(int version)
{
    ForecastModel& model = Forecast();
    const auto& products = tables_.products;
    for (int list = 0; list < 2; ++list)
        for (int16_t i = 0; i < kp::kProductsPerDayPart; ++i) {
            const ReadBackProduct& p = products[static_cast<std::size_t>(list)][static_cast<std::size_t>(i)];
            // The slot starts as a copy of the model's, so fields not assigned below, such as the
            // warmer type, keep their values.
            ProductSlot slot = list == 0 ? model.ProductDayPart1(i) : model.ProductDayPart2(i);
            slot.PallixName = StoredName(p.name);
            slot.PattiesPerDollar = static_cast<int16_t>(p.ratio);
            slot.MaxPerPan = static_cast<int16_t>(p.maxPerPan);
            slot.HoldTime = static_cast<int16_t>(DecodeHoldTime(p.holdTime));
            slot.CookTime = static_cast<int16_t>(DecodeCookTime(p.cookTime));
            // The tables supply no POS name or counts here, so the old ones are cleared rather
            // than left beside a different product.
            slot.PosName.clear();
            slot.TotalPatties = 0;
            slot.PansProgrammed = 0;
            if (list == 0) {
                model.SetProductDayPart1(i, slot);
            } else {
                slot.PansProgrammedDayPart3 = 0;
                model.SetProductDayPart2(i, slot);
            }
        }
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 6; ++j) {
            const auto i = static_cast<int16_t>(k * 6 + j);
            // Each mask covers six products, lowest bit first: 5 in marks[1] marks products 6 and
            // 8. Cross-over marks lie in marks[0] to marks[3], the "B" marks in marks[4] to
            // marks[7].
            const bool crossOver = (tables_.marks[static_cast<std::size_t>(k)] >> j) & 1;
            model.SetCrossOverDayPart2(i, crossOver ? u"X" : u"");
            model.SetCrossOverDayPart1(i, crossOver ? u"X" : u"");
            if (version >= kp::kVersionKestrin) {
                const bool kestrin = (tables_.marks[static_cast<std::size_t>(4 + k)] >> j) & 1;
                model.SetKestrinMarkDayPart2(i, kestrin ? u"B" : u"");
            }
        }
    // Day part 2 overwrites day part 1 for a crossed product. This needs the marks set above; the
    // totals copied are still zero and are worked out at the end.
    for (int16_t i = 0; i < kp::kProductsPerDayPart; ++i) {
        if (model.GetCrossOverDayPart2(i) != u"X")
            continue;
        model.SetPosNameDayPart1(i, model.GetPosNameDayPart2(i));
        model.SetPallixNameDayPart1(i, model.GetPallixNameDayPart2(i));
        model.SetTotalPattiesDayPart1(i, model.GetTotalPattiesDayPart2(i));
        model.SetPattiesPerDollarDayPart1(i, model.GetPattiesPerDollarDayPart2(i));
        model.SetMaxPerPanDayPart1(i, model.GetMaxPerPanDayPart2(i));
        model.SetHoldTimeDayPart1(i, model.GetHoldTimeDayPart2(i));
        model.SetCookTimeDayPart1(i, model.GetCookTimeDayPart2(i));
        model.SetPansProgrammedDayPart1(i, model.GetPansProgrammedDayPart2(i));
        model.SetCrossOverDayPart1(i, u"X");
    }
    // Below this version day part 3 repeats the table of day part 2, which is index 1.
    const int dayPart3Source = version < kp::kVersionThreeDayParts ? 1 : 2;
    for (int w = 0; w < kp::kWarmers; ++w)
        for (int k = 0; k < kp::kPansPerWarmer; ++k) {
            const auto pos = static_cast<int16_t>(w * 8 + k);
            const auto& phu = tables_.phu;
            model.SetPhuSlotDayPart1(pos, phu[0][static_cast<std::size_t>(w)][static_cast<std::size_t>(k)]);
            model.SetPhuSlotDayPart2(pos, phu[1][static_cast<std::size_t>(w)][static_cast<std::size_t>(k)]);
            model.SetPhuSlotDayPart3(
                pos, phu[static_cast<std::size_t>(dayPart3Source)][static_cast<std::size_t>(w)][static_cast<std::size_t>(k)]);
        }
    for (int part = 0; part < kp::kHalfHourParts; ++part)
        for (int k = 0; k < kp::kHalfHoursPerPart; ++k) {
            // The controller's half-hours start at midnight, which is slot 38 of a model day that
            // starts at 05:00. Ten half-hours later (38 + 10) % 48 gives slot 0. HalfHourRecords
            // sends with the same formula, so the two must change together.
            const int slot = (38 + part * kp::kHalfHoursPerPart + k) % 48;
            model.SetHalfHourSales(static_cast<int16_t>(slot),
                                   static_cast<int16_t>(tables_.halfHours[static_cast<std::size_t>(part)][static_cast<std::size_t>(k)]));
        }
    // All 48 slots now hold the controller's day.
    model.SetHalfHourCount(48);
    model.SetChangeOverTime(MinutesToTimeText(tables_.changeOverMinutes));
    // Placed after the sales and the change-over time are stored and before the totals, which read
    // the day-part sales.
    DayPartSales().CalcDayPartSales();

    // Above the limit, tells the user the product, counted from 1, and the day part, then returns
    // the limit. Each product over its limit brings its own box.
    auto limited = [this](int value, int limit, int index, int dayPart) {
        if (value <= limit)
            return value;
        AppBoxOK(FormatMessage(Msg(kMsgTotalPattiesCut), index + 1, dayPart), Msg(transfer_msg::kErrorCaption));
        page_.FocusMainWindow();
        return limit;
    };
    for (int16_t i = 0; i < kp::kProductsPerDayPart; ++i) {
        const int v = TotalPattiesFromRatio(model, Msg(0), i);
        // A crossed product is computed from day-part-2 figures, so it gets the day-part-2 limit
        // as well.
        const int limit = model.GetCrossOverDayPart1(i) == u"X" ? kMaxPattiesCrossOver : kMaxPattiesDayPart1;
        model.SetTotalPattiesDayPart1(i, static_cast<int16_t>(limited(v, limit, i, 1)));
    }
    for (int16_t i = 0; i < kp::kProductsPerDayPart; ++i) {
        const int v = TotalPattiesFromRatio(model, Msg(1), i);
        model.SetTotalPattiesDayPart2(i, static_cast<int16_t>(limited(v, kMaxPattiesCrossOver, i, 2)));
    }
    // The pan counts were zeroed with the products, so they are rebuilt once the pan slots are in
    // place.
    CountProgrammedPans(model);
}

// The factor 1000 keeps three decimals through the integer division. With sales 33300, divisor
// 100, ratio 5 and unit 100 the level is 333; 333 * 5 * 1000 / 100 is 16650, and adding 500 before
// dividing by 1000 gives 17.
uint16_t TotalPattiesFromRatio(ForecastModel& model, std::u16string_view caption, int index)
{
    const auto i = static_cast<int16_t>(index);
    const MainSettings& main = MainWindowSettings();
    const bool dayPart1 = caption == Msg(0);
    const bool useDayPart2 = !dayPart1 || model.GetCrossOverDayPart1(i) == u"X";
    // The list is recognised by its caption text; one that matches neither message gives 0.
    if (!dayPart1 && caption != Msg(1))
        return 0;
    const long long sales = useDayPart2 ? DayPartSales().GetSalesDayPart2() : DayPartSales().GetSalesDayPart1();
    const long long ratio = useDayPart2 ? model.GetPattiesPerDollarDayPart2(i) : model.GetPattiesPerDollarDayPart1(i);
    const long long unit = useDayPart2 ? main.GetSalesUnitDayPart2() : main.GetSalesUnitDayPart1();
    // A divisor of zero or less counts as 1, which keeps the division below defined.
    const long long divisor = main.GetSalesDivisor() > 0 ? main.GetSalesDivisor() : 1;
    // The ratio was computed on the sales level (sales / divisor).
    const long long level = sales / divisor;
    if (level == 0 || unit == 0)
        return 0;
    // A total beyond the 16-bit range stays at its top, so the limits of
    // the caller cut it with their message instead of a wrapped small value
    // going into the plan unnoticed.
    const long long total = (level * ratio * 1000 / unit + 500) / 1000;
    return static_cast<uint16_t>(std::clamp<long long>(total, 0, 65535));
}

}  // namespace pallix
