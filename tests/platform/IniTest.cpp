// INI files with the behaviour of the Windows profile functions
// (platform/IniFile.h). Each case notes what GetPrivateProfileString and
// WritePrivateProfileString give on Windows.
#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "tests/platform/LockTestUtil.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdlib.h>
#include <sys/stat.h>
#include <thread>

using namespace pallix;
namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "pallix-ini-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        path_ = root_ / "Test.ini";
    }
    void TearDown() override {
        SetAnsiCodePageForTesting(0);
        fs::remove_all(root_);
    }
    void Put(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string Get() {
        std::string s;
        ReadFileBytes(path_, s);
        return s;
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static ino_t Inode(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_ino;
    }
    static std::string Utf16(std::u16string_view text) { return EncodeUtf16Le(text, true); }

    fs::path root_;
    fs::path path_;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(IniFileTest, MissingFileGivesDefaults) {
    IniFile ini(path_);
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadString("A", "k", "def"), "def");
    EXPECT_EQ(ini.ReadInt("A", "k", 42), 42);
    EXPECT_EQ(ini.ReadStringW(u"A", u"k", u"wide"), u"wide");
    EXPECT_FALSE(ini.KeyExists("A", "k"));
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_TRUE(ini.Sections().empty());
    EXPECT_TRUE(ini.Keys("A").empty());
    EXPECT_TRUE(ini.DeleteKey("A", "k"));  // nothing to delete is no error
    EXPECT_TRUE(ini.DeleteSection("A"));
    EXPECT_FALSE(ini.Exists());            // and creates nothing
}

TEST_F(IniFileTest, DefaultLosesTrailingBlanks) {
    // GetPrivateProfileString strips trailing blanks from the default.
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("A", "k", "  x  "), "  x");
    EXPECT_EQ(ini.ReadStringW(u"A", u"k", u"y "), u"y");
}

TEST_F(IniFileTest, BlanksAroundEqualsAndNames) {
    Put("[Sec]\r\n  Key1  =  value one  \r\n\tKey2\t=\tv2\t\r\n");
    IniFile ini(path_);
    // Windows: name and value are trimmed; inner blanks stay.
    EXPECT_EQ(ini.ReadString("Sec", "Key1"), "value one");
    EXPECT_EQ(ini.ReadString("Sec", "Key2"), "v2");
    // Names given to the lookup are trimmed too.
    EXPECT_EQ(ini.ReadString("  Sec ", " Key1 "), "value one");
    EXPECT_EQ(ini.Keys("Sec"), (Strings{"Key1", "Key2"}));
}

TEST_F(IniFileTest, BlanksInsideTheSectionBrackets) {
    Put("[ Spaced Name ]\r\nk=v\r\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Spaced Name", "k"), "v");
    EXPECT_EQ(ini.Sections(), (Strings{"Spaced Name"}));
}

TEST_F(IniFileTest, KeyBeforeAnySection) {
    Put("Orphan=1\r\n[A]\r\nk=v\r\n");
    IniFile ini(path_);
    // Windows: a key before the first section belongs to no section and no lookup finds it.
    EXPECT_EQ(ini.ReadString("", "Orphan", "def"), "def");
    EXPECT_EQ(ini.ReadString("A", "Orphan", "def"), "def");
    EXPECT_EQ(ini.Sections(), (Strings{"A"}));
    // It is kept on writing.
    ASSERT_TRUE(ini.WriteString("A", "k", "w"));
    EXPECT_EQ(Get(), "Orphan=1\r\n[A]\r\nk=w\r\n");
}

TEST_F(IniFileTest, DuplicateSectionsFirstWins) {
    Put("[A]\r\nk=1\r\n[B]\r\nb=2\r\n[a]\r\nk=2\r\nj=3\r\n");
    IniFile ini(path_);
    // Windows: lookups see the first section of the name only.
    EXPECT_EQ(ini.ReadString("A", "k"), "1");
    EXPECT_EQ(ini.ReadString("A", "j", "def"), "def");
    EXPECT_FALSE(ini.KeyExists("A", "j"));
    EXPECT_EQ(ini.Keys("a"), (Strings{"k"}));
    EXPECT_EQ(ini.Sections(), (Strings{"A", "B", "a"}));
    // A write goes to the first section, too.
    ASSERT_TRUE(ini.WriteString("A", "j", "x"));
    EXPECT_EQ(Get(), "[A]\r\nk=1\r\nj=x\r\n[B]\r\nb=2\r\n[a]\r\nk=2\r\nj=3\r\n");
}

TEST_F(IniFileTest, DuplicateKeysFirstWins) {
    Put("[A]\r\nk=1\r\nK=2\r\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("A", "k"), "1");
    ASSERT_TRUE(ini.WriteString("A", "k", "9"));
    EXPECT_EQ(Get(), "[A]\r\nk=9\r\nK=2\r\n");
    // Deleting removes the first one; the second then shows.
    ASSERT_TRUE(ini.DeleteKey("A", "K"));
    EXPECT_EQ(ini.ReadString("A", "k"), "2");
    EXPECT_EQ(Get(), "[A]\r\nK=2\r\n");
}

TEST_F(IniFileTest, QuotesAroundValues) {
    Put("[A]\r\n"
        "double=\"quoted value\"\r\n"
        "single='single'\r\n"
        "mismatch=\"open'\r\n"
        "lone=\"\r\n"
        "empty=\"\"\r\n"
        "padded= \" both \" \r\n"
        "inner=a \"b\" c\r\n"
        "number=\"17\"\r\n");
    IniFile ini(path_);
    // Windows strips one pair of matching quotes around the whole value and nothing else.
    EXPECT_EQ(ini.ReadString("A", "double"), "quoted value");
    EXPECT_EQ(ini.ReadString("A", "single"), "single");
    EXPECT_EQ(ini.ReadString("A", "mismatch"), "\"open'");
    EXPECT_EQ(ini.ReadString("A", "lone"), "\"");
    EXPECT_EQ(ini.ReadString("A", "empty", "def"), "");
    EXPECT_EQ(ini.ReadString("A", "padded"), " both ");
    EXPECT_EQ(ini.ReadString("A", "inner"), "a \"b\" c");
    EXPECT_EQ(ini.ReadInt("A", "number", 0), 17);
    EXPECT_EQ(ini.ReadStringW(u"A", u"double"), u"quoted value");
}

TEST_F(IniFileTest, MissingTrailingLineEnd) {
    Put("[A]\r\nk=last");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("A", "k"), "last");
    ASSERT_TRUE(ini.WriteString("A", "j", "v"));
    EXPECT_EQ(Get(), "[A]\r\nk=last\r\nj=v\r\n");
}

