#include "planning/forms/TProductMix.h"

#include "planning/forms/HotAirWarmer.h"

#include <QColor>
#include <QFontMetrics>
#include <QFrame>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "forecast/ForecastModel.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "planning/forms/CellNumbers.h"
#include "planning/DayPartSales.h"
#include "planning/ProductMixCalc.h"
#include "planning/ProgrammedPans.h"
#include "planning/forms/CellNumbers.h"
#include "planning/forms/PlanningPage.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "ui/Desktop.h"

using namespace pallix;

namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);
constexpr int kGridTop = 80;
constexpr int kRowHeight = 15;
// What a grid leaves free of the page's width.
constexpr int kPageMargin = 8;

int GridFrame(StringGrid& grid) { return 2 * static_cast<QFrame*>(grid.Widget())->frameWidth(); }
constexpr std::u16string_view kCrossOverMark = u"X";
constexpr std::u16string_view kKestrinMark = u"B";

// Numbers show as unsigned 16-bit values, as the model's fields are sent.
std::u16string Number(int16_t value) { return Utf8ToWide(std::to_string(static_cast<uint16_t>(value))); }


void FocusMainWindow() {
    if (ForecastView* view = Forecast().View()) view->FocusMainWindow();
}

int16_t SlotOf(int row) { return static_cast<int16_t>(row - 1); }
bool IsSlotRow(int row) { return row >= 1 && row <= TProductMix::kRows; }
bool IsNumericCol(int col) { return col >= TProductMix::kMaxPerPanCol && col <= TProductMix::kCookTimeCol; }

bool CrossesOverDayPart1(int16_t slot) { return Forecast().GetCrossOverDayPart1(slot) == kCrossOverMark; }
bool CrossesOverDayPart2(int16_t slot) { return Forecast().GetCrossOverDayPart2(slot) == kCrossOverMark; }

}  // namespace

// A number column: its range, its messages (slot not marked / day-part-1
// slot marked "X" / a day-part-1 cross-over value changed; 0 = none) and
// its fields in the two lists.
struct TProductMix::NumericColumn {
    using Getter = int16_t (ForecastModel::*)(int16_t) const;
    using Setter = void (ForecastModel::*)(int16_t, int16_t);
    int col;
    long largest;
    uint16_t outOfRange;
    uint16_t outOfRangeCrossOver;
    uint16_t crossOverChanged;
    Getter getDayPart1;
    Setter setDayPart1;
    Getter getDayPart2;
    Setter setDayPart2;
    bool peakPans;          // the row's peak pans follow a stored value
    bool peakPansRefused;   // ... and a refused one
};

namespace {
using M = ForecastModel;
}  // namespace

const TProductMix::NumericColumn* TProductMix::NumericColumnOf(int col) {
    static const NumericColumn kColumns[] = {
        {kPattiesCol, 255, 0, 0, 0, &M::GetPattiesPerDollarDayPart1, &M::SetPattiesPerDollarDayPart1,
         &M::GetPattiesPerDollarDayPart2, &M::SetPattiesPerDollarDayPart2, false, false},
        {kMaxPerPanCol, 99, 51, 52, 47, &M::GetMaxPerPanDayPart1, &M::SetMaxPerPanDayPart1, &M::GetMaxPerPanDayPart2,
         &M::SetMaxPerPanDayPart2, true, false},
        {kMinPerPanCol, 99, 51, 52, 47, &M::GetMinPerPanDayPart1, &M::SetMinPerPanDayPart1, &M::GetMinPerPanDayPart2,
         &M::SetMinPerPanDayPart2, false, false},
        {kHoldTimeCol, 660, 55, 56, 49, &M::GetHoldTimeDayPart1, &M::SetHoldTimeDayPart1, &M::GetHoldTimeDayPart2,
         &M::SetHoldTimeDayPart2, true, true},
        {kCookTimeCol, 660, 53, 54, 48, &M::GetCookTimeDayPart1, &M::SetCookTimeDayPart1, &M::GetCookTimeDayPart2,
         &M::SetCookTimeDayPart2, false, false},
    };
    for (const NumericColumn& column : kColumns)
        if (column.col == col) return &column;
    return nullptr;
}

