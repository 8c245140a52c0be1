// Whether a program may be run with a user's rights (platform/ProgramTrust.h).
#include "platform/ProgramTrust.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

using namespace pallix;
namespace fs = std::filesystem;

namespace {

// Gives each test a fresh folder and removes it afterwards. The check also looks at the folders
// above a program, so root_ and its parents must give it nothing to name, or the cases that expect
// an empty text would fail.
class ProgramTrustTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "pallix-trust-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own buffer, and
        // tmpl holds the real name afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        ::chmod(root_.c_str(), 0755);
    }
    void TearDown() override {
        // With an error code, a removal that fails does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

// Null where the system has no such user, so the tests check it before reading pw_uid. They copy
// the uid out, as a later lookup may overwrite the record.
const passwd* Nobody() { return ::getpwnam("nobody"); }

// Sets the mode by chmod because creation is subject to the umask: under 022, a wanted 0775 would
// come out as 0755. Owner and mode apply to the last folder of p alone, so a layout with two
// special folders nests two calls. The group is 0, hence "its group root" in the expected texts.
fs::path Folder(const fs::path& p, mode_t mode, uid_t owner = 0) {
    fs::create_directories(p);
    EXPECT_EQ(::chown(p.c_str(), owner, 0), 0);
    EXPECT_EQ(::chmod(p.c_str(), mode), 0);
    return p;
}

// The stream is a temporary and closes at the end of its statement, so the content is written
// before owner and mode change. The folder must exist already; if it does not, the chown check
// reports it.
fs::path Program(const fs::path& p, mode_t mode, uid_t owner = 0) {
    std::ofstream(p) << "#!/bin/sh\n";
    EXPECT_EQ(::chown(p.c_str(), owner, 0), 0);
    EXPECT_EQ(::chmod(p.c_str(), mode), 0);
    return p;
}

}  // namespace

