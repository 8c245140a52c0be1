// The Data Transfer page: buttons by the number of controllers, Pallix Mode
// captions, workbook buttons, keys.
#include "test_plan_support.h"

#include "controller/forms/TDataTransfer.h"
#include "frame/Settings.h"
#include "platform/IniFile.h"

namespace pallix::plantest {
namespace {

// Adds nothing to PlanTest; it gives these tests a suite name of their own.
class PlanPage : public PlanTest {};

TEST_F(PlanPage, ButtonsFollowTheNumberOfControllers)
{
    // The flags b and c say whether the second and third send buttons show, and left is where the
    // first one then stands. A setting of 0 gives the same layout as 3.
    const struct { int setting; bool b, c; int left; } cases[] = {
        {1, false, false, 319}, {2, true, false, 231}, {3, true, true, 139}, {0, true, true, 139}};
    for (const auto& c : cases) {
        // Written before the page is made, so a new page is built for each setting.
        IniFile(SettingsFilePath()).WriteInt("Multi Serial Ports", "Setting", c.setting);
        TDataTransfer page;
        page.Show();
        page.FormCreate();
        EXPECT_EQ(page.SendKPData2.Visible(), c.b) << c.setting;
        EXPECT_EQ(page.SendKPData3.Visible(), c.c) << c.setting;
        EXPECT_EQ(page.SendKPData1.Left(), c.left) << c.setting;
        if (c.setting == 1) {
            EXPECT_EQ(page.SendKPData1.Caption(), u"     Send Forecast to        Kitchen Pallix");
        }
    }
}

TEST_F(PlanPage, PallixModeBeforeARecall)
{
    MainWindowSettings().SetPallixModeFlag(true);
    MainWindowSettings().SetGVTSFlag(true);
    TDataTransfer page;
    page.Show();
    page.FormPaint();
    EXPECT_EQ(page.SendKPData1.Caption(), Msg(356));
    EXPECT_FALSE(page.SendKPData1.Enabled());
    EXPECT_FALSE(page.ProgressBar1.Visible());
    EXPECT_EQ(page.KPLabel.Caption(), Msg(355));
    // Workbook on, label printer off.
    EXPECT_TRUE(page.KPPrintAndSend.Enabled());
    EXPECT_TRUE(page.KP_GVTS.Enabled());
    EXPECT_FALSE(page.SendForecastAndGVTS.Enabled());
    EXPECT_FALSE(page.SendGVTSFiles.Enabled());
}

TEST_F(PlanPage, FunctionKeysSwitchPages)
{
    // Three key presses, one recorded: plain F5 is passed on, while F5 with Shift and F8 are
    // ignored. The second press goes through the send button's own handler, which has to follow
    // the same rule as the form's.
    TDataTransfer page;
    std::vector<uint16_t> keys;
    page.selectTabByKey = [&keys](uint16_t key) { keys.push_back(key); };
    uint16_t f5 = VK_F5;
    page.FormKeyDown(f5, ssNone);
    page.SendKPData1KeyDown(f5, ssShift);
    uint16_t f8 = VK_F8;
    page.FormKeyDown(f8, ssNone);
    EXPECT_EQ(keys, std::vector<uint16_t>{VK_F5});
}

TEST_F(PlanPage, MissingCollectorShownInTheStatusBox)
{
    TDataTransfer page;
    page.Show();
    page.StartYRQeodRun();
    EXPECT_TRUE(page.YRQStatus.Visible());
    // ASSERT, because the next line reads the second entry. The failed start leaves its message
    // there and the timer off, so nothing goes on polling.
    ASSERT_EQ(page.YRQStatusListBox.Count(), 2);
    EXPECT_EQ(page.YRQStatusListBox.Item(1), Msg(258));
    EXPECT_FALSE(page.YrqTimer.Enabled());
}

}  // namespace
}  // namespace pallix::plantest
