// The device firmware update wizard and the serial diagnostics dialog:
// offscreen, timers fired by hand, a stub flash tool, simulated controllers
// on pseudo-terminals.
#include "PlanTestSupport.h"

#include "SimProcess.h"
#include "controller/DeviceUpdate.h"
#include "controller/forms/TCommDiagnostics.h"
#include "controller/forms/TKPUpdate.h"
#include "core/Settings.h"
#include "languages/LanguageFactory.h"
#include "platform/IniFile.h"
#include "ui/Timer.h"
#include "tests/ui/KeyboardTestSupport.h"

#include <QApplication>
#include <QKeyEvent>

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <sstream>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace pallix::plantest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Splits at newlines and drops them. A last line without a newline still counts, and an empty text
// gives an empty vector: "cwd=/x\nend=1\n" becomes "cwd=/x" and "end=1".
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Lets an expected list stand inside EXPECT_EQ: the macro would take a bare brace list apart at
// its commas, while the commas within a call's parentheses stay together.
std::vector<std::u16string> Texts(std::initializer_list<std::u16string> l) { return l; }

// What the stub tool does is told through its environment:
//  STUB_LOG      file it appends its working folder, arguments and lock check to
//  STUB_DEVICE   device whose lock it tries to take (flock)
//  STUB_STATUS   text it writes to FMStatus.txt (none when unset)
//  STUB_RELEASE  file it waits for before it ends (when set)
constexpr const char* kStubTool = R"SH(#!/bin/sh
echo "pid=$$" >> "$STUB_LOG"
echo "cwd=$(pwd)" >> "$STUB_LOG"
for a in "$@"; do echo "arg=$a" >> "$STUB_LOG"; done
if [ -n "$STUB_DEVICE" ]; then
  if flock -n -x "$STUB_DEVICE" true 2>/dev/null; then echo "lock=free" >> "$STUB_LOG"; else echo "lock=held" >> "$STUB_LOG"; fi
fi
if [ -n "$STUB_RELEASE" ]; then
  while [ ! -e "$STUB_RELEASE" ] && [ -d "$(dirname "$STUB_RELEASE")" ]; do sleep 0.02; done
fi
if [ -n "${STUB_STATUS+x}" ]; then printf '%s' "$STUB_STATUS" > FMStatus.txt; fi
echo "end=1" >> "$STUB_LOG"
)SH";

// Gives a test its own program folder, upgrade folder and stub tool. It works through process-wide
// state (environment variables, the hand-driven timer switch, the main window settings), so
// whatever SetUp or a test puts into the environment has to be cleared in TearDown.
class DeviceUpdate : public PlanTest {
protected:
    void SetUp() override
    {
        PlanTest::SetUp();
        // From here a timer's handler runs when a test calls Fire(), so a test decides exactly how
        // many ticks the wizard or the dialog sees.
        Timer::SetDrivenByHand(true);
        // The two folders are siblings, which is why the expected command line reaches the hex
        // file through ../Upgrades/.
        program_ = dir_ / "POSInterface";
        upgrades_ = dir_ / "Upgrades";
        fs::create_directories(upgrades_);
        // Every port a missing device unless a test puts a simulator there.
        for (int n = 1; n <= 8; ++n)
            ::setenv(("PALLIX_COM" + std::to_string(n)).c_str(), (dir_ / ("missing-com" + std::to_string(n))).c_str(), 1);
        tool_ = dir_ / "fm-stub";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before it gets its permissions and before a wizard can start it.
        std::ofstream(tool_) << kStubTool;
        // The stub is started as a program, so it needs the execute bit, which a newly written
        // file does not have.
        fs::permissions(tool_, fs::perms::owner_all);
        log_ = dir_ / "fm.log";
        ::setenv("PALLIX_FLASH_TOOL", tool_.c_str(), 1);
        ::setenv("STUB_LOG", log_.c_str(), 1);
        ::unsetenv("STUB_DEVICE");
        ::unsetenv("STUB_STATUS");
        ::unsetenv("STUB_RELEASE");
        ControllerTiming timing = FastControllerTiming();
        timing.flashToolWait = 20s;  // a tick sees the tool's end as soon as it comes
        fastTiming_ = std::make_unique<ScopedControllerTiming>(timing);
        MainWindowSettings().SetUpgradeMenuName("KPUpgradeA");
        // Three different numbers, so that a test can tell from the port used which controller's
        // setting was read. The menu name KPUpgradeA leads to COM4; tests that switch to
        // KPUpgradeC expect COM3.
        MainWindowSettings().SetComPortA(4);
        MainWindowSettings().SetComPortB(2);
        MainWindowSettings().SetComPortC(3);
    }
    void TearDown() override
    {
        // Dropped here and not with the fixture's other members, which live on until after
        // TearDown: the timing scope ends before the base class tears down.
        fastTiming_.reset();
        // The environment belongs to the whole test process. A STUB_RELEASE left behind, for
        // example, would make the stub of a later test wait for a file of this one.
        for (const char* v : {"PALLIX_FLASH_TOOL", "STUB_LOG", "STUB_DEVICE", "STUB_STATUS", "STUB_RELEASE"}) ::unsetenv(v);
        for (int n = 1; n <= 8; ++n) ::unsetenv(("PALLIX_COM" + std::to_string(n)).c_str());
        Timer::SetDrivenByHand(false);
        PlanTest::TearDown();
    }

