/*
 * Shows an editable text grid by pairing a QTableWidget subclass, which filters selection and
 * mouse input, with a delegate that creates the cell editors. Both call back into the grid, which
 * holds the fixed counts, read-only columns and editing switch and runs the handlers. Typed text
 * goes from the editor through EditorTextChanged into the cell, then to OnSetEditText. Changes to
 * counts or editing rules must be followed by ApplyFlags, which creates missing items and renews
 * each cell's flags. The grid's methods take column before row, while Qt takes row first.
 */
#include "ui/StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

#include "ui/QtText.h"
#include "ui/TextDirection.h"
#include "ui/TextFit.h"

namespace pallix {

// The table widget behind the grid. It asks MaySelect before a key or the mouse moves the current
// cell, and makes closeEditor public so that SetEditorMode can call it.
class StringGrid::View : public QTableWidget {
public:
    View(StringGrid& owner, QWidget* parent) : QTableWidget(parent), owner_(owner) {}
    using QTableWidget::closeEditor;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        const QModelIndex target = QTableWidget::moveCursor(action, modifiers);
        if (!target.isValid() || target == currentIndex()) return target;
        // Returning the current index makes a refused key move stay where it is. A move that ends
        // on the same cell is not put to the handler.
        return owner_.MaySelect(target.column(), target.row()) ? target : currentIndex();
    }
    void mousePressEvent(QMouseEvent* event) override {
        const QPoint point = event->position().toPoint();
        const QModelIndex at = indexAt(point);
        // The question comes before the base class sees the press, since that would already move
        // the current cell. A refused press is still reported to OnMouseDown, but does not run
        // OnClick.
        if (at.isValid() && at != currentIndex() && !owner_.MaySelect(at.column(), at.row())) {
            owner_.MousePressed(event->button(), point);
            return;
        }
        QTableWidget::mousePressEvent(event);
        owner_.MousePressed(event->button(), point);
        RunHandler(owner_.OnClick);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // The base class goes first, so with editing on, the editor may already be open when
        // OnDblClick runs.
        QTableWidget::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton) RunHandler(owner_.OnDblClick);
    }
    // Typing where no editor opens does nothing: a grid does not search
    // its cells for the typed text and move there.
    void keyboardSearch(const QString& /*search*/) override {}
    void wheelEvent(QWheelEvent* event) override {
        bool handled = false;
        if (owner_.OnMouseWheel) RunHandler([&] { owner_.OnMouseWheel(event->angleDelta().y(), handled); });
        if (handled) {
            event->accept();
            return;
        }
        QTableWidget::wheelEvent(event);
    }

private:
    StringGrid& owner_;
};

// Creates the line editors and keeps track of the open one. Typed text reaches the cell through a
// signal, so closing an editor has nothing left to store.
class StringGrid::Delegate : public QStyledItemDelegate {
public:
    Delegate(StringGrid& owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        const int col = index.column();
        const int row = index.row();
        // textEdited fires for the user's changes but not for setText, so filling the editor from
        // code does not come back as an edit. Column and row are copied because the index is only
        // valid during this call.
        QObject::connect(editor, &QLineEdit::textEdited, editor, [this, col, row](const QString& text) {
            owner_.EditorTextChanged(col, row, FromQ(text));
        });
        owner_.EditorOpened(editor, col, row);
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // Only when the editor opens: later calls come from the cell taking
        // the editor's own text, which the editor already shows.
        if (editor->property(kFilled).toBool()) return;
        // The mark sits on the editor itself, so each new editor starts unfilled. It is set before
        // the handler runs, so a nested call does not fill the editor again.
        editor->setProperty(kFilled, true);
        std::u16string text = owner_.Cell(index.column(), index.row());
        // A text changed by the handler appears in the editor only; the cell keeps its own until
        // an edit is made.
        if (owner_.OnGetEditText) RunHandler([&] { owner_.OnGetEditText(index.column(), index.row(), text); });
        static_cast<QLineEdit*>(editor)->setText(ToQ(text));
    }
    void setModelData(QWidget* /*editor*/, QAbstractItemModel* /*model*/, const QModelIndex& /*index*/) const override {
        // The cell already holds every change of the editor's text.
    }

