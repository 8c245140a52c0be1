#pragma once
// A run asked for by another user than the one whose task file it is.
//
// A task file names the program its run starts, so the service runs only the
// files of its own user and root (TaskStore.h). A user who is not the file's
// owner (the person at the desk pressing the monitor's Test, the task
// belonging to the installer) cannot make the run himself: recording it
// would write the file, which would then be his and never run again at
// night. He hands the run to the running service instead, which makes it as
// it makes a due run and records it in the file, whose owner stays.
//
// The asker puts a request into the task folder,
// ".run-<pid>-<start>.request" (its instance token), holding the task's name
// on its one line. The service looks for requests at least once a second,
// takes each (it is removed) and answers in ".run-<pid>-<start>.answer",
// replacing it as the run goes on:
//   State=taken             the run is made
//   State=refused, Why=...  it is not
//   State=ended, ExitCode=N the run ended with N (recorded in the task file)
// The asker waits for the end and removes the answer where it may; the
// service removes the answers of askers that have ended (a minute after it
// wrote them, and in its hourly sweep those an earlier service left). A
// request it takes but does not answer (one of a flood, TaskService.h) is
// given up by its asker after a while. A request is
// outside input to the service: it reads at most kMaxRequestBytes of a plain
// file (never through a link) and takes only a task name from it, which it
// checks; an answer is a file of its own, renamed into place.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pallix {

inline constexpr std::size_t kMaxRequestBytes = 1024;

// The asker's side: hands the run of task `name` of the task folder `folder`
// (a file of user `owner`) to the running service and waits for its end,
// telling `tell` that it is asked of the service. Its exit code, or nothing with
// `error` saying why the service does not run it (it is not running, it
// refused, the request could not be made, a close request came).
std::optional<int> RunByService(const std::filesystem::path& folder, const std::string& name, uid_t owner,
                                const std::function<void(const std::string&)>& tell, std::string& error);

// The service's side.
struct RunRequest {
    std::filesystem::path answer;  // where its answers go
    std::string task;              // as written: not checked yet
    uid_t asker = 0;               // the request file's owner
};
// The requests waiting in `folder` (plain files named as above).
std::vector<std::filesystem::path> RunRequestsIn(const std::filesystem::path& folder);
// Reads the request and removes it. Nothing, with `why`, when it cannot be
// removed (then it is not taken: it would be taken again at every look).
std::optional<RunRequest> TakeRunRequest(const std::filesystem::path& request, std::string& why);
std::string TakenAnswer();
std::string RefusedAnswer(const std::string& why);
std::string EndedAnswer(int exitCode);
// Puts `text` in place as the answer `answer`; false (errno set) when it
// cannot be written.
bool WriteRunAnswer(const std::filesystem::path& answer, const std::string& text);
// The asker of a request or an answer (by its name) still runs.
bool RunAskerLives(const std::filesystem::path& requestOrAnswer);
// Removes the answers in `folder` whose asker has ended; returns how many.
std::size_t RemoveStaleRunAnswers(const std::filesystem::path& folder);

}  // namespace pallix
