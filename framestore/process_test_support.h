// Helpers of the tests that run other processes on one volume: forked children and the pipes
// through which they report.
#pragma once

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framestore/storage.h"

namespace libframemgt::test {

// A child process running fn, ending with its result as exit status.
template <class F>
pid_t Spawn(F fn) {
    pid_t pid = fork();
    if (pid == 0) {
        int rc = 1;
        try {
            rc = fn();
        } catch (...) {
        }
        CloseVolume();
        _exit(rc);
    }
    return pid;
}

inline int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline bool ReadAll(int fd, void* p, size_t n) {
    auto* c = static_cast<char*>(p);
    while (n) {
        ssize_t r = read(fd, c, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        c += r;
        n -= size_t(r);
    }
    return true;
}

inline void WriteAll(int fd, const void* p, size_t n) {
    const auto* c = static_cast<const char*>(p);
    while (n) {
        ssize_t r = write(fd, c, n);
        if (r <= 0) return;
        c += r;
        n -= size_t(r);
    }
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        close(fd[0]);
        close(fd[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};

} // namespace libframemgt::test
