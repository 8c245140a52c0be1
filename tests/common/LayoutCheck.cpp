/*
 * Finds texts a user could not read whole, by working out where each control's letters fall and
 * comparing that with the control's room, its parents and its neighbours. CheckLayout walks the
 * widget tree from the window down: TextsOf turns a control into TextItems, Measure and Place lay
 * them out, and CheckText and its companions append to one shared list of faults.
 * CheckPaintedCaptions holds the same measurements against pixels grabbed from the window. Both
 * read the geometry as it stands, so the window needs its final size and layout first.
 * UseOnlyInstalledFonts has to run before fontconfig is first used.
 */
#include "tests/common/LayoutCheck.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>
#include <QProgressBar>
#include <QRawFont>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "ui/TextDirection.h"

namespace pallix::test {

namespace {

// One text as a control draws it.
struct TextItem {
    QString text;            // as drawn: shortcut marks removed, lines split at line feeds
    QFont font;
    // Measure wraps to this width, and Place aligns the text block inside this rectangle.
    QRect room;              // where the control lets the text go (control coordinates)
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    // CheckText cuts it with the control's own rectangle, so it can narrow what shows but not
    // widen it.
    QRect clip;              // a further clip inside the control (a grid's viewport); empty: none
    QString what;            // "cell 3,0" and the like, for the message
    bool sideways = false;   // the control scrolls sideways: only the height counts
};

// A text laid out as Qt lays it out: its line boxes and its ink.
struct Measured {
    qreal width = 0;   // widest line
    qreal height = 0;  // all line boxes
    QRectF ink;        // glyph boxes, relative to the top left of the text block
    // Empty means that the fonts could draw the whole text; the checks test just that.
    QString missing;   // characters drawn as the missing-glyph box
    std::vector<qreal> lineWidths;
};

// Follows Qt's rule for shortcut marks: a mark is dropped and the character after it is kept as it
// is. "&Save" gives "Save", "R&&D" gives "R&D", and a lone mark at the very end vanishes.
QString Shown(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
            shown += caption[i];
        } else if (caption[i] != u'&') {
            shown += caption[i];
        }
    }
    return shown;
}

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Lays the text out on one very wide line and looks for glyph index 0, which fonts keep for the
// missing-glyph box. Going through a layout instead of asking the font lets Qt's substitute fonts
// count as well.
bool HasMissingGlyph(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine().setLineWidth(1.0e6);
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end()) return true;
    }
    return false;
}

// The characters of `text` that are drawn as the missing-glyph box.
QString MissingIn(const QString& text, const QFont& font) {
    QString missing;
    for (QChar c : text)
        if (!c.isSpace() && !missing.contains(c) && HasMissingGlyph(QString(c), font)) missing += c;
    // The caller has already met a missing glyph in the whole text. If no character fails when
    // tried alone, the question mark keeps the result from being empty, which would read as
    // "nothing missing".
    return missing.isEmpty() ? QStringLiteral("?") : missing;
}

// Lays out each paragraph by itself and stacks them from y = 0. The width comes from font metrics,
// the height from the line boxes and the ink from the glyph boxes, so a caller can tell a tall
// line box from tall letters. wrapWidth counts only when wrap is set.
Measured Measure(const QString& text, const QFont& font, bool wrap, qreal wrapWidth) {
    Measured m;
    qreal y = 0;
    const QStringList paragraphs = text.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout.setTextOption(option);
        // Keeps the shaped glyphs after endLayout, as glyphRuns reads them further down.
        layout.setCacheEnabled(true);
        layout.beginLayout();
        const qreal top = y;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // Without wrapping the line still needs a width; this one is far beyond what a caption
            // reaches, so nothing is broken or squeezed.
            line.setLineWidth(wrap ? wrapWidth : 1.0e6);
            line.setPosition(QPointF(0, y - top));
            y += line.height();
            // Blanks at the end of a line take no room that anyone sees.
            qsizetype end = line.textStart() + line.textLength();
            while (end > line.textStart() && paragraph[end - 1].isSpace()) --end;
            // Measured again without the trailing blanks, since the line's own length includes the
            // blank at which it was broken.
            const qreal width =
                QFontMetricsF(font).horizontalAdvance(paragraph.mid(line.textStart(), end - line.textStart()));
            m.width = std::max(m.width, width);
            m.lineWidths.push_back(width);
        }
        layout.endLayout();
        // Should a layout yield no line at all, its paragraph still takes the height of one.
        if (layout.lineCount() == 0) y += QFontMetricsF(font).height();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            // The letters' ink: each glyph's box at its place on the base line.
            const QRawFont raw = run.rawFont();
            // Indexes and positions run in parallel: glyph g stands at positions[g].
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                // The font gives the box relative to the glyph's origin. The run's position moves
                // it into the paragraph, and top moves it into the whole text.
                const QRectF box = raw.boundingRect(glyphs[g]).translated(positions[g]).translated(0, top);
                // A blank's box is empty and is left out, so ink ends at the outermost visible
                // letters and stays null for a text of blanks.
                if (!box.isEmpty()) m.ink = m.ink.isNull() ? box : m.ink.united(box);
            }
            // The costly search character by character runs only for a paragraph already known to
            // have a gap.
            if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end()) m.missing = MissingIn(paragraph, font);
        }
    }
    m.height = y;
    return m;
}

// Turns a rectangle in the widget's coordinates into the window's. The widget has to be the window
// itself or lie below it, as mapTo climbs the chain of parents.
QRect WindowRect(const QWidget& window, const QWidget& widget, const QRect& rect) {
    if (&widget == &window) return rect;
    return QRect(widget.mapTo(&window, rect.topLeft()), rect.size());
}

// The position is the widget's place in the window, not in its parent, so that a message can be
// compared with a screenshot.
std::string Place(const QWidget& window, const QWidget& widget) {
    const QRect r = WindowRect(window, widget, widget.rect());
    std::ostringstream s;
    s << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return s.str();
}

std::string Name(const QWidget& widget) {
    std::string name = widget.metaObject()->className();
    if (!widget.objectName().isEmpty()) name += " " + Utf8(widget.objectName());
    return name;
}

