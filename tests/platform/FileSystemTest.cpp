// File operations with Windows behaviour (platform/FileSystem.h).
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "tests/common/FailingSync.h"
#include "tests/platform/LockTestUtil.h"

#include <cerrno>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pallix;

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { root_ = MakeTemp(fs::temp_directory_path()); }
    void TearDown() override {
        for (const auto& dir : cleanup_) {
            std::error_code ec;
            // Read-only files block nothing for root, but restore modes to be safe.
            for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
            }
            fs::remove_all(dir, ec);
        }
        fs::remove_all(root_);
    }
    fs::path MakeTemp(const fs::path& parent) {
        std::string tmpl = (parent / "pallix-fs-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return {};
        if (!root_.empty()) cleanup_.push_back(tmpl);
        return tmpl;
    }
    void Put(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Get(const fs::path& p) {
        std::string s;
        EXPECT_TRUE(ReadFileBytes(p, s)) << p;
        return s;
    }
    static mode_t Mode(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path root_;
    std::vector<fs::path> cleanup_;
};

}  // namespace

TEST(FileSystemWildcard, Matches) {
    EXPECT_TRUE(WildcardMatch("*.csv", "Sales.CSV"));
    EXPECT_TRUE(WildcardMatch("*.CSV", "sales.csv"));
    EXPECT_FALSE(WildcardMatch("*.csv", "sales.csv.bak"));
    EXPECT_TRUE(WildcardMatch("KitchenPallix??????Sun.csv", "kitchenpallix200105sun.CSV"));
    EXPECT_FALSE(WildcardMatch("KitchenPallix??????Sun.csv", "KitchenPallix20010Sun.csv"));
    EXPECT_FALSE(WildcardMatch("KitchenPallix??????Sun.csv", "KitchenPallix2001055Sun.csv"));
    EXPECT_TRUE(WildcardMatch("*", "anything.at.all"));
    EXPECT_TRUE(WildcardMatch("*", ""));
    EXPECT_TRUE(WildcardMatch("a*b*c", "aXXbYYc"));
    EXPECT_TRUE(WildcardMatch("a*b*c", "abbbc"));
    EXPECT_FALSE(WildcardMatch("a*b*c", "abbbcd"));
    EXPECT_TRUE(WildcardMatch("**x", "abx"));
    EXPECT_FALSE(WildcardMatch("?", ""));
    EXPECT_TRUE(WildcardMatch("exact.txt", "EXACT.TXT"));
    // "*.*" also matches a name without a dot, as on Windows.
    EXPECT_TRUE(WildcardMatch("*.*", "README"));
    // A pattern ending in '.' matches names without an extension.
    EXPECT_TRUE(WildcardMatch("*.", "README"));
    EXPECT_FALSE(WildcardMatch("*.", "readme.txt"));
    // '?' stands for one character, also a multi-byte one.
    EXPECT_TRUE(WildcardMatch("caf?.txt", "caf\xC3\xA9.txt"));
    EXPECT_FALSE(WildcardMatch("caf??.txt", "caf\xC3\xA9.txt"));
    // A pattern ending in ".*" also matches the name without an extension.
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"README.*", "readme", true},       {"README.*", "readme.txt", true},
        {"README.*", "readme2", false},     {"R*.*", "Report", true},
        {"a.*", "a.b.c", true},             {"a.b.*", "a.b", true},
        {"a.b.*", "a", false},              {"[x]*.csv", "[X]1.csv", true},
        {"[x]*.csv", "x1.csv", false},      {"?", "a", true},
        {"?", "ab", false},                 {"*.csv", ".csv", true},
        {"a?c", "a.c", true},               {"*.csv.*", "x.csv", true},
    };
    for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FileSystemTest, FindFilesPatternListsAndOrder) {
    for (const char* n : {"b.csv", "A.CSV", "c.txt", "_u.csv", "Z.csv", "d.log", "a.csv.bak"}) Put(root_ / n, "x");
    fs::create_directories(root_ / "Folder.csv");
    EXPECT_EQ(FindFiles(root_, "*.csv"), (std::vector<std::string>{"A.CSV", "b.csv", "Z.csv", "_u.csv"}));
    EXPECT_EQ(FindFiles(root_, "*.csv; *.TXT"), (std::vector<std::string>{"A.CSV", "b.csv", "c.txt", "Z.csv", "_u.csv"}));
    EXPECT_EQ(FindFiles(root_, "*.csv", FindWhat::Folders), (std::vector<std::string>{"Folder.csv"}));
    EXPECT_EQ(FindFiles(root_, "*.csv", FindWhat::Both),
              (std::vector<std::string>{"A.CSV", "b.csv", "Folder.csv", "Z.csv", "_u.csv"}));
    EXPECT_EQ(FindFiles(root_, "*").size(), 7u);  // "." and ".." never appear
    EXPECT_TRUE(FindFiles(root_, "").empty());
    EXPECT_TRUE(FindFiles(root_ / "missing", "*").empty());
    // The folder itself is found without regard to case.
    Put(root_ / "Sub" / "x.csv", "x");
    EXPECT_EQ(FindFiles(root_ / "SUB", "*.CSV"), (std::vector<std::string>{"x.csv"}));
}

