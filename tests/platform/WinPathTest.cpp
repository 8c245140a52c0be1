// Windows paths, drives and the program's folders (platform/WinPath.h).
#include "platform/WinPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pallix;

namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }
private:
    std::string name_;
    std::optional<std::string> old_;
};

class WinPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "pallix-winpath-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
    }
    void TearDown() override {
        OverrideProgramPathForTesting({});
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void Touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    fs::path root_;
};

}  // namespace

TEST_F(WinPathTest, GetEnvTellsUnsetFromEmpty) {
    {
        ScopedEnv e("PALLIX_TEST_VARIABLE", nullptr);
        EXPECT_FALSE(GetEnv("PALLIX_TEST_VARIABLE").has_value());
    }
    {
        ScopedEnv e("PALLIX_TEST_VARIABLE", "");
        ASSERT_TRUE(GetEnv("PALLIX_TEST_VARIABLE").has_value());
        EXPECT_EQ(*GetEnv("PALLIX_TEST_VARIABLE"), "");
    }
    {
        ScopedEnv e("PALLIX_TEST_VARIABLE", "abc");
        EXPECT_EQ(GetEnv("PALLIX_TEST_VARIABLE").value_or(""), "abc");
    }
}

TEST_F(WinPathTest, DriveCDefaultsToDriveCBesideTheInstallationRoot) {
    ScopedEnv drives("PALLIX_DRIVES", nullptr);
    // <root>/install/POSInterface/PCPallix: the installation root is <root>/install.
    OverrideProgramPathForTesting(root_ / "install" / "POSInterface" / "PCPallix");
    EXPECT_EQ(DriveFolder('C'), root_ / "drive_c");
    EXPECT_EQ(DriveFolder('c'), root_ / "drive_c");
    EXPECT_FALSE(DriveFolder('D').has_value());
    EXPECT_FALSE(DriveFolder('1').has_value());
}

TEST_F(WinPathTest, DrivesFromEnvironment) {
    ScopedEnv drives("PALLIX_DRIVES", "C=/srv/pallix/c; d = /mnt/d ;E:=/media/e/;junk;F=");
    EXPECT_EQ(DriveFolder('C'), fs::path("/srv/pallix/c"));
    EXPECT_EQ(DriveFolder('D'), fs::path("/mnt/d"));
    EXPECT_EQ(DriveFolder('e'), fs::path("/media/e/"));
    EXPECT_FALSE(DriveFolder('F').has_value());
    EXPECT_FALSE(DriveFolder('G').has_value());
}

TEST_F(WinPathTest, DriveCStaysMappedWhenTheListLeavesItOut) {
    ScopedEnv drives("PALLIX_DRIVES", "D=/mnt/d");
    OverrideProgramPathForTesting(root_ / "install" / "POSInterface" / "PCPallix");
    EXPECT_EQ(DriveFolder('C'), root_ / "drive_c");
}

// Settings hold paths in the ANSI code page; the file system holds UTF-8.
TEST_F(WinPathTest, AnsiPathsFromTheSettingsBecomeFileSystemNames) {
    ScopedEnv drives("PALLIX_DRIVES", ("C=" + (root_ / "c").string()).c_str());
    EXPECT_EQ(FromAnsiWindowsPath("C:\\Sortie Cr\xe8me\\PRODUCT.PCP"), root_ / "c" / "Sortie Cr\u00e8me" / "PRODUCT.PCP");
    EXPECT_EQ(FromAnsiWindowsPath("Data\\Caf\xe9", root_), root_ / "Data" / "Caf\u00e9");
}

