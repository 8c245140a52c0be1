// The monitor's window and dialogs, offscreen.
#include "MonitorWindowTestSupport.h"

#include <QCoreApplication>

#include <optional>

#include "../controller/SimProcess.h"
#include "monitor/forms/CCommSettingsDlg.h"
#include "monitor/forms/CMainFrame.h"
#include "monitor/forms/CPasswordDlg.h"
#include "monitor/forms/CStoreNumberDlg.h"
#include "monitor/forms/CYRQView.h"
#include "platform/Modal.h"
#include "platform/Process.h"
#include "platform/WinPath.h"
#include "ui/InstallationPassword.h"
#include "ui/Timer.h"
#include "tests/platform/LockTestUtil.h"

namespace pallix::yrq::test {
namespace {

// Drives the monitor's window and dialogs without a screen. Password prompts and message boxes are
// answered from the queue in modal_, which has to be filled before the call that asks; the other
// dialogs go to the runner given to Form::SetModalRunner, which plays the user. Where polling is
// needed, a SimProcess acts as the controller and Until waits for the poller to reach a state.
// Results are then read from the controls, from the setup the frame shares with the test, and from
// YRQ.ini and the log files.
class MonitorForms : public MonitorWindowTest {
protected:
    // The base goes first, since the password is stored in a file of the installation. Without it
    // each password entry in these tests would be refused.
    void SetUp() override
    {
        MonitorWindowTest::SetUp();
        ASSERT_TRUE(StoreInstallationPassword(u"quorb", PasswordFile()));
    }
    // This file lies apart from YRQ.ini, so a test can make YRQ.ini read-only and the password is
    // still checked.
    fs::path PasswordFile() const { return inst_.Pcp() / "PCPallixDefaults.ini"; }

};

TEST_F(MonitorForms, PasswordDialog)
{
    CPasswordDlg dlg(PasswordFile());
    modal_.Expect(ModalKind::Password, u"", IDOK, u"Quorb");
    // A wrong entry shows this box and then ends the dialog as Cancel; the prompt does not come
    // again by itself.
    modal_.Expect(ModalKind::MessageBox, u"Wrong Password!", IDOK);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << "letter case counts";
    EXPECT_EQ(dlg.passwordEdit.Text(), u"");
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.passwordEdit.Text(), u"") << "the typed text is not kept";
    modal_.Expect(ModalKind::Password, u"", IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Nothing left in the queue means that each expected question was really asked.
    EXPECT_EQ(modal_.Pending(), 0u);

    // No password set up for the installation: nothing unlocks.
    CPasswordDlg none(inst_.Root() / "missing.ini");
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    modal_.Expect(ModalKind::MessageBox, u"Wrong Password!", IDOK);
    EXPECT_EQ(none.DoModal(), IDCANCEL);
}

// The installer's defaults file, readable by its owner only, and the person
// at the desk, another user: no password can be checked, and the box names
// the file and why, as PC Pallix's does, where "Wrong Password!" would have
// the right password typed again and again.
TEST_F(MonitorForms, APasswordFileThisUserCannotReadIsNamedNotTakenForAWrongPassword)
{
    ASSERT_EQ(::chmod(PasswordFile().c_str(), 0600), 0);
    // The folders above are opened to everyone, so that the refusal comes from the file itself and
    // not from the way to it.
    for (const fs::path& folder : {inst_.Root(), inst_.Pcp()})
        ::chmod(folder.c_str(), 0755);
    // Answered in a child process as another user: it reports by its exit
    // code (1 a question not as expected, 2 unlocked, 3 not that box).
    const auto asAnother = testutil::AsAnotherUser([&] {
        bool unexpected = false;
        // A failed check in the child would not reach the parent, so a surprise question is only
        // noted here and turned into exit code 1.
        modal_.onUnexpected = [&unexpected](const ModalRequest&, const std::string&) { unexpected = true; };
        modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb")
            .Expect(ModalKind::MessageBox, u"PCPallixDefaults.ini cannot be read (Permission denied).", IDOK);
        CPasswordDlg dlg(PasswordFile());
        const int code = dlg.DoModal();
        if (unexpected || modal_.Pending() != 0)
            return 1;
        // The last question asked is the message box, after the password prompt. The queue matched
        // its file name and reason; the caption and the opening words are checked here.
        const ModalRequest& box = modal_.Asked().back();
        if (box.caption != kPasswordFileProblemCaption ||
            box.text.rfind(u"The installation password cannot be checked: ", 0) != 0)
            return 3;
        return code == IDOK ? 2 : 0;
    });
    // No result means that the child could not change its user, so there is nothing to judge.
    if (!asAnother)
        GTEST_SKIP() << "only root can act as another user of the installation";
    EXPECT_EQ(*asAnother, 0);
    EXPECT_EQ(kPasswordFileProblemCaption, u"File Open Read Error");
}

TEST_F(MonitorForms, StoreNumberDialog)
{
    CStoreNumberDlg dlg(inst_.Folder() / "YRQ.ini", PasswordFile());
    // The runner holds this variable by reference, so giving it a new function changes what the
    // user does in the next DoModal without setting the runner again.
    std::function<void(CStoreNumberDlg&)> user;
    Form::SetModalRunner([&](Form& f) { user(static_cast<CStoreNumberDlg&>(f)); });

    // Unset: an empty field, no Cancel, no password.
    user = [](CStoreNumberDlg& d) {
        EXPECT_EQ(d.numberEdit.Text(), u"");
        EXPECT_FALSE(d.cancelButton.Enabled());
        d.numberEdit.SetText(u"12a34");
        EXPECT_EQ(d.numberEdit.Text(), u"1234") << "digits only";
        d.okButton.Click();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The digits typed are filled up to seven and led by R: 1234 becomes R0001234.
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "XWNum"), "R0001234");

