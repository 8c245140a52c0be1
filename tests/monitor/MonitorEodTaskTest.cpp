// The end-of-day task settings, the outcome texts and the dialog.
#include "MonitorTestSupport.h"

#include <sys/stat.h>

#include "monitor/MonitorEodTask.h"
#include "monitor/MonitorStrings.h"
#include "monitor/forms/CEodTaskDlg.h"
#include "platform/Modal.h"
#include "platform/TaskStore.h"
#include "ui/InstallationPassword.h"
#include "ui/Timer.h"

namespace pallix::yrq::test {
namespace {

TEST(MonitorEodResult, TextOfTheLastRun)
{
    const TimePoint now = FromLocal(2026, 12, 17, 12, 0);
    const auto ago = [&](int hours) { return std::optional<TimePoint>(now - std::chrono::hours(hours)); };
    struct Case {
        std::optional<TimePoint> last;
        int exit;
        std::uint32_t status;
        unsigned id;
    };
    const Case cases[] = {
        {ago(23), 0, kTaskReady, 58040},       {ago(21), 0, kTaskReady, 58043},
        {ago(21), 24, kTaskReady, 58043},      {ago(21), 26, kTaskReady, 58043},
        {ago(21), 4, kTaskReady, 58052},       {ago(21), 5, kTaskReady, 58052},
        {ago(21), 6, kTaskReady, 58053},       {ago(21), -1, kTaskReady, 58042},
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
    IniFile(defaults).WriteString("NetUser", "PW", "615724");
    IniFile(defaults).WriteString("NetUser", "Name", "kitchen");
    EodSettings s = LoadEodSettings(yrq, ftp, defaults);
    EXPECT_EQ(s.connection, 1);
    EXPECT_EQ(s.eodErrorMessage, 1);
    EXPECT_EQ(s.user, "kitchen");
    EXPECT_EQ(s.password, "615724") << "the installation's default";
    s.connection = 2;
    s.number = "(555) 123-4567";
    ASSERT_TRUE(SaveEodSettings(s, yrq, ftp, defaults));
    const IniFile f(ftp);
    EXPECT_EQ(f.ReadString("NetTelephoneNumber", "PhoneNumber"), "5551234567");
    EXPECT_FALSE(f.KeyExists("NetUser", "PW")) << "the default password is not written";
    struct stat st{};
    ASSERT_EQ(::stat(ftp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(IniFile(yrq).ReadString("Settings", "Connection"), "2");
    s.password = "secret";
    ASSERT_TRUE(SaveEodSettings(s, yrq, ftp, defaults));
    EXPECT_EQ(f.ReadString("NetUser", "PW"), "secret");
    EXPECT_EQ(LoadEodSettings(yrq, ftp, defaults).password, "secret");
    IniFile(yrq).WriteString("Settings", "Connection", "");
    EXPECT_EQ(LoadEodSettings(yrq, ftp, defaults).connection, 1) << "an empty value leaves broadband";
}

class MonitorEodDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("PALLIX_WINDIR", (inst_.Root() / "Windows").c_str(), 1);
        ::setenv("PALLIX_DRIVES", ("C=" + inst_.Root().string()).c_str(), 1);
        fs::create_directories(inst_.Root() / "Windows" / "Tasks");
        ASSERT_TRUE(StoreInstallationPassword(u"quorb", inst_.Pcp() / "PCPallixDefaults.ini"));
        IniFile(inst_.Folder() / "YrqFtpDefaults.ini").WriteString("NetUser", "PW", "615724");
        inst_.Yrq().WriteString("Instance", "Handle", "4242:1700000000:abcdef");
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << why << ": " << WideToUtf8(r.text);
        };
        Timer::SetDrivenByHand(true);
        Form::SetModalRunner([](Form&) {});
    }
    void TearDown() override
    {
        Form::SetModalRunner(nullptr);
        Timer::SetDrivenByHand(false);
        ::unsetenv("PALLIX_WINDIR");
        ::unsetenv("PALLIX_DRIVES");
    }
    void AddTask(const std::string& app, int exitCode, std::uint32_t status, int hoursAgo)
    {
        TaskRecord t;
        t.name = "Nightly";
        t.applicationName = app;
        t.parameters = "/x";
        t.workingDirectory = "C:\\YRQ Pallix";
        t.nextRunTime = FromLocal(2026, 12, 18, 2, 30, 30);
        t.mostRecentRunTime = Now() - std::chrono::hours(hoursAgo);
        t.exitCode = exitCode;
        t.status = status;
        ASSERT_TRUE(TaskStore().Write(t));
    }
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
};

TEST_F(MonitorEodDialog, NoTaskDisablesTheTest)
{
    auto d = Dialog();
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
    EXPECT_EQ(inst_.Yrq().ReadString("Instance", "Handle"), "0");
    EXPECT_TRUE(d->testButton.Enabled());
    EXPECT_FALSE(d->noTaskLabel.Visible());
    EXPECT_EQ(d->runTime.Text(), u"02:30");
    EXPECT_EQ(d->passwordEdit.Text(), u"615724");
    // OK without a change: no password asked, nothing written.
    d->okButton.Click();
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
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    d->okButton.Click();
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "Connection"), "2");
    EXPECT_EQ(IniFile(inst_.Folder() / "YrqFtp.ini").ReadString("NetTelephoneNumber", "PhoneNumber"), "5551234");
    EXPECT_EQ(inst_.Yrq().ReadString("Instance", "Handle"), "4242:1700000000:abcdef");
}

