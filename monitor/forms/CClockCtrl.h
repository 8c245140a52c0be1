#pragma once
// The seven-segment clock of the monitor's form (control 1000): hours and
// minutes in five cells, drawn from twelve 13 × 23 cell images stretched
// to the control's size. It has no timer: the view calls DrawTime.

#include <QImage>

#include <array>

#include "ui/Control.h"

namespace pallix::yrq {

// Cell images: 0-9 the digits, 10 an unlit cell, 11 the colon.
inline constexpr int kUnlitCell = 10;
inline constexpr int kColonCell = 11;

// The cell indexes of a time of day, left to right.
std::array<int, 5> ClockCells(int hour, int minute);

// The program's own cell image of `index` (13 × 23; lit segments red,
// unlit dark red, background black).
QImage ClockCellImage(int index);

class CClockCtrl : public Control {
public:
    explicit CClockCtrl(Parent parent);
    // Draws the current local time.
    void DrawTime();
    // Draws the time `hour`:`minute`.
    void DrawTime(int hour, int minute);
    const std::array<int, 5>& Cells() const { return cells_; }

private:
    class Widget_;
    std::array<QImage, 12> digitBitmaps_;
    std::array<int, 5> cells_{-1, -1, -1, -1, -1};
};

}  // namespace pallix::yrq
