// The 1-D transforms over several neighbouring vectors at once (the lanes), for the column
// passes of the 2-D transforms: `lanes` transforms whose sample i of lane l is element
// i*stride + l*laneStep. Each lane gets exactly the arithmetic of a single transform, so the
// results equal those of one call per lane; walking the lanes innermost keeps the column pass
// on neighbouring memory. Sizes are the caller's to check.
#pragma once

#include "dsp/rgbcomplex.h"

// The twiddles of every radix-2 stage of one length, worked out once by the stages' own
// recurrence (so a transform that reads them rounds exactly as one that steps the recurrence
// itself) and shared by every row or column of a 2-D transform. Held on the caller's stack, for
// lengths up to kMax; longer transforms step the recurrence as they go. Stage S (16 .. N) keeps
// (c_j, s_j) for j = 0 .. S/2 - 1 from pair S/2 - 8 on.
template <class T>
struct RgbTwiddles {
    static constexpr unsigned kMax = 1024;
    unsigned N = 0; // 0: none, step the recurrence
    T cs[2 * (kMax - 8)];
    const T* Stage(unsigned S) const { return cs + 2 * (S / 2 - 8); }
};
using RgbFftTwiddles = RgbTwiddles<float>;   // forward: single precision
using RgbIfftTwiddles = RgbTwiddles<double>; // inverse: double precision

// Fills the table for length N (a power of two from 8); leaves it empty above kMax.
void RgbTwiddlesFill(RgbFftTwiddles* t, unsigned N);
void RgbTwiddlesFill(RgbIfftTwiddles* t, unsigned N);

void RgbFftLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                 unsigned long laneStep, const RgbFftTwiddles* tw = nullptr);
void RgbIfftLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                  unsigned long laneStep, const RgbIfftTwiddles* tw = nullptr);
void RgbBrLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                unsigned long laneStep);
