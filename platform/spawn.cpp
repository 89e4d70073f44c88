// posix_spawn and pid file descriptors.
#include "platform/spawn.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a child and hands back a pidfd, which SpawnReap and SpawnSignal then use in place of the
// pid. The caller owns that descriptor: closing it does not reap the child, so SpawnReap has to
// return 1 first.
extern char** environ;

int SpawnProgram(const char* path, char* const argv[], pid_t* pid, int* pidfd) {
    posix_spawnattr_t attr;
    int rc = posix_spawnattr_init(&attr);
    if (rc != 0) return rc;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    rc = posix_spawn(&child, path, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return rc;
    // The child stays a zombie until we reap it, so its pid cannot be reused before this.
    int fd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (fd < 0) {
        // Saved before the cleanup, whose calls may change errno; without a descriptor the caller
        // could not reap this child.
        int e = errno;
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return e;
    }
    *pid = child;
    *pidfd = fd;
    return 0;
}

int SpawnReap(int pidfd, siginfo_t* info) {
    memset(info, 0, sizeof *info);
    constexpr idtype_t kByPidfd = static_cast<idtype_t>(3); // P_PIDFD
    if (waitid(kByPidfd, static_cast<id_t>(pidfd), info, WEXITED | WNOHANG) != 0) return -1;
    // With WNOHANG, waitid also succeeds when nothing has ended, and si_pid stays 0.
    return info->si_pid != 0 ? 1 : 0;
}

int SpawnSignal(int pidfd, int sig) {
    return syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0 ? 0 : errno;
}
