// The end-of-day task settings, the outcome texts and the dialog.
#include "MonitorTestSupport.h"

#include <sys/stat.h>

#include <sstream>
#include <thread>

#include "monitor/MonitorEodTask.h"
#include "monitor/MonitorStrings.h"
#include "monitor/forms/CEodTaskDlg.h"
#include "platform/Modal.h"
#include "platform/ProgramTrust.h"
#include "scheduler/TaskCommand.h"
#include "scheduler/TaskService.h"
#include "scheduler/TaskStore.h"
#include "ui/InstallationPassword.h"
#include "ui/Timer.h"

namespace pallix::yrq::test {
namespace {

// Tests the end-of-day task from the stored settings to the dialog that shows, tests and reports
// it. The first two tests call the outcome and settings functions directly; the others drive
// CEodTaskDlg without a window loop, calling its handlers and firing its timers by hand. Tasks
// come from files in a temporary Windows folder, where the fixture holds the scheduler's service
// lock, and boxes are answered by a script that must be filled before the click that opens them.
// Some tests run a real shell script as the nightly program, to follow an exit code through to the
// text shown.
TEST(MonitorEodResult, TextOfTheLastRun)
{
    // The current time is passed in, so the age of a run does not depend on when the test is
    // executed.
    const TimePoint now = FromLocal(2026, 12, 17, 12, 0);
    const auto ago = [&](int hours) { return std::optional<TimePoint>(now - std::chrono::hours(hours)); };
    struct Case {
        std::optional<TimePoint> last;
        int exit;
        std::uint32_t status;
        // The string expected for the outcome; 0 stands for no text, as with a task that is
        // running.
        unsigned id;
    };
    // The limit lies between 21 and 23 hours: an older run gives 58040 even with exit code 0. For
    // a recent run of a ready task the exit code decides: 0, 24 and 26 give 58043, 4 and 5 give
    // 58052, 6 gives 58053, and the other codes here 58042. A status such as disabled outweighs a
    // good exit code. A last run in 1980 is treated like none, and an unknown status gives 58040.
    const Case cases[] = {
        {ago(23), 0, kTaskReady, 58040},       {ago(21), 0, kTaskReady, 58043},
        {ago(21), 24, kTaskReady, 58043},      {ago(21), 26, kTaskReady, 58043},
        {ago(21), 4, kTaskReady, 58052},       {ago(21), 5, kTaskReady, 58052},
        {ago(21), 6, kTaskReady, 58053},       {ago(21), -1, kTaskReady, 58042},
        {ago(21), 7, kTaskReady, 58042},       {ago(21), 8, kTaskReady, 58042},
        {ago(21), 0, kTaskDisabled, 58045},    {ago(21), 0, kTaskRunning, 0},
        {ago(21), 0, kTaskHasNotRun, 58041},   {ago(21), 0, kTaskNotScheduled, 58041},
        {ago(21), 0, kTaskNoMoreRuns, 58046},  {std::nullopt, 0, 0, 58039},
        {std::nullopt, 0, kTaskReady, 58040},  {FromLocal(1980, 6, 1), 0, 0, 58039},
        {ago(21), 0, kTaskRunning + 100, 58040},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EodResultId(c.last, c.exit, c.status, now), c.id) << c.exit << " " << c.status;
}

TEST(MonitorEodSettings, SavedAsTheDialogShowsThem)
{
    TempInstall inst;
    const fs::path yrq = inst.Folder() / "YRQ.ini";
    const fs::path ftp = inst.Folder() / "YrqFtp.ini";
    const fs::path defaults = inst.Folder() / "YrqFtpDefaults.ini";
    // These defaults stand in for keys that YrqFtp.ini does not have, which is how the user and
    // password below are found.
    IniFile(defaults).WriteString("NetUser", "PW", "615724");
    IniFile(defaults).WriteString("NetUser", "Name", "kitchen");
    EodSettings s = LoadEodSettings(yrq, ftp, defaults);
    EXPECT_EQ(s.connection, 1);
    EXPECT_EQ(s.eodErrorMessage, 1);
    EXPECT_EQ(s.user, "kitchen");
    EXPECT_EQ(s.password, "615724") << "the installation's default";
    s.connection = 2;
    // The number is reduced to its digits when it is saved.
    s.number = "(555) 123-4567";
    ASSERT_TRUE(SaveEodSettings(s, yrq, ftp, defaults));
    const IniFile f(ftp);
    EXPECT_EQ(f.ReadString("NetTelephoneNumber", "PhoneNumber"), "5551234567");
    // Leaving the default out of the file means that a later change of the default still reaches
    // this installation.
    EXPECT_FALSE(f.KeyExists("NetUser", "PW")) << "the default password is not written";
    struct stat st{};
    ASSERT_EQ(::stat(ftp.c_str(), &st), 0);
    // The file did not exist before this save, so it is created for its owner alone, as it can
    // hold a password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An existing file is closed to others; a group the installation's
    // users share keeps its rights.
    for (const auto& [was, is] : {std::pair{0644u, 0640u}, {0666u, 0660u}, {0660u, 0660u}, {0600u, 0600u}}) {
        // The save takes away the rights of others and leaves owner and group as they were: 0644
        // becomes 0640, and 0660 stays.
        ASSERT_EQ(::chmod(ftp.c_str(), was), 0);
        ASSERT_TRUE(SaveEodSettings(s, yrq, ftp, defaults));
        ASSERT_EQ(::stat(ftp.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, is) << std::oct << was;
    }
    EXPECT_EQ(IniFile(yrq).ReadString("Settings", "Connection"), "2");
    // A password that differs from the default is written, and from then on it wins over the
    // default when loading.
    s.password = "secret";
    ASSERT_TRUE(SaveEodSettings(s, yrq, ftp, defaults));
    // f was made before this save and still sees the new value, so a read is not tied to the
    // contents at construction.
    EXPECT_EQ(f.ReadString("NetUser", "PW"), "secret");
    EXPECT_EQ(LoadEodSettings(yrq, ftp, defaults).password, "secret");
    IniFile(yrq).WriteString("Settings", "Connection", "");
    // An empty value must not be read as the number 0, which is what the dialog stores for no
    // connection.
    EXPECT_EQ(LoadEodSettings(yrq, ftp, defaults).connection, 1) << "an empty value leaves broadband";
}

// Gives the dialog tests an installation of their own, with the C drive mapped to its root, a held
// service lock, a known password and a token under Instance. Timers and modal loops are switched
// off for the whole process, so TearDown has to switch them back or later tests would inherit
// that. The lock is declared last and is therefore released before the temporary folder goes.
class MonitorEodDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("PALLIX_WINDIR", (inst_.Root() / "Windows").c_str(), 1);
        ::setenv("PALLIX_DRIVES", ("C=" + inst_.Root().string()).c_str(), 1);
        fs::create_directories(inst_.Root() / "Windows" / "Tasks");
        service_ = ServiceLock::Acquire(inst_.Root() / "Windows" / "Tasks");  // the scheduler service runs
        ASSERT_TRUE(service_);
        ASSERT_TRUE(StoreInstallationPassword(u"quorb", inst_.Pcp() / "PCPallixDefaults.ini"));
        IniFile(inst_.Folder() / "YrqFtpDefaults.ini").WriteString("NetUser", "PW", "615724");
        // A recognisable token: the dialog replaces it with 0 while it is open and must put
        // exactly this text back when it closes.
        inst_.Yrq().WriteString("Instance", "Handle", "4242:1700000000:abcdef");
        // A box that no test has announced with Expect is a failure, so a test without Expect also
        // proves that nothing was asked.
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << why << ": " << WideToUtf8(r.text);
        };
        Timer::SetDrivenByHand(true);
        // The runner returns at once. Without it a form shown modally would wait for a user.
        Form::SetModalRunner([](Form&) {});
    }
    void TearDown() override
    {
        Form::SetModalRunner(nullptr);
        Timer::SetDrivenByHand(false);
        ::unsetenv("PALLIX_WINDIR");
        ::unsetenv("PALLIX_DRIVES");
    }
    // Stores the task Nightly with a last run the given hours before now. Tests choose the outcome
    // text through the exit code, the status and that age.
    void AddTask(const std::string& app, int exitCode, std::uint32_t status, int hoursAgo)
    {
        TaskRecord t;
        t.name = "Nightly";
        t.applicationName = app;
        t.parameters = "/x";
        t.workingDirectory = "C:\\YRQ Pallix";
        // The 30 seconds are there to be dropped: the dialog shows 02:30.
        t.nextRunTime = FromLocal(2026, 12, 18, 2, 30, 30);
        t.mostRecentRunTime = Now() - std::chrono::hours(hoursAgo);
        t.exitCode = exitCode;
        t.status = status;
        ASSERT_TRUE(TaskStore().Write(t));
    }
    // The installation's nightly program, "C:\\YRQ Pallix\\YRQ.exe".
    void Program(const std::string& body)
    {
        // The Windows path of the task ends in YRQ.exe, while the file that is run is a script
        // named YRQ in the installation's folder.
        const fs::path p = inst_.Folder() / "YRQ";
        std::ofstream(p) << "#!/bin/sh\n" << body;
        ::chmod(p.c_str(), 0755);
    }
    // Waits until the task's run has ended and been recorded.
    static bool WaitUntilSettled()
    {
        // Up to 3000 waits of 20 ms, about a minute, before the test gives up. A task that cannot
        // be read counts as not settled.
        for (int i = 0; i < 3000; ++i) {
            const auto t = TaskStore().Read("Nightly");
            if (t && !RunGoesOn(*t))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Builds the dialog on the fixture's files. The runner is a program that does nothing, so a
    // test that wants a real run has to set pallix_task itself.
    std::unique_ptr<CEodTaskDlg> Dialog()
    {
        auto d = std::make_unique<CEodTaskDlg>(inst_.Folder() / "YRQ.ini", inst_.Folder(),
                                               inst_.Pcp() / "PCPallixDefaults.ini");
        d->SetFtpIniPath(inst_.Folder() / "YrqFtp.ini");
        d->Wrapper().SetRunner("/bin/true");
        return d;
    }

    TempInstall inst_;
    ScriptedModal modal_;
    std::optional<ServiceLock> service_;
};

TEST_F(MonitorEodDialog, NoTaskDisablesTheTest)
{
    auto d = Dialog();
    // The handler is called directly, as no modal loop runs that would call it.
    d->OnInitDialog();
    EXPECT_FALSE(d->testButton.Enabled());
    EXPECT_TRUE(d->noTaskLabel.Visible());
    EXPECT_EQ(d->ResultText(), LoadString(58048));
    EXPECT_FALSE(d->viewResultsButton.Enabled());
}

TEST_F(MonitorEodDialog, HandleWhileOpenAndTheTokenRestored)
{
    AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
    auto d = Dialog();
    d->OnInitDialog();
    // The token is out of the file for as long as the dialog is open.
    EXPECT_EQ(inst_.Yrq().ReadString("Instance", "Handle"), "0");
    EXPECT_TRUE(d->testButton.Enabled());
    EXPECT_FALSE(d->noTaskLabel.Visible());
    EXPECT_EQ(d->runTime.Text(), u"02:30");
    // There is no YrqFtp.ini yet, so the password shown is the installation's default.
    EXPECT_EQ(d->passwordEdit.Text(), u"615724");
    // OK without a change: no password asked, nothing written.
    d->okButton.Click();
    // OK with nothing changed ends as a cancel would, yet it still has to restore the token.
    EXPECT_EQ(d->ModalResult(), mrCancel);
    EXPECT_EQ(inst_.Yrq().ReadString("Instance", "Handle"), "4242:1700000000:abcdef");
    EXPECT_FALSE(fs::exists(inst_.Folder() / "YrqFtp.ini"));
    EXPECT_FALSE(inst_.Yrq().KeyExists("Settings", "Connection"));
}

TEST_F(MonitorEodDialog, ChangesSavedBehindThePassword)
{
    AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
    auto d = Dialog();
    d->OnInitDialog();
    d->dialupButton.SetChecked(true);
    // The tests call the handler after setting a button, since the number field is enabled there.
    d->OnConnection();
    EXPECT_TRUE(d->numberEdit.Enabled());
    d->numberEdit.SetText(u"555-12 34");
    EXPECT_EQ(d->numberEdit.Text(), u"5551234") << "digits only";
    // A wrong password keeps the dialog open with the values.
    modal_.Expect(ModalKind::Password, u"", IDOK, u"wrong");
    modal_.Expect(ModalKind::MessageBox, u"Wrong Password!", IDOK);
    d->okButton.Click();
    EXPECT_EQ(d->ModalResult(), mrNone);
    EXPECT_TRUE(d->dialupButton.Checked());
    // The same dialog is used again without entering anything anew, which proves that the refused
    // attempt kept the values.
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    d->okButton.Click();
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "Connection"), "2");
    EXPECT_EQ(IniFile(inst_.Folder() / "YrqFtp.ini").ReadString("NetTelephoneNumber", "PhoneNumber"), "5551234");
    // The token comes back after a save as well as after a cancel.
    EXPECT_EQ(inst_.Yrq().ReadString("Instance", "Handle"), "4242:1700000000:abcdef");
}

