// Every page of the program in the real main window on a desktop of
// 800 x 480: each takes its small size, sets the main window's scroll
// ranges so that everything on it can be scrolled into view, and the
// commands that change a page leave the view where it was.

#include <gtest/gtest.h>

#include <QWidget>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controller/forms/TDataTransfer.h"
#include "forecast/ForecastModel.h"
#include "forecast/PlanningServices.h"
#include "forecast/forms/TNewMixSales.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "pcpallix/InstallationPassword.h"
#include "pcpallix/ProgramSettings.h"
#include "pcpallix/TForm1.h"
#include "pcpallix/TForm9.h"
#include "pcpallix/THelpGroupBox.h"
#include "pcpallix/TPasswordDlg.h"
#include "languages/LanguageFactory.h"
#include "planning/PlanningLink.h"
#include "planning/forms/TForm5.h"
#include "planning/forms/THalfHourSales.h"
#include "planning/forms/TMgrSchedule.h"
#include "planning/forms/TProductMix.h"
#include "platform/Clock.h"
#include "platform/Modal.h"
#include "tests/core/PCPallixTreeTestSupport.h"
#include "ui/Application.h"
#include "ui/Desktop.h"
#include "ui/Timer.h"

namespace pallix::test {
namespace {

// The page's size on a small desktop, and the least scroll ranges (from the
// page's corner) that the page asks of the main window.
struct SmallPage {
    // Serves both as the tab to select and as the index handed to TForm1::Page, so the two
    // numberings have to agree.
    int tab;
    const char* name;
    int width, height;     // client area, at least
    // Horizontal first, then vertical. The page's own Left() and Top() are added before the
    // comparison with the main window's ranges.
    int ranges[2];
};

// Every page by language: Spanish and German (indexes 1 and 2) widen some.
std::vector<SmallPage> SmallPages(int language) {
    // Other languages, index 8 among them, get the same figures as index 0. They are lower bounds,
    // so a page that grows further for its texts still passes.
    const bool wide = language == 1 || language == 2;
    // Range and page size need not agree: the schedule is 640 wide but asks for a range of 630
    // only, while half hour sales is 725 wide and asks for 730.
    return {{0, "schedule", 640, 450, {630, 450}},
            {1, "names and mix", wide ? 800 : 705, 600, {wide ? 790 : 695, 550}},
            {2, "half hour sales", wide ? 745 : 725, 580, {wide ? 750 : 730, 623}},
            {3, "product settings", wide ? 800 : 705, 600, {wide ? 790 : 710, 600}},
            {4, "program PHU", 800, 600, {790, 600}},
            {5, "data transfer", wide ? 725 : 705, 600, {wide ? 730 : 710, 600}}};
}

// Builds the main window with its six pages anew for each test, with dialogs answered by a script.
// SetUp changes settings shared by the whole process, which TearDown has to put back.
class SmallDesktopPagesTest : public PCPallixTreeTest {
protected:
    void SetUp() override {
        // Comes before the base SetUp and before the main window and pages are built, so that a
        // size taken from the desktop during their construction comes from 800 x 480.
        SetDesktopSizeForTests(800, 480);
        PCPallixTreeTest::SetUp();
        // Set on the class and not on one timer, so it holds for the whole process until TearDown
        // clears it.
        Timer::SetDrivenByHand(true);
        ResetForecast();
        InstallPlanningServices();
        InstallLanguages();
        // A question that no test announced through Expect() becomes a test failure with its text
        // and the reason.
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << "unexpected question: " << std::string(r.text.begin(), r.text.end()) << " (" << why << ")";
        };
        std::filesystem::create_directories(root_ / "out");
        // The scripted password answers in the tests repeat this text, so a change here has to be
        // made there too.
        ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
        // A schedule of today that can be left.
        const LocalTime today = ToLocal(Now());
        // The day fills ten characters, zero-padded with dots between, and the terminator makes
        // eleven. It becomes a section name below and has to match the day the program takes as
        // today.
        char day[16];
        std::snprintf(day, sizeof day, "%04d.%02d.%02d", today.year, today.month, today.day);
        // Times appear twice, as text and as minutes after midnight: 4:00pm is 16 * 60 = 960, and
        // -1 goes with Open and Close. Binary mode keeps the \r\n as written, and the temporary
        // stream closes the file at the end of the statement, before any form is created.
        std::ofstream(Folder() / "LaborCfg.txt", std::ios::binary)
            << "[Manager Names]\r\nName1=Maria Lopez\r\nName2=James Carter\r\n[" << day
            << "]\r\nCount=2\r\nForecast=NONE\r\n1a=Maria Lopez\r\n1b=Open, 4:00pm\r\n1c=-1, 960\r\n"
               "2a=James Carter\r\n2b=4:00pm, Close\r\n2c=960, -1\r\n";

