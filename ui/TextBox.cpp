/*
 * Shows a list of strings as centred lines in a read-only QTextEdit. SetLines joins them into one
 * text and Lines splits that text again, so the class keeps no list of its own. A filter on the
 * viewport takes mouse presses before the edit does and runs OnClick, which Click also runs.
 */
#include "ui/TextBox.h"

#include <QMouseEvent>
#include <QTextEdit>

#include "ui/QtText.h"

namespace pallix {

namespace {
// Presses in the box's viewport become its OnClick.
class PressFilter : public QObject {
public:
    // The box's widget is the parent, so Qt deletes the filter along with it.
    explicit PressFilter(TextBox& box) : QObject(box.Widget()), box_(box) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            box_.Widget()->setFocus(Qt::MouseFocusReason);
            RunHandler(box_.OnClick);
            return true;
        }
        return false;
    }

private:
    TextBox& box_;
};
}  // namespace

TextBox::TextBox(Parent parent) : Control(new QTextEdit(parent.Widget())), box_(static_cast<QTextEdit*>(Widget())) {
    box_->setReadOnly(true);
    box_->setTextInteractionFlags(Qt::NoTextInteraction);
    // The text takes the box's width (so that centring means the box's
    // centre) but never wraps.
    box_->setLineWrapMode(QTextEdit::WidgetWidth);
    box_->setWordWrapMode(QTextOption::NoWrap);
    box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box_->setContextMenuPolicy(Qt::NoContextMenu);
    box_->setFocusPolicy(Qt::StrongFocus);
    box_->document()->setDocumentMargin(1);
    box_->viewport()->setCursor(Qt::ArrowCursor);
    box_->viewport()->installEventFilter(new PressFilter(*this));
    SetTextColor(color_);
}

std::vector<std::u16string> TextBox::Lines() const {
    std::vector<std::u16string> lines;
    const QString text = box_->toPlainText();
    // Splitting an empty text would yield one empty line. A single empty string given to SetLines
    // therefore reads back as no lines.
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(u'\n')) lines.push_back(FromQ(line));
    return lines;
}

void TextBox::SetLines(const std::vector<std::u16string>& lines) {
    QStringList list;
    for (const auto& line : lines) list << ToQ(line);
    box_->setPlainText(list.join(u'\n'));
    // Alignment belongs to the text blocks, one per line, so it is merged over the whole document
    // after the new text is in.
    QTextCursor cursor(box_->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
}

void TextBox::Clear() { box_->clear(); }

void TextBox::SetTextColor(const QColor& color) {
    color_ = color;
    SetFontColor(color);
}

void TextBox::Click() { RunHandler(OnClick); }

}  // namespace pallix
