// The work split over the processor pool (see ipsplit.h).
#include "ip/ipsplit.h"

#include "tasks/mpfork.h"

#include <algorithm>

namespace {
thread_local bool tAlone = false;
}

int IpSplitProcs() {
    return MpForkNumProcs();
}

void IpSplitAlone(bool alone) {
    tAlone = alone;
}

void IpSplitRun(long units, bool fork, IpSliceFn fn, void* context, int perProc, bool ifFree,
                long unitBytes) {
    // A kernel already running in a job of the pool cannot open another: it does the work
    // itself, with the same result; so does a job too small to repay a second processor.
    if (!fork || tAlone || MpForkNumProcs() == 1 || MpForkMyId() >= 0) {
        fn(context, 0, units);
        return;
    }
    if (units <= 0) return;
    const long procs = MpForkProcsFor(units, unitBytes);
    if (procs == 1) {
        fn(context, 0, units);
        return;
    }
    long block = std::max(1L, (units + procs * perProc - 1) / (procs * std::max(perProc, 1)));
    // Pixel ranges come in whole cache lines, so no two processors write one line.
    if (units > 4096) block = (block + 63) & ~63L;
    const long blocks = (units + block - 1) / block;
    auto run = [=] {
        for (long b; (b = MpForkNext()) < blocks;) {
            const long first = b * block;
            fn(context, first, std::min(block, units - first));
        }
    };
    if (!ifFree)
        mpForkSome(int(procs), run);
    else if (!mpForkAllIfFree(run, int(procs)))
        fn(context, 0, units);
}
