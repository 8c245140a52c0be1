#include "platform/DialUp.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/Process.h"

namespace pallix {

namespace {

constexpr int kNoPhoneBookEntry = 623;
constexpr int kDisconnectedByUser = 631;
constexpr int kDeviceError = 651;
constexpr int kInvalidParameter = 87;

// What this process has dialled: the dial command under way and the names
// of the connections it made. The watchdog of the dial-up uploader hangs up
// from its own thread.
std::mutex g_mutex;
pid_t g_dialPid = -1;
std::vector<std::string> g_connections;

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class Pipe {
public:
    Pipe() {
        if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool Ok() const { return fds_[0] >= 0; }
    int Read() const { return fds_[0]; }
    int Write() const { return fds_[1]; }
    void CloseRead() { CloseOne(fds_[0]); }
    void CloseWrite() { CloseOne(fds_[1]); }

private:
    static void CloseOne(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    int fds_[2];
};

// Writes all of `text` to a pipe whose reader may already be gone, without
// the SIGPIPE that would end this program.
bool WriteAllToPipe(int fd, const std::string& text) {
    sigset_t pipeOnly;
    sigset_t previous;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!ok && errno == EPIPE && !sigismember(&previous, SIGPIPE)) {
        const timespec none{0, 0};
        sigtimedwait(&pipeOnly, nullptr, &none);  // drop the pending SIGPIPE
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

void Forget(const std::string& name) {
    const std::lock_guard lock(g_mutex);
    const auto it = std::find(g_connections.begin(), g_connections.end(), name);
    if (it != g_connections.end()) g_connections.erase(it);
}

std::atomic<std::chrono::milliseconds> g_hangUpTimeLimit{std::chrono::seconds(30)};

bool RunHangUpCommand(const std::string& name) {
    const std::string command = Setting("PALLIX_HANGUP_COMMAND");
    if (command.empty()) return false;
    Process process;
    StartOptions options;
    options.program = command;
    options.args = {name};
    if (!process.Start(options)) return false;
    if (!process.Wait(g_hangUpTimeLimit.load())) {
        // A hang-up that does not end must not hold up its caller (the
        // uploader's watchdog hangs up from here).
        process.Terminate();
        process.Wait(std::chrono::seconds(5));
        return false;
    }
    return process.ExitCode() == 0;
}

int ErrorOfExitCode(int exitCode) {
    if (exitCode >= 128) return kDisconnectedByUser;
    if (exitCode >= 2) return 600 + exitCode;
    return kDeviceError;
}

}  // namespace

int Dial(const std::string& number, const std::string& user, const std::string& password,
         DialConnection& out) {
    out = DialConnection{};
    const std::string command = Setting("PALLIX_DIAL_COMMAND");
    if (command.empty()) return kNoPhoneBookEntry;
    for (const std::string* field : {&number, &user, &password}) {
        if (field->find_first_of("\r\n", 0) != std::string::npos ||
            field->find('\0') != std::string::npos) {
            return kInvalidParameter;
        }
    }

    Pipe input;
    Pipe output;
    if (!input.Ok() || !output.Ok()) return kDeviceError;
    Process process;
    StartOptions options;
    options.program = command;
    options.stdinFd = input.Read();
    options.stdoutFd = output.Write();
    {
        const std::lock_guard lock(g_mutex);
        if (!process.Start(options)) return kNoPhoneBookEntry;
        g_dialPid = process.Pid();
    }
    input.CloseRead();
    output.CloseWrite();
    WriteAllToPipe(input.Write(), number + "\n" + user + "\n" + password + "\n");
    input.CloseWrite();

    // Read what it prints until it ends. A program it leaves running (the
    // link's daemon) may keep the pipe open, so the end of the dial command
    // is what counts, not the end of its output.
    std::string printed;
    bool outputOpen = true;
    while (true) {
        bool ended;
        {
            const std::lock_guard lock(g_mutex);
            ended = !process.Running();
            if (ended) g_dialPid = -1;
        }
        while (outputOpen) {
            pollfd pfd{output.Read(), POLLIN, 0};
            if (poll(&pfd, 1, ended ? 0 : 50) <= 0) break;
            char buffer[512];
            const ssize_t n = read(output.Read(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                outputOpen = false;
                break;
            }
            printed.append(buffer, static_cast<size_t>(n));
        }
        if (ended) break;
        if (!outputOpen) {
            // Sleep until it ends, leaving it to be reaped under the lock.
            siginfo_t info{};
            while (waitid(P_PID, static_cast<id_t>(process.Pid()), &info, WEXITED | WNOWAIT) < 0 &&
                   errno == EINTR) {
            }
        }
    }

    std::string name = printed.substr(0, printed.find('\n'));
    if (!name.empty() && name.back() == '\r') name.pop_back();
    {
        // A dial that failed may have brought the line up before it did:
        // its link is held like any other until it is hung up (once, when a
        // link that stayed up is dialled again).
        const std::lock_guard lock(g_mutex);
        if (std::find(g_connections.begin(), g_connections.end(), name) == g_connections.end())
            g_connections.push_back(name);
    }
    const int exitCode = process.ExitCode().value_or(-1);
    if (exitCode != 0) return exitCode < 0 ? kDeviceError : ErrorOfExitCode(exitCode);
    out.name = name;
    out.connected = true;
    return 0;
}

void SetHangUpTimeLimit(std::chrono::milliseconds limit) { g_hangUpTimeLimit = limit; }

bool HangUp(DialConnection& connection) {
    if (!connection.connected) return true;
    if (!RunHangUpCommand(connection.name)) return false;
    connection.connected = false;
    Forget(connection.name);
    return true;
}

int HangUpAllConnections(std::vector<HangUpFailure>* failed) {
    std::vector<std::string> names;
    {
        const std::lock_guard lock(g_mutex);
        if (g_dialPid > 0) kill(g_dialPid, SIGTERM);
        names = g_connections;
    }
    // One link that does not go down must not keep the others up.
    int first = 0;
    for (const auto& name : names) {
        if (RunHangUpCommand(name)) {
            Forget(name);
            continue;
        }
        if (first == 0) first = kDeviceError;
        if (failed) failed->push_back({name, kDeviceError});
    }
    return first;
}

std::vector<std::string> DialConnections() {
    const std::lock_guard lock(g_mutex);
    return g_connections;
}

std::string DialErrorText(int code) {
    static const std::map<int, std::string> texts = {
        {kInvalidParameter, "The parameter is incorrect."},
        {600, "An operation is pending."},
        {602, "The port is already open."},
        {608, "The device does not exist."},
        {619, "A connection to the remote computer could not be established, so the port used for "
              "this connection was closed."},
        {kNoPhoneBookEntry, "The system could not find the phone book entry for this connection."},
        {628, "The connection was terminated by the remote computer before it could be completed."},
        {629, "The connection was closed by the remote computer."},
        {kDisconnectedByUser, "The connection was terminated by the user."},
        {633, "The modem or other connecting device is either already in use or is not configured "
              "properly."},
        {kDeviceError, "The modem (or other connecting device) has reported an error."},
        {676, "The phone line is busy."},
        {678, "The remote computer did not respond."},
        {680, "There is no dial tone."},
        {691, "Access was denied because the username and/or password was invalid on the domain."},
        {692, "There was a hardware failure in the modem (or other connecting device)."},
        {718, "The connection was terminated because the remote computer did not respond in a "
              "timely manner."},
    };
    const auto it = texts.find(code);
    if (it != texts.end()) return it->second;
    return "Remote access error " + std::to_string(code) + ".";
}

}  // namespace pallix
