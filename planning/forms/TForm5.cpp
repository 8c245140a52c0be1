/*
 * Lets the user assign products to the pans of nine warmers for each of three day parts, and shows
 * each pan's product with its temperatures or times. A slot number, warmer times 8 plus pan, links
 * a cell on the page to its entry in the forecast model. The shown day part and warmer types are
 * read back from the button and label captions, so those captions are working state and must be
 * set before cells are drawn. A click or Return on a cell sets CurrentCell and opens the product
 * list; the choice goes into the model, then the cells are redrawn and the programmed pans counted
 * again. Cells are created at the first show, and drawing before that does nothing.
 */
#include "planning/forms/TForm5.h"

#include <QColor>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <string>

#include "forecast/ForecastModel.h"
#include "forecast/PlanningServices.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/Settings.h"
#include "core/SharedConsts.h"
#include "planning/ProductProfiles.h"
#include "planning/ProgrammedPans.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/PCPallixIni.h"
#include "ui/Desktop.h"
#include "ui/TextFit.h"

using namespace pallix;

namespace {

struct Origin {
    int left;
    int top;
};
// Top-left corners of the nine PHUs' pan grids (4 x 2 cells of 55 x 50
// with 2-pixel lines).
constexpr std::array<Origin, 9> kGridOrigins{{
    {24, 83}, {280, 83}, {536, 83}, {24, 226}, {280, 223}, {536, 223}, {24, 364}, {280, 364}, {536, 364},
}};
constexpr int kCellWidth = 55;
constexpr int kCellHeight = 50;
constexpr int kLine = 2;

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

std::u16string Number(int value) { return Utf8ToWide(std::to_string(value)); }

// The position in WarmerTypeNames is the type number used throughout: from 1 up a cell shows a
// temperature, and 3 adds a lower one. An unknown name gives -1, which draws like type 0, without
// temperatures.
int TypeIndexOf(std::u16string_view name) {
    for (std::size_t i = 0; i < WarmerTypeNames.size(); ++i)
        if (WarmerTypeNames[i] == name) return static_cast<int>(i);
    return -1;
}

// A press on the page itself (not on one of its controls).
class PagePressFilter : public QObject {
public:
    // The client widget is the parent, so Qt deletes the filter together with it and nobody else
    // has to own it.
    PagePressFilter(QWidget* client, std::function<void()> onPress)
        : QObject(client), client_(client), onPress_(std::move(onPress)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == client_ && event->type() == QEvent::MouseButtonPress) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // The event position is relative to the client, as childAt expects; a null result
            // means bare page under the pointer.
            if (client_->childAt(at) == nullptr) RunHandler(onPress_);
        }
        // False passes the event on, so watching a press never swallows it.
        return false;
    }

private:
    QWidget* client_;
    std::function<void()> onPress_;
};

}  // namespace

