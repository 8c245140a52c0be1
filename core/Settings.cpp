/*
 * Moves the program's settings between the ini file and memory, where MainSettings and
 * DataHubSettings share them. LoadSettings creates a missing file, reads it with defaults,
 * corrects the currency and saves the result back. The larger saves queue their keys in a Batch
 * and commit them in one edit, while single values go through a Writer. A failed write surfaces as
 * SettingsWriteError, except where a missing file is tolerated. The write-back readers and the
 * label printer login work on the file and leave both memory objects alone.
 */
#include "core/Settings.h"

#include "core/Currency.h"
#include "core/LangTrans.h"
#include "core/MainSettings.h"
#include "core/SharedConsts.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/PCPallixIni.h"
#include "platform/WinPath.h"

#include <cerrno>
#include <cstring>
#include <tuple>
#include <vector>

namespace pallix {

namespace {

constexpr std::string_view kGvts = "GVTS";
constexpr std::string_view kDefaultGvtsFileName = "Global VTS_2011-01a.xls";
constexpr std::string_view kDefaultGvtsDirectory = "C:\\POSDataForXWC\\";
// Longest Windows folder the defaults writer keeps (a 64-character buffer).
constexpr std::size_t kWindowsFolderMax = 63;
// Currency indexes above this are reset at load.
constexpr int kLargestStoredCurrency = 98;
// Label printer defaults that are not secrets.
constexpr std::string_view kDefaultLabelPrinterHost = "LabelPallix2";
constexpr int kDefaultFtpPort = 21;

// Several keys written in one replace of the file, so that a save cut
// short leaves either the old file or the new one, never a mix.
class Batch {
public:
    explicit Batch(const std::filesystem::path& path) : ini_(OpenSettings(path)) {}

    // Queued changes don't show up here, because they reach the file only in Commit.
    const IniFile& ini() const { return ini_; }
    // The texts are copied because the views may point at temporaries, such as the result of
    // WindowsFolderSetting(), that are gone before Commit runs.
    void Write(std::string_view section, std::string_view key, std::string_view value) {
        changes_.emplace_back(std::string(section), std::string(key), std::string(value));
    }
    void WriteInt(std::string_view section, std::string_view key, int value) {
        Write(section, key, std::to_string(value));
    }
    void WriteBool(std::string_view section, std::string_view key, bool value) { WriteInt(section, key, value ? 1 : 0); }
    // Nothing is written until this runs; a Batch that goes away without it leaves the file
    // untouched.
    void Commit() {
        const bool ok = ini_.Edit([this](IniFile::Editor& editor) {
            for (const auto& [section, key, value] : changes_) editor.WriteString(section, key, value);
        });
        // The edit leaves the reason of the step that failed in errno.
        if (!ok) throw SettingsWriteError(SaveFailureText(ini_.Path(), errno));
    }

private:
    IniFile ini_;
    std::vector<std::tuple<std::string, std::string, std::string>> changes_;
};

// The settings file on one path, throwing on a failed write.
class Writer {
public:
    explicit Writer(const std::filesystem::path& path) : ini_(OpenSettings(path)) {}

    IniFile& ini() { return ini_; }
    const IniFile& ini() const { return ini_; }
    std::string Read(std::string_view section, std::string_view key, std::string_view def) const {
        return ini_.ReadString(section, key, def);
    }
    int ReadInt(std::string_view section, std::string_view key, int def) const {
        return ini_.ReadInt(section, key, def);
    }
    // Any number other than 0 counts as true, so a stored 2 or -1 does too.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const {
        return ini_.ReadInt(section, key, def ? 1 : 0) != 0;
    }
    void Write(std::string_view section, std::string_view key, std::string_view value) {
        if (!ini_.WriteString(section, key, value)) Fail(section, key);
    }
    void WriteInt(std::string_view section, std::string_view key, int value) {
        if (!ini_.WriteInt(section, key, value)) Fail(section, key);
    }
    void WriteBool(std::string_view section, std::string_view key, bool value) {
        WriteInt(section, key, value ? 1 : 0);
    }
private:
    [[noreturn]] void Fail(std::string_view, std::string_view) const {
        throw SettingsWriteError(SaveFailureText(ini_.Path(), ini_.LastError()));
    }