TEST_F(MonitorEodDialog, SettingsThatCannotBeWrittenAreTold)
{
    AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
    auto d = Dialog();
    d->OnInitDialog();
    fs::permissions(inst_.Folder() / "YRQ.ini", fs::perms::owner_read | fs::perms::group_read);
    d->noneButton.SetChecked(true);
    d->OnConnection();
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    modal_.Expect(ModalKind::MessageBox, u"The change could not be saved", IDOK);
    d->okButton.Click();
    EXPECT_EQ(modal_.Pending(), 0u);
    EXPECT_EQ(d->ModalResult(), mrNone) << "stays open with the values as entered";
    EXPECT_TRUE(d->noneButton.Checked());
    fs::permissions(inst_.Folder() / "YRQ.ini", fs::perms::owner_read | fs::perms::owner_write);
    modal_.Expect(ModalKind::Password, u"", IDOK, u"quorb");
    d->okButton.Click();
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(inst_.Yrq().ReadString("Settings", "Connection"), "0");
}

TEST_F(MonitorEodDialog, ErrorMessageOffTurnsTheTestOff)
{
    AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
    inst_.Yrq().WriteString("Settings", "EODErrorMessage", "0");
    auto d = Dialog();
    d->OnInitDialog();
    EXPECT_FALSE(d->testButton.Enabled());
    d->errorMessageBox.SetChecked(true);
    d->OnErrorMessage();
    EXPECT_TRUE(d->testButton.Enabled());
}

TEST_F(MonitorEodDialog, TestRunsTheTaskAndPollsItsOutcome)
{
    AddTask("C:\\YRQ Pallix\\YRQ.exe", 0, kTaskReady, 1);
    auto d = Dialog();
    d->OnInitDialog();
    d->testButton.Click();
    EXPECT_FALSE(d->testButton.Enabled());
    EXPECT_FALSE(d->okButton.Enabled());
    EXPECT_TRUE(d->viewResultsButton.Enabled());
    EXPECT_EQ(d->ResultText(), LoadString(58047));
    ASSERT_TRUE(d->timers[0].Enabled());
    // Still running at the first tick: the indicator turns.
    TaskRecord running = *TaskStore().Read("Nightly");
    running.status = kTaskRunning;
    ASSERT_TRUE(TaskStore().Write(running));
    d->timers[0].Fire();
    EXPECT_EQ(d->ResultText(), u"/ " + LoadString(58044));
    ASSERT_TRUE(d->timers[1].Enabled());
    d->timers[1].Fire();
    EXPECT_EQ(d->ResultText(), u"- " + LoadString(58044));
    // Done: the outcome, and the buttons back.
    running.status = kTaskReady;
    running.exitCode = 6;
    ASSERT_TRUE(TaskStore().Write(running));
    d->timers[2].Fire();
    EXPECT_EQ(d->ResultText(), LoadString(58053));
    EXPECT_TRUE(d->testButton.Enabled());
    EXPECT_TRUE(d->okButton.Enabled());
    EXPECT_FALSE(d->timers[3].Enabled());
    d->cancelButton.Click();
    EXPECT_EQ(d->ModalResult(), mrCancel);
}

}  // namespace
}  // namespace pallix::yrq::test
