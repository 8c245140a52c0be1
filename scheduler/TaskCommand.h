#pragma once
// The command `pallix_task`, the suite's task scheduler (what schtasks and
// the Task Scheduler service are together on Windows):
//
//   pallix_task [--tasks FOLDER] COMMAND ...
//     create NAME --program PROGRAM [--args TEXT] [--folder FOLDER] [--at HH:MM]
//                 [--disabled] [--run-missed] [--max-run-time H:MM[:SS]]
//     change NAME [--program PROGRAM] [--args TEXT] [--folder FOLDER]
//                 [--at HH:MM | --no-schedule] [--enable | --disable]
//                 [--run-missed | --no-run-missed] [--max-run-time H:MM[:SS]]
//     list [NAME]
//     delete NAME
//     run NAME                 runs it now and waits for its end
//     service [--once] [--clock "YYYY-MM-DD HH:MM:SS"] [--log FILE]
//
// Exit codes: 0 done (run: the program's exit code), 1 failed, 2 bad usage.
//
// `run` leaves its console to the task's program, passes a close request
// (Ctrl-C, or a hang-up of its terminal) on to it and all it started, and
// ends it at its run limit. The service reports on
// its standard error (the journal under systemd), or with --log (where no
// journal keeps it, a cron line) appends to FILE, which never grows past
// kMaxServiceLogBytes: a full log becomes FILE.old, replacing the one before.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace pallix {

inline constexpr std::uintmax_t kMaxServiceLogBytes = 1024 * 1024;

int TaskCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A task name the store can hold: a file name on Windows and Linux alike,
// not hidden.
bool ValidTaskName(const std::string& name);

}  // namespace pallix
