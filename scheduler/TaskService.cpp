#include "scheduler/TaskService.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "scheduler/TaskCommand.h"
#include "scheduler/TaskSchedule.h"

namespace pallix {

namespace {

using std::chrono::milliseconds;

// A next run further ahead than a day and the longest daylight-saving step
// was computed by a clock that was wrong since; it is computed again.
constexpr auto kFurthestNextRun = std::chrono::hours(26);
constexpr auto kSweepEvery = std::chrono::hours(1);
constexpr auto kRequestLookEvery = std::chrono::seconds(1);
// The most read of a run's output at one go, so a program that writes
// without end holds up nothing else.
constexpr std::size_t kReadAtOnce = 1024 * 1024;
// A flood of requests is over when its user has asked for nothing for this
// long.
constexpr auto kFloodOver = std::chrono::minutes(1);

// Sends `signal` to the session of a run taken over (its program leads it),
// each process verified as the one looked at. While its program runs, or
// any process of the session that ran when the program was last `seen`
// running, the session's id is that run's: no other process can take it
// before they have all ended. Otherwise nothing is signalled: the id may
// be another's. Returns how many processes it found.
std::size_t SignalTakenOver(const InstanceToken& program, std::chrono::steady_clock::time_point seen, int signal)
{
    const auto since = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - seen);
    const auto ours = [&](const std::vector<InstanceToken>& members) {
        if (program.IsAlive())
            return true;
        for (const InstanceToken& member : members) {
            // Started before the program was last seen (a margin of two
            // clock ticks of the start time).
            const auto age = member.Age();
            if (age && *age > since + milliseconds(20))
                return true;
        }
        return false;
    };
    std::size_t found = 0;
    // A kill is sent again while processes show (one may have started
    // another meanwhile).
    for (int round = 0; round < (signal == SIGKILL ? 3 : 1); ++round) {
        const auto members = SessionMembers(program.pid);
        if (members.empty() || !ours(members))
            break;
        if (round == 0)
            found = members.size();
        for (const InstanceToken& member : members)
            member.SendSignal(signal);
    }
    return found;
}

}  // namespace

RunOutput::~RunOutput() { CloseAll(); }

RunOutput::RunOutput(RunOutput&& other) noexcept { *this = std::move(other); }

RunOutput& RunOutput::operator=(RunOutput&& other) noexcept
{
    if (this != &other) {
        CloseAll();
        read_ = std::exchange(other.read_, -1);
        write_ = std::exchange(other.write_, -1);
        limit_ = other.limit_;
        lineCost_ = other.lineCost_;
        passed_ = other.passed_;
        held_ = std::move(other.held_);
        heldCost_ = other.heldCost_;
        droppedBytes_ = other.droppedBytes_;
        droppedLines_ = other.droppedLines_;
        partial_ = std::move(other.partial_);
    }
    return *this;
}