        // The program's forms in their order, the main window as the main form.
        main_ = std::make_unique<TForm1>();
        application_ = std::make_unique<Application>(argc_, nullptr);
        SetModalService(&modal_);
        application_->SetMainForm(*main_);
        // Installed before FormCreate runs, so that a start-up that gives up is reported as a
        // failure too.
        main_->hooks.terminate = [](int code) { ADD_FAILURE() << "the program ended with " << code; };
        RunHandler([this] { main_->FormCreate(); });
        warmer_ = std::make_unique<TForm5>();
        halfHour_ = std::make_unique<THalfHourSales>();
        productMix_ = std::make_unique<TProductMix>();
        transfer_ = std::make_unique<TDataTransfer>();
        RunHandler(transfer_->OnCreate);
        schedule_ = std::make_unique<TMgrSchedule>();
        names_ = std::make_unique<TNewMixSales>();
        // The settings are loaded between the two OnCreate handlers: data transfer has already run
        // its own, names and mix runs it afterwards.
        RunHandler(LoadProgramSettings);
        RunHandler(names_->OnCreate);
        namesPage_ = std::make_unique<PlainPage>(*names_);
        transferPage_ = std::make_unique<PlainPage>(*transfer_);
        // The argument order gives the tab numbers, 0 for the schedule to 5 for data transfer, the
        // same as in SmallPages. Two of the forms go in through a PlainPage wrapper, the other
        // four directly.
        main_->SetPages(*schedule_, *namesPage_, *halfHour_, *productMix_, *warmer_, *transferPage_);
        main_->SetDialogs(help_, password_, folder_);
        main_->Show();
        // Painted by a direct call, since no event loop runs here; the tests start only once the
        // first paint is done.
        main_->Paint();
        ASSERT_TRUE(main_->FirstPaintDone());
    }
    // The main window goes first, because SetPages gave it references to the pages. GoogleTest
    // also calls this after a fatal failure in SetUp, when some pointers are still null; reset()
    // does nothing on those.
    void TearDown() override {
        main_.reset();
        application_.reset();
        names_.reset();
        schedule_.reset();
        transfer_.reset();
        productMix_.reset();
        halfHour_.reset();
        warmer_.reset();
        SetPlanningServices(nullptr);
        Timer::SetDrivenByHand(false);
        ResetForecast();
        PCPallixTreeTest::TearDown();
        SetDesktopSizeForTests(0, 0);
    }

    // Selects the tab only if it is not current already, then paints the page and the main window
    // directly so that callers read the geometry after painting. A refused selection is recorded
    // as a failure, but the requested page is still returned.
    Form& Show(int tab) {
        if (main_->TabControl1.TabIndex() != tab) {
            EXPECT_TRUE(main_->TabControl1.SelectTab(tab));
        }
        Form& page = main_->Page(tab)->PageForm();
        page.Paint();
        main_->Paint();
        return page;
    }

    // Everything shown on the page lies inside it and inside the main
    // window's scroll ranges.
    void ExpectAllWithinReach(Form& page, const char* name) {
        const int rangeX = main_->HorzScrollBar.Range(), rangeY = main_->VertScrollBar.Range();
        for (const QObject* child : page.Client()->children()) {
            // Only direct children of the client area are looked at; a widget nested in a group
            // box counts through the box.
            const auto* w = qobject_cast<const QWidget*>(child);
            // isHidden() is true for a widget that was hidden itself, not for one that is merely
            // invisible because its parent is, so the latter is still measured.
            if (w == nullptr || w->isHidden()) continue;
            const QRect r = w->geometry();
            EXPECT_GE(r.left(), 0) << name << " " << w->metaObject()->className();
            EXPECT_GE(r.top(), 0) << name << " " << w->metaObject()->className();
            // QRect::right() is left + width - 1: a child at 100 with width 50 gives 149, and the
            // added 1 turns that into its true edge, 150.
            EXPECT_LE(r.right() + 1, page.ClientWidth()) << name << " " << w->metaObject()->className();
            EXPECT_LE(r.bottom() + 1, page.ClientHeight()) << name << " " << w->metaObject()->className();
            // Adding the page's position turns page coordinates into those of the main window, in
            // which the scroll range is counted.
            EXPECT_LE(page.Left() + r.right() + 1, rangeX) << name << " " << w->metaObject()->className();
            EXPECT_LE(page.Top() + r.bottom() + 1, rangeY) << name << " " << w->metaObject()->className();
        }
    }