TEST_F(WinPathTest, FromWindowsPathAbsoluteForms) {
    std::string driveMap = "C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string();
    ScopedEnv drives("PALLIX_DRIVES", driveMap.c_str());
    // A trailing backslash is dropped: the result names the folder.
    EXPECT_EQ(FromWindowsPath("C:\\POSDataForXWC\\"), root_ / "c" / "POSDataForXWC");
    EXPECT_EQ(FromWindowsPath("C:\\POSDataForXWC\\file.csv"), root_ / "c" / "POSDataForXWC" / "file.csv");
    EXPECT_EQ(FromWindowsPath("c:/a/b"), root_ / "c" / "a" / "b");
    EXPECT_EQ(FromWindowsPath("D:\\x"), root_ / "d" / "x");
    EXPECT_EQ(FromWindowsPath("C:"), root_ / "c");
    EXPECT_EQ(FromWindowsPath("C:\\"), root_ / "c");
    // A leading backslash means the root of drive C.
    EXPECT_EQ(FromWindowsPath("\\out\\today"), root_ / "c" / "out" / "today");
    // "." and ".." are folded as Windows does.
    EXPECT_EQ(FromWindowsPath("C:\\a\\.\\b\\..\\c"), root_ / "c" / "a" / "c");
    // Unmapped drive: a path every file operation fails on.
    EXPECT_EQ(FromWindowsPath("Q:\\x\\y.txt"), fs::path("/nonexistent-drive-Q/x/y.txt"));
}

TEST_F(WinPathTest, FromWindowsPathNeverClimbsAboveTheDriveRoot) {
    std::string driveMap = "C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string();
    ScopedEnv drives("PALLIX_DRIVES", driveMap.c_str());
    // On Windows ".." at the root of a drive stays at the root.
    const struct {
        const char* windows;
        fs::path linux;
    } cases[] = {
        {"C:\\..", root_ / "c"},
        {"C:\\..\\..\\etc\\passwd", root_ / "c" / "etc" / "passwd"},
        {"C:\\a\\..\\..\\b", root_ / "c" / "b"},
        {"D:/../d2/x", root_ / "d" / "d2" / "x"},
        {"C:..\\x", root_ / "c" / "x"},
        {"\\..\\..\\x", root_ / "c" / "x"},
        {"C:\\a\\b\\..\\c", root_ / "c" / "a" / "c"},
    };
    for (const auto& c : cases) EXPECT_EQ(FromWindowsPath(c.windows), c.linux) << c.windows;
}

TEST_F(WinPathTest, FromWindowsPathKeepsALinuxPathUnderADriveFolder) {
    std::string driveMap = "C=" + (root_ / "c").string();
    ScopedEnv drives("PALLIX_DRIVES", driveMap.c_str());
    fs::path already = root_ / "c" / "data" / "x.ini";
    EXPECT_EQ(FromWindowsPath(already.string()), already);
    EXPECT_EQ(FromWindowsPath(FromWindowsPath("C:\\data\\x.ini").string()), already);
}

TEST_F(WinPathTest, FromWindowsPathRelative) {
    EXPECT_EQ(FromWindowsPath("Data\\Inbox", root_), root_ / "Data" / "Inbox");
    EXPECT_EQ(FromWindowsPath("..\\up.txt", root_ / "sub"), root_ / "up.txt");
    EXPECT_EQ(FromWindowsPath("rel.txt"), (fs::current_path() / "rel.txt").lexically_normal());
}

TEST_F(WinPathTest, FromWindowsPathResolvesCase) {
    std::string driveMap = "C=" + (root_ / "c").string();
    ScopedEnv drives("PALLIX_DRIVES", driveMap.c_str());
    Touch(root_ / "c" / "POSDataForXWC" / "Kitchen.CSV");
    EXPECT_EQ(FromWindowsPath("c:\\posdataforxwc\\KITCHEN.csv"), root_ / "c" / "POSDataForXWC" / "Kitchen.CSV");
    // A new file keeps the name as written, inside the existing folder.
    EXPECT_EQ(FromWindowsPath("C:\\POSDATAFORXWC\\New\\File.txt"), root_ / "c" / "POSDataForXWC" / "New" / "File.txt");
}

