// The work split of the image operators: a front function hands a unit count (pixels of a
// frame, rows of a rectangle) and a slice function to IpSplit, which cuts the range into
// blocks, several per processor of the pool, and returns when all are done. The processors take
// the blocks one after another from a shared counter as they finish the last, so a processor
// that the machine takes away for a while holds up only the block it is in, not a fixed share
// of the frame. With fork false the caller runs the whole range itself (the NoMp forms). A
// slice function sees any number of calls on any processor, each over whole units.
#pragma once

#include <utility>

using IpSliceFn = void (*)(void* context, long first, long count);

// Runs fn over [0, units): split over the pool when fork is true, else in the caller alone.
// perProc is the number of blocks per processor: fewer for slices that pay to start (a ring of
// filtered rows to fill), more for an even finish on a busy machine.
// With ifFree, a pool busy with another thread's job is not waited for: the caller runs the
// whole range itself. The job takes only the processors its units repay: one per unit at most,
// and, when unitBytes (the bytes a unit reads and writes) is given, one per kMpMinJobBytes.
void IpSplitRun(long units, bool fork, IpSliceFn fn, void* context, int perProc = 8,
                bool ifFree = false, long unitBytes = 0);

// The number of slices a forked job is cut into.
int IpSplitProcs();

// With alone set, the calling thread's splits all run in the caller (as the NoMp forms do): for
// a thread that works beside others on a few processors, where waking the pool would take
// processors from them.
void IpSplitAlone(bool alone);

template <class F>
void IpSplit(long units, bool fork, F&& f, int perProc = 8, bool ifFree = false,
             long unitBytes = 0) {
    using Fn = std::remove_reference_t<F>;
    IpSplitRun(
        units, fork, [](void* c, long first, long count) { (*static_cast<Fn*>(c))(first, count); },
        const_cast<void*>(static_cast<const void*>(&f)), perProc, ifFree, unitBytes);
}

// The same over units of unitBytes bytes each, eight blocks a processor.
template <class F>
void IpSplitBytes(long units, long unitBytes, bool fork, F&& f) {
    IpSplit(units, fork, std::forward<F>(f), 8, false, unitBytes);
}
