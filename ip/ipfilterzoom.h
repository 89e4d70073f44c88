// Filtered resize of the active rectangle of one descriptor into the active rectangle of
// another through a separable reconstruction filter: 0 none (point sampling), 1 box,
// 2 triangle, 3 bell, 4 BC-cubic (B = C = 1/3), 5 Gaussian. Every destination sample is a
// normalised, area-weighted sum of source samples; weights come from a cumulative table of the
// filter. Rows are filtered horizontally into float rows that a ring per processor keeps for
// the vertical pass. Formats 1, 3 to 5, 6 to 8 (alpha filtered like the colours); both
// descriptors of one format and depth (8 or 12). Results are clamped and truncated.
#pragma once

#include "frame/framehead.h"

// A filter number outside 0 to 5 raises error 82. scale widens the filter (callers pass 1).
void IP_FilterZoom(const FrameHeader* src, const FrameHeader* dst, int filter, float scale);
void IP_FilterZoomNoMp(const FrameHeader* src, const FrameHeader* dst, int filter, float scale);
void IP_FilterZoom_AnyMp(const FrameHeader* src, const FrameHeader* dst, int filter, float scale,
                         int fork);
