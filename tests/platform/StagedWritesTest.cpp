#include "platform/StagedWrites.h"

#include "platform/FileSystem.h"
#include "tests/common/FailingSync.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using pallix::StagedWrites;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class StagedWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Copies staged together are staged all or none, and each is a file of
// its own: one changed in place (an editor that writes into the file) or
// made read-only leaves the other as it was, and deleting one leaves the
// others whole.
TEST_F(StagedWritesTest, CopiesAreFilesOfTheirOwn) {
    fs::create_directories(dir_ / "convert");
    std::ofstream(dir_ / "day.csv") << "old";
    StagedWrites writes;
    ASSERT_TRUE(writes.StageCopies({dir_ / "convert" / "day.csv", dir_ / "day.csv"}, "forecast"));
    EXPECT_EQ(writes.Pending(), 2u);
    EXPECT_EQ(Slurp(dir_ / "day.csv"), "old");
    EXPECT_FALSE(fs::exists(dir_ / "convert" / "day.csv"));
    ASSERT_TRUE(writes.Commit());
    EXPECT_EQ(Slurp(dir_ / "day.csv"), "forecast");
    EXPECT_EQ(Slurp(dir_ / "convert" / "day.csv"), "forecast");
    EXPECT_FALSE(fs::equivalent(dir_ / "day.csv", dir_ / "convert" / "day.csv"));
    std::ofstream(dir_ / "day.csv", std::ios::in | std::ios::out) << "edited!!";
    fs::permissions(dir_ / "day.csv", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(Slurp(dir_ / "convert" / "day.csv"), "forecast");
    EXPECT_TRUE(pallix::DeleteFile(dir_ / "convert" / "day.csv")) << "the copy stays writable";
    EXPECT_EQ(Slurp(dir_ / "day.csv"), "edited!!");
    fs::permissions(dir_ / "day.csv", fs::perms::owner_write, fs::perm_options::add);
    // None staged when one of them cannot be.
    EXPECT_FALSE(writes.StageCopies({dir_ / "a.csv", dir_ / "missing" / "b.csv"}, "x"));
    EXPECT_EQ(writes.Pending(), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // no temporary left
}

// A leftover temporary that is another name of a file in place (a link
// made by hand or by a backup tool, say): the next write of its target
// never writes through it into that file.
TEST_F(StagedWritesTest, ALeftoverTemporaryIsNeverWrittenThrough) {
    std::ofstream(dir_ / "first.csv") << "complete";
    fs::create_hard_link(dir_ / "first.csv", StagedWrites::TemporaryOf(dir_ / "second.csv"));
    StagedWrites writes;
    ASSERT_TRUE(writes.Stage(dir_ / "second.csv", "other"));
    EXPECT_EQ(Slurp(dir_ / "first.csv"), "complete");
    ASSERT_TRUE(writes.Commit());
    EXPECT_EQ(Slurp(dir_ / "first.csv"), "complete");
    EXPECT_EQ(Slurp(dir_ / "second.csv"), "other");
}

// An action that waits for its file runs only when that file was put in
// place; the others run in any case.
TEST_F(StagedWritesTest, AnActionWaitingForAFileThatFailedDoesNotRun) {
    fs::create_directories(dir_ / "folder" / "inside");  // cannot be replaced by a file
    StagedWrites writes;
    std::vector<std::string> ran;
    ASSERT_TRUE(writes.Stage(dir_ / "good.txt", "g"));
    writes.AfterPlaced([&] { ran.push_back("good placed"); });
    ASSERT_TRUE(writes.Stage(dir_ / "folder", "x"));
    writes.AfterPlaced([&] { ran.push_back("folder placed"); });
    writes.After([&] { ran.push_back("always"); });
    EXPECT_FALSE(writes.Commit());
    EXPECT_EQ(ran, (std::vector<std::string>{"good placed", "always"}));
}

// A file staged last (one that marks the others as done) goes in place
// after every other file of the commit, staged before or after it, and not
// at all when a file staged with it failed.
TEST_F(StagedWritesTest, FilesStagedLastFollowEveryOtherAndTheirGroup) {
    fs::create_directories(dir_ / "folder" / "inside");  // cannot be replaced by a file
    StagedWrites writes;
    ASSERT_TRUE(writes.StageAll({{dir_ / "day1.pcp", "one"}, {dir_ / "day1.csv", "forecast one", true}}));
    writes.AfterPlaced([&] { std::ofstream(dir_ / "ran1"); });
    ASSERT_TRUE(writes.StageAll({{dir_ / "folder", "two"}, {dir_ / "day2.csv", "forecast two", true}}));
    writes.AfterPlaced([&] { std::ofstream(dir_ / "ran2"); });
    ASSERT_TRUE(writes.Stage(dir_ / "format.pcp", "format"));
    // What is in place at each rename.
    std::vector<std::vector<std::string>> seen;
    StagedWrites::SetCrashProbe([&] { seen.push_back(pallix::FindFiles(dir_, "*.pcp;*.csv")); });
    std::vector<fs::path> failed;
    EXPECT_FALSE(writes.Commit(&failed));
    StagedWrites::SetCrashProbe(nullptr);
    EXPECT_EQ(failed, (std::vector<fs::path>{dir_ / "folder", dir_ / "day2.csv"}));
    for (const auto& names : seen) {
        if (std::find(names.begin(), names.end(), "day1.csv") != names.end()) {
            EXPECT_NE(std::find(names.begin(), names.end(), "format.pcp"), names.end()) << "the forecast came first";
        }
    }
    EXPECT_EQ(Slurp(dir_ / "day1.csv"), "forecast one");
    EXPECT_FALSE(fs::exists(dir_ / "day2.csv"));
    EXPECT_TRUE(fs::exists(dir_ / "ran1"));
    EXPECT_FALSE(fs::exists(dir_ / "ran2"));
    EXPECT_EQ(pallix::FindFiles(dir_, "*"), (std::vector<std::string>{"day1.csv", "day1.pcp", "format.pcp",
                                                                       "ran1"}));
}

// A commit of many groups puts them in place side by side; still every
// file staged last waits for every other file of the commit, and for its
// own group. A commit of whole groups puts the group that failed in place
// not at all.
TEST_F(StagedWritesTest, ManyGroupsSideBySideKeepTheOrderOfTheirFiles) {
    constexpr int kGroups = 120;
    for (const auto groups : {StagedWrites::Groups::KeepPlaced, StagedWrites::Groups::AllOrNothing}) {
        const bool whole = groups == StagedWrites::Groups::AllOrNothing;
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "g7" / "day.pcp" / "inside");  // cannot be replaced by a file
        StagedWrites writes(groups);
        for (int g = 0; g < kGroups; ++g) {
            const fs::path folder = dir_ / ("g" + std::to_string(g));
            fs::create_directories(folder);
            ASSERT_TRUE(writes.StageAll({{folder / "day.pcp", "day"}, {folder / "format.pcp", "format"},
                                         {folder / "done.csv", "done", true}}));
        }
        // At each rename: is a file staged last in place before a file not so?
        bool early = false;
        StagedWrites::SetCrashProbe([&] {
            int days = 0, done = 0;
            for (int g = 0; g < kGroups; ++g) {
                const fs::path folder = dir_ / ("g" + std::to_string(g));
                days += fs::is_regular_file(folder / "day.pcp") + fs::exists(folder / "format.pcp");
                done += fs::exists(folder / "done.csv");
            }
            if (done > 0 && days < 2 * kGroups - (whole ? 2 : 1)) early = true;
        });
        std::vector<fs::path> failed;
        EXPECT_FALSE(writes.Commit(&failed));
        StagedWrites::SetCrashProbe(nullptr);
        EXPECT_FALSE(early);
        if (whole) {
            EXPECT_EQ(failed, (std::vector<fs::path>{dir_ / "g7" / "day.pcp", dir_ / "g7" / "format.pcp",
                                                     dir_ / "g7" / "done.csv"}));
        } else {
            EXPECT_EQ(failed, (std::vector<fs::path>{dir_ / "g7" / "day.pcp", dir_ / "g7" / "done.csv"}));
        }
        for (int g = 0; g < kGroups; ++g) {
            const fs::path folder = dir_ / ("g" + std::to_string(g));
            EXPECT_EQ(fs::exists(folder / "done.csv"), g != 7) << g;
            if (whole && g == 7) {
                EXPECT_FALSE(fs::exists(folder / "format.pcp"));
            } else {
                EXPECT_EQ(Slurp(folder / "format.pcp"), "format") << g;
            }
            for (const auto& e : fs::directory_iterator(folder))  // no temporary left
                EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        }
    }
}

// A sync that fails (an I/O error): before the renames nothing is placed;
// after them the files stand but are not safe. Either way no source is
// deleted, every file is listed as failed and the commit says so.
TEST_F(StagedWritesTest, AFailedSyncPlacesNothingAndDeletesNothing) {
    for (const int failing : {1, 2}) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "old.txt") << "old";
        std::ofstream(dir_ / "source.txt") << "source";
        StagedWrites writes;
        ASSERT_TRUE(writes.Stage(dir_ / "old.txt", "new"));
        ASSERT_TRUE(writes.Stage(dir_ / "a.txt", "alpha"));
        writes.AfterPlaced([&] { fs::remove(dir_ / "source.txt"); });
        writes.After([&] { fs::remove(dir_ / "source.txt"); });
        int calls = 0;
        pallix::FileSystemSync::SetSyncCall([&](int) {
            if (++calls != failing) return 0;
            errno = EIO;
            return -1;
        });
        std::vector<fs::path> failed;
        const bool committed = writes.Commit(&failed);
        pallix::FileSystemSync::SetSyncCall(nullptr);
        EXPECT_FALSE(committed) << failing;
        EXPECT_EQ(failed, (std::vector<fs::path>{dir_ / "old.txt", dir_ / "a.txt"})) << failing;
        EXPECT_EQ(Slurp(dir_ / "source.txt"), "source") << failing;
        EXPECT_EQ(writes.Pending(), 0u);
        if (failing == 1) {
            EXPECT_EQ(pallix::FindFiles(dir_, "*"), (std::vector<std::string>{"old.txt", "source.txt"}));
            EXPECT_EQ(Slurp(dir_ / "old.txt"), "old");
            EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "no temporary left";
        }
    }
}

