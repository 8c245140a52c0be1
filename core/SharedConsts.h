/*
 * Supplies compile-time texts and lookup tables; no code runs here, and callers read them by name
 * or by position. Wide (char16_t) and narrow (char) texts stand side by side, and the two kinds
 * neither compare nor convert directly, so the caller picks the width its own strings have. Tables
 * that describe the same thing share one index, so an entry added, dropped or moved in one needs
 * the same change in its partners. A table given fewer entries than its declared size still
 * compiles and ends in empty views, while one with too many does not.
 */
#pragma once
// Fixed texts shared by the screens and file routines of PCPallix. None of
// them is translated: texts the user reads in his language come from the
// message catalogue.

#include "platform/PCPallixIni.h"

#include <array>
#include <string_view>

namespace pallix {

// Warmer types known to the warmer profiles.
inline constexpr std::array<std::u16string_view, 4> WarmerTypeNames{
    u"Duke/PC PHU", u"Duke IRHS", u"Merco", u"PC Dual Temp"};

// Day abbreviations, index 0 = Sunday.
inline constexpr std::array<std::u16string_view, 7> DayAbbrev{
    u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
// Same order as DayAbbrev, so one day index serves both widths: 3 gives "Wed" in each.
inline constexpr std::array<std::string_view, 7> DayAbbrevAnsi{
    "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Comparing string views is case-sensitive: "SUN" matches here but not in DayAbbrevAnsi.
inline constexpr std::array<std::string_view, 7> DayAbbrevUpper{
    "SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Version of the main program, with its trailing blank.
inline constexpr std::string_view VersionText = "6.01.70 ";

// SampleForecastFile begins with this text too, so a match on the prefix alone also accepts the
// sample file.
inline constexpr std::string_view ForecastFilePrefix = "KitchenPallix";
inline constexpr std::string_view PosFolderName = "out";
inline constexpr std::string_view DefaultInstallFolder = "C:\\Program Files\\QMK\\POSInterface";
// A bare drive with no backslash. Windows takes "C:name" as relative to the current folder of that
// drive, so a separator must come before an appended name.
inline constexpr std::string_view DefaultWindowsFolder = "C:";
// Taken from pcpallix_ini, so that the settings code and the users of this name keep one value;
// change it there.
inline constexpr std::string_view DefaultPosFolder = pcpallix_ini::kDefaultPosFolder;
inline constexpr std::string_view DefaultXwcFolder = pcpallix_ini::kDefaultXwcFolder;
inline constexpr std::string_view SampleForecastFile = "KitchenPallixSampleData.csv";
inline constexpr std::string_view DefaultDateFormat = "mm/dd/yyyy";
inline constexpr std::string_view FormatFileName = "KPFormat.txt";
inline constexpr std::string_view IgnoreFileName = "Ignore.txt";
inline constexpr std::u16string_view NoProductText = u"-none-";
inline constexpr std::string_view DayPartChangeMark = "DP";

// Format-check group.
inline constexpr std::u16string_view NameWidthLimit = u"250";
inline constexpr std::u16string_view CrossOverMark = u"X";
inline constexpr std::u16string_view CrossOverMarkLower = u"x";
// Flags are one-character texts, not numbers: u"0" has length 1 and is not a null character.
inline constexpr std::u16string_view FlagOff = u"0";
inline constexpr std::u16string_view FlagOn = u"1";
inline constexpr std::u16string_view KestrinMark = u"B";
inline constexpr std::u16string_view KestrinMarkLower = u"b";
inline constexpr std::u16string_view BlankText = u" ";
inline constexpr std::u16string_view FieldSeparator = u",";
// Six blanks, so empty() is false for it; a test for a missing name has to allow for the blanks.
inline constexpr std::u16string_view EmptyNameText = u"      ";
// Three separate full stops, which take three characters of any length limit.
inline constexpr std::u16string_view Ellipsis = u"...";
inline constexpr std::u16string_view PathSeparator = u"\\";
// Extensions are held without their dot; code that joins strings by hand must add it.
inline constexpr std::u16string_view IniExtension = u"ini";
inline constexpr std::u16string_view BackupExtension = u"bak";
inline constexpr std::u16string_view CsvExtension = u"csv";

// Half hours from midnight, 12-hour form, each 20 characters.
inline constexpr std::array<std::string_view, 48> HalfHourLabels12{
    "12:00 AM to 12:30 AM", "12:30 AM to 01:00 AM", "01:00 AM to 01:30 AM",
    "01:30 AM to 02:00 AM", "02:00 AM to 02:30 AM", "02:30 AM to 03:00 AM",
    "03:00 AM to 03:30 AM", "03:30 AM to 04:00 AM", "04:00 AM to 04:30 AM",
    "04:30 AM to 05:00 AM", "05:00 AM to 05:30 AM", "05:30 AM to 06:00 AM",
    "06:00 AM to 06:30 AM", "06:30 AM to 07:00 AM", "07:00 AM to 07:30 AM",
    "07:30 AM to 08:00 AM", "08:00 AM to 08:30 AM", "08:30 AM to 09:00 AM",
    "09:00 AM to 09:30 AM", "09:30 AM to 10:00 AM", "10:00 AM to 10:30 AM",
    "10:30 AM to 11:00 AM", "11:00 AM to 11:30 AM", "11:30 AM to 12:00 PM",
    "12:00 PM to 12:30 PM", "12:30 PM to 01:00 PM", "01:00 PM to 01:30 PM",
    "01:30 PM to 02:00 PM", "02:00 PM to 02:30 PM", "02:30 PM to 03:00 PM",
    "03:00 PM to 03:30 PM", "03:30 PM to 04:00 PM", "04:00 PM to 04:30 PM",
    "04:30 PM to 05:00 PM", "05:00 PM to 05:30 PM", "05:30 PM to 06:00 PM",
    "06:00 PM to 06:30 PM", "06:30 PM to 07:00 PM", "07:00 PM to 07:30 PM",
    "07:30 PM to 08:00 PM", "08:00 PM to 08:30 PM", "08:30 PM to 09:00 PM",
    "09:00 PM to 09:30 PM", "09:30 PM to 10:00 PM", "10:00 PM to 10:30 PM",
    "10:30 PM to 11:00 PM", "11:00 PM to 11:30 PM", "11:30 PM to 12:00 AM",
};

// Half hours of the business day from 5:00, then "Close".
inline constexpr std::array<std::u16string_view, 49> OpenCloseTimes24{
    u"5:00", u"5:30", u"6:00", u"6:30", u"7:00", u"7:30", u"8:00", u"8:30",
    u"9:00", u"9:30", u"10:00", u"10:30", u"11:00", u"11:30", u"12:00", u"12:30",
    u"13:00", u"13:30", u"14:00", u"14:30", u"15:00", u"15:30", u"16:00", u"16:30",
    u"17:00", u"17:30", u"18:00", u"18:30", u"19:00", u"19:30", u"20:00", u"20:30",
    u"21:00", u"21:30", u"22:00", u"22:30", u"23:00", u"23:30", u"0:00", u"0:30",
    u"1:00", u"1:30", u"2:00", u"2:30", u"3:00", u"3:30", u"4:00", u"4:30",
    u"Close",
};
// Entry i is 5:00 plus i half hours, the same moment as entry i of OpenCloseTimes24. Entry 22 is
// 11 hours on, "4:00pm" and "16:00"; entry 38 passes midnight, "12:00am" and "0:00". Entry 48 is
// no time but "Close", so it must be handled before any time arithmetic.
inline constexpr std::array<std::u16string_view, 49> OpenCloseTimes12{
    u"5:00am", u"5:30am", u"6:00am", u"6:30am", u"7:00am", u"7:30am", u"8:00am", u"8:30am",
    u"9:00am", u"9:30am", u"10:00am", u"10:30am", u"11:00am", u"11:30am", u"12:00pm", u"12:30pm",
    u"1:00pm", u"1:30pm", u"2:00pm", u"2:30pm", u"3:00pm", u"3:30pm", u"4:00pm", u"4:30pm",
    u"5:00pm", u"5:30pm", u"6:00pm", u"6:30pm", u"7:00pm", u"7:30pm", u"8:00pm", u"8:30pm",
    u"9:00pm", u"9:30pm", u"10:00pm", u"10:30pm", u"11:00pm", u"11:30pm", u"12:00am", u"12:30am",
    u"1:00am", u"1:30am", u"2:00am", u"2:30am", u"3:00am", u"3:30am", u"4:00am", u"4:30am",
    u"Close",
};

// Labour file and schedule defaults.
inline constexpr std::u16string_view TextExtension = u"txt";
inline constexpr std::u16string_view LaborFileName = u"LaborCfg";
inline constexpr std::u16string_view ManagerKeyPrefix = u"Name";
inline constexpr std::u16string_view EmptyText1 = u"";
inline constexpr std::u16string_view EmptyText2 = u"";
inline constexpr std::u16string_view EmptyText3 = u"";
// The last two fields are one time in 12-hour and 24-hour form, spelled as in the OpenCloseTimes
// tables; change both together.
inline constexpr std::array<std::u16string_view, 4> DayManagerDefault{
    u"Day Manager", u"Open", u"4:00pm", u"16:00"};
// Same field order as DayManagerDefault. Its "Close" is also the last entry of the time tables,
// whereas "Open" appears in neither.
inline constexpr std::array<std::u16string_view, 4> NightManagerDefault{
    u"Night Manager", u"Close", u"4:00pm", u"16:00"};

}  // namespace pallix