// The text a control shows, for naming it in a message.
QString TextOf(const QWidget& widget) {
    if (auto* l = qobject_cast<const QLabel*>(&widget)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(&widget)) return Shown(b->text());
    if (auto* g = qobject_cast<const QGroupBox*>(&widget)) return g->title();
    if (auto* c = qobject_cast<const QComboBox*>(&widget)) return c->currentText();
    if (auto* e = qobject_cast<const QLineEdit*>(&widget)) return e->text();
    return {};
}

// Builds the control's part of a message, such as: QPushButton ok "Save" at 10,20 80x24. A text
// over 60 characters is cut there and ends in three dots.
std::string Describe(const QWidget& window, const QWidget& widget) {
    std::string d = Name(widget);
    QString text = TextOf(widget);
    if (text.isEmpty()) {
        // A button drawing its caption with a label of its own.
        for (QObject* child : widget.children())
            if (auto* face = qobject_cast<QLabel*>(child); face != nullptr && !face->text().isEmpty()) text = face->text();
    }
    if (!text.isEmpty()) d += " \"" + Utf8(text.left(60)).append(text.size() > 60 ? "..." : "") + "\"";
    return d + Place(window, widget);
}

// Widgets whose inner widgets belong to Qt: not descended into.
bool IsCompound(const QWidget& widget) {
    // Buttons are in the list too, so a caption label lying over a button is not visited as a
    // control of its own; TextsOf reads it as the button's text. A plain QScrollArea is left out
    // because it holds the program's own controls.
    return qobject_cast<const QComboBox*>(&widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
           qobject_cast<const QTabBar*>(&widget) != nullptr || qobject_cast<const QLineEdit*>(&widget) != nullptr ||
           qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
           qobject_cast<const QProgressBar*>(&widget) != nullptr || qobject_cast<const QMenuBar*>(&widget) != nullptr ||
           (qobject_cast<const QAbstractScrollArea*>(&widget) != nullptr &&
            qobject_cast<const QScrollArea*>(&widget) == nullptr);
}

// The controls directly under `parent` that count: shown, widgets, not Qt's own parts.
std::vector<QWidget*> ShownChildren(const QWidget& window, const QWidget& parent, const LayoutCheckOptions& options) {
    std::vector<QWidget*> out;
    const QWidget* holder = &parent;
    // A scroll area stands for the widget it holds: its viewport and scroll bars are passed over,
    // and options.skip is not asked about that widget here.
    if (auto* area = qobject_cast<const QScrollArea*>(&parent); area != nullptr && area->widget() != nullptr) {
        out.push_back(area->widget());
        return out;
    }
    for (QObject* object : holder->children()) {
        auto* w = qobject_cast<QWidget*>(object);
        // isVisibleTo asks whether the control would show once the window does, so a window that
        // is not on screen can be checked as well. Dialogs owned by the parent are windows of
        // their own and are left out.
        if (w == nullptr || w->isWindow() || !w->isVisibleTo(&window)) continue;
        if (options.skip && options.skip(*w)) continue;
        out.push_back(w);
    }
    return out;
}

// Works out the text rectangle in the steps QLabel itself uses: contents, then margin, then indent
// on the side the text is aligned to. A label 100 wide without a frame, with margin 4, indent 10
// and left alignment, leaves 14 to 95.
QRect LabelRoom(const QLabel& label, Qt::Alignment alignment) {
    QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    int indent = label.indent();
    // A negative indent means "choose one": half the width of an x when the label has a frame,
    // none when it has not.
    if (indent < 0 && label.frameWidth() > 0) indent = QFontMetrics(label.font()).horizontalAdvance(u'x') / 2;
    if (indent > 0) {
        // A centred text takes no indent; only the edge the text leans on moves, and the same
        // holds for top and bottom.
        if (alignment & Qt::AlignLeft) room.setLeft(room.left() + indent);
        else if (alignment & Qt::AlignRight) room.setRight(room.right() - indent);
        if (alignment & Qt::AlignTop) room.setTop(room.top() + indent);
        else if (alignment & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
    }
    return room;
}

// Rich text is reduced to what is read, as its tags would otherwise be measured as letters. For
// AutoText the same guess decides as in QLabel.
QString PlainText(const QLabel& label) {
    const QString text = label.text();
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The label that draws a button's caption on more lines, when it shows one.
const QLabel* FaceOf(const QPushButton& button) {
    // A button with a text of its own paints it itself, so a label on it does not count as its
    // caption.
    if (!button.text().isEmpty()) return nullptr;
    for (QObject* child : button.children())
        if (auto* face = qobject_cast<const QLabel*>(child); face != nullptr && !face->isHidden() && !face->text().isEmpty())
            return face;
    return nullptr;
}

// The texts of one control.
std::vector<TextItem> TextsOf(const QWidget& widget, const LayoutCheckOptions& options) {
    // Everything returned is in the control's own coordinates. The room is asked of the style with
    // an option filled in from the control, so that it follows the style in use. A control of
    // another kind, or one without text, gives an empty list; tables, lists and trees are read
    // only when options.cells is set.
    std::vector<TextItem> items;
    QStyle* style = widget.style();
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        // A label with a picture shows that and not its text.
        if (label->text().isEmpty() || !label->pixmap().isNull()) return items;
        TextItem t;
        t.text = PlainText(*label);
        t.font = label->font();
        t.alignment = label->alignment();
        t.wrap = label->wordWrap();
        t.room = LabelRoom(*label, t.alignment);
        items.push_back(t);
    } else if (auto* button = qobject_cast<const QPushButton*>(&widget)) {
        if (const QLabel* face = FaceOf(*button)) {
            // A caption on more lines, drawn by a label over the button:
            // within that label, and so within the button.
            TextItem t;
            t.text = PlainText(*face);
            t.font = face->font();
            t.alignment = face->alignment();
            t.wrap = face->wordWrap();
            // LabelRoom answers in the label's coordinates; adding the label's position brings the
            // room into the button's, which the callers expect.
            t.room = LabelRoom(*face, t.alignment).translated(face->pos());
            // Letters that leave the label are cut even where the button goes on, so the label's
            // rectangle is the clip.
            t.clip = face->geometry();
            t.what = QStringLiteral("caption");
            items.push_back(t);
            return items;
        }
        if (button->text().isEmpty()) return items;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // A style may keep room for the frame of a default button, so both flags have to match the
        // button before the contents are asked for.
        if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
        TextItem t;
        t.text = Shown(button->text());
        t.font = button->font();
        t.alignment = Qt::AlignCenter;
        t.room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        items.push_back(t);
    } else if (auto* check = qobject_cast<const QAbstractButton*>(&widget);
               check != nullptr && (qobject_cast<const QCheckBox*>(&widget) || qobject_cast<const QRadioButton*>(&widget))) {
        if (check->text().isEmpty()) return items;
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        const bool radio = qobject_cast<const QRadioButton*>(&widget) != nullptr;
        TextItem t;
        t.text = Shown(check->text());
        t.font = check->font();
        t.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        // The contents rectangle leaves out the indicator, so the room begins beside the box or
        // circle.
        t.room = style->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, check);
        items.push_back(t);
    } else if (auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        if (group->title().isEmpty()) return items;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.lineWidth = 1;
        option.midLineWidth = 0;
        option.textAlignment = Qt::Alignment(group->alignment());
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (group->isFlat()) option.features |= QStyleOptionFrame::Flat;
        const QRect title = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        TextItem t;
        t.text = Shown(group->title());
        t.font = group->font();
        t.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        // The style's title rectangle gives the place and height, but the room runs on to one
        // pixel short of the group box's right side. In a box 200 wide with the title at 9 that is
        // 190 pixels. A title starting beyond the box gets 0, not a negative width.
        t.room = QRect(title.left(), title.top(), std::max(0, group->width() - title.left() - 1), title.height());
        items.push_back(t);
    } else if (auto* tabs = qobject_cast<const QTabBar*>(&widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            // Hidden tabs keep their index, so the number in the message is the one the program
            // uses.
            if (!tabs->isTabVisible(i)) continue;
            TextItem t;
            t.text = Shown(tabs->tabText(i));
            t.font = tabs->font();
            t.alignment = Qt::AlignCenter;
            // The text must keep off the tab's edges: a tab of 80x24 gives it 76x22.
            t.room = tabs->tabRect(i).adjusted(2, 1, -2, -1);
            t.what = QStringLiteral("tab %1").arg(i);
            items.push_back(t);
        }
    } else if (auto* combo = qobject_cast<const QComboBox*>(&widget)) {
        if (combo->currentText().isEmpty()) return items;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.currentText = combo->currentText();
        QRect field = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        if (combo->isEditable()) field.adjust(2, 0, -2, 0);  // the line edit's own margins
        TextItem t;
        t.text = combo->currentText();
        t.font = combo->font();
        t.room = field;
        items.push_back(t);
    } else if (auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        // In the other echo modes the stored text is not what the field normally draws, so
        // measuring it would say nothing.
        if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal) return items;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        QRect room = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        const QMargins margins = edit->textMargins();
        // Text margins come off first, then the two pixels that a line edit keeps free on either
        // side.
        room = room.marginsRemoved(margins).adjusted(2, 0, -2, 0);
        TextItem t;
        t.text = edit->text();
        t.font = edit->font();
        t.alignment = edit->alignment();
        t.room = room;
        items.push_back(t);
    } else if (auto* table = qobject_cast<const QTableWidget*>(&widget); table != nullptr && options.cells) {
        const QWidget* viewport = table->viewport();
        // The viewport's place within the table. Item rectangles are in viewport coordinates and
        // need this offset, or a header would shift all of them.
        const QRect clip(viewport->mapTo(table, QPoint(0, 0)), viewport->size());
        // The room Qt's item painting leaves beside a cell's text. With a focus margin of 2 this
        // is 3, so a cell 100 wide gives its text 94.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->isRowHidden(row)) continue;
            for (int col = 0; col < table->columnCount(); ++col) {
                if (table->isColumnHidden(col)) continue;
                const QTableWidgetItem* item = table->item(row, col);
                if (item == nullptr || item->text().isEmpty()) continue;
                const QRect cell = table->visualItemRect(item).translated(clip.topLeft());
                TextItem t;
                t.text = item->text();
                t.font = item->font();
                // An item whose font equals the application's default is taken as having none set,
                // and is drawn in the table's font.
                if (t.font == QFont()) t.font = table->font();
                const QVariant align = item->data(Qt::TextAlignmentRole);
                // Without an alignment in the item's data, the default is left and vertically
                // centred.
                t.alignment = align.isValid() ? Qt::Alignment(align.toInt()) : (Qt::AlignLeft | Qt::AlignVCenter);
                t.room = cell.adjusted(margin, 0, -margin, 0);
                // The part of the cell that is in view; letters beyond it count as cut.
                t.clip = cell & clip;
                t.wrap = table->wordWrap();
                // Column first, then row, both counted from 0 and including hidden ones.
                t.what = QStringLiteral("cell %1,%2").arg(col).arg(row);
                items.push_back(t);
            }
        }
    } else if (auto* list = qobject_cast<const QListWidget*>(&widget); list != nullptr && options.cells) {
        // Each entry is drawn within its row: its letters stand whole in it.
        // A list that scrolls sideways may show a part of a long entry (the
        // rest is a scroll away), and one that scrolls up and down a part of
        // its first and last rows in view.
        const bool sideways = list->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        const QWidget* viewport = list->viewport();
        const QRect clip(viewport->mapTo(list, QPoint(0, 0)), viewport->size());
        for (int row = 0; row < list->count(); ++row) {
            const QListWidgetItem* item = list->item(row);
            if (item->isHidden() || item->text().isEmpty()) continue;
            // From viewport coordinates to the list's own, as for the table.
            QRect rect = list->visualItemRect(item).translated(clip.topLeft());
            if (!rect.intersects(clip)) continue;  // scrolled away: the list scrolls up and down
            // A row half in view is passed over only in a list that may scroll sideways; in other
            // lists it stays and is measured.
            if (sideways && (rect.top() < clip.top() || rect.bottom() > clip.bottom())) continue;
            TextItem t;
            t.text = item->text();
            t.font = item->font() == QFont() ? list->font() : item->font();
            // An entry's rectangle may end before or after the view's edge. The room ends at the
            // view, as that is where the letters stop showing.
            rect.setRight(clip.right());
            t.room = rect.adjusted(3, 0, -3, 0);
            // The clip takes its height from the row, so letters have to stay within their own row
            // and cannot spill unnoticed into the next one.
            t.clip = QRect(clip.left(), rect.top(), clip.width(), rect.height());
            t.sideways = sideways;
            t.what = QStringLiteral("entry %1").arg(row);
            items.push_back(t);
        }
    } else if (auto* tree = qobject_cast<const QTreeWidget*>(&widget); tree != nullptr && options.cells) {
        // A report list: its header captions and its cells. One that scrolls
        // may show a part of itself (the rest is a scroll away); one without
        // scroll bars shows every cell whole.
        const bool scrolls = tree->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
                             tree->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        const QWidget* viewport = tree->viewport();
        const QRect clip(viewport->mapTo(tree, QPoint(0, 0)), viewport->size());
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
        // Grid lines drawn by the style sheet take one pixel at the right and one at the bottom of
        // each cell; the word "border" in the sheet is the sign for them.
        const int grid = tree->styleSheet().contains(QStringLiteral("border")) ? 1 : 0;  // grid lines
        const QHeaderView* header = tree->header();
        if (!tree->isHeaderHidden() && header->isVisible()) {
            const QRect strip(header->mapTo(tree, QPoint(0, 0)), header->size());
            const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int col = 0; col < tree->columnCount(); ++col) {
                const QString text = tree->headerItem()->text(col);
                if (header->isSectionHidden(col) || text.isEmpty()) continue;
                // Section positions are relative to the header, so the strip's left edge is added
                // to reach the tree's coordinates.
                const QRect section(strip.left() + header->sectionViewportPosition(col), strip.top(),
                                    header->sectionSize(col), strip.height());
                // A heading partly scrolled away is passed over; in a tree without scroll bars it
                // is measured and reported.
                if (scrolls && !strip.contains(section)) continue;
                TextItem t;
                t.text = text;
                t.font = header->font();
                t.alignment = Qt::Alignment(tree->headerItem()->textAlignment(col));
                t.room = section.adjusted(headerMargin, 0, -headerMargin, 0);
                t.clip = section & strip;
                t.what = QStringLiteral("heading %1").arg(col);
                items.push_back(t);
            }
        }
        // Only top-level items are read as rows; items nested below them are not visited.
        for (int row = 0; row < tree->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = tree->topLevelItem(row);
            if (item->isHidden()) continue;
            for (int col = 0; col < tree->columnCount(); ++col) {
                if (tree->isColumnHidden(col) || item->text(col).isEmpty()) continue;
                const QRect cell = tree->visualRect(tree->model()->index(row, col)).translated(clip.topLeft());
                if (scrolls && !clip.contains(cell)) continue;  // a scroll away
                TextItem t;
                t.text = item->text(col);
                t.font = item->font(col);
                if (t.font == QFont()) t.font = tree->font();
                t.alignment = Qt::Alignment(item->textAlignment(col));
                // An alignment that names just a side, such as right, would put the text at the
                // top of the cell, so the vertical centre is added.
                if (!(t.alignment & Qt::AlignVertical_Mask)) t.alignment |= Qt::AlignVCenter;
                // With margin 3 and grid 1, a cell from 0 to 99 leaves its text 3 to 95, and its
                // last row of pixels goes to the grid line.
                t.room = cell.adjusted(margin, 0, -margin - grid, -grid);
                t.clip = cell & clip;
                // An empty clip means "no further clip" to CheckText, which would let a hidden
                // cell pass. One pixel in the corner keeps the clip in force, so the letters are
                // found cut.
                if (t.clip.isEmpty()) t.clip = QRect(clip.bottomRight(), QSize(1, 1));  // wholly out of sight
                t.what = QStringLiteral("cell %1,%2").arg(col).arg(row);
                items.push_back(t);
            }
        }
    }
    return items;
}

