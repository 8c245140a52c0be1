// The monitor's window offscreen: languages, proportions and the layout.
#include "MonitorWindowTestSupport.h"

#include <QCoreApplication>
#include <QFont>

#include <optional>

#include "../controller/SimProcess.h"
#include "monitor/MonitorLanguage.h"
#include "monitor/MonitorStrings.h"
#include "monitor/forms/CMainFrame.h"
#include "monitor/forms/CPasswordDlg.h"
#include "monitor/forms/CYRQView.h"
#include "platform/Modal.h"
#include "platform/Process.h"
#include "platform/WinPath.h"
#include "ui/InstallationPassword.h"
#include "ui/Timer.h"

namespace pallix::yrq::test {
namespace {

// Runs the monitor's main window offscreen, from the settings file to painted labels, laid out
// controls and printed PDF pages. The fixtures build on each other: an installation with a known
// password and a German library, then a started frame with its view, then a folder for printouts.
// A test writes its settings first, loads the setup from them and builds the frame on that setup,
// which has to outlive the frame because the frame writes the language back into it. Answers to
// dialogs are queued before the click that asks for them, and size changes are read after pending
// events have run.
class MonitorWindow : public MonitorWindowTest {
protected:
    void SetUp() override
    {
        MonitorWindowTest::SetUp();
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without
        // the password it answers with.
        ASSERT_TRUE(StoreInstallationPassword(u"quorb", inst_.Pcp() / "PCPallixDefaults.ini"));
        inst_.Yrq().WriteString("Settings", "XWNum", "R0001234");
        // The name has to stay YRQde.dll: it is the library name of index 3, and the language menu
        // finds files by this pattern.
        fs::copy_file(fs::path(PALLIX_MONITOR_RESOURCES) / "YRQde.dll", inst_.Folder() / "YRQde.dll");
    }
    // One resize can post further events, such as the frame's own correction of its size. Several
    // rounds let these arrive before a test reads the result.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Answers the password dialog with `password`; empty: cancelled.
    void AnswerPassword(const std::u16string& password)
    {
        // Only queues the answer, so it has to be called before the click that opens the dialog. A
        // wrong password needs a second entry for the message box that follows.
        if (password.empty())
            modal_.Expect(ModalKind::Password, u"", IDCANCEL);
        else
            modal_.Expect(ModalKind::Password, u"", IDOK, password);
    }

};

TEST_F(MonitorWindow, LanguageAtStartAndAtExit)
{
    struct Case {
        const char* locale;
        const char* language;  // [Settings] Language
        // The index written back at exit.
        int saved;
        const char16_t* grade;
        const char16_t* file;
    };
    // 0 in the settings means the user's locale: de_DE gives index 3, and 3 is then saved in place
    // of 0. fr_BE gives index 0, which has no library, so the texts stay English and 0 is saved.
    // Any other number wins over the locale, as the German locale with "1" shows, and is saved
    // unchanged even if no library belongs to it, as with 99 and 6.
    const Case cases[] = {
        {"de_DE.UTF-8", "0", 3, u"Note", u"&Datei"},
        {"fr_BE.UTF-8", "0", 0, u"Grade", u"&File"},
        {"C", "99", 99, u"Grade", u"&File"},
        {"C", "3", 3, u"Note", u"&Datei"},
        {"de_DE.UTF-8", "1", 1, u"Grade", u"&File"},
        {"C", "6", 6, u"Grade", u"&File"},  // no Japanese library: the program's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.language);
        ::setenv("LC_ALL", c.locale, 1);
        // Has to come before LoadSetup, which reads the file.
        inst_.Yrq().WriteString("Settings", "Language", c.language);
        auto setup = LoadSetup(" /d1");
        ASSERT_TRUE(setup);
        CMainFrame frame(*setup);
        frame.LoadLanguage();
        EXPECT_EQ(LoadString(IDS_GRADE), c.grade);
        EXPECT_EQ(frame.fileMenu.Caption(), c.file);
        // Stays set until the view has taken over the new texts at its next paint.
        EXPECT_TRUE(frame.IsLanguageChanged());
        frame.SaveLanguage();
        // SaveLanguage puts the index into the setup only; SaveExitSettings carries it into the
        // file. The default of −1 below tells a missing key from a saved 0.
        EXPECT_EQ(setup->language, c.saved);
        ASSERT_TRUE(SaveExitSettings(*setup));
        EXPECT_EQ(inst_.Yrq().ReadInt("Settings", "Language", -1), c.saved);
        frame.View().OnDestroy();
    }
}

TEST_F(MonitorWindow, LanguageMenuAndTheSwitchBehindThePassword)
{
    // Two files of one language, one without a language, one of a French
    // sublanguage that has no index of its own.
    fs::copy_file(inst_.Folder() / "YRQde.dll", inst_.Folder() / "YRQde_at.dll");
    std::ofstream(inst_.Folder() / "YRQxx.dll") << "[Strings]\n58025=X\n";
    std::ofstream(inst_.Folder() / "YRQfr_lu.dll") << "[Version]\nLanguage=0x140C\n[Strings]\n58025=Note fr\n";
    auto setup = LoadSetup(" /d1");
    ASSERT_TRUE(setup);
    CMainFrame frame(*setup);
    frame.LoadLanguage();
    CYRQView& view = frame.View();
    frame.toolsMenu.Click();  // opening the Tools menu builds the language menu
    // The program's own English comes first and needs no file. The files follow by name: YRQde,
    // YRQde_at, YRQfr_lu. YRQxx.dll is left out, as its language is 0.
    ASSERT_EQ(frame.LanguageIds(), (std::vector<uint16_t>{0x0409, 0x0407, 0x0407, 0x140C}));
    EXPECT_TRUE(frame.languageItem.Enabled());
    ASSERT_EQ(frame.languageItem.Count(), 4);
    EXPECT_TRUE(frame.LanguageMenuItem(0)->Checked());
    EXPECT_EQ(frame.LanguageMenuItem(0)->Caption(), u"American English (United States)");
    EXPECT_EQ(frame.LanguageMenuItem(1)->Caption(), u"Deutsch (Deutschland)");

    // A wrong password or a cancel changes nothing.
    AnswerPassword(u"wrong");
    modal_.Expect(ModalKind::MessageBox, u"Wrong Password!", IDOK);
    frame.LanguageMenuItem(1)->Click();
    AnswerPassword(u"");
    frame.LanguageMenuItem(1)->Click();
    EXPECT_EQ(frame.LanguageIndex(), 1);
    EXPECT_EQ(LoadString(IDS_GRADE), u"Grade");

    AnswerPassword(u"quorb");
    // Both German entries carry 0x0407, so the second file also leads to index 3. The frame's menu
    // and status texts change at once, without a paint.
    frame.LanguageMenuItem(2)->Click();
    EXPECT_EQ(frame.LanguageIndex(), 3);
    EXPECT_EQ(frame.fileMenu.Caption(), u"&Datei");
    EXPECT_EQ(frame.StatusText(), u"Bereit");
    view.Paint();  // the view's texts follow at its next paint
    EXPECT_FALSE(frame.IsLanguageChanged());
    EXPECT_EQ(view.gradeCaption.Caption(), u"Note");
    EXPECT_EQ(view.holdCaption.Caption(), u"Haltezeit");
    EXPECT_EQ(view.viewToday.Caption(), u"Heute anzeigen");
    // Opened again, because opening builds the menu and its check marks. The mark goes by language
    // id, which is the same for items 1 and 2.
    frame.toolsMenu.Click();
    EXPECT_FALSE(frame.LanguageMenuItem(1)->Checked());
    EXPECT_TRUE(frame.LanguageMenuItem(2)->Checked()) << "of two of one language the last is checked";
    EXPECT_FALSE(frame.LanguageMenuItem(0)->Checked());

    // French of Luxembourg has no index: English, saved as 1.
    AnswerPassword(u"quorb");
    frame.LanguageMenuItem(3)->Click();
    ASSERT_FALSE(modal_.Asked().empty());
    EXPECT_EQ(modal_.Asked().back().caption, u"Kennwort erforderlich") << "asked in the language in use";
    EXPECT_EQ(frame.LanguageIndex(), 1);
    // The file's own "Note fr" is not used: its id 0x140C leads to index 1, and that index has no
    // library.
    EXPECT_EQ(LoadString(IDS_GRADE), u"Grade");
    frame.SaveLanguage();
    EXPECT_EQ(setup->language, 1);
    // The list has four entries, so offsets 0 to 3 are valid. No answer is queued, as no password
    // may be asked for.
    frame.OnLanguageItem(kFirstLanguageItem + 9);  // outside the list: ignored
    EXPECT_EQ(frame.LanguageIndex(), 1);
    view.OnDestroy();
}

TEST_F(MonitorWindow, ChosenLanguageIsSaved)
{
    auto setup = LoadSetup(" /d1");
    ASSERT_TRUE(setup);
    CMainFrame frame(*setup);
    frame.LoadLanguage();
    ASSERT_EQ(frame.LanguageIndex(), 1);
    frame.toolsMenu.Click();
    AnswerPassword(u"quorb");
    frame.LanguageMenuItem(1)->Click();
    ASSERT_EQ(frame.LanguageIndex(), 3);
    // Read while the view is still alive, so it is the click that wrote the 3 and not the saving
    // at exit, which OnDestroy does below.
    EXPECT_EQ(inst_.Yrq().ReadInt("Settings", "Language", -1), 3) << "kept as soon as chosen";
    frame.View().OnDestroy();
    EXPECT_EQ(inst_.Yrq().ReadInt("Settings", "Language", -1), 3) << "and at exit";

    // A choice that cannot be kept is told.
    auto again = LoadSetup(" /d1");
    ASSERT_TRUE(again);
    CMainFrame second(*again);
    second.LoadLanguage();
    ASSERT_EQ(second.LanguageIndex(), 3);
    // The file can still be read but no longer written, so saving the choice fails.
    fs::permissions(inst_.Folder() / "YRQ.ini", fs::perms::owner_read | fs::perms::group_read);
    second.toolsMenu.Click();
    AnswerPassword(u"quorb");
    // The text is English although German was in use: the switch comes before the attempt to save.
    // It also stays in force when saving fails, as index 1 shows below.
    modal_.Expect(ModalKind::MessageBox, u"could not be saved", IDOK);  // in the language chosen
    second.LanguageMenuItem(0)->Click();
    Settle();
    // Nothing left in the queue proves that the message box was really shown.
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_EQ(second.LanguageIndex(), 1);
    // Writable again before OnDestroy, which saves the settings once more.
    fs::permissions(inst_.Folder() / "YRQ.ini", fs::perms::owner_read | fs::perms::owner_write);
    second.View().OnDestroy();
}

TEST_F(MonitorWindow, WindowKeepsItsProportion)
{
    auto setup = LoadSetup(" /d1");
    ASSERT_TRUE(setup);
    CMainFrame frame(*setup);
    frame.LoadLanguage();
    frame.Show();
    Settle();
    // A square to start from. Each of the next calls differs from the bounds before in one edge
    // only, and that edge tells the frame which side leads.
    frame.SetBounds(10, 10, 400, 400);
    Settle();
    frame.SetBounds(10, 10, 400, 500);  // the bottom edge dragged down
    Settle();
    EXPECT_EQ(frame.Width(), 500);
    EXPECT_EQ(frame.Height(), 500);
    frame.SetBounds(10, 10, 620, 500);  // the right edge dragged
    Settle();
    EXPECT_EQ(frame.Width(), 620);
    EXPECT_EQ(frame.Height(), 620);
    EXPECT_EQ(frame.Window()->minimumWidth(), 395);
    EXPECT_EQ(frame.View().Width(), frame.ClientWidth()) << "the view fills the window";

    // Japanese at 620 × 620: 1.7 times as wide.
    frame.ApplyLanguage(kJapanese);
    Settle();
    EXPECT_EQ(frame.Width(), 1054);
    EXPECT_EQ(frame.Height(), 620);
    EXPECT_EQ(frame.Window()->minimumWidth(), 671);
    EXPECT_EQ(frame.Window()->minimumHeight(), 395);
    // Only the height changes, so it leads: 500 × 17 / 10 = 850.
    frame.SetBounds(10, 10, 1054, 500);
    Settle();
    EXPECT_EQ(frame.Width(), 850);
    EXPECT_EQ(frame.Height(), 500);
    frame.View().OnDestroy();
}

TEST_F(MonitorWindow, CorporateWindowIsFixed)
{
    inst_.Yrq().WriteString("Settings", "CorpInst", "1");
    auto setup = LoadSetup(" /d1");
    ASSERT_TRUE(setup);
    CMainFrame frame(*setup);
    frame.LoadLanguage();
    frame.Show();
    Settle();
    frame.SetLock(1);
    // Taken after the lock, so a change of size by the lock itself would not count.
    const int w = frame.Width();
    const int h = frame.Height();
    frame.SetBounds(0, 0, w + 100, h);
    Settle();
    // A free window would answer the wider frame with a greater height. Here both sides go back to
    // what they were.
    EXPECT_EQ(frame.Width(), w);
    EXPECT_EQ(frame.Height(), h);
    frame.View().OnDestroy();
}

// Adds a running frame to the fixture. The order of the members matters: they are destroyed from
// the last to the first, so the frame goes before the setup it refers to, and the process goes
// last.
class MonitorLayout : public MonitorWindow {
protected:
    // Waits for the process to be ready before the frame is built. Settings and extra libraries
    // have to be in the folder before the call. It may be called again in one test once the old
    // frame is gone.
    void Start()
    {
        sim_.emplace(std::vector<std::string>{});
        ASSERT_TRUE(sim_->Ready());
        setup_ = LoadSetup(" /d1");
        ASSERT_TRUE(setup_);
        frame_ = std::make_unique<CMainFrame>(*setup_);
        frame_->Show();
        frame_->View().OnInitialUpdate();
        Settle();
    }
    void TearDown() override
    {
        // There is no frame if Start gave up early or the test has already closed it. Otherwise it
        // is closed and destroyed before the base takes down what it uses.
        if (frame_)
            frame_->Close();
        frame_.reset();
        MonitorWindow::TearDown();
    }
    // Qt gives −1 for a font set in points, so a comparison with this value also demands a size in
    // pixels.
    static int FontPixels(const Control& c) { return c.Widget()->font().pixelSize(); }

