/*
 * Shows a list of commands as a Qt menu and returns the command chosen; a registered runner
 * answers in place of the menu.
 */
#include "ui/PopupMenu.h"

#include <QAction>
#include <QMenu>

#include "ui/QtText.h"

namespace pallix {

namespace {

// Kept inside a function so that it exists by its first use.
std::function<unsigned(const std::vector<PopupItem>&)>& Runner() {
    static std::function<unsigned(const std::vector<PopupItem>&)> runner;
    return runner;
}

}  // namespace

void SetPopupMenuRunner(std::function<unsigned(const std::vector<PopupItem>&)> runner) { Runner() = std::move(runner); }

unsigned TrackPopupMenu(QWidget* owner, int screenX, int screenY, const std::vector<PopupItem>& items) {
    if (items.empty()) return 0;
    if (Runner()) return Runner()(items);
    QMenu menu(owner);
    for (const PopupItem& item : items) {
        QAction* action = menu.addAction(ToQ(item.text));
        action->setData(item.command);
    }
    // Blocks until the menu closes; null means it was dismissed.
    QAction* chosen = menu.exec(QPoint(screenX, screenY));
    return chosen == nullptr ? 0 : chosen->data().toUInt();
}

}  // namespace pallix
