#pragma once
// A status bar: a row of panes along the bottom of a window, the first a
// stretching message pane, the others fixed-width indicators (sunken).
// The owner places it (Align bottom) like any other control.

#include <string>
#include <vector>

#include "ui/Control.h"

class QLabel;

namespace pallix {

class StatusBar : public Control {
public:
    // `indicators`: the texts of the panes after the message pane.
    StatusBar(Parent parent, const std::vector<std::u16string>& indicators);
    int PaneCount() const { return static_cast<int>(panes_.size()); }
    std::u16string PaneText(int pane) const;
    void SetPaneText(int pane, std::u16string_view text);
    // Fills the bottom of the parent's client area, at its usual height.
    void DockBottom(int parentWidth, int parentHeight);
    static constexpr int kHeight = 22;
    // The message pane breaks a text longer than itself onto more lines
    // (off: it shows one line). The height the bar then needs to show its
    // text whole at `width`, at least kHeight; its owner docks it so.
    void SetMessageWrap(bool wrap);
    int NeededHeight(int width) const;

private:
    std::vector<QLabel*> panes_;
};

}  // namespace pallix
