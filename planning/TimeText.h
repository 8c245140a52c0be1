#pragma once
// Time texts of the planning screens: the schedule's own form ("06:00am",
// "16:00"), the entries of the time lists ("4:00pm"), the change-over time
// of a forecast ("10:30 AM", "10:30") and the half-hour labels
// ("05:00 AM to 05:30 AM"). Every reader here takes the am/pm mark the same
// way: the first letter after the minute digits, blanks skipped, in either
// case ("02:00pm", "02:00 PM", "2:00 pm").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pallix {

enum class DayHalf { None, Am, Pm };

// The am/pm mark of the text that follows the minute digits.
DayHalf DayHalfMark(std::u16string_view afterMinutes);

// Strict decimal integer as the planning readers take it: leading blanks,
// an optional sign, digits and nothing behind them.
std::optional<long> StrictInt(std::u16string_view text);
std::optional<long> StrictInt(std::string_view text);

// Minutes after midnight as the schedule shows them ("%02d:%02d" on the
// 24-hour clock, "%02d:%02dam" / "%02d:%02dpm" on the 12-hour clock).
std::string FormatMinutes(int minutes, bool twelveHour);

// Inverse of FormatMinutes, also for the list entries ("5:30am", "16:00").
// 12-hour clock: an "am" time of 720 or more loses 720, any other time below
// 720 gains 720, and 0 becomes 1440. 24-hour clock: unchanged ("0:00" = 0).
// A text without ":" or with minutes that are not a number gives -100 (the
// empty cell); hours that are not a number count as 0.
std::int16_t ParseTime(std::u16string_view text, bool twelveHour);
std::int16_t ParseTimeA(std::string_view text, bool twelveHour);

// Minutes after midnight of a change-over text ("10:30 AM", "10:30",
// "02:00pm", "12:00 AM" = 0): hour before the first ":", at most two minute
// digits after it. Nothing when the text does not read as a time.
std::optional<int> ChangeOverMinutes(std::u16string_view text);
std::optional<int> ChangeOverMinutes(std::string_view text);

// Half-hour slot (0 = 05:00 to 05:30, 47 = 04:30 to 05:00) holding the
// change-over time; -1 when the text does not read as a time of day.
std::int16_t ChangeOverSlot(std::u16string_view text);

// Minutes of a change-over text or half-hour label for comparing the two:
// characters 1-2 hours, 4-5 minutes (0 when either does not convert), plus
// 720 when the mark after the minutes is "pm" (so "12:00 PM" gives 1440 on
// both sides).
std::uint16_t TimeTextToMinutes(std::u16string_view text);

}  // namespace pallix