    // The keys that end an edit go to the grid's key handler first, as they
    // do when no editor is open: the delegate would otherwise take them
    // (Esc, Tab, Enter) before the editor's key watcher sees them. A key the
    // handler leaves gets the delegate's own treatment.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !owner_.OnKeyDown) return QStyledItemDelegate::eventFilter(object, event);
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        switch (keyEvent->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter: break;
        default: return QStyledItemDelegate::eventFilter(object, event);
        }
        uint16_t key = VirtualKeyOf(*keyEvent);
        const unsigned shift = ShiftOf(keyEvent->modifiers());
        // The handler gets the key by reference and can set it to 0 to keep the delegate from
        // acting on it.
        RunHandler([&] { owner_.OnKeyDown(key, shift); });
        if (key != 0) QStyledItemDelegate::eventFilter(object, event);
        return true;  // handled once: the editor's watcher must not run the handler again
    }

    void destroyEditor(QWidget* widget, const QModelIndex& index) const override {
        // The base class deletes the editor later, so the pointer must be cleared here for
        // EditorMode to turn false at once. The comparison keeps a newer editor from being
        // forgotten when an older one goes.
        if (widget == openEditor) openEditor = nullptr;
        QStyledItemDelegate::destroyEditor(widget, index);
    }

    // Mutable because Qt's delegate methods that set and clear it are const. As a QPointer it also
    // turns null if the editor is deleted some other way.
    mutable QPointer<QLineEdit> openEditor;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        SetItemDirection(*option);
    }

private:
    static constexpr const char* kFilled = "pallixEditorFilled";
    StringGrid& owner_;
};

StringGrid::StringGrid(Parent parent, int colCount, int rowCount)
    : Control(new View(*this, parent.Widget())), view_(static_cast<View*>(Widget())) {
    // Setting a delegate does not hand over ownership; the view as parent deletes it.
    delegate_ = new Delegate(*this, view_);
    view_->setItemDelegate(delegate_);
    view_->horizontalHeader()->hide();
    view_->verticalHeader()->hide();
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // No user action opens an editor until SetEditing turns the triggers on.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setTabKeyNavigation(false);
    view_->horizontalHeader()->setMinimumSectionSize(1);
    view_->verticalHeader()->setMinimumSectionSize(1);
    view_->horizontalHeader()->setDefaultSectionSize(defaultColWidth_);
    view_->verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
    view_->setColumnCount(colCount);
    view_->setRowCount(rowCount);
    ApplyFlags();
    // The start cell is the first one outside the fixed area: column 1, row 1 with the default
    // single fixed row and column. A grid with only fixed cells gets no start cell.
    if (colCount > fixedCols_ && rowCount > fixedRows_) view_->setCurrentCell(fixedRows_, fixedCols_);
}

StringGrid::~StringGrid() = default;

int StringGrid::ColCount() const { return view_->columnCount(); }
int StringGrid::RowCount() const { return view_->rowCount(); }

void StringGrid::SetColCount(int count) {
    view_->setColumnCount(count);
    // Cells in new columns have no item yet, and SetCell drops text for a cell without one; this
    // call creates them.
    ApplyFlags();
}

void StringGrid::SetRowCount(int count) {
    view_->setRowCount(count);
    ApplyFlags();
}

void StringGrid::SetFixedCols(int count) {
    fixedCols_ = count;
    ApplyFlags();
}

void StringGrid::SetFixedRows(int count) {
    fixedRows_ = count;
    ApplyFlags();
}

bool StringGrid::IsFixed(int col, int row) const { return col < fixedCols_ || row < fixedRows_; }

bool StringGrid::IsReadOnlyCol(int col) const {
    return std::find(readOnlyCols_.begin(), readOnlyCols_.end(), col) != readOnlyCols_.end();
}

void StringGrid::SetColReadOnly(int col, bool readOnly) {
    // Leaving when nothing changes keeps a column from being listed twice and guarantees that the
    // erase below finds its entry.
    if (IsReadOnlyCol(col) == readOnly) return;
    if (readOnly)
        readOnlyCols_.push_back(col);
    else
        readOnlyCols_.erase(std::find(readOnlyCols_.begin(), readOnlyCols_.end(), col));
    if (readOnly && Col() == col) SetEditorMode(false);
    ApplyFlags();
}