TEST_F(MonitorEodDialog, DialUpNamesInAnyLettersShownAndSavedAsTheyAre)
{
    // A UTF-16 file (the installation's folder is outside the code page)
    // with a name written there as text, and an 8-bit one: the dialog shows
    // the names as they are and stores what it shows as text, never its
    // UTF-8 bytes through the code page.
    const fs::path ftp = inst_.Folder() / "YrqFtp.ini";
    // Each case is a complete file and what the dialog must show from it. In the 8-bit one the
    // byte FC has to arrive as the letter ü.
    const struct {
        const char* what;
        std::string file;
        std::u16string shownUser;
        std::u16string shownPassword;
    } cases[] = {
        {"UTF-16", EncodeUtf16Le(u"[Paths]\r\nRemotePath=/\u53A8\u623F/\r\n[NetUser]\r\nName=\u041F\u0451\u0442\u0440\r\n"
                                 u"PW=\u043F\u0430\u0440\u043E\u043B\u044C\r\n",
                                 true),
         u"\u041F\u0451\u0442\u0440", u"\u043F\u0430\u0440\u043E\u043B\u044C"},
        {"8-bit", "[Paths]\r\nRemotePath=/yrqdir/\r\n[NetUser]\r\nName=M\xFCller\r\nPW=x\r\n", u"M\u00FCller", u"x"},
    };
    for (const auto& c : cases) {
        AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
        std::ofstream(ftp, std::ios::binary | std::ios::trunc) << c.file;
        // Read before the dialog touches the file and compared after the save, so a change of
        // encoding may not damage keys the dialog does not own.
        const std::u16string remote = IniFile(ftp).ReadStringW(u"Paths", u"RemotePath");
        auto d = Dialog();
        d->OnInitDialog();
        EXPECT_EQ(d->userEdit.Text(), c.shownUser) << c.what;
        EXPECT_EQ(d->passwordEdit.Text(), c.shownPassword) << c.what;
        d->dialupButton.SetChecked(true);
        d->OnConnection();
        // The new name mixes Cyrillic and Chinese letters, which a code page that reads FC as ü
        // does not have. The 8-bit file can therefore not keep them as plain bytes of that page.
        d->userEdit.SetText(u"\u041F\u0451\u0442\u0440 \u53A8\u623F");
        d->passwordEdit.SetText(u"\u53A8\u623F-1");
        modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
        d->okButton.Click();
        EXPECT_EQ(d->ModalResult(), mrOk) << c.what;
        const IniFile f(ftp);
        EXPECT_EQ(f.ReadStringW(u"NetUser", u"Name"), u"\u041F\u0451\u0442\u0440 \u53A8\u623F") << c.what;
        EXPECT_EQ(f.ReadStringW(u"NetUser", u"PW"), u"\u53A8\u623F-1") << c.what;
        EXPECT_EQ(f.ReadStringW(u"Paths", u"RemotePath"), remote) << c.what << ": the other keys as they were";
        // Shown again as saved.
        auto again = Dialog();
        again->OnInitDialog();
        EXPECT_EQ(again->userEdit.Text(), u"\u041F\u0451\u0442\u0440 \u53A8\u623F") << c.what;
        // The save left the connection at 2. Setting it back lets the next case start from
        // broadband, so that dial-up is again a change.
        inst_.Yrq().WriteString("Settings", "Connection", "1");
    }
}

