// The shared keys of YRQ.ini [Settings] as the monitor, the collector and
// the main program read them, for the forms the file is found in.
#include "platform/YrqIni.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/WinPath.h"
#include "tests/platform/ChildProcessTestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using namespace pallix;
namespace fs = std::filesystem;

namespace {

// Back to the code page of the environment, however the test ends.
struct CodePageReset {
    ~CodePageReset() { SetAnsiCodePageForTesting(0); }
};

class YrqIniTest : public ::testing::Test {
protected:
    // YRQ.ini holding `settings` as the lines of its [Settings] section.
    IniFile With(const std::string& settings) {
        std::ofstream(Path(), std::ios::binary) << "[Instance]\r\nHandle=0\r\n[Settings]\r\n" << settings;
        return IniFile(Path());
    }
    fs::path Path() const { return temp_ / "YRQ.ini"; }
    std::string Bytes() const {
        std::string s;
        ReadFileBytes(Path(), s);
        return s;
    }
    testutil::TempFolder temp_{"yrqini"};
};

TEST_F(YrqIniTest, StoreNumberAsStoredOrTheCallersTextWhenMissing) {
    struct Case {
        const char* lines;  // nullptr: no file
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "R0000000"},
        {"Language=1\r\n", "R0000000"},
        {"XWNum=R0001234\r\n", "R0001234"},
        {"xwnum = R9012345  \r\n", "R9012345"},
        {"XWNum=\"R0001234\"\r\n", "R0001234"},
        {"XWNum=\r\n", ""},
        {"XWNum=R0001234\r\nXWNum=R0005678\r\n", "R0001234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines ? c.lines : "(no file)");
        fs::remove(Path());
        const IniFile yrq = c.lines ? With(c.lines) : IniFile(Path());
        EXPECT_EQ(yrq_ini::ReadStoreNumber(yrq), c.expected);
    }
    // The main program shows its own text for a missing number; a stored
    // one, even empty, is what it shows.
    EXPECT_EQ(yrq_ini::ReadStoreNumber(IniFile(temp_ / "none.ini"), "Not Assigned"), "Not Assigned");
    EXPECT_EQ(yrq_ini::ReadStoreNumber(With("Purge=3\r\n"), "No Restaurant Number"), "No Restaurant Number");
    EXPECT_EQ(yrq_ini::ReadStoreNumber(With("XWNum=\r\n"), "Not Assigned"), "");
}

TEST_F(YrqIniTest, WrittenStoreNumberAndLanguageKeepTheRestOfTheFile) {
    IniFile yrq = With("; set by the installer\r\nXWNum=R0000000\r\nCorpInst=3\r\n");
    ASSERT_TRUE(yrq_ini::WriteStoreNumber(yrq, "R0004217"));
    ASSERT_TRUE(yrq_ini::WriteLanguage(yrq, 2));
    EXPECT_EQ(Bytes(),
              "[Instance]\r\nHandle=0\r\n[Settings]\r\n; set by the installer\r\nXWNum=R0004217\r\nCorpInst=3\r\n"
              "Language=2\r\n");
    EXPECT_EQ(yrq_ini::ReadStoreNumber(yrq), "R0004217");
    EXPECT_EQ(yrq_ini::ReadLanguage(yrq), 2);
}

TEST_F(YrqIniTest, NumbersTheirDefaultsAndOddForms) {
    struct Case {
        const char* lines;
        int corpInst, language, eodErrorMessage, purgeMonitor, purgeCollector;
    };
    const Case cases[] = {
        {"", 0, 0, 1, 90, 45},
        {"CorpInst=\r\nLanguage=\r\nEODErrorMessage=\r\nPurge=\r\n", 0, 0, 1, 90, 45},
        {"CorpInst=3\r\nLanguage= 4\r\nEODErrorMessage=0\r\nPurge=30\r\n", 3, 4, 0, 30, 30},
        {"CorpInst=yes\r\nLanguage=2nd\r\nEODErrorMessage=-1\r\nPurge=7 days\r\n", 0, 2, -1, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const IniFile yrq = With(c.lines);
        EXPECT_EQ(yrq_ini::ReadCorpInst(yrq), c.corpInst);
        EXPECT_EQ(yrq_ini::ReadLanguage(yrq), c.language);
        EXPECT_EQ(yrq_ini::ReadEodErrorMessage(yrq), c.eodErrorMessage);
        EXPECT_EQ(yrq_ini::ReadPurgeDays(yrq, 90), c.purgeMonitor);
        EXPECT_EQ(yrq_ini::ReadPurgeDays(yrq, 45), c.purgeCollector);
    }
}

TEST_F(YrqIniTest, ConnectionIsBroadbandWhenMissingAndNothingWhenEmpty) {
    struct Case {
        const char* lines;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"", 1},
        {"Connection=\r\n", std::nullopt},
        {"Connection=0\r\n", 0},
        {"Connection=2\r\n", 2},
        {"Connection=dial-up\r\n", 0},
        {"Connection=2 (modem)\r\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(yrq_ini::ReadConnection(With(c.lines)), c.expected);
    }
}

TEST_F(YrqIniTest, InstallFolderAndInstanceHandle) {
    const IniFile bare = With("");
    EXPECT_EQ(yrq_ini::ReadInstallDir(bare), "C:\\Program Files\\QMK\\YRQ Pallix");
    EXPECT_EQ(yrq_ini::ReadInstallDir(bare, "C:\\Program Files\\QMK\\YRQ Pallix\\"),
              "C:\\Program Files\\QMK\\YRQ Pallix\\");
    EXPECT_EQ(yrq_ini::ReadInstanceHandle(bare), "0");
    // Stored forms come back as they are: a trailing backslash, an empty
    // folder, a token that is no number.
    EXPECT_EQ(yrq_ini::ReadInstallDir(With("InstallDir=D:\\YRQ\\\r\n")), "D:\\YRQ\\");
    EXPECT_EQ(yrq_ini::ReadInstallDir(With("InstallDir=\r\n")), "");
    IniFile yrq = With("XWNum=R0001234\r\n");
    ASSERT_TRUE(yrq_ini::WriteInstanceHandle(yrq, "4711:1734440000"));
    EXPECT_EQ(yrq_ini::ReadInstanceHandle(yrq), "4711:1734440000");
    EXPECT_EQ(Bytes(), "[Instance]\r\nHandle=4711:1734440000\r\n[Settings]\r\nXWNum=R0001234\r\n");
}

// The monitor writes its folder, the uploaders and the collector read it:
// whatever the folder's letters, it reads back as the same folder. A name
// the ANSI code page holds keeps the file 8-bit in it; one it cannot hold
// turns the file into UTF-16LE, every other line kept. A drive keeps its
// drive form.
TEST_F(YrqIniTest, InstallFolderOfAnyNameReadsBackAsTheSameFolder) {
    testutil::ScopedEnv drives("PALLIX_DRIVES", "C=" + (temp_ / "c").string());
    const CodePageReset reset;
    const struct {
        int codePage;
        fs::path folder;
        bool eightBit;
    } cases[] = {
        {1252, temp_ / "K\u00fcche Z\u00fcrich" / "root" / "YRQ Pallix", true},
        {1252, temp_ / "\u53a8\u623f" / "YRQ Pallix", false},
        {1251, temp_ / "K\u00fcche" / "YRQ Pallix", false},
        {1251, temp_ / "\u041a\u0443\u0445\u043d\u044f" / "YRQ Pallix", true},
        {1252, temp_ / "c" / "Pallix" / "K\u00fcche" / "YRQ Pallix", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string() + " in code page " + std::to_string(c.codePage));
        SetAnsiCodePageForTesting(c.codePage);
        fs::create_directories(c.folder);
        IniFile yrq = With("XWNum=R0001234\r\n");
        std::string written = ToWindowsPath(c.folder);
        written += '\\';
        ASSERT_TRUE(yrq.Edit([&](IniFile::Editor& e) { yrq_ini::WriteInstallDir(e, written); }));
        EXPECT_EQ(yrq_ini::ReadInstallDir(yrq), written);
        EXPECT_EQ(FromWindowsPath(yrq_ini::ReadInstallDir(yrq)), c.folder);
        EXPECT_EQ(yrq_ini::ReadStoreNumber(yrq), "R0001234");
        const std::string bytes = Bytes();
        EXPECT_EQ(HasUtf16LeBom(bytes), !c.eightBit);
        if (c.eightBit) {
            EXPECT_EQ(bytes, "[Instance]\r\nHandle=0\r\n[Settings]\r\nXWNum=R0001234\r\nInstallDir=" +
                                 Utf8ToAnsi(written) + "\r\n");
        }
    }
    // On a drive the drive form stays.
    const fs::path onDrive = temp_ / "c" / "Pallix" / "K\u00fcche" / "YRQ Pallix";
    EXPECT_EQ(ToWindowsPath(onDrive), "C:\\Pallix\\K\u00fcche\\YRQ Pallix");
}

// A folder an earlier version wrote as UTF-8 bytes into the 8-bit file is
// still found; a name that only reads so in the code page stays as it is.
TEST_F(YrqIniTest, InstallFolderWrittenAsUtf8BytesByAnEarlierVersionIsFound) {
    const CodePageReset reset;
    SetAnsiCodePageForTesting(1252);
    const fs::path folder = temp_ / "K\u00fcche" / "YRQ Pallix";
    fs::create_directories(folder);
    const std::string utf8 = ToWindowsPath(folder) + "\\";
    EXPECT_EQ(FromWindowsPath(yrq_ini::ReadInstallDir(With("InstallDir=" + utf8 + "\r\n"))), folder);
    // So is a program by its Windows name (a task file's ApplicationName).
    std::ofstream(folder / "YRQ") << "#!/bin/sh\n";
    const std::string program = (folder / "YRQ.exe").string();
    EXPECT_EQ(ReadPathSetting(With("Program=" + program + "\r\n"), "Settings", "Program"), program);
    // "Ã¼" is a name of its own when that folder exists.
    const fs::path latin = temp_ / "K\u00c3\u00bcche" / "YRQ Pallix";
    fs::create_directories(latin);
    EXPECT_EQ(FromWindowsPath(yrq_ini::ReadInstallDir(With("InstallDir=" + utf8 + "\r\n"))), latin);
}

TEST_F(YrqIniTest, BackupLogOfTheCollector) {
    std::ofstream(Path(), std::ios::binary) << "[BackupLog]\r\nlastCaller=yrq\r\n";
    IniFile yrq(Path());
    EXPECT_EQ(yrq_ini::ReadLastRun(yrq), "");
    EXPECT_EQ(yrq_ini::ReadLastResult(yrq), -1);
    ASSERT_TRUE(yrq_ini::WriteLastRun(yrq, "2026-12-17 03:00"));
    ASSERT_TRUE(yrq_ini::WriteLastResult(yrq, 0));
    EXPECT_EQ(yrq_ini::ReadLastRun(yrq), "2026-12-17 03:00");
    EXPECT_EQ(yrq_ini::ReadLastResult(yrq), 0);
    EXPECT_EQ(Bytes(), "[BackupLog]\r\nlastCaller=yrq\r\nlastRun=2026-12-17 03:00\r\nlastResult=0\r\n");
    // An empty result reads as "no result".
    EXPECT_EQ(yrq_ini::ReadLastResult(With("")), -1);
    std::ofstream(Path(), std::ios::binary) << "[BackupLog]\r\nlastResult=\r\n";
    EXPECT_EQ(yrq_ini::ReadLastResult(IniFile(Path())), -1);
}

}  // namespace

// The collector, the uploaders and the main program find the file in the
// monitor's folder whatever case its name has on disk.
TEST_F(YrqIniTest, FileOfTheMonitorsFolderInAnyCase) {
    const fs::path root = temp_ / "K\u00fcche";
    const fs::path folder = root / "YRQ Pallix";
    fs::create_directories(folder);
    fs::create_directories(root / "POSInterface");
    EXPECT_EQ(yrq_ini::FileIn(folder), folder / "YRQ.ini");
    std::ofstream(folder / "yrq.INI", std::ios::binary) << "[Settings]\r\nXWNum=R0004321\r\n";
    EXPECT_EQ(yrq_ini::FileIn(folder), folder / "yrq.INI");
    OverrideProgramPathForTesting(root / "POSInterface" / "PCPallix");
    EXPECT_EQ(yrq_ini::FileBesideProgram(), folder / "yrq.INI");
    EXPECT_EQ(yrq_ini::ReadStoreNumber(IniFile(yrq_ini::FileBesideProgram())), "R0004321");
    OverrideProgramPathForTesting({});
}
