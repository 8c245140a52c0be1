/*
 * Builds the monitor's main view, with three columns of error counts by part of the day, a grade,
 * dates and a clock, and runs the dialogs opened from it. The constructor places the controls on a
 * fixed form; OnInitialUpdate turns those places into ratios, settles the store number and starts
 * the poller. Bytes from the serial port go through OnPortReadable to the poller, which works back
 * on the view through the host methods at the end. LoadChartDay and OnViewToday switch between a
 * past day and today. Once destroyed_ is set, dialogs that return late start nothing more.
 */
#include "monitor/forms/CYRQView.h"

#include <QAbstractItemView>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "monitor/MonitorPort.h"
#include "monitor/MonitorStrings.h"
#include "monitor/MonitorTiming.h"
#include "monitor/forms/CMainFrame.h"
#include "monitor/forms/MonitorPrint.h"
#include "monitor/forms/RightClickFilter.h"
#include "ui/PopupMenu.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"
#include "ui/Application.h"
#include "ui/TextFit.h"

namespace pallix::yrq {

namespace {

// Rows of a period list as high as their letters reach, not as the line
// spacing of the script's font says: a Thai font spaces its lines nearly
// twice as far apart as its letters are high, which would push the six
// rows out of their frame.
class InkRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Measures the ink of every cell in the model, not just the one at index, so that the rows
    // come out alike even if only one label has tall letters. With a plain height of 12 and ink
    // from -1 to 13, reach is 1 and the row needs 12 + 2 + 1 = 15.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize standard = QStyledItemDelegate::sizeHint(option, index);
        const QAbstractItemModel* model = index.model();
        const qreal plain = QFontMetricsF(option.font).height();
        // The range starts as the plain font height, so ink can only widen it; a row of low
        // letters does not shrink below the plain height plus the grid line.
        qreal top = 0;
        qreal bottom = plain;
        for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                QTextLayout layout(model->index(row, column).data().toString(), option.font);
                layout.beginLayout();
                QTextLine line = layout.createLine();
                if (!line.isValid()) {
                    // The layout was begun above, so it is ended here too before the cell is
                    // skipped.
                    layout.endLayout();
                    continue;
                }
                // Wide enough that the text stays on one line; a wrapped label would leave part of
                // its glyphs out of the measured line.
                line.setLineWidth(1.0e6);
                layout.endLayout();
                // The letters' ink around the middle of the line, as the cell centres it.
                const qreal middle = line.height() / 2;
                for (const QGlyphRun& run : layout.glyphRuns()) {
                    const QList<quint32> glyphs = run.glyphIndexes();
                    const QList<QPointF> positions = run.positions();
                    for (qsizetype g = 0; g < glyphs.size(); ++g) {
                        // The glyph's box is relative to its own origin, so it is moved to the
                        // glyph's position in the layout before it is compared.
                        const QRectF ink = run.rawFont().boundingRect(glyphs[g]).translated(positions[g]);
                        top = std::min(top, ink.top() - middle + plain / 2);
                        bottom = std::max(bottom, ink.bottom() - middle + plain / 2);
                    }
                }
            }
        }
        // The cell centres its line: room for the farther reach both ways
        // and the grid line.
        const qreal reach = std::max(-top, bottom - plain);
        const int needed = static_cast<int>(std::ceil(plain + 2 * reach)) + 1;
        // The standard height is the upper limit: the delegate makes rows lower, not higher, and
        // leaves the width alone.
        return QSize(standard.width(), std::min(standard.height(), needed));
    }
};

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kCyan(0, 223, 255);

// Automatic sizing is turned off because the boxes come from Place and later from OnSize; a label
// that sized itself to its text would lose its coloured band.
void Colour(Label& l, const QColor& text, const QColor& back, Alignment a = Alignment::Center)
{
    l.SetAutoSize(false);
    l.SetAlignment(a);
    l.SetFontColor(text);
    l.SetColor(back);
}

// Works from the setup alone and touches no member, so the constructor can call it in its
// initialiser list for the three dialogs that take this file.
std::filesystem::path PasswordFileOf(const MonitorSetup& s)
{
    return ResolveCase(ProgramFilesFolderOf(s.paths.pcpFolder) / "PCPallixDefaults.ini");
}

}  // namespace