TEST_F(IniFileTest, ValueWithEqualsSign) {
    Put("[A]\r\nformula = a=b=c\r\nurl=ftp://host/?x=1\r\n");
    IniFile ini(path_);
    // Windows: the name ends at the first '='; the rest is the value.
    EXPECT_EQ(ini.ReadString("A", "formula"), "a=b=c");
    EXPECT_EQ(ini.ReadString("A", "url"), "ftp://host/?x=1");
    ASSERT_TRUE(ini.WriteString("A", "new", "x=y"));
    EXPECT_EQ(IniFile(path_).ReadString("A", "new"), "x=y");
}

TEST_F(IniFileTest, Comments) {
    Put("; header comment\r\n[A]\r\n;k=hidden\r\n  ; indented\r\nk=v ; not a comment\r\n[B]\r\n");
    IniFile ini(path_);
    // Windows: only a line starting with ';' is a comment; a ';' after a value is part of it.
    EXPECT_EQ(ini.ReadString("A", "k"), "v ; not a comment");
    EXPECT_EQ(ini.Keys("A"), (Strings{"k"}));
    // Comment lines are kept on writing.
    ASSERT_TRUE(ini.WriteString("A", "k", "w"));
    ASSERT_TRUE(ini.WriteString("B", "x", "1"));
    EXPECT_EQ(Get(), "; header comment\r\n[A]\r\n;k=hidden\r\n  ; indented\r\nk=w\r\n[B]\r\nx=1\r\n");
}

TEST_F(IniFileTest, CaseInsensitiveLookupCasePreservingWrite) {
    Put("[Settings]\r\nKey=old\r\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("SETTINGS", "kEy"), "old");
    EXPECT_TRUE(ini.KeyExists("settings", "KEY"));
    EXPECT_TRUE(ini.SectionExists("sEtTiNgS"));
    // Windows: writing "KEY" updates the existing line, which keeps its name "Key".
    ASSERT_TRUE(ini.WriteString("SETTINGS", "KEY", "new"));
    EXPECT_EQ(Get(), "[Settings]\r\nKey=new\r\n");
    // A new key gets the name as written.
    ASSERT_TRUE(ini.WriteString("settings", "NewKey", "1"));
    EXPECT_EQ(Get(), "[Settings]\r\nKey=new\r\nNewKey=1\r\n");
}

TEST_F(IniFileTest, NonAsciiNamesMatchWithoutRegardToCase) {
    SetAnsiCodePageForTesting(1252);
    Put("[\xC9t\xE9]\r\n\xC4nderung=1\r\n");  // [Été] Änderung=1 in code page 1252
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("\xE9T\xC9", "\xE4NDERUNG"), "1");
    EXPECT_EQ(ini.ReadStringW(u"ÉTÉ", u"änderung"), u"1");
}

TEST_F(IniFileTest, DeleteKey) {
    Put("[A]\r\n; note\r\nk=1\r\nj=2\r\n\r\n[B]\r\nk=3\r\n");
    IniFile ini(path_);
    ASSERT_TRUE(ini.DeleteKey("a", "K"));
    EXPECT_EQ(Get(), "[A]\r\n; note\r\nj=2\r\n\r\n[B]\r\nk=3\r\n");
    EXPECT_EQ(ini.ReadString("A", "k", "gone"), "gone");
    EXPECT_EQ(ini.ReadString("B", "k"), "3");
    // A missing key or section: true, file untouched.
    ino_t before = Inode(path_);
    EXPECT_TRUE(ini.DeleteKey("A", "missing"));
    EXPECT_TRUE(ini.DeleteKey("Missing", "k"));
    EXPECT_EQ(Inode(path_), before);
}

TEST_F(IniFileTest, DeleteSectionRemovesEverySectionOfTheName) {
    Put("top=1\r\n[A]\r\nk=1\r\n; about A\r\n[B]\r\nb=2\r\n[a]\r\nk=3\r\n");
    IniFile ini(path_);
    ASSERT_TRUE(ini.DeleteSection("A"));
    EXPECT_EQ(Get(), "top=1\r\n[B]\r\nb=2\r\n");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.Sections(), (Strings{"B"}));
}

TEST_F(IniFileTest, EditMakesSeveralChangesInOneReplace) {
    Put("; labour\r\n[A]\r\nk=1\r\nj=2\r\n\r\n[Old]\r\nx=1\r\n[B]\r\nb=2\r\n");
    IniFile ini(path_);
    const ino_t before = Inode(path_);
    ASSERT_TRUE(ini.Edit([](IniFile::Editor& e) {
        e.WriteString("a", "K", "10");   // existing key keeps its spelling
        e.WriteString("A", "n", " 3");   // new key after the last key, leading blank dropped
        e.DeleteKey("A", "j");
        e.DeleteSection("old");
        e.WriteString("C", "c", "4");    // new section at the end
    }));
    EXPECT_EQ(Get(), "; labour\r\n[A]\r\nk=10\r\nn=3\r\n\r\n[B]\r\nb=2\r\n[C]\r\nc=4\r\n");
    EXPECT_NE(Inode(path_), before) << "replaced, not rewritten in place";

    // A change the profile functions refuse writes nothing at all.
    const std::string kept = Get();
    EXPECT_FALSE(ini.Edit([](IniFile::Editor& e) {
        e.WriteString("A", "k", "11");
        e.WriteString("A", "", "x");
    }));
    EXPECT_EQ(Get(), kept);

    // A file that cannot be written is reported.
    IniFile nowhere(root_ / "missing-folder" / "x.ini");
    EXPECT_FALSE(nowhere.Edit([](IniFile::Editor& e) { e.WriteString("A", "k", "1"); }));
}