// The union of the rectangles of every parent up to the window that clips
// what `widget` draws, in window coordinates.
QRect VisibleArea(const QWidget& window, const QWidget& widget) {
    // Starts from the window and keeps what it has in common with each parent in turn. In a window
    // 400 wide, a parent at 350 with width 100 leaves 350 to 399. The widget's own rectangle plays
    // no part, and an empty result means nothing of it can show.
    QRect area = WindowRect(window, window, window.rect());
    for (const QWidget* p = widget.parentWidget(); p != nullptr && p != &window; p = p->parentWidget())
        area &= WindowRect(window, *p, p->rect());
    return area;
}

// Qt paints siblings in the order of the parent's list, later ones on top. Both controls must
// share one parent, and it must not be null.
bool IsBelow(const QWidget& below, const QWidget& above) {
    const QObjectList& order = above.parentWidget()->children();
    return order.indexOf(&below) < order.indexOf(&above);
}

// Where a text stands in its control: the line boxes as the control aligns
// them, and the letters' ink.
struct Placed {
    Measured m;
    // Block and ink are both in the control's coordinates.
    QRect block;
    QRectF ink;
};

// Measures a text and aligns its block in the room. It shares its name with the function that
// writes a control's position; the second argument tells them apart. A block larger than the room
// is not shrunk, so its ink sticks out and the checks can see it.
Placed Place(const QWidget& widget, const TextItem& item) {
    Placed p;
    p.m = Measure(item.text, item.font, item.wrap, item.room.width());
    // Rounds up to whole pixels but forgives a hundredth: 80.005 stays 80, while 80.02 needs 81.
    const int needW = static_cast<int>(std::ceil(p.m.width - 0.01));
    const int needH = static_cast<int>(std::ceil(p.m.height - 0.01));
    Qt::Alignment alignment = item.alignment;
    // A text that wraps is laid out by paragraphs: one written from the
    // right stands at the right where the control says left.
    if (item.wrap && item.text.isRightToLeft() && (alignment & Qt::AlignLeft) && !(alignment & Qt::AlignAbsolute))
        alignment = (alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight;
    // alignedRect mirrors left and right for a control laid out from right to left, unless the
    // alignment is absolute.
    p.block = QStyle::alignedRect(widget.layoutDirection(), alignment, QSize(needW, needH), item.room);
    // A text with no ink box falls back on its line boxes, so there is always a rectangle to
    // compare.
    p.ink = p.m.ink.isNull() ? QRectF(p.block) : p.m.ink.translated(p.block.topLeft());
    return p;
}

// A label drawn without a background of its own hides nothing but its letters.
bool DrawsOnlyLetters(const QWidget& widget) {
    auto* label = qobject_cast<const QLabel*>(&widget);
    return label != nullptr && !label->autoFillBackground() && label->frameShape() == QFrame::NoFrame;
}

// The letters of a control, in its parent's coordinates.
std::vector<QRect> LettersInParent(const QWidget& widget, const LayoutCheckOptions& options) {
    std::vector<QRect> rects;
    for (const TextItem& item : TextsOf(widget, options)) {
        if (item.text.trimmed().isEmpty()) continue;  // blanks paint nothing
        const Placed p = Place(widget, item);
        // One pixel comes off each side for soft edges, so ink from 10 to 50 counts as 11 to 49.
        // The result is cut to the control and then moved into the parent's coordinates.
        rects.push_back((p.ink.toAlignedRect().adjusted(1, 1, -1, -1) & widget.rect()).translated(widget.pos()));
    }
    return rects;
}

// Where a text's letters and a control meet, for the message.
std::string Overlap(const QRect& letters, const QRect& control) {
    // Both rectangles must be in the same coordinates: the parent's for a sibling, the control's
    // own for a child.
    const QRect both = letters & control;
    std::ostringstream s;
    s << " (letters " << letters.left() << ".." << letters.right() << " x " << letters.top() << ".." << letters.bottom()
      << ", " << both.width() << "x" << both.height() << " of them under the control)";
    return s.str();
}

// Checks one text in turn for missing glyphs, width, height, place in the window, and controls
// over or under it. One text can bring several faults. siblings may include the control itself,
// and children is empty when controls inside it are not to be checked against its text.
void CheckText(const QWidget& window, const QWidget& widget, const TextItem& item,
               const std::vector<QWidget*>& siblings, const std::vector<QWidget*>& children,
               const LayoutCheckOptions& options, std::vector<LayoutFault>& faults) {
    const std::string title = Utf8(window.windowTitle());
    std::string control = Describe(window, widget);
    if (!item.what.isEmpty()) control += " " + Utf8(item.what) + " \"" + Utf8(item.text.left(60)) + "\"";
    auto fault = [&](const std::string& problem) { faults.push_back({title, control, problem}); };

    if (item.text.trimmed().isEmpty()) return;  // blanks show nothing
    // Where the text block lies (line boxes as the control aligns them),
    // and its ink: a script with tall line boxes fits as long as its letters do.
    const Placed placed = Place(widget, item);
    const Measured& m = placed.m;
    if (!m.missing.isEmpty()) fault("no glyph for \"" + Utf8(m.missing) + "\" in the installed fonts");
    const int needW = static_cast<int>(std::ceil(m.width - 0.01));
    const QRectF ink = placed.ink;
    // What the control can show at most. For a control of 100x20 without a further clip, ink
    // passes from -1.5 to 101.5 across and from -1 to 21 down.
    QRect clip = widget.rect();
    if (!item.clip.isEmpty()) clip &= item.clip;
    // Antialiasing and glyph boxes reach a pixel or two beyond the letters.
    const QRectF tolerated = QRectF(clip).adjusted(-1.5, -1, 1.5, 1);
    if (item.sideways) {
        // The rest of a wide text is a scroll away.
    } else if (needW > item.room.width()) {
        // A text that wraps is broken between words, so it comes here when a single word is wider
        // than the room.
        std::ostringstream s;
        s << "cut: the text needs " << needW << " pixels, the control gives it " << item.room.width();
        fault(s.str());
    } else if (ink.left() < tolerated.left() || ink.right() > tolerated.right()) {
        fault("cut: the letters reach past the side of the control");
    }
    if (ink.top() < tolerated.top() || ink.bottom() > tolerated.bottom()) {
        // The line boxes may be taller than the control without a fault; it is the ink that
        // counts. The 1 is added because a QRect's bottom is its last row, not the edge after it.
        std::ostringstream s;
        s << "cut: the letters need " << std::ceil(ink.height()) << " pixels from " << std::floor(ink.top())
          << ", the control shows " << clip.top() << " to " << clip.bottom() + 1;
        fault(s.str());
    }

    // What shows of the letters lies inside every parent and the window.
    const QRect letters = ink.toAlignedRect().adjusted(2, 2, -2, -2) & clip;
    // Two pixels came off each side, so a mark up to 4 pixels wide or high ends here, as does a
    // text clipped away whole; neither goes on to the window and neighbour checks.
    if (letters.isEmpty()) return;
    const QRect inWindow = WindowRect(window, widget, letters);
    if (!VisibleArea(window, widget).contains(inWindow)) fault("lies outside its window or its parent");

    // Neighbours over or under the letters, as far as they reach: a
    // control that covers but a row of them hides the foot of every letter
    // (the glyph boxes are the letters' ink, no margin to spare there).
    const QRect extent = ink.toAlignedRect() & clip;
    // Siblings' geometry is in the parent's coordinates, so the letters are moved there before
    // they are compared.
    const QRect inParent = extent.translated(widget.pos());
    if (widget.parentWidget() != nullptr && &widget != &window) {
        for (const QWidget* other : siblings) {
            if (other == &widget || !other->geometry().intersects(inParent)) continue;
            // One floating control of the two is enough to allow the overlap.
            if (options.floating && (options.floating(widget) || options.floating(*other))) continue;
            const bool below = IsBelow(*other, widget);
            // A control underneath is allowed only if it holds the whole control. One reaching
            // just part of the way under it is reported, as its edge would run through the text.
            if (below && other->geometry().contains(widget.geometry())) continue;  // its backdrop
            // Two such labels may have crossing rectangles as long as their letters stay apart, so
            // the letters are compared in place of the geometry.
            if (DrawsOnlyLetters(*other)) {
                const std::vector<QRect> theirs = LettersInParent(*other, options);
                if (std::none_of(theirs.begin(), theirs.end(), [&](const QRect& r) { return r.intersects(inParent); }))
                    continue;
            }
            fault((below ? "overlaps " : "its letters are covered by ") + Describe(window, *other) + Overlap(inParent, other->geometry()));
        }
    }
    for (const QWidget* child : children)
        if (child->geometry().intersects(extent))
            fault("covered by " + Describe(window, *child) + Overlap(extent, child->geometry()));
}

// Looks at the box's scroll state and its document, as its text is not among those TextsOf reads.
// The scroll bar's range stands for "more than fits": a maximum above 0 means some lines are out
// of view.
void CheckMemo(const QWidget& window, const QTextEdit& memo, std::vector<LayoutFault>& faults) {
    // A box opens at its first line, whatever it holds below.
    if (memo.verticalScrollBar()->value() > 0)
        faults.push_back({Utf8(window.windowTitle()), Describe(window, memo),
                          "scrolled down: its first lines are out of sight"});
    // A box with a scroll bar of its design may scroll; one without must
    // show all its lines.
    if (memo.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn && memo.verticalScrollBar()->maximum() > 0)
        faults.push_back({Utf8(window.windowTitle()), Describe(window, memo),
                          "more lines than the box shows: the last ones are cut"});
    // A line written from the right reads from the box's right edge: one
    // that stands at the left, its end ragged on the right, reads wrong.
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (layout == nullptr || !ReadsRightToLeft(block.text())) continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QRectF letters = line.naturalTextRect();
            if (letters.left() - line.x() + 1 < line.x() + line.width() - letters.right()) {
                faults.push_back({Utf8(window.windowTitle()), Describe(window, memo),
                                  "a line written from the right reads from the left: \"" + Utf8(block.text()) + "\""});
                // One fault for a paragraph is enough, however many of its lines stand wrong.
                break;
            }
        }
    }
    // A box that wraps fits its lines to its width; what follows is for a box that does not.
    if (memo.lineWrapMode() != QTextEdit::NoWrap) return;
    const QFontMetricsF fm(memo.font());
    const qreal margin = memo.document()->documentMargin();
    const QStringList lines = memo.toPlainText().split(u'\n');
    for (const QString& line : lines) {
        const Measured m = Measure(line, memo.font(), false, 0);
        if (!m.missing.isEmpty())
            faults.push_back({Utf8(window.windowTitle()), Describe(window, memo),
                              "no glyph for \"" + Utf8(m.missing) + "\" in line \"" + Utf8(line) + "\""});
        // The document's margin lies on both sides. A line of 290 with margin 4 needs 298: a view
        // 298 wide passes, one of 297 does not.
        if (m.width + 2 * margin > memo.viewport()->width() + 0.5) {
            std::ostringstream s;
            s << "line wider than the box (" << std::ceil(m.width + 2 * margin) << " > " << memo.viewport()->width()
              << "): \"" << Utf8(line) << "\"";
            faults.push_back({Utf8(window.windowTitle()), Describe(window, memo), s.str()});
        }
    }
}

