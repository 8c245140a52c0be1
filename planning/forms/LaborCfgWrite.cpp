#include "planning/forms/LaborCfgWrite.h"

#include "forecast/FrameLinks.h"
#include "planning/MgrScheduleModel.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"

namespace pallix {

bool ReportLaborCfgWrite(bool written) {
    if (written) return true;
    frame_link::StandardBox(u"File: " + Utf8ToWide(Schedule().LaborCfgPath().string()) +
                                u"\n could not be written.\nThe previous file was kept; the schedule stays as shown.",
                            u"LaborCfg File", MB_OK | MB_ICONERROR);
    return false;
}

}  // namespace pallix