    // The content is a bare Intel HEX end-of-file record. The stub does not read the file, so what
    // matters to these tests is its name.
    void AddHexFile(const std::string& name) { std::ofstream(upgrades_ / name) << ":00000001FF\n"; }
    // Read afresh at each call, so that a loop waiting for the running stub sees the lines it has
    // added since.
    std::string Log() const { return ReadAll(log_); }
    // Gives the values of one key in the order they were logged. The key must start the line and
    // be followed by "=": for "arg", the line "arg=COM(4,9600)" gives "COM(4,9600)", the substr
    // skipping the three letters and the sign.
    std::vector<std::string> LogValues(const std::string& key) const
    {
        std::vector<std::string> values;
        for (const auto& line : LinesOf(Log()))
            if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
        return values;
    }

    // Introduction, then the second show.
    void OpenToSecondShow(TKPUpdate& wizard, int device)
    {
        // The device has to be chosen before Show(): a wizard that is already open keeps the
        // device it was opened for.
        wizard.SetDeviceIndex(device);
        wizard.Show();
        // A failed ASSERT here leaves this helper but not the calling test, so callers that depend
        // on the page reached check CurrentStep() again themselves.
        ASSERT_EQ(wizard.CurrentStep(), TKPUpdate::kIntroduction);
        wizard.PgmButton.Click();
    }
    // Reprogram, then ticks until the wizard has its verdict and is idle.
    void RunTool(TKPUpdate& wizard, int maxTicks = 100)
    {
        // The button has another meaning on other pages, such as Exit after a port failure; the
        // click below is Reprogram on the ready page alone.
        ASSERT_EQ(wizard.CurrentStep(), TKPUpdate::kReady);
        wizard.PgmButton.Click();
        // The wizard stops its own timer when it is done. maxTicks keeps a wizard that does not
        // stop from hanging the test, and the assertion after the loop reports it.
        for (int i = 0; i < maxTicks && wizard.FMTimer.Enabled(); ++i) wizard.FMTimer.Fire();
        ASSERT_FALSE(wizard.FMTimer.Enabled());
    }

    // program_ is the tool's working folder and holds FMStatus.txt, upgrades_ holds the hex files,
    // tool_ is the stub script and log_ is what the stub appends to.
    fs::path program_, upgrades_, tool_, log_;
    // Shared by the wizards a test creates one after another, so a port left open by one would
    // still be open for the next. The IsOpen() checks look at this object.
    TSerialComm comm_;
    // Held by pointer because the scope has to begin in SetUp and end in TearDown, not with the
    // fixture's construction and destruction.
    std::unique_ptr<ScopedControllerTiming> fastTiming_;
};

TEST(DeviceUpdateFiles, VersionFieldAndSafeNames)
{
    // A version is a third field of V followed by digits; the fourth field may be missing. "V"
    // alone, a letter right after it (VX12) or one among the digits (05x2) does not count.
    const struct { const char* name; bool version; } versions[] = {
        {"527846_A_V0512_B.hex", true}, {"527846_A_V0512.hex", true}, {"527846_A_VX12_B.hex", false},
        {"527846_A_V_B.hex", false},     {"527846.hex", false},         {"527846_A.hex", false},
        {"527846_A_V05x2_B.hex", false},
    };
    for (const auto& c : versions) EXPECT_EQ(HexFileHasVersion(c.name), c.version) << c.name;
    // A name goes into an argument such as HEXFILE(path,NOCHECKSUMS,...), where a comma or a
    // parenthesis would end the name early. Spaces, non-ASCII bytes and the empty name are refused
    // too; a hyphen and an upper-case extension pass.
    for (const char* safe : {"527846_A_V0512_B.hex", "5273-4.HEX"}) EXPECT_TRUE(SafeHexFileName(safe)) << safe;
    for (const char* unsafe : {"527846,FILL.hex", "527846(1).hex", "527846 A.hex", "527846\xc3\xa9.hex", ""})
        EXPECT_FALSE(SafeHexFileName(unsafe)) << unsafe;
    // Upper and lower case do not matter, and the text may stand between other characters, here
    // the asterisks.
    EXPECT_TRUE(StatusSaysComplete("*** PROGRAMMING Complete ***"));
    EXPECT_FALSE(StatusSaysComplete("programming failed"));
}

TEST(DeviceUpdateFiles, StatusFileGivesItsFirst256Bytes)
{
    const fs::path dir = fs::path(::testing::TempDir()) / "fmstatus-read";
    fs::create_directories(dir);
    // 300 characters are more than the limit of 256, so the size checked below shows the cut and
    // not merely the length of the file.
    std::ofstream(dir / "FMStatus.txt") << std::string(300, 'x');
    auto text = ReadStatusFile(dir, "FMStatus.txt");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 256u);
    // A missing file gives no value at all, which a caller can tell from a file that is there but
    // empty.
    EXPECT_FALSE(ReadStatusFile(dir, "none.txt"));
    // This test runs without the fixture, so it clears away its own folder.
    fs::remove_all(dir);
}

