/*
 * Checks how an installation's format file is brought to the standard section headers and file
 * names, at two levels. The FormatHeaders tests call the library functions directly with strings
 * and numbers. The Installation tests build a temporary drive C, write a language setting and data
 * files into it, run the built program as a separate process and read back what the folder holds.
 * The program learns of the drive through its environment, so the files have to be in place before
 * Run. Contents are compared byte for byte, because line endings are part of the result.
 */
#include "migrate/FormatMigrate.h"

#include "platform/CodePage.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using pallix::migrate::RewriteHeaders;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary that closes at the end of its statement, so the bytes are on disk
// before a process started afterwards reads them. An existing file is replaced, not appended to.
void Spit(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The names of every entry of a folder with their contents.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        files[e.path().filename().string()] = e.is_regular_file() ? Slurp(e.path()) : "<dir>";
    return files;
}

// Lines end in a bare LF here and in CR LF in kStandardFormat, so one pair of texts covers both
// the headers and the line endings. The fourth header is the same in both.
const std::string kOldFormat =
    "[PRODUKTMIX]\n"
    "Burger,10,Bur0\n"
    "[HALVE UUR]\n"
    "05:00 AM to 05:30 AM,100\n"
    "[WARMER]\n"
    "24,24,24\n"
    "[WARMER TYPE]\n"
    "Duke/PC PHU\n";

const std::string kStandardFormat =
    "[PRODUCT MIX AND SALES]\r\n"
    "Burger,10,Bur0\r\n"
    "[HALF HOUR SALES]\r\n"
    "05:00 AM to 05:30 AM,100\r\n"
    "[WARMER FORMAT]\r\n"
    "24,24,24\r\n"
    "[WARMER TYPE]\r\n"
    "Duke/PC PHU\r\n";

// A drive C with a Windows folder, QMK.ini and an installation folder.
class Installation : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running in parallel out of each other's folders;
        // remove_all clears what an earlier run with the same id may have left.
        root_ = fs::temp_directory_path() /
                ("fmig-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        drive_ = root_ / "c";
        folder_ = drive_ / "Pallix" / "POSInterface";
        fs::create_directories(folder_);
        fs::create_directories(drive_ / "Windows");
        Spit(drive_ / "Windows" / "QMK.ini", "[EXE Paths]\r\nPCPallix=C:\\Pallix\\POSInterface\r\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    void SetLanguage(int n) {
        Spit(folder_ / "PCPallix.ini", "[Language]\r\nSetting=" + std::to_string(n) + "\r\n");
    }

    // A failed ASSERT here leaves Run but not the calling test, whose later checks still execute.
    // Exit code 0 is expected in every test that calls this, even the one where the new file
    // cannot be put in place.
    void Run() {
        pallix::Process p;
        pallix::StartOptions o;
        o.program = fs::path(PALLIX_BIN_DIR) / "FormatMigrate";
        o.env["PALLIX_DRIVES"] = "C=" + drive_.string();
        ASSERT_TRUE(p.Start(o));
        ASSERT_TRUE(p.Wait(std::chrono::seconds(30)));
        EXPECT_EQ(p.ExitCode(), 0);
    }

    fs::path root_, drive_, folder_;
};

}  // namespace

