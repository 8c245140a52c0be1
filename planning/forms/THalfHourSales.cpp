#include "planning/forms/THalfHourSales.h"

#include <QColor>
#include <QFontMetrics>
#include <QFrame>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "forecast/ForecastModel.h"
#include "forecast/PlanningServices.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "planning/forms/CellNumbers.h"
#include "planning/DayPartSales.h"
#include "planning/ProductMixCalc.h"
#include "planning/forms/CellNumbers.h"
#include "planning/forms/HalfHourReport.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "ui/Desktop.h"
#include "ui/TextFit.h"

using namespace pallix;

namespace {

constexpr int kRows = 24;
constexpr int kRowHeight = 15;
const QColor kNavy(0, 0, 128);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

// Cell (2, 1) is selected at the first paint of the program run.
bool FirstPaintDone = false;



long Divisor() { return std::max<long>(1, MainWindowSettings().GetSalesDivisor()); }

void FocusMainWindow() {
    if (ForecastView* view = Forecast().View()) view->FocusMainWindow();
}

void UpdatePatties() {
    ProductMixCalcs().UpdatePattiesPerDollar(Msg(0));
    ProductMixCalcs().UpdatePattiesPerDollar(Msg(1));
}

bool IsSalesCol(int col) { return col == 2 || col == 5; }
bool IsMarkerCol(int col) { return col == 0 || col == 3; }

// The change-over marker: the day part's short name that heads its column
// ("DP" in English).
std::u16string Marker() { return Msg(187); }

}  // namespace

THalfHourSales::THalfHourSales() {
    SetCaption(u"Half Hour Sales");
    SetBorderStyle(BorderStyle::None);
    SetClientSize(792, 573);
    SetColor(kNavy);
    SetFont({u"Arial", 8});

    for (Label* label : {&Label1, &Label2, &Label3}) {
        label->SetFont({.name = u"Arial", .points = 14, .pixels = 0, .bold = true});
        label->SetFontColor(kYellow);
    }
    for (Label* label : {&Label4, &Label5, &Label6, &LabelCurrency}) {
        label->SetFont({.name = u"Arial", .points = 12, .pixels = 0, .bold = true});
        label->SetFontColor(Qt::white);
        label->SetAutoSize(false);
    }
    Label1.SetBounds(40, 8, 200, 24);
    Label2.SetBounds(250, 8, 230, 24);
    Label3.SetBounds(490, 8, 240, 24);
    LabelCurrency.SetBounds(4, 34, 48, 22);
    Label4.SetBounds(60, 34, 150, 22);
    Label5.SetBounds(270, 34, 150, 22);
    Label6.SetBounds(490, 34, 150, 22);
    LabelCurrency.Hide();

    StringGrid1.SetFixedCols(0);
    StringGrid1.SetFixedRows(1);
    StringGrid1.SetScrollBars(false);
    StringGrid1.SetDefaultRowHeight(kRowHeight);
    StringGrid1.SetFont({u"Arial", 8});
    StringGrid1.SetBounds(100, 62, 592, 25 * 16 + 3);
    StringGrid1.SetEditing(true);
    StringGrid1.SetTabs(true);
    StringGrid1.OnSelectCell = [](int col, int, bool& canSelect) { canSelect = col != 1 && col != 4; };
    StringGrid1.OnGetEditText = [this](int col, int row, std::u16string& text) {
        editRow_ = row;
        editCol_ = col;
        editStartText_ = text;
        editing_ = true;
    };
    StringGrid1.OnKeyDown = [this](uint16_t& key, unsigned shift) { StringGrid1KeyDown(key, shift); };
    StringGrid1.OnDblClick = [this] { StringGrid1DblClick(); };
    StringGrid1.OnMouseDown = [this](Qt::MouseButton, int x, int y) { StringGrid1MouseDown(x, y); };
    StringGrid1.OnMouseWheel = [this](int, bool&) { StringGrid1MouseWheel(); };

    ListBox1.SetFont({u"MS Gothic", 8});
    ListBox1.Hide();

    HelpNow.SetBounds(700, 62, 84, 60);
    HelpNow.SetWordWrap(true);
    HelpNow.SetFontBold(true);
    HelpNow.SetColor(kRed);
    HelpNow.OnClick = [this] { WhatDoIDoNow(); };
    PrintButton.SetBounds(32, 464, 60, 30);
    PrintButton.OnClick = [this] { OnClickPrintButton(); };

    KeyPreview = true;
    OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (shift != ssNone || key < VK_F2 || key > VK_F7) return;
        LeaveByKey(key);
        key = 0;
    };
    OnShow = [this] { FormShow(); };
    OnActivate = [this] {
        SetTexts();
        FitColumnWidths();
        CentreGrid();
    };
    OnPaint = [this] { FormPaint(); };
    SetTexts();
}