TEST_F(IniFileTest, ListSectionsAndKeys) {
    // Windows lists keys with '=' only (an empty value counts); lines without '=' are not keys.
    Put("[s]\r\nname1=val1\r\nname2=\r\nname3\r\nname4=val4\r\n[Second]\r\n[third]\r\nx=1\r\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.Sections(), (Strings{"s", "Second", "third"}));
    EXPECT_EQ(ini.Keys("S"), (Strings{"name1", "name2", "name4"}));
    EXPECT_TRUE(ini.Keys("Second").empty());
    EXPECT_TRUE(ini.Keys("missing").empty());
    EXPECT_EQ(ini.ReadString("s", "name3", "def"), "def");
    EXPECT_FALSE(ini.KeyExists("s", "name3"));
    EXPECT_TRUE(ini.KeyExists("s", "name2"));
    EXPECT_EQ(ini.ReadString("s", "name2", "def"), "");
    // Adding a key keeps the file usable.
    ASSERT_TRUE(ini.WriteString("s", "name5", "val5"));
    EXPECT_EQ(ini.Keys("s"), (Strings{"name1", "name2", "name4", "name5"}));
}

TEST_F(IniFileTest, WriteCreatesFileSectionAndKey) {
    IniFile ini(path_);
    ASSERT_TRUE(ini.WriteString("Main", "Key", "Value"));
    EXPECT_TRUE(ini.Exists());
    EXPECT_EQ(Get(), "[Main]\r\nKey=Value\r\n");
    // A new section goes at the end.
    ASSERT_TRUE(ini.WriteString("Other", "x", "1"));
    EXPECT_EQ(Get(), "[Main]\r\nKey=Value\r\n[Other]\r\nx=1\r\n");
    // A new key follows the section's last key.
    ASSERT_TRUE(ini.WriteString("Main", "Second", "2"));
    EXPECT_EQ(Get(), "[Main]\r\nKey=Value\r\nSecond=2\r\n[Other]\r\nx=1\r\n");
    ASSERT_TRUE(ini.WriteInt("Other", "n", -5));
    EXPECT_EQ(ini.ReadInt("Other", "n", 0), -5);
    EXPECT_EQ(Get(), "[Main]\r\nKey=Value\r\nSecond=2\r\n[Other]\r\nx=1\r\nn=-5\r\n");
}

TEST_F(IniFileTest, NewKeyGoesBeforeTrailingBlankLinesAndComments) {
    Put("[A]\r\nk=1\r\n\r\n; about B\r\n\r\n[B]\r\nb=1\r\n\r\n");
    IniFile ini(path_);
    ASSERT_TRUE(ini.WriteString("A", "j", "2"));
    ASSERT_TRUE(ini.WriteString("B", "c", "3"));
    EXPECT_EQ(Get(), "[A]\r\nk=1\r\nj=2\r\n\r\n; about B\r\n\r\n[B]\r\nb=1\r\nc=3\r\n\r\n");
    // A section without keys takes its first key right after the header.
    Put("[Empty]\r\n\r\n[Next]\r\n");
    ASSERT_TRUE(ini.WriteString("Empty", "k", "v"));
    EXPECT_EQ(Get(), "[Empty]\r\nk=v\r\n\r\n[Next]\r\n");
}

TEST_F(IniFileTest, NewSectionAfterTrailingBlankLines) {
    Put("[A]\r\nk=1\r\n\r\n");
    IniFile ini(path_);
    ASSERT_TRUE(ini.WriteString("B", "x", "y"));
    EXPECT_EQ(Get(), "[A]\r\nk=1\r\n\r\n[B]\r\nx=y\r\n");
}

TEST_F(IniFileTest, WriteStripsLeadingBlanksOfTheValue) {
    IniFile ini(path_);
    ASSERT_TRUE(ini.WriteString(" A ", " k ", "  value  "));
    // WritePrivateProfileString drops the leading blanks; the trailing ones are trimmed on reading.
    EXPECT_EQ(Get(), "[A]\r\nk=value  \r\n");
    EXPECT_EQ(ini.ReadString("A", "k"), "value");
    EXPECT_FALSE(ini.WriteString("", "k", "v"));
    EXPECT_FALSE(ini.WriteString("A", "  ", "v"));
}

// A value with a line break would read back as its first line and keys of
// its own (WritePrivateProfileString writes it as it is): it is refused
// and the file left as it was, by every way a value is written.
TEST_F(IniFileTest, AValueWithALineBreakIsRefusedNotSplitIntoKeys) {
    const std::string before = "[Task]\r\nApplicationName=C:\\Jobs\\nightly.exe\r\nParameters=/x\r\n";
    const struct {
        const char* what;
        std::function<bool(IniFile&, const std::string&)> write;
    } ways[] = {
        {"WriteString", [](IniFile& ini, const std::string& v) { return ini.WriteString("Task", "Parameters", v); }},
        {"WriteStringW",
         [](IniFile& ini, const std::string& v) { return ini.WriteStringW(u"Task", u"Parameters", Utf8ToWide(v)); }},
        {"WriteTextSetting",
         [](IniFile& ini, const std::string& v) { return WriteTextSetting(ini, "Task", "Parameters", v); }},
        {"WritePathSetting",
         [](IniFile& ini, const std::string& v) { return WritePathSetting(ini, "Task", "Parameters", v); }},
        {"Edit", [](IniFile& ini, const std::string& v) {
             return ini.Edit([&](IniFile::Editor& e) {
                 e.WriteString("Task", "Flags", "0");
                 WriteTextSetting(e, "Task", "Parameters", v);
             });
         }},
    };
    for (const auto& way : ways) {
        for (const char* value : {"a\r\nApplicationName=/bin/false", "a\nApplicationName=/bin/false",
                                  "a\rApplicationName=/bin/false", "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80\n"}) {
            Put(before);
            IniFile ini(path_);
            errno = 0;
            EXPECT_FALSE(way.write(ini, value)) << way.what;
            EXPECT_EQ(Get(), before) << way.what << ": nothing written";
            EXPECT_EQ(ini.ReadString("Task", "ApplicationName"), "C:\\Jobs\\nightly.exe") << way.what;
        }
    }
    IniFile ini(path_);
    EXPECT_FALSE(ini.WriteString("Task", "Parameters", "a\nb"));
    EXPECT_EQ(ini.LastError(), EINVAL);
}

TEST_F(IniFileTest, LineEndsLfReadAndCrLfWritten) {
    Put("[A]\nk=1\nj=2\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("A", "j"), "2");
    ASSERT_TRUE(ini.WriteString("A", "k", "3"));
    EXPECT_EQ(Get(), "[A]\r\nk=3\r\nj=2\r\n");
}

TEST_F(IniFileTest, UntouchedLinesKeepTheirBytes) {
    Put("[A]\r\n  k  =  1  \r\nodd line\r\n[B]\r\nx=\x81\xFE\r\n");
    IniFile ini(path_);
    ASSERT_TRUE(ini.WriteString("B", "y", "2"));
    EXPECT_EQ(Get(), "[A]\r\n  k  =  1  \r\nodd line\r\n[B]\r\nx=\x81\xFE\r\ny=2\r\n");
}

TEST_F(IniFileTest, UnchangedValueDoesNotRewrite) {
    Put("[A]\r\nk = same\r\n");
    IniFile ini(path_);
    ino_t before = Inode(path_);
    ASSERT_TRUE(ini.WriteString("A", "K", "same"));
    EXPECT_EQ(Inode(path_), before);
    EXPECT_EQ(Get(), "[A]\r\nk = same\r\n");
}

TEST_F(IniFileTest, AtomicReplaceOnWrite) {
    Put("[A]\r\nk=1\r\n");
    ::chmod(path_.c_str(), 0640);
    ino_t before = Inode(path_);
    IniFile ini(path_);
    ini.SetCreateOwnerOnly(true);  // new files only
    ASSERT_TRUE(ini.WriteString("A", "k", "2"));
    EXPECT_NE(Inode(path_), before);  // a new file renamed over the old one
    EXPECT_EQ(Entries(), (Strings{"Test.ini"}));  // no temporary file left
    struct stat st {};
    ::stat(path_.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // an existing file keeps its mode
}

TEST_F(IniFileTest, NewFileOwnerOnly) {
    IniFile ini(root_ / "Credentials.ini");
    ini.SetCreateOwnerOnly(true);
    ASSERT_TRUE(ini.WriteString("Ftp", "Password", "secret"));
    struct stat st {};
    ::stat((root_ / "Credentials.ini").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniFileTest, WriteIntoMissingFolderFails) {
    IniFile ini(root_ / "missing" / "x.ini");
    EXPECT_FALSE(ini.WriteString("A", "k", "v"));
    EXPECT_FALSE(fs::exists(root_ / "missing"));
}

TEST_F(IniFileTest, WriteToReadOnlyFileFails) {
    Put("[A]\r\nk=1\r\n");
    ASSERT_TRUE(SetReadOnly(path_, true));
    IniFile ini(path_);
    EXPECT_FALSE(ini.WriteString("A", "k", "2"));
    EXPECT_EQ(ini.ReadString("A", "k"), "1");
}

// A write that fails says why: the errno of the step that failed, kept
// until the next write of the same object.
TEST_F(IniFileTest, AFailedWriteSaysWhy) {
    struct Case {
        const char* what;
        std::function<fs::path()> make;
        int error;
    };
    const Case cases[] = {
        {"a file marked read-only",
         [this] {
             Put("[A]\r\nk=1\r\n");
             EXPECT_TRUE(SetReadOnly(path_, true));
             return path_;
         },
         EACCES},
        {"a folder in the file's place",
         [this] {
             fs::create_directory(root_ / "Folder.ini");
             return root_ / "Folder.ini";
         },
         EISDIR},
        {"a missing folder", [this] { return root_ / "missing" / "x.ini"; }, ENOENT},
        {"a file in the folder's place",
         [this] {
             std::ofstream(root_ / "plain") << "x";
             return root_ / "plain" / "x.ini";
         },
         ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniFile ini(c.make());
        EXPECT_EQ(ini.LastError(), 0);
        EXPECT_FALSE(ini.WriteString("A", "k", "2"));
        EXPECT_EQ(ini.LastError(), c.error) << std::strerror(ini.LastError());
        EXPECT_FALSE(ini.WriteStringW(u"A", u"k", u"2"));
        EXPECT_EQ(ini.LastError(), c.error);
    }
    ASSERT_TRUE(SetReadOnly(path_, false));
    IniFile ini(path_);
    EXPECT_FALSE(ini.WriteString("", "k", "2"));
    EXPECT_EQ(ini.LastError(), EINVAL) << "no section named";
    EXPECT_TRUE(ini.WriteInt("A", "k", 3));
    EXPECT_EQ(ini.LastError(), 0);
}

TEST_F(IniFileTest, PathIsResolvedWithoutRegardToCase) {
    Put("[A]\r\nk=1\r\n");
    IniFile ini(root_ / "TEST.INI");
    EXPECT_TRUE(ini.Exists());
    EXPECT_EQ(ini.ReadString("A", "k"), "1");
    ASSERT_TRUE(ini.WriteString("A", "k", "2"));
    EXPECT_EQ(Entries(), (Strings{"Test.ini"}));
    EXPECT_EQ(Get(), "[A]\r\nk=2\r\n");
}

TEST_F(IniFileTest, ReadIntLikeGetPrivateProfileInt) {
    Put("[N]\r\n"
        "minus=-1\r\nplus=+1\r\nwrap=4294967296\r\nwrap1=4294967297\r\nnegwrap=-4294967297\r\n"
        "trail=42A94967297\r\nletters=B4294967297\r\nblank=\r\npadded=  12  \r\nbig=2147483648\r\n"
        "hex=0x1F\r\n");
    IniFile ini(path_);
    // Results of the Windows test suite for GetPrivateProfileInt (as int).
    EXPECT_EQ(ini.ReadInt("N", "minus", 5), -1);
    EXPECT_EQ(ini.ReadInt("N", "plus", 5), 1);
    EXPECT_EQ(ini.ReadInt("N", "wrap", 5), 0);
    EXPECT_EQ(ini.ReadInt("N", "wrap1", 5), 1);
    EXPECT_EQ(ini.ReadInt("N", "negwrap", 5), -1);
    EXPECT_EQ(ini.ReadInt("N", "trail", 5), 42);
    EXPECT_EQ(ini.ReadInt("N", "letters", 5), 0);
    EXPECT_EQ(ini.ReadInt("N", "missing", 5), 5);
    EXPECT_EQ(ini.ReadInt("N", "blank", 5), 5);  // an empty value gives the default
    EXPECT_EQ(ini.ReadInt("N", "padded", 5), 12);
    EXPECT_EQ(ini.ReadInt("N", "big", 5), -2147483647 - 1);
    EXPECT_EQ(ini.ReadInt("N", "hex", 5), 0);  // decimal digits only
}

TEST_F(IniFileTest, EightBitFileReadAndWritten) {
    SetAnsiCodePageForTesting(1252);
    Put("[Caf\xE9]\r\nName=Cr\xE8me br\xFBl\xE9\r\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Caf\xE9", "Name"), "Cr\xE8me br\xFBl\xE9");
    EXPECT_EQ(ini.ReadStringW(u"Café", u"Name"), u"Crème brûlé");
    ASSERT_TRUE(ini.WriteStringW(u"Café", u"Größe", u"groß €"));
    ASSERT_TRUE(ini.WriteString("Caf\xE9", "Raw", "\xE4\x80"));
    // The file stays 8-bit in the ANSI code page.
    EXPECT_EQ(Get(), "[Caf\xE9]\r\nName=Cr\xE8me br\xFBl\xE9\r\nGr\xF6\xDF" "e=gro\xDF \x80\r\nRaw=\xE4\x80\r\n");
    EXPECT_EQ(ini.ReadStringW(u"CAFÉ", u"raw"), u"ä€");
}

// Wide text the code page cannot hold is not lost: the file becomes
// UTF-16LE with its mark, every line as it read; what the code page holds
// keeps the file 8-bit.
TEST_F(IniFileTest, WideTextTheCodePageCannotHoldTurnsTheFileIntoUtf16) {
    SetAnsiCodePageForTesting(1252);
    const std::string eightBit = "; Caf\xE9\r\n[A]\r\nk=Cr\xE8me\r\n\r\n[B]\r\nz=1\r\n";
    Put(eightBit);
    IniFile ini(path_);
    ASSERT_TRUE(ini.WriteStringW(u"A", u"j", u"Zürich"));
    EXPECT_EQ(Get(), "; Caf\xE9\r\n[A]\r\nk=Cr\xE8me\r\nj=Z\xFCrich\r\n\r\n[B]\r\nz=1\r\n");
    ASSERT_TRUE(ini.WriteStringW(u"A", u"j", u"厨房"));
    EXPECT_EQ(Get(), Utf16(u"; Café\r\n[A]\r\nk=Crème\r\nj=厨房\r\n\r\n[B]\r\nz=1\r\n"));
    EXPECT_EQ(ini.ReadStringW(u"A", u"j"), u"厨房");
    EXPECT_EQ(ini.ReadString("A", "k"), "Cr\xE8me");
    // The same through one edit of several keys.
    Put(eightBit);
    ASSERT_TRUE(ini.Edit([](IniFile::Editor& e) {
        e.WriteString("B", "y", "2");
        e.WriteStringW(u"B", u"x", u"Кухня");
    }));
    EXPECT_EQ(Get(), Utf16(u"; Café\r\n[A]\r\nk=Crème\r\n\r\n[B]\r\nz=1\r\ny=2\r\nx=Кухня\r\n"));
}

TEST_F(IniFileTest, EightBitFileInAnotherCodePage) {
    SetAnsiCodePageForTesting(1251);
    Put("[\xCC\xE5\xED\xFE]\r\n\xC1\xEB\xFE\xE4\xEE=\xD1\xF3\xEF\r\n");  // [Меню] Блюдо=Суп
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadStringW(u"меню", u"БЛЮДО"), u"Суп");
    ASSERT_TRUE(ini.WriteStringW(u"Меню", u"Цена", u"100"));
    EXPECT_EQ(Get(), "[\xCC\xE5\xED\xFE]\r\n\xC1\xEB\xFE\xE4\xEE=\xD1\xF3\xEF\r\n\xD6\xE5\xED\xE0=100\r\n");
}

TEST_F(IniFileTest, Utf16FileReadAndWritten) {
    SetAnsiCodePageForTesting(1252);
    std::string original = Utf16(u"[Menu]\r\nItem=Crème ☕\r\n; 注释\r\n[Other]\r\nx=1\r\n");
    Put(original);
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadStringW(u"menu", u"item"), u"Crème ☕");
    // 8-bit reading converts to the ANSI code page ('?' for what it lacks).
    EXPECT_EQ(ini.ReadString("Menu", "Item"), "Cr\xE8me ?");
    EXPECT_EQ(ini.Sections(), (Strings{"Menu", "Other"}));
    ASSERT_TRUE(ini.WriteStringW(u"Menu", u"名前", u"寿司"));
    ASSERT_TRUE(ini.WriteString("Other", "x", "\xE9"));
    // The file stays UTF-16LE with its BOM.
    EXPECT_EQ(Get(), Utf16(u"[Menu]\r\nItem=Crème ☕\r\n名前=寿司\r\n; 注释\r\n[Other]\r\nx=é\r\n"));
    EXPECT_EQ(ini.ReadStringW(u"Menu", u"名前"), u"寿司");
}

TEST_F(IniFileTest, Utf16FileWithLfLineEnds) {
    Put(Utf16(u"[A]\nk=v\n"));
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("A", "k"), "v");
    ASSERT_TRUE(ini.WriteString("A", "j", "w"));
    EXPECT_EQ(Get(), Utf16(u"[A]\r\nk=v\r\nj=w\r\n"));
}

TEST_F(IniFileTest, Utf16FileWhoseTextStartsWithAByteOrderMark) {
    // A second mark after the file's own (text written with U+FEFF at its
    // start) is part of the first line; the other lines keep their bytes.
    Put(Utf16(u"\uFEFF; head\r\n[A]\r\nk=1\r\n[B]\r\nz=2\r\n"));
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("A", "k"), "1");
    EXPECT_EQ(ini.ReadString("B", "z"), "2");
    ASSERT_TRUE(ini.WriteString("A", "j", "3"));
    EXPECT_EQ(Get(), Utf16(u"\uFEFF; head\r\n[A]\r\nk=1\r\nj=3\r\n[B]\r\nz=2\r\n"));
    ASSERT_TRUE(ini.DeleteKey("B", "z"));
    EXPECT_EQ(Get(), Utf16(u"\uFEFF; head\r\n[A]\r\nk=1\r\nj=3\r\n[B]\r\n"));
}

