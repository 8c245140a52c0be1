#pragma once
// Names and places of the forecast ("POS") files, as the forecast commands
// and Save As use them. (The converter of the POS exports names its
// forecasts itself: ConvertToPOS::ForecastNameFor.)

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pallix {

// "Sun" .. "Sat" for 0 = Sunday .. 6; empty for other values.
std::string WeekdayAbbrev(int weekday);

// "KitchenPallix" + yymmdd + Ddd + ".csv", e.g. KitchenPallix160512Thu.csv
// for 12 May 2016 (year with four digits).
std::string DailyForecastName(int year, int month, int day);

// The Save As name of a special-day forecast, relative to the POS file folder
// and without extension: "Special Days\KP_" + name + Y + M + D + Ddd ("KP_"
// not added when the name holds it already). Y, M and D are the typed texts,
// each right-aligned in at least two characters; their leading digits give
// the date (a two-digit year counts as 20yy). Nothing when they do not form
// a valid date.
std::optional<std::string> SpecialDayForecastName(std::string_view name, std::string_view yearText,
                                                  std::string_view monthText, std::string_view dayText);

// A forecast name relative to the POS file folder (Windows form, without
// extension) -> the path of its ".csv" file.
std::filesystem::path ForecastFilePath(const std::filesystem::path& posFolder, std::string_view relativeName);

// The backup of a forecast file: the same name with ".bak".
std::filesystem::path ForecastBackupPath(const std::filesystem::path& csvPath);

}  // namespace pallix
