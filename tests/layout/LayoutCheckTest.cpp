// The layout check finds what it is there to find: a control past its
// parent's edge, a button caption wider than its button, a text box that
// opens scrolled down, and a caption whose painted letters are cut.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

#include <string>
#include <vector>

#include "tests/common/LayoutCheck.h"

namespace pallix::test {
namespace {

void Settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

bool Finds(const std::vector<LayoutFault>& faults, const std::string& problem) {
    for (const LayoutFault& f : faults)
        if (f.problem.find(problem) != std::string::npos) return true;
    return false;
}

TEST(LayoutCheck, FindsAButtonPastTheEdgeOfItsWindow) {
    QWidget window;
    window.resize(200, 100);
    QPushButton inside(QStringLiteral("Yes"), &window);
    inside.setGeometry(10, 10, 80, 30);
    QPushButton past(QStringLiteral("No"), &window);
    past.setGeometry(150, 10, 80, 30);
    window.show();
    Settle();
    const std::vector<LayoutFault> faults = CheckLayout(window);
    ASSERT_EQ(faults.size(), 1u) << Describe(faults);
    EXPECT_NE(faults[0].control.find("\"No\""), std::string::npos);
    EXPECT_TRUE(Finds(faults, "reaches past its parent"));
    past.setGeometry(110, 10, 80, 30);
    EXPECT_TRUE(CheckLayout(window).empty()) << Describe(CheckLayout(window));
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
    window.show();
    Settle();
    EXPECT_TRUE(Finds(CheckLayout(window), "cut")) << Describe(CheckLayout(window));
    face.setText(QStringLiteral("Go"));
    EXPECT_TRUE(CheckLayout(window).empty()) << Describe(CheckLayout(window));
}

TEST(LayoutCheck, FindsATextBoxOpenedScrolledDown) {
    QWidget window;
    window.resize(300, 200);
    QPlainTextEdit memo(&window);
    memo.setGeometry(10, 10, 280, 100);
    memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int i = 1; i <= 30; ++i) memo.appendPlainText(QStringLiteral("Step %1").arg(i));
    window.show();
    Settle();
    ASSERT_GT(memo.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(Finds(CheckLayout(window), "scrolled down"));
    memo.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(CheckLayout(window).empty()) << Describe(CheckLayout(window));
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
    window.show();
    Settle();
    ASSERT_GT(label.x() + label.width(), panel.width());
    EXPECT_TRUE(Finds(CheckPaintedCaptions(window), "painted short")) << Describe(CheckPaintedCaptions(window));
    panel.resize(300, 60);
    Settle();
    EXPECT_TRUE(CheckPaintedCaptions(window).empty()) << Describe(CheckPaintedCaptions(window));
}

}  // namespace
}  // namespace pallix::test
