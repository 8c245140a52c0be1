// Task files as the scheduler and the monitor read them: the input is one
// task file. It is read, listed, and looked at by the service at several
// times of day around its start time (the service's starts are refused, so
// no program named by the input ever runs).

#include <sstream>

#include "fuzz/FuzzSupport.h"
#include "scheduler/TaskCommand.h"
#include "scheduler/TaskSchedule.h"
#include "scheduler/TaskService.h"
#include "scheduler/TaskStore.h"

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    static FixedClock clock(FromLocal(2026, 12, 17, 14, 0));
    SetClock(&clock);
    const fs::path tasks = box.Root() / "Windows" / "Tasks";
    fs::create_directories(tasks);
    const std::string_view text = fuzz::AsText(data, size);
    fuzz::WriteBytes(tasks / "Fuzz.job", text);

    const TaskStore store(tasks);
    if (const auto t = store.Read("Fuzz")) {
        (void)TaskStore::ProgramProblems(*t);
        (void)TaskStore::ProgramOptions(*t);
        (void)SettledStatus(*t);
        (void)RunGoesOn(*t);
        if (const auto daily = DailyStart(*t)) (void)NextDailyRun(*daily, clock.Now());
    }
    TaskServiceOptions options;
    options.start = [](const StartOptions&, Process&) { return false; };
    options.log = [](const std::string&) {};
    TaskService service(store, options);
    for (const TimePoint at : {FromLocal(2026, 12, 17, 14, 0), FromLocal(2026, 12, 18, 3, 0),
                               FromLocal(2026, 12, 18, 3, 5), FromLocal(2026, 12, 19, 12, 0)}) {
        clock.Set(at);
        service.Tick();
    }
    std::ostringstream out, err;
    TaskCommand({"--tasks", tasks.string(), "list"}, out, err);
    const std::string line(text.substr(0, 64));
    (void)ParseTaskTime(line);
    (void)ParseStartTime(line);

    fuzz::Remove(tasks);
    clock.Set(FromLocal(2026, 12, 17, 14, 0));
    return 0;
}