TEST_F(FileSystemTest, ExistsAndSize) {
    Put(root_ / "File.txt", "12345");
    EXPECT_TRUE(FileExists(root_ / "File.txt"));
    EXPECT_TRUE(FileExists(root_ / "FILE.TXT"));
    EXPECT_FALSE(FileExists(root_));
    EXPECT_TRUE(FolderExists(root_));
    EXPECT_FALSE(FolderExists(root_ / "File.txt"));
    EXPECT_FALSE(FileExists(root_ / "nope"));
    EXPECT_EQ(FileSize(root_ / "file.txt"), std::optional<std::uint64_t>(5));
    EXPECT_FALSE(FileSize(root_ / "nope").has_value());
    EXPECT_FALSE(FileSize(root_).has_value());
}

TEST_F(FileSystemTest, CopyFile) {
    Put(root_ / "a.txt", "alpha");
    Put(root_ / "b.txt", "beta");
    EXPECT_FALSE(CopyFile(root_ / "a.txt", root_ / "b.txt", true));
    EXPECT_EQ(Get(root_ / "b.txt"), "beta");
    EXPECT_TRUE(CopyFile(root_ / "a.txt", root_ / "b.txt", false));
    EXPECT_EQ(Get(root_ / "b.txt"), "alpha");
    EXPECT_TRUE(CopyFile(root_ / "A.TXT", root_ / "c.txt", true));
    EXPECT_EQ(Get(root_ / "c.txt"), "alpha");
    EXPECT_FALSE(CopyFile(root_ / "missing", root_ / "d.txt", false));
    EXPECT_FALSE(CopyFile(root_ / "a.txt", root_ / "nofolder" / "d.txt", false));
    EXPECT_FALSE(CopyFile(root_ / "a.txt", root_ / "a.txt", false));
    EXPECT_EQ(Get(root_ / "a.txt"), "alpha");
    // No temporary file is left behind.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(FileSystemTest, CopyFileKeepsTheReadOnlyAttributeAndRefusesAReadOnlyTarget) {
    Put(root_ / "ro.txt", "ro");
    ASSERT_TRUE(SetReadOnly(root_ / "ro.txt", true));
    EXPECT_TRUE(CopyFile(root_ / "ro.txt", root_ / "copy.txt", false));
    EXPECT_TRUE(IsReadOnly(root_ / "copy.txt"));
    Put(root_ / "src.txt", "new");
    EXPECT_FALSE(CopyFile(root_ / "src.txt", root_ / "copy.txt", false));
    EXPECT_EQ(Get(root_ / "copy.txt"), "ro");
}

TEST_F(FileSystemTest, MoveFileWithoutReplace) {
    Put(root_ / "a.txt", "alpha");
    Put(root_ / "b.txt", "beta");
    EXPECT_FALSE(MoveFile(root_ / "a.txt", root_ / "b.txt", false));
    EXPECT_EQ(Get(root_ / "a.txt"), "alpha");
    EXPECT_EQ(Get(root_ / "b.txt"), "beta");
    EXPECT_TRUE(MoveFile(root_ / "A.txt", root_ / "c.txt", false));
    EXPECT_FALSE(FileExists(root_ / "a.txt"));
    EXPECT_EQ(Get(root_ / "c.txt"), "alpha");
    EXPECT_FALSE(MoveFile(root_ / "missing", root_ / "d.txt", false));
    // Folders move too.
    fs::create_directories(root_ / "dir1");
    EXPECT_TRUE(MoveFile(root_ / "dir1", root_ / "dir2", false));
    EXPECT_TRUE(FolderExists(root_ / "dir2"));
}

TEST_F(FileSystemTest, MoveFileWithReplace) {
    Put(root_ / "a.txt", "alpha");
    Put(root_ / "b.txt", "beta");
    EXPECT_TRUE(MoveFile(root_ / "a.txt", root_ / "B.TXT", true));
    EXPECT_FALSE(FileExists(root_ / "a.txt"));
    EXPECT_EQ(Get(root_ / "b.txt"), "alpha");
    // A read-only target is not replaced, as on Windows.
    Put(root_ / "c.txt", "gamma");
    ASSERT_TRUE(SetReadOnly(root_ / "b.txt", true));
    EXPECT_FALSE(MoveFile(root_ / "c.txt", root_ / "b.txt", true));
    EXPECT_EQ(Get(root_ / "b.txt"), "alpha");
    EXPECT_EQ(Get(root_ / "c.txt"), "gamma");
}

