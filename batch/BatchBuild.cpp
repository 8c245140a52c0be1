#include "batch/BatchBuild.h"

#include "controller/ControllerFiles.h"
#include "forecast/ProductResolution.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Modal.h"
#include "platform/StagedWrites.h"
#include "platform/WinPath.h"

#include <map>
#include <set>


namespace pallix::batch {

namespace {

constexpr std::string_view kNoFile = "";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Field `index` (0-based) of a comma-separated line; empty when missing.
std::string_view Field(std::string_view line, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) return kNoFile;
        start = comma + 1;
    }
    const std::size_t end = line.find(',', start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// An integer field: empty = 0; nothing when it is no number.
std::optional<long> IntegerField(std::string_view text) {
    if (text.empty()) return 0L;
    return ReadWhole(text);
}

// A product-line number: one that is no number is shown and counts as 0.
long ProductNumber(std::string_view text) {
    if (auto v = IntegerField(text)) return *v;
    ShowErrorBox(u"'" + ToWide(text) + u"' is not a valid integer value");
    return 0;
}

// "<verb> <file> for Rest. No. <folder>"
std::string ForRestaurant(std::string_view verb, const std::string& file, const std::string& folder) {
    return std::string(verb) + " " + file + " for Rest. No. " + folder;
}

// The history line of a forecast or file left for the next run.
std::string NotBuiltLine(const std::string& stamp, const std::string& file, const std::string& restaurant,
                         std::string_view why) {
    return stamp + " Not built      " + file + " for Rest. No. " + restaurant + ": " + std::string(why);
}

// The history's words for values that did not fit their fields.
std::string FitsText(const std::vector<std::string>& read, const FieldFits& fits) {
    std::vector<std::string> notes = read;
    for (const FieldFit& f : fits)
        notes.push_back("record " + f.record + " #" + std::to_string(f.index) + " " + std::to_string(f.value) +
                        " as " + std::to_string(f.written));
    std::string text = std::to_string(notes.size()) + (notes.size() == 1 ? " value" : " values") +
                       " outside its field taken as the nearest it holds: ";
    for (std::size_t i = 0; i < notes.size() && i < 3; ++i) text += (i ? "; " : "") + notes[i];
    if (notes.size() > 3) text += "; ...";
    return text;
}

ControllerFileTables FormatTables(const MasterData& master, std::uint16_t changeOverMinutes) {
    ControllerFileTables tables;
    tables.changeOverMinutes = changeOverMinutes;
    tables.halfHours = master.halfHours;
    for (std::size_t list = 0; list < 2; ++list)
        for (std::size_t i = 0; i < 24; ++i) {
            const ssProductMix& s = master.products[list][i];
            ControllerFileProduct& p = tables.products[list][i];
            p.name = s.productName;
            p.ratio = s.PattiesPerDollar();
            p.maxPerPan = s.MaxPerPan();
            p.minPerPan = s.MinPerPan();
            p.holdTime = s.HoldTime();
            p.cookTime = s.CookTime();
            p.crossOver = list == 1 && s.crossOver == "X";
        }
    return tables;
}

}  // namespace

void ParseForecastLine(std::string_view line, const MasterData& master, ForecastState& state) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return;
    const std::string_view first = line.substr(0, comma);
    if (StartsWith(first, "Report: ") || StartsWith(first, "Rest No: ") || StartsWith(first, "Day used ") ||
        StartsWith(first, "Date: "))
        return;
    if (first == "Product Mix") {
        state.productMixSeen = true;
        state.newProductInFile = false;
        return;
    }
    if (first == "Day Part 1" || first == "Day Part 2") {
        const int dayPart = first == "Day Part 1" ? 0 : 1;
        state.quantities[static_cast<std::size_t>(dayPart)].fill(0);
        (dayPart == 0 ? state.dayPart1Seen : state.dayPart2Seen) = true;
        state.currentDayPart = dayPart;
        return;
    }
    if (first == "Change Over time") {
        state.changeOverSeen = true;
        if (auto minutes = ParseChangeOverTime(Field(line, 1))) {
            state.changeOverMinutes = *minutes;
        } else {
            state.changeOverBad = true;
        }
        state.halfHourSlot = 10;
        return;
    }
    if (state.changeOverSeen) {
        if (auto value = IntegerField(Field(line, 1))) {
            state.halfHours[state.halfHourSlot % 48] = static_cast<int>(*value);
        } else {
            state.halfHourBad = true;
        }
        state.halfHourSlot = static_cast<std::uint16_t>((state.halfHourSlot + 1) % 48);
        return;
    }
    if (!state.productMixSeen || !(state.dayPart1Seen || state.dayPart2Seen)) return;
    const std::string_view posName = first;
    long quantity = ProductNumber(Field(line, 1));
    const std::string_view number = Field(line, 3);
    ProductNumber(number);
    const auto dayPart = static_cast<std::size_t>(state.currentDayPart);
    // As PC Pallix reads a forecast: a quantity outside what the day part
    // holds is the nearest limit.
    const long limit = dayPart == 0 ? kMaxTotalDayPart1 : kMaxTotalDayPart2;
    if (quantity < 0 || quantity > limit) {
        const long nearest = quantity < 0 ? 0 : limit;
        state.adjusted.push_back(std::string(posName) + " " + std::to_string(quantity) + " as " +
                                 std::to_string(nearest));
        quantity = nearest;
    }
    if (!number.empty()) {
        for (std::size_t k = 0; k < 24; ++k) {
            if (master.products[dayPart][k].posName == posName) {
                state.quantities[dayPart][k] = quantity;
                return;
            }
        }
    }
    for (const ssIgnoreMix& entry : master.ignore)
        if (entry.posName == posName && entry.dayPart == dayPart) return;
    state.newProductInFile = true;
}

