#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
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
    void Start(const std::vector<std::string>& flags) {
        if (!HavePyftpdlib()) GTEST_SKIP() << kPython << " cannot import pyftpdlib";
        std::filesystem::create_directories(root());
        std::filesystem::create_directories(local());
        server_ = std::make_unique<FtpServer>(root(), "kitchen", "s3cret-Pass", std::string(), std::filesystem::path(), flags);
        ASSERT_GT(server_->Port(), 0) << "the test FTP server did not start";
        FtpOptions options;
        options.host = "127.0.0.1";
        options.port = server_->Port();
        options.user = "kitchen";
        options.password = "s3cret-Pass";
        options.connectTimeout = std::chrono::seconds(20);
        options.stallTimeout = std::chrono::seconds(20);
        ASSERT_TRUE(client_.Connect(options)) << client_.LastReply();
    }

    std::filesystem::path root() const { return temp_ / "root"; }
    std::filesystem::path local() const { return temp_ / "local"; }
    // The names the server's folder holds.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder temp_{"ftpcomplete"};
    std::unique_ptr<FtpServer> server_;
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
// put it on the server twice). The client goes on with the next file.
TEST_F(FtpOtherWriterTest, ARenameWhoseReplyIsLostIsTakenAsDoneWhenTheFileIsThere) {
    Start({"--drop-after-rnto=.raw"});
    WriteFile(local() / "R1.raw", "ours, whole");
    EXPECT_TRUE(client_.PutNew(local() / "R1.raw", "R1.raw")) << client_.LastReply();
    EXPECT_FALSE(client_.NameWasHeld());
    EXPECT_TRUE(client_.PutNew(local() / "R1.raw", "R2.raw")) << client_.LastReply();
    EXPECT_EQ(ReadFile(root() / "R1.raw"), "ours, whole");
    EXPECT_EQ(ReadFile(root() / "R2.raw"), "ours, whole");
    EXPECT_EQ(Names(), (std::vector<std::string>{"R1.raw", "R2.raw"}));
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpPutCompleteTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "RefusingRenameOver" : "RenamingOver";
                         });

}  // namespace
}  // namespace pallix