void RunOutput::CloseAll()
{
    for (int* fd : {&read_, &write_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool RunOutput::Open(std::size_t limit, std::size_t lineCost)
{
    CloseAll();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    read_ = fds[0];
    write_ = fds[1];
    // Read without waiting: the service looks after everything else.
    ::fcntl(read_, F_SETFL, ::fcntl(read_, F_GETFL) | O_NONBLOCK);
    limit_ = limit;
    lineCost_ = lineCost;
    passed_ = heldCost_ = droppedBytes_ = droppedLines_ = 0;
    held_.clear();
    partial_.clear();
    return true;
}

void RunOutput::Started()
{
    if (write_ >= 0)
        ::close(write_);
    write_ = -1;
}

bool RunOutput::Read(const Sink& sink)
{
    char buf[16 * 1024];
    for (std::size_t taken = 0; read_ >= 0 && taken < kReadAtOnce;) {
        const ssize_t n = ::read(read_, buf, sizeof buf);
        if (n > 0) {
            Take(buf, static_cast<std::size_t>(n), sink);
            taken += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        } else {
            ::close(read_);  // its end (or a pipe that failed)
            read_ = -1;
        }
    }
    return read_ >= 0;
}

std::size_t RunOutput::Finish(const Sink& sink, const Gap& gap)
{
    Read(sink);
    if (!partial_.empty()) {
        const std::size_t size = partial_.size();
        Pass(std::move(partial_), size, sink);
    }
    partial_.clear();
    CloseAll();
    if (droppedBytes_ > 0)
        gap(droppedBytes_, droppedLines_);
    for (const auto& [line, size] : held_)
        sink(line);
    held_.clear();
    heldCost_ = 0;
    return droppedBytes_;
}

void RunOutput::Take(const char* data, std::size_t size, const Sink& sink)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            const std::size_t bytes = partial_.size() + 1;  // with its line end
            Pass(std::move(partial_), bytes, sink);
            partial_.clear();
            continue;
        }
        partial_ += data[i];
        if (partial_.size() >= kMaxLine) {
            const std::size_t bytes = partial_.size();
            Pass(std::move(partial_), bytes, sink);
            partial_.clear();
        }
    }
}

void RunOutput::Pass(std::string line, std::size_t size, const Sink& sink)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    MaskControlCharacters(line);
    const std::size_t cost = line.size() + lineCost_;
    const std::size_t firstHalf = limit_ / 2;
    if (passed_ + cost <= firstHalf && held_.empty() && droppedBytes_ == 0) {
        passed_ += cost;
        sink(line);
        return;
    }
    // The last half: the newest lines that fit.
    held_.emplace_back(std::move(line), size);
    heldCost_ += cost;
    while (!held_.empty() && heldCost_ > limit_ - firstHalf) {
        heldCost_ -= held_.front().first.size() + lineCost_;
        droppedBytes_ += held_.front().second;
        ++droppedLines_;
        held_.pop_front();
    }
}

TaskService::TaskService(TaskStore store, TaskServiceOptions options)
    : store_(std::move(store)), options_(std::move(options)), self_(InstanceToken::Self().ToString())
{
    if (!options_.start)
        options_.start = [](const StartOptions& o, Process& p) { return p.Start(o); };
    if (!options_.log)
        options_.log = [](const std::string& line) {
            std::fprintf(stderr, "%s %s\n", TaskTimeText(Now()).c_str(), line.c_str());
            std::fflush(stderr);
        };
}

void TaskService::Log(const std::string& text) const { options_.log(text); }

void TaskService::Report(const std::string& name, const std::string& text)
{
    if (reported_.insert(name + "\n" + text).second)
        Log("task \"" + name + "\": " + text);
}

void TaskService::WriteFailed(const std::string& name, const std::string& text)
{
    retry_ = true;
    std::string& last = failing_[name];
    if (last != text) {
        last = text;
        Log("task \"" + name + "\": " + text);
    }
}

void TaskService::Written(const std::string& name)
{
    if (failing_.erase(name))
        Log("task \"" + name + "\": its file is written again");
}

std::optional<TimePoint> TaskService::Tick()
{
    retry_ = false;
    for (const auto& [answer, text] : std::exchange(unanswered_, {}))
        Answer(answer, text);
    Tidy();
    Reap();
    const TimePoint now = Now();
    if (!lastSweep_ || now - *lastSweep_ >= kSweepEvery || now < *lastSweep_) {
        lastSweep_ = now;
        if (const std::size_t swept = RemoveStaleTemporaryFiles(store_.Folder()))
            Log("removed " + std::to_string(swept) + " temporary file(s) that an ended writer left in " +
                store_.Folder().string());
        RemoveStaleRunAnswers(store_.Folder());
    }
    std::optional<TimePoint> earliest;
    for (const std::string& name : store_.Names())
        Consider(name, now, earliest);
    TakeRequests();
    return earliest;
}

