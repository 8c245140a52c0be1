#include "forecast/ConvertToPOS.h"

#include "core/Settings.h"
#include "core/SharedConsts.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "platform/PCPallixIni.h"
#include "platform/SideBySide.h"
#include "platform/StagedWrites.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <system_error>
#include <type_traits>

namespace pallix {

namespace {

template <typename Ch> using Str = std::basic_string<Ch>;
template <typename Ch> using View = std::basic_string_view<Ch>;

// Buffer limits of the export lines: longer texts are cut.
struct Limits {
    std::size_t line;    // one export line
    std::size_t header;  // report version, restaurant number
    std::size_t column;  // one column of a period-sales line
};
constexpr Limits kAnsiLimits{127, 15, 255};
constexpr Limits kWideLimits{79, 31, 63};

constexpr int kHalfHours = 48;
constexpr int kMinutesPerDay = 24 * 60;
constexpr int kMaxDayPart2Lines = 10000;
constexpr int kDefaultChangeMinutes = 630;

constexpr std::array<std::string_view, 7> kWeekdayKeys{
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

int DigitsValue(std::string_view s)
{
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

std::string Narrow(std::string_view s) { return std::string(s); }
std::string Narrow(std::u16string_view s) { return FromWide(s); }

template <typename Ch>
View<Ch> Cut(View<Ch> s, std::size_t limit)
{
    return s.substr(0, limit);
}

// The export's lines. A line ends at a line feed; 8-bit exports drop a
// carriage return right before it, UTF-16 exports drop every carriage
// return. `lf` tells whether the line ended with a line feed; a line without
// one was the last of the file.
template <typename Ch>
class LineReader {
public:
    struct Line {
        Str<Ch> text;
        bool lf = false;
    };

    LineReader(View<Ch> text, std::size_t limit) : text_(text), limit_(limit) {}

    // Nothing when no data is left.
    std::optional<Line> Next()
    {
        if (pos_ >= text_.size()) {
            atEnd_ = true;
            return std::nullopt;
        }
        Line line;
        std::size_t end = text_.find(Ch('\n'), pos_);
        line.lf = end != View<Ch>::npos;
        if (!line.lf) end = text_.size();
        View<Ch> raw = text_.substr(pos_, end - pos_);
        pos_ = line.lf ? end + 1 : end;
        atEnd_ = !line.lf;
        if constexpr (std::is_same_v<Ch, char>) {
            if (line.lf && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            line.text.assign(raw);
        } else {
            line.text.reserve(raw.size());
            for (Ch c : raw)
                if (c != Ch('\r')) line.text.push_back(c);
        }
        if (line.text.size() > limit_) line.text.resize(limit_);
        return line;
    }

    // The last read found the end of the data.
    bool AtEnd() const { return atEnd_; }

private:
    View<Ch> text_;
    std::size_t limit_;
    std::size_t pos_ = 0;
    bool atEnd_ = false;
};

// Walks the comma-separated columns of one line.
template <typename Ch>
class Columns {
public:
    explicit Columns(View<Ch> line) : line_(line) {}

    // Up to the next ',' or the line's end.
    Str<Ch> Plain()
    {
        std::size_t end = line_.find(Ch(','), pos_);
        if (end == View<Ch>::npos) end = line_.size();
        Str<Ch> field(line_.substr(pos_, end - pos_));
        Skip(end);
        return field;
    }

    // Up to the next '.', ',' or the line's end; decimals after a '.' are
    // passed over up to the next ','.
    Str<Ch> WholePart()
    {
        std::size_t end = pos_;
        while (end < line_.size() && line_[end] != Ch('.') && line_[end] != Ch(',')) ++end;
        Str<Ch> field(line_.substr(pos_, end - pos_));
        if (end < line_.size() && line_[end] == Ch('.')) {
            end = line_.find(Ch(','), end);
            if (end == View<Ch>::npos) end = line_.size();
        }
        Skip(end);
        return field;
    }

    // A text column: in double quotes, commas become blanks; outside them a
    // comma ends the column. Quotes and backslashes are dropped.
    Str<Ch> Text()
    {
        Str<Ch> field;
        if (pos_ < line_.size() && line_[pos_] == Ch('"')) {
            std::size_t i = pos_ + 1;
            for (; i < line_.size() && line_[i] != Ch('"'); ++i) {
                if (line_[i] == Ch(',')) field.push_back(Ch(' '));
                else if (line_[i] != Ch('\\')) field.push_back(line_[i]);
            }
            std::size_t end = line_.size();
            if (i < line_.size()) {
                end = line_.find(Ch(','), i);
                if (end == View<Ch>::npos) end = line_.size();
            }
            Skip(end);
            return field;
        }
        std::size_t i = pos_;
        for (; i < line_.size() && line_[i] != Ch(','); ++i)
            if (line_[i] != Ch('"') && line_[i] != Ch('\\')) field.push_back(line_[i]);
        Skip(i);
        return field;
    }

private:
    // Moves past the separator at `end` (if any).
    void Skip(std::size_t end) { pos_ = end < line_.size() ? end + 1 : line_.size(); }

    View<Ch> line_;
    std::size_t pos_ = 0;
};

// The columns of a product line in the width of its export: a UTF-16
// export keeps every letter of its names.
template <typename Ch>
struct ProductColumns {
    Str<Ch> col1, col2, quantity, col4, col5, name, dayPart;
};

template <typename Ch>
ProductColumns<Ch> ParseColumns(View<Ch> line, bool wholeCol4)
{
    Columns<Ch> c(line);
    ProductColumns<Ch> m;
    m.col1 = c.Plain();
    m.col2 = c.Plain();
    m.quantity = c.WholePart();
    m.col4 = wholeCol4 ? c.Plain() : c.WholePart();
    m.col5 = c.Text();
    m.name = c.Text();
    m.dayPart = c.Plain();
    return m;
}

template <typename Ch>
ConvertToPOS::rawProductMix ParseProduct(View<Ch> line, bool wholeCol4)
{
    const ProductColumns<Ch> c = ParseColumns(line, wholeCol4);
    ConvertToPOS::rawProductMix m;
    m.col1 = Narrow(View<Ch>(c.col1));
    m.col2 = Narrow(View<Ch>(c.col2));
    m.quantity = Narrow(View<Ch>(c.quantity));
    m.col4 = Narrow(View<Ch>(c.col4));
    m.col5 = Narrow(View<Ch>(c.col5));
    m.name = Narrow(View<Ch>(c.name));
    m.dayPart = Narrow(View<Ch>(c.dayPart));
    return m;
}

template <typename Ch>
ConvertToPOS::periodSales ParseSales(View<Ch> line, std::size_t columnLimit)
{
    Columns<Ch> c(line);
    ConvertToPOS::periodSales s;
    for (std::string* field : {&s.col1, &s.time, &s.value, &s.col4, &s.col5, &s.col6, &s.col7, &s.col8}) {
        Str<Ch> text = c.Plain();
        *field = Narrow(Cut(View<Ch>(text), columnLimit));
    }
    return s;
}

// The first field of a line: up to a ',' or the end.
template <typename Ch>
Str<Ch> FirstColumn(View<Ch> line, std::size_t limit)
{
    return Str<Ch>(Cut(line.substr(0, line.find(Ch(','))), limit));
}

// ASCII text in the width of the forecast.
template <typename Ch>
Str<Ch> Ascii(std::string_view text)
{
    return Str<Ch>(text.begin(), text.end());
}

// A text of digits only, in either width.
template <typename Ch>
bool AllDigitsText(View<Ch> s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](Ch c) { return c >= Ch('0') && c <= Ch('9'); });
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A whole number: optional sign, then digits only.
std::optional<long long> WholeNumber(std::string_view s)
{
    long long v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Text as a POS back office writes it: no control characters besides tab,
// line ends, form feed and an end-of-file mark, and (UTF-16) no half of a
// surrogate pair on its own.
template <typename Ch>
bool IsText(View<Ch> s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Ch>>(s[i]));
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) return false;
        if constexpr (std::is_same_v<Ch, char16_t>) {
            if (c == 0xFFFE || c == 0xFFFF) return false;
            if (c >= 0xDC00 && c <= 0xDFFF) return false;
            if (c >= 0xD800 && c <= 0xDBFF) {
                if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
                ++i;
            }
        }
    }
    return true;
}

// A product line of a raw-usage export: a number in column 3, a name in
// column 6 and a day part in column 7. Header lines never look like this.
template <typename Ch>
bool IsProductLine(View<Ch> line, bool wide)
{
    const ProductColumns<Ch> m = ParseColumns(line, wide);
    View<Ch> quantity = m.quantity;
    if (!quantity.empty() && quantity.front() == Ch('-')) quantity.remove_prefix(1);
    return AllDigitsText(quantity) && !m.name.empty() && AllDigitsText(View<Ch>(m.dayPart));
}

// What one conversion needs besides the two exports.
struct Recipe {
    bool wide = false;
    bool wholeExports = false;    // batch mode: refuse an export without products or half hours
    std::string salesName;        // the period-sales export, for the reasons
    bool anyVersion = false;      // batch mode, 8-bit exports
    bool fryRule = false;         // interactive mode, 8-bit exports
    std::string fryName;
    std::int16_t fryMultiplier = 0;
    std::string changeOver;
    const char* eol = "\r\n";
};

// The forecast's text, in the width of its export.
template <typename Ch>
class ForecastText {
public:
    explicit ForecastText(const char* eol) : eol_(Ascii<Ch>(eol)) { out_.reserve(2048); }  // a day's forecast, mostly
    void Line(View<Ch> text)
    {
        out_.append(text);
        out_.append(eol_);
    }
    void AsciiLine(std::string_view text) { Line(Ascii<Ch>(text)); }
    Str<Ch> Take() { return std::move(out_); }

private:
    Str<Ch> eol_;
    Str<Ch> out_;
};

// The first three characters of a name ("%.3s"); a UTF-16 name is cut
// between its characters, never inside one.
std::string FirstThree(const std::string& name) { return name.substr(0, 3); }
std::u16string FirstThree(const std::u16string& name)
{
    std::size_t end = 0;
    for (int n = 0; n < 3 && end < name.size(); ++n) {
        const bool pair = name[end] >= 0xD800 && name[end] <= 0xDBFF && end + 1 < name.size();
        end += pair ? 2 : 1;
    }
    return name.substr(0, end);
}

template <typename Ch>
Str<Ch> ProductLine(const ProductColumns<Ch>& m, std::uint16_t index)
{
    const Ch comma = Ch(',');
    return m.name + comma + m.quantity + comma + FirstThree(m.name) + Ascii<Ch>(std::to_string(index)) +
           Ascii<Ch>(",0,0,0,0");
}

// The forecast text of one export pair, or why the pair is not converted
// (not an export, version not accepted, an 8-bit export that ends early).
template <typename Ch>
struct Built {
    std::optional<Str<Ch>> text;
    std::string refusal;
};

template <typename Ch>
Built<Ch> BuildText(View<Ch> raw, View<Ch> sales, const Recipe& r)
{
    auto refuse = [](std::string why) { return Built<Ch>{std::nullopt, std::move(why)}; };
    if (!IsText(raw)) return refuse("it is not a text export");
    if (!IsText(sales)) return refuse(r.salesName + " is not a text export");
    const Limits& lim = r.wide ? kWideLimits : kAnsiLimits;
    LineReader<Ch> in(raw, lim.line);

    auto first = in.Next();
    if (!first) return refuse("it is empty");
    if (!first->lf) return refuse("it ends within its header lines");
    // A product line read as the version or the restaurant number would be lost.
    const char* const noHeader = "its header lines are missing (a product line stands in their place)";
    if (IsProductLine(View<Ch>(first->text), r.wide)) return refuse(noHeader);
    const Str<Ch> version = FirstColumn(View<Ch>(first->text), lim.header);
    const std::string versionText = Narrow(View<Ch>(version));
    if (r.wide) {
        if (versionText != "v5.3" && versionText != "v5.4")
            return refuse("its report version \"" + versionText + "\" is not read");
    } else if (!r.anyVersion) {
        const std::string up = Upper(versionText);
        if (up != "V5.3" && up != "V5.4") return refuse("its report version \"" + versionText + "\" is not read");
    }

    // Batch mode: an export still being written may end inside its last
    // line; a line without its line end is not a whole line (an end-of-file
    // mark apart), and the pair waits for the whole export.
    if (r.wholeExports) {
        const std::size_t lastEnd = raw.rfind(Ch('\n'));
        const View<Ch> tail = raw.substr(lastEnd == View<Ch>::npos ? 0 : lastEnd + 1);
        if (!tail.empty() && tail != View<Ch>(std::basic_string<Ch>(1, Ch(0x1A))))
            return refuse("its last line has no line end (it may still be being written)");
    }

    auto second = in.Next();
    if (!r.wide && (!second || !second->lf)) return refuse("it ends within its header lines");  // nothing written
    if (second && IsProductLine(View<Ch>(second->text), r.wide)) return refuse(noHeader);
    const Str<Ch> restaurant = second ? FirstColumn(View<Ch>(second->text), lim.header) : Str<Ch>();

    ForecastText<Ch> out(r.eol);
    out.Line(Ascii<Ch>("Report: ") + version + Ch(','));
    out.AsciiLine("Product Mix,");
    out.Line(Ascii<Ch>("Rest No: ") + restaurant + Ch(','));
    out.AsciiLine("Day Used,");
    out.AsciiLine("Date: ,");
    out.AsciiLine("Day Part 1,");

    // 8-bit exports look at the first character of the day-part column,
    // UTF-16 exports at the whole column.
    auto is = [&r](const Str<Ch>& dayPart, char digit) {
        return r.wide ? dayPart.size() == 1 && dayPart[0] == Ch(digit) : !dayPart.empty() && dayPart[0] == Ch(digit);
    };
    auto parse = [&r](const Str<Ch>& text) {
        ProductColumns<Ch> m = ParseColumns(View<Ch>(text), r.wide);
        if constexpr (std::is_same_v<Ch, char>) {
            if (r.fryRule && r.fryMultiplier > 0 && m.name == r.fryName) {
                if (auto q = WholeNumber(m.quantity)) m.quantity = std::to_string(*q / r.fryMultiplier);
            }
        }
        return m;
    };

    Str<Ch> dayPartValue = Ascii<Ch>("0");
    std::uint16_t index = 0;
    bool dayPart2Written = false;
    std::vector<Str<Ch>> dayPart1Lines;

    while (!is(dayPartValue, '2') && !in.AtEnd()) {
        auto line = in.Next();
        if (!line) break;
        ProductColumns<Ch> m = parse(line->text);
        dayPartValue = m.dayPart;
        if (is(m.dayPart, '2')) {
            out.AsciiLine("Day Part 2,");
            dayPart2Written = true;
        }
        if (!m.name.empty()) {
            dayPart1Lines.push_back(ProductLine(m, index++));
            out.Line(dayPart1Lines.back());
        }
    }

    if (is(dayPartValue, '0')) {
        // No day-part split: day part 2 repeats day part 1, codes included.
        out.AsciiLine("Day Part 2,");
        for (const Str<Ch>& l : dayPart1Lines) out.Line(l);
    } else {
        for (int n = 0; n < kMaxDayPart2Lines; ++n) {
            auto line = in.Next();
            if (!line || !line->lf) break;
            ProductColumns<Ch> m = parse(line->text);
            if (!m.name.empty()) out.Line(ProductLine(m, index++));
        }
        if (!dayPart2Written) out.AsciiLine("Day Part 2,");
    }
    if (r.wholeExports && index == 0) return refuse("it holds no product line");

    out.AsciiLine("Change Over time," + r.changeOver);

    // Half-hour sales: two header lines, then at most 48 lines. A line
    // without a valid time of day sets no bin.
    LineReader<Ch> ps(sales, lim.line);
    ps.Next();
    ps.Next();
    std::array<std::int32_t, kHalfHours> bins{};
    int taken = 0;
    bool lastWithoutLineEnd = false;
    for (; taken < kHalfHours; ++taken) {
        auto line = ps.Next();
        if (!line) break;
        if (!line->lf) {
            lastWithoutLineEnd = !line->text.empty();
            break;
        }
        ConvertToPOS::periodSales s = ParseSales(View<Ch>(line->text), lim.column);
        if (auto minutes = ConvertToPOS::ParseTimeMinutes(s.time))
            bins[*minutes / 30] = ConvertToPOS::RoundQuantity(s.value);
    }
    // An export cut short would plan nothing for the rest of the day. (The
    // last half hour may come without a line end; it is not read, as ever.)
    if (r.wholeExports && taken + (lastWithoutLineEnd ? 1 : 0) < kHalfHours)
        return refuse(r.salesName + " holds only " + std::to_string(taken) + " of the " +
                      std::to_string(kHalfHours) + " half hours");
    // From 05:00 to 04:30 of the next morning.
    for (int k = 0; k < kHalfHours; ++k) {
        const int i = (k + 10) % kHalfHours;
        out.AsciiLine(std::string(HalfHourLabels12[static_cast<std::size_t>(i)]) + "," +
                      std::to_string(bins[static_cast<std::size_t>(i)]));
    }
    return Built<Ch>{out.Take(), {}};
}

}  // namespace

struct ConvertToPOS::Pair {
    std::filesystem::path rawUsage;
    std::filesystem::path periodSales;
    std::filesystem::path output;
    std::filesystem::path convertCopy;  // batch mode only
    int weekday = 0;
};

ConvertToPOS::ConvertToPOS(Mode mode) : mode_(mode) {}

ConvertToPOS::~ConvertToPOS() = default;

namespace {
constexpr std::size_t kStagedBatch = 4096;  // files per sync in batch mode
constexpr std::size_t kPreparedChunk = 256;  // pairs read and built at once

// The folder of a file (as parent_path gives it) and its name in upper case.
std::pair<std::string, std::string> FolderAndUpperName(const std::filesystem::path& file) {
    const std::string& text = file.native();
    const std::size_t slash = text.rfind('/');
    if (slash == std::string::npos) return {std::string(), Upper(text)};
    return {text.substr(0, slash == 0 ? 1 : slash), Upper(text.substr(slash + 1))};
}

// The names a folder holds, files and folders, in upper case.
std::unordered_set<std::string> UpperNamesIn(const std::filesystem::path& folder) {
    std::unordered_set<std::string> names;
    for (const std::string& name : FindFiles(folder, "*", FindWhat::Both)) names.insert(Upper(name));
    return names;
}

}  // namespace

bool ConvertToPOS::KnownInFolder(const std::filesystem::path& file)
{
    auto [folder, name] = FolderAndUpperName(file);
    auto it = folderNames_.find(folder);
    if (it == folderNames_.end()) {
        std::unordered_set<std::string> names = UpperNamesIn(folder);
        it = folderNames_.emplace(std::move(folder), std::move(names)).first;
    }
    return it->second.count(name) != 0;
}

void ConvertToPOS::NoteInFolder(const std::filesystem::path& file)
{
    auto [folder, name] = FolderAndUpperName(file);
    folderNames_[std::move(folder)].insert(std::move(name));
}

void ConvertToPOS::MakeRestaurantFolders(const std::filesystem::path& pos, const std::vector<std::string>& exports)
{
    std::vector<std::string> restaurants;
    for (const std::string& name : exports) {
        if (!ForecastNameFor(name) || !NoRestaurantNumber(name).empty()) continue;
        std::string restaurant = RestaurantFolderName(name);
        if (readyFolders_.emplace(restaurant, Folders{}).second) restaurants.push_back(std::move(restaurant));
    }
    // One that the POS folder does not hold in any case is made as named
    // (not looked for again).
    std::vector<char> inPos(restaurants.size());
    for (std::size_t i = 0; i < restaurants.size(); ++i) inPos[i] = KnownInFolder(pos / restaurants[i]);
    std::vector<Folders> made(restaurants.size());
    std::vector<std::unordered_set<std::string>> names(restaurants.size());
    RunSideBySide(restaurants.size(), WorkerThreads(), [&](std::size_t i) {
        const std::filesystem::path folder = pos / restaurants[i];
        Folders& m = made[i];
        std::error_code ec;
        m.ok = (inPos[i] ? CreateFolder(folder) : std::filesystem::create_directory(folder, ec) || FolderExists(folder)) &&
               CreateFolder(folder / "convert");
        // As they stand on disk (a folder may differ in case).
        m.restaurant = ResolveCase(folder);
        m.convert = ResolveCase(m.restaurant / "convert");
        if (m.ok) names[i] = UpperNamesIn(m.restaurant);
    });
    for (std::size_t i = 0; i < restaurants.size(); ++i) {
        if (made[i].ok) folderNames_.emplace(made[i].restaurant.native(), std::move(names[i]));
        readyFolders_[restaurants[i]] = std::move(made[i]);
    }
}

void ConvertToPOS::LoadSettings()
{
    IniFile ini = OpenSettings(SettingsFilePath());
    posDirectory_ = ReadPosFileDirectory(ini);
    xwcDirectory_ = ReadXwcFileDirectory(ini);
    if (mode_ == Mode::Batch) {
        // The batch builds and sends from PC Pallix's POS folder: when its
        // own INI names none, the forecasts go there as well.
        if (!ini.KeyExists(pcpallix_ini::kPosFileDirectory, pcpallix_ini::kPath))
            posDirectory_ = ReadPosFileDirectory(IniFile(PcpallixIniPath()));
        fryName_.clear();
        fryMultiplier_ = 0;
        return;
    }
    fryName_ = ini.ReadString("FryManagement", "Name", "Potatoes");
    fryMultiplier_ = static_cast<std::int16_t>(ini.ReadInt("FryManagement", "Multiplier", 16));
    ini.WriteString("FryManagement", "Name", fryName_);
    ini.WriteInt("FryManagement", "Multiplier", fryMultiplier_);
}

void ConvertToPOS::ConvertFiles()
{
    written_.clear();
    notWritten_.clear();
    LoadSettings();
    // The labour file does not change during one run: read it once.
    for (int day = 0; day < 7; ++day) changeOver_[static_cast<std::size_t>(day)] = GetChangeOverTime(day);
    const std::filesystem::path xwc = FromAnsiWindowsPath(xwcDirectory_);
    const std::filesystem::path pos = FromAnsiWindowsPath(posDirectory_);
    const bool batch = mode_ == Mode::Batch;
    folderNames_.clear();
    readyFolders_.clear();
    kept_.clear();
    keptBytes_ = 0;
    // A forecast goes in place with its "convert" copy or not at all.
    if (batch) staged_ = std::make_unique<StagedWrites>(StagedWrites::Groups::AllOrNothing);

    // The pairs are taken in order, a chunk at a time: first each pair's
    // folder and whether it is converted already, then the chunk's exports
    // read and built on worker threads while the chunk before is taken,
    // pair by pair in turn.
    struct Entry {
        Pair pair;
        std::string name;
        std::optional<NotWritten> noFolder;
    };
    struct Chunk {
        std::vector<Entry> entries;
        std::vector<const Pair*> pairs;
        std::vector<std::optional<Prepared>> ready;
        std::future<void> preparing;
    };
    auto chunk = std::make_unique<Chunk>();
    std::unique_ptr<Chunk> underWay;
    auto take = [&](Chunk& c) {
        if (c.preparing.valid()) c.preparing.get();
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const Entry& e = c.entries[i];
            if (e.noFolder) {
                notWritten_.push_back(*e.noFolder);
                continue;
            }
            if (!ConvertFile(e.pair, c.ready[i].has_value() ? &c.ready[i] : nullptr)) {
                const std::string folder = batch ? RestaurantFolderName(e.name) : std::string();
                if (!refusal_.empty()) notWritten_.push_back({e.name, folder, refusal_});
                else if (batch && stageFailed_) notWritten_.push_back({e.name, folder, "the forecast cannot be written"});
                continue;
            }
            written_.push_back(batch ? e.pair.output : ResolveCase(e.pair.output));
            if (batch && staged_->Pending() >= kStagedBatch) CommitStaged();
        }
    };
    // Starts preparing `chunk` and takes the chunk under way before it.
    auto next = [&] {
        Chunk& c = *chunk;
        for (const Entry& e : c.entries) {
            c.pairs.push_back(&e.pair);
            c.ready.emplace_back();
            // Prepared only when it is not converted already (nor could be,
            // having no partner: interactive mode looks first).
            if (!e.noFolder && !(batch ? KnownInFolder(e.pair.output) : FileExists(e.pair.output)))
                c.ready.back().emplace();
        }
        try {
            c.preparing = std::async(std::launch::async, [this, &c] { PrepareAll(c.pairs, c.ready); });
        } catch (const std::system_error&) {
            PrepareAll(c.pairs, c.ready);
        }
        std::unique_ptr<Chunk> before = std::exchange(underWay, std::exchange(chunk, std::make_unique<Chunk>()));
        if (before) take(*before);
    };
    const std::vector<std::string> exports = FindFiles(xwc, batch ? "RawUsage*.csv" : "RawUsage_*.csv");
    if (batch) MakeRestaurantFolders(pos, exports);
    for (const std::string& name : exports) {
        const auto dated = ForecastNameFor(name);
        if (!dated) continue;
        Entry entry;
        entry.name = name;
        Pair& pair = entry.pair;
        pair.rawUsage = xwc / name;
        pair.periodSales = xwc / ("PeriodSales" + name.substr(8));  // from the '_' after "RawUsage"
        pair.weekday = dated->weekday;
        if (batch) {
            const std::string restaurant = RestaurantFolderName(name);
            if (std::string why = NoRestaurantNumber(name); !why.empty()) {
                entry.noFolder = NotWritten{name, std::string(), std::move(why)};
            } else if (const Folders& ready = readyFolders_.at(restaurant); !ready.ok) {
                if (KnownInFolder(pos / restaurant / dated->forecastName)) continue;
                entry.noFolder = NotWritten{name, restaurant, "its folder cannot be made"};
            } else {
                pair.output = ready.restaurant / dated->forecastName;
                pair.convertCopy = ready.convert / dated->forecastName;
            }
        } else {
            // The partner may come later: the next start tries again.
            if (!FileExists(pair.periodSales)) continue;
            pair.output = pos / dated->forecastName;
        }
        chunk->entries.push_back(std::move(entry));
        if (chunk->entries.size() >= kPreparedChunk) next();
    }
    next();
    take(*underWay);
    if (!batch && !notWritten_.empty()) TellNotConverted();
    if (batch) {
        CommitStaged();
        staged_.reset();
    }
}