TProductMix::TProductMix() {
    SetCaption(u"Product Mix");
    SetBorderStyle(BorderStyle::None);
    SetClientSize(792, 573);
    SetColor(kNavy);
    SetFont({u"Arial", 8});

    DayPartBtn.SetCaption(Msg(0));
    DayPartBtn.SetBounds(40, 24, 130, 40);
    DayPartBtn.SetFontBold(true);
    DayPartBtn.OnClick = [this] { DayPartBtnClick(); };

    ListBox1.SetFont({u"MS Gothic", 8});
    ListBox1.Hide();

    HelpNow.SetBounds(700, 10, 84, 60);
    HelpNow.SetWordWrap(true);
    HelpNow.SetFontBold(true);
    HelpNow.SetColor(kRed);
    HelpNow.OnClick = [this] { WhatDoIDoNow(); };

    for (int dp = 0; dp < 3; ++dp) {
        StringGrid& grid = GridOf(dp);
        grid.SetFixedCols(0);
        grid.SetFixedRows(1);
        grid.SetScrollBars(false);
        grid.SetDefaultRowHeight(kRowHeight);
        grid.SetFont({u"Arial", 8});
        grid.SetEditing(dp != 2);
        // A warmer type is chosen in the warmer profile dialog, never typed.
        grid.SetColReadOnly(kWarmerCol, true);
        grid.SetTabs(true);
        grid.SetBounds(10, kGridTop, 770, 25 * 15 + 4);
        grid.OnSelectCell = [this](int col, int row, bool& canSelect) { GridSelectCell(col, row, canSelect); };
        grid.OnGetEditText = [this](int col, int row, std::u16string& text) { GridGetEditText(col, row, text); };
        grid.OnSetEditText = [this](int, int, const std::u16string& text) { EditText = text; };
        grid.OnKeyDown = [this, dp](uint16_t& key, unsigned shift) { GridKeyDown(dp, key, shift); };
        grid.OnMouseDown = [this, dp](Qt::MouseButton, int x, int) { GridMouseDown(dp, x); };
        grid.OnMouseWheel = [this](int, bool&) { GridMouseWheel(); };
        grid.SetVisible(dp == 0);
    }
    StringGrid2.OnDblClick = [this] { StringGrid2DblClick(); };

    // F2 to F7 leave the page from wherever the keyboard is on it. A
    // switch by key passes no tab change: the page stores what was typed
    // itself, as leaving by the tabs does.
    KeyPreview = true;
    OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (key < VK_F2 || key > VK_F7) return;
        if (shift == ssNone && selectTabByKey) {
            StoreGridEdits();
            selectTabByKey(key);
        }
        ErrorShown = 0;
        key = 0;
    };
    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    OnActivate = [this] { FormActivate(); };
    OnPaint = [this] { FormPaint(); };
    FormCreate();
}

TProductMix::~TProductMix() { Destroy(); }

// --- frame ------------------------------------------------------------

int TProductMix::ShownDayPart() const { return DayPartOf(DayPartBtn.Caption()); }

StringGrid& TProductMix::GridOf(int dayPart) {
    return dayPart == 1 ? StringGrid2 : dayPart == 2 ? StringGrid3 : StringGrid1;
}

StringGrid& TProductMix::ShownGrid() { return GridOf(ShownDayPart()); }

bool TProductMix::MaySelectColumn(int dayPart, int col) {
    switch (col) {
    case kWarmerCol:
    case kMaxPerPanCol:
    case kMinPerPanCol:
    case kHoldTimeCol:
    case kCookTimeCol: return dayPart == 0 || dayPart == 1;
    case kCrossOverCol:
    case kKestrinCol: return dayPart == 1;
    default: return false;
    }
}

void TProductMix::FormCreate() {
    for (int dp = 0; dp < 3; ++dp) GridOf(dp).SelectCell(kMaxPerPanCol, GridOf(dp).Row());
}

void TProductMix::FormShow() {
    MainSettings& main = MainWindowSettings();
    if (DayPartOf(main.GetCurrentDayPart()) < 0) main.SetCurrentDayPart(Msg(0));
    DayPartBtn.SetCaption(main.GetCurrentDayPart());
    ShowGridOf(ShownDayPart(), true);
    SetHeaders();
    // The counts of the PHU slots as they are now, before they are shown.
    CountProgrammedPans(Forecast());
    FillGrid();
    DayPartBtn.SetHint(Msg(22));
    SetCaption(Msg(16));
}

// The grid of day part `dp` is shown (and given the focus) before the
// others hide: a focused grid that hides hands the focus on as a Tab would,
// which moves the selection of the grid it lands on.
void TProductMix::ShowGridOf(int dp, bool focus) {
    StringGrid& shown = GridOf(dp);
    shown.SetVisible(true);
    if (focus) shown.SetFocus();
    for (int other = 0; other < 3; ++other)
        if (&GridOf(other) != &shown) GridOf(other).SetVisible(false);
}

void TProductMix::FormActivate() {
    FitColumnWidths();
    CentreGrid();
}

void TProductMix::FormHide() {
    // What was typed has been stored by whoever left the page: the edit is over.
    EndEditAll();
    CloseWarmerDialog();
    MainWindowSettings().SetCurrentDayPart(DayPartBtn.Caption());
}

// The warmer dialog edits a row of the day part it was opened on; on
// another day part, or another page, that row is another product.
void TProductMix::CloseWarmerDialog() {
    if (warmerDialog_ == nullptr || !warmerDialog_->Enabled()) return;
    warmerDialog_->SetEnabled(false);
    warmerDialog_->Hide();
}

void TProductMix::DayPartBtnClick() {
    EndEditAll();
    NextDayPart();
    if (ShownDayPart() == 2) FormPaint();
}

