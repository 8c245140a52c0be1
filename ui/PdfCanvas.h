#pragma once
// The printer canvas: a document drawn page by page into a PDF file.
// Positions and sizes are device units of the stated resolution (dots per
// inch), as a printer's canvas counts them; font sizes are in points.

#include <filesystem>
#include <memory>
#include <string>

#include "ui/Printer.h"

class QImage;
class QPdfWriter;
class QPainter;

namespace pallix {

struct PageSize {
    double widthMm = 215.9;   // US Letter
    double heightMm = 279.4;
    bool landscape = false;
};

class PdfCanvas : public Canvas {
public:
    PdfCanvas(std::filesystem::path file, int dotsPerInch = 300, PageSize page = {});
    ~PdfCanvas() override;  // ends the document if still open
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    // False when the file cannot be written.
    bool BeginDoc(std::u16string_view title = {});
    void NewPage();
    void EndDoc();
    bool Printing() const { return painter_ != nullptr; }

    int Resolution() const override { return dotsPerInch_; }
    int PageWidth() const override;  // printable width in device units
    int PageHeight() const;
    int PageNumber() const { return page_; }

    void SetFont(std::u16string_view name, double points, bool bold = false, bool italic = false) override;
    void SetFontSize(double points) override;
    void SetPenWidth(int width);
    void TextOut(int x, int y, std::u16string_view text) override;  // x, y: top left of the text
    int TextWidth(std::u16string_view text) const override;
    int TextHeight(std::u16string_view text) const override;
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Line(int x1, int y1, int x2, int y2) override;
    void Rectangle(int left, int top, int right, int bottom);
    // The whole image stretched into the rectangle.
    void DrawImage(int left, int top, int width, int height, const QImage& image);

private:
    std::filesystem::path file_;
    int dotsPerInch_;
    PageSize pageSize_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    int page_ = 0;
    int penX_ = 0;
    int penY_ = 0;
};

}  // namespace pallix