TEST_F(MonitorEodDialog, SettingsThatCannotBeWrittenAreTold)
{
    AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
    auto d = Dialog();
    d->OnInitDialog();
    // Made read-only after OnInitDialog, because that call itself writes the token into this file.
    fs::permissions(inst_.Folder() / "YRQ.ini", fs::perms::owner_read | fs::perms::group_read);
    d->noneButton.SetChecked(true);
    d->OnConnection();
    // The password is accepted first and the write fails afterwards, so two boxes are expected
    // from one click.
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    modal_.Expect(ModalKind::MessageBox, u"The change could not be saved", IDOK);
    d->okButton.Click();
    // Nothing pending means that both boxes were really shown, in addition to no unexpected one.
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_EQ(d->ModalResult(), mrNone) << "stays open with the values as entered";
    EXPECT_TRUE(d->noneButton.Checked());
    fs::permissions(inst_.Folder() / "YRQ.ini", fs::perms::owner_read | fs::perms::owner_write);
    // The second attempt asks for the password again; the earlier answer is not remembered.
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    d->okButton.Click();
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "Connection"), "0");
}

TEST_F(MonitorEodDialog, DialUpThatCannotBeWrittenLeavesTheConnectionAsItWas)
{
    // The uploaders' settings belong to the installation's user, the dialog
    // runs as the person at the desk: the dial-up number cannot be stored.
    AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
    const fs::path ftp = inst_.Folder() / "YrqFtp.ini";
    IniFile(ftp).WriteString("NetTelephoneNumber", "PhoneNumber", "5550100");
    // Just the dial-up file is closed to writing. YRQ.ini stays writable, so the connection could
    // be stored on its own, which is the half-saved state this test rules out.
    fs::permissions(ftp, fs::perms::owner_read);
    auto d = Dialog();
    d->OnInitDialog();
    d->dialupButton.SetChecked(true);
    d->OnConnection();
    d->numberEdit.SetText(u"5550199");
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    modal_.Expect(ModalKind::MessageBox, u"The change could not be saved", IDOK);
    d->okButton.Click();
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_EQ(d->ModalResult(), mrNone) << "stays open with the values as entered";
    // Said not saved, and so it is: no dial-up night without its number.
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "Connection", "1"), "1");
    EXPECT_EQ(IniFile(ftp).ReadString("NetTelephoneNumber", "PhoneNumber"), "5550100");
    EXPECT_EQ(fs::status(ftp).permissions(), fs::perms::owner_read) << "a file not written keeps its modes";
    fs::permissions(ftp, fs::perms::owner_read | fs::perms::owner_write);
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    // With the rights back, the same click stores both halves: the connection in YRQ.ini and the
    // number in YrqFtp.ini.
    d->okButton.Click();
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "Connection"), "2");
    EXPECT_EQ(IniFile(ftp).ReadString("NetTelephoneNumber", "PhoneNumber"), "5550199");
}

