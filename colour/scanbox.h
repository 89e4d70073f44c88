// The pixels a scope counts: the whole frame (IP_FrameWidth x IP_FrameHeight), or a box of it
// given by inclusive corners in any order, clamped to the frame.
#pragma once

#include "ip/ipinit.h"

#include <algorithm>

struct CorrScanBox {
    int x0, y0, x1, y1;
};

// False when the frame has no size or the box lies outside it.
inline bool CorrScanBoxOf(const int* box, CorrScanBox* out) {
    const int width = IP_FrameWidth, height = IP_FrameHeight;
    if (width <= 0 || height <= 0) return false;
    *out = {0, 0, width - 1, height - 1};
    if (box) {
        out->x0 = std::max(0, std::min(box[0], box[2]));
        out->x1 = std::min(width - 1, std::max(box[0], box[2]));
        out->y0 = std::max(0, std::min(box[1], box[3]));
        out->y1 = std::min(height - 1, std::max(box[1], box[3]));
    }
    return out->x0 <= out->x1 && out->y0 <= out->y1;
}
