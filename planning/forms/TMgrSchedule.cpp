/*
 * Shows one day of the managers' schedule as rows of name, start and end, and lets the user edit
 * it through pick lists. The cells are read-only edits laid over a disabled grid; a choice from a
 * list goes into both the cell and the schedule model. An end chosen in one row becomes the start
 * of the next, so starts are not picked themselves. The arrow buttons hide the lists, store the
 * cells into the model, check the schedule, change the shown day and draw it again. The cells
 * carry no day of their own, so they must be stored before the shown day changes.
 */
#include "planning/forms/TMgrSchedule.h"

#include <QColor>
#include <QFontMetrics>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cstdio>

#include "forecast/ForecastModel.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/SharedConsts.h"
#include "planning/MgrScheduleModel.h"
#include "planning/forms/LaborCfgWrite.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "ui/Application.h"
#include "ui/Desktop.h"
#include "ui/TextFit.h"

using namespace pallix;

namespace {

// The model also has days below this index. FormShow searches them for the clock's date but clamps
// the result up to this one, so the page opens on today or later.
constexpr int kToday = MgrScheduleModel::kToday;
constexpr int kLastDay = MgrScheduleModel::kDays - 1;
constexpr int kRows = MgrScheduleModel::kRows;
// The 48 half hours of a day and "Close". OpenEndTimeList deletes entries from ListBox1, and a
// count other than this is how the code notices that the list must be refilled before its
// positions mean times again.
constexpr int kListEntries = 49;
constexpr int kHebrew = 28;  // language index
// The most a long manager name widens the name column (a name past it is
// shortened with "...").
constexpr int kWidestNameColumn = 170;
const QColor kNavy(0, 0, 128);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor k3DLight(227, 227, 227);
// These are stored values and comparison keys as well as shown text. A label stored with another
// spelling would no longer match in ConvertLabel, DayPlace or LabelToMinutes.
const std::string kOpen = "Open";
const std::string kClose = "Close";
// The names ShowDay puts into a day without managers. CheckEntries accepts them as usable, but
// CheckTodayNames refuses them in their default rows on today, where real managers must be chosen.
const std::string kDayManager = "Day Manager";
const std::string kNightManager = "Night Manager";

bool TwelveHour() { return MainWindowSettings().GetTimeFormat(); }

std::u16string Wide(const std::string& ansi) { return ToWide(ansi); }
std::string Ansi(std::u16string_view text) { return FromWide(text); }

// "YYYY.MM.DD" in the main window's date format.
std::u16string DateText(const std::string& key) {
    // The parts are cut at fixed positions, so a key of another length is shown as it stands. A
    // date format that is neither of the two tested below falls back to month/day/year with
    // slashes.
    if (key.size() != 10) return ToWide(key);
    const std::string y = key.substr(0, 4), m = key.substr(5, 2), d = key.substr(8, 2);
    const std::string& format = MainWindowSettings().GetDateFormat();
    if (format == "dd.mm.yyyy") return ToWide(d + "." + m + "." + y);
    if (format == "yyyy-mm-dd") return ToWide(y + "-" + m + "-" + d);
    return ToWide(m + "/" + d + "/" + y);
}

std::string TodayKey() {
    const LocalTime now = LocalNow();
    char key[32];
    // Month and day are padded to two digits (month 3 gives "03") because FormShow compares the
    // result as text with the model's date keys.
    std::snprintf(key, sizeof key, "%02d.%02d.%02d", now.year, now.month, now.day);
    return key;
}

// Hours before the first ":" and the two characters after it; 0 for a part
// that is not a number.
void HoursMinutes(const std::string& label, int& hours, int& minutes) {
    hours = minutes = 0;
    const std::size_t colon = label.find(':');
    // Without a colon the position is npos, so the whole label is taken as the hours and the
    // minutes stay 0. With one, "4:30pm" gives 4 and 30, the suffix being left out by the
    // two-character limit.
    const std::string h = label.substr(0, colon);
    const std::string m = colon == std::string::npos ? std::string() : label.substr(colon + 1, 2);
    auto number = [](const std::string& s) {
        // The limit of four characters keeps the value at 9999 or less, so the sum below cannot
        // overflow.
        if (s.empty() || s.size() > 4) return 0;
        int value = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return 0;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    hours = number(h);
    minutes = number(m);
}

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A stored time label in the page's clock form: every entry of one list
// turns into the entry at the same place of the other.
std::string ConvertLabel(const std::string& label, bool twelveHour) {
    // These labels name no clock time and read the same in both clock forms.
    if (label.empty() || label == kOpen || label == kClose) return label;
    const bool pm = EndsWith(label, "PM") || EndsWith(label, "pm");
    const bool am = EndsWith(label, "AM") || EndsWith(label, "am");
    char text[32];
    int hours = 0, minutes = 0;
    if (twelveHour) {
        if (pm || am) return label;
        HoursMinutes(label, hours, minutes);
        // Midnight and noon are the special hours: "0:30" becomes "12:30am", "12:00" becomes
        // "12:00pm" and "13:00" becomes "1:00pm".
        if (hours < 12)
            std::snprintf(text, sizeof text, "%d:%02dam", hours == 0 ? 12 : hours, minutes);
        else
            std::snprintf(text, sizeof text, "%d:%02dpm", hours > 12 ? hours - 12 : hours, minutes);
        return text;
    }
    if (pm) {
        HoursMinutes(label, hours, minutes);
        // Noon keeps its 12: "4:30pm" becomes "16:30", but "12:30pm" becomes "12:30".
        if (hours < 12) hours += 12;
        std::snprintf(text, sizeof text, "%d:%02d", hours, minutes);
        return text;
    }
    if (am) {
        // Hours before noon keep their digits without padding, "5:00am" giving "5:00". The hour
        // after midnight changes its 12 to 0: "12:30am" loses its suffix, then "0" and ":30" make
        // "0:30".
        std::string bare = label.substr(0, label.size() - 2);
        if (bare.rfind("12:", 0) == 0) bare = "0" + bare.substr(2);
        return bare;
    }
    return label;
}

}  // namespace

TMgrSchedule::TMgrSchedule() {
    SetCaption(u"Manager's Schedule");
    SetBorderStyle(BorderStyle::None);
    SetClientSize(792, 573);
    SetColor(kNavy);
    SetFont({u"Arial", 8});

    StringGrid1.SetFixedCols(0);
    StringGrid1.SetFixedRows(1);
    StringGrid1.SetScrollBars(false);
    StringGrid1.SetEditing(false);
    StringGrid1.SetDefaultRowHeight(40);
    StringGrid1.SetRowHeight(0, 28);
    StringGrid1.SetFont({.name = u"Arial", .points = 12, .pixels = 0, .bold = true});
    StringGrid1.SetEnabled(false);
    {
        // The grid is disabled (the cells lie over it) but its headers stay readable.
        QPalette palette = StringGrid1.Widget()->palette();
        palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::black);
        StringGrid1.Widget()->setPalette(palette);
    }

    for (Label* label : {&Label2, &Label3, &Label4, &Label5, &Label6, &Label10}) {
        label->SetFont({.name = u"Arial", .points = 16, .pixels = 0, .bold = true});
        label->SetFontColor(kYellow);
    }
    for (Label* label : {&Label8, &Label9}) {
        label->SetFont({.name = u"Arial", .points = 12, .pixels = 0, .bold = true});
        label->SetFontColor(Qt::white);
    }
    Label2.SetBounds(40, 24, 180, 28);
    Label6.SetBounds(40, 60, 180, 28);
    Label3.SetBounds(40, 96, 180, 28);
    Label10.SetFont({.name = u"Arial", .points = 14, .pixels = 0, .bold = true});
    Label10.SetBounds(512, 20, 270, 26);
    Label8.SetBounds(514, 60, 60, 24);
    Label9.SetBounds(514, 96, 60, 24);
    OpenTimeEdit.SetBounds(576, 58, 96, 24);
    CloseTimeEdit.SetBounds(576, 94, 96, 24);
    Label1.SetFont({.name = u"Arial", .points = 12, .pixels = 0, .bold = true});
    // Stays hidden and serves as a measure: SizeGridColumns gives it the grid's font and reads the
    // heading widths from that.
    Label1.Hide();
    Label7.SetFont({.name = u"MS Sans Serif", .points = 10, .pixels = 0, .bold = false});  // the cells' font
    // Stays hidden as well; SizeGridColumns and FitName measure manager names with its font, so it
    // must be the same as the font CreateCells gives the cells.
    Label7.Hide();

