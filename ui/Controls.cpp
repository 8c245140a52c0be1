/*
 * Builds the concrete controls (labels, buttons, text fields, lists, tabs and others) on Qt
 * widgets and connects their signals to the callbacks that forms assign. The signals chosen decide
 * whether a change made by the program is reported like one made by the user, and this differs
 * from control to control. Captions are measured against the room they have: a button wraps or
 * shrinks its text, the tabs shrink theirs together, and both start again from the chosen font
 * each time. Text that reads from right to left gets its direction line by line or item by item.
 * Methods that imitate the user, such as PressItem and Choose, take the same path as real input.
 */
#include "ui/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTabBar>

#include <algorithm>

#include "ui/QtText.h"
#include "ui/TextDirection.h"
#include "ui/TextFit.h"

namespace pallix {

namespace {

// Empty text gives no lines at all, although split() would give one empty line; this is why an
// empty memo counts 0 lines. "a\n" gives two, the second one empty.
std::vector<std::u16string> SplitLines(const QString& text) {
    std::vector<std::u16string> lines;
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(u'\n')) lines.push_back(FromQ(line));
    return lines;
}

// A caption as the button draws it: "&&" stands for "&", a single "&"
// marks the shortcut letter and is not drawn.
QString WithoutMarks(const QString& caption) {
    // In "Save && &Close" the first mark skips to the second '&', which is kept, and the mark
    // before C skips to the C: "Save & Close". A mark at the very end has no letter after it and
    // is dropped.
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        else if (caption[i] == u'&') continue;
        shown += caption[i];
    }
    return shown;
}

// A push button that can hand its caption to a wrapping label filling it.
class CaptionButton : public QPushButton {
public:
    CaptionButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}
    // Set by Button while it fits its caption, and empty while it does not.
    std::function<void()> onResize;
    // Keeps the label 3 pixels off the sides and 2 off the top and bottom. Button::Fit measures
    // with the same inset, so the two have to change together, or text would be fitted to a size
    // it does not get.
    void PlaceFace(QLabel* face) {
        face_ = face;
        if (face_ == nullptr) return;
        face_->setGeometry(rect().adjusted(3, 2, -3, -2));
        ColourFace();
    }

protected:
    // The face takes its new rectangle before onResize picks a type for it.
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        PlaceFace(face_);
        if (onResize) onResize();
    }
    // Enter presses the button that has the keyboard, as Space does; a
    // held key presses it once.
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // The keypad modifier is not among those refused, so the keypad's Enter presses the button
        // too. With Ctrl, Alt or Meta the key takes the usual Qt way.
        if (enter && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0) {
            // A repeat is accepted without a click, so that it does not travel on to the parent as
            // an unused key.
            if (!event->isAutoRepeat()) click();
            event->accept();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
    void changeEvent(QEvent* event) override {
        QPushButton::changeEvent(event);
        // Reached after SetFontColor, which sets the button's palette; the label has a palette of
        // its own and would keep the old colour.
        if (event->type() == QEvent::PaletteChange) ColourFace();
    }

private:
    // The label draws in the button's text colours, greyed while disabled.
    void ColourFace() {
        if (face_ == nullptr) return;
        QPalette colours = face_->palette();
        // A label draws with WindowText and a button with ButtonText, so the colour changes role
        // as it is copied. Copying each group by itself keeps the disabled grey apart.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            colours.setColor(group, QPalette::WindowText, palette().color(group, QPalette::ButtonText));
        face_->setPalette(colours);
    }

    // A child widget of the button, which deletes it. Null until a caption first has to wrap.
    QLabel* face_ = nullptr;
};

// The entries of a list, each in its text's direction.
class DirectionalDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A row as high as its letters: the dots of an Ö or a Й and the tall
    // glyphs of another script reach above the font's ascent, and the row
    // clips what it draws (they were cut off, as if by the row above). The
    // text stands in the middle of its row, so the row grows on both sides.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The ink rectangle counts from the baseline, with negative values above it. With an
        // ascent of 12 and ink from -14, `above` is 2; with a descent of 3 and ink down to 3,
        // `below` is 3 + 1 - 3 = 1, as QRect's bottom is its last pixel. The row grows by 2 * 2 =
        // 4, the larger part on both sides, to keep the text centred.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Works on a copy, since the option passed in is const and does not yet hold the item's
        // own text and font.
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        if (item.text.isEmpty()) return size;
        const QFontMetrics metrics(item.font);
        const QRect ink = metrics.tightBoundingRect(item.text);
        const int above = std::max(0, -ink.top() - metrics.ascent());
        const int below = std::max(0, ink.bottom() + 1 - metrics.descent());
        size.rheight() += 2 * std::max(above, below);
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base fills in the item's text first, so the direction is set on a complete option.
        QStyledItemDelegate::initStyleOption(option, index);
        SetItemDirection(*option);
    }
};

