#include "pcpallix/SingleInstance.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Modal.h"
#include "platform/WinPath.h"

namespace pallix {

namespace fs = std::filesystem;

namespace {

// The signal by which a second start asks the running program to come
// forward.
constexpr int kComeForwardSignal = SIGUSR1;
int g_forwardPipe[2] = {-1, -1};
std::once_flag g_forwardOnce;

extern "C" void OnComeForwardSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    if (g_forwardPipe[1] >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(g_forwardPipe[1], &byte, 1);
    }
    errno = savedErrno;
}

int ComeForwardFd() {
    std::call_once(g_forwardOnce, [] {
        if (::pipe2(g_forwardPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            g_forwardPipe[0] = g_forwardPipe[1] = -1;
            return;
        }
        struct sigaction action {};
        action.sa_handler = OnComeForwardSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kComeForwardSignal, &action, nullptr);
    });
    return g_forwardPipe[0];
}

// The name of `user`, or its number when the system knows no name for it.
std::u16string UserName(uid_t user) {
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0')
        return Utf8ToWide(found->pw_name);
    return Utf8ToWide(std::to_string(user));
}

}  // namespace

std::u16string AlreadyRunningText(const std::optional<InstanceToken>& running) {
    std::u16string text(kAlreadyRunningText);
    const std::optional<uid_t> user = running ? running->User() : std::nullopt;
    if (!user || *user == ::geteuid()) return text;
    return text + u"\nIt runs as the user \"" + UserName(*user) + u"\": its window is on that user's screen.";
}

fs::path InstanceLockFile(const fs::path& folder) { return ResolveCase(folder / "PCPallix.lock"); }

bool InstanceLock::Take(const fs::path& folder, std::optional<InstanceToken>* running, std::string* why) {
    lock_.Release();
    if (running) running->reset();
    // A holder that lets go while it is looked at is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        lock_ = RunLock::Take(InstanceLockFile(folder));
        if (lock_.Held()) {
            // Only a note for a second start: without it, that one still ends.
            lock_.WriteToken();
            return true;
        }
        if (lock_.Failure() != LockFailure::Busy) break;
        // Only a PC Pallix whose process lives runs; a program that cannot
        // be named keeps this one from starting, and is said to.
        const auto holder = RunLock::Holder(InstanceLockFile(folder), std::chrono::seconds(1));
        if (holder && holder->pid > 0) {
            if (running) *running = holder;
            return false;
        }
        if (holder) break;
    }
    if (why) *why = lock_.Why();
    return false;
}

bool ClaimInstallation(InstanceLock& lock, const fs::path& folder, bool askSomebody) {
    std::optional<InstanceToken> running;
    std::string why;
    if (lock.Take(folder, &running, &why)) return true;
    if (!why.empty()) {
        // Without its lock a second PC Pallix could start beside this one,
        // and one manager's changes would undo another's: the start ends.
        const std::u16string text = std::u16string(kNoInstanceLockText) + u"\n\n" + Utf8ToWide(why);
        std::fprintf(stderr, "%s\n", WideToUtf8(text).c_str());
        if (askSomebody) ShowMessageBox(text, u"PC Pallix", MB_OK | MB_ICONERROR);
        return false;
    }
    // Only the verified instance is asked: a reused process id never is.
    if (running) running->SendSignal(kComeForwardSignal);
    const std::u16string text = AlreadyRunningText(running);
    std::fprintf(stderr, "%s\n", WideToUtf8(text).c_str());
    if (askSomebody) {
        ShowMessageBox(text, u"PC Pallix", MB_OK | MB_ICONINFORMATION);
        // This box took the keyboard; once it is answered the running one
        // takes it back. Without a window manager nobody else would give it
        // back: keys would go to whatever window lies under the pointer.
        if (running) running->SendSignal(kComeForwardSignal);
    }
    return false;
}

ComeForwardListener::ComeForwardListener(std::function<void()> comeForward) : comeForward_(std::move(comeForward)) {
    const int fd = ComeForwardFd();
    if (fd < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, fd] {
        char bytes[16];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        if (comeForward_) comeForward_();
    });
}

ComeForwardListener::~ComeForwardListener() = default;

}  // namespace pallix