TForm5::TForm5() {
    SetCaption(u"Program PHU");
    SetBorderStyle(BorderStyle::None);
    SetColor(QColor(236, 233, 216));
    SetBounds(0, 25, 792, 530);

    for (int phu = 0; phu < kPhus; ++phu) {
        const Origin o = kGridOrigins[static_cast<std::size_t>(phu)];
        auto& caption = PhuLabels[static_cast<std::size_t>(phu)];
        caption = std::make_unique<Label>(*this, u"PHU " + Number(phu + 1));
        caption->SetFontBold(true);
        caption->SetBounds(o.left, o.top - 16, 64, 14);
        auto& type = WarmerLabels[static_cast<std::size_t>(phu)];
        type = std::make_unique<Label>(*this, WarmerTypeNames[0]);
        type->SetAutoSize(false);
        type->SetFontColor(QColor(0, 0, 128));
        type->SetBounds(o.left + 70, o.top - 16, 150, 14);
        type->SetHint(u"Warmer type");
        // `phu` is captured by value; a reference would dangle once the loop ends.
        type->OnMouseDown = [this, phu](int, unsigned, int, int) { WarmerClick(phu); };
    }
    Label* headings[] = {&Label1, &Label2, &Label3};
    const int headingTops[] = {47, 189, 332};
    for (int row = 0; row < 3; ++row) {
        headings[row]->SetFont({.name = {}, .points = 9, .pixels = 0, .bold = true});
        headings[row]->SetBounds(24, headingTops[row], 300, 16);
        headings[row]->OnMouseDown = [this](int, unsigned, int, int) {
            FocusCell(CurrentCell);
            CloseProductList();
        };
    }

    ListBox1.Hide();
    ListBox1.SetBounds(0, 0, kCellWidth, 120);
    ListBox1.OnClick = [this] { ListBox1Click(); };
    ListBox1.OnKeyDown = [this](uint16_t& key, unsigned shift) { ListBox1KeyDown(key, shift); };

    // The warmer types offered; the fourth only where dual-temperature PHUs
    // are in use.
    dualTempPhu_ = ReadBoolWriteBack(SettingsFilePath(), "Dual Temp PHU", "Setting", false);
    for (std::size_t t = 0; t < (dualTempPhu_ ? 4u : 3u); ++t) PHUType.AddItem(WarmerTypeNames[t]);
    PHUType.Hide();
    // The height follows the number of types at 17 pixels an entry plus 6: 57 for three types, 74
    // for four.
    PHUType.SetBounds(0, 0, 110, static_cast<int>(PHUType.Count()) * 17 + 6);
    PHUType.OnClick = [this] { PHUTypeClick(); };
    PHUType.OnKeyDown = [this](uint16_t& key, unsigned) {
        if (key == VK_RETURN) {
            PHUTypeClick();
            key = 0;
        } else if (key == VK_ESCAPE) {
            PHUType.Hide();
            FocusCell(CurrentCell);
            key = 0;
        }
    };

    DayPartBtn.SetBounds(24, 480, 124, 32);
    DayPartBtn.SetFontBold(true);
    DayPartBtn.SetCaption(Msg(0));
    DayPartBtn.OnClick = [this] { DayPartBtnClick(); };
    HelpNow.SetBounds(640, 480, 126, 32);
    HelpNow.SetFontBold(true);
    HelpNow.OnClick = [this] { WhatDoIDoNow(); };

    // F2 to F7 leave the page from wherever the keyboard is on it.
    KeyPreview = true;
    // With KeyPreview the form sees the key before the focused control. F1 is outside the range on
    // purpose of the test below, so it still reaches the cell, where it changes the day part. The
    // list is closed first so that the cells have their tab stops back when the page is left.
    OnKeyDown = [this](uint16_t& key, unsigned shift) {
        if (key < VK_F2 || key > VK_F7 || shift != ssNone) return;
        CloseProductList();
        if (selectTabByKey) selectTabByKey(key);
        key = 0;
    };
    Client()->installEventFilter(new PagePressFilter(Client(), [this] { FormClick(); }));
    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    OnPaint = [this] { FormPaint(); };
    OnActivate = [this] { FormActivate(); };
}

// Called in this body so that it runs while the member controls still exist; in the base
// destructor they would already be gone.
TForm5::~TForm5() { Destroy(); }

int16_t TForm5::GetWarmerType(int phu) { return Planning().GetWarmerType(phu); }
void TForm5::SetWarmerType(int phu, int16_t type) { Planning().SetWarmerType(phu, type); }

// The button caption is the only record of the shown day part on this page. Text that matches none
// of the three messages gives -1, which the drawing methods take as a reason to draw nothing.
int TForm5::ShownDayPart() const {
    const std::u16string caption = DayPartBtn.Caption();
    for (uint16_t dp = 0; dp < 3; ++dp)
        if (caption == Msg(dp)) return dp;
    return -1;
}

// Opens the settings on every call instead of keeping the answer, so a changed unit shows at the
// next redraw.
bool TForm5::ShowCelsius() { return ReadCelsius(IniFile(SettingsFilePath())); }

