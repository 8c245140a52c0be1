/*
 * Passes the outcome of a labour file write through unchanged, so a caller can report and test it
 * in one step.
 */
#include "planning/forms/LaborCfgWrite.h"

#include "planning/MgrScheduleModel.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"

#include <filesystem>

namespace pallix {

bool ReportLaborCfgWrite(bool written) {
    if (written) return true;
    const auto& path = Schedule().LaborCfgPath();
    std::error_code ec;
    // With an error_code the check does not throw; if the path cannot be examined it yields false,
    // and the box mentions no kept file.
    const bool kept = std::filesystem::exists(path, ec);
    ShowMessageBox(u"File: " + WindowsPathText(path) + u"\n could not be written.\n" +
                       (kept ? u"The previous file was kept; the schedule stays as shown."
                             : u"The schedule stays as shown."),
                   u"LaborCfg File", MB_OK | MB_ICONERROR);
    return false;
}

}  // namespace pallix
