/*
 * Shows the error chart and the grade chart as modal windows made of list grids. The constructors
 * only place and style the controls; DoModal then runs OnInitDialog, which takes captions, columns
 * and rows from the current resources and from input_, so input_ has to be filled before. Layout
 * follows the filling because it measures the finished contents, and centering comes last because
 * it needs the final size. Printing, from the button or the right-click menu, is handed to the
 * OnPrint callback if one is set.
 */
#include "monitor/forms/CChartDlgs.h"

#include <QStyle>

#include <algorithm>

#include "monitor/MonitorLanguage.h"
#include "monitor/MonitorStrings.h"
#include "monitor/forms/CMainFrame.h"
#include "monitor/forms/RightClickFilter.h"
#include "ui/Desktop.h"
#include "ui/PopupMenu.h"
#include "ui/TextFit.h"

namespace pallix::yrq {

namespace {

// Dialog numbers of the resource texts: the part before the dot in keys such as "146.1036".
constexpr unsigned kGradeChart = 146;
constexpr unsigned kErrorChart = 147;
// Label ids from Breakfast to Late Night in display order. They do not ascend (Lunch is 1024,
// Afternoon 1030), so the position in this array, not the id, is the index shared with
// quarterLabels, quarterLists and layout_.
constexpr int kQuarterIds[6] = {1029, 1024, 1030, 1025, 1026, 1027};

// "Print the Screen" at the point; `command` when chosen.
bool PrintMenuChosen(Form& dialog, int x, int y, unsigned command)
{
    // The point comes in client coordinates, while the menu is placed on the screen.
    const QPoint at = dialog.Client()->mapToGlobal(QPoint(x, y));
    // Only the offered command counts as a choice; whatever else the menu returns gives false.
    return TrackPopupMenu(dialog.Client(), at.x(), at.y(), {{command, LoadString(IDS_PRINT_SCREEN)}}) == command;
}

// Escape closes the window, as a dialog's cancel.
void CloseOnEscape(Form& dialog)
{
    dialog.KeyPreview = true;
    // The handler is stored in the same dialog it refers to, so the captured reference lasts as
    // long as the handler is in use there.
    dialog.OnKeyDown = [&dialog](uint16_t& key, unsigned) {
        if (key == VK_ESCAPE) {
            key = 0;
            dialog.SetModalResult(mrCancel);
            dialog.Close();
        }
    };
}

void StyleList(ReportList& list, int fontHeight)
{
    list.SetGridLines(true);
    list.SetFullRowSelect(true);
    list.SetHeaderVisible(true);
    list.SetFont(FontSpec{u"", 0, fontHeight, false, false, false});
}

// Replaces the rows but leaves the columns alone, so they have to be inserted before. Cell 0 goes
// in with the item itself, the others into the row number that InsertItem returned. An empty
// TextRow still takes up a line, with a blank first cell.
void Fill(ReportList& list, const std::vector<TextRow>& rows)
{
    list.DeleteAllItems();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int row = list.InsertItem(static_cast<int>(r), rows[r].empty() ? u"" : rows[r][0]);
        for (std::size_t c = 1; c < rows[r].size(); ++c)
            list.SetItemText(row, static_cast<int>(c), rows[r][c]);
    }
}

// The label keeps the bounds it is given instead of following its text; FitCaption relies on that
// when it fits the type to the label's width and height.
void StyleCaption(Label& label, int fontHeight)
{
    label.SetAutoSize(false);
    label.SetFont(FontSpec{u"", 0, fontHeight, false, false, false});
}

// Room a window's frame takes on the desktop besides its client area: the
// caption bar above, the borders at the sides.
constexpr int kFrameHeight = 30;
// Fixed figures, not asked of the window system. ClientRoom and CenterOnDesktop both use them,
// which keeps sizing and centering in step.
constexpr int kFrameWidth = 8;

// The room of the desktop's work area for a window's client area.
QSize ClientRoom()
{
    const QRect work = DesktopWorkArea();
    // A work area of 1024 x 728 leaves 1016 x 698.
    return QSize(work.width() - kFrameWidth, work.height() - kFrameHeight);
}

// A window of `width` x `height` (its client area) on the desktop: where
// the work area is smaller, the window takes what there is and its client
// area scrolls, every part of it within reach.
void FitOnDesktop(Form& dialog, int width, int height)
{
    const QSize room = ClientRoom();
    // Both bars go off first, so that none remains from an earlier layout when the window now
    // fits.
    dialog.HorzScrollBar.SetVisible(false);
    dialog.VertScrollBar.SetVisible(false);
    if (width <= room.width() && height <= room.height()) {
        dialog.SetClientSize(width, height);
        return;
    }
    const int bar = dialog.Window()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, dialog.Window());
    const bool high = height > room.height();
    // One bar can bring on the other. With room for 1016 x 698, a bar of 16 and a window of 1005 x
    // 800, the vertical bar leaves 1000 across, so the horizontal bar is needed although 1005
    // alone would fit.
    const bool wide = width > room.width() - (high ? bar : 0);
    // The ranges hold the full size wanted, not the size shown, so that scrolling reaches the
    // parts cut off.
    dialog.HorzScrollBar.SetRange(width);
    dialog.VertScrollBar.SetRange(height);
    dialog.HorzScrollBar.SetVisible(wide);
    // If high is false here, the width was too large, so the horizontal bar is on and takes its
    // strip from the height: 690 in a room of 698 then needs the vertical bar as well.
    dialog.VertScrollBar.SetVisible(high || height > room.height() - bar);
    // A bar's thickness is added to the other dimension as far as the room allows. In the example
    // 1005 + 16 is cut to 1016, and 800 + 16 to 698.
    dialog.SetBounds(dialog.Left(), dialog.Top(), std::min(width + (high ? bar : 0), room.width()),
                     std::min(height + (wide ? bar : 0), room.height()));
    dialog.ScrollTo(0, 0);
}