int THalfHourSales::SlotOf(int row, int col) {
    if (row < 1 || row > kRows || col < 0 || col > 5) return -1;
    return col < 3 ? row - 1 : row + kRows - 1;
}

long THalfHourSales::MaxLevel() { return std::min<long>(MainWindowSettings().GetMaxSalesLevel(), INT16_MAX); }

std::u16string THalfHourSales::AmountText(int slot) const {
    return Number(static_cast<long>(Forecast().GetHalfHourSales(static_cast<int16_t>(slot))) * Divisor());
}

void THalfHourSales::FormShow() {
    for (auto [label, hint] : {std::pair{&Label4, 222}, std::pair{&Label5, 223}, std::pair{&Label6, 224}})
        label->SetHint(Msg(static_cast<uint16_t>(hint)));
    SetTexts();
    FillGrid();
    ShowDayPartTotals();
    StringGrid1.SetFocus();
}

void THalfHourSales::WhatDoIDoNow() {
    if (showHelp) showHelp([](uint16_t line) { return CurrentLang().HelpReviewSales(line); });
}

void THalfHourSales::CalcDayPartSales() { AfterLevelChange(); }

void THalfHourSales::FillGrid() {
    // Every cell is rewritten from the model: an edit left open (the page
    // was left, which stored it) is over, and the wheel must not take it
    // back afterwards.
    StringGrid1.SetEditorMode(false);
    editing_ = false;
    FitColumnWidths();
    CentreGrid();
    ShowDayPartTotals();
    ForecastModel& model = Forecast();
    model.FillHalfHourLabels();
    // Fixed halves, as every edit maps rows to slots: slots beyond those in
    // use show their stored labels and levels, as the report prints them.
    for (int slot = 0; slot < ForecastModel::kHalfHours; ++slot) {
        const int row = slot < kRows ? slot + 1 : slot - kRows + 1;
        const int col = slot < kRows ? 1 : 4;
        StringGrid1.SetCell(col, row, model.GetHalfHourLabel(static_cast<int16_t>(slot)));
        StringGrid1.SetCell(col + 1, row, AmountText(slot));
    }
    PlaceChangeOverMark();
    FitColumnWidths();
    CentreGrid();
    filled_ = true;
}

void THalfHourSales::ClearChangeOverMarks() {
    for (int row = 1; row <= kRows; ++row) {
        StringGrid1.SetCell(0, row, u"");
        StringGrid1.SetCell(3, row, u"");
    }
}

void THalfHourSales::PlaceChangeOverMark() {
    ClearChangeOverMarks();
    const int slot = DayPartSales().GetChangeOverSlot();
    if (slot < 0)
        StringGrid1.SetCell(0, 0, Marker());  // the header, which says so anyway
    else if (slot < kRows)
        StringGrid1.SetCell(0, slot + 1, Marker());
    else
        StringGrid1.SetCell(3, slot - kRows + 1, Marker());
}

void THalfHourSales::ShowDayPartTotals() {
    DayPartSalesCalc& totals = DayPartSales();
    // The totals are those of the model and the currency as they are now.
    if (!totals.CalcDayPartSales()) {
        for (Label* label : {&Label4, &Label5, &Label6}) label->SetCaption(u"error");
        return;
    }
    const int16_t currency = MainWindowSettings().GetCurrencyIndex();
    const auto format = [currency](int32_t amount) -> std::u16string {
        const std::u16string number = Number(amount);
        switch (currency) {
        case 0:
        case 1: return u"$" + number + u".00";
        case 2: return ToWide("\x80", 1252) + number + u",00";
        case 4: return u"Rp" + number;
        default: return number;
        }
    };
    Label4.SetCaption(format(totals.GetSalesDayPart1()));
    Label5.SetCaption(format(totals.GetSalesDayPart2()));
    Label6.SetCaption(format(totals.GetSalesTotal()));
    const bool ownCode = currency == 3 || currency >= 6;
    LabelCurrency.SetCaption(ownCode ? Utf8ToWide(AnsiToUtf8(MainWindowSettings().GetCurrencyCode())) : u"");
    LabelCurrency.SetVisible(ownCode);
}

void THalfHourSales::ShowLevelError() {
    ShowAppMessageBox(Msg(42), Msg(28), AppButtons::Ok);
    FocusMainWindow();
}

void THalfHourSales::AfterLevelChange() {
    DayPartSales().CalcDayPartSales();
    UpdatePatties();
}

