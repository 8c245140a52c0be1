// Loaded into a program under test (LD_PRELOAD) to cut it short as a power
// cut or a kill would, at a chosen rename: PALLIX_KILL_AT_RENAME=N ends the
// process with SIGKILL right after its N-th rename (rename, renameat and
// renameat2 count alike); PALLIX_RENAME_LOG=FILE appends the new name of
// each rename to FILE, one a line. The programs it starts run without it.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

namespace {

long g_killAt = 0;
char g_log[4096] = "";
std::atomic<long> g_renames{0};

__attribute__((constructor)) void TakeSettings()
{
    if (const char* at = getenv("PALLIX_KILL_AT_RENAME"))
        g_killAt = strtol(at, nullptr, 10);
    if (const char* log = getenv("PALLIX_RENAME_LOG"))
        snprintf(g_log, sizeof g_log, "%s", log);
    unsetenv("PALLIX_KILL_AT_RENAME");
    unsetenv("PALLIX_RENAME_LOG");
    unsetenv("LD_PRELOAD");
}

int Renamed(int rc, const char* to)
{
    const int error = errno;
    const long n = ++g_renames;
    if (g_log[0] != '\0') {
        const int fd = open(g_log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const size_t length = strlen(to);
            char line[4200];
            if (length + 1 < sizeof line) {
                memcpy(line, to, length);
                line[length] = '\n';
                (void)!write(fd, line, length + 1);
            }
            close(fd);
        }
    }
    if (g_killAt > 0 && n == g_killAt)
        kill(getpid(), SIGKILL);
    errno = error;
    return rc;
}

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to)
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return Renamed(next(from, to), to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return Renamed(next(fromDir, from, toDir, to), to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return Renamed(next(fromDir, from, toDir, to, flags), to);
}

}  // extern "C"