void SumDayParts(ForecastState& state) {
    const std::size_t c = std::min<std::size_t>(state.changeOverMinutes / 30, 48);
    state.dp1Total = 0;
    state.dp2Total = 0;
    for (std::size_t s = 10; s < c; ++s) state.dp1Total += state.halfHours[s];
    for (std::size_t s = c; s < 48; ++s) state.dp2Total += state.halfHours[s];
    for (std::size_t s = 0; s < 10; ++s) state.dp2Total += state.halfHours[s];
}

std::string_view ProblemText(ForecastProblem problem) {
    switch (problem) {
    case ForecastProblem::None: return "";
    case ForecastProblem::NoDayPart1: return "no Day Part 1";
    case ForecastProblem::NoDayPart2: return "no Day Part 2";
    case ForecastProblem::NoChangeOver: return "no Change Over time";
    case ForecastProblem::BadChangeOver: return "change-over time is not a time";
    case ForecastProblem::BadHalfHour: return "half-hour value is not a number";
    case ForecastProblem::Unreadable: return "file cannot be read";
    case ForecastProblem::NotWritten: return "file cannot be written";
    }
    return "";
}

ForecastProblem ReadForecast(std::string_view bytes, const MasterData& master, ForecastState& state) {
    state = ForecastState{};
    std::string converted;
    if (HasUtf16LeBom(bytes)) {
        converted = FromWide(DecodeUtf16Le(bytes));
        bytes = converted;
    }
    std::string line;
    std::size_t pos = 0;
    while (pos <= bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        line.clear();
        for (std::size_t i = pos; i < end; ++i)
            if (bytes[i] != '\r') line.push_back(bytes[i]);
        ParseForecastLine(line, master, state);
        pos = end + 1;
    }
    if (!state.dayPart1Seen) return ForecastProblem::NoDayPart1;
    if (!state.dayPart2Seen) return ForecastProblem::NoDayPart2;
    if (!state.changeOverSeen) return ForecastProblem::NoChangeOver;
    if (state.changeOverBad) return ForecastProblem::BadChangeOver;
    if (state.halfHourBad) return ForecastProblem::BadHalfHour;
    SumDayParts(state);
    return ForecastProblem::None;
}

void RemoveLeftovers(const std::filesystem::path& posFolder) {
    StagedWrites::RemoveLeftovers(posFolder);
    for (const std::string& name : FindFiles(posFolder, "*", FindWhat::Folders)) {
        const std::filesystem::path folder = posFolder / name;
        StagedWrites::RemoveLeftovers(folder);
        StagedWrites::RemoveLeftovers(ResolveCase(folder / "convert"));
        StagedWrites::RemoveLeftovers(ResolveCase(folder / "PCP"));
        if (NamesEqual(name, kNewProductsFolder))
            for (const std::string& restaurant : FindFiles(folder, "*", FindWhat::Folders))
                StagedWrites::RemoveLeftovers(folder / restaurant);
    }
}

std::filesystem::path NewProductsCopy(const std::filesystem::path& posFolder, const std::string& restaurant,
                                      const std::string& file) {
    return ResolveCase(ResolveCase(posFolder / kNewProductsFolder) / restaurant) / file;
}

