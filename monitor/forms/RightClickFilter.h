#pragma once
// Right-button presses on a window's client area, handed on with the point
// pressed (client coordinates). The view and the chart windows open their
// "Print the Screen" menu with it.

#include <QObject>

#include <functional>

namespace pallix::yrq {

class RightClickFilter : public QObject {
public:
    explicit RightClickFilter(std::function<void(int, int)> onRight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(int, int)> onRight_;
};

}  // namespace pallix::yrq