void ConvertToPOS::CommitStaged()
{
    std::vector<std::filesystem::path> failed;
    if (staged_->Commit(&failed)) return;
    // A forecast that could not be put in place (nor its copy: they go
    // together) was not written.
    const std::unordered_set<std::string> notPlaced = [&failed] {
        std::unordered_set<std::string> paths;
        for (const auto& path : failed) paths.insert(path.native());
        return paths;
    }();
    std::erase_if(written_, [&](const std::filesystem::path& path) {
        if (!notPlaced.count(path.native())) return false;
        notWritten_.push_back({path.filename().string(), path.parent_path().filename().string(),
                               "the forecast cannot be put in place"});
        return true;
    });
}

void ConvertToPOS::TellNotConverted() const
{
    constexpr std::size_t kListed = 10;
    std::string text = "These POS exports were not converted:\n";
    for (std::size_t i = 0; i < notWritten_.size() && i < kListed; ++i)
        text += notWritten_[i].exportName + ": " + notWritten_[i].reason + "\n";
    if (notWritten_.size() > kListed) text += "and " + std::to_string(notWritten_.size() - kListed) + " more\n";
    text += "\nThey are kept in " + xwcDirectory_;
    ShowMessageBox(ToWide(text), u"POS Data For XWC", MB_OK | MB_ICONWARNING);
}

