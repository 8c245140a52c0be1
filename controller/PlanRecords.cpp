/*
 * Turns the forecast model into the comma-terminated text records sent to a controller, and
 * converts times in both directions for sending and reading back. BuildSendQueue drives the
 * sending side: it appends half-hour sales, pan slots, label, products and marks in that order,
 * and the controller's version decides opcodes, field widths and which records are included. The
 * record builders it calls keep no state between calls; what they need comes from the model and
 * their arguments. RecordFormat does the number formatting for them.
 */
#include "controller/PlanRecords.h"

#include "wire/ControllerCommands.h"
#include "forecast/ForecastFile.h"
#include "forecast/ForecastModel.h"
#include "planning/TimeText.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace pallix {

namespace {

// The position of a name is the type number sent in the product record, and ProductRecord tests
// for 3, so the order must stay.
constexpr const char* kWarmerTypes[4] = {"Duke/PC PHU", "Duke IRHS", "Merco", "PC Dual Temp"};


// Fits a time into at most 255: up to 240 it goes as it is, from there to 660 in steps of 30,
// beyond that as 255. So 300 becomes (300 - 240) / 30 + 240 = 242, and 265 falls back to 240.
int EncodeTime(int t)
{
    if (t <= 240)
        return t;
    if (t <= 660)
        return (t - 240) / 30 + 240;
    return 255;
}

// Reverses EncodeTime: 242 * 30 - 6960 gives 300 again. 255 comes back as 690, which encodes to
// 255 once more.
int DecodeTime(int a)
{
    if (a <= 240)
        return a;
    if (a < 256)
        return a * 30 - 6960;
    return 255;
}

// Two characters as a decimal number, 0 when they are not one.
int TwoDigits(std::u16string_view text, std::size_t at)
{
    if (at >= text.size())
        return 0;
    const auto value = StrictInt(text.substr(at, 2));
    return value ? static_cast<int>(*value) : 0;
}

}  // namespace