TEST_F(DeviceUpdate, SecondControllerModelGetsTheWorkedCommandLine)
{
    // The last argument is the COM number the simulator serves: 4 is controller A's port in SetUp,
    // the one the wizard opens here.
    test::SimProcess sim({}, 1, 4);
    ASSERT_TRUE(sim.Ready());
    AddHexFile("527846_A_V0512_B.hex");
    // Inside the simulator's folder the device is called com1 whichever COM number it serves; here
    // it is the device behind COM4.
    const std::string device = fs::canonical(sim.Dir() / "com1").string();
    ::setenv("STUB_DEVICE", device.c_str(), 1);
    ::setenv("STUB_STATUS", "*** programming complete ***", 1);
    TKPUpdate wizard(comm_);
    OpenToSecondShow(wizard, 1);
    ASSERT_EQ(wizard.CurrentStep(), TKPUpdate::kReady);
    EXPECT_EQ(wizard.WizardBox.Lines().front(), Msg(291) + u" Kitchen Pallix2 " + Msg(292) + u" 634582 ");
    EXPECT_TRUE(comm_.Serial().IsOpen()) << "the second controller model keeps the port until Reprogram";
    EXPECT_EQ(wizard.PgmButton.Caption(), Msg(294));
    RunTool(wizard);
    // The working folder matters because the arguments name FMStatus.txt and ../Upgrades relative
    // to it. From another folder the tool would miss the hex file and the wizard would miss the
    // status file.
    EXPECT_EQ(LogValues("cwd"), std::vector<std::string>{fs::canonical(program_).string()});
    // The stub logs one line per argument it receives, so this fixes their order and also that
    // each of the six arrives whole, not split at its commas.
    EXPECT_EQ(LogValues("arg"), (std::vector<std::string>{
                                    "HARDWARE(BOOTEXEC,50,100)", "QUIET(FMStatus.txt)", "COM(4,57600)",
                                    "DEVICE(LPC2388,12.000,0)", "ERASE(DEVICE,PROTECTISP)",
                                    "HEXFILE(../Upgrades/527846_A_V0512_B.hex,NOCHECKSUMS,FILL,PROTECTISP)"}));
    // The stub tries flock without waiting, so "free" means that the wizard had given up its own
    // hold on the port before it started the tool.
    EXPECT_EQ(LogValues("lock"), std::vector<std::string>{"free"}) << "the tool must be able to take the port";
    EXPECT_EQ(wizard.WaitLabel.Caption(), u"*** programming complete ***");
    const auto lines = wizard.WizardBox.Lines();
    // Guards the indexes and the end() - 2 below, which would be undefined on a shorter list.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], u" Programming Kitchen Pallix");
    EXPECT_EQ(lines[1], u"*** programming complete ***");
    EXPECT_EQ(std::vector<std::u16string>(lines.end() - 2, lines.end()), Texts({Msg(318), Msg(319)}));
    // The last page has no further step, so the Cancel button stays as the way out under the
    // caption OK.
    EXPECT_EQ(wizard.CancelBtn.Caption(), u"OK");
    EXPECT_TRUE(wizard.CancelBtn.Visible());
    EXPECT_TRUE(wizard.CancelBtn.Enabled());
}

