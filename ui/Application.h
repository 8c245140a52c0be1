#pragma once
// The program's application object: Qt's application, the title, the main
// form and the main loop. It installs the window layer's modal service and
// turns SIGTERM (a close request from another program of the suite) into
// the orderly close of the main form, as its close box would.

#include <QApplication>

#include <memory>
#include <string>

namespace pallix {

class Form;
class QtModalService;

class Application {
public:
    // Uses the QApplication that already exists (tests), else creates one.
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void SetTitle(std::u16string_view title);
    std::u16string Title() const;

    // The first form set becomes the main form: closing it ends Run.
    void SetMainForm(Form& form);
    // Shows the main form and runs the main loop until the program ends;
    // returns the exit code given to Terminate (0 by default).
    int Run();

    // Ends the main loop with `exitCode` (as Application->Terminate).
    static void Terminate(int exitCode = 0);
    // True once Terminate was called: modal loops end with the program.
    static bool Terminated();
    static Form* MainForm();
    // A form that goes stops being the main form (the program may still
    // show a box after its forms are gone).
    static void FormGone(const Form& form);
    static Application* Instance();

    // Shows an escaping exception in the standard error box.
    static void ShowException(const std::exception& error);

private:
    class CloseListener;
    std::unique_ptr<QApplication> ownApp_;
    std::unique_ptr<CloseListener> closeListener_;
    std::unique_ptr<QtModalService> modal_;
};

}  // namespace pallix
