// The managers' schedule file LaborCfg.txt: loaded as the schedule page
// does, saved again, and purged of old dated sections as at every start.

#include "forecast/FilePurge.h"
#include "fuzz/FuzzSupport.h"
#include "planning/MgrScheduleModel.h"

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    const auto file = box.Program() / "LaborCfg.txt";
    fuzz::Remove(box.Program() / "LaborCfg.bak");
    fuzz::WriteBytes(file, fuzz::AsText(data, size));
    ResetSchedule();
    MgrScheduleModel& schedule = Schedule();
    schedule.SetLaborCfgPath(file);
    if (schedule.LoadLaborCfg()) {
        for (int weekday = 0; weekday < 7; ++weekday) {
            (void)schedule.IsDayPartChangeOn(weekday);
            (void)schedule.DayPartChangeMinutes(weekday);
        }
        (void)schedule.SaveLaborCfg();
    }
    FilePurge().PurgeLaborCfg();
    return 0;
}