// Each line of a text box in its own direction: a Hebrew step reads from
// the right edge even where it begins with a number or a Latin word.
// (The box's own left-to-right direction serves the other lines; setting
// a line's direction is no change of its text. The box is a rich text
// box holding plain text: only its layout lays each line out in the
// direction it is given.)
void DirectLines(QTextEdit* memo) {
    // Setting a block's format makes the memo report a text change, which would run OnChange
    // although no letter changed. The blocker silences the memo's own signals; the document still
    // tells the layout.
    const QSignalBlocker quiet(memo);
    QTextCursor cursor(memo->document());
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        // Touches just the lines that need it: those already set and those reading from left to
        // right are left as they are, so running it again over the whole text after each added
        // line changes little.
        if (!ReadsRightToLeft(block.text()) || block.blockFormat().layoutDirection() == Qt::RightToLeft) continue;
        QTextBlockFormat format = block.blockFormat();
        format.setLayoutDirection(Qt::RightToLeft);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

QStringList ToQList(const std::vector<std::u16string>& items) {
    QStringList list;
    for (const auto& item : items) list << ToQ(item);
    return list;
}

}  // namespace

// ---- Label

Label::Label(Parent parent, std::u16string_view caption)
    : Control(new QLabel(ShownInItsDirection(ToQ(caption)), parent.Widget())), label_(static_cast<QLabel*>(Widget())) {
    // Gives the label its size from the start, before the form places it.
    AdjustSize();
}

// Takes off the mark that ShownInItsDirection may have put on the text, so that callers read back
// what they set.
std::u16string Label::Caption() const { return FromQ(WithoutDirectionMark(label_->text())); }

void Label::SetCaption(std::u16string_view caption) {
    label_->setText(ShownInItsDirection(ToQ(caption)));
    AdjustSize();
}

void Label::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustSize();
}

// A label sized to its text keeps room for letters that reach beyond the
// line (the marks of some scripts, a ring over a capital).
void Label::AdjustSize() {
    if (!autoSize_) {
        label_->setContentsMargins(0, 0, 0, 0);  // the form sizes it: all of it is the text's
        return;
    }
    // The margins come first because adjustSize() counts them in the size it picks. They depend on
    // both the font and the caption, so a new caption needs them worked out again.
    label_->setContentsMargins(InkMargins(label_->font(), Caption()));
    label_->adjustSize();
}

void Label::SetAlignment(Alignment alignment) {
    const Qt::Alignment horizontal = alignment == Alignment::Center ? Qt::AlignHCenter
                                     : alignment == Alignment::Right ? Qt::AlignRight
                                                                     : Qt::AlignLeft;
    // Text stays at the top in each case; just the horizontal side is chosen.
    label_->setAlignment(horizontal | Qt::AlignTop);
}

void Label::SetWordWrap(bool wrap) { label_->setWordWrap(wrap); }
// SetColor turns the same fill on, so the later of the two calls decides.
void Label::SetTransparent(bool transparent) { label_->setAutoFillBackground(!transparent); }

// ---- Button

Button::Button(Parent parent, std::u16string_view caption)
    : Control(new CaptionButton(ToQ(caption), parent.Widget())),
      button_(static_cast<QPushButton*>(Widget())),
      caption_(caption) {
    // OnClick is looked up at each click, so the form may assign it after construction.
    QObject::connect(button_, &QPushButton::clicked, [this] { RunHandler(OnClick); });
    // Fitting is on unless the form turns it off, and this call also shows the first caption.
    SetFitCaption(true);
}

// Read from the stored copy, because the button's own text is empty while the face shows the
// caption.
std::u16string Button::Caption() const { return caption_; }

// The caption as the user sees it, which is what Fit() has to measure.
std::u16string Button::ShownText() const { return FromQ(WithoutMarks(ToQ(caption_))); }

// Fit() ends in ShowCaption(), so both ways put the new caption on screen; fitting just decides
// first whether it wraps and in which type.
void Button::SetCaption(std::u16string_view caption) {
    caption_ = caption;
    if (fit_)
        Fit();
    else
        ShowCaption();
}

