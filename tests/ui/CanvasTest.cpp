/*
 * Takes a PdfCanvas through a whole document in a real temp file: begin, measure, draw on two
 * pages, end, then read the file's first bytes back. A second test gives it a path in a folder
 * that does not exist, where BeginDoc must return false.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ui/PdfCanvas.h"

namespace pallix {
namespace {

TEST(PdfCanvas, WritesAPdfWithPagesInDeviceUnits) {
    // The process id in the name keeps test runs side by side from writing the same file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("pallix-canvas-" + std::to_string(::getpid()) + ".pdf");
    {
        PdfCanvas canvas(file, 300, PageSize{215.9, 279.4, false});
        ASSERT_TRUE(canvas.BeginDoc(u"Half Hour Sales"));
        EXPECT_NEAR(canvas.PageWidth(), 2550, 2);  // 8.5 inches at 300 dpi
        // 279.4 mm / 25.4 is 11 inches, times 300 dpi is 3300; the 2 dots allow for rounding.
        EXPECT_NEAR(canvas.PageHeight(), 3300, 2);
        canvas.SetFont(u"DejaVu Sans", 12, true);
        EXPECT_GT(canvas.TextWidth(u"05:00 AM to 05:30 AM"), canvas.TextWidth(u"05:00"));
        EXPECT_GT(canvas.TextHeight(u"X"), 30);  // 12 points are 50 dots at 300 dpi
        canvas.TextOut(100, 100, u"Half Hour Sales");
        canvas.MoveTo(100, 200);
        canvas.LineTo(2400, 200);
        canvas.NewPage();
        EXPECT_EQ(canvas.PageNumber(), 2);
        canvas.TextOut(100, 100, u"Page 2");
        canvas.EndDoc();
        EXPECT_FALSE(canvas.Printing());
    }
    std::ifstream in(file, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    std::filesystem::remove(file);
}

TEST(PdfCanvas, UnwritableFileFailsToBegin) {
    PdfCanvas canvas("/nonexistent-folder/report.pdf");
    EXPECT_FALSE(canvas.BeginDoc());
    EXPECT_FALSE(canvas.Printing());
}

}  // namespace
}  // namespace pallix
