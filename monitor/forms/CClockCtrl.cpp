#include "monitor/forms/CClockCtrl.h"

#include <QPainter>
#include <QWidget>

#include "platform/Clock.h"

namespace pallix::yrq {

namespace {

constexpr int kCellWidth = 13;
constexpr int kCellHeight = 23;

// Segments a (top), b (top right), c (bottom right), d (bottom),
// e (bottom left), f (top left), g (middle), as bits 0-6.
constexpr unsigned kDigitSegments[10] = {
    0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F,
};

const QColor kLit(255, 0, 0);
const QColor kUnlit(128, 0, 0);
const QColor kBack(0, 0, 0);

void DrawSegments(QImage& image, unsigned lit)
{
    // Rectangles of the segments in the 13 × 23 cell.
    const QRect segments[7] = {
        QRect(3, 1, 7, 2),   QRect(10, 3, 2, 7),  QRect(10, 13, 2, 7), QRect(3, 20, 7, 2),
        QRect(1, 13, 2, 7),  QRect(1, 3, 2, 7),   QRect(3, 10, 7, 2),
    };
    QPainter p(&image);
    for (int s = 0; s < 7; ++s)
        p.fillRect(segments[s], (lit >> s) & 1 ? kLit : kUnlit);
}

}  // namespace

std::array<int, 5> ClockCells(int hour, int minute)
{
    return {hour / 10 == 0 ? kUnlitCell : hour / 10, hour % 10, kColonCell, minute / 10, minute % 10};
}

QImage ClockCellImage(int index)
{
    QImage image(kCellWidth, kCellHeight, QImage::Format_RGB32);
    image.fill(kBack);
    if (index >= 0 && index <= 9) {
        DrawSegments(image, kDigitSegments[index]);
    } else if (index == kUnlitCell) {
        DrawSegments(image, 0);
    } else if (index == kColonCell) {
        DrawSegments(image, 0);
        QPainter p(&image);
        p.fillRect(QRect(5, 6, 3, 3), kLit);
        p.fillRect(QRect(5, 14, 3, 3), kLit);
    }
    return image;
}

class CClockCtrl::Widget_ : public QWidget {
public:
    Widget_(QWidget* parent, CClockCtrl& owner) : QWidget(parent), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), kBack);
        if (owner_.cells_[0] < 0)
            return;
        // The source size is that of image 0; the cells are stretched to
        // a fifth of the width each, the remainder stays background.
        const int cellWidth = width() / 5;
        for (int pos = 0; pos < 5; ++pos) {
            const QImage& image = owner_.digitBitmaps_[static_cast<std::size_t>(owner_.cells_[static_cast<std::size_t>(pos)])];
            p.drawImage(QRect(pos * cellWidth, 0, cellWidth, height()), image,
                        QRect(0, 0, owner_.digitBitmaps_[0].width(), owner_.digitBitmaps_[0].height()));
        }
    }

private:
    CClockCtrl& owner_;
};

CClockCtrl::CClockCtrl(Parent parent) : Control(new Widget_(parent.Widget(), *this))
{
    for (int i = 0; i < 12; ++i)
        digitBitmaps_[static_cast<std::size_t>(i)] = ClockCellImage(i);
}

void CClockCtrl::DrawTime()
{
    const LocalTime now = LocalNow();
    DrawTime(now.hour, now.minute);
}

void CClockCtrl::DrawTime(int hour, int minute)
{
    cells_ = ClockCells(hour, minute);
    Widget()->update();
}

}  // namespace pallix::yrq