    // Unchanged: as Cancel.
    user = [](CStoreNumberDlg& d) {
        EXPECT_EQ(d.numberEdit.Text(), u"1234");
        EXPECT_TRUE(d.cancelButton.Enabled());
        d.okButton.Click();
    };
    // Nothing is queued in modal_ here: OK on the same number asks for no password and reports
    // Cancel, so a caller sees no change.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    // A change of a set number needs the password; a wrong one keeps the
    // dialog open.
    user = [](CStoreNumberDlg& d) {
        d.numberEdit.SetText(u"5678");
        d.okButton.Click();
        EXPECT_TRUE(d.Visible()) << "still open";
        EXPECT_EQ(d.numberEdit.Text(), u"5678");
        d.cancelButton.Click();
    };
    // A refused password returns to the open dialog with 5678 still in the field; only Cancel then
    // ends it, and the file keeps the old number.
    modal_.Expect(ModalKind::Password, u"", IDOK, u"wrong");
    modal_.Expect(ModalKind::MessageBox, u"Wrong Password!", IDOK);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "XWNum"), "R0001234");

    user = [](CStoreNumberDlg& d) {
        d.numberEdit.SetText(u"5678");
        d.SendKeyDown(VK_RETURN);  // Enter is OK
    };
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "XWNum"), "R0005678");
    user = [](CStoreNumberDlg& d) {
        d.numberEdit.SetText(u"42");
        d.SendKeyDown(VK_ESCAPE);  // Escape is Cancel
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "XWNum"), "R0005678");
    EXPECT_EQ(modal_.Pending(), 0u);
}

