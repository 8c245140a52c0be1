/*
 * Runs the page on which the manager edits the product slots and answers for unknown products of a
 * recalled forecast. The resolver and the model hold the data; the page calls them and then
 * redraws grids, update box and buttons through Reflect or FillGrid. StringGrid1 serves Day Parts
 * 1 and 2 and takes typing, while StringGrid2 shows Day Part 3. One list box serves both replacing
 * and clearing, told apart by replaceIndexMode_ and clearIndexMode_. Typed text goes into the
 * model through the two check methods, and a refill replaces whatever the cells held.
 */
#include "forecast/forms/TNewMixSales.h"

#include "forecast/PlanningServices.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/SharedConsts.h"
#include "platform/Modal.h"
#include "ui/Desktop.h"
#include "ui/TextFit.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace pallix {

namespace {


constexpr int kRows = 24;
constexpr int kRowHeight = 15;
constexpr int kEditorButtonWidth = 57;  // the ignore editor's arrow and Done
constexpr int kNameWidthLimit = 250;  // NameWidthLimit
// Lies 20 pixels under the limit, which leaves room for the dots.
constexpr int kNameWidthCut = 230;
const QColor kNavy(0, 0, 128);
const QColor kCream(255, 251, 240);
const QColor kYellow(255, 255, 0);
const QColor kMaroon(128, 0, 0);
const QColor kRed(255, 0, 0);

// Belongs to the process and not to the page object, so the first cell selection in FormPaint
// happens once per run.
bool FirstSelectionDone = false;

// "%d" of v, or "%2d" (right-aligned in two places) with `width` 2.
std::u16string Number(int v, std::size_t width = 0)
{
    const std::string digits = std::to_string(v);
    std::u16string out(digits.size() < width ? width - digits.size() : 0, u' ');
    return out + std::u16string(digits.begin(), digits.end());
}

// Removes characters from the end until the text is at most `cut` wide,
// then appends "...". Texts no wider than `limit` come back unchanged.
template <typename Measure>
std::u16string Shorten(std::u16string_view text, int limit, int cut, Measure width)
{
    std::u16string s(text);
    if (width(s) <= limit)
        return s;
    // With 250 and 230 a text 240 pixels wide has already come back whole, while one of 251
    // shrinks to 230 or less before the dots follow. The test for an empty text ends the loop even
    // when a narrow label makes the cut negative.
    while (!s.empty() && width(s) > cut)
        s.pop_back();
    return s + std::u16string(Ellipsis);
}

// Column widths are measured with this font, so it must keep the face and size that BuildControls
// gives the grids. As a local static it is created at the first call, when the application object
// a QFont needs exists.
const QFont& GridFont()
{
    static const QFont font(QStringLiteral("Arial"), 8);
    return font;
}

QString Q(std::u16string_view s)
{
    // A QChar is one 16-bit unit like char16_t, and this constructor copies the text, so the
    // result may outlive the view.
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

}  // namespace

// --- construction ---------------------------------------------------------------

TNewMixSales::TNewMixSales(MixPageHost* host) : host_(host)
{
    // The controls are complete before the model learns of its view, so a call from the model
    // would not meet a half-built page.
    BuildControls();
    Model().SetView(this);
    OnCreate = [this] { FormCreate(); };
    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    OnPaint = [this] { FormPaint(); };
    OnActivate = [this] { FormActivate(); };
}

TNewMixSales::~TNewMixSales()
{
    // Another page may have registered itself since; only this page's own registration is
    // withdrawn.
    if (Model().View() == this)
        Model().SetView(nullptr);
}

void TNewMixSales::BuildControls()
{
    SetCaption(u"Names and Mix");
    SetClientSize(792, 573);
    SetColor(kNavy);
    SetFont({u"Arial", 8});

    // Both grids share the StringGrid1 handlers. The handlers ask for the day part to decide
    // whether a cell may be edited, and editing is switched on for StringGrid1 alone.
    for (StringGrid* g : {&StringGrid1, &StringGrid2}) {
        g->SetFixedCols(0);
        g->SetFixedRows(1);
        g->SetColor(kCream);
        g->SetDefaultColWidth(84);
        g->SetDefaultRowHeight(kRowHeight);
        g->SetScrollBars(false);
        g->SetFont({u"Arial", 8});
        g->OnSelectCell = [this](int col, int row, bool& canSelect) { StringGrid1SelectCell(col, row, canSelect); };
        g->OnGetEditText = [this](int col, int row, std::u16string& text) { StringGrid1GetEditText(col, row, text); };
        g->OnSetEditText = [this](int col, int row, const std::u16string& text) {
            StringGrid1SetEditText(col, row, text);
        };
        g->OnKeyDown = [this](std::uint16_t& key, unsigned shift) { StringGrid1KeyDown(key, shift); };
        g->OnMouseDown = [this](Qt::MouseButton, int, int) { StringGrid1MouseDown(); };
        g->OnMouseWheel = [this](int delta, bool&) {
            if (delta < 0)
                StringGrid1MouseWheelDown();
            else
                StringGrid1MouseWheelUp();
        };
        // Column 0 carries the slot number. ClearGrids starts at column 1 and leaves it standing.
        for (int r = 1; r <= kRows; ++r)
            g->SetCell(0, r, Number(r, 2));
    }
    StringGrid1.SetBounds(192, 105, 426, 401);
    StringGrid1.SetEditing(true);
    StringGrid1.SetTabs(true);
    StringGrid2.SetBounds(57, 134, 426, 401);
    StringGrid2.Hide();

    DayPartBtn.SetBounds(8, 31, 97, 41);
    DayPartBtn.SetFont({{}, 0, 16});
    DayPartBtn.OnClick = [this] { DayPartBtnClick(); };
    ClearBtn.SetBounds(687, 93, 97, 29);
    ClearBtn.OnClick = [this] { ClearButtonClick(); };

    ListBox1.SetBounds(624, 93, 43, 388);
    for (int k = 1; k <= kRows; ++k)
        ListBox1.AddItem(Number(k));
    ListBox1.Hide();
    ListBox1.OnKeyDown = [this](std::uint16_t& key, unsigned shift) { ListBox1KeyDown(key, shift); };
    ListBox1.OnDblClick = [this] { ListBox1DblClick(); };
    Label1.SetBounds(626, 78, 40, 15);
    Label1.SetFont({{}, 0, 13, true});
    Label1.SetFontColor(kYellow);
    Label1.Hide();

    // The box ends where the grid's headers begin (top 80).
    MixUpdateGroupBox.SetBounds(128, 8, 473, 72);
    MixUpdateGroupBox.SetColor(kYellow);
    MixUpdateGroupBox.Hide();
    Label3.SetAutoSize(false);
    Label3.SetBounds(8, 16, 300, 25);
    Label3.SetAlignment(Alignment::Center);
    Label3.SetColor(Qt::white);
    Label3.SetFont({{}, 0, 19, true});
    Label3.SetFontColor(kRed);
    Label2.SetAutoSize(false);
    Label2.SetBounds(316, 16, 25, 25);
    Label2.SetFont({{}, 0, 21, true});
    Label2.SetFontColor(kRed);
    IgnoreBtn.SetBounds(8, 44, 89, 25);
    AddBtn.SetBounds(104, 44, 89, 25);
    ReplaceBtn.SetBounds(200, 44, 89, 25);
    // The three answers stay off until the resolver presents a product.
    for (Button* b : {&IgnoreBtn, &AddBtn, &ReplaceBtn})
        b->SetEnabled(false);
    IgnoreBtn.OnClick = [this] { IgnoreBtnClick(); };
    AddBtn.OnClick = [this] { AddBtnClick(); };
    ReplaceBtn.OnClick = [this] { ReplaceBtnClick(); };
    Control::KeepKeyboardAmong({&IgnoreBtn, &AddBtn, &ReplaceBtn});

    HelpNow.SetBounds(0, 0, 113, 25);
    HelpNow.OnClick = [this] { WhatDoIDoNow(); };
    Label7.SetBounds(607, 31, 180, 15);
    Label7.SetFontColor(kYellow);
    Label7.Hide();

    IgnoreProductList.SetBounds(531, 196, 121, 402);
    IgnoreProductList.SetMultiSelect(true);
    IgnoreProductList.Hide();
    IgnoreProductList.OnClick = [this] { IgnoreProductListClick(); };
    // Names are chosen with the keyboard as with the mouse (Space marks one).
    IgnoreProductList.OnKeyDown = [this](std::uint16_t& key, unsigned) {
        if (key == VK_SPACE || key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
            key == VK_HOME || key == VK_END)
            IgnoreProductListClick();
    };
    AcceptButton.SetBounds(727, 140, kEditorButtonWidth, 37);
    AcceptButton.SetFont({u"Arial", 0, 27, true});
    AcceptButton.Hide();
    AcceptButton.OnClick = [this] { AcceptButtonOnClick(); };
    IgnEditDone.SetBounds(727, 196, kEditorButtonWidth, 37);
    IgnEditDone.SetFont({u"Arial", 0, 16, true});
    IgnEditDone.Hide();
    IgnEditDone.OnClick = [this] { IgnEditDoneOnClick(); };

    MaxProductsBox.SetBounds(8, 384, 200, 130);
    MaxProductsBox.SetColor(kMaroon);
    MaxProductsBox.Hide();
    MaxProductsBox.SetEnabled(false);
    for (Label* l : {&Label5, &Label6}) {
        l->SetFont({u"Arial", 0, 13, true});
        l->SetFontColor(Qt::white);
    }
    Label5.SetBounds(10, 20, 180, 16);
    Label6.SetBounds(10, 45, 180, 16);
    for (Label* l : {&Label5, &Label6})
        FitLabel(*l, MaxProductsBox.Width() - 2 * l->Left());
    MaxProductsOK.SetBounds(60, 80, 75, 33);
    MaxProductsOK.OnClick = [this] { MaxProductsClick(); };

    // Needs the bounds set above, because it also arranges the lines of the update box from the
    // heights of its label and buttons.
    ApplyLanguage();
    SetGridHeaders();
}

// --- queries for the main window ------------------------------------------------------

bool TNewMixSales::IsResolving() const { return resolver_.Waiting() || !DayPartBtn.Enabled(); }

// The host's ignore file items stay off with no entry or a single one.
bool TNewMixSales::CanEditIgnoreFile() const { return Model().GetIgnoreCount() >= 2; }

// --- page events ------------------------------------------------------------------------

void TNewMixSales::FormCreate()
{
    // The settings file is loaded by the main window before this page is
    // used; nothing of the corporate drag mode applies to the window layer.
    if (IsSmallDesktop())
        SmallDesktopLayout();
}

// A desktop lower than 600 pixels: the page is laid out in 640 x 480, the
// index list shorter, the update box's texts and the buttons smaller.
void TNewMixSales::SmallDesktopLayout()
{
    SetClientSize(640, 480);
    ListBox1.SetHeight(245);
    Label3.SetBounds(Label3.Left(), 10, 350, 25);
    Label2.SetBounds(Label3.Left() + Label3.Width() + 8, 10, 25, 25);
    // Label3 at 8 with a width of 350 puts Label2 at 366 and its right edge at 391. That asks for
    // 399, so a box of 473 keeps its width.
    MixUpdateGroupBox.SetWidth(std::max(MixUpdateGroupBox.Width(), Label2.Left() + Label2.Width() + 8));
    // Multiplying before dividing keeps the integers useful: 97 becomes 87 and 41 becomes 36,
    // where 9 / 10 alone would be 0.
    for (Button* b : {&ClearBtn, &IgnoreBtn, &ReplaceBtn, &AddBtn, &DayPartBtn})
        b->SetBounds(b->Left(), b->Top(), b->Width() * 9 / 10, b->Height() * 9 / 10);
}

void TNewMixSales::FormShow()
{
    // The ignore editor and the notice of a full list are closed whenever the page is shown again.
    AcceptButton.Hide();
    IgnoreProductList.Hide();
    IgnEditDone.Hide();
    MaxProductsBox.SetBounds(ClientWidth() / 4, ClientHeight() / 4, MaxProductsBox.Width(), MaxProductsBox.Height());
    MaxProductsBox.Hide();
    MaxProductsBox.SetEnabled(false);
    // While a product waits the page stays on its day part (the shared copy
    // may be in the words of an earlier language).
    const int shared = DayPartOfCaption(MainWindowSettings().GetCurrentDayPart());
    // A shared caption that is none of the three comes back as -1 and counts as Day Part 1.
    SetDayPart(resolver_.Waiting() ? DayPart() : (shared < 0 ? 0 : shared));
    SetGridHeaders();
    ShowGridOfDayPart();
    // The grid takes the keyboard first; the next call passes it to the update box if that is open
    // with an enabled button.
    ShownGrid().SetFocus();
    FocusResolutionBox();
    for (StringGrid* g : {&StringGrid1, &StringGrid2})
        for (int r = 1; r <= kRows; ++r)
            g->SetCell(0, r, Number(r, 2));
    FillGrid();
    Planning().CalcDayPartSales();
    ApplyLanguage();
    if (MainWindowSettings().GetLanguageIndex() == 8) {
        Label7.SetCaption(u"Pallix name must be in English");
        Label7.Show();
    } else {
        Label7.Hide();
    }
    // Stands after FillGrid, which enables CLEAR by the day part alone. This call takes the button
    // away again while the update box or the editor is open.
    UpdateControlStates();
}

void TNewMixSales::FormActivate()
{
    SetGridHeaders();
    FillGrid();
}

void TNewMixSales::FormPaint()
{
    const KeepMainScroll keep;
    HelpNow.SetCaption(Msg(230));
    WidenForCaption(HelpNow, 113, MixUpdateGroupBox.Left() - 6);  // up to the update box
    if (IsSmallDesktop()) {
        const std::int16_t language = MainWindowSettings().GetLanguageIndex();
        const int width = language == 1 || language == 2 ? 800 : 705;
        SizeSmallDesktopPage(*this, width, 600, width - 10, 550);
    }
    ShowGridOfDayPart();
    // An open index list puts the first selection off to a later paint.
    if (!FirstSelectionDone && !replaceIndexMode_ && !clearIndexMode_) {
        StringGrid1.SelectCell(3, 1);
        StringGrid2.SelectCell(3, 1);
        FirstSelectionDone = true;
    }
    if (Label3.Caption().empty() && MixUpdateGroupBox.Visible()) {
        // The resolution has presented its last product.
        SetResolutionButtons(0, 0, 0);
        SetDayPart(0);
        SetGridHeaders();
        FillGrid();
    }
    // Asked again at each paint, because the count changes with the manager's actions on the
    // ignore list.
    if (host_)
        host_->SetIgnoreFileItemsEnabled(CanEditIgnoreFile());
    UpdateControlStates();
}

// The day part is handed over as its caption, which FormShow turns back into a number.
void TNewMixSales::FormHide() { MainWindowSettings().SetCurrentDayPart(DayPartBtn.Caption()); }

void TNewMixSales::FormMouseDown() { CloseIndexList(); }

void TNewMixSales::UpdateControlStates()
{
    // The states follow from what is visible at this moment, so the call belongs after the box or
    // the editor has been shown or hidden.
    const bool boxShown = MixUpdateGroupBox.Visible();
    const bool editorShown = IgnoreProductList.Visible();
    DayPartBtn.SetEnabled(!boxShown && !editorShown && !resolver_.Waiting());
    const bool clearOff = DayPart() == 2 || boxShown || editorShown;
    if (clearOff) {
        ClearBtn.SetEnabled(false);
        ClearBtn.Hide();
    } else {
        ClearBtn.SetEnabled(true);
        ClearBtn.Show();
    }
}

// --- day parts ------------------------------------------------------------------------------

void TNewMixSales::SetDayPart(int dayPart)
{
    resolver_.SetDayPart(dayPart);
    // Reads the day part back from the resolver, which turns a number outside 0 to 2 into 0.
    // Caption, shared setting and resolver thus agree.
    DayPartBtn.SetCaption(DayPartCaption(resolver_.DayPart()));
    MainWindowSettings().SetCurrentDayPart(DayPartBtn.Caption());
}

void TNewMixSales::ShowGridOfDayPart()
{
    // The grid to show first: a focused grid that hides first hands the
    // focus on as a Tab would.
    ShownGrid().Show();
    (DayPart() == 2 ? StringGrid1 : StringGrid2).Hide();
}

void TNewMixSales::NextDayPart()
{
    // Goes from 0 to 1 to 2 and back to 0. The grid must be switched before the focus and the
    // refill, which both work on the shown one.
    SetDayPart((DayPart() + 1) % 3);
    ShowGridOfDayPart();
    // The focus is moved only on a visible page, so a change on a hidden page does not pull the
    // keyboard over.
    if (Visible())
        ShownGrid().SetFocus();
    SetGridHeaders();
    FillGrid();
}

void TNewMixSales::DayPartBtnClick()
{
    const KeepMainScroll keep;
    // The edit ends before the day part changes. Otherwise the next mouse press would check the
    // remembered row against the other product list.
    editInProgress_ = 0;
    StringGrid1.SetEditorMode(false);
    NextDayPart();
    CloseIndexList();
    if (DayPart() == 2)
        ClearBtn.SetEnabled(false);
    IgnoreProductList.SetEnabled(DayPart() != 2);
    AcceptButton.SetEnabled(DayPart() != 2);
    // The names offered depend on the day part, so the list is filled again after the change.
    FillIgnoreProductList();
    UpdateControlStates();
}

// --- the grid ---------------------------------------------------------------------------------

void TNewMixSales::ClearGrids()
{
    // Both grids are emptied, so the hidden one keeps no rows of an earlier day part.
    for (StringGrid* g : {&StringGrid1, &StringGrid2})
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= 4; ++c)
                g->SetCell(c, r, u"");
}

