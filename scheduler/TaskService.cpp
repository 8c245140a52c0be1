#include "scheduler/TaskService.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/FileSystem.h"
#include "scheduler/TaskSchedule.h"

namespace pallix {

namespace {

using std::chrono::milliseconds;

// A next run further ahead than a day and the longest daylight-saving step
// was computed by a clock that was wrong since; it is computed again.
constexpr auto kFurthestNextRun = std::chrono::hours(26);
constexpr auto kSweepEvery = std::chrono::hours(1);

}  // namespace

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
    Reap();
    const TimePoint now = Now();
    if (!lastSweep_ || now - *lastSweep_ >= kSweepEvery || now < *lastSweep_) {
        lastSweep_ = now;
        if (const std::size_t swept = RemoveStaleTemporaryFiles(store_.Folder()))
            Log("removed " + std::to_string(swept) + " temporary file(s) that an ended writer left in " +
                store_.Folder().string());
    }
    std::optional<TimePoint> earliest;
    for (const std::string& name : store_.Names())
        Consider(name, now, earliest);
    return earliest;
}

void TaskService::Consider(const std::string& name, TimePoint now, std::optional<TimePoint>& earliest)
{
    if (ended_.count(name))
        return;  // its run's end is written first (at each look), then the rest
    Look look{name, now, earliest, {}, {}, {}};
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

bool TaskService::ReadsCleanly(const TaskRecord& t, const std::string& name)
{
    for (const std::string& problem : t.problems)
        Report(name, problem);
    for (const std::string& problem : TaskStore::ProgramProblems(t))
        Report(name, problem);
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
    Process p;
    if (!options_.start(TaskStore::ProgramOptions(t), p)) {
        Log("task \"" + t.name + "\": its program " + TaskStore::ProgramOf(t.applicationName).string() +
            " could not be started");
        ended_[t.name] = Ended{kTaskCouldNotStart};
        RecordEnd(t.name);
        return;
    }
    Log("task \"" + t.name + "\": started " + t.applicationName + (t.parameters.empty() ? "" : " " + t.parameters));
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
    runs_.emplace(t.name, std::move(p));
}

void TaskService::RecordEnd(const std::string& name)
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
    ended_.erase(name);
}

void TaskService::Reap()
{
    for (auto it = runs_.begin(); it != runs_.end();) {
        if (!it->second.Wait(milliseconds(0))) {
            ++it;
            continue;
        }
        const int code = it->second.ExitCode().value_or(kTaskRunLost);
        Log("task \"" + it->first + "\": ended with exit code " + TaskExitCodeText(code));
        ended_[it->first] = Ended{code};
        it = runs_.erase(it);
    }
    for (auto it = ended_.begin(); it != ended_.end();)
        RecordEnd((it++)->first);
}

std::size_t TaskService::RunsInProgress()
{
    Reap();
    return runs_.size();
}

bool TaskService::WaitForRuns(milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (auto& [name, process] : runs_) {
        const auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
        process.Wait(std::max(left, milliseconds(0)));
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
        pollfd fd{CloseRequestFd(), POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(wait.count())) < 0 && errno != EINTR)
            break;
    }
    const std::size_t going = RunsInProgress();
    Log("the task service ends; " + std::to_string(going) + " run(s) go on without it" +
        (ended_.empty() ? "" : "; the end of " + std::to_string(ended_.size()) + " run(s) could not be recorded"));
}

}  // namespace pallix