    std::optional<pallix::test::SimProcess> sim_;
    std::optional<MonitorSetup> setup_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MonitorLayout, AtTheCaptureSize)
{
    Start();
    CYRQView& v = frame_->View();
    ASSERT_TRUE(v.LayoutReady());
    // The window was made square after the capture: back to its size.
    v.OnSize(v.CaptureSize().width(), v.CaptureSize().height());
    const int cw = v.CaptureSize().width();
    // Template sizes stay; x follows the factor.
    EXPECT_EQ(v.gradeCaption.Width(), static_cast<int>(std::lround(50 * kUnitX)));
    // The tolerance of 1 is for the halving of an odd remainder.
    EXPECT_NEAR(v.gradeCaption.Left(), (cw - v.gradeCaption.Width()) / 2, 1) << "\"Grade\" is centred";
    EXPECT_NEAR(v.title.Left(), (cw - v.title.Width()) / 2, 1);
    // The 1 here and the 5 in the next check are pixels, added after the template units have been
    // scaled and rounded.
    EXPECT_EQ(v.gradeCaption.Top(), static_cast<int>(std::lround(60 * kUnitY)) + 1);
    EXPECT_EQ(v.holdFrame.Top(), static_cast<int>(std::lround(72 * kUnitY)) + 5);
    // "Cook or" directly above "Discard Delay", 2 pixels between.
    EXPECT_EQ(v.cookOrCaption.Left(), v.discardCaption.Left());
    EXPECT_EQ(v.cookOrCaption.Height(), v.discardCaption.Height());
    EXPECT_NEAR(v.cookOrCaption.Top() + v.cookOrCaption.Height() + 2, v.discardCaption.Top(), 1);
    // The outer lists 5 pixels further out than their columns.
    EXPECT_NEAR(v.holdList.Left(), v.holdCaption.Left() + (v.holdCaption.Width() - v.holdList.Width()) / 12 - 5, 2);
    // (cw − width) / 12 is the column's place without the 5 pixels. With 480 pixels left over that
    // would be 40, and the list starts at 35.
    EXPECT_LT(v.holdList.Left(), static_cast<int>((cw - v.holdList.Width()) / 12.0));
    EXPECT_GT(v.delayList.Left() + v.delayList.Width(),
              static_cast<int>((cw - v.delayList.Width()) * 12.0 / 13) + v.delayList.Width());
    // The second column takes what the first leaves, so the two fill the list exactly.
    EXPECT_EQ(v.holdList.ColumnWidth(1), v.holdList.Width() - v.holdList.ColumnWidth(0));
    EXPECT_EQ(v.holdList.Height(), v.holdList.ApproximateViewHeight(5) + 3);
    // Font sizes are cut to whole pixels, while the positions above are rounded.
    EXPECT_EQ(FontPixels(v.gradeLetter), static_cast<int>(36 * kFontScale));
    EXPECT_EQ(v.gradeLetter.Widget()->font().family(), "Arial");
    EXPECT_TRUE(v.gradeLetter.Widget()->font().bold());
}

TEST_F(MonitorLayout, WindowHasItsProportionAtStart)
{
    fs::copy_file(fs::path(PALLIX_MONITOR_RESOURCES) / "YRQru_ru.dll", inst_.Folder() / "YRQru_ru.dll");
    const struct {
        const char* language;
        int wide;  // width : height = wide : 10
    } cases[] = {{"1", 10}, {"3", 10}, {"9", 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Written before Start, which loads the setup from the file.
        inst_.Yrq().WriteString("Settings", "Language", c.language);
        Start();
        // Multiplied first: 17 / 10 on its own would be 1 in whole numbers.
        EXPECT_EQ(frame_->Width(), frame_->Height() * c.wide / 10);
        EXPECT_GE(frame_->Height(), 395);
        EXPECT_EQ(frame_->View().Width(), frame_->ClientWidth()) << "the view fills the window";
        // Laid out for the window's size: the date line at the bottom shows.
        const CYRQView& v = frame_->View();
        EXPECT_LE(v.bottomDate.Top() + v.bottomDate.Height(), v.ClientHeight() + 3) << "(a pixel or two of its edge aside)";
        EXPECT_GT(v.bottomDate.Top(), v.clock.Top());
        // The form keeps its designed size and type: the window grows to
        // its proportion (a square higher, 17 : 10 wider).
        EXPECT_GE(v.ClientWidth(), v.CaptureSize().width());
        EXPECT_GE(v.ClientHeight(), v.CaptureSize().height());
        frame_->Close();
        // Start assigns a new setup, so the frame that refers to the old one has to be gone by
        // then.
        frame_.reset();
        sim_.reset();
    }
}

TEST_F(MonitorLayout, DoubleSizeDoublesTheForm)
{
    Start();
    CYRQView& v = frame_->View();
    const int cw = v.ClientWidth();
    const int ch = v.ClientHeight();
    struct Place {
        int id, x, y, w, h, font;
    };
    std::vector<Place> before;
    const int ids[] = {1015, 1011, 1016, 1018, 1007, 1004, 1012, 1019, 1008, 1005, 1013,
                       1020, 1009, 1017, 1006, 1014, 1000, 1010, 1021, 1030, 1031, 1032};
    for (int id : ids) {
        const Control* c = v.LaidOutControl(id);
        ASSERT_NE(c, nullptr) << id;
        // The places are whole pixels, already rounded once. Doubling them doubles that error too,
        // hence the tolerances below.
        before.push_back({id, c->Left(), c->Top(), c->Width(), c->Height(), v.FontHeightOf(id)});
    }
    // Drives the layout alone: the view is told a doubled client size while the window keeps its
    // own.
    v.OnSize(2 * cw, 2 * ch);
    for (const Place& p : before) {
        SCOPED_TRACE(p.id);
        const Control* c = v.LaidOutControl(p.id);
        // These three have to be ReportList controls, as the cast below relies on it.
        const bool list = p.id >= 1012 && p.id <= 1014;
        // The 5 pixels of the outer lists do not grow with the form. A list at 35 belongs to a
        // column at 40, so at double size it is expected at 2 × 40 − 5 = 75, not at 70.
        const int shift = p.id == 1012 ? -5 : p.id == 1014 ? 5 : 0;
        EXPECT_NEAR(c->Left() - shift, 2 * (p.x - shift), 2);
        EXPECT_NEAR(c->Top(), 2 * p.y, p.id == 1009 ? 4 : 2);
        EXPECT_NEAR(c->Width(), 2 * p.w, 2);
        if (list)
            EXPECT_EQ(c->Height(), static_cast<const ReportList*>(c)->ApproximateViewHeight(5) + 3)
                << "a list's height is that of five rows";
        else
            EXPECT_NEAR(c->Height(), 2 * p.h, 2);
        EXPECT_NEAR(v.FontHeightOf(p.id), 2 * p.font, 2);
    }
    // Back at the capture size everything is where it was.
    v.OnSize(cw, ch);
    // Compared exactly: going to the double size and back must not leave any rounding behind.
    for (const Place& p : before) {
        const Control* c = v.LaidOutControl(p.id);
        EXPECT_EQ(c->Left(), p.x) << p.id;
        EXPECT_EQ(c->Top(), p.y) << p.id;
    }
}

TEST_F(MonitorLayout, NarrowListLeavesTheSecondColumnNone)
{
    Start();
    CYRQView& v = frame_->View();
    v.OnSize(60, v.ClientHeight());
    EXPECT_GT(v.holdList.ColumnWidth(0), v.holdList.Width());
    // The first column alone is wider than the list here. The rest would be negative, and it is
    // held at 0.
    EXPECT_EQ(v.holdList.ColumnWidth(1), 0);
}

TEST_F(MonitorLayout, FaceNameFollowsTheLanguage)
{
    Start();
    CYRQView& v = frame_->View();
    // German comes last on purpose: the labels checked after the loop are those of the last
    // language, and its library is in the folder.
    const std::pair<int, const char*> cases[] = {{kJapanese, "MS Mincho"}, {kKorean, "Batang"}, {12, "Arial"}, {3, "Arial"}};
    for (const auto& [language, face] : cases) {
        frame_->ApplyLanguage(language);
        // The size is the same as before; the call is there because the layout sets the fonts.
        v.OnSize(v.ClientWidth(), v.ClientHeight());
        EXPECT_EQ(v.title.Widget()->font().family(), face) << language;
        EXPECT_EQ(v.holdList.Widget()->font().family(), face) << language;
        EXPECT_EQ(v.viewToday.Widget()->font().family(), face) << language;
    }
    // The labels follow the language at the next paint.
    v.Paint();
    EXPECT_EQ(v.holdList.ItemText(0, 0), u"\u00d6ffnung-10:30");
    EXPECT_EQ(v.delayList.ItemText(5, 0), u"Gesamt");
    // Only the first column holds labels, so a change of language must leave the second one alone.
    EXPECT_EQ(v.holdList.ItemText(5, 1), u"0") << "the counts stay";
}

TEST_F(MonitorLayout, ClockShowsTheTime)
{
    Start();
    CYRQView& v = frame_->View();
    v.clock.DrawTime(9, 5);
    EXPECT_EQ(v.clock.Cells(), (std::array<int, 5>{kUnlitCell, 9, kColonCell, 0, 5}));
    const QImage shot = v.clock.Widget()->grab().toImage();
    // Five cells of equal width, so the second one runs from cell to 2 × cell − 1.
    const int cell = v.clock.Width() / 5;
    ASSERT_GT(cell, 0);
    // The second cell shows a 9: its middle segment is lit.
    bool red = false;
    for (int x = cell; x < 2 * cell; ++x)
        red = red || shot.pixel(x, shot.height() / 2) == qRgb(255, 0, 0);
    EXPECT_TRUE(red);
    // Runs the timer's handler at once instead of waiting for it. Only the last digit of the hour
    // is compared, as the minute can turn before LocalNow is read.
    v.clockTimer.Fire();
    const LocalTime now = LocalNow();
    EXPECT_EQ(v.clock.Cells()[1], now.hour % 10);
}

}  // namespace
}  // namespace pallix::yrq::test

#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

#include <regex>

#include "monitor/forms/MonitorPrint.h"
#include "ui/PopupMenu.h"

namespace pallix::yrq::test {
namespace {

// Pages and their media boxes of a PDF file written by the printer.
struct PdfPages {
    int count = 0;
    // Stays false if no media box is found.
    bool landscape = false;
};
// Searches the raw bytes for page objects and takes the orientation from the first media box
// alone. A square page does not count as landscape.
PdfPages ReadPdf(const fs::path& file)
{
    const std::string bytes = TempInstall::Read(file);
    PdfPages p;
    // The [^s] keeps the /Pages node, the parent of the pages, out of the count.
    const std::regex page("/Type\\s*/Page[^s]");
    p.count = static_cast<int>(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()));
    std::smatch m;
    const std::regex box("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)");
    if (std::regex_search(bytes, m, box))
        p.landscape = std::stod(m[1]) > std::stod(m[2]);
    return p;
}

TEST(MonitorPrint, ImageOnThePage)
{
    EXPECT_EQ(ImagePlacement(500, 400, 800, 1000), QRect(0, 0, 500, 400)) << "at screen size";
    EXPECT_EQ(ImagePlacement(800, 400, 800, 1000), QRect(0, 0, 800, 400)) << "as wide as the page: at its size";
    // Larger: smaller, in proportion (never squeezed one way).
    EXPECT_EQ(ImagePlacement(1600, 400, 800, 1000), QRect(0, 0, 800, 200));
    // The height is the tighter side: 1000 / 1200 of 300 is 250. For the 17 : 10 window it is the
    // width: 620 × 816 / 1054 = 480.
    EXPECT_EQ(ImagePlacement(300, 1200, 800, 1000), QRect(0, 0, 250, 1000));
    EXPECT_EQ(ImagePlacement(1200, 300, 1000, 700), QRect(0, 0, 1000, 250)) << "landscape";
    EXPECT_EQ(ImagePlacement(1054, 620, 816, 1056), QRect(0, 0, 816, 480)) << "a 17 : 10 window on a portrait page";
    // On the paper: within what a printer leaves blank at its edges.
    EXPECT_EQ(PrintedImagePlacement(500, 400, 816, 1056), QRect(kPrinterMargin, kPrinterMargin, 500, 400));
    // The square is as wide as the paper, so it shrinks to the width left between the two margins;
    // the height follows.
    EXPECT_EQ(PrintedImagePlacement(816, 816, 816, 1056),
              QRect(kPrinterMargin, kPrinterMargin, 816 - 2 * kPrinterMargin, 816 - 2 * kPrinterMargin));
}

TEST(MonitorPrint, FitCommands)
{
    // With the flag set the side is half the work area's width, 1280 / 2; the landscape side is
    // larger.
    EXPECT_EQ(FitSide(1280, 1024, true), 640);
    EXPECT_EQ(FitSide(1280, 1024, false), 870);
    EXPECT_EQ(FitPlacement(100, 50, 1280, 1024, 640), QRect(100, 50, 640, 640));
    // The furthest left is 1280 − 640 = 640 and the furthest top 1024 − 640 = 384, so 700 and 500
    // are pulled back to these.
    EXPECT_EQ(FitPlacement(700, 500, 1280, 1024, 640), QRect(640, 384, 640, 640)) << "moved back onto the work area";
    EXPECT_EQ(FitPlacement(100, 50, 1280, 1024, 870), QRect(100, 50, 870, 870));
    // A work area twice as wide as high: as high as it and half as wide.
    EXPECT_EQ(FitPlacement(100, 50, 2000, 800, FitSide(2000, 800, true)), QRect(100, 0, 1000, 800));
    // A side of 700 fits neither way, so the window becomes a square of the shorter side, 500, in
    // the corner. In the next check 600 fits the width of 800: only the height is cut to 500, and
    // the left of 10 can stay.
    EXPECT_EQ(FitPlacement(10, 10, 600, 500, 700), QRect(0, 0, 500, 500));
    EXPECT_EQ(FitPlacement(10, 10, 800, 500, 600), QRect(10, 0, 600, 500));
}

// Sends printouts to a folder of the installation, where the tests find them as PDF files.
class MonitorPrinting : public MonitorLayout {
protected:
    void SetUp() override
    {
        MonitorLayout::SetUp();
        ::setenv("PALLIX_PRINT_DIR", (inst_.Root() / "Printouts").c_str(), 1);
    }
    void TearDown() override
    {
        // The runner may hold references to locals of the test that has ended, and the orientation
        // is shared by the whole process, so both are put back for the next test.
        SetPopupMenuRunner(nullptr);
        SetPrinterLandscape(false);
        ::unsetenv("PALLIX_PRINT_DIR");
        MonitorLayout::TearDown();
    }
};

TEST_F(MonitorPrinting, PrintTheViewAndFitIt)
{
    Start();
    CYRQView& v = frame_->View();
    const fs::path file = v.PrintView();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.parent_path(), inst_.Root() / "Printouts");
    EXPECT_EQ(v.PrintedImage().size(), QSize(v.ClientWidth(), v.ClientHeight()));
    PdfPages pdf = ReadPdf(file);
    EXPECT_EQ(pdf.count, 1);
    EXPECT_FALSE(pdf.landscape);

