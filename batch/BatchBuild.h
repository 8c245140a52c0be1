#pragma once
// Step 3 of the batch run: every restaurant folder under the POS folder,
// every new forecast of its "convert" subfolder read against the master
// files, and either the restaurant's per-day controller file built from it
// or, when it names a product neither master file knows, the forecast
// handed to PC Pallix through "New Products Found". A folder in which a
// forecast was built gets its KPFormat.PCP too.
//
// Every file is written through StagedWrites: many files share one sync,
// and a "convert" copy or a restaurant copy goes only once the file that
// replaces it is safely in place. A restaurant's files go in place all
// together or not at all: when one of them cannot be, or the disk does not
// confirm their renames, those placed are taken back, so that the upload
// never sends a day without its KPFormat.PCP, and its forecasts wait for
// the next run (each file told in the history, with why).
// A "convert" copy built that cannot be deleted afterwards is told and
// noted (BuiltNotePath): no later run builds its day again, and one that
// can deletes it.
//
// The forecasts converted in the same run come from memory: each is
// written with the controller file built from it (that file put in place
// first, so that a crash in between leaves the pair to be converted again),
// and only one that is not built gets its "convert" copy. A forecast that
// would be deleted a moment after it was written never reaches the disk.

#include "batch/BatchMasters.h"
#include "batch/BatchSettings.h"
#include "batch/BatchWork.h"
#include "forecast/ConvertToPOS.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {
class StagedWrites;
}

namespace pallix::batch {

inline constexpr std::string_view kNewProductsFolder = "New Products Found";

// The state of the forecast line parser, reset for every file.
struct ForecastState {
    bool productMixSeen = false;
    bool dayPart1Seen = false;
    bool dayPart2Seen = false;
    bool changeOverSeen = false;
    bool newProductInFile = false;
    bool changeOverBad = false;   // the change-over text is no time
    bool halfHourBad = false;     // a half-hour value is no number
    int currentDayPart = 0;
    std::uint16_t halfHourSlot = 0;
    std::uint16_t changeOverMinutes = 0;
    std::array<std::array<long, 24>, 2> quantities{};
    std::array<int, 48> halfHours{};  // slot s = s x 30 minutes after midnight
    long dp1Total = 0;
    long dp2Total = 0;
    // Quantities outside what their day part holds, read as the nearest
    // limit (as PC Pallix reads them): "Burger -5 as 0".
    std::vector<std::string> adjusted;
    // Product-line values that are no number (read as 0), for the caller
    // to show: the parser may run on any thread.
    std::vector<std::u16string> notNumbers;
};

// Feeds one forecast line (line end removed, as text) to the parser. Its
// product name matches a master file's name letter for letter.
void ParseForecastLine(std::u16string_view line, const MasterData& master, ForecastState& state);
// The day-part sales totals from the half hours and the change-over time.
void SumDayParts(ForecastState& state);

enum class ForecastProblem {
    None,
    NoDayPart1,
    NoDayPart2,
    NoChangeOver,
    BadChangeOver,  // the change-over text holds no ':'
    BadHalfHour,    // a half-hour value is no number
    Unreadable,     // the file cannot be read
    NotWritten,     // its controller file or copy cannot be written
};
std::string_view ProblemText(ForecastProblem problem);

// Reads a whole forecast (8-bit text in the ANSI code page, or UTF-16 with
// a byte-order mark, whose names keep every letter) into a fresh state,
// with the totals. Its lines are read whole, whatever their length; every
// number within +-kNumberBound, a quantity within what its day part holds.
ForecastProblem ReadForecast(std::string_view bytes, const MasterData& master, ForecastState& state);

struct BuildContext {
    std::filesystem::path posFolder;  // on disk
    std::string posFolderText;        // as the settings hold it (status lines)
    bool kpVersion = true;
    const MasterData* master = nullptr;
    BatchSink* sink = nullptr;
    StagedWrites* writes = nullptr;
    bool newProducts = false;  // a forecast of this run named a new product
    int notBuilt = 0;          // forecasts left in "convert" for the next run
    int notDeleted = 0;        // "convert" copies built that could not be deleted
    int built = 0;             // per-day files of this run staged for "PCP"
    // Files staged (whole restaurants) before the writes are put in place
    // together.
    std::size_t batchSize = 4096;
    // Where a restaurant whose files a commit left partly in place is noted
    // as held back from the upload (empty: nowhere), and the restaurants
    // held back by this run (their notes written or not).
    std::filesystem::path workFolder;
    std::set<std::string> held;
    // The restaurants whose built files are staged since the last commit.
    std::set<std::string> staged;
    // "convert" copies built (by this run or an earlier one) that could not
    // be deleted since the last commit, told after it; and the restaurants
    // whose notes of such copies (BuiltNotePath) the commit writes anew.
    struct Undeleted {
        std::string restaurant;
        SentFile copy;  // its name (local) and the digest of its contents
        std::string why;
    };
    std::vector<Undeleted> undeleted;
    std::set<std::string> builtNoted;
    // The forecasts converted in this run and not yet written, by their
    // "convert" folder; each folder's are taken by its build.
    std::map<std::filesystem::path, std::vector<ConvertToPOS::Converted>> converted;
};

// The forecasts of one run kept in memory for its build; beyond that they
// are written as they are converted.
inline constexpr std::size_t kConvertedInMemory = std::size_t{64} << 20;

// Hands this run's conversions to the build, by their "convert" folder.
void AddConverted(BuildContext& context, std::vector<ConvertToPOS::Converted> converted);
// Stages a converted forecast as the conversion writes it: its "convert"
// copy, then the forecast.
bool StageConverted(StagedWrites& writes, const ConvertToPOS::Converted& converted);

// Every restaurant folder, in the order listed. The folders are read and
// their files built and written (as temporaries) on worker threads a little
// ahead of their turn; what the build tells and stages is told and staged
// in turn, on the calling thread, as one folder after another would.
void BuildAllRestaurants(BuildContext& context);
// Where a forecast naming a new product waits for PC Pallix: one folder per
// restaurant in "New Products Found", so that restaurants with forecasts of
// the same day keep one each.
std::filesystem::path NewProductsCopy(const std::filesystem::path& posFolder, const std::string& restaurant,
                                      const std::string& file);

}  // namespace pallix::batch