namespace {

// Puts the staged files in place; one that could not be is not built (its
// forecast stays in "convert").
void CommitWrites(BuildContext& context) {
    std::vector<std::filesystem::path> failed;
    if (context.writes->Commit(&failed)) return;
    const std::string stamp = DateTimeText();
    for (const std::filesystem::path& file : failed) {
        ++context.notBuilt;
        // <restaurant>/PCP/<file> or "New Products Found"/<restaurant>/<file>
        const std::string restaurant = file.parent_path().filename() == "PCP"
                                           ? file.parent_path().parent_path().filename().string()
                                           : file.parent_path().filename().string();
        context.sink->History(NotBuiltLine(stamp, file.filename().string(), restaurant, "file cannot be put in place"));
    }
}

}  // namespace

void AddConverted(BuildContext& context, std::vector<ConvertToPOS::Converted> converted) {
    for (ConvertToPOS::Converted& c : converted)
        context.converted[c.convertCopy.parent_path()].push_back(std::move(c));
}

bool StageConverted(StagedWrites& writes, const ConvertToPOS::Converted& converted) {
    return writes.StageCopies({converted.convertCopy, converted.forecast}, converted.text);
}

void BuildAllRestaurants(BuildContext& context) {
    RemoveLeftovers(context.posFolder);
    for (const std::string& name : FindFiles(context.posFolder, "*", FindWhat::Folders)) {
        if (NamesEqual(name, kNewProductsFolder)) continue;
        BuildRestaurant(context, context.posFolder / name, name);
        // A restaurant's files go in place together with its KPFormat.PCP:
        // a forecast that leaves "convert" has its format file on disk.
        if (context.writes->Pending() >= context.batchSize) CommitWrites(context);
    }
    // Conversions no restaurant folder took (the folders moved meanwhile)
    // wait in "convert" as the conversion leaves them.
    for (auto& [folder, converted] : context.converted)
        for (const ConvertToPOS::Converted& c : converted)
            if (!StageConverted(*context.writes, c)) {
                ++context.notBuilt;
                context.sink->History(NotBuiltLine(DateTimeText(), c.forecast.filename().string(),
                                                   c.forecast.parent_path().filename().string(),
                                                   ProblemText(ForecastProblem::NotWritten)));
            }
    context.converted.clear();
    CommitWrites(context);
}

