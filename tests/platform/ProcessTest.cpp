/*
 * Starts real child processes, mainly /bin programs and short shell scripts, and checks what the
 * parent can see and steer of them. A typical case fills a StartOptions, then calls Start, Wait
 * and ExitCode on a Process, by way of RunToEnd where nothing has to happen in between. Later
 * tests build an InstanceToken from a pid and a start time and check that it stops matching once
 * that process has ended; the last one turns signals sent to this program into a readable
 * descriptor. Some tests change state of the whole test process, such as its current folder or
 * descriptors 1 and 2, and put it back before they check results.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Process.h"
#include "tests/platform/ChildProcessTestUtil.h"

namespace pallix {
namespace {

using namespace std::chrono_literals;
using namespace testutil;

constexpr auto kLongWait = 30s;  // only a guard: children end at once

StartOptions Shell(const std::string& script, std::vector<std::string> extra = {}) {
    StartOptions options;
    options.program = "/bin/sh";
    // The second "sh" becomes $0 in the script, so extra begins at $1 and "$@" expands to exactly
    // those values. Without it the first extra argument would be swallowed as the script's name.
    options.args = {"-c", script, "sh"};
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    return options;
}

// Uses EXPECT, since gtest's ASSERT macros need a function that returns void. A child without an
// exit code yields -1000, which lies outside 0 to 255 and so matches no code a case expects.
int RunToEnd(const StartOptions& options) {
    Process process;
    EXPECT_TRUE(process.Start(options));
    EXPECT_TRUE(process.Wait(kLongWait));
    return process.ExitCode().value_or(-1000);
}

// The child sleeps 60 s, longer than the 30 s of kLongWait, so a Wait that succeeds on it means
// the test ended it, not that the sleep ran out.
StartOptions Sleeper() {
    StartOptions options;
    options.program = "/bin/sleep";
    options.args = {"60"};
    return options;
}

TEST(Process, ExitCodes) {
    const struct {
        StartOptions options;
        // The child's own status, or 128 plus the signal number when a signal ended it: the shell
        // that kills itself with SIGKILL (9) counts as 137.
        int code;
    } cases[] = {
        {{"/bin/true", {}, {}, false, {}}, 0},
        {{"/bin/false", {}, {}, false, {}}, 1},
        {Shell("exit 42"), 42},
        {Shell("kill -9 $$"), 128 + SIGKILL},
        {{"true", {}, {}, false, {}}, 0},  // a bare name is searched on PATH
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunToEnd(c.options), c.code) << c.options.program << " " << testing::PrintToString(c.options.args);
    }
}

TEST(Process, ArgumentsReachTheChildUnchanged) {
    TempFolder temp("proc");
    const std::vector<std::string> args = {"two words", "\"quoted\"", "it's", "", "*", "$HOME", "a\\b", " lead"};
    // The values travel as separate arguments, not as script text, so the shell expands neither *
    // nor $HOME in them. The brackets make an empty argument visible as [] and keep the leading
    // space of " lead" apart from the separator.
    auto options = Shell("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" + (temp / "args.txt").string() + "\"",
                         args);
    ASSERT_EQ(RunToEnd(options), 0);
    std::string expected;
    for (const auto& a : args) expected += "[" + a + "]\n";
    EXPECT_EQ(ReadFile(temp / "args.txt"), expected);
}

TEST(Process, WorkingFolderEnvironmentAndHidden) {
    TempFolder temp("proc");
    // The script names out.txt without a folder, so finding it under temp already shows that the
    // working folder took effect. pwd ends its output with a newline and printf adds none, hence
    // the single \n in the expected text.
    auto options = Shell("pwd > out.txt; printf '%s|%s|%s' \"$QT_QPA_PLATFORM\" \"$PALLIX_EXTRA\" \"$HOME\" >> out.txt");
    options.workingFolder = temp.Path();
    // The env list below does not name QT_QPA_PLATFORM; the value offscreen is expected on account
    // of this flag.
    options.hidden = true;
    options.env = {{"PALLIX_EXTRA", "x y"}, {"HOME", "/nowhere"}};
    ASSERT_EQ(RunToEnd(options), 0);
    EXPECT_EQ(ReadFile(temp / "out.txt"), temp.Path().string() + "\noffscreen|x y|/nowhere");
}

TEST(Process, RelativeProgramIsTheCallersNotTheWorkingFolders) {
    TempFolder temp("proc");
    std::filesystem::create_directory(temp / "work");
    // The script lies beside work, not inside it, so "./tool.sh" resolves only from the caller's
    // folder. It writes ran.txt by a relative name, which must land in work.
    testutil::WriteScript(temp / "tool.sh", "echo ran > ran.txt\n");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    StartOptions options;
    options.program = "./tool.sh";
    options.workingFolder = temp / "work";
    const int code = RunToEnd(options);
    // The current folder belongs to the whole process, so it is restored before the checks;
    // RunToEnd reports failures without leaving the test, so this line is reached.
    std::filesystem::current_path(previous);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(temp / "work" / "ran.txt"), "ran\n");
}

TEST(Process, StandardStreamsCanBeRedirected) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    StartOptions options;
    options.program = "/bin/echo";
    options.args = {"hello"};
    options.stdoutFd = fds[1];
    Process process;
    ASSERT_TRUE(process.Start(options));
    // The parent's copy of the write end has to go, or the read below would block for good if the
    // child ended without writing: a pipe reports its end only when no writer is left.
    close(fds[1]);
    char buffer[64] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    // A failed read gives -1 and an ended pipe gives 0; both become an empty string here, so the
    // comparison fails instead of using a bad length.
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "hello\n");
    EXPECT_TRUE(process.Wait(kLongWait));
}

// A quiet child's output and error go nowhere, unless a descriptor is given
// for them; others inherit this program's console.
TEST(Process, AQuietChildPrintsNothingOnTheParentsConsole) {
    TempFolder temp("quiet");
    const struct {
        const char* what;
        bool quiet;
        bool ownOutput;          // stdoutFd names a file of its own
        const char* onConsole;   // what reaches this program's console
        // The file is created in all cases but handed to the child only with ownOutput, so it must
        // stay empty in the others.
        const char* inOwnFile;
    } cases[] = {
        {"inherited", false, false, "out\nerr\n", ""},
        {"quiet", true, false, "", ""},
        {"quiet with its own output", true, true, "", "out\n"},
    };
    for (const auto& c : cases) {
        const auto console = temp / "console.txt";
        const auto own = temp / "own.txt";
        std::filesystem::remove(console);
        std::filesystem::remove(own);
        const int consoleFd = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int ownFd = open(own.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(consoleFd, 0);
        ASSERT_GE(ownFd, 0);
        auto options = Shell("echo out; echo err >&2");
        options.quietConsole = c.quiet;
        if (c.ownOutput) options.stdoutFd = ownFd;
        // This program's console is the file while the child runs.
        fflush(stdout);
        // Text still buffered from gtest must leave before the switch, or it would end up in
        // console.txt and spoil the comparison.
        fflush(stderr);
        const int savedOut = dup(1);
        const int savedErr = dup(2);
        // A descriptor made by dup2 does not carry over O_CLOEXEC, so 1 and 2 can pass to the
        // child. Both share one file offset, so "err" follows "out" rather than overwriting it.
        dup2(consoleFd, 1);
        dup2(consoleFd, 2);
        Process process;
        // Results are kept in variables until the streams are back: an ASSERT that returned here
        // would leave 1 and 2 on the file and send its own message there.
        const bool started = process.Start(options);
        const bool ended = started && process.Wait(kLongWait);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedOut);
        close(savedErr);
        close(consoleFd);
        close(ownFd);
        ASSERT_TRUE(ended) << c.what;
        EXPECT_EQ(ReadFile(console), c.onConsole) << c.what;
        EXPECT_EQ(ReadFile(own), c.inOwnFile) << c.what;
    }
}

TEST(Process, AChildMayOutliveTheReaderOfItsOutput) {
    // The reader of its output has gone before it writes.
    const struct {
        // When false, the first echo ends the shell by SIGPIPE (13), giving 141. When true, the
        // write merely fails and the script goes on to its exit 5.
        bool ignore;
        int code;
    } cases[] = {{false, 128 + SIGPIPE}, {true, 5}};
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        // Closing the sole read end before Start makes the outcome certain: whatever the child
        // writes meets a broken pipe, with no race against a reader.
        close(fds[0]);
        auto options = Shell("echo out; echo err >&2; exit 5");
        options.stdoutFd = options.stderrFd = fds[1];
        options.ignoreBrokenPipe = c.ignore;
        Process process;
        ASSERT_TRUE(process.Start(options));
        close(fds[1]);
        ASSERT_TRUE(process.Wait(kLongWait));
        EXPECT_EQ(process.ExitCode(), c.code) << "ignored: " << c.ignore;
    }
}

TEST(Process, TheChildGetsOnlyItsStandardStreams) {
    // Descriptors this program opened without close-on-exec stay here.
    TempFolder temp("fds");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    // The child must be started while the pipe and the socket are still open here; closed earlier,
    // they could not show up in any case.
    const std::string listing = DescriptorsOfAChild(temp.Path());
    close(fds[0]);
    close(fds[1]);
    close(socket);
    // Shows that the listing has content. The two checks after it look for absence and would also
    // hold for an empty string.
    EXPECT_NE(listing.find("/dev/null"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("pipe:"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("socket:"), std::string::npos) << listing;
}

TEST(Process, ProgramsThatCannotStartFail) {
    TempFolder temp("proc");
    testutil::WriteFile(temp / "plain.txt", "not a program");
    const struct {
        std::string program;
        std::string folder;
    } cases[] = {
        {"/nonexistent/program", ""},
        {(temp / "plain.txt").string(), ""},
        {"no-such-program-on-path", ""},
        {"/bin/true", (temp / "missing-folder").string()},
        {"", ""},
    };
    for (const auto& c : cases) {
        Process process;
        StartOptions options;
        options.program = c.program;
        options.workingFolder = c.folder;
        // The failure must come from Start itself, not later as an exit code, and it leaves the
        // object as if never started. In the case with the missing folder the program is a good
        // one, so the folder alone must stop it.
        EXPECT_FALSE(process.Start(options)) << c.program << " in " << c.folder;
        EXPECT_FALSE(process.Started());
        EXPECT_FALSE(process.Running());
        EXPECT_FALSE(process.ExitCode());
    }
}

TEST(Process, WaitTerminateAndCloseRequest) {
    const struct {
        // Picks the way to end the child: Terminate gives SIGKILL and code 137, RequestClose gives
        // SIGTERM and code 143.
        bool terminate;
        int code;
    } cases[] = {{true, 128 + SIGKILL}, {false, 128 + SIGTERM}};
    for (const auto& c : cases) {
        Process process;
        ASSERT_TRUE(process.Start(Sleeper()));
        // A wait that times out returns false and leaves the child running, so Wait can be called
        // again; 0ms is a plain poll.
        EXPECT_FALSE(process.Wait(0ms));
        EXPECT_FALSE(process.Wait(20ms));
        EXPECT_TRUE(process.Running());
        EXPECT_FALSE(process.ExitCode());
        EXPECT_TRUE(c.terminate ? process.Terminate() : process.RequestClose());
        EXPECT_TRUE(process.Wait(kLongWait));
        EXPECT_FALSE(process.Running());
        EXPECT_EQ(process.ExitCode(), c.code);
        EXPECT_FALSE(process.Terminate());  // ended: nothing to signal
    }
}

TEST(Process, MoveKeepsTheChildAndDestructorDoesNotKill) {
    pid_t pid;
    {
        Process first;
        ASSERT_TRUE(first.Start(Sleeper()));
        pid = first.Pid();
        Process second(std::move(first));
        // Reads the moved-from object on purpose: it must have given up the child, or two objects
        // would claim one pid.
        EXPECT_FALSE(first.Started());
        EXPECT_EQ(second.Pid(), pid);
        Process third;
        third = std::move(second);
        EXPECT_TRUE(third.Running());
    }
    // Signal 0 delivers nothing and only asks whether the pid exists.
    EXPECT_EQ(kill(pid, 0), 0) << "the child must outlive its Process object";
    kill(pid, SIGKILL);
    // The Process objects are gone, so the test has to reap the child itself, or it would stay a
    // zombie until the test program ends.
    waitpid(pid, nullptr, 0);
}

TEST(InstanceToken, SelfRoundTrip) {
    const auto self = InstanceToken::Self();
    EXPECT_EQ(self.pid, getpid());
    EXPECT_GT(self.startTime, 0u);
    EXPECT_TRUE(self.IsAlive());
    const auto parsed = InstanceToken::Parse(self.ToString());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, self);
    EXPECT_EQ(InstanceToken::Of(getpid()), self);
    // Parse refuses the text "0", so an empty token written out does not come back as a token.
    EXPECT_EQ(InstanceToken{}.ToString(), "0");
}

TEST(InstanceToken, ParseRejectsWhatIsNoToken) {
    // Pids of zero and below are refused, which matters because kill takes them to mean process
    // groups. The last text has a pid too large for 32 bits.
    for (const char* text : {"0", "", "abc", "12", "12:", ":5", "-3:5", "0:5", "12:5x", " 12:5", "12:-5",
                             "99999999999:1"}) {
        EXPECT_FALSE(InstanceToken::Parse(text)) << "'" << text << "'";
    }
    EXPECT_EQ(InstanceToken::Parse("12:345"), (InstanceToken{12, 345}));
}

TEST(InstanceToken, EndedProcessAndReusedPidAreNotAlive) {
    Process process;
    ASSERT_TRUE(process.Start(Sleeper()));
    const auto token = InstanceToken::Of(process.Pid());
    ASSERT_TRUE(token);
    EXPECT_TRUE(token->IsAlive());

    // Same pid, another start time: a reused process id.
    InstanceToken reused = *token;
    reused.startTime += 1;
    EXPECT_FALSE(reused.IsAlive());
    EXPECT_FALSE(reused.RequestClose());
    EXPECT_FALSE(process.Wait(0ms)) << "a mismatched token must not signal";

    EXPECT_TRUE(token->RequestClose());
    EXPECT_TRUE(process.Wait(kLongWait));
    EXPECT_EQ(process.ExitCode(), 128 + SIGTERM);
    EXPECT_FALSE(token->IsAlive());
    EXPECT_FALSE(token->RequestClose());
    EXPECT_FALSE(InstanceToken::Of(token->pid));
}

TEST(InstanceToken, EndedButUnreapedChildIsNotAlive) {
    Process process;
    ASSERT_TRUE(process.Start({"/bin/true", {}, {}, false, {}}));
    siginfo_t info{};
    // WNOWAIT waits for the end but leaves the child unreaped, so its pid still exists when Of
    // looks it up, and the Wait below can still collect the exit code.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(process.Pid()), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(InstanceToken::Of(process.Pid()));
    EXPECT_TRUE(process.Wait(kLongWait));
    EXPECT_EQ(process.ExitCode(), 0);
}

bool Readable(int fd) {
    pollfd pfd{fd, POLLIN, 0};
    return poll(&pfd, 1, 0) == 1;
}

// The result is dropped because the caller checks with Readable afterwards; poll takes no bytes,
// so the descriptor stays readable. The limit is 10 s.
void WaitReadable(int fd) {
    pollfd pfd{fd, POLLIN, 0};
    poll(&pfd, 1, 10000);
}

TEST(CloseSignal, TermAndIntBecomeACloseRequest) {
    InstallCloseSignalHandler();
    const int fd = CloseRequestFd();
    ASSERT_GE(fd, 0);
    for (const int sig : {SIGTERM, SIGINT}) {
        // Clears the request of the round before, which would otherwise make the SIGINT round pass
        // without its signal. The descriptor fetched above stays in use across resets.
        ResetCloseRequestForTesting();
        EXPECT_FALSE(CloseRequested());
        EXPECT_FALSE(Readable(fd));
        if (sig == SIGTERM) {
            // The way another instance asks this one to close.
            ASSERT_TRUE(InstanceToken::Self().RequestClose());
        } else {
            raise(sig);
        }
        WaitReadable(fd);
        EXPECT_TRUE(Readable(fd));
        EXPECT_TRUE(CloseRequested());
    }
    ResetCloseRequestForTesting();
    EXPECT_FALSE(CloseRequested());
    EXPECT_FALSE(Readable(fd));
}

}  // namespace
}  // namespace pallix