// Files staged last in one call go in place in their order, each only when
// every file staged before it in that call is in place.
TEST_F(StagedWritesTest, FilesStagedLastWaitForTheLastOnesBeforeThem) {
    fs::create_directories(dir_ / "folder" / "inside");  // cannot be replaced by a file
    StagedWrites writes;
    ASSERT_TRUE(writes.StageAll({{dir_ / "day.pcp", "day"},
                                 {dir_ / "folder", "format", true},
                                 {dir_ / "day.csv", "forecast", true}}));
    writes.AfterPlaced([&] { std::ofstream(dir_ / "ran"); });
    std::vector<fs::path> failed;
    EXPECT_FALSE(writes.Commit(&failed));
    EXPECT_EQ(failed, (std::vector<fs::path>{dir_ / "folder", dir_ / "day.csv"}));
    EXPECT_EQ(pallix::FindFiles(dir_, "*"), (std::vector<std::string>{"day.pcp"}));
}

TEST_F(StagedWritesTest, LeftoversOfDeadWritersGo) {
    // A process id that is surely gone: a child that has ended.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = ".f.csv.~pallix-" + std::to_string(child) + "-1-2";
    const std::string alive = ".g.csv.~pallix-" + std::to_string(::getpid()) + "-1-2";
    for (const std::string& name : {dead, alive, std::string(".h.csv.~pallix-staged"),
                                    std::string(".k.pcp.~pallix-kept"), std::string(".plain")})
        std::ofstream(dir_ / name) << "x";
    StagedWrites::RemoveLeftovers(dir_);
    EXPECT_FALSE(fs::exists(dir_ / dead));
    EXPECT_TRUE(fs::exists(dir_ / alive));
    EXPECT_FALSE(fs::exists(dir_ / ".h.csv.~pallix-staged"));
    EXPECT_FALSE(fs::exists(dir_ / ".k.pcp.~pallix-kept")) << "a former content kept by a commit that ended";
    EXPECT_TRUE(fs::exists(dir_ / ".plain"));
}

}  // namespace

