/*
 * Starts the daily tasks of a store as child processes and records how they end. Serve repeats
 * Tick until a close is requested, and the earliest next run that Tick returns limits how long it
 * sleeps. Each Tick reaps ended processes before it considers the tasks, so a task whose run has
 * just ended can start again in the same pass. Running processes are held in runs_ by task name;
 * the lasting state goes into the records through callbacks to store_.Update, which return whether
 * the record was changed.
 */
#include "platform/TaskService.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/FileSystem.h"
#include "platform/TaskSchedule.h"

namespace pallix {

namespace {

using std::chrono::milliseconds;

// A next run further ahead than a day and the longest daylight-saving step
// was computed by a clock that was wrong since; it is computed again.
constexpr auto kFurthestNextRun = std::chrono::hours(26);
constexpr auto kSweepEvery = std::chrono::hours(1);

}  // namespace

TaskService::TaskService(TaskStore store, TaskServiceOptions options)
    : store_(std::move(store)), options_(std::move(options))
{
    // Filled in here so that later code can call both options without testing for an empty
    // function.
    if (!options_.start)
        options_.start = [](const StartOptions& o, Process& p) { return p.Start(o); };
    if (!options_.log)
        options_.log = [](const std::string& line) {
            std::fprintf(stderr, "%s %s\n", TaskTimeText(Now()).c_str(), line.c_str());
            std::fflush(stderr);
        };
}

void TaskService::Log(const std::string& text) const { options_.log(text); }

// Tick meets a standing problem again on each pass. The set of name and text lets it be logged
// once, while a different text for the same task is logged anew.
void TaskService::Report(const std::string& name, const std::string& text)
{
    if (reported_.insert(name + "\n" + text).second)
        Log("task \"" + name + "\": " + text);
}

std::optional<TimePoint> TaskService::Tick()
{
    Reap();
    const TimePoint now = Now();
    // The last test catches a clock set back, which would otherwise put off the sweep until the
    // clock had passed the old time by an hour.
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
    store_.Update(name, [&](TaskRecord& t) {
        for (const std::string& problem : t.problems)
            Report(name, problem);
        for (const std::string& problem : TaskStore::ProgramProblems(t))
            Report(name, problem);
        if (!t.problems.empty())
            return false;  // a file that does not read cleanly is left as it is, and not run
        bool changed = t.runLost;
        const auto daily = DailyStart(t);
        if (daily && !t.startTime) {  // an older file: its time of day is its start time
            t.startTime = daily;
            changed = true;
        }

        // A task has one run at a time: a due time reached meanwhile is skipped, not queued.
        if (RunGoesOn(t)) {
            if (daily && t.nextRunTime && *t.nextRunTime <= now) {
                Log("task \"" + name + "\": still running at " + TaskTimeText(*t.nextRunTime) +
                    "; that run is passed over");
                t.nextRunTime = NextDailyRun(*daily, now);
                changed = true;
            }
            // A disabled task keeps its next run until its current run ends, so it must be kept
            // from setting the wake-up time here.
            if (t.nextRunTime && t.enabled && (!earliest || *t.nextRunTime < *earliest))
                earliest = t.nextRunTime;
            return changed;
        }

        if (!t.enabled || !daily) {
            if (t.nextRunTime && !t.enabled) {
                t.nextRunTime.reset();
                changed = true;
            }
        } else {
            // Computes the time without starting a run. If a clock a week ahead is put right, the
            // stored time lies about seven days off and the task would idle until then.
            if (!t.nextRunTime || *t.nextRunTime > now + kFurthestNextRun) {
                t.nextRunTime = NextDailyRun(*daily, now);
                changed = true;
            } else if (*t.nextRunTime <= now) {
                const TimePoint due = *t.nextRunTime;
                // Moved on before the start, so that the next pass does not find the same due time
                // again.
                t.nextRunTime = NextDailyRun(*daily, now);
                changed = true;
                // With a grace of five minutes, a run due at 02:00 and seen at 02:03 simply
                // starts; seen at 09:00, it starts only if runMissed is set. One due time is
                // stored, so several missed days are made up by one run.
                if (now - due <= options_.missedGrace) {
                    StartRun(t, now);
                } else if (t.runMissed) {
                    Log("task \"" + name + "\": the run due at " + TaskTimeText(due) + " was missed; made up now");
                    StartRun(t, now);
                } else {
                    Log("task \"" + name + "\": the run due at " + TaskTimeText(due) +
                        " was missed (the machine or the service was not running); next run " +
                        TaskTimeText(*t.nextRunTime));
                }
            }
            if (!earliest || *t.nextRunTime < *earliest)
                earliest = t.nextRunTime;
        }
        if (!RunGoesOn(t) && t.status != SettledStatus(t)) {
            t.status = SettledStatus(t);
            changed = true;
        }
        return changed;
    });
}

// Runs inside the store_.Update callback of Consider, which has already marked the record as
// changed, so what is set on `t` here is reported with it.
void TaskService::StartRun(TaskRecord& t, TimePoint now)
{
    Process p;
    if (!options_.start(TaskStore::ProgramOptions(t), p)) {
        FailedStart(t, now);
        Log("task \"" + t.name + "\": its program " + TaskStore::ProgramOf(t.applicationName).string() +
            " could not be started");
        return;
    }
    BeginRun(t, now, InstanceToken::Self().ToString(), p);
    Log("task \"" + t.name + "\": started " + t.applicationName + (t.parameters.empty() ? "" : " " + t.parameters));
    runs_.insert_or_assign(t.name, std::move(p));
}

void TaskService::Reap()
{
    const std::string self = InstanceToken::Self().ToString();
    for (auto it = runs_.begin(); it != runs_.end();) {
        if (!it->second.Wait(milliseconds(0))) {
            ++it;
            continue;
        }
        const int code = it->second.ExitCode().value_or(kTaskRunLost);
        store_.Update(it->first, [&](TaskRecord& t) {
            // Another supervisor has the record now, so it is left alone; the process is still
            // logged and dropped from runs_.
            if (t.runSupervisor != self)
                return false;  // no longer ours to record
            EndRun(t, code);
            return true;
        });
        Log("task \"" + it->first + "\": ended with exit code " + TaskExitCodeText(code));
        it = runs_.erase(it);
    }
}

std::size_t TaskService::RunsInProgress()
{
    Reap();
    return runs_.size();
}

// All runs share one deadline: of ten seconds, a first run that takes seven leaves three for the
// next. Once the time is spent, the rest are merely checked.
bool TaskService::WaitForRuns(milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (auto& [name, process] : runs_) {
        const auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
        process.Wait(std::max(left, milliseconds(0)));
    }
    return RunsInProgress() == 0;
}

void TaskService::Serve()
{
    InstallCloseSignalHandler();
    Log("the task service looks after " + store_.Folder().string());
    while (!CloseRequested()) {
        const auto next = Tick();
        // While a run is going, the short wait gets its end recorded soon.
        milliseconds wait = runs_.empty() ? std::chrono::minutes(1) : std::chrono::seconds(1);
        if (next) {
            // A little past the due time, so the next look finds it due;
            // never a busy loop, whatever the clock does.
            const auto until = std::chrono::duration_cast<milliseconds>(*next - Now()) + milliseconds(5);
            // When idle, a run due in 30 s gives 30.005 s, one due in five hours gives a minute,
            // and an overdue one 100 ms. The inner max keeps the upper bound from falling below
            // the lower, which clamp requires.
            wait = std::clamp(until, milliseconds(100), std::max(wait, milliseconds(100)));
        }
        pollfd fd{CloseRequestFd(), POLLIN, 0};
        // A close request ends the wait early; an interrupting signal just leads back to the
        // loop's test.
        if (::poll(&fd, 1, static_cast<int>(wait.count())) < 0 && errno != EINTR)
            break;
    }
    Log("the task service ends; " + std::to_string(RunsInProgress()) + " run(s) go on without it");
}

}  // namespace pallix