bool TaskService::RequestWaiting() const
{
    for (const auto& request : RunRequestsIn(store_.Folder()))
        if (!stuck_.count(request))
            return true;
    return false;
}

void TaskService::TakeRequests()
{
    for (const auto& path : RunRequestsIn(store_.Folder())) {
        if (stuck_.count(path))
            continue;
        std::string why;
        if (const auto request = TakeRunRequest(path, why)) {
            if (Admit(*request))
                TakeRequest(*request);
        } else if (!why.empty()) {
            stuck_.insert(path);
            Log("a request for a run is not taken: " + why);
        }
    }
}

void TaskService::TakeRequest(const RunRequest& request)
{
    const std::string& name = request.task;
    const std::string asker = "user " + std::to_string(request.asker);
    if (!ValidTaskName(name)) {
        Log("a request for a run by " + asker + " names no task; it is refused");
        Answer(request.answer, RefusedAnswer("the request names no task"), request.asker);
        return;
    }
    std::string why;
    std::optional<TaskRecord> taken;
    if (runs_.count(name) || ended_.count(name)) {
        why = "it is running already";
    } else {
        const bool looked = store_.Update(name, [&](TaskRecord& t) {
            if (!ReadsCleanly(t, name)) {
                why = "its file has a problem, so it is left as it is: " + t.problems.front();
                return false;
            }
            if (RunGoesOn(t)) {
                why = "it is running already";
                return false;
            }
            if (std::string refused = store_.ProgramTrustProblem(t, ::geteuid()); !refused.empty()) {
                why = std::move(refused);
                return false;
            }
            // As a due run: taken, lasting, before its program starts.
            ClaimRun(t, Now(), self_);
            taken = t;
            return true;
        });
        if (!looked) {
            taken.reset();
            why = store_.Error().empty()
                      ? "there is no such task"
                      : "its run could not be recorded (" + store_.Error() + "), so it is not started";
        }
    }
    if (!taken) {
        Log("task \"" + name + "\": the run asked for by " + asker + " is not made: " + why);
        Answer(request.answer, RefusedAnswer(why), request.asker);
        return;
    }
    Log("task \"" + name + "\": a run is asked for by " + asker);
    Answer(request.answer, TakenAnswer(), request.asker);
    askers_[name].push_back(request.answer);
    StartRun(*taken);
}

bool TaskService::Admit(const RunRequest& request)
{
    const TimePoint now = Now();
    Asker& user = users_[request.asker];
    if (user.refilled && now > *user.refilled)
        user.budget = std::min<double>(kAskerBurst, user.budget + std::chrono::duration<double>(now - *user.refilled) /
                                                                    std::chrono::duration<double>(kAskerRefill));
    user.refilled = now;  // also when the clock went back
    if (user.budget >= 1) {
        user.budget -= 1;
        return true;
    }
    const std::string asker = "user " + std::to_string(request.asker);
    if (!user.flood)
        Log("a flood of requests for runs: " + asker + " asks for more than the service takes (" +
            std::to_string(kAskerBurst) + " at once, one more a minute after); its further requests are refused, "
            "without a line each here, until it has asked for nothing for a minute");
    user.flood = now;
    std::size_t kept = 0;
    for (const auto& [path, answer] : answers_)
        kept += answer.asker == request.asker ? 1 : 0;
    if (kept >= kAskerAnswers) {
        ++user.unanswered;  // its answers would pile up in the task folder
        return false;
    }
    ++user.refused;
    Answer(request.answer,
           RefusedAnswer(asker + " has asked for more runs than the task service takes (" + std::to_string(kAskerBurst) +
                         " at once, one more a minute after); ask again later"),
           request.asker);
    return false;
}