CYRQView::CYRQView(CMainFrame& frame, MonitorSetup& s)
    : storeNumberDlg(s.paths.yrqIni, PasswordFileOf(s)),
      commSettingsDlg(s.pcpIniPath),
      passwordDlg(PasswordFileOf(s)),
      errorChartDlg(frame),
      gradeChartDlg(frame),
      eodTaskDlg(s.paths.yrqIni, s.installDir, PasswordFileOf(s)),
      frame_(frame),
      setup(s),
      poller(*this, s)
{
    SetBorderStyle(BorderStyle::None);
    // CaptureLayout computes the same 340 by 259 form again and divides by it, so a change of size
    // has to be made in both places.
    SetClientSize(static_cast<int>(340 * kUnitX), static_cast<int>(259 * kUnitY));
    SetFont(FontSpec{u"Arial", 0, 0, false, false, false});

    Place(title, 4, 4, 332, 19);
    Colour(title, kWhite, kBlack);
    title.SetCaption(LoadString(IDS_TITLE));
    title.SetFont(FontSpec{u"Arial", 16, 0, true, false, false});
    Place(topDate, 11, 28, 317, 18);
    Colour(topDate, kBlack, kCyan);
    topDate.SetCaption(u"Date");
    topDate.SetVisible(false);
    Place(gradeCharts, 11, 51, 121, 19);
    gradeCharts.SetVisible(false);
    Place(errorCharts, 208, 51, 120, 19);
    errorCharts.SetVisible(false);
    Place(gradeLetter, 137, 27, 65, 48);
    Colour(gradeLetter, kBlack, kWhite);
    gradeLetter.SetCaption(u"A+");
    gradeLetter.SetFont(FontSpec{u"Arial", 0, 44, true, false, false});
    Place(gradeCaption, 135, 60, 50, 9);
    Colour(gradeCaption, kBlack, kWhite);
    gradeCaption.SetCaption(LoadString(IDS_GRADE));
    Place(alertForecast, 6, 40, 135, 11);
    Colour(alertForecast, kRed, kCyan, Alignment::Left);
    Place(alertDayPart, 229, 40, 111, 11);
    Colour(alertDayPart, kRed, kCyan, Alignment::Right);
    Place(holdFrame, 11, 72, 101, 137);
    Place(overCookFrame, 119, 72, 101, 137);
    Place(delayFrame, 227, 72, 101, 137);
    Place(holdCaption, 19, 83, 85, 19);
    Colour(holdCaption, kBlack, kCyan);
    holdCaption.SetWordWrap(true);
    holdCaption.SetCaption(LoadString(IDS_HOLD_TIME));
    Place(overCookCaption, 127, 83, 85, 19);
    Colour(overCookCaption, kBlack, kCyan);
    overCookCaption.SetWordWrap(true);
    overCookCaption.SetCaption(LoadString(IDS_OVER_COOK));
    Place(cookOrCaption, 235, 80, 85, 10);
    Colour(cookOrCaption, kBlack, kCyan);
    cookOrCaption.SetCaption(LoadString(IDS_COOK_OR));
    Place(discardCaption, 235, 92, 85, 11);
    Colour(discardCaption, kBlack, kCyan);
    discardCaption.SetCaption(LoadString(IDS_DISCARD_DELAY));
    for (Label* count : {&holdCount, &overCookCount, &delayCount}) {
        Colour(*count, kBlack, kWhite);
        count->SetCaption(u"0");
        count->SetFont(FontSpec{u"Arial", 0, 36, true, false, false});
    }
    Place(holdCount, 19, 105, 86, 39);
    Place(overCookCount, 127, 105, 86, 39);
    Place(delayCount, 235, 105, 86, 39);
    for (ReportList* list : {&holdList, &overCookList, &delayList}) {
        list->SetFont(FontSpec{u"Arial", 7, 0, false, false, false});
        auto* view = static_cast<QAbstractItemView*>(list->Widget());
        // setItemDelegate does not take ownership; the view as parent is what deletes the
        // delegate.
        view->setItemDelegate(new InkRowDelegate(view));
    }
    Place(holdList, 14, 146, 94, 58);
    Place(overCookList, 123, 146, 94, 58);
    Place(delayList, 230, 146, 94, 58);
    Place(clock, 145, 217, 49, 20);
    Place(viewToday, 125, 216, 89, 19);
    viewToday.SetVisible(false);
    Place(bottomDate, 0, 241, 339, 18);
    Colour(bottomDate, kBlack, kCyan);
    bottomDate.SetCaption(u"Date");
    // Captions stand in the middle of their boxes, so that letters that
    // reach above the line (the marks of some scripts, tall ideographs)
    // stay inside; the counts and the grade letter keep to the top.
    for (Label* caption : {&title, &topDate, &gradeCaption, &holdCaption, &overCookCaption, &cookOrCaption,
                           &discardCaption, &bottomDate})
        static_cast<QLabel*>(caption->Widget())->setAlignment(Qt::AlignCenter);

    // Interval and timeout come from one timing object read once here, so a later change to the
    // timing does not reach timers already set.
    const MonitorTiming timing = CurrentMonitorTiming();
    clockTimer.SetInterval(static_cast<int>(timing.clockTick.count()));
    // One timer serves both the drawn clock and the poller's cycle; stopping it through
    // SetClockTimer stops both.
    clockTimer.OnTimer = [this] {
        clock.DrawTime();
        poller.OnClockTimer();
    };
    clock.DrawTime();
    // Replaces the fonts set above for the rows that have a font height; the clock has 0 in the
    // table and keeps its own.
    SetUpLayoutTable();
    // installEventFilter does not take ownership, so the filter is held in a member for as long as
    // the client widget may call it.
    mouseFilter_ = std::make_unique<RightClickFilter>([this](int x, int y) { OnRButtonDown(x, y); });
    Client()->installEventFilter(mouseFilter_.get());
    auto printDialog = [](Form& dialog) {
        PrintImage(LoadString(IDS_TITLE), dialog.Client()->grab().toImage(), true);
    };
    errorChartDlg.OnPrint = [this](Form&) { PrintImage(LoadString(IDS_TITLE), errorChartDlg.PrintPicture(), true); };
    gradeChartDlg.OnPrint = printDialog;
    gradeCharts.OnClick = [this] { OnViewGradeCharts(); };
    errorCharts.OnClick = [this] { OnViewErrorCharts(); };
    viewToday.OnClick = [this] { OnViewToday(); };
    OnResize = [this] { OnSize(ClientWidth(), ClientHeight()); };
    // A change of language reaches the captions by way of painting: RefreshTexts returns at once
    // unless the frame has flagged one.
    OnPaint = [this] { RefreshTexts(); };
    clockTimer.SetEnabled(true);  // for the view's life
    // Off until the poller asks for it through SetReplyTimer.
    replyTimer.SetEnabled(false);
    replyTimer.SetInterval(static_cast<int>(timing.replyTimeout.count()));
    replyTimer.OnTimer = [this] { poller.OnReplyTimer(); };
}

