// PC Pallix: the manager's desktop program. Creates the program's forms
// once, in their fixed order, wires the pages into the main window and runs
// the main loop.

#include <exception>

#include "pcpallix/PCPallixForms.h"
#include "pcpallix/SingleInstance.h"
#include "pcpallix/TForm1.h"
#include "languages/LanguageFactory.h"
#include "planning/PlanningLink.h"
#include "platform/FileSystem.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Screenshot.h"

namespace {

using namespace pallix;

int RunProgram(Application& application) {
    application.SetTitle(u"PC Pallix");
    // One PC Pallix per installation: a second start brings the running
    // one forward and ends, before it touches any file.
    const ComeForwardListener comeForward([] {
        if (Form* main = Application::MainForm()) main->ComeForward();
    });
    // A run for a picture (the demo without a display) has nobody to answer
    // the box: it ends with 1, having made no picture. A start that cannot
    // take the lock ends with 1 too.
    InstanceLock lock;
    if (!ClaimInstallation(lock, ProgramFolder(), !ScreenshotRequested()))
        return ScreenshotRequested() || lock.Failure() != LockFailure::Busy ? 1 : 0;
    RemoveStaleTemporaryFiles(ProgramFolder());
    InstallLanguages();
    InstallPlanningServices();

    PCPallixForms forms(application);
    ScreenshotFromEnvironment(*forms.form1);
    return application.Run();
}

}  // namespace

int main(int argc, char** argv) {
    pallix::Application application(argc, argv);
    // A failure that ends the start (or the main loop) is shown, and the
    // program ends with exit code 1.
    int code = 1;
    try {
        code = RunProgram(application);
    } catch (const std::exception& error) {
        pallix::Application::ShowException(error);
    } catch (...) {
        pallix::ShowErrorBox(u"");
    }
    return code;
}
