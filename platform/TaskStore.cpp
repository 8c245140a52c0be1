/*
 * Keeps scheduled tasks as INI files and runs the programs they name. FileOf turns a task name
 * into a path, Read makes a TaskRecord from that file and Write puts a record back. The store
 * object holds just its folder, so each call works from what is on disk at that moment. Run hands
 * a task to a separate runner process, while RunNow starts the task's program itself, waits for
 * it, and writes the record both before the start and after the end.
 */
#include "platform/TaskStore.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/WinPath.h"

namespace pallix {

namespace {

constexpr const char* kSection = "Task";
constexpr const char* kExtension = ".job";

bool EndsWithNoCase(const std::string& text, std::string_view tail)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the tail.
    return text.size() >= tail.size() && NamesEqual(std::string_view(text).substr(text.size() - tail.size()), tail);
}

std::uint32_t ReadUnsigned(const IniFile& ini, const char* key, std::uint32_t def)
{
    const std::string text = ini.ReadString(kSection, key, "");
    if (text.empty())
        return def;
    char* end = nullptr;
    // Base 0 lets the prefix decide, so "0x41300" and "267008" read as the same status.
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // The whole text must be a number: "12x" stops at the x and gives the default.
    return end && *end == '\0' ? static_cast<std::uint32_t>(v) : def;
}

std::vector<std::string> SplitBlanks(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

}  // namespace

std::string TaskTimeText(TimePoint t)
{
    const LocalTime l = ToLocal(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", l.year, l.month, l.day, l.hour, l.minute,
                  l.second);
    return buf;
}

std::optional<TimePoint> ParseTaskTime(const std::string& text)
{
    LocalTime l;
    // Catches anything after the seconds. "2026-12-18 02:00:00" fills six fields and passes; with
    // one more character, even a blank, sscanf returns 7 and the text is refused.
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &l.year, &l.month, &l.day, &l.hour, &l.minute, &l.second,
                    &tail) != 6)
        return std::nullopt;
    if (l.month < 1 || l.month > 12 || l.day < 1 || l.day > 31 || l.hour > 23 || l.minute > 59 || l.second > 59)
        return std::nullopt;
    return FromLocal(l);
}

TaskStore::TaskStore(std::filesystem::path folder)
    : folder_(folder.empty() ? ResolveCase(WindowsFolder() / "Tasks") : std::move(folder))
{
}

std::uint32_t TaskStore::Connect() const
{
    return FolderExists(folder_) ? 0 : kServiceNotRunning;
}

std::filesystem::path TaskStore::FileOf(const std::string& name) const
{
    // ResolveCase finds an existing "nightly.job" for the name "Nightly", so Write replaces that
    // file instead of adding a second one that differs only in case.
    return ResolveCase(folder_ / (name + kExtension));
}

std::vector<std::string> TaskStore::Names() const
{
    std::vector<std::string> names;
    for (const std::string& file : FindFiles(folder_, "*.job"))
        names.push_back(file.substr(0, file.size() - 4));
    return names;
}

std::optional<TaskRecord> TaskStore::Read(const std::string& name) const
{
    const std::filesystem::path file = FileOf(name);
    // Keeps a missing task (nothing) apart from a task whose keys are missing (a record filled
    // with defaults).
    if (!FileExists(file))
        return std::nullopt;
    const IniFile ini(file);
    TaskRecord t;
    t.name = name;
    t.applicationName = ini.ReadString(kSection, "ApplicationName", "");
    t.parameters = ini.ReadString(kSection, "Parameters", "");
    t.workingDirectory = ini.ReadString(kSection, "WorkingDirectory", "");
    t.flags = ReadUnsigned(ini, "Flags", 0);
    t.nextRunTime = ParseTaskTime(ini.ReadString(kSection, "NextRunTime", ""));
    t.mostRecentRunTime = ParseTaskTime(ini.ReadString(kSection, "MostRecentRunTime", ""));
    t.exitCode = ini.ReadInt(kSection, "ExitCode", 0);
    t.status = ReadUnsigned(ini, "Status", kTaskHasNotRun);
    return t;
}

bool TaskStore::Write(const TaskRecord& t) const
{
    IniFile ini(FileOf(t.name));
    return ini.Edit([&](IniFile::Editor& e) {
        e.WriteString(kSection, "ApplicationName", t.applicationName);
        e.WriteString(kSection, "Parameters", t.parameters);
        e.WriteString(kSection, "WorkingDirectory", t.workingDirectory);
        // Numbers go out in decimal, 0x41301 as "267009"; ReadUnsigned takes decimal and
        // hexadecimal back alike.
        e.WriteString(kSection, "Flags", std::to_string(t.flags));
        e.WriteString(kSection, "NextRunTime", t.nextRunTime ? TaskTimeText(*t.nextRunTime) : "");
        e.WriteString(kSection, "MostRecentRunTime", t.mostRecentRunTime ? TaskTimeText(*t.mostRecentRunTime) : "");
        e.WriteString(kSection, "ExitCode", std::to_string(t.exitCode));
        e.WriteString(kSection, "Status", std::to_string(t.status));
    });
}

std::filesystem::path TaskStore::ProgramOf(const std::string& applicationName)
{
    std::string name = applicationName;
    // A quoted name keeps its blanks.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    // Tested after the quotes are gone, since a closing quote would hide the ending.
    // "C:\Apps\Tool.exe" is looked up as "C:\Apps\Tool".
    if (EndsWithNoCase(name, ".exe"))
        name.resize(name.size() - 4);
    return FromWindowsPath(name);
}

bool TaskStore::Run(const std::string& name, const std::filesystem::path& runner) const
{
    if (!Read(name))
        return false;
    StartOptions o;
    o.program = runner;
    o.args = {"run", name};
    // Passes on the folder this process resolved, so WindowsFolder() in the runner leads to the
    // same place.
    o.env["PALLIX_WINDIR"] = WindowsFolder().string();
    Process p;
    return p.Start(o);  // the runner goes on by itself
}

std::optional<int> TaskStore::RunNow(const std::string& name) const
{
    auto task = Read(name);
    if (!task)
        return std::nullopt;
    StartOptions o;
    o.program = ProgramOf(task->applicationName);
    o.args = SplitBlanks(task->parameters);
    if (!task->workingDirectory.empty())
        o.workingFolder = FromWindowsPath(task->workingDirectory);
    task->mostRecentRunTime = Now();
    task->status = kTaskRunning;
    // Written before the start, so that a reader of the file sees the task as running while RunNow
    // waits below.
    Write(*task);
    Process p;
    if (!p.Start(o)) {
        task->status = kTaskReady;
        Write(*task);
        return std::nullopt;
    }
    // The run has no time limit: when a day passes without an end, the wait begins again.
    while (!p.Wait(std::chrono::hours(24))) {
    }
    const int code = p.ExitCode().value_or(-1);
    // Re-read: the schedule may have been changed meanwhile.
    if (auto now = Read(name))
        task = std::move(now);
    // Just these two fields are laid over the re-read record, so a NextRunTime edited during the
    // run survives the write.
    task->exitCode = code;
    task->status = kTaskReady;
    Write(*task);
    return code;
}

}  // namespace pallix