TEST_F(MonitorEodDialog, ErrorMessageOffTurnsTheTestOff)
{
    AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
    // The task is ready to run, so this setting alone is what disables the test button.
    inst_.Yrq().WriteString("Settings", "EODErrorMessage", "0");
    auto d = Dialog();
    d->OnInitDialog();
    EXPECT_FALSE(d->testButton.Enabled());
    d->errorMessageBox.SetChecked(true);
    // The button follows the check box at once, before anything is saved.
    d->OnErrorMessage();
    EXPECT_TRUE(d->testButton.Enabled());
}

TEST_F(MonitorEodDialog, TestRunsTheTaskAndPollsItsOutcome)
{
    // The nightly program waits until the test lets it end with 6.
    const fs::path go = inst_.Root() / "go";
    // The script polls for the file, so the test decides when the run ends and can look at the
    // dialog in between.
    Program("while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done\nexit 6\n");
    AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
    auto d = Dialog();
    // The real runner replaces the idle one here, as the exit code has to be recorded in the task
    // file for the dialog to read.
    d->Wrapper().SetRunner(fs::path(PALLIX_BIN_DIR) / "pallix_task");
    d->OnInitDialog();
    d->testButton.Click();
    // While a test runs, Test and OK are locked, and View Results remains available.
    EXPECT_FALSE(d->testButton.Enabled());
    EXPECT_FALSE(d->okButton.Enabled());
    EXPECT_TRUE(d->viewResultsButton.Enabled());
    EXPECT_EQ(d->ResultText(), LoadString(58047));
    // The timers form a chain: a tick that finds the run going on enables the next timer, and a
    // tick that finds it ended enables none.
    ASSERT_TRUE(d->timers[0].Enabled());
    // Still running at the first ticks: the indicator turns.
    d->timers[0].Fire();
    // The sign before the text changes from tick to tick, first a slash and then a dash, to show
    // that polling goes on.
    EXPECT_EQ(d->ResultText(), u"/ " + LoadString(58044));
    ASSERT_TRUE(d->timers[1].Enabled());
    d->timers[1].Fire();
    EXPECT_EQ(d->ResultText(), u"- " + LoadString(58044));
    // Done: the outcome, and the buttons back.
    std::ofstream(go) << "go\n";
    // The exit code must be on record before the next tick, or that tick would still find a
    // running task.
    ASSERT_TRUE(WaitUntilSettled());
    d->timers[2].Fire();
    // Exit code 6 is the case that gives 58053 in the table of the first test.
    EXPECT_EQ(d->ResultText(), LoadString(58053));
    EXPECT_TRUE(d->testButton.Enabled());
    EXPECT_TRUE(d->okButton.Enabled());
    EXPECT_FALSE(d->timers[3].Enabled());
    d->cancelButton.Click();
    EXPECT_EQ(d->ModalResult(), mrCancel);
}

