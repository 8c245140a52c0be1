#include "controller/ControllerFiles.h"

#include "controller/ControllerCommands.h"
#include "controller/ControllerFrame.h"
#include "controller/PlanRecords.h"
#include "forecast/ForecastModel.h"
#include "frame/LangTrans.h"
#include "planning/ProductMixCalc.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace pallix {

namespace {


// The name field of the files: six bytes, blank-padded; a longer name is
// cut to the field.
std::string NameField(const std::string& name)
{
    std::string field = name.substr(0, kp::kNameBytes);
    field.append(static_cast<std::size_t>(kp::kNameBytes) - field.size(), ' ');
    return field + ",";
}

}  // namespace

std::string PcpLine(std::string_view text)
{
    return "{" + std::string(text) + RecordFormat("%03d}", TextChecksum(text)) + "\r\n";
}

int ForecastWeekday(const std::filesystem::path& forecastPath)
{
    std::string name = forecastPath.filename().string();
    name = name.substr(0, name.find('.'));
    if (name.size() < 3)
        return 7;
    std::string abbreviation = name.substr(name.size() - 3);
    for (char& c : abbreviation)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int d = 0; d < 7; ++d) {
        std::string day = DayAbbreviation(d);
        for (char& c : day)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (abbreviation == day)
            return d;
    }
    return 7;
}

std::string CrossOverMaskLine(const ControllerFileTables& tables)
{
    std::array<int, 4> masks{};
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 6; ++j)
            if (tables.products[1][static_cast<std::size_t>(k * 6 + j)].crossOver)
                masks[static_cast<std::size_t>(k)] |= 1 << j;
    return PcpLine(MaskRecordText(kp::kCrossOverMasks, masks));
}

std::string BeginDayRecord(int weekday, int weekdayPlus7)
{
    return PcpLine(BeginRecord(kp::kBegin, weekday, weekdayPlus7));
}

std::string DayLabelRecord(const std::filesystem::path& dayFile, int weekday)
{
    const std::string stem = dayFile.stem().string();
    std::string monthDay;
    if (stem.size() >= 7)
        monthDay = stem.substr(stem.size() - 7, 4);
    return PcpLine(RecordFormat("%02d,%02d,", kp::kFileLabel, weekday) + DayAbbreviation(weekday) + monthDay + "  ,");
}

std::string FormatPcpText(const ControllerFileTables& tables, PcpForm form)
{
    const bool current = form == PcpForm::Current;
    std::string text;
    for (int part = 0; part < kp::kHalfHourParts; ++part) {
        std::string r = RecordFormat("%02d,%1d,%04d,", current ? kp::kHalfHourSales4 : kp::kHalfHourSales, part,
                            tables.changeOverMinutes);
        for (int k = 0; k < kp::kHalfHoursPerPart; ++k) {
            const int v = tables.halfHours[static_cast<std::size_t>(part * kp::kHalfHoursPerPart + k)];
            r += current ? RecordFormat("%04d,", v) : RecordFormat("%03d,", v);
        }
        text += PcpLine(r);
    }
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < kp::kProductsPerDayPart; ++i) {
            const ControllerFileProduct& p = tables.products[static_cast<std::size_t>(list)][static_cast<std::size_t>(i)];
            std::string r = RecordFormat("%02d,%1d,%02d,", current ? kp::kProductProfile : kp::kProduct, list, i);
            r += NameField(p.name);
            r += RecordFormat("%03d,%03d,%03d,%03d,%03d,", p.ratio, p.maxPerPan, p.holdTime, p.cookTime, p.minPerPan);
            text += PcpLine(r);
        }
    text += CrossOverMaskLine(tables);
    return text;
}

std::string DayPcpText(const ControllerFileTables& tables, const std::filesystem::path& dayFile,
                       const std::array<std::array<int, 24>, 2>& productValues, PcpForm form)
{
    const int d = tables.weekday;
    std::string text = BeginDayRecord(d, d + 7);
    text += DayLabelRecord(dayFile, d);
    text += PcpLine(RecordFormat("%02d,%02d,%04d,", kp::kFileChangeOver, d, tables.changeOverMinutes));
    for (int slot = 0; slot < 48; ++slot) {
        const int v = tables.halfHours[static_cast<std::size_t>(slot)];
        text += PcpLine(form == PcpForm::Current ? RecordFormat("%02d,%02d,%02d,%04d,", kp::kFileHalfHour4, d, slot, v)
                                                 : RecordFormat("%02d,%02d,%02d,%03d,", kp::kFileHalfHour, d, slot, v));
    }
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < kp::kProductsPerDayPart; ++i)
            text += PcpLine(RecordFormat("%02d,%01d,%02d,%02d,%03d,", kp::kFileProductValue, list, d, i,
                                productValues[static_cast<std::size_t>(list)][static_cast<std::size_t>(i)]));
    return text;
}