void TaskService::Tidy()
{
    const TimePoint now = Now();
    for (auto it = users_.begin(); it != users_.end(); ++it) {
        Asker& user = it->second;
        if (!user.flood || (now - *user.flood < kFloodOver && now >= *user.flood))
            continue;
        Log("the flood of requests for runs of user " + std::to_string(it->first) + " is over: " +
            std::to_string(user.refused + user.unanswered) + " refused (" + std::to_string(user.unanswered) +
            " of them without an answer, as " + std::to_string(kAskerAnswers) + " answers of that user waited)");
        user.flood.reset();
        user.refused = user.unanswered = 0;
    }
    // An answer goes once its asker has ended (it may not remove it itself:
    // the task folder keeps each file its owner's), some time after it was
    // written.
    for (auto it = answers_.begin(); it != answers_.end();) {
        struct stat st {};
        const bool kept = now - it->second.written < kAnswerKept && now >= it->second.written;
        if (unanswered_.count(it->first) || kept || RunAskerLives(it->first)) {
            ++it;
        } else if (::lstat(it->first.c_str(), &st) != 0 || ::unlink(it->first.c_str()) == 0 || errno == ENOENT) {
            it = answers_.erase(it);
        } else {
            ++it;  // tried again at the next look; the hourly sweep takes what is left
        }
    }
}

void TaskService::Answer(const std::filesystem::path& answer, const std::string& text, std::optional<uid_t> asker)
{
    KeptAnswer& kept = answers_[answer];
    if (asker)
        kept.asker = *asker;
    kept.written = Now();
    if (WriteRunAnswer(answer, text)) {
        unanswered_.erase(answer);
        return;
    }
    if (!unanswered_.count(answer))
        Log("the answer " + answer.string() + " cannot be written (" + std::strerror(errno) +
            "); written again at the next look");
    unanswered_[answer] = text;
    retry_ = true;
}

void TaskService::Consider(const std::string& name, TimePoint now, std::optional<TimePoint>& earliest)
{
    if (ended_.count(name))
        return;  // its run's end is written first (at each look), then the rest
    Look look{name, now, earliest, {}, {}, {}, {}};
    const bool written = store_.Update(name, [&](TaskRecord& t) { return Review(t, look); });
    if (!written) {
        if (store_.Error().empty())
            return;  // no such task any more
        if (look.taken) {
            // The file may show the run taken without it lasting: the next
            // look writes it again before anything starts.
            untaken_.insert(name);
            WriteFailed(name, "the run due at " + TaskTimeText(*look.due) + " could not be recorded (" +
                                  store_.Error() + "); it is not started, and is tried again at the next look");
        } else {
            WriteFailed(name, "its record could not be written (" + store_.Error() +
                                  "); written again at the next look");
        }
        return;
    }
    Written(name);
    untaken_.erase(name);
    if (look.lost)
        Log("task \"" + name + "\": its run of " + TaskTimeText(*look.lost) +
            " ended without its end being recorded (the machine or the scheduler stopped); recorded with exit code " +
            TaskExitCodeText(kTaskRunLost));
    if (look.taken)
        StartRun(*look.taken);
    if (look.takenOver)
        if (const auto t = store_.Read(name))
            Supervise(*t, *look.takenOver);
}

void TaskService::Note(const TaskRecord& t, Look& look)
{
    if (t.nextRunTime && t.enabled && (!look.earliest || *t.nextRunTime < *look.earliest))
        look.earliest = t.nextRunTime;
}

void TaskService::Take(TaskRecord& t, TimePoint at, Look& look)
{
    ClaimRun(t, look.now, self_);
    look.due = at;
    look.taken = t;
}