// The notifier's handler captures this view, so the device is closed before the members go.
CYRQView::~CYRQView()
{
    CloseDevice();
}

// Fills the table that CaptureLayout and OnSize work from. k is the share of the free width that
// lies left of a control: 0.5 centres it, 1/12 puts it near the left edge and 12/13 near the
// right. d is a number of pixels added to the control's top. The order matters, because OnSize
// needs each frame placed before the list inside it.
void CYRQView::SetUpLayoutTable()
{
    // id, control, k, d, font height (construction value), bold; in the
    // order of the layout.
    struct Row {
        int id;
        Control* control;
        double k;
        int d;
        int font;
        bool bold;
    };
    const Row rows[] = {
        {1015, &title, 0.5, 1, 20, true},
        {1011, &gradeLetter, 0.5, 1, 36, true},
        {1016, &gradeCaption, 0.5, 1, 10, true},
        {1018, &holdFrame, 1.0 / 16, 5, 0, false},
        {1007, &holdCaption, 1.0 / 12, 1, 9, true},
        {1004, &holdCount, 1.0 / 12, 1, 34, true},
        {1012, &holdList, 1.0 / 12, 1, 8, false},
        {1019, &overCookFrame, 0.5, 5, 0, false},
        {1008, &overCookCaption, 0.5, 1, 9, true},
        {1005, &overCookCount, 0.5, 1, 34, true},
        {1013, &overCookList, 0.5, 1, 8, false},
        {1020, &delayFrame, 16.0 / 17, 5, 0, false},
        {1009, &cookOrCaption, 12.0 / 13, 1, 9, true},
        {1017, &discardCaption, 12.0 / 13, 1, 9, true},
        {1006, &delayCount, 12.0 / 13, 1, 34, true},
        {1014, &delayList, 12.0 / 13, 1, 8, false},
        {1000, &clock, 0.5, 1, 0, false},
        {1010, &bottomDate, 0.5, 1, 16, true},
        {1021, &topDate, 0.5, 1, 16, true},
        {1030, &gradeCharts, 1.0 / 16, 1, 10, false},
        {1031, &errorCharts, 16.0 / 17, 1, 10, false},
        {1032, &viewToday, 0.5, 1, 12, false},
    };
    for (const Row& row : rows) {
        LayoutRatios r;
        r.id = row.id;
        r.control = row.control;
        r.k = row.k;
        r.d = row.d;
        r.fontHeight = static_cast<int>(row.font * kFontScale);
        r.bold = row.bold;
        layout_.push_back(r);
        // Height 0 marks a control whose font the layout leaves alone: the frames and the clock.
        if (r.fontHeight != 0)
            ApplyFont(layout_.back(), r.fontHeight);
    }
}

// Asked again each time a font is applied, so after a change of language the next OnSize brings in
// the new face.
std::u16string CYRQView::FaceName() const
{
    if (frame_.IsJapaneseLanguage())
        return u"MS Mincho";
    if (frame_.IsKoreanLanguage())
        return u"Batang";
    return u"Arial";
}

// currentFont records the height asked for here. FitCaptions works on the label without this row,
// so a caption it makes smaller still reports the height from here.
void CYRQView::ApplyFont(LayoutRatios& r, int height)
{
    r.currentFont = height;
    r.control->SetFont(FontSpec{FaceName(), 0, height, r.bold, false, false});
}

// Gives null for an id that is not in the table.
Control* CYRQView::LaidOutControl(int id)
{
    for (LayoutRatios& r : layout_) {
        if (r.id == id)
            return r.control;
    }
    return nullptr;
}

// Gives the height last applied, not the construction height; 0 means an unknown id or a control
// without a font of its own here.
int CYRQView::FontHeightOf(int id) const
{
    for (const LayoutRatios& r : layout_) {
        if (r.id == id)
            return r.currentFont;
    }
    return 0;
}

// Turns the placed bounds into ratios of the form. It has to run while the controls still stand
// where the constructor put them: after OnSize has moved them, dividing by the fixed form size
// would give wrong ratios. layoutReady keeps OnSize away until then.
void CYRQView::CaptureLayout()
{
    // Against the form the controls were placed on: the window may have
    // taken another size already (the smallest size of a language).
    captureSize_ = QSize(static_cast<int>(340 * kUnitX), static_cast<int>(259 * kUnitY));
    const double cw = captureSize_.width();
    const double ch = captureSize_.height();
    for (LayoutRatios& r : layout_) {
        const Control& c = *r.control;
        r.width = c.Width() / cw;
        r.height = c.Height() / ch;
        // A caption 85 wide on a form of 340 has width 0.25; with k = 1/12 its x is 0.75 / 12 =
        // 0.0625. In a view 680 wide it then stands at 42 (42.5 cut off) and is 170 wide.
        r.x = (1 - r.width) * r.k;
        r.y = (c.Top() + r.d) / ch;
        // Fonts scale with the height alone, so widening the window does not enlarge the letters.
        r.font = r.fontHeight / ch;
    }

    // Set before the call below, since OnSize returns at once without it.
    layoutReady = true;
    OnSize(ClientWidth(), ClientHeight());
}