void TNewMixSales::SetGridHeaders()
{
    for (StringGrid* g : {&StringGrid1, &StringGrid2}) {
        // Columns 0 to 3 take the consecutive messages 166 to 169. The heading of column 4 depends
        // on the day part, which is why the headers are set again after a change.
        for (int c = 0; c < 4; ++c)
            g->SetCell(c, 0, Msg(166 + c));
        g->SetCell(4, 0, Msg(DayPart() == 0 ? 171 : 170));
    }
}

void TNewMixSales::FillGrid()
{
    ClearGrids();
    const int dp = DayPart();
    StringGrid& g = ShownGrid();
    ClearBtn.SetEnabled(dp != 2);
    for (int r = 1; r <= kRows; ++r) {
        const auto i = static_cast<std::int16_t>(r - 1);
        const ProductSlot& p = dp == 0 ? Model().ProductDayPart1(i) : Model().ProductDayPart2(i);
        // The name is shortened for display alone. Column 1 cannot be selected and StoreGridEdits
        // compares columns 2 and 3, so the cut text does not get back into the model.
        g.SetCell(1, r, ShortenPosName(p.PosName));
        g.SetCell(2, r, p.PallixName);
        g.SetCell(3, r, TotalText(p.TotalPatties));
        g.SetCell(4, r, p.CrossOver == CrossOverMark ? CrossOverMark : u"");
    }
    // Widths come first, since PlaceGrid adds them up to find the grid's size and position.
    FitColumnWidths();
    PlaceGrid();
}