namespace {

using Failure = StagedWrites::Failure;

using pallix::test::FailSyncAt;

// The files a commit lists, by name, with why (and the file that held
// them back).
std::vector<std::string> Told(const std::vector<StagedWrites::Failed>& failed) {
    std::vector<std::string> told;
    for (const auto& f : failed) {
        std::string line = f.target.filename().string() + " " + std::to_string(static_cast<int>(f.why));
        if (!f.cause.empty()) line += " " + f.cause.filename().string();
        if (f.inPlace) line += " in place";
        told.push_back(line);
    }
    return told;
}

const std::string kNotSynced = std::to_string(static_cast<int>(Failure::NotSynced));
const std::string kNotRenamed = std::to_string(static_cast<int>(Failure::NotRenamed));
const std::string kWithGroup = std::to_string(static_cast<int>(Failure::WithGroup));
const std::string kNotSafe = std::to_string(static_cast<int>(Failure::NotSafe));

// A commit of whole groups: a group one of whose files cannot be put in
// place (a folder stands at its target) is put in place not at all: the
// files of it that went in place are taken back (a target that held a
// file holds it again), none of its actions runs, and every file of it is
// told once. The other group goes in place.
TEST_F(StagedWritesTest, AWholeGroupGoesInPlaceAllTogetherOrNotAtAll) {
    struct Case {
        std::string blocked;  // the target a folder stands at
        std::vector<std::string> told;
    };
    const std::vector<Case> cases = {
        {"mon.pcp", {"mon.pcp " + kNotRenamed, "tue.pcp " + kWithGroup + " mon.pcp",
                     "format.pcp " + kWithGroup + " mon.pcp"}},
        {"tue.pcp", {"mon.pcp " + kWithGroup + " tue.pcp", "tue.pcp " + kNotRenamed,
                     "format.pcp " + kWithGroup + " tue.pcp"}},
        {"format.pcp", {"mon.pcp " + kWithGroup + " format.pcp", "tue.pcp " + kWithGroup + " format.pcp",
                        "format.pcp " + kNotRenamed}},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "one");
        fs::create_directories(dir_ / "two");
        const std::string earlier = c.blocked == "mon.pcp" ? "tue.pcp" : "mon.pcp";
        std::ofstream(dir_ / "one" / earlier) << "earlier";
        fs::create_directories(dir_ / "one" / c.blocked / "inside");
        StagedWrites writes(StagedWrites::Groups::AllOrNothing);
        for (const char* group : {"one", "two"}) {
            const fs::path folder = dir_ / group;
            ASSERT_TRUE(writes.StageAll({{folder / "mon.pcp", "mon"}, {folder / "tue.pcp", "tue"},
                                         {folder / "format.pcp", "format", true}}));
            writes.AfterPlaced([folder] { std::ofstream(folder / "ran"); });
        }
        std::vector<StagedWrites::Failed> failed;
        EXPECT_FALSE(writes.Commit(&failed)) << c.blocked;
        EXPECT_EQ(Told(failed), c.told) << c.blocked;
        for (const auto& f : failed) {
            if (f.why == Failure::NotRenamed) {
                EXPECT_EQ(f.error, EISDIR) << c.blocked;
            }
        }
        std::vector<std::string> one = {earlier, c.blocked};
        std::sort(one.begin(), one.end());
        EXPECT_EQ(pallix::FindFiles(dir_ / "one", "*", pallix::FindWhat::Both), one) << c.blocked;
        EXPECT_EQ(Slurp(dir_ / "one" / earlier), "earlier") << c.blocked;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "one"), fs::directory_iterator()),
                  static_cast<std::ptrdiff_t>(one.size()))
            << c.blocked << ": nothing hidden left";
        EXPECT_EQ(pallix::FindFiles(dir_ / "two", "*"),
                  (std::vector<std::string>{"format.pcp", "mon.pcp", "ran", "tue.pcp"}))
            << c.blocked;
    }
}

