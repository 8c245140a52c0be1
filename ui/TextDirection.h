#pragma once
// Texts of a right-to-left script (Hebrew) read from the right: such a text
// is laid out right to left in the control that shows it, its line starting
// at the control's right edge and its Latin words and numbers in their
// places within it. The forms themselves keep their left-to-right layout.

#include <QString>
#include <QStyleOptionViewItem>

namespace pallix {

// Whether `text` holds a letter of a right-to-left script.
inline bool ReadsRightToLeft(const QString& text) {
    for (const QChar c : text) {
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL) return true;
    }
    return false;
}

inline Qt::LayoutDirection ReadingDirection(const QString& text) {
    return ReadsRightToLeft(text) ? Qt::RightToLeft : Qt::LeftToRight;
}

// An entry of a list or a grid cell in its text's direction (for a
// delegate's initStyleOption).
inline void SetItemDirection(QStyleOptionViewItem& option) { option.direction = ReadingDirection(option.text); }

}  // namespace pallix
