/*
 * Presents a QTreeWidget as a flat table: top-level items are the rows and tree columns are the
 * cells. Columns come first, since a row takes its alignments from the header when it is inserted,
 * while a column added later sets its alignment on the rows already there. Text is converted
 * between UTF-16 and Qt strings on the way in and out. The size methods compute from the current
 * font, texts and column widths, so their results go stale when those change.
 */
#include "ui/ReportList.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

#include "ui/QtText.h"

namespace pallix {

namespace {

// Left and right need AlignVCenter added, or the text would lose its vertical centring;
// AlignCenter already covers both directions. The last return serves a value outside the three
// cases.
Qt::Alignment QtAlign(Alignment a) {
    switch (a) {
    case Alignment::Left: return Qt::AlignLeft | Qt::AlignVCenter;
    case Alignment::Center: return Qt::AlignCenter;
    case Alignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

ReportList::ReportList(Parent parent) : Control(new QTreeWidget(parent.Widget())), tree_(static_cast<QTreeWidget*>(Widget())) {
    tree_->setRootIsDecorated(false);
    tree_->setItemsExpandable(false);
    // With equal row heights the tree need not measure each row, and the hint for row 0 can stand
    // for the others in ApproximateViewHeight.
    tree_->setUniformRowHeights(true);
    // A new QTreeWidget has one column; dropping it lets the first InsertColumn return 0.
    tree_->setColumnCount(0);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
}

int ReportList::InsertColumn(std::u16string_view title, Alignment alignment, int width) {
    const int column = tree_->columnCount();
    tree_->setColumnCount(column + 1);
    QTreeWidgetItem* header = tree_->headerItem();
    header->setText(column, ToQ(title));
    header->setTextAlignment(column, QtAlign(alignment));
    tree_->setColumnWidth(column, width);
    for (int row = 0; row < tree_->topLevelItemCount(); ++row)
        tree_->topLevelItem(row)->setTextAlignment(column, QtAlign(alignment));
    return column;
}

int ReportList::ColumnCount() const { return tree_->columnCount(); }
int ReportList::ColumnWidth(int column) const { return tree_->columnWidth(column); }
void ReportList::SetColumnWidth(int column, int width) { tree_->setColumnWidth(column, std::max(width, 0)); }

std::u16string ReportList::ColumnTitle(int column) const { return tree_->headerItem()->text(column).toStdU16String(); }

void ReportList::AutoSizeColumn(int column, bool header) {
    const QFontMetrics metrics(tree_->font());
    int widest = header ? metrics.horizontalAdvance(tree_->headerItem()->text(column)) : 0;
    for (int row = 0; row < tree_->topLevelItemCount(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(tree_->topLevelItem(row)->text(column)));
    // The cell's margins on both sides.
    tree_->setColumnWidth(column, widest + 12);
}

int ReportList::ApproximateViewHeight(int rows) const {
    const QFontMetrics metrics(tree_->font());
    // An empty list has no row to measure, so the font height plus 2 stands in. With a font height
    // of 15, no rows and a hidden header, three rows take 3 * 17 + 17 = 68 pixels plus the frame.
    const int row = std::max(metrics.height() + 2, tree_->topLevelItemCount() > 0 ? tree_->sizeHintForRow(0) : 0);
    // The header's line is counted whether it shows or not, as the window
    // library's list view answers this request.
    const int header = tree_->isHeaderHidden() ? row : tree_->header()->sizeHint().height();
    return rows * row + header + 2 * tree_->frameWidth();
}
int ReportList::ContentWidth() const {
    int width = 2 * tree_->frameWidth();
    for (int c = 0; c < tree_->columnCount(); ++c) width += tree_->columnWidth(c);
    return width;
}

void ReportList::SetHeaderVisible(bool visible) { tree_->setHeaderHidden(!visible); }

// Each cell draws its right and bottom edge only, so neighbours share one line. An empty style
// sheet takes the rule away again.
void ReportList::SetGridLines(bool on) {
    grid_ = on;
    tree_->setStyleSheet(on ? QStringLiteral("QTreeView::item { border-right: 1px solid #c0c0c0; "
                                             "border-bottom: 1px solid #c0c0c0; }")
                            : QString());
}

void ReportList::SetFullRowSelect(bool on) {
    tree_->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    tree_->setAllColumnsShowFocus(on);
}

void ReportList::SetScrollBars(bool on) {
    const auto policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    tree_->setHorizontalScrollBarPolicy(policy);
    tree_->setVerticalScrollBarPolicy(policy);
}

void ReportList::SetStretchLastColumn(bool on) { tree_->header()->setStretchLastSection(on); }

int ReportList::RowCount() const { return tree_->topLevelItemCount(); }

int ReportList::InsertItem(int row, std::u16string_view text) {
    // Out-of-range positions are pulled to the nearest end: with 3 rows, -1 becomes 0 and 99
    // becomes 3. The caller gets the position really used.
    row = std::clamp(row, 0, RowCount());
    auto* item = new QTreeWidgetItem();
    for (int c = 0; c < tree_->columnCount(); ++c)
        item->setTextAlignment(c, Qt::Alignment(tree_->headerItem()->textAlignment(c)));
    item->setText(0, ToQ(text));
    tree_->insertTopLevelItem(row, item);
    return row;
}

void ReportList::DeleteAllItems() { tree_->clear(); }

std::u16string ReportList::ItemText(int row, int column) const {
    // topLevelItem gives null for a row outside the list, so a bad row or column reads as empty
    // text here and is ignored by SetItemText.
    const QTreeWidgetItem* item = tree_->topLevelItem(row);
    return item != nullptr && column >= 0 && column < tree_->columnCount() ? FromQ(item->text(column)) : std::u16string();
}

void ReportList::SetItemText(int row, int column, std::u16string_view text) {
    QTreeWidgetItem* item = tree_->topLevelItem(row);
    if (item != nullptr && column >= 0 && column < tree_->columnCount()) item->setText(column, ToQ(text));
}

}  // namespace pallix