TEST_F(WinPathTest, ToWindowsPath) {
    std::string driveMap = "C=" + (root_ / "c").string() + ";D=" + (root_ / "c" / "mnt" / "d").string();
    ScopedEnv drives("PALLIX_DRIVES", driveMap.c_str());
    EXPECT_EQ(ToWindowsPath(root_ / "c" / "POSDataForXWC" / "a.csv"), "C:\\POSDataForXWC\\a.csv");
    EXPECT_EQ(ToWindowsPath(root_ / "c" / "POSDataForXWC/"), "C:\\POSDataForXWC\\");
    EXPECT_EQ(ToWindowsPath(root_ / "c"), "C:\\");
    // The drive whose folder is the longest match wins.
    EXPECT_EQ(ToWindowsPath(root_ / "c" / "mnt" / "d" / "x"), "D:\\x");
    // Not under a drive folder: the Linux path behind the prefix that says so.
    EXPECT_EQ(ToWindowsPath("/elsewhere/file"), "\\\\?\\unix\\elsewhere\\file");
    EXPECT_EQ(ToWindowsPath("Data/Inbox"), "Data\\Inbox");
    // Round trip.
    EXPECT_EQ(ToWindowsPath(FromWindowsPath("C:\\POSDataForXWC\\file.csv")), "C:\\POSDataForXWC\\file.csv");
}

// An installation whose root lies on no drive (PALLIX_DRIVES unset, drive C
// beside the root): a folder written to a settings file, and a name appended
// to it as the programs do, come back to the same Linux folder.
TEST_F(WinPathTest, PathsOnNoDriveRoundTripThroughTheSettingsForm) {
    ScopedEnv drives("PALLIX_DRIVES", nullptr);
    OverrideProgramPathForTesting(root_ / "install" / "YRQ Pallix" / "YRQ");
    fs::create_directories(root_ / "install" / "YRQ Pallix" / "Data" / "Inbox");
    const fs::path folder = root_ / "install" / "YRQ Pallix";
    const std::string written = ToWindowsPath(fs::path(folder.string() + "/"));
    EXPECT_EQ(written, "\\\\?\\unix" + [&] {
        std::string s = folder.string() + "\\";
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }());
    const struct {
        std::string windows;
        fs::path linux;
    } cases[] = {
        {written, folder},
        {written + "Data\\InBox\\", folder / "Data" / "Inbox"},    // the broadband uploader's folder
        {written + "\\Data\\InBox\\", folder / "Data" / "Inbox"},  // the dial-up uploader's
        {written + "YRQeod", folder / "YRQeod"},
        {"\\\\?\\UNIX\\" + folder.relative_path().string(), folder},  // the prefix in any case
        {"//?/unix" + folder.string(), folder},
        {"\\\\?\\unix\\..\\..\\x", fs::path("/x")},
        {"\\\\?\\unix", fs::path("/")},
    };
    for (const auto& c : cases) EXPECT_EQ(FromWindowsPath(c.windows), c.linux) << c.windows;
    // Drive C (beside the root) keeps its form, and so does a path under it.
    EXPECT_EQ(ToWindowsPath(root_ / "drive_c" / "out"), "C:\\out");
    EXPECT_EQ(FromWindowsPath("\\out"), root_ / "drive_c" / "out");
    // A name that only begins like the prefix is a path on drive C.
    EXPECT_EQ(FromWindowsPath("\\\\?\\unixes\\a"), root_ / "drive_c" / "?" / "unixes" / "a");
}

TEST_F(WinPathTest, JoinWindows) {
    EXPECT_EQ(JoinWindows(root_, "Data\\Inbox"), root_ / "Data" / "Inbox");
    fs::create_directories(root_ / "DATA");
    EXPECT_EQ(JoinWindows(root_, "data\\Inbox"), root_ / "DATA" / "Inbox");
    std::string driveMap = "C=" + (root_ / "c").string();
    ScopedEnv drives("PALLIX_DRIVES", driveMap.c_str());
    EXPECT_EQ(JoinWindows(root_, "C:\\abs"), root_ / "c" / "abs");
}

TEST_F(WinPathTest, WindowsFolder) {
    std::string driveMap = "C=" + (root_ / "c").string();
    ScopedEnv drives("PALLIX_DRIVES", driveMap.c_str());
    {
        ScopedEnv windir("PALLIX_WINDIR", nullptr);
        EXPECT_EQ(WindowsFolder(), root_ / "c" / "Windows");
        fs::create_directories(root_ / "c" / "WINDOWS");
        EXPECT_EQ(WindowsFolder(), root_ / "c" / "WINDOWS");
    }
    {
        ScopedEnv windir("PALLIX_WINDIR", (root_ / "win").c_str());
        EXPECT_EQ(WindowsFolder(), root_ / "win");
    }
    {
        ScopedEnv windir("PALLIX_WINDIR", "C:\\WinNT");
        EXPECT_EQ(WindowsFolder(), root_ / "c" / "WinNT");
    }
}