    // Through the Language menu, behind the password.
    void ChooseLanguage(int index) {
        // Has to be queued before the click, because the menu item asks for the password while
        // Click() runs.
        modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
        main_->LanguageItems[static_cast<std::size_t>(index)]->Click();
        // A failed ASSERT leaves only this helper, so the calling test would go on and measure the
        // pages in the old language.
        ASSERT_EQ(MainWindowSettings().GetLanguageIndex(), index);
    }

    void ExpectEveryPageInReach(const std::vector<SmallPage>& pages) {
        for (const SmallPage& p : pages) {
            // Moves the view off the corner first; otherwise the two checks for position 0 would
            // pass without the view having been brought back.
            main_->ScrollTo(30, 30);
            Form& page = Show(p.tab);
            EXPECT_TRUE(page.Visible()) << p.name;
            EXPECT_EQ(main_->HorzScrollBar.Position(), 0) << p.name;
            EXPECT_EQ(main_->VertScrollBar.Position(), 0) << p.name;
            EXPECT_GE(page.ClientWidth(), p.width) << p.name;
            EXPECT_GE(page.ClientHeight(), p.height) << p.name;
            EXPECT_GE(main_->HorzScrollBar.Range(), page.Left() + p.ranges[0]) << p.name;
            EXPECT_GE(main_->VertScrollBar.Range(), page.Top() + p.ranges[1]) << p.name;
            ExpectAllWithinReach(page, p.name);
        }
    }

