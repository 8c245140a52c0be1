// The end-of-day collector's run after a send, with a stand-in collector
// that ends with a chosen exit code.
#include "PlanTestSupport.h"

#include "controller/EodAfterSend.h"

#include <sys/stat.h>

namespace pallix::plantest {
namespace {

// Keeps in memory what the run does to its dialog. The OK button and the progress bar start out
// visible, so a test that finds one hidden knows the run hid it.
struct StatusDialog : EodStatusView {
    bool Visible() const override { return visible; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void ClearLines() override { lines.clear(); }
    void AddLine(const std::u16string& line) override { lines.push_back(line); }
    void SetOkVisible(bool v) override { okVisible = v; }
    void SetOkEnabled(bool e) override { okEnabled = e; }
    void SetProgressVisible(bool v) override { progressVisible = v; }
    void SetProgressPosition(int p) override { progress = p; }
    // Wraps round: the step after 100 goes back to 0.
    void StepProgress() override { progress = progress >= 100 ? 0 : progress + 1; }
    void RepaintNow() override {}
    bool visible = false, okVisible = true, okEnabled = true, progressVisible = true;
    int progress = 0;
    std::vector<std::u16string> lines;
};

// The collector is looked for in "YRQ Pallix", beside the POSInterface folder that PlanTest sets
// as the program's place. timer_ mirrors the last on or off that the run asked for.
class EodAfterSend : public PlanTest {
protected:
    void PlaceCollector(const std::string& script, bool executable = true)
    {
        const auto folder = dir_ / "YRQ Pallix";
        std::filesystem::create_directories(folder);
        // The temporary stream closes the file here; Linux refuses to execute a file that is still
        // open for writing.
        std::ofstream(folder / "YRQeod") << script;
        ::chmod((folder / "YRQeod").c_str(), executable ? 0755 : 0644);
    }
    // Ticks until the run is idle again (each tick waits at most 100 ms).
    void RunToIdle(EodRun& run)
    {
        // 200 ticks of at most 100 ms bound the wait to about 20 seconds, so a stuck run fails
        // below instead of hanging.
        for (int i = 0; i < 200 && run.GetState() != EodRun::Idle; ++i)
            run.Tick();
        EXPECT_EQ(run.GetState(), EodRun::Idle);
    }
    StatusDialog dialog_;
    bool timer_ = false;
};

TEST_F(EodAfterSend, ExitCodesBecomeStatusLines)
{
    // The dialog stays up exactly for the codes that have messages. Codes can share a message (24
    // and 25 both give 253), and one code can add several lines (6 adds nine).
    const struct { int code; std::vector<uint16_t> messages; bool shown; } cases[] = {
        {0, {}, false}, {1, {234, 235}, true}, {2, {}, false}, {3, {237}, true}, {4, {238}, true},
        {5, {239}, true}, {6, {240, 241, 242, 243, 244, 245, 246, 247, 248}, true}, {7, {250, 252}, true},
        {24, {253}, true}, {25, {253}, true}, {26, {255}, true}, {8, {258}, true}, {9, {}, false}, {27, {}, false}};
    for (const auto& c : cases) {
        // Wrong arguments make the script exit with 99, which is not in the table, so they show up
        // as a wrong exit code.
        PlaceCollector("#!/bin/sh\n[ \"$1 $2\" = \"/x /b\" ] || exit 99\nexit " + std::to_string(c.code) + "\n");
        EodRun run(dialog_, [this](bool on) { timer_ = on; });
        // The dialog is shared by all cases, so Start has to clear the lines and hide the OK
        // button left by the case before.
        run.Start();
        EXPECT_TRUE(timer_);
        EXPECT_FALSE(dialog_.okVisible);
        EXPECT_EQ(run.GetState(), EodRun::StartPending);
        // Start only arms the timer; the first tick moves the run on to Running.
        run.Tick();
        EXPECT_EQ(run.GetState(), EodRun::Running);
        EXPECT_TRUE(dialog_.progressVisible);
        RunToIdle(run);
        EXPECT_FALSE(timer_);
        ASSERT_TRUE(run.ExitCode());
        EXPECT_EQ(*run.ExitCode(), static_cast<uint32_t>(c.code));
        EXPECT_EQ(dialog_.visible, c.shown) << c.code;
        std::vector<std::u16string> expected{Msg(259)};
        for (uint16_t n : c.messages)
            expected.push_back(Msg(n));
        EXPECT_EQ(dialog_.lines, expected) << c.code;
        EXPECT_TRUE(dialog_.okVisible);
        EXPECT_TRUE(dialog_.okEnabled);
        EXPECT_FALSE(dialog_.progressVisible);
    }
}

TEST_F(EodAfterSend, MissingCollectorIsNamed)
{
    EodRun run(dialog_, [this](bool on) { timer_ = on; });
    // The missing file is noticed in Start itself, so the run is idle again without a single tick.
    run.Start();
    EXPECT_FALSE(timer_);
    EXPECT_EQ(run.GetState(), EodRun::Idle);
    EXPECT_EQ(run.Path(), dir_ / "YRQ Pallix" / "YRQeod");
    // Named in its Windows form, as the program names every path.
    const std::string path = ToWindowsPath(dir_ / "YRQ Pallix" / "YRQeod");
    ASSERT_EQ(dialog_.lines.size(), 2u);
    EXPECT_EQ(dialog_.lines[0], u"Yrq file " + std::u16string(path.begin(), path.end()) + u" not found.");
    EXPECT_EQ(dialog_.lines[1], Msg(258));
    EXPECT_TRUE(dialog_.visible && dialog_.okVisible && dialog_.okEnabled);
    EXPECT_FALSE(dialog_.progressVisible);
}

TEST_F(EodAfterSend, CollectorThatCannotStartEndsTheRun)
{
    // The file exists but has no execute permission, so Start accepts it and the failure appears
    // only at the first tick.
    PlaceCollector("not a program", false);
    EodRun run(dialog_, [this](bool on) { timer_ = on; });
    run.Start();
    run.Tick();
    EXPECT_EQ(run.GetState(), EodRun::Idle);
    EXPECT_FALSE(timer_);
    ASSERT_EQ(dialog_.lines.size(), 3u);
    EXPECT_NE(dialog_.lines[1].find(u"could not be started"), std::u16string::npos);
    EXPECT_TRUE(dialog_.okVisible && dialog_.okEnabled);
}

TEST_F(EodAfterSend, HiddenDialogStopsWatchingButDoesNotKill)
{
    const auto marker = dir_ / "ran-to-the-end";
    // The sleep leaves time to hide the dialog while the script runs. Exit code 4 would add
    // message 238 and keep a visible dialog up; here neither may happen.
    PlaceCollector("#!/bin/sh\nsleep 0.3\ntouch '" + marker.string() + "'\nexit 4\n");
    EodRun run(dialog_, [this](bool on) { timer_ = on; });
    run.Start();
    run.Tick();
    dialog_.Hide();
    RunToIdle(run);
    // Checked as soon as the run is idle, so the run must not become idle before the script has
    // touched the marker.
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_FALSE(dialog_.visible);
    EXPECT_EQ(dialog_.lines, std::vector<std::u16string>{Msg(259)});
}

TEST_F(EodAfterSend, SecondStartBeginsAFreshRun)
{
    PlaceCollector("#!/bin/sh\nexit 5\n");
    EodRun run(dialog_, [this](bool on) { timer_ = on; });
    run.Start();
    run.Tick();
    // Restarted while the first run still counts as Running. The first collector's exit must not
    // reach the new run, or 239 would be listed twice.
    run.Start();
    EXPECT_EQ(run.GetState(), EodRun::StartPending);
    EXPECT_EQ(dialog_.lines, std::vector<std::u16string>{Msg(259)});
    RunToIdle(run);
    EXPECT_EQ(dialog_.lines, (std::vector<std::u16string>{Msg(259), Msg(239)}));
}

}  // namespace
}  // namespace pallix::plantest
