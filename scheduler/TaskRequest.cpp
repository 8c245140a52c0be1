/*
 * Carries a run from one process to the task service and its result back, through small files in
 * the task folder. The asker writes a request named after its own process, then rereads the
 * matching answer until it shows an end or a refusal, or there is a reason to give up. The service
 * lists the requests, takes each by reading and unlinking it, and writes answers that replace one
 * another. The unlink of the request settles who has it: the side whose unlink succeeds decides
 * whether the run is taken or withdrawn.
 */
#include "scheduler/TaskRequest.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "scheduler/TaskStore.h"

namespace pallix {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHead = ".run-";
constexpr std::string_view kRequestTail = ".request";
constexpr std::string_view kAnswerTail = ".answer";
// An answer longer than this is read as no answer yet, so the text written by the service has to
// stay within it.
constexpr std::size_t kMaxAnswerBytes = 4096;
// The service looks at least once a second; its look may wait for a task's
// lock (at most 30 s). A request not taken after this is taken back.
constexpr auto kTakeWait = std::chrono::minutes(2);
constexpr int kLookMs = 100;
// How often (in looks) the asker makes sure the service still runs.
constexpr int kServiceLookEvery = 10;

// Process id 12 with start time 345 gives ".run-12-345.request". The start time keeps a later
// process that gets the same id from being taken for this asker.
std::string FileName(const InstanceToken& asker, std::string_view tail)
{
    return std::string(kHead) + std::to_string(asker.pid) + "-" + std::to_string(asker.startTime) + std::string(tail);
}

// The asker that a request's or an answer's name stands for.
std::optional<InstanceToken> AskerOf(const std::string& name, std::string_view tail)
{
    // The length test leaves at least one character between head and tail and keeps the
    // subtraction below from wrapping.
    if (name.size() <= kHead.size() + tail.size() || !name.starts_with(kHead) || !name.ends_with(tail))
        return std::nullopt;
    const std::string middle = name.substr(kHead.size(), name.size() - kHead.size() - tail.size());
    const auto dash = middle.find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    // The name joins the two numbers with a dash, the token's text form with a colon: "12-345" is
    // parsed as "12:345".
    return InstanceToken::Parse(middle.substr(0, dash) + ":" + middle.substr(dash + 1));
}

// At most `limit` bytes of the plain file `path`, never through a link and
// never waiting (a pipe in its place); nothing when it is no such file, or
// holds more.
std::optional<std::string> ReadSmallFile(const fs::path& path, std::size_t limit, struct stat& st)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> text;
    // The open descriptor is looked at, not the path, so the type and owner in st are those of the
    // very file that is read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // One byte more than the limit, so a file that is too long shows itself by filling the
        // buffer.
        std::string bytes(limit + 1, '\0');
        std::size_t got = 0;
        for (ssize_t n = 0; got < bytes.size(); got += static_cast<std::size_t>(n)) {
            n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) {
                // The loop still adds n to got after continue, so the -1 must become 0 first.
                n = 0;
                continue;
            }
            if (n <= 0)
                break;
        }
        if (got <= limit)
            text = bytes.substr(0, got);
    }
    ::close(fd);
    return text;
}

// The other two fields mean something only with their state: why with "refused", exitCode with
// "ended".
struct Answer {
    std::string state;  // empty: none yet
    std::string why;
    int exitCode = 0;
};

// A missing or unreadable file gives the empty state, which the asker takes as a reason to keep
// waiting. Unknown lines are skipped, a repeated key takes its last value, and a last line without
// a line end counts too.
Answer ReadAnswer(const fs::path& path)
{
    Answer a;
    struct stat st {};
    const auto text = ReadSmallFile(path, kMaxAnswerBytes, st);
    if (!text)
        return a;
    std::size_t start = 0;
    while (start < text->size()) {
        auto end = text->find('\n', start);
        if (end == std::string::npos)
            end = text->size();
        const std::string_view line = std::string_view(*text).substr(start, end - start);
        start = end + 1;
        if (line.starts_with("State="))
            a.state = line.substr(6);
        else if (line.starts_with("Why="))
            a.why = line.substr(4);
        else if (line.starts_with("ExitCode="))
            a.exitCode = std::atoi(std::string(line.substr(9)).c_str());
    }
    return a;
}

