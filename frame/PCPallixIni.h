#pragma once
// The keys of PCPallix.ini that several programs and pages read: one place
// names them and gives their defaults, so every reader agrees. The loader
// and saver of the whole file are in Settings.h.

#include "platform/IniFile.h"

#include <string>
#include <string_view>

namespace pallix {

namespace pcpallix_ini {
inline constexpr std::string_view kPosFileDirectory = "POS File Directory";
inline constexpr std::string_view kXwcFileDirectory = "XWC File Directory";
inline constexpr std::string_view kPath = "Path";
}  // namespace pcpallix_ini

// [POS File Directory] Path: the folder of the POS exports, as stored
// (8-bit, Windows form; a trailing backslash and an empty value are kept as
// they are). A missing key gives "C:\out".
std::string ReadPosFileDirectory(const IniFile& ini);
bool WritePosFileDirectory(IniFile& ini, std::string_view folder);

// [XWC File Directory] Path, as stored. A missing key gives
// "C:\POSDataForXWC".
std::string ReadXwcFileDirectory(const IniFile& ini);

}  // namespace pallix