// A sync that fails, with a file that cannot be put in place (a folder
// stands at its target): every file is told once, with why. After the
// renames, a commit that keeps what is placed leaves the files in place
// (and says so); a commit of whole groups takes them back, a target that
// held a file holding it again. No action runs.
TEST_F(StagedWritesTest, AFailedSyncTellsEachFileOnceAndTakesBackWholeGroups) {
    using Groups = StagedWrites::Groups;
    struct Case {
        Groups groups;
        int failing;  // the sync that fails
        std::vector<std::string> told;
        std::vector<std::string> left;  // files in the folder afterwards
    };
    const std::vector<Case> cases = {
        {Groups::KeepPlaced, 1,
         {"old.txt " + kNotSynced, "a.txt " + kNotSynced, "folder " + kNotSynced, "b.txt " + kNotSynced},
         {"old.txt"}},
        {Groups::KeepPlaced, 2,
         {"old.txt " + kNotSafe + " in place", "a.txt " + kNotSafe + " in place", "folder " + kNotRenamed,
          "b.txt " + kWithGroup + " folder"},
         {"a.txt", "old.txt"}},
        {Groups::AllOrNothing, 1,
         {"old.txt " + kNotSynced, "a.txt " + kNotSynced, "folder " + kNotSynced, "b.txt " + kNotSynced},
         {"old.txt"}},
        {Groups::AllOrNothing, 2,
         {"old.txt " + kNotSafe, "a.txt " + kNotSafe, "folder " + kNotRenamed, "b.txt " + kWithGroup + " folder"},
         {"old.txt"}},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(static_cast<int>(c.groups)) + "/" + std::to_string(c.failing);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "folder" / "inside");  // cannot be replaced by a file
        std::ofstream(dir_ / "old.txt") << "old";
        StagedWrites writes(c.groups);
        ASSERT_TRUE(writes.Stage(dir_ / "old.txt", "new"));
        ASSERT_TRUE(writes.Stage(dir_ / "a.txt", "alpha"));
        ASSERT_TRUE(writes.StageAll({{dir_ / "folder", "x"}, {dir_ / "b.txt", "beta", true}}));
        bool ran = false;
        writes.After([&] { ran = true; });
        FailSyncAt(c.failing);
        std::vector<StagedWrites::Failed> failed;
        const bool committed = writes.Commit(&failed);
        pallix::FileSystemSync::SetSyncCall(nullptr);
        EXPECT_FALSE(committed) << name;
        EXPECT_FALSE(ran) << name;
        // b.txt waits for the folder, staged with it.
        EXPECT_EQ(Told(failed), c.told) << name;
        for (const auto& f : failed) {
            if (f.why != Failure::NotRenamed && f.why != Failure::WithGroup) {
                EXPECT_EQ(f.error, EIO) << name;
            }
        }
        EXPECT_EQ(pallix::FindFiles(dir_, "*"), c.left) << name;
        EXPECT_EQ(Slurp(dir_ / "old.txt"), c.groups == Groups::KeepPlaced && c.failing == 2 ? "new" : "old") << name;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()),
                  static_cast<std::ptrdiff_t>(c.left.size() + 1))
            << name << ": nothing hidden left";
    }
}

}  // namespace

