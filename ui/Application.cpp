#include "ui/Application.h"

#include <QSocketNotifier>

#include "platform/Modal.h"
#include "platform/Process.h"
#include "ui/Form.h"
#include "ui/QtModal.h"
#include "ui/QtText.h"

namespace pallix {

namespace {
Application* gInstance = nullptr;
Form* gMainForm = nullptr;
bool gTerminated = false;
int gExitCode = 0;
}  // namespace

// Watches the close-request descriptor and closes the main form as its
// close box would. A close the form refused (a save that failed) leaves the
// program running, and the next request asks again; requests that came
// while the close's questions were open were that close's.
class Application::CloseListener {
public:
    CloseListener() {
        InstallCloseSignalHandler();
        const int fd = CloseRequestFd();
        if (fd < 0) return;
        notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            notifier_->setEnabled(false);
            if (gMainForm == nullptr) {
                Application::Terminate();
                return;
            }
            gMainForm->Close();
            if (gTerminated) return;
            ForgetCloseRequest();
            notifier_->setEnabled(true);
        });
    }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

Application::Application(int& argc, char** argv) {
    if (QApplication::instance() == nullptr) ownApp_ = std::make_unique<QApplication>(argc, argv);
    gInstance = this;
    gTerminated = false;
    gExitCode = 0;
    modal_ = std::make_unique<QtModalService>();
    SetModalService(modal_.get());
    closeListener_ = std::make_unique<CloseListener>();
}

Application::~Application() {
    SetModalService(nullptr);
    closeListener_.reset();
    gMainForm = nullptr;
    gInstance = nullptr;
}

void Application::SetTitle(std::u16string_view title) { QCoreApplication::setApplicationName(ToQ(title)); }
std::u16string Application::Title() const { return FromQ(QCoreApplication::applicationName()); }

void Application::SetMainForm(Form& form) {
    if (gMainForm == nullptr) gMainForm = &form;
}

int Application::Run() {
    if (gTerminated) return gExitCode;
    if (gMainForm != nullptr) {
        gMainForm->Show();
        // Without a window manager nobody else gives the new window the
        // keyboard.
        gMainForm->Window()->activateWindow();
    }
    if (gTerminated) return gExitCode;
    const int code = QApplication::exec();
    return gTerminated ? gExitCode : code;
}

void Application::Terminate(int exitCode) {
    gTerminated = true;
    gExitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

bool Application::Terminated() { return gTerminated; }

Form* Application::MainForm() { return gMainForm; }

void Application::FormGone(const Form& form) {
    if (gMainForm == &form) gMainForm = nullptr;
}
Application* Application::Instance() { return gInstance; }

void Application::ShowException(const std::exception& error) {
    ShowErrorBox(FromQ(QString::fromLocal8Bit(error.what())));
}

}  // namespace pallix