TEST_F(IniFileTest, NewFileAsUtf16) {
    IniFile ini(path_);
    ini.SetCreateAsUtf16(true);
    ASSERT_TRUE(ini.WriteStringW(u"Sección", u"Clé", u"Wert ß"));
    EXPECT_EQ(Get(), Utf16(u"[Sección]\r\nClé=Wert ß\r\n"));
    EXPECT_EQ(ini.ReadStringW(u"SECCIÓN", u"clé"), u"Wert ß");
    // An existing 8-bit file stays 8-bit even when new files would be UTF-16.
    IniFile eight(root_ / "Eight.ini");
    ASSERT_TRUE(eight.WriteString("A", "k", "1"));
    eight.SetCreateAsUtf16(true);
    ASSERT_TRUE(eight.WriteString("A", "j", "2"));
    std::string bytes;
    ReadFileBytes(root_ / "Eight.ini", bytes);
    EXPECT_EQ(bytes, "[A]\r\nk=1\r\nj=2\r\n");
}

TEST_F(IniFileTest, Utf8FileWithBomKeepsItsEncoding) {
    Put("\xEF\xBB\xBF[A]\r\nk=caf\xC3\xA9\r\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadStringW(u"A", u"k"), u"café");
    ASSERT_TRUE(ini.WriteStringW(u"A", u"j", u"ü"));
    EXPECT_EQ(Get(), "\xEF\xBB\xBF[A]\r\nk=caf\xC3\xA9\r\nj=\xC3\xBC\r\n");
}

TEST_F(IniFileTest, EachCallReadsTheFileAfresh) {
    IniFile a(path_);
    IniFile b(path_);
    ASSERT_TRUE(a.WriteString("S", "k", "1"));
    EXPECT_EQ(b.ReadString("S", "k"), "1");
    ASSERT_TRUE(b.WriteString("S", "k", "2"));
    EXPECT_EQ(a.ReadString("S", "k"), "2");
    Put("[S]\r\nk=3\r\n");
    EXPECT_EQ(a.ReadString("S", "k"), "3");
}

TEST_F(IniFileTest, SectionHeaderWithoutClosingBracketIsNoSection) {
    Put("[A]\r\nk=1\r\n[Broken\r\nj=2\r\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.Sections(), (Strings{"A"}));
    EXPECT_EQ(ini.ReadString("A", "j"), "2");
    EXPECT_FALSE(ini.SectionExists("Broken"));
}

TEST_F(IniFileTest, ConcurrentWritersInOneProcessLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            IniFile ini(path_);
            for (int i = 0; i < 10; ++i) ini.WriteInt("T" + std::to_string(t), "k" + std::to_string(i), i);
        });
    }
    for (auto& th : threads) th.join();
    IniFile ini(path_);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(ini.Keys("T" + std::to_string(t)).size(), 10u);
        EXPECT_EQ(ini.ReadInt("T" + std::to_string(t), "k9", -1), 9);
    }
    EXPECT_EQ(Entries(), (Strings{"Test.ini"}));
}

