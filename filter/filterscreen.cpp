// The graphics path of a matrix stage: the board's accumulation buffer sums the displaced
// source, one screen tile of the active rectangle at a time. The weights are scaled by one over
// the larger of the positive and the negative weights' sums so that the running sum stays
// within the buffer's range, and the scale is undone on return. Where a displaced tile leaves
// part of its margins uncovered (at the frame's edges), the image's outermost row or column is
// stretched over it, so the edge pixels repeat outwards as on the direct path.
#include <algorithm>
#include <cmath>
#include <vector>

#include "display/tiling.h"
#include "filter/filterint.h"
#include "ipscreen/screenaccum.h"

namespace {

struct ScreenCell {
    float w;
    int a, b;
};

} // namespace

void FilterConvolveScreen(const FrameHeader* src, const FrameHeader* dst, const MatrixInfo* m) {
    FilterCheckStageFrames(src, dst);
    FILTER_ASSERT(src->depth == 8, "SourceFh->depth == 8");
    if (src->active.y2 < src->active.y1 || src->active.x2 < src->active.x1) return;
    const int h = m->Size / 2;
    std::vector<ScreenCell> cells;
    double pos = 0, neg = 0;
    for (int b = 5 - h; b <= 5 + h; b++)
        for (int a = 5 - h; a <= 5 + h; a++)
            if (const float w = m->Matrix[a][b]; w != 0.0f) {
                cells.push_back({w, a, b});
                (w > 0 ? pos : neg) += std::fabs((double)w);
            }
    const double top = std::max(pos, neg);
    const float l = top > 0 ? (float)(1.0 / top) : 1.0f;

    // The tiling of the rectangle with the reach of an 11 x 11 matrix on every side; the
    // caller's tiling comes back afterwards.
    const Rect savedActive = *TileGetActiveRegion();
    int ml, mr, mt, mb;
    TileGetMargin(&ml, &mr, &mt, &mb);
    TileSetMargin(5, 5, 5, 5);
    TileSetActiveRegion(&src->active);

    const bool encoded = ScreenAccumEncoded();
    ScreenAccumImage image;
    ScreenAccumPrepare(&image, src->buffer, src->size, src->fmt, encoded);
    const float back = (float)((double)m->Gain / 100.0) / l;
    ScreenAccumBegin(encoded);
    for (int t = TileFirst(); t <= TileLast(); t++) {
        ScreenAccumTile(t);
        for (const ScreenCell& c : cells)
            ScreenAccumAdd(image, t, c.a - 5, c.b - 5, c.w * l, true);
        // Sums are truncated, as on the direct path; alpha and the pixels outside the
        // rectangle stay the destination's.
        ScreenAccumReturn(t, back, dst->buffer, dst->fmt, dst->width, dst->active, true, false);
        ScreenAccumTileDone(t);
    }
    ScreenAccumEnd();
    TileSetMargin(ml, mr, mt, mb);
    TileSetActiveRegion(&savedActive);
}