TEST_F(FileSystemTest, MoveFileChangesOnlyTheCaseOfAName) {
    Put(root_ / "name.txt", "n");
    EXPECT_TRUE(MoveFile(root_ / "name.txt", root_ / "NAME.TXT", false));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"NAME.TXT"}));
}

TEST_F(FileSystemTest, MoveFileAcrossFileSystems) {
    struct stat a {}, b {};
    if (::stat("/dev/shm", &b) != 0 || ::stat(root_.c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    fs::path other = MakeTemp("/dev/shm");
    ASSERT_FALSE(other.empty());
    Put(root_ / "a.txt", "alpha");
    ::chmod((root_ / "a.txt").c_str(), 0640);
    EXPECT_TRUE(MoveFile(root_ / "a.txt", other / "a.txt", false));
    EXPECT_FALSE(FileExists(root_ / "a.txt"));
    EXPECT_EQ(Get(other / "a.txt"), "alpha");
    EXPECT_EQ(Mode(other / "a.txt"), 0640u);

    Put(root_ / "b.txt", "beta");
    EXPECT_FALSE(MoveFile(root_ / "b.txt", other / "a.txt", false));
    EXPECT_EQ(Get(other / "a.txt"), "alpha");
    EXPECT_TRUE(FileExists(root_ / "b.txt"));
    EXPECT_TRUE(MoveFile(root_ / "b.txt", other / "a.txt", true));
    EXPECT_EQ(Get(other / "a.txt"), "beta");
    EXPECT_FALSE(FileExists(root_ / "b.txt"));
    // Nothing but the target in the other folder: the copy went through a temporary file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(other)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt"}));
}

TEST_F(FileSystemTest, DeleteFileRefusesReadOnly) {
    Put(root_ / "a.txt", "x");
    ASSERT_TRUE(SetReadOnly(root_ / "a.txt", true));
    EXPECT_TRUE(IsReadOnly(root_ / "A.TXT"));
    EXPECT_FALSE(DeleteFile(root_ / "a.txt"));
    EXPECT_TRUE(FileExists(root_ / "a.txt"));
    ASSERT_TRUE(SetReadOnly(root_ / "a.txt", false));
    EXPECT_FALSE(IsReadOnly(root_ / "a.txt"));
    EXPECT_TRUE(DeleteFile(root_ / "A.txt"));
    EXPECT_FALSE(FileExists(root_ / "a.txt"));
    EXPECT_FALSE(DeleteFile(root_ / "a.txt"));
    fs::create_directories(root_ / "dir");
    EXPECT_FALSE(DeleteFile(root_ / "dir"));
}

TEST_F(FileSystemTest, ReadOnlyIsTheOwnerWriteBit) {
    Put(root_ / "a.txt", "x");
    ::chmod((root_ / "a.txt").c_str(), 0664);
    ASSERT_TRUE(SetReadOnly(root_ / "a.txt", true));
    EXPECT_EQ(Mode(root_ / "a.txt"), 0444u);
    ASSERT_TRUE(SetReadOnly(root_ / "a.txt", false));
    EXPECT_EQ(Mode(root_ / "a.txt"), 0644u);
    ::chmod((root_ / "a.txt").c_str(), 0466);
    EXPECT_TRUE(IsReadOnly(root_ / "a.txt"));
    EXPECT_FALSE(SetReadOnly(root_ / "missing", true));
    EXPECT_FALSE(IsReadOnly(root_ / "missing"));
}

TEST_F(FileSystemTest, Folders) {
    EXPECT_TRUE(CreateFolder(root_ / "One"));
    EXPECT_TRUE(FolderExists(root_ / "One"));
    EXPECT_TRUE(CreateFolder(root_ / "ONE"));  // exists already (without regard to case)
    EXPECT_EQ(Entries(), (std::vector<std::string>{"One"}));
    EXPECT_FALSE(CreateFolder(root_ / "x" / "y"));  // one level only
    EXPECT_TRUE(CreateFolders(root_ / "x" / "y" / "z"));
    EXPECT_TRUE(FolderExists(root_ / "X" / "Y" / "Z"));
    EXPECT_TRUE(CreateFolders(root_ / "x" / "y" / "z"));
    Put(root_ / "file", "x");
    EXPECT_FALSE(CreateFolder(root_ / "file"));
    EXPECT_FALSE(CreateFolders(root_ / "file" / "sub"));
    EXPECT_FALSE(RemoveFolder(root_ / "x"));  // not empty
    EXPECT_TRUE(RemoveFolder(root_ / "X" / "y" / "Z"));
    EXPECT_FALSE(FolderExists(root_ / "x" / "y" / "z"));
    EXPECT_FALSE(RemoveFolder(root_ / "missing"));
}

TEST_F(FileSystemTest, ReadFileBytes) {
    std::string bytes("a\0b\r\n\xff", 6);
    Put(root_ / "bin", bytes);
    std::string got = "old";
    EXPECT_TRUE(ReadFileBytes(root_ / "BIN", got));
    EXPECT_EQ(got, bytes);
    EXPECT_FALSE(ReadFileBytes(root_ / "missing", got));
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(ReadFileBytes(root_, got));
}

// A read held to a bound: a file up to it is read whole; one byte more, or
// a device that never ends, is not read at all (EFBIG).
TEST_F(FileSystemTest, ReadFileBytesStopsAtItsBound) {
    Put(root_ / "ten", "0123456789");
    struct Case {
        fs::path file;
        std::uintmax_t bound;
        bool read;
    };
    for (const Case& c : {Case{root_ / "ten", 10, true}, Case{root_ / "ten", 9, false},
                          Case{"/dev/zero", 1 << 20, false}}) {
        SCOPED_TRACE(c.file.string() + " within " + std::to_string(c.bound));
        std::string got = "old";
        errno = 0;
        EXPECT_EQ(ReadFileBytes(c.file, got, c.bound), c.read);
        if (c.read) {
            EXPECT_EQ(got, "0123456789");
        } else {
            EXPECT_EQ(errno, EFBIG);
            EXPECT_TRUE(got.empty());
        }
    }
}

TEST_F(FileSystemTest, WriteFileAtomicNewFileModes) {
    mode_t old = ::umask(022);
    EXPECT_TRUE(WriteFileAtomic(root_ / "plain.txt", "plain"));
    EXPECT_TRUE(WriteFileAtomic(root_ / "secret.ini", "secret", NewFileModes::OwnerOnly));
    ::umask(old);
    EXPECT_EQ(Get(root_ / "plain.txt"), "plain");
    EXPECT_EQ(Get(root_ / "secret.ini"), "secret");
    EXPECT_EQ(Mode(root_ / "plain.txt"), 0644u);
    EXPECT_EQ(Mode(root_ / "secret.ini"), 0600u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"plain.txt", "secret.ini"}));
}