// Runs its work once, guarded by CellsCreated. Cells are appended in slot order, so the index in
// PanCells is the slot number that the handlers capture.
void TForm5::CreateCells() {
    if (CellsCreated) return;
    PanCells.reserve(kSlots);
    for (int slot = 0; slot < kSlots; ++slot) {
        auto cell = std::make_unique<TextBox>(*this);
        cell->SetFontSize(7);
        cell->SetTextColor(kBlue);
        cell->OnClick = [this, slot] { CellClick(slot); };
        cell->OnKeyDown = [this, slot](uint16_t& key, unsigned shift) { CellKeyDown(slot, key, shift); };
        cell->Show();
        PanCells.push_back(std::move(cell));
    }
    for (int phu = 0; phu < kPhus; ++phu) PlaceCells(phu);
    // The lists open over the cells.
    ListBox1.BringToFront();
    PHUType.BringToFront();
    CellsCreated = true;
}

// Pans run left to right in two rows of four, with the line width added before each cell. PHU
// index 1, pan 5 is column 1, row 1: left 280 + 57 + 2 = 339, top 83 + 52 + 2 = 137, cell index
// 13. All cells of the PHU must exist already.
void TForm5::PlaceCells(int phu) {
    const Origin o = kGridOrigins[static_cast<std::size_t>(phu)];
    for (int pan = 0; pan < 8; ++pan) {
        const int col = pan % 4;
        const int row = pan / 4;
        PanCells[static_cast<std::size_t>(phu * 8 + pan)]->SetBounds(
            o.left + col * (kCellWidth + kLine) + kLine, o.top + row * (kCellHeight + kLine) + kLine, kCellWidth,
            kCellHeight);
    }
}

void TForm5::SetCaptions() {
    DayPartBtn.SetHint(Msg(22));
    Label1.SetCaption(Msg(135));
    Label2.SetCaption(Msg(136));
    Label3.SetCaption(Msg(137));
    for (int phu = 0; phu < kPhus; ++phu)
        PhuLabels[static_cast<std::size_t>(phu)]->SetCaption(Msg(static_cast<uint16_t>(138 + phu)));
    // A row's heading ends above the captions of its PHUs, also in a taller script.
    Label* headings[] = {&Label1, &Label2, &Label3};
    // The first PHU of each row supplies the limit. In the top row its caption starts at 83 - 16 =
    // 67 and the heading at 47, which leaves 20 pixels.
    for (int row = 0; row < 3; ++row) {
        const Label& caption = *PhuLabels[static_cast<std::size_t>(3 * row)];
        FitLabel(*headings[row], 300, caption.Top() - headings[row]->Top());
    }
    SetCaption(Msg(147));
}

// The order matters: DrawAllCells reads the day part from the button and the warmer types from the
// labels, so both are filled in before it runs. Clearing listPos_ makes the product list start at
// its first entry again in every day part.
void TForm5::FormShow() {
    const KeepMainScroll keep;
    SmallDesktopSize();
    listPos_ = {};
    // The day part is stored as text, so it is looked up by its message. Text that matches none
    // falls back to the first day part, and the write below stores that fallback too.
    const int dp = [&] {
        const std::u16string current = MainWindowSettings().GetCurrentDayPart();
        for (uint16_t d = 0; d < 3; ++d)
            if (current == Msg(d)) return static_cast<int>(d);
        return 0;
    }();
    DayPartBtn.SetCaption(Msg(static_cast<uint16_t>(dp)));
    MainWindowSettings().SetCurrentDayPart(DayPartBtn.Caption());
    CreateCells();
    CountProgrammedPans();
    FocusCell(0);
    SetCaptions();
    for (int phu = 0; phu < kPhus; ++phu) {
        const int type = GetWarmerType(phu);
        // A type number outside 0 to 3 is shown as type 0, which keeps the index inside the names.
        WarmerLabels[static_cast<std::size_t>(phu)]->SetCaption(
            WarmerTypeNames[static_cast<std::size_t>(type >= 0 && type < 4 ? type : 0)]);
    }
    DrawAllCells();
}

void TForm5::FormHide() {
    MainWindowSettings().SetCurrentDayPart(DayPartBtn.Caption());
    CloseProductList();
}

// A desktop lower than 600 pixels: the page keeps 800 x 600 and the main
// window scrolls over it.
void TForm5::SmallDesktopSize() {
    if (!IsSmallDesktop()) return;
    SizeSmallDesktopPage(*this, 800, 600, 790, 600);
}