    Button2.SetBounds(300, 130, 60, 30);
    Button3.SetBounds(420, 130, 60, 30);
    ReturnToday.SetBounds(300, 20, 140, 30);
    HelpNow.SetBounds(700, 462, 84, 60);
    HelpNow.SetWordWrap(true);
    HelpNow.SetFontBold(true);
    HelpNow.SetColor(kRed);

    ListBox2.SetBounds(0, 0, 129, 81);
    ListBox2.SetFont({.name = u"MS Sans Serif", .points = 0, .pixels = 13, .bold = false});
    ListBox2.Hide();
    ListBox1.SetBounds(670, 144, 81, 329);
    ListBox1.Hide();

    Button2.OnClick = [this] { Button2Click(); };
    Button3.OnClick = [this] { Button3Click(); };
    ReturnToday.OnClick = [this] { ReturnTodayClick(); };
    ReturnToday.OnKeyDown = [this](uint16_t& key, unsigned) {
        // A key on the button acts as its click; Tab and the arrows still move on.
        if (key == VK_TAB || key == VK_SHIFT || key == VK_CONTROL || key == 18) return;
        ReturnTodayKeyDown();
        key = 0;
    };
    HelpNow.OnClick = [this] { WhatDoIDoNow(); };
    OpenTimeEdit.OnSelect = [this] { OpenTimeEditClick(); };
    CloseTimeEdit.OnSelect = [this] { CloseTimeEditClick(); };
    // Leaving a box writes the stored time back into it, so a text that was not taken over does
    // not stay on the page.
    OpenTimeEdit.OnExit = [this] { OpenTimeEditExit(); };
    CloseTimeEdit.OnExit = [this] { CloseTimeEditExit(); };
    ListBox1.OnMouseDown = [this](int button, unsigned, int x, int y) {
        if (button == 0) ListBox1MouseDown(x, y);
    };
    ListBox2.OnMouseDown = [this](int button, unsigned, int x, int y) {
        if (button == 0) ListBox2MouseDown(x, y);
    };
    ListBox1.OnDblClick = [this] { ListBox1DblClick(); };
    ListBox2.OnDblClick = [this] { ListBox2DblClick(); };
    ListBox1.OnKeyDown = [this](uint16_t& key, unsigned shift) { ListBox1KeyDown(key, shift); };
    ListBox2.OnKeyDown = [this](uint16_t& key, unsigned shift) { ListBox2KeyDown(key, shift); };

    KeyPreview = true;
    OnKeyDown = [this](uint16_t& key, unsigned shift) { FormKeyDown(key, shift); };
    OnClick = [this] { FormClick(); };
    OnShow = [this] { FormShow(); };
    OnPaint = [this] { FormPaint(); };
    OnDestroy = [this] { FreeCells(); };
    RefillEndTimeList();
    FormCreate();
}

TMgrSchedule::~TMgrSchedule() { Destroy(); }

// ---------------------------------------------------------------------------
// Display

void TMgrSchedule::FormCreate() {
    // The constructor calls this last, so the schedule is loaded and the shown day is set before
    // the first FormShow draws from them.
    Schedule().LoadLaborCfg();
    Schedule().SetShownDay(kToday);
    if (IsSmallDesktop()) SmallDesktopLayout();
}

// A desktop lower than 600 pixels: the page is 640 x 450 and the day labels
// are smaller.
void TMgrSchedule::SmallDesktopLayout() {
    SetClientSize(640, 450);
    Label6.SetBounds(40, 60, 135, 26);
    Label3.SetBounds(40, 96, 135, 26);
    Label5.SetBounds(344, 108, 135, 26);
    Label4.SetBounds(344, 144, 135, 26);
}

// On a small desktop the store hours stand in the top right corner of what
// shows of the page beside the main window's scroll bar, their title on two
// lines, and the help button left of the navigation buttons.
void TMgrSchedule::SmallDesktopStoreHours() {
    constexpr int left = 420, boxes = 520, kGap = 6;
    const Form* main = Application::MainForm();
    const int shown = main != nullptr && main != this ? main->ClientWidth() : ClientWidth();
    // The page can be wider than the part the main window shows, so the right edge follows the
    // narrower of the two. A shown width of 640 gives min(630, 634) = 630, and 620 gives 614.
    const int right = std::min(630, shown - kGap);
    Label10.SetAutoSize(false);
    Label10.SetWordWrap(true);
    Label10.SetFontSize(12);
    Label10.SetBounds(left, 12, right - left, 44);
    FitLabel(Label10, Label10.Width(), Label10.Height());  // two lines; a longer title takes a smaller type
    Label8.SetBounds(left, 64, boxes - left - 4, 24);
    Label9.SetBounds(left, 100, boxes - left - 4, 24);
    OpenTimeEdit.SetBounds(boxes, 62, OpenTimeEdit.Width(), OpenTimeEdit.Height());
    CloseTimeEdit.SetBounds(boxes, 98, CloseTimeEdit.Width(), CloseTimeEdit.Height());
    HelpNow.SetBounds(24, 130, HelpNow.Width(), 40);
}

// Prepares the page in a fixed order: the store hours and the shown day are settled first, then
// the columns are sized and the grid is placed, then the cells are made, and after that ShowDay
// fills them. Cells must exist by then, because SetCell drops a write to a cell that is not there.
void TMgrSchedule::FormShow() {
    const KeepMainScroll keep;
    MgrScheduleModel& s = Schedule();
    RefillEndTimeList();
    SetGridCaptions();
    s.ApplyStoreHoursToComingDays();
    // Today's hours are read again from the weekly table at each show. The handlers of the two
    // time boxes write into that table too, so a time picked earlier survives this.
    const StoreHoursDay& today = s.StoreHours[static_cast<std::size_t>(s.WeekdayOfDay(kToday))];
    s.SetTodayOpen(today.OpenTime);
    s.SetTodayClose(today.CloseTime);

    Label8.SetCaption(Msg(213));
    Label9.SetCaption(Msg(214));
    Label10.SetCaption(Msg(92));
    SetCaption(Msg(207));
    Label6.SetCaption(CurrentLang().DayName(static_cast<uint16_t>(s.WeekdayOfDay(kToday))));

    const int language = MainWindowSettings().GetLanguageIndex();
    // Starting places by language. LayoutGrid ends in FitCaptions, which moves or shrinks what
    // still does not fit, and SmallDesktopStoreHours replaces the places on a small desktop.
    int left8 = 514, left9 = 514, left10 = 512, boxes = 576;
    double font10 = 14, grid = 12, labels = 12;
    switch (language) {
    case 1: left8 = 510; left9 = 514; left10 = 490; break;
    case 2: left8 = 520; left9 = 500; left10 = 490; font10 = 12; break;
    case 3: left8 = 500; left9 = 500; left10 = 512; break;
    case 6: left8 = 500; left9 = 500; left10 = 550; font10 = 12; break;
    case 7: left8 = 505; left9 = 505; break;
    case 8: left8 = 510; left9 = 480; left10 = 490; font10 = 12; labels = 10; grid = 10; boxes = 610; break;
    case 14: left8 = 510; left9 = 510; left10 = 490; font10 = 12; labels = 10; grid = 10; boxes = 610; break;
    case 19: left8 = 500; left9 = 500; break;
    default: break;
    }
    Label8.SetLeft(left8);
    Label9.SetLeft(left9);
    Label10.SetLeft(left10);
    Label10.SetFontSize(font10);
    Label8.SetFontSize(labels);
    Label9.SetFontSize(labels);
    StringGrid1.SetFontSize(grid);
    Label1.SetFontSize(grid);
    OpenTimeEdit.SetLeft(boxes);
    CloseTimeEdit.SetLeft(boxes);

    // Today, or the day of the clock's date after midnight.
    s.SetShownDay(kToday);
    const std::string key = TodayKey();
    // When the clock is one day past the model's today, the match is at kToday + 1 and that day is
    // shown. A match before kToday is clamped up to it, and without a match the page stays on
    // kToday.
    for (int d = 0; d <= kLastDay; ++d)
        if (s.GetDateKey(d) == key) {
            s.SetShownDay(static_cast<int16_t>(std::clamp(d, kToday, kLastDay)));
            break;
        }

    SetGridCaptions();
    SizeGridColumns();
    LayoutGrid();
    if (IsSmallDesktop()) SmallDesktopStoreHours();
    // The width may have changed since the cells were made, for example through headings in
    // another language. The old cells are then dropped here and built again by the next line.
    if (cellsCreated_ && cellsWidth_ != s.GetGridWidth()) FreeCells();
    if (!cellsCreated_) CreateCells();
    cellsWidth_ = s.GetGridWidth();

    ShowDay();
    // The shown mark is also what LeaveByKey goes by: once it is set, leaving by key saves without
    // asking. The list of manager names is offered at the first show when the model has none and a
    // handler is set.
    const bool first = !s.WasShown();
    if (first) s.SetShown(true);
    if (first && s.GetNoManagerNames() && showManagerNames) showManagerNames();

    std::vector<std::u16string> times = EndTimeList();
    times.pop_back();  // the boxes offer the half hours, not "Close"
    OpenTimeEdit.SetItems(times);
    CloseTimeEdit.SetItems(times);
    SetNavigationState();
    SetBoxTexts();
    // The page takes the focus on its current cell, where the cell keys work
    // (on the page itself only its function keys would).
    SetFocus();
    FocusCurrentCell();
}