ConvertToPOS::Prepared ConvertToPOS::Prepare(const Pair& pair) const
{
    Prepared prepared;
    // Batch mode: a missing export simply cannot be read.
    if (mode_ != Mode::Batch && (!FileExists(pair.rawUsage) || !FileExists(pair.periodSales))) return prepared;
    std::string rawBytes, salesBytes;
    if (!ReadFileBytes(pair.rawUsage, rawBytes, kMaxExportBytes) ||
        !ReadFileBytes(pair.periodSales, salesBytes, kMaxExportBytes)) {
        // Batch mode tells an export that waits (its partner not there yet,
        // or one that cannot be read, and why); it is tried again by the
        // next run.
        if (mode_ == Mode::Batch)
            prepared.refusal = !FileExists(pair.periodSales)
                                   ? "its partner " + pair.periodSales.filename().string() + " is missing"
                                   : std::string("it cannot be read: ") + std::strerror(errno);
        return prepared;
    }
    prepared.read = true;
    prepared.text =
        BuildForecast(rawBytes, salesBytes, pair.weekday, pair.periodSales.filename().string(), prepared.refusal);
    return prepared;
}

void ConvertToPOS::PrepareAll(const std::vector<const Pair*>& pairs, std::vector<std::optional<Prepared>>& ready) const
{
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (ready[i]) todo.push_back(i);
    // A few exports are not worth a thread.
    RunSideBySide(todo.size(), std::min(todo.size() / 8, WorkerThreads()), [&](std::size_t k) {
        const std::size_t i = todo[k];
        try {
            *ready[i] = Prepare(*pairs[i]);
        } catch (...) {
            ready[i].reset();  // prepared again in turn, where the failure is told
        }
    });
}