int TNewMixSales::GridTextWidth(std::u16string_view text)
{
    return QFontMetrics(GridFont()).horizontalAdvance(Q(text));
}

std::u16string TNewMixSales::ShortenPosName(std::u16string_view text) const
{
    return Shorten(text, kNameWidthLimit, kNameWidthCut, [](const std::u16string& s) { return GridTextWidth(s); });
}

std::u16string TNewMixSales::FitTextToLabel(std::u16string_view text) const
{
    // Measures with the label's own font, which is larger than the grid's. A label 300 pixels wide
    // cuts a longer name to 280 before adding the dots.
    const QFontMetrics metrics(Label3.Widget()->font());
    const int width = Label3.Width();
    return Shorten(text, width, width - 20, [&metrics](const std::u16string& s) {
        return metrics.horizontalAdvance(Q(s));
    });
}

void TNewMixSales::FitColumnWidth(int col)
{
    StringGrid& g = ShownGrid();
    int widest = 0;
    // Row 0 counts too, so a long translated heading widens its column like a long name does.
    for (int r = 0; r < g.RowCount(); ++r)
        widest = std::max(widest, GridTextWidth(g.Cell(col, r)));
    // The 15 pixels are the margin around the text: a widest text of 69 gives a column of 84.
    g.SetColWidth(col, widest + 15);
}