bool TaskService::Review(TaskRecord& t, Look& look)
{
    const std::string& name = look.name;
    look.lost = t.runLost ? t.mostRecentRunTime.value_or(TimePoint{}) : std::optional<TimePoint>{};
    if (!ReadsCleanly(t, name))
        return false;  // a file that does not read cleanly is left as it is, and not run
    bool changed = t.runLost;
    const auto daily = DailyStart(t);
    if (daily && !t.startTime) {  // an older file: its time of day is its start time
        t.startTime = daily;
        changed = true;
    }

    switch (SettleOwnRun(t, look)) {
    case OwnRun::TakenAgain:
        Note(t, look);
        return true;
    case OwnRun::Ended:
        changed = true;
        break;
    case OwnRun::None:
        break;
    }
    if (TakeOver(t, look))
        changed = true;

    if (runs_.count(name) || RunGoesOn(t)) {
        if (daily && t.nextRunTime && *t.nextRunTime <= look.now) {
            Report(name, "still running at " + TaskTimeText(*t.nextRunTime) + "; that run is passed over");
            t.nextRunTime = NextDailyRun(*daily, look.now);
            changed = true;
        }
        Note(t, look);
        return changed;
    }

    if (MoveNextRun(t, daily, look))
        changed = true;
    if (!RunGoesOn(t) && t.status != SettledStatus(t)) {
        t.status = SettledStatus(t);
        changed = true;
    }
    return changed;
}

TaskService::OwnRun TaskService::SettleOwnRun(TaskRecord& t, Look& look)
{
    // A run of this service whose program does not go on: taken at an
    // earlier look without the record lasting (its program was not
    // started), or one whose process is gone.
    const std::string& name = look.name;
    if (t.status != kTaskRunning || t.runSupervisor != self_ || runs_.count(name))
        return OwnRun::None;
    const bool untaken = untaken_.count(name) > 0;
    if (untaken && t.enabled && t.mostRecentRunTime &&
        (look.now - *t.mostRecentRunTime <= options_.missedGrace || t.runMissed)) {
        Take(t, *t.mostRecentRunTime, look);  // again, to last this time
        return OwnRun::TakenAgain;
    }
    const auto process = InstanceToken::Parse(t.runProcess);
    if (!untaken && process && process->IsAlive())
        return OwnRun::None;
    if (untaken)
        Report(name, "the run taken at " + TaskTimeText(t.mostRecentRunTime.value_or(look.now)) +
                         " could not be recorded before its time had passed; it is not made up");
    EndRun(t, kTaskRunLost);
    return OwnRun::Ended;
}

bool TaskService::TakeOver(TaskRecord& t, Look& look)
{
    if (t.status != kTaskRunning || t.runSupervisor == self_ || runs_.count(look.name))
        return false;
    const auto supervisor = InstanceToken::Parse(t.runSupervisor);
    if (supervisor && supervisor->IsAlive())
        return false;  // it bounds the run itself
    // The program as the file names it: its process id and its start time.
    const auto program = InstanceToken::Parse(t.runProcess);
    if (!program || !program->IsAlive())
        return false;
    t.runSupervisor = self_;
    look.takenOver = program;
    return true;
}

void TaskService::Supervise(const TaskRecord& t, const InstanceToken& program)
{
    if (t.status != kTaskRunning || t.runSupervisor != self_ || runs_.count(t.name))
        return;
    // Its limit counts from its program's start.
    const auto gone = program.Age().value_or(milliseconds(0));
    Run run{Process{}, RunOutput{}, RunBound(RunLimit(t), options_.endGrace, gone), program,
            std::chrono::steady_clock::now(), false};
    Log("task \"" + t.name + "\": the scheduler that made its run" +
        (t.mostRecentRunTime ? " of " + TaskTimeText(*t.mostRecentRunTime) : std::string()) +
        " has ended while the run goes on (process " + std::to_string(program.pid) +
        "); this service takes it over: it is ended at its limit of " + RunLimitText(RunLimit(t)) +
        " (MaxRunTime), counted from its program's start, and its end is recorded");
    runs_.emplace(t.name, std::move(run));
}

bool TaskService::ReadsCleanly(const TaskRecord& t, const std::string& name)
{
    for (const std::string& problem : t.problems)
        Report(name, problem);
    for (const std::string& problem : TaskStore::ProgramProblems(t))
        Report(name, problem);
    for (const std::string& note : t.notes)
        Report(name, note);
    return t.problems.empty();
}

