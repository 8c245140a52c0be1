// PC Pallix: the manager's desktop program.

#include <exception>

#include "frame/forms/TForm1.h"
#include "ui/Application.h"
#include "ui/Screenshot.h"

int main(int argc, char** argv) {
    pallix::Application application(argc, argv);
    try {
        application.SetTitle(u"PC Pallix");
        TForm1 form1;
        application.SetMainForm(form1);
        pallix::ScreenshotFromEnvironment(form1);
        return application.Run();
    } catch (const std::exception& error) {
        pallix::Application::ShowException(error);
    }
    return 0;
}