void THalfHourSales::ValidateSalesCell(int row, int col) {
    if (!IsSalesCol(col)) return;
    const int slot = SlotOf(row, col);
    if (slot < 0) return;
    const std::u16string text = StringGrid1.Cell(col, row);
    const long typed = IntOrDefault(text, -100);
    if (!text.empty() && typed == -100) {
        StringGrid1.SetCell(col, row, AmountText(slot));
        return;
    }
    ForecastModel& model = Forecast();
    if (text.empty()) {
        model.SetHalfHourSales(static_cast<int16_t>(slot), 0);
        StringGrid1.SetCell(col, row, u"0");
        AfterLevelChange();
        return;
    }
    const long level = typed / Divisor();
    if (level < 0 || level > MaxLevel()) {
        ShowLevelError();
        StringGrid1.SetCell(col, row, AmountText(slot));
        editing_ = false;
        StringGrid1.SetEditorMode(false);
        errorShown_ = true;
        return;
    }
    model.SetHalfHourSales(static_cast<int16_t>(slot), static_cast<int16_t>(level));
    AfterLevelChange();
}

void THalfHourSales::StoreGridEdits() {
    if (!filled_) return;  // nothing shown yet: the grid holds no data
    ForecastModel& model = Forecast();
    bool refused = false;
    bool changed = false;
    for (int col : {2, 5}) {
        for (int row = 1; row <= kRows; ++row) {
            const int slot = SlotOf(row, col);
            const auto s = static_cast<int16_t>(slot);
            model.SetHalfHourLabel(s, StringGrid1.Cell(col - 1, row));
            const std::u16string text = StringGrid1.Cell(col, row);
            if (text.empty()) {
                changed = changed || model.GetHalfHourSales(s) != 0;
                model.SetHalfHourSales(s, 0);
                continue;
            }
            const long typed = IntOrDefault(text, LONG_MIN);
            const long level = typed == LONG_MIN ? -1 : typed / Divisor();
            if (typed != LONG_MIN && level >= 0 && level <= MaxLevel()) {
                changed = changed || model.GetHalfHourSales(s) != level;
                model.SetHalfHourSales(s, static_cast<int16_t>(level));
                continue;
            }
            // Not a number, or out of range: the stored level stays.
            refused = refused || typed != LONG_MIN;
            StringGrid1.SetCell(col, row, AmountText(slot));
        }
    }
    // Levels stored here move the totals and ratios as a committed cell
    // does; a page still shown (File > Save) shows the new totals.
    if (changed) RecalculatePlan();
    if (changed && Visible()) ShowDayPartTotals();
    if (refused) ShowLevelError();
}

bool THalfHourSales::RefuseFixedChangeOver() {
    const int weekday = LocalNow().dayOfWeek;
    if (!Planning().IsDayPartChangeOn(weekday)) return false;
    ShowMessageBox(u"To edit the \"DP Change Over Time\"\n Select Tools, Edit Store Hours\nUncheck " +
                       CurrentLang().DayName(static_cast<uint16_t>(weekday)) + u"'s use DP \n",
                   u"DP Change Fixed ", MB_OK | MB_ICONWARNING);
    return true;
}

void THalfHourSales::MoveChangeOver(int row, int col) {
    const int slot = SlotOf(row, col);
    if (!IsMarkerCol(col) || slot < 0) return;
    ClearChangeOverMarks();
    StringGrid1.SetCell(col, row, Marker());
    Forecast().SetChangeOverTime(Forecast().GetHalfHourLabel(static_cast<int16_t>(slot)).substr(0, changeOverTextLength_));
    AfterLevelChange();
}

void THalfHourSales::StringGrid1DblClick() {
    if (!Visible()) return;
    const int col = StringGrid1.Col();
    if (!IsMarkerCol(col)) return;
    if (pressCol_ != col || pressRow_ != StringGrid1.Row()) return;  // double click on another cell
    // The marker cells are not typed into by a double click.
    StringGrid1.SetEditorMode(false);
    editing_ = false;
    if (RefuseFixedChangeOver()) {
        PlaceChangeOverMark();
        return;
    }
    MoveChangeOver(StringGrid1.Row(), col);
    StoreGridEdits();
    ShowDayPartTotals();
}

void THalfHourSales::StringGrid1MouseDown(int x, int y) {
    if (!StringGrid1.MouseToCell(x, y, pressCol_, pressRow_)) pressCol_ = pressRow_ = -1;
    if (editing_ && IsSalesCol(editCol_)) {
        ValidateSalesCell(editRow_, editCol_);
        editing_ = false;  // committed: the wheel has nothing left to take back
    }
    StoreGridEdits();
    ShowDayPartTotals();
}

