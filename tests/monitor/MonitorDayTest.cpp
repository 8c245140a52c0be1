// The monitor's window through a day against the simulated controller:
// the controller unplugged and plugged back while the window's timers run.
#include "MonitorWindowTestSupport.h"

#include <QCoreApplication>

#include <functional>
#include <optional>

#include "../controller/SimProcess.h"
#include "monitor/forms/CMainFrame.h"
#include "monitor/forms/CYRQView.h"
#include "platform/Clock.h"
#include "platform/Modal.h"
#include "ui/Timer.h"

namespace pallix::yrq::test {
namespace {

// Answers every box with its close; `whileOpen` runs inside the first box
// asked, as the user's time before pressing OK.
class BoxThatWaits : public ModalService {
public:
    BoxThatWaits() : previous_(&Modal()) { SetModalService(this); }
    ~BoxThatWaits() override { SetModalService(previous_); }
    ModalAnswer Ask(const ModalRequest& request) override
    {
        asked.push_back(request.text);
        if (whileOpen) {
            auto run = std::move(whileOpen);
            whileOpen = nullptr;
            run();
        }
        return ClosedAnswer(request);
    }
    std::function<void()> whileOpen;
    std::vector<std::u16string> asked;

private:
    ModalService* previous_;
};

class MonitorDay : public MonitorWindowTest {
protected:
    void SetUp() override
    {
        MonitorWindowTest::SetUp();
        SetClock(&clock_);
        inst_.Yrq().WriteString("Settings", "XWNum", "R0001234");
    }
    void TearDown() override
    {
        Timer::SetDrivenByHand(true);
        if (frame_)
            frame_->Close();
        frame_.reset();
        SetClock(nullptr);
        MonitorWindowTest::TearDown();
    }
    void Feed(const std::string& line) { std::ofstream(feed_, std::ios::app) << line; }
    CYRQView& View() { return frame_->View(); }
    std::u16string Status() const { return frame_->StatusText(); }

    FixedClock clock_{FromLocal(2026, 12, 17, 8, 10, 45)};
    fs::path feed_ = inst_.Root() / "feed.txt";
    std::optional<MonitorSetup> setup_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MonitorDay, UnpluggedAndPluggedBackWhileTheBoxIsOpen)
{
    // Today's forecast record at 05:00 in the buffer; errors join as they come.
    const fs::path errors = inst_.Root() / "errors.txt";
    std::ofstream(errors) << "300,17,11," << DateByteOf(2026, 12) << "\n";
    std::ofstream(feed_) << "";
    pallix::test::SimProcess sim({"--errors", errors.string(), "--errors-feed", feed_.string()});
    ASSERT_TRUE(sim.Ready());
    const fs::path link = sim.Dir() / "com1";
    setup_ = LoadSetup(" /d1");
    ASSERT_TRUE(setup_);
    frame_ = std::make_unique<CMainFrame>(*setup_);
    frame_->Show();
    ASSERT_TRUE(View().OnInitialUpdate());
    ASSERT_TRUE(Until([&] { return View().Poller().State() == PollState::Retrieved; }));
    EXPECT_EQ(View().gradeLetter.Caption(), u"A+");

    // An error in the minute cycle.
    Feed("480,3,3,0\n");
    View().Poller().SetCountdown(60);
    View().clockTimer.Fire();
    ASSERT_TRUE(Until([&] { return View().holdCount.Caption() == u"1" && Status() == u"Ready"; }));

    // The window's own timers from here on, the clock ticking fast.
    Timer::SetDrivenByHand(false);
    View().clockTimer.SetInterval(20);

    // Unplugged: the next minute cannot open the port and says so.
    fs::rename(link, fs::path(link.string() + ".off"));
    BoxThatWaits boxes;
    bool plugged = false;
    bool ranMinutes = false;
    bool noGradeShown = false;
    boxes.whileOpen = [&] {
        // While the box waits for OK the minutes go on: two more turns of the
        // countdown, each failing to open the port, and no second box.
        int turns = 0;
        std::u16string last = Status();
        ranMinutes = Until([&] {
            const std::u16string now = Status();
            if (now != last && now == u"15 seconds until next retrieve.")
                ++turns;
            last = now;
            return turns >= 2;
        });
        noGradeShown = View().gradeLetter.Caption() == u"?" && View().holdCount.Caption() == u"?";
        // An error while unplugged, then plugged back: the next minute reads it.
        // That minute is turned by hand: a fast tick closes the port a tick
        // after it opened, sooner than a loaded machine's controller answers,
        // where the real second-long tick leaves it time.
        Feed("482,4,3,0\n");
        fs::rename(fs::path(link.string() + ".off"), link);
        Timer::SetDrivenByHand(true);
        View().Poller().SetCountdown(60);
        View().clockTimer.Fire();
        plugged = Until([&] { return View().holdCount.Caption() == u"2"; });
    };
    ASSERT_TRUE(Until([&] { return !boxes.asked.empty(); }));
    EXPECT_TRUE(ranMinutes) << "the clock and the countdown stopped while the box was open";
    EXPECT_TRUE(noGradeShown) << "the grade showed data it did not have";
    EXPECT_TRUE(plugged) << "the controller plugged back was not polled while the box was open";
    ASSERT_EQ(boxes.asked.size(), 1u) << "one box, not one a minute";
    EXPECT_EQ(boxes.asked[0], u"Problem connecting.\nCheck settings and try again.");

    // No counted error lost; the grade and the minutes go on.
    ASSERT_TRUE(Until([&] { return Status() == u"Ready" || Status().find(u"seconds") != std::u16string::npos; }));
    Timer::SetDrivenByHand(true);
    EXPECT_EQ(View().holdCount.Caption(), u"2");
    EXPECT_EQ(View().holdList.ItemText(5, 1), u"2");
    EXPECT_EQ(View().Poller().Data().dayPartErrors[5][3], 2);
    EXPECT_EQ(View().gradeLetter.Caption(), u"B+") << "two hold-time errors: 88";
    EXPECT_GE(View().Poller().Countdown(), 0);
    EXPECT_EQ(TempInstall::Read(setup_->liveDataPath),
              "2026-12-17 08:00:00,,Hold Time,A\n2026-12-17 08:02:00,,Hold Time,B+\n");
}

}  // namespace
}  // namespace pallix::yrq::test