// Each case lays out a program under the test's folder (root's, not
// writable by others, in /tmp, which is sticky) and says what the check
// names: nothing when only root may change the program.
TEST_F(ProgramTrustTest, NamesWhatAnotherUserMayChangeAndWhy) {
    // Giving files to another user takes root, so without it the test is skipped rather than
    // failed.
    if (::geteuid() != 0 || !Nobody()) GTEST_SKIP() << "needs root and the user nobody";
    const uid_t other = Nobody()->pw_uid;
    const std::string otherText = UserText(other);
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path&)> layout;  // returns the program
        // Gets the same folder as layout, because the texts contain full paths.
        std::function<std::string(const fs::path&)> expected;
    };
    // Where both group and others may write, as with mode 0777, the text names all users. A sticky
    // folder (01777) is accepted although all may write to it, since there only root or the owner
    // of an entry or of the folder may rename or delete that entry; so the entry's owner decides.
    const std::vector<Case> cases = {
        {"root's program in root's folders",
         [](const fs::path& d) { return Program(Folder(d / "bin", 0755) / "YRQ", 0755); },
         [](const fs::path&) { return std::string(); }},
        {"another user's program",
         [&](const fs::path& d) { return Program(Folder(d / "bin", 0755) / "YRQ", 0755, other); },
         [&](const fs::path&) { return "it belongs to " + otherText; }},
        {"a program its group may write",
         [](const fs::path& d) { return Program(Folder(d / "bin", 0755) / "YRQ", 0775); },
         [](const fs::path&) { return std::string("it is writable by its group root"); }},
        {"a program all users may write",
         [](const fs::path& d) { return Program(Folder(d / "bin", 0755) / "YRQ", 0757); },
         [](const fs::path&) { return std::string("it is writable by all users"); }},
        {"a folder above that its group may write",
         [](const fs::path& d) { return Program(Folder(Folder(d / "top", 02775) / "bin", 0755) / "YRQ", 0755); },
         [](const fs::path& d) { return "its folder " + (d / "top").string() + " is writable by its group root"; }},
        {"a folder above that another user owns",
         [&](const fs::path& d) { return Program(Folder(d / "bin", 0755, other) / "YRQ", 0755); },
         [&](const fs::path& d) { return "its folder " + (d / "bin").string() + " belongs to " + otherText; }},
        {"a folder above that all may write, not sticky",
         [](const fs::path& d) { return Program(Folder(d / "bin", 0777) / "YRQ", 0755); },
         [](const fs::path& d) { return "its folder " + (d / "bin").string() + " is writable by all users"; }},
        {"a sticky folder above, its entry root's",
         [](const fs::path& d) { return Program(Folder(Folder(d / "drop", 01777) / "mine", 0755) / "YRQ", 0755); },
         [](const fs::path&) { return std::string(); }},
        {"a sticky folder above, its entry another user's",
         [&](const fs::path& d) { return Program(Folder(Folder(d / "drop", 01777) / "theirs", 0755, other) / "YRQ", 0755); },
         [&](const fs::path& d) { return "its folder " + (d / "drop" / "theirs").string() + " belongs to " + otherText; }},
        {"a link to a program whose real folder its group may write",
         [](const fs::path& d) {
             Program(Folder(d / "shared", 0775) / "YRQ", 0755);
             // The link and its folder bin raise nothing themselves, so the finding on shared
             // shows that the check follows the link to the real file.
             fs::create_symlink(d / "shared" / "YRQ", Folder(d / "bin", 0755) / "YRQ");
             return d / "bin" / "YRQ";
         },
         [](const fs::path& d) { return "its folder " + (d / "shared").string() + " is writable by its group root"; }},
        {"a folder link to a folder its group may write",
         [](const fs::path& d) {
             Program(Folder(d / "shared", 0775) / "YRQ", 0755);
             // A relative link target counts from the folder that holds the link, so "shared"
             // means d / "shared". Here bin is the link itself and must not be created as a folder
             // first.
             fs::create_directory_symlink("shared", d / "bin");
             return d / "bin" / "YRQ";
         },
         [](const fs::path& d) { return "its folder " + (d / "shared").string() + " is writable by its group root"; }},
        {"a link another user owns",
         [&](const fs::path& d) {
             Program(Folder(d / "real", 0755) / "YRQ", 0755);
             fs::create_symlink(d / "real" / "YRQ", Folder(d / "bin", 0755) / "YRQ");
             // lchown changes the link and not the program behind it; chown would follow it and
             // turn this into the case of another user's program.
             EXPECT_EQ(::lchown((d / "bin" / "YRQ").c_str(), other, 0), 0);
             return d / "bin" / "YRQ";
         },
         [&](const fs::path& d) { return "the link " + (d / "bin" / "YRQ").string() + " on its way belongs to " + otherText; }},
        {"a link to root's program in root's folders",
         [](const fs::path& d) {
             Program(Folder(d / "real", 0755) / "YRQ", 0755);
             fs::create_symlink("../real/YRQ", Folder(d / "bin", 0755) / "YRQ");
             return d / "bin" / "YRQ";
         },
         [](const fs::path&) { return std::string(); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Layouts reuse names such as bin and shared, so each gets its own folder: case0, case1
        // and so on.
        const fs::path dir = Folder(root_ / ("case" + std::to_string(n++)), 0755);
        const fs::path program = c.layout(dir);
        EXPECT_EQ(OthersMayChange(program, {}), c.expected(dir)) << c.what;
    }
}

// A user named as trusted may own the program and its folders; a program
// that is not there is named too.
TEST_F(ProgramTrustTest, TrustedUsersMayOwnItAndAMissingProgramIsNamed) {
    if (::geteuid() != 0 || !Nobody()) GTEST_SKIP() << "needs root and the user nobody";
    const uid_t other = Nobody()->pw_uid;
    const fs::path program = Program(Folder(root_ / "bin", 0755, other) / "YRQ", 0755, other);
    EXPECT_EQ(OthersMayChange(program, {other}), "");
    // The same files without the trusted uid must be named, which shows that the list made the
    // difference above.
    EXPECT_NE(OthersMayChange(program, {}), "");
    // The folder exists and its owner is trusted, so the absent program is all that is left to
    // name.
    const std::string missing = OthersMayChange(root_ / "bin" / "YRQeod", {other});
    EXPECT_NE(missing.find("YRQeod cannot be looked at"), std::string::npos) << missing;
}
