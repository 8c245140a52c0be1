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

// A label lays its text out in the direction of its first letter. A text
// of a right-to-left script that begins with a Latin word ("Kitchen Pallix
// <Hebrew>") is shown behind a right-to-left mark, which the caption read
// back leaves out (the catalogues hold no direction marks of their own).
inline constexpr char16_t kRightToLeftMark = u'\u200f';
inline QString ShownInItsDirection(const QString& text) {
    return ReadsRightToLeft(text) && !text.isRightToLeft() ? QChar(kRightToLeftMark) + text : text;
}
inline QString WithoutDirectionMark(const QString& shown) {
    return shown.startsWith(QChar(kRightToLeftMark)) ? shown.mid(1) : shown;
}

// An entry of a list or a grid cell in its text's direction (for a
// delegate's initStyleOption).
inline void SetItemDirection(QStyleOptionViewItem& option) { option.direction = ReadingDirection(option.text); }

}  // namespace pallix