TEST_F(DeviceUpdate, PortHeldUntilReprogramOnlyByTheControllers)
{
    test::SimProcess sim({}, 1, 4);
    ASSERT_TRUE(sim.Ready());
    // Five files serve six devices: devices 3 and 4 both take the 527439 file.
    for (const char* name : {"527304_A_V0100_B.hex", "527846_A_V0512_B.hex", "527431_A_V0100_B.hex",
                             "527439_A_V0100_B.hex", "527435_A_V0100_B.hex"})
        AddHexFile(name);
    // "held" tells whether the port is still open on the ready page, which holds for devices 0 and
    // 1. The speed is a separate matter: devices 0 and 3 get 9600, the others 57600.
    const struct { int device; bool held; const char* com; } cases[] = {
        {0, true, "COM(4,9600)"},   {1, true, "COM(4,57600)"},  {2, false, "COM(4,57600)"},
        {3, false, "COM(4,9600)"},  {4, false, "COM(4,57600)"}, {5, false, "COM(4,57600)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        // The stub appends to its log. Without the removal the second round would read twelve
        // arguments and not six.
        fs::remove(log_);
        TKPUpdate wizard(comm_);
        OpenToSecondShow(wizard, c.device);
        ASSERT_EQ(wizard.CurrentStep(), TKPUpdate::kReady);
        EXPECT_EQ(comm_.Serial().IsOpen(), c.held);
        // STUB_STATUS is unset, so these runs end with a failure verdict. That is of no concern
        // here, since the arguments are logged before the status is written.
        RunTool(wizard);
        const auto args = LogValues("arg");
        ASSERT_EQ(args.size(), 6u);
        EXPECT_EQ(args[2], c.com);
        // Whether or not the port was held before, it must be closed after the run.
        EXPECT_FALSE(comm_.Serial().IsOpen());
    }
}

TEST_F(DeviceUpdate, VerdictsAndTheirCauses)
{
    AddHexFile("527431_A_V0100_B.hex");
    test::SimProcess sim({}, 1, 4);
    ASSERT_TRUE(sim.Ready());
    const fs::path notExecutable = dir_ / "not-executable";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    // The file exists and is a proper script but lacks the execute bit, so it can be found and yet
    // not started. The user is to see the same message as for a missing tool.
    fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);
    enum Tool { Stub, Missing, NotExecutable };
    const struct {
        const char* what;
        Tool tool;
        // No value leaves STUB_STATUS unset, and the stub then writes no status file at all. An
        // empty text would be something else: the stub would write an empty file.
        std::optional<std::string> status;
        // Puts a success text into the status file before the run, as an earlier successful run
        // would leave it.
        bool stale;
        std::u16string wait;
        std::vector<std::u16string> tail;
    } cases[] = {
        {"success", Stub, "*** programming complete ***", false, u"*** programming complete ***", {Msg(318), Msg(319)}},
        {"no success text", Stub, "FM error 12", false, u"*** Programming Failed 2***", {Msg(320), Msg(319)}},
        {"stale status file", Stub, std::nullopt, true, u"*** Programming Failed 2***", {Msg(320), Msg(319)}},
        {"tool missing", Missing, std::nullopt, false, u"??? FLASH MAGIC NOT FOUND ???", {Msg(311), Msg(312)}},
        {"tool cannot start", NotExecutable, std::nullopt, false, u"??? FLASH MAGIC NOT FOUND ???", {Msg(311), Msg(312)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The earlier case may have left its status file. Without the removal every case after the
        // first would be a stale one.
        fs::remove(program_ / "FMStatus.txt");
        if (c.stale) std::ofstream(program_ / "FMStatus.txt") << "*** programming complete ***";
        if (c.status)
            ::setenv("STUB_STATUS", c.status->c_str(), 1);
        else
            ::unsetenv("STUB_STATUS");
        if (c.tool == Missing) ::unsetenv("PALLIX_FLASH_TOOL");
        if (c.tool == NotExecutable) ::setenv("PALLIX_FLASH_TOOL", notExecutable.c_str(), 1);
        // The environment keeps what the case before has set, so each of the three kinds sets or
        // clears the variable for itself.
        if (c.tool == Stub) ::setenv("PALLIX_FLASH_TOOL", tool_.c_str(), 1);
        TKPUpdate wizard(comm_);
        OpenToSecondShow(wizard, 2);
        RunTool(wizard);
        EXPECT_EQ(wizard.WaitLabel.Caption(), c.wait);
        EXPECT_TRUE(wizard.WaitLabel.Visible());
        const auto lines = wizard.WizardBox.Lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(std::vector<std::u16string>(lines.end() - 2, lines.end()), c.tail);
        // The planted success text must not pass as this run's result. That the wizard reports the
        // file as missing shows that the old one was gone before the result was read.
        if (c.stale) {
            EXPECT_EQ(lines[1], u"FMStatus.txt missing or unreadable");
        }
        // Without a started tool the whole box is compared: the not-found page replaces the
        // earlier text, and no programming lines may appear.
        if (c.tool != Stub) {
            EXPECT_EQ(lines, Texts({u" ", Msg(310), u" ", Msg(311), Msg(312)}));
        }
    }
}

TEST_F(DeviceUpdate, TimeOutEndsTheToolAndTheClockBlinks)
{
    AddHexFile("527435_A_V0100_B.hex");
    test::SimProcess sim({}, 1, 4);
    ASSERT_TRUE(sim.Ready());
    ControllerTiming timing = FastControllerTiming();
    // The fixture's 20s would hold a tick until the tool ends, and this stub does not end by
    // itself. With 1ms a tick comes back while the tool is still running.
    timing.flashToolWait = 1ms;
    timing.flashTimeoutCount = 6;
    // Declared before the wizard, so it is destroyed after it and these timings hold for the
    // wizard's whole life.
    ScopedControllerTiming shortWait(timing);
    ::setenv("STUB_RELEASE", (dir_ / "never").c_str(), 1);
    // The release file named above is not created, so the stub keeps waiting until it is
    // terminated. Its loop also ends once the folder is gone, so a failed test does not leave it
    // running for good.
    TKPUpdate wizard(comm_);
    OpenToSecondShow(wizard, 5);
    wizard.PgmButton.Click();
    wizard.FMTimer.Fire();  // starts the tool
    ASSERT_EQ(wizard.CurrentTimerState(), TKPUpdate::kToolRunning);
    // The timers are driven by hand but the tool is a real process, so its first log line takes
    // real time to appear.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (LogValues("pid").empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    // If the stub never logged its pid, at(0) throws and the test fails here, before a wrong
    // number can reach kill().
    const auto pid = std::stoi(LogValues("pid").at(0));
    EXPECT_FALSE(wizard.CancelBtn.Visible());
    std::vector<std::u16string> shown;
    for (int i = 0; i < 10 && wizard.CurrentTimerState() == TKPUpdate::kToolRunning; ++i) {
        wizard.FMTimer.Fire();
        // A hidden label is noted as an empty text, so the blinking shows in the list: the label
        // is hidden on odd ticks and shown on even ones, and two ticks make one shown second.
        shown.push_back(wizard.WaitLabel.Visible() ? wizard.WaitLabel.Caption() : u"");
    }
    EXPECT_EQ(shown, Texts({u"", u"!!! Programming Wait  0:00 !!!", u"", u"!!! Programming Wait  0:01 !!!", u"",
                            u"!!! Programming Wait  0:02 !!!", u"", u"!!! Programming Wait  0:03 !!!", u"",
                            u"!!! Programming Wait  0:04 !!!", }));
    // The next shown second, 0:05, reaches the limit of six.
    wizard.FMTimer.Fire();
    // The loop has used ten ticks for 0:00 to 0:04. The eleventh is the hidden half of the next
    // second and this twelfth is where 0:05 would appear; 0:00 to 0:05 makes six counts.
    wizard.FMTimer.Fire();
    EXPECT_EQ(wizard.WaitLabel.Caption(), u"*** Programming Failed 1***");
    EXPECT_EQ(wizard.WizardBox.Lines().back(), Msg(316));
    wizard.FMTimer.Fire();  // state 3: the tool is ended
    EXPECT_FALSE(wizard.FMTimer.Enabled());
    // Signal 0 sends nothing and just asks whether the process exists. A process that has ended
    // but has not been waited for still exists, so this also shows that the wizard has collected
    // it.
    EXPECT_NE(::kill(pid, 0), 0) << "the timed-out tool is terminated";
}

TEST_F(DeviceUpdate, CancelWhileTheToolRunsLeavesToolAndPortAlone)
{
    AddHexFile("527846_A_V0512_B.hex");
    test::SimProcess sim({}, 1, 4);
    ASSERT_TRUE(sim.Ready());
    // The stub waits for this file before it writes its status, so the test holds the tool in
    // mid-programming for as long as it needs.
    const fs::path release = dir_ / "release";
    ::setenv("STUB_RELEASE", release.c_str(), 1);
    ::setenv("STUB_STATUS", "*** programming complete ***", 1);
    ControllerTiming timing = FastControllerTiming();
    timing.flashToolWait = 1ms;
    ScopedControllerTiming shortWait(timing);
    TKPUpdate wizard(comm_);
    OpenToSecondShow(wizard, 1);
    wizard.PgmButton.Click();
    wizard.FMTimer.Fire();
    ASSERT_EQ(wizard.CurrentTimerState(), TKPUpdate::kToolRunning);
    // One deadline serves the three waiting loops of this test, so they share 20 seconds between
    // them.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (LogValues("pid").empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    const auto pid = std::stoi(LogValues("pid").at(0));
    wizard.CancelBtn.Click();  // hidden while the tool runs: a click does nothing
    EXPECT_TRUE(wizard.FMTimer.Enabled());
    // Calls the handler directly, because the hidden button no longer passes a click on to it.
    wizard.OnClickCancel();    // as a close of the wizard would
    EXPECT_FALSE(wizard.FMTimer.Enabled());
    EXPECT_FALSE(wizard.Visible());
    EXPECT_FALSE(comm_.Serial().IsOpen()) << "the port the tool programs through is left alone";
    EXPECT_EQ(::kill(pid, 0), 0) << "the tool is never killed";
    // Creating the file, even an empty one, lets the stub go on: it writes FMStatus.txt, logs
    // end=1 and exits.
    std::ofstream(release) << "";
    while (LogValues("end").empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(LogValues("end").empty()) << Log();
    // The next opening starts with the introduction and reaps the tool.
    wizard.Show();
    EXPECT_EQ(wizard.CurrentStep(), TKPUpdate::kIntroduction);
    // The stub logs its end just before it exits, and its pid answers until the wizard has
    // collected it. One opening may therefore come too early, so the wizard is reopened until the
    // pid is gone.
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        wizard.Hide();
        wizard.Show();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(::kill(pid, 0), 0) << "the ended tool is reaped";
}

TEST_F(DeviceUpdate, NoNewRunWhileACancelledToolStillProgrammes)
{
    AddHexFile("527846_A_V0512_B.hex");
    test::SimProcess sim({}, 1, 4);
    ASSERT_TRUE(sim.Ready());
    const fs::path release = dir_ / "release";
    ::setenv("STUB_RELEASE", release.c_str(), 1);
    ::setenv("STUB_STATUS", "*** programming complete ***", 1);
    ControllerTiming timing = FastControllerTiming();
    timing.flashToolWait = 1ms;
    ScopedControllerTiming shortWait(timing);
    TKPUpdate wizard(comm_);
    OpenToSecondShow(wizard, 1);
    wizard.PgmButton.Click();
    wizard.FMTimer.Fire();
    ASSERT_EQ(wizard.CurrentTimerState(), TKPUpdate::kToolRunning);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (LogValues("pid").empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    const auto pid = std::stoi(LogValues("pid").at(0));
    wizard.OnClickCancel();

    // The earlier tool still holds the port and will write the status file:
    // the port is not opened (its lines would drop mid-programming) and no
    // second tool is started.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch starts after the first opening and before the second, so the wizard's earlier use
    // of the port is not counted. STUB_DEVICE is unset, so the stub itself does not open the
    // device either.
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (sim.Dir() / "com1").c_str(), IN_OPEN), 0);
    OpenToSecondShow(wizard, 1);
    // The wizard shows the page it also shows for a port that cannot be opened, with Exit as the
    // way out.
    EXPECT_EQ(wizard.CurrentStep(), TKPUpdate::kPortFailure);
    EXPECT_EQ(wizard.WizardBox.Lines().front(), Msg(276));
    wizard.PgmButton.Click();  // Exit
    wizard.Show();             // the introduction, then Cancel
    wizard.CancelBtn.Click();
    EXPECT_FALSE(wizard.Visible());
    alignas(inotify_event) char events[4096];
    // The watch does not block: with no event waiting, read returns -1 at once. A positive count
    // would mean that the device was opened at some point since the watch was set.
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "the port was opened while the tool programmes";
    ::close(watch);
    EXPECT_EQ(::kill(pid, 0), 0);
    // The stub logs its pid once per start, so a single entry means that no second tool was
    // started.
    EXPECT_EQ(LogValues("pid").size(), 1u);

    // Once it has ended, the update can run again.
    std::ofstream(release) << "";
    while (LogValues("end").empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(LogValues("end").empty()) << Log();
    // Opening the wizard is what collects the ended tool. Cancel closes it again on the
    // introduction, so the next round is a fresh opening.
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        wizard.Show();
        wizard.CancelBtn.Click();
        std::this_thread::sleep_for(10ms);
    }
    OpenToSecondShow(wizard, 1);
    EXPECT_EQ(wizard.CurrentStep(), TKPUpdate::kReady);
    wizard.CancelBtn.Click();
}

TEST_F(DeviceUpdate, AnotherDeviceChosenWhileTheWizardIsOpenDoesNotChangeTheRun)
{
    test::SimProcess sim({}, 1, 4);
    ASSERT_TRUE(sim.Ready());
    AddHexFile("527846_A_V0512_B.hex");
    AddHexFile("527431_A_V0100_B.hex");
    ::setenv("STUB_STATUS", "*** programming complete ***", 1);
    TKPUpdate wizard(comm_);
    OpenToSecondShow(wizard, 1);
    ASSERT_EQ(wizard.CurrentStep(), TKPUpdate::kReady);
    // Files for both devices are present, so if the choice did reach the open wizard, the run
    // would go through with the wrong device and file, and the arguments below would show it.
    wizard.SetDeviceIndex(2);  // the menu item of another device, the wizard still open
    EXPECT_EQ(wizard.DeviceIndex(), 1);
    RunTool(wizard);
    const auto args = LogValues("arg");
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[3], "DEVICE(LPC2388,12.000,0)");
    EXPECT_EQ(args[5], "HEXFILE(../Upgrades/527846_A_V0512_B.hex,NOCHECKSUMS,FILL,PROTECTISP)");
    wizard.CancelBtn.Click();
    wizard.SetDeviceIndex(2);  // closed: the next run is for the chosen device
    EXPECT_EQ(wizard.DeviceIndex(), 2);
}

// The wizard and the diagnostics dialog take the keyboard when they open:
// the wizard on the button that goes on, where Escape is its Cancel; the
// diagnostics on the search.
TEST_F(DeviceUpdate, TheWizardAndTheDiagnosticsTakeTheKeyboard)
{
    // Activation arrives as an event after Show(), so pending events are handled before the
    // question of who has the keyboard is asked.
    const auto keyboardIn = [](const Control& control) {
        QApplication::processEvents();  // the window shown is activated
        return test::HasKeyboard(control.Widget());
    };
    TKPUpdate wizard(comm_);
    wizard.SetDeviceIndex(0);
    wizard.Show();
    ASSERT_EQ(wizard.CurrentStep(), TKPUpdate::kIntroduction);
    EXPECT_TRUE(keyboardIn(wizard.PgmButton));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the widget with the focus and not to the wizard, to show that Escape works from the
    // button. sendEvent delivers before it returns, so the event may live on the stack.
    QApplication::sendEvent(QApplication::focusWidget(), &escape);
    EXPECT_FALSE(wizard.Visible());

    TCommDiagnostics dialog;
    dialog.Show();
    EXPECT_TRUE(keyboardIn(dialog.FindCommPort));
    // Moves the focus away before closing. Otherwise the second opening could find it on the
    // search button merely because it had stayed there.
    dialog.DoneButton.SetFocus();
    dialog.DoneButton.Click();
    dialog.Show();
    QApplication::setActiveWindow(dialog.Window());  // as the window system does
    EXPECT_TRUE(keyboardIn(dialog.FindCommPort)) << "again at the next opening, not on Done";
}

// The last page has one button, OK: it takes the keyboard, and Enter
// closes the wizard wherever the keyboard is.
TEST_F(DeviceUpdate, EnterClosesTheLastPage)
{
    AddHexFile("527431_A_V0100_B.hex");
    test::SimProcess sim({}, 1, 4);
    ASSERT_TRUE(sim.Ready());
    ::setenv("STUB_STATUS", "*** programming complete ***", 1);
    // The first round presses Enter on OK itself. The second puts the focus into the text box
    // first, where Enter must close the wizard just the same.
    for (bool keyboardOnOk : {true, false}) {
        SCOPED_TRACE(keyboardOnOk);
        TKPUpdate wizard(comm_);
        OpenToSecondShow(wizard, 2);
        RunTool(wizard);
        ASSERT_TRUE(wizard.CancelBtn.Visible());
        ASSERT_FALSE(wizard.PgmButton.Visible());
        QApplication::processEvents();
        if (keyboardOnOk)
            EXPECT_TRUE(test::HasKeyboard(wizard.CancelBtn.Widget()));
        else
            wizard.WizardBox.SetFocus();
        ASSERT_TRUE(test::PressAndRelease(Qt::Key_Return));
        EXPECT_FALSE(wizard.Visible());
    }
}

TEST_F(DeviceUpdate, SecondShowWithoutFileWithoutVersionAndWithoutPort)
{
    // No simulator runs in this test, so COM4 leads to a missing device and the port cannot be
    // opened.
    TKPUpdate wizard(comm_);
    // No file: only Cancel remains.
    OpenToSecondShow(wizard, 3);
    EXPECT_EQ(wizard.WizardBox.Lines(), Texts({u" " + Msg(274) + u" Kestrin.", Msg(275)}));
    EXPECT_FALSE(wizard.PgmButton.Visible());
    EXPECT_TRUE(wizard.CancelBtn.Visible());
    wizard.CancelBtn.Click();
    EXPECT_FALSE(wizard.Visible());
    // Cancel also returns the wizard to its beginning, so the next Show() is the introduction
    // again.
    EXPECT_TRUE(wizard.FirstShow());

    // A name the command line cannot carry is passed over like no file.
    AddHexFile("527439(A).hex");
    OpenToSecondShow(wizard, 3);
    EXPECT_EQ(wizard.WizardBox.Lines().front(), u" " + Msg(274) + u" Kestrin.");
    wizard.CancelBtn.Click();

    // A name without version; the port (COM4) does not open.
    AddHexFile("527439.hex");
    OpenToSecondShow(wizard, 3);
    EXPECT_EQ(wizard.HexFile(), "527439.hex");
    // Both problems are listed, the version first: with a versioned file the port failure page
    // begins with Msg(276), so Msg(273) comes from the missing version. That alone does not make
    // the wizard refuse the file.
    EXPECT_EQ(wizard.WizardBox.Lines(),
              Texts({Msg(273), Msg(276), std::u16string(57, u'-'), u" ", u" ",
                     Msg(277) + u" Kestrin " + Msg(278) + u" ", Msg(279), Msg(280), Msg(281)}));
    EXPECT_EQ(wizard.CurrentStep(), TKPUpdate::kPortFailure);
    EXPECT_EQ(wizard.PgmButton.Caption(), Msg(215));
    EXPECT_FALSE(wizard.CancelBtn.Visible());
    wizard.PgmButton.Click();  // Exit
    EXPECT_FALSE(wizard.Visible());
    wizard.Show();
    EXPECT_EQ(wizard.CurrentStep(), TKPUpdate::kIntroduction);
    EXPECT_EQ(wizard.WizardBox.Lines(), Texts({u"Kestrin " + Msg(287), std::u16string(55, u'-'), Msg(271),
                                               std::u16string(55, u'-'), Msg(272)}));
    EXPECT_EQ(wizard.DeviceTypeLabel.Caption(), u"Kestrin 1");
}

TEST_F(DeviceUpdate, ConfirmationLinesAndTheSubmenusPort)
{
    test::SimProcess sim({}, 1, 3);
    ASSERT_TRUE(sim.Ready());
    AddHexFile("527439_A_V0100_B.hex");
    // The menu name decides which controller's port is used. With the fixture's numbers this gives
    // COM3, where the simulator is, and not COM4.
    MainWindowSettings().SetUpgradeMenuName("KPUpgradeC");  // controller C: COM3
    for (int16_t language : {0, 2}) {
        // Changes the stored index but not the language of the texts, so Msg() gives the same
        // strings in both rounds and the comparison is about the order of the lines.
        MainWindowSettings().StoreLanguageIndex(language);
        TKPUpdate wizard(comm_);
        OpenToSecondShow(wizard, 4);
        EXPECT_EQ(wizard.ComPort(), 3);
        const auto expected = language == 2 ? Texts({Msg(295), Msg(304), Msg(301), Msg(303)})
                                            : Texts({Msg(295), Msg(301), Msg(304), Msg(303)});
        EXPECT_EQ(wizard.WizardBox.Lines(), expected) << language;
        wizard.CancelBtn.Click();
    }
    MainWindowSettings().StoreLanguageIndex(0);
}

// German shows the device's line first: in that order the three lines read
// as one question and its answer.
TEST_F(DeviceUpdate, GermanConfirmationReadsAsASentence)
{
    test::SimProcess sim({}, 1, 3);
    ASSERT_TRUE(sim.Ready());
    AddHexFile("527439_A_V0100_B.hex");
    MainWindowSettings().SetUpgradeMenuName("KPUpgradeC");  // controller C: COM3
    // The texts come from the installed language and the order of the lines from the stored index.
    // Both have to be German for the sentence to come out right.
    InstallLanguages();
    SetLanguage(2);
    MainWindowSettings().StoreLanguageIndex(2);
    TKPUpdate wizard(comm_);
    OpenToSecondShow(wizard, 4);
    const auto lines = wizard.WizardBox.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1] + u" " + lines[2] + u" " + lines[3],
              u"Soll der Kestrin neu programmiert werden? Wenn Sie sicher sind, klicken Sie auf "
              u"\u201eNeu programmieren\u201c.");
    wizard.CancelBtn.Click();
    MainWindowSettings().StoreLanguageIndex(0);
    SetLanguage(0);
}

