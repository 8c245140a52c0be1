// Transfers whose server replies are already waiting when the client asks
// for them: each goes on at once. libcurl's easy interface slept a second
// after such a passive-mode reply, before opening the data connection.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/FtpClient.h"
#include "tests/common/FtpTestServer.h"
#include "tests/platform/ChildProcessTestUtil.h"

namespace pallix {
namespace {

using namespace testutil;

TEST(FtpWaits, TransfersGoOnAtOnceWhenTheReplyIsAlreadyThere) {
    if (!HavePyftpdlib()) GTEST_SKIP() << kPython << " cannot import pyftpdlib";
    TempFolder temp{"ftpwaits"};
    const std::filesystem::path root = temp / "root";
    const std::filesystem::path local = temp / "local";
    for (const char* folder : {"a", "b"}) std::filesystem::create_directories(root / folder);
    std::filesystem::create_directories(local);
    // The server answers the passive-mode request with the end of the
    // transfer before, so every transfer but the first finds that reply
    // waiting.
    FtpServer server(root, "kitchen", "s3cret-Pass", std::string(), std::filesystem::path(), {"--reply-ahead"});
    ASSERT_GT(server.Port(), 0) << "the test FTP server did not start";
    FtpClient client;
    FtpOptions options;
    options.host = "127.0.0.1";
    options.port = server.Port();
    options.user = "kitchen";
    options.password = "s3cret-Pass";
    ASSERT_TRUE(client.Connect(options)) << client.LastReply();
    std::ofstream(local / "day.pcp", std::ios::binary) << std::string(1000, 'x');

    // 10 files up into two folders and down again: a second's wait in each
    // transfer adds up to 40 s; without it they take a fraction of that on
    // any machine.
    constexpr int kFiles = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".pcp";
        for (const char* folder : {"/a/", "/b/"})
            ASSERT_TRUE(client.Put(local / "day.pcp", folder + name)) << folder << name << ": " << client.LastReply();
        for (const char* folder : {"/a/", "/b/"})
            ASSERT_TRUE(client.Get(folder + name, local / name)) << folder << name << ": " << client.LastReply();
        EXPECT_EQ(std::filesystem::file_size(local / name), 1000u) << name;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(2 * kFiles)) << "the transfers waited about a second each";
    for (int i = 0; i < kFiles; ++i)
        for (const char* folder : {"a", "b"})
            EXPECT_EQ(std::filesystem::file_size(root / folder / ("f" + std::to_string(i) + ".pcp")), 1000u) << i;
}

}  // namespace
}  // namespace pallix
