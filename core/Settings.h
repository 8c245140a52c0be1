#pragma once
// PCPallix.ini, the main program's settings file, which several other
// programs read too. Every reader uses a default for a missing key; the
// loader ends by writing the whole set back, so the keys exist after the
// first start. Files are created readable and writable by their owner only.
//
// A failing write throws SettingsWriteError (the running command stops and
// the error is shown to the user).

#include "platform/IniFile.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pallix {

class SettingsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of a failed save of `ini`, naming the file as the user knows it
// and, when `error` (an errno) is not 0, why it failed.
std::string SaveFailureText(const std::filesystem::path& ini, int error = 0);

// Settings kept by the forecast data hub.
struct DataHubSettings {
    std::string workingDirectory;        // [Working Directory] Path
    std::string windowsSystemDirectory;  // [Windows System Directory] Path
    std::string windowsDirectory;        // [Windows Directory] Path
    std::string posFileDirectory;        // [POS File Directory] Path
    uint8_t posFilePurge = 0;            // [POS File Purge Setting] Setting
    uint8_t corporateInstallation = 0;   // [Corporate Installation] Setting
};

// The settings file of the running program: its folder, its name + ".ini"
// (found without regard to case).
std::filesystem::path SettingsFilePath();
// The defaults laid out by the installation next to the program
// ("PCPallixDefaults.ini"): values of settings that have no default in the
// code, such as the label printer's login.
std::filesystem::path SettingsDefaultsPath();

// An IniFile on `path` that creates the file owner-only.
IniFile OpenSettings(const std::filesystem::path& path);

struct LoadResult {
    bool fileFound = true;  // false: missing and not creatable (values in memory kept)
};

// The main-window values are those of MainWindowSettings() (MainSettings.h).
//
// Loads every key of the data hub and the main window (the language through
// SetLanguage, the currency through ApplyCurrency), writing the defaults
// first when the file is missing, and ends with SaveSettings. A currency
// index above 98 becomes 0; a date format longer than 15 characters gives
// the default "mm/dd/yyyy". The caller shows the missing-file box and sets up
// the forecast lists and the window border.
LoadResult LoadSettings(const std::filesystem::path& ini, DataHubSettings& hub);

// A fresh set of defaults (first start).
void WriteDefaultSettings(const std::filesystem::path& ini);

// Writes the current values back (not [Communication Port1], not [Working
// Directory], not [GVTS] LP2Enabled; the POS file folder found in the file
// is written back as it was).
void SaveSettings(const std::filesystem::path& ini, const DataHubSettings& hub);

// [Communication Port], [Communication Port0], [Communication Port1] Port.
void SaveComPorts(const std::filesystem::path& ini);

// [POS File Directory] Path from the data hub.
void SavePosFileDirectory(const std::filesystem::path& ini, const DataHubSettings& hub);

// True when the settings file does not exist (as after a failed attempt to
// create it in a folder that takes no new files).
bool SettingsFileMissing(const std::filesystem::path& ini);

// Read with a default, then write the value back at once (the rule of the
// file for keys owned by single pages). A settings file that is missing and
// cannot be created gives the default and no error: the settings loader
// reports the missing file once. Any other failed write throws.
int ReadIntWriteBack(const std::filesystem::path& ini, std::string_view section,
                     std::string_view key, int def);
bool ReadBoolWriteBack(const std::filesystem::path& ini, std::string_view section,
                       std::string_view key, bool def);
std::string ReadStringWriteBack(const std::filesystem::path& ini, std::string_view section,
                                std::string_view key, std::string_view def);

// The label printer's FTP login, [GVTS] Host, Port, Username, Password,
// Passive. A key missing from the settings file takes its value from the
// installation's defaults file (SettingsDefaultsPath()); the code holds no
// user name or password.
struct LabelPrinterLogin {
    std::string host;
    int port = 21;
    std::string username;
    std::string password;
    bool passive = true;
    bool passwordDefaulted = false;  // taken from the defaults, not the settings file
};
LabelPrinterLogin ReadLabelPrinterLogin(const std::filesystem::path& ini,
                                        const std::filesystem::path& defaults = SettingsDefaultsPath());
// Writes the login back; a defaulted password is never written.
void WriteLabelPrinterLogin(const std::filesystem::path& ini, const LabelPrinterLogin& login);

}  // namespace pallix
