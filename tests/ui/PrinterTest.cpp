/*
 * Runs PrintJob against a temporary folder and checks the PDF files it leaves there. The fixture
 * points the print folder at that place through an environment variable, fixes the clock so that
 * file names can be predicted, and scripts the message boxes. A job returns the path of its file,
 * or an empty path after telling the user about a failure in an error box. The failure tests check
 * that box and that no partial file remains.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Modal.h"
#include "ui/Printer.h"

namespace pallix {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
protected:
    // Gives each test its own folder. mkdtemp writes the unique name over the X characters in
    // place, which is why it gets the string's own buffer and why the path is taken from it only
    // afterwards. A message box that no test announced counts as a failure.
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "printer-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ::setenv("PALLIX_PRINT_DIR", (dir_ / "Printouts").c_str(), 1);
        SetClock(&clock_);
        modal_.onUnexpected = [](const ModalRequest&, const std::string& why) { ADD_FAILURE() << why; };
    }
    // Undoes the process-wide settings. The clock is a member of this fixture, so it must be unset
    // before the fixture is destroyed.
    void TearDown() override {
        SetClock(nullptr);
        ::unsetenv("PALLIX_PRINT_DIR");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Names in sorted order, because a directory is listed in no particular order. A folder that
    // does not exist gives an empty list instead of an exception.
    static std::vector<std::string> Files(const fs::path& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // This time appears in the expected file names, with dashes for the colons.
    FixedClock clock_{FromLocal(2026, 3, 5, 14, 7, 31)};
    ScriptedModal modal_;
    fs::path dir_;
};

TEST_F(PrinterTest, EachJobIsANewPdfNamedByTitleAndTime) {
    EXPECT_EQ(PrinterFolder(), dir_ / "Printouts");
    std::vector<int> resolutions;
    const auto draw = [&](Canvas& canvas) {
        resolutions.push_back(canvas.Resolution());
        canvas.SetFont(u"DejaVu Sans", 12);
        canvas.TextOut(400, 400, u"05:00 AM to 05:30 AM    20 ");
    };
    const fs::path first = PrintJob(u"Half Hour Sales", 600, draw);
    // Title and time equal those of the first job, so this file gets " (2)" added to its name.
    const fs::path second = PrintJob(u"Half Hour Sales", 600, draw);  // same second: not replaced
    // A slash would split the name into folder and file, so it becomes an underscore.
    const fs::path slashed = PrintJob(u"Sales/Day", 600, draw);
    EXPECT_EQ(resolutions, (std::vector<int>{600, 600, 600}));
    EXPECT_EQ(first, dir_ / "Printouts" / "Half Hour Sales 2026-03-05 14-07-31.pdf");
    // The numbered file sorts first because a space comes before a dot.
    EXPECT_EQ(Files(dir_ / "Printouts"),
              (std::vector<std::string>{"Half Hour Sales 2026-03-05 14-07-31 (2).pdf",
                                        "Half Hour Sales 2026-03-05 14-07-31.pdf",
                                        "Sales_Day 2026-03-05 14-07-31.pdf"}));
    for (const fs::path& file : {first, second, slashed}) {
        std::ifstream in(file, std::ios::binary);
        // Every PDF starts with these five characters, so real output was written under each name.
        std::string head(5, '\0');
        in.read(head.data(), 5);
        EXPECT_EQ(head, "%PDF-") << file;
    }
}

TEST_F(PrinterTest, AnUnwritableFolderIsAPrinterErrorAndLeavesNoFile) {
    // The temporary stream closes at the end of the statement, leaving a plain file. No folder can
    // be made below a file, so the job has to fail.
    std::ofstream(dir_ / "blocker") << "a file where the folder should be";
    ::setenv("PALLIX_PRINT_DIR", (dir_ / "blocker" / "Printouts").c_str(), 1);
    modal_.Expect(ModalKind::ErrorBox, u"cannot be made", IDOK);
    bool drawn = false;
    EXPECT_TRUE(PrintJob(u"Half Hour Sales", 600, [&](Canvas&) { drawn = true; }).empty());
    // The folder is dealt with before the drawing function is called.
    EXPECT_FALSE(drawn);
    // Nothing pending means the announced box really appeared.
    EXPECT_EQ(modal_.Pending(), 0U);
    EXPECT_EQ(Files(dir_), (std::vector<std::string>{"blocker"}));
}

TEST_F(PrinterTest, AFailedDrawingLeavesNoFileBehind) {
    modal_.Expect(ModalKind::ErrorBox, u"out of paper", IDOK);
    // The exception stops inside PrintJob: its text goes to the error box and the caller sees only
    // an empty path.
    EXPECT_TRUE(PrintJob(u"Report", 300, [](Canvas&) { throw PrinterError("out of paper"); }).empty());
    EXPECT_TRUE(Files(dir_ / "Printouts").empty());
}

}  // namespace
}  // namespace pallix