void Button::ShowCaption() {
    // Two separate reasons to wrap: the form asked for it, or Fit() found one line too long.
    // Keeping them apart lets Fit() go back to one line when the button grows.
    const bool wrap = wrap_ || fitWrapped_;
    // The face is made when first needed and then kept, being hidden while the button draws its
    // own text. It lets mouse events through, so a click on the words still presses the button.
    if (wrap && face_ == nullptr) {
        face_ = new QLabel(button_);
        face_->setWordWrap(true);
        face_->setTextFormat(Qt::PlainText);
        face_->setAlignment(Qt::AlignCenter);
        face_->setAttribute(Qt::WA_TransparentForMouseEvents);
        static_cast<CaptionButton*>(button_)->PlaceFace(face_);
    }
    if (face_ != nullptr) face_->setVisible(wrap);
    // A caption shown on the face is still the button's name to a screen
    // reader, as its own text would be.
    button_->setLayoutDirection(ReadingDirection(ToQ(caption_)));
    if (wrap) {
        face_->setText(ShownInItsDirection(WithoutMarks(ToQ(caption_))));
        face_->setLayoutDirection(button_->layoutDirection());
        // The button's own text is emptied, or it would be drawn beneath the label.
        button_->setText(QString());
        // simplified() turns line breaks and runs of spaces into single spaces, so the name is
        // read as one line.
        button_->setAccessibleName(WithoutDirectionMark(face_->text()).simplified());
    } else {
        if (face_ != nullptr) face_->clear();
        button_->setText(ToQ(caption_));
        // An empty accessible name lets a screen reader fall back on the button's text, which is
        // in place again.
        button_->setAccessibleName(QString());
    }
}

void Button::SetWordWrap(bool wrap) {
    if (wrap == wrap_) return;
    wrap_ = wrap;
    // Passes a copy because SetCaption takes a view and assigns it to `caption_`; a view of
    // `caption_` itself would point into the string being overwritten.
    SetCaption(std::u16string(caption_));
}

// `minPoints` is the smallest type Fit() may go down to. Turning fitting off has to undo what it
// did, both the wrapping and the smaller font, before the caption is shown again.
void Button::SetFitCaption(bool fit, double minPoints) {
    fit_ = fit;
    fitMinPoints_ = minPoints;
    static_cast<CaptionButton*>(button_)->onResize = fit ? std::function<void()>([this] { Fit(); }) : nullptr;
    if (!fit) {
        fitWrapped_ = false;
        ShowInFont(ChosenFont());
    }
    SetCaption(std::u16string(caption_));
}

// One line in the chosen type where it fits; else wrapped within the face
// (the button less its edges) in the largest type that holds it.
void Button::Fit() {
    if (!fit_) return;
    // Starts from the chosen font each time, not from the last fitted one, so a button that grows
    // gets its larger type back.
    const QFont chosen = ChosenFont();
    const std::u16string text = ShownText();
    QStyleOptionButton option;
    option.initFrom(button_);
    option.text = ToQ(caption_);
    // Some styles keep room for the frame of a default button, so the option has to say that the
    // button can become one for the contents rectangle to match what is drawn.
    if (button_->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    const QRect contents = button_->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button_);
    // A button set to wrap does not try the single line, even if its caption would fit on it.
    if (!wrap_ && TextFits(chosen, text, contents.width(), contents.height())) {
        fitWrapped_ = false;
        ShowInFont(chosen);
    } else {
        // The same inset as the face's: a button of 80 by 30 leaves 74 by 26 for the text.
        const QSize face = button_->rect().adjusted(3, 2, -3, -2).size();
        fitWrapped_ = true;
        ShowInFont(FittingFont(chosen, text, face.width(), face.height(), true, fitMinPoints_));
    }
    ShowCaption();
}
void Button::SetDefault(bool isDefault) { button_->setDefault(isDefault); }

// Runs the handler directly, without the button's clicked signal; a disabled button ignores the
// call, as it would a mouse click.
void Button::Click() {
    if (button_->isEnabled()) RunHandler(OnClick);
}

// ---- Edit

namespace {
// A double click in an edit becomes its OnDblClick (the edit still selects
// the word under the mouse).
class EditDblClickFilter : public QObject {
public:
    // The edit widget is the filter's parent and deletes it.
    EditDblClickFilter(Edit& edit, QObject* parent) : QObject(parent), edit_(edit) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) edit_.DoubleClick();
        return false;
    }

private:
    Edit& edit_;
};
}  // namespace