void CheckMenuBar(const QWidget& window, const QMenuBar& bar, std::vector<LayoutFault>& faults) {
    const std::string title = Utf8(window.windowTitle());
    // A std::function and not a plain lambda, because it calls itself by name for submenus.
    std::function<void(const QMenu&)> glyphs = [&](const QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (!action->isVisible() || action->isSeparator()) continue;
            // Only the glyphs are checked: a menu takes its width from its items when it opens, so
            // there is no fixed room to compare with.
            const Measured m = Measure(Shown(action->text()), menu.font(), false, 0);
            if (!m.missing.isEmpty())
                faults.push_back({title, "menu item \"" + Utf8(action->text()) + "\"",
                                  "no glyph for \"" + Utf8(m.missing) + "\" in the installed fonts"});
            if (action->menu() != nullptr) glyphs(*action->menu());
        }
    };
    for (QAction* action : bar.actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        // An item that found no place has an empty rectangle; one that sticks out of the bar is as
        // hard to reach.
        const QRect place = bar.actionGeometry(action);
        if (place.isEmpty() || !bar.rect().contains(place))
            faults.push_back({title, "menu bar item \"" + Utf8(action->text()) + "\"", "no room on the menu bar"});
        if (action->menu() != nullptr) glyphs(*action->menu());
    }
}

