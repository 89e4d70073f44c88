// The interval-timing counter over the monotonic raw clock.
#include "platform/cyclecounter.h"

#include <cerrno>
#include <ctime>

namespace platform {

// The local static runs the probe once, even when threads race to the first call. A failed probe
// is kept as well, with its errno.
const CycleCounterInfo& CycleCounterProbe() {
    static const CycleCounterInfo info = [] {
        CycleCounterInfo i;
        timespec ts;
        if (clock_gettime(CLOCK_MONOTONIC_RAW, &ts) == 0) {
            i.available = true;
            i.bits = 64;
            i.period = 1e-9;
        } else {
            i.error = errno;
        }
        return i;
    }();
    return info;
}

uint64_t CycleCounterRead() {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &ts) != 0) return 0;
    // The cast keeps the product 64-bit: 2 s and 5 ns give 2000000005.
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

} // namespace platform