// --- serial diagnostics -------------------------------------------------

class SerialDiagnostics : public DeviceUpdate {
protected:
    // Ticks until the run ends, giving a controller's reply time to come.
    static void Run(TCommDiagnostics& dialog)
    {
        // The limit of 400 ticks keeps a run that does not end from hanging the test; the
        // assertion after the loop then reports it.
        for (int i = 0; i < 400 && dialog.Timer1.Enabled(); ++i) {
            const uint16_t state = dialog.State();
            // Ticks fired by hand follow one another at once, while the simulator answers in real
            // time. Without a pause in these states the dialog would move on before the reply had
            // come and take a good port for a silent one.
            if (state == 3 || state == 11 || state == 12) dialog.WaitForInput(state == 3 ? 150ms : 300ms);
            dialog.Timer1.Fire();
        }
        ASSERT_FALSE(dialog.Timer1.Enabled());
    }
};

TEST_F(SerialDiagnostics, RequestFrame)
{
    // The third field is written with two digits, so 0 becomes 00, while the second stays a single
    // digit.
    EXPECT_EQ(TCommDiagnostics::BuildRequest(25, 0, 0), "{25,0,00,123}");
}

TEST_F(SerialDiagnostics, SearchPassesOverSilenceAndRefusalAndFindsTheController)
{
    test::SimProcess silent({"--silent"}, 1, 1);
    test::SimProcess refusing({"--refuse"}, 1, 2);
    test::SimProcess controller({}, 1, 3);
    ASSERT_TRUE(silent.Ready() && refusing.Ready() && controller.Ready());
    // Two of the three ports start at 1, so the 3 read back from the settings file below cannot
    // simply be what was there before.
    MainWindowSettings().SetComPortA(1);
    MainWindowSettings().SetComPortB(1);
    TCommDiagnostics dialog;
    dialog.OnClickFindCommPort();
    dialog.Timer1.Fire();
    EXPECT_FALSE(dialog.FindCommPort.Enabled());
    dialog.OnClickTestComm();  // ignored while the timer runs
    EXPECT_EQ(dialog.State(), 1);
    Run(dialog);
    // One line per port tried. The silent port and the refusing one are passed over, and the
    // search stops at the first controller, so there is no line for port 4.
    EXPECT_EQ(dialog.DiagInfoMemo.Lines(),
              Texts({u"Task Running", u"Task Running : 1", u"Task Running : 2", u"Task Running : 3",
                     u" Serial Communication Port Found, Com 3"}));
    // The bar ends at 8, one step for each port the search could try, although it stopped at the
    // third.
    EXPECT_EQ(dialog.ProgressBar1.Position(), 8);
    EXPECT_TRUE(dialog.FindCommPort.Enabled());
    IniFile ini(SettingsFilePath());
    EXPECT_EQ(ini.ReadInt("Communication Port", "Port", 0), 3);
    EXPECT_EQ(ini.ReadInt("Communication Port0", "Port", 0), 3);
    EXPECT_EQ(ini.ReadInt("Communication Port1", "Port", 0), 3);
}

