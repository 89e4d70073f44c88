// Whether another process on this machine still lives. Registries shared between programs hold
// process ids; a bare id is not enough, since the kernel hands a dead process's id to a new one,
// so every registered id travels with the start time of its process.
#pragma once

#include <cstdint>
#include <sys/types.h>

namespace platform {

// The kernel's start time of a process (clock ticks since boot, from /proc), 0 when the process
// does not exist or its entry cannot be read.
uint64_t ProcessStartTime(pid_t pid);

// The start time of the calling process, read once.
uint64_t SelfStartTime();

enum class ProbeResult { Alive, Dead };

// Decides from a signal-0 probe's outcome (kill's result and errno) whether the process exists:
// a refusal for lack of permission means the process is there, only no-such-process means gone.
ProbeResult ClassifyProbe(int killResult, int error);

// Probes a process registered with its start time (0 when unknown): dead when it no longer
// exists, when it is a zombie waiting to be reaped, or when its id now belongs to a process
// started at another time.
ProbeResult ProbeProcess(pid_t pid, uint64_t startTime);

// The process (thread group) that thread tid belongs to; 0 when no such thread lives (a zombie
// counts as gone). Any thread of any process may be asked.
pid_t ThreadGroupOf(pid_t tid);

} // namespace platform