// Formats into a fixed buffer: a longer result is cut to 159 characters and a formatting error
// gives an empty string. The variable arguments are not checked against the format, so each must
// match its specifier, a string as a C string.
std::string RecordFormat(const char* format, ...)
{
    char buf[160];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return std::string(buf, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

int EncodeHoldTime(int minutes) { return EncodeTime(minutes); }
int EncodeCookTime(int minutes) { return EncodeTime(minutes); }
int DecodeHoldTime(int value) { return DecodeTime(value); }
int DecodeCookTime(int value) { return DecodeTime(value); }

// Reads the hour at position 0 and the minutes at position 3, so a one-digit hour needs its
// leading zero. "10:30 PM" gives 22 * 60 + 30 = 1350 and "12:15 AM" gives 15; without a mark the
// hour is taken as it stands.
uint16_t ChangeOverMinutesOf(std::u16string_view text)
{
    int hours = TwoDigits(text, 0);
    const int minutes = TwoDigits(text, 3);
    // The mark after the minutes, blanks skipped: "10:30 PM" as well as the
    // schedule's own "02:00pm".
    const DayHalf half = text.size() > 5 ? DayHalfMark(text.substr(5)) : DayHalf::None;
    if (half == DayHalf::Pm && hours < 12)
        hours += 12;
    else if (half == DayHalf::Am && hours == 12)
        hours = 0;
    return static_cast<uint16_t>(hours * 60 + minutes);
}

// Expects 0 to 1439: 15 gives "12:15 AM", 720 gives "12:00 PM" and 1350 gives "10:30 PM".
std::u16string MinutesToTimeText(int m)
{
    std::string s;
    if (m < 60)
        s = RecordFormat("12:%02d AM", m);
    else if (m < 720)
        s = RecordFormat("%02d:%02d AM", m / 60, m % 60);
    else {
        int hour = (m - 720) / 60;
        if (hour == 0)
            hour = 12;
        s = RecordFormat("%02d:%02d PM", hour, (m - 720) % 60);
    }
    return std::u16string(s.begin(), s.end());
}

// An unknown name counts as type 0, like the first entry of the table.
int WarmerTypeIndex(std::string_view typeName)
{
    for (int i = 0; i < 4; ++i)
        if (typeName == kWarmerTypes[i])
            return i;
    return 0;
}

std::string TodayLabel(const LocalTime& today)
{
    return RecordFormat("%s%02d%02d", WeekdayAbbrev(today.dayOfWeek).c_str(), today.month, today.day);
}

// "C:\POS\0915Thu.csv" gives the label "Thu0915" and Thursday's number. Without ".csv", or with
// fewer than seven characters before the first dot, today's label stands. When the last three
// letters match no weekday, the label still comes from the file but the weekday stays today's.
ForecastLabel ForecastLabelOf(std::string_view lastFileLoaded, const LocalTime& today)
{
    ForecastLabel result{today.dayOfWeek, TodayLabel(today)};
    if (lastFileLoaded.find(".csv") == std::string_view::npos)
        return result;
    // The file name up to its first "."; its last seven characters are the
    // month and day and the day abbreviation ("0915Thu").
    std::string_view name = lastFileLoaded;
    if (const auto slash = name.find_last_of("\\/"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    name = name.substr(0, name.find('.'));
    if (name.size() < 7)
        return result;
    const std::string_view tail = name.substr(name.size() - 7);
    const std::string_view abbreviation = tail.substr(4, 3);
    result.label = std::string(abbreviation) + std::string(tail.substr(0, 4));
    for (int d = 0; d < 7; ++d)
        if (abbreviation == WeekdayAbbrev(d))
            result.weekday = d;
    return result;
}

// Cuts by length: the folder, one separator and the last four characters go, so
// "C:\POS\0915Thu.csv" with folder "C:\POS" gives "0915Thu". The folder must therefore lead the
// path and have no separator at its end. A path without the folder comes back whole.
std::string ForecastNameOf(std::string_view lastFileLoaded, std::string_view posFolder)
{
    if (posFolder.empty() || lastFileLoaded.find(posFolder) == std::string_view::npos)
        return std::string(lastFileLoaded);
    const std::size_t start = posFolder.size() + 1;
    if (lastFileLoaded.size() < start + 4)
        return {};
    return std::string(lastFileLoaded.substr(start, lastFileLoaded.size() - start - 4));
}

std::string ClockRecord(const LocalTime& now)
{
    return RecordFormat("31,%03d,%03d,%03d,%03d,%03d,%03d,", now.minute, now.hour, now.day, now.month, now.year % 100,
               now.dayOfWeek);
}

std::string BeginRecord(int opcode, int weekday, int weekdayPlus7)
{
    return RecordFormat("%02d,%02d,%02d,", opcode, weekday, weekdayPlus7);
}

std::string EndRecord(int weekday)
{
    return RecordFormat("%02d,%02d,", kp::kEnd, weekday);
}

std::string ForecastLabelRecord(const ForecastLabel& label)
{
    // A label such as "Thu0915" has seven characters, which the two blanks bring to nine.
    return RecordFormat("%02d,%02d,", kp::kForecastLabel, label.weekday) + label.label + "  ,";
}

// Currency indexes 4 and 14 rescale whatever the version: 1250 goes as "125," for 4, and 125 as
// "1250," for 14. Otherwise the width changes at the same version as the opcode in
// HalfHourRecords, and the two have to agree.
std::string HalfHourValueField(int value, int version, int currencyIndex)
{
    if (currencyIndex == 4)
        return RecordFormat("%03d,", value / 10);
    if (currencyIndex == 14)
        return RecordFormat("%04d,", value * 10);
    return version < kp::kVersionProfiles ? RecordFormat("%03d,", value) : RecordFormat("%04d,", value);
}

std::vector<std::string> HalfHourRecords(const ForecastModel& model, int version, int currencyIndex,
                                         int changeOverMinutes)
{
    const int opcode = version < kp::kVersionProfiles ? kp::kHalfHourSales : kp::kHalfHourSales4;
    std::vector<std::string> records;
    for (int part = 0; part < kp::kHalfHourParts; ++part) {
        std::string r = RecordFormat("%02d,%1d,%04d,", opcode, part, changeOverMinutes);
        for (int k = 0; k < kp::kHalfHoursPerPart; ++k) {
            // The controller's day starts at midnight, the model's at 05:00.
            const int slot = (38 + part * kp::kHalfHoursPerPart + k) % 48;
            r += HalfHourValueField(model.GetHalfHourSales(static_cast<int16_t>(slot)), version, currencyIndex);
        }
        records.push_back(std::move(r));
    }
    return records;
}

// `highestDayPart` is inclusive: 1 gives day parts 0 and 1, and 2 adds the third. Each day part
// and warmer gets its own record.
std::vector<std::string> PhuRecords(ForecastModel& model, int highestDayPart)
{
    std::vector<std::string> records;
    for (int d = 0; d <= highestDayPart; ++d)
        for (int w = 0; w < kp::kWarmers; ++w) {
            std::string r = RecordFormat("%02d,%01d,%01d,", kp::kPhuSlots, d, w);
            for (int k = 0; k < kp::kPansPerWarmer; ++k) {
                int v = model.GetPhu(d, static_cast<int16_t>(w * 8 + k));
                // 999 stands for an empty slot in the model and is replaced by the controller's
                // own value for one.
                if (v == 999)
                    v = kp::kEmptyPanSlot;
                r += RecordFormat("%03d,", v);
            }
            records.push_back(std::move(r));
        }
    return records;
}

// Builds a field of six bytes and a comma: "Bun" becomes "Bun   ,". Language indexes 9, 10 and 11
// send up to three characters as two bytes each, high byte first; 19 sends the low bytes of up to
// six. Otherwise list 0 takes low bytes, and list 1 goes through the code page conversion.
std::string ProductNameField(std::u16string_view name, int list, int languageIndex)
{
    std::string bytes;
    if (name.empty()) {
        bytes = "      ";
    } else if (languageIndex == 9 || languageIndex == 10 || languageIndex == 11) {
        for (std::size_t i = 0; i < name.size() && i < 3; ++i) {
            bytes += static_cast<char>(name[i] >> 8);
            bytes += static_cast<char>(name[i] & 0xFF);
        }
    } else if (languageIndex == 19) {
        for (std::size_t i = 0; i < name.size() && i < 6; ++i)
            bytes += static_cast<char>(name[i] & 0xFF);
    } else {
        if (list == 0) {
            for (char16_t c : name)
                bytes += static_cast<char>(c & 0xFF);
        } else {
            bytes = FromWide(name);
        }
        bytes = bytes.substr(0, kp::kNameBytes);
    }
    // The bytes end at the first zero byte and are padded to six.
    if (const auto zero = bytes.find('\0'); zero != std::string::npos)
        bytes.resize(zero);
    if (bytes.size() < static_cast<std::size_t>(kp::kNameBytes))
        bytes.append(static_cast<std::size_t>(kp::kNameBytes) - bytes.size(), ' ');
    // Added after the padding, so these two languages have seven bytes before the comma.
    if (languageIndex == 10 || languageIndex == 11)
        bytes.insert(bytes.begin(), static_cast<char>(254));
    return bytes + ",";
}

namespace {

std::string ProductRecord(const ProductSlot& p, int opcode, int list, int index, int languageIndex)
{
    std::string r = RecordFormat("%02d,%01d,%02d,", opcode, list, index);
    r += ProductNameField(p.PallixName, list, languageIndex);
    r += RecordFormat("%03d,%03d,%03d,%03d,%03d,", p.PattiesPerDollar, p.MaxPerPan, EncodeHoldTime(p.HoldTime),
             EncodeCookTime(p.CookTime), p.MinPerPan);
    if (opcode == kp::kProductProfile) {
        const int type = WarmerTypeIndex(FromWide(p.WarmerType));
        // For type 3 the two phase time fields carry the temperature and the lower temperature
        // instead, so the number of fields stays the same.
        const bool dualTemp = type == 3;
        r += RecordFormat("%03d,%03d,%03d,%03d,%03d,%03d,%03d,%03d,%01d,", type, p.Temperature, p.Phase1Percent,
                 p.Phase2Percent, p.Phase3Percent, p.IdlePercent, dualTemp ? p.Temperature : p.Phase1Time,
                 dualTemp ? p.LowerTemperature : p.Phase2Time, p.TurboLid);
    }
    return r;
}

}  // namespace

std::vector<std::string> ProductRecords(const ForecastModel& model, int opcode, int languageIndex)
{
    std::vector<std::string> records;
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < kp::kProductsPerDayPart; ++i) {
            const auto slot = static_cast<int16_t>(i);
            const ProductSlot& p = list == 0 ? model.ProductDayPart1(slot) : model.ProductDayPart2(slot);
            records.push_back(ProductRecord(p, opcode, list, i, languageIndex));
        }
    return records;
}

// The first tested value above zero ends the search. BuildSendQueue only notes the result and
// queues the product records either way.
bool ProductMixEmpty(const ForecastModel& model)
{
    for (int16_t i = 0; i < kp::kProductsPerDayPart; ++i) {
        const ProductSlot& a = model.ProductDayPart1(i);
        if (a.PattiesPerDollar > 0 || a.MaxPerPan > 0 || EncodeHoldTime(a.HoldTime) > 0 ||
            EncodeCookTime(a.CookTime) > 0)
            return false;
        const ProductSlot& b = model.ProductDayPart2(i);
        if (b.PattiesPerDollar > 0 || EncodeHoldTime(b.HoldTime) > 0 || EncodeCookTime(b.CookTime) > 0)
            return false;
    }
    return true;
}

// Product i * 6 + j sets bit j of masks[i], so a mark on product 8 gives masks[1] the value 4, and
// no mask exceeds 63. The marks are read from the day-part-2 list alone; StoreReadBack takes the
// masks apart the same way.
std::array<int, 4> MarkMasks(const ForecastModel& model, bool kestrin)
{
    std::array<int, 4> masks{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 6; ++j) {
            const ProductSlot& p = model.ProductDayPart2(static_cast<int16_t>(i * 6 + j));
            if (kestrin ? p.KestrinDisplay == u"B" : p.CrossOver == u"X")
                masks[static_cast<std::size_t>(i)] |= 1 << j;
        }
    return masks;
}

std::string MaskRecordText(int opcode, const std::array<int, 4>& masks)
{
    return RecordFormat("%02d,%03d,%03d,%03d,%03d,", opcode, masks[0], masks[1], masks[2], masks[3]);
}

std::string CrossOverMaskRecord(const ForecastModel& model)
{
    return MaskRecordText(kp::kCrossOverMasks, MarkMasks(model, false));
}

std::string KestrinMaskRecord(const ForecastModel& model)
{
    return MaskRecordText(kp::kKestrinMasks, MarkMasks(model, true));
}

SendQueue BuildSendQueue(ForecastModel& model, const SendContext& context)
{
    SendQueue queue;
    // Today's weekday stands unless a label record is queued below; then the label's weekday,
    // which may come from the file name, replaces it so that both agree.
    queue.weekday = context.today.dayOfWeek;
    model.FillHalfHourLabels();
    const int changeOver = ChangeOverMinutesOf(model.GetChangeOverTime());
    auto append = [&queue](std::vector<std::string> records) {
        for (auto& r : records)
            queue.records.push_back(std::move(r));
    };
    append(HalfHourRecords(model, context.version, context.currencyIndex, changeOver));
    append(PhuRecords(model, context.version < kp::kVersionThreeDayParts ? 1 : 2));
    if (context.version >= kp::kVersionProfiles) {
        const ForecastLabel label = ForecastLabelOf(context.lastFileLoaded, context.today);
        queue.weekday = label.weekday;
        queue.records.push_back(ForecastLabelRecord(label));
    }
    queue.emptyMix = ProductMixEmpty(model);
    append(ProductRecords(model, context.version < kp::kVersionProfiles ? kp::kProduct : kp::kProductProfile,
                          context.languageIndex));
    queue.records.push_back(CrossOverMaskRecord(model));
    if (context.version >= kp::kVersionKestrin)
        queue.records.push_back(KestrinMaskRecord(model));
    return queue;
}

}  // namespace pallix