// A loop-back plug hands the version request straight back: its first byte
// is a brace, but a port that answers with the request's own bytes is no
// controller, and the search goes on to the one that answers.
TEST_F(SerialDiagnostics, SearchPassesOverALoopBackPlug)
{
    // The reply may be the request itself or the request with more after it; neither counts as a
    // controller.
    for (const char* echo : {"--echo", "--echo-longer"}) {
        SCOPED_TRACE(echo);
        test::SimProcess plug({echo}, 1, 1);
        test::SimProcess controller({}, 1, 2);
        ASSERT_TRUE(plug.Ready() && controller.Ready());
        TCommDiagnostics dialog;
        dialog.OnClickFindCommPort();
        Run(dialog);
        EXPECT_EQ(dialog.DiagInfoMemo.Lines(), Texts({u"Task Running", u"Task Running : 1", u"Task Running : 2",
                                                      u" Serial Communication Port Found, Com 2"}));
        EXPECT_EQ(IniFile(SettingsFilePath()).ReadInt("Communication Port", "Port", 0), 2);
    }
    // With nothing but the plug the search finds nothing and saves nothing.
    fs::remove(SettingsFilePath());
    // The simulators of the loop ended with their scope, so this plug on COM1 is the one port that
    // answers.
    test::SimProcess plug({"--echo"}, 1, 1);
    ASSERT_TRUE(plug.Ready());
    TCommDiagnostics dialog;
    dialog.OnClickFindCommPort();
    Run(dialog);
    const auto lines = dialog.DiagInfoMemo.Lines();
    // The opening line, one line for each of the eight ports and three closing messages: 1 + 8 + 3
    // = 12.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(std::vector<std::u16string>(lines.end() - 3, lines.end()), Texts({Msg(263), Msg(262), Msg(261)}));
    EXPECT_FALSE(fs::exists(SettingsFilePath()));
}