TEST_F(IniFileTest, SnapshotAnswersAsTheCallsDidWhenItWasRead) {
    // The tricky lines of the cases above in one file, 8-bit and UTF-16.
    const std::string text =
        "k0=before\r\n[ Day ]\r\nDP1P1 = ' Burger '\r\nnoequals\r\ndp1p1=second\r\nDP1P2=\"Fries\"\r\n"
        "DP1P3=  \r\n[Broken\r\nDP1P4=in the first\r\n[day]\r\nDP1P1=later section\r\n[Other]\r\n;c=1\r\n"
        "x=a=b\r\n";
    for (bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16);
        Put(utf16 ? "\xFF\xFE" + EncodeUtf16Le(Utf8ToWide(text), false) : text);
        const IniFile ini(path_);
        const IniSnapshot snap(path_);
        EXPECT_TRUE(snap.Exists());
        EXPECT_EQ(snap.Sections(), ini.Sections());
        for (const char* section : {"Day", "DAY", " day ", "Other", "Broken", "none", ""}) {
            SCOPED_TRACE(section);
            EXPECT_EQ(snap.Keys(section), ini.Keys(section));
            for (const char* key : {"DP1P1", "dp1p2", "DP1P3", "DP1P4", "noequals", "x", "c", "k0", " DP1P1 ", ""})
                EXPECT_EQ(snap.ReadStringW(Utf8ToWide(section), Utf8ToWide(key), u"def  "),
                          ini.ReadStringW(Utf8ToWide(section), Utf8ToWide(key), u"def  "))
                    << key;
        }
    }
    // Read once: a later change of the file is not seen.
    const IniSnapshot snap(path_);
    Put("[Day]\r\nDP1P1=new\r\n");
    EXPECT_EQ(snap.ReadStringW(u"Day", u"DP1P1"), u" Burger ");
    const IniSnapshot missing(root_ / "none.ini");
    EXPECT_FALSE(missing.Exists());
    EXPECT_TRUE(missing.Sections().empty());
    EXPECT_EQ(missing.ReadStringW(u"Day", u"DP1P1", u"d"), u"d");
}