bool ConvertToPOS::ConvertFile(const Pair& pair, std::optional<Prepared>* ready)
{
    stageFailed_ = false;
    refusal_.clear();
    // An existing forecast is the record that the pair was converted.
    if (mode_ == Mode::Batch ? KnownInFolder(pair.output) : FileExists(pair.output)) return false;
    Prepared prepared = ready && *ready ? std::move(**ready) : Prepare(pair);
    refusal_ = std::move(prepared.refusal);
    if (!prepared.read) return false;
    std::optional<std::string>& text = prepared.text;
    if (!text) return false;

    if (mode_ == Mode::Batch) {
        // The folders were made when the restaurant was first met.
        if (keepBytes_ > 0 && text->size() <= keepBytes_ - keptBytes_) {
            keptBytes_ += text->size();
            kept_.push_back({pair.output, pair.convertCopy, std::move(*text)});
            NoteInFolder(pair.output);
            return true;
        }
        // The copy first: the forecast itself marks the pair as done, so a
        // failure in between leaves the pair to be converted again.
        stageFailed_ = true;
        if (!staged_->StageCopies({pair.convertCopy, pair.output}, *text)) return false;
        stageFailed_ = false;
        NoteInFolder(pair.output);
        return true;
    }
    return WriteFileAtomic(pair.output, *text);
}