Edit::Edit(Parent parent, std::u16string_view text)
    : Control(new QLineEdit(ToQ(text), parent.Widget())), edit_(static_cast<QLineEdit*>(Widget())) {
    // textChanged covers typing and SetText alike, so a form that sets a different text gets
    // OnChange too.
    QObject::connect(edit_, &QLineEdit::textChanged, [this] { RunHandler(OnChange); });
    edit_->installEventFilter(new EditDblClickFilter(*this, edit_));
}

std::u16string Edit::Text() const { return FromQ(edit_->text()); }
void Edit::SetText(std::u16string_view text) { edit_->setText(ToQ(text)); }
// Zero or less lifts the limit by going back to 32767, Qt's default for a line edit.
void Edit::SetMaxLength(int length) { edit_->setMaxLength(length > 0 ? length : 32767); }
void Edit::SetReadOnly(bool readOnly) { edit_->setReadOnly(readOnly); }
// Just zero or not zero counts; the style picks the character that hides the text.
void Edit::SetPasswordChar(char16_t mask) { edit_->setEchoMode(mask != 0 ? QLineEdit::Password : QLineEdit::Normal); }
void Edit::SelectAll() { edit_->selectAll(); }
void Edit::SetAlignment(Alignment alignment) {
    edit_->setAlignment(alignment == Alignment::Center  ? Qt::AlignCenter
                        : alignment == Alignment::Right ? (Qt::AlignRight | Qt::AlignVCenter)
                                                        : (Qt::AlignLeft | Qt::AlignVCenter));
}
void Edit::SetDigitsOnly(bool digitsOnly) {
    if (!digitsOnly) {
        edit_->setValidator(nullptr);
        return;
    }
    // Allows an empty field and the digits 0 to 9, not those of other scripts. The validator
    // limits typing; a text given to SetText is not held back by it. The edit is its parent.
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
}
void Edit::DoubleClick() { RunHandler(OnDblClick); }

// ---- Memo

Memo::Memo(Parent parent)
    : Control(new QTextEdit(parent.Widget())), memo_(static_cast<QTextEdit*>(Widget())) {
    // Pasted text loses its formatting, so the box holds plain text although it is a rich text
    // widget.
    memo_->setAcceptRichText(false);
    QObject::connect(memo_, &QTextEdit::textChanged, [this] { RunHandler(OnChange); });
}

std::vector<std::u16string> Memo::Lines() const { return SplitLines(memo_->toPlainText()); }
// Directions are set after the text, as setPlainText builds new lines without them.
void Memo::SetLines(const std::vector<std::u16string>& lines) {
    memo_->setPlainText(ToQList(lines).join(u'\n'));
    DirectLines(memo_);
}
void Memo::AddLine(std::u16string_view line) {
    // A line of its own at the end, taken as plain text whatever it holds.
    QTextCursor end(memo_->document());
    end.movePosition(QTextCursor::End);
    // An empty document already has one empty line, which the first text fills. Later ones open a
    // new block with a fresh format; otherwise a line added after a Hebrew one would inherit its
    // right-to-left direction. AddLine("") on an empty box leaves it empty, so the next line added
    // becomes the first.
    if (!memo_->document()->isEmpty()) end.insertBlock(QTextBlockFormat());
    end.insertText(ToQ(line));
    DirectLines(memo_);
}
void Memo::Clear() { memo_->clear(); }
// Counts the lines of the text, not the rows that word wrap makes of them on screen.
int Memo::LineCount() const { return static_cast<int>(Lines().size()); }
std::u16string Memo::Text() const { return FromQ(memo_->toPlainText()); }
void Memo::SetText(std::u16string_view text) {
    memo_->setPlainText(ToQ(text));
    DirectLines(memo_);
}
void Memo::SetReadOnly(bool readOnly) { memo_->setReadOnly(readOnly); }
void Memo::SetVerticalScrollBar(bool shown) {
    memo_->setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}