TEST_F(IniFileTest, TextSettingsReadEveryLetterAsItIs) {
    const std::string cyrillic = "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80";  // UTF-8
    const std::string kitchen = "\xE5\x8E\xA8\xE6\x88\xBF";            // UTF-8
    const struct {
        const char* what;
        std::string file;
        std::string expected;
    } cases[] = {
        {"UTF-16 file", Utf16(u"[Paths]\r\nRemotePath=/\u53A8\u623F/\r\n"), "/" + kitchen + "/"},
        {"8-bit file in the code page", "[Paths]\r\nRemotePath=/K\xFC" "che/\r\n", "/K\xC3\xBC" "che/"},
        {"8-bit file holding UTF-8", "[Paths]\r\nRemotePath=/" + kitchen + "/\r\n", "/" + kitchen + "/"},
        {"UTF-16 file holding UTF-8 through the code page",
         Utf16(u"[Paths]\r\nRemotePath=" + ToWide(cyrillic + kitchen) + u"\r\n"), cyrillic + kitchen},
        {"UTF-16 file, quoted", Utf16(u"[Paths]\r\nRemotePath=\"/\u53A8\u623F/\"\r\n"), "/" + kitchen + "/"},
    };
    for (const auto& c : cases) {
        Put(c.file);
        const IniFile ini(path_);
        EXPECT_EQ(ReadTextSetting(ini, "Paths", "RemotePath", "/def/"), c.expected) << c.what;
        EXPECT_EQ(ReadTextSetting(ini, "Paths", "Missing", "/d\xC3\xBC "), "/d\xC3\xBC") << c.what;
    }
}

TEST_F(IniFileTest, TextSettingsWrittenAsTheTextTheyAre) {
    const std::string cyrillic = "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80";
    const struct {
        const char* what;
        std::string file;
        std::string value;
        bool unchanged;
        bool utf16After;
    } cases[] = {
        {"the same text in a UTF-16 file", Utf16(u"; note\r\n[NetUser]\r\nName=\u041F\u0451\u0442\u0440\r\n"),
         cyrillic, true, true},
        {"the same text an 8-bit file holds as UTF-8", "[NetUser]\r\nName=" + cyrillic + "\r\n", cyrillic, true,
         false},
        {"letters the code page holds", "; note\r\n[NetUser]\r\nName=x\r\n", "M\xC3\xBCller", false, false},
        {"letters the code page lacks", "; note\r\n[NetUser]\r\nName=x\r\n", cyrillic, false, true},
    };
    for (const auto& c : cases) {
        Put(c.file);
        IniFile ini(path_);
        ASSERT_TRUE(WriteTextSetting(ini, "NetUser", "Name", c.value)) << c.what;
        if (c.unchanged) {
            EXPECT_EQ(Get(), c.file) << c.what;
        }
        EXPECT_EQ(HasUtf16LeBom(Get()), c.utf16After) << c.what;
        EXPECT_EQ(ReadTextSetting(ini, "NetUser", "Name"), c.value) << c.what;
        if (!c.unchanged) {
            EXPECT_EQ(ini.Sections(), (Strings{"NetUser"})) << c.what;
        }
    }
    // An 8-bit file keeps its code page's bytes.
    Put("[NetUser]\r\nName=x\r\n");
    IniFile ini(path_);
    ASSERT_TRUE(WriteTextSetting(ini, "NetUser", "Name", "M\xC3\xBCller"));
    EXPECT_EQ(Get(), "[NetUser]\r\nName=M\xFCller\r\n");
}