void TMgrSchedule::FormPaint() {
    SizeSmallDesktopPage(*this, 640, 450, 630, 450);
    HelpNow.SetCaption(Msg(230));
}

// Must run before SizeGridColumns, which measures the texts this puts into the heading row.
void TMgrSchedule::SetGridCaptions() {
    StringGrid1.SetCell(0, 0, Msg(208));
    StringGrid1.SetCell(1, 0, Msg(209));
    StringGrid1.SetCell(2, 0, Msg(210));
    ReturnToday.SetCaption(Msg(211));
    Label2.SetCaption(Msg(212));
    ReturnToday.SetHint(Msg(225));
    Button2.SetHint(Msg(227));
    Button3.SetHint(Msg(226));
    HelpNow.SetCaption(Msg(230));
}

void TMgrSchedule::SizeGridColumns() {
    // The header text's width and a margin; the grid draws its cells with a
    // few pixels of padding on each side, which the margin also covers.
    const int extra = (MainWindowSettings().GetLanguageIndex() == 8 ? 30 : 7) + 12;
    Label1.Widget()->setFont(StringGrid1.Widget()->font());
    for (int col = 0; col < 3; ++col) {
        Label1.SetCaption(StringGrid1.Cell(col, 0));
        const QFontMetrics metrics(Label1.Widget()->font());
        // A heading 60 pixels wide gets a column of 60 + 19 = 79, or 60 + 42 = 102 in language 8.
        StringGrid1.SetColWidth(col, metrics.horizontalAdvance(QString::fromStdU16String(StringGrid1.Cell(col, 0))) + extra);
    }
    // A language with a short heading still gives the managers on the list
    // the room of their names.
    const QFontMetrics names(Label7.Widget()->font());
    int widest = 0;
    for (int i = 0; i < MgrScheduleModel::kNames; ++i)
        widest = std::max(widest, names.horizontalAdvance(QString::fromStdU16String(Wide(Schedule().GetManagerName(i)))));
    // The heading's width is the least. Names up to 100 pixels wide ask for 112; names of 200 ask
    // for 212 but are held to 170, and FitName then cuts them to the column.
    StringGrid1.SetColWidth(0, std::max(StringGrid1.ColWidth(0), std::min(widest + 12, kWidestNameColumn)));
    // A taller script takes a smaller type in the heading row.
    StringGrid1.FitRowTexts(0);
}

// Runs at each ShowDay as well as at FormShow, because the width of the date shown decides where
// the arrows and "Return to Today" stand.
void TMgrSchedule::LayoutGrid() {
    int width = 4;
    for (int col = 0; col < 3; ++col) width += StringGrid1.ColWidth(col);
    // Kept in the model so that FormShow can compare it with the width for which the cells were
    // made.
    Schedule().SetGridWidth(static_cast<uint16_t>(width));
    // The heading and six schedule rows. With the heights the constructor sets, this comes to 4 +
    // 28 + 6 * 40 = 272.
    int height = 4;
    for (int row = 0; row < 7; ++row) height += StringGrid1.RowHeight(row);
    const int page = ClientWidth();
    // Centred on the page; a grid wider than a small desktop's page starts
    // at its left edge and the page scrolls to the rest.
    StringGrid1.SetBounds(std::max(0, (page - width) / 2), 175, width, height);
    // The cells lie over the grid's cells wherever the grid now stands.
    if (!Cells.empty()) SetCellBounds();
    // The day shown: in a taller script the weekday keeps above the date,
    // and the date above the arrows.
    FitLabel(Label5, page / 3, 97 - 65);
    FitLabel(Label4, page / 3, 130 - 97);
    // Centred after FitLabel, since a smaller type would change the width that the centring uses.
    Label5.SetLeft(page / 2 - Label5.Width() / 2);
    Label5.SetTop(65);
    Label4.SetLeft(page / 2 - Label4.Width() / 2);
    Label4.SetTop(97);
    // Hebrew reads from the right: the later day lies to the left, its
    // arrow pointing there, and the earlier day to the right.
    const bool rightToLeft = MainWindowSettings().GetLanguageIndex() == kHebrew;
    // These names stand for the side of the page, not for the direction in time. Button2 still
    // goes to the earlier day and Button3 to the later one, so their click handlers need no case
    // for the language.
    Button& left = rightToLeft ? Button3 : Button2;
    Button& right = rightToLeft ? Button2 : Button3;
    Button2.SetCaption(rightToLeft ? u">>" : u"<<");
    Button3.SetCaption(rightToLeft ? u"<<" : u">>");
    left.SetLeft(Label4.Left());
    right.SetLeft(Label4.Left() + Label4.Width() - right.Width());
    // A date narrower than the two buttons (a narrower type) keeps them
    // apart, centred under it.
    constexpr int kButtonGap = 4;
    // For a date 100 pixels wide at left edge L and buttons of 60, the right button would start at
    // L + 40, inside the left one. With the middle at L + 50, the left button then runs from L -
    // 12 to L + 48 and the right one starts at L + 52.
    if (right.Left() < left.Left() + left.Width() + kButtonGap) {
        const int middle = Label4.Left() + Label4.Width() / 2;
        left.SetLeft(middle - kButtonGap / 2 - left.Width());
        right.SetLeft(middle + kButtonGap / 2);
    }
    Button2.SetTop(130);
    Button3.SetTop(130);
    ReturnToday.SetLeft(Label4.Left() - 10);
    ReturnToday.SetTop(20);
    // Comes last because it measures the free room from the final places of the date, the weekday
    // and "Return to Today".
    FitCaptions();
}

