#pragma once
// Processes: starting a program with an argument list (never a shell),
// waiting with a time-out, exit codes, termination, close requests, and
// instance tokens in place of the window handles kept in INI files.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pallix {

struct StartOptions {
    std::filesystem::path program;
    std::vector<std::string> args;           // without the program itself
    std::filesystem::path workingFolder;     // empty: inherit
    bool hidden = false;                     // a GUI child runs on Qt's offscreen platform
    std::map<std::string, std::string> env;  // added to (or replacing in) the inherited environment
    // Descriptors the child gets as its standard input, output and error
    // (-1: inherited). The caller keeps and closes its own copies. No other
    // descriptor of this program reaches the child.
    int stdinFd = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    // The child's standard output and error (where no descriptor is given
    // above) go to /dev/null. For a program of the suite started by another:
    // it keeps its own log, and its console lines would otherwise reach the
    // terminal of whoever started the first program.
    bool quietConsole = false;
    // The child starts with SIGPIPE ignored: once the reader of a pipe it
    // writes to has gone (a starter that ended before it), its writes fail
    // with EPIPE instead of ending it. Ignoring survives exec only, so this
    // program ignores SIGPIPE from then on too (unless it catches it: then
    // the child gets the default).
    bool ignoreBrokenPipe = false;
    // The child starts a session (and process group) of its own: a signal
    // it sends to its group ("kill 0") reaches only it and what it starts,
    // never this program; a terminal's Ctrl-C no longer reaches it. Its
    // process id is its group's id.
    bool newSession = false;
};

class Process {
public:
    Process() = default;
    ~Process();  // does not kill the child; reaps it if it has ended
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // False when the program could not be started (missing, not executable).
    bool Start(const StartOptions& options);
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // True when the process has ended within `timeout` (0: just look).
    bool Wait(std::chrono::milliseconds timeout);
    // True when the process has ended within `timeout` (0: just look),
    // without reaping it: its process id, and the ids of the group and the
    // session it leads, stay its own (no other process can take them) until
    // Wait() or ExitCode() reaps it.
    bool Ended(std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
    bool Running();
    // Exit code once ended: the program's code, or 128 + signal number when
    // it was killed by a signal. Nothing while it runs.
    std::optional<int> ExitCode();

    // Asks for an orderly close (SIGTERM), as closing its windows would.
    bool RequestClose();
    // Ends it at once (SIGKILL), as TerminateProcess.
    bool Terminate();

private:
    bool Reap(bool block);
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

// Stands for a window handle kept in an INI file: the process id and the
// process's start time (in clock ticks since boot), so a reused process id
// never matches. Written as "pid:start"; "0" (or anything unreadable) means
// none.
struct InstanceToken {
    pid_t pid = 0;
    unsigned long long startTime = 0;

    static InstanceToken Self();
    static std::optional<InstanceToken> Of(pid_t pid);  // nothing if no such process
    static std::optional<InstanceToken> Parse(const std::string& text);
    std::string ToString() const;

    // The process still runs and is the same one.
    bool IsAlive() const;
    // SIGTERM to the process, only when it is verified to be the same one.
    bool RequestClose() const;
    // `signal` to the process, only when it is verified to be the same one.
    // On failure errno says why (EPERM: it belongs to another user).
    bool SendSignal(int signal) const;
    // The user the process runs as (its effective user id), while it lives.
    std::optional<uid_t> User() const;
    // How long the process has run, measured from its start on the clock
    // that counts from boot (a change of the time of day does not change
    // it), while it lives.
    std::optional<std::chrono::milliseconds> Age() const;
    bool operator==(const InstanceToken&) const = default;
};

// The processes of session `session` (the process id of its leader) that
// run now (not those that have ended and wait to be reaped).
std::vector<InstanceToken> SessionMembers(pid_t session);

// Turns SIGTERM (and SIGINT) into the program's orderly close. The handler
// only records the request: console programs check CloseRequested() in their
// loops, window programs watch CloseRequestFd() from their event loop.
void InstallCloseSignalHandler();
// The same, and SIGHUP too: for a console program whose terminal (or ssh
// session) may go away while it still has work to finish.
void CloseOnHangUp();
bool CloseRequested();
// The program turned a close request down (its user chose to stay, or what
// it had to save first could not be written) and goes on: CloseRequested()
// is false again until the next request, and the requests that came
// meanwhile are forgotten.
void ForgetCloseRequest();
void ResetCloseRequestForTesting();
// A file descriptor that becomes readable when a close is requested (for
// poll loops and QSocketNotifier).
int CloseRequestFd();

}  // namespace pallix