// Brings each cell in line with the fixed counts, the editing switch and the read-only columns. It
// visits the whole grid, so its cost grows with rows times columns.
void StringGrid::ApplyFlags() {
    const QBrush fixed = view_->palette().button();
    for (int row = 0; row < RowCount(); ++row) {
        for (int col = 0; col < ColCount(); ++col) {
            QTableWidgetItem* item = view_->item(row, col);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                view_->setItem(row, col, item);
            }
            if (IsFixed(col, row)) {
                // Without the selectable and editable flags a fixed cell can't be chosen or
                // edited, but stays enabled so that it isn't drawn greyed out.
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(fixed);
            } else {
                Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
                if (editing_ && !IsReadOnlyCol(col)) flags |= Qt::ItemIsEditable;
                item->setFlags(flags);
                // An empty brush removes the header colour from a cell that was fixed before.
                item->setBackground(QBrush());
            }
        }
    }
    // If the current cell has become fixed, the selection moves to the first ordinary cell,
    // without asking OnSelectCell. From column 1, row 1, SetFixedCols(2) leads to column 2, row 1.
    const QModelIndex current = view_->currentIndex();
    if (current.isValid() && IsFixed(current.column(), current.row()) && ColCount() > fixedCols_ &&
        RowCount() > fixedRows_)
        view_->setCurrentCell(fixedRows_, fixedCols_);
}

std::u16string StringGrid::Cell(int col, int row) const {
    const QTableWidgetItem* item = view_->item(row, col);
    return item != nullptr ? FromQ(item->text()) : std::u16string();
}

void StringGrid::SetCell(int col, int row, std::u16string_view text) {
    QTableWidgetItem* item = view_->item(row, col);
    if (item == nullptr) return;
    // Changing the item makes the view refresh an open editor, which setEditorData ignores once
    // filled, so the editor is updated separately below. It is left alone when the text is equal,
    // as setText would move the cursor while the user types.
    item->setText(ToQ(text));
    // An open editor on that cell shows the new text.
    if (delegate_->openEditor && view_->currentRow() == row && view_->currentColumn() == col &&
        FromQ(delegate_->openEditor->text()) != text)
        delegate_->openEditor->setText(ToQ(text));
}

int StringGrid::Col() const { return view_->currentColumn(); }
int StringGrid::Row() const { return view_->currentRow(); }
void StringGrid::SetCol(int col) { SelectCell(col, Row()); }
void StringGrid::SetRow(int row) { SelectCell(Col(), row); }

// Fixed cells are refused without running the handler. Without a handler any other cell is
// allowed.
bool StringGrid::MaySelect(int col, int row) {
    if (IsFixed(col, row)) return false;
    bool canSelect = true;
    if (OnSelectCell) RunHandler([&] { OnSelectCell(col, row, canSelect); });
    return canSelect;
}

// The range is checked first, so the handler is not asked about a cell outside the grid. Choosing
// the current cell again succeeds without asking and leaves its editor open.
bool StringGrid::SelectCell(int col, int row) {
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return false;
    if (col == Col() && row == Row()) return true;
    if (!MaySelect(col, row)) return false;
    // The editor belongs to the old cell and must close before the current cell changes, because
    // SetEditText and SetCell take the current cell as the one being edited.
    SetEditorMode(false);
    view_->setCurrentCell(row, col);
    return true;
}

void StringGrid::SetEditing(bool editing) {
    // Set first because SetEditorMode and ApplyFlags below read it.
    editing_ = editing;
    view_->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                   : QAbstractItemView::NoEditTriggers);
    if (!editing) SetEditorMode(false);
    ApplyFlags();
}

void StringGrid::SetTabs(bool tabs) { view_->setTabKeyNavigation(tabs); }

bool StringGrid::EditorMode() const { return delegate_->openEditor != nullptr; }

void StringGrid::SetEditorMode(bool open) {
    if (open && !EditorMode() && editing_ && !IsReadOnlyCol(Col())) {
        // Opening runs through the delegate's createEditor, which records the editor by way of
        // EditorOpened.
        view_->edit(view_->currentIndex());
    } else if (!open && EditorMode()) {
        // Closing can clear openEditor through destroyEditor, so the pointer is copied first.
        // NoHint closes the editor without moving on to another cell.
        QLineEdit* editor = delegate_->openEditor;
        view_->closeEditor(editor, QAbstractItemDelegate::NoHint);
        delegate_->openEditor = nullptr;
    }
}

