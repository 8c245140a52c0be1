// YRQ: the monitor beside the kitchen controller. With "/x" it runs the
// end-of-day collector hidden instead and ends with its result.
#include <QApplication>

#include <string>

#include "monitor/CYRQApp.h"
#include "monitor/MonitorSetup.h"
#include "monitor/MonitorStrings.h"
#include "monitor/forms/CMainFrame.h"
#include "monitor/forms/CYRQView.h"
#include "platform/Modal.h"
#include "platform/Process.h"
#include "ui/Application.h"
#include "ui/Screenshot.h"

using namespace pallix;
using namespace pallix::yrq;

namespace {

int CantFindIni(int& argc, char** argv)
{
    Application app(argc, argv);
    ShowMonitorBox(LoadString(IDS_CANT_FIND_INI), MB_OK);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += std::string(" ") + argv[i];
    CYRQApp yrq(commandLine);
    if (!yrq.FindProfile())
        return CantFindIni(argc, argv);
    if (yrq.IsScheduledStart())
        return yrq.RunScheduledEod();  // no window
    if (yrq.ForwardToRunningInstance())
        return yrq.ExitInstance();
    auto setup = LoadSetup(commandLine);
    if (!setup)
        return CantFindIni(argc, argv);

    Application app(argc, argv);
    app.SetTitle(LoadString(IDS_TITLE));
    CMainFrame frame(*setup);
    frame.ListenForComeForward();
    yrq.NameInstance();
    app.SetMainForm(frame);
    switch (yrq.InitialShowState()) {
    case 3: frame.Window()->setWindowState(Qt::WindowMaximized); break;
    case 2: frame.Window()->setWindowState(Qt::WindowMinimized); break;
    default: break;
    }
    frame.Show();
    // The picture is taken once the window is shown, whatever box is open
    // by then.
    ScreenshotFromEnvironment(frame);
    if (!frame.View().OnInitialUpdate())
        return yrq.ExitInstance();
    app.Run();
    frame.View().OnDestroy();
    return yrq.ExitInstance();
}
