// The ignore list file Ignore.txt: POS products skipped when a forecast is
// matched against the product lists.

#include "forecast/DataFiles.h"
#include "forecast/ForecastModel.h"
#include "forecast/TextLines.h"
#include "platform/CodePage.h"
#include "platform/WinPath.h"

namespace pallix {

std::filesystem::path IgnorePath() { return ProgramFolder() / "Ignore.txt"; }
std::filesystem::path IgnoreBackupPath() { return ProgramFolder() / "Ignore.bak"; }

namespace {
// A line that holds anything besides NUL characters is an entry.
bool IsEntry(std::u16string_view line) { return line.find_first_not_of(u'\0') != std::u16string_view::npos; }
}  // namespace

void ForecastModel::LoadIgnoreFile()
{
    // 8-bit in the code page, or UTF-16 when that cannot hold its names.
    std::vector<std::u16string> lines;
    if (!textlines::ReadWideLines(IgnorePath(), lines))
        return;
    int count = 0;
    for (const auto& line : lines) {
        if (count >= kMaxIgnoreCount)
            break;
        if (!IsEntry(line))
            continue;
        IgnoreEntry& e = ignore_[static_cast<std::size_t>(count)];
        std::size_t start = 0;
        for (int field = 0; start <= line.size(); ++field) {
            std::size_t end = line.find_first_of(u",;", start);
            if (end == std::u16string::npos)
                end = line.size();
            const std::u16string_view text(line.data() + start, end - start);
            const auto number = textlines::ParseWhole(text);
            switch (field) {
            case 0: e.PosName = text; break;
            case 1: e.PallixName = text; break;
            case 2: e.InUse = (number && *number != 0) ? 1 : 0; break;
            case 3: e.DayPart = textlines::To16(number.value_or(0)); break;
            default: break;
            }
            start = end + 1;
        }
        ++count;
    }
    ignoreCount_ = static_cast<std::uint16_t>(count);
}

std::string ForecastModel::FormatIgnoreFile() const
{
    std::u16string out;
    for (int i = 0; i < ignoreCount_ && i < kIgnoreEntries; ++i) {
        const IgnoreEntry& e = ignore_[static_cast<std::size_t>(i)];
        if (e.PosName.empty() && e.PallixName.empty())
            continue;  // emptied entries are not written
        out += e.PosName + u"," + e.PallixName + u",0," + textlines::Decimal(e.DayPart) + u";\n";
    }
    // No name becomes '?': UTF-16 when the code page cannot hold one.
    return EncodeAnsiOrUtf16(out);
}

bool ForecastModel::SaveIgnoreFile()
{
    return SaveWithBackup(IgnorePath(), IgnoreBackupPath(), FormatIgnoreFile(), u"Ignore File Save Error");
}

}  // namespace pallix
