/*
 * Exercises staged writes against a real temporary folder: contents are staged first, the targets
 * change only when the batch is committed, and follow-up actions run once the new files are in
 * place. The fixture gives each test an empty folder and removes it afterwards. The tests check by
 * listing that folder, so a staged file left behind fails them as surely as wrong contents do.
 */
#include "platform/StagedWrites.h"

#include "platform/FileSystem.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using pallix::StagedWrites;

namespace {

// A file that cannot be opened reads as an empty string, so a missing target fails a comparison
// with its text instead of throwing.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class StagedWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("staged-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(StagedWritesTest, FilesAppearOnlyOnCommitAndActionsRunAfter) {
    std::ofstream(dir_ / "old.txt") << "old";
    std::ofstream(dir_ / "source.txt") << "source";
    StagedWrites writes;
    ASSERT_TRUE(writes.Stage(dir_ / "a.txt", "alpha"));
    ASSERT_TRUE(writes.Stage(dir_ / "old.txt", "new"));
    bool sawFiles = false;
    writes.After([&] {
        // Read inside the action, since a check after Commit could not tell whether the file was
        // there before the action ran.
        sawFiles = Slurp(dir_ / "a.txt") == "alpha";
        fs::remove(dir_ / "source.txt");
    });
    EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
    EXPECT_EQ(Slurp(dir_ / "old.txt"), "old");
    EXPECT_EQ(pallix::FindFiles(dir_, "*.txt"), (std::vector<std::string>{"old.txt", "source.txt"}));
    EXPECT_EQ(writes.Pending(), 2u);
    EXPECT_TRUE(writes.Commit());
    EXPECT_TRUE(sawFiles);
    EXPECT_EQ(Slurp(dir_ / "old.txt"), "new");
    EXPECT_EQ(pallix::FindFiles(dir_, "*"), (std::vector<std::string>{"a.txt", "old.txt"}));
    EXPECT_EQ(writes.Pending(), 0u);
}

TEST_F(StagedWritesTest, DiscardAndAFailedRenameLeaveTheTargets) {
    {
        StagedWrites writes;
        writes.Stage(dir_ / "gone.txt", "x");
    }  // never committed
    EXPECT_TRUE(fs::is_empty(dir_));
    fs::create_directories(dir_ / "folder" / "inside");  // a folder cannot be replaced by a file
    StagedWrites writes;
    ASSERT_TRUE(writes.Stage(dir_ / "folder", "x"));
    std::vector<fs::path> failed;
    EXPECT_FALSE(writes.Commit(&failed));
    EXPECT_EQ(failed, std::vector<fs::path>{dir_ / "folder"});
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    // Only the folder itself is left: the failed commit also removed its staged file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(StagedWritesTest, LeftoversOfDeadWritersGo) {
    // A process id that is surely gone: a child that has ended.
    const pid_t child = ::fork();
    // _exit ends the child without running the test program's exit handlers or flushing its copied
    // buffers.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = ".f.csv.~pallix-" + std::to_string(child) + "-1-2";
    const std::string alive = ".g.csv.~pallix-" + std::to_string(::getpid()) + "-1-2";
    for (const std::string& name : {dead, alive, std::string(".h.csv.~pallix-staged"), std::string(".plain")})
        std::ofstream(dir_ / name) << "x";
    StagedWrites::RemoveLeftovers(dir_);
    EXPECT_FALSE(fs::exists(dir_ / dead));
    EXPECT_TRUE(fs::exists(dir_ / alive));
    // A staged name without a process id has no writer to look up and is removed too.
    EXPECT_FALSE(fs::exists(dir_ / ".h.csv.~pallix-staged"));
    EXPECT_TRUE(fs::exists(dir_ / ".plain"));
}

}  // namespace
