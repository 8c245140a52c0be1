// One PC Pallix per installation: a second start finds the first, asks it
// to come forward and ends; a first that is gone, however it went, never
// blocks a start.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pcpallix/SingleInstance.h"
#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "platform/Process.h"
#include "tests/platform/LockTestUtil.h"

namespace pallix::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("pallix-instance-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        modal_.onUnexpected = [](const ModalRequest& r, const std::string& why) {
            ADD_FAILURE() << "unexpected question: " << std::string(r.text.begin(), r.text.end()) << " (" << why << ")";
        };
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string LockText() const { return LockText(folder_); }
    static std::string LockText(const fs::path& folder) {
        std::ifstream in(InstanceLockFile(folder));
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
    ScriptedModal modal_;
};

TEST_F(SingleInstanceTest, ASecondStartAsksTheFirstToComeForwardAndEnds) {
    int cameForward = 0;
    const ComeForwardListener listener([&cameForward] { ++cameForward; });
    const auto comeForwardTimes = [&cameForward](int times) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (cameForward < times && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return cameForward;
    };
    InstanceLock first;
    ASSERT_TRUE(ClaimInstallation(first, folder_));
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(LockText(), InstanceToken::Self().ToString() + "\n");

    // The second start's box: the running one has come forward by the time
    // it shows, and is asked again once it is answered, to take back the
    // keyboard that the box had taken.
    struct Box : ModalService {
        std::vector<std::u16string> texts;
        std::function<void()> beforeTheAnswer;
        ModalAnswer Ask(const ModalRequest& request) override {
            texts.push_back(request.text);
            beforeTheAnswer();
            ModalAnswer answer;
            answer.code = IDOK;
            return answer;
        }
    } box;
    int forwardWhileShown = 0;
    box.beforeTheAnswer = [&] { forwardWhileShown = comeForwardTimes(1); };
    InstanceLock second;
    SetModalService(&box);
    const bool claimed = ClaimInstallation(second, folder_);
    SetModalService(&modal_);
    EXPECT_FALSE(claimed);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(box.texts, std::vector<std::u16string>{std::u16string(kAlreadyRunningText)});
    EXPECT_EQ(forwardWhileShown, 1);
    EXPECT_EQ(comeForwardTimes(2), 2);

    // Once the first has ended, the next start is the one that runs.
    first.Release();
    EXPECT_TRUE(ClaimInstallation(second, folder_));
    EXPECT_TRUE(second.Held());
}

// What a program that is gone leaves in the lock file blocks nothing: its
// token (also one whose process id now names another process), a cut
// token, anything.
TEST_F(SingleInstanceTest, WhatAnEndedProgramLeftBlocksNoStart) {
    Process ended;
    StartOptions options;
    options.program = "/bin/true";
    ASSERT_TRUE(ended.Start(options));
    const std::string endedToken = std::to_string(ended.Pid()) + ":1";
    ASSERT_TRUE(ended.Wait(std::chrono::seconds(60)));
    const InstanceToken self = InstanceToken::Self();
    for (const std::string& left : {endedToken, std::to_string(self.pid) + ":" + std::to_string(self.startTime + 1),
                                    std::string("12"), std::string(100, '7'), std::string()}) {
        SCOPED_TRACE(left);
        std::ofstream(InstanceLockFile(folder_), std::ios::trunc) << left;
        InstanceLock lock;
        EXPECT_TRUE(ClaimInstallation(lock, folder_));
        EXPECT_EQ(LockText(), self.ToString() + "\n");
    }
}