void TNewMixSales::FitColumnWidths()
{
    for (int c = 0; c <= 4; ++c)
        FitColumnWidth(c);
    // A taller script keeps its marks inside the heading row.
    StringGrid& g = ShownGrid();
    g.FitRowHeight(0, kRowHeight, 2 * kRowHeight);
    g.FitRowTexts(0);
}

void TNewMixSales::PlaceGrid()
{
    StringGrid& g = ShownGrid();
    int width = 6;
    for (int c = 0; c < g.ColCount(); ++c)
        width += g.ColWidth(c);
    int height = 6;
    for (int r = 0; r < g.RowCount(); ++r)
        height += g.RowHeight(r);
    // A third of the free width goes to the left and the rest to the right, where the index list
    // stands. A page of 792 and a grid of 426 give a left edge of 122.
    const int left = (ClientWidth() - width) / 3;
    // The height can grow but not shrink here. 25 rows of 15 pixels need 381, so the initial 401
    // stays until taller rows need more.
    g.SetBounds(left, 80, width, std::max(g.Height(), height));
    // The index list and its label follow the grid's right edge, which moves with the column
    // widths.
    if (&g == &StringGrid1) {
        ListBox1.SetLeft(left + width + 20);
        Label1.SetLeft(left + width + 20);
    }
}

// --- editing ------------------------------------------------------------------------------------

void TNewMixSales::StringGrid1SelectCell(int col, int /*row*/, bool& canSelect)
{
    // Pallix name and total are the editable columns, and Day Part 3 has none.
    canSelect = (col == 2 || col == 3) && DayPart() != 2;
}

void TNewMixSales::StringGrid1GetEditText(int col, int row, std::u16string& text)
{
    // Remembers the cell and its text as editing starts. Escape and the wheel restore from these
    // fields, and a mouse press uses them to find the cell being left.
    editRow_ = static_cast<std::uint16_t>(row);
    editColumn_ = static_cast<std::uint16_t>(col);
    editStartText_ = text;
    editInProgress_ = 1;
}

// Single keystrokes are not followed; the checks read the finished text from the cell.
void TNewMixSales::StringGrid1SetEditText(int, int, const std::u16string&) {}

bool TNewMixSales::IsBlankName(std::u16string_view text)
{
    // An empty text does not count as blank, but one made of spaces alone does.
    return !text.empty() && text.find_first_not_of(u' ') == std::u16string_view::npos;
}

void TNewMixSales::ShowEditError(int message)
{
    ShowAppMessageBox(Msg(message), Msg(27), AppButtons::Ok);
    FocusMainWindow();
    // Stops StringGrid1KeyDown from reopening the editor right after the message.
    editMessageShown_ = 1;
}

void TNewMixSales::CheckPallixNameEdit(std::uint16_t row, std::uint16_t col)
{
    if (col != 2 || row < 1 || row > kRows || DayPart() == 2)
        return;
    // Grid row 1 is slot 0. The check stores an accepted name itself, and the page shows the text
    // it hands back, whether the name was accepted or not.
    const CellCheck check = CheckPallixName(Model(), DayPart(), row - 1, StringGrid1.Cell(2, row));
    StringGrid1.SetCell(2, row, check.cellText);
    if (check.message >= 0)
        ShowEditError(check.message);
    // A new name can change the width of its column and with it the place of the grid.
    FitColumnWidths();
    PlaceGrid();
}

void TNewMixSales::CheckTotalPattiesEdit(std::uint16_t row, std::uint16_t col)
{
    if (col != 3 || row < 1 || row > kRows || DayPart() == 2)
        return;
    const CellCheck check = CheckTotalPatties(Model(), DayPart(), row - 1, StringGrid1.Cell(3, row));
    StringGrid1.SetCell(3, row, check.cellText);
    if (check.message >= 0) {
        // The edit is closed before the message appears, so a later mouse press finds no open edit
        // for this cell.
        editInProgress_ = 0;
        StringGrid1.SetEditorMode(false);
        ShowEditError(check.message);
    }
}