// The window in the middle of the desktop's work area, its frame included.
void CenterOnDesktop(Form& dialog)
{
    const QRect work = DesktopWorkArea();
    // The lower limit of 0 keeps a window larger than the work area at its left and top edges,
    // with the caption bar in reach. A window 800 wide on a work area of 1024 gets an offset of
    // (1024 - 800 - 8) / 2 = 108.
    const int x = work.x() + std::max(0, (work.width() - dialog.Width() - kFrameWidth) / 2);
    const int y = work.y() + std::max(0, (work.height() - dialog.Height() - kFrameHeight) / 2);
    dialog.SetBounds(x, y, dialog.Width(), dialog.Height());
}

// A caption in the largest type of its font that fits its place.
void FitCaption(Label& label)
{
    FitLabel(label, label.Width(), label.Height());
}

}  // namespace

// ---- errors ---------------------------------------------------------

CErrorChartDlg::CErrorChartDlg(CMainFrame& frame) : frame_(frame)
{
    SetBorderStyle(BorderStyle::Dialog);
    // These bounds are only a start: LayOut sets them all again from the contents once the lists
    // are filled.
    SetClientSize(709, 440);
    title.SetBounds(10, 8, 600, 34);
    StyleCaption(title, 22);
    printButton.SetBounds(619, 10, 80, 26);
    dayPartCaption.SetBounds(10, 48, 340, 28);
    StyleCaption(dayPartCaption, 20);
    dayPartList.SetBounds(10, 78, 340, 152);
    productCaption.SetBounds(10, 236, 340, 28);
    StyleCaption(productCaption, 20);
    productList.SetBounds(10, 266, 340, 164);
    historyCaption.SetBounds(360, 48, 339, 28);
    StyleCaption(historyCaption, 20);
    historyList.SetBounds(360, 78, 339, 352);
    for (ReportList* list : {&dayPartList, &productList, &historyList})
        StyleList(*list, 13);
    // OnPrint is tested at the click, not here, so the owner may set it after construction.
    printButton.OnClick = [this] {
        if (OnPrint)
            OnPrint(*this);
    };
    mouseFilter_ = std::make_unique<RightClickFilter>([this](int x, int y) { OnRButtonDown(x, y); });
    // Qt does not take ownership of an event filter; mouseFilter_ keeps it alive.
    Client()->installEventFilter(mouseFilter_.get());
    CloseOnEscape(*this);
}

void CErrorChartDlg::OnRButtonDown(int x, int y)
{
    // The menu comes first in the condition, so it appears even without an OnPrint, and choosing
    // from it then does nothing.
    if (PrintMenuChosen(*this, x, y, 57610) && OnPrint)
        OnPrint(*this);
}