// A control lies wholly within its parent (and so within its window): a
// part beyond the parent's edge is cut off, whatever it holds. What a scroll
// area holds is larger than its view on purpose.
void CheckPlace(const QWidget& window, const QWidget& widget, std::vector<LayoutFault>& faults) {
    const QWidget* parent = widget.parentWidget();
    if (parent == nullptr) return;
    // A scroll area's content is a child of the viewport, which in turn is a child of the area,
    // hence the look two levels up.
    if (auto* area = qobject_cast<const QScrollArea*>(parent->parentWidget()); area != nullptr && area->viewport() == parent)
        return;
    QRect place = widget.geometry();
    // A tab strip holds nothing past its last tab.
    if (auto* tabs = qobject_cast<const QTabBar*>(&widget)) place.setWidth(std::min(place.width(), tabs->sizeHint().width()));
    // Both rectangles are in the parent's coordinates. In a parent 200 wide, a control at 150 with
    // width 60 ends at 209, past the last pixel at 199.
    if (parent->rect().contains(place)) return;
    std::ostringstream s;
    s << "reaches past its parent " << Name(*parent) << " (" << parent->width() << "x" << parent->height()
      << "): its place there is " << widget.x() << "," << widget.y() << " " << widget.width() << "x" << widget.height();
    faults.push_back({Utf8(window.windowTitle()), Describe(window, widget), s.str()});
}

