// The work split over the processor pool (see ipsplit.h).
#include "ip/ipsplit.h"

#include <atomic>

namespace {
// Slices of a forked job while the operators run on the caller.
std::atomic<int> sliceCount{1};
}  // namespace

int IpSplitProcs() { return sliceCount.load(std::memory_order_relaxed); }

void IpSplitSetProcs(int n) { sliceCount.store(n < 1 ? 1 : n, std::memory_order_relaxed); }

void IpSplitRun(long units, bool fork, IpSliceFn fn, void* context) {
  if (!fork) {
    fn(context, 0, units);
    return;
  }
  int n = IpSplitProcs();
  for (int i = 0; i < n; i++) {
    long first, count;
    IpSliceOf(units, n, i, &first, &count);
    if (count > 0) fn(context, first, count);
  }
}