// Places every control for a client area of cx by cy from the stored ratios, not from the current
// bounds, so rounding does not add up over many resizes. "Cook or" follows the "Discard Delay"
// row, lists search for a font that fits, and the rest scale directly.
void CYRQView::OnSize(int cx, int cy)
{
    if (!layoutReady)
        return;
    // Looked up beforehand because row 1009 takes its place, size and font from this row; its own
    // ratios serve only if 1017 is not found.
    const LayoutRatios* discard = nullptr;
    for (const LayoutRatios& r : layout_) {
        if (r.id == 1017)
            discard = &r;
    }
    for (LayoutRatios& r : layout_) {
        auto* list = dynamic_cast<ReportList*>(r.control);
        if (r.id == 1009 && discard != nullptr) {
            // Directly above "Discard Delay", 2 pixels between.
            const int y = static_cast<int>(cy * discard->y - cy * discard->height - 2);
            // With the lower caption at 215 and 25 high, this one starts at 215 - 25 - 2 = 188 and
            // ends at 213.
            r.control->SetBounds(static_cast<int>(cx * discard->x), y, static_cast<int>(cx * discard->width),
                                 static_cast<int>(cy * discard->height));
            ApplyFont(r, static_cast<int>(cy * discard->font));
        } else if (list != nullptr) {
            const int width = static_cast<int>(cx * r.width);
            const int top = static_cast<int>(cy * r.y);
            // The list keeps within its column's frame and shows its labels
            // and counts whole: where a script's rows are taller or its
            // labels longer, it takes a smaller type.
            const Control& frame = r.id == 1012 ? static_cast<Control&>(holdFrame)
                                   : r.id == 1013 ? static_cast<Control&>(overCookFrame)
                                                  : static_cast<Control&>(delayFrame);
            // The frames come before their lists in the table, so these bounds already belong to
            // the new size. With a list ahead of its frame, the room would be that of the previous
            // size.
            const int room = frame.Top() + frame.Height() - kFrameInset - top;
            const int chosen = static_cast<int>(cy * r.font);
            // Steps down one size at a time from the scaled font. The test comes after the font is
            // applied, so at least one size is tried. The search ends at the first that fits or at
            // the smallest allowed; if the scaled font is already below that limit, it is used as
            // it is.
            for (int font = chosen;; --font) {
                ApplyFont(r, font);
                // Has to follow the font, because the width of the labels depends on it and the
                // test below reads it.
                list->AutoSizeColumn(0);
                // The second column needs room for a count of four digits and 4 pixels of margin.
                const int counts = QFontMetrics(list->Widget()->font()).horizontalAdvance(QStringLiteral("8888")) + 4;
                const bool fits = list->ApproximateViewHeight(5) + 3 <= room && list->ColumnWidth(0) + counts <= width;
                if (fits || font <= std::min(chosen, kSmallestListFont))
                    break;
            }
            // A first column wider than the list leaves the second none.
            list->SetColumnWidth(1, std::max(0, width - list->ColumnWidth(0)));
            const int height = list->ApproximateViewHeight(5) + 3;
            // The outer lists move 5 pixels outwards, the left one to the left and the right one
            // to the right; the distance does not scale with the window.
            const int shift = r.id == 1012 ? -5 : r.id == 1014 ? 5 : 0;
            list->SetBounds(static_cast<int>(cx * r.x) + shift, top, width, height);
        } else {
            // Within the view: a band at its edge ends there, whatever the
            // ratios give after rounding.
            const int x = static_cast<int>(cx * r.x), y = static_cast<int>(cy * r.y);
            // In a view 500 high, a band at y = 466 with a scaled height of 35 would end at 501;
            // it is cut to 500 - 466 = 34.
            r.control->SetBounds(x, y, std::min(static_cast<int>(cx * r.width), cx - x),
                                 std::min(static_cast<int>(cy * r.height), cy - y));
            if (r.fontHeight != 0)
                ApplyFont(r, static_cast<int>(cy * r.font));
        }
    }
    // Comes after the loop, which has just given the captions their full scaled fonts again; that
    // is how a caption made smaller in a narrow window grows back in a larger one.
    FitCaptions();
    Window()->update();
}

void CYRQView::FitCaptions()
{
    // Captions that a language writes longer (or taller) than their box
    // take a smaller type, as small as three quarters of the form's: the
    // whole form grows and shrinks with the window.
    auto fit = [](Label& label) {
        const QFont chosen = label.ChosenFont();
        // A pixel size counts as three quarters of a point each: 20 pixels give 15 points. The
        // lower limit passed on is then 15 * 0.75 = 11.25 points, or kSmallestType if that is
        // less.
        const double points = chosen.pixelSize() > 0 ? chosen.pixelSize() * 0.75 : chosen.pointSizeF();
        FitLabel(label, label.Width(), label.Height(), std::min(kSmallestType, points * 0.75));
    };
    // "Grade" may reach down to the bottom of the grade letter's box first.
    const int gradeBottom = gradeLetter.Top() + gradeLetter.Height();
    const QSize needed = TextSize(gradeCaption.ChosenFont(), gradeCaption.Caption());
    // With the caption at 120 and 18 high and the letter's box ending at 150, a text 22 high gets
    // 22, while one 40 high gets only 30. OnSize sets the scaled height before each call, so the
    // growth does not add up.
    if (needed.height() > gradeCaption.Height() && gradeBottom > gradeCaption.Top() + gradeCaption.Height())
        gradeCaption.SetHeight(std::min(needed.height(), gradeBottom - gradeCaption.Top()));
    for (Label* caption : {&title, &gradeCaption, &holdCaption, &overCookCaption, &cookOrCaption, &discardCaption,
                           &bottomDate, &topDate})
        fit(*caption);
}