// Checks one widget and then, by calling itself, those below it, so a parent's faults come before
// its children's. A widget wholly out of sight ends the walk for all it holds. For the window
// itself there is no check of place or text, as it has no siblings or parent to compare with.
void CheckWidget(const QWidget& window, const QWidget& widget, const LayoutCheckOptions& options,
                 std::vector<LayoutFault>& faults) {
    // A control parked wholly outside its window (a pane the window shows
    // only when it widens) is not on screen.
    if (&widget != &window && !VisibleArea(window, widget).intersects(WindowRect(window, widget, widget.rect()))) return;
    const std::vector<QWidget*> children = IsCompound(widget) ? std::vector<QWidget*>{}
                                                               : ShownChildren(window, widget, options);
    if (auto* bar = qobject_cast<const QMenuBar*>(&widget)) CheckMenuBar(window, *bar, faults);
    if (auto* memo = qobject_cast<const QTextEdit*>(&widget)) CheckMemo(window, *memo, faults);
    if (&widget != &window) CheckPlace(window, widget, faults);
    if (&widget != &window) {
        // Asked for again at each widget with the same options, so a skipped control neither gets
        // checked nor counts as a neighbour.
        const std::vector<QWidget*> siblings = ShownChildren(window, *widget.parentWidget(), options);
        // Labels and group boxes paint a text of their own and may also hold controls that could
        // lie over it. For other kinds the children are not held against the text.
        const bool container = qobject_cast<const QLabel*>(&widget) != nullptr || qobject_cast<const QGroupBox*>(&widget) != nullptr;
        for (const TextItem& item : TextsOf(widget, options))
            CheckText(window, widget, item, siblings, container ? children : std::vector<QWidget*>{}, options, faults);
    }
    for (const QWidget* child : children) CheckWidget(window, *child, options, faults);
}

}  // namespace