void Memo::SetWordWrap(bool wrap) {
    memo_->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

// ---- ListBox

ListBox::ListBox(Parent parent)
    : Control(new QListWidget(parent.Widget())), list_(static_cast<QListWidget*>(Widget())) {
    list_->setItemDelegate(new DirectionalDelegate(list_));
    // itemClicked comes from the mouse. Moving the selection with the arrow keys or with
    // SetItemIndex does not run OnClick.
    QObject::connect(list_, &QListWidget::itemClicked, [this] { RunHandler(OnClick); });
    QObject::connect(list_, &QListWidget::itemDoubleClicked, [this] { RunHandler(OnDblClick); });
    // Mouse presses land on the list's viewport.
    WatchEvents(list_->viewport());
}

// The point counts from the corner of the viewport, as OnMouseDown reports it for presses on the
// rows. Below the last row the answer is -1.
int ListBox::ItemAtPos(int x, int y) const {
    const QListWidgetItem* item = list_->itemAt(QPoint(x, y));
    return item != nullptr ? list_->row(item) : -1;
}

// Sends a real press and release through the viewport, so selection, OnMouseDown and OnClick
// follow just as for the user's mouse. An index outside the list does nothing.
void ListBox::PressItem(int index) {
    QListWidgetItem* item = list_->item(index);
    if (item == nullptr) return;
    // Scrolling comes before the measuring: the item's rectangle depends on the scroll position,
    // and a row out of view would be pressed at a point outside the viewport.
    list_->scrollToItem(item);
    const QPointF at = QPointF(list_->visualItemRect(item).center());
    const QPointF global = QPointF(list_->viewport()->mapToGlobal(at.toPoint()));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list_->viewport(), &press);
    // The held buttons are those after the event, hence the left button for the press and none for
    // the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list_->viewport(), &release);
}

int ListBox::Count() const { return list_->count(); }

// An index outside the list gives an empty string, the same as an empty row does.
std::u16string ListBox::Item(int index) const {
    const QListWidgetItem* item = list_->item(index);
    return item != nullptr ? FromQ(item->text()) : std::u16string();
}

std::vector<std::u16string> ListBox::Items() const {
    std::vector<std::u16string> items;
    for (int i = 0; i < Count(); ++i) items.push_back(Item(i));
    return items;
}

void ListBox::SetItems(const std::vector<std::u16string>& items) {
    Clear();
    for (const auto& item : items) AddItem(item);
}

void ListBox::AddItem(std::u16string_view item) { InsertItem(Count(), item); }

// The width left for a row's text. With a list 200 wide, a frame of 1, a scroll bar of 16, a text
// margin of 2 + 1 = 3 and no spacing it is 200 - 2 - 16 - 6 - 0 - 1 = 175. The scroll bar is taken
// off even while it is hidden, so lines broken earlier still fit once it appears.
int ListBox::TextRoom() const {
    const QStyle* style = list_->style();
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1;
    const int scrollBar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    return list_->width() - 2 * list_->frameWidth() - scrollBar - 2 * textMargin - 2 * list_->spacing() - 1;
}

// One text may become several rows, and Count() and ItemIndex() then count rows, not texts. The
// lines are broken for the present width and font and are not broken again later.
void ListBox::AddWrappedItem(std::u16string_view text) {
    for (const std::u16string& line : BreakLines(list_->font(), text, TextRoom())) AddItem(line);
}

void ListBox::InsertItem(int index, std::u16string_view text) {
    auto* item = new QListWidgetItem(ToQ(text));
    // A check list needs a box on each row, whichever method adds it, and they all come through
    // here. The cast works once construction is over; inside the ListBox constructor it would give
    // null.
    if (dynamic_cast<CheckListBox*>(this) != nullptr) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // The check state is set before the item joins the list, so adding a row sends no itemChanged
    // and OnClickCheck stays quiet. In a sorted list the order decides the place, not `index`.
    list_->insertItem(index, item);
}

// takeItem() hands the item over to the caller, who has to delete it. For an index outside the
// list it gives null, and nothing happens.
void ListBox::DeleteItem(int index) { delete list_->takeItem(index); }
void ListBox::Clear() { list_->clear(); }
// -1 when no row is current.
int ListBox::ItemIndex() const { return list_->currentRow(); }
void ListBox::SetItemIndex(int index) { list_->setCurrentRow(index); }

