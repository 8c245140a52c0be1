#include "batch/BatchBuild.h"

#include "batch/BatchWork.h"
#include "controller/ControllerFiles.h"
#include "forecast/ForecastFile.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/SideBySide.h"
#include "platform/StagedWrites.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>


namespace pallix::batch {

namespace {

// Field `index` (0-based) of a comma-separated line; empty when missing.
std::u16string_view Field(std::u16string_view line, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t comma = line.find(u',', start);
        if (comma == std::u16string_view::npos) return {};
        start = comma + 1;
    }
    const std::size_t end = line.find(u',', start);
    return line.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}

// An integer field: empty = 0; nothing when it is no number.
std::optional<long> IntegerField(std::u16string_view text) {
    if (text.empty()) return 0L;
    return ReadWhole(text);
}

// A product-line number: one that is no number counts as 0 and is noted
// for the build to show.
long ProductNumber(std::u16string_view text, ForecastState& state) {
    if (auto v = IntegerField(text)) return *v;
    state.notNumbers.emplace_back(text);
    return 0;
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
            p.name = FromWide(s.productName);
            p.ratio = s.PattiesPerDollar();
            p.maxPerPan = s.MaxPerPan();
            p.minPerPan = s.MinPerPan();
            p.holdTime = s.HoldTime();
            p.cookTime = s.CookTime();
            p.crossOver = list == 1 && s.crossOver == u"X";
        }
    return tables;
}

}  // namespace

