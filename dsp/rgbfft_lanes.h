// The 1-D transforms over several neighbouring vectors at once (the lanes), for the column
// passes of the 2-D transforms: `lanes` transforms whose sample i of lane l is element
// i*stride + l*laneStep. Each lane gets exactly the arithmetic of a single transform, so the
// results equal those of one call per lane; walking the lanes innermost keeps the column pass
// on neighbouring memory. Sizes are the caller's to check.
#pragma once

#include "dsp/rgbcomplex.h"

void RgbFftLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                 unsigned long laneStep);
void RgbIfftLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                  unsigned long laneStep);
void RgbBrLanes(rgbcomplex_t* v, unsigned long stride, unsigned N, unsigned lanes,
                unsigned long laneStep);
// The forward transform of one vector in natural order: the values of RgbFftLanes then
// RgbBrLanes, to the bit, with the leaves and the reversal in one pass where it can.
void RgbFftNatural(rgbcomplex_t* v, unsigned long stride, unsigned N);