TEST_F(SerialDiagnostics, AFailedSaveOfTheFoundPortIsShownOnceAndTheSearchEnds)
{
    test::SimProcess controller({}, 1, 1);
    ASSERT_TRUE(controller.Ready());
    std::ofstream(dir_ / "plainfile") << "x";
    // The path leads through a plain file as if it were a folder, so the file cannot be created
    // whatever rights the test runs with.
    const fs::path bad = dir_ / "plainfile" / "PCPallix.ini";
    TCommDiagnostics dialog;
    dialog.saveComPorts = [bad] { SaveComPorts(bad); };
    // Announced before the run, because the error box comes up during a tick and needs its answer
    // then.
    modal_->Expect(ModalKind::ErrorBox, u"could not", IDOK);
    dialog.OnClickFindCommPort();
    Run(dialog);
    EXPECT_EQ(dialog.DiagInfoMemo.Lines(),
              Texts({u"Task Running", u"Task Running : 1", u" Serial Communication Port Found, Com 1"}));
    // The failed save must not leave the search half done: it reaches its end state and both
    // buttons can be used again.
    EXPECT_EQ(dialog.State(), 999);
    EXPECT_TRUE(dialog.FindCommPort.Enabled());
    EXPECT_TRUE(dialog.TestComm.Enabled());
}

