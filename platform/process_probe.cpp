// Process liveness probes for the shared registries of the framestore.
#include "platform/process_probe.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Reads /proc/<pid>/<file> into buf as text (at most size - 1 bytes); false when it cannot.
bool ReadProcFile(pid_t pid, const char* file, char* buf, size_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", int(pid), file);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n;
    do {
        n = read(fd, buf, size - 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0) return false;
    buf[n] = 0;
    return true;
}

// Reads /proc/<pid>/stat; the command name may hold blanks and parentheses, so fields are
// counted after the last ')'. Field 3 is the state, field 22 the start time.
bool ReadStat(pid_t pid, char* state, uint64_t* start) {
    char buf[1024];
    if (!ReadProcFile(pid, "stat", buf, sizeof buf)) return false;
    char* p = std::strrchr(buf, ')');
    if (!p || p[1] != ' ') return false;
    p += 2;
    *state = *p;
    // Skip fields 3 to 21 to reach the start time.
    for (int field = 3; field < 22; ++field) {
        p = std::strchr(p, ' ');
        if (!p) return false;
        ++p;
    }
    *start = std::strtoull(p, nullptr, 10);
    return true;
}

} // namespace

uint64_t ProcessStartTime(pid_t pid) {
    char state;
    uint64_t start;
    return ReadStat(pid, &state, &start) ? start : 0;
}

uint64_t SelfStartTime() {
    // Cached per process id: a forked child must not answer with its parent's start time.
    static std::atomic<uint64_t> cached{0};
    static std::atomic<pid_t> cachedPid{0};
    pid_t me = getpid();
    if (cachedPid.load() != me) {
        cached.store(ProcessStartTime(me));
        cachedPid.store(me);
    }
    return cached.load();
}

ProbeResult ClassifyProbe(int killResult, int error) {
    if (killResult == 0) return ProbeResult::Alive;
    return error == ESRCH ? ProbeResult::Dead : ProbeResult::Alive;
}

ProbeResult ProbeProcess(pid_t pid, uint64_t startTime) {
    if (pid <= 0) return ProbeResult::Dead;
    int rc = kill(pid, 0);
    if (ClassifyProbe(rc, rc == 0 ? 0 : errno) == ProbeResult::Dead) return ProbeResult::Dead;
    char state;
    uint64_t start;
    // A process that cannot be read under /proc (another namespace, hidepid) is taken at the
    // probe's word: alive.
    if (!ReadStat(pid, &state, &start)) return ProbeResult::Alive;
    if (state == 'Z' || state == 'X') return ProbeResult::Dead;
    if (startTime != 0 && start != startTime) return ProbeResult::Dead;
    return ProbeResult::Alive;
}

pid_t ThreadGroupOf(pid_t tid) {
    char buf[2048];
    if (tid <= 0 || !ReadProcFile(tid, "status", buf, sizeof buf)) return 0;
    if (const char* state = std::strstr(buf, "\nState:")) {
        state += 7;
        while (*state == ' ' || *state == '\t')
            ++state;
        if (*state == 'Z' || *state == 'X') return 0;
    }
    const char* tgid = std::strstr(buf, "\nTgid:");
    return tgid ? pid_t(std::strtol(tgid + 6, nullptr, 10)) : 0;
}

} // namespace platform