void ListBox::SetMultiSelect(bool multi) {
    // With multi-select, Ctrl and Shift extend the selection, and the current row is then just one
    // of those to ask Selected() about.
    list_->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool ListBox::Selected(int index) const {
    const QListWidgetItem* item = list_->item(index);
    return item != nullptr && item->isSelected();
}

void ListBox::SetSelected(int index, bool selected) {
    if (QListWidgetItem* item = list_->item(index)) item->setSelected(selected);
}

void ListBox::SetSorted(bool sorted) { list_->setSortingEnabled(sorted); }

// ---- CheckListBox

CheckListBox::CheckListBox(Parent parent) : ListBox(parent) {
    // The signal comes for the program's changes as well as the user's, so `settingCheck_` filters
    // out those made by SetChecked. The row is looked up at that moment, since rows may have moved
    // since the item was added.
    QObject::connect(list_, &QListWidget::itemChanged, [this](QListWidgetItem* item) {
        if (settingCheck_ || !OnClickCheck) return;
        const int row = list_->row(item);
        RunHandler([&] { OnClickCheck(row); });
    });
}

bool CheckListBox::Checked(int index) const {
    const QListWidgetItem* item = list_->item(index);
    return item != nullptr && item->checkState() == Qt::Checked;
}

// The signal is sent inside setCheckState(), so raising the flag around that one call is enough.
void CheckListBox::SetChecked(int index, bool checked) {
    QListWidgetItem* item = list_->item(index);
    if (item == nullptr) return;
    settingCheck_ = true;
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    settingCheck_ = false;
}

// ---- ComboBox

ComboBox::ComboBox(Parent parent, ComboStyle style)
    : Control(new QComboBox(parent.Widget())), combo_(static_cast<QComboBox*>(Widget())) {
    // Has to come before the line edit is asked for below: a box that is not editable has none.
    combo_->setEditable(style == ComboStyle::DropDown);
    // Enter on typed text neither adds it to the list nor chooses it; only
    // an entry of the list is a choice.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    // `activated` means a choice by the user, even of the entry already chosen. SetItemIndex does
    // not cause it. OnSelect runs first, then OnChange.
    QObject::connect(combo_, &QComboBox::activated, [this] {
        RunHandler(OnSelect);
        RunHandler(OnChange);
    });
    // Typing runs OnChange but not OnSelect. textEdited leaves out texts set by the program, so
    // SetText stays quiet here, unlike in Edit.
    if (combo_->lineEdit() != nullptr)
        QObject::connect(combo_->lineEdit(), &QLineEdit::textEdited, [this] { RunHandler(OnChange); });
}

int ComboBox::Count() const { return combo_->count(); }
std::u16string ComboBox::Item(int index) const { return FromQ(combo_->itemText(index)); }

std::vector<std::u16string> ComboBox::Items() const {
    std::vector<std::u16string> items;
    for (int i = 0; i < Count(); ++i) items.push_back(Item(i));
    return items;
}

void ComboBox::SetItems(const std::vector<std::u16string>& items) {
    combo_->clear();
    combo_->addItems(ToQList(items));
}

void ComboBox::AddItem(std::u16string_view item) { combo_->addItem(ToQ(item)); }
void ComboBox::Clear() { combo_->clear(); }
int ComboBox::ItemIndex() const { return combo_->currentIndex(); }
void ComboBox::SetItemIndex(int index) { combo_->setCurrentIndex(index); }
std::u16string ComboBox::Text() const { return FromQ(combo_->currentText()); }

// An editable box takes whatever text it is given. The other kind can show just its entries:
// findText looks for an exact match, capitals included, and without one gives -1, which leaves
// nothing chosen.
void ComboBox::SetText(std::u16string_view text) {
    const int found = combo_->findText(ToQ(text));
    if (combo_->isEditable())
        combo_->setEditText(ToQ(text));
    else
        combo_->setCurrentIndex(found);
}

// Acts as the user's choice. setCurrentIndex() alone would not send `activated`, so it is sent by
// hand, after the index is set, and the handlers read the new entry.
void ComboBox::Choose(int index) {
    if (index < 0 || index >= combo_->count()) return;
    combo_->setCurrentIndex(index);
    emit combo_->activated(index);
}

// The width at which the longest entry shows in full. The box less its edit field is the part for
// frame and arrow: with a box of 120, a field of 96 and a widest entry of 140 it is 24 + 140 + 1 =
// 165, or 169 for an editable box. An empty list counts as an entry of width 0.
int ComboBox::WidthForItems() const {
    QStyleOptionComboBox option;
    option.initFrom(combo_);
    option.editable = combo_->isEditable();
    option.frame = combo_->hasFrame();
    const QRect field = combo_->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo_);
    const QFontMetrics metrics(combo_->font());
    int widest = 0;
    for (int i = 0; i < combo_->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(combo_->itemText(i)));
    // The edit field's own margins (an editable box holds a line edit) and a pixel for rounding.
    const int margins = combo_->isEditable() ? 2 * 2 + 1 : 1;
    return combo_->width() - field.width() + widest + margins;
}

// ---- CheckBox

CheckBox::CheckBox(Parent parent, std::u16string_view caption)
    : Control(new QCheckBox(ToQ(caption), parent.Widget())), box_(static_cast<QCheckBox*>(Widget())) {
    // `toggled` follows each change of state, so SetChecked runs OnClick too when it changes the
    // mark. Setting the state the box already has does nothing.
    QObject::connect(box_, &QCheckBox::toggled, [this] { RunHandler(OnClick); });
}