namespace {

// The files of one group, as staged, and the order a commit places them
// in: those not staged last in the order staged, then those staged last.
struct Staged {
    std::string name;
    bool last = false;
};
std::vector<std::string> PlacingOrder(const std::vector<Staged>& group) {
    std::vector<std::string> order;
    for (const bool last : {false, true})
        for (const Staged& s : group)
            if (s.last == last) order.push_back(s.name);
    return order;
}

// A file placed later in a group (a forecast that marks its exports as
// converted, a file staged last that marks the others as done) never
// stands without those placed before it: neither while the commit places
// the group, nor while it takes the group back, nor where a crash ends
// either. A run ended at each of those points leaves the group so.
TEST_F(StagedWritesTest, ATakeBackEndedAnywhereLeavesNoFileWithoutThosePlacedBeforeIt) {
    struct Case {
        std::string what;
        std::vector<Staged> group;
        std::string blocked;  // a folder stands there: its rename fails; empty: the renames' sync fails
        std::string earlier;  // a target that holds a file before the commit
    };
    const std::vector<Case> cases = {
        {"the last forecast blocked",
         {{"mon.pcp"}, {"tue.pcp"}, {"format.pcp", true}, {"mon.csv", true}, {"tue.csv", true}},
         "tue.csv",
         "tue.pcp"},
        {"renames not confirmed",
         {{"mon.pcp"}, {"tue.pcp"}, {"format.pcp", true}, {"mon.csv", true}, {"tue.csv", true}},
         "",
         "format.pcp"},
        {"a forecast and its copy, renames not confirmed", {{"copy.csv"}, {"forecast.csv"}}, "", "copy.csv"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> order = PlacingOrder(c.group);
        bool ranThrough = false;
        for (int crashAt = 1; crashAt < 100 && !ranThrough; ++crashAt) {
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            if (!c.earlier.empty()) std::ofstream(dir_ / c.earlier) << "earlier";
            if (!c.blocked.empty()) fs::create_directories(dir_ / c.blocked / "inside");
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                StagedWrites writes(StagedWrites::Groups::AllOrNothing);
                std::vector<std::string> bytes;
                for (const Staged& s : c.group) bytes.push_back("new " + s.name);
                std::vector<StagedWrites::File> files;
                for (std::size_t i = 0; i < c.group.size(); ++i)
                    files.push_back({dir_ / c.group[i].name, bytes[i], c.group[i].last});
                if (!writes.StageAll(files)) ::_exit(2);
                int points = 0;
                StagedWrites::SetCrashProbe([&points, crashAt] {
                    if (++points == crashAt) ::_exit(0);
                });
                if (c.blocked.empty()) FailSyncAt(2);
                ::_exit(writes.Commit() ? 3 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status)) << c.what;
            ASSERT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1) << c.what << " " << WEXITSTATUS(status);
            ranThrough = WEXITSTATUS(status) == 1;
            // In placing order: once one file is not in place, none after it is.
            std::string missing;
            for (const std::string& name : order) {
                const bool placed = fs::is_regular_file(dir_ / name) && Slurp(dir_ / name) == "new " + name;
                if (!placed && missing.empty()) missing = name;
                EXPECT_TRUE(!placed || missing.empty())
                    << c.what << ", ended at " << crashAt << ": " << name << " stands without " << missing;
            }
            if (ranThrough) {
                // Taken back whole: each target as it was.
                EXPECT_EQ(missing, order.front()) << c.what;
                for (const std::string& name : order) {
                    if (name != c.blocked) {
                        EXPECT_EQ(fs::exists(dir_ / name), name == c.earlier) << c.what << " " << name;
                    }
                }
                EXPECT_EQ(Slurp(dir_ / c.earlier), "earlier") << c.what;
            }
        }
        EXPECT_TRUE(ranThrough) << c.what;
    }
}

