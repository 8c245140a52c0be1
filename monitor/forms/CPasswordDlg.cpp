#include "monitor/forms/CPasswordDlg.h"

#include "monitor/MonitorLanguage.h"
#include "monitor/MonitorStrings.h"
#include "platform/Modal.h"
#include "ui/InstallationPassword.h"

namespace pallix::yrq {

CPasswordDlg::CPasswordDlg(std::filesystem::path passwordFile) : passwordFile_(std::move(passwordFile))
{
    SetCaption(u"Password Required");
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(260, 90);
    passwordLabel.SetBounds(10, 12, 80, 18);
    passwordEdit.SetBounds(90, 10, 160, 22);
    passwordEdit.SetPasswordChar(u'*');
    okButton.SetBounds(90, 52, 75, 25);
    okButton.SetDefault(true);
    cancelButton.SetBounds(175, 52, 75, 25);
    CenterOnScreen();
}

int CPasswordDlg::DoModal()
{
    ModalRequest request;
    request.kind = ModalKind::Password;
    const Resources& r = Resources::Current();
    request.caption = r.DialogText(102, 0);
    request.text = r.DialogText(102, 1068);
    request.okText = r.DialogText(102, 1);
    request.cancelText = r.DialogText(102, 2);
    SetCaption(request.caption);
    passwordLabel.SetCaption(request.text);
    okButton.SetCaption(r.DialogText(102, 1));
    cancelButton.SetCaption(r.DialogText(102, 2));
    const ModalAnswer answer = pallix::Modal().Ask(request);
    if (answer.code != IDOK)
        return IDCANCEL;
    passwordEdit.SetText(answer.text);
    return OnOK();
}

int CPasswordDlg::OnOK()
{
    const std::u16string typed = passwordEdit.Text();
    // The typed text is never kept beyond the dialog.
    passwordEdit.SetText(u"");
    if (!CheckInstallationPassword(typed, passwordFile_)) {
        // A file this user may not read refuses the right password too: the
        // box names the file and why, as PC Pallix's does, not a mistyped
        // password.
        if (const std::u16string problem = PasswordFileProblem(passwordFile_); !problem.empty())
            ShowMonitorBox(problem, MB_OK | MB_ICONERROR, kPasswordFileProblemCaption);
        else
            ShowMonitorBox(LoadString(IDS_WRONG_PASSWORD), MB_OK);
        return IDCANCEL;
    }
    return IDOK;
}

}  // namespace pallix::yrq
