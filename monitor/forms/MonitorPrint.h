#pragma once
// Printing what the monitor shows: a picture of a window's client area put
// on one page of the default printer (a PDF file, see ui/Printer.h), one
// screen pixel at its size on the screen.

#include <QImage>
#include <QRect>

#include <filesystem>
#include <functional>
#include <string>

class QDialog;

namespace pallix::yrq {

// Screen pixels per inch the print maps from, and the printer's dots.
inline constexpr int kScreenDpi = 96;
inline constexpr int kPrintDpi = 300;

// What a printer leaves blank at each edge of the paper, in screen pixels.
inline constexpr int kPrinterMargin = kScreenDpi / 4;

// Where an image of iw × ih goes in a printable area of pw × ph (both in
// screen pixels): unscaled at the top left when it fits, else made smaller,
// its proportions kept, until it fits.
QRect ImagePlacement(int iw, int ih, int pw, int ph);

// Where a picture of iw × ih goes on a page of pageWidth × pageHeight
// (screen pixels from the page's top left corner): placed by ImagePlacement
// in what the printer prints, the paper less its margins.
QRect PrintedImagePlacement(int iw, int ih, int pageWidth, int pageHeight);

// The window size of the fit commands on a work area of W × H.
int FitSide(int workWidth, int workHeight, bool portrait);
// The window rectangle of a fit: the frame at left, top moved onto the
// work area.
QRect FitPlacement(int left, int top, int workWidth, int workHeight, int side);

// The orientation of the program's printer settings (portrait at start).
bool PrinterLandscape();
void SetPrinterLandscape(bool landscape);

// One page: `image` placed by PrintedImagePlacement on a page of the orientation.
// The file written; empty when the printer failed (the error was shown).
std::filesystem::path PrintImage(std::u16string_view title, const QImage& image, bool landscape);

// Qt's print preview of that page; printing from it writes the PDF.
void PreviewImage(std::u16string_view title, const QImage& image, bool landscape);
// Qt's page set-up for the program's printer settings (the orientation).
void PageSetup();

// Tests replace the preview and set-up dialogs: the runner gets the dialog
// and says whether it was accepted. Empty: the real dialog.
void SetPrintDialogRunner(std::function<bool(QDialog&)> runner);

}  // namespace pallix::yrq