bool TaskService::MoveNextRun(TaskRecord& t, std::optional<int> daily, Look& look)
{
    if (!t.enabled || !daily) {
        if (!t.nextRunTime || t.enabled)
            return false;
        t.nextRunTime.reset();
        return true;
    }
    const bool changed = MoveDailyRun(t, *daily, look);
    Note(t, look);
    return changed;
}

bool TaskService::MoveDailyRun(TaskRecord& t, int daily, Look& look)
{
    const std::string& name = look.name;
    const TimePoint now = look.now;
    if (!t.nextRunTime || *t.nextRunTime > now + kFurthestNextRun) {
        t.nextRunTime = NextDailyRun(daily, now);
        return true;
    }
    if (*t.nextRunTime > now)
        return false;
    const TimePoint at = *t.nextRunTime;
    t.nextRunTime = NextDailyRun(daily, now);
    if (now - at <= options_.missedGrace) {
        Take(t, at, look);
    } else if (t.runMissed) {
        Report(name, "the run due at " + TaskTimeText(at) + " was missed; made up now");
        Take(t, at, look);
    } else {
        Report(name, "the run due at " + TaskTimeText(at) +
                         " was missed (the machine or the service was not running); next run " +
                         TaskTimeText(*t.nextRunTime));
    }
    return true;
}

void TaskService::StartRun(const TaskRecord& t)
{
    // What another user may change is not run with the service's rights.
    if (const std::string refused = store_.ProgramTrustProblem(t, ::geteuid()); !refused.empty()) {
        Log("task \"" + t.name + "\": its program " + TaskStore::ProgramOf(t.applicationName).string() +
            " is not started: " + refused + "; recorded with exit code " + TaskExitCodeText(kTaskRefused));
        ended_[t.name] = Ended{kTaskRefused};
        RecordEnd(t.name);
        return;
    }
    Run run{Process{}, RunOutput{}, RunBound(RunLimit(t), options_.endGrace), std::nullopt, {}, false};
    StartOptions o = TaskStore::ProgramOptions(t);
    if (run.output.Open(options_.outputLimit, OutputPrefix(t.name).size() + kLogLineExtra)) {
        o.stdoutFd = o.stderrFd = run.output.ProgramEnd();
        // A run goes on when the service ends; its writes then go nowhere.
        o.ignoreBrokenPipe = true;
    } else {
        Log("task \"" + t.name + "\": its program's output cannot be kept (" + std::strerror(errno) + ")");
        o.quietConsole = true;
    }
    Process& p = run.process;
    const bool started = options_.start(o, p);
    run.output.Started();
    if (!started) {
        Log("task \"" + t.name + "\": its program " + TaskStore::ProgramOf(t.applicationName).string() +
            " could not be started");
        ended_[t.name] = Ended{kTaskCouldNotStart};
        RecordEnd(t.name);
        return;
    }
    Log("task \"" + t.name + "\": started " + o.program.string() + (t.parameters.empty() ? "" : " " + t.parameters));
    // Names the program's process for others who look; the run stands
    // without it, as this service's.
    const bool noted = store_.Update(t.name, [&](TaskRecord& r) {
        if (r.status != kTaskRunning || r.runSupervisor != self_)
            return false;
        SetRunProcess(r, p);
        return true;
    });
    if (!noted && !store_.Error().empty())
        WriteFailed(t.name, "its program's process could not be noted (" + store_.Error() +
                                "); the run goes on as the service's");
    runs_.emplace(t.name, std::move(run));
}