std::string UserText(uid_t user)
{
    std::string text = std::to_string(user);
    // A user without an entry is shown by number alone.
    if (const passwd* pw = ::getpwuid(user))
        text += std::string(" (") + pw->pw_name + ")";
    return text;
}

}  // namespace

std::optional<int> RunByService(const fs::path& folder, const std::string& name, uid_t owner,
                                const std::function<void(const std::string&)>& tell, std::string& error)
{
    const std::string task = "task \"" + name + "\"";
    const std::string whose = "the file of " + task + " belongs to user " + UserText(owner) +
                              ", not to this one, so the task service runs it";
    // Looked up before the request is written, so none is left behind when no service is there to
    // take it.
    const auto service = RunningService(folder);
    if (!service) {
        error = whose + "; it is not running (start it: `pallix_task service`), so nothing is run";
        return std::nullopt;
    }
    const InstanceToken self = InstanceToken::Self();
    const fs::path request = folder / FileName(self, kRequestTail);
    const fs::path answer = folder / FileName(self, kAnswerTail);
    if (!WriteFileAtomic(request, name + "\n")) {
        error = whose + "; it cannot be asked to: " + request.string() + " cannot be written (" +
                std::strerror(errno) + "), so nothing is run";
        return std::nullopt;
    }
    tell("the file of " + task + " belongs to user " + UserText(owner) + ": its run is asked of the task service (process " +
         std::to_string(service->pid) + "), which logs its program's output");
    // Takes the request back while the service has not taken it.
    const auto withdrawn = [&](const std::string& why) {
        // The service gives up a request it cannot unlink, so success here proves that the run was
        // not and will not be made. On failure error stays untouched and the caller finds out what
        // happened instead.
        if (::unlink(request.c_str()) != 0)
            return false;
        error = why + "; nothing is run";
        return true;
    };
    const auto start = std::chrono::steady_clock::now();
    bool taken = false;
    bool serviceEnded = false;
    for (int look = 1;; ++look) {
        // The answer is read before the other checks, so an end already written wins over a close
        // request or a service that has gone.
        const Answer a = ReadAnswer(answer);
        if (a.state == "ended" || a.state == "refused") {
            ::unlink(answer.c_str());
            if (a.state == "ended")
                return a.exitCode;
            error = "the task service does not run " + task + ": " + a.why;
            return std::nullopt;
        }
        // Stays set once seen. From then on the two-minute limit no longer applies, and the run
        // may take as long as it needs.
        taken = taken || a.state == "taken";
        if (serviceEnded) {
            if (withdrawn("the task service ended before it took the run of " + task))
                return std::nullopt;
            ::unlink(answer.c_str());
            error = "the task service ended while the run of " + task +
                    " went on; the service records its end when it runs again (`pallix_task list` shows it)";
            return std::nullopt;
        }
        if (CloseRequested()) {
            if (withdrawn("asked to end before the task service took the run of " + task))
                return std::nullopt;
            ::unlink(answer.c_str());
            error = "asked to end: the run of " + task +
                    " goes on with the task service (`pallix_task list` shows its end)";
            return std::nullopt;
        }
        const std::string waited =
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kTakeWait).count()) + " s";
        if (!taken && std::chrono::steady_clock::now() - start > kTakeWait) {
            if (withdrawn("the task service did not take the run of " + task + " within " + waited))
                return std::nullopt;
            // errno is still that of the unlink in withdrawn, so no other call may come between.
            // ENOENT means the request is gone; after another error the loop goes on and tries
            // again.
            if (errno == ENOENT && a.state.empty()) {
                // Taken, and never answered: a user who asks for too many
                // runs is not answered beyond a number of answers.
                error = "the task service took the request for a run of " + task + " but gave no answer within " +
                        waited + " (its log says why); `pallix_task list` shows whether it ran";
                return std::nullopt;
            }
        }
        // Its last answer is read once more before its end is taken as such.
        serviceEnded = look % kServiceLookEvery == 0 && !RunningService(folder);
        // Waiting on the close descriptor ends the pause at once when a close request comes.
        pollfd p{CloseRequestFd(), POLLIN, 0};
        ::poll(&p, 1, serviceEnded ? 0 : kLookMs);
    }
}

