/*
 * Draws a form's window into an image below a painted title bar and can save it as a PNG. When the
 * environment asks for a picture, a timer takes it after the main loop has started and then ends
 * the program with the result as its exit code.
 */
#include "ui/Screenshot.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "ui/Application.h"
#include "ui/Form.h"

namespace pallix {

QImage CaptureWindow(const Form& form) {
    const QPixmap body = form.Window()->grab();
    const int captionHeight = 26;
    QImage image(body.width(), body.height() + captionHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QLinearGradient caption(0, 0, image.width(), 0);
    caption.setColorAt(0, QColor(0, 0, 128));
    caption.setColorAt(1, QColor(16, 132, 208));
    painter.fillRect(0, 0, image.width(), captionHeight, caption);
    QFont font = form.Window()->font();
    font.setBold(true);
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text area starts 8 pixels in and is 16 narrower than the image, leaving the same margin
    // on both sides.
    painter.drawText(QRect(8, 0, image.width() - 16, captionHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     form.Window()->windowTitle());
    painter.drawPixmap(0, captionHeight, body);
    return image;
}

bool SaveWindowPicture(const Form& form, const std::filesystem::path& file) {
    return CaptureWindow(form).save(QString::fromStdString(file.string()), "PNG");
}

bool ScreenshotRequested() {
    const char* file = std::getenv("PALLIX_SCREENSHOT");
    return file != nullptr && *file != '\0';
}

void ScreenshotFromEnvironment(Form& form) {
    if (!ScreenshotRequested()) return;
    const char* file = std::getenv("PALLIX_SCREENSHOT");
    const std::filesystem::path target(file);
    // Once the main loop runs the window is shown; give it a moment to lay
    // out and paint, then take the picture.
    QTimer::singleShot(500, form.Window(), [&form, target] {
        // A form hidden by then counts as a failure and no file is written.
        const bool saved = form.Visible() && SaveWindowPicture(form, target);
        std::fprintf(stderr, saved ? "Window picture saved to %s\n" : "Could not save the window picture to %s\n",
                     target.c_str());
        Application::Terminate(saved ? 0 : 1);
    });
}

}  // namespace pallix