void TNewMixSales::RestoreEditedCell()
{
    if (editInProgress_)
        StringGrid1.SetCell(editColumn_, editRow_, editStartText_);
}

void TNewMixSales::StringGrid1KeyDown(std::uint16_t& key, unsigned shift)
{
    StringGrid& g = ShownGrid();
    switch (key) {
    // Left and Right keep their key value and leave the edit open, so the cursor can move within
    // the text.
    case VK_LEFT:
    case VK_RIGHT:
        return;
    case VK_ESCAPE:
        g.SetEditorMode(false);
        // The old text returns only if the cursor still stands on the cell where the edit began;
        // otherwise it would overwrite a cell the manager has already left.
        if (editInProgress_ && g.Row() == editRow_ && g.Col() == editColumn_)
            g.SetCell(editColumn_, editRow_, editStartText_);
        editInProgress_ = 0;
        CloseIndexList();
        // Zero marks the key as used up, as in the VCL. The branches that return early leave it
        // for the grid.
        key = 0;
        break;
    case VK_F1:
        editInProgress_ = 0;
        g.SetEditorMode(false);
        // A waiting product belongs to the day part it was presented on and
        // the actions take its line from there: like the Day Part button,
        // F1 waits for the manager's answer.
        if (!resolver_.Waiting())
            NextDayPart();
        UpdateControlStates();
        key = 0;
        break;
    case VK_TAB:
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN: {
        const int c = g.Col();
        const int r = g.Row();
        // Tab, Enter, Up and Down all finish the entry in the same way before the cursor moves.
        if (DayPart() != 2 && (c == 2 || c == 3)) {
            if (c == 2)
                CheckPallixNameEdit(static_cast<std::uint16_t>(r), 2);
            else
                CheckTotalPattiesEdit(static_cast<std::uint16_t>(r), 3);
            editInProgress_ = 0;
            g.SetEditorMode(false);
            const auto i = static_cast<std::int16_t>(r - 1);
            // Shows what the model holds after the check, so a refused entry gives way to the
            // stored value.
            if (c == 2)
                g.SetCell(2, r, DayPart() == 0 ? Model().GetPallixNameDayPart1(i) : Model().GetPallixNameDayPart2(i));
            else
                g.SetCell(3, r, TotalText(DayPart() == 0 ? Model().GetTotalPattiesDayPart1(i)
                                                         : Model().GetTotalPattiesDayPart2(i)));
        }
        // Moves within the column and wraps round: Up from row 1 goes to 24, and Down from row 24
        // goes to 1. Tab and Enter count as Down.
        const int next = key == VK_UP ? (r <= 1 ? kRows : r - 1) : (r >= kRows ? 1 : r + 1);
        g.SelectCell(c, next);
        // After an error message the next cell is selected without opening its editor.
        if (!editMessageShown_)
            g.SetEditorMode(true);
        key = 0;
        break;
    }
    default:
        if (key >= VK_F2 && key <= VK_F7 && shift == ssNone) {
            // A switch by key passes no tab change: the page stores what was
            // typed itself, as leaving by the tabs does.
            StoreGridEdits();
            if (host_)
                host_->SelectTabByKey(key);
            key = 0;
            break;
        }
        // Typing: the grid's editor takes the key.
        editMessageShown_ = 0;
        return;
    }
    editMessageShown_ = 0;
}

void TNewMixSales::StringGrid1MouseDown()
{
    // Checks the remembered cell and not the grid's current one, because the press may already
    // have moved the selection.
    if (editInProgress_) {
        if (editColumn_ == 3)
            CheckTotalPattiesEdit(editRow_, 3);
        else if (editColumn_ == 2)
            CheckPallixNameEdit(editRow_, 2);
        editInProgress_ = 0;
    }
    StoreGridEdits();
}

void TNewMixSales::StringGrid1MouseWheelDown()
{
    if (!editInProgress_)
        return;
    // Must run before the flag is cleared, since it restores the text only while an edit is open.
    RestoreEditedCell();
    editInProgress_ = 0;
}

// Either wheel direction gives up the open edit.
void TNewMixSales::StringGrid1MouseWheelUp() { StringGrid1MouseWheelDown(); }

void TNewMixSales::StoreGridEdits()
{
    const int dp = DayPart();
    if (dp == 2)
        return;
    // Only cells whose text differs from the model were typed into; they
    // pass the same checks as on Enter.
    for (int r = 1; r <= kRows; ++r) {
        const auto i = static_cast<std::int16_t>(r - 1);
        const ProductSlot& p = dp == 0 ? Model().ProductDayPart1(i) : Model().ProductDayPart2(i);
        // The comparison spares untouched rows the check, and with it the messages and the new
        // layout it can bring.
        if (StringGrid1.Cell(2, r) != p.PallixName)
            CheckPallixNameEdit(static_cast<std::uint16_t>(r), 2);
        // Compared as text, so a typed "007" differs from a stored 7 and goes through the check.
        if (StringGrid1.Cell(3, r) != TotalText(p.TotalPatties))
            CheckTotalPattiesEdit(static_cast<std::uint16_t>(r), 3);
    }
}

// --- the resolution box ---------------------------------------------------------------------------

void TNewMixSales::SetResolutionButtons(std::uint8_t ignore, std::uint8_t add, std::uint8_t replace)
{
    // A single nonzero flag is enough to open the box, and three zeros close it.
    if (ignore || add || replace) {
        MixUpdateGroupBox.Show();
        MixUpdateGroupBox.BringToFront();
        ClearBtn.SetEnabled(false);
    } else {
        // The keyboard on the box goes back to the grid before the box
        // hides (hiding would hand it on as a Tab does).
        const QWidget* focus = QApplication::focusWidget();
        if (focus != nullptr && MixUpdateGroupBox.Widget()->isAncestorOf(focus) && Visible())
            ShownGrid().SetFocus();
        MixUpdateGroupBox.Hide();
        ClearBtn.SetEnabled(true);
    }
    // Shown in both cases. Reflect runs UpdateControlStates afterwards, which hides the button
    // again while the box is open.
    ClearBtn.Show();
    IgnoreBtn.SetEnabled(ignore != 0);
    AddBtn.SetEnabled(add != 0);
    ReplaceBtn.SetEnabled(replace != 0);
    // Comes after the buttons are switched, because it looks for the first enabled one.
    FocusResolutionBox();
}

