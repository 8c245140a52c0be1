#pragma once
// A pop-up menu shown at a point of the screen; the chosen item's command
// comes back (0 when none was chosen).

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace pallix {

struct PopupItem {
    unsigned command = 0;
    std::u16string text;
};

unsigned TrackPopupMenu(QWidget* owner, int screenX, int screenY, const std::vector<PopupItem>& items);

// Tests replace the user's choice: the runner gets the items and returns
// the command chosen. Empty: a real menu.
void SetPopupMenuRunner(std::function<unsigned(const std::vector<PopupItem>&)> runner);

}  // namespace pallix