TEST(FormatHeaders, RewritesTheFirstThreeSectionLines) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // A last line without an ending gains CR LF, as "y" does in the two-header case, while an
    // empty file stays empty.
    const Case cases[] = {
        {"language headers", kOldFormat, kStandardFormat},
        {"already standard, CR LF kept", kStandardFormat, kStandardFormat},
        {"two headers only", "[A]\nx\n[B]\ny", "[PRODUCT MIX AND SALES]\r\nx\r\n[HALF HOUR SALES]\r\ny\r\n"},
        {"blank lines and a lone CR stay", "[A]\n\nx\ry\n", "[PRODUCT MIX AND SALES]\r\n\r\nx\ry\r\n"},
        {"empty file", "", ""},
        {"bracket not at line start", " [A]\n", " [A]\r\n"},
        // A format file whose names the code page cannot hold is UTF-16LE:
        // it stays so, every letter kept.
        {"UTF-16 with a byte-order mark",
         pallix::EncodeUtf16Le(u"[PRODUKTMIX]\r\n\u0428\u0430\u0443\u0440\u043c\u0430,\u0428\u0430\u04230;\n[HALBE]\r\n"
                               u"10:30AM\r\n[PHU]\r\n[WARMER TYPE]\r\n",
                               true),
         pallix::EncodeUtf16Le(u"[PRODUCT MIX AND SALES]\r\n\u0428\u0430\u0443\u0440\u043c\u0430,\u0428\u0430\u04230;\r\n"
                               u"[HALF HOUR SALES]\r\n10:30AM\r\n[WARMER FORMAT]\r\n[WARMER TYPE]\r\n",
                               true)},
    };
    for (const auto& c : cases) EXPECT_EQ(RewriteHeaders(c.in), c.out) << c.name;
}

TEST(FormatHeaders, SettingsWithoutNamesOfTheirOwnGetTheStandardNames) {
    for (int n : {-1, 16, 29, 45}) {
        // EXPECT_STREQ compares the characters; EXPECT_EQ on these C strings would compare
        // pointers.
        EXPECT_STREQ(pallix::migrate::FileNamesFor(n).format, "KPFormat.txt") << n;
        EXPECT_STREQ(pallix::migrate::FileNamesFor(n).ignore, "Ignore.txt") << n;
    }
    EXPECT_STREQ(pallix::migrate::FileNamesFor(15).labour, "");
}

TEST_F(Installation, EnglishOnlyRewritesTheFormatFile) {
    SetLanguage(0);
    Spit(folder_ / "KPFormat.txt", kOldFormat);
    // Under setting 4 this name is moved to Ignore.txt; under setting 0 it is just another file
    // and has to stay.
    Spit(folder_ / "Negeren.txt", "Fries,,1,0\r\n");
    Run();
    EXPECT_EQ(Slurp(folder_ / "KPFormat.txt"), kStandardFormat);
    EXPECT_EQ(Slurp(folder_ / "KPFormat.txt.bak"), kOldFormat);
    EXPECT_TRUE(fs::exists(folder_ / "Negeren.txt"));
    EXPECT_FALSE(fs::exists(folder_ / "Ignore.txt"));
}

TEST_F(Installation, LanguageFilesMoveToTheStandardNames) {
    SetLanguage(4);
    Spit(folder_ / "KP-indeling.txt", kOldFormat);
    Spit(folder_ / "Negeren.txt", "Fries,,1,0\r\n");
    // Both standard names are already taken, which shows that the language's own files win over
    // what stands there.
    Spit(folder_ / "Ignore.txt", "stale\r\n");
    Spit(folder_ / "KPFormat.txt", "stale format\r\n");
    Run();
    const auto files = Snapshot(folder_);
    EXPECT_EQ(files.count("KP-indeling.txt"), 0u);
    EXPECT_EQ(files.count("Negeren.txt"), 0u);
    EXPECT_EQ(files.at("Ignore.txt"), "Fries,,1,0\r\n");
    EXPECT_EQ(files.at("KPFormat.txt"), kStandardFormat);
    // The backup holds the language file's text, not the "stale format" that was replaced.
    EXPECT_EQ(files.at("KPFormat.txt.bak"), kOldFormat);

    // A second run finds the standard file and leaves it as it was; its
    // backup is now the standard file too.
    Run();
    auto again = Snapshot(folder_);
    EXPECT_EQ(again.at("KPFormat.txt.bak"), kStandardFormat);
    // The backup is the one expected difference. Putting its first content back lets a single map
    // comparison cover the rest, including files that appeared or vanished.
    again["KPFormat.txt.bak"] = kOldFormat;
    EXPECT_EQ(again, files);
}