std::array<std::array<int, 24>, 2> RatioValues(const ControllerFileTables& tables)
{
    std::array<std::array<int, 24>, 2> values{};
    for (std::size_t list = 0; list < 2; ++list)
        for (std::size_t i = 0; i < 24; ++i)
            values[list][i] = tables.products[list][i].ratio;
    return values;
}

std::array<std::array<int, 24>, 2> BatchProductValues(const std::array<std::array<long, 24>, 2>& quantities,
                                                      long totalDayPart1, long totalDayPart2)
{
    std::array<std::array<int, 24>, 2> values{};
    const long units[2] = {300, 500};
    const long totals[2] = {totalDayPart1, totalDayPart2};
    for (std::size_t list = 0; list < 2; ++list)
        for (std::size_t i = 0; i < 24; ++i)
            values[list][i] = totals[list] == 0 ? 0 : static_cast<int>(quantities[list][i] * units[list] / totals[list]);
    return values;
}

ControllerFileTables FillControllerFileTables(ForecastModel& model, const std::filesystem::path& forecastPath)
{
    RecalculatePlan();
    ControllerFileTables tables;
    tables.recalledPath = forecastPath;
    tables.weekday = ForecastWeekday(forecastPath);
    tables.changeOverMinutes = ChangeOverMinutesOf(model.GetChangeOverTime());
    for (int i = 0; i < 48; ++i)
        tables.halfHours[static_cast<std::size_t>(i)] = model.GetHalfHourSales(static_cast<int16_t>((i + 38) % 48));
    for (int list = 0; list < 2; ++list)
        for (int16_t i = 0; i < kp::kProductsPerDayPart; ++i) {
            const ProductSlot& s = list == 0 ? model.ProductDayPart1(i) : model.ProductDayPart2(i);
            ControllerFileProduct& p = tables.products[static_cast<std::size_t>(list)][static_cast<std::size_t>(i)];
            p.name = FromWide(s.PallixName);
            p.ratio = s.PattiesPerDollar;
            p.maxPerPan = s.MaxPerPan;
            p.minPerPan = s.MinPerPan;
            p.holdTime = s.HoldTime;
            p.cookTime = s.CookTime;
            p.crossOver = list == 1 && s.CrossOver == u"X";
        }
    return tables;
}

std::filesystem::path PcpFolderOf(const std::filesystem::path& forecastPath)
{
    return forecastPath.parent_path() / "PCP";
}

std::filesystem::path DayPcpPathOf(const std::filesystem::path& forecastPath)
{
    return PcpFolderOf(forecastPath) / (forecastPath.stem().string() + ".PCP");
}

bool WriteDayPcpFile(const std::filesystem::path& dayFile, const ControllerFileTables& tables,
                     const std::array<std::array<int, 24>, 2>& productValues, PcpForm form)
{
    return WriteFileAtomic(dayFile, DayPcpText(tables, dayFile, productValues, form));
}

bool WriteFormatPcpFile(const std::filesystem::path& formatFile, const ControllerFileTables& tables, PcpForm form)
{
    return WriteFileAtomic(formatFile, FormatPcpText(tables, form));
}

ControllerFilesResult WriteControllerFiles(ForecastModel& model)
{
    return WriteControllerFiles(model, model.GetLastPosFile());
}

ControllerFilesResult WriteControllerFiles(ForecastModel& model, const std::filesystem::path& forecastPath)
{
    ControllerFilesResult result;
    const ControllerFileTables tables = FillControllerFileTables(model, forecastPath);
    const std::filesystem::path folder = PcpFolderOf(forecastPath);
    result.formatFile = folder / "KPFormat.PCP";
    result.dayFile = DayPcpPathOf(forecastPath);
    if (forecastPath.filename().empty() || !CreateFolders(folder)) {
        result.failedPath = folder;
        return result;
    }
    if (!WriteFormatPcpFile(result.formatFile, tables, PcpForm::Current)) {
        result.failedPath = result.formatFile;
        return result;
    }
    if (!WriteDayPcpFile(result.dayFile, tables, RatioValues(tables), PcpForm::Current)) {
        result.failedPath = result.dayFile;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace pallix