TEST_F(MonitorForms, FirstStartAsksForTheStoreAndPolls)
{
    // Running before the window is made, because polling begins as soon as the store number is
    // given.
    pallix::test::SimProcess sim({});
    ASSERT_TRUE(sim.Ready());
    const fs::path data = inst_.Folder() / "Data";
    // The unset store's files: a watched day of last week and today's names.
    const LocalTime past = ToLocal(Now() - std::chrono::hours(24 * 3));
    char line[40];
    // Day and month are worked out from the clock, so the record is three days old whenever the
    // test runs, and exactly one past day can be offered in the menu.
    std::snprintf(line, sizeof line, "{0300,%03d,011,%03d,000}\r\n", past.day, DateByteOf(past.year, past.month));
    std::ofstream(data / "R0000000_Data.yrq", std::ios::binary) << line;
    // The section is named after today in the form the product reader looks for, so Burger is
    // found once the file has moved to the new number.
    IniFile(data / "R0000000_Products.yrq").WriteString(eod::FormatLocal(Now(), "%Y.%m.%d"), "DP1P1", "Burger");
    auto setup = LoadSetup(" /d1");
    ASSERT_TRUE(setup);
    ASSERT_EQ(setup->storeNumber, "R0000000");
    {
        // The frame works on this setup itself: the number typed in the prompt appears in setup
        // below. It must therefore outlive the frame.
        CMainFrame frame(*setup);
        EXPECT_EQ(inst_.Yrq().ReadString("Instance", "Handle"), InstanceToken::Self().ToString());
        int prompts = 0;
        Form::SetModalRunner([&](Form& f) {
            auto& d = static_cast<CStoreNumberDlg&>(f);
            // Asked over a window laid out and at rest.
            CYRQView& v = frame.View();
            EXPECT_TRUE(v.LayoutReady());
            EXPECT_FALSE(v.alertForecast.Visible());
            EXPECT_FALSE(v.alertDayPart.Visible());
            EXPECT_EQ(frame.StatusText(), u"Ready");
            // A tick while the prompt is up must not start a countdown or a retrieval.
            v.clockTimer.Fire();
            EXPECT_EQ(frame.StatusText(), u"Ready") << "nothing is being handshaken";
            EXPECT_EQ(v.gradeLetter.Caption(), u"?") << "no grade before any data";
            EXPECT_EQ(frame.Width(), frame.Height());
            // The first OK leaves the number unset: asked again.
            d.numberEdit.SetText(prompts++ == 0 ? u"" : u"1234");
            d.okButton.Click();
        });
        frame.Show();
        frame.View().OnInitialUpdate();
        EXPECT_EQ(prompts, 2);
        EXPECT_EQ(setup->storeNumber, "R0001234");
        EXPECT_TRUE(fs::exists(data / "R0001234_Data.yrq")) << "the unset store's file moved";
        // The files of this start carry the number given.
        EXPECT_EQ(setup->dataPath.filename(), "R0001234_Data.yrq");
        // The names were moved along with the unset store's files and read again under the new
        // number, within this same start.
        EXPECT_EQ(setup->productNames[0][0], u"Burger");
        // The click comes before the dates are counted, as a user would open the menu to see them.
        frame.viewMenu.Click();
        ASSERT_EQ(frame.ChartDateCount(), 1);
        EXPECT_NE(frame.ChartDateItem(0)->Caption(), u"No Chart Data Available") << "the past day is offered";
        CYRQView& view = frame.View();
        EXPECT_EQ(view.holdList.ItemText(0, 0), u"Open-10:30");
        EXPECT_EQ(view.holdList.ItemText(3, 0), u"17:00-20:00");
        EXPECT_EQ(view.holdList.ItemText(4, 0), u"20:00-Close");
        EXPECT_EQ(view.delayList.ItemText(5, 0), u"Total");
        EXPECT_EQ(view.delayList.ItemText(5, 1), u"0");
        EXPECT_FALSE(view.alertForecast.Visible());
        ASSERT_TRUE(Until([&] { return view.Poller().State() == PollState::Retrieved; }));
        EXPECT_EQ(view.gradeLetter.Caption(), u"A+");
        EXPECT_EQ(frame.StatusText(), u"Retrieving Data...");
        ASSERT_TRUE(view.clockTimer.Enabled());
        view.clockTimer.Fire();
        EXPECT_NE(frame.StatusText().find(u"seconds until next retrieve."), std::u16string::npos);

        // Ctrl+R sends again what waits; the frame takes the keys first.
        frame.SendKeyDown('R', ssCtrl);
        // With everything retrieved nothing is waiting for a reply, so the key leaves the state as
        // it is.
        EXPECT_EQ(view.Poller().State(), PollState::Retrieved);
        frame.Close();
    }
    // The handle held the token of this process while the window was up; closing puts 0 in its
    // place.
    EXPECT_EQ(inst_.Yrq().ReadString("Instance", "Handle"), "0");
    // No file in the inbox carries the unset number, so logging began only after the prompt was
    // answered.
    EXPECT_TRUE(FindFiles(inst_.Inbox(), "R0000000_*").empty());
    const auto logs = FindFiles(inst_.Inbox(), "R0001234_YRQLog_*.raw");
    ASSERT_EQ(logs.size(), 1u) << "the log carries the number given";
    const std::string log = TempInstall::Read(inst_.Inbox() / logs[0]);
    EXPECT_NE(log.find("Franchise - Normal - KP v5.00"), std::string::npos) << log;
    EXPECT_NE(log.find("YRQ Closed."), std::string::npos);
}

}  // namespace
}  // namespace pallix::yrq::test