void ParseForecastLine(std::u16string_view line, const MasterData& master, ForecastState& state) {
    // Marker or product as every reader of a forecast tells them: inside a
    // product section a line shaped like a product is one, whatever its
    // name; a marker needs no comma.
    const bool inProducts = (state.dayPart1Seen || state.dayPart2Seen) && !state.changeOverSeen;
    const bool product = inProducts && IsProductShaped(line);
    const ForecastMarker marker = MarkerLine(line, inProducts);
    const std::u16string_view first = FirstField(line);
    if (marker == ForecastMarker::None && first.size() == line.size()) return;
    if (!product && (first.starts_with(u"Report: ") || first.starts_with(u"Rest No: ") ||
                     first.starts_with(u"Day used ") || first.starts_with(u"Date: ")))
        return;
    if (!product && first == u"Product Mix") {
        state.productMixSeen = true;
        state.newProductInFile = false;
        return;
    }
    if (marker == ForecastMarker::DayPart1 || marker == ForecastMarker::DayPart2) {
        const int dayPart = marker == ForecastMarker::DayPart1 ? 0 : 1;
        state.quantities[static_cast<std::size_t>(dayPart)].fill(0);
        (dayPart == 0 ? state.dayPart1Seen : state.dayPart2Seen) = true;
        state.currentDayPart = dayPart;
        return;
    }
    if (marker == ForecastMarker::ChangeOver) {
        state.changeOverSeen = true;
        if (auto minutes = ParseChangeOverTime(FromWide(Field(line, 1)))) {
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
    const std::u16string_view posName = first;
    long quantity = ProductNumber(Field(line, 1), state);
    const std::u16string_view number = Field(line, 3);
    ProductNumber(number, state);
    const auto dayPart = static_cast<std::size_t>(state.currentDayPart);
    // As PC Pallix reads a forecast: a quantity outside what the day part
    // holds is the nearest limit.
    if (const long nearest = NearestQuantity(state.currentDayPart, quantity); nearest != quantity) {
        state.adjusted.push_back(FromWide(posName) + " " + std::to_string(quantity) + " as " +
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
    // As text: a UTF-16 forecast's names keep every letter, and match the
    // master files' names letter for letter.
    for (const std::u16string& line : ForecastWideLines(bytes)) ParseForecastLine(line, master, state);
    if (!state.dayPart1Seen) return ForecastProblem::NoDayPart1;
    if (!state.dayPart2Seen) return ForecastProblem::NoDayPart2;
    if (!state.changeOverSeen) return ForecastProblem::NoChangeOver;
    if (state.changeOverBad) return ForecastProblem::BadChangeOver;
    if (state.halfHourBad) return ForecastProblem::BadHalfHour;
    SumDayParts(state);
    return ForecastProblem::None;
}

namespace {

// The temporaries a crashed run left in one restaurant's folders.
void RemoveRestaurantLeftovers(const std::filesystem::path& folder) {
    StagedWrites::RemoveLeftovers(folder);
    StagedWrites::RemoveLeftovers(ResolveCase(folder / "convert"));
    StagedWrites::RemoveLeftovers(ResolveCase(folder / "PCP"));
}

}  // namespace

std::filesystem::path NewProductsCopy(const std::filesystem::path& posFolder, const std::string& restaurant,
                                      const std::string& file) {
    return ResolveCase(ResolveCase(posFolder / kNewProductsFolder) / restaurant) / file;
}

namespace {

// The restaurant folder a staged file belongs to: <restaurant>/<file>,
// <restaurant>/PCP/<file>, <restaurant>/convert/<file> or "New Products
// Found"/<restaurant>/<file>.
std::string RestaurantOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    const std::string name = folder.filename().string();
    return NamesEqual(name, "PCP") || NamesEqual(name, "convert") ? folder.parent_path().filename().string() : name;
}

// The history's words on a file that a commit did not put in place for sure.
std::string NotPlacedText(const StagedWrites::Failed& failed) {
    const std::string error = std::strerror(failed.error);
    switch (failed.why) {
    case StagedWrites::Failure::NotSynced:
        return "file cannot be put in place: the disk did not confirm its contents (" + error + ")";
    case StagedWrites::Failure::NotRenamed: return "file cannot be put in place: " + error;
    case StagedWrites::Failure::WithGroup:
        return (failed.inPlace ? "put in place without " : "not put in place without ") +
               failed.cause.filename().string() + (failed.inPlace ? ", and it cannot be taken back" : "");
    case StagedWrites::Failure::NotSafe:
        return failed.inPlace ? "put in place, but the disk did not confirm it (" + error +
                                    "), and it cannot be taken back"
                              : "taken back: the disk did not confirm it was put in place (" + error + ")";
    }
    return {};
}

// Puts the staged files in place: a restaurant's files go all together or
// not at all. One that could not be is not built (its forecast stays in
// "convert", or its exports are converted again): one line for each, with
// why (a forecast and its "convert" copy share a line).
//
// A controller file that went in place and could not be taken back may
// stand in PCP without the rest of its restaurant's files: the restaurant
// is held back from the upload (noted in the working folder with the PCP
// files of the commit, so that later runs hold it too) until a build puts
// its files in place all together, or they are found standing together.
//
// A "convert" copy built that cannot be deleted is told, and noted so that
// no later run builds (and sends) its day again.
void CommitWrites(BuildContext& context) {
    std::vector<StagedWrites::Failed> failed;
    std::set<std::string> staged;
    staged.swap(context.staged);
    context.writes->Commit(&failed);
    const std::string stamp = DateTimeText();
    std::set<std::pair<std::string, std::string>> told;
    std::set<std::string> notWhole;  // restaurants whose PCP files did not all go in place
    std::set<std::string> stuck;     // ... and of which some stay in place
    std::map<std::string, std::vector<HeldFile>> pcpFiles;  // their PCP files, as they stand
    for (const StagedWrites::Failed& f : failed) {
        const std::string restaurant = RestaurantOf(f.target);
        if (NamesEqual(f.target.parent_path().filename().string(), "PCP")) {
            notWhole.insert(restaurant);
            std::string bytes;
            std::optional<std::string> digest;
            if (f.inPlace) {
                stuck.insert(restaurant);
                if (ReadFileBytes(f.target, bytes)) digest = ContentDigest(bytes);
            }
            pcpFiles[restaurant].push_back({f.target, std::move(digest)});
        }
        const std::string file = f.target.filename().string();
        if (!told.emplace(restaurant, file).second) continue;
        ++context.notBuilt;
        context.sink->History(NotBuiltLine(stamp, file, restaurant, NotPlacedText(f)));
    }
    std::map<std::string, std::vector<SentFile>> undeleted;
    for (BuildContext::Undeleted& u : context.undeleted) {
        ++context.notDeleted;
        context.sink->Status(
            ForRestaurant("Could Not Delete", u.copy.local, context.posFolderText + "\\" + u.restaurant));
        context.sink->History(NotDeletedLine(stamp, u.copy.local, u.restaurant, u.why));
        context.builtNoted.insert(u.restaurant);
        undeleted[u.restaurant].push_back(std::move(u.copy));
    }
    context.undeleted.clear();
    std::set<std::string> noted;
    noted.swap(context.builtNoted);
    if (context.workFolder.empty()) return;
    for (const std::string& restaurant : noted) {
        const std::filesystem::path note = BuiltNotePath(context.workFolder, restaurant);
        const auto copies = undeleted.find(restaurant);
        if (copies == undeleted.end()) {
            DeleteFile(note);
            continue;
        }
        errno = 0;
        if (WriteSentNote(note, copies->second)) continue;
        // Without it the next run builds those days again.
        const int error = errno;
        const std::string placed = NotConfirmedText(note);
        context.sink->History(stamp + " Not written    " + note.filename().string() + ": " +
                              (!placed.empty() ? placed
                               : error != 0    ? std::string(std::strerror(error))
                                               : std::string("it cannot be written")));
    }
    for (const std::string& restaurant : staged)
        if (!notWhole.count(restaurant)) DeleteFile(HeldNotePath(context.workFolder, restaurant));
    for (const std::string& restaurant : stuck) {
        context.held.insert(restaurant);
        const std::string why = "held back since " + stamp + ": its files built together are not all in place";
        if (WriteHeldNote(context.workFolder, restaurant, why, pcpFiles[restaurant])) continue;
        // A note in place that the disk did not confirm holds the restaurant
        // back as long as it stands.
        const std::string placed = NotConfirmedText(HeldNotePath(context.workFolder, restaurant));
        context.sink->History(stamp + " Not written    " + restaurant + ".held: " +
                              (placed.empty() ? "Rest. No. " + restaurant + " is held back from this run's upload only"
                                              : placed));
    }
}

}  // namespace

void AddConverted(BuildContext& context, std::vector<ConvertToPOS::Converted> converted) {
    // They come restaurant by restaurant: each folder is looked up once.
    std::vector<ConvertToPOS::Converted>* same = nullptr;
    std::string sameFolder;
    for (ConvertToPOS::Converted& c : converted) {
        const std::string& text = c.convertCopy.native();
        const std::string_view folder = std::string_view(text).substr(0, text.rfind('/'));
        if (!same || folder != sameFolder) {
            same = &context.converted[c.convertCopy.parent_path()];
            sameFolder = folder;
        }
        same->push_back(std::move(c));
    }
}

bool StageConverted(StagedWrites& writes, const ConvertToPOS::Converted& converted) {
    return writes.StageCopies({converted.convertCopy, converted.forecast}, converted.text);
}

namespace {

// One forecast of a restaurant, read and built ahead of its turn.
struct ForecastPlan {
    std::string file;
    const ConvertToPOS::Converted* now = nullptr;  // this run's, in memory
    bool sourceOnDisk = true;                      // its "convert" copy is on disk
    ForecastProblem problem = ForecastProblem::Unreadable;
    int readError = 0;  // why it cannot be read (errno), when that is the problem
    bool newProduct = false;
    // Built by an earlier run, which could not delete its "convert" copy:
    // not built again.
    bool spent = false;
    std::string digest;                   // of the "convert" copy on disk
    std::string bytes;                    // read from disk, kept for a new-product copy
    std::vector<std::u16string> notNumbers;  // product-line values that are no number
    // Built:
    std::filesystem::path dayFile;
    std::string dayText;
    std::string adjusted;  // the history's words on values taken as the nearest
};

// What one restaurant folder holds and what the build makes of it: worked
// out, and the temporaries of its built files written, on a worker thread;
// then told and staged in turn (ApplyPlan) on the build's own thread.
struct RestaurantPlan {
    std::filesystem::path folder;
    std::string name;
    std::filesystem::path convert;  // as on disk
    bool builtNote = false;         // its note of copies built and not deleted stands
    const std::vector<ConvertToPOS::Converted>* fresh = nullptr;  // this run's conversions
    std::vector<ForecastPlan> forecasts;
    std::string formatText;      // KPFormat.PCP, when a forecast was built
    std::string formatAdjusted;  // the history's words on its values, if any
    // The days built, then KPFormat.PCP once they are all in place, then
    // this run's forecasts (which mark their pairs as converted) once it is.
    std::vector<StagedWrites::File> placed;
    // Their temporaries, written and not yet staged; nothing when they
    // could not be written.
    std::optional<std::vector<std::string>> written;
};

// Reads one restaurant folder and builds its files; touches nothing the
// build's own thread uses but the (unchanging) context.
void PlanRestaurant(const BuildContext& context, RestaurantPlan& plan) {
    const MasterData& master = *context.master;
    RemoveRestaurantLeftovers(plan.folder);
    plan.convert = ResolveCase(plan.folder / "convert");
    std::vector<std::string> files = FindFiles(plan.convert, "KitchenPallix*.CSV");
    // Copies an earlier run built and could not delete.
    std::optional<std::vector<SentFile>> built;
    if (!context.workFolder.empty()) built = ReadSentNote(BuiltNotePath(context.workFolder, plan.name));
    plan.builtNote = built.has_value();
    // This run's conversions, among the forecasts an earlier run left.
    if (const auto it = context.converted.find(plan.convert); it != context.converted.end()) plan.fresh = &it->second;
    std::map<std::string, const ConvertToPOS::Converted*, NameOrder> freshByName;
    if (plan.fresh)
        for (const ConvertToPOS::Converted& c : *plan.fresh) freshByName[c.convertCopy.filename().string()] = &c;
    std::set<std::string, NameOrder> listed;  // on disk
    if (!freshByName.empty()) {
        listed.insert(files.begin(), files.end());
        for (const auto& [fileName, c] : freshByName)
            if (!listed.count(fileName)) files.push_back(fileName);
        SortAsListed(files);
    }
    if (files.empty()) return;
    const std::filesystem::path pcp = ResolveCase(plan.folder / "PCP");
    const PcpForm form = context.kpVersion ? PcpForm::Current : PcpForm::Older;
    std::uint16_t changeOverInForce = master.changeOverMinutes;
    std::string bytes;
    ForecastState state;
    bool anyBuilt = false;

    CreateFolder(pcp);
    for (const std::string& file : files) {
        ForecastPlan& f = plan.forecasts.emplace_back();
        f.file = file;
        if (!freshByName.empty()) {
            // A forecast of this run, with or without an earlier copy of its name.
            if (const auto it = freshByName.find(file); it != freshByName.end()) f.now = it->second;
            f.sourceOnDisk = listed.count(file) != 0;
        }
        if (!f.now && !ReadFileBytes(plan.convert / file, bytes, kMaxForecastBytes)) {
            f.readError = errno;
            continue;
        }
        if (!f.now) {
            f.digest = ContentDigest(bytes);
            if (built && std::any_of(built->begin(), built->end(), [&f](const SentFile& b) {
                    return NamesEqual(b.local, f.file) && b.digest == f.digest;
                })) {
                f.spent = true;
                f.problem = ForecastProblem::None;
                continue;
            }
        }
        f.problem = ReadForecast(f.now ? std::string_view(f.now->text) : std::string_view(bytes), master, state);
        f.notNumbers = std::move(state.notNumbers);
        if (f.problem != ForecastProblem::None) continue;
        if (state.newProductInFile) {
            f.newProduct = true;
            if (!f.now) f.bytes = bytes;
            continue;
        }
        ControllerFileTables tables;
        tables.weekday = ForecastWeekday(file);
        tables.changeOverMinutes = state.changeOverMinutes;
        tables.halfHours = state.halfHours;
        f.dayFile = pcp / (file.substr(0, file.size() - 3) + "PCP");
        tables.recalledPath = f.dayFile;
        const auto values = BatchProductValues(state.quantities, state.dp1Total, state.dp2Total);
        FieldFits fits;
        f.dayText = DayPcpText(tables, f.dayFile, values, form, &fits);
        if (!state.adjusted.empty() || !fits.empty()) f.adjusted = FitsText(state.adjusted, fits);
        changeOverInForce = state.changeOverMinutes;
        anyBuilt = true;
    }
    if (!anyBuilt) return;
    FieldFits fits;
    plan.formatText = FormatPcpText(FormatTables(master, changeOverInForce), form, &fits);
    if (!fits.empty()) plan.formatAdjusted = FitsText({}, fits);
    auto isBuilt = [](const ForecastPlan& f) {
        return f.problem == ForecastProblem::None && !f.newProduct && !f.spent;
    };
    for (const ForecastPlan& f : plan.forecasts)
        if (isBuilt(f)) plan.placed.push_back({f.dayFile, f.dayText});
    plan.placed.push_back({pcp / "KPFormat.PCP", plan.formatText, true});
    for (const ForecastPlan& f : plan.forecasts)
        if (isBuilt(f) && f.now) plan.placed.push_back({f.now->forecast, f.now->text, true});
    plan.written = StagedWrites::WriteTemporaries(plan.placed);
}

// Tells and stages one planned restaurant, as its turn comes: either its
// per-day controller files or, for a forecast that names a product neither
// master file knows, the forecast handed to PC Pallix through "New
// Products Found". The caller commits the writes.
void ApplyPlan(BuildContext& context, RestaurantPlan& plan) {
    // Its note of copies built and not deleted is written anew, or goes.
    if (plan.builtNote) context.builtNoted.insert(plan.name);
    if (plan.forecasts.empty()) return;
    BatchSink& sink = *context.sink;
    StagedWrites& writes = *context.writes;
    const std::string& name = plan.name;
    const std::string stamp = DateTimeText();
    const std::string folderText = context.posFolderText + "\\" + name;
    std::vector<const ForecastPlan*> built;
    for (const ForecastPlan& f : plan.forecasts) {
        for (const std::u16string& text : f.notNumbers) ShowNotAnInteger(text);
        ForecastProblem problem = f.problem;
        if (f.spent) {
            // Its day is built already: the copy goes, as it would have then.
            if (auto why = DeleteOrWhyNot(plan.convert / f.file))
                context.undeleted.push_back({name, {f.file, {}, f.digest, {}, 0}, std::move(*why)});
            continue;
        }
        if (problem == ForecastProblem::None && f.newProduct) {
            const std::string_view text = f.now ? std::string_view(f.now->text) : std::string_view(f.bytes);
            const std::filesystem::path copy = NewProductsCopy(context.posFolder, name, f.file);
            // This run's forecast waits in "convert" as well, as a
            // forecast of an earlier run does.
            if (CreateFolders(copy.parent_path()) &&
                (f.now ? writes.StageAll({{f.now->convertCopy, text}, {copy, text}}) : writes.Stage(copy, text))) {
                const std::filesystem::path restaurantCopy = plan.folder / f.file;
                writes.AfterPlaced([restaurantCopy] { DeleteFile(restaurantCopy); });
                const std::string line = stamp + " New products " + f.file + " for Rest. No. " + name;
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
            sink.Status(ForRestaurant("Building", f.file, folderText));
            sink.Progress();
            built.push_back(&f);
        }
        if (problem != ForecastProblem::None) {
            // Stays in "convert" for the next run (this run's forecast as
            // the conversion writes it; when even that cannot be written,
            // its exports are converted again).
            if (f.now) StageConverted(writes, *f.now);
            ++context.notBuilt;
            std::string why(ProblemText(problem));
            if (problem == ForecastProblem::Unreadable && f.readError != 0)
                why += ": " + std::string(std::strerror(f.readError));
            sink.Status(ForRestaurant("Could Not Build", f.file, folderText));
            sink.History(NotBuiltLine(stamp, f.file, name, why));
            sink.Progress();
        }
    }
    if (built.empty()) return;
    // A day never stands in PCP without its format file.
    if (plan.written) {
        writes.TakeWritten(plan.placed, std::move(*plan.written));
        plan.written.reset();
        context.staged.insert(name);
        context.built += static_cast<int>(built.size());
        std::vector<SentFile> sources;  // the "convert" copies on disk, and their digests
        for (const ForecastPlan* f : built) {
            if (f->sourceOnDisk) sources.push_back({f->file, {}, f->digest, {}, 0});
            if (!f->adjusted.empty())
                sink.History(stamp + " Adjusted       " + f->file + " for Rest. No. " + name + ": " + f->adjusted);
        }
        // A copy that cannot be deleted is told after the commit, and noted
        // so that its day is not built again.
        if (!sources.empty())
            writes.AfterPlaced([sources, convert = plan.convert, name, &context] {
                for (const SentFile& source : sources)
                    if (auto why = DeleteOrWhyNot(convert / source.local))
                        context.undeleted.push_back({name, source, std::move(*why)});
            });
        if (!plan.formatAdjusted.empty())
            sink.History(stamp + " Adjusted       KPFormat.PCP for Rest. No. " + name + ": " + plan.formatAdjusted);
        return;
    }
    // Not written (a full disk): the restaurant's forecasts wait in
    // "convert" for the next run, which builds its files again.
    const std::string_view why = ProblemText(ForecastProblem::NotWritten);
    ++context.notBuilt;
    sink.Status(ForRestaurant("Could Not Build", "KPFormat.PCP", folderText));
    sink.History(NotBuiltLine(stamp, "KPFormat.PCP", name, why));
    for (const ForecastPlan* f : built) {
        if (f->now) StageConverted(writes, *f->now);
        ++context.notBuilt;
        sink.Status(ForRestaurant("Could Not Build", f->file, folderText));
        sink.History(NotBuiltLine(stamp, f->file, name, why));
    }
}

// Restaurants worked out ahead of their turn, never more than this many.
constexpr std::size_t kPlansAhead = 64;

// Removes the temporaries of the plans never applied (a build that throws)
// once the workers have ended.
struct UnappliedPlans {
    std::vector<RestaurantPlan>& plans;
    std::size_t applied = 0;
    ~UnappliedPlans() {
        for (std::size_t i = applied; i < plans.size(); ++i)
            if (plans[i].written) StagedWrites::RemoveTemporaries(*plans[i].written);
    }
};

}  // namespace

void BuildAllRestaurants(BuildContext& context) {
    // What a crashed run left: here in the POS folder and "New Products
    // Found", in each restaurant's folders as its turn nears.
    StagedWrites::RemoveLeftovers(context.posFolder);
    std::vector<RestaurantPlan> plans;
    for (const std::string& name : FindFiles(context.posFolder, "*", FindWhat::Folders)) {
        if (NamesEqual(name, kNewProductsFolder)) {
            const std::filesystem::path folder = context.posFolder / name;
            StagedWrites::RemoveLeftovers(folder);
            for (const std::string& restaurant : FindFiles(folder, "*", FindWhat::Folders))
                StagedWrites::RemoveLeftovers(folder / restaurant);
            continue;
        }
        RestaurantPlan& plan = plans.emplace_back();
        plan.folder = context.posFolder / name;
        plan.name = name;
    }
    std::set<std::filesystem::path> taken;  // the conversions of folders built
    {
        // The restaurants' plans are worked out by worker threads in the
        // order listed; a plan no worker has taken when its turn comes is
        // worked out here.
        UnappliedPlans unapplied{plans};
        WorkAhead planned(plans.size(), std::min(plans.size(), WorkerThreads()), kPlansAhead,
                          [&context, &plans](std::size_t i) { PlanRestaurant(context, plans[i]); });
        for (std::size_t i = 0; i < plans.size(); ++i) {
            RestaurantPlan& plan = plans[planned.Take()];
            if (plan.fresh) taken.insert(plan.convert);
            ApplyPlan(context, plan);
            // Its memory is freed by a worker.
            planned.Done(std::make_shared<RestaurantPlan>(std::exchange(plan, {})));
            unapplied.applied = i + 1;
            // A restaurant's files go in place together with its KPFormat.PCP:
            // a forecast that leaves "convert" has its format file on disk.
            if (context.writes->Pending() >= context.batchSize) CommitWrites(context);
        }
    }
    for (const std::filesystem::path& convert : taken) context.converted.erase(convert);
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

}  // namespace pallix::batch
