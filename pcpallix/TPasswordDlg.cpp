#include "pcpallix/TPasswordDlg.h"

#include "core/LangTrans.h"
#include "core/Settings.h"
#include "pcpallix/InstallationPassword.h"
#include "platform/Modal.h"

using namespace pallix;

TPasswordDlg::TPasswordDlg() {
    // The texts stay in the language in use when the program started.
    caption_ = Msg(378);
    prompt_ = Msg(374);
    SetCaption(caption_);
    SetBorderStyle(BorderStyle::Dialog);
    SetClientSize(313, 106);
    Label1.SetCaption(prompt_);
    Label1.SetBounds(8, 9, 200, 16);
    Password.SetBounds(8, 29, 297, 24);
    Password.SetPasswordChar(u'*');
    OKBtn.SetBounds(142, 68, 75, 25);
    OKBtn.SetDefault(true);
    OKBtn.OnClick = [this] { OKBtnOnClick(); SetModalResult(mrOk); Close(); };
    CancelBtn.SetCaption(Msg(175));
    CancelBtn.SetBounds(230, 68, 75, 25);
    CancelBtn.OnClick = [this] { SetModalResult(mrCancel); Close(); };
    CenterOnScreen();
}

void TPasswordDlg::Execute() {
    ModalRequest request;
    request.kind = ModalKind::Password;
    request.caption = caption_;
    request.text = prompt_;
    request.cancelText = CancelBtn.Caption();
    const ModalAnswer answer = pallix::Modal().Ask(request);
    if (answer.code != IDOK) return;  // Cancel, Escape or closed: nothing changes
    Password.SetText(answer.text);
    OKBtnOnClick();
}

bool TPasswordDlg::Gate() {
    if (!IsUnlocked()) Execute();
    return IsUnlocked();
}

void TPasswordDlg::OKBtnOnClick() {
    const std::filesystem::path file = passwordFile_.empty() ? SettingsDefaultsPath() : passwordFile_;
    const bool right = CheckInstallationPassword(Password.Text(), file);
    // The typed text is not kept for a later try.
    Password.SetText(u"");
    if (right) {
        unlocked_ = true;
        return;
    }
    // A file this user may not read refuses the right password too: the
    // box names the file and why, not a mistyped password.
    if (const std::u16string problem = PasswordFileProblem(file); !problem.empty()) {
        ShowMessageBox(problem, kPasswordFileProblemCaption, MB_OK | MB_ICONERROR);
        return;
    }
    ShowMessageBox(Msg(344), Msg(345), MB_OK);
}
