#pragma once
// The end-of-day task dialog: how the nightly upload connects, whether a
// run after a missed night is reported, when the scheduled task runs next,
// a test run of it and the outcome of its last run. Changes are saved only
// after the installation password.

#include <QCheckBox>

#include <array>
#include <filesystem>
#include <optional>

#include "monitor/CTaskSchedulerWrapper.h"
#include "monitor/MonitorEodTask.h"
#include "monitor/forms/CPasswordDlg.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/RadioButton.h"
#include "ui/Timer.h"

namespace pallix::yrq {

// A check box of the dialog.
class CheckBox : public Control {
public:
    explicit CheckBox(Parent parent);
    bool Checked() const;
    void SetChecked(bool checked);
    void SetCaption(std::u16string_view caption);
    NotifyEvent OnClick;

private:
    QCheckBox* box_;
};

class CEodTaskDlg : public Form {
public:
    // yrqIni: YRQ.ini; programFolder: where YrqFtp.ini and
    // YrqFtpDefaults.ini are; passwordFile: the installation password.
    CEodTaskDlg(std::filesystem::path yrqIni, std::filesystem::path programFolder, std::filesystem::path passwordFile);
    void SetFtpIniPath(std::filesystem::path path) { ftpIni_ = std::move(path); }
    int DoModal();

    void OnInitDialog();
    void OnConnection();
    void OnErrorMessage();
    void OnOK();
    void OnCancel();
    void OnTest();
    void OnTimer(int k);  // 1 to 4
    void OnViewResults();

    CTaskSchedulerWrapper& Wrapper() { return wrapper; }
    const std::u16string& ResultText() const { return resultText; }
    const EodSettings& Settings() const { return settings; }

    RadioButton noneButton{*this, u"N/A"};           // 1060
    RadioButton broadbandButton{*this, u"Broadband"};  // 1058
    RadioButton dialupButton{*this, u"Dialup"};      // 1059
    Label numberLabel{*this};
    Edit numberEdit{*this};                          // 1061
    Label userLabel{*this};
    Edit userEdit{*this};                            // 1063
    Label passwordLabel{*this};
    Edit passwordEdit{*this};                        // 1064
    Label numberNote{*this};                         // 1062
    CheckBox errorMessageBox{*this};                 // 1075
    Label runTimeLabel{*this};
    Edit runTime{*this};                             // 1065
    Button testButton{*this};                        // 1071
    Button viewResultsButton{*this};                 // 1073
    Label resultLabel{*this};                        // 1072
    Label noTaskLabel{*this};                        // 1074
    Button okButton{*this};                          // 1
    Button cancelButton{*this};                      // 2
    std::array<Timer, 4> timers;

private:
    void TakeControls();
    void ShowMembers();
    void ShowResult(const std::u16string& text);
    // When the scheduler names a problem that keeps the night from running
    // (the task's file, its program): says so with the problem, shows no
    // run time and offers no test. False when there is none.
    bool ShowTaskProblem();
    std::optional<TimePoint> LastRun() const;

    std::filesystem::path yrqIni_;
    std::filesystem::path ftpIni_;
    std::filesystem::path defaultsIni_;
    CPasswordDlg passwordDlg;
    CTaskSchedulerWrapper wrapper;
    EodSettings settings;
    EodSettings saved;
    std::u16string resultText;
    std::string savedHandle;
    int lastExitCode = 0;
    std::uint32_t lastStatus = 0;
};

}  // namespace pallix::yrq