// A task deleted while its test runs: View Results finds none, says so, and
// gives OK and Cancel back (there is no run left to wait for); the polling
// ends.
TEST_F(MonitorEodDialog, ATaskDeletedWhileItIsTestedLeavesTheDialogFree)
{
    const fs::path go = inst_.Root() / "go";
    Program("while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done\nexit 0\n");
    AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
    auto d = Dialog();
    d->Wrapper().SetRunner(fs::path(PALLIX_BIN_DIR) / "pallix_task");
    d->OnInitDialog();
    d->testButton.Click();
    // OK is locked by the running test. This is the state the dialog must find its way out of by
    // itself.
    ASSERT_FALSE(d->okButton.Enabled());
    ASSERT_TRUE(d->timers[0].Enabled());
    std::ofstream(go) << "go\n";
    ASSERT_TRUE(WaitUntilSettled());
    // The run has ended, but the dialog has not polled since the click and still believes it is
    // going on. The next tick finds no task at all.
    ASSERT_TRUE(TaskStore().Remove("Nightly"));
    d->timers[0].Fire();
    EXPECT_EQ(d->ResultText(), LoadString(58048));
    EXPECT_TRUE(d->noTaskLabel.Visible());
    EXPECT_FALSE(d->testButton.Enabled());
    EXPECT_TRUE(d->okButton.Enabled());
    EXPECT_TRUE(d->cancelButton.Enabled());
    // With a timer left on, the dialog would go on polling for a task that no longer exists.
    for (const Timer& t : d->timers)
        EXPECT_FALSE(t.Enabled());
    d->cancelButton.Click();
    EXPECT_EQ(d->ModalResult(), mrCancel);
}