void TaskService::RecordEnd(std::string name)
{
    Ended& end = ended_.at(name);
    const bool written = store_.Update(name, [&](TaskRecord& t) {
        if (!t.problems.empty())
            return false;  // not written over; its end is lost with it
        if (t.status == kTaskRunning && t.runSupervisor == self_)
            EndRun(t, end.code);
        // Written again also when it shows the end: an earlier write of it
        // may not have lasted.
        return true;
    });
    if (!written && !store_.Error().empty()) {
        end.told = true;
        WriteFailed(name, "the end of its run (exit code " + TaskExitCodeText(end.code) + ") could not be recorded (" +
                              store_.Error() + "); written again at the next look");
        return;
    }
    Written(name);
    if (end.told)
        Log("task \"" + name + "\": the end of its run is recorded");
    const int code = end.code;
    ended_.erase(name);
    // Those who asked for the run learn its end once it is recorded.
    if (const auto asked = askers_.find(name); asked != askers_.end()) {
        for (const auto& answer : asked->second)
            Answer(answer, EndedAnswer(code));  // its asker's, as kept
        askers_.erase(asked);
    }
}

void TaskService::Reap()
{
    for (auto it = runs_.begin(); it != runs_.end();) {
        const std::string& name = it->first;
        Run& run = it->second;
        const RunOutput::Sink pass = OutputTo(name);
        // Looked at without reaping: an ended program keeps the ids of its
        // group and session until what is left of a run asked to end is
        // killed.
        const bool ended = run.takenOver ? !run.takenOver->IsAlive() : run.process.Ended();
        if (run.takenOver && !ended)
            run.seen = std::chrono::steady_clock::now();
        // A run asked to end is over once nothing of its session is left,
        // or what was left is killed.
        const pid_t session = run.takenOver ? run.takenOver->pid : run.process.Pid();
        const auto over = [&] { return ended && (!run.bound.Ending() || SessionMembers(session).empty()); };
        if (!over()) {
            run.output.Read(pass);
            Bound(name, run, ended);
            if (!over()) {
                ++it;
                continue;
            }
        }
        run.output.Finish(pass, [&](std::size_t bytes, std::size_t lines) {
            Log("task \"" + name + "\": " + std::to_string(bytes) + " bytes (" + std::to_string(lines) +
                " lines) of its output are left out here; its last lines follow (a run's output takes at most " +
                std::to_string(options_.outputLimit) + " bytes of the log, its first and its last part)");
        });
        int code = kTaskRunLost;
        if (!run.takenOver) {
            code = run.process.ExitCode().value_or(kTaskRunLost);
            Log("task \"" + name + "\": ended with exit code " + TaskExitCodeText(code));
        } else if (run.killed) {
            code = 128 + SIGKILL;
            Log("task \"" + name + "\": ended with exit code " + TaskExitCodeText(code) + " (killed)");
        } else {
            Log("task \"" + name + "\": its program (process " + std::to_string(run.takenOver->pid) +
                ") has ended; its exit code cannot be known, as another scheduler started it: recorded as " +
                TaskExitCodeText(code));
        }
        ended_[it->first] = Ended{code};
        it = runs_.erase(it);
    }
    for (auto it = ended_.begin(); it != ended_.end();) {
        // A copy: recording the end removes the entry that holds the name.
        std::string name = (it++)->first;
        RecordEnd(std::move(name));
    }
}

void TaskService::Bound(const std::string& name, Run& run, bool ended)
{
    const auto signal = [&](int sig) {
        return run.takenOver ? SignalTakenOver(*run.takenOver, run.seen, sig) : SignalRun(run.process, sig);
    };
    switch (run.bound.Check(signal)) {
    case RunBound::Step::Asked:
        Log("task \"" + name + "\": still running after its limit of " + RunLimitText(run.bound.Limit()) +
            " (MaxRunTime); its program and all it started are asked to end");
        break;
    case RunBound::Step::Killed: {
        run.killed = !ended;
        if (run.bound.Signalled() == 0)
            break;  // all had ended
        const std::string grace =
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(options_.endGrace).count());
        Log("task \"" + name + "\": " + (ended ? "what its program started" : "its program") + " did not end within " +
            grace + " s of being asked; killed");
        break;
    }
    case RunBound::Step::None:
        break;
    }
}

std::size_t TaskService::RunsInProgress()
{
    Reap();
    return runs_.size();
}