TEST_F(WinPathTest, ProgramPathIsTheRealExecutable) {
    OverrideProgramPathForTesting({});
    fs::path exe = ProgramPath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_EQ(exe, fs::canonical("/proc/self/exe"));
    EXPECT_EQ(ProgramName(), "tests_platform");
    EXPECT_EQ(ProgramFolder(), exe.parent_path());
}

TEST_F(WinPathTest, ProgramPathOverride) {
    OverrideProgramPathForTesting(root_ / "POSInterface" / "PCPallix.exe");
    EXPECT_EQ(ProgramPath(), root_ / "POSInterface" / "PCPallix.exe");
    EXPECT_EQ(ProgramFolder(), root_ / "POSInterface");
    EXPECT_EQ(ProgramName(), "PCPallix");
    OverrideProgramPathForTesting(root_ / "YRQ Pallix" / "YRQeod");
    EXPECT_EQ(ProgramName(), "YRQeod");
    OverrideProgramPathForTesting({});
    EXPECT_EQ(ProgramName(), "tests_platform");
}

TEST_F(WinPathTest, SiblingFolder) {
    OverrideProgramPathForTesting(root_ / "POSInterface" / "PCPallix");
    EXPECT_EQ(SiblingFolder("YRQ Pallix"), root_ / "YRQ Pallix");
    fs::create_directories(root_ / "YRQ PALLIX");
    EXPECT_EQ(SiblingFolder("YRQ Pallix"), root_ / "YRQ PALLIX");
}

// An installation shared by a group: the programs in a tree only the
// installer may change, each program folder with a link to the folder of
// its settings and data in the group's tree.
TEST_F(WinPathTest, ADataLinkNamesWhereSettingsAndDataAreButNotWhereTheProgramsAre) {
    ScopedEnv drives("PALLIX_DRIVES", nullptr);
    const fs::path programs = root_ / "opt" / "pallix";
    const fs::path data = root_ / "srv" / "Pallix";
    for (const char* name : {"POSInterface", "YRQ Pallix"}) {
        fs::create_directories(programs / name);
        fs::create_directories(data / name);
        ::chmod((programs / name).c_str(), 0755);
    }
    fs::create_directory_symlink(data / "YRQ Pallix", programs / "YRQ Pallix" / kDataLink);
    fs::create_directory_symlink("../../../srv/Pallix/POSInterface", programs / "POSInterface" / kDataLink);

    OverrideProgramPathForTesting(programs / "YRQ Pallix" / "YRQ");
    EXPECT_EQ(ProgramFilesFolder(), programs / "YRQ Pallix");
    EXPECT_EQ(ProgramFolder(), data / "YRQ Pallix");
    EXPECT_EQ(SiblingFolder("POSInterface"), data / "POSInterface");
    EXPECT_EQ(ProgramFilesFolderOf(ProgramFolder()), programs / "YRQ Pallix");
    EXPECT_EQ(ProgramFilesFolderOf(fs::path((data / "YRQ Pallix").string() + "/")), programs / "YRQ Pallix");
    EXPECT_EQ(ProgramFilesFolderOf(SiblingFolder("POSInterface")), programs / "POSInterface");
    EXPECT_EQ(ProgramFilesFolderOf(root_ / "elsewhere"), root_ / "elsewhere");
    EXPECT_EQ(DriveFolder('C'), root_ / "srv" / "drive_c") << "drive C beside the data tree";

    OverrideProgramPathForTesting(programs / "POSInterface" / "PCPallix");
    EXPECT_EQ(ProgramFolder(), data / "POSInterface") << "a link relative to its folder";
    EXPECT_EQ(ProgramFilesFolder(), programs / "POSInterface");
    EXPECT_EQ(ProgramFilesFolderOf(SiblingFolder("YRQ Pallix")), programs / "YRQ Pallix");

    // A link in a folder that others than its owner may change is not
    // followed: they could point it anywhere.
    OverrideProgramPathForTesting(programs / "YRQ Pallix" / "YRQ");
    ::chmod((programs / "YRQ Pallix").c_str(), 02775);
    EXPECT_EQ(ProgramFolder(), programs / "YRQ Pallix");
    EXPECT_EQ(ProgramFilesFolderOf(data / "YRQ Pallix"), data / "YRQ Pallix");
    ::chmod((programs / "YRQ Pallix").c_str(), 0755);
    EXPECT_EQ(ProgramFolder(), data / "YRQ Pallix");
    if (::geteuid() == 0) {
        // Nor is a link of another user than the folder's owner.
        ASSERT_EQ(::lchown((programs / "YRQ Pallix" / kDataLink).c_str(), 65534, 65534), 0);
        EXPECT_EQ(ProgramFolder(), programs / "YRQ Pallix");
    }

    // Without the link: everything beside the program, as ever.
    fs::remove(programs / "YRQ Pallix" / kDataLink);
    EXPECT_EQ(ProgramFolder(), programs / "YRQ Pallix");
    EXPECT_EQ(ProgramFilesFolder(), programs / "YRQ Pallix");
    EXPECT_EQ(ProgramFilesFolderOf(data / "YRQ Pallix"), data / "YRQ Pallix");
    EXPECT_EQ(DriveFolder('C'), root_ / "opt" / "drive_c");
}

