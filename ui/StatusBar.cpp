/*
 * Lays out sunken labels in a row, with the message pane at index 0 and the indicators after it in
 * the order given. The constructor creates the panes and the other methods reach them by index, so
 * the message pane is there even without indicators.
 */
#include "ui/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/QtText.h"

#include <algorithm>

namespace pallix {

StatusBar::StatusBar(Parent parent, const std::vector<std::u16string>& indicators) : Control(new QWidget(parent.Widget())) {
    auto* layout = new QHBoxLayout(Widget());
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto addPane = [&](std::u16string_view text, bool stretch) {
        auto* pane = new QLabel(ToQ(text), Widget());
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Plain text shows markup characters in a message as they are.
        pane->setTextFormat(Qt::PlainText);
        if (stretch) {
            layout->addWidget(pane, 1);
        } else {
            pane->setAlignment(Qt::AlignCenter);
            // This minimum comes from the first text and stays when SetPaneText changes it;
            // NeededHeight subtracts it later.
            pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(ToQ(text)) + 12);
            layout->addWidget(pane, 0);
        }
        panes_.push_back(pane);
    };
    addPane(u"", true);
    for (const auto& text : indicators) addPane(text, false);
}

std::u16string StatusBar::PaneText(int pane) const {
    if (pane < 0 || pane >= PaneCount()) return {};
    return FromQ(panes_[static_cast<std::size_t>(pane)]->text());
}

void StatusBar::SetPaneText(int pane, std::u16string_view text) {
    if (pane < 0 || pane >= PaneCount()) return;
    panes_[static_cast<std::size_t>(pane)]->setText(ToQ(text));
}

void StatusBar::SetMessageWrap(bool wrap) { panes_.front()->setWordWrap(wrap); }

int StatusBar::NeededHeight(int width) const {
    const QLabel* message = panes_.front();
    if (!message->wordWrap()) return kHeight;
    const QMargins margins = Widget()->layout()->contentsMargins();
    const int spacing = Widget()->layout()->spacing();
    int room = width - margins.left() - margins.right();
    // With width 400, margins of 2 and one indicator of minimum width 40, the message keeps 400 -
    // 4 - (40 + 2) = 354 pixels.
    for (std::size_t i = 1; i < panes_.size(); ++i) room -= panes_[i]->minimumWidth() + spacing;
    const int frame = 2 * message->frameWidth();
    // In a very narrow bar the room can drop below zero; the floor leaves one pixel inside the
    // frame to measure with.
    const int text = message->heightForWidth(std::max(room, frame + 1));
    return std::max(kHeight, text + margins.top() + margins.bottom());
}

void StatusBar::DockBottom(int parentWidth, int parentHeight) {
    SetBounds(0, parentHeight - kHeight, parentWidth, kHeight);
}

}  // namespace pallix
