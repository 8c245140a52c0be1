#pragma once
// A grid of text cells with fixed (header) rows and columns and optional
// in-place editing. Cells are addressed column first: Cells[col][row].
// Moving the selection to a cell (by key, mouse or Row/Col from code)
// first asks OnSelectCell, which may refuse. While an editor is open every
// change of its text is written to the cell at once and reported to
// OnSetEditText; OnGetEditText may change the text an editor opens with.

#include <Qt>

#include <functional>
#include <string>
#include <vector>

#include "ui/Control.h"

class QTableWidget;
class QLineEdit;
class QPoint;

namespace pallix {

class StringGrid : public Control {
public:
    explicit StringGrid(Parent parent, int colCount = 5, int rowCount = 5);
    ~StringGrid() override;

    int ColCount() const;
    int RowCount() const;
    void SetColCount(int count);
    void SetRowCount(int count);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    void SetFixedCols(int count);
    void SetFixedRows(int count);

    std::u16string Cell(int col, int row) const;
    void SetCell(int col, int row, std::u16string_view text);

    // Cells[col][row], readable and assignable as wide text.
    class CellRef {
    public:
        CellRef(StringGrid& grid, int col, int row) : grid_(grid), col_(col), row_(row) {}
        operator std::u16string() const { return grid_.Cell(col_, row_); }  // NOLINT: text on purpose
        CellRef& operator=(std::u16string_view text) {
            grid_.SetCell(col_, row_, text);
            return *this;
        }
        CellRef& operator=(const CellRef& other) { return *this = std::u16string(other); }
        bool operator==(std::u16string_view text) const { return grid_.Cell(col_, row_) == text; }

    private:
        StringGrid& grid_;
        int col_;
        int row_;
    };
    class Column {
    public:
        Column(StringGrid& grid, int col) : grid_(grid), col_(col) {}
        CellRef operator[](int row) const { return CellRef(grid_, col_, row); }

    private:
        StringGrid& grid_;
        int col_;
    };
    class CellsAccess {
    public:
        explicit CellsAccess(StringGrid& grid) : grid_(grid) {}
        Column operator[](int col) const { return Column(grid_, col); }

    private:
        StringGrid& grid_;
    };
    CellsAccess Cells{*this};

    // The selected cell.
    int Col() const;
    int Row() const;
    void SetCol(int col);
    void SetRow(int row);
    // Selects a cell after asking OnSelectCell; false when refused or fixed.
    bool SelectCell(int col, int row);

    // In-place editing (goEditing) and Tab moving between cells (goTabs).
    bool Editing() const { return editing_; }
    void SetEditing(bool editing);
    void SetTabs(bool tabs);
    // A column whose cells may be selected but take no editor.
    void SetColReadOnly(int col, bool readOnly);
    // The editor of the selected cell is open.
    bool EditorMode() const;
    void SetEditorMode(bool open);
    // Replaces the open editor's text as if typed.
    void SetEditText(std::u16string_view text);

    int ColWidth(int col) const;
    int RowHeight(int row) const;
    void SetColWidth(int col, int width);
    void SetRowHeight(int row, int height);
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);
    void SetScrollBars(bool shown);
    void SetGridLines(bool shown);

    // Shows each text of `row` in the largest type of the grid's font, down
    // to `minPoints`, in which it fits its cell (breaking at blanks where the
    // row is high enough for more than one line); texts that fit keep the
    // grid's type. Called again after the row's texts or sizes change.
    void FitRowTexts(int row, double minPoints = 6.5);
    // Makes `row` as high as its tallest text needs (broken at blanks within
    // its column, up to `maxHeight`), and at least `minHeight`.
    void FitRowHeight(int row, int minHeight, int maxHeight);
    // The height of `lines` lines of the grid's font with the cell's edges.
    int LinesHeight(int lines) const;
    // The column width that shows the texts of rows `first` to `last` of
    // `col` whole on one line, in the grid's font.
    int WidthForTexts(int col, int first, int last) const;
    // The column width that shows the longest word of cell (col, row) whole
    // (the cell's text may break at blanks).
    int WidthForWords(int col, int row) const;
    // The lines the widest cell text of `row` takes in the grid's font when
    // each breaks at blanks within its column.
    int LinesNeeded(int row) const;

    std::function<void(int col, int row, bool& canSelect)> OnSelectCell;
    std::function<void(int col, int row, std::u16string& text)> OnGetEditText;
    std::function<void(int col, int row, const std::u16string& text)> OnSetEditText;
    NotifyEvent OnClick;
    // Double click on a cell (the press before it has already selected the cell).
    NotifyEvent OnDblClick;
    // Mouse wheel over the grid; delta as Qt gives it (120 per notch, positive away from the user).
    // Setting handled = true stops the grid's own scrolling.
    std::function<void(int delta, bool& handled)> OnMouseWheel;
    // Mouse press, reported after the grid has moved its current cell; x, y in pixels from the
    // grid's left and top edge. It stands in for Control::OnMouseDown, which a grid never calls.
    std::function<void(Qt::MouseButton button, int x, int y)> OnMouseDown;

    // For tests and for code: send the events as the mouse would, to the cell's centre.
    void ClickCell(int col, int row);        // press + release (OnSelectCell, OnMouseDown, OnClick)
    void DoubleClickCell(int col, int row);  // ClickCell then the double click (OnDblClick)
    void Wheel(int delta);                   // OnMouseWheel, then scrolling unless handled
    // Cell rectangle in grid pixels (for OnMouseDown positions).
    int CellLeft(int col) const;
    int CellTop(int row) const;
    // The cell at grid pixels x, y (as OnMouseDown reports them); false off the cells.
    bool MouseToCell(int x, int y, int& col, int& row) const;

private:
    class View;
    class Delegate;
    friend class View;
    friend class Delegate;
    bool MaySelect(int col, int row);
    bool IsFixed(int col, int row) const;
    bool IsReadOnlyCol(int col) const;
    void ApplyFlags();
    void EditorOpened(QLineEdit* editor, int col, int row);
    void EditorTextChanged(int col, int row, const std::u16string& text);
    void SendMouse(int type, int col, int row);
    void MousePressed(Qt::MouseButton button, QPoint atViewport);

    View* view_;
    Delegate* delegate_;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    bool editing_ = false;
    std::vector<int> readOnlyCols_;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
};

}  // namespace pallix