void TForm5::FormPaint() {
    const KeepMainScroll keep;
    SmallDesktopSize();
    HelpNow.SetCaption(Msg(230));
    SetCaption(Msg(232));
}

void TForm5::FormActivate() { SetCaption(u"Program PHU - View PHU from Front (On/Off Switch)"); }

void TForm5::FormClick() {
    CloseProductList();
    PHUType.Hide();
    FocusCell(CurrentCell);
}

// The range test also covers the time before CreateCells, when PanCells is empty and no slot is
// valid.
void TForm5::FocusCell(int slot) {
    if (slot >= 0 && slot < static_cast<int>(PanCells.size())) PanCells[static_cast<std::size_t>(slot)]->SetFocus();
}

void TForm5::CountProgrammedPans() { pallix::CountProgrammedPans(Forecast()); }

// Redraws everything because one change can reach further than its own cell: the partner pan's
// colour and, in the first day part, the PHU's type label depend on it.
void TForm5::DrawAllCells() {
    if (!CellsCreated || ShownDayPart() < 0) return;
    for (int slot = 0; slot < kSlots; ++slot) DrawCell(slot);
    FocusCell(CurrentCell);
    Invalidate();
}

// Changes only the display, not the model; the caller must have emptied the slot there. The three
// lines match what DrawCell starts from: name, temperature, then hold and cook time.
void TForm5::ShowEmptyCell(int slot) {
    TextBox& cell = *PanCells[static_cast<std::size_t>(slot)];
    cell.Clear();
    cell.SetFontSize(7);
    cell.SetTextColor(kBlue);
    cell.SetLines({u"-none-", u" ", u"0    0"});
}

// Reads the slot's product number from the model and turns it into three lines of text. Drawing
// can also write: in the first day part it sets the type label, and an invalid product number is
// replaced in the model.
void TForm5::DrawCell(int slot) {
    const int dp = ShownDayPart();
    if (!CellsCreated || dp < 0 || slot < 0 || slot >= kSlots) return;
    const bool celsius = ShowCelsius();
    Label& typeLabel = *WarmerLabels[static_cast<std::size_t>(slot / 8)];
    const int type = TypeIndexOf(typeLabel.Caption());
    ForecastModel& m = Forecast();
    const int16_t p = m.GetPhu(dp, static_cast<int16_t>(slot));
    std::vector<std::u16string> lines{u"-none-", u" ", u"0    0"};
    if (p >= 0 && p < kEmpty) {
        // The second and third day parts share one set of product data, so only index 0 takes the
        // other branch.
        const ProductSlot& product = dp == 0 ? m.ProductDayPart1(p) : m.ProductDayPart2(p);
        // In day part 1 the PHU shows the warmer type of its products.
        if (dp == 0) typeLabel.SetCaption(product.WarmerType);
        auto temperature = [celsius](int f) {
            return Number(celsius ? RoundTemperature(FahrenheitToCelsius(f)) : f);
        };
        lines[0] = product.PallixName.empty() ? std::u16string(u"-none-") : product.PallixName;
        // Type 0 leaves the temperature line blank.
        lines[1] = type >= 1 ? temperature(product.Temperature) : std::u16string();
        // For type 3 the last line holds the lower temperature in place of the hold and cook
        // times.
        lines[2] = type == 3 ? temperature(product.LowerTemperature)
                             : Number(product.HoldTime) + u"    " + Number(product.CookTime);
    } else {
        // A negative number or one beyond kEmpty is normalised here, so an unused slot holds the
        // one value kEmpty afterwards.
        m.SetPhu(dp, static_cast<int16_t>(slot), kEmpty);
    }
    TextBox& cell = *PanCells[static_cast<std::size_t>(slot)];
    cell.Clear();
    cell.SetFontSize(7);
    // The reset to blue has to come before ColourPanPair, which would otherwise have its red
    // overwritten.
    cell.SetTextColor(kBlue);
    if (type >= 1) ColourPanPair(slot, dp);
    cell.SetLines(lines);
}