// Captions that a language writes longer (or, in a taller script, higher)
// than their places: today's date on the left keeps clear of "Return to
// Today"; the store hours heading stays on the page beside it; "Open" and
// "Close" end before their time boxes, clear of the day shown in the
// middle. Each keeps its place where it fits and takes a smaller type only
// where moving is not enough.
void TMgrSchedule::FitCaptions() {
    constexpr int kGap = 6;
    const int page = ShownClientWidth();
    // The three labels have their tops at 24, 60 and 96, so 36 pixels is the height each can take
    // without reaching the next.
    for (Label* label : {&Label2, &Label6, &Label3}) FitLabel(*label, ReturnToday.Left() - kGap - label->Left(), 36);

    if (IsSmallDesktop()) {
        // The heading keeps to its two lines in the top right corner.
        FitLabel(Label10, Label10.Width(), Label10.Height());
    } else {
        // The heading keeps off the window's edge by a margin.
        constexpr int kMargin = 12;
        const int headingLeft = ReturnToday.Left() + ReturnToday.Width() + kGap;
        const int right = page - kMargin;
        FitLabel(Label10, right - headingLeft);
        // First the heading is moved left, off the right margin, then right again if it would
        // touch "Return to Today". The second step wins when both apply.
        if (Label10.Left() + Label10.Width() > right) Label10.SetLeft(right - Label10.Width());
        if (Label10.Left() < headingLeft) Label10.SetLeft(headingLeft);
    }

    // The date and the weekday can differ in width; the wider reach of the two marks where the
    // middle of the page ends.
    const int middle = std::max(Label4.Left() + Label4.Width(), Label5.Left() + Label5.Width()) + kGap;
    for (Label* label : {&Label8, &Label9}) {
        const int end = OpenTimeEdit.Left() - kGap;
        FitLabel(*label, end - middle, 36);
        if (label->Left() + label->Width() > end) label->SetLeft(end - label->Width());
    }
    // "Open" and "Close" stand one under the other, in one type, from the
    // same place: the one a language writes longer sets both.
    ShowInOneType({&Label8, &Label9});
    // The smaller left edge is used for both, so that the longer caption still ends before the
    // time boxes.
    const int left = std::min(Label8.Left(), Label9.Left());
    Label8.SetLeft(left);
    Label9.SetLeft(left);
}

// Builds the cells row by row, so the index holds both places: index / 3 is the schedule row and
// index % 3 the column, with 0 for the name, 1 for the start and 2 for the end. Cell 7 is the
// start of row 2. The rest of the page relies on this numbering.
void TMgrSchedule::CreateCells() {
    Cells.clear();
    for (int i = 0; i < kCells; ++i) {
        auto cell = std::make_unique<Edit>(*this);
        cell->Hide();
        cell->SetReadOnly(true);
        cell->SetAlignment(Alignment::Center);
        cell->SetFont({.name = u"MS Sans Serif", .points = 10, .pixels = 0, .bold = false});
        cell->SetFontColor(kRed);
        // Start cells are tinted and open no list; their value comes from the end of the row above
        // or from the store hours.
        if (i % 3 == 1) cell->SetColor(k3DLight);
        // The index is captured by value, so each cell keeps its own number after the loop has
        // moved on.
        cell->OnMouseDown = [this, i](int button, unsigned, int, int) {
            if (button == 0) CellClick(i);
        };
        cell->OnKeyDown = [this, i](uint16_t& key, unsigned shift) { CellKeyDown(i, key, shift); };
        Cells.push_back(std::move(cell));
    }
    PlaceCells();
    StringGrid1.Repaint();
    SetCellTabStops(true);
    cellsCreated_ = true;
}

void TMgrSchedule::SetCellBounds() {
    for (int i = 0; i < static_cast<int>(Cells.size()); ++i) {
        // The grid's row 0 is the heading, so schedule row 0 lies over grid row 1.
        const int col = i % 3, row = i / 3 + 1;
        const int grow = i == 0 ? 1 : 0;
        Cells[static_cast<std::size_t>(i)]->SetBounds(
            StringGrid1.Left() + StringGrid1.CellLeft(col) + 1, StringGrid1.Top() + StringGrid1.CellTop(row) + 1,
            StringGrid1.ColWidth(col) + grow, StringGrid1.RowHeight(row) + grow);
    }
}

void TMgrSchedule::PlaceCells() {
    SetCellBounds();
    for (int i = 0; i < static_cast<int>(Cells.size()); ++i) {
        Edit& cell = *Cells[static_cast<std::size_t>(i)];
        cell.Show();
        cell.SetEnabled(true);
        cell.BringToFront();
    }
    // Tab goes through the cells row by row, then to the earlier day, the later day and "Return to
    // Today". Cells that SetCellTabStops has switched off are passed over.
    std::vector<Control*> order;
    for (auto& cell : Cells) order.push_back(cell.get());
    order.push_back(&Button2);
    order.push_back(&Button3);
    order.push_back(&ReturnToday);
    Control::SetTabOrder(order);
    // Raised after the cells, which were just brought to the front themselves; otherwise the pick
    // lists would open behind them.
    ListBox1.BringToFront();
    ListBox2.BringToFront();
}

// Clearing the created mark makes the next FormShow build the cells again. Until then SetCell and
// CellText find no cell and do nothing, and StoreGridEdits leaves the model as it is.
void TMgrSchedule::FreeCells() {
    if (Cells.empty()) return;
    Cells.clear();
    cellsCreated_ = false;
}

void TMgrSchedule::ClearCells() {
    for (int i = 0; i < static_cast<int>(Cells.size()); ++i) SetCell(i, u"");
    // The whole names must go together with the texts, since StoreGridEdits prefers a name kept
    // here to the text in the cell.
    cellNames_ = {};
}

// The lists switch this off while they are open and HideLists switches it on again, so a path that
// hides a list by itself has to call this with true. Start cells stay out of the tab order in both
// states.
void TMgrSchedule::SetCellTabStops(bool on) {
    for (int i = 0; i < static_cast<int>(Cells.size()); ++i)
        Cells[static_cast<std::size_t>(i)]->SetTabStop(on && i % 3 != 1);
    for (Button* b : {&Button2, &Button3, &ReturnToday}) b->SetTabStop(on);
}

// The position of an entry carries its time: LabelToMinutes and DayPlace turn an index into
// minutes. Both tables therefore have to run in half hours from 5:00am, with "Close" as the last
// entry.
std::vector<std::u16string> TMgrSchedule::EndTimeList() const {
    std::vector<std::u16string> list;
    if (TwelveHour())
        for (auto entry : OpenCloseTimes12) list.emplace_back(entry);
    else
        for (auto entry : OpenCloseTimes24) list.emplace_back(entry);
    return list;
}

void TMgrSchedule::RefillEndTimeList() { ListBox1.SetItems(EndTimeList()); }

void TMgrSchedule::SetCell(int cell, std::u16string_view value) {
    if (cell < 0 || cell >= static_cast<int>(Cells.size())) return;
    Cells[static_cast<std::size_t>(cell)]->SetText(value);
}

std::u16string TMgrSchedule::CellText(int cell) const {
    if (cell < 0 || cell >= static_cast<int>(Cells.size())) return {};
    return Cells[static_cast<std::size_t>(cell)]->Text();
}

bool TMgrSchedule::CellEmpty(int cell) const { return CellText(cell).empty(); }

std::string TMgrSchedule::ListedName(int index) const {
    return index >= 0 && index < static_cast<int>(listNames_.size()) ? listNames_[static_cast<std::size_t>(index)]
                                                                     : std::string();
}

int TMgrSchedule::LastRow(int day) const {
    const int count = Schedule().GetCount(day);
    // A day without managers counts as having two rows, as the default day drawn by ShowDay does.
    // Otherwise three managers give row 2, and a count beyond the table gives its last row.
    return count < 1 ? 1 : std::min(count, kRows) - 1;
}

