#pragma once
// The records of a plan send, built from the forecast model: clock, begin
// and end, half-hour sales in both widths, PHU pan slots, the forecast
// label, the products of both lists in both forms, the cross-over and
// Kestrin masks. Each builder returns the record text without framing and
// checksum (TSerialComm frames it). Nothing here talks to a port or shows
// anything.

#include "platform/Clock.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

class ForecastModel;

// printf into a record text (the formats are fixed and short).
std::string RecordFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- values -----------------------------------------------------------------

// Minutes to the controller's time byte: t up to 240, then half hours up to
// 660 (241..254), 255 above.
int EncodeHoldTime(int minutes);
int EncodeCookTime(int minutes);
// The controller's time byte back to minutes (241 -> 270, 254 -> 660,
// 255 -> 690); 255 for a value above 255.
int DecodeHoldTime(int value);
int DecodeCookTime(int value);

// A change-over text ("10:30 AM", "10:30", "02:00pm") to minutes after
// midnight: hours from characters 1-2, minutes from 4-5 (a part that is no
// number counts 0), "PM" adds 720 below hour 12, hour 12 "AM" is hour 0.
uint16_t ChangeOverMinutesOf(std::u16string_view text);
// Minutes after midnight as "hh:mm AM" / "hh:mm PM" (0 -> "12:00 AM").
std::u16string MinutesToTimeText(int minutes);

// Position of the name in "Duke/PC PHU", "Duke IRHS", "Merco",
// "PC Dual Temp"; 0 when none.
int WarmerTypeIndex(std::string_view typeName);

// Day abbreviation, month and day: "Thu0915".
std::string TodayLabel(const LocalTime& today);

struct ForecastLabel {
    int weekday = 0;     // 0 = Sunday
    std::string label;   // 7 characters
};
// The label of the forecast last loaded ("...\KitchenPallix160915Thu.csv"
// gives Thu0915 and weekday 4); today's label and weekday when the path
// names no ".csv" file.
ForecastLabel ForecastLabelOf(std::string_view lastFileLoaded, const LocalTime& today);

// The forecast's name as the schedule records it: the path after the POS
// file folder and its backslash, without the extension; the whole path
// when the folder is not in it.
std::string ForecastNameOf(std::string_view lastFileLoaded, std::string_view posFolder);

// --- records ------------------------------------------------------------------

std::string ClockRecord(const LocalTime& now);                     // 31
std::string BeginRecord(int opcode, int weekday, int weekdayPlus7);  // 45
std::string EndRecord(int weekday);                                // 46
std::string ForecastLabelRecord(const ForecastLabel& label);       // 56

// The three half-hour records, parts 0..2 from midnight (17 below firmware
// 500, else 52), values scaled by the currency.
std::vector<std::string> HalfHourRecords(const ForecastModel& model, int version, int currencyIndex,
                                         int changeOverMinutes);
// One half-hour value as the currency sends it ("%03d," / "%04d,").
std::string HalfHourValueField(int value, int version, int currencyIndex);

// Records 18 of day parts 0..highestDayPart, warmers 0..8.
std::vector<std::string> PhuRecords(ForecastModel& model, int highestDayPart);

// The six-byte product name field and its comma, by the language index;
// `list` 0 = day-part-1 list, 1 = day-part-2 list.
std::string ProductNameField(std::u16string_view name, int list, int languageIndex);

// The 48 product records (19 or 49) of both lists.
std::vector<std::string> ProductRecords(const ForecastModel& model, int opcode, int languageIndex);
// True when no product carries anything the controller would plan with:
// no day-part-1 ratio, max per pan or time, no day-part-2 ratio or time.
bool ProductMixEmpty(const ForecastModel& model);

// Records 23 (cross-over, mark "X") and 26 (Kestrin, mark "B"): bit j of
// mask i set when day-part-2 product i*6+j carries the mark exactly.
std::string CrossOverMaskRecord(const ForecastModel& model);
std::string KestrinMaskRecord(const ForecastModel& model);
std::string MaskRecordText(int opcode, const std::array<int, 4>& masks);
std::array<int, 4> MarkMasks(const ForecastModel& model, bool kestrin);

// What a send queues after the clock (and begin) record, in order.
struct SendQueue {
    std::vector<std::string> records;
    int weekday = 0;          // of the label record (today's below 500)
    bool emptyMix = false;
};
struct SendContext {
    int version = 0;
    int currencyIndex = 0;
    int languageIndex = 0;
    std::string lastFileLoaded;  // the main window's last loaded forecast
    LocalTime today;
};
SendQueue BuildSendQueue(ForecastModel& model, const SendContext& context);

}  // namespace pallix