// A file that cannot be taken back (what it replaced is gone) keeps in
// place every file of its group placed before it: a forecast never stands
// without the controller files built from it. Each is told as in place.
TEST_F(StagedWritesTest, AFileThatCannotBeTakenBackKeepsThosePlacedBeforeIt) {
    fs::create_directories(dir_ / "tue.csv" / "inside");  // cannot be replaced by a file
    std::ofstream(dir_ / "mon.csv") << "earlier";
    StagedWrites writes(StagedWrites::Groups::AllOrNothing);
    ASSERT_TRUE(writes.StageAll({{dir_ / "mon.pcp", "mon"},
                                 {dir_ / "format.pcp", "format", true},
                                 {dir_ / "mon.csv", "forecast", true},
                                 {dir_ / "tue.csv", "forecast", true}}));
    // What a file replaced is lost as soon as the file is in place.
    StagedWrites::SetCrashProbe([this] {
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().ends_with(".~pallix-kept")) fs::remove(e.path());
    });
    std::vector<StagedWrites::Failed> failed;
    EXPECT_FALSE(writes.Commit(&failed));
    StagedWrites::SetCrashProbe(nullptr);
    EXPECT_EQ(Told(failed), (std::vector<std::string>{"mon.pcp " + kWithGroup + " tue.csv in place",
                                                      "format.pcp " + kWithGroup + " tue.csv in place",
                                                      "mon.csv " + kWithGroup + " tue.csv in place",
                                                      "tue.csv " + kNotRenamed}));
    EXPECT_EQ(Slurp(dir_ / "mon.csv"), "forecast");
    EXPECT_EQ(Slurp(dir_ / "mon.pcp"), "mon");
    EXPECT_EQ(Slurp(dir_ / "format.pcp"), "format");
}

}  // namespace