// Carries the shown day from the model into the cells, the opposite way to StoreGridEdits. Cell
// texts that have not been stored are lost here, so callers that want to keep them store first.
void TMgrSchedule::ShowDay() {
    MgrScheduleModel& s = Schedule();
    const int day = s.GetShownDay();
    // Store hours into today's and the coming days' first start and last end.
    s.ApplyStoreHoursToComingDays();
    // Today takes the hours picked in the time boxes; its first row starts at the opening and its
    // last used row ends at the closing.
    s.SetStartMinutes(kToday, 0, s.GetTodayOpen());
    s.SetEndMinutes(kToday, LastRow(kToday), s.GetTodayClose());

    // Each day's date and weekday come from its date key.
    Label4.SetCaption(DateText(s.GetDateKey(day)));
    Label3.SetCaption(DateText(s.GetDateKey(kToday)));
    Label5.SetCaption(CurrentLang().DayName(static_cast<uint16_t>(s.WeekdayOfDay(day))));
    LayoutGrid();

    ClearCells();
    const bool twelve = TwelveHour();
    // An empty day is drawn with two shifts, from opening to 4:00pm and from 4:00pm to closing.
    // Storing them at once gives the day a count of 2, so it is no longer empty at the next draw.
    if (s.GetCount(day) < 1) {
        const std::u16string four = twelve ? u"4:00pm" : u"16:00";
        SetCell(0, Wide(kDayManager));
        SetCell(1, Wide(kOpen));
        SetCell(2, four);
        SetCell(3, Wide(kNightManager));
        SetCell(4, four);
        SetCell(5, Wide(kClose));
        cellNames_[0] = kDayManager;
        cellNames_[1] = kNightManager;
        StoreGridEdits();
        return;
    }
    for (int r = 0; r < kRows; ++r) {
        const std::string& name = s.GetRowName(day, r);
        cellNames_[static_cast<std::size_t>(r)] = name;
        // The cell may hold a shortened name while cellNames_ keeps the whole one. The count of 4
        // selects FitName's small margin.
        SetCell(3 * r, name.empty() ? std::u16string() : FitName(Wide(name), 4));
        // The converted labels go back into the model too. OpenEndTimeList and CheckEntries look
        // labels up as text in the list of the present clock form and would not find one in the
        // other form.
        const std::string start = ConvertLabel(s.GetStartLabel(day, r), twelve);
        s.SetStartLabel(day, r, start);
        SetCell(3 * r + 1, Wide(start));
        const std::string end = ConvertLabel(s.GetEndLabel(day, r), twelve);
        s.SetEndLabel(day, r, end);
        SetCell(3 * r + 2, Wide(end));
    }
}

void TMgrSchedule::StoreGridEdits() {
    // Without cells the texts would all read as empty, and the loop would wipe the day in the
    // model.
    if (Cells.empty()) return;
    MgrScheduleModel& s = Schedule();
    // The day on the page, whatever the clock says by now.
    const int day = s.GetShownDay();
    const int weekday = s.WeekdayOfDay(day);
    int named = 0;
    for (int r = 0; r < kRows; ++r) {
        const std::u16string shown = CellText(3 * r);
        if (!shown.empty()) {
            // The cell may show the name cut; the whole name stands behind it.
            std::string name = cellNames_[static_cast<std::size_t>(r)];
            if (name.empty()) name = Ansi(shown);
            s.SetRowName(day, r, name);
            ++named;
        } else {
            s.SetRowName(day, r, "");
        }
        for (int col = 1; col <= 2; ++col) {
            const std::string label = Ansi(CellText(3 * r + col));
            // "Open" and "Close" turn into the hours of the shown day's own weekday, so the same
            // label can give different minutes on different days.
            const int16_t minutes = label.empty() ? MgrScheduleModel::kEmptyCell : LabelToMinutes(label, weekday);
            if (col == 1) {
                s.SetStartLabel(day, r, label);
                s.SetStartMinutes(day, r, minutes);
            } else {
                s.SetEndLabel(day, r, label);
                s.SetEndMinutes(day, r, minutes);
            }
        }
    }
    // Rows with a name make up the count, whatever their times are. LastRow uses it to find the
    // row that ends at closing time.
    s.SetCount(day, static_cast<int16_t>(named));
}

int16_t TMgrSchedule::LabelToMinutes(const std::string& label, int weekday) {
    // OpenEndTimeList may have cut the list, and a position in a shortened list would stand for
    // the wrong time.
    if (ListBox1.Count() != kListEntries) RefillEndTimeList();
    const StoreHoursDay& hours = Schedule().StoreHours[static_cast<std::size_t>(std::clamp(weekday, 0, 6))];
    if (label == kOpen) return hours.OpenTime;
    if (label == kClose) return hours.CloseTime;
    const std::u16string wide = Wide(label);
    int found = -1;
    for (int i = 0; i < ListBox1.Count(); ++i)
        if (ListBox1.Item(i) == wide) found = i;
    // Positions 0 to 37 are 5:00am to 11:30pm: position 0 gives 300 minutes, 22 gives 960 (4:00pm)
    // and 37 gives 1410.
    if (found >= 0 && found <= 37) return static_cast<int16_t>(300 + 30 * found);
    // After midnight the minutes start again at 0: position 38 gives 1140 - 1140 = 0 and 47 gives
    // 270, which is 4:30am.
    if (found >= 38 && found <= 47) return static_cast<int16_t>(30 * found - 1140);
    return MgrScheduleModel::kEmptyCell;
}

std::u16string TMgrSchedule::FitName(const std::u16string& name, int nameCount) const {
    // The name list passes its number of entries: up to six names leave a margin of 5 pixels,
    // seven or more a margin of 20.
    const int limit = StringGrid1.ColWidth(0) - (nameCount < 7 ? 5 : 20);
    const QFontMetrics metrics(Label7.Widget()->font());
    auto width = [&](const std::u16string& text) { return metrics.horizontalAdvance(QString::fromStdU16String(text)); };
    if (width(name) <= limit) return name;
    std::u16string text = name + u"...";
    // Each pass removes the three dots and one letter and puts the dots back: "Jonathan..."
    // becomes "Jonatha...". It ends at the latest when just the dots are left, even if they are
    // still too wide.
    while (width(text) > limit && text.size() > 3) {
        text.erase(text.size() >= 4 ? text.size() - 4 : 0);
        text += u"...";
    }
    return text;
}

void TMgrSchedule::SetNavigationState() {
    const int day = Schedule().GetShownDay();
    // Button2 and "Return to Today" need a day after today, Button3 a day before the last. The
    // time boxes work on today alone, because their handlers write today's hours.
    Button2.SetEnabled(day > kToday);
    Button3.SetEnabled(day < kLastDay);
    ReturnToday.SetEnabled(day > kToday);
    const bool today = day == kToday;
    for (Control* c : std::initializer_list<Control*>{&OpenTimeEdit, &CloseTimeEdit, &Label8, &Label9}) c->SetEnabled(today);
}

// For days other than today the texts come from the stored minutes, not from the labels. That is
// why a change of day stores the newly drawn cells before it calls this.
void TMgrSchedule::SetBoxTexts() {
    const MgrScheduleModel& s = Schedule();
    const int day = s.GetShownDay();
    if (day == kToday) {
        OpenTimeEdit.SetText(Wide(MgrScheduleModel::FormatMinutes(s.GetTodayOpen())));
        CloseTimeEdit.SetText(Wide(MgrScheduleModel::FormatMinutes(s.GetTodayClose())));
    } else {
        OpenTimeEdit.SetText(Wide(MgrScheduleModel::FormatMinutes(s.GetStartMinutes(day, 0))));
        CloseTimeEdit.SetText(Wide(MgrScheduleModel::FormatMinutes(s.GetEndMinutes(day, LastRow(day)))));
    }
}

void TMgrSchedule::HideLists() {
    ListBox1.Hide();
    ListBox2.Hide();
    SetCellTabStops(true);
}

void TMgrSchedule::HidePickList() { HideLists(); }

void TMgrSchedule::FocusCurrentCell() {
    if (currentCell_ >= 0 && currentCell_ < static_cast<int>(Cells.size()) && Visible())
        Cells[static_cast<std::size_t>(currentCell_)]->SetFocus();
}

void TMgrSchedule::FocusMainWindow() {
    if (ForecastView* view = Forecast().View()) view->FocusMainWindow();
}