void BuildRestaurant(BuildContext& context, const std::filesystem::path& folder, const std::string& name) {
    const MasterData& master = *context.master;
    BatchSink& sink = *context.sink;
    StagedWrites& writes = *context.writes;
    const std::filesystem::path convert = ResolveCase(folder / "convert");
    std::vector<std::string> files = FindFiles(convert, "KitchenPallix*.CSV");
    // This run's conversions, among the forecasts an earlier run left.
    std::vector<ConvertToPOS::Converted> fresh;
    if (const auto it = context.converted.find(convert); it != context.converted.end()) {
        fresh = std::move(it->second);
        context.converted.erase(it);
    }
    std::map<std::string, const ConvertToPOS::Converted*, NameOrder> freshByName;
    for (const ConvertToPOS::Converted& c : fresh) freshByName[c.convertCopy.filename().string()] = &c;
    std::set<std::string, NameOrder> listed;  // on disk
    if (!fresh.empty()) {
        listed.insert(files.begin(), files.end());
        for (const auto& [fileName, c] : freshByName)
            if (!listed.count(fileName)) files.push_back(fileName);
        SortAsListed(files);
    }
    if (files.empty()) return;
    const std::string stamp = DateTimeText();
    const std::string folderText = context.posFolderText + "\\" + name;
    const std::filesystem::path pcp = ResolveCase(folder / "PCP");
    const PcpForm form = context.kpVersion ? PcpForm::Current : PcpForm::Older;
    std::uint16_t changeOverInForce = master.changeOverMinutes;
    std::string bytes;
    ForecastState state;
    // The forecasts built, put in place together with the KPFormat.PCP
    // they go with (a day never stands in PCP without its format file).
    struct Built {
        std::string file;
        std::filesystem::path dayFile;
        std::string dayText;
        const ConvertToPOS::Converted* now;
        std::optional<std::filesystem::path> source;  // its "convert" copy on disk
        std::string adjusted;                         // its history line, if any
    };
    std::vector<Built> built;

    CreateFolder(pcp);
    for (const std::string& file : files) {
        const std::filesystem::path source = convert / file;
        const ConvertToPOS::Converted* now = nullptr;
        bool sourceOnDisk = true;
        if (!fresh.empty()) {
            // A forecast of this run, with or without an earlier copy of its name.
            if (const auto it = freshByName.find(file); it != freshByName.end()) now = it->second;
            sourceOnDisk = listed.count(file) != 0;
        }
        ForecastProblem problem = ForecastProblem::Unreadable;
        std::string_view text;  // the forecast as converted
        if (now || ReadFileBytes(source, bytes)) {
            text = now ? std::string_view(now->text) : std::string_view(bytes);
            problem = ReadForecast(text, master, state);
        }
        if (problem == ForecastProblem::None && state.newProductInFile) {
            const std::filesystem::path copy = NewProductsCopy(context.posFolder, name, file);
            // This run's forecast waits in "convert" as well, as a
            // forecast of an earlier run does.
            if (CreateFolders(copy.parent_path()) &&
                (now ? writes.StageAll({{now->convertCopy, text}, {copy, text}}) : writes.Stage(copy, text))) {
                const std::filesystem::path restaurantCopy = folder / file;
                writes.AfterPlaced([restaurantCopy] { DeleteFile(restaurantCopy); });
                const std::string line = stamp + " New products " + file + " for Rest. No. " + name;
                sink.ClearStatus();
                sink.Status(line);
                sink.NewProductsFound();
                sink.Progress();
                sink.History(line);
                context.newProducts = true;
            } else {
                problem = ForecastProblem::NotWritten;
            }
        } else if (problem == ForecastProblem::None) {
            ControllerFileTables tables;
            tables.weekday = ForecastWeekday(file);
            tables.changeOverMinutes = state.changeOverMinutes;
            tables.halfHours = state.halfHours;
            const std::filesystem::path dayFile = pcp / (file.substr(0, file.size() - 3) + "PCP");
            tables.recalledPath = dayFile;
            const auto values = BatchProductValues(state.quantities, state.dp1Total, state.dp2Total);
            sink.Status(ForRestaurant("Building", file, folderText));
            sink.Progress();
            FieldFits fits;
            Built day{file, dayFile, DayPcpText(tables, dayFile, values, form, &fits), now, std::nullopt, {}};
            if (sourceOnDisk) day.source = source;
            if (!state.adjusted.empty() || !fits.empty())
                day.adjusted = stamp + " Adjusted       " + file + " for Rest. No. " + name + ": " +
                               FitsText(state.adjusted, fits);
            changeOverInForce = state.changeOverMinutes;
            built.push_back(std::move(day));
        }
        if (problem != ForecastProblem::None) {
            // Stays in "convert" for the next run (this run's forecast as
            // the conversion writes it; when even that cannot be written,
            // its exports are converted again).
            if (now) StageConverted(writes, *now);
            ++context.notBuilt;
            sink.Status(ForRestaurant("Could Not Build", file, folderText));
            sink.History(NotBuiltLine(stamp, file, name, ProblemText(problem)));
            sink.Progress();
        }
    }
    if (built.empty()) return;
    FieldFits fits;
    const std::string formatText = FormatPcpText(FormatTables(master, changeOverInForce), form, &fits);
    // The days first, then KPFormat.PCP once they are all in place, then
    // this run's forecasts (which mark their pairs as converted) once it is.
    std::vector<StagedWrites::File> placed;
    for (const Built& day : built) placed.push_back({day.dayFile, day.dayText});
    placed.push_back({pcp / "KPFormat.PCP", formatText, true});
    for (const Built& day : built)
        if (day.now) placed.push_back({day.now->forecast, day.now->text, true});
    if (writes.StageAll(placed)) {
        std::vector<std::filesystem::path> sources;
        for (const Built& day : built) {
            if (day.source) sources.push_back(*day.source);
            if (!day.adjusted.empty()) sink.History(day.adjusted);
        }
        if (!sources.empty())
            writes.AfterPlaced([sources] {
                for (const std::filesystem::path& source : sources) DeleteFile(source);
            });
        if (!fits.empty())
            sink.History(stamp + " Adjusted       KPFormat.PCP for Rest. No. " + name + ": " + FitsText({}, fits));
        return;
    }
    // Not written (a full disk): the restaurant's forecasts wait in
    // "convert" for the next run, which builds its files again.
    const std::string_view why = ProblemText(ForecastProblem::NotWritten);
    ++context.notBuilt;
    sink.Status(ForRestaurant("Could Not Build", "KPFormat.PCP", folderText));
    sink.History(NotBuiltLine(stamp, "KPFormat.PCP", name, why));
    for (const Built& day : built) {
        if (day.now) StageConverted(writes, *day.now);
        ++context.notBuilt;
        sink.Status(ForRestaurant("Could Not Build", day.file, folderText));
        sink.History(NotBuiltLine(stamp, day.file, name, why));
    }
}

}  // namespace pallix::batch
