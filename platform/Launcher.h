#pragma once
// The outside programs: the flash tool, the spreadsheet program, the script
// host and the web browser, found through PALLIX_FLASH_TOOL,
// PALLIX_SPREADSHEET, PALLIX_SCRIPT_HOST and PALLIX_BROWSER (default
// "xdg-open" for the last three; the flash tool has no default). Arguments
// are passed as a list, never through a shell.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace pallix {

enum class OutsideProgram { FlashTool, Spreadsheet, ScriptHost, Browser };

// The program configured for `which`, or nothing when none is.
std::optional<std::filesystem::path> OutsideProgramPath(OutsideProgram which);

// Starts it; false when it is not configured or cannot be started.
bool LaunchOutsideProgram(OutsideProgram which, const std::vector<std::string>& args,
                          const std::filesystem::path& workingFolder, bool hidden, Process& out);

// Starts a program of the suite (the collector, an uploader, the batch
// converter) as `options` say, unless another user than root, this
// process's user and the owner of this program's own file may change it
// (platform/ProgramTrust.h): a program started with the rights of the
// task service must not run what the person at the desk chose. False, with
// the reason in `why`, when it is refused or cannot be started.
bool StartSuiteProgram(const StartOptions& options, Process& out, std::string& why);

}  // namespace pallix