// The index given to LoadChartDay counts in this list, so a menu built from an earlier call no
// longer matches once the list is built again.
const std::vector<ChartDate>& CYRQView::BuildChartDates()
{
    chartDates_ = ChartDates(setup.dataPath, setup.laborPath, Now(), setup.purgeDays);
    return chartDates_;
}

// Puts a past day on show in place of today. An index outside the list last built changes nothing.
// OnViewToday is the way back and has to switch the same two groups of controls.
void CYRQView::LoadChartDay(int index)
{
    if (index < 0 || index >= static_cast<int>(chartDates_.size()))
        return;
    const ChartDate date = chartDates_[static_cast<std::size_t>(index)];
    poller.SetTodayMode(false);
    const LocalTime& d = date.day;
    std::u16string text;
    // Noon is far from both ends of the day, so a clock change of an hour cannot turn the date
    // into its neighbour.
    frame_.FormatLongDate(text, FromLocal(d.year, d.month, d.day, 12), true);
    topDate.SetCaption(text);
    for (Control* c : std::initializer_list<Control*>{&bottomDate, &gradeLetter, &gradeCaption, &clock})
        c->SetVisible(false);
    for (Control* c : std::initializer_list<Control*>{&topDate, &gradeCharts, &errorCharts, &viewToday})
        c->SetVisible(true);
    chosen_.day = d;
    chosen_.dataFile = setup.dataPath;
    chosen_.productsFile = setup.productsPath;
    chosen_.laborFile = setup.laborPath;
    chosen_.history = LoadHistoryDay(setup.dataPath, setup.productsPath, setup.laborPath, d);
    // Both dialogs get the day only after chosen_ is complete; the buttons that open them do not
    // load anything themselves.
    errorChartDlg.SetInput(chosen_);
    gradeChartDlg.SetInput(chosen_);
    // The second index is the kind of error: 0 over cook, 1 delay, 2 hold. If e[2] holds 3, 1 and
    // 4, the row from 14:00 to 17:00 shows 4 under hold, 3 under over cook and 1 under delay.
    const auto& e = chosen_.history.data.dayPartErrors;
    auto n = [](int v) { return Utf8ToWide(std::to_string(v)); };
    for (std::size_t r = 0; r < 6; ++r) {
        holdList.SetItemText(static_cast<int>(r), 1, n(e[r][2]));
        overCookList.SetItemText(static_cast<int>(r), 1, n(e[r][0]));
        delayList.SetItemText(static_cast<int>(r), 1, n(e[r][1]));
    }
    // Row 5 is the one labelled as the total, so the large counts repeat the last line of each
    // list.
    holdCount.SetCaption(n(e[5][2]));
    overCookCount.SetCaption(n(e[5][0]));
    delayCount.SetCaption(n(e[5][1]));
    alertForecast.SetVisible(false);
    alertDayPart.SetVisible(false);
}

void CYRQView::OnViewErrorCharts()
{
    errorChartDlg.DoModal();
}

void CYRQView::OnViewGradeCharts()
{
    gradeChartDlg.DoModal();
}

// The reverse of LoadChartDay. The mode is set back before the poller is asked to fill the
// controls with today's values.
void CYRQView::OnViewToday()
{
    poller.SetTodayMode(true);
    for (Control* c : std::initializer_list<Control*>{&topDate, &gradeCharts, &errorCharts, &viewToday})
        c->SetVisible(false);
    for (Control* c : std::initializer_list<Control*>{&bottomDate, &gradeLetter, &gradeCaption, &clock})
        c->SetVisible(true);
    // The date lines show today again.
    std::u16string text;
    frame_.FormatLongDate(text, std::nullopt, true);
    frame_.FormatLongDate(text, std::nullopt, false);
    bottomDate.SetCaption(text);
    // Today's counters were kept while the past day was on show, the
    // records of the minute cycle among them.
    poller.ShowToday();
}

// Prepares the picture that PrintView and PreviewView share. A window that reaches past the right
// or bottom edge of the work area is really moved, or cut to size, and stays so afterwards.
void CYRQView::CaptureForPrint()
{
    // The whole window onto the work area first.
    QWidget* window = frame_.Window();
    const QRect work = window->screen() != nullptr ? window->screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
    // W and H are the right and bottom edges of the work area, not its size: a work area that
    // starts at x = 60 and is 1220 wide gives W = 1280.
    const int W = work.x() + work.width();
    const int H = work.y() + work.height();
    QRect r(frame_.Left(), frame_.Top(), frame_.Width(), frame_.Height());
    if (r.width() > W) {
        // setLeft keeps the right edge and so changes the width; the width has to be set after it.
        r.setLeft(0);
        r.setWidth(W);
    }
    if (r.height() > H) {
        r.setTop(0);
        r.setHeight(H);
    }
    // With W = 1280, a window 500 wide at 900 would end at 1400 and is moved to 780.
    if (r.x() + r.width() > W)
        r.moveLeft(W - r.width());
    if (r.y() + r.height() > H)
        r.moveTop(H - r.height());
    frame_.SetBounds(r.x(), r.y(), r.width(), r.height());
    // repaint paints before it returns, while update would wait for the event loop, which does not
    // run before the picture is taken.
    window->repaint();
    clock.DrawTime();
    gradeCaption.SetCaption(LoadString(IDS_GRADE));
    printedImage_ = Client()->grab().toImage();
}

std::filesystem::path CYRQView::PrintView()
{
    CaptureForPrint();
    return PrintImage(LoadString(IDS_TITLE), printedImage_, PrinterLandscape());
}

