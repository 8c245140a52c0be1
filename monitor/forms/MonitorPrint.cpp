/*
 * Puts one picture on one PDF page, either straight to a file (PrintImage) or through Qt's preview
 * (PreviewImage), and works out the window rectangles of the fit commands. Both print paths size
 * the picture with ImagePlacement in screen pixels and only then scale to printer dots, so a
 * picture that fits keeps its screen size. The orientation is an argument of both; the stored
 * setting changes through SetPrinterLandscape or an accepted PageSetup. The two dialogs open
 * through RunDialog, which a runner set beforehand can replace.
 */
#include "monitor/forms/MonitorPrint.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

#include "platform/Modal.h"
#include "ui/PdfCanvas.h"
#include "ui/Printer.h"
#include "ui/QtText.h"

namespace pallix::yrq {

namespace {

bool gLandscape = false;

std::function<bool(QDialog&)>& DialogRunner()
{
    // A function-local static is built on first use, so a runner can be set at any time, even
    // during static initialisation.
    static std::function<bool(QDialog&)> runner;
    return runner;
}

bool RunDialog(QDialog& dialog)
{
    if (DialogRunner())
        return DialogRunner()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

QRect ImagePlacement(int iw, int ih, int pw, int ph)
{
    // The unscaled case also takes an empty image (0 × 0), so the divisions below never see a zero
    // width or height as long as the area itself is not negative.
    if (iw <= pw && ih <= ph)
        return QRect(0, 0, iw, ih);
    // Smaller, never distorted: the letters of a picture squeezed one way
    // only would not read.
    const double scale = std::min(static_cast<double>(pw) / iw, static_cast<double>(ph) / ih);
    // The tighter side decides: 1536 × 1000 in 768 × 1008 gives min(0.5, 1.008) = 0.5, so 768 ×
    // 500. The cast rounds down, which keeps the result inside the area.
    return QRect(0, 0, static_cast<int>(iw * scale), static_cast<int>(ih * scale));
}

QRect PrintedImagePlacement(int iw, int ih, int pageWidth, int pageHeight)
{
    // The margin comes off both edges, then the result moves in by one margin: a page of 816 ×
    // 1056 leaves 768 × 1008, and the picture starts at (24, 24).
    return ImagePlacement(iw, ih, pageWidth - 2 * kPrinterMargin, pageHeight - 2 * kPrinterMargin)
        .translated(kPrinterMargin, kPrinterMargin);
}

int FitSide(int workWidth, int workHeight, bool portrait)
{
    return portrait ? static_cast<int>(workWidth * 0.5) : static_cast<int>(workHeight * 0.85);
}

QRect FitPlacement(int left, int top, int workWidth, int workHeight, int side)
{
    // A window that would reach past the right edge is pushed back against it: left 1000 with side
    // 960 on a width of 1920 gives x = 960. The next line does the same for the bottom edge.
    const int x = left + side >= workWidth ? workWidth - side : left;
    const int y = top + side >= workHeight ? workHeight - side : top;
    if (side < workWidth && side < workHeight)
        return QRect(x, y, side, side);
    // The square does not fit the height here, so the window takes the full height from the top
    // and keeps only its width.
    if (side < workWidth)
        return QRect(x, 0, side, workHeight);
    if (side < workHeight)
        return QRect(0, y, workWidth, side);
    return QRect(0, 0, workHeight, workHeight);
}

bool PrinterLandscape()
{
    return gLandscape;
}

void SetPrinterLandscape(bool landscape)
{
    gLandscape = landscape;
}

void SetPrintDialogRunner(std::function<bool(QDialog&)> runner)
{
    DialogRunner() = std::move(runner);
}

void PreviewImage(std::u16string_view title, const QImage& image, bool landscape)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setDocName(ToQ(title));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Printing from the preview is a job of the PDF printer like any other.
    const LocalTime now = LocalNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, " %04d-%02d-%02d %02d-%02d-%02d.pdf", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    // The name carries the time to the second, so previews opened at different seconds print to
    // different files.
    printer.setOutputFileName(
        QString::fromStdString((PrinterFolder() / (ToQ(title).toStdString() + stamp)).string()));
    QPrintPreviewDialog dialog(&printer);
    // Qt calls this whenever the preview has to be drawn, and again for the real print. The image
    // is held by reference, which works because the dialog ends before this function returns.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&image](QPrinter* p) {
        QPainter painter(p);
        const int res = p->resolution();
        // The page is measured in dots at the printer's own resolution and brought to screen
        // pixels for the placement. Multiplying before dividing keeps the integer arithmetic from
        // losing the fraction of the ratio.
        const QRect page = p->pageLayout().paintRectPixels(res);
        const int pw = page.width() * kScreenDpi / res;
        const int ph = page.height() * kScreenDpi / res;
        // The printer's paint rectangle is within its margins already.
        const QRect r = ImagePlacement(image.width(), image.height(), pw, ph);
        painter.drawImage(QRect(0, 0, r.width() * res / kScreenDpi, r.height() * res / kScreenDpi), image);
    });
    // A failure to make the folder is not reported here; the preview still opens.
    std::error_code ec;
    std::filesystem::create_directories(PrinterFolder(), ec);
    RunDialog(dialog);
}

void PageSetup()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(gLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageSetupDialog dialog(&printer);
    // A cancelled dialog leaves the stored orientation as it was.
    if (RunDialog(dialog))
        gLandscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
}

std::filesystem::path PrintImage(std::u16string_view title, const QImage& image, bool landscape)
{
    std::filesystem::path file;
    try {
        // Inside the try block, so a failure here is shown like a later one; `file` is then still
        // empty and nothing is removed.
        file = CreatePrintFile(PrinterFolder(), title, LocalNow());
        PageSize page;
        page.landscape = landscape;
        PdfCanvas canvas(file, kPrintDpi, page);
        if (!canvas.BeginDoc(title))
            throw PrinterError("The printer cannot start " + file.string());
        // Screen pixels to printer dots.
        const int pw = canvas.PageWidth() * kScreenDpi / kPrintDpi;
        const int ph = canvas.PageHeight() * kScreenDpi / kPrintDpi;
        if (!image.isNull()) {
            const QRect r = PrintedImagePlacement(image.width(), image.height(), pw, ph);
            // Back to printer dots, multiplying first because 300 / 96 alone would be cut to 3:
            // the margin of 24 pixels becomes 24 * 300 / 96 = 75 dots.
            canvas.DrawImage(r.x() * kPrintDpi / kScreenDpi, r.y() * kPrintDpi / kScreenDpi,
                             r.width() * kPrintDpi / kScreenDpi, r.height() * kPrintDpi / kScreenDpi, image);
        }
        canvas.EndDoc();
        return file;
    } catch (const std::exception& error) {
        // The unfinished PDF is removed, so an empty result leaves no partial file behind. The
        // error_code form keeps a failed removal from throwing out of the handler.
        std::error_code ec;
        if (!file.empty())
            std::filesystem::remove(file, ec);
        ShowErrorBox(FromQ(QString::fromUtf8(error.what())));
        return {};
    }
}

}  // namespace pallix::yrq
