// The row split of the grain kernels over the processor pool: with n processors the first n - 1
// bands of rows / n rows (rounded down to a multiple of `align`) go to the pool's workers, the
// caller works the last band with the remaining rows, and the call returns when every band is
// done. Bands under `least` rows are not worth a fork: the caller then does everything.
#pragma once

#include "tasks/mpfork.h"

template <class F>
void GrainSplit(int rows, int least, int align, const F& f) {
    const int n = MpForkNumProcs();
    int band = n > 1 ? rows / n : 0;
    if (align > 1) band -= band % align;
    if (n <= 1 || band < least || band < 1) {
        f(0, rows);
        return;
    }
    MpFork job;
    const int size = job.size();
    band = rows / size;
    if (align > 1) band -= band % align;
    if (size <= 1 || band < least || band < 1) {
        f(0, rows);
        return;
    }
    const F* fn = &f;
    for (int i = 0; i < size; i++) {
        const int first = i * band;
        const int count = i == size - 1 ? rows - first : band;
        job.piece([fn, first, count] { (*fn)(first, count); });
    }
}