// A task file the scheduler does not run (its service logs the problem and
// passes the night over): the dialog says the night will not run, with the
// problem as `pallix_task list` names it, shows no run time and offers no
// test, when it opens and at View Results.
TEST_F(MonitorEodDialog, ATaskFileWithAProblemIsShownAsANightThatWillNotRun)
{
    Program("exit 0\n");
    // Written as raw text and not through TaskStore, since these cases need contents that are
    // damaged.
    const fs::path file = inst_.Root() / "Windows" / "Tasks" / "Nightly.job";
    const std::string head = "[Task]\r\nApplicationName=C:\\YRQ Pallix\\YRQ.exe\r\nParameters=/x\r\n"
                             "WorkingDirectory=C:\\YRQ Pallix\r\nNextRunTime=2026-12-18 03:00:00\r\n"
                             "StartTime=03:00\r\n";
    std::string big = head + "Flags=0\r\n";
    // Comment lines are added until the size passes the limit. The part before them is complete,
    // so the size alone is the problem.
    while (big.size() <= kMaxTaskFileBytes)
        big += "; a line of a file that grew without end\r\n";
    // Each problem text is what the dialog must show word for word under its own heading line.
    const struct {
        const char* what;
        std::string text;
        const char* problem;
    } cases[] = {
        {"cut", head + "Flags=0\r\nStat", "Nightly: the file is cut: its last line has no line end"},
        {"a flag word that is no number", head + "Flags=banana\r\n", "Nightly: Flags \"banana\" is not a number"},
        {"larger than any task file", big,
         "Nightly: the file is larger than any task file (over 64 KB): it is not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        const std::u16string expected = LoadString(IDS_TASK_WILL_NOT_RUN) + u"\n" + Utf8ToWide(c.problem);
        auto d = Dialog();
        d->OnInitDialog();
        EXPECT_EQ(d->ResultText(), expected);
        EXPECT_EQ(d->runTime.Text(), u"");
        EXPECT_FALSE(d->testButton.Enabled());
        EXPECT_FALSE(d->noTaskLabel.Visible());
        // View Results reads the task again and has to reach the same answer as the opening did,
        // without enabling the test.
        d->OnViewResults();
        EXPECT_EQ(d->ResultText(), expected);
        EXPECT_FALSE(d->testButton.Enabled());
        EXPECT_TRUE(d->okButton.Enabled() && d->cancelButton.Enabled());
        d->cancelButton.Click();
    }
    // A program that another user than the service's may change: the
    // service does not run it, and the dialog says why.
    if (::geteuid() == 0) {
        fs::remove(file);
        AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
        // The task file is in order here; the owner of the program is what prevents the run.
        ASSERT_EQ(::chown((inst_.Folder() / "YRQ").c_str(), 65534, 65534), 0);
        const std::u16string expected =
            LoadString(IDS_TASK_WILL_NOT_RUN) + u"\n" +
            Utf8ToWide("Nightly: other users may change its program (it belongs to " + UserText(65534) +
                       "), so it is not run");
        auto d = Dialog();
        d->OnInitDialog();
        EXPECT_EQ(d->ResultText(), expected);
        EXPECT_FALSE(d->testButton.Enabled());
        d->OnViewResults();
        EXPECT_EQ(d->ResultText(), expected);
        d->cancelButton.Click();
        // The program goes back to root, because the last part of this test expects the same task
        // to be runnable.
        ASSERT_EQ(::chown((inst_.Folder() / "YRQ").c_str(), 0, 0), 0);
    }
    EXPECT_EQ(LoadString(IDS_TASK_WILL_NOT_RUN), u"The end-of-day task will not run. The task scheduler reports:");
    // A problem quoted at length is cut to what the result can show.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << head << "Flags=" << std::string(500, '9') << "x\r\n";
    auto d = Dialog();
    d->OnInitDialog();
    // Skips the heading and the line break after it, which leaves the problem text alone.
    const std::u16string shown = d->ResultText().substr(LoadString(IDS_TASK_WILL_NOT_RUN).size() + 1);
    // The limit of 120 includes the ellipsis, so 119 characters of the problem remain.
    EXPECT_EQ(shown.size(), 120u);
    EXPECT_EQ(shown.substr(0, 16), u"Nightly: Flags \"");
    EXPECT_EQ(shown.back(), u'\u2026');
    d->cancelButton.Click();

    // Deleted and set up again: the night as any other.
    fs::remove(file);
    AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
    // The dialog is set up a second time, so it must replace the problem and the empty run time
    // left from before.
    d->OnInitDialog();
    EXPECT_EQ(d->runTime.Text(), u"02:30");
    EXPECT_TRUE(d->testButton.Enabled());
    d->OnViewResults();
    // The task ran an hour ago with exit code 0, which gives the same text as in the table of the
    // first test.
    EXPECT_EQ(d->ResultText(), LoadString(58043));
}

// The task as the scheduler sets it up, run by its service on the test's
// clock: the dialog shows its start time, and after each night the text of
// that night's exit code.
TEST_F(MonitorEodDialog, ShowsTheScheduledTaskAndTheOutcomeOfEachNight)
{
    FixedClock clock(FromLocal(2026, 12, 17, 14, 0));
    SetClock(&clock);
    // Puts the real clock back on every way out, including a failed ASSERT. It is declared after
    // the clock, so it is destroyed first and no pointer to a dead clock remains.
    struct Restore {
        ~Restore() { SetClock(nullptr); }
    } restore;
    // Each night ends with the code the test leaves in "code.txt".
    Program("exit $(cat code.txt)\n");
    std::ostringstream out, err;
    // Created through the command itself and not with AddTask, so the dialog is checked against a
    // file as the scheduler writes it.
    ASSERT_EQ(TaskCommand({"create", "Nightly", "--program", "C:\\YRQ Pallix\\YRQ.exe", "--args", "/x", "--at",
                           "03:00"},
                          out, err),
              0)
        << err.str();
    auto d = Dialog();
    d->OnInitDialog();
    EXPECT_EQ(d->runTime.Text(), u"03:00");
    EXPECT_TRUE(d->testButton.Enabled());
    EXPECT_FALSE(d->noTaskLabel.Visible());
    d->cancelButton.Click();

    TaskServiceOptions quiet;
    quiet.log = [](const std::string&) {};
    TaskService service{TaskStore(), quiet};
    // 24 and 26 give the same text as 0, while 1 and 255 share the general 58042.
    const struct {
        int code;
        unsigned text;
    } nights[] = {{4, 58052}, {5, 58052}, {6, 58053}, {24, 58043}, {26, 58043}, {1, 58042}, {255, 58042}, {0, 58043}};
    // The task is created at 14:00 on the 17th for 03:00, so its first night is the 18th.
    int day = 18;
    for (const auto& night : nights) {
        // The script opens code.txt by its bare name, so the run must start in the installation's
        // folder.
        std::ofstream(inst_.Folder() / "code.txt") << night.code << "\n";
        clock.Set(FromLocal(2026, 12, day, 3, 0));
        service.Tick();
        // The tick starts the run and does not wait for it. The result has to be recorded before
        // the dialog looks.
        ASSERT_TRUE(service.WaitForRuns(std::chrono::minutes(1)));
        // At 8:30 the run is five and a half hours old, well within the limit for a recent one.
        clock.Set(FromLocal(2026, 12, day, 8, 30));  // the manager looks in the morning
        d->OnInitDialog();
        EXPECT_EQ(d->runTime.Text(), u"03:00");
        d->OnViewResults();
        EXPECT_EQ(d->ResultText(), LoadString(night.text)) << "exit code " << night.code;
        EXPECT_TRUE(d->testButton.Enabled());
        d->cancelButton.Click();
        ++day;
    }
    // The next night the machine was off: by the evening the last run is
    // more than 22 hours old, and it is not made up.
    clock.Set(FromLocal(2026, 12, day, 20, 0));
    // The tick comes 17 hours after the planned start. No run in progress shows that the missed
    // night is passed over.
    service.Tick();
    EXPECT_EQ(service.RunsInProgress(), 0u);
    d->OnInitDialog();
    d->OnViewResults();
    EXPECT_EQ(d->ResultText(), LoadString(58040));
    d->cancelButton.Click();

    // Disabled: there is a task, which does not run; no next run to show
    // or test.
    ASSERT_EQ(TaskCommand({"change", "Nightly", "--disable"}, out, err), 0);
    d->OnInitDialog();
    EXPECT_EQ(d->runTime.Text(), u"");
    EXPECT_FALSE(d->testButton.Enabled());
    EXPECT_FALSE(d->noTaskLabel.Visible());
    EXPECT_EQ(d->ResultText(), LoadString(58045));
    EXPECT_EQ(LoadString(58045), u"Task is disabled.");
    d->cancelButton.Click();

    // Without the service the monitor says so the same way.
    ASSERT_EQ(TaskCommand({"change", "Nightly", "--enable"}, out, err), 0);
    // Releasing the lock is what counts as the service being gone, although the service object
    // above still exists. The dialog then shows the same as with no task.
    service_.reset();
    d->OnInitDialog();
    EXPECT_EQ(d->runTime.Text(), u"");
    EXPECT_FALSE(d->testButton.Enabled());
    EXPECT_TRUE(d->noTaskLabel.Visible());
    EXPECT_EQ(d->ResultText(), LoadString(58048));
    d->cancelButton.Click();
}

}  // namespace
}  // namespace pallix::yrq::test
