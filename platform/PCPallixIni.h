#pragma once
// The keys of PCPallix.ini that several programs and pages read: the main
// program, the batch converter, the monitor YRQ and the collector YRQeod.
// One place names them and gives their defaults; where programs make
// different things of a missing or empty value, each passes or applies its
// own. The loader and saver of the whole file are in core/Settings.h.

#include "platform/IniFile.h"

#include <filesystem>

#include <optional>
#include <string>
#include <string_view>

namespace pallix {

namespace pcpallix_ini {
inline constexpr std::string_view kPosFileDirectory = "POS File Directory";
inline constexpr std::string_view kXwcFileDirectory = "XWC File Directory";
inline constexpr std::string_view kPath = "Path";
inline constexpr std::string_view kMultiSerialPorts = "Multi Serial Ports";
inline constexpr std::string_view kSetting = "Setting";
inline constexpr std::string_view kLanguage = "Language";
inline constexpr std::string_view kPallixMode = "Pallix Mode";
inline constexpr std::string_view kTemperature = "Temperature";
// The COM ports of controllers A, B and C: [<section>] Port.
inline constexpr std::string_view kComPortA = "Communication Port";
inline constexpr std::string_view kComPortB = "Communication Port0";
inline constexpr std::string_view kComPortC = "Communication Port1";
inline constexpr std::string_view kPort = "Port";
inline constexpr int kDefaultComPort = 4;

inline constexpr std::string_view kDefaultPosFolder = "C:\\out";
inline constexpr std::string_view kDefaultXwcFolder = "C:\\POSDataForXWC";
// [LastFileLoaded] FileName as the main program and the plan sender take
// it when no forecast was loaded yet.
inline constexpr std::string_view kNoLastFile = "C:\\out\\None";
}  // namespace pcpallix_ini

// PCPallix.ini beside the running program (its POSInterface folder).
std::filesystem::path PcpallixIniPath();

// [POS File Directory] Path: the folder of the POS exports, as stored
// (8-bit, Windows form; a trailing backslash and an empty value are kept as
// they are). A missing key gives "C:\out".
std::string ReadPosFileDirectory(const IniFile& ini);
bool WritePosFileDirectory(IniFile& ini, std::string_view folder);

// [XWC File Directory] Path, as stored. A missing key gives
// "C:\POSDataForXWC".
std::string ReadXwcFileDirectory(const IniFile& ini);

// [LastFileLoaded] FileName: the forecast file loaded last, as stored. A
// missing key gives `whenMissing`.
std::string ReadLastFileLoaded(const IniFile& ini, std::string_view whenMissing = pcpallix_ini::kNoLastFile);

// [Multi Serial Ports] Setting: how many controller ports are in use (1:
// B and C take A's number; 2: C takes B's). The main program and the
// collector take 1 for a missing key, the transfer page 0, so each passes
// its own.
int ReadMultiSerialPorts(const IniFile& ini, int whenMissing);
bool WriteMultiSerialPorts(IniFile& ini, int controllers);

// [<section>] Port of a controller's COM port, `section` one of kComPortA,
// kComPortB, kComPortC, read as text: a missing key gives 4, an empty value
// nothing (each program has its own reading of it: the main program takes
// 4), any other text its leading number as ReadInt reads it, 0 without one.
std::optional<int> ReadComPortText(const IniFile& ini, std::string_view section);

// [Language] Setting: the index of the main program's language. Default 0.
int ReadLanguageSetting(const IniFile& ini);

// [Pallix Mode] Setting: non-zero in Pallix mode. Default off.
bool ReadPallixMode(const IniFile& ini);

// [Temperature] Setting: 1 shows temperatures in Celsius, 0 in Fahrenheit.
// Default Fahrenheit.
bool ReadCelsius(const IniFile& ini);
bool WriteCelsius(IniFile& ini, bool celsius);

}  // namespace pallix
