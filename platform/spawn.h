// Separate programs started from an argument vector (never through a shell), held by a pid file
// descriptor so that waiting and signalling reach exactly that child even after its pid could
// have been reused.
#pragma once

#include <csignal>
#include <sys/types.h>

// Starts path with argv (argv[0] included, null-terminated) and the current environment; the
// child starts with an empty signal mask and default signal actions. Returns 0 with *pid and
// *pidfd set, or an errno (a program that cannot be executed is reported here).
int SpawnProgram(const char* path, char* const argv[], pid_t* pid, int* pidfd);

// Reaps the child if it has ended: returns 1 and fills *info (si_code CLD_EXITED, CLD_KILLED or
// CLD_DUMPED, si_status, si_pid), 0 if it still runs, -1 on error. Does not wait.
int SpawnReap(int pidfd, siginfo_t* info);

// Sends sig to the child (safe in a signal handler). 0 or an errno.
int SpawnSignal(int pidfd, int sig);