// Stores and checks the day being left before moving to the earlier one. If the check refuses, its
// message has been shown and the page stays where it is.
void TMgrSchedule::Button2Click() {
    HideLists();
    StoreGridEdits();
    if (ValidateSchedule() == 0) {
        MgrScheduleModel& s = Schedule();
        if (s.GetShownDay() > kToday) {
            s.SetShownDay(static_cast<int16_t>(s.GetShownDay() - 1));
            ShowDay();
            // Storing the day just drawn works out its minutes from its labels, which SetBoxTexts
            // reads below.
            StoreGridEdits();
        }
        SetNavigationState();
        SetBoxTexts();
        // On today SetNavigationState has just disabled this button, so the focus goes to the one
        // that still leads somewhere.
        if (s.GetShownDay() == kToday) Button3.SetFocus();
        ShowDay();
    }
    FocusMainWindow();
}

void TMgrSchedule::Button3Click() {
    HideLists();
    StoreGridEdits();
    if (ValidateSchedule() == 0) {
        MgrScheduleModel& s = Schedule();
        if (s.GetShownDay() < kLastDay) s.SetShownDay(static_cast<int16_t>(s.GetShownDay() + 1));
        SetNavigationState();
        // The mirror case of Button2Click: on the last day Button3 is disabled and the focus
        // passes to Button2.
        if (s.GetShownDay() == kLastDay) Button2.SetFocus();
        ShowDay();
        StoreGridEdits();
        SetBoxTexts();
    }
    FocusMainWindow();
}

void TMgrSchedule::ReturnTodayClick() {
    HideLists();
    StoreGridEdits();
    if (ValidateSchedule() == 0) {
        Schedule().SetShownDay(kToday);
        SetNavigationState();
        ShowDay();
        StoreGridEdits();
        SetBoxTexts();
    }
    // "Return to Today" is disabled once today is shown, so it cannot keep the focus.
    Button3.SetFocus();
}

// A key on "Return to Today" does what its click does, the check included.
void TMgrSchedule::ReturnTodayKeyDown() { ReturnTodayClick(); }

// Takes days after today, from 0 for today to 13, and ignores other values. The day being left is
// stored as it stands, without a call of ValidateSchedule.
void TMgrSchedule::GoToDay(int offset) {
    if (offset < 0 || offset > 13) return;
    StoreGridEdits();
    MgrScheduleModel& s = Schedule();
    if (s.GetShownDay() == kToday + offset) return;
    HideLists();
    s.SetShownDay(static_cast<int16_t>(kToday + offset));
    SetNavigationState();
    ShowDay();
    StoreGridEdits();
    SetBoxTexts();
}

int TMgrSchedule::GetShownDayIndex() const { return Schedule().GetShownDay(); }

void TMgrSchedule::FormClick() {
    HideLists();
    // A focused navigation button keeps the focus, so the keyboard user stays on it; otherwise the
    // focus returns to the last cell used.
    if (Button2.Focused() || Button3.Focused() || ReturnToday.Focused()) return;
    FocusCurrentCell();
}

void TMgrSchedule::WhatDoIDoNow() {
    if (showHelp) showHelp([](uint16_t line) { return CurrentLang().HelpSchedule(line); });
}

void TMgrSchedule::FormKeyDown(uint16_t& key, unsigned shift) {
    // F2 names this page; F3 to F7 leave it for theirs.
    if (shift != ssNone || key < VK_F3 || key > VK_F7) {
        if (key == VK_F2 && shift == ssNone) key = 0;
        return;
    }
    // Copied first because the key is passed by reference: setting it to 0 marks it as used, and
    // LeaveByKey still needs its value.
    const uint16_t page = key;
    key = 0;
    LeaveByKey(page);
}

// Returns false when the check refuses, and the page then stays with the focus on it. After the
// page has been shown once, its cells are stored, checked and saved without a question; before
// that, ValidateAndAskSave decides. The tab changes after all this has succeeded.
bool TMgrSchedule::LeaveByKey(uint16_t key) {
    MgrScheduleModel& s = Schedule();
    if (s.WasShown()) {
        StoreGridEdits();
        if (ValidateAndSave() > 0) {
            if (Visible()) SetFocus();
            return false;
        }
    } else if (ValidateAndAskSave() > 0) {
        if (Visible()) SetFocus();
        return false;
    }
    HideLists();
    if (selectTabByKey) selectTabByKey(key);
    return true;
}

// ---------------------------------------------------------------------------
// Editing

void TMgrSchedule::CellClick(int cell) {
    // Set before a list opens, since OpenNameList, OpenEndTimeList and ApplyListChoice all take
    // their row and column from it.
    currentCell_ = cell;
    HideLists();
    if (cell % 3 == 0)
        OpenNameList();
    else if (cell % 3 == 2)
        OpenEndTimeList();
}

void TMgrSchedule::CellKeyDown(int cell, uint16_t& key, unsigned shift) {
    (void)shift;
    currentCell_ = cell;
    switch (key) {
    case VK_ESCAPE: HideLists(); break;
    case VK_RETURN:
        if (cell % 3 == 0) OpenNameList();
        else if (cell % 3 == 2) OpenEndTimeList();
        break;
    case VK_RIGHT:
        // The arrows run through all the cells in order and wrap round: right from the last cell
        // leads to the first. Going left, kCells is added before the 1 is taken off so that cell 0
        // does not give a negative index.
        currentCell_ = (cell + 1) % kCells;
        HideLists();
        FocusCurrentCell();
        break;
    case VK_LEFT:
        currentCell_ = (cell + kCells - 1) % kCells;
        HideLists();
        FocusCurrentCell();
        break;
    case VK_UP:
    case VK_DOWN:
        HideLists();
        ShowDay();
        break;
    case VK_PRIOR:
    case VK_NEXT: HideLists(); break;
    case VK_TAB: return;  // Tab moves on through the tab order
    default: FocusCurrentCell(); break;
    }
    key = 0;
}

void TMgrSchedule::OpenNameList() {
    MgrScheduleModel& s = Schedule();
    const int row = currentCell_ / 3;
    // A row without a start lies after the end of the day's last shift, so it takes no manager.
    if (s.GetStartLabel(s.GetShownDay(), row).empty()) return;
    // Blank entries among the managers are skipped, so a list position is not a manager's number.
    // listNames_ keeps the whole name for each position, because the list itself may show it cut.
    listNames_.clear();
    for (int i = 0; i < MgrScheduleModel::kNames; ++i)
        if (!s.GetManagerName(i).empty()) listNames_.push_back(s.GetManagerName(i));
    const int n = static_cast<int>(listNames_.size());
    ListBox2.Clear();
    for (const std::string& name : listNames_) ListBox2.AddItem(FitName(Wide(name), n));
    ListBox2.Show();
    SetCellTabStops(false);
    PlaceNameList(currentCell_);
    ListBox2.SetItemIndex(0);
    // With the focus on the list, Enter and Escape reach its own key handler.
    ListBox2.SetFocus();
}

void TMgrSchedule::PlaceNameList(int cell) {
    if (cell < 0 || cell >= static_cast<int>(Cells.size())) return;
    const Edit& c = *Cells[static_cast<std::size_t>(cell)];
    const int right = c.Left() + c.Width(), bottom = c.Top() + c.Height();
    // The list must fit below the cell and have room on its right or left side. It then covers the
    // cell from a third of its height down, 13 pixels for a height of 40; otherwise it goes to the
    // page's top left corner.
    const bool fits = bottom + ListBox2.Height() < ClientHeight() &&
                      (right + ListBox2.Width() < ClientWidth() || right - ListBox2.Width() > 0);
    if (fits) {
        ListBox2.SetLeft(c.Left());
        ListBox2.SetTop(c.Top() + c.Height() / 3);
    } else {
        ListBox2.SetLeft(0);
        ListBox2.SetTop(0);
    }
    ListBox2.BringToFront();
    ListBox2.SetWidth(c.Width());
}