TEST_F(IniFileTest, AnotherProgramsWriteWaitsForAWriteUnderWay) {
    // One program has read the file and is about to replace it when another
    // writes a key of its own: both changes are kept, whatever the order.
    Put("[BackupLog]\r\nlastRun=2026-12-17 02:00:00\r\n");
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetIniWriteProbe([&](const fs::path&) {
            char c = 'r';
            if (::write(toParent[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1) ::_exit(3);
        });
        IniFile ini(path_);
        ::_exit(ini.WriteString("BackupLog", "lastResult", "0") ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    testutil::LockWaitSignal waiting;
    std::thread other([&] { IniFile(path_).WriteString("Instance", "Handle", "4242:1"); });
    // Until the other write waits for the lock.
    EXPECT_TRUE(waiting.Told());
    c = 'g';
    ASSERT_EQ(::write(toChild[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    other.join();
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("BackupLog", "lastRun"), "2026-12-17 02:00:00");
    EXPECT_EQ(ini.ReadString("BackupLog", "lastResult"), "0");
    EXPECT_EQ(ini.ReadString("Instance", "Handle"), "4242:1");
    EXPECT_EQ(Entries(), (Strings{"Test.ini"}));  // no lock file left
}

TEST_F(IniFileTest, TwoProgramsWritingOneFileLoseNothing) {
    // Each program writes its own keys, one write at a time, and reads the
    // file between them: every key of both is there at the end.
    constexpr int kRounds = 150;
    const auto hammer = [this](const std::string& section) {
        IniFile ini(path_);
        for (int i = 0; i < kRounds; ++i) {
            if (!ini.WriteInt(section, "k" + std::to_string(i), i)) return false;
            (void)ini.ReadInt(section, "k0", -1);
        }
        return true;
    };
    std::vector<pid_t> children;
    for (const char* section : {"Monitor", "Collector"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(hammer(section) ? 0 : 1);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    IniFile ini(path_);
    for (const char* section : {"Monitor", "Collector"}) {
        EXPECT_EQ(ini.Keys(section).size(), static_cast<std::size_t>(kRounds)) << section;
    }
    EXPECT_EQ(Entries(), (Strings{"Test.ini"}));
}

TEST_F(IniFileTest, AProgramsReadAndWriteBackKeepsOthersOutUntilItEnds) {
    Put("[User]\r\nUser=a\r\n");
    {
        IniFileLock held(path_);
        EXPECT_TRUE(held.Held());
        // Its own writes go on under it.
        IniFile ini(path_);
        EXPECT_TRUE(ini.WriteString("User", "User", "b"));
        EXPECT_TRUE(ini.Edit([](IniFile::Editor& e) { e.WriteString("User", "Mode", "passive"); }));
        // Another program would wait.
        const FileLock other = FileLock::TryOf(path_);
        EXPECT_FALSE(other.Held());
        EXPECT_EQ(other.Error(), EWOULDBLOCK);
    }
    EXPECT_TRUE(FileLock::TryOf(path_).Held());
    EXPECT_EQ(IniFile(path_).ReadString("User", "User"), "b");
    EXPECT_EQ(Entries(), (Strings{"Test.ini"}));
}

TEST_F(IniFileTest, ALockFileNameTakenByAnythingElseStopsEveryWriteAndSaysWhy) {
    // A folder, a link or a pipe where the lock file belongs: no write goes
    // on without the lock (four writers would lose each other's keys), each
    // says why, and reading goes on.
    const fs::path lock = FileLock::LockFileOf(path_);
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* said;
    };
    const std::vector<Case> cases{
        {"a folder", [&] { fs::create_directory(lock); }, "is a folder"},
        {"a link to a file", [&] { fs::create_symlink(root_ / "elsewhere", lock); }, "is a link"},
        {"a link to nothing", [&] { fs::create_symlink(root_ / "gone" / "x", lock); }, "is a link"},
        {"a pipe", [&] { ::mkfifo(lock.c_str(), 0644); }, "is not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("[User]\r\nUser=a\r\n");
        std::ofstream(root_ / "elsewhere") << "";
        c.make();
        std::vector<std::string> told;
        {
            const ScopedLockReport report([&told](const std::string& line) { told.push_back(line); });
            IniFile ini(path_);
            EXPECT_FALSE(ini.WriteString("User", "User", "b"));
            EXPECT_NE(ini.LastError(), 0);
            EXPECT_FALSE(ini.Edit([](IniFile::Editor& e) { e.WriteString("User", "Mode", "passive"); }));
            EXPECT_FALSE(ini.DeleteSection("User"));
            EXPECT_FALSE(WriteTextSetting(ini, "User", "User", "c"));
            const IniFileLock held(path_);
            EXPECT_FALSE(held.Held());
            EXPECT_EQ(held.Failure(), LockFailure::NotAFile);
            EXPECT_EQ(ReadTextSetting(ini, "User", "User"), "a");
        }
        EXPECT_EQ(Get(), "[User]\r\nUser=a\r\n");
        ASSERT_FALSE(told.empty());
        EXPECT_NE(told.front().find("Nothing is written to " + path_.string()), std::string::npos) << told.front();
        EXPECT_NE(told.front().find(lock.string() + " " + c.said), std::string::npos) << told.front();
        fs::remove_all(lock);
        fs::remove(root_ / "elsewhere");
        // Gone, the writes go on.
        EXPECT_TRUE(IniFile(path_).WriteString("User", "User", "b"));
        EXPECT_EQ(Entries(), (Strings{"Test.ini"}));
    }
}

TEST_F(IniFileTest, AWaitForAHungHolderIsBoundedToldAndEndsAtARequestToEnd) {
    // Another program took the lock and hangs (stopped, or stuck): a write
    // waits for it only so long, says so, and gives up without writing;
    // asked to end meanwhile, it ends its wait at once.
    Put("[BackupLog]\r\nlastResult=0\r\n");
    int held[2];
    int done[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const IniFileLock lock(path_);
        char c = lock.Held() ? 'h' : 'n';
        if (::write(held[1], &c, 1) != 1) ::_exit(2);
        // Hangs until the test ends (a minute at most).
        pollfd p{done[0], POLLIN, 0};
        ::poll(&p, 1, 60000);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    ASSERT_EQ(c, 'h');
    std::vector<std::string> told;
    std::mutex toldMutex;
    const auto said = [&](const std::string& words) {
        const std::lock_guard guard(toldMutex);
        return std::any_of(told.begin(), told.end(), [&](const std::string& l) { return l.find(words) != std::string::npos; });
    };
    {
        InstallCloseSignalHandler();
        ResetCloseRequestForTesting();
        SetLockWaitLimit(std::chrono::minutes(10));
        const ScopedLockReport report([&](const std::string& line) {
            {
                const std::lock_guard guard(toldMutex);
                told.push_back(line);
            }
            // A request to end (as the monitor sends an overrunning collector).
            if (line.rfind("Waiting for the lock", 0) == 0) ::kill(::getpid(), SIGTERM);
        });
        const auto start = std::chrono::steady_clock::now();
        IniFile ini(path_);
        EXPECT_FALSE(ini.WriteString("BackupLog", "lastResult", "4"));
        EXPECT_EQ(ini.LastError(), EINTR);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(5));
        EXPECT_TRUE(said("Stopped waiting for the lock " + FileLock::LockFileOf(path_).string()));
        ResetCloseRequestForTesting();
    }
    {
        told.clear();
        SetLockWaitLimit(std::chrono::milliseconds(1500));
        const ScopedLockReport report([&](const std::string& line) {
            const std::lock_guard guard(toldMutex);
            told.push_back(line);
        });
        IniFile ini(path_);
        EXPECT_FALSE(ini.WriteString("BackupLog", "lastResult", "4"));
        EXPECT_EQ(ini.LastError(), ENOLCK);
        EXPECT_TRUE(said("Gave up waiting for the lock " + FileLock::LockFileOf(path_).string() +
                         ": another program held it for "));
        EXPECT_TRUE(said("Nothing is written to " + path_.string()));
        // The next write does not wait all over again while it is held.
        SetLockWaitLimit(std::chrono::minutes(10));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ini.WriteString("BackupLog", "lastResult", "5"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(5));
        EXPECT_TRUE(said("is still held by another program; not waited for again"));
    }
    c = 'g';
    ASSERT_EQ(::write(done[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    SetLockWaitLimit(std::nullopt);
    for (int fd : {held[0], held[1], done[0], done[1]}) ::close(fd);
    // Once it is free, writes go on at once.
    EXPECT_TRUE(IniFile(path_).WriteString("BackupLog", "lastResult", "6"));
    EXPECT_EQ(Get(), "[BackupLog]\r\nlastResult=6\r\n");
}

// Every value reads back as it was written, by every way a value is written
// and read, in an 8-bit file and in a UTF-16 one: a value in matching
// quotes, which reading would take off, is held in one more pair of quotes,
// which reading takes off again, as Windows's reading does.
TEST_F(IniFileTest, EveryValueReadsBackAsWritten) {
    struct Case {
        std::string value;
        std::string stored;  // the line in an 8-bit file
    };
    const std::vector<Case> cases{
        {R"("C:\out dir" "D:\in dir")", R"(k=""C:\out dir" "D:\in dir"")"},
        {"\"K\xC3\xBC" "che 2\" \"/x\"", "k=\"\"K\xFC" "che 2\" \"/x\"\""},
        {"\"quoted\"", "k=\"\"quoted\"\""},
        {"'single'", "k=\"'single'\""},
        {"\"\"", "k=\"\"\"\""},
        {"\"", "k=\""},
        {"\"open", "k=\"open"},
        {"'mixed\"", "k='mixed\""},
        {"a \"b\" c", "k=a \"b\" c"},
        {"'in quotes' ", "k=\"'in quotes' \""},
        {"plain", "k=plain"},
        {"", "k="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        for (const bool utf16 : {false, true}) {
            SCOPED_TRACE(utf16 ? "UTF-16 file" : "8-bit file");
            fs::remove(path_);
            IniFile ini(path_);
            ini.SetCreateAsUtf16(utf16);
            ASSERT_TRUE(WriteTextSetting(ini, "Task", "k", c.value));
            if (!utf16) {
                EXPECT_EQ(Get(), "[Task]\r\n" + c.stored + "\r\n");
            }
            EXPECT_EQ(ReadTextSetting(ini, "Task", "k", "def"), c.value);
            EXPECT_EQ(WideToUtf8(ini.ReadStringW(u"Task", u"k")), c.value);
            EXPECT_EQ(WideToUtf8(IniSnapshot(path_).ReadStringW(u"Task", u"k")), c.value);
            // Written again as it reads: the file keeps its bytes.
            const std::string before = Get();
            ASSERT_TRUE(ini.WriteStringW(u"Task", u"k", Utf8ToWide(c.value)));
            EXPECT_EQ(Get(), before);
            // The several-changes way, over another value.
            ASSERT_TRUE(ini.WriteString("Task", "k", "other"));
            ASSERT_TRUE(ini.Edit([&](IniFile::Editor& e) { e.WriteStringW(u"Task", u"k", Utf8ToWide(c.value)); }));
            EXPECT_EQ(WideToUtf8(ini.ReadStringW(u"Task", u"k")), c.value);
        }
    }
}

// YrqFtp.ini holds the uploads' passwords and the desk's dial-up keys. In an
// installation shared by a group, the installer's service and the person at
// the desk write it in turns: each keeps the other's keys, and nobody
// outside the installation reads it, with no hand step.
TEST_F(IniFileTest, APasswordFileSharedByTheInstallationKeepsEveryWritersKeys) {
    constexpr gid_t kShared = 4243;
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
    ASSERT_EQ(::chown(root_.c_str(), 0, kShared), 0);
    ASSERT_EQ(::chmod(root_.c_str(), 02775), 0);
    const fs::path file = root_ / "YrqFtp.ini";
    const mode_t old = ::umask(022);
    auto write = [&file](const std::vector<std::pair<std::string, std::string>>& keys) {
        IniFile ini(file);
        ini.SetCreateOwnerOnly(true);
        for (const auto& [key, value] : keys)
            if (!ini.WriteString(key == "PassWord" ? "User" : "DialUpMode", key, value)) return 10 + ini.LastError();
        return 0;
    };
    EXPECT_EQ(write({{"PassWord", "installer"}}), 0);
    const auto desk = testutil::AsAnotherUser(
        [&] {
            ::umask(077);
            return write({{"DialUp", "1"}, {"OperatingSystem", "WindowsNT"}, {"UsePhoneBook", "No"}});
        },
        {kShared});
    ::umask(022);
    if (!desk) GTEST_SKIP() << "only root can act as another user";
    EXPECT_EQ(*desk, 0) << "the desk reads and writes the installer's file";
    EXPECT_EQ(write({{"PassWord", "again"}}), 0);
    ::umask(old);
    const IniFile ini(file);
    EXPECT_EQ(ini.ReadString("User", "PassWord"), "again");
    for (const char* key : {"DialUp", "OperatingSystem", "UsePhoneBook"})
        EXPECT_TRUE(ini.KeyExists("DialUpMode", key)) << key;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_gid, kShared);
}

// A user who cannot read such a file (its maker closed it to his group by
// hand) never writes it: the write would lose every key it holds.
TEST_F(IniFileTest, AUserWhoCannotReadAPasswordFileLeavesIt) {
    constexpr gid_t kShared = 4244;
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
    ASSERT_EQ(::chown(root_.c_str(), 0, kShared), 0);
    ASSERT_EQ(::chmod(root_.c_str(), 02775), 0);
    Put("[User]\r\nPassWord=installer\r\n");
    ASSERT_EQ(::chown(path_.c_str(), 0, kShared), 0);
    ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
    const auto desk = testutil::AsAnotherUser(
        [&] {
            IniFile ini(path_);
            ini.SetCreateOwnerOnly(true);
            const bool written = ini.WriteString("DialUpMode", "DialUp", "1");
            return !written && ini.LastError() == EACCES ? 0 : 1;
        },
        {kShared});
    if (!desk) GTEST_SKIP() << "only root can act as another user";
    EXPECT_EQ(*desk, 0);
    EXPECT_EQ(Get(), "[User]\r\nPassWord=installer\r\n");
}
