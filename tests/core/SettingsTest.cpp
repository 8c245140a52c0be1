/*
 * Runs the settings functions against an INI file in a folder private to each test and then reads
 * that file again to see what was stored. Loaded values end up in two places, the global
 * main-window settings and the data hub settings held by the fixture, and loading also writes
 * values back to the file. Most tests therefore prepare a file, load or save, and compare both the
 * file and the memory. Later tests cover file permissions, failing writes, atomic replacement and
 * the label printer login.
 */
#include "core/Settings.h"

#include "PCPallixTreeTestSupport.h"
#include "core/MainSettings.h"
#include "platform/IniFile.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <map>
#include <optional>
#include <vector>

namespace pallix::test {
namespace {

using Key = std::pair<std::string, std::string>;

// A new fixture object is built for each test, so hub_ starts fresh without a reset; the
// main-window settings are global and rely on the base SetUp.
class SettingsTest : public PCPallixTreeTest {
protected:
    // What the main window's create handler writes before the data hub loads.
    void WriteCreateHandlerKeys() {
        // A failed ASSERT leaves only this helper, not the test that called it.
        IniFile ini = OpenSettings(Ini());
        ASSERT_TRUE(ini.WriteString("Version", "Number", "6.01.70 "));
    }
    // Replaces the whole file. Binary mode keeps the line ends as given, and the temporary stream
    // is closed at the end of the statement, so the text is in the file before the next call reads
    // it.
    void WriteFile(const std::string& text) {
        std::ofstream(Ini(), std::ios::binary) << text;
    }
    // Asks for the key first, so that a missing key (nullopt) can be told from a key with an empty
    // value.
    std::optional<std::string> Value(const std::string& section, const std::string& key) const {
        IniFile ini(Ini());
        if (!ini.KeyExists(section, key)) return std::nullopt;
        return ini.ReadString(section, key);
    }
    DataHubSettings hub_;
};

TEST_F(SettingsTest, FirstStartWritesEveryKeyOfTheSaveListWithItsReadingDefault) {
    WriteCreateHandlerKeys();
    // The version key written just before means that the file already exists, which is why
    // fileFound is true and the defaults differ from those in
    // MissingFileGetsTheDefaultsWriterFirst.
    const LoadResult result = LoadSettings(Ini(), hub_);
    EXPECT_TRUE(result.fileFound);

    const std::map<Key, std::string> expected = {
        {{"Version", "Number"}, "6.01.70"},  // the profile readers trim the blank
        {{"Communication Port", "Port"}, "4"},
        {{"Communication Port0", "Port"}, "4"},
        {{"Windows System Directory", "Path"}, "C:\\Program Files\\QMK\\POSInterface"},
        {{"Windows Directory", "Path"}, "C:"},
        {{"POS File Directory", "Path"}, "C:\\out"},
        {{"XWC File Directory", "Path"}, "C:\\POSDataForXWC"},
        {{"POS File Purge Setting", "Setting"}, "0"},
        {{"Language", "Setting"}, "0"},
        {{"Currency", "Setting"}, "0"},
        {{"DateFormat", "Setting"}, "mm/dd/yyyy"},
        {{"TimeFormat", "Setting"}, "1"},
        {{"Language Enable", "Setting"}, "1"},
        {{"Pallix Mode", "Setting"}, "0"},
        {{"Corporate Installation", "Setting"}, "0"},
        {{"GVTS", "Directory"}, "C:\\POSDataForXWC"},
        {{"GVTS", "FileName"}, "Global VTS_2011-01a.xls"},
        {{"GVTS", "GVTS Flag"}, "0"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(Value(key.first, key.second), value) << "[" << key.first << "] " << key.second;

    const std::vector<Key> absent = {
        {"Communication Port1", "Port"}, {"Working Directory", "Path"}, {"GVTS", "LP2Enabled"},
        {"GVTS", "Username"}, {"GVTS", "Password"}, {"GVTS", "Host"},
    };
    for (const auto& key : absent)
        EXPECT_FALSE(Value(key.first, key.second).has_value()) << "[" << key.first << "] " << key.second;

    // The raw bytes are needed here: Value() returns the version without its trailing blank, so
    // only the file's own text can show that the blank was stored.
    std::ifstream in(Ini(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    EXPECT_NE(text.find("Number=6.01.70 \r\n"), std::string::npos) << text;

    IniFile ini(Ini());
    size_t keys = 0;
    for (const auto& section : ini.Sections()) keys += ini.Keys(section).size();
    // With each expected key already found above, an equal count proves that the load added no
    // others: 18 entries in the map, 18 keys in the file.
    EXPECT_EQ(keys, expected.size());

    // The values in memory are the reading defaults.
    MainSettings& main = MainWindowSettings();
    // Port C has its default 4 in memory although no "Communication Port1" key was written.
    EXPECT_EQ(main.GetComPortC(), 4);
    EXPECT_EQ(hub_.workingDirectory, "C:\\Program Files\\QMK\\POSInterface");
    EXPECT_EQ(main.GetSalesDivisor(), 1);
    EXPECT_EQ(main.GetMaxSalesLevel(), 9999);
    EXPECT_TRUE(main.GetTimeFormat());
    EXPECT_TRUE(main.GetLanguageEnable());
}

TEST_F(SettingsTest, MissingFileGetsTheDefaultsWriterFirst) {
    LoadSettings(Ini(), hub_);
    // These texts differ from the first-start ones: the directory ends in a backslash here, and
    // the Windows folders follow the drive and folder variables set by the fixture. They must
    // survive the load that follows the writing of the defaults.
    EXPECT_EQ(Value("GVTS", "Directory"), "C:\\POSDataForXWC\\");
    EXPECT_EQ(Value("Windows Directory", "Path"), "C:\\POSInterface\\");
    EXPECT_EQ(Value("Windows System Directory", "Path"), "C:\\Windows");
    EXPECT_FALSE(Value("Version", "Number").has_value());
    EXPECT_FALSE(Value("Communication Port1", "Port").has_value());
}

TEST_F(SettingsTest, HandEditedValuesLoadAndAreWrittenBack) {
    struct Case {
        std::string section, key, stored;
        std::string writtenBack;
    };
    // Each row gives the stored text and what the load leaves in its place. Ports below 1 become
    // 1, but an empty or quoted empty port becomes the default 4, and "5 or 6" is read up to its
    // first non-digit as 5. Currency 98 stays while 99 falls back to 0. The long date format has
    // 18 characters, more than the 15 that SetDateFormat accepts, so the default replaces it.
    const std::vector<Case> cases = {
        {"Currency", "Setting", "99", "0"},
        {"Currency", "Setting", "98", "98"},
        {"TimeFormat", "Setting", "7", "1"},
        {"TimeFormat", "Setting", "0", "0"},
        {"Language", "Setting", "45", "45"},
        {"Language", "Setting", "-1", "-1"},
        {"Communication Port", "Port", "0", "1"},
        {"Communication Port", "Port", "9", "9"},
        {"Communication Port0", "Port", "-3", "1"},
        {"Communication Port0", "Port", "", "4"},
        {"Communication Port", "Port", "\"\"", "4"},
        {"Communication Port", "Port", "5 or 6", "5"},
        {"DateFormat", "Setting", "dd.mm.yyyy", "dd.mm.yyyy"},
        {"DateFormat", "Setting", "dddd, mmmm d, yyyy", "mm/dd/yyyy"},
    };
    for (const auto& c : cases) {
        // The main-window settings outlive a loop pass; without the reset a value from the
        // previous row could hide a failed load.
        ResetMainWindowSettingsForTesting();
        std::filesystem::remove(Ini());
        WriteFile("[" + c.section + "]\r\n" + c.key + "=" + c.stored + "\r\n");
        LoadSettings(Ini(), hub_);
        EXPECT_EQ(Value(c.section, c.key), c.writtenBack) << c.section << " = " << c.stored;
    }
}

TEST_F(SettingsTest, HandEditedValuesGiveTheMainWindowItsValues) {
    WriteFile("[Currency]\nSetting=98\n[TimeFormat]\nSetting=7\n[Language]\nSetting=45\n"
              "[Communication Port]\nPort=0\n[Communication Port0]\nPort=9\n");
    LoadSettings(Ini(), hub_);
    MainSettings& main = MainWindowSettings();
    EXPECT_EQ(main.GetCurrencyIndex(), 98);
    EXPECT_EQ(main.GetSalesDivisor(), 1);
    EXPECT_TRUE(main.GetTimeFormat());
    EXPECT_EQ(main.GetLanguageIndex(), 45);
    // The index 45 is kept as it is, yet the texts come out in English.
    EXPECT_EQ(CurrentLang().Message(0), u"Day Part 1");
    EXPECT_EQ(main.GetComPortA(), 1);
    EXPECT_EQ(main.GetComPortB(), 9);

    ResetMainWindowSettingsForTesting();
    WriteFile("[Currency]\nSetting=99\n");
    LoadSettings(Ini(), hub_);
    EXPECT_EQ(MainWindowSettings().GetCurrencyIndex(), 0);
}

TEST_F(SettingsTest, SaveKeepsTheFolderFoundInTheFileAndOnlyItsKeys) {
    WriteFile("; kept\n[POS File Directory]\nPath=D:\\data\\out\n[XWC File Directory]\nPath=E:\\x\n"
              "[Other]\nKey=value\n");
    LoadSettings(Ini(), hub_);
    // Changed in memory only, so that the next check can tell whether SaveSettings writes this
    // folder or leaves the one in the file. Only SavePosFileDirectory is expected to store it.
    hub_.posFileDirectory = "F:\\out";
    hub_.posFilePurge = 1;
    SaveSettings(Ini(), hub_);
    EXPECT_EQ(Value("POS File Directory", "Path"), "D:\\data\\out");
    EXPECT_EQ(Value("XWC File Directory", "Path"), "E:\\x");
    EXPECT_EQ(Value("POS File Purge Setting", "Setting"), "1");
    EXPECT_EQ(Value("Other", "Key"), "value");
    SavePosFileDirectory(Ini(), hub_);
    EXPECT_EQ(Value("POS File Directory", "Path"), "F:\\out");
}

TEST_F(SettingsTest, SaveComPortsWritesAllThreeRaisedToOne) {
    MainSettings& main = MainWindowSettings();
    main.SetComPortA(2);
    // Zero is below the lowest port and must be stored as 1, while 2 and 7 pass unchanged.
    main.SetComPortB(0);
    main.SetComPortC(7);
    SaveComPorts(Ini());
    EXPECT_EQ(Value("Communication Port", "Port"), "2");
    EXPECT_EQ(Value("Communication Port0", "Port"), "1");
    EXPECT_EQ(Value("Communication Port1", "Port"), "7");
    EXPECT_EQ(main.GetComPortB(), 1);
}

TEST_F(SettingsTest, NewSettingsFilesAreReadableByTheirOwnerOnly) {
    LoadSettings(Ini(), hub_);
    struct stat st {};
    ASSERT_EQ(::stat(Ini().c_str(), &st), 0);
    // The mask 077 picks the group and other permission bits; a mode of 0600 gives 0, whereas 0644
    // would give 044.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(SettingsTest, AFailingWriteIsReportedAndLoadingKeepsTheDefaults) {
    std::ofstream(root_ / "plainfile") << "x";
    // A regular file stands where a folder is needed, so opening the path fails whatever rights
    // the user has. Saving must throw, but loading must carry on with defaults.
    const auto bad = root_ / "plainfile" / "PCPallix.ini";
    EXPECT_THROW(SaveComPorts(bad), SettingsWriteError);
    const LoadResult result = LoadSettings(bad, hub_);
    EXPECT_FALSE(result.fileFound);
    EXPECT_EQ(MainWindowSettings().GetSalesDivisor(), 1);
    EXPECT_EQ(MainWindowSettings().GetDateFormat(), "mm/dd/yyyy");
    EXPECT_EQ(hub_.posFileDirectory, "C:\\out");
}

// Counts the files moved into place in a folder (an atomic replace is one).
class ReplaceCounter {
public:
    // Watches from construction on, so earlier renames are not counted. Nonblocking mode matters:
    // without it, the read in Count() would wait forever once the queue is empty.
    explicit ReplaceCounter(const std::filesystem::path& folder) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
    }
    ~ReplaceCounter() {
        if (fd_ >= 0) close(fd_);
    }
    // Returns the replaces since the previous call, because reading takes the events out of the
    // queue.
    int Count() {
        int n = 0;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // The name is padded with nulls up to len, and the string ends at the first one.
                // Other files moved into the folder are passed over.
                if (event->len > 0 && std::string(event->name) == "PCPallix.ini") ++n;
                // Events vary in size: the fixed header is followed by len bytes of name, so both
                // are needed to reach the next one.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return n;
    }

private:
    int fd_ = -1;
};

TEST_F(SettingsTest, EverySaveIsOneReplaceOfTheFile) {
    LoadSettings(Ini(), hub_);
    // Created after the load, whose own writes would otherwise be counted.
    ReplaceCounter counter(Ini().parent_path());
    MainWindowSettings().ApplyCurrency(5);
    SaveSettings(Ini(), hub_);
    EXPECT_EQ(counter.Count(), 1);
    EXPECT_EQ(Value("Currency", "Setting"), "5");
    SaveComPorts(Ini());
    EXPECT_EQ(counter.Count(), 1);
    // A removal is not a move into the folder and adds nothing to the count.
    std::filesystem::remove(Ini());
    WriteDefaultSettings(Ini());
    EXPECT_EQ(counter.Count(), 1);
}

TEST_F(SettingsTest, AFailedSaveNamesTheFileAndKeepsIt) {
    LoadSettings(Ini(), hub_);
    const std::string before = [&] {
        std::ifstream in(Ini(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    // A rename needs rights on the folder, not on the file it replaces, so a read-only file alone
    // would not stop an atomic replace. The save is expected to refuse it all the same, with error
    // 13.
    ASSERT_EQ(chmod(Ini().c_str(), 0444), 0);
    MainWindowSettings().ApplyCurrency(7);
    try {
        SaveSettings(Ini(), hub_);
        ADD_FAILURE() << "the save did not fail";
    } catch (const SettingsWriteError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("PCPallix.ini could not be written, error no: 13 (Permission denied)."), std::string::npos)
            << text;
        EXPECT_NE(text.find(" It keeps its previous settings."), std::string::npos) << text;
        EXPECT_EQ(text.find('/'), std::string::npos) << "a Windows path: " << text;
    }
    EXPECT_THROW(SaveComPorts(Ini()), SettingsWriteError);
    std::ifstream in(Ini(), std::ios::binary);
    std::ostringstream after;
    after << in.rdbuf();
    EXPECT_EQ(after.str(), before);
    // A file that was never there is not said to be kept.
    EXPECT_EQ(SaveFailureText(root_ / "nowhere" / "PCPallix.ini").find("keeps"), std::string::npos);
}

TEST_F(SettingsTest, ReadWriteBackFillsAMissingKey) {
    EXPECT_EQ(ReadIntWriteBack(Ini(), "File Purge", "POS Data", 90), 90);
    EXPECT_EQ(Value("File Purge", "POS Data"), "90");
    EXPECT_TRUE(ReadBoolWriteBack(Ini(), "Dual Temp PHU", "Setting", true));
    EXPECT_EQ(Value("Dual Temp PHU", "Setting"), "1");
    EXPECT_EQ(ReadStringWriteBack(Ini(), "FryManagement", "Name", "Potatoes"), "Potatoes");
    // Overwrites the keys filled in above. A value that is present wins over the default, so 12 is
    // returned and not 16.
    WriteFile("[FryManagement]\nMultiplier=12\n");
    EXPECT_EQ(ReadIntWriteBack(Ini(), "FryManagement", "Multiplier", 16), 12);
}

TEST_F(SettingsTest, LabelPrinterLoginComesFromTheDefaultsAndADefaultedPasswordStaysThere) {
    const auto defaults = Folder() / "PCPallixDefaults.ini";
    std::ofstream(defaults) << "[GVTS]\nHost=printer.local\nUsername=fixture-user\nPassword=fixture-pass\n";
    LabelPrinterLogin login = ReadLabelPrinterLogin(Ini(), defaults);
    EXPECT_EQ(login.host, "printer.local");
    // The defaults file has no port, so 21 comes from the reader itself.
    EXPECT_EQ(login.port, 21);
    EXPECT_EQ(login.username, "fixture-user");
    EXPECT_EQ(login.password, "fixture-pass");
    EXPECT_TRUE(login.passwordDefaulted);
    EXPECT_TRUE(login.passive);
    WriteLabelPrinterLogin(Ini(), login);
    EXPECT_EQ(Value("GVTS", "Username"), "fixture-user");
    // The write goes by passwordDefaulted: the user name is copied into the settings file, the
    // defaulted password is not.
    EXPECT_FALSE(Value("GVTS", "Password").has_value());

    // A password set in the settings file is the user's own and is kept.
    IniFile(Ini()).WriteString("GVTS", "Password", "own");
    login = ReadLabelPrinterLogin(Ini(), defaults);
    EXPECT_EQ(login.password, "own");
    EXPECT_FALSE(login.passwordDefaulted);
    WriteLabelPrinterLogin(Ini(), login);
    EXPECT_EQ(Value("GVTS", "Password"), "own");

    // Without any defaults file there is no login.
    std::filesystem::remove(defaults);
    std::filesystem::remove(Ini());
    // With both files gone the user name and password are empty, but a host is still filled in.
    login = ReadLabelPrinterLogin(Ini(), defaults);
    EXPECT_EQ(login.username, "");
    EXPECT_EQ(login.password, "");
    EXPECT_FALSE(login.host.empty());
}

TEST_F(SettingsTest, SettingsFileIsNamedAfterTheProgram) {
    EXPECT_EQ(SettingsFilePath(), Ini());
    // No PCPallix.ini exists at this point, so the lookup must find the name regardless of case
    // and return it as spelled on disk.
    std::ofstream(Folder() / "PCPALLIX.INI") << "[Language]\nSetting=3\n";
    EXPECT_EQ(SettingsFilePath(), Folder() / "PCPALLIX.INI");
}

}  // namespace
}  // namespace pallix::test