void TNewMixSales::FocusResolutionBox()
{
    // An open index list keeps the keyboard, so the box does not take it away in the middle of a
    // choice.
    if (!Visible() || !MixUpdateGroupBox.Visible() || ListBox1.Visible())
        return;
    for (Button* b : {&IgnoreBtn, &AddBtn, &ReplaceBtn})
        if (b->Enabled()) {
            b->SetFocus();
            return;
        }
}

void TNewMixSales::UpdateAddButton() { AddBtn.SetEnabled(resolver_.AddAllowed()); }

void TNewMixSales::UpdateReplaceButton() { ReplaceBtn.SetEnabled(resolver_.ReplaceAllowed()); }

// Brings the page in line after an action of the resolver. Presented fills the box and Ended
// empties and closes it; the other outcomes leave the box alone. The grid is redrawn in each case,
// as a slot may have changed.
void TNewMixSales::Reflect(ProductResolver::Outcome outcome)
{
    using Outcome = ProductResolver::Outcome;
    if (outcome == Outcome::Presented) {
        const std::u16string& name = resolver_.PresentedPosName();
        // On Day Part 1 the name is shown in full; on the others it is cut to the label's width.
        Label3.SetCaption(DayPart() == 0 ? name : FitTextToLabel(name));
        Label2.SetCaption(resolver_.PresentedIsCrossOver() ? CrossOverMark : u"");
        if (DayPart() == 0)
            Label2.SetFontSize(20);
        if (replaceIndexMode_) {
            // IGNORE with the index list open: the list stays for the next product.
            ListBox1.SetItems(resolver_.ReplaceItems());
            // ADD stays off while an index is being chosen, and REPLACE stays on because a second
            // press confirms the choice.
            SetResolutionButtons(1, 0, 1);
        } else {
            SetResolutionButtons(1, resolver_.AddAllowed() ? 1 : 0, resolver_.ReplaceAllowed() ? 1 : 0);
        }
    } else if (outcome == Outcome::Ended) {
        Label3.SetCaption(u"");
        Label2.SetCaption(u"");
        SetResolutionButtons(0, 0, 0);
    }
    // The walk may have moved the resolver to another day part. Setting its own value again renews
    // the caption and the shared setting before grid and headers follow.
    SetDayPart(DayPart());
    ShowGridOfDayPart();
    SetGridHeaders();
    FillGrid();
    UpdateControlStates();
}

void TNewMixSales::RecallStarted()
{
    SetDayPart(0);
    ShowGridOfDayPart();
    SetGridHeaders();
    FillGrid();
}

void TNewMixSales::ResolveProducts()
{
    // A list left open from earlier would keep replaceIndexMode_ set, and Reflect would then treat
    // the first product as part of that choice.
    CloseIndexList();
    // Opens the box with all buttons on. Reflect then sets their real states, or closes the box
    // when the walk ends without a product to present.
    SetResolutionButtons(1, 1, 1);
    Reflect(resolver_.Begin());
}

void TNewMixSales::RecallFailed()
{
    if (resolver_.Waiting()) {
        // A product of the earlier forecast that still waited is given up,
        // so the Day Part button and the tabs come back.
        CloseIndexList();
        resolver_.EndResolution();
        // EndResolution reports no outcome, so the page passes Ended itself to empty and close the
        // box.
        Reflect(ProductResolver::Outcome::Ended);
        return;
    }
    SetResolutionButtons(0, 0, 0);
    UpdateControlStates();
}

void TNewMixSales::ShowNamesAndMix()
{
    // The host may be null, and the request then does nothing.
    if (host_)
        host_->ShowNamesAndMix();
}

void TNewMixSales::FocusMainWindow()
{
    if (host_)
        host_->FocusMainWindow();
}

void TNewMixSales::IgnoreBtnClick()
{
    const auto outcome = resolver_.Ignore();
    // A refused product still waits, so the box and the grid stay as they are and the manager can
    // choose another answer.
    if (outcome == ProductResolver::Outcome::Refused) {
        ShowAppMessageBox(u"The Ignore File is full.\nRemove items with Edit ignore files.", Msg(27),
                          AppButtons::Ok);
        FocusMainWindow();
        return;
    }
    Reflect(outcome);
}

void TNewMixSales::AddBtnClick()
{
    const auto outcome = resolver_.Add();
    if (outcome == ProductResolver::Outcome::Refused) {
        // Borrows the two lines of the notice that AcceptButtonOnClick opens, so both places use
        // the same words.
        ShowAppMessageBox(Label5.Caption() + u"\n" + Label6.Caption(), Msg(27), AppButtons::Ok);
        FocusMainWindow();
        // Asks for a free slot again; with none left ADD goes off, while the box stays open for
        // the waiting product.
        UpdateAddButton();
        return;
    }
    Reflect(outcome);
}

// --- the index list -----------------------------------------------------------------------------------

void TNewMixSales::HideIndexList()
{
    ListBox1.Hide();
    Label1.Hide();
    // Clearing switches multiple selection on, and the list goes back to single choice for the
    // next replace.
    ListBox1.SetMultiSelect(false);
}

void TNewMixSales::ReplaceBtnClick()
{
    // The first press opens the list and the second confirms the chosen index.
    if (replaceIndexMode_) {
        ApplyIndexChoice();
        return;
    }
    if (!resolver_.Waiting() || DayPart() == 2)
        return;
    ListBox1.SetItems(resolver_.ReplaceItems());
    // Shown before SetResolutionButtons runs, so that FocusResolutionBox sees the open list and
    // leaves the keyboard alone.
    ListBox1.Show();
    Label1.SetCaption(Msg(104));
    Label1.Show();
    replaceIndexMode_ = 1;
    ListBox1.SetMultiSelect(false);
    SetResolutionButtons(1, 0, 1);
    ClearBtn.SetEnabled(false);
    QApplication::processEvents();
    ListBox1.SetFocus();
}

