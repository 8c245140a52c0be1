// The main window on a desktop lower than 600 pixels: it sits in the top
// left corner within 640 x 450 and scrolls its client area; page changes
// scroll back to the top, the Tools menu and the warmer commands leave the
// view where it was.

#include <memory>

#include "pcpallix/InstallationPassword.h"
#include "tests/pcpallix/MainWindowTestSupport.h"
#include "ui/Application.h"
#include "ui/Desktop.h"

namespace pallix::test {
namespace {

struct Geometry {
    int desktopWidth, desktopHeight;
    bool small;
    int width, height;  // of a small window
};

class MainWindowGeometryTest : public MainWindowTest, public ::testing::WithParamInterface<Geometry> {
protected:
    void SetUp() override {
        SetDesktopSizeForTests(GetParam().desktopWidth, GetParam().desktopHeight);
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        SetDesktopSizeForTests(0, 0);
    }
};

TEST_P(MainWindowGeometryTest, SmallDesktopsGetTheTopLeftCornerAndScrollBars) {
    const Geometry g = GetParam();
    Start();
    ASSERT_TRUE(main_->FirstPaintDone());
    EXPECT_EQ(main_->HorzScrollBar.Visible(), g.small);
    EXPECT_EQ(main_->VertScrollBar.Visible(), g.small);
    if (!g.small) {
        EXPECT_GT(main_->Width(), 640);
        EXPECT_EQ(main_->ClientWidth(), main_->Width());
        return;
    }
    EXPECT_EQ(main_->Left(), 0);
    EXPECT_EQ(main_->Top(), 0);
    EXPECT_EQ(main_->Width(), g.width);
    EXPECT_EQ(main_->Height(), g.height);
    EXPECT_EQ(main_->HorzScrollBar.Increment(), 5);
    EXPECT_EQ(main_->VertScrollBar.Increment(), 5);
    // The view is the window less the menu bar and the bars.
    EXPECT_LT(main_->ClientWidth(), g.width);
    EXPECT_LT(main_->ClientHeight(), g.height);
    EXPECT_GE(main_->HorzScrollBar.Range(), main_->ClientWidth());
    EXPECT_GE(main_->VertScrollBar.Range(), main_->ClientHeight());
}

INSTANTIATE_TEST_SUITE_P(Desktops, MainWindowGeometryTest,
                         ::testing::Values(Geometry{800, 480, true, 640, 450},     // a netbook
                                           Geometry{640, 480, true, 640, 450},     // as wide as the window
                                           Geometry{1024, 599, true, 640, 450},    // one pixel short
                                           Geometry{1024, 600, false, 0, 0},       // large enough
                                           Geometry{1280, 1024, false, 0, 0}));

class SmallMainWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        SetDesktopSizeForTests(800, 480);
        MainWindowTest::SetUp();
        // The pages reach the main window as the program's main form.
        application_ = std::make_unique<Application>(argc_, nullptr);
        SetModalService(modal_.get());
        application_->SetMainForm(*main_);
        Start();
        // Content larger than the view in both directions.
        main_->HorzScrollBar.SetRange(900);
        main_->VertScrollBar.SetRange(700);
    }
    void TearDown() override {
        application_.reset();
        MainWindowTest::TearDown();
        SetDesktopSizeForTests(0, 0);
    }
    void ScrollAway() {
        main_->ScrollTo(40, 60);
        ASSERT_EQ(main_->HorzScrollBar.Position(), 40);
        ASSERT_EQ(main_->VertScrollBar.Position(), 60);
    }
    bool AtTopLeft() const { return main_->HorzScrollBar.Position() == 0 && main_->VertScrollBar.Position() == 0; }
    bool WhereLeft() const { return main_->HorzScrollBar.Position() == 40 && main_->VertScrollBar.Position() == 60; }

    int argc_ = 0;
    std::unique_ptr<Application> application_;
};

TEST_F(SmallMainWindowTest, PageChangesScrollBackToTheTop) {
    ScrollAway();
    ASSERT_TRUE(main_->TabControl1.SelectTab(2));
    EXPECT_EQ(main_->CurrentPage, &halfHour_);
    EXPECT_TRUE(AtTopLeft());

    ScrollAway();
    main_->SelectTabByKey(VK_F6);
    EXPECT_EQ(main_->CurrentPage, &warmer_);
    EXPECT_TRUE(AtTopLeft());

    // Also a page change that is refused (a product waits on Names and Mix).
    ScrollAway();
    names_.dayPartEnabled = false;
    EXPECT_FALSE(main_->TabControl1.SelectTab(3));
    EXPECT_TRUE(AtTopLeft());
}

TEST_F(SmallMainWindowTest, ToolsMenuAndWarmerCommandsKeepTheView) {
    ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
    ASSERT_TRUE(main_->TabControl1.SelectTab(4));
    // The page's work moves the view (as a control taking the focus can):
    // the command puts it back.
    warmer_.onCommand = [this] { main_->ScrollTo(0, 0); };
    ScrollAway();
    main_->Tools1Click();
    EXPECT_TRUE(WhereLeft());
    modal_->Expect(ModalKind::Password, u"", IDOK, u"quorb");
    main_->ClearWarmerItems[2]->Click();
    EXPECT_TRUE(WhereLeft());
    main_->ClearAllWarmers1.Click();
    EXPECT_TRUE(WhereLeft());
    main_->CopyWarmerItems[1]->Click();
    EXPECT_TRUE(WhereLeft());
    main_->PasteWarmerItems[3]->Click();
    EXPECT_TRUE(WhereLeft());
    main_->CopyDP2ConfigurationtoDP31.Click();
    EXPECT_TRUE(WhereLeft());
    EXPECT_EQ(modal_->Pending(), 0u);
}

TEST_F(SmallMainWindowTest, LanguageChangeScrollsBackToTheTop) {
    ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
    ScrollAway();
    modal_->Expect(ModalKind::Password, u"", IDOK, u"quorb");
    main_->LanguageItems[2]->Click();
    EXPECT_EQ(MainWindowSettings().GetLanguageIndex(), 2);
    EXPECT_TRUE(AtTopLeft());
}

}  // namespace
}  // namespace pallix::test
