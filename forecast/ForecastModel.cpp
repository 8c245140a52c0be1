/*
 * Keeps the plan in tables of fixed size and checks an index before it reaches one of them.
 * Product and ignore-list reads go through a const lookup that falls back to a scratch record, and
 * the writing lookups build on the same one, so a bad index ends in scratch storage. Forecast()
 * builds the model on its first call, and the constructor then asks the main window settings for
 * the time format, so those settings must be available by then.
 */
#include "forecast/ForecastModel.h"

#include "forecast/PlanningServices.h"
#include "core/MainSettings.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/WinPath.h"

#include <cstdio>
#include <memory>

namespace pallix {

namespace {
const std::u16string kDefaultWarmerType = u"Duke/PC PHU";

bool InRange(int i, int n) { return i >= 0 && i < n; }

// Widens byte by byte without a code page, which is enough for the digits, colons and AM/PM built
// here. The step through unsigned char stops sign extension where char is signed: 0xE9 becomes
// 0x00E9, not 0xFFE9.
std::u16string Ascii(const char* s)
{
    std::u16string out;
    for (; *s; ++s)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}

// "hh:mm" of minutes after midnight, 12- or 24-hour, with " AM"/" PM" after
// the 12-hour form.
std::string ClockText(int minutes, bool twelveHour)
{
    // The business day runs past midnight, so callers pass more than 1439: 1710 becomes 270, shown
    // as 04:30.
    minutes %= 1440;
    const int h = minutes / 60;
    const int m = minutes % 60;
    char buf[16];
    if (twelveHour) {
        // Hours 0 and 12 both read 12: minute 0 gives "12:00 AM", minute 720 gives "12:00 PM".
        const int h12 = (h % 12 == 0) ? 12 : h % 12;
        std::snprintf(buf, sizeof buf, "%02d:%02d %s", h12, m, h < 12 ? "AM" : "PM");
    } else {
        std::snprintf(buf, sizeof buf, "%02d:%02d", h, m);
    }
    return buf;
}
}  // namespace

// Both vectors get their full length here, and the index checks compare with the constants instead
// of size(), so the lengths must stay equal to them.
ForecastModel::ForecastModel()
    : ignore_(kIgnoreEntries), posLines_(kPosLines)
{
    FillHalfHourLabels();
}

// --- product slots ---------------------------------------------------------

const ProductSlot& ForecastModel::Slot1(std::int16_t i) const
{
    if (InRange(i, kProducts))
        return products1_[static_cast<std::size_t>(i)];
    // Reset on every miss, so a value written to it through MutSlot1 does not show up in a later
    // read. Both product lists share this record, so the next miss on either overwrites what an
    // earlier reference shows.
    scratchProduct_ = ProductSlot{};
    return scratchProduct_;
}

const ProductSlot& ForecastModel::Slot2(std::int16_t i) const
{
    if (InRange(i, kProducts))
        return products2_[static_cast<std::size_t>(i)];
    scratchProduct_ = ProductSlot{};
    return scratchProduct_;
}

// Casting const away is defined here because the model itself is non-const in this call and the
// scratch record is mutable.
ProductSlot& ForecastModel::MutSlot1(std::int16_t i) { return const_cast<ProductSlot&>(Slot1(i)); }
ProductSlot& ForecastModel::MutSlot2(std::int16_t i) { return const_cast<ProductSlot&>(Slot2(i)); }

std::string ForecastModel::GetWarmerTypeDayPart1(std::int16_t i) const { return FromWide(Slot1(i).WarmerType); }
std::string ForecastModel::GetWarmerTypeDayPart2(std::int16_t i) const { return FromWide(Slot2(i).WarmerType); }
void ForecastModel::SetWarmerTypeDayPart1(std::int16_t i, std::string_view name) { MutSlot1(i).WarmerType = ToWide(name); }
void ForecastModel::SetWarmerTypeDayPart2(std::int16_t i, std::string_view name) { MutSlot2(i).WarmerType = ToWide(name); }

void ForecastModel::ClearUnnamedProducts()
{
    // What is to survive is moved into a fresh slot before the old one is replaced. A field added
    // to ProductSlot is therefore reset unless it is carried over here.
    auto clear = [](ProductSlot& p, bool secondList) {
        if (!p.PallixName.empty())
            return;
        ProductSlot z;
        z.PosName = std::move(p.PosName);
        z.CrossOver = std::move(p.CrossOver);
        z.KestrinDisplay = std::move(p.KestrinDisplay);
        // In the second list, the one GetPansProgrammedDayPart3 reads, this count goes back to 0
        // with the other settings.
        if (!secondList)
            z.PansProgrammedDayPart3 = p.PansProgrammedDayPart3;
        z.WarmerType = kDefaultWarmerType;
        p = std::move(z);
    };
    for (auto& p : products1_)
        clear(p, false);
    for (auto& p : products2_)
        clear(p, true);
}

// --- half hours ----------------------------------------------------------------

std::u16string ForecastModel::GetHalfHourLabel(std::int16_t slot) const
{
    return InRange(slot, kHalfHours) ? halfHours_[static_cast<std::size_t>(slot)].Label : std::u16string{};
}

void ForecastModel::SetHalfHourLabel(std::int16_t slot, std::u16string label)
{
    if (InRange(slot, kHalfHours))
        halfHours_[static_cast<std::size_t>(slot)].Label = std::move(label);
}

std::int16_t ForecastModel::GetHalfHourSales(std::int16_t slot) const
{
    return InRange(slot, kHalfHours) ? halfHours_[static_cast<std::size_t>(slot)].Sales : 0;
}

void ForecastModel::SetHalfHourSales(std::int16_t slot, std::int16_t value)
{
    if (InRange(slot, kHalfHours))
        halfHours_[static_cast<std::size_t>(slot)].Sales = value;
}

void ForecastModel::FillHalfHourLabels() { FillHalfHourLabels(MainWindowSettings().GetTimeFormat()); }

void ForecastModel::FillHalfHourLabels(bool twelveHour)
{
    for (int i = 0; i < kHalfHours; ++i) {
        // Slot 0 starts at 300, which is 05:00. Slot 47 runs from 1710 to 1740, which ClockText
        // wraps to 04:30 and 05:00, so the labels close the full day.
        const int start = 300 + 30 * i;
        halfHours_[static_cast<std::size_t>(i)].Label =
            Ascii((ClockText(start, twelveHour) + " to " + ClockText(start + 30, twelveHour)).c_str());
    }
}

// --- change-over time -----------------------------------------------------------

std::u16string ForecastModel::GetChangeOverTime() const
{
    const int weekday = LocalNow().dayOfWeek;
    PlanningServices& planning = Planning();
    // The schedule's answer is not stored, so changeOverTime_ keeps its text for weekdays with the
    // switch off.
    if (planning.IsDayPartChangeOn(weekday))
        return ToWide(
            planning.FormatMinutes(planning.DayPartChangeMinutes(weekday), MainWindowSettings().GetTimeFormat()));
    return changeOverTime_;
}

void ForecastModel::SetDefaultChangeOverTime()
{
    // Stored as finished text, so a later change of the time format does not convert it.
    changeOverTime_ = MainWindowSettings().GetTimeFormat() ? u"10:30 AM" : u"10:30";
}

std::u16string ForecastModel::MinutesToText(std::int16_t minutes)
{
    const int m = minutes < 0 ? 0 : minutes;
    int hour = (m / 60) % 12;
    if (hour == 0)
        hour = 12;
    char buf[16];
    // 750 gives "12:30 PM"; 1440 is already the next day and gives "12:00 AM", as does a negative
    // input.
    std::snprintf(buf, sizeof buf, "%02d:%02d %s", hour, m % 60, (m >= 720 && m <= 1439) ? "PM" : "AM");
    return Ascii(buf);
}

// --- PHU slots ------------------------------------------------------------------

std::int16_t ForecastModel::GetPhu(int dayPart, std::int16_t slot)
{
    if (!InRange(dayPart, 3) || !InRange(slot, kPhuSlots))
        return kEmptyPhu;
    auto& v = phu_[static_cast<std::size_t>(dayPart)][static_cast<std::size_t>(slot)];
    // v refers to the stored value, so reading also repairs an entry above 24 in place; this is
    // why the getter is not const.
    if (v > kEmptyPhu)
        v = kEmptyPhu;
    return v;
}

void ForecastModel::SetPhu(int dayPart, std::int16_t slot, int value)
{
    if (!InRange(dayPart, 3) || !InRange(slot, kPhuSlots))
        return;
    // The test is made on the int, before narrowing: -1 and 25 become 24, and 65536 does too
    // instead of turning into 0.
    phu_[static_cast<std::size_t>(dayPart)][static_cast<std::size_t>(slot)] =
        static_cast<std::int16_t>((value >= 0 && value <= kEmptyPhu) ? value : kEmptyPhu);
}

void ForecastModel::ClearPhuSlots()
{
    for (auto& part : phu_)
        part.fill(kEmptyPhu);
}

// --- ignore list ------------------------------------------------------------------

const IgnoreEntry& ForecastModel::Ign(std::int16_t e) const
{
    if (InRange(e, kIgnoreEntries))
        return ignore_[static_cast<std::size_t>(e)];
    scratchIgnore_ = IgnoreEntry{};
    return scratchIgnore_;
}

IgnoreEntry& ForecastModel::MutIgn(std::int16_t e) { return const_cast<IgnoreEntry&>(Ign(e)); }

void ForecastModel::SetIgnoreCount(int n)
{
    // Clamped before the cast, since -1 would otherwise become 65535. The entries themselves are
    // not touched.
    ignoreCount_ = static_cast<std::uint16_t>(n < 0 ? 0 : (n > kMaxIgnoreCount ? kMaxIgnoreCount : n));
}

void ForecastModel::ClearIgnoreEntries()
{
    for (auto& e : ignore_) {
        e = IgnoreEntry{};
        // A default entry has day part 0, which means the day-part-1 list, so an emptied one must
        // be marked explicitly.
        e.DayPart = -1;
    }
}

void ForecastModel::EraseIgnoreList()
{
    // ClearIgnoreEntries leaves the count alone, so it is reset here to keep HasIgnoreEntries in
    // step with the emptied table.
    ignoreCount_ = 0;
    ClearIgnoreEntries();
}

// --- forecast lines ---------------------------------------------------------------

const PosLine& ForecastModel::GetPosLine(int index) const
{
    static const PosLine empty{};
    return InRange(index, kPosLines) ? posLines_[static_cast<std::size_t>(index)] : empty;
}

void ForecastModel::ClearPosLines()
{
    // Blanks the lines but keeps the vector's length, on which GetPosLine relies; posLineCount_ is
    // unchanged.
    for (auto& line : posLines_)
        line = PosLine{};
}

std::filesystem::path ForecastModel::PosFolder() const
{
    return FromAnsiWindowsPath(posFileDirectory_.empty() ? std::string("C:\\out") : posFileDirectory_);
}

// --- the one instance ---------------------------------------------------------------

namespace {
std::unique_ptr<ForecastModel>& Instance()
{
    // A function-local static is built on first use, so calls during the start-up of other static
    // objects find it ready.
    static std::unique_ptr<ForecastModel> model;
    return model;
}
}  // namespace

ForecastModel& Forecast()
{
    auto& m = Instance();
    if (!m)
        m = std::make_unique<ForecastModel>();
    return *m;
}

// The old model is destroyed, so references taken from Forecast() earlier dangle. The new one has
// no view until the page calls SetView again.
void ResetForecast() { Instance() = std::make_unique<ForecastModel>(); }

}  // namespace pallix