void TProductMix::NextDayPart() {
    CloseWarmerDialog();
    const int dp = ShownDayPart();
    const int next = dp == 0 ? 1 : dp == 1 ? 2 : 0;
    DayPartBtn.SetCaption(Msg(static_cast<uint16_t>(next)));
    MainWindowSettings().SetCurrentDayPart(DayPartBtn.Caption());
    ShowGridOf(next, Visible());
    SetHeaders();
    FillGrid();
}

void TProductMix::SetHeaders() {
    const int dp = ShownDayPart();
    StringGrid& grid = ShownGrid();
    grid.SetCell(kNameCol, 0, Msg(168));
    grid.SetCell(kWarmerCol, 0, u"WARMER TYPE ");
    grid.SetCell(kPattiesCol, 0, MainWindowSettings().GetCurrencyIndex() == 2 ? u"Patties/" : Msg(190));
    grid.SetCell(kMaxPerPanCol, 0, Msg(197));
    grid.SetCell(kMinPerPanCol, 0, Msg(198));
    grid.SetCell(kHoldTimeCol, 0, Msg(192));
    grid.SetCell(kCookTimeCol, 0, Msg(193));
    grid.SetCell(kPansCol, 0, Msg(194));
    grid.SetCell(kPeakPansCol, 0, Msg(391));
    grid.SetCell(kCrossOverCol, 0, Msg(dp == 0 ? 171 : 170));
    if (&grid == &StringGrid2) grid.SetCell(kKestrinCol, 0, Msg(196));
    if (dp == 0 && StringGrid1.Col() == kCrossOverCol) StringGrid1.SelectCell(kCookTimeCol, StringGrid1.Row());
}

void TProductMix::ClearGrid() {
    StringGrid& grid = ShownGrid();
    for (int row = 1; row <= kRows; ++row)
        for (int col = 0; col < grid.ColCount(); ++col) grid.SetCell(col, row, u"");
}

void TProductMix::FillGrid() {
    FitColumnWidths();
    CentreGrid();
    ClearGrid();
    const int dp = ShownDayPart();
    if (dp < 0) return;
    const int flag = dp == 0 ? 0 : 1;
    ProductMixCalc& calc = ProductMixCalcs();
    // The totals of today's change-over as it is now (the day may have
    // turned since they were last taken).
    DayPartSales().CalcDayPartSales(false);
    calc.UpdatePattiesPerDollar(Msg(static_cast<uint16_t>(flag)));
    const uint16_t peak = calc.FindPeakHalfHour(flag);
    const ForecastModel& model = Forecast();
    StringGrid& grid = ShownGrid();
    for (int16_t i = 0; i < kRows; ++i) {
        const ProductSlot& p = dp == 0 ? model.ProductDayPart1(i) : model.ProductDayPart2(i);
        const int row = i + 1;
        grid.SetCell(kNameCol, row, p.PallixName);
        grid.SetCell(kWarmerCol, row, p.WarmerType);
        grid.SetCell(kPattiesCol, row, Number(p.PattiesPerDollar));
        grid.SetCell(kMaxPerPanCol, row, Number(p.MaxPerPan));
        grid.SetCell(kMinPerPanCol, row, Number(p.MinPerPan));
        grid.SetCell(kHoldTimeCol, row, Number(p.HoldTime));
        grid.SetCell(kCookTimeCol, row, Number(p.CookTime));
        grid.SetCell(kPansCol, row, Number(dp == 2 ? p.PansProgrammedDayPart3 : p.PansProgrammed));
        const uint16_t pans = calc.CalcPeakPans(flag, p.HoldTime, static_cast<uint16_t>(p.PattiesPerDollar),
                                                p.MaxPerPan, peak);
        grid.SetCell(kPeakPansCol, row, Number(static_cast<long>(pans)));
        grid.SetCell(kCrossOverCol, row, p.CrossOver);
        if (dp == 1) grid.SetCell(kKestrinCol, row, p.KestrinDisplay);
    }
    FitColumnWidths();
    CentreGrid();
    filled_ = true;
}

// Widths between `from` and `to` (each at least its `from`) that together
// take `room`: what lies above `from` is shared out by the columns' wants.
static std::vector<int> ShareOut(const std::vector<int>& from, const std::vector<int>& to, int room) {
    int total = 0;
    int wanted = 0;
    for (std::size_t c = 0; c < from.size(); ++c) {
        total += from[c];
        wanted += to[c] - from[c];
    }
    const int spare = std::max(0, room - total);
    std::vector<int> widths;
    for (std::size_t c = 0; c < from.size(); ++c) {
        const int more = to[c] - from[c];
        widths.push_back(from[c] + (wanted <= spare ? more : more * spare / wanted));
    }
    return widths;
}

