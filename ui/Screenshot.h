#pragma once
// Pictures of a program's window for the demo and documentation: the
// window as drawn, under a caption bar that shows its title (an X server
// without a window manager draws none).

#include <QImage>

#include <filesystem>

namespace pallix {

class Form;

QImage CaptureWindow(const Form& form);
bool SaveWindowPicture(const Form& form, const std::filesystem::path& file);

// With PALLIX_SCREENSHOT=<file.png> set, saves the picture of `form` once
// it has been shown and painted, then ends the program (exit code 0, 1 when
// the file could not be written). Without it, does nothing.
void ScreenshotFromEnvironment(Form& form);
// Whether PALLIX_SCREENSHOT asks for a picture: nobody is there to answer a
// box.
bool ScreenshotRequested();

}  // namespace pallix
