#pragma once
// A list view in report style: rows of cells under fixed columns, with
// optional grid lines, whole-row selection and no header.

#include <string>

#include "ui/Control.h"
#include "ui/Controls.h"

class QTreeWidget;

namespace pallix {

class ReportList : public Control {
public:
    explicit ReportList(Parent parent);
    // Adds a column; returns its index.
    int InsertColumn(std::u16string_view title, Alignment alignment, int width);
    int ColumnCount() const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    // Sets the column to the width of its widest cell text (and, with
    // `header`, of its header text).
    void AutoSizeColumn(int column, bool header = false);
    std::u16string ColumnTitle(int column) const;
    // The height the list needs to show `rows` rows at its current font,
    // with the header's line (also when the header is hidden).
    int ApproximateViewHeight(int rows) const;
    // The width that shows every column whole: their widths and the frame.
    int ContentWidth() const;
    void SetHeaderVisible(bool visible);
    void SetGridLines(bool on);
    void SetFullRowSelect(bool on);
    void SetScrollBars(bool on);
    // Whether the last column takes the rest of the list's width.
    void SetStretchLastColumn(bool on);

    int RowCount() const;
    // Inserts a row with `text` in column 0; returns its index.
    int InsertItem(int row, std::u16string_view text);
    void DeleteAllItems();
    std::u16string ItemText(int row, int column) const;
    void SetItemText(int row, int column, std::u16string_view text);

private:
    QTreeWidget* tree_;
    bool grid_ = false;
};

}  // namespace pallix
