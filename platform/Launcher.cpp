/*
 * Finds helper programs and starts them through Process::Start. For an outside program, a small
 * table gives an environment variable and perhaps a default name, which are resolved to a path
 * before the start. A suite program comes with its path already in the options and must exist and
 * pass the check on who may change it. Nothing is cached here, so each call looks at the
 * environment and the file system afresh.
 */
#include "platform/Launcher.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/ProgramTrust.h"

namespace pallix {

namespace {

// `name` found in a folder of PATH as an executable file, or nothing.
std::optional<std::filesystem::path> SearchPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view folders(path);
    while (true) {
        const auto colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // An empty entry in PATH means the current folder: "/usr/bin::/bin" gives "/usr/bin", "."
        // and "/bin".
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : std::string(folder)) / name;
        // With an error code, a folder that cannot be read is passed over instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        // The last folder has no colon behind it; substr() has already taken all that was left.
        if (colon == std::string_view::npos) break;
        folders.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

struct ProgramSetting {
    const char* variable;
    const char* fallback;  // nullptr: no default
};

ProgramSetting SettingOf(OutsideProgram which) {
    switch (which) {
        case OutsideProgram::FlashTool: return {"PALLIX_FLASH_TOOL", nullptr};
        case OutsideProgram::Spreadsheet: return {"PALLIX_SPREADSHEET", "xdg-open"};
        case OutsideProgram::ScriptHost: return {"PALLIX_SCRIPT_HOST", "xdg-open"};
        case OutsideProgram::Browser: return {"PALLIX_BROWSER", "xdg-open"};
    }
    return {"", nullptr};
}

}  // namespace

std::optional<std::filesystem::path> OutsideProgramPath(OutsideProgram which) {
    const ProgramSetting setting = SettingOf(which);
    const char* configured = std::getenv(setting.variable);
    // A variable set to an empty value counts as not set and leads to the default.
    if (configured && *configured) {
        const std::filesystem::path program(configured);
        // Taken unchecked: a wrong path shows only when the start fails.
        if (program.has_parent_path()) return program;
        // A bare name is looked up on PATH; when absent there, starting it
        // fails and says so.
        auto found = SearchPath(configured);
        return found ? *found : program;
    }
    if (!setting.fallback) return std::nullopt;
    // Unlike a configured bare name, a default that is absent from PATH gives nothing.
    return SearchPath(setting.fallback);
}

bool LaunchOutsideProgram(OutsideProgram which, const std::vector<std::string>& args,
                          const std::filesystem::path& workingFolder, bool hidden, Process& out) {
    const auto program = OutsideProgramPath(which);
    if (!program) return false;
    StartOptions options;
    options.program = *program;
    options.args = args;
    options.workingFolder = workingFolder;
    options.hidden = hidden;
    return out.Start(options);
}

bool StartSuiteProgram(const StartOptions& options, Process& out, std::string& why) {
    why.clear();
    std::error_code ec;
    if (!std::filesystem::exists(options.program, ec)) {
        why = options.program.string() + " could not be started: it does not exist";
        return false;
    }
    // Checked after existence, so that a missing file is reported as missing.
    if (const std::string others = OthersMayChange(options.program, SuiteProgramTrustees()); !others.empty()) {
        why = options.program.string() + " is not started: other users may change it (" + others + ")";
        return false;
    }
    if (out.Start(options)) return true;
    why = options.program.string() + " could not be started";
    return false;
}

}  // namespace pallix