namespace pallix::yrq::test {
namespace {

TEST_F(MonitorForms, CommunicationSettingsShowTheMainProgramsPort)
{
    // The file counts ports from 1 and the buttons from 0: port 4 checks button 3. Port 12 lies
    // beyond the eight buttons, so none is checked.
    const std::pair<const char*, int> cases[] = {{"4", 3}, {"1", 0}, {"12", -1}};
    for (const auto& [port, checked] : cases) {
        SCOPED_TRACE(port);
        IniFile(inst_.Pcp() / "PCPallix.ini").WriteString("Communication Port", "Port", port);
        CCommSettingsDlg dlg(inst_.Pcp() / "PCPallix.ini");
        dlg.OnInitDialog();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(dlg.portButtons[static_cast<std::size_t>(i)]->Checked(), i == checked) << i;
    }
}

TEST_F(MonitorForms, CommunicationTestReadsTheVersion)
{
    pallix::test::SimProcess sim({"--version", "600"});
    ASSERT_TRUE(sim.Ready());
    IniFile(inst_.Pcp() / "PCPallix.ini").WriteString("Communication Port", "Port", "1");
    CCommSettingsDlg dlg(inst_.Pcp() / "PCPallix.ini");
    dlg.OnTest();
    // The test stays in 'v' until the version has come in; the wait below lets the reply arrive
    // through the event loop.
    EXPECT_EQ(dlg.TestState(), 'v');
    ASSERT_TRUE(Until([&] { return dlg.FirmwareVersion() != 0; }));
    EXPECT_EQ(dlg.FirmwareVersion(), 600);
    // The reply timer is called by hand so that the remaining steps run out at once, and the test
    // must end in 'z'.
    for (int i = 0; i < 5; ++i)
        dlg.OnReplyTimer();
    EXPECT_EQ(dlg.TestState(), 'z');
}

}  // namespace
}  // namespace pallix::yrq::test

namespace pallix::yrq::test {
namespace {

TEST_F(MonitorForms, StoreNumberCommandKeepsANumber)
{
    pallix::test::SimProcess sim({});
    ASSERT_TRUE(sim.Ready());
    inst_.Yrq().WriteString("Settings", "XWNum", "R0001234");
    auto setup = LoadSetup("");
    ASSERT_TRUE(setup);
    CMainFrame frame(*setup);
    std::vector<std::u16string> entries;
    std::vector<bool> cancel;
    std::size_t shown = 0;
    Form::SetModalRunner([&](Form& f) {
        auto& d = static_cast<CStoreNumberDlg&>(f);
        // Counts the dialogs shown and picks the entry or the Cancel meant for each. A dialog too
        // many makes entries.at throw, so an endless prompt cannot go unnoticed.
        const std::size_t i = shown++;
        if (i < cancel.size() && cancel[i]) {
            d.cancelButton.Click();
            return;
        }
        d.numberEdit.SetText(entries.at(i));
        d.okButton.Click();
    });
    // An emptied number is not taken: the old one is written back and the
    // dialog comes again.
    entries = {u"", u"7"};
    cancel = {false, false};
    // One password for each OK: the old number is written back after the empty entry, so the
    // second dialog again changes a number that is set.
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    frame.View().OnStoreNumber();
    EXPECT_EQ(shown, 2u);
    EXPECT_EQ(setup->storeNumber, "R0000007");
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "XWNum"), "R0000007");
    // Cancel keeps it.
    shown = 0;
    cancel = {true};
    frame.View().OnStoreNumber();
    EXPECT_EQ(setup->storeNumber, "R0000007");
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "XWNum"), "R0000007");
    EXPECT_EQ(modal_.Pending(), 0u);
}