void TProductMix::FitColumnWidths() {
    StringGrid& grid = ShownGrid();
    const QFontMetrics metrics(ListBox1.Widget()->font());
    const int widest = &grid == &StringGrid2 ? 60 : 70;
    // Each column shows its values whole (the warmer type names are wider
    // than their heading's share), takes its heading's share and, as far as
    // the page has room, the longest word of its heading. Where a language's
    // headings ask more than the page has, they take a second line or a
    // smaller type rather than the values.
    std::vector<int> values;
    std::vector<int> headings;
    std::vector<int> words;
    int total = 0;
    for (int col = 0; col < grid.ColCount(); ++col) {
        const int text = metrics.horizontalAdvance(QString::fromStdU16String(grid.Cell(col, 0)));
        values.push_back(grid.WidthForTexts(col, 1, kRows));
        headings.push_back(std::max(std::min(text, widest) + 10, values.back()));
        words.push_back(std::max(headings.back(), grid.WidthForWords(col, 0)));
        total += headings.back();
    }
    const int room = ShownClientWidth() - kPageMargin - GridFrame(grid);
    const std::vector<int> widths = total <= room ? ShareOut(headings, words, room) : ShareOut(values, headings, room);
    for (int col = 0; col < grid.ColCount(); ++col) grid.SetColWidth(col, widths[static_cast<std::size_t>(col)]);
    // A heading longer than its column takes a second line, and a word
    // still longer than the column a smaller type.
    grid.FitRowHeight(0, kRowHeight, grid.LinesHeight(2));
    grid.FitRowTexts(0);
}

void TProductMix::CentreGrid() {
    StringGrid& grid = ShownGrid();
    // The grid lines lie inside the columns and rows here: the grid is as
    // wide and high as its cells and its frame.
    const int frame = GridFrame(grid);
    int width = frame;
    for (int col = 0; col < grid.ColCount(); ++col) width += grid.ColWidth(col);
    int height = frame;
    for (int row = 0; row < grid.RowCount(); ++row) height += grid.RowHeight(row);
    // A grid wider than the page starts at its left edge (on a small
    // desktop the page then grows to hold it).
    grid.SetBounds(std::max(0, (ClientWidth() - width) / 2), kGridTop, width, height);
}

void TProductMix::FormPaint() {
    const int16_t language = MainWindowSettings().GetLanguageIndex();
    if (language == 7 || language == 29 || language == 8) {
        const double points = language == 8 ? 6 : 7;
        const QFont before = ShownGrid().Widget()->font();
        for (int dp = 0; dp < 3; ++dp) GridOf(dp).SetFont({.name = u"Sans Serif", .points = points});
        if (ShownGrid().Widget()->font() != before) {
            // The columns follow the smaller type.
            FitColumnWidths();
            CentreGrid();
        }
    }
    if (IsSmallDesktop()) {
        // The page keeps its size and the main window scrolls over it.
        const bool wide = language == 1 || language == 2;
        const int width = wide ? 800 : 705;
        SizeSmallDesktopPage(*this, width, 600, width + (wide ? -10 : 5), 600);
    }
    HelpNow.SetCaption(Msg(230));
}

void TProductMix::WhatDoIDoNow() {
    if (showHelp) showHelp([](uint16_t line) { return CurrentLang().HelpProductSettings(line); });
}

// --- storing the shown grid ---------------------------------------------

void TProductMix::StoreGridEdits() {
    // Day part 3 is a view of the shared list, and a grid never filled holds
    // no values of the model.
    const int dp = ShownDayPart();
    if (!filled_ || (dp != 0 && dp != 1)) return;
    ForecastModel& model = Forecast();
    StringGrid& grid = ShownGrid();
    std::vector<uint16_t> told;
    for (int row = 1; row <= kRows; ++row) {
        const int16_t i = SlotOf(row);
        const std::u16string name = grid.Cell(kNameCol, row).substr(0, 6);
        if (dp == 0)
            model.SetPallixNameDayPart1(i, name);
        else
            model.SetPallixNameDayPart2(i, name);
        // The pans programmed belong to the recount from the PHU slots.
        for (int col = kPattiesCol; col <= kCookTimeCol; ++col) StoreNumber(*NumericColumnOf(col), row, told);
        StoreCrossOver(row);
    }
}

void TProductMix::StoreNumber(const NumericColumn& column, int row, std::vector<uint16_t>& told) {
    // The rules of a commit. A value typed and refused is told as its commit
    // tells it (each message once), not dropped without a word.
    const NumericVerdict verdict = JudgeNumber(column, row);
    if (verdict.kind == NumericVerdict::Store) {
        StoreValue(column, row, verdict.value);
        return;
    }
    const bool typed = ShownGrid().Cell(column.col, row) != StoredText(column, row);
    RestoreNumber(column, row);
    if (!typed || verdict.message == 0 || std::find(told.begin(), told.end(), verdict.message) != told.end()) return;
    told.push_back(verdict.message);
    ShowError(verdict.message);
}

void TProductMix::StoreCrossOver(int row) {
    const std::u16string text = ShownGrid().Cell(kCrossOverCol, row).substr(0, 6);
    if (text != kCrossOverMark) return;  // storing never clears a mark
    const int16_t i = SlotOf(row);
    if (ShownDayPart() == 0) {
        Forecast().SetCrossOverDayPart1(i, std::u16string(kCrossOverMark));
        return;
    }
    // A new mark typed on day part 2 goes through the mark's own rules: the
    // product is copied into day part 1, or refused when that slot is taken.
    if (!CrossesOverDayPart2(i)) ChangeCrossOverMark(1, static_cast<int16_t>(row), kCrossOverCol);
}

