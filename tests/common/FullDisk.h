#pragma once
// A folder on a disk that is full: a test's body runs in a child process
// where the folder is a small file system of its own, holding what the
// folder held and filled up to its last byte, so that every write into it
// fails with ENOSPC as on a real full disk. The child's file system goes
// with the child: the test's own folder is never touched.

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace pallix::test {

// Runs `body` in a child process with `folder` on a full disk. `body` gets
// the file that fills the disk (removing it makes room again); its return
// value is the child's exit code (124 when it throws). Nothing when this process cannot make a
// file system of its own (only root can).
inline std::optional<int> OnAFullDisk(const std::filesystem::path& folder,
                                      const std::function<int(const std::filesystem::path& filler)>& body) {
    namespace fs = std::filesystem;
    constexpr int kNoDisk = 125;
    if (::geteuid() != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        // The mount is this process's alone, and goes when it ends.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(kNoDisk);
        std::error_code ec;
        const fs::path aside = folder.parent_path() / (".full-disk-" + std::to_string(::getpid()));
        fs::copy(folder, aside, fs::copy_options::recursive, ec);
        if (ec || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) ::_exit(kNoDisk);
        fs::copy(aside, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        fs::remove_all(aside);
        if (ec) ::_exit(kNoDisk);
        const fs::path filler = folder / ".filler";
        {
            std::ofstream fill(filler, std::ios::binary);
            const std::string block(4096, 'x');
            while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
            }
        }
        // Whatever is left (less than a block) is taken byte by byte.
        {
            std::ofstream fill(filler, std::ios::binary | std::ios::app);
            while (fill.put('x') && fill.flush()) {
            }
        }
        // Nothing escapes the child: it never goes on with the test's caller.
        int code = 124;
        try {
            code = body(filler);
        } catch (...) {
            std::fputs("the body on a full disk ended by an exception\n", stderr);
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    if (WEXITSTATUS(status) == kNoDisk) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace pallix::test