void THalfHourSales::StringGrid1MouseWheel() {
    if (!editing_) return;
    // The abandoned edit's own cell gets its text back.
    StringGrid1.SetEditorMode(false);
    StringGrid1.SetCell(editCol_, editRow_, editStartText_);
    editing_ = false;
}

void THalfHourSales::LeaveByKey(uint16_t key) {
    StringGrid1.SelectCell(2, 1);
    // A switch by key passes no tab change: the page stores what was typed
    // itself, as leaving by the tabs does.
    StoreGridEdits();
    editing_ = false;
    if (selectTabByKey) selectTabByKey(key);
}

void THalfHourSales::StringGrid1KeyDown(uint16_t& key, unsigned shift) {
    StringGrid& grid = StringGrid1;
    const int col = grid.Col();
    const int row = grid.Row();
    const auto otherHalf = [](int c) { return c < 3 ? c + 3 : c - 3; };
    switch (key) {
    case VK_ESCAPE:
        grid.SetEditorMode(false);
        if (editing_ && row == editRow_ && col == editCol_) grid.SetCell(editCol_, editRow_, editStartText_);
        editing_ = false;
        key = 0;
        break;
    case VK_LEFT:
    case VK_RIGHT: return;
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN: {
        if (key == VK_RETURN && shift != ssNone) {
            static constexpr int kPartner[] = {2, -1, 0, 5, -1, 3};
            if (col >= 0 && col <= 5 && kPartner[col] >= 0) grid.SelectCell(kPartner[col], row);
            key = 0;
            break;
        }
        if (IsSalesCol(col)) {
            ValidateSalesCell(row, col);
            editing_ = false;
            if (key != VK_RETURN) {
                grid.SetEditorMode(false);
                grid.SetCell(col, row, AmountText(SlotOf(row, col)));
            }
        } else if (IsMarkerCol(col)) {
            grid.SetEditorMode(false);
            if (!RefuseFixedChangeOver()) MoveChangeOver(row, col);
            editing_ = false;
            PlaceChangeOverMark();
        }
        ShowDayPartTotals();
        int nextCol = col;
        int nextRow = key == VK_UP ? row - 1 : row + 1;
        if (nextRow < 1) {
            nextCol = otherHalf(col);
            nextRow = kRows;
        } else if (nextRow > kRows) {
            nextCol = otherHalf(col);
            nextRow = 1;
        }
        grid.SelectCell(nextCol, nextRow);
        if (key == VK_RETURN && !errorShown_) grid.SetEditorMode(true);
        key = 0;
        break;
    }
    default: break;  // F2 to F7 reach the page first (LeaveByKey)
    }
    errorShown_ = false;
}

void THalfHourSales::FitColumnWidths() {
    const QFontMetrics metrics(ListBox1.Widget()->font());
    const int16_t language = MainWindowSettings().GetLanguageIndex();
    const int extra = MainWindowSettings().GetCurrencyIndex() == 4                   ? 25
                      : (language == 2 || language == 10 || language == 11) ? 30
                                                                               : 20;
    // A column is also as wide as the values it shows (the half-hour times
    // under a short heading), and the heading row keeps a taller script's
    // marks inside it.
    for (int col = 0; col < StringGrid1.ColCount(); ++col)
        StringGrid1.SetColWidth(col, std::max(metrics.horizontalAdvance(QString::fromStdU16String(StringGrid1.Cell(col, 0))) + extra,
                                              StringGrid1.WidthForTexts(col, 1, kRows)));
    StringGrid1.FitRowHeight(0, kRowHeight, 2 * kRowHeight);
    StringGrid1.FitRowTexts(0);
}

void THalfHourSales::CentreGrid() {
    // The grid lines lie inside the columns and rows here: the grid is as
    // wide and high as its cells and its frame.
    const int frame = 2 * static_cast<QFrame*>(StringGrid1.Widget())->frameWidth();
    int width = frame;
    for (int col = 0; col < StringGrid1.ColCount(); ++col) width += StringGrid1.ColWidth(col);
    int height = frame;
    for (int row = 0; row < StringGrid1.RowCount(); ++row) height += StringGrid1.RowHeight(row);
    StringGrid1.SetBounds((ClientWidth() - width) / 2, StringGrid1.Top(), width, height);
}

