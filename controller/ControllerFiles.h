#pragma once
// Controller files: the plan written as controller frames, one a line
// (braces, CR LF), for the batch converter to upload. "KPFormat.PCP" holds
// the half-hour sales, the products and the cross-over marks; the per-day
// file (named after the forecast, extension ".PCP") the day's records.
// The Pallix Mode send writes both into the "PCP" folder beside the
// recalled forecast; the batch converter writes them with its own inputs
// through the same text builders. Nothing here depends on a window.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

class ForecastModel;

struct ControllerFileProduct {
    std::string name;  // 8-bit text in the ANSI code page
    int ratio = 0;
    int maxPerPan = 0;
    int minPerPan = 0;
    int holdTime = 0;  // minutes, not encoded
    int cookTime = 0;
    bool crossOver = false;  // day-part-2 list: marked "X"
};

struct ControllerFileTables {
    std::array<std::array<ControllerFileProduct, 24>, 2> products{};  // ssProductMix
    std::array<int, 48> halfHours{};  // from midnight: 0-9 = model slots 38-47
    int changeOverMinutes = 0;
    std::filesystem::path recalledPath;
    int weekday = 7;  // 0 = Sunday; 7 when the forecast's name gives none
};

// The record forms: 52/49/55 with four-digit sales (firmware 500 and the
// send's files), or the older 17/19/30 with three digits.
enum class PcpForm { Current, Older };

// One frame line: "{" + text + checksum + "}" + CR LF (`text` starts after
// the brace and ends with its last comma).
std::string PcpLine(std::string_view text);

// Weekday of a forecast path: the three characters before the first "."
// of its file name, as "SUN".."SAT" in any case; 7 otherwise.
int ForecastWeekday(const std::filesystem::path& forecastPath);

// Frame lines used by the per-day file.
std::string CrossOverMaskLine(const ControllerFileTables& tables);
std::string BeginDayRecord(int weekday, int weekdayPlus7);
// Label of day `weekday` from the per-day file's name: the day
// abbreviation and the four characters before the last three of the name
// without its extension ("KitchenPallix160915Thu.PCP" -> Thu0915).
std::string DayLabelRecord(const std::filesystem::path& dayFile, int weekday);

// A value that did not fit its field and was written as the nearest value
// the field holds (0 to 999 or 0 to 9999): the record ("55", "29",
// "change-over"...), the slot or product index, what it was and what was
// written.
struct FieldFit {
    std::string record;
    int index = 0;
    long long value = 0;
    long long written = 0;
};
using FieldFits = std::vector<FieldFit>;

// The value of each record 29 of a per-day file.
using ProductValues = std::array<std::array<long long, 24>, 2>;

// Texts of the two files. Every number goes into its field as the nearest
// value the field holds; `fits`, when given, gets those that did not fit.
// A controller name is padded to six characters and written whole (cut at
// 31 characters).
std::string FormatPcpText(const ControllerFileTables& tables, PcpForm form = PcpForm::Current,
                          FieldFits* fits = nullptr);
// `productValues`: the value of each record 29 (the ratio for the send's
// files; the batch converter computes its own, BatchProductValues).
std::string DayPcpText(const ControllerFileTables& tables, const std::filesystem::path& dayFile,
                       const ProductValues& productValues, PcpForm form = PcpForm::Current,
                       FieldFits* fits = nullptr);
// The ratios of the tables as record-29 values.
ProductValues RatioValues(const ControllerFileTables& tables);
// The batch converter's record-29 values: quantity x 300 / day-part-1
// total and quantity x 500 / day-part-2 total, truncated; 0 for a total of 0.
ProductValues BatchProductValues(const std::array<std::array<long, 24>, 2>& quantities, long totalDayPart1,
                                 long totalDayPart2);

// Fills the tables from the model (after recomputing the patties per sales
// unit of both day parts) and the recalled forecast `forecastPath`.
ControllerFileTables FillControllerFileTables(ForecastModel& model, const std::filesystem::path& forecastPath);

struct ControllerFilesResult {
    bool ok = false;
    std::filesystem::path formatFile;  // <forecast folder>/PCP/KPFormat.PCP
    std::filesystem::path dayFile;     // <forecast folder>/PCP/<forecast stem>.PCP
    std::filesystem::path failedPath;  // what could not be created
};
// Where the Pallix Mode files of a forecast go.
std::filesystem::path PcpFolderOf(const std::filesystem::path& forecastPath);
std::filesystem::path DayPcpPathOf(const std::filesystem::path& forecastPath);
// The Pallix Mode writer: fills the tables from the model and the recalled
// forecast (ForecastModel::GetLastPosFile), then writes both files, each in
// one atomic replace. A failure leaves no partial file.
ControllerFilesResult WriteControllerFiles(ForecastModel& model);
ControllerFilesResult WriteControllerFiles(ForecastModel& model, const std::filesystem::path& forecastPath);

// The batch converter's writers. The day file and KPFormat.PCP go where the
// caller says (the converter: beside the forecast, its extension ".PCP";
// KPFormat.PCP in that folder). False when the file could not be written.
bool WriteDayPcpFile(const std::filesystem::path& dayFile, const ControllerFileTables& tables,
                     const ProductValues& productValues, PcpForm form);
bool WriteFormatPcpFile(const std::filesystem::path& formatFile, const ControllerFileTables& tables, PcpForm form);

}  // namespace pallix
