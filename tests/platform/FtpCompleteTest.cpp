#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FtpClient.h"
#include "tests/common/FtpTestServer.h"
#include "tests/platform/ChildProcessTestUtil.h"

namespace pallix {
namespace {

using namespace testutil;

// A server with the given flags and a client logged in to it.
class FtpServerTest : public testing::Test {
protected:
    // `stall`: the longest wait for a reply.
    void Start(const std::vector<std::string>& flags, std::chrono::seconds stall = std::chrono::seconds(20)) {
        if (!HavePyftpdlib()) GTEST_SKIP() << kPython << " cannot import pyftpdlib";
        std::filesystem::create_directories(root());
        std::filesystem::create_directories(local());
        server_ = std::make_unique<FtpServer>(root(), "kitchen", "s3cret-Pass", std::string(), events(), flags);
        ASSERT_GT(server_->Port(), 0) << "the test FTP server did not start";
        options_.host = "127.0.0.1";
        options_.port = server_->Port();
        options_.user = "kitchen";
        options_.password = "s3cret-Pass";
        options_.connectTimeout = std::chrono::seconds(20);
        options_.stallTimeout = stall;
        ASSERT_TRUE(client_.Connect(options_)) << client_.LastReply();
    }

    std::filesystem::path root() const { return temp_ / "root"; }
    std::filesystem::path local() const { return temp_ / "local"; }
    // A line for each connection and command the server took.
    std::filesystem::path events() const { return temp_ / "events.txt"; }
    // The names the server's folder holds.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder temp_{"ftpcomplete"};
    std::unique_ptr<FtpServer> server_;
    FtpOptions options_;
    FtpClient client_;
};

// A whole upload: sent under a temporary name and renamed when complete,
// on servers that rename onto an existing name and on servers that refuse.
class FtpPutCompleteTest : public FtpServerTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        std::vector<std::string> flags;
        if (GetParam()) flags.push_back("--no-rename-over");
        Start(flags);
    }
};

