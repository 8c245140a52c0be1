// CmdLinePCPallix: the batch converter. Converts the POS exports of many
// restaurants, builds and uploads their controller files, and exits with 33
// when a forecast named a product that PC Pallix must resolve. The command
// line is not read.

#include <exception>

#include "batch/forms/TBatchPCPallixDlg.h"
#include "ui/Application.h"

int main(int argc, char** argv) {
    using namespace pallix;
    Application app(argc, argv);
    app.SetTitle(u"Batch PC Pallix");
    try {
        TBatchPCPallixDlg dialog;
        app.SetMainForm(dialog);
        return app.Run();
    } catch (const std::exception& error) {
        Application::ShowException(error);
    }
    return 0;
}
