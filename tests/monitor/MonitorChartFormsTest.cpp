// Past days in the monitor's window and the chart windows, offscreen.
#include "MonitorWindowTestSupport.h"

#include <QCoreApplication>
#include <QScreen>

#include <optional>

#include "../controller/SimProcess.h"
#include "monitor/MonitorStrings.h"
#include "monitor/forms/CChartDlgs.h"
#include "monitor/forms/CMainFrame.h"
#include "monitor/forms/CYRQView.h"
#include "platform/Clock.h"
#include "platform/Modal.h"
#include "platform/Process.h"
#include "platform/WinPath.h"
#include "ui/Desktop.h"
#include "ui/InstallationPassword.h"
#include "ui/Timer.h"

namespace pallix::yrq::test {
namespace {

// SetUp only writes files and Start launches the simulator and the window, so a test can change or
// delete the records in between. The data describe two past days and today; yesterday differs from
// the day before by a single error.
class MonitorChartWindows : public MonitorWindowTest {
protected:
    void SetUp() override
    {
        MonitorWindowTest::SetUp();
        // The same number is the prefix of the data file names below, so the two have to agree.
        inst_.Yrq().WriteString("Settings", "XWNum", "R0001234");
        IniFile products(inst_.Folder() / "Data" / "R0001234_Products.yrq");
        products.SetCreateAsUtf16(true);
        // Yesterday and the day before: the names of the first such day hold.
        const LocalTime earlier = ToLocal(Now() - std::chrono::hours(24 * 3));
        char section[16];
        std::snprintf(section, sizeof section, "%04d.%02d.%02d", earlier.year, earlier.month, earlier.day);
        products.WriteString(section, "DP1P1", "Burger");
        // The same hours every weekday, whatever day the test runs on.
        IniFile labor(inst_.Pcp() / "LaborCfg.txt");
        for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
            // Times are minutes of the day: 360 is 06:00 and 1440 is midnight at the day's end.
            labor.WriteString("Open Times", day, "360");
            labor.WriteString("Close Times", day, "1440");
        }
        yesterday_ = ToLocal(Now() - std::chrono::hours(24));
        twoDaysAgo_ = ToLocal(Now() - std::chrono::hours(48));
        // Yesterday watched all day with one hold-time error at 10:00;
        // today's records too (today is never offered).
        std::string lines;
        // Builds one record of fixed width. Yesterday's error comes out as {0600,000,003,000,000},
        // which takes 24 characters with its CR LF and fits the buffer.
        auto line = [&](int minute, int f2, int event, int f4) {
            char text[40];
            std::snprintf(text, sizeof text, "{%04d,%03d,%03d,%03d,000}\r\n", minute, f2, event, f4);
            lines += text;
        };
        for (const LocalTime& d : {twoDaysAgo_, yesterday_}) {
            const int byte = DateByteOf(d.year, d.month);
            // The day of the month goes in the second field and the byte made from year and month
            // in the fourth; together they date the records that follow.
            line(300, d.day, 11, byte);
            for (int m = 360; m < 1440; m += 15)
                line(m, d.day, 14, byte);
            // Comparing the day of the month is enough, since two neighbouring days never share
            // one. The error is written after the record of minute 1425, so it is out of time
            // order and has to be placed by its own minute.
            if (d.day == yesterday_.day)
                line(600, 0, 3, 0);
        }
        const LocalTime today = LocalNow();
        // Minute 0 makes this record start with "{0000,", which no other record does.
        // ErrorChartShowsAndPrintsEveryRowAndColumn searches for that text to insert before it.
        line(0, today.day, 10, DateByteOf(today.year, today.month));
        std::ofstream(inst_.Folder() / "Data" / "R0001234_Data.yrq", std::ios::binary) << lines;
    }
    void TearDown() override
    {
        // The frame is still null when an assertion in Start failed before creating it. Otherwise
        // it goes before the base class takes down the installation.
        if (frame_) {
            frame_->Close();
            frame_.reset();
        }
        MonitorWindowTest::TearDown();
    }
    // The simulator has to be ready before the setup is loaded and the window opened. A failed
    // ASSERT leaves Start only, not the test that called it.
    void Start(std::vector<std::string> simArgs = {})
    {
        sim_.emplace(std::move(simArgs));
        ASSERT_TRUE(sim_->Ready());
        setup_ = LoadSetup(" /d1");
        ASSERT_TRUE(setup_);
        frame_ = std::make_unique<CMainFrame>(*setup_);
        frame_->Show();
        frame_->View().OnInitialUpdate();
    }