std::string TaskService::OutputPrefix(const std::string& name) { return "task \"" + name + "\" output: "; }

RunOutput::Sink TaskService::OutputTo(const std::string& name) const
{
    return [this, &name](const std::string& line) { Log(OutputPrefix(name) + line); };
}

bool TaskService::ReadOutput()
{
    bool open = true;
    for (auto& [name, run] : runs_) {
        if (run.output.Fd() >= 0 && !run.output.Read(OutputTo(name)))
            open = false;
    }
    return open;
}

void TaskService::WaitForOutput(milliseconds timeout)
{
    std::vector<pollfd> fds;
    for (const auto& [name, run] : runs_)
        if (run.output.Fd() >= 0)
            fds.push_back({run.output.Fd(), POLLIN, 0});
    if (fds.empty()) {
        // The end of a program of this service's, else the time.
        for (auto& [name, run] : runs_)
            if (!run.takenOver && !run.process.Ended())
                return void(run.process.Ended(timeout));
    }
    ::poll(fds.data(), fds.size(), static_cast<int>(timeout.count()));
}

bool TaskService::WaitForRuns(milliseconds timeout)
{
    // A run's end, or output to pass on (a program whose pipe is full waits
    // for it), whichever comes first; looked at again at least ten times a
    // second, as a program that ended may leave its pipe open to another.
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (RunsInProgress() > 0) {
        const auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
        if (left <= milliseconds(0))
            break;
        WaitForOutput(std::min(left, milliseconds(100)));
    }
    return RunsInProgress() == 0 && ended_.empty();
}

void TaskService::Serve()
{
    InstallCloseSignalHandler();
    Log("the task service looks after " + store_.Folder().string());
    while (!CloseRequested()) {
        const auto next = Tick();
        const bool waiting = !runs_.empty() || !ended_.empty() || retry_;
        milliseconds wait = waiting ? milliseconds(std::chrono::seconds(1)) : milliseconds(std::chrono::minutes(1));
        if (next) {
            // A little past the due time, so the next look finds it due;
            // never a busy loop, whatever the clock does.
            const auto until = std::chrono::duration_cast<milliseconds>(*next - Now()) + milliseconds(5);
            wait = std::clamp(until, milliseconds(100), std::max(wait, milliseconds(100)));
        }
        // Meanwhile the runs' output is passed on as it comes; the end of
        // one brings the next look at once.
        // Requests for runs are looked for once a second: one brings the
        // next look.
        const auto until = std::chrono::steady_clock::now() + wait;
        auto requestLook = std::chrono::steady_clock::now() + kRequestLookEvery;
        bool failed = false;
        while (!CloseRequested()) {
            const auto now = std::chrono::steady_clock::now();
            const auto left = std::chrono::duration_cast<milliseconds>(until - now);
            if (left <= milliseconds(0))
                break;
            if (now >= requestLook) {
                if (RequestWaiting())
                    break;
                requestLook = now + kRequestLookEvery;
            }
            std::vector<pollfd> fds{{CloseRequestFd(), POLLIN, 0}};
            for (const auto& [name, run] : runs_)
                if (run.output.Fd() >= 0)
                    fds.push_back({run.output.Fd(), POLLIN, 0});
            const auto slice = std::min(left, std::chrono::duration_cast<milliseconds>(requestLook - now) + milliseconds(1));
            if (::poll(fds.data(), fds.size(), static_cast<int>(slice.count())) < 0 && errno != EINTR) {
                failed = true;
                break;
            }
            if (fds[0].revents != 0 || !ReadOutput())
                break;
        }
        if (failed)
            break;
    }
    const std::size_t going = RunsInProgress();
    Log("the task service ends; " + std::to_string(going) +
        " run(s) go on without it (the next service takes them over and ends them at their limit)" +
        (ended_.empty() ? "" : "; the end of " + std::to_string(ended_.size()) + " run(s) could not be recorded"));
}

}  // namespace pallix
