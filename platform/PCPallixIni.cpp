/*
 * Ties single settings of PCPallix.ini to their section, key and default. The functions keep no
 * state and work on the IniFile the caller passes in; the writing ones hand back the result of its
 * write call.
 */
#include "platform/PCPallixIni.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"

namespace pallix {

using namespace pcpallix_ini;

std::filesystem::path PcpallixIniPath() { return ResolveCase(ProgramFolder() / "PCPallix.ini"); }

std::string ReadPosFileDirectory(const IniFile& ini) {
    return ini.ReadString(kPosFileDirectory, kPath, kDefaultPosFolder);
}

bool WritePosFileDirectory(IniFile& ini, std::string_view folder) {
    return ini.WriteString(kPosFileDirectory, kPath, folder);
}

std::string ReadXwcFileDirectory(const IniFile& ini) {
    return ini.ReadString(kXwcFileDirectory, kPath, kDefaultXwcFolder);
}

std::string ReadLastFileLoaded(const IniFile& ini, std::string_view whenMissing) {
    return ini.ReadString("LastFileLoaded", "FileName", whenMissing);
}

int ReadMultiSerialPorts(const IniFile& ini, int whenMissing) {
    return ini.ReadInt(kMultiSerialPorts, kSetting, whenMissing);
}

bool WriteMultiSerialPorts(IniFile& ini, int controllers) {
    return ini.WriteInt(kMultiSerialPorts, kSetting, controllers);
}

std::optional<int> ReadComPortText(const IniFile& ini, std::string_view section) {
    // Read as text because a plain number could not tell an empty value from a missing key. The
    // literal repeats kDefaultComPort, so the two must change together.
    const std::u16string text = ini.ReadStringW(ToWide(section), ToWide(kPort), u"4");
    if (text.empty()) return std::nullopt;
    return ProfileInt(text);
}

int ReadLanguageSetting(const IniFile& ini) { return ini.ReadInt(kLanguage, kSetting, 0); }

bool ReadPallixMode(const IniFile& ini) { return ini.ReadInt(kPallixMode, kSetting, 0) != 0; }

// Any number but 0 counts as Celsius, so a stored 2 does too, while WriteCelsius stores just 1 or
// 0.
bool ReadCelsius(const IniFile& ini) { return ini.ReadInt(kTemperature, kSetting, 0) != 0; }

bool WriteCelsius(IniFile& ini, bool celsius) { return ini.WriteInt(kTemperature, kSetting, celsius ? 1 : 0); }

}  // namespace pallix