// Every user of the installation starts it (one window between them all,
// whatever umask made the lock file), and a lock that cannot be taken ends
// the start with a box that says why: two windows would undo each other's
// changes.
TEST_F(SingleInstanceTest, EveryUserTakesTheLockAndOneThatCannotBeTakenEndsTheStart) {
    ::chmod(folder_.c_str(), 0777);  // as an installation's folder is
    const mode_t umaskBefore = ::umask(077);
    InstanceLock first;
    const bool claimed = ClaimInstallation(first, folder_);
    ::umask(umaskBefore);
    ASSERT_TRUE(claimed);
    struct stat st {};
    ASSERT_EQ(::stat(InstanceLockFile(folder_).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0444, 0444u) << "readable by every user";
    const InstanceToken self = InstanceToken::Self();
    if (const auto another = testutil::AsAnotherUser([&] {
            InstanceLock second;
            std::optional<InstanceToken> running;
            if (second.Take(folder_, &running) || second.Failure() != LockFailure::Busy) return 1;
            return running == self ? 0 : 2;
        })) {
        EXPECT_EQ(*another, 0) << "another user's start finds this one";
        first.Release();
        EXPECT_EQ(*testutil::AsAnotherUser([&] {
            InstanceLock second;
            return second.Take(folder_) ? 0 : 1;
        }),
                  0)
            << "and starts once it has ended";
    }
    first.Release();

    // Its name taken by a folder: no start without the lock.
    fs::remove(InstanceLockFile(folder_));
    fs::create_directory(InstanceLockFile(folder_));
    InstanceLock lock;
    modal_.Expect(ModalKind::MessageBox, std::u16string(kNoInstanceLockText), IDOK);
    EXPECT_FALSE(ClaimInstallation(lock, folder_));
    EXPECT_EQ(modal_.Pending(), 0u);
    ASSERT_FALSE(modal_.Asked().empty());
    EXPECT_NE(WideToUtf8(modal_.Asked().back().text).find(InstanceLockFile(folder_).string() + " is a folder"),
              std::string::npos);
    EXPECT_FALSE(lock.Held());
}

// Another user's second start cannot bring the running window forward (it
// is on that user's screen): its box says whose it is, so that the person
// at the desk knows where it runs. A start of the same user says no more
// (its window comes forward).
TEST_F(SingleInstanceTest, AnotherUsersSecondStartSaysWhoseItIs) {
    // The running one (this process) is asked to come forward.
    const ComeForwardListener listener([] {});
    ::chmod(folder_.c_str(), 0777);  // as an installation's folder is
    InstanceLock first;
    ASSERT_TRUE(ClaimInstallation(first, folder_));
    const passwd* self = ::getpwuid(::geteuid());
    ASSERT_NE(self, nullptr);
    const std::u16string expected = std::u16string(kAlreadyRunningText) + u"\nIt runs as the user \"" +
                                    Utf8ToWide(self->pw_name) + u"\": its window is on that user's screen.";
    const auto another = testutil::AsAnotherUser([&] {
        // Answered in a child process: 1 a box not as expected.
        bool unexpected = false;
        modal_.onUnexpected = [&unexpected](const ModalRequest& r, const std::string&) {
            std::fprintf(stderr, "asked: %s\n", WideToUtf8(r.text).c_str());
            unexpected = true;
        };
        modal_.Expect(ModalKind::MessageBox, expected, IDOK);
        InstanceLock second;
        if (ClaimInstallation(second, folder_) || unexpected || modal_.Pending() != 0) return 1;
        return modal_.Asked().back().text == expected ? 0 : 2;
    });
    if (!another) GTEST_SKIP() << "only root can act as another user of the installation";
    EXPECT_EQ(*another, 0);
    modal_.Expect(ModalKind::MessageBox, std::u16string(kAlreadyRunningText), IDOK);
    InstanceLock second;
    EXPECT_FALSE(ClaimInstallation(second, folder_));
    ASSERT_EQ(modal_.Pending(), 0u);
    EXPECT_EQ(modal_.Asked().back().text, kAlreadyRunningText);
}

// The real program holds its installation while it runs; killed, it holds
// nothing.
TEST_F(SingleInstanceTest, TheRunningProgramHoldsItsInstallationUntilItEnds) {
    const fs::path program = fs::path(PALLIX_BIN_DIR) / "PCPallix";
    if (!fs::exists(program)) GTEST_SKIP() << "PCPallix not built";
    const fs::path installed = folder_ / "POSInterface";
    fs::create_directories(installed);
    fs::create_directories(folder_ / "out");
    fs::copy_file(program, installed / "PCPallix");
    StartOptions options;
    options.program = installed / "PCPallix";
    options.workingFolder = installed;
    options.env = {{"QT_QPA_PLATFORM", "offscreen"},
                   {"PALLIX_DRIVES", "C=" + folder_.string()},
                   {"PALLIX_WINDIR", (folder_ / "Windows").string()}};
    options.quietConsole = true;
    Process running;
    ASSERT_TRUE(running.Start(options));
    // Whatever the test finds, the program does not outlive it.
    const std::unique_ptr<Process, void (*)(Process*)> ended(&running, [](Process* p) {
        if (p->Wait(std::chrono::milliseconds(0))) return;
        p->Terminate();
        p->Wait(std::chrono::seconds(60));
    });
    const auto token = InstanceToken::Of(running.Pid());
    ASSERT_TRUE(token);
    // Its token in the lock file: it has taken the lock.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (LockText(installed) != token->ToString() + "\n" && Clock::now() < deadline && running.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(LockText(installed), token->ToString() + "\n");
    std::optional<InstanceToken> found;
    InstanceLock lock;
    EXPECT_FALSE(lock.Take(installed, &found));
    EXPECT_EQ(found, token);
    // A second start for a picture (the demo without a display) has nobody
    // to answer a box: it says why on its standard error and ends with 1,
    // making no picture.
    {
        const fs::path said = folder_ / "second.err";
        const fs::path picture = folder_ / "second.png";
        StartOptions second = options;
        second.quietConsole = false;
        second.env["PALLIX_SCREENSHOT"] = picture.string();
        const int err = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(err, 0);
        second.stderrFd = err;
        Process start;
        const bool started = start.Start(second);
        ::close(err);
        ASSERT_TRUE(started);
        const bool secondEnded = start.Wait(std::chrono::seconds(120));
        if (!secondEnded) start.Terminate();
        ASSERT_TRUE(secondEnded) << "the second start waits for an answer";
        EXPECT_EQ(start.ExitCode(), 1);
        std::stringstream text;
        text << std::ifstream(said).rdbuf();
        EXPECT_NE(text.str().find("PC Pallix is already running for this installation."), std::string::npos)
            << text.str();
        EXPECT_FALSE(fs::exists(picture));
    }
    ASSERT_TRUE(running.Terminate());
    ASSERT_TRUE(running.Wait(std::chrono::seconds(60)));
    EXPECT_TRUE(lock.Take(installed, &found));
}

}  // namespace
}  // namespace pallix::test
