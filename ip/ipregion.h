// The region a descriptor operator works on: the active rectangle, or with outside set the
// up to four bands around it; the rows of each are split over the pool. rowFn(src row's first
// pixel, dst row's first pixel, pixel count, whole) is called once per row of every region;
// whole is true when the region spans the full width of both frames.
#pragma once

#include "frame/framehead.h"
#include "ip/ipassert.h"
#include "ip/ipsplit.h"

// The up to four bands of a frame outside its active rectangle: above, left, right, below.
inline int IpOutsideBands(const FrameHeader* fh, Rect bands[4]) {
    const Rect& a = fh->active;
    const int w = fh->width, h = fh->height;
    int n = 0;
    if (a.y1 > 0) setRect(&bands[n++], 0, 0, w - 1, a.y1 - 1);
    if (a.x1 > 0) setRect(&bands[n++], 0, a.y1, a.x1 - 1, a.y2);
    if (a.x2 < w - 1) setRect(&bands[n++], a.x2 + 1, a.y1, w - 1, a.y2);
    if (a.y2 < h - 1) setRect(&bands[n++], 0, a.y2 + 1, w - 1, h - 1);
    return n;
}

template <class RowFn>
void IpForRegionRows(const FrameHeader* src, const FrameHeader* dst, bool fork, RowFn rowFn) {
    auto run = [&](const Rect& sr, int dx, int dy) {
        const int w = sr.x2 - sr.x1 + 1, h = sr.y2 - sr.y1 + 1;
        if (w <= 0 || h <= 0) return;
        IP_ASSERT(sr.x1 >= 0 && sr.y1 >= 0 && sr.x2 < src->width && sr.y2 < src->height);
        IP_ASSERT(dx >= 0 && dy >= 0 && dx + w <= dst->width && dy + h <= dst->height);
        const bool whole = w == src->width && w == dst->width;
        IpSplit(h, fork, [&](long first, long count) {
            for (long y = first; y < first + count; y++)
                rowFn(FrameHeaderPixel(src, sr.x1, sr.y1 + (int)y),
                      FrameHeaderPixel(dst, dx, dy + (int)y), w, whole);
        });
    };
    const Rect& a = src->active;
    if (!src->outside) {
        run(a, dst->active.x1, dst->active.y1);
        return;
    }
    Rect bands[4];
    const int n = IpOutsideBands(src, bands);
    for (int i = 0; i < n; i++)
        run(bands[i], bands[i].x1, bands[i].y1);
}