std::vector<fs::path> RunRequestsIn(const fs::path& folder)
{
    std::vector<fs::path> requests;
    std::error_code ec;
    // A folder that cannot be read gives an empty list, and an error on the way ends it with what
    // was found so far; neither throws.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // is_regular_file follows links, so links need the test of their own.
        if (AskerOf(it->path().filename().string(), kRequestTail) && it->is_regular_file(kind) &&
            !it->is_symlink(kind))
            requests.push_back(it->path());
    }
    return requests;
}

std::optional<RunRequest> TakeRunRequest(const fs::path& request, std::string& why)
{
    // An empty why with no result tells the caller that the asker withdrew; a filled one makes it
    // log the request and pass it over from then on.
    why.clear();
    struct stat st {};
    // Read first, because after the unlink the name no longer leads to the file.
    const auto text = ReadSmallFile(request, kMaxRequestBytes, st);
    if (::unlink(request.c_str()) != 0) {
        if (errno != ENOENT)  // else its asker took it back
            why = "cannot remove " + request.string() + " (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    const std::string name = request.filename().string();
    RunRequest r;
    // ".run-12-345.request" becomes ".run-12-345.answer" beside it. The name must end in the
    // request tail, as those from RunRequestsIn do.
    r.answer = request.parent_path() / (name.substr(0, name.size() - kRequestTail.size()) + std::string(kAnswerTail));
    r.asker = st.st_uid;
    // Without readable text the request still counts as taken, with an empty task name for the
    // caller to judge.
    if (text) {
        r.task = text->substr(0, text->find('\n'));
        if (!r.task.empty() && r.task.back() == '\r')
            r.task.pop_back();
    }
    return r;
}

std::string TakenAnswer() { return "State=taken\n"; }

std::string RefusedAnswer(const std::string& why)
{
    // A line break kept in the reason could start a line that ReadAnswer takes for a key, such as
    // a second "State=".
    std::string line = why;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return "State=refused\nWhy=" + line + "\n";
}

std::string EndedAnswer(int exitCode) { return "State=ended\nExitCode=" + std::to_string(exitCode) + "\n"; }

bool WriteRunAnswer(const fs::path& answer, const std::string& text)
{
    // A file of its own, renamed over whatever bears the name (a link is
    // replaced, never followed).
    const fs::path temp = TempSibling(answer);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    int error = ::fchmod(fd, 0644) == 0 ? 0 : errno;  // the asker reads it, whatever the umask
    for (std::size_t done = 0; error == 0 && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    // A write error may show only at close, so a failed close also keeps the file from being put
    // in place.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // The rename swaps the answer in one step, so an asker reading meanwhile gets the old text or
    // the new, not a part.
    if (error == 0 && ::rename(temp.c_str(), answer.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        // The unlink may have changed errno, and the caller reports the first error from it.
        errno = error;
        return false;
    }
    return true;
}

// A name that fits neither pattern counts as an asker that has ended.
bool RunAskerLives(const fs::path& requestOrAnswer)
{
    const std::string name = requestOrAnswer.filename().string();
    auto asker = AskerOf(name, kAnswerTail);
    if (!asker)
        asker = AskerOf(name, kRequestTail);
    return asker && asker->IsAlive();
}

std::size_t RemoveStaleRunAnswers(const fs::path& folder)
{
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto asker = AskerOf(it->path().filename().string(), kAnswerTail);
        // Names that do not parse are left alone, and an answer that cannot be removed stays
        // uncounted for a later sweep.
        if (asker && !asker->IsAlive() && ::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

}  // namespace pallix