void THalfHourSales::SetTexts() {
    Label1.SetCaption(Msg(183));
    Label2.SetCaption(Msg(184));
    Label3.SetCaption(Msg(185));
    for (int col : {0, 3}) StringGrid1.SetCell(col, 0, Msg(187));
    for (int col : {1, 4}) StringGrid1.SetCell(col, 0, Msg(188));
    for (int col : {2, 5}) StringGrid1.SetCell(col, 0, Msg(189));
    SetCaption(Msg(186));
    PrintButton.SetCaption(Msg(386));
    const int16_t language = MainWindowSettings().GetLanguageIndex();
    const double points = language == 1 || language == 2 || language == 4 ? 12 : 14;
    for (Label* label : {&Label1, &Label2, &Label3}) label->SetFontSize(points);
}

void THalfHourSales::FormPaint() {
    const int16_t language = MainWindowSettings().GetLanguageIndex();
    const bool narrow = language == 8 || language == 14;
    const bool small = IsSmallDesktop();
    // Every paint places the three captions and their totals anew: where
    // they stand is worked out first and each moves once, to where it ends
    // (a move away and back would ask for the next paint, for ever).
    std::array<int, 3> captions = {small ? 90 : Label1.Left(), small ? 260 : Label2.Left(), narrow ? 500 : 490};
    std::array<int, 3> totals = {small ? 100 : Label4.Left(), small ? 275 : Label5.Left(), narrow ? 510 : 490};
    if (small) {
        for (Label* caption : {&Label1, &Label2, &Label3}) caption->SetTop(20);
        const int width = MainWindowSettings().GetCurrencyIndex() == 1 ? 112 : 100;
        for (Label* total : {&Label4, &Label5, &Label6}) total->SetBounds(total->Left(), total->Top(), width, 25);
    }
    HelpNow.SetCaption(Msg(230));
    if (!FirstPaintDone) {
        StringGrid1.SelectCell(2, 1);
        FirstPaintDone = true;
    }
    for (Label* label : {&Label1, &Label2, &Label3}) label->SetFontSize(narrow ? 10 : 12);
    FitTotalCaptions(captions);
    if (small) KeepSmallDesktopCaptionsApart(captions, totals);
    const std::array<Label*, 3> captionLabels = {&Label1, &Label2, &Label3};
    const std::array<Label*, 3> totalLabels = {&Label4, &Label5, &Label6};
    for (std::size_t i = 0; i < 3; ++i) {
        captionLabels[i]->SetLeft(captions[i]);
        totalLabels[i]->SetLeft(totals[i]);
    }
    PrintButton.SetLeft(narrow ? 3 : 32);
    PrintButton.SetTop(464);
    if (small) {
        const int pageWidth = language == 1 || language == 2 ? 745 : 725;
        // The scroll ranges follow the size the page takes: set once, not
        // first for the page's least size and then for the size it took.
        SizeSmallDesktopPageOnly(*this, pageWidth, 580);
        SizeSmallDesktopPage(*this, ClientWidth(), ClientHeight(), ClientWidth() + 5, ClientHeight() + 43);
    }
}

// The three total captions stand side by side at `lefts`, each above its
// total: one that a language writes longer than the room up to the next
// (or the page's edge), or whose letters would reach down into its total's
// (a taller script under the captions' top on a small desktop), takes a
// smaller type.
void THalfHourSales::FitTotalCaptions(const std::array<int, 3>& lefts) {
    constexpr int kGap = 6;
    // Where the letters of a total begin: its line stands centred in it.
    auto lettersTop = [](const Label& total) {
        const QFontMetrics metrics(total.Widget()->font());
        const std::u16string caption = total.Caption();
        const QRect ink = metrics.boundingRect(QString::fromStdU16String(caption.empty() ? u"0" : caption));
        return total.Top() + (total.Height() - metrics.height()) / 2 + metrics.ascent() + ink.top();
    };
    FitLabel(Label1, lefts[1] - kGap - lefts[0], lettersTop(Label4) - Label1.Top());
    FitLabel(Label2, lefts[2] - kGap - lefts[1], lettersTop(Label5) - Label2.Top());
    FitLabel(Label3, ShownClientWidth() - kGap - lefts[2], lettersTop(Label6) - Label3.Top());
}

// On a small desktop the three captions stand closer together: a caption
// that would still run into the next one in the smallest type pushes it,
// and its total, to the right.
void THalfHourSales::KeepSmallDesktopCaptionsApart(std::array<int, 3>& captions, std::array<int, 3>& totals) const {
    const std::array<const Label*, 3> labels = {&Label1, &Label2, &Label3};
    for (std::size_t i = 1; i < 3; ++i) {
        const int end = captions[i - 1] + labels[i - 1]->Widget()->sizeHint().width() + 8;
        if (captions[i] >= end) continue;
        totals[i] += end - captions[i];
        captions[i] = end;
    }
}

void THalfHourSales::OnClickPrintButton() { PrintHalfHourReport(); }
