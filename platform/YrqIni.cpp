/*
 * Finds YRQ.ini and reads or writes its settings through small functions that fix the section and
 * key of each value. The caller opens the IniFile and passes it in; nothing is cached here. A
 * missing key yields a default that is either set here or handed in by the caller.
 */
#include "platform/YrqIni.h"

#include "platform/WinPath.h"

#include <cstdlib>

namespace pallix::yrq_ini {

std::filesystem::path FileIn(const std::filesystem::path& folder) { return ResolveCase(folder / "YRQ.ini"); }

// Follows the data link, because SiblingFolder starts from ProgramFolder.
std::filesystem::path FileBesideProgram() { return FileIn(SiblingFolder(kFolderName)); }

std::string ReadStoreNumber(const IniFile& yrq, std::string_view whenMissing) {
    return yrq.ReadString(kSettings, kStoreNumberKey, whenMissing);
}

bool WriteStoreNumber(IniFile& yrq, std::string_view number) {
    return yrq.WriteString(kSettings, kStoreNumberKey, number);
}

int ReadCorpInst(const IniFile& yrq) { return yrq.ReadInt(kSettings, "CorpInst", 0); }

int ReadLanguage(const IniFile& yrq) { return yrq.ReadInt(kSettings, kLanguageKey, 0); }

bool WriteLanguage(IniFile& yrq, int language) {
    return yrq.WriteString(kSettings, kLanguageKey, std::to_string(language));
}

std::optional<int> ReadConnection(const IniFile& yrq) {
    // A missing key reads as "1", while a key that is present but empty gives nothing; the two
    // cases must stay apart.
    const std::string text = yrq.ReadString(kSettings, "Connection", "1");
    if (text.empty()) return std::nullopt;
    return std::atoi(text.c_str());
}

int ReadEodErrorMessage(const IniFile& yrq) { return yrq.ReadInt(kSettings, "EODErrorMessage", 1); }

int ReadPurgeDays(const IniFile& yrq, int whenMissing) { return yrq.ReadInt(kSettings, kPurgeKey, whenMissing); }

std::string ReadInstallDir(const IniFile& yrq, std::string_view whenMissing) {
    return ReadPathSetting(yrq, kSettings, kInstallDirKey, whenMissing);
}

// Takes an Editor, not an IniFile, so the path can be written in the same edit as other keys.
void WriteInstallDir(IniFile::Editor& yrq, std::string_view windowsFolder) {
    WritePathSetting(yrq, kSettings, kInstallDirKey, windowsFolder);
}

std::string InstallDirOf(const std::filesystem::path& folder) {
    std::string value = ToWindowsPath(folder);
    // The value always ends in a backslash, so a relative name can be appended directly. A drive
    // root arrives as "C:\" and is not given a second one.
    if (value.empty() || value.back() != '\\') value += '\\';
    return value;
}

std::string ReadInstanceHandle(const IniFile& yrq) { return yrq.ReadString("Instance", "Handle", kNoInstance); }

bool WriteInstanceHandle(IniFile& yrq, std::string_view token) {
    return yrq.WriteString("Instance", "Handle", token);
}

std::string ReadLastRun(const IniFile& yrq) { return yrq.ReadString(kBackupLog, kLastRunKey, ""); }

bool WriteLastRun(IniFile& yrq, std::string_view stamp) { return yrq.WriteString(kBackupLog, kLastRunKey, stamp); }

// The default -1 keeps "no result recorded" distinct from a recorded 0.
int ReadLastResult(const IniFile& yrq) { return yrq.ReadInt(kBackupLog, kLastResultKey, -1); }

bool WriteLastResult(IniFile& yrq, int code) { return yrq.WriteInt(kBackupLog, kLastResultKey, code); }

}  // namespace pallix::yrq_ini
