/*
 * Settles the products of a POS forecast against the model's two product lists and the ignore
 * list. Begin walks the lines of day part 1 and then day part 2, and stops to present a line that
 * neither the slots nor the ignore list know. Ignore, Add and Replace act only while a product
 * waits; they settle it and let Advance resume the walk. The position is kept in the model, the
 * day part in the resolver. The free functions maintain the ignore list, clear products and check
 * typed cells, with special care for cross-over products, which occupy the same index in both
 * lists.
 */
#include "forecast/ProductResolution.h"

#include "forecast/PlanningServices.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"

#include <algorithm>
#include <set>

namespace pallix {

namespace {

// A slot's cross-over field holds this mark or nothing; a POS line says the same with the number
// 1.
constexpr std::u16string_view kMark = u"X";

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Keeps the low 16 bits, so a total of 40000 is stored as -25536; TotalText turns it back into
// 40000.
std::int16_t To16(long v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

bool MarksCrossOver(std::u16string_view field)
{
    const auto n = FieldNumber(field);
    return n && *n == 1;
}

// Maximum per pan, cook and hold time of a matched line: "0" and a field
// the line did not give keep the slot's value.
void TakeSetting(std::int16_t& target, std::u16string_view field)
{
    if (field == u"0" || FieldAbsent(field))
        return;
    target = To16(FieldValue(field));
}

// The same fields on a replace: only a value other than 0 is taken, a
// field that is not a number stores 0, a missing field keeps the value.
void ReplaceSetting(std::int16_t& target, std::u16string_view field)
{
    if (FieldAbsent(field))
        return;
    const auto n = FieldNumber(field);
    // The comparison with 0 comes after the cut to 16 bits, so 65536 counts as 0 and keeps the
    // slot's value as well.
    if (!n)
        target = 0;
    else if (To16(*n) != 0)
        target = To16(*n);
}

// The Pallix name a line gives; a line without one gives none (never the
// reader's "-1").
std::u16string PallixField(const PosLine& line) { return FieldAbsent(line[2]) ? std::u16string() : line[2]; }

// The total of a line; a line without one keeps the slot's total.
void TakeTotal(std::int16_t& target, const PosLine& line)
{
    if (!FieldAbsent(line[1]))
        target = To16(FieldValue(line[1]));
}

// The settings a line gives to a matched slot (both day parts).
void ApplyLine(ProductSlot& slot, const PosLine& line, bool corporate)
{
    TakeTotal(slot.TotalPatties, line);
    const std::u16string pallix = PallixField(line);
    // A corporate installation lets the line rename the product; elsewhere a name already in the
    // slot wins and the line only fills an empty one.
    if (!pallix.empty() && (corporate || slot.PallixName.empty()))
        slot.PallixName = pallix;
    TakeSetting(slot.MaxPerPan, line[3]);
    TakeSetting(slot.CookTime, line[5]);
    TakeSetting(slot.HoldTime, line[6]);
}

// Slot i of day part 1 becomes the day-part-1 half of the cross-over
// product held in `second`.
void CopyCrossOverHalf(ForecastModel& model, int i, const ProductSlot& second)
{
    const auto s = static_cast<std::int16_t>(i);
    // Starts from a copy of the stored slot, so the fields not assigned here, such as warmer type,
    // temperatures and display text, stay those of day part 1.
    ProductSlot first = model.ProductDayPart1(s);
    first.PosName = second.PosName;
    first.TotalPatties = second.TotalPatties;
    first.PallixName = second.PallixName;
    first.MaxPerPan = second.MaxPerPan;
    first.MinPerPan = second.MinPerPan;
    first.CookTime = second.CookTime;
    first.HoldTime = second.HoldTime;
    first.CrossOver = std::u16string(kMark);
    model.SetProductDayPart1(s, first);
}

// Names, totals and the settings of a cleared slot of day part 1.
void EmptyDayPart1Slot(ProductSlot& p)
{
    // KestrinDisplay is left alone; callers that need it cleared do so themselves. They pass a
    // copy of the slot, so the model changes only when they store it.
    p.PosName.clear();
    p.PallixName.clear();
    p.TotalPatties = p.PattiesPerDollar = p.MaxPerPan = p.MinPerPan = 0;
    p.HoldTime = p.CookTime = p.PansProgrammed = 0;
    p.CrossOver.clear();
}

bool IsFree(const ProductSlot& p) { return p.PosName.empty() && p.PallixName.empty(); }

void EmptyPhuOf(ForecastModel& model, int dayPart, int index)
{
    for (std::int16_t s = 0; s < ForecastModel::kPhuSlots; ++s)
        if (model.GetPhu(dayPart, s) == index)
            model.SetPhu(dayPart, s, ForecastModel::kEmptyPhu);
}

void RecalculateRatios()
{
    Planning().CalcDayPartSales();
    Planning().UpdatePattiesPerDollar(DayPartCaption(0));
    Planning().UpdatePattiesPerDollar(DayPartCaption(1));
}

std::u16string Lower(std::u16string s)
{
    for (auto& c : s)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
}

}  // namespace

std::u16string DayPartCaption(int dayPart) { return Msg(dayPart >= 0 && dayPart <= 2 ? dayPart : 0); }

int DayPartOfCaption(std::u16string_view caption)
{
    for (int d = 0; d < 3; ++d)
        if (caption == Msg(d))
            return d;
    return -1;
}

// Accepts leading spaces, one optional sign, digits and trailing spaces, and nothing else: " +12 "
// gives 12, while "12a", "-" and an empty field give nothing.
std::optional<long> FieldNumber(std::u16string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && field[i] == u' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == u'-' || field[i] == u'+'))
        negative = field[i++] == u'-';
    const std::size_t digits = i;
    long long v = 0;
    for (; i < field.size() && field[i] >= u'0' && field[i] <= u'9'; ++i) {
        v = v * 10 + (field[i] - u'0');
        // Checked after each digit, so v stays far below the limit of long long however long the
        // field is; magnitudes above 2147483647 give nothing.
        if (v > 0x7fffffffLL)
            return std::nullopt;
    }
    if (i == digits)
        return std::nullopt;
    while (i < field.size() && field[i] == u' ')
        ++i;
    if (i != field.size())
        return std::nullopt;
    return static_cast<long>(negative ? -v : v);
}

long FieldValue(std::u16string_view field) { return FieldNumber(field).value_or(0); }

std::u16string TotalText(std::int16_t total) { return Ascii(std::to_string(static_cast<std::uint16_t>(total))); }

// --- the walk ------------------------------------------------------------------

const PosLine& ProductResolver::CurrentLine() const
{
    const int marker = dayPart_ == 0 ? model_.GetDayPart1Line() : model_.GetDayPart2Line();
    return model_.GetPosLine(marker + model_.GetCurrentPosLine() + 1);
}

void ProductResolver::Present(const PosLine& line)
{
    presentedPosName_ = line[0];
    presentedPallixName_ = PallixField(line);
    presentedCrossOver_ = line[7];
    waiting_ = true;
}

// Updates every slot with the line's POS name, not only the first, and returns whether there was
// one. The cross-over mark follows the line, so a line without the 1 removes an existing mark.
bool ProductResolver::MatchDayPart1(const PosLine& line)
{
    bool matched = false;
    for (std::int16_t i = 0; i < ForecastModel::kProducts; ++i) {
        ProductSlot slot = model_.ProductDayPart1(i);
        if (slot.PosName != line[0])
            continue;
        ApplyLine(slot, line, model_.IsCorporateInstallation());
        slot.CrossOver = MarksCrossOver(line[7]) ? std::u16string(kMark) : std::u16string();
        model_.SetProductDayPart1(i, slot);
        matched = true;
    }
    return matched;
}

bool ProductResolver::MatchDayPart2(const PosLine& line)
{
    bool matched = false;
    for (std::int16_t i = 0; i < ForecastModel::kProducts; ++i) {
        ProductSlot slot = model_.ProductDayPart2(i);
        if (slot.PosName != line[0])
            continue;
        // A cross-over product takes the same index in both lists; here
        // that index of day part 1 belongs to another product.
        const std::u16string first = model_.GetPallixNameDayPart1(i);
        // For example, slot 4 of day part 2 matches but slot 4 of day part 1 holds a different
        // Pallix name: copying the half there would overwrite that product, so the slot is passed
        // over unchanged.
        if (line[7] == u"1" && !first.empty() && first != slot.PallixName) {
            matched = false;
            continue;
        }
        matched = true;
        ApplyLine(slot, line, model_.IsCorporateInstallation());
        const bool crossOver = MarksCrossOver(line[7]);
        slot.CrossOver = crossOver ? std::u16string(kMark) : std::u16string();
        model_.SetProductDayPart2(i, slot);
        if (crossOver)
            CopyCrossOverHalf(model_, i, slot);
    }
    return matched;
}

// Besides answering, marks the entries found as in use, which is what lets FinishPosResolution
// keep them. Walk asks only after the product lists failed to match, so an entry whose product is
// in the lists is not marked by its line.
bool ProductResolver::IsIgnored(const std::u16string& name, int dayPart) const
{
    const std::int16_t table = dayPart == 0 ? 0 : 1;
    bool found = false;
    for (std::int16_t e = 0; e < static_cast<std::int16_t>(model_.GetIgnoreCount()); ++e) {
        if (model_.GetIgnoreDayPart(e) == table && model_.GetIgnoreName(e) == name) {
            model_.SetIgnoreInUse(e, 1);
            found = true;
        }
    }
    return found;
}

void ProductResolver::SwitchToDayPart2()
{
    dayPart_ = 1;
    MainWindowSettings().SetCurrentDayPart(DayPartCaption(1));
    // Positions count from each day part's own marker line, so the second list starts again at 0.
    model_.SetCurrentPosLine(0);
}

// Returns to day part 1 with nothing waiting and refreshes the ratios, since the walk may have
// changed totals. The ignore list is not pruned here; that is left to FinishPosResolution.
void ProductResolver::EndResolution()
{
    waiting_ = false;
    presentedPosName_.clear();
    presentedPallixName_.clear();
    presentedCrossOver_.clear();
    dayPart_ = 0;
    MainWindowSettings().SetCurrentDayPart(DayPartCaption(0));
    RecalculateRatios();
}

ProductResolver::Outcome ProductResolver::Begin()
{
    dayPart_ = 0;
    waiting_ = false;
    model_.SetCurrentPosLine(0);
    return Walk();
}

ProductResolver::Outcome ProductResolver::Walk()
{
    waiting_ = false;
    for (;;) {
        if (dayPart_ == 2)
            return Outcome::Nothing;
        const int lines = std::max<int>(0, dayPart_ == 0 ? model_.GetPosProductLinesDayPart1()
                                                         : model_.GetPosProductLinesDayPart2());
        const int current = model_.GetCurrentPosLine();
        if (current > lines)
            return Outcome::Nothing;
        // With 3 lines the positions are 0 to 2, so reaching 3 means the day part is finished.
        if (current == lines) {
            if (dayPart_ == 0) {
                SwitchToDayPart2();
                continue;
            }
            EndResolution();
            return Outcome::Ended;
        }
        const PosLine& line = CurrentLine();
        // A line without a name would match every empty slot: pass it over.
        const bool known = line[0].empty() || (dayPart_ == 0 ? MatchDayPart1(line) : MatchDayPart2(line)) ||
                           IsIgnored(line[0], dayPart_);
        // The position is not moved on, so the action that follows still finds this line through
        // CurrentLine.
        if (!known) {
            Present(line);
            return Outcome::Presented;
        }
        model_.SetCurrentPosLine(static_cast<std::uint16_t>(current + 1));
    }
}

// Steps past the line just settled and walks on. `finishPastEnd` matters only when the new
// position is already beyond the lines of day part 2; the ordinary end comes from Walk, which does
// not prune the ignore list.
ProductResolver::Outcome ProductResolver::Advance(bool finishPastEnd)
{
    waiting_ = false;
    const int next = model_.GetCurrentPosLine() + 1;
    model_.SetCurrentPosLine(static_cast<std::uint16_t>(next));
    if (dayPart_ == 0) {
        if (next > model_.GetPosProductLinesDayPart1())
            SwitchToDayPart2();
        return Walk();
    }
    if (next <= model_.GetPosProductLinesDayPart2())
        return Walk();
    // Past the last line (the day part was switched while a product waited).
    model_.SetCurrentPosLine(static_cast<std::uint16_t>(std::max<int>(0, model_.GetPosProductLinesDayPart2())));
    EndResolution();
    if (finishPastEnd)
        FinishPosResolution(model_);
    return Outcome::Ended;
}

// --- the actions -------------------------------------------------------------------

ProductResolver::Outcome ProductResolver::Ignore()
{
    if (!waiting_ || dayPart_ == 2)
        return Outcome::Nothing;
    // Matching reads entries 0 to count - 1: a full list takes no more.
    const int e = model_.GetIgnoreCount();
    // Refused changes nothing and the product goes on waiting, so another action can still be
    // chosen.
    if (e >= ForecastModel::kMaxIgnoreCount)
        return Outcome::Refused;
    const auto entry = static_cast<std::int16_t>(e);
    model_.SetIgnoreName(entry, presentedPosName_);
    model_.SetIgnorePallixName(entry, presentedPallixName_);
    // Marked in use at once, since FinishPosResolution would otherwise delete the new entry at the
    // end of this run.
    model_.SetIgnoreInUse(entry, 1);
    model_.SetIgnoreDayPart(entry, dayPart_ == 0 ? 0 : 1);
    model_.SetIgnoreCount(e + 1);
    return Advance(true);
}

int ProductResolver::FreeSlot() const
{
    if (!waiting_ || dayPart_ == 2)
        return -1;
    for (std::int16_t i = 0; i < ForecastModel::kProducts; ++i) {
        const ProductSlot& p = dayPart_ == 0 ? model_.ProductDayPart1(i) : model_.ProductDayPart2(i);
        if (!IsFree(p) || p.CrossOver == kMark)
            continue;
        // A cross-over product needs the same index in both lists, so a slot free only in day part
        // 2 will not do.
        if (dayPart_ == 1 && PresentedIsCrossOver() && !IsFree(model_.ProductDayPart1(i)))
            continue;
        return i;
    }
    return -1;
}

ProductResolver::Outcome ProductResolver::Add()
{
    if (!waiting_ || dayPart_ == 2)
        return Outcome::Nothing;
    const int free = FreeSlot();
    if (free < 0)
        return Outcome::Refused;
    const auto i = static_cast<std::int16_t>(free);
    const PosLine line = CurrentLine();
    const bool crossOver = MarksCrossOver(line[7]);
    ProductSlot p = dayPart_ == 0 ? model_.ProductDayPart1(i) : model_.ProductDayPart2(i);
    p.PosName = line[0];
    const std::u16string pallix = PallixField(line);
    // A missing Pallix name is stored as one space. ApplyLine then sees a name that is not empty,
    // so only a corporate installation fills it in from a later line.
    p.PallixName = pallix.empty() ? std::u16string(u" ") : pallix;
    TakeTotal(p.TotalPatties, line);
    // The slot is newly taken, so a given 0 is stored, unlike when a matched line is applied; a
    // field the line lacks leaves what the slot held.
    for (auto [target, field] : {std::pair{&p.MaxPerPan, 3}, {&p.HoldTime, 6}, {&p.CookTime, 5}})
        if (!FieldAbsent(line[static_cast<std::size_t>(field)]))
            *target = To16(FieldValue(line[static_cast<std::size_t>(field)]));
    p.CrossOver = crossOver ? std::u16string(kMark) : std::u16string();
    if (dayPart_ == 0) {
        model_.SetProductDayPart1(i, p);
    } else {
        p.KestrinDisplay.clear();
        model_.SetProductDayPart2(i, p);
        if (crossOver)
            CopyCrossOverHalf(model_, i, p);
    }
    return Advance(true);
}

std::vector<std::u16string> ProductResolver::ReplaceItems() const
{
    std::vector<std::u16string> items;
    for (std::int16_t i = 0; i < ForecastModel::kProducts; ++i) {
        const std::u16string first = model_.GetPallixNameDayPart1(i);
        // An index is blocked where the day-part-1 half would overwrite a different product. Its
        // place is kept with "-", so item n stands for slot n - 1 throughout.
        const bool blocked = dayPart_ == 1 && PresentedIsCrossOver() && !first.empty() &&
                             first != model_.GetPallixNameDayPart2(i);
        items.push_back(blocked ? std::u16string(u"-") : Ascii(std::to_string(i + 1)));
    }
    return items;
}

bool ProductResolver::ReplaceAllowed() const
{
    if (!waiting_)
        return false;
    if (dayPart_ == 0)
        return true;
    if (dayPart_ == 2)
        return false;
    if (!PresentedIsCrossOver())
        return true;
    // Two empty Pallix names are equal too, so an index unused in both lists is enough.
    for (std::int16_t i = 0; i < ForecastModel::kProducts; ++i)
        if (model_.GetPallixNameDayPart1(i) == model_.GetPallixNameDayPart2(i))
            return true;
    return false;
}

ProductResolver::Outcome ProductResolver::Replace(int item)
{
    if (!waiting_ || dayPart_ == 2 || item < 1 || item > ForecastModel::kProducts)
        return Outcome::Nothing;
    if (ReplaceItems()[static_cast<std::size_t>(item - 1)] == u"-")
        return Outcome::Nothing;
    const auto i = static_cast<std::int16_t>(item - 1);
    const PosLine line = CurrentLine();
    const bool crossOver = MarksCrossOver(line[7]);
    // A line without a total keeps the slot's.
    const auto total = FieldAbsent(line[1]) ? std::optional<long>(0) : FieldNumber(line[1]);
    if (dayPart_ == 0) {
        ProductSlot p = model_.ProductDayPart1(i);
        // Replacing this half ends the pairing, and the day-part-2 product stays as an ordinary
        // one. If its mark remained, a later change there would be copied over the new product
        // here.
        if (p.CrossOver == kMark)
            model_.SetCrossOverDayPart2(i, u"");
        // The slot keeps its Pallix name; only the POS name is taken from the line.
        p.PosName = line[0];
        // Text that is no number stores 0, while 0, a negative number or a missing total keeps the
        // slot's.
        if (!total)
            p.TotalPatties = 0;
        else if (*total > 0)
            p.TotalPatties = To16(*total);
        ReplaceSetting(p.MaxPerPan, line[3]);
        ReplaceSetting(p.HoldTime, line[6]);
        ReplaceSetting(p.CookTime, line[5]);
        p.PansProgrammed = 0;
        p.CrossOver = crossOver ? std::u16string(kMark) : std::u16string();
        model_.SetProductDayPart1(i, p);
        return Advance(false);
    }
    // Empties the half that belonged to the product being replaced. This has to come before
    // CopyCrossOverHalf below, which may fill the same slot for the new product.
    if (model_.GetCrossOverDayPart2(i) == kMark) {
        ProductSlot first = model_.ProductDayPart1(i);
        EmptyDayPart1Slot(first);
        first.KestrinDisplay.clear();
        model_.SetProductDayPart1(i, first);
    }
    ProductSlot p = model_.ProductDayPart2(i);
    p.PosName = line[0];
    if (!total)
        p.TotalPatties = 0;
    else if (To16(*total) != 0)
        p.TotalPatties = To16(*total);
    ReplaceSetting(p.MaxPerPan, line[3]);
    ReplaceSetting(p.HoldTime, line[6]);
    ReplaceSetting(p.CookTime, line[5]);
    p.PansProgrammed = 0;
    p.PansProgrammedDayPart3 = 0;
    p.CrossOver = crossOver ? std::u16string(kMark) : std::u16string();
    p.KestrinDisplay.clear();
    model_.SetProductDayPart2(i, p);
    if (crossOver)
        CopyCrossOverHalf(model_, i, p);
    return Advance(false);
}

// --- the ignore list ------------------------------------------------------------------

void CompactIgnoreList(ForecastModel& model)
{
    // Works from a full copy because the list is cleared and rewritten in place. Named entries 0,
    // 2 and 5 become 0, 1 and 2 with a count of 3, in the same order, so that reading entries 0 to
    // count - 1 misses none.
    std::vector<IgnoreEntry> work;
    for (std::int16_t e = 0; e < ForecastModel::kIgnoreEntries; ++e)
        work.push_back({model.GetIgnoreName(e), model.GetIgnorePallixName(e), model.GetIgnoreInUse(e),
                        model.GetIgnoreDayPart(e)});
    model.ClearIgnoreEntries();
    std::int16_t next = 0;
    for (const auto& w : work) {
        if (w.PosName.empty())
            continue;
        model.SetIgnoreName(next, w.PosName);
        model.SetIgnorePallixName(next, w.PallixName);
        model.SetIgnoreInUse(next, w.InUse);
        model.SetIgnoreDayPart(next, w.DayPart);
        ++next;
    }
    model.SetIgnoreCount(next);
}

void FinishPosResolution(ForecastModel& model)
{
    // An entry survives only if this run marked it, and its mark is reset for the next run.
    // Calling this twice in a row would empty the list, as the second call finds no marks.
    for (std::int16_t e = 0; e < ForecastModel::kIgnoreEntries; ++e) {
        if (model.GetIgnoreInUse(e) == 1) {
            model.SetIgnoreInUse(e, 0);
        } else {
            model.SetIgnoreName(e, u"");
            model.SetIgnorePallixName(e, u"");
            model.SetIgnoreInUse(e, 0);
            model.SetIgnoreDayPart(e, -1);
        }
    }
    CompactIgnoreList(model);
    model.SetResolvingPosFile(0);
}

std::vector<std::u16string> IgnoredNames(const ForecastModel& model, int dayPart)
{
    const std::int16_t table = dayPart == 0 ? 0 : 1;
    std::vector<std::u16string> names;
    for (std::int16_t e = 0; e < ForecastModel::kIgnoreEntries; ++e)
        if (!model.GetIgnoreName(e).empty() && model.GetIgnoreDayPart(e) == table)
            names.push_back(model.GetIgnoreName(e));
    // Names that differ only in the case of A to Z keep their list order.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::u16string& a, const std::u16string& b) { return Lower(a) < Lower(b); });
    return names;
}

int MoveIgnoredToList(ForecastModel& model, int dayPart, const std::vector<std::u16string>& names)
{
    const std::int16_t table = dayPart == 0 ? 0 : 1;
    std::set<std::int16_t> taken;  // entries already handled in this move
    int unplaced = 0;
    bool moved = false;
    for (const auto& name : names) {
        // A name given twice has to find two entries: one that could not be placed keeps its name
        // and would be found again without `taken`.
        std::int16_t entry = -1;
        for (std::int16_t e = 0; e < ForecastModel::kIgnoreEntries && entry < 0; ++e)
            if (!taken.count(e) && model.GetIgnoreDayPart(e) == table && model.GetIgnoreName(e) == name)
                entry = e;
        if (entry < 0)
            continue;
        taken.insert(entry);
        std::int16_t slot = -1;
        for (std::int16_t k = 0; k < ForecastModel::kProducts && slot < 0; ++k)
            if (IsFree(table == 0 ? model.ProductDayPart1(k) : model.ProductDayPart2(k)))
                slot = k;
        if (slot < 0) {
            ++unplaced;  // the entry stays in the ignore list
            continue;
        }
        const std::u16string pallix = model.GetIgnorePallixName(entry);
        // Only the names move; total, pan and time settings stay as the slot has them. Once named,
        // the slot is no longer free for the next name in the loop.
        if (table == 0) {
            model.SetPallixNameDayPart1(slot, pallix);
            model.SetPosNameDayPart1(slot, name);
        } else {
            model.SetPallixNameDayPart2(slot, pallix);
            model.SetPosNameDayPart2(slot, name);
        }
        model.SetIgnoreName(entry, u"");
        model.SetIgnorePallixName(entry, u"");
        model.SetIgnoreInUse(entry, 0);
        model.SetIgnoreDayPart(entry, -1);
        moved = true;
    }
    // Compacting waits until the loop is over, since it renumbers the entries that `taken` refers
    // to.
    if (moved)
        CompactIgnoreList(model);
    return unplaced;
}

// --- CLEAR -------------------------------------------------------------------------------

void ClearProductDayPart1(ForecastModel& model, int index)
{
    const auto i = static_cast<std::int16_t>(index);
    ProductSlot p = model.ProductDayPart1(i);
    if (p.CrossOver == kMark)
        model.SetCrossOverDayPart2(i, u"");
    EmptyDayPart1Slot(p);
    model.SetProductDayPart1(i, p);
    EmptyPhuOf(model, 0, index);
}

void ClearProductDayPart2(ForecastModel& model, int index)
{
    const auto i = static_cast<std::int16_t>(index);
    ProductSlot p = model.ProductDayPart2(i);
    // Day part 2 owns a cross-over product, so clearing it there also clears its other half and
    // that half's PHU slots.
    if (p.CrossOver == kMark) {
        ProductSlot first = model.ProductDayPart1(i);
        EmptyDayPart1Slot(first);
        first.KestrinDisplay.clear();
        model.SetProductDayPart1(i, first);
        EmptyPhuOf(model, 0, index);
    }
    p.PosName.clear();
    p.PallixName.clear();
    p.TotalPatties = p.PattiesPerDollar = p.MaxPerPan = p.HoldTime = p.CookTime = 0;
    p.PansProgrammed = p.PansProgrammedDayPart3 = 0;
    p.CrossOver.clear();
    p.KestrinDisplay.clear();
    model.SetProductDayPart2(i, p);
    // The second list serves PHU day parts 1 and 2, so both are emptied of this product.
    EmptyPhuOf(model, 1, index);
    EmptyPhuOf(model, 2, index);
}

void ClearProducts(ForecastModel& model, int dayPart, std::vector<int> indexes)
{
    // Sorting through reverse iterators gives descending order: 2, 7, 5 becomes 7, 5, 2. `indexes`
    // is the function's own copy, so the caller's order is kept.
    std::sort(indexes.rbegin(), indexes.rend());
    for (int i : indexes) {
        if (i < 0 || i >= ForecastModel::kProducts)
            continue;
        if (dayPart == 0)
            ClearProductDayPart1(model, i);
        else if (dayPart == 1)
            ClearProductDayPart2(model, i);
    }
}

std::u16string ClearQuestion(const std::vector<int>& indexes)
{
    std::u16string text = Msg(77);
    for (int i : indexes)
        text += Ascii(std::to_string(i) + ",");
    // Drops the comma after the last number; with no numbers this would cut a character off the
    // message instead.
    if (!indexes.empty())
        text.pop_back();
    return text + u"." + Msg(79);
}

// --- typed values ------------------------------------------------------------------------

CellCheck CheckPallixName(ForecastModel& model, int dayPart, int slot, std::u16string_view cellText)
{
    const auto i = static_cast<std::int16_t>(slot);
    // A name is cut to six characters, and one made only of spaces becomes exactly six spaces,
    // however many were typed.
    std::u16string name(cellText.substr(0, 6));
    if (!name.empty() && name.find_first_not_of(u' ') == std::u16string::npos)
        name = u"      ";
    CellCheck r;
    if (dayPart == 0) {
        const std::u16string stored = model.GetPallixNameDayPart1(i);
        if (model.GetCrossOverDayPart1(i) == kMark) {
            // The name of a cross-over product belongs to Day Part 2.
            if (name != stored)
                r.message = 50;
            r.cellText = stored;
            return r;
        }
        model.SetPallixNameDayPart1(i, name);
    } else if (dayPart == 1) {
        model.SetPallixNameDayPart2(i, name);
        // Both halves must keep one name, because MatchDayPart2 takes differing names at an index
        // for two products.
        if (model.GetCrossOverDayPart2(i) == kMark)
            model.SetPallixNameDayPart1(i, name);
    } else {
        r.cellText = model.GetPallixNameDayPart2(i);
        return r;
    }
    r.cellText = name;
    r.stored = true;
    return r;
}

CellCheck CheckTotalPatties(ForecastModel& model, int dayPart, int slot, std::u16string_view cellText)
{
    const auto i = static_cast<std::int16_t>(slot);
    CellCheck r;
    if (dayPart != 0 && dayPart != 1) {
        r.cellText = TotalText(model.GetTotalPattiesDayPart2(i));
        return r;
    }
    const std::u16string stored =
        TotalText(dayPart == 0 ? model.GetTotalPattiesDayPart1(i) : model.GetTotalPattiesDayPart2(i));
    r.cellText = stored;
    if (dayPart == 0 && model.GetCrossOverDayPart1(i) == kMark) {
        // The total of a cross-over product is edited on Day Part 2.
        if (cellText != stored)
            r.message = 46;
        return r;
    }
    const auto value = FieldNumber(cellText);
    if (!cellText.empty() && (!value || *value == -100))
        return r;  // not a number: the stored value again, silently
    const long limit = dayPart == 0 ? kMaxTotalDayPart1 : kMaxTotalDayPart2;
    // An emptied cell means 0; otherwise the test above has made sure that `value` holds a number.
    const long v = cellText.empty() ? 0 : *value;
    if (v < 0 || v > limit) {
        r.message = 45;
        return r;
    }
    if (dayPart == 0) {
        model.SetTotalPattiesDayPart1(i, To16(v));
    } else {
        model.SetTotalPattiesDayPart2(i, To16(v));
        if (!cellText.empty() && model.GetCrossOverDayPart2(i) == kMark)
            model.SetTotalPattiesDayPart1(i, To16(v));
    }
    // Formatted anew, so a typed " 012" comes back as "12".
    r.cellText = TotalText(To16(v));
    r.stored = true;
    r.recalculate = true;
    // Must follow the store, so that the ratios are worked out from the new total.
    RecalculateRatios();
    return r;
}

}  // namespace pallix