TEST_F(FileSystemTest, WriteFileAtomicKeepsTheModeAndReplacesTheFile) {
    Put(root_ / "Data.ini", "old contents");
    ::chmod((root_ / "Data.ini").c_str(), 0640);
    struct stat before {};
    ::stat((root_ / "Data.ini").c_str(), &before);
    EXPECT_TRUE(WriteFileAtomic(root_ / "DATA.INI", "new", NewFileModes::OwnerOnly));  // only a new file's
    EXPECT_EQ(Get(root_ / "Data.ini"), "new");
    EXPECT_EQ(Mode(root_ / "Data.ini"), 0640u);
    struct stat after {};
    ::stat((root_ / "Data.ini").c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);  // replaced by a rename, not rewritten in place
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Data.ini"}));
}

// The installation's users share a group; the desk user's change of a file
// the installer made leaves it in that group, with its modes, so the
// installer's programs still read it.
TEST_F(FileSystemTest, AnotherUserRewritingASharedFileKeepsItsGroup) {
    constexpr gid_t kShared = 4242;
    const fs::path file = root_ / "YrqFtp.ini";
    if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
    Put(file, "old");
    ASSERT_EQ(::chown(root_.c_str(), 0, kShared), 0);
    ASSERT_EQ(::chmod(root_.c_str(), 0770), 0);
    ASSERT_EQ(::chown(file.c_str(), 0, kShared), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    const auto desk = testutil::AsAnotherUser([&] { return WriteFileAtomic(file, "new", NewFileModes::OwnerOnly) ? 0 : 1; }, {kShared});
    if (!desk) GTEST_SKIP() << "only root can act as another user";
    ASSERT_EQ(*desk, 0);
    EXPECT_EQ(Get(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_NE(st.st_uid, 0u) << "the writer's file now";
    EXPECT_EQ(st.st_gid, kShared);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
}

TEST_F(FileSystemTest, WriteFileAtomicFailures) {
    EXPECT_FALSE(WriteFileAtomic(root_ / "missing" / "x.txt", "x"));
    EXPECT_FALSE(FolderExists(root_ / "missing"));
    Put(root_ / "ro.txt", "keep");
    ASSERT_TRUE(SetReadOnly(root_ / "ro.txt", true));
    EXPECT_FALSE(WriteFileAtomic(root_ / "ro.txt", "changed"));
    EXPECT_EQ(Get(root_ / "ro.txt"), "keep");
    fs::create_directories(root_ / "dir");
    EXPECT_FALSE(WriteFileAtomic(root_ / "dir", "x"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dir", "ro.txt"}));
}

// The folder's sync after the rename fails: the new file stands in place,
// but the write fails with the sync's error and says the file is placed;
// a write that fails otherwise, or the next that succeeds, does not.
TEST_F(FileSystemTest, WriteFileAtomicTellsAFolderSyncThatFailed) {
    Put(root_ / "Data.ini", "old");
    pallix::test::FailFolderSync(root_);
    errno = 0;
    EXPECT_FALSE(WriteFileAtomic(root_ / "DATA.INI", "new"));
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(Get(root_ / "Data.ini"), "new");
    EXPECT_EQ(WriteNotConfirmed(root_ / "data.ini"), EIO);
    EXPECT_EQ(WriteNotConfirmed(root_ / "other.ini"), 0);
    fs::create_directories(root_ / "dir");
    EXPECT_FALSE(WriteFileAtomic(root_ / "dir", "x"));
    EXPECT_EQ(WriteNotConfirmed(root_ / "dir"), 0);
    EXPECT_EQ(WriteNotConfirmed(root_ / "Data.ini"), 0);
    SetFolderSyncCall(nullptr);
    EXPECT_TRUE(WriteFileAtomic(root_ / "Data.ini", "newer"));
    EXPECT_EQ(WriteNotConfirmed(root_ / "Data.ini"), 0);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Data.ini", "dir"}));
}

TEST_F(FileSystemTest, WriteFileAtomicThroughASymbolicLink) {
    Put(root_ / "real.txt", "old");
    fs::create_symlink("real.txt", root_ / "link.txt");
    EXPECT_TRUE(WriteFileAtomic(root_ / "link.txt", "new"));
    EXPECT_TRUE(fs::is_symlink(root_ / "link.txt"));
    EXPECT_EQ(Get(root_ / "real.txt"), "new");
}

// In a folder another user may change (the installation's folders, given
// to a group the person at the desk is in), a name may be a link he
// planted to a file only the service's user may read or write: nothing
// is written through it (a write replaces the link itself, an append is
// refused), and what is read to be sent on is the folder's own file only.
TEST_F(FileSystemTest, NothingGoesThroughALinkInAFolderOthersMayChange) {
    const fs::path shared = root_ / "Inbox";
    fs::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    ASSERT_TRUE(OthersMayChangeFolder(shared));
    EXPECT_FALSE(OthersMayChangeFolder(root_)) << "this user's alone";
    const fs::path secret = root_ / "secret.txt";
    struct Case {
        const char* what;
        bool hardLink;
        std::function<bool(const fs::path&)> act;
        int error;          // errno of a refusal; 0: done
        bool replaced;      // the name holds a file of its own afterwards
    };
    const std::vector<Case> cases{
        {"append, symbolic link", false, [](const fs::path& p) { return AppendToFile(p, "log line\r\n"); }, ELOOP, false},
        {"append, hard link", true, [](const fs::path& p) { return AppendToFile(p, "log line\r\n"); }, EMLINK, false},
        {"append with sync", false, [](const fs::path& p) { return AppendToFile(p, "log line\r\n", true); }, ELOOP, false},
        {"whole write, symbolic link", false, [](const fs::path& p) { return WriteFileAtomic(p, "log line\r\n"); }, 0, true},
        {"whole write, hard link", true, [](const fs::path& p) { return WriteFileAtomic(p, "log line\r\n"); }, 0, true},
        {"read to send, symbolic link", false, [](const fs::path& p) { std::string b; return ReadOwnFileBytes(p, b); }, ELOOP, false},
        {"read to send, hard link", true, [](const fs::path& p) { std::string b; return ReadOwnFileBytes(p, b); }, EMLINK, false},
        {"whole read, symbolic link", false, [](const fs::path& p) { std::string b; return ReadFileBytes(p, b); }, ELOOP, false},
        {"copy, symbolic link", false,
         [](const fs::path& p) { return CopyFile(p, p.parent_path().parent_path() / "copied.raw", false); }, ELOOP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(secret, "root's own\n");
        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
        const fs::path name = shared / "R0001234_YRQLog_20260101.raw";
        fs::remove(name);
        if (c.hardLink) fs::create_hard_link(secret, name);
        else fs::create_symlink(secret, name);
        ASSERT_TRUE(LinkAt(name).has_value());
        errno = 0;
        const bool done = c.act(name);
        EXPECT_EQ(done, c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(Get(secret), "root's own\n") << "the target is never written";
        EXPECT_FALSE(fs::exists(root_ / "copied.raw")) << "nor copied";
        EXPECT_EQ(Mode(secret), 0600u);
        if (c.replaced) {
            EXPECT_FALSE(LinkAt(name).has_value());
            EXPECT_EQ(Get(name), "log line\r\n");
        }
        fs::remove(name);
    }
    // A pipe in its place is no file to read, and no wait.
    ASSERT_EQ(::mkfifo((shared / "pipe.raw").c_str(), 0666), 0);
    std::string bytes;
    EXPECT_FALSE(ReadOwnFileBytes(shared / "pipe.raw", bytes));
    EXPECT_EQ(errno, EINVAL);
    // The folder's own files are read and appended to as ever.
    EXPECT_TRUE(AppendToFile(shared / "own.raw", "a\r\n"));
    EXPECT_TRUE(AppendToFile(shared / "OWN.raw", "b\r\n"));
    EXPECT_TRUE(ReadOwnFileBytes(shared / "own.raw", bytes));
    EXPECT_EQ(bytes, "a\r\nb\r\n");
    EXPECT_TRUE(ReadFileBytes(shared / "own.raw", bytes));
    EXPECT_TRUE(CopyFile(shared / "own.raw", shared / "copy.raw", true));
    // In a folder of this user's alone a link is read as ever.
    fs::create_symlink(shared / "own.raw", root_ / "link.raw");
    EXPECT_TRUE(ReadFileBytes(root_ / "link.raw", bytes));
    EXPECT_EQ(bytes, "a\r\nb\r\n");
}

// A link where a log should be is replaced by a file of its own (the link
// goes, what it named stays as it was).
TEST_F(FileSystemTest, ReplaceLinkWithFileLeavesItsTarget) {
    Put(root_ / "secret.txt", "root's own\n");
    fs::create_symlink(root_ / "secret.txt", root_ / "FTPLogFile.txt");
    EXPECT_EQ(LinkAt(root_ / "FTPLogFile.txt"), "a link to " + (root_ / "secret.txt").string());
    ASSERT_TRUE(ReplaceLinkWithFile(root_ / "ftplogfile.txt"));
    EXPECT_FALSE(fs::is_symlink(root_ / "FTPLogFile.txt"));
    EXPECT_EQ(Get(root_ / "FTPLogFile.txt"), "");
    EXPECT_EQ(Get(root_ / "secret.txt"), "root's own\n");
    EXPECT_TRUE(AppendToFile(root_ / "FTPLogFile.txt", "x"));
    errno = 0;
    EXPECT_FALSE(ReplaceLinkWithFile(root_ / "FTPLogFile.txt")) << "a file of its own stays";
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(Get(root_ / "FTPLogFile.txt"), "x");
}

// A settings file that holds a password is the installation's users' and
// never others': in a folder its group may write (an installation shared by
// a group), owner and group read and write it; elsewhere its owner alone;
// whatever the umask of its maker, and at every write.
TEST_F(FileSystemTest, APasswordFileIsTheInstallationsUsersAlone) {
    struct Case {
        const char* what;
        mode_t folder;
        mode_t umask;
        std::optional<mode_t> before;  // the file there before
        mode_t after;
    };
    const std::vector<Case> cases{
        {"new, shared folder, umask 022", 02775, 022, std::nullopt, 0660},
        {"new, shared folder, umask 077", 02775, 077, std::nullopt, 0660},
        {"new, shared folder, umask 002", 02775, 002, std::nullopt, 0660},
        {"rewrite of one its maker closed, shared folder", 02775, 022, 0600, 0660},
        {"rewrite of one open to all, shared folder", 02775, 000, 0666, 0660},
        {"new, own folder, umask 000", 0755, 000, std::nullopt, 0600},
        {"new, own folder, umask 022", 0755, 022, std::nullopt, 0600},
        {"rewrite of one open to all, own folder", 0755, 022, 0666, 0660},
        {"rewrite of a closed one, own folder", 0755, 022, 0600, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = MakeTemp(root_);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        const fs::path file = folder / "YrqFtp.ini";
        if (c.before) {
            Put(file, "old");
            ASSERT_EQ(::chmod(file.c_str(), *c.before), 0);
        }
        const mode_t old = ::umask(c.umask);
        const bool written = WriteFileAtomic(file, "[User]\r\nPassWord=x\r\n", NewFileModes::OwnerOnly);
        ::umask(old);
        ASSERT_TRUE(written);
        EXPECT_EQ(Mode(file), c.after);
        EXPECT_EQ(Mode(file) & 07, 0u) << "never others'";
    }
}

TEST_F(FileSystemTest, AppendToFile) {
    EXPECT_TRUE(AppendToFile(root_ / "log.txt", "one\r\n"));
    EXPECT_TRUE(AppendToFile(root_ / "LOG.TXT", "two\r\n"));
    EXPECT_EQ(Get(root_ / "log.txt"), "one\r\ntwo\r\n");
    EXPECT_FALSE(AppendToFile(root_ / "missing" / "log.txt", "x"));
    ASSERT_TRUE(SetReadOnly(root_ / "log.txt", true));
    EXPECT_FALSE(AppendToFile(root_ / "log.txt", "three"));
    EXPECT_EQ(Get(root_ / "log.txt"), "one\r\ntwo\r\n");
}

// An append that fails part way (here a file-size limit, as on a full
// disk) takes back only its own bytes: a line another process appended to
// the same file meanwhile stays whole.
TEST_F(FileSystemTest, AFailedAppendTakesBackOnlyItsOwnBytes) {
    const struct {
        const char* what;
        bool otherWriter;  // another process appends "B" once the file is open
        off_t room;        // bytes the failing append may still write
        std::string expected;
    } cases[] = {
        {"nothing written, another line meanwhile", true, 0, "one\r\nB\r\n"},
        {"three bytes written, then the limit", false, 3, "one\r\n"},
        {"nothing written", false, 0, "one\r\n"},
    };
    for (const auto& c : cases) {
        const fs::path log = root_ / "log.txt";
        fs::remove(log);
        ASSERT_TRUE(AppendToFile(log, "one\r\n"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            SetAppendProbe([&] {
                if (c.otherWriter) std::ofstream(log, std::ios::app | std::ios::binary) << "B\r\n";
                const rlimit limit{static_cast<rlim_t>(fs::file_size(log) + static_cast<std::uintmax_t>(c.room)),
                                   RLIM_INFINITY};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
            ::_exit(AppendToFile(log, "a line that does not fit\r\n") ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": told as appended";
        EXPECT_EQ(Get(log), c.expected) << c.what;
    }
}

TEST_F(FileSystemTest, LongNamesAreWrittenCopiedAndMoved) {
    // The longest names the file system takes still get a temporary file.
    for (std::size_t length : {200u, 240u, 255u}) {
        std::string name = std::string(length - 4, 'n') + ".ini";
        fs::path path = root_ / name;
        ASSERT_TRUE(WriteFileAtomic(path, "one")) << length;
        ASSERT_TRUE(WriteFileAtomic(path, "two")) << length;
        EXPECT_EQ(Get(path), "two");
        fs::path copy = root_ / (std::string(length - 4, 'c') + ".ini");
        ASSERT_TRUE(CopyFile(path, copy, true)) << length;
        EXPECT_EQ(Get(copy), "two");
        EXPECT_EQ(FindFiles(root_, "*"), (std::vector<std::string>{copy.filename().string(), name})) << length;
        fs::remove(path);
        fs::remove(copy);
    }
    fs::path a = TempSibling(root_ / std::string(255, 'x'));
    EXPECT_LE(a.filename().string().size(), 255u);
    EXPECT_EQ(a.filename().string().front(), '.');
}

TEST_F(FileSystemTest, TempSibling) {
    fs::path a = TempSibling(root_ / "Settings.ini");
    fs::path b = TempSibling(root_ / "Settings.ini");
    EXPECT_EQ(a.parent_path(), root_);
    EXPECT_NE(a, b);
    EXPECT_FALSE(WildcardMatch("*.ini", a.filename().string()));
    EXPECT_FALSE(fs::exists(a));
    // FindFiles never lists a write in progress.
    Put(a, "partial");
    Put(root_ / "Settings.ini", "x");
    EXPECT_EQ(FindFiles(root_, "*"), (std::vector<std::string>{"Settings.ini"}));
}

TEST_F(FileSystemTest, StaleTemporaryFilesOfOurWritesAreRemoved) {
    // A process that has ended: its pid names a dead writer.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string dead = std::to_string(child);
    const std::string alive = std::to_string(::getpid());

    const struct {
        std::string name;
        bool old;
        bool removed;
    } cases[] = {
        {".PCPallix.ini.~pallix-" + dead + "-3-12345", false, true},     // killed save
        {".PCPallix.ini.~pallix-" + alive + "-4-12345", false, false},   // a save in progress
        // Written a day ago as its modification time says, but its writer
        // lives: a copy gives its temporary the source's time.
        {".PCPallix.ini.~pallix-" + alive + "-5-12345", true, false},
        {".yrqftp.ini.~pallix-partAb12Cd", false, false},                 // a download in progress
        {".yrqftp.ini.~pallix-partEf34Gh", true, true},                   // one left a day ago
        {".hidden", true, false},                                          // not ours
        {"PCPallix.ini", true, false},
        {".R1_Data.yrq.uncleared-1", true, false},
        // A lock file blocks nothing once its holder has ended; one a day
        // old may be held still (a writer stopped meanwhile), and a new one
        // beside it would let two writers in.
        {".yrq.ini.~pallix-lock", true, false},
    };
    for (const auto& c : cases) {
        Put(root_ / c.name, "x");
        if (c.old) fs::last_write_time(root_ / c.name, fs::file_time_type::clock::now() - std::chrono::hours(30));
    }
    fs::create_directories(root_ / (".dir.~pallix-" + dead + "-1-1"));
    EXPECT_EQ(RemoveStaleTemporaryFiles(root_), 2u);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(root_ / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(root_ / (".dir.~pallix-" + dead + "-1-1")));
    EXPECT_EQ(RemoveStaleTemporaryFiles(root_ / "missing"), 0u);
}

// A child that lives until `release` is closed (then it ends and, not
// reaped, stays a zombie); its token is read while it lives.
struct Writer {
    pid_t pid = -1;
    int release = -1;
    InstanceToken token;
    Writer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[1]);
            char c;
            while (::read(fds[0], &c, 1) < 0 && errno == EINTR) {}
            ::_exit(0);
        }
        ::close(fds[0]);
        release = fds[1];
        token = InstanceToken::Of(pid).value_or(InstanceToken{});
    }
    // Ends it and waits, however long a loaded machine takes, until it is a zombie.
    bool EndAsZombie() {
        ::close(std::exchange(release, -1));
        for (int i = 0; i < 6000; ++i) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            if (close != std::string::npos && line.find(" Z ", close) == close + 1) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ~Writer() {
        if (release >= 0) ::close(release);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
};

TEST_F(FileSystemTest, ATemporaryIsKeptOnlyWhileItsWriterLives) {
    // A temporary names its writer by id and start time, as TempSibling does.
    const std::string own = TempSibling(root_ / "R1_YRQProducts_20240312.raw").filename().string();
    const std::string tail = "-" + std::to_string(::getpid()) + "-";
    ASSERT_NE(own.find(".~pallix" + tail), std::string::npos) << own;
    ASSERT_NE(own.rfind("-" + std::to_string(InstanceToken::Self().startTime)), std::string::npos) << own;

    Writer live, killed;
    ASSERT_GT(live.token.pid, 0);
    ASSERT_GT(killed.token.pid, 0);
    auto name = [](const InstanceToken& t, unsigned long long start) {
        return ".R1_YRQProducts_20240312.raw.~pallix-" + std::to_string(t.pid) + "-3-77-" + std::to_string(start);
    };
    ASSERT_TRUE(killed.EndAsZombie());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {own, false},                                       // this program's write in progress
        {name(live.token, live.token.startTime), false},    // another live writer's
        {name(live.token, live.token.startTime + 1), true}, // its id, taken by another process (after a reboot)
        {name(killed.token, killed.token.startTime), true}, // a writer killed, not yet reaped
        // its write to a temporary of its own
        {name(killed.token, killed.token.startTime) + ".~pallix-" + std::to_string(killed.token.pid) + "-4-78-" +
             std::to_string(killed.token.startTime),
         true},
    };
    for (const auto& c : cases) Put(root_ / c.name, "half");
    EXPECT_EQ(RemoveStaleTemporaryFiles(root_), 3u);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(root_ / c.name), !c.removed) << c.name;
}

TEST_F(FileSystemTest, ACopyOfAnOldFileStillBeingPutInPlaceIsKept) {
    // A copy gives its temporary the source's modification time before it
    // renames it into place; a program starting meanwhile must leave it.
    const fs::path target = root_ / "LaborCfg.txt";
    const fs::path source = root_ / "old" / "LaborCfg.txt";
    Put(source, "[2020.01.01]\n");
    fs::last_write_time(source, fs::file_time_type::clock::now() - std::chrono::hours(24 * 40));
    const std::string alive[] = {std::to_string(::getpid()), std::to_string(::getppid())};
    for (const std::string& pid : alive) {
        const fs::path temporary = root_ / (".LaborCfg.txt.~pallix-" + pid + "-1-42");
        Put(temporary, Get(source));
        fs::last_write_time(temporary, fs::last_write_time(source));
        EXPECT_EQ(RemoveStaleTemporaryFiles(root_), 0u) << pid;
        EXPECT_TRUE(fs::exists(temporary)) << pid;
        fs::rename(temporary, target);
    }
}