void CYRQView::PreviewView()
{
    CaptureForPrint();
    PreviewImage(LoadString(IDS_TITLE), printedImage_, PrinterLandscape());
}

// Sizes the window to the chosen orientation and stores the same orientation for the printer,
// where PrintView and PreviewView read it. The edges W and H are formed as in CaptureForPrint.
void CYRQView::Fit(bool portrait)
{
    QWidget* window = frame_.Window();
    const QRect work = window->screen() != nullptr ? window->screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
    const int W = work.x() + work.width();
    const int H = work.y() + work.height();
    const QRect r = FitPlacement(frame_.Left(), frame_.Top(), W, H, FitSide(W, H, portrait));
    frame_.SetBounds(r.x(), r.y(), r.width(), r.height());
    SetPrinterLandscape(!portrait);
}

void CYRQView::FitPortrait() { Fit(true); }
void CYRQView::FitLandscape() { Fit(false); }

// The click arrives in client coordinates, but the menu is placed on the screen. A corporate setup
// gets no menu, and a result other than the three commands does nothing.
void CYRQView::OnRButtonDown(int x, int y)
{
    if (setup.corporate)
        return;
    const QPoint at = Client()->mapToGlobal(QPoint(x, y));
    const unsigned command = TrackPopupMenu(Client(), at.x(), at.y(),
                                            {{57638, LoadString(IDS_FIT_PORTRAIT)},
                                             {57639, LoadString(IDS_FIT_LANDSCAPE)},
                                             {57608, LoadString(IDS_PRINT_SCREEN)}});
    switch (command) {
    case 57638: FitPortrait(); break;
    case 57639: FitLandscape(); break;
    case 57608: PrintView(); break;
    default: break;
    }
}

// Does nothing without the password. The captions are not set here: OnSize ends by asking for a
// repaint, and the paint handler runs RefreshTexts.
void CYRQView::OnLanguageCommand(unsigned id)
{
    if (passwordDlg.DoModal() != IDOK)
        return;
    frame_.OnLanguageItem(id);
    // Kept at once, and again at exit.
    frame_.SaveLanguage();
    IniFile yrq(setup.paths.yrqIni);
    // Written after the frame has taken the new language; if the write fails, the language stays
    // in use for this run and the user is told.
    if (!yrq_ini::WriteLanguage(yrq, setup.language))
        ShowNotice(LoadString(IDS_SETTINGS_NOT_SAVED));
    OnSize(ClientWidth(), ClientHeight());
    // Leaving and entering the maximised state makes the window take its full size afresh under
    // the new language.
    if (frame_.Window()->isMaximized()) {
        frame_.Window()->showNormal();
        frame_.Window()->showMaximized();
    }
}

void CYRQView::RefreshTexts()
{
    if (!frame_.IsLanguageChanged())
        return;
    title.SetCaption(LoadString(IDS_TITLE));
    gradeCaption.SetCaption(LoadString(IDS_GRADE));
    holdCaption.SetCaption(LoadString(IDS_HOLD_TIME));
    overCookCaption.SetCaption(LoadString(IDS_OVER_COOK));
    cookOrCaption.SetCaption(LoadString(IDS_COOK_OR));
    discardCaption.SetCaption(LoadString(IDS_DISCARD_DELAY));
    errorCharts.SetCaption(LoadString(IDS_VIEW_ERROR_CHARTS));
    gradeCharts.SetCaption(LoadString(IDS_VIEW_GRADE_CHARTS));
    viewToday.SetCaption(LoadString(IDS_VIEW_TODAY));
    std::u16string date;
    frame_.FormatLongDate(date, std::nullopt, false);
    bottomDate.SetCaption(date);
    if (topDate.Visible())
        topDate.SetCaption(date);
    for (ReportList* list : {&holdList, &overCookList, &delayList})
        SetListLabels(*list);
    // Cleared before OnSize, which asks for another repaint: with the flag still set, each paint
    // would bring on the next.
    frame_.ClearLanguageChanged();
    // The new texts take their places: the lists' first column, the rows'
    // height of the script, captions that need a smaller type.
    OnSize(ClientWidth(), ClientHeight());
}

// Converts form units to pixels, rounding to the nearest, where OnSize cuts fractions off.
void CYRQView::Place(Control& c, int x, int y, int w, int h)
{
    c.SetBounds(static_cast<int>(std::lround(x * kUnitX)), static_cast<int>(std::lround(y * kUnitY)),
                static_cast<int>(std::lround(w * kUnitX)), static_cast<int>(std::lround(h * kUnitY)));
}

// Null for other ids, which SetListCell then ignores.
ReportList* CYRQView::ListOf(int id)
{
    switch (id) {
    case IDC_HOLD_LIST: return &holdList;
    case IDC_OVERCOOK_LIST: return &overCookList;
    case IDC_DELAY_LIST: return &delayList;
    default: return nullptr;
    }
}

Label* CYRQView::TextControl(int id)
{
    switch (id) {
    case IDC_HOLD_COUNT: return &holdCount;
    case IDC_OVERCOOK_COUNT: return &overCookCount;
    case IDC_DELAY_COUNT: return &delayCount;
    case IDC_GRADE_LETTER: return &gradeLetter;
    case IDC_GRADE_CAPTION: return &gradeCaption;
    case 1010: return &bottomDate;
    case 1015: return &title;
    case 1021: return &topDate;
    default: return nullptr;
    }
}

