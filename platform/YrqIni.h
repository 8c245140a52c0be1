#pragma once
// The keys of YRQ.ini that several programs read: the monitor YRQ, the
// end-of-day collector YRQeod, the uploaders and the main program PCPallix.
// One place names them and gives their defaults; a program that makes
// something else of a missing value passes its own explicitly.

#include "platform/IniFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pallix::yrq_ini {

// The monitor's folder, beside the main program's "POSInterface".
inline constexpr std::string_view kFolderName = "YRQ Pallix";

// YRQ.ini in the monitor's folder `folder`, found without regard to case.
std::filesystem::path FileIn(const std::filesystem::path& folder);
// YRQ.ini in the monitor's folder beside the running program's folder (as
// the main program finds it).
std::filesystem::path FileBesideProgram();

inline constexpr std::string_view kSettings = "Settings";
inline constexpr std::string_view kStoreNumberKey = "XWNum";
inline constexpr std::string_view kLanguageKey = "Language";
inline constexpr std::string_view kPurgeKey = "Purge";
inline constexpr std::string_view kInstallDirKey = "InstallDir";
inline constexpr std::string_view kBackupLog = "BackupLog";
inline constexpr std::string_view kLastRunKey = "lastRun";
inline constexpr std::string_view kLastResultKey = "lastResult";

// The store number no one has set yet: the monitor asks for one while
// XWNum holds it, and the collector names its files with it.
inline constexpr std::string_view kUnsetStoreNumber = "R0000000";

// [Settings] XWNum: the restaurant's store number, "R" and seven digits,
// as stored. A missing key (or file) gives `whenMissing`.
std::string ReadStoreNumber(const IniFile& yrq, std::string_view whenMissing = kUnsetStoreNumber);
bool WriteStoreNumber(IniFile& yrq, std::string_view number);

// [Settings] CorpInst: non-zero on a corporate installation (3: the monitor
// starts maximised). Default 0.
int ReadCorpInst(const IniFile& yrq);

// [Settings] Language: the index of the monitor's language. Default 0.
int ReadLanguage(const IniFile& yrq);
bool WriteLanguage(IniFile& yrq, int language);

// [Settings] Connection: 0 none, 1 broadband, 2 dial-up; default 1. An
// empty value gives nothing (each program has its own reading of it); any
// other text reads as its leading number, 0 without one.
std::optional<int> ReadConnection(const IniFile& yrq);

// [Settings] EODErrorMessage: whether a failed end of day is told. Default 1.
int ReadEodErrorMessage(const IniFile& yrq);

// [Settings] Purge: days to keep dated files. The monitor and the collector
// differ on a missing key, so each passes its own.
int ReadPurgeDays(const IniFile& yrq, int whenMissing);

// [Settings] InstallDir: the monitor's folder in Windows form, as the
// monitor wrote it at its last start (with a trailing backslash), as UTF-8
// text for FromWindowsPath (a path setting: every letter of the folder's
// name survives). A missing key gives `whenMissing`; the monitor and the
// broadband uploader take the installation folder without the backslash.
inline constexpr std::string_view kDefaultInstallDir = "C:\\Program Files\\QMK\\YRQ Pallix";
std::string ReadInstallDir(const IniFile& yrq, std::string_view whenMissing = kDefaultInstallDir);
void WriteInstallDir(IniFile::Editor& yrq, std::string_view windowsFolder);
// The InstallDir value that names `folder`: its Windows form with the
// trailing backslash.
std::string InstallDirOf(const std::filesystem::path& folder);

// [Instance] Handle: the instance token of the running monitor, "0" when
// none runs (also for a missing key).
inline constexpr std::string_view kNoInstance = "0";
std::string ReadInstanceHandle(const IniFile& yrq);
bool WriteInstanceHandle(IniFile& yrq, std::string_view token);

// [BackupLog], written by the collector and read by the monitor: lastRun,
// the stamp of the collector's last start ("" when missing), and
// lastResult, its last exit code (-1 when missing).
std::string ReadLastRun(const IniFile& yrq);
bool WriteLastRun(IniFile& yrq, std::string_view stamp);
int ReadLastResult(const IniFile& yrq);
bool WriteLastResult(IniFile& yrq, int code);

}  // namespace pallix::yrq_ini
