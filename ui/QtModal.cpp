/*
 * Answers the program's questions by running Qt dialogs, each of which blocks until the user is
 * done. Ask() is the way in: it notes the active window, lets AskDialog() pick the dialog by the
 * kind of request, and then hands the keyboard back. Message boxes pass through RunBox(), which
 * takes Qt buttons paired with the answer codes they stand for. Text prompts and file choosers
 * fill in a ModalAnswer of their own, with IDCANCEL when nothing was chosen.
 */
#include "ui/QtModal.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <utility>
#include <vector>

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/QtText.h"

namespace pallix {

namespace {

QtModalService::AppBoxRenderer& Renderer() {
    static QtModalService::AppBoxRenderer renderer;
    return renderer;
}

QWidget* DialogParent() {
    Form* main = Application::MainForm();
    // A main form that is missing or hidden gives no parent, and the dialog then stands on its
    // own.
    return main != nullptr && main->Visible() ? main->Window() : nullptr;
}

QString Caption(const ModalRequest& request) {
    return request.caption.empty() ? QCoreApplication::applicationName() : ToQ(request.caption);
}

QMessageBox::Icon IconOf(int flags) {
    // The flags pack two choices: these four bits hold the icon, the lowest four the buttons,
    // which SystemBox() reads. MB_YESNO | MB_ICONQUESTION thus gives a question mark here and Yes
    // and No there.
    switch (flags & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
};

// Runs a box with the given buttons (the first is the default); returns the
// answer of the pressed one, or `closed` when the box was closed otherwise.
int RunBox(const ModalRequest& request, QMessageBox::Icon icon, const std::vector<ButtonSpec>& buttons,
           int closed) {
    QMessageBox box(icon, Caption(request), ToQ(request.text), QMessageBox::NoButton, DialogParent());
    for (const auto& choice : buttons) box.addButton(choice.button);
    // button() gives null for a button the box does not have, so a custom text is used only where
    // its button is present.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok); ok != nullptr && !request.okText.empty())
        ok->setText(ToQ(request.okText));
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel); cancel != nullptr && !request.cancelText.empty())
        cancel->setText(ToQ(request.cancelText));
    // The order of the list matters, as its first entry answers the Enter key. The test guards
    // front() against an empty list.
    if (!buttons.empty()) box.setDefaultButton(buttons.front().button);
    box.exec();
    // Without a clicked standard button this is NoButton, which matches no entry, and `closed` is
    // returned.
    const auto pressed = box.standardButton(box.clickedButton());
    for (const auto& choice : buttons)
        if (choice.button == pressed) return choice.answer;
    return closed;
}

int SystemBox(const ModalRequest& request) {
    using B = QMessageBox;
    std::vector<ButtonSpec> buttons;
    switch (request.flags & 0xF) {
    case MB_OKCANCEL: buttons = {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}}; break;
    case MB_YESNOCANCEL: buttons = {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{B::Yes, IDYES}, {B::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}}; break;
    default: buttons = {{B::Ok, IDOK}}; break;
    }
    // A box closed without a button: OK for a lone OK, else Cancel where the
    // box has one, else its last button.
    int closed = buttons.back().answer;
    for (const auto& choice : buttons)
        if (choice.answer == IDCANCEL) closed = IDCANCEL;
    return RunBox(request, IconOf(request.flags), buttons, closed);
}

int AppBox(const ModalRequest& request) {
    // A registered renderer takes over the whole box, buttons and answer included.
    if (Renderer()) return Renderer()(request);
    using B = QMessageBox;
    std::vector<ButtonSpec> buttons;
    switch (request.buttons) {
    case AppButtons::YesNo: buttons = {{B::Yes, AppYes}, {B::No, AppNo}}; break;
    case AppButtons::YesNoCancel: buttons = {{B::Yes, AppYes}, {B::No, AppNo}, {B::Cancel, AppCancel}}; break;
    case AppButtons::OkCancel: buttons = {{B::Ok, AppOk}, {B::Cancel, AppCancel}}; break;
    case AppButtons::Ok: buttons = {{B::Ok, AppOk}}; break;
    }
    // Unlike SystemBox(), a box left without a button reports an answer of its own and does not
    // borrow one from the list.
    return RunBox(request, QMessageBox::NoIcon, buttons, AppUnanswered);
}

