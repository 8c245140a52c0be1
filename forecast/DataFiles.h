#pragma once
// Where the program's data files lie, and the common way they are saved.

#include <filesystem>
#include <string>
#include <string_view>

namespace pallix {

// In the program's folder.
std::filesystem::path KPFormatPath();        // KPFormat.txt
std::filesystem::path KPFormatBackupPath();  // KPFormat.bak
std::filesystem::path IgnorePath();          // Ignore.txt
std::filesystem::path IgnoreBackupPath();    // Ignore.bak
// The program's settings file (PCPallix.ini for PCPallix).
std::filesystem::path ProgramSettingsPath();

// Writes `content` as `file`: an existing file is first copied to `backup`,
// then the new content replaces the file through a temporary file and a
// rename. On failure a box with `caption` tells so and the previous file
// stays as it was; returns false.
bool SaveWithBackup(const std::filesystem::path& file, const std::filesystem::path& backup,
                    std::string_view content, std::u16string_view caption);

}  // namespace pallix
