#include "ui/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/QtText.h"

namespace pallix {

StatusBar::StatusBar(Parent parent, const std::vector<std::u16string>& indicators) : Control(new QWidget(parent.Widget())) {
    auto* layout = new QHBoxLayout(Widget());
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto addPane = [&](std::u16string_view text, bool stretch) {
        auto* pane = new QLabel(ToQ(text), Widget());
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setTextFormat(Qt::PlainText);
        if (stretch) {
            layout->addWidget(pane, 1);
        } else {
            pane->setAlignment(Qt::AlignCenter);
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

void StatusBar::DockBottom(int parentWidth, int parentHeight) {
    SetBounds(0, parentHeight - kHeight, parentWidth, kHeight);
}

}  // namespace pallix