// --- cell commits ------------------------------------------------------

void TProductMix::ShowError(uint16_t message) {
    ShowAppMessageBox(Msg(message), Msg(27), AppButtons::Ok);
    FocusMainWindow();
}

void TProductMix::EndEdit(StringGrid& grid) {
    Editing = 0;
    grid.SetEditorMode(false);
}

void TProductMix::EndEditAll() {
    for (int dp = 0; dp < 3; ++dp) EndEdit(GridOf(dp));
}

std::u16string TProductMix::StoredText(const NumericColumn& column, int row) {
    const int16_t i = SlotOf(row);
    const ForecastModel& model = Forecast();
    return Number(ShownDayPart() == 0 ? (model.*column.getDayPart1)(i) : (model.*column.getDayPart2)(i));
}

void TProductMix::RestoreNumber(const NumericColumn& column, int row) {
    ShownGrid().SetCell(column.col, row, StoredText(column, row));
}

TProductMix::NumericVerdict TProductMix::JudgeNumber(const NumericColumn& column, int row) {
    const int16_t i = SlotOf(row);
    const std::u16string text = ShownGrid().Cell(column.col, row);
    long value = IntOrDefault(text, -100);
    if (!text.empty() && value == -100) return {NumericVerdict::NotANumber, 0, 0};
    // An emptied cell is the value 0, under the same rules as a typed one.
    if (text.empty()) value = 0;
    if (value < 0 || value > column.largest)
        return {NumericVerdict::OutOfRange, 0, CrossesOverDayPart1(i) ? column.outOfRangeCrossOver : column.outOfRange};
    if (ShownDayPart() == 0 && CrossesOverDayPart1(i)) {
        // A cross-over product's values change on day part 2 only.
        const bool unchanged = text == StoredText(column, row);
        return {NumericVerdict::CrossOverKept, 0, unchanged ? uint16_t{0} : column.crossOverChanged};
    }
    return {NumericVerdict::Store, static_cast<int16_t>(value), 0};
}

void TProductMix::StoreValue(const NumericColumn& column, int row, int16_t value) {
    const int16_t i = SlotOf(row);
    ForecastModel& model = Forecast();
    if (ShownDayPart() == 0) {
        (model.*column.setDayPart1)(i, value);
    } else {
        (model.*column.setDayPart2)(i, value);
        if (CrossesOverDayPart2(i)) (model.*column.setDayPart1)(i, value);  // the day-part-1 copy
    }
    if (ShownGrid().Cell(column.col, row).empty()) ShownGrid().SetCell(column.col, row, u"0");
}

void TProductMix::RefreshPeakPans(int row) {
    const int dp = ShownDayPart();
    if (dp < 0) return;
    const int flag = dp == 0 ? 0 : 1;
    const int16_t i = SlotOf(row);
    const ForecastModel& model = Forecast();
    const ProductSlot& p = dp == 0 ? model.ProductDayPart1(i) : model.ProductDayPart2(i);
    ProductMixCalc& calc = ProductMixCalcs();
    const uint16_t peak = calc.FindPeakHalfHour(flag);
    const uint16_t pans =
        calc.CalcPeakPans(flag, p.HoldTime, static_cast<uint16_t>(p.PattiesPerDollar), p.MaxPerPan, peak);
    ShownGrid().SetCell(kPeakPansCol, row, Number(static_cast<long>(pans)));
}

void TProductMix::ValidateNumeric(const NumericColumn& column, int16_t row, int16_t col) {
    if (col != column.col || ShownDayPart() < 0 || !IsSlotRow(row)) return;
    const NumericVerdict verdict = JudgeNumber(column, row);
    switch (verdict.kind) {
    case NumericVerdict::NotANumber: RestoreNumber(column, row); return;
    case NumericVerdict::OutOfRange:
        ShowError(verdict.message);
        EndEditAll();
        RestoreNumber(column, row);
        if (column.peakPansRefused) RefreshPeakPans(row);
        ErrorShown = 1;
        return;
    case NumericVerdict::CrossOverKept:
        if (verdict.message != 0) ShowError(verdict.message);
        RestoreNumber(column, row);
        if (column.peakPans) RefreshPeakPans(row);
        EndEdit(StringGrid1);
        if (verdict.message != 0) ErrorShown = 1;
        return;
    case NumericVerdict::Store:
        StoreValue(column, row, verdict.value);
        if (column.peakPans) RefreshPeakPans(row);
        return;
    }
}

void TProductMix::ValidateMaxPerPan(int16_t row, int16_t col) { ValidateNumeric(*NumericColumnOf(kMaxPerPanCol), row, col); }
void TProductMix::ValidateMinPerPan(int16_t row, int16_t col) { ValidateNumeric(*NumericColumnOf(kMinPerPanCol), row, col); }
void TProductMix::ValidateHoldTime(int16_t row, int16_t col) { ValidateNumeric(*NumericColumnOf(kHoldTimeCol), row, col); }
void TProductMix::ValidateCookTime(int16_t row, int16_t col) { ValidateNumeric(*NumericColumnOf(kCookTimeCol), row, col); }

