/*
 * Supplies the steps around a firmware update with an external flash tool, without starting the
 * tool itself. A device from the table gives the pattern with which FindHexFile searches the
 * folder from UpgradesFolder; the name found can be checked for a version and goes into
 * FlashArguments with the device's chip, crystal and speed. Once the tool has run, ReadStatusFile
 * fetches its report and StatusSaysComplete looks for success in it. The functions share nothing
 * but the constant device table and the status file name.
 */
#include "controller/DeviceUpdate.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace pallix {

const std::array<UpgradeDevice, kUpgradeDeviceCount>& UpgradeDevices() {
    // Built on the first call and shared from then on, so references into it stay valid. The two
    // Kestrin entries have the same file pattern and differ in chip, crystal and speed: the hex
    // name alone does not tell which device is meant.
    static const std::array<UpgradeDevice, kUpgradeDeviceCount> devices{{
        {u"Kitchen Pallix 1", u"Kitchen Pallix", u"Kitchen Pallix 1", "5273?4*.hex", "89C669", "20", 9600},
        {u"Kitchen Pallix 2", u"Kitchen Pallix", u"Kitchen Pallix 2", "527846*.hex", "LPC2388", "12.000", 57600},
        {u"Tolvane", u"Tolvane", u"Tolvane", "527431*.hex", "89C669", "20", 57600},
        {u"Kestrin1", u"Kestrin", u"Kestrin 1", "527439*.hex", "89C669", "20", 9600},
        {u"Kestrin2", u"Kestrin", u"Kestrin 2", "527439*.hex", "LPC2388", "12.000", 57600},
        {u"Marquel", u"Marquel", u"Marquel", "527435*.hex", "89C51RD2xx", "11", 57600},
    }};
    return devices;
}

std::filesystem::path UpgradesFolder() { return ResolveCase(ProgramFolder().parent_path() / "Upgrades"); }

bool SafeHexFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Explicit ranges keep the test independent of the locale, which isalnum would not. Blanks and
    // slashes are refused as well, so the name cannot lead into another folder.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
               c == '-' || c == '.';
    });
}

std::optional<std::string> FindHexFile(const std::filesystem::path& folder, std::string_view pattern) {
    // Names that fail the test are skipped, not treated as an error. Among several matches the
    // order of FindFiles decides.
    for (const std::string& name : FindFiles(folder, pattern))
        if (SafeHexFileName(name)) return name;
    return std::nullopt;
}

bool HexFileHasVersion(std::string_view name) {
    std::size_t field = 0;
    for (int underscores = 0; underscores < 2; ++underscores) {
        const auto at = name.find('_', field);
        if (at == std::string_view::npos) return false;
        field = at + 1;
    }
    // For 527846_A_V0512_B.hex this is "V0512_B.hex", cut at the next '_' to "V0512". In
    // 527431_A_V07.hex no '_' follows, so the extension is cut off and "V07" remains.
    std::string_view third = name.substr(field);
    const auto next = third.find('_');
    if (next != std::string_view::npos)
        third = third.substr(0, next);
    else
        third = third.substr(0, third.rfind('.'));  // the last field: without its extension
    // Without this a lone letter would pass, because all_of is true for an empty range.
    if (third.size() < 2) return false;
    const std::string_view number = third.substr(1);
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Commas and parentheses separate the parts of an item, and hexName is inserted unchecked, so pass
// a name that SafeHexFileName accepts.
std::vector<std::string> FlashArguments(const UpgradeDevice& device, int comPort, std::string_view hexName) {
    return {
        "HARDWARE(BOOTEXEC,50,100)",
        "QUIET(" + std::string(kFlashStatusFile) + ")",
        "COM(" + std::to_string(comPort) + "," + std::to_string(device.baud) + ")",
        "DEVICE(" + std::string(device.chip) + "," + std::string(device.crystal) + ",0)",
        "ERASE(DEVICE,PROTECTISP)",
        "HEXFILE(../Upgrades/" + std::string(hexName) + ",NOCHECKSUMS,FILL,PROTECTISP)",
    };
}

std::optional<std::string> ReadStatusFile(const std::filesystem::path& folder, std::string_view name) {
    const std::filesystem::path path = ResolveCase(folder / std::string(name));
    if (!FileExists(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(256, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than 256 bytes sets eof and fail but not bad, and counts as read. gcount then
    // gives the true length; an empty file returns an empty string, not nullopt.
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

bool StatusSaysComplete(std::string_view status) {
    return AsciiLower(status).find("programming complete") != std::string::npos;
}

}  // namespace pallix