void CErrorChartDlg::OnInitDialog()
{
    const Resources& r = Resources::Current();
    SetCaption(r.DialogText(kErrorChart, 0));
    printButton.SetCaption(r.DialogText(kErrorChart, 1036));
    dayPartCaption.SetCaption(r.DialogText(kErrorChart, 1039));
    productCaption.SetCaption(r.DialogText(kErrorChart, 1040));
    historyCaption.SetCaption(r.DialogText(kErrorChart, 1038));
    std::u16string date;
    frame_.FormatLongDate(date, std::nullopt, false);
    title.SetCaption(date);
    // The three lists differ only in their first column. These arrays run parallel to lists: index
    // 1 is the product list, headed IDS_PRODUCT and 105 wide.
    const unsigned firstColumn[3] = {IDS_TIME, IDS_PRODUCT, IDS_DATE};
    const int firstWidth[3] = {105, 105, 70};
    ReportList* lists[3] = {&dayPartList, &productList, &historyList};
    for (int i = 0; i < 3; ++i) {
        ReportList& list = *lists[i];
        // The count is tested so that a second DoModal does not add the five columns again.
        if (list.ColumnCount() == 0) {
            list.InsertColumn(LoadString(firstColumn[i]), Alignment::Right, firstWidth[i]);
            list.InsertColumn(LoadString(IDS_HOLD_TIME), Alignment::Center, 95);
            list.InsertColumn(LoadString(IDS_OVER_COOK), Alignment::Center, 75);
            list.InsertColumn(LoadString(IDS_COOK_DELAY), Alignment::Center, 80);
            list.InsertColumn(LoadString(IDS_TOTAL), Alignment::Center, 40);
        }
    }
    Fill(dayPartList, DayPartRows(input_.history.data));
    Fill(productList, ProductRows(input_.history.data, input_.history.names));
    // Unlike the two lists above, which show the data already in input_.history, these rows are
    // worked out from the files and the day given in input_.
    Fill(historyList, ErrorHistoryRows(input_.dataFile, input_.productsFile, input_.laborFile, input_.day));
    // The face first: the columns are sized in it.
    for (ReportList* list : lists)
        list->SetFont(FontSpec{frame_.IsKoreanLanguage() ? u"Batang" : u"", 0, 13, false, false, false});
    // Sizing needs both the rows and the font in place, and LayOut then reads the resulting
    // content widths, so the order of these steps matters.
    for (ReportList* list : lists)
        for (int c = 0; c < 5; ++c)
            list->AutoSizeColumn(c, true);
    LayOut(false);
    CenterOnDesktop(*this);
}