void StringGrid::SetEditText(std::u16string_view text) {
    if (!EditorMode()) return;
    delegate_->openEditor->setText(ToQ(text));
    // setText does not emit textEdited, so the change has to be passed on by hand to reach the
    // cell and OnSetEditText.
    EditorTextChanged(Col(), Row(), std::u16string(text));
}

void StringGrid::EditorOpened(QLineEdit* editor, int /*col*/, int /*row*/) {
    delegate_->openEditor = editor;
    WatchEvents(editor);
}

void StringGrid::EditorTextChanged(int col, int row, const std::u16string& text) {
    // The cell is written before the handler runs, so a handler that reads Cell sees the new text.
    if (QTableWidgetItem* item = view_->item(row, col)) item->setText(ToQ(text));
    if (OnSetEditText) RunHandler([&] { OnSetEditText(col, row, text); });
}

int StringGrid::ColWidth(int col) const { return view_->columnWidth(col); }
int StringGrid::RowHeight(int row) const { return view_->rowHeight(row); }
void StringGrid::SetColWidth(int col, int width) { view_->setColumnWidth(col, width); }
void StringGrid::SetRowHeight(int row, int height) { view_->setRowHeight(row, height); }

// Later columns start at this width, and existing ones are all reset to it, including those set
// with SetColWidth.
void StringGrid::SetDefaultColWidth(int width) {
    defaultColWidth_ = width;
    view_->horizontalHeader()->setDefaultSectionSize(width);
    for (int col = 0; col < ColCount(); ++col) view_->setColumnWidth(col, width);
}

void StringGrid::SetDefaultRowHeight(int height) {
    defaultRowHeight_ = height;
    view_->verticalHeader()->setDefaultSectionSize(height);
    for (int row = 0; row < RowCount(); ++row) view_->setRowHeight(row, height);
}

void StringGrid::SetScrollBars(bool shown) {
    const auto policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    view_->setHorizontalScrollBarPolicy(policy);
    view_->setVerticalScrollBarPolicy(policy);
}

void StringGrid::SetGridLines(bool shown) { view_->setShowGrid(shown); }

namespace {
// The room a cell's text has beside it: the delegate's margins.
int TextMargin(const QWidget* view) { return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1; }
}  // namespace

void StringGrid::FitRowTexts(int row, double minPoints) {
    if (row < 0 || row >= RowCount()) return;
    const int margin = TextMargin(view_);
    for (int col = 0; col < ColCount(); ++col) {
        QTableWidgetItem* item = view_->item(row, col);
        if (item == nullptr) continue;
        const int line = view_->showGrid() ? 1 : 0;  // the cell's own grid line
        // The search starts from the grid's font and not the cell's present one, so text shrunk
        // earlier can grow again. A column 64 wide with a margin of 3 and grid lines leaves 64 - 6
        // - 1 = 57 pixels.
        const QFont font = FittingFont(view_->font(), FromQ(item->text()), ColWidth(col) - 2 * margin - line,
                                       RowHeight(row) - line, view_->wordWrap(), minPoints);
        // An empty font lets the cell follow the grid's font, also when that changes later.
        item->setFont(font == view_->font() ? QFont() : font);
    }
}

void StringGrid::FitRowHeight(int row, int minHeight, int maxHeight) {
    if (row < 0 || row >= RowCount()) return;
    const int margin = TextMargin(view_);
    const int line = view_->showGrid() ? 1 : 0;
    int height = minHeight;
    for (int col = 0; col < ColCount(); ++col) {
        const int wrap = view_->wordWrap() ? ColWidth(col) - 2 * margin - line : 0;
        height = std::max(height, TextSize(view_->font(), Cell(col, row), wrap).height() + line);
    }
    // The minimum wins over a smaller maximum. If the texts need 51 and the minimum is 24, a
    // maximum of 40 gives 40 and a maximum of 10 gives 24.
    SetRowHeight(row, std::min(height, std::max(minHeight, maxHeight)));
}

