#pragma once
// The command `pallix_task`, the suite's task scheduler (what schtasks and
// the Task Scheduler service are together on Windows):
//
//   pallix_task [--tasks FOLDER] COMMAND ...
//     create NAME --program PROGRAM [--args TEXT] [--folder FOLDER] [--at HH:MM]
//                 [--disabled] [--run-missed]
//     change NAME [--program PROGRAM] [--args TEXT] [--folder FOLDER]
//                 [--at HH:MM | --no-schedule] [--enable | --disable]
//                 [--run-missed | --no-run-missed]
//     list [NAME]
//     delete NAME
//     run NAME                 runs it now and waits for its end
//     service [--once] [--clock "YYYY-MM-DD HH:MM:SS"]
//
// Exit codes: 0 done (run: the program's exit code), 1 failed, 2 bad usage.

#include <ostream>
#include <string>
#include <vector>

namespace pallix {

int TaskCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A task name the store can hold: a file name on Windows and Linux alike,
// not hidden.
bool ValidTaskName(const std::string& name);

}  // namespace pallix
