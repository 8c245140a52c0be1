// The Tools menu's warmer commands of the main window on the "Program PHU"
// page: copy and paste a warmer, clear one behind the password, copy day
// part 2 to day part 3.

#include <gtest/gtest.h>

#include <memory>

#include "forecast/ForecastModel.h"
#include "forecast/PlanningServices.h"
#include "core/LangTrans.h"
#include "core/Settings.h"
#include "pcpallix/InstallationPassword.h"
#include "planning/forms/TForm5.h"
#include "tests/pcpallix/MainWindowTestSupport.h"

namespace pallix::test {
namespace {

// Drives the Tools menu of a real main window and checks the slots, pan texts and pan counts that
// result. SetUp joins a warmer page and simple test pages to the window, puts one product into
// three pans of day part 2 and opens the warmer page. The test is one chain of commands, so each
// step starts from the slots the step before it left. A slot number is the warmer's index times
// eight plus the pan, 0 to 71, and 24 reads as an empty slot.
class WarmerMenuTest : public PCPallixTreeTest {
protected:
    void SetUp() override {
        PCPallixTreeTest::SetUp();
        Timer::SetDrivenByHand(true);
        ResetForecast();
        SetPlanningServices(nullptr);
        // A question that no test scripted becomes a failure, so a command asking for the password
        // once too often is noticed.
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << "unexpected question: " << std::string(r.text.begin(), r.text.end()) << " (" << why << ")";
        };
        std::filesystem::create_directories(root_ / "out");
        ASSERT_TRUE(StoreInstallationPassword(u"quorb", Folder() / "PCPallixDefaults.ini"));
        warmer_ = std::make_unique<TForm5>();
        main_ = std::make_unique<TForm1>();
        main_->hooks.terminate = [](int) {};
        main_->SetPages(schedule_, names_, halfHour_, productMix_, *warmer_, transfer_);
        main_->SetDialogs(help_, password_, folder_);
        main_->FormCreate();
        DataHubSettings hub;
        LoadSettings(Ini(), hub);
        main_->Show();
        main_->Paint();

        ProductSlot p;
        p.PallixName = u"FRIES";
        p.WarmerType = u"Duke/PC PHU";
        p.HoldTime = 7;
        p.CookTime = 3;
        Forecast().SetProductDayPart2(4, p);
        for (int16_t s = 0; s < ForecastModel::kPhuSlots; ++s)
            for (int dp = 0; dp < 3; ++dp) Forecast().SetPhu(dp, s, ForecastModel::kEmptyPhu);
        for (int16_t s = 0; s < 8; s += 3) Forecast().SetPhu(1, s, 4);  // pans 0, 3, 6 of PHU 1
        // Set before the tab is selected, because the page is expected to open on this day part;
        // message 1 is the caption of day part 2.
        MainWindowSettings().SetCurrentDayPart(Msg(1));
        ASSERT_TRUE(main_->TabControl1.SelectTab(4));
        ASSERT_EQ(warmer_->DayPartBtn.Caption(), Msg(1));
    }
    // The window was handed *warmer_ by SetPages, so it is destroyed before the page.
    void TearDown() override {
        main_.reset();
        warmer_.reset();
        Timer::SetDrivenByHand(false);
        ResetForecast();
        PCPallixTreeTest::TearDown();
    }
    static int16_t Slot(int dp, int slot) { return Forecast().GetPhu(dp, static_cast<int16_t>(slot)); }

    ScriptedModal modal_;
    TestSchedule schedule_;
    TestPage names_{u"Names And Mix"};
    TestHalfHour halfHour_;
    TestPage productMix_{u"Product Mix"};
    TestPage transfer_{u"Data Transfer"};
    THelpGroupBox help_;
    TPasswordDlg password_;
    TForm9 folder_;
    std::unique_ptr<TForm5> warmer_;
    std::unique_ptr<TForm1> main_;
};

TEST_F(WarmerMenuTest, CopyPasteAndClearThroughTheToolsMenu) {
    main_->Tools1Click();
    EXPECT_TRUE(main_->SelectWarmerToCopy1.Enabled());
    EXPECT_FALSE(main_->SelectWarmerToPaste1.Enabled());
    main_->CopyWarmerItems[0]->Click();
    main_->FormPaint();  // the menu closing repaints the window
    main_->Tools1Click();
    ASSERT_TRUE(main_->SelectWarmerToPaste1.Enabled());
    main_->PasteWarmerItems[8]->Click();
    // Item 8 pastes into slots 64 to 71, so pans 0, 3 and 6 land in 64, 67 and 70.
    for (int pan = 0; pan < 8; ++pan) EXPECT_EQ(Slot(1, 64 + pan), pan % 3 == 0 ? 4 : 24) << pan;
    EXPECT_EQ(warmer_->PanCells[67]->Lines()[0], u"FRIES");
    // Three source pans plus three pasted ones.
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart2(4), 6);

    // Clearing asks for the installation password first.
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    // The answer has to be scripted before this click, since the question comes up during it.
    main_->ClearWarmerItems[0]->Click();
    for (int pan = 0; pan < 8; ++pan) EXPECT_EQ(Slot(1, pan), 24) << pan;
    EXPECT_EQ(Slot(1, 64), 4);
    EXPECT_EQ(warmer_->PanCells[0]->Lines()[0], u"-none-");
    // Clearing the first warmer takes its three pans off the six.
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart2(4), 3);

    main_->CopyDP2ConfigurationtoDP31.Click();
    EXPECT_EQ(Slot(2, 67), 4);
    EXPECT_EQ(Forecast().GetPansProgrammedDayPart3(4), 3);

    main_->ClearAllWarmers1.Click();  // the password holds for the run
    for (int s = 0; s < 72; ++s) EXPECT_EQ(Slot(1, s), 24) << s;
    EXPECT_EQ(Slot(2, 67), 4);  // another day part
    EXPECT_EQ(modal_.Pending(), 0u);
}

}  // namespace
}  // namespace pallix::test
