#pragma once
// Firmware updates of the devices on a controller's serial line: the device
// table, the hex file search in "Upgrades" beside the program's folder, the
// flash tool's command line and its status file.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallix {

struct UpgradeDevice {
    std::u16string_view caption;  // item of the Device Upgrades submenus
    std::u16string_view name;     // in the wizard's lines
    std::u16string_view label;    // shown under the wizard's title
    std::string_view pattern;     // hex file name pattern in the "Upgrades" folder
    std::string_view chip;
    std::string_view crystal;
    int baud;                     // programming speed the tool is told
};

constexpr int kUpgradeDeviceCount = 6;
const std::array<UpgradeDevice, kUpgradeDeviceCount>& UpgradeDevices();

// The status file the tool writes in the program's folder.
inline constexpr std::string_view kFlashStatusFile = "FMStatus.txt";

// "Upgrades" beside the program's folder.
std::filesystem::path UpgradesFolder();

// A file name that can stand in the tool's command line: letters, digits,
// '_', '-' and '.' only (a comma or parenthesis would change its meaning).
bool SafeHexFileName(std::string_view name);

// The first file of `folder` matching `pattern` whose name is safe.
std::optional<std::string> FindHexFile(const std::filesystem::path& folder, std::string_view pattern);

// True when the name carries a number where the version belongs: the
// characters after the first one of its third '_'-separated field (up to the
// next '_', or to the extension), as 0512 in 527846_A_V0512_B.hex.
bool HexFileHasVersion(std::string_view name);

// The tool's command line as its six items, the hex file given relative to
// the program's folder ("../Upgrades/<name>").
std::vector<std::string> FlashArguments(const UpgradeDevice& device, int comPort, std::string_view hexName);

// At most the first 256 bytes of `folder`/`name`; nothing when the file is
// missing or cannot be read.
std::optional<std::string> ReadStatusFile(const std::filesystem::path& folder, std::string_view name);

// The tool's verdict: "programming complete" in any letter case.
bool StatusSaysComplete(std::string_view status);

}  // namespace pallix