std::optional<std::string> ConvertToPOS::BuildForecast(const std::string& rawBytes, const std::string& salesBytes,
                                                       int weekday, const std::string& salesName,
                                                       std::string& refusal) const
{
    Recipe r;
    r.changeOver = changeOver_[static_cast<std::size_t>(weekday)];
    r.wholeExports = mode_ == Mode::Batch;
    r.salesName = salesName;
    if (HasUtf16LeBom(rawBytes)) {
        r.wide = true;
        r.eol = "\n";
        const std::u16string raw = DecodeUtf16Le(rawBytes);
        const std::u16string sales = DecodeUtf16Le(salesBytes);
        Built<char16_t> built = BuildText<char16_t>(raw, sales, r);
        refusal = std::move(built.refusal);
        if (!built.text) return std::nullopt;
        // The batch writes the forecast of a UTF-16 export in UTF-16. PC
        // Pallix writes 8-bit text, unless the code page cannot hold a
        // letter of it (a product named in another script): then the
        // forecast stays UTF-16 too, so that no name becomes '?' and two
        // products never read as one.
        if (mode_ == Mode::Interactive) return EncodeAnsiOrUtf16(*built.text);
        return EncodeUtf16Le(*built.text, true);
    }
    r.anyVersion = mode_ == Mode::Batch;
    r.fryRule = mode_ == Mode::Interactive;
    r.fryName = fryName_;
    r.fryMultiplier = fryMultiplier_;
    Built<char> built = BuildText<char>(rawBytes, salesBytes, r);
    refusal = std::move(built.refusal);
    return std::move(built.text);
}

