/*
 * Draws a document into a PDF file through a painter that exists only between BeginDoc() and
 * EndDoc(). That painter marks the document as open: without it drawing and font calls do nothing
 * and text measures 0. MoveTo() only remembers a point, which LineTo() draws from and then moves
 * on.
 */
#include "ui/PdfCanvas.h"

#include <QImage>

#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <utility>

#include "ui/QtText.h"

namespace pallix {

PdfCanvas::PdfCanvas(std::filesystem::path file, int dotsPerInch, PageSize page)
    : file_(std::move(file)), dotsPerInch_(dotsPerInch), pageSize_(page) {}

PdfCanvas::~PdfCanvas() { EndDoc(); }

bool PdfCanvas::BeginDoc(std::u16string_view title) {
    // A second call while a document is open keeps that document and ignores the new title.
    if (painter_) return true;
    writer_ = std::make_unique<QPdfWriter>(QString::fromStdString(file_.string()));
    writer_->setResolution(dotsPerInch_);
    writer_->setPageSize(QPageSize(QSizeF(pageSize_.widthMm, pageSize_.heightMm), QPageSize::Millimeter));
    writer_->setPageOrientation(pageSize_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // With no margins the page width is that of the whole paper: 215.9 mm at 300 dots per inch
    // gives 2550 units.
    writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
    writer_->setTitle(ToQ(title));
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(writer_.get())) {
        // Both are dropped so that Printing() stays false and BeginDoc() can be tried again.
        painter_.reset();
        writer_.reset();
        return false;
    }
    page_ = 1;
    SetFont(u"DejaVu Sans", 10);
    return true;
}

void PdfCanvas::NewPage() {
    if (!painter_) return;
    writer_->newPage();
    ++page_;
}

void PdfCanvas::EndDoc() {
    if (!painter_) return;
    // The painter has to finish while the writer it draws on still exists.
    painter_->end();
    painter_.reset();
    writer_.reset();
}

// Without an open document this is 0, not the US Letter width of the base class.
int PdfCanvas::PageWidth() const { return writer_ ? writer_->width() : 0; }
int PdfCanvas::PageHeight() const { return writer_ ? writer_->height() : 0; }

void PdfCanvas::SetFont(std::u16string_view name, double points, bool bold, bool italic) {
    if (!painter_) return;
    QFont font(ToQ(name));
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    painter_->setFont(font);
}

void PdfCanvas::SetFontSize(double points) {
    if (!painter_) return;
    QFont font = painter_->font();
    font.setPointSizeF(points);
    painter_->setFont(font);
}

void PdfCanvas::SetPenWidth(int width) {
    if (!painter_) return;
    QPen pen = painter_->pen();
    pen.setWidth(width);
    painter_->setPen(pen);
}

void PdfCanvas::TextOut(int x, int y, std::u16string_view text) {
    if (!painter_) return;
    // Qt places text by its baseline, so the ascent is added to the top edge: y 100 with an ascent
    // of 40 draws at 140. Measuring against the writer gives the ascent in the document's units.
    const QFontMetrics metrics(painter_->font(), writer_.get());
    painter_->drawText(x, y + metrics.ascent(), ToQ(text));
}

int PdfCanvas::TextWidth(std::u16string_view text) const {
    if (!painter_) return 0;
    return QFontMetrics(painter_->font(), writer_.get()).horizontalAdvance(ToQ(text));
}

int PdfCanvas::TextHeight(std::u16string_view /*text*/) const {
    if (!painter_) return 0;
    // The line height of the font, the same for any text.
    return QFontMetrics(painter_->font(), writer_.get()).height();
}

void PdfCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void PdfCanvas::LineTo(int x, int y) {
    Line(penX_, penY_, x, y);
    MoveTo(x, y);
}

void PdfCanvas::Line(int x1, int y1, int x2, int y2) {
    if (painter_) painter_->drawLine(x1, y1, x2, y2);
}

void PdfCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (painter_) painter_->drawRect(left, top, right - left, bottom - top);
}

void PdfCanvas::DrawImage(int left, int top, int width, int height, const QImage& image) {
    if (painter_ && !image.isNull()) painter_->drawImage(QRect(left, top, width, height), image);
}

}  // namespace pallix