TEST_F(Installation, LanguageWithoutItsFormatFileBacksUpTheStandardOne) {
    SetLanguage(4);
    // Setting 4 has its own format name, KP-indeling.txt, which is absent here, so the file under
    // the standard name is the one rewritten.
    Spit(folder_ / "KPFormat.txt", kOldFormat);
    Run();
    EXPECT_EQ(Slurp(folder_ / "KPFormat.txt"), kStandardFormat);
    EXPECT_EQ(Slurp(folder_ / "KPFormat.txt.bak"), kOldFormat);
}

TEST_F(Installation, AccentedNamesAreFoundAsTheFileSystemHoldsThem) {
    SetLanguage(11);
    // A hex escape runs on through every hex digit that follows; "t" here and "s" below are not
    // hex digits, so the names need no splitting.
    Spit(folder_ / "KP form\xC3\xA1tum.txt", kOldFormat);      // UTF-8 on disk
    Spit(folder_ / "Melloz\xC3\xA9s.txt", "Fries,,1,0\r\n");
    Spit(folder_ / "LaborCfg.txt", "[Version]\r\n");
    Run();
    const auto files = Snapshot(folder_);
    // An accented name left behind beside its moved copy would raise this count.
    EXPECT_EQ(files.size(), 5u);  // PCPallix.ini, Ignore.txt, LaborCfg.txt, KPFormat.txt and its backup
    EXPECT_EQ(files.at("Ignore.txt"), "Fries,,1,0\r\n");
    EXPECT_EQ(files.at("LaborCfg.txt"), "[Version]\r\n");
    EXPECT_EQ(files.at("KPFormat.txt"), kStandardFormat);
}

TEST_F(Installation, SettingOutsideTheTablesOnlyRewritesHeaders) {
    SetLanguage(45);
    Spit(folder_ / "KPFormat.txt", kOldFormat);
    Spit(folder_ / "Negeren.txt", "x\r\n");
    Run();
    EXPECT_EQ(Slurp(folder_ / "KPFormat.txt"), kStandardFormat);
    EXPECT_TRUE(fs::exists(folder_ / "Negeren.txt"));
}

TEST_F(Installation, MissingQmkIniUsesTheDefaultFolder) {
    // With the ini gone nothing points to folder_, so the old-format file there serves as a
    // control that must keep its bytes.
    fs::remove(drive_ / "Windows" / "QMK.ini");
    const fs::path def = drive_ / "Program Files" / "QMK" / "POSInterface";
    Spit(def / "KPFormat.txt", kOldFormat);
    Spit(folder_ / "KPFormat.txt", kOldFormat);
    Run();
    EXPECT_EQ(Slurp(def / "KPFormat.txt"), kStandardFormat);
    EXPECT_EQ(Slurp(folder_ / "KPFormat.txt"), kOldFormat);
}

TEST_F(Installation, NoFormatFileLeavesEverythingAlone) {
    SetLanguage(4);
    // The ignore file still moves to its standard name when there is no format file to rewrite.
    Spit(folder_ / "Negeren.txt", "x\r\n");
    Run();
    EXPECT_FALSE(fs::exists(folder_ / "KPFormat.txt"));
    EXPECT_FALSE(fs::exists(folder_ / "KPFormat.txt.bak"));
    EXPECT_EQ(Slurp(folder_ / "Ignore.txt"), "x\r\n");
}

TEST_F(Installation, FormatFileThatCannotBeWrittenKeepsTheOriginal) {
    SetLanguage(4);
    Spit(folder_ / "KP-indeling.txt", kOldFormat);
    // The standard name is taken by a folder, so the new file cannot be put there.
    Spit(folder_ / "KPFormat.txt" / "keep", "x");
    Run();
    EXPECT_EQ(Slurp(folder_ / "KP-indeling.txt"), kOldFormat);
    EXPECT_EQ(Slurp(folder_ / "KPFormat.txt" / "keep"), "x");
}