void TNewMixSales::CloseReplaceList()
{
    FitColumnWidths();
    PlaceGrid();
    HideIndexList();
    replaceIndexMode_ = 0;
    // Replacing may already have brought up the next product. Its buttons are then worked out
    // afresh; otherwise the box closes.
    if (resolver_.Waiting()) {
        EnableIgnoreButton(1);
        UpdateReplaceButton();
        UpdateAddButton();
    } else {
        SetResolutionButtons(0, 0, 0);
    }
    ClearBtn.SetEnabled(true);
    StringGrid1.SetFocus();
    // The grid has the keyboard at this point, and the box takes it over if a product still waits
    // there.
    FocusResolutionBox();
    UpdateControlStates();
}

void TNewMixSales::ClearButtonClick()
{
    // Works like REPLACE: a second press takes the marked indexes.
    if (clearIndexMode_) {
        ClearChosenIndexes();
        return;
    }
    // A waiting product must be answered before slots are emptied.
    if (resolver_.Waiting())
        return;
    if (DayPart() == 0 || DayPart() == 1) {
        std::vector<std::u16string> items;
        for (int k = 1; k <= kRows; ++k)
            items.push_back(Number(k));
        ListBox1.SetItems(items);
        ListBox1.Show();
        Label1.SetCaption(Msg(166));
        Label1.Show();
        clearIndexMode_ = 1;
        ListBox1.SetMultiSelect(true);
        // Closes the update box, so the list of slots to clear stands without the three answers.
        SetResolutionButtons(0, 0, 0);
    }
    // The first item becomes the current one, not a chosen one: the
    // manager picks the slots to clear.
    ListBox1.SetItemIndex(0);
    ListBox1.SetSelected(0, false);
    // Pending events run here and may close the list, hence the second look at clearIndexMode_
    // before the focus moves.
    QApplication::processEvents();
    if (clearIndexMode_)
        ListBox1.SetFocus();
}

std::vector<int> TNewMixSales::ChosenIndexes() const
{
    // Gives 1-based numbers in ascending order, the form ClearQuestion asks for.
    std::vector<int> chosen;
    for (int k = 0; k < ListBox1.Count(); ++k)
        if (ListBox1.Selected(k))
            chosen.push_back(k + 1);
    return chosen;
}

void TNewMixSales::ClearChosenIndexes()
{
    const std::vector<int> chosen = ChosenIndexes();
    // Only an explicit Yes clears; a box closed without an answer does not.
    if (!chosen.empty() && ShowAppMessageBox(ClearQuestion(chosen), Msg(28), AppButtons::YesNo) == AppYes) {
        std::vector<int> cleared;
        // The question uses the numbers on the page and the model counts from 0, so items 3 and 5
        // clear slots 2 and 4.
        for (int k : chosen)
            cleared.push_back(k - 1);
        ClearProducts(Model(), DayPart(), cleared);
        SetGridHeaders();
        FillGrid();
    }
    // The list closes whatever the answer was, even when nothing was marked.
    CloseClearList();
}

void TNewMixSales::CloseClearList()
{
    HideIndexList();
    clearIndexMode_ = 0;
    ClearBtn.SetEnabled(true);
    if (!resolver_.Waiting()) {
        EnableIgnoreButton(0);
        EnableReplaceButton(0);
        EnableAddButton(0);
    } else {
        EnableIgnoreButton(1);
        UpdateReplaceButton();
        UpdateAddButton();
    }
    StringGrid1.SetFocus();
    UpdateControlStates();
}

void TNewMixSales::ApplyIndexChoice()
{
    if (replaceIndexMode_) {
        const int index = ListBox1.ItemIndex();
        // An item that is current but not selected is no choice, and the list stays open.
        if (index < 0 || !ListBox1.Selected(index))
            return;
        // A dash marks a slot the product cannot take. Choosing it closes the list without a
        // replace, and the product goes on waiting.
        if (ListBox1.Item(index) != u"-") {
            Label3.SetCaption(u"");
            Label2.SetCaption(u"");
            // Replace counts from 1, so list position 4 is passed as 5. Reflect still runs in
            // index mode and renews the list for a next product; CloseReplaceList then takes the
            // list down and sets the buttons.
            Reflect(resolver_.Replace(index + 1));
        }
        CloseReplaceList();
    } else if (clearIndexMode_) {
        ClearChosenIndexes();
    }
}

void TNewMixSales::CloseIndexList()
{
    // Gives up the choice without touching a slot. The replace list is just hidden, while a clear
    // list goes through CloseClearList, which also returns the keyboard to the grid.
    if (replaceIndexMode_) {
        HideIndexList();
        replaceIndexMode_ = 0;
        EnableIgnoreButton(1);
        UpdateReplaceButton();
        UpdateAddButton();
        ClearBtn.SetEnabled(true);
    }
    if (clearIndexMode_)
        CloseClearList();
    UpdateControlStates();
}

void TNewMixSales::ListBox1KeyDown(std::uint16_t& key, unsigned /*shift*/)
{
    // Escape gives up the choice, and Enter does the same as a double click.
    if (key == VK_ESCAPE) {
        CloseIndexList();
        key = 0;
    } else if (key == VK_RETURN) {
        ApplyIndexChoice();
        key = 0;
    }
}

void TNewMixSales::ListBox1DblClick() { ApplyIndexChoice(); }

// --- help -------------------------------------------------------------------------------------------------

void TNewMixSales::WhatDoIDoNow()
{
    std::vector<std::u16string> lines;
    // Text 0 is passed on separately below, and the lines follow from 1. The first empty text ends
    // them, with 199 as the upper bound.
    for (std::uint16_t n = 1; n < 200; ++n) {
        std::u16string line = CurrentLang().HelpSelectForecast(n);
        if (line.empty())
            break;
        lines.push_back(std::move(line));
    }
    if (host_)
        host_->ShowHelp(CurrentLang().HelpSelectForecast(0), lines, Msg(395));
}

// --- captions ------------------------------------------------------------------------------------------------

void TNewMixSales::ApplyLanguage()
{
    ClearBtn.SetHint(Msg(18));
    IgnoreBtn.SetHint(Msg(19));
    AddBtn.SetHint(Msg(20));
    ReplaceBtn.SetHint(Msg(21));
    DayPartBtn.SetHint(Msg(22));
    Label3.SetHint(Msg(23));
    Label2.SetHint(Msg(24));
    SetCaption(Msg(106));
    IgnoreBtn.SetCaption(Msg(159));
    AddBtn.SetCaption(Msg(160));
    ReplaceBtn.SetCaption(Msg(161));
    ClearBtn.SetCaption(Msg(163));
    MixUpdateGroupBox.SetCaption(Msg(414));
    // Comes after the captions, because the height of the box's own caption decides where the name
    // and the buttons stand.
    PlaceUpdateBoxLines();
}