// Puts a list back to six rows with counts of 0. It may run again on the same list: rows are
// deleted first, and the columns are inserted only if there are none.
void CYRQView::SetUpList(ReportList& list)
{
    list.DeleteAllItems();
    if (list.ColumnCount() == 0) {
        // The widths of the form's 70 and 30 in this form's scale, within
        // the list's width.
        list.InsertColumn(LoadString(IDS_TIME), Alignment::Right, list.Width() * 70 / 100);
        list.InsertColumn(LoadString(IDS_ERRORS), Alignment::Left, list.Width() * 30 / 100 - 4);
    }
    list.SetHeaderVisible(false);
    list.SetScrollBars(false);
    list.SetGridLines(true);
    list.SetFullRowSelect(true);
    // Five parts of the day and the total, in the order in which LoadChartDay reads its rows.
    for (int row = 0; row < 6; ++row) {
        list.InsertItem(row, u"");
        list.SetItemText(row, 1, u"0");
    }
    SetListLabels(list);
}

// Writes only the first column, so counts already on show survive a change of language.
void CYRQView::SetListLabels(ReportList& list)
{
    const LocalTime today = LocalNow();
    // Today's date only carries the hour and minute; the frame's formatter decides how the time is
    // written.
    auto t = [&](int h, int m) {
        std::u16string text;
        frame_.FormatShortTime(text, FromLocal(today.year, today.month, today.day, h, m));
        return text;
    };
    const std::u16string labels[6] = {
        LoadString(IDS_OPEN) + u"-" + t(10, 30),
        t(10, 30) + u"-" + t(14, 0),
        t(14, 0) + u"-" + t(17, 0),
        t(17, 0) + u"-" + t(20, 0),
        t(20, 0) + u"-" + LoadString(IDS_CLOSE),
        LoadString(IDS_TOTAL),
    };
    // The row count is checked as well, because a paint may bring RefreshTexts here before
    // SetUpList has filled the list.
    for (int row = 0; row < 6 && row < list.RowCount(); ++row)
        list.SetItemText(row, 0, labels[row]);
}

// Both channels get the same stars, time and kind. The text for channel 1 then stops at "Normal -
// " without a newline, while that for channel 2 closes its line.
void CYRQView::WriteLogHeader()
{
    const MonitorLog& log = poller.Log();
    const std::string stamp = eod::FormatLocal(Now(), "%m.%d.%Y, %H:%M:%S - ");
    const char* kind = setup.corporate ? "Corporate - " : "Franchise - ";
    for (int channel : {1, 2}) {
        log.WriteLog("******************** ", channel);
        log.WriteLog(stamp, channel);
        log.WriteLog(kind, channel);
    }
    log.WriteLog("Normal - ", 1);
    log.WriteLog("Normal ********************\n", 2);
}

// Runs the start in order and returns false if no store number was given; then neither the log
// header is written nor polling started.
bool CYRQView::OnInitialUpdate()
{
    frame_.LoadLanguage();
    // The window is laid out before anything is asked.
    std::u16string date;
    frame_.FormatLongDate(date, std::nullopt, false);
    bottomDate.SetCaption(date);
    SetUpList(holdList);
    SetUpList(overCookList);
    SetUpList(delayList);
    alertForecast.SetVisible(false);
    alertDayPart.SetVisible(false);
    poller.UpdateGrade();  // nothing retrieved yet: no grade
    // After the lists are filled, because it ends in OnSize, which measures their labels.
    CaptureLayout();
    frame_.FitProportion();
    if (setup.storeNumber == "R0000000" && !AskFirstStoreNumber())
        return false;
    // After the store number is settled, since AskFirstStoreNumber may reopen the log under new
    // paths.
    WriteLogHeader();
    if (setup.corporate)
        frame_.RemovePrintPreview();
    poller.Start();
    frame_.SetLock(setup.corporate);
    return true;
}

// Repeats the dialog until it ends with OK and YRQ.ini holds a real number. A plain Cancel
// therefore asks again; the ways out are a failed write followed by giving up, or the program
// closing.
bool CYRQView::AskFirstStoreNumber()
{
    int result;
    do {
        storeNumberDlg.SetKeepInFront(setup.corporate);
        result = storeNumberDlg.DoModal();
        // Read back from the file rather than taken from the dialog, so a number that was not
        // written does not count.
        setup.storeNumber = yrq_ini::ReadStoreNumber(IniFile(setup.paths.yrqIni));
        // The number could not be saved and the user gave up: the monitor
        // ends (it told what failed).
        if (result != IDOK && storeNumberDlg.WriteFailed())
            break;
    } while (!destroyed_ && !Application::Terminated() && (result != IDOK || setup.storeNumber == yrq_ini::kUnsetStoreNumber));
    // Closed while it asked (a close request ends every dialog), or given
    // up: the closing lines are written, nothing more starts.
    if (setup.storeNumber == yrq_ini::kUnsetStoreNumber || destroyed_ || Application::Terminated()) {
        OnDestroy();
        return false;
    }
    // The number has to be final here: the files are moved under it, then the paths are formed
    // from it, and only then is the log opened on them.
    MoveDefaultStoreFiles(ResolveCase(setup.installDir / "Data"), setup.storeNumber);
    // The files of this start carry the number just given.
    FormStorePaths(setup);
    poller.ReopenLog();
    return true;
}