// Returns the faults in the order the walk meets them, and an empty list when there are none. The
// caption is measured in the window's font, and only for glyphs, as the title bar's width is not
// the window's to know.
std::vector<LayoutFault> CheckLayout(const QWidget& window, const LayoutCheckOptions& options) {
    std::vector<LayoutFault> faults;
    const Measured caption = Measure(window.windowTitle(), window.font(), false, 0);
    if (!caption.missing.isEmpty())
        faults.push_back({Utf8(window.windowTitle()), "title bar",
                          "no glyph for \"" + Utf8(caption.missing) + "\" in the installed fonts"});
    CheckWidget(window, window, options, faults);
    return faults;
}

namespace {

// The labels and buttons of `window` that show a caption of their own
// (not the parts of Qt's compound controls).
std::vector<QWidget*> CaptionedControls(const QWidget& window, const LayoutCheckOptions& options) {
    std::vector<QWidget*> controls;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || (options.skip && options.skip(*w))) continue;
        if (qobject_cast<QLabel*>(w) == nullptr && qobject_cast<QPushButton*>(w) == nullptr) continue;
        // Looks at all the parents up to the window: a label inside a compound control or below a
        // skipped one is not a control of its own here. A label on a button is left out this way
        // and comes in through its button.
        bool inner = false;
        for (const QWidget* p = w->parentWidget(); p != nullptr && p != &window; p = p->parentWidget())
            inner = inner || IsCompound(*p) || (options.skip && options.skip(*p));
        if (!inner && !TextsOf(*w, options).empty()) controls.push_back(w);
    }
    return controls;
}

// Takes a control's caption off while it lives and puts it back after.
class CaptionOff {
public:
    // Blanks whichever object really draws the caption: the label lying over a button if there is
    // one, else the button or the label itself. A control of another kind is left untouched.
    explicit CaptionOff(QWidget& control) {
        if (auto* button = qobject_cast<QPushButton*>(&control)) {
            if (const QLabel* face = FaceOf(*button)) {
                label_ = const_cast<QLabel*>(face);
            } else {
                button_ = button;
                // The text is saved before it is cleared, with its shortcut marks, so that the
                // very same string goes back.
                saved_ = button->text();
                button->setText(QString());
            }
        } else {
            label_ = qobject_cast<QLabel*>(&control);
        }
        if (label_ != nullptr) {
            saved_ = label_->text();
            label_->setText(QString());
        }
    }
    // Must run before the next picture is taken or another control is measured, so the object is
    // kept in a narrow scope.
    ~CaptionOff() {
        if (button_ != nullptr) button_->setText(saved_);
        if (label_ != nullptr) label_->setText(saved_);
    }
    // A copy would put the text back a second time, perhaps after it had been changed.
    CaptionOff(const CaptionOff&) = delete;
    CaptionOff& operator=(const CaptionOff&) = delete;

private:
    // At most one of the two pointers is set. Neither is owned, so the control has to outlive this
    // object.
    QPushButton* button_ = nullptr;
    QLabel* label_ = nullptr;
    QString saved_;
};

// The smallest rectangle of `area` holding every pixel that differs between the two pictures.
QRect Differing(const QImage& a, const QImage& b, const QRect& area) {
    // Stays null when the pictures agree, which the caller reads as "nothing painted". Differences
    // at 3,5 and 10,7 give a rectangle of 8x3 starting at 3,5.
    QRect found;
    // Cutting with both pictures keeps pixel() within range should their sizes differ or the
    // control reach past the window.
    const QRect inside = area & a.rect() & b.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) found |= QRect(x, y, 1, 1);
    return found;
}

}  // namespace