ModalAnswer TextPrompt(const ModalRequest& request, bool masked) {
    QInputDialog dialog(DialogParent());
    dialog.setWindowTitle(Caption(request));
    dialog.setLabelText(ToQ(request.text));
    dialog.setTextValue(ToQ(request.initialText));
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    if (!request.okText.empty()) dialog.setOkButtonText(ToQ(request.okText));
    if (!request.cancelText.empty()) dialog.setCancelButtonText(ToQ(request.cancelText));
    const bool ok = dialog.exec() == QDialog::Accepted;
    ModalAnswer answer;
    answer.code = ok ? IDOK : IDCANCEL;
    // The text is passed on only after OK. An empty entry that was confirmed is told from a
    // cancelled one by the code alone.
    if (ok) answer.text = FromQ(dialog.textValue());
    return answer;
}

ModalAnswer PathAnswer(const QString& chosen) {
    ModalAnswer answer;
    // Qt's file dialogs return an empty string when the user cancels.
    answer.code = chosen.isEmpty() ? IDCANCEL : IDOK;
    if (!chosen.isEmpty()) answer.path = std::filesystem::path(chosen.toStdString());
    return answer;
}

}  // namespace

QString QtFileFilter(std::u16string_view filter) {
    const QStringList parts = ToQ(filter).split(u'|');
    QStringList out;
    // Parts are taken in pairs of description and patterns, and a last part without a partner is
    // dropped. "Text|*.txt;*.log" becomes "Text (*.txt *.log)"; an empty filter gives an empty
    // result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        const QString description = parts[i];
        // Qt reads the patterns from the brackets, so a description that has brackets already is
        // kept as it is and the patterns beside it go unused.
        out << (description.contains(u'(') ? description : description + " (" + patterns + ")");
    }
    return out.join(";;");
}

void QtModalService::SetAppMessageBoxRenderer(AppBoxRenderer renderer) { Renderer() = std::move(renderer); }

ModalAnswer QtModalService::Ask(const ModalRequest& request) {
    // The window that has the keyboard now gets it back once the dialog
    // has gone: its function keys and typing go on without a click.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    const ModalAnswer answer = AskDialog(request);
    Form::ReturnKeyboardAfterDialog(previous.data());
    return answer;
}

ModalAnswer QtModalService::AskDialog(const ModalRequest& request) {
    ModalAnswer answer;
    const QString folder = QString::fromStdString(request.initialFolder.string());
    switch (request.kind) {
    case ModalKind::MessageBox: answer.code = SystemBox(request); break;
    case ModalKind::AppMessageBox: answer.code = AppBox(request); break;
    case ModalKind::ErrorBox: {
        // A copy, because the request is constant; whatever flags it carried give way to a lone OK
        // with the error icon, and the answer is IDOK however the box was closed.
        ModalRequest box = request;
        box.flags = MB_OK | MB_ICONERROR;
        SystemBox(box);
        answer.code = IDOK;
        break;
    }
    case ModalKind::Password: return TextPrompt(request, true);
    case ModalKind::TextInput: return TextPrompt(request, false);
    case ModalKind::OpenFile:
        return PathAnswer(QFileDialog::getOpenFileName(DialogParent(), Caption(request), folder,
                                                       QtFileFilter(request.filter)));
    case ModalKind::SaveFile:
        // Qt itself asks for confirmation when an existing file is picked.
        return PathAnswer(QFileDialog::getSaveFileName(DialogParent(), Caption(request), folder,
                                                       QtFileFilter(request.filter)));
    case ModalKind::ChooseFolder:
        return PathAnswer(QFileDialog::getExistingDirectory(DialogParent(), Caption(request), folder));
    }
    return answer;
}

}  // namespace pallix