std::string ConvertToPOS::GetChangeOverTime(int weekday) const
{
    const IniFile labor(ResolveCase(ProgramFolder() / "LaborCfg.txt"));
    const std::string_view key = kWeekdayKeys[static_cast<std::size_t>(((weekday % 7) + 7) % 7)];
    return ChangeOverText(labor.ReadInt("DPChangeTime", key, kDefaultChangeMinutes));
}

std::string ConvertToPOS::ChangeOverText(int minutes)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, minutes < 720 ? "%02i:%02iAM" : "%02i:%02iPM", minutes / 60, minutes % 60);
    return buf;
}

ConvertToPOS::rawProductMix ConvertToPOS::ParseRawUsageLine(std::string_view line, bool wide)
{
    return ParseProduct<char>(line, wide);
}

ConvertToPOS::rawProductMix ConvertToPOS::ParseRawUsageLineW(std::u16string_view line)
{
    return ParseProduct<char16_t>(line, true);
}

ConvertToPOS::periodSales ConvertToPOS::ParsePeriodSalesLine(std::string_view line)
{
    return ParseSales<char>(line, kAnsiLimits.column);
}

std::optional<std::uint16_t> ConvertToPOS::ParseTimeMinutes(std::string_view time)
{
    const std::size_t blank = time.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::size_t colon = time.find(':', blank + 1);
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view hours = time.substr(blank + 1, colon - blank - 1);
    while (!hours.empty() && hours.front() == ' ') hours.remove_prefix(1);
    std::string_view minutes = time.substr(colon + 1);
    std::size_t digits = 0;
    while (digits < minutes.size() && IsDigit(minutes[digits])) ++digits;
    minutes = minutes.substr(0, digits);
    if (!AllDigits(hours) || hours.size() > 2 || !AllDigits(minutes) || minutes.size() > 2) return std::nullopt;
    const int m = DigitsValue(minutes);
    const int total = DigitsValue(hours) * 60 + m;
    if (m >= 60 || total >= kMinutesPerDay) return std::nullopt;
    return static_cast<std::uint16_t>(total);
}