    LocalTime yesterday_, twoDaysAgo_;
    std::optional<pallix::test::SimProcess> sim_;
    std::optional<MonitorSetup> setup_;
    // Declared last so that it is destroyed first, ahead of the setup it was built from and the
    // simulator.
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MonitorChartWindows, PastDayThenBackToToday)
{
    Start();
    CYRQView& v = frame_->View();
    // The menu is clicked before the date items are counted or used, here and in the other tests.
    frame_->viewMenu.Click();
    ASSERT_EQ(frame_->ChartDateCount(), 2) << "today is not offered";
    const auto dates = v.BuildChartDates();
    char iso[16];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", yesterday_.year, yesterday_.month, yesterday_.day);
    EXPECT_EQ(dates[0].iso, iso) << "newest first";
    EXPECT_EQ(frame_->ChartDateItem(0)->Caption(), dates[0].label);

    frame_->ChartDateItem(0)->Click();
    EXPECT_FALSE(v.Poller().TodayMode());
    EXPECT_TRUE(v.topDate.Visible());
    EXPECT_TRUE(v.gradeCharts.Visible());
    EXPECT_TRUE(v.errorCharts.Visible());
    EXPECT_TRUE(v.viewToday.Visible());
    EXPECT_FALSE(v.gradeLetter.Visible());
    EXPECT_FALSE(v.clock.Visible());
    EXPECT_FALSE(v.bottomDate.Visible());
    // The single error at 10:00 shows in row 0, in row 5 and in the count.
    EXPECT_EQ(v.holdList.ItemText(0, 1), u"1");
    EXPECT_EQ(v.holdList.ItemText(5, 1), u"1");
    EXPECT_EQ(v.holdCount.Caption(), u"1");
    // The index is the minute of the day, 10 * 60 = 600.
    EXPECT_EQ(v.ChosenDay().history.data.minuteGrades[600], 94);

    // The error chart of that day.
    bool shown = false;
    Form::SetModalRunner([&](Form& f) {
        shown = true;
        // The cast is unchecked and relies on the clicked button opening this type of form.
        auto& d = static_cast<CErrorChartDlg&>(f);
        EXPECT_EQ(d.Caption(), u"Chart");
        EXPECT_EQ(d.dayPartList.ItemText(0, 1), u"1");
        EXPECT_EQ(d.dayPartList.ColumnTitle(3), u"Cook Delay");
        ASSERT_EQ(d.productList.RowCount(), 1);
        EXPECT_EQ(d.productList.ItemText(0, 0), u"Burger");
        ASSERT_EQ(d.historyList.RowCount(), 30);
        EXPECT_EQ(d.historyList.ItemText(0, 4), u"1") << "the first history row is the chosen day";
        // The second row is the day before, which SetUp gave no error; its cell is blank rather
        // than "0".
        EXPECT_EQ(d.historyList.ItemText(1, 4), u"");
        EXPECT_EQ(d.title.Caption(), v.topDate.Caption());
        f.SetModalResult(mrOk);
    });
    v.errorCharts.Click();
    EXPECT_TRUE(shown);

    // The grade chart, both show modes.
    shown = false;
    Form::SetModalRunner([&](Form& f) {
        shown = true;
        auto& d = static_cast<CGradeChartDlg&>(f);
        ReportList* breakfast = d.QuarterListOf(1029);
        ASSERT_NE(breakfast, nullptr);
        // Each column is a quarter of an hour and column 1 starts at 06:00, so 10:00 falls in
        // column 1 + (600 - 360) / 15 = 17.
        EXPECT_EQ(breakfast->ColumnTitle(1), u"6");
        EXPECT_EQ(breakfast->ItemText(0, 1), u"A+");
        // 10:00 to 10:15: 94 on average, "A".
        EXPECT_EQ(breakfast->ItemText(0, 17), u"A");
        EXPECT_TRUE(d.showAll.Checked());
        d.showPoor.SetChecked(true);
        // The handler is called by hand after the box is checked. The poor-only mode then blanks
        // the A+ cell that was filled a moment ago.
        d.OnShowMode();
        EXPECT_EQ(breakfast->ItemText(0, 1), u"");
        EXPECT_EQ(d.distributionList.ItemText(0, 1), u"100.0");
        EXPECT_EQ(d.distributionList.ItemText(0, 5), u"0.0");
        ASSERT_EQ(d.managerList.RowCount(), 2);
        EXPECT_EQ(d.managerList.ItemText(0, 3), u"Day Manager");
        EXPECT_EQ(d.managerList.ItemText(0, 4), u"1");
        EXPECT_EQ(d.QuarterListOf(1026)->ColumnTitle(17), u"0") << "24-hour form";
        f.SetModalResult(mrOk);
    });
    v.gradeCharts.Click();
    EXPECT_TRUE(shown);

    // Escape closes a chart window.
    Form::SetModalRunner([&](Form& f) { f.SendKeyDown(VK_ESCAPE); });
    // Opened directly instead of through the button, because the return value is what is tested
    // here.
    EXPECT_EQ(v.gradeChartDlg.DoModal(), mrCancel);

    v.viewToday.Click();
    EXPECT_TRUE(v.Poller().TodayMode());
    EXPECT_FALSE(v.topDate.Visible());
    EXPECT_FALSE(v.viewToday.Visible());
    EXPECT_TRUE(v.gradeLetter.Visible());
    EXPECT_TRUE(v.clock.Visible());
    EXPECT_TRUE(v.bottomDate.Visible());
    // Today has no errors, so a 1 here would be yesterday's count left behind.
    EXPECT_EQ(v.holdList.ItemText(5, 1), u"0");
}

TEST_F(MonitorChartWindows, TodaysLiveCountsSurviveALookAtThePast)
{
    // Midday of today: the minute cycle runs whatever the hour of the test.
    const LocalTime today = LocalNow();
    // Set before Start so that the window opens at the fixed noon.
    FixedClock clock(FromLocal(today.year, today.month, today.day, 12, 0, 30));
    SetClock(&clock);
    // Clears the clock even when an ASSERT ends the test early. Being declared after the clock, it
    // is destroyed first, so the global pointer never outlives its target.
    struct Restore {
        ~Restore() { SetClock(nullptr); }
    } restore;
    const fs::path feed = inst_.Root() / "feed.txt";
    std::ofstream(feed) << "";
    Start({"--errors-feed", feed.string()});
    CYRQView& v = frame_->View();
    // The first poll finishes on the empty feed, so the errors written next can only arrive
    // through a later cycle.
    ASSERT_TRUE(Until([&] { return v.Poller().State() == PollState::Retrieved; }));
    // Two errors of the minute cycle, a minute ago.
    const LocalTime now = LocalNow();
    // Adding 1439 and taking the remainder steps back one minute without going negative: 12:00
    // gives (720 + 1439) % 1440 = 719, and 00:00 would give 1439.
    const int minute = (now.hour * 60 + now.minute + 1439) % 1440;
    // The fields follow the order of the records in SetUp: a line dating the feed, then events 3
    // and 1. The stream closes with the statement, so the feed is complete before the timer fires.
    std::ofstream(feed) << "0," << now.day << ",10," << DateByteOf(now.year, now.month) << "\n"
                        << minute << ",0,3,0\n" << minute << ",0,1,0\n";
    // The fixed clock does not advance, so the countdown is set and the tick fired by hand.
    v.Poller().SetCountdown(60);
    v.clockTimer.Fire();
    // The cell counts both errors, although they are of different kinds.
    ASSERT_TRUE(Until([&] { return v.Poller().Data().dayPartErrors[5][3] == 2; }));
    const std::u16string letter = v.gradeLetter.Caption();
    EXPECT_EQ(letter, u"A-") << "a hold time and an over cook: 91";

    frame_->viewMenu.Click();
    frame_->ChartDateItem(0)->Click();
    EXPECT_EQ(v.holdList.ItemText(5, 1), u"1") << "yesterday's";
    v.viewToday.Click();
    EXPECT_EQ(v.holdCount.Caption(), u"1");
    // Yesterday's hold count is also 1, so this count is what tells today's figures from the past
    // day's.
    EXPECT_EQ(v.overCookCount.Caption(), u"1");
    EXPECT_EQ(v.holdList.ItemText(5, 1), u"1");
    EXPECT_EQ(v.overCookList.ItemText(5, 1), u"1");
    EXPECT_EQ(v.gradeLetter.Caption(), letter);
    EXPECT_EQ(v.Poller().Data().dayPartErrors[5][3], 2);
}

TEST_F(MonitorChartWindows, ErrorChartShowsAndPrintsEveryRowAndColumn)
{
    // Twelve products with long names; an error of each yesterday.
    IniFile products(inst_.Folder() / "Data" / "R0001234_Products.yrq");
    char section[16];
    std::snprintf(section, sizeof section, "%04d.%02d.%02d", yesterday_.year, yesterday_.month, yesterday_.day);
    std::string lines;
    for (int p = 1; p <= 12; ++p) {
        // Product keys count from 1 but the records count from 0: DP1P12 belongs to
        // {0712,011,003,000,000}. The names go under yesterday's own date, not the earlier section
        // SetUp wrote.
        products.WriteString(section, "DP1P" + std::to_string(p), "Crispy Chicken Sandwich No. " + std::to_string(p));
        char line[40];
        std::snprintf(line, sizeof line, "{%04d,%03d,003,000,000}\r\n", 700 + p, p - 1);
        lines += line;
    }
    // After yesterday's records: its errors join them.
    {
        std::string all = TempInstall::Read(inst_.Folder() / "Data" / "R0001234_Data.yrq");
        // The last such record is today's. Inserting before it keeps the new errors under
        // yesterday's date; appended at the end they would count as today's.
        const std::size_t today = all.rfind("{0000,");
        all.insert(today, lines);
        std::ofstream(inst_.Folder() / "Data" / "R0001234_Data.yrq", std::ios::binary) << all;
    }
    Start();
    CYRQView& v = frame_->View();
    frame_->viewMenu.Click();
    frame_->ChartDateItem(0)->Click();
    bool shown = false;
    // A desktop wider than the chart (a narrower one scrolls it across).
    SetDesktopSizeForTests(1280, 1024);
    // Puts the desktop size back even when an assertion ends the test early, so later tests are
    // not affected.
    struct Restore {
        ~Restore() { SetDesktopSizeForTests(0, 0); }
    } restore;
    Form::SetModalRunner([&](Form& f) {
        shown = true;
        auto& d = static_cast<CErrorChartDlg&>(f);
        ASSERT_EQ(d.productList.RowCount(), 12);
        ASSERT_EQ(d.historyList.RowCount(), 30);
        ReportList* lists[] = {&d.dayPartList, &d.productList, &d.historyList};
        // Every column whole on the screen.
        for (ReportList* l : lists)
            EXPECT_LE(l->ContentWidth(), l->Width()) << "a column needs scrolling";
        const int room = DesktopWorkArea().height() - 30;
        // The printout: every list whole, inside the picture.
        d.LayOut(true);
        // A list as tall as all its rows could still run past the edge of the form and be cut from
        // the picture, so size and position are both checked.
        for (ReportList* l : lists) {
            EXPECT_GE(l->Height(), l->ApproximateViewHeight(l->RowCount())) << "a row left out";
            EXPECT_LE(l->Top() + l->Height(), d.ClientHeight());
            EXPECT_LE(l->Left() + l->Width(), d.ClientWidth());
        }
        // Kept now because PrintPicture is expected to leave the form in its screen layout, where
        // the height may be smaller.
        const int wholeHeight = d.ClientHeight();
        const QImage picture = d.PrintPicture();
        EXPECT_EQ(picture.width(), d.ClientWidth());
        EXPECT_EQ(picture.height(), wholeHeight);
        // On the screen: whole when there is room, else within it.
        if (wholeHeight <= room) {
            for (ReportList* l : lists)
                EXPECT_GE(l->Height(), l->ApproximateViewHeight(l->RowCount()));
        } else {
            EXPECT_LE(d.ClientHeight(), room);
        }
        f.SetModalResult(mrOk);
    });
    v.errorCharts.Click();
    EXPECT_TRUE(shown);
}

TEST_F(MonitorChartWindows, NoDataOffersThePlaceholder)
{
    // SetUp wrote this file, so it has to go before Start loads anything.
    fs::remove(inst_.Folder() / "Data" / "R0001234_Data.yrq");
    Start();
    frame_->viewMenu.Click();
    // The menu holds one item even without a single day to offer.
    ASSERT_EQ(frame_->ChartDateCount(), 1);
    EXPECT_EQ(frame_->ChartDateItem(0)->Caption(), u"No Chart Data Available");
    frame_->ChartDateItem(0)->Click();
    EXPECT_TRUE(frame_->View().Poller().TodayMode()) << "the placeholder does nothing";
}

}  // namespace
}  // namespace pallix::yrq::test