// Neighbouring pans form fixed pairs, an even slot with the next odd one: 10 with 11, 13 with 12.
// Both turn red when their temperatures differ, so drawing one cell also recolours its partner. An
// empty pan counts as 0, so a product at 180 beside an empty pan is red. For type 3 the lower
// temperatures must agree too: 180/160 beside 180/140 is red.
void TForm5::ColourPanPair(int slot, int dayPart) {
    const int partner = (slot % 2 != 0) ? slot - 1 : slot + 1;
    const bool dual = TypeIndexOf(WarmerLabels[static_cast<std::size_t>(slot / 8)]->Caption()) == 3;
    ForecastModel& m = Forecast();
    auto temperatures = [&](int s) {
        const int16_t p = m.GetPhu(dayPart, static_cast<int16_t>(s));
        if (p < 0 || p >= kEmpty) return std::pair<int, int>{0, 0};
        const ProductSlot& product = dayPart == 0 ? m.ProductDayPart1(p) : m.ProductDayPart2(p);
        return std::pair<int, int>{product.Temperature, dual ? product.LowerTemperature : 0};
    };
    const QColor colour = temperatures(slot) == temperatures(partner) ? kBlue : kRed;
    PanCells[static_cast<std::size_t>(slot)]->SetTextColor(colour);
    PanCells[static_cast<std::size_t>(partner)]->SetTextColor(colour);
}

void TForm5::ClearCells() {
    for (auto& cell : PanCells) cell->Clear();
    CloseProductList();
}

// Tab stops are off while the product list is open, which keeps Tab from landing on a cell behind
// it; CloseProductList turns them on again.
void TForm5::SetCellTabStops(bool on) {
    for (auto& cell : PanCells) cell->SetTabStop(on);
}

void TForm5::CloseProductList() {
    ListBox1.Hide();
    SetCellTabStops(true);
}

// Offers the products whose warmer type equals the caption of the current cell's PHU, then
// "-none-". listProducts_ is filled in step with the list box, so entry n of the list stands for
// listProducts_[n]; adding to one without the other would store the wrong product.
void TForm5::ShowProductList() {
    const int dp = ShownDayPart();
    const std::u16string type = WarmerLabels[CurrentCell / 8u]->Caption();
    ForecastModel& m = Forecast();
    ListBox1.Clear();
    listProducts_.clear();
    for (int16_t i = 0; i < ForecastModel::kProducts; ++i) {
        const ProductSlot& product = dp == 0 ? m.ProductDayPart1(i) : m.ProductDayPart2(i);
        if (product.PallixName.empty() || product.WarmerType != type) continue;
        ListBox1.AddItem(product.PallixName);
        listProducts_.push_back(i);
    }
    ListBox1.AddItem(u"-none-");
    // Choosing "-none-" thus stores kEmpty through the same path as a product.
    listProducts_.push_back(kEmpty);
    // Tall enough for ten entries; a longer list scrolls.
    ListBox1.SetHeight(std::min(ListBox1.Count(), 10) * 17 + 6);
    ListBox1.Show();
    PHUType.Hide();
    SetCellTabStops(false);
    PlaceProductList();
    // Each day part remembers its last chosen entry. The position may come from a PHU with a
    // longer list, so it is limited to the last entry: 7 in a list of five becomes 4.
    const int pos = listPos_[static_cast<std::size_t>(dp == 0 ? 0 : dp == 1 ? 1 : 2)];
    ListBox1.SetItemIndex(pos < ListBox1.Count() ? pos : ListBox1.Count() - 1);
    ListBox1.SetFocus();
}

// Opens the list a third of the way down the cell, 16 pixels for a height of 50, or in the page's
// top left corner if it would not fit. Both alternatives need room below: a cell ending at 416
// with a list of 176 reaches 592, too far for a client height of 530.
void TForm5::PlaceProductList() {
    const TextBox& cell = *PanCells[CurrentCell];
    const int left = cell.Left(), top = cell.Top(), right = left + cell.Width(), bottom = top + cell.Height();
    const int w = ListBox1.Width(), h = ListBox1.Height();
    const int pageRight = ClientWidth(), pageBottom = ClientHeight();
    const bool fits = (right + w < pageRight && bottom + h < pageBottom) || (right - w > 0 && bottom + h < pageBottom);
    if (fits)
        ListBox1.SetBounds(left, top + (bottom - top) / 3, cell.Width(), h);
    else
        ListBox1.SetBounds(0, 0, cell.Width(), h);
    ListBox1.BringToFront();
}