// With `whole` the window takes the full size of its contents, whatever the desktop allows;
// PrintPicture uses this. Otherwise the lists shrink to the room first, and FitOnDesktop makes the
// window scroll for what still does not fit.
void CErrorChartDlg::LayOut(bool whole)
{
    constexpr int kMargin = 10;
    constexpr int kCaption = 28;
    constexpr int kTop = 48;
    constexpr int kGap = 6;
    constexpr int kSmallest = 90;  // a list that scrolls keeps a few rows
    const auto contents = [](const ReportList& l) { return l.ApproximateViewHeight(l.RowCount()) + 2; };
    // 340 and 339 are the least widths while there is room: 10 + 340 + 10 + 339 + 10 gives the
    // constructor's 709.
    int leftWidth = std::max({dayPartList.ContentWidth(), productList.ContentWidth(), 340});
    int rightWidth = std::max(historyList.ContentWidth(), 339);
    const int dayPartHeight = contents(dayPartList);
    int productHeight = contents(productList);
    int historyHeight = contents(historyList);
    // Both bottoms are lambdas over the heights, so they give the new value after a height is cut
    // below. Day parts of 152 and products of 164 end at 436.
    auto leftBottom = [&] { return kTop + kCaption + dayPartHeight + kGap + kCaption + productHeight + kMargin; };
    auto rightBottom = [&] { return kTop + kCaption + historyHeight + kMargin; };
    if (!whole) {
        // The window within the work area, its frame included: the longest
        // lists scroll, down and, on a narrow desktop, across.
        const QSize room = ClientRoom();
        // In the left column only the product list gives way. With a bottom of 760 and room for
        // 698, a product height of 300 becomes 238. The floor of kSmallest can leave the column
        // too tall, and then the window itself scrolls.
        if (leftBottom() > room.height())
            productHeight = std::max(productHeight - (leftBottom() - room.height()), kSmallest);
        if (rightBottom() > room.height())
            historyHeight = std::max(historyHeight - (rightBottom() - room.height()), kSmallest);
        const int across = room.width() - 3 * kMargin;
        if (leftWidth + rightWidth > across) {
            // The history list gets what the left column leaves, but at least half. With across at
            // 762, widths of 500 and 400 become 381 each, while 340 and 600 become 340 and 422.
            rightWidth = std::max(across - leftWidth, across / 2);
            leftWidth = std::min(leftWidth, across - rightWidth);
        }
    }
    // A list shown whole has no scroll bars (a bar of its own would take
    // the room of its last row or column); only one made smaller scrolls.
    const auto scrolls = [&contents](const ReportList& list, int width, int height) {
        return list.ContentWidth() > width || contents(list) > height;
    };
    dayPartList.SetScrollBars(scrolls(dayPartList, leftWidth, dayPartHeight));
    productList.SetScrollBars(scrolls(productList, leftWidth, productHeight));
    historyList.SetScrollBars(scrolls(historyList, rightWidth, historyHeight));
    const int width = kMargin + leftWidth + kMargin + rightWidth + kMargin;
    const int height = std::max(leftBottom(), rightBottom());
    // The 90 covers the button's 80 and a gap of 10.
    title.SetBounds(kMargin, 8, width - 2 * kMargin - 90, 34);
    printButton.SetBounds(width - kMargin - 80, 10, 80, 26);
    dayPartCaption.SetBounds(kMargin, kTop, leftWidth, kCaption);
    dayPartList.SetBounds(kMargin, kTop + kCaption, leftWidth, dayPartHeight);
    const int productTop = kTop + kCaption + dayPartHeight + kGap;
    productCaption.SetBounds(kMargin, productTop, leftWidth, kCaption);
    productList.SetBounds(kMargin, productTop + kCaption, leftWidth, productHeight);
    const int right = 2 * kMargin + leftWidth;
    historyCaption.SetBounds(right, kTop, rightWidth, kCaption);
    historyList.SetBounds(right, kTop + kCaption, rightWidth, historyHeight);
    // Comes after the bounds, because the type is chosen to fit them.
    for (Label* caption : {&title, &dayPartCaption, &productCaption, &historyCaption})
        FitCaption(*caption);
    if (whole) {
        HorzScrollBar.SetVisible(false);
        VertScrollBar.SetVisible(false);
        SetClientSize(width, height);
    } else {
        FitOnDesktop(*this, width, height);
    }
}

QImage CErrorChartDlg::PrintPicture()
{
    // The full layout lasts only for the grab, which therefore holds the rows that scroll out of
    // view on the screen; the second call brings the window back to the desktop's size.
    LayOut(true);
    const QImage picture = Client()->grab().toImage();
    LayOut(false);
    return picture;
}

int CErrorChartDlg::DoModal()
{
    OnInitDialog();
    return ShowModal();
}

// ---- grades ---------------------------------------------------------