TEST_F(WinPathTest, ResolveCase) {
    Touch(root_ / "Alpha" / "Beta" / "File.Txt");
    // Existing as written: unchanged.
    EXPECT_EQ(ResolveCase(root_ / "Alpha" / "Beta" / "File.Txt"), root_ / "Alpha" / "Beta" / "File.Txt");
    EXPECT_EQ(ResolveCase(root_ / "ALPHA" / "beta" / "FILE.TXT"), root_ / "Alpha" / "Beta" / "File.Txt");
    // The missing tail is kept as written.
    EXPECT_EQ(ResolveCase(root_ / "alpha" / "NEW" / "Name.TXT"), root_ / "Alpha" / "NEW" / "Name.TXT");
    EXPECT_EQ(ResolveCase(root_ / "alpha/"), fs::path((root_ / "Alpha").string() + "/"));
    EXPECT_EQ(ResolveCase(fs::path()), fs::path());
}

TEST_F(WinPathTest, ResolveCaseTakesTheFirstInNameOrderWhenNamesDifferOnlyInCase) {
    Touch(root_ / "abc");
    Touch(root_ / "ABC");
    Touch(root_ / "Abc");
    EXPECT_EQ(ResolveCase(root_ / "aBC"), root_ / "ABC");
}

TEST_F(WinPathTest, ResolveCaseOfARelativePath) {
    Touch(root_ / "Sub" / "X.txt");
    std::error_code ec;
    fs::path old = fs::current_path();
    fs::current_path(root_);
    fs::path got = ResolveCase("sub/x.TXT");
    fs::current_path(old, ec);
    EXPECT_EQ(got, fs::path("Sub/X.txt"));
}

TEST_F(WinPathTest, NamesEqualAndNameLess) {
    EXPECT_TRUE(NamesEqual("KitchenPallix.CSV", "kitchenpallix.csv"));
    EXPECT_FALSE(NamesEqual("a", "ab"));
    EXPECT_FALSE(NamesEqual("\xC3\xA9", "\xC3\x89"));  // only ASCII letters fold
    EXPECT_TRUE(NameLess("apple", "Banana"));
    EXPECT_TRUE(NameLess("APPLE", "banana"));
    EXPECT_FALSE(NameLess("Apple", "apple"));
    EXPECT_FALSE(NameLess("apple", "Apple"));
    EXPECT_TRUE(NameLess("a", "ab"));
    // As NTFS orders names: letters fold to upper case, so '_' sorts after them.
    EXPECT_TRUE(NameLess("abc", "a_c"));
    EXPECT_TRUE(NameLess("file1", "file2"));
}
