// Linux processor affinity, SCHED_RR priorities and mlockall.
#include "platform/realtime.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The affinity mask the process started with; processor indices count through its set bits.
struct StartMask {
    cpu_set_t set;
    int count = 0;
};

const StartMask& Mask() {
    static StartMask mask = [] {
        StartMask m;
        CPU_ZERO(&m.set);
        if (sched_getaffinity(0, sizeof m.set, &m.set) != 0) {
            CPU_ZERO(&m.set);
            long n = sysconf(_SC_NPROCESSORS_ONLN);
            for (long i = 0; i < n && i < CPU_SETSIZE; ++i)
                CPU_SET(i, &m.set);
        }
        m.count = CPU_COUNT(&m.set);
        if (m.count < 1) {
            m.count = 1;
            CPU_SET(0, &m.set);
        }
        return m;
    }();
    return mask;
}

// Whether the process may lock memory without a limit (root, CAP_IPC_LOCK or an unlimited
// RLIMIT_MEMLOCK). With a finite limit, locking future pages would make large allocations fail.
bool MayLockWithoutLimit() {
    struct rlimit rl;
    if (getrlimit(RLIMIT_MEMLOCK, &rl) == 0 && rl.rlim_cur == RLIM_INFINITY) return true;
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return false;
    char line[256];
    bool may = false;
    while (fgets(line, sizeof line, f)) {
        unsigned long long caps;
        if (sscanf(line, "CapEff: %llx", &caps) == 1) {
            may = (caps >> 14) & 1; // CAP_IPC_LOCK
            break;
        }
    }
    fclose(f);
    return may;
}

} // namespace

int RtProcessorCount() {
    return Mask().count;
}

int RtBindThread(int index) {
    const StartMask& m = Mask();
    if (index < 0) return pthread_setaffinity_np(pthread_self(), sizeof m.set, &m.set);
    if (index >= m.count) return EINVAL;
    int seen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &m.set)) continue;
        if (seen++ == index) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            return pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        }
    }
    return EINVAL;
}

int RtSetThreadPriority(int priority) {
    sched_param sp{};
    sp.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), priority > 0 ? SCHED_RR : SCHED_OTHER, &sp);
}

int RtLockMemory() {
    if (!MayLockWithoutLimit()) return ENOMEM;
    return mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) == 0 ? 0 : errno;
}
