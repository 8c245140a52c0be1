#pragma once
// Printing. Reports draw on a Canvas: text and lines at device units of the
// canvas's resolution, as a printer's canvas counts them. The default
// printer is a folder of PDF files: PALLIX_PRINT_DIR, else "Printouts" in
// the program's folder, made when missing. Each job is a new file named by
// its title and start time ("Half Hour Sales 2026-03-05 14-07-31.pdf"); a
// file of that name is never replaced, the job gets " (2)", " (3)", ...
// instead.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/Clock.h"

namespace pallix {

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual int Resolution() const = 0;  // dots per inch
    virtual void SetFont(std::u16string_view name, double points, bool bold = false, bool italic = false) = 0;
    // The font of the canvas at another size.
    virtual void SetFontSize(double points) = 0;
    virtual void TextOut(int x, int y, std::u16string_view text) = 0;  // x, y: top left of the text
    virtual int TextWidth(std::u16string_view text) const = 0;
    virtual int TextHeight(std::u16string_view text) const = 0;
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // The paper's width in device units (a US Letter page unless the canvas
    // knows better), and the edge that a printer leaves blank.
    virtual int PageWidth() const { return Resolution() * 17 / 2; }
    int PrintableRight() const { return PageWidth() - Resolution() / 4; }
};

// A printer that cannot take the job (its folder cannot be made or written).
class PrinterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The printer folder (not made here).
std::filesystem::path PrinterFolder();

// Makes the folder when missing and creates the job's empty file in it,
// named by `title` and `start`. Throws PrinterError.
std::filesystem::path CreatePrintFile(const std::filesystem::path& folder, std::u16string_view title,
                                      const LocalTime& start);

// Prints one job on the default printer: `draw` on a US Letter page at
// `dotsPerInch`. A printer error is shown in the standard error box and
// nothing is left behind; the result is then empty, else the file written.
std::filesystem::path PrintJob(std::u16string_view title, int dotsPerInch, const std::function<void(Canvas&)>& draw);

}  // namespace pallix
