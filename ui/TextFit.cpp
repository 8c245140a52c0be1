#include "ui/TextFit.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

#include "ui/Controls.h"
#include "ui/QtText.h"

namespace pallix {

namespace {

constexpr int kUnlimited = 1 << 20;

// A font one step smaller; false when it is already at the smallest.
bool Smaller(QFont& font, double minPoints) {
    if (font.pointSizeF() > 0) {
        if (font.pointSizeF() - 0.5 < minPoints - 0.01) return false;
        font.setPointSizeF(font.pointSizeF() - 0.5);
        return true;
    }
    const int minPixels = static_cast<int>(minPoints * 4 / 3 + 0.5);
    if (font.pixelSize() - 1 < minPixels) return false;
    font.setPixelSize(font.pixelSize() - 1);
    return true;
}

}  // namespace

namespace {

struct Extent {
    qreal width = 0;      // the widest line, without its closing blanks
    qreal height = 0;     // the line boxes
    qreal overshoot = 0;  // how far letters reach beyond them
    qreal inkBottom = 0;  // the lowest letter, from the top of the line boxes
    qreal inkLeft = 0;    // how far letters reach left of the line's start
    qreal inkRight = 0;   // and right of its end
};

Extent Measure(const QFont& font, std::u16string_view text, int wrapWidth) {
    // Laid out as the controls lay their texts out: each line of the text
    // on its own, broken at blanks within `wrapWidth`. The height holds the
    // line boxes and, where a script's marks reach above or below them, the
    // room to keep those inside when the text stands centred.
    qreal width = 0;
    qreal height = 0;
    qreal overshoot = 0;
    qreal inkBottom = 0;
    qreal inkLeft = 0;
    qreal inkRight = 0;
    const QString all = ToQ(text);
    for (const QString& paragraph : all.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(wrapWidth > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        const qreal top = height;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(wrapWidth > 0 ? wrapWidth : kUnlimited);
            line.setPosition(QPointF(0, height - top));
            height += line.height();
            qsizetype end = line.textStart() + line.textLength();
            while (end > line.textStart() && paragraph[end - 1].isSpace()) --end;
            width = std::max(width, QFontMetricsF(font).horizontalAdvance(
                                        paragraph.mid(line.textStart(), end - line.textStart())));
        }
        layout.endLayout();
        if (layout.lineCount() == 0) height += QFontMetricsF(font).height();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                const QRectF ink = raw.boundingRect(glyphs[g]).translated(positions[g]).translated(0, top);
                overshoot = std::max({overshoot, -ink.top(), ink.bottom() - height});
                inkBottom = std::max(inkBottom, ink.bottom());
                inkLeft = std::max(inkLeft, -ink.left());
                inkRight = std::max(inkRight, ink.right() - width);
            }
        }
    }
    return {width, height, overshoot, inkBottom, inkLeft, inkRight};
}

}  // namespace

QSize TextSize(const QFont& font, std::u16string_view text, int wrapWidth) {
    const Extent e = Measure(font, text, wrapWidth);
    return QSize(static_cast<int>(std::ceil(e.width - 0.01)), static_cast<int>(std::ceil(e.height + 2 * e.overshoot - 0.01)));
}

std::vector<std::u16string> BreakLines(const QFont& font, std::u16string_view text, int width) {
    std::vector<std::u16string> lines;
    for (const QString& paragraph : ToQ(text).split(u'\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        const std::size_t first = lines.size();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(width, 1));
            qsizetype start = line.textStart();
            qsizetype end = start + line.textLength();
            while (end > start && paragraph[end - 1].isSpace()) --end;
            if (lines.size() > first)
                while (start < end && paragraph[start].isSpace()) ++start;
            lines.push_back(FromQ(paragraph.mid(start, end - start)));
        }
        layout.endLayout();
        if (lines.size() == first) lines.emplace_back();
    }
    return lines;
}

QMargins InkMargins(const QFont& font, std::u16string_view text) {
    const Extent e = Measure(font, text, 0);
    const auto up = [](qreal v) { return static_cast<int>(std::ceil(v - 0.01)); };
    return {up(e.inkLeft), up(e.overshoot), up(e.inkRight), up(e.overshoot)};
}

bool TextFits(const QFont& font, std::u16string_view text, int width, int height, bool wrap) {
    const QSize size = TextSize(font, text, wrap && width > 0 ? width : 0);
    return (width <= 0 || size.width() <= width) && (height <= 0 || size.height() <= height);
}

QFont FittingFont(QFont font, std::u16string_view text, int width, int height, bool wrap, double minPoints) {
    // A type the form chose smaller still than the smallest may go one step further.
    if (font.pointSizeF() > 0) minPoints = std::min(minPoints, font.pointSizeF() - 0.5);
    while (!TextFits(font, text, width, height, wrap) && Smaller(font, minPoints)) {
    }
    return font;
}

void FitLabel(Label& label, int width, int height, double minPoints) {
    auto* widget = static_cast<QLabel*>(label.Widget());
    QFont font = label.ChosenFont();
    if (label.AutoSize() && !widget->wordWrap() && !widget->autoFillBackground() && height > 0) {
        // A label sized to its text and drawn without a background of its
        // own: what must keep within `height` are its letters, from the
        // label's top (where its room for marks above the line begins).
        const std::u16string text = label.Caption();
        auto fits = [&](const QFont& f) {
            const Extent e = Measure(f, text, 0);
            return (width <= 0 || std::ceil(e.width - 0.01) <= width) &&
                   std::ceil(e.overshoot + e.inkBottom - 0.01) <= height;
        };
        while (!fits(font) && Smaller(font, minPoints)) {
        }
    } else {
        font = FittingFont(font, label.Caption(), width, height, widget->wordWrap(), minPoints);
    }
    label.ShowInFont(font);
    label.SetAutoSize(label.AutoSize());  // a label that sizes itself takes the new size
}

void ShowInOneType(std::initializer_list<Label*> labels) {
    const QFont* smallest = nullptr;
    for (const Label* label : labels) {
        const QFont& font = label->Widget()->font();
        if (smallest == nullptr || QFontInfo(font).pixelSize() < QFontInfo(*smallest).pixelSize()) smallest = &font;
    }
    if (smallest == nullptr) return;
    const QFont font = *smallest;
    for (Label* label : labels) {
        if (label->Widget()->font() == font) continue;
        label->ShowInFont(font);
        label->SetAutoSize(label->AutoSize());  // a label that sizes itself takes the new size
    }
}

int ButtonWidthFor(const Button& button, double points) {
    QFont font = button.ChosenFont();
    if (points > 0) {
        if (font.pointSizeF() > 0)
            font.setPointSizeF(points);
        else
            font.setPixelSize(static_cast<int>(points * 4 / 3 + 0.5));
    }
    const QWidget* widget = button.Widget();
    QStyleOptionButton option;
    option.initFrom(widget);
    option.text = ToQ(button.Caption());
    const QRect contents = widget->style()->subElementRect(QStyle::SE_PushButtonContents, &option, widget);
    // A caption on more lines is drawn within 3 pixels of each side.
    const int edges = std::max(6, widget->width() - contents.width());
    return TextSize(font, button.ShownText()).width() + edges + 2;
}

void WidenForCaption(Button& button, int designWidth, int maxWidth) {
    button.SetWidth(std::clamp(ButtonWidthFor(button), designWidth, std::max(designWidth, maxWidth)));
}

}  // namespace pallix