void TMgrSchedule::OpenEndTimeList() {
    const MgrScheduleModel& s = Schedule();
    const int day = s.GetShownDay();
    const int row = currentCell_ / 3;
    // The last row has no choice to offer: ApplyListChoice sets its end to "Close" when the row
    // above gets a time.
    if (row == kRows - 1) return;
    // An earlier opening has removed entries, so the whole list is needed again before it is cut
    // for this row.
    if (ListBox1.Count() != kListEntries) RefillEndTimeList();
    const std::u16string start = Wide(s.GetStartLabel(day, row));
    int p = -1;
    for (int i = 0; i < ListBox1.Count(); ++i)
        if (ListBox1.Item(i) == start) p = i;
    // Removes the row's start and the times before it, from the back so that the remaining
    // positions stay valid. A start at 4:00pm is position 22, and 4:30pm becomes the first entry.
    // "Open" is not in the list, so nothing goes here and the filter below does the work.
    for (int i = p; i >= 0; --i) ListBox1.DeleteItem(i);
    // Only times within the shown day's store hours are offered: an end at
    // or before the opening, or at or after the closing, would leave a
    // shift ending before it starts or the next one starting when the store
    // has closed. "Close" ends the list.
    const int opening = DayPlace(kOpen);
    const int closing = DayPlace(kClose);
    // Begins one before the last entry so that "Close" stays. A store open from 6:00am (place 60)
    // to 11:00pm (place 1080) keeps 6:30am to 10:30pm.
    for (int i = ListBox1.Count() - 2; i >= 0; --i) {
        const int at = DayPlace(Ansi(ListBox1.Item(i)));
        if (at <= opening || at >= closing) ListBox1.DeleteItem(i);
    }
    // Below a row that ends at Close the schedule is over: nothing opens, and
    // the navigation buttons keep their place in the tab order.
    for (int r = 0; r < row; ++r)
        if (s.GetEndLabel(day, r) == kClose) return;
    for (Button* b : {&Button2, &Button3, &ReturnToday}) b->SetTabStop(false);
    ListBox1.Show();
    ListBox1.BringToFront();
    ListBox1.SetItemIndex(0);
    ListBox1.SetFocus();
    SetCellTabStops(false);
}

void TMgrSchedule::ListBox1MouseDown(int x, int y) {
    const int index = ListBox1.ItemAtPos(x, y);
    // A press on the empty part of the list chooses nothing and leaves the list open.
    if (index < 0) return;
    ListBox1.SetItemIndex(index);
    ApplyListChoice();
    FocusCurrentCell();
}

void TMgrSchedule::ListBox2MouseDown(int x, int y) {
    const int index = ListBox2.ItemAtPos(x, y);
    if (index < 0) return;
    ListBox2.SetItemIndex(index);
    ApplyListChoice();
    FocusCurrentCell();
}

// The mouse press has already applied the choice and hidden the list, so a double click that
// follows finds it hidden and ApplyListChoice returns without a change.
void TMgrSchedule::ListBox1DblClick() { ApplyListChoice(); }
void TMgrSchedule::ListBox2DblClick() { ApplyListChoice(); }

void TMgrSchedule::ListBox1KeyDown(uint16_t& key, unsigned shift) {
    (void)shift;
    if (key == VK_RETURN) {
        ApplyListChoice();
        SetCellTabStops(true);
        // Brings the minutes and the count of named rows in the model into line with the labels
        // just written.
        StoreGridEdits();
        FocusCurrentCell();
        key = 0;
    } else if (key == VK_ESCAPE) {
        HideLists();
        FocusCurrentCell();
        key = 0;
    }
}

// Both lists can share one handler because ApplyListChoice tells from the current cell's column
// which list is meant.
void TMgrSchedule::ListBox2KeyDown(uint16_t& key, unsigned shift) { ListBox1KeyDown(key, shift); }

// Writes the chosen entry into the current cell and the model together. A name changes its own
// cell only, but an end also settles the rows below it, so that each row starts when the one above
// ends.
void TMgrSchedule::ApplyListChoice() {
    MgrScheduleModel& s = Schedule();
    const int day = s.GetShownDay();
    const int c = currentCell_;
    const int r = c / 3;
    switch (c % 3) {
    case 0: {
        const int index = ListBox2.ItemIndex();
        if (!ListBox2.Visible() || index < 0) return;
        // The list may show the name cut; the row takes the whole name.
        const std::string name = ListedName(index);
        SetCell(c, ListBox2.Item(index));
        cellNames_[static_cast<std::size_t>(r)] = name;
        s.SetRowName(day, r, name);
        ListBox2.Hide();
        SetCellTabStops(true);
        return;
    }
    case 1: return;
    default: break;
    }
    const int index = ListBox1.ItemIndex();
    if (!ListBox1.Visible() || index < 0) return;
    const std::string t = Ansi(ListBox1.Item(index));
    // The shift that runs to closing is the day's last, so everything after it is emptied. "Close"
    // in cell 5, the end of row 1, clears cells 6 to 17.
    if (c < 17 && t == kClose) {
        SetCell(c, Wide(kClose));
        s.SetEndLabel(day, r, kClose);
        for (int later = c + 1; later < kCells; ++later) {
            SetCell(later, u"");
            const int lr = later / 3;
            switch (later % 3) {
            case 0:
                s.SetRowName(day, lr, "");
                cellNames_[static_cast<std::size_t>(lr)].clear();
                break;
            case 1: s.SetStartLabel(day, lr, ""); break;
            default: s.SetEndLabel(day, lr, ""); break;
            }
        }
    } else if (c < 17) {
        SetCell(c, Wide(t));
        s.SetEndLabel(day, r, t);
        s.SetEndMinutes(day, r, MgrScheduleModel::ParseTimeA(t));
        // Two cells on is the start of the next row: an end chosen in cell 2 also goes into cell
        // 4. Cell 5, three on, is that row's end.
        SetCell(c + 2, Wide(t));
        s.SetStartLabel(day, r + 1, t);
        s.SetStartMinutes(day, r + 1, MgrScheduleModel::ParseTimeA(t));
        // The next row keeps an end it already has; an empty one becomes "Close", which opens that
        // row as the new last shift. Its name stays empty until one is picked, and CheckEntries
        // refuses the day while names and ends differ in number.
        if (r <= 3) {
            const std::string next = s.GetEndLabel(day, r + 1);
            if (next == kClose || next.empty()) {
                SetCell(c + 3, Wide(kClose));
                s.SetEndLabel(day, r + 1, kClose);
            } else {
                SetCell(c + 3, Wide(next));
            }
        } else {
            // Here the next row is the table's last, which can end at nothing but "Close".
            SetCell(17, Wide(kClose));
            s.SetEndLabel(day, 5, kClose);
        }
    } else if (s.GetStartLabel(day, 5).empty()) {
        SetCell(17, u"");
        s.SetEndLabel(day, 5, "");
    } else {
        SetCell(17, Wide(kClose));
        s.SetEndLabel(day, 5, kClose);
    }
    ListBox1.Hide();
    SetCellTabStops(true);
}

// Takes the clock form from the caller instead of the settings, and fills the time boxes with the
// whole table, "Close" included.
void TMgrSchedule::FillTimeLists(bool twelveHour) {
    std::vector<std::u16string> list;
    if (twelveHour)
        for (auto entry : OpenCloseTimes12) list.emplace_back(entry);
    else
        for (auto entry : OpenCloseTimes24) list.emplace_back(entry);
    OpenTimeEdit.SetItems(list);
    CloseTimeEdit.SetItems(list);
    ListBox1.SetItems(list);
}