int StringGrid::LinesHeight(int lines) const { return lines * QFontMetrics(view_->font()).height() + 2; }

int StringGrid::WidthForTexts(int col, int first, int last) const {
    const QFontMetrics metrics(view_->font());
    int widest = 0;
    // The range is cut to the rows that exist; if none remain, the result is just the margins and
    // the two extra pixels.
    for (int row = std::max(first, 0); row <= std::min(last, RowCount() - 1); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(ToQ(Cell(col, row))));
    return widest + 2 * TextMargin(view_) + 2;  // the grid line, and a pixel for rounding
}

int StringGrid::WidthForWords(int col, int row) const {
    const QFontMetrics metrics(view_->font());
    int widest = 0;
    // Skipping empty parts keeps repeated blanks from producing words of no width.
    for (const QString& word : ToQ(Cell(col, row)).split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest + 2 * TextMargin(view_) + 2;
}

int StringGrid::LinesNeeded(int row) const {
    if (row < 0 || row >= RowCount()) return 1;
    const int margin = TextMargin(view_);
    const int line = QFontMetrics(view_->font()).height();
    int lines = 1;
    for (int col = 0; col < ColCount(); ++col) {
        const QSize size = TextSize(view_->font(), Cell(col, row), ColWidth(col) - 2 * margin - 1);
        // Rounds up to whole lines: at 15 pixels a line, a height of 30 gives 2 and 31 gives 3.
        lines = std::max(lines, (size.height() + line - 1) / line);
    }
    return lines;
}

// The viewport sits inside the grid's frame; grid pixels count from the outer edge.
int StringGrid::CellLeft(int col) const { return view_->viewport()->x() + view_->columnViewportPosition(col); }
int StringGrid::CellTop(int row) const { return view_->viewport()->y() + view_->rowViewportPosition(row); }

// Takes the same grid pixels that CellLeft and CellTop return, and leaves col and row untouched
// when no cell is hit.
bool StringGrid::MouseToCell(int x, int y, int& col, int& row) const {
    const QModelIndex at = view_->indexAt(QPoint(x, y) - view_->viewport()->pos());
    if (!at.isValid()) return false;
    col = at.column();
    row = at.row();
    return true;
}

void StringGrid::MousePressed(Qt::MouseButton button, QPoint atViewport) {
    if (!OnMouseDown) return;
    // Qt reports the press relative to the viewport; adding the viewport's position makes it count
    // from the grid's outer edge.
    const QPoint at = atViewport + view_->viewport()->pos();
    RunHandler([&] { OnMouseDown(button, at.x(), at.y()); });
}

void StringGrid::SendMouse(int type, int col, int row) {
    QWidget* viewport = view_->viewport();
    const QPoint centre(view_->columnViewportPosition(col) + view_->columnWidth(col) / 2,
                        view_->rowViewportPosition(row) + view_->rowHeight(row) / 2);
    const auto eventType = static_cast<QEvent::Type>(type);
    // A mouse event carries the buttons held after it happened, so a release has none.
    const Qt::MouseButtons held = eventType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(eventType, QPointF(centre), QPointF(viewport->mapToGlobal(centre)), Qt::LeftButton, held,
                      Qt::NoModifier);
    // sendEvent delivers directly, so the handlers have run when this returns and the event can
    // live on the stack.
    QCoreApplication::sendEvent(viewport, &event);
}

void StringGrid::ClickCell(int col, int row) {
    SendMouse(QEvent::MouseButtonPress, col, row);
    SendMouse(QEvent::MouseButtonRelease, col, row);
}

// Follows the order of a real double click: press, release, double click, release. The first press
// selects the cell if that is allowed.
void StringGrid::DoubleClickCell(int col, int row) {
    ClickCell(col, row);
    SendMouse(QEvent::MouseButtonDblClick, col, row);
    SendMouse(QEvent::MouseButtonRelease, col, row);
}

void StringGrid::Wheel(int delta) {
    QWidget* viewport = view_->viewport();
    const QPointF centre(viewport->width() / 2.0, viewport->height() / 2.0);
    // Only the angle delta is filled in, which is the value wheelEvent hands to OnMouseWheel.
    QWheelEvent event(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

}  // namespace pallix