// An entry outside listProducts_, such as -1 for no selection, changes nothing. Otherwise the
// model is updated first, since both the redraw and the count read from it.
void TForm5::StoreListChoice() {
    const int entry = ListBox1.ItemIndex();
    if (entry < 0 || entry >= static_cast<int>(listProducts_.size())) return;
    const int dp = ShownDayPart();
    Forecast().SetPhu(dp, static_cast<int16_t>(CurrentCell), listProducts_[static_cast<std::size_t>(entry)]);
    listPos_[static_cast<std::size_t>(dp == 0 ? 0 : dp == 1 ? 1 : 2)] = static_cast<uint16_t>(entry);
    DrawAllCells();
    CountProgrammedPans();
    CloseProductList();
    FocusCell(CurrentCell);
}

// CurrentCell is set first because ShowProductList takes the PHU, the position and later the slot
// to store from it.
void TForm5::CellClick(int slot) {
    CurrentCell = static_cast<uint16_t>(slot);
    ShowProductList();
}

// Setting `key` to 0 at the end marks it as used. The default branch returns early to leave other
// keys untouched, so a new key that is handled here must break, not return.
void TForm5::CellKeyDown(int slot, uint16_t& key, unsigned shift) {
    (void)shift;
    if (!Visible()) return;
    CurrentCell = static_cast<uint16_t>(slot);
    switch (key) {
    case VK_ESCAPE:
        CloseProductList();
        PHUType.Hide();
        break;
    case VK_F1: NextDayPart(); break;
    case VK_RETURN: ShowProductList(); break;
    case VK_RIGHT:
    // Right from slot 7 goes to slot 8, the next PHU's first pan, and the last slot wraps to 0.
    // Left adds kSlots before the remainder so that slot 0 gives the last slot and not -1.
    case VK_LEFT:
        // The arrows walk the slot order, across the PHUs.
        CurrentCell = static_cast<uint16_t>(key == VK_RIGHT ? (slot + 1) % kSlots : (slot + kSlots - 1) % kSlots);
        CloseProductList();
        FocusCell(CurrentCell);
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: CloseProductList(); break;
    default: return;  // Tab and the rest keep their own meaning
    }
    key = 0;
}

void TForm5::ListBox1Click() { StoreListChoice(); }

// Return stores the highlighted entry, while Escape closes the list without touching the model.
void TForm5::ListBox1KeyDown(uint16_t& key, unsigned shift) {
    (void)shift;
    switch (key) {
    case VK_RETURN:
        StoreListChoice();
        key = 0;
        break;
    case VK_ESCAPE:
        CloseProductList();
        FocusCell(CurrentCell);
        key = 0;
        break;
    case VK_LEFT:
    // Left and Right are swallowed so that they do not move the highlight.
    case VK_RIGHT: key = 0; break;
    default: break;  // the list moves its highlight; nothing is stored
    }
}

// TypePhu keeps the PHU for PHUTypeClick, which has no other way to know it. With no entry
// selected, Return before a choice has no effect.
void TForm5::WarmerClick(int phu) {
    if (phu < 0 || phu >= kPhus) return;
    TypePhu = static_cast<uint16_t>(phu);
    CloseProductList();
    const Label& label = *WarmerLabels[static_cast<std::size_t>(phu)];
    PHUType.SetLeft(label.Left());
    PHUType.SetTop(label.Top() + 16);
    PHUType.SetItemIndex(-1);
    PHUType.Show();
    PHUType.BringToFront();
    PHUType.SetFocus();
}

