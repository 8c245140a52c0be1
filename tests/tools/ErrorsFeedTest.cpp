/*
 * Grows a feed file while one simulated controller is running, and checks with framed requests
 * which error records it hands out and when. The steps depend on their order, since the requests
 * read on through one buffer and a record already given out is not given again.
 */
#include "tools/KitchenSim.h"

#include "wire/ControllerCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace pallix::sim {
namespace {

std::string Ask(KitchenController& kp, int opcode)
{
    std::string all;
    for (const auto& chunk : kp.Receive(OpcodeRequest(opcode, Framing::Braces)))
        all += chunk.bytes;
    return all;
}

TEST(KitchenErrorsFeed, RecordsAppendedWhileRunningJoinTheBuffer)
{
    char tmpl[] = "/tmp/pallix-feed-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(tmpl);
    const std::string feed = (dir / "feed.txt").string();
    SimOptions options;
    options.errorsFeed = feed;
    KitchenController kp(options);
    kp.Tables().errors = {{480, 3, 3, 0}};

    EXPECT_EQ(Ask(kp, kp::kGetAll), FormatErrorRecord({480, 3, 3, 0}, Framing::Braces)) << "no feed file yet";
    EXPECT_EQ(Ask(kp, kp::kGetNext), FormatErrorRecord({}, Framing::Braces));

    std::ofstream(feed) << "# later records\n481,4,1,1\n";
    EXPECT_EQ(Ask(kp, kp::kGetNext), FormatErrorRecord({481, 4, 1, 1}, Framing::Braces));
    EXPECT_EQ(Ask(kp, kp::kGetNext), FormatErrorRecord({}, Framing::Braces));

    // The unfinished tail holds back record 482 too, though its own line is complete. Once
    // `3,6,3,0` has turned the tail `48` into `483,6,3,0`, both come out in file order.
    std::ofstream(feed, std::ios::app) << "482,5,2,0\n48";  // a line still being written
    EXPECT_EQ(Ask(kp, kp::kGetNext), FormatErrorRecord({}, Framing::Braces)) << "a broken line waits";
    std::ofstream(feed, std::ios::app) << "3,6,3,0\n";
    EXPECT_EQ(Ask(kp, kp::kGetNext), FormatErrorRecord({482, 5, 2, 0}, Framing::Braces));
    EXPECT_EQ(Ask(kp, kp::kGetNext), FormatErrorRecord({483, 6, 3, 0}, Framing::Braces));
    // The preset 480 plus 481, 482 and 483.
    EXPECT_EQ(kp.Tables().errors.size(), 4u) << "each feed record joins once";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pallix::sim
