// YRQeod: the unattended end-of-day collector. Shows nothing; its result
// is its exit code and [BackupLog] lastResult of YRQ.ini.
#include <string>

#include "endofday/CYRQeodApp.h"
#include "endofday/EodTiming.h"
#include "platform/Process.h"

int main(int argc, char** argv)
{
    pallix::InstallCloseSignalHandler();
    pallix::eod::ApplyTimingFromEnvironment();
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += std::string(" ") + argv[i];
    pallix::eod::CYRQeodApp app(commandLine);
    return app.Run();
}