// Applies the chosen type to the PHU in TypePhu. The stored type and the label are both compared,
// because DrawCell can change the label in the first day part without storing a type.
void TForm5::PHUTypeClick() {
    const int t = PHUType.ItemIndex();
    if (t < 0 || t >= PHUType.Count()) return;
    PHUType.Hide();
    Label& label = *WarmerLabels[TypePhu];
    // Choosing the type the PHU already has keeps its pans.
    if (GetWarmerType(TypePhu) == t && label.Caption() == WarmerTypeNames[static_cast<std::size_t>(t)]) {
        FocusCell(CurrentCell);
        return;
    }
    label.SetCaption(WarmerTypeNames[static_cast<std::size_t>(t)]);
    // The pans go in all three day parts, since the list offers only products of the PHU's own
    // type and the old ones belong to the previous type.
    EmptyWarmerAllDayParts(TypePhu);
    SetWarmerType(TypePhu, static_cast<int16_t>(t));
    FocusCell(CurrentCell);
}

void TForm5::EmptyWarmerAllDayParts(int phu) {
    for (int dp = 0; dp < 3; ++dp)
        for (int pan = 0; pan < 8; ++pan) Forecast().SetPhu(dp, static_cast<int16_t>(phu * 8 + pan), kEmpty);
    if (CellsCreated)
        for (int pan = 0; pan < 8; ++pan) ShowEmptyCell(phu * 8 + pan);
}

// Empties the shown day part alone and draws nothing; the caller redraws and counts, once for
// however many warmers it empties.
void TForm5::EmptyWarmer(int phu) {
    for (int pan = 0; pan < 8; ++pan) Forecast().SetPhu(ShownDayPart(), static_cast<int16_t>(phu * 8 + pan), kEmpty);
}

// Steps 0, 1, 2 and back to 0; an unrecognised caption starts again at 0. The caption must change
// before DrawAllCells, which reads the day part from it.
void TForm5::NextDayPart() {
    ClearCells();
    const int dp = ShownDayPart();
    DayPartBtn.SetCaption(Msg(static_cast<uint16_t>(dp < 0 ? 0 : (dp + 1) % 3)));
    MainWindowSettings().SetCurrentDayPart(DayPartBtn.Caption());
    CountProgrammedPans();
    DrawAllCells();
}

// Clears the copy selection in addition to stepping on; F1 in a cell calls NextDayPart directly
// and leaves that flag alone.
void TForm5::DayPartBtnClick() {
    const KeepMainScroll keep;
    NextDayPart();
    MainWindowSettings().SetWarmerCopySelected(false);
}

// Hands over a function that fetches help text by line number, so the language is looked up when a
// line is requested, not here.
void TForm5::WhatDoIDoNow() {
    if (showHelp) showHelp([](uint16_t line) { return CurrentLang().HelpProgramPHU(line); });
}

// A number below 9 names one warmer; 9 or more empties them all. Other day parts keep their pans.
void TForm5::ClearWarmers() {
    const int warmer = MainWindowSettings().GetWarmerToClear();
    if (warmer < 9)
        EmptyWarmer(warmer);
    else
        for (int phu = 0; phu < kPhus; ++phu) EmptyWarmer(phu);
    DrawAllCells();
    CountProgrammedPans();
}

// Overwrites all eight pans in the shown day part, empty ones included; a warmer number out of
// range leaves the plan as it is.
void TForm5::PasteWarmer() {
    const int warmer = MainWindowSettings().GetWarmerToPaste();
    if (warmer < 0 || warmer >= kPhus) return;
    for (uint16_t pan = 0; pan < 8; ++pan)
        Forecast().SetPhu(ShownDayPart(), static_cast<int16_t>(warmer * 8 + pan),
                          MainWindowSettings().GetCopiedWarmerSlot(pan));
    DrawAllCells();
    CountProgrammedPans();
}

// Indices 1 and 2 are the second and third day parts. The copy replaces every slot of the third,
// and runs only while one of these two is shown; from the first day part the page is just redrawn
// and recounted.
void TForm5::CopyDayPart2ToDayPart3() {
    const int dp = ShownDayPart();
    if (dp == 1 || dp == 2)
        for (int16_t slot = 0; slot < ForecastModel::kPhuSlots; ++slot)
            Forecast().SetPhu(2, slot, Forecast().GetPhu(1, slot));
    DrawAllCells();
    CountProgrammedPans();
}
