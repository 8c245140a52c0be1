/*
 * Calls the given function with the position of each right-button press, in the coordinates of the
 * watched object.
 */
#include "monitor/forms/RightClickFilter.h"

#include <QMouseEvent>

#include <utility>

namespace pallix::yrq {

RightClickFilter::RightClickFilter(std::function<void(int, int)> onRight) : onRight_(std::move(onRight)) {}

bool RightClickFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const QPoint p = mouse->position().toPoint();
            onRight_(p.x(), p.y());
        }
    }
    // The press is not swallowed: the base class returns false, so the watched object still
    // receives it.
    return QObject::eventFilter(watched, event);
}

}  // namespace pallix::yrq