std::u16string CheckBox::Caption() const { return FromQ(box_->text()); }
void CheckBox::SetCaption(std::u16string_view caption) { box_->setText(ToQ(caption)); }
bool CheckBox::Checked() const { return box_->isChecked(); }
void CheckBox::SetChecked(bool checked) { box_->setChecked(checked); }
void CheckBox::Click() {
    // Goes through the widget, which flips the mark and so runs OnClick by way of `toggled`.
    if (box_->isEnabled()) box_->click();
}

// ---- GroupBox and Panel

GroupBox::GroupBox(Parent parent, std::u16string_view caption)
    : Control(new QGroupBox(ToQ(caption), parent.Widget())), box_(static_cast<QGroupBox*>(Widget())) {}

std::u16string GroupBox::Caption() const { return FromQ(box_->title()); }
void GroupBox::SetCaption(std::u16string_view caption) { box_->setTitle(ToQ(caption)); }

// Tells a form where the room below the caption begins. With the title at 0, 20 high, and letters
// 16 high, it is 0 + (20 - 16) / 2 + 16 = 18. Without a caption it is 0.
int GroupBox::CaptionBottom() const {
    if (box_->title().isEmpty()) return 0;
    QStyleOptionGroupBox option;
    // The style places the title from this option, so it has to carry the same text and alignment
    // as the box itself.
    option.initFrom(box_);
    option.text = box_->title();
    option.lineWidth = 1;
    option.textAlignment = box_->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title = box_->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box_);
    // The caption's lines stand centred in the title's place, as high as
    // the script's letters need.
    const int height = TextSize(box_->font(), Caption()).height();
    return title.top() + (title.height() - height) / 2 + height;
}

Panel::Panel(Parent parent, std::u16string_view caption)
    : Control(new QLabel(ToQ(caption), parent.Widget())), panel_(static_cast<QLabel*>(Widget())) {
    // A panel is a label with a raised frame and its caption in the middle; the fill makes it
    // cover what lies beneath.
    panel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel_->setAlignment(Qt::AlignCenter);
    panel_->setAutoFillBackground(true);
}

std::u16string Panel::Caption() const { return FromQ(panel_->text()); }
void Panel::SetCaption(std::u16string_view caption) { panel_->setText(ToQ(caption)); }

// ---- ProgressBar

ProgressBar::ProgressBar(Parent parent)
    : Control(new QProgressBar(parent.Widget())), bar_(static_cast<QProgressBar*>(Widget())) {
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
}

int ProgressBar::Min() const { return bar_->minimum(); }
int ProgressBar::Max() const { return bar_->maximum(); }
int ProgressBar::Position() const { return bar_->value(); }
void ProgressBar::SetMin(int min) { bar_->setMinimum(min); }
void ProgressBar::SetMax(int max) { bar_->setMaximum(max); }
// A value outside the range stops at its end. The inner max() is there because std::clamp needs a
// lower bound that is not above the upper one.
void ProgressBar::SetPosition(int position) { bar_->setValue(std::clamp(position, Min(), std::max(Min(), Max()))); }
// Stops at the ends of the range, where StepIt starts over.
void ProgressBar::StepBy(int delta) { SetPosition(Position() + delta); }

void ProgressBar::StepIt() {
    // Past the end the bar starts again with what is left over: in 0 to 100, at 95 with a step of
    // 10, next is 105 and the bar goes to 0 + 5. Reaching 100 exactly stays at 100.
    const int next = Position() + Step;
    SetPosition(next > Max() ? Min() + (next - Max()) : next);
}

// ---- TabControl

class TabControl::Bar : public QTabBar {
public:
    // Called while the TabControl is still under construction, so the owner is stored and not yet
    // used. With scroll buttons and shortened captions both turned off, tabs that are too wide
    // would be cut at the edge; FitCaptions() is what prevents this.
    Bar(TabControl& owner, QWidget* parent) : QTabBar(parent), owner_(owner) {
        setFocusPolicy(Qt::NoFocus);
        setDrawBase(true);
        setExpanding(false);
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
        // Tabs as narrow as the window library draws them.
        setStyleSheet(
            "QTabBar::tab { padding: 2px 6px; margin-right: 1px; background: #dcdcdc;"
            " border: 1px solid #808080; border-bottom: none; }"
            "QTabBar::tab:selected { background: #f4f4f4; }");
    }

