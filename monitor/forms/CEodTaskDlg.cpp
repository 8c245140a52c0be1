/*
 * Edits the connection settings of the end-of-day task and lets the user run that task and watch
 * its result. OnInitDialog looks the task up, loads the dial-up values and keeps a copy of
 * everything in saved; the handlers read the controls back into settings, and OnOK or OnCancel
 * settles which of the two survives. While the dialog is open the instance handle in the ini file
 * is replaced by a placeholder, so each way out has to write savedHandle back. A test run is
 * followed by four timers that start one another until OnViewResults finds the run over and
 * enables OK and Cancel again.
 */
#include "monitor/forms/CEodTaskDlg.h"

#include "monitor/MonitorLanguage.h"
#include "monitor/MonitorSetup.h"
#include "monitor/MonitorStrings.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Modal.h"
#include "scheduler/TaskStore.h"
#include "platform/WinPath.h"
#include "platform/YrqIni.h"
#include "ui/QtText.h"

namespace pallix::yrq {

namespace {

constexpr unsigned kDialog = 149;

// std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 means January
// 2024.
TimePoint FromTm(std::tm tm)
{
    return FromLocal(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// The most of a problem's text the result shows (a value quoted from a
// task file may be long).
constexpr std::size_t kProblemLetters = 120;

// The limit includes the ellipsis: a text of 130 UTF-16 units keeps 119 and gains the ellipsis,
// 120 in all. If the cut falls inside a surrogate pair, its first half goes too and 119 remain.
std::u16string Shortened(const std::string& text)
{
    std::u16string wide = Utf8ToWide(text);
    if (wide.size() > kProblemLetters) {
        wide.resize(kProblemLetters - 1);
        if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF)
            wide.pop_back();  // not half a letter
        wide += u'\u2026';
    }
    return wide;
}

}  // namespace

// Uses clicked, which Qt emits for the user's action but not for setChecked, so filling the box
// from the settings doesn't run OnClick.
CheckBox::CheckBox(Parent parent) : Control(new QCheckBox(parent.Widget())), box_(static_cast<QCheckBox*>(Widget()))
{
    QObject::connect(box_, &QCheckBox::clicked, [this] { RunHandler(OnClick); });
}

bool CheckBox::Checked() const { return box_->isChecked(); }
void CheckBox::SetChecked(bool checked) { box_->setChecked(checked); }
void CheckBox::SetCaption(std::u16string_view caption) { box_->setText(ToQ(caption)); }

CEodTaskDlg::CEodTaskDlg(std::filesystem::path yrqIni, std::filesystem::path programFolder,
                         std::filesystem::path passwordFile)
    : yrqIni_(std::move(yrqIni)),
      ftpIni_(programFolder / "YrqFtp.ini"),
      defaultsIni_(ProgramFilesFolderOf(programFolder) / "YrqFtpDefaults.ini"),
      passwordDlg(std::move(passwordFile))
{
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(520, 390);
    noneButton.SetBounds(20, 16, 120, 22);
    broadbandButton.SetBounds(150, 16, 120, 22);
    dialupButton.SetBounds(280, 16, 120, 22);
    numberLabel.SetBounds(20, 50, 140, 22);
    numberEdit.SetBounds(170, 48, 200, 24);
    userLabel.SetBounds(20, 80, 140, 22);
    userEdit.SetBounds(170, 78, 200, 24);
    passwordLabel.SetBounds(20, 110, 140, 22);
    passwordEdit.SetBounds(170, 108, 200, 24);
    passwordEdit.SetPasswordChar(u'*');
    numberNote.SetBounds(20, 138, 480, 36);
    numberNote.SetAutoSize(false);
    numberNote.SetWordWrap(true);
    errorMessageBox.SetBounds(20, 180, 300, 22);
    runTimeLabel.SetBounds(20, 214, 140, 22);
    runTime.SetBounds(170, 212, 120, 24);
    runTime.SetEnabled(false);
    testButton.SetBounds(310, 210, 90, 28);
    viewResultsButton.SetBounds(410, 210, 100, 28);
    resultLabel.SetBounds(20, 250, 480, 60);
    resultLabel.SetAutoSize(false);
    resultLabel.SetWordWrap(true);
    noTaskLabel.SetBounds(20, 314, 300, 22);
    noTaskLabel.SetVisible(false);
    okButton.SetBounds(320, 350, 90, 28);
    cancelButton.SetBounds(420, 350, 90, 28);

    // Digits only in the number.
    numberEdit.OnChange = [this] {
        // Rebuilds the text from its digits, so "12-34" becomes "1234". The text is set only if
        // something was removed; otherwise a change event caused by SetText could go on forever.
        const std::u16string text = numberEdit.Text();
        std::u16string digits;
        for (char16_t c : text)
            if (c >= u'0' && c <= u'9')
                digits += c;
        if (digits != text)
            numberEdit.SetText(digits);
    };
    noneButton.OnClick = [this] { OnConnection(); };
    broadbandButton.OnClick = [this] { OnConnection(); };
    dialupButton.OnClick = [this] { OnConnection(); };
    errorMessageBox.OnClick = [this] { OnErrorMessage(); };
    testButton.OnClick = [this] { OnTest(); };
    viewResultsButton.OnClick = [this] { OnViewResults(); };
    okButton.OnClick = [this] { OnOK(); };
    cancelButton.OnClick = [this] { OnCancel(); };
    // Closing the window without a button leaves the result at mrNone and must still restore the
    // handle, so it goes through OnCancel. OnOK and OnCancel set a result before they call Close,
    // which keeps this handler from cancelling a second time.
    OnClose = [this](CloseAction&) {
        if (ModalResult() == mrNone)
            OnCancel();
    };
    // Each timer captures its own number k by value, counted from 1, while the array counts from
    // 0.
    for (int k = 1; k <= 4; ++k) {
        Timer& t = timers[static_cast<std::size_t>(k - 1)];
        t.SetEnabled(false);
        t.SetInterval(1000);
        t.OnTimer = [this, k] { OnTimer(k); };
    }
    // Only the connection and the message flag are taken here; OnInitDialog reads number, user and
    // password each time the dialog opens.
    const EodSettings loaded = LoadEodSettings(yrqIni_, ftpIni_, defaultsIni_);
    settings.connection = loaded.connection;
    settings.eodErrorMessage = loaded.eodErrorMessage;
}

int CEodTaskDlg::DoModal()
{
    OnInitDialog();
    return ShowModal();
}

void CEodTaskDlg::OnInitDialog()
{
    const Resources& r = Resources::Current();
    SetCaption(r.DialogText(kDialog, 0));
    okButton.SetCaption(r.DialogText(kDialog, 1));
    cancelButton.SetCaption(r.DialogText(kDialog, 2));
    noneButton.SetCaption(r.DialogText(kDialog, 1060));
    broadbandButton.SetCaption(r.DialogText(kDialog, 1058));
    dialupButton.SetCaption(r.DialogText(kDialog, 1059));
    numberLabel.SetCaption(r.DialogText(kDialog, 1061));
    userLabel.SetCaption(r.DialogText(kDialog, 1063));
    passwordLabel.SetCaption(r.DialogText(kDialog, 1064));
    numberNote.SetCaption(r.DialogText(kDialog, 1062));
    errorMessageBox.SetCaption(r.DialogText(kDialog, 1075));
    runTimeLabel.SetCaption(r.DialogText(kDialog, 1065));
    testButton.SetCaption(r.DialogText(kDialog, 1071));
    viewResultsButton.SetCaption(r.DialogText(kDialog, 1073));
    noTaskLabel.SetCaption(r.DialogText(kDialog, 1074));

    viewResultsButton.SetEnabled(false);
    okButton.SetEnabled(true);
    cancelButton.SetEnabled(true);
    // The handle is kept as its text: it is the instance token the
    // collector checks, which a number would break.
    IniFile yrq(yrqIni_);
    savedHandle = yrq_ini::ReadInstanceHandle(yrq);
    // From here until OnOK or OnCancel the file holds the placeholder. The real value exists only
    // in savedHandle, so it must be read before this write.
    yrq_ini::WriteInstanceHandle(yrq, yrq_ini::kNoInstance);

    // YRQ.exe is looked for first and YRQeod.exe only if that fails for a reason other than the
    // service not running. The wrapper calls that follow pass no task name, so they depend on this
    // lookup having been made.
    std::uint32_t found = wrapper.FindTask("YRQ.exe");
    if (found != 0 && found != kServiceNotRunning)
        found = wrapper.FindTask("YRQeod.exe");
    std::tm next{};
    bool haveNext = false;
    if (found == 0 || found == kServiceNotRunning) {
        testButton.SetEnabled(true);
        noTaskLabel.SetVisible(false);
        haveNext = found == 0 && wrapper.NextRunTime(next);
    }
    runTime.SetText(u"");
    const bool disabled = found == 0 && static_cast<std::uint32_t>(wrapper.TaskStatus()) == kTaskDisabled;
    if (haveNext) {
        const LocalTime today = LocalNow();
        // Only hour and minute of the next run are used, put on today's date to get a time that
        // can be formatted. A run due tomorrow at 02:30 therefore shows just its time of day.
        runTime.SetText(FormatShortTime(FromLocal(today.year, today.month, today.day, next.tm_hour, next.tm_min)));
    } else if (disabled) {
        // The task is there but does not run: said as such, so nobody sets
        // up a second one. It has no next run to test.
        testButton.SetEnabled(false);
        resultText = LoadString(58045);
    } else {
        testButton.SetEnabled(false);
        noTaskLabel.SetVisible(true);
        resultText = LoadString(58048);
    }
    // Comes after the cases above because a problem with the task replaces their result text,
    // clears the run time and turns the test off.
    ShowTaskProblem();
    const EodSettings dial = LoadEodSettings(yrqIni_, ftpIni_, defaultsIni_);
    settings.number = dial.number;
    settings.user = dial.user;
    settings.password = dial.password;
    // Has to follow the task lookup, which may have enabled the button: without the error message
    // option there is no test.
    if (settings.eodErrorMessage == 0)
        testButton.SetEnabled(false);
    ShowMembers();
    // The state that OnOK compares with and OnCancel returns to, so it is copied only once all the
    // values are loaded.
    saved = settings;
}

void CEodTaskDlg::ShowMembers()
{
    noneButton.SetChecked(settings.connection == 0);
    broadbandButton.SetChecked(settings.connection == 1);
    dialupButton.SetChecked(settings.connection == 2);
    numberEdit.SetText(Utf8ToWide(settings.number));
    userEdit.SetText(Utf8ToWide(settings.user));
    passwordEdit.SetText(Utf8ToWide(settings.password));
    for (Edit* e : {&numberEdit, &userEdit, &passwordEdit})
        e->SetEnabled(settings.connection == 2);
    errorMessageBox.SetChecked(settings.eodErrorMessage != 0);
    resultLabel.SetCaption(resultText);
}

// Reads the controls back into settings. With no connection button checked, the connection keeps
// its former value; the message flag comes out as 0 or 1.
void CEodTaskDlg::TakeControls()
{
    settings.connection = dialupButton.Checked() ? 2 : broadbandButton.Checked() ? 1 : noneButton.Checked() ? 0 : settings.connection;
    settings.eodErrorMessage = errorMessageBox.Checked() ? 1 : 0;
    settings.number = WideToUtf8(numberEdit.Text());
    settings.user = WideToUtf8(userEdit.Text());
    settings.password = WideToUtf8(passwordEdit.Text());
}

void CEodTaskDlg::OnConnection()
{
    // The controls must be read first: settings still holds the connection from before the click,
    // and the edit fields are enabled by the new one.
    TakeControls();
    for (Edit* e : {&numberEdit, &userEdit, &passwordEdit})
        e->SetEnabled(settings.connection == 2);
}

void CEodTaskDlg::OnErrorMessage()
{
    TakeControls();
    testButton.SetEnabled(settings.eodErrorMessage == 1);
}

void CEodTaskDlg::OnOK()
{
    TakeControls();
    const bool sameDialup = settings.number == saved.number && settings.user == saved.user &&
                            settings.password == saved.password;
    // Dial-up values count as a change only while dial-up is chosen. Choosing dial-up, typing a
    // number and going back to a saved broadband setting is no change: the dialog closes as
    // cancelled, asks for no password and writes no settings.
    if (settings.eodErrorMessage == saved.eodErrorMessage && settings.connection == saved.connection &&
        (settings.connection != 2 || sameDialup)) {
        OnCancel();
        return;
    }
    if (passwordDlg.DoModal() != IDOK)
        return;  // stays open with the values as entered
    if (!SaveEodSettings(settings, yrqIni_, ftpIni_, defaultsIni_)) {
        // Stays open with the values as entered.
        ShowMonitorBox(LoadString(IDS_SETTINGS_NOT_SAVED), MB_OK | MB_ICONERROR);
        return;
    }
    resultText.clear();
    IniFile yrq(yrqIni_);
    // Written only after the settings were saved. The two returns above leave the dialog open, and
    // the placeholder has to stay in the file for that time.
    yrq_ini::WriteInstanceHandle(yrq, savedHandle);
    saved = settings;
    SetModalResult(mrOk);
    Close();
}

// Reached from the Cancel button, from OnOK when nothing changed and from OnClose. It puts the
// handle back, drops the edits by returning to saved, and sets a result only if none is set yet.
void CEodTaskDlg::OnCancel()
{
    resultText.clear();
    IniFile yrq(yrqIni_);
    yrq_ini::WriteInstanceHandle(yrq, savedHandle);
    settings = saved;
    if (ModalResult() == mrNone)
        SetModalResult(mrCancel);
    Close();
}

void CEodTaskDlg::ShowResult(const std::u16string& text)
{
    resultText = text;
    resultLabel.SetCaption(resultText);
}

// Returns true if the wrapper reports a problem with the task, after showing it in place of run
// time and test. OnInitDialog ignores the answer; OnViewResults uses it to stop waiting and free
// the dialog.
bool CEodTaskDlg::ShowTaskProblem()
{
    const auto& problem = wrapper.TaskProblem();
    if (!problem)
        return false;
    runTime.SetText(u"");
    testButton.SetEnabled(false);
    noTaskLabel.SetVisible(false);
    ShowResult(LoadString(IDS_TASK_WILL_NOT_RUN) + u"\n" + Shortened(problem->task + ": " + problem->text));
    return true;
}

// Empty if the wrapper has no last run to give; EodResultId receives that as it is.
std::optional<TimePoint> CEodTaskDlg::LastRun() const
{
    std::tm last{};
    if (!wrapper.LastRunTime(last))
        return std::nullopt;
    return FromTm(last);
}

void CEodTaskDlg::OnTest()
{
    ShowResult(LoadString(58047));
    // Zero means the task was started. YRQeod.exe is tried only when YRQ.exe could not be, and
    // only if both fail is the task reported as missing.
    std::uint32_t result = wrapper.RunTask("YRQ.exe");
    bool collector = false;
    if (result != 0) {
        result = wrapper.RunTask("YRQeod.exe");
        collector = true;
    }
    if (result != 0) {
        testButton.SetEnabled(false);
        noTaskLabel.SetVisible(true);
        ShowResult(LoadString(58048));
        return;
    }
    noTaskLabel.SetVisible(false);
    lastExitCode = wrapper.TaskExitCode();
    // For YRQeod.exe the status is taken as running without asking; the first poll a second later
    // replaces it with the real one.
    lastStatus = collector ? kTaskRunning : static_cast<std::uint32_t>(wrapper.TaskStatus());
    testButton.SetEnabled(false);
    // The disabled OK button is also the sign by which OnTimer knows that the run is still going
    // on, so it must be off before the first timer starts.
    okButton.SetEnabled(false);
    cancelButton.SetEnabled(false);
    viewResultsButton.SetEnabled(true);
    timers[0].SetEnabled(true);
}

// One step of the polling. The prefixes of the four timers make a turning bar in front of the
// waiting text, which OnViewResults may replace with a result.
void CEodTaskDlg::OnTimer(int k)
{
    static const char16_t* const kPrefixes[4] = {u"/ ", u"- ", u"\\ ", u"| "};
    Timer& t = timers[static_cast<std::size_t>(k - 1)];
    ShowResult(kPrefixes[k - 1] + LoadString(58044));
    t.SetEnabled(false);
    OnViewResults();
    // Polled while the run goes on (OK and Cancel wait for its end); a task
    // that will not run, or is gone, has none.
    if (!okButton.Enabled())
        timers[static_cast<std::size_t>(k % 4)].SetEnabled(true);
}

void CEodTaskDlg::OnViewResults()
{
    std::uint32_t found = wrapper.FindTask("YRQ.exe");
    if (found != 0)
        found = wrapper.FindTask("YRQeod.exe");
    // Asked before found is looked at, so a task with a known problem is reported with that
    // problem and not as missing.
    if (ShowTaskProblem()) {
        okButton.SetEnabled(true);
        cancelButton.SetEnabled(true);
        return;
    }
    if (found != 0) {
        // The task is gone (deleted while it was tested): no run is left to
        // wait for, and the dialog can be left.
        testButton.SetEnabled(false);
        noTaskLabel.SetVisible(true);
        ShowResult(LoadString(58048));
        okButton.SetEnabled(true);
        cancelButton.SetEnabled(true);
        return;
    }
    testButton.SetEnabled(true);
    noTaskLabel.SetVisible(false);
    lastExitCode = wrapper.TaskExitCode();
    lastStatus = static_cast<std::uint32_t>(wrapper.TaskStatus());
    // An id of 0 means there is no message for this state, and the text already shown stays, such
    // as the turning bar during a run.
    const unsigned id = EodResultId(LastRun(), lastExitCode, lastStatus, Now());
    if (id != 0)
        ShowResult(LoadString(id));
    // Anything but a running status ends the wait: enabling OK here is what keeps OnTimer from
    // starting the next timer.
    const bool idle = lastStatus != kTaskRunning;
    testButton.SetEnabled(idle);
    okButton.SetEnabled(idle);
    cancelButton.SetEnabled(idle);
}

}  // namespace pallix::yrq
