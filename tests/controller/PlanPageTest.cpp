// The Data Transfer page: buttons by the number of controllers, Pallix Mode
// captions, workbook buttons, keys.
#include "PlanTestSupport.h"

#include "controller/forms/TDataTransfer.h"
#include "core/Settings.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace pallix::plantest {
namespace {

class PlanPage : public PlanTest {};

TEST_F(PlanPage, ButtonsFollowTheNumberOfControllers)
{
    const struct { int setting; bool b, c; int left; } cases[] = {
        {1, false, false, 319}, {2, true, false, 231}, {3, true, true, 139}, {0, true, true, 139}};
    for (const auto& c : cases) {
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

// A workbook button is enabled only when it has a command: the settings and
// the workbook dialog never enable one that does nothing.
TEST_F(PlanPage, WorkbookButtonsWithoutACommandStayDisabled)
{
    MainWindowSettings().SetGVTSFlag(true);
    MainWindowSettings().SetLP2Enabled(true);
    TDataTransfer page;
    page.Show();
    const std::vector<Button*> all = {&page.KPPrintAndSend, &page.KPPrintOnly, &page.SendForecastAndGVTS,
                                      &page.SendGVTSFiles, &page.KP_GVTS};
    page.FormPaint();
    page.WorkbookChosen(true);
    for (const Button* b : all)
        EXPECT_TRUE(b->Enabled()) << std::string(b->Caption().begin(), b->Caption().end());
    page.WorkbookChosen(false);
    EXPECT_FALSE(page.KPPrintOnly.Enabled());
    EXPECT_TRUE(page.KP_GVTS.Enabled()) << "a cancelled dialog leaves KP_GVTS as it was";

    for (Button* b : all) b->OnClick = nullptr;
    page.FormPaint();
    page.WorkbookChosen(true);
    for (const Button* b : all)
        EXPECT_FALSE(b->Enabled()) << std::string(b->Caption().begin(), b->Caption().end());
}

TEST_F(PlanPage, ControlsAreReadableAtTheirDesignedPlaces)
{
    TDataTransfer page;
    page.Show();
    page.FormCreate();
    page.FormShow();
    page.FormPaint();
    for (const Button* b : {&page.SendKPData1, &page.SendKPData2, &page.SendKPData3})
        EXPECT_TRUE(b->WordWrap()) << "long send captions wrap";
    // Every button of the page has a caption and a place of its own: none is
    // left as an empty box over the help button.
    const QRect help = page.HelpNow.Widget()->geometry();
    for (const Button* b : {&page.SendForecastAndGVTS, &page.SendGVTSFiles, &page.KPPrintAndSend, &page.KPPrintOnly,
                            &page.KP_GVTS}) {
        EXPECT_FALSE(b->Caption().empty());
        EXPECT_FALSE(b->Widget()->geometry().intersects(help)) << std::string(b->Caption().begin(), b->Caption().end());
    }
    EXPECT_EQ(page.HelpNow.Caption(), Msg(230));
    EXPECT_LE(QFontMetrics(page.HelpNow.Widget()->font()).height(), page.HelpNow.Height())
        << "the help caption fits its 25 pixels";
    // "Update Status Bar" stays centred over the progress bar.
    const int labelCentre = page.Label1.Left() + page.Label1.Width() / 2;
    const int barCentre = page.ProgressBar1.Left() + page.ProgressBar1.Width() / 2;
    EXPECT_LE(std::abs(labelCentre - barCentre), 1);
    page.FormShow();
    EXPECT_LE(std::abs(page.Label1.Left() + page.Label1.Width() / 2 - barCentre), 1) << "and on a later visit";
}

// A screen reader names every button of the page by the caption it shows,
// the send buttons whose captions wrap on two lines included.
TEST_F(PlanPage, EveryButtonHasItsCaptionAsItsAccessibleName)
{
    for (bool pallixMode : {false, true}) {
        MainWindowSettings().SetPallixModeFlag(pallixMode);
        TDataTransfer page;
        page.Show();
        page.FormCreate();
        page.FormShow();
        page.FormPaint();
        for (const Button* b : {&page.SendKPData1, &page.SendKPData2, &page.SendKPData3, &page.SendForecastAndGVTS,
                                &page.SendGVTSFiles, &page.KPPrintAndSend, &page.KPPrintOnly, &page.KP_GVTS,
                                &page.HelpNow, &page.DoneButton}) {
            QAccessibleInterface* access = QAccessible::queryAccessibleInterface(b->Widget());
            ASSERT_NE(access, nullptr);
            const QString shown = QString::fromStdU16String(b->ShownText()).simplified();
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_EQ(access->text(QAccessible::Name).simplified(), shown) << pallixMode << " " << shown.toStdString();
        }
    }
    MainWindowSettings().SetPallixModeFlag(false);
}

TEST_F(PlanPage, FunctionKeysSwitchPages)
{
    TDataTransfer page;
    std::vector<uint16_t> keys;
    page.selectTabByKey = [&keys](uint16_t key) { keys.push_back(key); };
    uint16_t f5 = VK_F5;
    page.FormKeyDown(f5, ssNone);
    page.SendKPData1KeyDown(f5, ssShift);
    uint16_t f8 = VK_F8;
    page.FormKeyDown(f8, ssNone);
    EXPECT_EQ(keys, std::vector<uint16_t>{VK_F5});

    // A function key typed on a send button switches the page once: the
    // page's key preview hands it on, the button's own handler no more.
    page.Show();
    for (pallix::Button* button : {&page.SendKPData1, &page.HelpNow}) {
        keys.clear();
        button->SetFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
        QApplication::sendEvent(button->Widget(), &press);
        EXPECT_EQ(keys, std::vector<uint16_t>{VK_F6}) << WideToUtf8(button->Caption());
    }
}

TEST_F(PlanPage, MissingCollectorShownInTheStatusBox)
{
    TDataTransfer page;
    page.Show();
    page.StartYRQeodRun();
    EXPECT_TRUE(page.YRQStatus.Visible());
    // The missing program's line, then what to do, over as many entries as
    // the box's width asks.
    std::u16string shown;
    for (const std::u16string& entry : page.YRQStatusListBox.Items()) shown += (shown.empty() ? u"" : u" ") + entry;
    EXPECT_EQ(shown.rfind(u"Yrq file ", 0), 0u) << WideToUtf8(shown);
    EXPECT_NE(shown.find(u"not found. " + Msg(258)), std::u16string::npos) << WideToUtf8(shown);
    EXPECT_EQ(shown.size() - Msg(258).size(), shown.rfind(Msg(258)));
    EXPECT_FALSE(page.YrqTimer.Enabled());
}

}  // namespace
}  // namespace pallix::plantest