    IniFile ini_;
};

std::string WindowsFolderSetting() {
    std::string folder = Utf8ToAnsi(ToWindowsPath(WindowsFolder()));
    // The limit counts code page bytes, so the cut comes after the conversion: a path of 70 bytes
    // keeps its first 63.
    if (folder.size() > kWindowsFolderMax) folder.resize(kWindowsFolderMax);
    return folder;
}

std::string ProgramFolderSetting() {
    std::string folder = Utf8ToAnsi(ToWindowsPath(ProgramFolder()));
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

// Overwrites the shared main settings as well as hub, so unsaved changes to the values read here
// are lost.
void ReadAll(const Writer& file, DataHubSettings& hub) {
    MainSettings& main = MainWindowSettings();
    // An empty value reads as the default, as every number of the file.
    const auto port = [&](std::string_view section) {
        return static_cast<int16_t>(ReadComPortText(file.ini(), section).value_or(pcpallix_ini::kDefaultComPort));
    };
    main.SetComPortA(port(pcpallix_ini::kComPortA));
    main.SetComPortB(port(pcpallix_ini::kComPortB));
    main.SetComPortC(port(pcpallix_ini::kComPortC));
    hub.workingDirectory = file.Read("Working Directory", "Path", DefaultInstallFolder);
    hub.windowsSystemDirectory = file.Read("Windows System Directory", "Path", DefaultInstallFolder);
    hub.windowsDirectory = file.Read("Windows Directory", "Path", DefaultWindowsFolder);
    hub.posFileDirectory = ReadPosFileDirectory(file.ini());
    hub.posFilePurge = file.ReadBool("POS File Purge Setting", "Setting", false) ? 1 : 0;
    hub.corporateInstallation = file.ReadBool("Corporate Installation", "Setting", false) ? 1 : 0;
    // Goes through SetLanguage rather than StoreLanguageIndex, so the catalogue is switched along
    // with the stored index.
    SetLanguage(static_cast<int16_t>(ReadLanguageSetting(file.ini())));
    // ApplyCurrency also sets the divisor, sales level and units that belong to the index; the
    // file holds the index alone.
    main.ApplyCurrency(static_cast<int16_t>(file.ReadInt("Currency", "Setting", 0)));
    main.SetLanguageEnable(file.ReadBool("Language Enable", "Setting", true));
    main.SetPallixModeFlag(ReadPallixMode(file.ini()));
    // A hand-edited format longer than the field holds is refused.
    if (!main.SetDateFormat(file.Read("DateFormat", "Setting", DefaultDateFormat)))
        main.SetDateFormat(DefaultDateFormat);
    main.SetTimeFormat(file.ReadInt("TimeFormat", "Setting", 1) != 0);
    main.SetGVTSDirectory(file.Read(kGvts, "Directory", DefaultXwcFolder));
    main.SetGVTSFileName(file.Read(kGvts, "FileName", kDefaultGvtsFileName));
    main.SetGVTSFlag(file.ReadBool(kGvts, "GVTS Flag", false));
    main.SetLP2Enabled(file.ReadBool(kGvts, "LP2Enabled", false));
    hub.posFileDirectory = ReadPosFileDirectory(file.ini());
}

}  // namespace

// Callers pass the errno value of the failed step; 0 leaves the reason out. With 13 on Linux the
// text goes on with: error no: 13 (Permission denied). The closing sentence depends on whether the
// file exists at this moment.
std::string SaveFailureText(const std::filesystem::path& ini, int error) {
    std::string text = "The settings file " + ToWindowsPath(ini) + " could not be written";
    // The reason as the start's check of the file gives it.
    if (error != 0) text += ", error no: " + std::to_string(error) + " (" + std::strerror(error) + ")";
    text += '.';
    if (FileExists(ini)) text += " It keeps its previous settings.";
    return text;
}

std::filesystem::path SettingsFilePath() {
    return ResolveCase(ProgramFolder() / (ProgramName() + ".ini"));
}

std::filesystem::path SettingsDefaultsPath() {
    return ResolveCase(ProgramFilesFolder() / "PCPallixDefaults.ini");
}

// The same file can hold the label printer password, so the owner-only setting has to be in place
// before a first write creates it.
IniFile OpenSettings(const std::filesystem::path& path) {
    IniFile ini(path);
    ini.SetCreateOwnerOnly(true);
    return ini;
}

// The steps depend on their order: create the file if it is missing, read it, correct the
// currency, then save. Memory is filled even when no file could be made, and the caller learns of
// that through fileFound.
LoadResult LoadSettings(const std::filesystem::path& ini, DataHubSettings& hub) {
    LoadResult result;
    Writer file(ini);
    if (!file.ini().Exists()) {
        // A failed write is dropped here because the existence test below decides what is
        // reported.
        try {
            WriteDefaultSettings(ini);
        } catch (const SettingsWriteError&) {
        }
        result.fileFound = file.ini().Exists();
    }
    // Without a file every key reads as its default, so memory never holds
    // the zero values of a fresh main window (a sales divisor of 0).
    ReadAll(file, hub);
    MainSettings& main = MainWindowSettings();
    // An index of 99 turns into 0 while 98 stays. This has to come after ReadAll, which applies
    // the stored index, and before the save, so that the corrected index reaches the file.
    if (main.GetCurrencyIndex() > kLargestStoredCurrency) main.ApplyCurrency(0);
    if (result.fileFound) {
        // Adds missing keys that this save covers with the values now in use. A failure here does
        // reach the caller, since an existing file could not be updated.
        SaveSettings(ini, hub);
    } else {
        try {
            SaveSettings(ini, hub);
        } catch (const SettingsWriteError&) {
            // Already reported as a missing file.
        }
    }
    return result;
}

// Builds the first file without touching the settings in memory; LoadSettings reads the values
// back afterwards.
void WriteDefaultSettings(const std::filesystem::path& ini) {
    Batch file(ini);
    file.WriteInt(pcpallix_ini::kComPortA, pcpallix_ini::kPort, pcpallix_ini::kDefaultComPort);
    file.WriteInt(pcpallix_ini::kComPortB, pcpallix_ini::kPort, pcpallix_ini::kDefaultComPort);
    file.Write("Windows System Directory", "Path", WindowsFolderSetting());
    file.Write("Windows Directory", "Path", ProgramFolderSetting());
    file.Write(pcpallix_ini::kPosFileDirectory, pcpallix_ini::kPath, ReadPosFileDirectory(file.ini()));
    file.Write(pcpallix_ini::kXwcFileDirectory, pcpallix_ini::kPath, DefaultXwcFolder);
    file.Write(kGvts, "Directory", kDefaultGvtsDirectory);
    file.Write(kGvts, "FileName", kDefaultGvtsFileName);
    file.WriteBool(kGvts, "GVTS Flag", false);
    file.WriteBool("POS File Purge Setting", "Setting", false);
    file.WriteInt(pcpallix_ini::kLanguage, pcpallix_ini::kSetting, 0);
    file.WriteInt("Currency", "Setting", 0);
    file.Write("DateFormat", "Setting", DefaultDateFormat);
    file.WriteInt("TimeFormat", "Setting", 1);
    file.WriteBool("Language Enable", "Setting", true);
    file.WriteBool(pcpallix_ini::kPallixMode, pcpallix_ini::kSetting, false);
    file.WriteBool("Corporate Installation", "Setting", false);
    file.Commit();
}

void SaveSettings(const std::filesystem::path& ini, const DataHubSettings& hub) {
    MainSettings& main = MainWindowSettings();
    Batch file(ini);
    // The getter raises a port below 1 to 1 in memory too, which is why main can't be const here.
    file.WriteInt(pcpallix_ini::kComPortA, pcpallix_ini::kPort, main.GetComPortA());
    file.WriteInt(pcpallix_ini::kComPortB, pcpallix_ini::kPort, main.GetComPortB());
    file.Write("Windows System Directory", "Path", hub.windowsSystemDirectory);
    file.Write("Windows Directory", "Path", hub.windowsDirectory);
    // This folder and the next are read from the file and written again, not taken from hub. A
    // changed hub.posFileDirectory is stored by SavePosFileDirectory.
    file.Write(pcpallix_ini::kPosFileDirectory, pcpallix_ini::kPath, ReadPosFileDirectory(file.ini()));
    file.Write(pcpallix_ini::kXwcFileDirectory, pcpallix_ini::kPath, ReadXwcFileDirectory(file.ini()));
    file.WriteBool("POS File Purge Setting", "Setting", hub.posFilePurge != 0);
    file.WriteInt(pcpallix_ini::kLanguage, pcpallix_ini::kSetting, main.GetLanguageIndex());
    file.WriteInt("Currency", "Setting", main.GetCurrencyIndex());
    file.Write("DateFormat", "Setting", main.GetDateFormat());
    file.WriteInt("TimeFormat", "Setting", main.GetTimeFormat() ? 1 : 0);
    file.WriteBool("Language Enable", "Setting", main.GetLanguageEnable());
    file.WriteBool(pcpallix_ini::kPallixMode, pcpallix_ini::kSetting, main.GetPallixMode());
    file.WriteBool("Corporate Installation", "Setting", hub.corporateInstallation != 0);
    file.Write(kGvts, "Directory", main.GetGVTSDirectory());
    file.Write(kGvts, "FileName", main.GetGVTSFileName());
    file.WriteBool(kGvts, "GVTS Flag", main.GetGVTSFlag());
    file.Commit();
}

// Saves the three ports in one edit and leaves the other keys alone, so a port change doesn't also
// store other unsaved settings.
void SaveComPorts(const std::filesystem::path& ini) {
    MainSettings& main = MainWindowSettings();
    Batch file(ini);
    file.WriteInt(pcpallix_ini::kComPortA, pcpallix_ini::kPort, main.GetComPortA());
    file.WriteInt(pcpallix_ini::kComPortB, pcpallix_ini::kPort, main.GetComPortB());
    file.WriteInt(pcpallix_ini::kComPortC, pcpallix_ini::kPort, main.GetComPortC());
    file.Commit();
}

void SavePosFileDirectory(const std::filesystem::path& ini, const DataHubSettings& hub) {
    IniFile file = OpenSettings(ini);
    if (!WritePosFileDirectory(file, hub.posFileDirectory))
        throw SettingsWriteError(SaveFailureText(ini, file.LastError()));
}

namespace {
// A write-back into a settings file that is missing and cannot be created
// is let go: the value read is the default, and the settings loader tells
// the user that the file cannot be found. Any other failure is reported.
void WriteBack(const std::filesystem::path& ini, std::string_view section, std::string_view key,
               std::string_view value) {
    Writer file(ini);
    try {
        file.Write(section, key, value);
    } catch (const SettingsWriteError&) {
        // The file is tested after the failure: still missing means it couldn't be created,
        // present means an existing file could not be written and the same exception goes on.
        if (!SettingsFileMissing(ini)) throw;
    }
}
}  // namespace

bool SettingsFileMissing(const std::filesystem::path& ini) { return !FileExists(ini); }

// Stores the value just read, so a missing key appears in the file with its default. With def 5
// and no key, 5 is returned and written; later calls then find 5 whatever default they pass.
int ReadIntWriteBack(const std::filesystem::path& ini, std::string_view section,
                     std::string_view key, int def) {
    const int value = Writer(ini).ReadInt(section, key, def);
    WriteBack(ini, section, key, std::to_string(value));
    return value;
}

bool ReadBoolWriteBack(const std::filesystem::path& ini, std::string_view section,
                       std::string_view key, bool def) {
    const bool value = Writer(ini).ReadBool(section, key, def);
    WriteBack(ini, section, key, value ? "1" : "0");
    return value;
}

std::string ReadStringWriteBack(const std::filesystem::path& ini, std::string_view section,
                                std::string_view key, std::string_view def) {
    std::string value = Writer(ini).Read(section, key, def);
    WriteBack(ini, section, key, value);
    return value;
}

// Each value is looked up on its own in ini, then in defaults, then as the built-in value, so a
// login can be mixed from both files. Nothing is written.
LabelPrinterLogin ReadLabelPrinterLogin(const std::filesystem::path& ini,
                                        const std::filesystem::path& defaults) {
    const IniFile file(ini);
    const IniFile fallback(defaults);
    auto text = [&](std::string_view key, std::string_view def, bool* defaulted) {
        // Presence decides, not content: a Host key left empty in ini counts as set and hides the
        // one in defaults.
        const bool inFile = file.KeyExists(kGvts, key);
        if (defaulted) *defaulted = !inFile;
        return inFile ? file.ReadString(kGvts, key) : fallback.ReadString(kGvts, key, def);
    };
    LabelPrinterLogin login;
    login.host = text("Host", kDefaultLabelPrinterHost, nullptr);
    // The inner read supplies the default of the outer one: no Port in ini and 2121 in defaults
    // give 2121, and neither gives 21.
    login.port = file.ReadInt(kGvts, "Port", fallback.ReadInt(kGvts, "Port", kDefaultFtpPort));
    login.username = text("Username", {}, nullptr);
    // The flag is true whenever ini has no Password key, even if defaults supplied one.
    // WriteLabelPrinterLogin relies on it.
    login.password = text("Password", {}, &login.passwordDefaulted);
    login.passive = file.ReadInt(kGvts, "Passive", fallback.ReadInt(kGvts, "Passive", 1)) != 0;
    return login;
}

void WriteLabelPrinterLogin(const std::filesystem::path& ini, const LabelPrinterLogin& login) {
    // All keys in one replace of the file: never half a login.
    const bool written = OpenSettings(ini).Edit([&](IniFile::Editor& edit) {
        edit.WriteString(kGvts, "Host", login.host);
        edit.WriteString(kGvts, "Port", std::to_string(login.port));
        edit.WriteString(kGvts, "Username", login.username);
        // A defaulted password is left out so that it isn't copied into ini and later reads still
        // take it from defaults. Whoever fills in a new password must clear passwordDefaulted, or
        // it isn't stored.
        if (!login.passwordDefaulted) edit.WriteString(kGvts, "Password", login.password);
        edit.WriteString(kGvts, "Passive", login.passive ? "1" : "0");
    });
    if (!written) throw SettingsWriteError("Cannot write [GVTS] Host, Port, Username and Passive to " + ini.string());
}

}  // namespace pallix
