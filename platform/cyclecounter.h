// A free-running counter for interval timing, read without a system call. IRIX mapped the
// hardware cycle counter from a memory device; on Linux the monotonic raw clock, served by the
// vDSO, plays that part: a 64-bit count of nanoseconds that never steps.
#pragma once

#include <cstdint>

namespace platform {

struct CycleCounterInfo {
    bool available = false;
    int bits = 0;        // width of the counter: 32 or 64
    double period = 0.0; // seconds per tick
    int error = 0;       // the system error number when not available
};

// Probes the counter once; later calls answer the same.
const CycleCounterInfo& CycleCounterProbe();

// The counter now (0 when it is not available).
uint64_t CycleCounterRead();

} // namespace platform