bool TProductMix::IsAllBlanks(std::u16string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

void TProductMix::ChangeCrossOverMark(uint8_t on, int16_t row, int16_t col) {
    if (col != kCrossOverCol || !IsSlotRow(row)) return;
    const int16_t i = SlotOf(row);
    ForecastModel& m = Forecast();
    StringGrid& grid = ShownGrid();
    const std::u16string mark(kCrossOverMark);
    if (on == 0) {
        if (!CrossesOverDayPart2(i)) return;
        grid.SetCell(kCrossOverCol, row, u"");
        m.SetCrossOverDayPart1(i, u"");
        m.SetCrossOverDayPart2(i, u"");
        // The day-part-1 copy goes; its MIN/PAN, warmer type and profile stay.
        m.SetPosNameDayPart1(i, u"");
        m.SetPallixNameDayPart1(i, u"");
        m.SetTotalPattiesDayPart1(i, 0);
        m.SetPattiesPerDollarDayPart1(i, 0);
        m.SetMaxPerPanDayPart1(i, 0);
        m.SetHoldTimeDayPart1(i, 0);
        m.SetCookTimeDayPart1(i, 0);
        m.SetPansProgrammedDayPart1(i, 0);
        return;
    }
    if (m.GetPallixNameDayPart1(i).empty()) {
        grid.SetCell(kCrossOverCol, row, mark);
        m.SetCrossOverDayPart1(i, mark);
        m.SetCrossOverDayPart2(i, mark);
        // The product starts in day part 1: its copy there, without its
        // MIN/PAN and Kestrin mark.
        m.SetPosNameDayPart1(i, m.GetPosNameDayPart2(i));
        m.SetPallixNameDayPart1(i, m.GetPallixNameDayPart2(i));
        m.SetTotalPattiesDayPart1(i, m.GetTotalPattiesDayPart2(i));
        m.SetPattiesPerDollarDayPart1(i, m.GetPattiesPerDollarDayPart2(i));
        m.SetMaxPerPanDayPart1(i, m.GetMaxPerPanDayPart2(i));
        m.SetHoldTimeDayPart1(i, m.GetHoldTimeDayPart2(i));
        m.SetCookTimeDayPart1(i, m.GetCookTimeDayPart2(i));
        m.SetPansProgrammedDayPart1(i, m.GetPansProgrammedDayPart2(i));
        m.SetWarmerTypeDayPart1(i, m.GetWarmerTypeDayPart2(i));
        m.SetTemperatureDayPart1(i, m.GetTemperatureDayPart2(i));
        m.SetLowerTemperatureDayPart1(i, m.GetLowerTemperatureDayPart2(i));
        m.SetPhase1PercentDayPart1(i, m.GetPhase1PercentDayPart2(i));
        m.SetPhase2PercentDayPart1(i, m.GetPhase2PercentDayPart2(i));
        m.SetPhase3PercentDayPart1(i, m.GetPhase3PercentDayPart2(i));
        m.SetIdlePercentDayPart1(i, m.GetIdlePercentDayPart2(i));
        m.SetPhase1TimeDayPart1(i, m.GetPhase1TimeDayPart2(i));
        m.SetPhase2TimeDayPart1(i, m.GetPhase2TimeDayPart2(i));
        m.SetTurboLidDayPart1(i, m.GetTurboLidDayPart2(i));
        return;
    }
    if (CrossesOverDayPart2(i)) {
        grid.SetCell(kCrossOverCol, row, mark);
        return;
    }
    ShowError(30);
    grid.SetCell(kCrossOverCol, row, u"");
    EndEditAll();
    ErrorShown = 1;
}

void TProductMix::ChangeKestrinMark(uint8_t on, int16_t row, int16_t col) {
    if (col == kKestrinCol && IsSlotRow(row)) {
        const std::u16string mark = on != 0 ? std::u16string(kKestrinMark) : std::u16string();
        Forecast().SetKestrinMarkDayPart2(SlotOf(row), mark);
        StringGrid2.SetCell(kKestrinCol, row, mark);
    }
    EndEdit(StringGrid2);
}

void TProductMix::CommitCrossOver(int row, const std::u16string& text, bool byKey) {
    const auto r = static_cast<int16_t>(row);
    if (text == u"X" || text == u"x") {
        ChangeCrossOverMark(1, r, kCrossOverCol);
        return;
    }
    const bool stored = CrossesOverDayPart2(SlotOf(row));
    if (byKey ? IsAllBlanks(text) && stored : text == u" ") {
        ChangeCrossOverMark(0, r, kCrossOverCol);
        return;
    }
    ShownGrid().SetCell(kCrossOverCol, row, Forecast().GetCrossOverDayPart2(SlotOf(row)));
}

void TProductMix::CommitKestrin(int row, const std::u16string& text, bool byKey) {
    const auto r = static_cast<int16_t>(row);
    if (text == u"B" || text == u"b") {
        ChangeKestrinMark(1, r, kKestrinCol);
        return;
    }
    const std::u16string stored = Forecast().GetKestrinMarkDayPart2(SlotOf(row));
    if (byKey ? IsAllBlanks(text) && stored == kKestrinMark : text == u" ") {
        ChangeKestrinMark(0, r, kKestrinCol);
        return;
    }
    StringGrid2.SetCell(kKestrinCol, row, stored);
}

void TProductMix::WriteStoredCell(StringGrid& grid, int col, int row) {
    const int16_t i = SlotOf(row);
    const ForecastModel& model = Forecast();
    const int dp = ShownDayPart();
    if (const NumericColumn* column = NumericColumnOf(col); column != nullptr && IsNumericCol(col)) {
        grid.SetCell(col, row, Number(dp == 0 ? (model.*column->getDayPart1)(i) : (model.*column->getDayPart2)(i)));
    } else if (col == kCrossOverCol) {
        grid.SetCell(col, row, dp == 0 ? model.GetCrossOverDayPart1(i) : model.GetCrossOverDayPart2(i));
    } else if (col == kKestrinCol && dp == 1) {
        grid.SetCell(col, row, model.GetKestrinMarkDayPart2(i));
    }
}

void TProductMix::CancelCellEdit() {
    StringGrid& grid = ShownGrid();
    if (grid.Col() != EditCol || grid.Row() != EditRow) return;
    grid.SetEditorMode(false);
    grid.SetCell(EditCol, EditRow, EditStartText);
}

// --- grid events -------------------------------------------------------

void TProductMix::GridSelectCell(int col, int /*row*/, bool& canSelect) {
    canSelect = MaySelectColumn(ShownDayPart(), col);
}

void TProductMix::GridGetEditText(int col, int row, std::u16string& text) {
    EditRow = static_cast<int16_t>(row);
    EditCol = static_cast<int16_t>(col);
    EditStartText = text;
    // Nothing typed yet: a click commits the text the cell opened with, not
    // what was typed into another cell before.
    EditText = text;
    Editing = 1;
}

bool TProductMix::NextTabCell(const StringGrid& grid, bool back, int& col, int& row) const {
    const int cols = grid.ColCount();
    const int dp = ShownDayPart();
    int c = grid.Col();
    int r = grid.Row();
    for (int step = 0; step < cols * kRows; ++step) {
        c += back ? -1 : 1;
        if (c >= cols) {
            c = 0;
            r = r >= kRows ? 1 : r + 1;
        } else if (c < 0) {
            c = cols - 1;
            r = r <= 1 ? kRows : r - 1;
        }
        if (MaySelectColumn(dp, c)) {
            col = c;
            row = r;
            return true;
        }
    }
    return false;
}

void TProductMix::GridKeyDown(int gridDayPart, uint16_t& key, unsigned shift) {
    StringGrid& grid = GridOf(gridDayPart);
    const int col = grid.Col();
    const int row = grid.Row();
    if (key == VK_RETURN && shift == ssNone && col == kWarmerCol && gridDayPart < 2) {
        // The warmer type is chosen in its dialog: Enter opens it as a press does.
        ToggleWarmerDialog(gridDayPart);
        key = 0;
        return;
    }
    switch (key) {
    case VK_ESCAPE:
        grid.SetEditorMode(false);
        if (Editing != 0 && row == EditRow && col == EditCol) grid.SetCell(EditCol, EditRow, EditStartText);
        Editing = 0;
        key = 0;
        break;
    case VK_F1:
        EndEditAll();
        NextDayPart();
        key = 0;
        break;
    case VK_LEFT:
    case VK_RIGHT:
        // Nothing is committed; from START IN DP1 Left goes over the two
        // columns that cannot be selected.
        if (key == VK_LEFT && gridDayPart == 1 && col == kCrossOverCol && Editing == 0) {
            grid.SelectCell(kCookTimeCol, row);
            key = 0;
        }
        return;
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN:
    case VK_TAB: {
        const bool numeric = IsNumericCol(col);
        const bool crossOver = col == kCrossOverCol && ShownDayPart() == 1;
        const bool kestrin = col == kKestrinCol && gridDayPart == 1;
        if (numeric) {
            ValidateMaxPerPan(static_cast<int16_t>(row), static_cast<int16_t>(col));
            ValidateMinPerPan(static_cast<int16_t>(row), static_cast<int16_t>(col));
            ValidateHoldTime(static_cast<int16_t>(row), static_cast<int16_t>(col));
            ValidateCookTime(static_cast<int16_t>(row), static_cast<int16_t>(col));
            Editing = 0;
        } else if (crossOver) {
            CommitCrossOver(row, grid.Cell(col, row), true);
            Editing = 0;
        } else if (kestrin) {
            CommitKestrin(row, grid.Cell(col, row), true);
            Editing = 0;
        }
        const bool committing = numeric || col == kCrossOverCol || kestrin;
        if (key != VK_RETURN && committing) {
            Editing = 0;
            grid.SetEditorMode(false);
            WriteStoredCell(grid, col, row);
        }
        if (gridDayPart < 2) {
            const bool wraps = numeric || (gridDayPart == 1 && (col == kCrossOverCol || col == kKestrinCol));
            if (key == VK_RETURN) {
                if (wraps) grid.SelectCell(col, row >= kRows ? 1 : row + 1);
            } else if (key == VK_DOWN) {
                if (row < kRows)
                    grid.SelectCell(col, row + 1);
                else if (wraps)
                    grid.SelectCell(col, 1);
            } else if (key == VK_UP) {
                if (row > 1)
                    grid.SelectCell(col, row - 1);
                else if (wraps)
                    grid.SelectCell(col, kRows);
            } else {
                int nextCol = col;
                int nextRow = row;
                if (NextTabCell(grid, (shift & ssShift) != 0, nextCol, nextRow)) grid.SelectCell(nextCol, nextRow);
            }
            if (ErrorShown == 0) grid.SetEditorMode(true);
        }
        CentreGrid();
        key = 0;
        break;
    }
    default: break;
    }
    ErrorShown = 0;
}

void TProductMix::SetWarmerDialog(THotAirWarmerForm* dialog) {
    warmerDialog_ = dialog;
    if (dialog != nullptr) dialog->SetProductPage(this);
}

void TProductMix::WarmerColumnPress(int gridDayPart, int x) {
    if (warmerDialog_ == nullptr || gridDayPart > 1) return;
    StringGrid& grid = GridOf(gridDayPart);
    // The warmer type column takes no editor: every press on it comes here,
    // none lands on an editor that the grid never sees.
    const int left = grid.CellLeft(kWarmerCol);
    if (grid.Col() != kWarmerCol || x < left || x >= left + grid.ColWidth(kWarmerCol)) return;
    ToggleWarmerDialog(gridDayPart);
}

void TProductMix::ToggleWarmerDialog(int gridDayPart) {
    if (warmerDialog_ == nullptr || gridDayPart > 1) return;
    StringGrid& grid = GridOf(gridDayPart);
    if (grid.Col() != kWarmerCol) return;
    THotAirWarmerForm& dialog = *warmerDialog_;
    if (dialog.Enabled()) {
        dialog.SetEnabled(false);
        dialog.Hide();
        return;
    }
    const int col = grid.Col();
    const int row = grid.Row();
    if (row < 1 || row > kRows) return;
    dialog.SetGridCell(col, row);
    dialog.SetEnabled(false);
    dialog.Hide();
    dialog.Label1.SetCaption(grid.Cell(kNameCol, row));
    dialog.SetHoldTimeText(grid.Cell(kHoldTimeCol, row));
    dialog.SetCookTimeText(grid.Cell(kCookTimeCol, row));
    int type = THotAirWarmerForm::WarmerTypeIndex(grid.Cell(col, row));
    if (type == 99) {
        type = 0;
        if (gridDayPart == 0) dialog.Label1.SetCaption(u" ");
    }
    // A dual-temperature product where that type is not offered opens on
    // the first type, as an unknown one does.
    if (!dialog.HasType(type)) type = 0;
    dialog.SelectType(type);
    dialog.SetEnabled(true);
    dialog.Show();
    dialog.SetWidth(396);
    // Centred on the main window the page stands in.
    const QWidget* main = Window()->window();
    const QRect frame = main->frameGeometry();
    dialog.SetLeft(frame.x() + (frame.width() - dialog.Width()) / 2);
    dialog.SetTop(frame.y() + (frame.height() - dialog.Height()) / 2);
    dialog.TakeKeyboard();
}

void TProductMix::GridMouseDown(int gridDayPart, int x) {
    WarmerColumnPress(gridDayPart, x);
    if (Editing != 0) {
        const auto row = EditRow;
        const auto col = EditCol;
        if (IsNumericCol(col)) {
            ValidateMaxPerPan(row, col);
            ValidateMinPerPan(row, col);
            ValidateHoldTime(row, col);
            ValidateCookTime(row, col);
            Editing = 0;
        } else if (col == kCrossOverCol && gridDayPart >= 1) {
            CommitCrossOver(row, EditText, false);
            Editing = 0;
        } else if (col == kKestrinCol && gridDayPart == 1) {
            CommitKestrin(row, EditText, false);
            Editing = 0;
        }
    }
    StoreGridEdits();
}

void TProductMix::GridMouseWheel() {
    if (Editing == 0) return;
    CancelCellEdit();
    Editing = 0;
}

void TProductMix::StringGrid2DblClick() {
    if (ShownDayPart() != 1) return;
    StringGrid& grid = StringGrid2;
    const int col = grid.Col();
    const auto row = static_cast<int16_t>(grid.Row());
    const std::u16string text = grid.Cell(col, row);
    if (col == kCrossOverCol)
        ChangeCrossOverMark(text == u"X" || text == u"x" ? 0 : 1, row, kCrossOverCol);
    else if (col == kKestrinCol)
        ChangeKestrinMark(text == u"B" || text == u"b" ? 0 : 1, row, kKestrinCol);
    else
        return;
    // The marks are toggled, not typed, by a double click.
    EndEdit(grid);
}