std::int32_t ConvertToPOS::RoundQuantity(std::string_view value)
{
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    double v = 0;
    std::from_chars(value.data(), value.data() + value.size(), v);  // stays 0 without a number
    v += 0.5;
    if (!(v > 0)) return 0;
    if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

std::optional<ConvertToPOS::DatedName> ConvertToPOS::ForecastNameFor(std::string_view exportName)
{
    const std::size_t p = exportName.find('.');
    if (p == std::string_view::npos) return std::nullopt;
    const std::string_view ext = exportName.substr(p + 1, 3);
    if (ext == "csv" || ext == "CSV") return std::nullopt;  // no date in the name
    if (p < 4 || p + 6 > exportName.size()) return std::nullopt;
    const std::string_view year = exportName.substr(p - 4, 4);
    const std::string_view month = exportName.substr(p + 1, 2);
    const std::string_view day = exportName.substr(p + 4, 2);
    if (!AllDigits(year) || !AllDigits(month) || !AllDigits(day)) return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{DigitsValue(year)},
                              std::chrono::month{static_cast<unsigned>(DigitsValue(month))},
                              std::chrono::day{static_cast<unsigned>(DigitsValue(day))}};
    if (!date.ok()) return std::nullopt;
    DatedName result;
    result.weekday = static_cast<int>(std::chrono::weekday{sys_days{date}}.c_encoding());
    result.forecastName = std::string(ForecastFilePrefix);
    result.forecastName.append(year.substr(2)).append(month).append(day);
    result.forecastName.append(DayAbbrevAnsi[static_cast<std::size_t>(result.weekday)]).append(".csv");
    return result;
}

namespace {

// The store field of an export's name: what stands after its first '_', up
// to the second; none in a name without '_'.
std::optional<std::string_view> StoreField(std::string_view exportName)
{
    const std::size_t first = exportName.find('_');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = exportName.find('_', first + 1);
    return exportName.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
}

}  // namespace

std::string ConvertToPOS::NoRestaurantNumber(std::string_view exportName)
{
    // A name without '_' (RawUsage2016.05.14.csv) holds no store field:
    // restaurant 0, as it always was.
    const std::optional<std::string_view> store = StoreField(exportName);
    if (!store || (!store->empty() && IsDigit(store->front()))) return {};
    return "the store number \"" + std::string(*store) + "\" in its name is no number";
}

std::string ConvertToPOS::RestaurantFolderName(std::string_view exportName)
{
    unsigned long long number = 0;
    // Leading digits of the store field (at most 18 of them).
    if (const std::optional<std::string_view> store = StoreField(exportName))
        for (std::size_t i = 0; i < store->size() && IsDigit((*store)[i]) && i < 18; ++i)
            number = number * 10 + static_cast<unsigned>((*store)[i] - '0');
    char buf[32];
    std::snprintf(buf, sizeof buf, "R%07llu", number);
    return buf;
}

}  // namespace pallix