// The product's name stands under the update box's caption, the buttons
// under the name: a caption in a script with taller lines moves both down,
// and the box reaches higher (over the page's margin, as far as its top)
// to keep its bottom where the grid's headers begin.
void TNewMixSales::PlaceUpdateBoxLines()
{
    constexpr int kBoxTop = 8, kBoxHeight = 72, kButtonsTop = 44, kFrame = 3;
    MixUpdateGroupBox.SetBounds(MixUpdateGroupBox.Left(), kBoxTop, MixUpdateGroupBox.Width(), kBoxHeight);
    // Starts at the usual top and moves down only if the caption reaches further.
    const int nameTop = std::max(IsSmallDesktop() ? 10 : 16, MixUpdateGroupBox.CaptionBottom() + 1);
    // With the name at 16 and a label height of 25 the buttons could begin at 43, so they keep
    // their 44.
    const int buttonsTop = std::max(kButtonsTop, nameTop + Label3.Height() + 2);
    // Buttons at 44 with a height of 25 need exactly the 72 pixels, so nothing is lifted. A name
    // at 22 puts them at 49 and needs 77, which lifts the box by 5. The lift ends at 8, where the
    // box touches the page's top.
    const int lift = std::clamp(buttonsTop + IgnoreBtn.Height() + kFrame - kBoxHeight, 0, kBoxTop);
    MixUpdateGroupBox.SetBounds(MixUpdateGroupBox.Left(), kBoxTop - lift, MixUpdateGroupBox.Width(), kBoxHeight + lift);
    Label3.SetTop(nameTop);
    Label2.SetTop(nameTop);
    for (Button* b : {&IgnoreBtn, &AddBtn, &ReplaceBtn})
        b->SetTop(buttonsTop);
}

// --- the ignore-list editor ------------------------------------------------------------------------------------

void TNewMixSales::OpenIgnoreEditor()
{
    // Done's caption fits its button at least in the smallest type; the
    // arrow above it takes the same width.
    IgnEditDone.SetCaption(Msg(395));
    const int buttons = std::max(kEditorButtonWidth, ButtonWidthFor(IgnEditDone, kSmallestType));
    AcceptButton.SetWidth(buttons);
    IgnEditDone.SetWidth(buttons);
    // The list stands right of the grid within the page: a grid too wide
    // for both moves left while the editor is open.
    const int beside = 5 + AcceptButton.Width() + 5 + IgnoreProductList.Width();
    if (StringGrid1.Left() + StringGrid1.Width() + beside > ClientWidth())
        StringGrid1.SetLeft(std::max(0, ClientWidth() - beside - StringGrid1.Width()));
    // The editor's controls take their places from the grid, so this must follow any move of it.
    AcceptButton.SetLeft(StringGrid1.Left() + StringGrid1.Width() + 5);
    AcceptButton.SetTop(StringGrid1.Top() + StringGrid1.Height() / 2);
    IgnoreProductList.SetBounds(AcceptButton.Left() + AcceptButton.Width() + 5, StringGrid1.Top(),
                                IgnoreProductList.Width(), StringGrid1.Height());
    IgnEditDone.SetLeft(AcceptButton.Left());
    IgnEditDone.SetTop(AcceptButton.Top() + 100);
    FillIgnoreProductList();
    AcceptButton.Show();
    // Stays off until a name is clicked or marked, as IgnoreProductListClick switches it on.
    AcceptButton.SetEnabled(false);
    IgnEditDone.Show();
    IgnoreProductList.Show();
    IgnoreProductList.SetEnabled(true);
    ClearBtn.Hide();
    // Looks at whether the name list is visible, so it comes after the list is shown and then
    // locks the Day Part button.
    UpdateControlStates();
    IgnoreProductList.SetFocus();
}

void TNewMixSales::FillIgnoreProductList() { IgnoreProductList.SetItems(IgnoredNames(Model(), DayPart())); }

void TNewMixSales::IgnoreProductListClick() { AcceptButton.SetEnabled(true); }

void TNewMixSales::AcceptButtonOnClick()
{
    std::vector<std::u16string> chosen;
    // The names are collected before the move, because refilling the list afterwards replaces its
    // items.
    for (int k = 0; k < IgnoreProductList.Count(); ++k)
        if (IgnoreProductList.Selected(k))
            chosen.push_back(IgnoreProductList.Item(k));
    const int unplaced = MoveIgnoredToList(Model(), DayPart(), chosen);
    // Names that found no free slot are still in the ignore list and appear here again.
    FillIgnoreProductList();
    FillGrid();
    AcceptButton.SetEnabled(false);
    if (unplaced > 0) {
        MaxProductsBox.Show();
        MaxProductsBox.SetEnabled(true);
        MaxProductsBox.BringToFront();
        // The notice takes the keyboard, so it can be answered without the mouse.
        MaxProductsOK.SetFocus();
    } else if (IgnoreProductList.Visible()) {
        IgnoreProductList.SetFocus();
    }
}

void TNewMixSales::MaxProductsClick()
{
    // Read before anything hides, and the focus moves on first, so the keyboard returns to the
    // name list and does not wander to another control.
    const bool hadKeyboard = MaxProductsOK.Focused();
    if (hadKeyboard && IgnoreProductList.Visible())
        IgnoreProductList.SetFocus();
    MaxProductsBox.Hide();
    MaxProductsBox.SetEnabled(false);
    AcceptButton.SetEnabled(false);
}

void TNewMixSales::IgnEditDoneOnClick()
{
    // The keyboard goes back to the grid before the editor's controls hide.
    ShownGrid().SetFocus();
    AcceptButton.Hide();
    IgnEditDone.Hide();
    IgnoreProductList.Hide();
    ClearBtn.Show();
    AcceptButton.SetEnabled(false);
    // Puts the grid back in its usual place, since opening the editor may have moved it left.
    PlaceGrid();
    // The name list is hidden by now, so the Day Part button can be enabled again.
    UpdateControlStates();
}

}  // namespace pallix