    // The right-button menu: landscape fit, then print the screen.
    std::vector<unsigned> offered;
    // Plays the user at the menu: it notes the commands offered and returns the one chosen.
    SetPopupMenuRunner([&](const std::vector<PopupItem>& items) {
        offered.clear();
        for (const auto& i : items)
            offered.push_back(i.command);
        return 57639u;
    });
    v.OnRButtonDown(10, 10);
    EXPECT_EQ(offered, (std::vector<unsigned>{57638, 57639, 57608}));
    Settle();
    const QRect work = frame_->Window()->screen()->availableGeometry();
    // The sides come from the right and lower edge of the work area, its own offset included. The
    // expected width is capped at that right edge.
    const int side = FitSide(work.x() + work.width(), work.y() + work.height(), false);
    EXPECT_EQ(frame_->Width(), std::min(side, work.x() + work.width()));
    // The landscape fit also turns the printer, and the next printout depends on it.
    EXPECT_TRUE(PrinterLandscape());
    SetPopupMenuRunner([](const std::vector<PopupItem>&) { return 57608u; });
    const auto before = FindFiles(inst_.Root() / "Printouts", "*.pdf").size();
    v.OnRButtonDown(10, 10);
    const auto files = FindFiles(inst_.Root() / "Printouts", "*.pdf");
    ASSERT_EQ(files.size(), before + 1);
    bool landscape = false;
    // The new file's name is not known, so all are read. The first printout was portrait, so a
    // landscape page can only come from the second.
    for (const auto& f : files)
        landscape = landscape || ReadPdf(inst_.Root() / "Printouts" / f).landscape;
    EXPECT_TRUE(landscape);
}

TEST_F(MonitorPrinting, PreviewAndPageSetUpAreQts)
{
    Start();
    int previews = 0;
    // Gets both kinds of dialog and tells them apart by type. The result says whether the dialog
    // was accepted.
    SetPrintDialogRunner([&](QDialog& d) {
        if (auto* setup = dynamic_cast<QPageSetupDialog*>(&d)) {
            setup->printer()->setPageOrientation(QPageLayout::Landscape);
            return true;
        }
        EXPECT_NE(dynamic_cast<QPrintPreviewDialog*>(&d), nullptr);
        ++previews;
        return false;
    });
    frame_->previewItem.Click();
    EXPECT_EQ(previews, 1);
    EXPECT_FALSE(frame_->View().PrintedImage().isNull());
    EXPECT_TRUE(FindFiles(inst_.Root() / "Printouts", "*.pdf").empty()) << "a preview prints nothing";
    frame_->setupItem.Click();
    EXPECT_TRUE(PrinterLandscape());
    SetPrintDialogRunner([](QDialog&) { return false; });
    frame_->setupItem.Click();
    EXPECT_TRUE(PrinterLandscape()) << "cancelled: unchanged";
    // TearDown resets the menu's runner but not this one.
    SetPrintDialogRunner(nullptr);
}

TEST_F(MonitorPrinting, CorporateRightClickShowsNothing)
{
    inst_.Yrq().WriteString("Settings", "CorpInst", "1");
    Start();
    bool asked = false;
    SetPopupMenuRunner([&](const std::vector<PopupItem>&) {
        asked = true;
        // 0 means that no command was chosen.
        return 0u;
    });
    frame_->View().OnRButtonDown(10, 10);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(frame_->previewItem.Visible());
}

TEST_F(MonitorPrinting, ChartWindowsPrintLandscape)
{
    Start();
    CYRQView& v = frame_->View();
    SetPopupMenuRunner([](const std::vector<PopupItem>& items) {
        EXPECT_EQ(items.size(), 1u);
        // EXPECT does not stop the runner, so an empty menu has to be caught before the first item
        // is read.
        return items.empty() ? 0u : items[0].command;
    });
    // Called directly, so the chart is set up without a modal loop. The error chart prints from
    // its right-button menu, the grade chart from its button, which makes the two files below.
    v.errorChartDlg.OnInitDialog();
    v.errorChartDlg.OnRButtonDown(5, 5);
    v.gradeChartDlg.OnInitDialog();
    v.gradeChartDlg.printButton.Click();
    const auto files = FindFiles(inst_.Root() / "Printouts", "*.pdf");
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) {
        const PdfPages pdf = ReadPdf(inst_.Root() / "Printouts" / f);
        EXPECT_EQ(pdf.count, 1);
        // Landscape although nothing here has turned the printer: the charts do not follow the
        // orientation used for the view.
        EXPECT_TRUE(pdf.landscape);
    }
}

}  // namespace
}  // namespace pallix::yrq::test