CGradeChartDlg::CGradeChartDlg(CMainFrame& frame) : frame_(frame)
{
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(800, 560);
    title.SetBounds(10, 8, 600, 34);
    StyleCaption(title, 22);
    printButton.SetBounds(710, 10, 80, 26);
    managerCaption.SetBounds(10, 46, 780, 26);
    StyleCaption(managerCaption, 20);
    managerList.SetBounds(10, 72, 780, 100);
    StyleList(managerList, 14);
    quarterCaption.SetBounds(10, 176, 300, 26);
    StyleCaption(quarterCaption, 20);
    showAll.SetBounds(320, 178, 180, 22);
    showPoor.SetBounds(500, 178, 210, 22);
    for (std::size_t i = 0; i < 6; ++i) {
        // Each day part takes a strip 48 high. The sixth list runs from 444 to 490, just above the
        // distribution list at 496. LayOut repeats these figures, so change them in both places.
        const int y = 204 + static_cast<int>(i) * 48;
        quarterLabels[i] = std::make_unique<Label>(*this);
        quarterLabels[i]->SetBounds(10, y + 22, 88, 22);
        quarterLists[i] = std::make_unique<ReportList>(*this);
        quarterLists[i]->SetBounds(98, y, 692, 46);
        StyleList(*quarterLists[i], 12);
        quarterLists[i]->SetScrollBars(false);
        quarterLists[i]->SetStretchLastColumn(false);
    }
    distributionCaption.SetBounds(10, 500, 300, 26);
    StyleCaption(distributionCaption, 20);
    distributionList.SetBounds(320, 496, 390, 50);
    StyleList(distributionList, 12);
    distributionList.SetStretchLastColumn(false);
    distributionList.SetScrollBars(false);
    showAll.OnClick = [this] { OnShowMode(); };
    showPoor.OnClick = [this] { OnShowMode(); };
    printButton.OnClick = [this] {
        if (OnPrint)
            OnPrint(*this);
    };
    mouseFilter_ = std::make_unique<RightClickFilter>([this](int x, int y) { OnRButtonDown(x, y); });
    Client()->installEventFilter(mouseFilter_.get());
    CloseOnEscape(*this);
}

void CGradeChartDlg::OnRButtonDown(int x, int y)
{
    if (PrintMenuChosen(*this, x, y, 57611) && OnPrint)
        OnPrint(*this);
}

// Gives a pointer that the dialog still owns, or null for an id that is no day part. 1025 is at
// index 3 and gives the fourth list.
ReportList* CGradeChartDlg::QuarterListOf(int id)
{
    for (std::size_t i = 0; i < 6; ++i)
        if (kQuarterIds[i] == id)
            return quarterLists[i].get();
    return nullptr;
}

void CGradeChartDlg::OnInitDialog()
{
    const Resources& r = Resources::Current();
    SetCaption(r.DialogText(kGradeChart, 0));
    printButton.SetCaption(r.DialogText(kGradeChart, 1036));
    managerCaption.SetCaption(r.DialogText(kGradeChart, 1042));
    quarterCaption.SetCaption(r.DialogText(kGradeChart, 1043));
    distributionCaption.SetCaption(r.DialogText(kGradeChart, 1041));
    showAll.SetCaption(r.DialogText(kGradeChart, 1052));
    showPoor.SetCaption(r.DialogText(kGradeChart, 1053));
    for (std::size_t i = 0; i < 6; ++i)
        quarterLabels[i]->SetCaption(r.DialogText(kGradeChart, static_cast<unsigned>(kQuarterIds[i])));
    std::u16string date;
    frame_.FormatLongDate(date, std::nullopt, false);
    title.SetCaption(date);

    if (managerList.ColumnCount() == 0) {
        // A first column of width 0 takes no room; the visible columns count from 1, which is why
        // the loops below add 1.
        managerList.InsertColumn(u"", Alignment::Center, 0);
        const std::pair<unsigned, int> columns[] = {{IDS_START_TIME, 95}, {IDS_END_TIME, 85}, {IDS_MANAGER, 135},
                                                    {IDS_HOLD_TIME, 130},  {IDS_OVER_COOK, 105}, {IDS_COOK_DELAY, 110},
                                                    {IDS_TOTAL, 55},       {IDS_GRADE, 60}};
        for (const auto& [id, width] : columns)
            managerList.InsertColumn(LoadString(id), Alignment::Center, width);
        distributionList.InsertColumn(u"", Alignment::Center, 0);
        for (const char16_t* letter : {u"A", u"B", u"C", u"D", u"F"})
            distributionList.InsertColumn(letter, Alignment::Center, 60);
    }
    // Kept as a member because OnShowMode needs the quarter behind each column later on.
    layout_ = QuarterLists(Uses24HourClock());
    for (std::size_t i = 0; i < 6; ++i) {
        ReportList& list = *quarterLists[i];
        const QuarterList& l = layout_[i];
        // Columns anew: the hour form may have changed with the language.
        list.DeleteAllItems();
        if (list.ColumnCount() == 0) {
            list.InsertColumn(u"", Alignment::Center, 0);
            for (std::size_t c = 0; c < l.headers.size(); ++c) {
                // Four quarters make an hour, so 28 counts as a full hour and gets the wider
                // column, and 29 the narrow one.
                const bool hour = l.quarters[c] % 4 == 0;
                list.InsertColumn(l.headers[c], Alignment::Center, hour ? 44 : 30);
            }
        }
        // One blank row is enough; OnShowMode writes the grade letters into it.
        list.InsertItem(0, u"");
    }
    distributionList.DeleteAllItems();
    distributionList.InsertItem(0, u"");
    const auto distribution = GradeDistribution(input_.history.data.quarterGrades);
    // Result 0 lands under A and result 4 under F.
    for (std::size_t i = 0; i < 5; ++i)
        distributionList.SetItemText(0, static_cast<int>(i) + 1, distribution[i]);

    // Column 0 stays empty; the rows' cells go to columns 1-8.
    const std::vector<TextRow> rows = ManagerRows(input_.laborFile, input_.day, input_.history.openMinute,
                                                  input_.history.closeMinute, input_.history.data);
    managerList.DeleteAllItems();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = managerList.InsertItem(static_cast<int>(i), std::u16string());
        for (std::size_t c = 0; c < rows[i].size(); ++c)
            managerList.SetItemText(row, static_cast<int>(c) + 1, rows[i][c]);
    }
    for (int c = 1; c <= 8; ++c)
        managerList.AutoSizeColumn(c, true);
    // Each opening starts with all grades shown. OnShowMode is called directly below, so filling
    // the cells does not depend on SetChecked raising a click.
    showAll.SetChecked(true);
    showPoor.SetChecked(false);
    OnShowMode();
    if (frame_.IsKoreanLanguage())
        managerList.SetFont(FontSpec{u"Batang", 0, 14, false, false, false});
    LayOut();
    CenterOnDesktop(*this);
}

