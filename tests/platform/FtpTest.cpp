/*
 * Drives an FtpClient against an FtpServer that serves a temporary folder, and compares what the
 * client reports (result, reply code, reply text, current folder) with what the folders on disk
 * then hold. FtpTest runs each of its tests twice, with passive and with active data connections,
 * while FtpProbeTest looks at connecting alone and at how failures are told apart. In both, SetUp
 * starts a server before the test body, and the options take the port from it, so a test can put a
 * server with other flags in its place as long as it does so before connecting. The tests are
 * skipped where pyftpdlib cannot be imported.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "platform/FtpClient.h"
#include "platform/Process.h"
#include "tests/common/FtpTestServer.h"
#include "tests/platform/ChildProcessTestUtil.h"

namespace pallix {
namespace {

using namespace testutil;

// The server is started with this pair and the client logs in with it. The password is also
// searched for in the client's error text, so it has to be a string no ordinary message would
// contain.
constexpr const char* kUser = "kitchen";
constexpr const char* kPassword = "s3cret-Pass";

// The bool parameter becomes FtpOptions::passive. GoogleTest builds a new fixture for each run, so
// no test sees the files, server or connection of another.
class FtpTest : public testing::TestWithParam<bool> {
protected:
    // A skip or a failed assertion in here keeps the test body from running, so the bodies may use
    // server_ without checking it. The folders are made before the server starts, because root()
    // is what it serves.
    void SetUp() override {
        if (!HavePyftpdlib()) GTEST_SKIP() << kPython << " cannot import pyftpdlib";
        std::filesystem::create_directories(root() / "sub" / "deeper");
        server_ = std::make_unique<FtpServer>(root(), kUser, kPassword);
        ASSERT_GT(server_->Port(), 0) << "the test FTP server did not start";
    }

    // The server's folder and the client's folder lie side by side under temp_. A test can thus
    // prepare or inspect the server's files directly on disk, without going through the client
    // under test.
    std::filesystem::path root() const { return temp_ / "root"; }
    std::filesystem::path local() const { return temp_ / "local"; }

    // Reads the port at the time of the call, so it follows server_ when a test replaces it. The
    // two timeouts limit how long a connection or a transfer that hangs can hold up the run.
    FtpOptions Options(const std::string& password = kPassword) const {
        FtpOptions options;
        options.host = "127.0.0.1";
        options.port = server_->Port();
        options.user = kUser;
        options.password = password;
        options.passive = GetParam();
        options.connectTimeout = std::chrono::seconds(20);
        options.stallTimeout = std::chrono::seconds(20);
        return options;
    }

    // The local folder comes into being here and not in SetUp, so a test has to call this before
    // it writes to local(). A failed ASSERT leaves this helper only; the calling test goes on with
    // its next line.
    void ConnectOrFail() {
        ASSERT_TRUE(client_.Connect(Options())) << client_.LastReply();
        std::filesystem::create_directories(local());
    }

    // Members are destroyed in reverse order: the client goes first, then the server, and last the
    // folder they both worked in. Keep temp_ declared before server_.
    TempFolder temp_{"ftp"};
    std::unique_ptr<FtpServer> server_;
    FtpClient client_;
};

// Gives 261 bytes: the values 0 to 255 once each, then CR LF, NUL, LF, CR. A transfer that
// translates line ends or stops at a NUL would change them. The length 5 is given because the
// literal holds a NUL, where the constructor without a length would stop after two characters.
std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes + std::string("\r\n\0\n\r", 5);
}

// CurrentFolder is compared after each change, accepted or refused, since later relative names
// depend on it. The expected paths are absolute and resolved: ".." from /sub/deeper gives /sub,
// not /sub/deeper/..
TEST_P(FtpTest, LoginAndCheckedFolderChanges) {
    ConnectOrFail();
    EXPECT_TRUE(client_.Connected());
    EXPECT_EQ(client_.CurrentFolder(), "/");

    EXPECT_TRUE(client_.ChangeFolder("sub")) << client_.LastReply();
    EXPECT_EQ(client_.CurrentFolder(), "/sub");
    EXPECT_FALSE(client_.ChangeFolder("missing"));
    EXPECT_EQ(client_.LastReplyCode(), 550);
    EXPECT_EQ(client_.CurrentFolder(), "/sub") << "a refused change keeps the folder";
    EXPECT_TRUE(client_.ChangeFolder("deeper"));
    EXPECT_EQ(client_.CurrentFolder(), "/sub/deeper");
    EXPECT_TRUE(client_.ChangeFolder(".."));
    EXPECT_EQ(client_.CurrentFolder(), "/sub");
    EXPECT_TRUE(client_.ChangeFolder("/"));
    EXPECT_EQ(client_.CurrentFolder(), "/");
    EXPECT_FALSE(client_.ChangeFolder("/sub/missing"));
    EXPECT_EQ(client_.CurrentFolder(), "/");

    // A file put after a refused change goes to the folder still current.
    WriteFile(local() / "f.txt", "x");
    // Each step moves away from the root first, so that a file landing in the wrong folder would
    // show: f.txt has to appear in sub/deeper although the last ChangeFolder asked for /nowhere.
    EXPECT_TRUE(client_.ChangeFolder("/sub/deeper"));
    EXPECT_FALSE(client_.ChangeFolder("/nowhere"));
    ASSERT_TRUE(client_.Put(local() / "f.txt", "f.txt")) << client_.LastReply();
    EXPECT_TRUE(std::filesystem::exists(root() / "sub" / "deeper" / "f.txt"));

    // After Quit the operations fail and do not log in again by themselves. The file sent here is
    // the one that went through a moment ago, so the missing connection is what makes the
    // difference.
    client_.Quit();
    EXPECT_FALSE(client_.Connected());
    EXPECT_FALSE(client_.Put(local() / "f.txt", "g.txt"));
    EXPECT_FALSE(client_.ChangeFolder("sub"));
    EXPECT_FALSE(client_.List());
}

// The two failures differ in the reply code: a refused log-in carries the server's 530, while a
// connection that never came about has code 0 and still a text. Neither text may contain the
// password that was used.
TEST_P(FtpTest, RefusedLoginAndNoServer) {
    EXPECT_FALSE(client_.Connect(Options("wrong password")));
    EXPECT_FALSE(client_.Connected());
    EXPECT_EQ(client_.LastReplyCode(), 530);
    EXPECT_NE(client_.LastReply().find("530"), std::string::npos) << client_.LastReply();
    EXPECT_EQ(client_.LastReply().find("wrong password"), std::string::npos);

    // A port nobody listens on.
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is 0, so the system picks a free one, and getsockname writes the
    // chosen number back into the same struct. The socket never listens and is closed before the
    // client tries the port.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(sock);
    // These options carry the right password and differ from working ones in the port alone, so
    // the failure can come from nothing but the connection.
    FtpOptions options = Options();
    options.port = ntohs(address.sin_port);
    EXPECT_FALSE(client_.Connect(options));
    EXPECT_EQ(client_.LastReplyCode(), 0);
    EXPECT_FALSE(client_.LastReply().empty());
    EXPECT_EQ(client_.LastReply().find(kPassword), std::string::npos);
}

TEST_P(FtpTest, BinaryTransfersAreByteIdentical) {
    ConnectOrFail();
    const std::string bytes = AllByteValues();
    WriteFile(local() / "data.bin", bytes);
    const std::string remote = "bin file #1%20.dat";  // blank, '#' and '%' stay literal

    ASSERT_TRUE(client_.Put(local() / "data.bin", remote)) << client_.LastReply();
    EXPECT_EQ(client_.LastReplyCode(), 226);
    EXPECT_EQ(ReadFile(root() / remote), bytes);
    EXPECT_EQ(client_.Size(remote), static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(client_.Exists(remote));
    // "bin file" is the part of the remote name before its second blank. Finding it would mean
    // that a name was cut at a blank or matched by its beginning.
    EXPECT_FALSE(client_.Exists("bin file"));

    ASSERT_TRUE(client_.Get(remote, local() / "back.bin")) << client_.LastReply();
    EXPECT_EQ(ReadFile(local() / "back.bin"), bytes);
    // The longest local name the file system takes still gets its
    // temporary file.
    const std::string longName = std::string(251, 'L') + ".bin";
    // The name has 251 + 4 = 255 characters, so a temporary name made by adding a suffix to it
    // would be too long for the file system.
    ASSERT_TRUE(client_.Get(remote, local() / longName)) << client_.LastReply();
    EXPECT_EQ(ReadFile(local() / longName), bytes);

    // Names relative to the current folder may hold folders.
    ASSERT_TRUE(client_.Put(local() / "data.bin", "sub/copy.bin"));
    EXPECT_EQ(ReadFile(root() / "sub" / "copy.bin"), bytes);
    // From /sub/deeper, "../copy.bin" and "/sub/copy.bin" mean the same file, which checks
    // relative and absolute names against each other.
    ASSERT_TRUE(client_.ChangeFolder("sub/deeper"));
    EXPECT_TRUE(client_.Exists("../copy.bin"));
    EXPECT_EQ(client_.Size("/sub/copy.bin"), static_cast<std::int64_t>(bytes.size()));
}

// The last argument false selects the text type. The 16 local bytes become 14 on the server, as
// each CR LF is stored as LF, and the download brings the CR LF back.
TEST_P(FtpTest, AsciiTransfersUseTextType) {
    ConnectOrFail();
    WriteFile(local() / "text.txt", "line 1\r\nline 2\r\n");
    ASSERT_TRUE(client_.Put(local() / "text.txt", "TEXT.NEW", false)) << client_.LastReply();
    // The server stores text with its own line ends.
    EXPECT_EQ(ReadFile(root() / "TEXT.NEW"), "line 1\nline 2\n");
    ASSERT_TRUE(client_.Get("TEXT.NEW", local() / "back.txt", false)) << client_.LastReply();
    EXPECT_EQ(ReadFile(local() / "back.txt"), "line 1\r\nline 2\r\n");
    // A size query after a text transfer still works (binary type for it).
    EXPECT_EQ(client_.Size("TEXT.NEW"), 14);
}

TEST_P(FtpTest, ListRenameDelete) {
    ConnectOrFail();
    WriteFile(root() / "a.raw", "a");
    WriteFile(root() / "b c.raw", "b");
    auto names = client_.List();
    ASSERT_TRUE(names) << client_.LastReply();
    // The order of a listing is up to the server, so the names are sorted before they are
    // compared. The folder "sub" counts as a name like the files do.
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{"a.raw", "b c.raw", "sub"}));

    ASSERT_TRUE(client_.ChangeFolder("sub/deeper"));
    names = client_.List();
    // An empty folder gives a list without names, which is a success and differs from the empty
    // result of a failed listing.
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->empty());
    ASSERT_TRUE(client_.ChangeFolder("/"));

    EXPECT_TRUE(client_.Rename("b c.raw", "b (1).raw")) << client_.LastReply();
    EXPECT_FALSE(std::filesystem::exists(root() / "b c.raw"));
    EXPECT_EQ(ReadFile(root() / "b (1).raw"), "b");
    EXPECT_FALSE(client_.Rename("missing.raw", "x.raw"));
    EXPECT_EQ(client_.LastReplyCode(), 550);

    EXPECT_TRUE(client_.Delete("a.raw")) << client_.LastReply();
    EXPECT_EQ(client_.LastReplyCode(), 250);
    EXPECT_FALSE(std::filesystem::exists(root() / "a.raw"));
    // The second Delete of the same name is refused with 550, so the client passes on the server's
    // answer and does not count a file that is already gone as deleted.
    EXPECT_FALSE(client_.Delete("a.raw"));
    EXPECT_EQ(client_.LastReplyCode(), 550);
    EXPECT_FALSE(client_.Size("a.raw"));
}

// A download that fails must neither damage the file it would have replaced nor leave a new one
// behind. Both cases are tried, an existing target and a missing one, and the folder must then
// still hold keep.ini and nothing else.
TEST_P(FtpTest, FailedGetKeepsTheLocalFile) {
    ConnectOrFail();
    WriteFile(local() / "keep.ini", "old");
    EXPECT_FALSE(client_.Get("missing.ini", local() / "keep.ini"));
    EXPECT_EQ(client_.LastReplyCode(), 550);
    EXPECT_FALSE(client_.Get("missing.ini", local() / "new.ini"));
    EXPECT_EQ(ReadFile(local() / "keep.ini"), "old");
    EXPECT_FALSE(std::filesystem::exists(local() / "new.ini"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local()), {}), 1) << "no partial file left";

    // A missing file and a folder are both unfit as the source of an upload. The code 0 shows that
    // the refusal is not a server's reply, and afterwards no "x" may exist on the server.
    for (const auto& notAFile : {local() / "no-such-file", local()}) {
        EXPECT_FALSE(client_.Put(notAFile, "x")) << notAFile;
        EXPECT_EQ(client_.LastReplyCode(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(root() / "x"));
    // An empty name and one ending in a slash name no file. The one with a line break would end
    // the FTP command early and have the rest read as a second command, DELE b.
    for (const char* bad : {"", "a\r\nDELE b", "folder/"}) {
        EXPECT_FALSE(client_.Put(local() / "keep.ini", bad)) << bad;
        EXPECT_EQ(client_.LastReplyCode(), 0);
    }
}

// A server that sends a file or a listing without end: each read stops at
// its bound with an error that says so, keeps nothing of it, and the next
// operation finds the link again.
TEST_P(FtpTest, ReadsWithoutEndStopAtTheirBound) {
    // The new server is built before the assignment destroys the one from SetUp, and both serve
    // the same root. This has to come before ConnectOrFail, which takes the port from server_.
    server_ = std::make_unique<FtpServer>(root(), kUser, kPassword, "", std::filesystem::path(),
                                          std::vector<std::string>{"--endless=list.txt", "--endless-listing"});
    ASSERT_GT(server_->Port(), 0);
    ConnectOrFail();
    WriteFile(local() / "keep.txt", "old");
    WriteFile(root() / "f.raw", "data");
    // 1 << 20 is 1048576, the number spelled out in the expected message below; the two have to be
    // changed together.
    constexpr std::uint64_t kBound = 1 << 20;
    const std::string told = "The server sent more than 1048576 bytes for list.txt: it is not read.";
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        EXPECT_FALSE(client_.GetBytes("list.txt", binary, kBound));
        EXPECT_TRUE(client_.ReadTooLarge());
        EXPECT_EQ(client_.LastReply(), told);
        // An ordinary read right after the one that was cut off shows that no leftover of the
        // endless file is taken for the next answer, and that ReadTooLarge speaks of the latest
        // operation only.
        EXPECT_EQ(client_.GetBytes("f.raw", binary), "data") << client_.LastReply();
        EXPECT_FALSE(client_.ReadTooLarge());
        EXPECT_FALSE(client_.Get("list.txt", local() / "keep.txt", binary, kBound));
        EXPECT_TRUE(client_.ReadTooLarge());
        EXPECT_EQ(client_.LastReply(), told);
        EXPECT_EQ(ReadFile(local() / "keep.txt"), "old");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local()), {}), 1) << "no partial file left";
    }
    // The bounds of every read: a few megabytes.
    EXPECT_FALSE(client_.GetBytes("list.txt"));
    EXPECT_TRUE(client_.ReadTooLarge());
    EXPECT_FALSE(client_.List());
    EXPECT_TRUE(client_.ReadTooLarge());
    // Without a bound of the caller's own, the listing stops at kFtpMaxListingBytes. The message
    // names the folder listed, here "/", as the test never changed it.
    EXPECT_EQ(client_.LastReply(), "The server sent more than " + std::to_string(kFtpMaxListingBytes) +
                                       " bytes for the listing of /: it is not read.");
    // A question about one name needs no listing of the folder.
    EXPECT_TRUE(client_.Exists("f.raw")) << client_.LastReply();
    EXPECT_FALSE(client_.ReadTooLarge());
    ASSERT_TRUE(client_.Put(local() / "keep.txt", "sent.txt")) << client_.LastReply();
    EXPECT_EQ(ReadFile(root() / "sent.txt"), "old");
}

// Whether the server holds a name is asked about that name alone, by the
// first question the server knows (MLST, MDTM, a listing of the name), so
// that it costs the same in a folder of any size: here a folder whose
// listing never ends. A name a server could read as a pattern is not
// listed: the next question (RNFR of the name) is asked, and nothing needs
// the folder's listing.
TEST_P(FtpTest, WhetherANameIsHeldIsAskedAboutThatNameAlone) {
    // The flags take commands away from the server, so each row pushes the client on to its next
    // question. In the third row a plain name is asked about with NLST, but a name with brackets
    // with RNFR.
    const struct {
        const char* what;
        std::vector<std::string> flags;
        const char* asked;         // the command each question costs
        const char* patternAsked;  // the command asked about a pattern
    } cases[] = {
        {"MLST", {}, "MLST", "MLST"},
        {"MDTM", {"--no-mlst"}, "MDTM", "MDTM"},
        {"a listing of the name", {"--no-mlst", "--no-mdtm"}, "NLST", "RNFR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row has an events file of its own, so the counts below start from nothing and do
        // not include the questions of the row before.
        const std::filesystem::path events = temp_ / (std::string("events-") + c.asked + ".txt");
        std::vector<std::string> flags = c.flags;
        flags.push_back("--endless-listing");
        server_ = std::make_unique<FtpServer>(root(), kUser, kPassword, "", events, flags);
        ASSERT_GT(server_->Port(), 0);
        ConnectOrFail();
        WriteFile(root() / "sub" / "R1_Log.raw", "a");
        WriteFile(root() / "sub" / "b c(1).raw", "b");
        ASSERT_TRUE(client_.ChangeFolder("sub"));
        EXPECT_EQ(client_.Holds("R1_Log.raw"), true) << client_.LastReply();
        EXPECT_EQ(client_.Holds("b c(1).raw"), true) << client_.LastReply();
        EXPECT_EQ(client_.Holds("R1_Log(1).raw"), false) << client_.LastReply();
        EXPECT_EQ(client_.Holds("/sub/missing.raw"), false) << client_.LastReply();
        EXPECT_EQ(client_.Holds("/sub/.~part-missing.raw"), false) << client_.LastReply();
        EXPECT_FALSE(client_.ReadTooLarge());
        // A name that reads as a pattern. RNFR has not found a name yet:
        // its "no" counts once RNFR has found the folder that holds it.
        EXPECT_EQ(client_.Holds("x[1].raw"), false) << client_.LastReply();
        EXPECT_FALSE(client_.ReadTooLarge());
        client_.Quit();
        // Five plain names and one pattern are asked about. Where both use the same command it is
        // counted 6 times; in the third row NLST is counted 5 times and RNFR twice. The
        // std::string makes this a comparison of text, not of pointers.
        const bool same = c.asked == std::string(c.patternAsked);
        EXPECT_EQ(CountEvents(events, c.asked), same ? 6 : 5) << "one question a name";
        EXPECT_EQ(CountEvents(events, c.patternAsked), same ? 6 : 2) << "the name, then its folder";
        // Each listing brought one name at most.
        std::ifstream in(events);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("listed ")) {
                // The number starts after the seven characters of "listed ".
                EXPECT_LE(std::stoul(line.substr(7)), 30u) << line;
            }
    }
}

TEST_P(FtpTest, ProgramsStartedMeanwhileInheritNoConnection) {
    // A program started while connected (a hang-up command) must not hold
    // the control connection open after Quit.
    ConnectOrFail();
    WriteFile(local() / "f.raw", "data");
    ASSERT_TRUE(client_.Put(local() / "f.raw", "f.raw"));
    // The upload before this gives the client a chance to open whatever descriptors a transfer
    // leaves behind. Finding /dev/null proves that the child's list was really read; without that,
    // an empty text would pass the two checks for sockets and pipes.
    const std::string fds = DescriptorsOfAChild(local());
    EXPECT_NE(fds.find("/dev/null"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("socket:"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("pipe:"), std::string::npos) << fds;
}

TEST_P(FtpTest, DroppedConnectionFailsCleanly) {
    ConnectOrFail();
    WriteFile(local() / "f.raw", "data");
    ASSERT_TRUE(client_.Put(local() / "f.raw", "f.raw"));
    // The server goes away after a successful upload, so the client still believes in its
    // connection. The next call has to report code 0 and not the code left from that upload, and
    // the current folder stays "/" through all the failures.
    server_->Stop();

    EXPECT_FALSE(client_.Put(local() / "f.raw", "g.raw"));
    EXPECT_EQ(client_.LastReplyCode(), 0);
    EXPECT_FALSE(client_.LastReply().empty());
    EXPECT_FALSE(client_.Get("f.raw", local() / "back.raw"));
    EXPECT_FALSE(std::filesystem::exists(local() / "back.raw"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local()), {}), 1);
    EXPECT_FALSE(client_.List());
    EXPECT_FALSE(client_.ChangeFolder("sub"));
    EXPECT_EQ(client_.CurrentFolder(), "/");
}

// A port on 127.0.0.1 that nobody listens on.
int ClosedPort() {
    // The socket is bound but never put to listening, so a connection to its port is refused. The
    // number comes back in network byte order, hence the ntohs at the end.
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(sock, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    return ntohs(address.sin_port);
}

// Connecting without a log-in, and telling a refused log-in from a server
// that cannot be reached.
class FtpProbeTest : public testing::Test {
protected:
    void SetUp() override {
        if (!HavePyftpdlib()) GTEST_SKIP() << kPython << " cannot import pyftpdlib";
        std::filesystem::create_directories(temp_.Path() / "root");
        // The last argument names the file in which the server notes its events. The tests read
        // there what reached the server, which the client's own answers could not prove.
        server_ = std::make_unique<FtpServer>(temp_.Path() / "root", kUser, kPassword, "", events());
        ASSERT_GT(server_->Port(), 0) << "the test FTP server did not start";
    }
    std::filesystem::path events() const { return temp_.Path() / "events.txt"; }
    // The password is wrong on purpose: a Probe that succeeds with these options cannot have
    // logged in, and a Connect has to be refused.
    FtpOptions Options(int port, const std::string& host = "127.0.0.1") const {
        FtpOptions options;
        options.host = host;
        options.port = port;
        options.user = kUser;
        options.password = "wrong password";
        options.connectTimeout = std::chrono::seconds(20);
        return options;
    }

    TempFolder temp_{"ftpprobe"};
    std::unique_ptr<FtpServer> server_;
    FtpClient client_;
};

TEST_F(FtpProbeTest, ProbeReadsTheGreetingAndSaysGoodbyeWithoutLoggingIn) {
    ASSERT_TRUE(client_.Probe(Options(server_->Port()))) << client_.LastReply();
    EXPECT_EQ(client_.LastReplyCode(), 220);
    EXPECT_NE(client_.LastReply().find("Test FTP server ready."), std::string::npos) << client_.LastReply();
    EXPECT_EQ(client_.LastConnectError(), FtpClient::ConnectError::None);
    EXPECT_FALSE(client_.Connected());
    // The wrong password was never sent: the server saw a plain goodbye.
    ASSERT_TRUE(WaitForEvents(events(), "disconnect", 1));
    // Counted after the disconnect has been noted, so the whole visit is in the file: one
    // connection served the probe from greeting to goodbye.
    EXPECT_EQ(CountEvents(events(), "connect"), 1);
}

TEST_F(FtpProbeTest, FailuresSayWhetherAServerAnswered) {
    struct Case {
        const char* what;
        FtpOptions options;
        bool probe;
        FtpClient::ConnectError error;
    };
    // The first row reaches a server that says no; the others never get as far as a server's
    // answer. Names under .invalid are reserved and do not resolve. An empty host is reported as
    // Other, since no server was even named.
    const Case cases[] = {
        {"log-in refused", Options(server_->Port()), false, FtpClient::ConnectError::LoginRefused},
        {"nobody listening", Options(ClosedPort()), false, FtpClient::ConnectError::Unreachable},
        {"probe, nobody listening", Options(ClosedPort()), true, FtpClient::ConnectError::Unreachable},
        {"unknown host", Options(21, "no-such-host.invalid"), false, FtpClient::ConnectError::Unreachable},
        {"probe, unknown host", Options(21, "no-such-host.invalid"), true, FtpClient::ConnectError::Unreachable},
        {"probe, empty host", Options(21, ""), true, FtpClient::ConnectError::Other},
    };
    // One client goes through all the rows, so each call has to replace the error kept from the
    // row before, as in the step from Unreachable to Other at the end.
    for (const Case& c : cases) {
        EXPECT_FALSE(c.probe ? client_.Probe(c.options) : client_.Connect(c.options)) << c.what;
        EXPECT_EQ(client_.LastConnectError(), c.error) << c.what;
        EXPECT_FALSE(client_.LastReply().empty()) << c.what;
        EXPECT_FALSE(client_.Connected()) << c.what;
    }
    // The refused log-in left no connection open.
    EXPECT_TRUE(WaitForEvents(events(), "disconnect", 1));
    // The same client then logs in with the right password, which shows that the failures left
    // nothing behind that blocks it and that the error returns to None.
    ASSERT_TRUE(client_.Connect([&] {
        FtpOptions o = Options(server_->Port());
        o.password = kPassword;
        return o;
    }()));
    EXPECT_EQ(client_.LastConnectError(), FtpClient::ConnectError::None);
}

// True has to be named Passive, because Options hands the parameter to FtpOptions::passive as it
// is. The name ends up in the test's full name, where it tells the two runs apart.
INSTANTIATE_TEST_SUITE_P(Modes, FtpTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& mode) { return mode.param ? "Passive" : "Active"; });

}  // namespace
}  // namespace pallix