TEST_P(FtpPutCompleteTest, ReplacesTheFileAndAnyLeftoverOfACutUpload) {
    EXPECT_EQ(FtpClient::TemporaryName("R1_YRQData_1.raw"), ".~part-R1_YRQData_1.raw");
    EXPECT_EQ(FtpClient::TemporaryName("in/R1.raw"), "in/.~part-R1.raw");

    const std::string bytes = "R1234567, header\n{0650,005,003,001,170}\n";
    WriteFile(local() / "R1.raw", bytes);
    const struct {
        const char* what;
        bool held;      // the server holds the real name already
        bool leftover;  // and the part of an earlier cut upload
    } cases[] = {{"new", false, false}, {"over an older copy", true, false}, {"after a cut upload", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(root() / "R1.raw");
        if (c.held) WriteFile(root() / "R1.raw", "older");
        if (c.leftover) WriteFile(root() / ".~part-R1.raw", "R1234567, hea");
        ASSERT_TRUE(client_.PutComplete(local() / "R1.raw", "R1.raw", true)) << client_.LastReply();
        EXPECT_EQ(ReadFile(root() / "R1.raw"), bytes);
        EXPECT_EQ(Names(), std::vector<std::string>{"R1.raw"}) << "nothing left beside it";
    }
}

TEST_P(FtpPutCompleteTest, AFileThatCannotBeSentLeavesTheServerAsItWas) {
    WriteFile(root() / "R1.raw", "older");
    EXPECT_FALSE(client_.PutComplete(local() / "missing.raw", "R1.raw", true));
    EXPECT_EQ(ReadFile(root() / "R1.raw"), "older");
}

// A put that never replaces a file: a name held before the put, and one
// that another writer takes while the file is on its way, stay as they
// are; the file goes nowhere and leaves no temporary name.
TEST_P(FtpPutCompleteTest, APutOfANewFileReplacesNothing) {
    WriteFile(local() / "R1.raw", "ours");
    ASSERT_TRUE(client_.PutNew(local() / "R1.raw", "R1.raw")) << client_.LastReply();
    EXPECT_FALSE(client_.NameWasHeld());
    EXPECT_EQ(ReadFile(root() / "R1.raw"), "ours");

    WriteFile(root() / "R2.raw", "theirs");
    EXPECT_FALSE(client_.PutNew(local() / "R1.raw", "R2.raw"));
    EXPECT_TRUE(client_.NameWasHeld());
    EXPECT_NE(client_.LastReply().find("R2.raw"), std::string::npos) << client_.LastReply();
    EXPECT_EQ(ReadFile(root() / "R2.raw"), "theirs");
    EXPECT_EQ(Names(), (std::vector<std::string>{"R1.raw", "R2.raw"}));

    // A failed put is no held name.
    EXPECT_FALSE(client_.PutNew(local() / "missing.raw", "R3.raw"));
    EXPECT_FALSE(client_.NameWasHeld());
}

class FtpOtherWriterTest : public FtpServerTest {};

TEST_F(FtpOtherWriterTest, ANameTakenWhileTheFileIsOnItsWayIsNotReplaced) {
    Start({"--appears=R1.raw"});
    WriteFile(local() / "R1.raw", "ours");
    EXPECT_FALSE(client_.PutNew(local() / "R1.raw", "R1.raw"));
    EXPECT_TRUE(client_.NameWasHeld());
    EXPECT_EQ(ReadFile(root() / "R1.raw"), "another writer's\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"R1.raw"});
}

// A server that knows neither MLST nor MDTM is asked for a listing of the
// name instead.
TEST_F(FtpOtherWriterTest, WithoutMlstAndMdtmTheNameIsListed) {
    Start({"--no-mlst", "--no-mdtm"});
    WriteFile(local() / "R1.raw", "ours");
    WriteFile(root() / "R2.raw", "theirs");
    EXPECT_TRUE(client_.PutNew(local() / "R1.raw", "R1.raw")) << client_.LastReply();
    EXPECT_FALSE(client_.PutNew(local() / "R1.raw", "R2.raw"));
    EXPECT_TRUE(client_.NameWasHeld());
    EXPECT_EQ(ReadFile(root() / "R1.raw"), "ours");
    EXPECT_EQ(ReadFile(root() / "R2.raw"), "theirs");
    EXPECT_EQ(Names(), (std::vector<std::string>{"R1.raw", "R2.raw"}));
}

// A server that refuses the rename of an upload (the account may not
// rename at all, or not onto that one name), or a folder where the file
// would go (on a server that renames onto existing names, and on one that
// does not): what stands at the name stays, and nothing is left beside it.
TEST_F(FtpOtherWriterTest, ARefusedRenameLeavesWhatItWouldReplace) {
    const struct {
        std::vector<std::string> flags;
        bool folder;  // a folder stands at the name
    } cases[] = {
        {{"--no-rename"}, false},
        {{"--refuse-rename-onto=list.txt"}, false},
        {{}, true},
        {{"--no-rename-over"}, true},
    };
    for (const auto& c : cases) {
        std::string what = c.folder ? "folder" : "file";
        for (const std::string& flag : c.flags) what += " " + flag;
        SCOPED_TRACE(what);
        std::filesystem::remove_all(root());
        Start(c.flags);
        WriteFile(local() / "list.txt", "new list");
        const std::filesystem::path standing = c.folder ? root() / "list.txt" / "inside" : root() / "list.txt";
        std::filesystem::create_directories(standing.parent_path());
        WriteFile(standing, "old list");
        EXPECT_FALSE(client_.PutComplete(local() / "list.txt", "list.txt"));
        EXPECT_EQ(ReadFile(standing), "old list");
        EXPECT_FALSE(client_.PutBytesComplete("new list", "list.txt"));
        EXPECT_EQ(ReadFile(standing), "old list");
        EXPECT_NE(client_.LastReply().find("550"), std::string::npos) << client_.LastReply();
        EXPECT_FALSE(client_.PutNew(local() / "list.txt", "list.txt"));
        EXPECT_EQ(Names(), std::vector<std::string>{"list.txt"}) << "no temporary name left";
        // A file that may take its name still does.
        if (c.flags.size() != 1 || c.flags[0] != "--no-rename") {
            EXPECT_TRUE(client_.PutBytesComplete("other", "other.txt")) << client_.LastReply();
            EXPECT_EQ(ReadFile(root() / "other.txt"), "other");
        }
    }
}

// An upload cut in the middle leaves nothing under its temporary name.
TEST_F(FtpOtherWriterTest, ACutUploadLeavesNoTemporaryName) {
    Start({"--drop=R1"});
    WriteFile(local() / "R1.raw", std::string(4 * 1024 * 1024, 'x'));
    WriteFile(root() / "R1.raw", "older");
    EXPECT_FALSE(client_.PutComplete(local() / "R1.raw", "R1.raw"));
    EXPECT_EQ(Names(), std::vector<std::string>{"R1.raw"});
    EXPECT_EQ(ReadFile(root() / "R1.raw"), "older");
    EXPECT_FALSE(client_.PutNew(local() / "R1.raw", "R1-new.raw"));
    EXPECT_FALSE(client_.NameWasHeld());
    EXPECT_EQ(Names(), std::vector<std::string>{"R1.raw"});
}

// The link drops after the server renamed the file, before its reply: the
// file is where it was to go, and the put says so (sending it again would
// put it on the server twice). The client goes on with the next file. On a
// server that knows neither MLST nor MDTM the temporary name is asked about
// by a listing of that name alone, in a folder too large to list.
TEST_F(FtpOtherWriterTest, ARenameWhoseReplyIsLostIsTakenAsDoneWhenTheFileIsThere) {
    const std::vector<std::string> servers[] = {{}, {"--no-mlst", "--no-mdtm", "--endless-listing"}};
    for (const auto& flags : servers) {
        SCOPED_TRACE(flags.empty() ? "MLST" : "a listing of one name");
        std::filesystem::remove_all(root());
        std::vector<std::string> all = flags;
        all.push_back("--drop-after-rnto=.raw");
        Start(all);
        WriteFile(local() / "R1.raw", "ours, whole");
        EXPECT_TRUE(client_.PutNew(local() / "R1.raw", "R1.raw")) << client_.LastReply();
        EXPECT_FALSE(client_.NameWasHeld());
        EXPECT_TRUE(client_.PutNew(local() / "R1.raw", "R2.raw")) << client_.LastReply();
        EXPECT_FALSE(client_.ReadTooLarge());
        EXPECT_EQ(ReadFile(root() / "R1.raw"), "ours, whole");
        EXPECT_EQ(ReadFile(root() / "R2.raw"), "ours, whole");
        EXPECT_EQ(Names(), (std::vector<std::string>{"R1.raw", "R2.raw"}));
    }
}

// A drop box: the account may store, rename and delete, but not list or
// read, and the server answers MLST, MDTM and a listing of one name with
// the same "550" for a name that is there and one that is not. Neither is
// taken for absence: the file already there is never renamed over. Where
// renames are allowed, RNFR of the name tells (once it found the file just
// stored); where they are not, nothing tells, the put says so, and no
// further file is stored.
TEST_F(FtpOtherWriterTest, ADropBoxNeverHasAFileRenamedOver) {
    for (const bool renames : {true, false}) {
        SCOPED_TRACE(renames ? "renames allowed" : "no renames");
        std::filesystem::remove_all(root());
        std::vector<std::string> flags = {"--drop-box"};
        if (!renames) flags.push_back("--no-rename");
        Start(flags);
        WriteFile(local() / "R1.raw", "ours");
        WriteFile(root() / "R2.raw", "theirs");
        EXPECT_NE(client_.Holds("R2.raw"), false) << "a refusal is no absence";
        EXPECT_FALSE(client_.PutNew(local() / "R1.raw", "R2.raw"));
        EXPECT_EQ(ReadFile(root() / "R2.raw"), "theirs");
        if (renames) {
            EXPECT_TRUE(client_.NameWasHeld()) << client_.LastReply();
            ASSERT_TRUE(client_.PutNew(local() / "R1.raw", "R1.raw")) << client_.LastReply();
            EXPECT_EQ(ReadFile(root() / "R1.raw"), "ours");
            EXPECT_EQ(client_.Holds("R2.raw"), true);
            EXPECT_EQ(client_.Holds("R3.raw"), false);
            EXPECT_EQ(Names(), (std::vector<std::string>{"R1.raw", "R2.raw"}));
        } else {
            EXPECT_FALSE(client_.NameWasHeld());
            EXPECT_NE(client_.LastReply().find("does not tell whether it holds R2.raw"), std::string::npos)
                << client_.LastReply();
            const int stored = CountEvents(events(), "STOR");
            EXPECT_FALSE(client_.PutNew(local() / "R1.raw", "R1.raw"));
            EXPECT_NE(client_.LastReply().find("does not tell whether it holds R1.raw"), std::string::npos)
                << client_.LastReply();
            EXPECT_EQ(CountEvents(events(), "STOR"), stored) << "nothing stored once the server is known to tell nothing";
            EXPECT_EQ(Names(), std::vector<std::string>{"R2.raw"});
        }
        client_.Quit();
    }
}

// A question about a name before any file is stored (the batch's question
// about its list.txt) weighs a "no" against the folder that holds the name:
// a drop box that may rename says RNFR of a missing name fails while RNFR of
// the folder does not, so the name is absent; one that may not rename tells
// nothing, and a refusal is never taken for absence.
TEST_F(FtpOtherWriterTest, AQuestionBeforeAnyStoreIsWeighedAgainstTheFolder) {
    const struct {
        const char* what;
        std::vector<std::string> flags;
        std::optional<bool> missing;
    } cases[] = {
        {"an ordinary server", {}, false},
        {"neither MLST nor MDTM", {"--no-mlst", "--no-mdtm"}, false},
        {"a drop box", {"--drop-box"}, false},
        {"a drop box without renames", {"--drop-box", "--no-rename"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root());
        std::filesystem::create_directories(root() / "R0000001");
        WriteFile(root() / "R0000001" / "list.txt", "240226.pcp\r\n");
        Start(c.flags);
        ASSERT_TRUE(client_.ChangeFolder("R0000001")) << client_.LastReply();
        EXPECT_EQ(client_.Holds("missing.txt"), c.missing) << client_.LastReply();
        EXPECT_NE(client_.Holds("list.txt"), false) << "a refusal is no absence";
        EXPECT_EQ(ReadFile(root() / "R0000001" / "list.txt"), "240226.pcp\r\n");
        client_.Quit();
    }
}

// One account, two folders: the first lists as usual, the second is a drop
// box (store, rename and delete; no listing, no read). What a question was
// found to tell in the first is not taken for the second: there MLST's
// "550" comes for a name that is there as for one that is not, and no
// refusal is taken for absence. Where renames are allowed, RNFR tells in
// the drop box; where they are not, nothing does, and nothing is stored
// there. The first folder goes on telling as before.
TEST_F(FtpOtherWriterTest, WhatAQuestionTellsIsLearntForTheFolderThatAnswered) {
    for (const bool renames : {true, false}) {
        SCOPED_TRACE(renames ? "renames allowed" : "no renames");
        std::filesystem::remove_all(root());
        std::filesystem::create_directories(root() / "R1");
        std::filesystem::create_directories(root() / "R2");
        WriteFile(root() / "R1" / "a.txt", "a");
        WriteFile(root() / "R2" / "list.txt", "240226.pcp\n240227.pcp\n");
        WriteFile(root() / "R2" / "240226.pcp", "theirs");
        std::vector<std::string> flags = {"--drop-box-folder=R2"};
        if (!renames) flags.push_back("--no-rename");
        Start(flags);
        WriteFile(local() / "n.raw", "ours");
        EXPECT_EQ(client_.Holds("/R1/a.txt"), true) << client_.LastReply();
        EXPECT_EQ(client_.Holds("/R1/missing.txt"), false) << client_.LastReply();

        EXPECT_FALSE(client_.GetBytes("/R2/list.txt"));
        const std::optional<bool> list = client_.Holds("/R2/list.txt");
        EXPECT_NE(list, false) << "a refusal is no absence";
        EXPECT_NE(client_.Holds("/R2/240226.pcp"), false) << "a refusal is no absence";
        EXPECT_FALSE(client_.PutNew(local() / "n.raw", "/R2/240226.pcp"));
        if (renames) {
            EXPECT_EQ(list, true);
            EXPECT_EQ(client_.Holds("/R2/missing.txt"), false) << client_.LastReply();
            EXPECT_TRUE(client_.NameWasHeld());
            EXPECT_TRUE(client_.PutNew(local() / "n.raw", "/R2/n.raw")) << client_.LastReply();
        } else {
            EXPECT_EQ(list, std::nullopt);
            EXPECT_EQ(client_.Holds("/R2/missing.txt"), std::nullopt);
            EXPECT_FALSE(client_.PutNew(local() / "n.raw", "/R2/n.raw"));
            EXPECT_NE(client_.LastReply().find("does not tell whether it holds n.raw"), std::string::npos)
                << client_.LastReply();
        }
        EXPECT_EQ(ReadFile(root() / "R2" / "list.txt"), "240226.pcp\n240227.pcp\n");
        EXPECT_EQ(ReadFile(root() / "R2" / "240226.pcp"), "theirs");
        EXPECT_EQ(std::filesystem::exists(root() / "R2" / "n.raw"), renames);

        // The folder that lists still tells, and (where renames are
        // allowed) still takes a new file.
        EXPECT_EQ(client_.Holds("/R1/a.txt"), true) << client_.LastReply();
        EXPECT_EQ(client_.Holds("/R1/missing.txt"), false) << client_.LastReply();
        if (renames) {
            EXPECT_TRUE(client_.PutNew(local() / "n.raw", "/R1/n.raw")) << client_.LastReply();
            EXPECT_EQ(ReadFile(root() / "R1" / "n.raw"), "ours");
        }
        client_.Quit();
    }
}

// A delete the server refuses (no such file) is its answer: the connection
// stays for what comes next.
TEST_F(FtpOtherWriterTest, ARefusedDeleteKeepsTheConnection) {
    Start({});
    WriteFile(root() / "a.raw", "a");
    EXPECT_FALSE(client_.Delete("missing.raw"));
    EXPECT_EQ(client_.LastReplyCode(), 550) << client_.LastReply();
    EXPECT_TRUE(client_.Delete("a.raw")) << client_.LastReply();
    EXPECT_TRUE(Names().empty());
    client_.Quit();
    EXPECT_EQ(CountEvents(events(), "connect"), 1);
}

// A server that never answers MLST: the question waits for its reply once
// in the client's life, across connections, and the next question (MDTM)
// is asked instead from then on.
TEST_F(FtpOtherWriterTest, AQuestionNeverAnsweredIsAskedOnce) {
    Start({"--silent-mlst"}, std::chrono::seconds(8));
    WriteFile(root() / "old.raw", "theirs");
    for (const char* name : {"a.raw", "b.raw", "c.raw"}) {
        WriteFile(local() / name, name);
        EXPECT_TRUE(client_.PutNew(local() / name, name)) << name << ": " << client_.LastReply();
    }
    client_.Quit();
    ASSERT_TRUE(client_.Connect(options_)) << client_.LastReply();
    WriteFile(local() / "d.raw", "d.raw");
    EXPECT_TRUE(client_.PutNew(local() / "d.raw", "d.raw")) << client_.LastReply();
    EXPECT_FALSE(client_.PutNew(local() / "d.raw", "old.raw"));
    EXPECT_TRUE(client_.NameWasHeld());
    EXPECT_EQ(ReadFile(root() / "old.raw"), "theirs");
    for (const char* name : {"a.raw", "b.raw", "c.raw", "d.raw"}) EXPECT_EQ(ReadFile(root() / name), name);
    client_.Quit();
    EXPECT_EQ(CountEvents(events(), "MLST"), 1);
    EXPECT_GE(CountEvents(events(), "connect"), 3) << "the silent question cost its connection; Connect made another";
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpPutCompleteTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "RefusingRenameOver" : "RenamingOver";
                         });

}  // namespace
}  // namespace pallix