    // Captions in some scripts are wider than the window, or with their
    // marks higher than the strip: the tabs then take a smaller type until
    // all of them fit, rather than cutting the last one or the marks.
    void FitCaptions() {
        // setFont() calls changeEvent() before it returns. The flag keeps the smaller type tried
        // here from being taken for the form's choice, and the fitting from starting inside
        // itself.
        fitting_ = true;
        // Begins again at the chosen size, so the captions grow back when there is more room or
        // less text.
        QFont font = chosen_;
        setFont(font);
        // The room runs from the bar's left edge to the right edge of its parent, not to the bar's
        // own.
        const int room = parentWidget() != nullptr ? parentWidget()->width() - x() : width();
        const auto tooHigh = [this](const QFont& f) {
            for (int i = 0; i < count(); ++i)
                if (TextSize(f, FromQ(tabText(i))).height() > height() - 2) return true;
            return false;
        };
        // Goes down by half a point at a time and stops at 5: from 5.5 it still tries 5.0 and then
        // keeps it, whether or not it fits. A font sized in pixels reports -1 points and so is
        // shown as chosen.
        while (room > 0 && count() > 0 && (sizeHint().width() > room || tooHigh(font)) && font.pointSizeF() > 5.0) {
            font.setPointSizeF(font.pointSizeF() - 0.5);
            setFont(font);
        }
        fitting_ = false;
    }

protected:
    void changeEvent(QEvent* event) override {
        QTabBar::changeEvent(event);
        // A font from outside, set by the form or inherited from the parent, becomes the new
        // starting point for the fitting.
        if (event->type() == QEvent::FontChange && !fitting_) {
            chosen_ = font();
            FitCaptions();
        }
    }
    void resizeEvent(QResizeEvent* event) override {
        QTabBar::resizeEvent(event);
        if (event->size().width() != event->oldSize().width()) FitCaptions();
    }
    // Does not call QTabBar, which would switch the tab at once. SelectTab asks OnChanging first,
    // so the form can refuse.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const int index = tabAt(event->position().toPoint());
        if (index >= 0) owner_.SelectTab(index);
    }
    // Wheel and keys are ignored, since QTabBar would change the tab on them without asking the
    // form.
    void wheelEvent(QWheelEvent* /*event*/) override {}
    void keyPressEvent(QKeyEvent* /*event*/) override {}

private:
    TabControl& owner_;
    QFont chosen_ = font();  // the font the form gave the tabs
    bool fitting_ = false;
};

TabControl::TabControl(Parent parent) : Control(new Bar(*this, parent.Widget())), bar_(static_cast<QTabBar*>(Widget())) {}

TabControl::~TabControl() = default;

std::vector<std::u16string> TabControl::Tabs() const {
    std::vector<std::u16string> tabs;
    for (int i = 0; i < bar_->count(); ++i) tabs.push_back(FromQ(bar_->tabText(i)));
    return tabs;
}

// Changes captions in place rather than rebuilding the bar, so the chosen tab stays chosen where
// it still exists. With tab 3 chosen, four captions keep it; with two it is gone, and the bar
// keeps the tab Qt moved to. Neither OnChanging nor OnChange runs.
void TabControl::SetTabs(const std::vector<std::u16string>& captions) {
    const int keep = std::max(bar_->currentIndex(), 0);
    while (bar_->count() > static_cast<int>(captions.size())) bar_->removeTab(bar_->count() - 1);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index < bar_->count())
            bar_->setTabText(index, ToQ(captions[i]));
        else
            bar_->addTab(ToQ(captions[i]));
    }
    if (keep < bar_->count()) bar_->setCurrentIndex(keep);
    // Comes last because the type depends on all the captions together.
    static_cast<Bar*>(bar_)->FitCaptions();
}

int TabControl::TabCount() const { return bar_->count(); }
int TabControl::TabIndex() const { return bar_->currentIndex(); }
// The program's way to switch: no question and no OnChange. SelectTab is the user's way, with
// both.
void TabControl::SetTabIndex(int index) { bar_->setCurrentIndex(index); }

// True means the tab did change. The tab already shown and an index outside the bar give false
// without running a handler.
bool TabControl::SelectTab(int index) {
    if (index < 0 || index >= bar_->count() || index == bar_->currentIndex()) return false;
    // Starts as true, so without an OnChanging handler, or with one that leaves it alone, the
    // change goes through.
    bool allow = true;
    if (OnChanging) RunHandler([&] { OnChanging(allow); });
    if (!allow) return false;
    bar_->setCurrentIndex(index);
    // Runs after the switch, so the handler finds the new tab in TabIndex().
    RunHandler(OnChange);
    return true;
}

}  // namespace pallix
