// The strokes' transform handles kept with the strokes: a translation dragged, typed, offset,
// reset, undone or pasted in the paint page's channel editor, or a step to a frame where the
// translation is keyed otherwise, moves each stroke's handle position by the same amount, as a
// drag of the move handle on the canvas does, so the handles drawn over the current stroke
// stand where the stroke is.
#include "strokes/geomstate.h"

#include "channel/channel.h"

#include <cmath>
#include <vector>

namespace {

struct Watched {
    PaintStroke* stroke; // compared with the list's members only, never read unless still there
    float tx, ty;
};

std::vector<Watched> watched;
int depth = 0;

void Translation(const PaintStroke* s, float* tx, float* ty) {
    float tz = 0;
    p_getTransTXYZ(s, tx, ty, &tz);
}

float At(Channel* c, float frame) {
    return c ? ChGetInterpolatedValue(c, frame) : 0;
}

bool Placed(const PaintStroke* s) {
    return std::fabs(s->transformPosition[0]) >= 0.0001f ||
           std::fabs(s->transformPosition[1]) >= 0.0001f;
}

} // namespace

void p_handlesBegin() {
    if (depth++ > 0) return;
    watched.clear();
    for (PaintStroke* s = paintStrokes; s; s = s->next) {
        Watched w{s, 0, 0};
        Translation(s, &w.tx, &w.ty);
        watched.push_back(w);
    }
}

void p_handlesFollow() {
    if (depth == 0) return;
    for (Watched& w : watched) {
        if (!p_strokeInList(paintStrokes, w.stroke)) continue;
        PaintStroke* s = w.stroke;
        float tx = 0, ty = 0;
        Translation(s, &tx, &ty);
        const float dx = tx - w.tx, dy = ty - w.ty;
        w.tx = tx, w.ty = ty;
        if (std::fabs(dx) < 0.0001f && std::fabs(dy) < 0.0001f) continue;
        // A stroke whose handle was never placed keeps it unplaced: it is placed at the
        // transform centre when it is needed.
        if (Placed(s)) s->transformPosition[0] += dx, s->transformPosition[1] += dy;
        if (s == currentPaintStroke) p_setCurrentTransform(s);
    }
}

void p_handlesEnd() {
    if (depth == 0) return;
    p_handlesFollow();
    if (--depth == 0) watched.clear();
}

void p_handlesFollowFrame(float from, float to) {
    if (from == to) return;
    bool currentMoved = false;
    PaintStroke* const lists[] = {paintStrokes, paintGeometryStrokes, paintCutPasteStrokes};
    for (size_t i = 0; i < 3; i++) {
        // The active list is also parked under its world's name while that world is up.
        if ((i >= 1 && lists[i] == lists[0]) || (i == 2 && lists[2] == lists[1])) continue;
        for (PaintStroke* s = lists[i]; s; s = s->next) {
            if (!Placed(s)) continue;
            const float dx = At(s->transformTx, to) - At(s->transformTx, from);
            const float dy = At(s->transformTy, to) - At(s->transformTy, from);
            if (dx == 0 && dy == 0) continue;
            s->transformPosition[0] += dx, s->transformPosition[1] += dy;
            currentMoved = currentMoved || s == currentPaintStroke;
        }
    }
    if (currentMoved) p_setCurrentTransform(currentPaintStroke);
}
