// The work split over the processor pool (see ipsplit.h).
#include "ip/ipsplit.h"

#include "tasks/mpfork.h"

namespace {
// Every processor's share of the job: the units MpForkInfo names.
void Slice(IpSliceFn fn, void* context) {
    int first, count;
    MpForkInfo(&first, &count);
    if (count > 0) fn(context, first, count);
}
} // namespace

int IpSplitProcs() {
    return MpForkNumProcs();
}

void IpSplitRun(long units, bool fork, IpSliceFn fn, void* context) {
    // A kernel already running in a job of the pool cannot open another: it does the work
    // itself, with the same result.
    if (!fork || MpForkNumProcs() == 1 || MpForkMyId() >= 0) {
        fn(context, 0, units);
        return;
    }
    MpForkVar(Slice, (int)units, fn, context);
}