// Keeps the number in use in setup.storeNumber until the dialog is done, so there is something to
// put back. OK with the unset number restores the old one in YRQ.ini and asks again; Cancel
// restores it and leaves the setup as it was. The paths formed at the start are not formed again
// here.
void CYRQView::OnStoreNumber()
{
    IniFile yrq(setup.paths.yrqIni);
    // The number in use goes back into YRQ.ini; a failure is told (the
    // dialog told its own).
    auto writeBack = [&] {
        if (yrq_ini::ReadStoreNumber(yrq) != setup.storeNumber && !yrq_ini::WriteStoreNumber(yrq, setup.storeNumber))
            ShowNotice(LoadString(IDS_SETTINGS_NOT_SAVED));
    };
    storeNumberDlg.SetKeepInFront(setup.corporate);
    int result = storeNumberDlg.DoModal();
    std::string value = yrq_ini::ReadStoreNumber(yrq);
    while (result == IDOK && value == yrq_ini::kUnsetStoreNumber) {
        writeBack();
        result = storeNumberDlg.DoModal();
        value = yrq_ini::ReadStoreNumber(yrq);
    }
    if (result != IDOK) {
        writeBack();
        value = setup.storeNumber;
    }
    setup.storeNumber = value;
}

// The dialog runs its own event loop, so the window can close before DoModal returns; destroyed_
// is checked before the poller is told to go on.
void CYRQView::OnCommSettings()
{
    poller.BeginCommSettings();
    const int result = commSettingsDlg.DoModal();
    if (destroyed_)
        return;  // closed while the dialog was up: polling has stopped
    poller.EndCommSettings(result == IDOK);
}

void CYRQView::OnEodTask()
{
    poller.BeginEodTask();
    // Passed before every opening, so the dialog works with the path that the setup holds now.
    eodTaskDlg.SetFtpIniPath(setup.yrqFtpPath);
    eodTaskDlg.DoModal();
    if (destroyed_)
        return;  // closed while the dialog was up: polling has stopped
    poller.EndEodTask();
}

void CYRQView::OnRetry() { poller.Retry(); }
void CYRQView::OnClearPallix() { poller.ClearController(); }
void CYRQView::OnBreakReconnect() { poller.BreakReconnect(); }
void CYRQView::ResendTime() { poller.ResendTime(); }

// May be called more than once, by a refused store number and again when the window goes. The flag
// is set before the poller closes down, so a nested call returns at once and ShowNotice stays
// silent.
void CYRQView::OnDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    poller.OnDestroy();
}

// ---- MonitorHost ----------------------------------------------------

bool CYRQView::OpenDevice(int comPort)
{
    // The notifier is created only once the port is open, as it needs a valid handle.
    if (!serial_.Open(comPort, 19200))
        return false;
    notifier_ = new QSocketNotifier(serial_.Handle(), QSocketNotifier::Read, Window());
    QObject::connect(notifier_.data(), &QSocketNotifier::activated, [this] { OnPortReadable(); });
    return true;
}

// The notifier is disabled before the port closes, so that it does not watch a handle that is
// gone. Closing without a notifier is allowed; the destructor relies on that.
void CYRQView::CloseDevice()
{
    if (notifier_) {
        notifier_->setEnabled(false);
        // It may be in its own handler (a box of the handler lets the
        // timers run): it goes once the loop is back.
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    serial_.Close();
}

// Passes what has arrived to the poller with the notifier switched off, because the poller may
// open a box whose event loop would otherwise enter this handler again.
void CYRQView::OnPortReadable()
{
    // A guarded pointer: it turns null if the notifier is deleted while the poller works.
    QPointer<QSocketNotifier> current = notifier_;
    if (current)
        current->setEnabled(false);
    const std::string bytes = ReadPortEvent(serial_);
    if (bytes.empty())
        return;  // the line hung up: no further events until it is opened again
    poller.OnSerialEvent(0x01, bytes);
    // Switched on again only if it is still the current one. If the poller closed the port,
    // notifier_ is null; if it also opened it again, notifier_ is a new object that is already on.
    if (current && current == notifier_)
        current->setEnabled(true);
}

void CYRQView::WriteDevice(const std::string& bytes)
{
    serial_.Write(bytes.data(), static_cast<int>(bytes.size()));
}

void CYRQView::SetClockTimer(bool on)
{
    clockTimer.SetEnabled(false);
    if (on)
        clockTimer.SetEnabled(true);
}

// Switching off first makes a running timer start over, so each request gets the full reply
// timeout.
void CYRQView::SetReplyTimer(bool on)
{
    replyTimer.SetEnabled(false);
    if (on)
        replyTimer.SetEnabled(true);
}

void CYRQView::ShowStatus(const std::u16string& text)
{
    frame_.SetStatusText(text, poller.StatusId());
}

// Silent once closing has begun, so no box appears over a window that is going away.
void CYRQView::ShowNotice(const std::u16string& text)
{
    if (!destroyed_)
        frame_.ShowNotice(text);
}

void CYRQView::SaveLanguage()
{
    frame_.SaveLanguage();
}

// An id that TextControl does not know is ignored.
void CYRQView::SetControlText(int id, const std::u16string& text)
{
    if (Label* l = TextControl(id))
        l->SetCaption(text);
}

void CYRQView::SetListCell(int list, int row, int column, const std::u16string& text)
{
    if (ReportList* l = ListOf(list))
        l->SetItemText(row, column, text);
}

bool CYRQView::AskPassword()
{
    return passwordDlg.DoModal() == IDOK;
}

// Setting the flag directly, without OnDestroy, keeps the later OnDestroy from writing the closing
// lines a second time.
void CYRQView::EndProgram()
{
    destroyed_ = true;  // the closing lines are written already
    Application::Terminate(-1);
}

void CYRQView::WriteInstanceHandle(const std::string& value)
{
    IniFile yrq(setup.paths.yrqIni);
    yrq_ini::WriteInstanceHandle(yrq, value);
}

}  // namespace pallix::yrq
