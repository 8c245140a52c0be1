#pragma once
// Every modal question of the suite goes through one service: message boxes
// (the system's standard box and the program's own box), the standard error
// box, the password box, file and folder choosers and text prompts. The
// window layer installs a service that shows real dialogs; tests install a
// ScriptedModal that answers from a queue and fails on any question it was
// not told to expect. Without a service every question is answered as if
// closed (Cancel / nothing chosen) and written to standard error, which is
// also what the unattended programs want.

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pallix {

enum class ModalKind {
    MessageBox,     // standard message box; `flags` MB_*; answer ID*
    AppMessageBox,  // the program's own box; `buttons`; answer 0 Yes, 1 No, 2 Cancel, 3 OK, 100 unanswered
    ErrorBox,       // standard error box for an escaping exception; answer IDOK
    Password,       // masked text; answer IDOK with text, or IDCANCEL
    TextInput,      // plain text prompt; answer IDOK with text, or IDCANCEL
    OpenFile,       // answer IDOK with path, or IDCANCEL
    SaveFile,
    ChooseFolder,
};

// Standard message box flags and answers, as the Windows API numbers them.
enum : int {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Buttons of the program's own box.
enum class AppButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum : int { AppYes = 0, AppNo = 1, AppCancel = 2, AppOk = 3, AppUnanswered = 100 };

struct ModalRequest {
    ModalKind kind = ModalKind::MessageBox;
    std::u16string text;
    std::u16string caption;
    int flags = MB_OK;                     // MessageBox
    AppButtons buttons = AppButtons::Ok;   // AppMessageBox
    std::u16string filter;                 // file choosers ("CSV files (*.csv)|*.csv")
    std::filesystem::path initialFolder;   // file and folder choosers
    std::u16string initialText;            // text prompts
    // Captions of the OK and Cancel buttons in the asker's language
    // (message boxes and text prompts); empty: the window layer's own.
    std::u16string okText;
    std::u16string cancelText;
};

struct ModalAnswer {
    int code = IDCANCEL;
    std::u16string text;          // Password / TextInput
    std::filesystem::path path;   // file and folder choosers
};

class ModalService {
public:
    virtual ~ModalService() = default;
    virtual ModalAnswer Ask(const ModalRequest& request) = 0;
};

// The service in force (never null). SetModalService(nullptr) restores the
// default that answers every question as closed.
ModalService& Modal();
void SetModalService(ModalService* service);

// The answer to a question closed without a choice: the default service's
// answer and ScriptedModal's answer to an unexpected question. MessageBox:
// IDOK for MB_OK, IDNO for MB_YESNO, IDABORT for MB_ABORTRETRYIGNORE (that box
// cannot be closed), IDCANCEL otherwise; AppMessageBox: AppUnanswered;
// ErrorBox: IDOK; every other kind: IDCANCEL with no text or path.
ModalAnswer ClosedAnswer(const ModalRequest& request);

// Shorthands.
int ShowMessageBox(std::u16string_view text, std::u16string_view caption, int flags);
// The program's own box; the answer is AppYes .. AppUnanswered.
int ShowAppMessageBox(std::u16string_view text, std::u16string_view caption, AppButtons buttons);
void ShowErrorBox(std::u16string_view text);

// Scripted answers for tests. Each Expect adds one answer; an answer may
// check the request by the text it must contain. A question with no answer
// left, or whose kind or text does not match, is reported to `onUnexpected`
// (tests make that a failure showing the question's text) and answered as
// closed.
class ScriptedModal : public ModalService {
public:
    struct Expected {
        ModalKind kind;
        std::u16string textContains;  // empty: any text
        ModalAnswer answer;
    };
    ScriptedModal();  // installs itself as the service while it lives
    ~ScriptedModal() override;  // restores the previous service

    ScriptedModal& Expect(ModalKind kind, std::u16string textContains, int code,
                          std::u16string text = {}, std::filesystem::path path = {});
    ModalAnswer Ask(const ModalRequest& request) override;

    const std::vector<ModalRequest>& Asked() const { return asked_; }
    std::size_t Pending() const { return expected_.size(); }
    std::function<void(const ModalRequest&, const std::string& why)> onUnexpected;

private:
    std::deque<Expected> expected_;
    std::vector<ModalRequest> asked_;
    ModalService* previous_ = nullptr;
};

}  // namespace pallix