    // Declared ahead of the windows and so destroyed after them; SetModalService holds its
    // address.
    ScriptedModal modal_;
    int argc_ = 0;
    std::unique_ptr<Application> application_;
    // These three are constructed with the fixture itself, before SetUp runs and thus before the
    // desktop gets its small size.
    THelpGroupBox help_;
    TPasswordDlg password_;
    TForm9 folder_;
    std::unique_ptr<TForm1> main_;
    std::unique_ptr<TForm5> warmer_;
    std::unique_ptr<THalfHourSales> halfHour_;
    std::unique_ptr<TProductMix> productMix_;
    std::unique_ptr<TDataTransfer> transfer_;
    std::unique_ptr<TMgrSchedule> schedule_;
    std::unique_ptr<TNewMixSales> names_;
    std::unique_ptr<PlainPage> namesPage_, transferPage_;
};

TEST_F(SmallDesktopPagesTest, EveryPageTakesItsSmallSizeAndCanBeScrolledThrough) {
    EXPECT_EQ(main_->Left(), 0);
    EXPECT_EQ(main_->Top(), 0);
    EXPECT_EQ(main_->Width(), 640);
    EXPECT_EQ(main_->Height(), 450);
    ExpectEveryPageInReach(SmallPages(0));
    // The schedule fits its 640 pixels: nothing needs a sideways scroll.
    EXPECT_EQ(schedule_->ClientWidth(), 640);
    // An exact figure where the table gives only a lower bound, read after all six pages have been
    // shown.
    EXPECT_EQ(schedule_->ClientHeight(), 450);
}

TEST_F(SmallDesktopPagesTest, GermanWidensThePagesThatAskForIt) {
    // The pages already exist at this point, so they have to widen in place: names and mix goes
    // from at least 705 to at least 800, while the schedule and program PHU keep their figures.
    ChooseLanguage(2);
    ExpectEveryPageInReach(SmallPages(2));
}

TEST_F(SmallDesktopPagesTest, RussianKeepsEveryColumnAndCaptionInReach) {
    // The longer Russian texts: the product settings grid is wider than
    // its page, the half-hour captions longer than the room between them.
    ChooseLanguage(8);
    ExpectEveryPageInReach(SmallPages(8));
    // The loop above ended on data transfer, so half hour sales has to be brought back before its
    // captions are measured.
    Show(2);
    const Label* captions[] = {&halfHour_->Label1, &halfHour_->Label2, &halfHour_->Label3};
    for (int i = 1; i < 3; ++i) {
        const Label& before = *captions[i - 1];
        // sizeHint() is the room the text needs, whatever width the label was given. A caption at
        // 100 that needs 120 pushes the next one to 220 or beyond.
        EXPECT_GE(captions[i]->Left(), before.Left() + before.Widget()->sizeHint().width()) << i;
    }
}

TEST_F(SmallDesktopPagesTest, PagesLayThemselvesOutForTheSmallDesktop) {
    // Names and Mix: its 640 x 480 layout.
    EXPECT_EQ(names_->ListBox1.Height(), 245);
    // No Show(1) comes before these checks: the small layout has to be in place once SetUp is
    // through.
    EXPECT_EQ(names_->Label3.Width(), 350);
    EXPECT_EQ(names_->Label3.Height(), 25);
    EXPECT_EQ(names_->Label3.Top(), 10);
    EXPECT_EQ(names_->Label2.Width(), 25);
    // Nine tenths in whole numbers, rounded down: 873 / 10 gives 87, and the height below 369 / 10
    // gives 36.
    EXPECT_EQ(names_->DayPartBtn.Width(), 97 * 9 / 10);
    EXPECT_EQ(names_->DayPartBtn.Height(), 41 * 9 / 10);
    // The box has to reach at least to the right edge of Label2.
    EXPECT_GE(names_->MixUpdateGroupBox.Width(), names_->Label2.Left() + names_->Label2.Width());
    // Data Transfer: the status and the progress bar in the first screenful.
    Form& transfer = Show(5);
    EXPECT_EQ(transfer_->ProgressBar1.Width(), 393);
    EXPECT_EQ(transfer_->ProgressBar1.Height(), 25);
    // The 25 is the bar's height checked just above; with the page's Top() added, the bar's lower
    // edge is compared with the visible height, not with the scroll range.
    EXPECT_LE(transfer.Top() + transfer_->ProgressBar1.Top() + 25, main_->ClientHeight());
    EXPECT_GE(transfer_->Label1.Top(), transfer_->SendForecastAndGVTS.Top() + transfer_->SendForecastAndGVTS.Height());
    // The schedule's day labels.
    EXPECT_EQ(schedule_->Label6.Left(), 40);
    EXPECT_EQ(schedule_->Label6.Top(), 60);
    EXPECT_EQ(schedule_->Label3.Top(), 96);
}

TEST_F(SmallDesktopPagesTest, ChangesOnAPageLeaveTheViewWhereItWas) {
    Show(4);
    auto expectKept = [this](const char* what) {
        EXPECT_EQ(main_->HorzScrollBar.Position(), 50) << what;
        EXPECT_EQ(main_->VertScrollBar.Position(), 70) << what;
    };
    // Needs a page larger than the window. Against 640 x 450, ranges of 790 and 600 leave 150 each
    // way, enough for 50 and 70.
    main_->ScrollTo(50, 70);
    main_->Tools1Click();
    expectKept("tools menu");
    // Only clearing is expected to ask for the password; a question from any of the other commands
    // lands in onUnexpected.
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    main_->ClearWarmerItems[0]->Click();
    expectKept("clear warmer");
    main_->CopyWarmerItems[0]->Click();
    expectKept("copy warmer");
    main_->PasteWarmerItems[1]->Click();
    expectKept("paste warmer");
    warmer_->DayPartBtn.Click();
    expectKept("warmer day part");
    main_->CopyDP2ConfigurationtoDP31.Click();
    expectKept("copy day part 2");
    warmer_->FormShow();
    warmer_->Paint();
    expectKept("warmer show and paint");

    Show(1);
    // Set again, because selecting another page brings the view back to the corner.
    main_->ScrollTo(50, 70);
    names_->DayPartBtn.Click();
    names_->Paint();
    expectKept("names and mix day part");

    Show(5);
    main_->ScrollTo(50, 70);
    transfer_->FormShow();
    transfer_->Paint();
    expectKept("data transfer show and paint");
    // Shows that the password was really asked for. Without this, a clear command that did nothing
    // would pass too.
    EXPECT_EQ(modal_.Pending(), 0u);
}

}  // namespace
}  // namespace pallix::test
