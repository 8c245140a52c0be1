#pragma once
// What the tests of locks between programs look at.

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileLock.h"
#include "platform/Process.h"

namespace pallix::testutil {

// Tells the test when a program waits for a lock: while it lives, each wait
// that this process tells (a wait that lasts, platform/FileLock.h), also in
// a child forked meanwhile, puts a byte into a pipe.
class LockWaitSignal {
public:
    LockWaitSignal() {
        if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
        report_.emplace([this](const std::string& line) {
            if (line.rfind("Waiting for the lock", 0) != 0) return;
            const char c = 'w';
            [[maybe_unused]] const ssize_t n = ::write(fds_[1], &c, 1);
        });
    }
    ~LockWaitSignal() {
        report_.reset();
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    LockWaitSignal(const LockWaitSignal&) = delete;
    LockWaitSignal& operator=(const LockWaitSignal&) = delete;
    // Whether a wait was told within `ceiling`.
    bool Told(std::chrono::milliseconds ceiling = std::chrono::seconds(120)) {
        pollfd p{fds_[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(ceiling.count())) <= 0) return false;
        char c = 0;
        return ::read(fds_[0], &c, 1) == 1;
    }

private:
    int fds_[2] = {-1, -1};
    std::optional<ScopedLockReport> report_;
};

// Another user of the installation: runs `body` in a child process as the
// user "nobody", which only root can become, in the groups `groups` besides
// his own. Its return value is the child's exit code; nothing when this
// process cannot act as another user.
inline std::optional<int> AsAnotherUser(const std::function<int()>& body, const std::vector<gid_t>& groups = {}) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) return std::nullopt;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// How `options` start as `user` of the installation (through setpriv, with
// that user's own group and no other); nothing when this process cannot
// act as another user.
inline std::optional<StartOptions> AsUser(const char* user, StartOptions options) {
    const passwd* pw = ::getpwnam(user);
    const char* setpriv = "/usr/bin/setpriv";
    if (::geteuid() != 0 || pw == nullptr || ::access(setpriv, X_OK) != 0) return std::nullopt;
    std::vector<std::string> args{"--reuid=" + std::to_string(pw->pw_uid), "--regid=" + std::to_string(pw->pw_gid),
                                  "--clear-groups", "--", options.program.string()};
    args.insert(args.end(), options.args.begin(), options.args.end());
    options.program = setpriv;
    options.args = std::move(args);
    return options;
}

// The instance token of a process that has ended (a lock file's token
// whose program is gone); nothing when none could be made.
inline std::optional<InstanceToken> TokenOfAnEndedProcess() {
    int gate[2];
    if (::pipe(gate) != 0) return std::nullopt;
    const pid_t gone = ::fork();
    if (gone < 0) return std::nullopt;
    if (gone == 0) {
        char c = 0;
        ::close(gate[1]);
        (void)::read(gate[0], &c, 1);
        ::_exit(0);
    }
    ::close(gate[0]);
    const auto token = InstanceToken::Of(gone);
    ::close(gate[1]);
    int status = 0;
    if (::waitpid(gone, &status, 0) != gone) return std::nullopt;
    return token;
}

}  // namespace pallix::testutil
