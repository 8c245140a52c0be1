#pragma once
// Matching the products of a recalled forecast to the two product lists,
// and what the manager does with a product neither list nor the ignore list
// knows: ignore it, add it, let it replace a slot. Also the emptying of
// slots (CLEAR), the tidying of the ignore list, the moving of ignored names
// back into a list, and the checks of typed Pallix names and totals. No
// windows here: the "Names and Mix" page shows what these operations leave
// in the model and in the resolver's state.
//
// Day parts are numbered 0 (Day Part 1), 1 (Day Part 2) and 2 (Day Part 3);
// Day Parts 2 and 3 share the second product list.

#include "forecast/ForecastFile.h"
#include "forecast/ForecastModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

// The caption of a day part (messages 0, 1, 2 of the current catalogue) and
// back (-1 for a text that is none of the three).
std::u16string DayPartCaption(int dayPart);
int DayPartOfCaption(std::u16string_view caption);

// A forecast field as a whole number; nothing when it is not one.
std::optional<long> FieldNumber(std::u16string_view field);
// The field's integer value, 0 when it is not an integer.
long FieldValue(std::u16string_view field);
// A field the forecast line did not give (the reader's "-1").
inline bool FieldAbsent(std::u16string_view field) { return field == u"-1"; }

// A total as the page shows it: the 16-bit value, unsigned, in decimal.
std::u16string TotalText(std::int16_t total);

class ProductResolver {
public:
    explicit ProductResolver(ForecastModel& model) : model_(model) {}

    // What a walk or an action left behind.
    enum class Outcome {
        Presented,  // a product waits for the manager
        Ended,      // the resolution has ended
        Refused,    // the action could not be done; the product still waits
        Nothing,    // nothing happened
    };

    // The day part the resolution works on (the page's Day Part button).
    int DayPart() const { return dayPart_; }
    void SetDayPart(int dayPart) { dayPart_ = (dayPart >= 0 && dayPart <= 2) ? dayPart : 0; }

    // A product is presented and waits.
    bool Waiting() const { return waiting_; }
    const std::u16string& PresentedPosName() const { return presentedPosName_; }
    const std::u16string& PresentedPallixName() const { return presentedPallixName_; }
    const std::u16string& PresentedCrossOver() const { return presentedCrossOver_; }
    bool PresentedIsCrossOver() const { return presentedCrossOver_ == u"1" || presentedCrossOver_ == u"X"; }

    // Starts the resolution of a freshly read forecast: Day Part 1, first
    // line, then the walk.
    Outcome Begin();
    // Walks the lines from the current one until a product is presented or
    // the resolution ends. Lines with an empty name are passed over. On Day
    // Part 3 it does nothing.
    Outcome Walk();

    // IGNORE: the presented product goes into the ignore list of this day
    // part (Refused when the list is full).
    Outcome Ignore();
    // ADD: the presented product takes the first free slot (Refused when
    // there is none).
    Outcome Add();
    // The items of the index list of a replace: "1" to "24", or "-" where a
    // cross-over product cannot go on Day Part 2.
    std::vector<std::u16string> ReplaceItems() const;
    // The presented product takes over slot `item` - 1 (item 1..24).
    Outcome Replace(int item);

    // ADD and REPLACE may be offered for the presented product.
    bool AddAllowed() const { return FreeSlot() >= 0; }
    bool ReplaceAllowed() const;
    // The first slot ADD would fill, -1 for none.
    int FreeSlot() const;

    // Emergency stop of a waiting product, as the end of the resolution.
    void EndResolution();

private:
    const PosLine& CurrentLine() const;
    void Present(const PosLine& line);
    bool MatchDayPart1(const PosLine& line);
    bool MatchDayPart2(const PosLine& line);
    bool IsIgnored(const std::u16string& name, int dayPart) const;
    // Moves past the presented line and resumes; ends the resolution past
    // the last day-part-2 line (with the tidying of the ignore list).
    Outcome Advance(bool finishPastEnd);
    void SwitchToDayPart2();

    ForecastModel& model_;
    int dayPart_ = 0;
    bool waiting_ = false;
    std::u16string presentedPosName_;
    std::u16string presentedPallixName_;
    std::u16string presentedCrossOver_;
};

// Keeps only the ignore entries met or added during this resolution, clears
// their in-use marks, compacts the list and ends the resolving state.
void FinishPosResolution(ForecastModel& model);
// Moves the entries with a POS name to the front, in their order; the count
// becomes their number.
void CompactIgnoreList(ForecastModel& model);

// Empties one slot of a list, the PHU positions that held it, and the other
// half of a cross-over product (see the page's CLEAR).
void ClearProductDayPart1(ForecastModel& model, int index);
void ClearProductDayPart2(ForecastModel& model, int index);
// Clears slots (0..23, any order) of the list of `dayPart`, highest first.
void ClearProducts(ForecastModel& model, int dayPart, std::vector<int> indexes);
// The question asked before a clear; `indexes` are 1-based, ascending.
std::u16string ClearQuestion(const std::vector<int>& indexes);

// The POS names the ignore list holds for the list of `dayPart`, sorted.
std::vector<std::u16string> IgnoredNames(const ForecastModel& model, int dayPart);
// Moves the ignore entries named (in this order) into free slots of the
// list of `dayPart`. A name that finds no free slot stays in the ignore
// list. Returns the number of names that found no slot.
int MoveIgnoredToList(ForecastModel& model, int dayPart, const std::vector<std::u16string>& names);

// --- typed values on the page ---------------------------------------------

// What a check of a typed cell decided.
struct CellCheck {
    std::u16string cellText;  // what the cell shows afterwards
    int message = -1;         // message to show (title message 27), -1 none
    bool stored = false;      // a value went into the model
    bool recalculate = false; // the day-part totals and ratios must follow
};

// A typed Pallix name of slot `slot` on `dayPart` (0 or 1).
CellCheck CheckPallixName(ForecastModel& model, int dayPart, int slot, std::u16string_view cellText);
// A typed total of slot `slot` on `dayPart` (0 or 1).
CellCheck CheckTotalPatties(ForecastModel& model, int dayPart, int slot, std::u16string_view cellText);

}  // namespace pallix