// YRQ.ini that can no longer be written (a full disk, a read-only file).
class MonitorReadOnly : public MonitorForms {
protected:
    // The permissions are replaced as a whole, not added to, so the same call with false gives the
    // owner writing back.
    void ReadOnly(bool on)
    {
        fs::permissions(inst_.Folder() / "YRQ.ini",
                        on ? fs::perms::owner_read | fs::perms::group_read : fs::perms::owner_read | fs::perms::owner_write);
    }
    void TearDown() override
    {
        // Writing is allowed again before the base cleans up, also when a test stopped halfway.
        ReadOnly(false);
        MonitorForms::TearDown();
    }
    // Messages are put off until the event loop runs, and one event may post another, so several
    // rounds are made.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(MonitorReadOnly, InstanceTokenThatCannotBeWrittenIsTold)
{
    inst_.Yrq().WriteString("Settings", "XWNum", "R0001234");
    inst_.Yrq().WriteString("Settings", "Language", "3");
    // Language 3 needs its resource library beside the program; the box below is expected in the
    // German of this file.
    fs::copy_file(fs::path(PALLIX_MONITOR_RESOURCES) / "YRQde.dll", inst_.Folder() / "YRQde.dll");
    auto setup = LoadSetup(" /d1");
    ASSERT_TRUE(setup);
    // Only after the settings are written and loaded; from here on the token cannot be stored in
    // YRQ.ini.
    ReadOnly(true);
    // Told once the window runs, in the language of the installation.
    modal_.Expect(ModalKind::MessageBox, u"Ein zweiter Start von YRQ wird nicht abgewiesen", IDOK);
    CMainFrame frame(*setup);
    // The language is loaded before any event is handled, so the box that the frame has put off
    // comes up translated.
    frame.LoadLanguage();
    Settle();
    EXPECT_EQ(modal_.Pending(), 0u);
    frame.View().OnDestroy();
}

TEST_F(MonitorReadOnly, FirstStartPromptCanBeLeftWhenTheNumberCannotBeSaved)
{
    auto setup = LoadSetup(" /d1");
    ASSERT_TRUE(setup);
    ASSERT_EQ(setup->storeNumber, "R0000000");
    ReadOnly(true);
    modal_.Expect(ModalKind::MessageBox, u"second start", IDOK);
    CMainFrame frame(*setup);
    frame.Show();
    // The box about the second start is answered here, which keeps it from mixing with the
    // questions of the prompt.
    Settle();
    int prompts = 0;
    Form::SetModalRunner([&](Form& f) {
        auto& d = static_cast<CStoreNumberDlg&>(f);
        // A guard for the test itself: if the prompt kept coming back, closing the window after
        // three rounds would end it, and the count below would fail.
        if (++prompts > 3) {
            frame.Close();  // trapped: only closing the window ends it
            return;
        }
        EXPECT_FALSE(d.cancelButton.Enabled());
        d.numberEdit.SetText(u"1234");
        d.okButton.Click();
        EXPECT_TRUE(d.Visible()) << "stays open with the entry";
        EXPECT_EQ(d.numberEdit.Text(), u"1234");
        // Cancel was disabled while no number was set; after the failed save it is enabled, or the
        // user could neither go on nor leave.
        EXPECT_TRUE(d.cancelButton.Enabled()) << "a way out";
        d.cancelButton.Click();
    });
    modal_.Expect(ModalKind::MessageBox, u"The restaurant number could not be saved", IDOK);
    // Left without a number, the start reports false: the port is never opened, yet the closing
    // line is still logged, under the unset store's name.
    EXPECT_FALSE(frame.View().OnInitialUpdate()) << "the monitor ends";
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_FALSE(frame.View().Poller().PortOpen());
    const auto logs = FindFiles(inst_.Inbox(), "R0000000_YRQLog_*.raw");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(TempInstall::Read(inst_.Inbox() / logs[0]).find("YRQ Closed."), std::string::npos);
}

TEST_F(MonitorReadOnly, StoreNumberChangeThatCannotBeSavedIsTold)
{
    inst_.Yrq().WriteString("Settings", "XWNum", "R0001234");
    auto setup = LoadSetup("");
    ASSERT_TRUE(setup);
    CMainFrame frame(*setup);
    // Made read-only only after the frame has written its token, so the box about a second start
    // does not come and the queue holds just the two questions of the change.
    ReadOnly(true);
    Form::SetModalRunner([&](Form& f) {
        auto& d = static_cast<CStoreNumberDlg&>(f);
        d.numberEdit.SetText(u"5678");
        d.okButton.Click();
        EXPECT_TRUE(d.Visible()) << "stays open with the entry";
        d.cancelButton.Click();
    });
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    modal_.Expect(ModalKind::MessageBox, u"The change could not be saved", IDOK);
    frame.View().OnStoreNumber();
    Settle();
    EXPECT_EQ(modal_.Pending(), 0u) << "told once";
    // The number in memory stays with the one in the file; taking 5678 here would let the two
    // drift apart.
    EXPECT_EQ(setup->storeNumber, "R0001234");
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "XWNum"), "R0001234");
    // Writable again before closing, because the exit settings and the handle are written to this
    // file.
    ReadOnly(false);
    frame.View().OnDestroy();
}

