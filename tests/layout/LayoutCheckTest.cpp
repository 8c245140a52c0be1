// The layout check finds what it is there to find: a control past its
// parent's edge, a button caption wider than its button, a text box that
// opens scrolled down, a text whose letters a neighbouring control covers,
// and a caption whose painted letters are cut.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/LayoutCheck.h"

namespace pallix::test {
namespace {

void Settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

using Checker = std::function<std::vector<LayoutFault>(QWidget&)>;
const Checker kLayout = [](QWidget& w) { return CheckLayout(w); };
const Checker kPainted = [](QWidget& w) { return CheckPaintedCaptions(w); };

// Shows the window: `check` finds `problem` in it, and nothing once `mend` has run.
void ExpectFoundUntilMended(QWidget& window, const Checker& check, const std::string& problem,
                            const std::function<void()>& mend) {
    window.show();
    Settle();
    const std::vector<LayoutFault> faults = check(window);
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(),
                            [&](const LayoutFault& f) { return f.problem.find(problem) != std::string::npos; }))
        << "no \"" << problem << "\" in:\n" << Describe(faults);
    mend();
    Settle();
    EXPECT_TRUE(check(window).empty()) << Describe(check(window));
}

TEST(LayoutCheck, FindsAButtonPastTheEdgeOfItsWindow) {
    QWidget window;
    window.resize(200, 100);
    QPushButton inside(QStringLiteral("Yes"), &window);
    inside.setGeometry(10, 10, 80, 30);
    QPushButton past(QStringLiteral("No"), &window);
    past.setGeometry(150, 10, 80, 30);
    ExpectFoundUntilMended(window, kLayout, "reaches past its parent", [&] { past.setGeometry(110, 10, 80, 30); });
}

// A caption drawn on more lines by a label over the button: one word
// longer than the button is cut.
TEST(LayoutCheck, FindsAButtonCaptionWiderThanItsButton) {
    QWidget window;
    window.resize(300, 100);
    QPushButton button(&window);
    button.setGeometry(10, 10, 60, 40);
    QLabel face(&button);
    face.setWordWrap(true);
    face.setAlignment(Qt::AlignCenter);
    face.setGeometry(button.rect().adjusted(3, 2, -3, -2));
    face.setText(QStringLiteral("Reprogramming"));
    ExpectFoundUntilMended(window, kLayout, "cut", [&] { face.setText(QStringLiteral("Go")); });
}

TEST(LayoutCheck, FindsATextBoxOpenedScrolledDown) {
    QWidget window;
    window.resize(300, 200);
    QTextEdit memo(&window);
    memo.setGeometry(10, 10, 280, 100);
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int i = 1; i <= 30; ++i) memo.append(QStringLiteral("Step %1").arg(i));
    ExpectFoundUntilMended(window, kLayout, "scrolled down", [&] { memo.verticalScrollBar()->setValue(0); });
}

// A Hebrew step of a text box laid out from the left: its end is ragged on
// the right, where the line should start.
TEST(LayoutCheck, FindsAHebrewLineOfATextBoxReadingFromTheLeft) {
    QWidget window;
    window.resize(400, 200);
    QTextEdit memo(&window);
    memo.setGeometry(10, 10, 380, 150);
    memo.setPlainText(QStringLiteral(" 1. \u05d1\u05d7\u05e8 \u05ea\u05d7\u05d6\u05d9\u05ea\n 2. Click Recall."));
    QTextCursor first(memo.document()->begin());
    QTextBlockFormat format = first.blockFormat();
    format.setLayoutDirection(Qt::LeftToRight);
    first.setBlockFormat(format);
    ExpectFoundUntilMended(window, kLayout, "reads from the left", [&] {
        format.setLayoutDirection(Qt::RightToLeft);
        first.setBlockFormat(format);
    });
}

// A list draws each entry within its row: the dots of a capital
// letter above the font's ascent are cut by the row, also in a list that
// scrolls sideways (where only the width of an entry may go past).
TEST(LayoutCheck, FindsAListEntryWhoseRowCutsItsLetters) {
    QWidget window;
    window.resize(300, 200);
    QListWidget list(&window);
    list.setGeometry(10, 10, 200, 150);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list.addItem(QStringLiteral("1. \u00d6ffnen Sie YRQ und pr\u00fcfen Sie die Verbindung zum Server."));
    list.addItem(QStringLiteral("A. \u00dcberpr\u00fcfen Sie die Internetverbindung:"));
    ExpectFoundUntilMended(window, kLayout, "cut: the letters need", [&] {
        for (int row = 0; row < list.count(); ++row) list.item(row)->setSizeHint(QSize(400, 4 * list.fontMetrics().height()));
    });
}

// The last row of `widget` that its painting marks (its letters' foot).
int LowestPaintedRow(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return y;
    return -1;
}

// A heading over a progress bar, the bar laid over the foot of its
// letters: one or two rows of them are enough to cover a part of each
// letter (the script's marks above leave the heading tall, its foot low).
TEST(LayoutCheck, FindsAHeadingWhoseFootANeighbourCovers) {
    for (const QString& text : {QStringLiteral("UPDATE STATUS BAR"), QStringLiteral("\u0E2D\u0E31\u0E1B\u0E40\u0E14\u0E15\u0E41\u0E16\u0E1A\u0E2A\u0E16\u0E32\u0E19\u0E30")}) {
        for (const int covered : {1, 2}) {
            SCOPED_TRACE(text.toStdString() + ", rows covered: " + std::to_string(covered));
            QWidget window;
            window.resize(400, 120);
            QLabel heading(text, &window);
            QFont font = heading.font();
            font.setPixelSize(19);
            font.setBold(true);
            heading.setFont(font);
            heading.setAlignment(Qt::AlignLeft | Qt::AlignTop);
            heading.move(20, 10);
            heading.resize(heading.sizeHint());
            const int foot = heading.y() + LowestPaintedRow(heading);
            QProgressBar bar(&window);  // made later: it lies over the heading
            bar.setTextVisible(false);
            bar.setGeometry(10, foot + 1 - covered, 380, 17);
            ExpectFoundUntilMended(window, kLayout, "letters are covered by", [&] { bar.move(10, foot + 2); });
        }
    }
}

// The painted pixels: a label cut by the panel it lies on paints less of
// its letters than the check measures; a whole one paints them all.
TEST(LayoutCheck, ThePaintedLettersShowACutCaption) {
    QWidget window;
    window.resize(300, 60);
    QWidget panel(&window);
    panel.setGeometry(0, 0, 120, 60);
    QLabel label(QStringLiteral("Store Hours for This Date"), &panel);
    label.move(10, 20);
    label.resize(label.sizeHint());
    ASSERT_GT(label.x() + label.width(), panel.width());
    ExpectFoundUntilMended(window, kPainted, "painted short", [&] { panel.resize(300, 60); });
}

}  // namespace
}  // namespace pallix::test
