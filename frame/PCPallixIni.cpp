/*
 * Reads and writes folder paths kept in the ini file, each under its own section, passing the text
 * on unaltered and supplying a default when reading.
 */
#include "frame/PCPallixIni.h"

#include "frame/SharedConsts.h"

namespace pallix {

using namespace pcpallix_ini;

std::string ReadPosFileDirectory(const IniFile& ini) {
    return ini.ReadString(kPosFileDirectory, kPath, DefaultPosFolder);
}

bool WritePosFileDirectory(IniFile& ini, std::string_view folder) {
    return ini.WriteString(kPosFileDirectory, kPath, folder);
}

std::string ReadXwcFileDirectory(const IniFile& ini) {
    return ini.ReadString(kXwcFileDirectory, kPath, DefaultXwcFolder);
}

}  // namespace pallix