TEST_F(SerialDiagnostics, SearchWithoutAController)
{
    TCommDiagnostics dialog;
    dialog.OnClickFindCommPort();
    Run(dialog);
    const auto lines = dialog.DiagInfoMemo.Lines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[8], u"Task Running : 8");
    EXPECT_EQ(std::vector<std::u16string>(lines.end() - 3, lines.end()), Texts({Msg(263), Msg(262), Msg(261)}));
    EXPECT_FALSE(fs::exists(SettingsFilePath()));
}

TEST_F(SerialDiagnostics, LoopBack)
{
    // Silence, a changed byte and extra bytes end in the same three lines: the test passes on an
    // exact echo and on nothing else.
    const std::vector<std::u16string> failed{u"???? Loop Back Test Failed ????", Msg(352), Msg(261)};
    const struct { const char* what; std::vector<std::string> sim; std::vector<std::u16string> lines; } cases[] = {
        {"echo", {"--echo"}, {u"!!! Loop Back Test Passed !!!"}},
        {"silence", {"--silent"}, failed},
        {"a changed byte", {"--echo-changed"}, failed},
        {"a longer echo", {"--echo-longer"}, failed},
    };
    // The loop-back test uses controller A's port, so the setting and the simulator have to name
    // the same one, COM2.
    MainWindowSettings().SetComPortA(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::SimProcess sim(c.sim, 1, 2);
        ASSERT_TRUE(sim.Ready());
        TCommDiagnostics dialog;
        dialog.OnClickTestComm();
        Run(dialog);
        EXPECT_EQ(dialog.DiagInfoMemo.Lines(), c.lines);
    }
    // A port that does not open.
    ::setenv("PALLIX_COM2", (dir_ / "nothing").c_str(), 1);
    TCommDiagnostics dialog;
    dialog.OnClickTestComm();
    Run(dialog);
    auto expected = failed;
    // A port that does not open adds its own message in front; the lines of an ordinary failure
    // follow unchanged.
    expected.insert(expected.begin(), Msg(346));
    EXPECT_EQ(dialog.DiagInfoMemo.Lines(), expected);
    dialog.OnClickDone();
    EXPECT_TRUE(dialog.DiagInfoMemo.Lines().empty());
    EXPECT_FALSE(dialog.Visible());
}

}  // namespace
}  // namespace pallix::plantest