void CGradeChartDlg::LayOut()
{
    // The window as drawn, 800 x 560; a day part's label longer than its
    // place moves the quarter lists right, the window widening with them,
    // and captions longer than theirs take a smaller type.
    constexpr int kLabelLeft = 10;
    int labelWidth = 88;
    for (const auto& label : quarterLabels)
        labelWidth = std::max(labelWidth, TextSize(label->ChosenFont(), label->Caption()).width() + 6);
    // A label text 120 wide makes labelWidth 126, moves the lists to 136 and widens the window to
    // 136 + 692 + 10 = 838.
    const int listLeft = kLabelLeft + labelWidth;
    // The managers' list shows every column (the printout shows no more
    // than the window does).
    const int width = std::max({800, listLeft + 692 + 10, managerList.ContentWidth() + 20});
    for (std::size_t i = 0; i < 6; ++i) {
        const int y = 204 + static_cast<int>(i) * 48;
        quarterLabels[i]->SetBounds(kLabelLeft, y + 22, labelWidth, 22);
        quarterLists[i]->SetBounds(listLeft, y, 692, 46);
    }
    // Keeps a margin of 10 to the right of the button, which is 80 wide: at a width of 800 it
    // stands at 710.
    printButton.SetLeft(width - 90);
    title.SetWidth(width - 110 - kLabelLeft);
    managerCaption.SetWidth(width - 20);
    managerList.SetWidth(width - 20);
    for (Label* caption : {&title, &managerCaption, &quarterCaption, &distributionCaption})
        FitCaption(*caption);
    // The lists keep their heights here, so on a low desktop the window scrolls as a whole.
    FitOnDesktop(*this, width, 560);
}

void CGradeChartDlg::OnShowMode()
{
    // Only showAll is read, so the two buttons must exclude each other for showPoor to take
    // effect.
    const bool onlyPoor = !showAll.Checked();
    for (std::size_t i = 0; i < layout_.size() && i < 6; ++i) {
        const QuarterList& l = layout_[i];
        for (std::size_t c = 0; c < l.quarters.size(); ++c) {
            // The quarter number is used directly as the index into quarterGrades, so the layout
            // and the data must count quarters alike. The cells are rewritten in place from
            // input_, which lets the user switch back and forth without a refill.
            const int grade = input_.history.data.quarterGrades[static_cast<std::size_t>(l.quarters[c])];
            quarterLists[i]->SetItemText(0, static_cast<int>(c) + 1, QuarterCellText(QuarterLetter(grade), onlyPoor));
        }
    }
}

int CGradeChartDlg::DoModal()
{
    OnInitDialog();
    return ShowModal();
}

}  // namespace pallix::yrq
