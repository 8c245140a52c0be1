#pragma once
// One PC Pallix per installation, whichever of its users starts it. While
// it runs, the program holds the run lock "PCPallix.lock" in its folder
// (platform/FileLock.h) and keeps its instance token there. A second start
// finds the lock held: it asks the running one to come forward, says that
// PC Pallix runs, and ends. The lock goes with the process however the
// process ends, so a program that crashed (its token stale, its process id
// perhaps reused) never blocks a start. The batch program keeps its own
// lock and runs beside PC Pallix.

#include <QSocketNotifier>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileLock.h"
#include "platform/Process.h"

namespace pallix {

class InstanceLock {
public:
    // Takes the lock of the installation whose program folder is `folder`
    // and records this process's token in it. False when another PC Pallix
    // holds it (`running` then has that one's token: its process lives), or
    // when the lock cannot be taken (`why` tells why, also when a program
    // that cannot be named holds it; it stays empty when another PC Pallix
    // holds the lock).
    bool Take(const std::filesystem::path& folder, std::optional<InstanceToken>* running = nullptr,
              std::string* why = nullptr);
    bool Held() const { return lock_.Held(); }
    // Why it is not held: Busy when another PC Pallix holds it.
    LockFailure Failure() const { return lock_.Failure(); }
    void Release() { lock_.Release(); }

private:
    RunLock lock_;
};

// The lock file of the installation whose program folder is `folder`.
std::filesystem::path InstanceLockFile(const std::filesystem::path& folder);

inline constexpr std::u16string_view kAlreadyRunningText = u"PC Pallix is already running for this installation.";
// What a second start says about the one it found (`running`, its token
// when it could be read): kAlreadyRunningText, and, when that one runs as
// another user, whose it is. Its window cannot be brought forward on this
// user's screen: the person at the desk is told where it is.
std::u16string AlreadyRunningText(const std::optional<InstanceToken>& running);
inline constexpr std::u16string_view kNoInstanceLockText =
    u"PC Pallix cannot make sure that it runs only once for this installation, and does not start.";

// The start's claim on its installation. True when the start goes on: it
// then holds `lock`. False when another PC Pallix runs there: that one is
// asked to come forward, the standard error and (when `askSomebody`) a box
// say that it runs, that one is asked again once the box is answered (to
// take back the keyboard), and the start ends; what they say is
// AlreadyRunningText. False too when the lock cannot be taken (its file
// cannot be made or opened, its name is taken by a folder): the standard
// error and the box say why, and the start ends.
bool ClaimInstallation(InstanceLock& lock, const std::filesystem::path& folder, bool askSomebody = true);

// Runs `comeForward` in the main loop each time another start asks this
// program to come forward. Made before the lock is taken: a start that
// finds the lock may ask at once.
class ComeForwardListener {
public:
    explicit ComeForwardListener(std::function<void()> comeForward);
    ~ComeForwardListener();
    ComeForwardListener(const ComeForwardListener&) = delete;
    ComeForwardListener& operator=(const ComeForwardListener&) = delete;

private:
    std::function<void()> comeForward_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace pallix
