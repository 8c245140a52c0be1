/*
 * Drives dialling and hanging up through small shell scripts that stand in for the real commands,
 * named by PALLIX_DIAL_COMMAND and PALLIX_HANGUP_COMMAND. The scripts append what they receive to
 * dialled.txt and hungup.txt, and the tests compare those files, the returned codes and the list
 * from DialConnections. That list outlives the DialConnection objects, so the fixture hangs
 * everything up after each test. Failures are staged by overwriting dial.sh in place or by
 * pointing a variable at another script for one scope.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "platform/DialUp.h"
#include "tests/platform/ChildProcessTestUtil.h"

namespace pallix {
namespace {

using namespace testutil;

// A dial command that keeps what it was given and prints "link-<number>";
// a hang-up command that records its arguments.
class DialUpTest : public testing::Test {
protected:
    // The script takes number, user and password as three lines of standard input and logs them
    // with its argument count. Its second line of output is there to show that only the first
    // becomes the connection's name.
    DialUpTest()
        : dial_(WriteScript(temp_ / "dial.sh",
                            "read number; read user; read password\n"
                            "printf '%s|%s|%s|%s\\n' \"$number\" \"$user\" \"$password\" \"$#\" >> '" +
                                (temp_ / "dialled.txt").string() +
                                "'\n"
                                "echo \"link-$number\"\necho second line\n")),
          hangup_(WriteScript(temp_ / "hangup.sh",
                              "printf '%s|%s\\n' \"$1\" \"$#\" >> '" + (temp_ / "hungup.txt").string() + "'\n")),
          dialEnv_("PALLIX_DIAL_COMMAND", dial_.string()),
          hangupEnv_("PALLIX_HANGUP_COMMAND", hangup_.string()) {}
    // The body runs before the members are destroyed, so the hang-up script and its variable still
    // exist for links a test left up.
    ~DialUpTest() override { HangUpAllConnections(); }

    // Must stay the first member: members are initialised in declaration order, and both script
    // paths are built from this folder.
    TempFolder temp_{"dial"};
    std::filesystem::path dial_;
    std::filesystem::path hangup_;
    ScopedEnv dialEnv_;
    ScopedEnv hangupEnv_;
};

TEST_F(DialUpTest, DialGivesSecretsOnStandardInputAndHangsUpByName) {
    DialConnection connection;
    ASSERT_EQ(Dial("555 0100", "kitchen", "pa ss|word", connection), 0);
    EXPECT_TRUE(connection.connected);
    EXPECT_EQ(connection.name, "link-555 0100");
    // The final 0 is the script's argument count: nothing, the password included, was passed on
    // the command line.
    EXPECT_EQ(ReadFile(temp_ / "dialled.txt"), "555 0100|kitchen|pa ss|word|0\n");
    EXPECT_EQ(DialConnections(), std::vector<std::string>{"link-555 0100"});

    EXPECT_TRUE(HangUp(connection));
    EXPECT_FALSE(connection.connected);
    // The 1 shows that the name arrived as a single argument in spite of its space.
    EXPECT_EQ(ReadFile(temp_ / "hungup.txt"), "link-555 0100|1\n");
    EXPECT_TRUE(DialConnections().empty());
    EXPECT_TRUE(HangUp(connection)) << "hanging up twice does nothing";
    EXPECT_EQ(ReadFile(temp_ / "hungup.txt"), "link-555 0100|1\n");
}

TEST_F(DialUpTest, HangUpThatNeverEndsFailsWithinItsTimeLimit) {
    DialConnection connection;
    ASSERT_EQ(Dial("3", "u", "p", connection), 0);
    // exec puts sleep in the shell's own process, so ending the command leaves no sleeping child
    // behind.
    const auto stuck = WriteScript(temp_ / "stuck.sh", "exec sleep 600\n");
    ScopedEnv stuckEnv("PALLIX_HANGUP_COMMAND", stuck.string());
    SetHangUpTimeLimit(std::chrono::milliseconds(200));
    const bool hungUp = HangUp(connection);
    // The limit is not tied to this connection, so it is raised again before the checks and before
    // the fixture's own hang-up.
    SetHangUpTimeLimit(std::chrono::seconds(30));
    EXPECT_FALSE(hungUp);
    EXPECT_TRUE(connection.connected) << "a failed hang-up keeps the connection on record";
}

TEST_F(DialUpTest, HangUpAllEndsEveryConnection) {
    DialConnection first;
    DialConnection second;
    ASSERT_EQ(Dial("1", "u", "p", first), 0);
    ASSERT_EQ(Dial("2", "u", "p", second), 0);
    EXPECT_EQ(HangUpAllConnections(), 0);
    EXPECT_EQ(ReadFile(temp_ / "hungup.txt"), "link-1|1\nlink-2|1\n");
    EXPECT_TRUE(DialConnections().empty());
    EXPECT_EQ(HangUpAllConnections(), 0) << "nothing left to hang up";
}

// A failed dial may have brought the line up before it failed: its link,
// named by what it printed, is held until every connection is hung up.
TEST_F(DialUpTest, FailuresBecomeRemoteAccessErrorsAndTheirLinksAreHungUp) {
    // Exit statuses 76, 78 and 91 come back with 600 added, a plain 1 becomes 651 and death by a
    // signal becomes 631. The last script prints a name before failing, so its link is held under
    // that name.
    const struct {
        std::string script;
        int code;
        std::string link;
    } cases[] = {
        {"exit 76\n", 676, ""}, {"exit 78\n", 678, ""}, {"exit 91\n", 691, ""},
        {"exit 1\n", 651, ""},  {"kill -9 $$\n", 631, ""}, {"echo ppp0\nexit 91\n", 691, "ppp0"},
    };
    for (const auto& c : cases) {
        WriteScript(temp_ / "dial.sh", c.script);
        // The hang-up script appends, so a line from the previous case would spoil the comparison
        // below.
        std::filesystem::remove(temp_ / "hungup.txt");
        DialConnection connection;
        EXPECT_EQ(Dial("1", "u", "p", connection), c.code) << c.script;
        EXPECT_FALSE(connection.connected);
        // A dial that printed nothing is still held, as one entry with an empty name. Its hang-up
        // receives one empty argument and logs "|1".
        EXPECT_EQ(DialConnections(), std::vector<std::string>{c.link}) << c.script;
        EXPECT_EQ(HangUpAllConnections(), 0);
        EXPECT_EQ(ReadFile(temp_ / "hungup.txt"), c.link + "|1\n") << c.script;
        EXPECT_TRUE(DialConnections().empty());
    }
}

// A hang-up that fails keeps the link held and says so; the next one ends it.
TEST_F(DialUpTest, AFailedHangUpKeepsTheLinkForTheNext) {
    WriteScript(temp_ / "dial.sh", "echo ppp0\nexit 91\n");
    DialConnection connection;
    EXPECT_EQ(Dial("1", "u", "p", connection), 691);
    {
        // The override lasts for this block only; the hang-up after it runs the recording script
        // again.
        ScopedEnv failing("PALLIX_HANGUP_COMMAND", WriteScript(temp_ / "refuse.sh", "exit 1\n").string());
        EXPECT_NE(HangUpAllConnections(), 0);
    }
    EXPECT_EQ(DialConnections(), std::vector<std::string>{"ppp0"});
    EXPECT_EQ(HangUpAllConnections(), 0);
    EXPECT_EQ(ReadFile(temp_ / "hungup.txt"), "ppp0|1\n");
    EXPECT_TRUE(DialConnections().empty());
}

// One link that will not go down does not keep the others up: each is
// tried, and each that failed is named and stays held for the next.
TEST_F(DialUpTest, AFailedHangUpDoesNotKeepTheOtherLinksUp) {
    DialConnection connection;
    // One object serves all three dials, so the first two links can be hung up only through the
    // list of held connections.
    for (const char* number : {"1", "2", "3"}) ASSERT_EQ(Dial(number, "u", "p", connection), 0);
    {
        // Refuses link-2 and hands any other name on to the recording script, with "$@" keeping
        // the arguments as they were.
        ScopedEnv failing("PALLIX_HANGUP_COMMAND",
                          WriteScript(temp_ / "refuse.sh", "[ \"$1\" = link-2 ] && exit 1\nexec '" +
                                                               hangup_.string() + "' \"$@\"\n")
                              .string());
        std::vector<HangUpFailure> failed;
        EXPECT_NE(HangUpAllConnections(&failed), 0);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].link, "link-2");
        EXPECT_NE(failed[0].code, 0);
    }
    // link-3 comes after the link that failed, so its line proves that the loop went on.
    EXPECT_EQ(ReadFile(temp_ / "hungup.txt"), "link-1|1\nlink-3|1\n");
    EXPECT_EQ(DialConnections(), std::vector<std::string>{"link-2"});
    std::vector<HangUpFailure> failed;
    EXPECT_EQ(HangUpAllConnections(&failed), 0);
    EXPECT_TRUE(failed.empty());
    // The retry adds link-2 alone; links already down are not hung up again.
    EXPECT_EQ(ReadFile(temp_ / "hungup.txt"), "link-1|1\nlink-3|1\nlink-2|1\n");
    EXPECT_TRUE(DialConnections().empty());
}

TEST_F(DialUpTest, MissingCommandsAndBadInput) {
    DialConnection connection;
    {
        ScopedEnv unset("PALLIX_DIAL_COMMAND", std::nullopt);
        // An unset command and a path with no file behind it give the same code, 623.
        EXPECT_EQ(Dial("1", "u", "p", connection), 623);
    }
    {
        ScopedEnv missing("PALLIX_DIAL_COMMAND", (temp_ / "nowhere").string());
        EXPECT_EQ(Dial("1", "u", "p", connection), 623);
    }
    // Each field is one line of the command's input, so a line break would cut the password short
    // at "line". The call is refused before the command starts, hence no dialled.txt.
    EXPECT_EQ(Dial("1", "u", "line\nbreak", connection), 87);
    EXPECT_FALSE(std::filesystem::exists(temp_ / "dialled.txt"));

    ASSERT_EQ(Dial("1", "u", "p", connection), 0);
    {
        ScopedEnv unset("PALLIX_HANGUP_COMMAND", std::nullopt);
        EXPECT_FALSE(HangUp(connection));
        EXPECT_TRUE(connection.connected);
    }
    EXPECT_TRUE(HangUp(connection));
}

TEST_F(DialUpTest, DialEndsWhenTheCommandEndsEvenIfItsChildKeepsTheOutput) {
    // The link's daemon inherits the output and stays behind.
    WriteScript(temp_ / "dial.sh", "echo ppp0\nsleep 60 &\necho $! > '" + (temp_ / "daemon.txt").string() + "'\n");
    DialConnection connection;
    // The background sleep holds the output open for 60 seconds. Dial therefore has to stop at the
    // command's exit and not wait for end of file.
    EXPECT_EQ(Dial("1", "u", "p", connection), 0);
    EXPECT_EQ(connection.name, "ppp0");
    // atoi gives 0 for missing or empty text, and kill with 0 would signal the test's own process
    // group, hence the check that follows.
    const int daemon = std::atoi(ReadFile(temp_ / "daemon.txt").c_str());
    if (daemon > 0) kill(daemon, SIGKILL);
}

TEST_F(DialUpTest, HangUpAllStopsADialUnderWay) {
    const auto started = temp_ / "started";
    WriteScript(temp_ / "dial.sh", "touch '" + started.string() + "'\nexec sleep 60\n");
    // Dial blocks this thread, so another one has to stop it. It waits for the script's marker
    // file for at most about 30 seconds (3000 times 10 ms), then hangs up in either case.
    std::thread watchdog([&] {
        for (int i = 0; i < 3000 && !std::filesystem::exists(started); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        HangUpAllConnections();
    });
    DialConnection connection;
    EXPECT_EQ(Dial("1", "u", "p", connection), 631);
    // Destroying a thread that was not joined ends the program, so nothing between its start and
    // this line may return early, as a failed ASSERT would.
    watchdog.join();
    EXPECT_FALSE(connection.connected);
}

TEST(DialErrorText, KnownAndUnknownCodes) {
    EXPECT_EQ(DialErrorText(623), "The system could not find the phone book entry for this connection.");
    EXPECT_EQ(DialErrorText(676), "The phone line is busy.");
    // A code without a text of its own is reported by number.
    EXPECT_EQ(DialErrorText(999), "Remote access error 999.");
}

}  // namespace
}  // namespace pallix