// Takes each caption off in turn and compares the window's picture with the one before: what
// changed is what the caption painted. That shows letters covered or cut by the real painting,
// which geometry alone cannot. The window is not const because captions are changed for a moment,
// and then put back.
std::vector<LayoutFault> CheckPaintedCaptions(QWidget& window, const LayoutCheckOptions& options) {
    std::vector<LayoutFault> faults;
    // Taken once for all controls. It stays a fair picture to compare with because each caption is
    // back in place before the next is taken off.
    const QImage with = window.grab().toImage();
    // Picture pixels for each window pixel, 2 on a double-density screen.
    const qreal scale = with.devicePixelRatio();
    for (QWidget* control : CaptionedControls(window, options)) {
        // Read while the caption is still on; once it is off there would be no text to measure.
        const std::vector<TextItem> items = TextsOf(*control, options);
        if (items.size() != 1 || items.front().text.trimmed().isEmpty()) continue;
        const Placed placed = Place(*control, items.front());
        const QRectF need = placed.ink.translated(control->mapTo(&window, QPoint(0, 0)));
        QImage without;
        {
            // Lives just for the grab: the closing brace puts the caption back before anything
            // else happens, also when an exception is thrown.
            const CaptionOff off(*control);
            without = window.grab().toImage();
        }
        const QRect place = WindowRect(window, *control, control->rect());
        // Widget coordinates become picture pixels here, and the result is divided back below. At
        // scale 2, a difference at 40 that is 60 wide was painted at 20 and is 30 wide.
        const QRect area(place.topLeft() * scale, place.size() * scale);
        const QRect diff = Differing(with, without, area);
        const QRectF painted(diff.x() / scale, diff.y() / scale, diff.width() / scale, diff.height() / scale);
        const auto fault = [&](const std::string& problem) {
            faults.push_back({Utf8(window.windowTitle()), Describe(window, *control), problem});
        };
        // Without this, the empty rectangle would be compared as if the letters stood at the
        // window's corner.
        if (diff.isEmpty()) {
            fault("no letter of its caption is painted");
            continue;
        }
        // Antialiasing and glyph boxes: the painted letters and the measured
        // ones agree within a few pixels on every side.
        constexpr qreal kTolerance = 3;
        std::ostringstream s;
        s << " (painted " << std::floor(painted.left()) << ".." << std::ceil(painted.right()) << " x "
          << std::floor(painted.top()) << ".." << std::ceil(painted.bottom()) << ", measured " << std::floor(need.left())
          << ".." << std::ceil(need.right()) << " x " << std::floor(need.top()) << ".." << std::ceil(need.bottom()) << ")";
        // Falling short is tested first, and a control gets one of the two messages at most. With
        // a measured span of 10 to 90, painting from 12 to 88 passes, 14 to 90 falls short on the
        // left, and 5 to 95 goes beyond.
        if (painted.left() > need.left() + kTolerance || painted.right() < need.right() - kTolerance ||
            painted.top() > need.top() + kTolerance || painted.bottom() < need.bottom() - kTolerance)
            fault("its letters are painted short of where the check measures them: cut, or placed otherwise" + s.str());
        else if (painted.left() < need.left() - kTolerance || painted.right() > need.right() + kTolerance ||
                 painted.top() < need.top() - kTolerance || painted.bottom() > need.bottom() + kTolerance)
            fault("its letters are painted beyond where the check measures them" + s.str());
    }
    return faults;
}

// One line for each fault, and an empty string when there are none, so a test can print the result
// as it is.
std::string Describe(const std::vector<LayoutFault>& faults) {
    std::ostringstream s;
    for (const LayoutFault& f : faults) s << "[" << f.window << "] " << f.control << ": " << f.problem << "\n";
    return s.str();
}

// Lets a caller without a widget ask the same question; an empty answer means that no glyph is
// missing.
QString MissingGlyphs(const QString& text, const QFont& font) { return Measure(text, font, false, 0).missing; }

// Checks lines already placed on a page, with no widgets involved. Page and line rectangles have
// to be in the same units and share an origin.
std::vector<LayoutFault> CheckPage(const std::string& title, const QRect& page, const std::vector<DrawnText>& lines) {
    std::vector<LayoutFault> faults;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DrawnText& line = lines[i];
        const std::string name = "line \"" + Utf8(line.text) + "\"";
        if (!page.contains(line.rect)) {
            std::ostringstream s;
            s << "leaves the page: " << line.rect.left() << ".." << line.rect.right() << " x " << line.rect.top() << ".."
              << line.rect.bottom() << " on a page of " << page.width() << "x" << page.height();
            faults.push_back({title, name, s.str()});
        }
        // Starting after i visits each pair once, so an overlap is reported once, under the line
        // that comes first. Lines that merely touch, such as rows 0..9 and 10..19, share no pixel
        // and pass.
        for (std::size_t j = i + 1; j < lines.size(); ++j)
            if (line.rect.intersects(lines[j].rect))
                faults.push_back({title, name, "overlaps line \"" + Utf8(lines[j].text) + "\""});
    }
    return faults;
}

// Writes a fontconfig file of its own and points the process at it, so that measurements do not
// depend on other fonts the machine may have. fontconfig reads the variable when it starts up, so
// this has to come before the first use of fonts.
void UseOnlyInstalledFonts(const std::string& cacheFolder) {
    const QString folder = QString::fromStdString(cacheFolder);
    QDir().mkpath(folder + QStringLiteral("/cache"));
    QString conf = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n");
    // The font packages of ./pallix.
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/wqy",
                            "/usr/share/fonts/truetype/tlwg"})
        conf += QStringLiteral("  <dir>%1</dir>\n").arg(QLatin1String(dir));
    // Escaped because a folder's name may hold characters such as & that would break the XML.
    conf += QStringLiteral("  <cachedir>%1/cache</cachedir>\n").arg(folder.toHtmlEscaped());
    // The system's rules (aliases, hinting), but none that adds fonts of its own.
    const QDir rules(QStringLiteral("/etc/fonts/conf.d"));
    // Sorted by name, as the number at the start of a rule file's name sets its turn and later
    // rules build on earlier ones.
    for (const QString& name : rules.entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name)) {
        QFile file(rules.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = file.readAll();
        // A file that names a folder or pulls in another file could bring further fonts, so the
        // whole file is left out and its other rules with it.
        if (text.contains("<dir") || text.contains("<include")) continue;
        conf += QStringLiteral("  <include ignore_missing=\"yes\">%1</include>\n").arg(rules.filePath(name));
    }
    conf += QStringLiteral("</fontconfig>\n");
    QFile out(folder + QStringLiteral("/fonts.conf"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(conf.toUtf8());
    // Closing writes out what is still buffered, so the file is complete before the variable names
    // it.
    out.close();
    ::setenv("FONTCONFIG_FILE", (cacheFolder + "/fonts.conf").c_str(), 1);
}

}  // namespace pallix::test