TEST_F(MonitorForms, CorporateStoreDialogComesToTheFront)
{
    CStoreNumberDlg dlg(inst_.Folder() / "YRQ.ini", PasswordFile());
    // With this set, opening the dialog starts a timer that brings it forward: first after 200,
    // then at the slower pace of 5000. Without it, as in the plain dialog below, the timer stays
    // off.
    dlg.SetKeepInFront(1);
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.frontTimer.Enabled());
    EXPECT_EQ(dlg.frontTimer.Interval(), 200);
    dlg.frontTimer.Fire();
    EXPECT_EQ(dlg.frontTimer.Interval(), 5000);
    EXPECT_TRUE(dlg.Visible());
    CStoreNumberDlg plain(inst_.Folder() / "YRQ.ini", PasswordFile());
    plain.OnInitDialog();
    EXPECT_FALSE(plain.frontTimer.Enabled());
}

TEST_F(MonitorForms, ClosedWhileTheSettingsAreUpNothingStartsAgain)
{
    pallix::test::SimProcess sim({});
    ASSERT_TRUE(sim.Ready());
    inst_.Yrq().WriteString("Settings", "XWNum", "R1234567");
    auto setup = LoadSetup(" /d1");
    ASSERT_TRUE(setup);
    CMainFrame frame(*setup);
    frame.Show();
    frame.View().OnInitialUpdate();
    CYRQView& view = frame.View();
    ASSERT_TRUE(Until([&] { return view.Poller().State() == PollState::Retrieved; }));
    // The window is closed while the settings dialog is still running, so OnCommSettings comes
    // back to a monitor that has already ended. It must then neither open the port nor start a
    // timer, or polling would go on after the handle was set to 0.
    Form::SetModalRunner([&](Form&) { frame.Close(); });
    view.OnCommSettings();
    EXPECT_FALSE(view.Poller().PortOpen());
    EXPECT_FALSE(view.clockTimer.Enabled());
    EXPECT_FALSE(view.replyTimer.Enabled());
    EXPECT_EQ(inst_.Yrq().ReadString("Instance", "Handle"), "0");
}

}  // namespace
}  // namespace pallix::yrq::test
