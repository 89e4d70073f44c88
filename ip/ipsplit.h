// The work split of the image operators: a front function hands a unit count (pixels of a
// frame, rows of a rectangle) and a slice function to IpSplit, which gives every processor of
// the pool one contiguous slice (the last one takes the remainder) and returns when all are
// done. With fork false the caller runs the whole range itself (the NoMp forms).
#pragma once

#include <utility>

using IpSliceFn = void (*)(void* context, long first, long count);

// Runs fn over [0, units): split over the pool when fork is true, else in the caller alone.
void IpSplitRun(long units, bool fork, IpSliceFn fn, void* context);

// The number of slices a forked job is cut into.
int IpSplitProcs();

template <class F>
void IpSplit(long units, bool fork, F&& f) {
    using Fn = std::remove_reference_t<F>;
    IpSplitRun(
        units, fork, [](void* c, long first, long count) { (*static_cast<Fn*>(c))(first, count); },
        const_cast<void*>(static_cast<const void*>(&f)));
}