// A positive code means the check refused. Zero means the page may be left, whether the user chose
// to save or not; on a hidden page the question is not asked and nothing is saved.
int16_t TMgrSchedule::ValidateAndAskSave() {
    const int16_t code = ValidateSchedule();
    if (code > 0) return code;
    if (Visible()) {
        if (ShowAppMessageBox(Msg(69), Msg(28), AppButtons::YesNo) == AppYes) {
            StoreGridEdits();
            SaveLaborCfg();
        } else {
            FocusMainWindow();
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Copy command and today's store hours

bool TMgrSchedule::CopyTodayToDay(int offset) {
    // Offset 0 would copy today onto itself, so the days accepted start with tomorrow.
    if (offset < 1 || offset > 13) return false;
    // The cells may show today with changes the model does not have yet, and the copy is made from
    // the model.
    StoreGridEdits();
    if (ValidateSchedule() != 0) return false;
    MgrScheduleModel& s = Schedule();
    const int target = kToday + offset;
    s.SetCount(target, s.GetCount(kToday));
    s.SetForecastName(target, s.GetForecastName(kToday));
    for (int r = 0; r < kRows; ++r) {
        s.SetRowName(target, r, s.GetRowName(kToday, r));
        s.SetStartLabel(target, r, s.GetStartLabel(kToday, r));
        s.SetEndLabel(target, r, s.GetEndLabel(kToday, r));
        s.SetStartMinutes(target, r, s.GetStartMinutes(kToday, r));
        s.SetEndMinutes(target, r, s.GetEndMinutes(kToday, r));
    }
    // Today's rows start at today's opening and end at today's closing; the
    // copy opens and closes at its own weekday's hours, also when it is
    // saved before another day is drawn.
    s.ApplyStoreHoursToComingDays();
    // When the target is the day on the page, its cells still hold the old schedule and would
    // write it back at the next store.
    if (s.GetShownDay() == target) {
        ShowDay();
        SetBoxTexts();
    }
    return true;
}

void TMgrSchedule::OpenTimeEditClick() {
    MgrScheduleModel& s = Schedule();
    const int16_t minutes = MgrScheduleModel::ParseTime(OpenTimeEdit.Text().substr(0, 9));
    // A text that gives no time leaves the earlier opening in force.
    if (minutes == MgrScheduleModel::kEmptyCell) return;
    // Both places are needed: the rows and box of today use the first, while "Open" is looked up
    // in the weekly table, from which FormShow also reloads today.
    s.SetTodayOpen(minutes);
    s.StoreHours[static_cast<std::size_t>(s.WeekdayOfDay(kToday))].OpenTime = minutes;
}

void TMgrSchedule::CloseTimeEditClick() {
    MgrScheduleModel& s = Schedule();
    const int16_t minutes = MgrScheduleModel::ParseTime(CloseTimeEdit.Text().substr(0, 9));
    if (minutes == MgrScheduleModel::kEmptyCell) return;
    s.SetTodayClose(minutes);
    s.StoreHours[static_cast<std::size_t>(s.WeekdayOfDay(kToday))].CloseTime = minutes;
}

void TMgrSchedule::OpenTimeEditExit() {
    OpenTimeEdit.SetText(Wide(MgrScheduleModel::FormatMinutes(Schedule().GetTodayOpen())));
}

void TMgrSchedule::CloseTimeEditExit() {
    CloseTimeEdit.SetText(Wide(MgrScheduleModel::FormatMinutes(Schedule().GetTodayClose())));
}

// ---------------------------------------------------------------------------
// Checks

int TMgrSchedule::DayPlace(const std::string& label) const {
    // Times are compared as minutes after the time list's first entry
    // (5:00am): "Open" and "Close" are the shown day's own store hours, a
    // close at 5:00am the end of the list's day.
    const MgrScheduleModel& s = Schedule();
    const StoreHoursDay& hours = s.StoreHours[static_cast<std::size_t>(s.WeekdayOfDay(s.GetShownDay()))];
    constexpr int kListStart = 300;
    // The remainder is shifted to stay positive, so hours after midnight come after the evening:
    // 2:00am is 120, and 120 - 300 = -180 becomes 1260.
    auto sinceListStart = [](int minutes) { return ((minutes - kListStart) % 1440 + 1440) % 1440; };
    if (label == kOpen) return sinceListStart(hours.OpenTime);
    if (label == kClose) {
        const int close = sinceListStart(hours.CloseTime);
        return close == 0 ? 1440 : close;
    }
    const std::vector<std::u16string> list = EndTimeList();
    const std::u16string wide = Wide(label);
    // The list's last entry, "Close", has been dealt with above. 4:00pm at position 22 gives 660,
    // the same as 960 - 300, so list times and store hours can be compared directly.
    for (int i = 0; i + 1 < static_cast<int>(list.size()); ++i)
        if (list[static_cast<std::size_t>(i)] == wide) return 30 * i;
    // An empty or unknown label; CheckTodayNames passes over rows that have one.
    return -1;
}

// Returns 2 when today still has a default name in its first or second row, 1 when a row of the
// shown day ends at or before its start, and 0 otherwise. The names are those of today even while
// another day is on the page.
int16_t TMgrSchedule::CheckTodayNames() const {
    const MgrScheduleModel& s = Schedule();
    if (s.GetRowName(kToday, 0) == kDayManager || s.GetRowName(kToday, 1) == kNightManager) return 2;
    // A row of the shown day that ends before it starts: an end chosen past
    // the next row's end moves that row's start beyond its end, and a row
    // may start when the store has already closed (its hours changed after
    // the rows were chosen).
    const int day = s.GetShownDay();
    for (int r = 0; r < kRows; ++r) {
        const int start = DayPlace(s.GetStartLabel(day, r));
        const int end = DayPlace(s.GetEndLabel(day, r));
        if (start < 0 || end < 0) continue;
        // An equal start and end is refused too, since the shift would have no length.
        if (end <= start) return 1;
    }
    return 0;
}

// Returns 4 when a name is neither on the manager list nor a default one, 1 when the number of
// names differs from the number of ends, and 0 otherwise. It reads the model, not the cells.
int16_t TMgrSchedule::CheckEntries() const {
    const MgrScheduleModel& s = Schedule();
    const int day = s.GetShownDay();
    int named = 0;
    for (int r = 0; r < kRows; ++r)
        if (!s.GetRowName(day, r).empty()) ++named;
    std::vector<std::string> usable;
    for (int i = 0; i < MgrScheduleModel::kNames && !s.GetManagerName(i).empty(); ++i)
        usable.push_back(s.GetManagerName(i));
    usable.push_back(kDayManager);
    usable.push_back(kNightManager);
    for (int r = 0; r < named; ++r)
        if (std::find(usable.begin(), usable.end(), s.GetRowName(day, r)) == usable.end()) return 4;
    const std::vector<std::u16string> list = EndTimeList();
    int ends = 0;
    for (int r = 0; r < kRows; ++r) {
        // Counts the ends from the top and stops at the first row whose label is not in the list,
        // "Close" being in it. Two names with ends of 4:00pm and "Close" agree; a third end
        // without a name gives 1.
        if (std::find(list.begin(), list.end(), Wide(s.GetEndLabel(day, r))) == list.end()) break;
        ++ends;
    }
    return ends != named ? 1 : 0;
}

// Shows one message at most, the checks of CheckTodayNames coming first, and returns the code, 0
// when nothing is refused. It judges what the model holds, so edits in the cells have to be stored
// before the call.
int16_t TMgrSchedule::ValidateSchedule() {
    const int16_t today = CheckTodayNames();
    if (today == 2) {
        ShowAppMessageBox(Msg(87), Msg(27), AppButtons::Ok);
        return 2;
    }
    if (today == 1) {
        ShowAppMessageBox(Msg(86), Msg(27), AppButtons::Ok);
        return 1;
    }
    const int16_t entries = CheckEntries();
    if (entries == 4) ShowAppMessageBox(Msg(91), Msg(27), AppButtons::Ok);
    if (entries == 1) ShowAppMessageBox(Msg(88), Msg(27), AppButtons::Ok);
    return entries;
}

// Saves what the model holds at that moment; LeaveByKey stores the cells before it calls this. A
// positive result is the code of the check, and nothing has been written then.
int16_t TMgrSchedule::ValidateAndSave() {
    const int16_t code = ValidateSchedule();
    if (code > 0) return code;
    SaveLaborCfg();
    return 0;
}

bool TMgrSchedule::WasShown() const { return Schedule().WasShown(); }

bool TMgrSchedule::SaveLaborCfg() { return ReportLaborCfgWrite(Schedule().SaveLaborCfg()); }
