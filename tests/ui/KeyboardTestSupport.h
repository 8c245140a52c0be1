#pragma once
// Helpers for tests that follow the keyboard through real dialogs.

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QString>
#include <QTimer>

namespace pallix::test {

// Types a text into the next input dialog that opens and presses OK.
class DialogTypist {
public:
    explicit DialogTypist(const QString& text) {
        QObject::connect(&timer_, &QTimer::timeout, [this, text] {
            if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                timer_.stop();
                dialog->setTextValue(text);
                dialog->accept();
            }
        });
        timer_.start(0);
    }

private:
    QTimer timer_;
};

// Presses a key where the keyboard is: the focused control, else the active
// window. False when no window has the keyboard (the key is lost).
inline bool PressKeyWhereTheKeyboardIs(Qt::Key key) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : QApplication::activeWindow();
    if (target == nullptr) return false;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    return true;
}

// A key pressed and let go where the keyboard is, then the events it
// caused. False when no control has the keyboard (the key is lost).
inline bool PressAndRelease(Qt::Key key, const QString& text = {}) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) return false;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : target, &release);
    QApplication::processEvents();
    return true;
}

// Whether `widget` or a control inside it has the keyboard.
inline bool HasKeyboard(const QWidget* widget) {
    const QWidget* focus = QApplication::focusWidget();
    return widget != nullptr && focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
}

}  // namespace pallix::test
