// Geometry of strokes: centre, transform position, automatic tangent handles, the bounding box
// with the margins of each draw type, box tests, moves and translations, and the refit of strokes
// made for another frame size.
#include "channel/channel.h"
#include "channel/vmath.h"
#include "fonts/textindirect.h"
#include "paint/paintcanvas.h"
#include "paint/paintmem.h"
#include "paint/paintstate.h"
#include "paint/painttransform.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeoutline.h"
#include "strokes/strokeshape.h"

#include <algorithm>
#include <cmath>

namespace {

// Computes where strokes lie and changes it, working mainly on float points (type 0), while type 1
// holds recorded 16-bit points in quarter pixels. Centres and boxes are derived from the points in
// the stroke's own coordinates, and p_strokeInBox applies the transform to a copy of the box
// before testing it. Moves rewrite points and channels, translations go through p_setStrokeArgs,
// and the refit maps points, handles, shapes and channels to a new frame size. The point moves and
// the refit do not recompute boundingBox themselves, so p_findOneStrokeBBox has to run before the
// box is read again.
bool FloatPoints(const PaintStroke* s) {
    return s && s->dataPoints && s->dataPointsCount > 0 && s->dataPointsType == 0 &&
           s->dataPointsSize >= 2;
}

} // namespace

// Both outputs are set to 0 first, so a stroke without usable float points, with too few points or
// of another type yields 0,0 and not stale values.
void p_calStrokeCenter(const PaintStroke* s, float* x, float* y) {
    *x = *y = 0;
    if (!FloatPoints(s)) return;
    const int n = s->dataPointsCount;
    const float* p0 = p_strokePoint(s, 0);
    switch (s->type) {
    case STROKE_RECTANGLE:
        if (n < 2) return;
        // In this form point 0 is already the centre and point 1 a corner. Otherwise the two
        // points are opposite corners and the centre lies halfway between them.
        if (s->alternateDefine == 1)
            *x = p0[0], *y = p0[1];
        else
            *x = (p0[0] + p_strokePoint(s, 1)[0]) / 2, *y = (p0[1] + p_strokePoint(s, 1)[1]) / 2;
        return;
    case STROKE_CIRCLE:
        // The flag works the other way round from the rectangle: here 1 means that the two points
        // are the ends of a diameter. With a single point the code falls back to taking point 0 as
        // the centre.
        if (s->alternateDefine == 1 && n >= 2)
            *x = (p0[0] + p_strokePoint(s, 1)[0]) / 2, *y = (p0[1] + p_strokePoint(s, 1)[1]) / 2;
        else
            *x = p0[0], *y = p0[1];
        return;
    case STROKE_ELLIPSE:
    case STROKE_FILL:
    case STROKE_PASTE:
    case STROKE_TEXT:
        *x = p0[0], *y = p0[1];
        return;
    case STROKE_TRIANGLE:
    case STROKE_POLYGON:
    case STROKE_LINE: {
        // The mean of all vertices, summed in double so that long strokes lose little precision.
        // Crowded vertices pull the centre towards them.
        double sx = 0, sy = 0;
        for (int i = 0; i < n; i++)
            sx += p_strokePoint(s, i)[0], sy += p_strokePoint(s, i)[1];
        *x = static_cast<float>(sx / n), *y = static_cast<float>(sy / n);
        return;
    }
    default:
        return;
    }
}

void p_setOneStrokeCenter(PaintStroke* s, float x, float y) {
    if (!s) return;
    // The record starts zeroed, so only the setting and the two centre coordinates carry values
    // into p_setStrokeArgs.
    StrokeArgsRecord a{};
    a.setting = 35;
    a.centreX = x;
    a.centreY = y;
    p_setStrokeArgs(s, &a);
}

void p_findOneStrokeCenter(PaintStroke* s) {
    if (!s) return;
    float x, y;
    p_calStrokeCenter(s, &x, &y);
    p_setOneStrokeCenter(s, x, y);
}

// Pastes and fills take the simple path whatever the pixel shape. On both paths the box is
// recomputed last, after the centre and any shift of the points are final.
void p_resetOneStrokeCenter(PaintStroke* s) {
    if (!s) return;
    if (!p_nonSquarePixelRatio() || s->type == STROKE_PASTE || s->type == STROKE_FILL) {
        // Square pixels: the centre follows the points and nothing moves on screen.
        p_findOneStrokeCenter(s);
    } else {
        // Non-square pixels: the centre goes back to where the stroke was placed, and the points
        // shift in x by what the change would move the first point on screen.
        float tx, ty, tz;
        p_getTransTXYZ(s, &tx, &ty, &tz);
        PaintMatrix before, after;
        // This matrix has to be built before the centre changes, as the comparison below needs the
        // transform from both sides of the change.
        p_genMatrix(s, &before);
        // Subtracting the translation makes centre plus translation equal origCxy: with an
        // original x of 100 and a translation of 10, the centre becomes 90.
        p_setOneStrokeCenter(s, s->origCxy[0] - tx, s->origCxy[1] - ty);
        p_genMatrix(s, &after);
        if (FloatPoints(s)) {
            const float* p0 = p_strokePoint(s, 0);
            // Uses p_moveStrokePoints and not p_moveOneStroke, which would also shift the centre
            // that was just set.
            p_moveStrokePoints(s, p_calXRatioMove(&before, &after, p0[0], p0[1]), 0);
        }
    }
    p_findOneStrokeBBox(s);
}

void p_setOneStrokeTransformPosition(PaintStroke* s, float x, float y) {
    if (s) s->transformPosition[0] = x, s->transformPosition[1] = y;
}

// A null stroke leaves both outputs untouched, so the caller must have set them beforehand.
void p_getOneStrokeTransformPosition(const PaintStroke* s, float* x, float* y) {
    if (s) *x = s->transformPosition[0], *y = s->transformPosition[1];
}

// A position within 0.0001 of zero on both axes counts as not set and takes the transform centre.
// A position such as 0,5 is kept.
void p_setStrokeDefaultTransformPosition(PaintStroke* list) {
    for (PaintStroke* s = list; s; s = s->next)
        if (std::fabs(s->transformPosition[0]) < 0.0001f &&
            std::fabs(s->transformPosition[1]) < 0.0001f)
            p_getTransCXY(s, &s->transformPosition[0], &s->transformPosition[1]);
}

// ---- Tangents ----

void p_initStrokeAutoContinuity(PaintStroke* s, int count) {
    if (!s || s->dataPointsType != 0 || !s->autoContinuityTangentDataPoints || count <= 0) return;
    // A point of one value (a stroke file may say so) has no room for the flag and its kind: a
    // pair written there would run past the array.
    if (s->dataPointsSize < 2) return;
    // The caller's count may exceed the stroke's, so it is cut to the number of points that the
    // array is indexed for.
    count = std::min(count, s->dataPointsCount);
    for (int i = 0; i < count; i++) {
        // The first value of a point is the automatic flag and the second the kind passed to the
        // tangent routine. With two values per point, point 2 uses indices 4 and 5.
        s->autoContinuityTangentDataPoints[i * s->dataPointsSize] = 1;
        s->autoContinuityTangentDataPoints[i * s->dataPointsSize + 1] = 1;
    }
}

void p_toggleStrokeAutoTangent(PaintStroke* s, int index) {
    if (!s || s->dataPointsType != 0 || !s->autoContinuityTangentDataPoints || index < 0 ||
        index >= s->dataPointsCount)
        return;
    float& flag = s->autoContinuityTangentDataPoints[index * s->dataPointsSize];
    // Any value that does not truncate to 1 turns into 1. Only the flag changes here: the handles
    // keep their values until p_findOneStrokeTangent runs.
    flag = static_cast<int>(flag) == 1 ? 0.f : 1.f;
}

void p_findOnePointTangent(const float* points, float* left, float* right, const float* automatic,
                           int count, int size, int i, int open) {
    if (!points || !left || !right || !automatic || count <= 0 || size <= 0 || i < 0 || i >= count)
        return;
    // A flag of 0 marks handles that are set by hand, so they are left alone.
    if (static_cast<int>(automatic[i * size]) == 0) return;
    // Neighbours wrap round the ends: with 4 points, point 0 has 3 and 1 as its neighbours, and
    // point 3 has 2 and 0.
    const int prev = i == 0 ? count - 1 : i - 1, next = i == count - 1 ? 0 : i + 1;
    const float pv[3] = {points[prev * size], points[prev * size + 1], 0};
    const float cu[3] = {points[i * size], points[i * size + 1], 0};
    const float nx[3] = {points[next * size], points[next * size + 1], 0};
    float l[3], r[3];
    // On an open stroke the wrapped neighbour of an end point is not a real one, so the two flags
    // tell the routine which end it is dealing with.
    MathBezierAutoTangents(2, static_cast<int>(automatic[i * size + 1]), i == 0 && open,
                           i == count - 1 && open, pv, cu, nx, l, r);
    left[i * size] = l[0], left[i * size + 1] = l[1];
    right[i * size] = r[0], right[i * size + 1] = r[1];
}

void p_findOneStrokeTangent(PaintStroke* s) {
    // All three arrays are needed even when the handles are only cleared, so a stroke that lacks
    // one of them is left unchanged.
    if (!FloatPoints(s) || !s->leftTangentDataPoints || !s->rightTangentDataPoints ||
        !s->autoContinuityTangentDataPoints)
        return;
    const int n = s->dataPointsCount, size = s->dataPointsSize;
    // Only a polygon with pointInterp 3 gets computed handles. auxDrawType 2 marks it as open, so
    // its first and last points are treated as ends.
    if (s->type == STROKE_POLYGON && s->pointInterp == 3) {
        for (int i = 0; i < n; i++)
            p_findOnePointTangent(static_cast<float*>(s->dataPoints), s->leftTangentDataPoints,
                                  s->rightTangentDataPoints, s->autoContinuityTangentDataPoints, n,
                                  size, i, s->auxDrawType == 2);
        return;
    }
    // Strokes of other kinds lose all handles here, including those set by hand.
    std::fill(s->leftTangentDataPoints, s->leftTangentDataPoints + n * size, 0.f);
    std::fill(s->rightTangentDataPoints, s->rightTangentDataPoints + n * size, 0.f);
}

// ---- Bounds ----

namespace {

// Extends the box to cover a square of half-width m about the point. The box must already hold
// either the inverted start or earlier points, because it is never reset here.
void Grow(float* box, float x, float y, float m) {
    box[0] = std::min(box[0], x - m);
    box[1] = std::min(box[1], y - m);
    box[2] = std::max(box[2], x + m);
    box[3] = std::max(box[3], y + m);
}

float BrushMargin(const PaintStroke* s) {
    // Half the brush on each side of the path plus one spare pixel: a brush of 10 pixels gives a
    // margin of 6.
    return p_getBrushSizeInPixels(s) * 0.5f + 1;
}

} // namespace

// While this is null, the box of a paste stroke with points keeps its inverted start.
int (*StrokePasteSizeHook)(const char*, int, int*, int*) = nullptr;

void p_findOneStrokeBBox(PaintStroke* s) {
    if (!s) return;
    float* box = s->boundingBox;
    if (!s->dataPoints || s->dataPointsCount <= 0) {
        // No points is a different result from too few points: zeros here, inverted limits further
        // down.
        box[0] = box[1] = box[2] = box[3] = 0;
        return;
    }
    // The limits start inverted so that the first point replaces them. A type that returns early
    // leaves them so, with the minimum above the maximum, and readers of the box must expect that.
    box[0] = box[1] = 10000;
    box[2] = box[3] = -10000;
    if (s->dataPointsType != 0 || s->dataPointsSize < 2) {
        // Recorded points: quarter pixels, no margin.
        const int16_t* p = static_cast<const int16_t*>(s->dataPoints);
        // A raw value of 402 stands for 100.5 pixels.
        for (int i = 0; i < s->dataPointsCount; i++)
            Grow(box, p[i * s->dataPointsSize] / 4.f, p[i * s->dataPointsSize + 1] / 4.f, 0);
        return;
    }
    float m;
    switch (s->drawType) {
    case 0:
        // A plain stroke gets a flat 5 pixels, but an open polygon is as wide as its brush and
        // needs the brush margin.
        m = s->type == STROKE_POLYGON && s->auxDrawType == 2 ? BrushMargin(s) : 5.f;
        break;
    case GRAPHICS_WIREFRAME:
        // The product is cut to a whole number before the 5 is added: a width of 10 gives 14.14,
        // then 14, then a margin of 19.
        m = static_cast<float>(static_cast<int>(p_getWireWidth(s) * 1.414f) + 5);
        break;
    case 2:
    case 3:
        m = BrushMargin(s);
        break;
    default:
        m = 0;
        break;
    }
    const int n = s->dataPointsCount;
    const float* p0 = p_strokePoint(s, 0);
    switch (s->type) {
    case STROKE_RECTANGLE:
    case STROKE_LINE:
        if (n < 2) return;
        // Point 0 is the centre and point 1 a corner, so the opposite corner is its mirror image,
        // 2 * p0 - p1. With 50 and 60 this gives 40.
        if (s->alternateDefine == 1) {
            const float* p1 = p_strokePoint(s, 1);
            Grow(box, 2 * p0[0] - p1[0], 2 * p0[1] - p1[1], m);
            Grow(box, p1[0], p1[1], m);
        } else {
            // Goes through all points and not just two, since a line may have more.
            for (int i = 0; i < n; i++)
                Grow(box, p_strokePoint(s, i)[0], p_strokePoint(s, i)[1], m);
        }
        return;
    case STROKE_CIRCLE: {
        if (n < 2) return;
        const float* p1 = p_strokePoint(s, 1);
        float cx = p0[0], cy = p0[1];
        // The centre must be settled before the radius is measured. For the points 0,0 and 10,0
        // the radius is 5 when they form a diameter and 10 when point 0 is the centre.
        if (s->alternateDefine == 1) cx = (p0[0] + p1[0]) / 2, cy = (p0[1] + p1[1]) / 2;
        const float r = std::hypot(p1[0] - cx, p1[1] - cy);
        box[0] = cx - r - m, box[1] = cy - r - m, box[2] = cx + r + m, box[3] = cy + r + m;
        return;
    }
    case STROKE_ELLIPSE: {
        if (n < 3) return;
        // Only the x of point 1 and the y of point 2 count. With 10,10, then 14,0 and 0,13, the
        // radii are 4 and 3. The absolute value lets either point lie on any side of the centre.
        const float rx = std::fabs(p_strokePoint(s, 1)[0] - p0[0]),
                    ry = std::fabs(p_strokePoint(s, 2)[1] - p0[1]);
        box[0] = p0[0] - rx - m, box[1] = p0[1] - ry - m;
        box[2] = p0[0] + rx + m, box[3] = p0[1] + ry + m;
        return;
    }
    case STROKE_FILL:
        // A fill has only a seed point to show, so its box is a fixed 16 pixels each way and
        // ignores the margin.
        box[0] = p0[0] - 16, box[1] = p0[1] - 16, box[2] = p0[0] + 16, box[3] = p0[1] + 16;
        return;
    case STROKE_TRIANGLE:
    case STROKE_POLYGON: {
        if (n < 2) return;
        float rate = p_getBrushRate(s);
        // Written as a negation so that zero, negative values and NaN all fall back to 1 before
        // the division below.
        if (!(rate > 0)) rate = 1;
        float* samples = nullptr;
        // Bounds the sampled outline and not the bare vertices. The samples have the same number
        // of values per point as the stroke, and the buffer is freed here after use.
        const int count = p_getPolygonPoints(s, &samples, 1 / rate, 0);
        for (int i = 0; i < count; i++)
            Grow(box, samples[i * s->dataPointsSize], samples[i * s->dataPointsSize + 1], m);
        p_free(&samples);
        return;
    }
    case STROKE_TEXT: {
        // Text gets 4 pixels on top of the margin of its draw type.
        m += 4;
        // The layout is built on first use and kept on the stroke, with the size, kern and slant
        // it was made for. A layout that is already there is used as it stands, without comparing
        // those values here.
        if (!s->textLayout && s->textString[0]) {
            const int size = int(p_getTextSize(s)), kern = int(p_getTextKern(s)),
                      italic = int(p_getTextItalize(s));
            s->textLayout = TextIndirectGetSegments(s->textString, size, kern, italic, 0);
            s->textCacheSize = size, s->textCacheKern = kern, s->textCacheItalic = italic;
        }
        const auto* t = static_cast<const TextIndirect*>(s->textLayout);
        // An empty string has no layout, so the box keeps its inverted start.
        if (!t) return;
        // Point 0 marks the middle of the text, so the layout's extent is recentred on it: an
        // extent of 0 to 40 about x = 100 covers 80 to 120 before the margin.
        const float cx = (t->xmin + t->xmax) / 2, cy = (t->ymin + t->ymax) / 2;
        box[0] = p0[0] + t->xmin - cx - m, box[1] = p0[1] + t->ymin - cy - m;
        box[2] = p0[0] + t->xmax - cx + m, box[3] = p0[1] + t->ymax - cy + m;
        return;
    }
    case STROKE_PASTE: {
        int width = 0, height = 0;
        // The hook counts frames from 0 while the frame field counts from 1, hence the
        // subtraction. Without a hook, a name or a known paste the box stays inverted.
        if (!StrokePasteSizeHook || !s->pasteName ||
            !StrokePasteSizeHook(s->pasteName, PaintFrameNumeric.value - 1, &width, &height))
            return;
        // The margin is folded into the half sizes, so the calls below pass 0: a width of 100 with
        // a margin of 5 gives 55.
        const float hw = width * 0.5f + m, hh = height * 0.5f + m;
        Grow(box, p0[0] - hw, p0[1] - hh, 0);
        Grow(box, p0[0] + hw, p0[1] + hh, 0);
        if (s->auxDrawType == 1 && n >= 2) {
            // The drop shadow about point 1, scaled and sheared.
            const float* p1 = p_strokePoint(s, 1);
            const float sx = p_getShadScaleX(s), sy = p_getShadScaleY(s);
            const float hx = p_getShadShearX(s), hy = p_getShadShearY(s);
            // Shear widens only the side it leans towards. With hw 55, hx -10 and scale 1, the
            // left edge lies 65 from point 1 and the right edge 55.
            Grow(box, hx < 0 ? p1[0] - (hw - hx) * sx : p1[0] - hw * sx,
                 hy < 0 ? p1[1] - (hh - hy) * sy : p1[1] - hh * sy, 0);
            Grow(box, hx > 0 ? p1[0] + (hw + hx) * sx : p1[0] + hw * sx,
                 hy > 0 ? p1[1] + (hh + hy) * sy : p1[1] + hh * sy, 0);
        } else if (s->auxDrawType == 3) {
            // The emboss offset is added on all four sides.
            const float offset = p_getEmbossOffset(s);
            Grow(box, p0[0] - hw - offset, p0[1] - hh - offset, 0);
            Grow(box, p0[0] + hw + offset, p0[1] + hh + offset, 0);
        }
        return;
    }
    default:
        return;
    }
}

void p_findAllStrokeBBox(PaintStroke* list) {
    for (PaintStroke* s = list; s; s = s->next)
        p_findOneStrokeBBox(s);
}

// Both boxes must have their minimum first. On each axis two ranges meet when an edge of a lies
// inside b, or when a reaches past b on both sides.
int p_boxInBox(int ax1, int ay1, int ax2, int ay2, int bx1, int by1, int bx2, int by2) {
    const bool xEdge = (ax1 >= bx1 && ax1 <= bx2) || (ax2 >= bx1 && ax2 <= bx2);
    const bool yEdge = (ay1 >= by1 && ay1 <= by2) || (ay2 >= by1 && ay2 <= by2);
    const bool xSpan = ax1 < bx1 && bx2 < ax2;
    const bool ySpan = ay1 < by1 && by2 < ay2;
    // Each axis must meet in one of its two ways, which makes four combinations. The mixed ones
    // catch a cross, where neither box has a corner inside the other.
    return (xEdge && yEdge) || (ySpan && xEdge) || (xSpan && yEdge) || (xSpan && ySpan);
}

int p_strokeInBox(PaintStroke* list, float x1, float y1, float x2, float y2, int selectedOnly) {
    for (PaintStroke* s = list; s; s = s->next) {
        if (selectedOnly && s->selected != 1) continue;
        // A fill is not limited to the box of its seed point, so it matches before any box is
        // computed.
        if (s->type == STROKE_FILL) return 1;
        // Recomputed on each test because the points may have changed, which also refreshes the
        // box stored on the stroke.
        p_findOneStrokeBBox(s);
        // p_transformBBox changes the box it is given, so it gets a copy and the stored box stays
        // in the stroke's own coordinates.
        float b[4] = {s->boundingBox[0], s->boundingBox[1], s->boundingBox[2], s->boundingBox[3]};
        PaintMatrix m;
        p_genMatrix(s, &m);
        p_transformBBox(b, &m);
        // The comparison is made on whole pixels with fractions cut off, so an edge at 15.9 counts
        // as 15.
        if (p_boxInBox(static_cast<int>(b[0]), static_cast<int>(b[1]), static_cast<int>(b[2]),
                       static_cast<int>(b[3]), static_cast<int>(x1), static_cast<int>(y1),
                       static_cast<int>(x2), static_cast<int>(y2)))
            return 1;
    }
    return 0;
}

// ---- Moves ----

int p_addPointDelta(float* array, float dx, float dy, int count, int size) {
    // A missing array is allowed and reports 0 points, so p_moveStrokePoints can pass handle
    // arrays without checking them.
    if (!array || count <= 0) return 0;
    // Only the first two values of each point change, and any further ones are stepped over.
    for (int i = 0; i < count; i++)
        array[i * size] += dx, array[i * size + 1] += dy;
    return count;
}

void p_moveStrokePoints(PaintStroke* s, float dx, float dy) {
    // Recorded points are not floats, so they are not shifted here.
    if (!s || s->dataPointsType != 0) return;
    p_addPointDelta(static_cast<float*>(s->dataPoints), dx, dy, s->dataPointsCount,
                    s->dataPointsSize);
    p_addPointDelta(s->leftTangentDataPoints, dx, dy, s->dataPointsCount, s->dataPointsSize);
    p_addPointDelta(s->rightTangentDataPoints, dx, dy, s->dataPointsCount, s->dataPointsSize);
}

void p_moveOneStroke(PaintStroke* s, float dx, float dy) {
    if (!s) return;
    p_moveStrokePoints(s, dx, dy);
    // Keys and current value alike.
    for (Channel* c : {s->transformCx, s->gradientStartX, s->gradientEndX}) {
        ChOffset(c, 0, dx);
        ChSetValue(c, ChGetCurrentValue(c) + dx);
    }
    for (Channel* c : {s->transformCy, s->gradientStartY, s->gradientEndY}) {
        ChOffset(c, 0, dy);
        ChSetValue(c, ChGetCurrentValue(c) + dy);
    }
    // The stored shapes hold point arrays of their own and must shift by the same amount to stay
    // aligned with the stroke.
    p_moveAllShapes(s->shapes, dx, dy);
}

void p_moveStrokes(PaintStroke* list, float dx, float dy, int selectedOnly) {
    for (PaintStroke* s = list; s; s = s->next)
        if (!selectedOnly || s->selected == 1) p_moveOneStroke(s, dx, dy);
}

void p_translateOneStroke(PaintStroke* s, float dx, float dy) {
    if (!s) return;
    float tx, ty, tz;
    // The record takes an absolute translation, so the present one is read first and the step
    // added: from 2, a step of 3 writes 5.
    p_getTransTXYZ(s, &tx, &ty, &tz);
    StrokeArgsRecord a{};
    a.setting = 32;
    a.translateX = tx + dx;
    a.translateY = ty + dy;
    p_setStrokeArgs(s, &a);
}

void p_translateStrokes(PaintStroke* list, float dx, float dy, int selectedOnly) {
    for (PaintStroke* s = list; s; s = s->next)
        if (!selectedOnly || s->selected == 1) p_translateOneStroke(s, dx, dy);
}

// Works in place as (old - o) * s + n, which takes the point o to n. A type other than 0 or 1
// leaves the array unchanged.
void p_mapPointArray(void* array, int count, int size, int type, float sx, float sy, float ox,
                     float oy, float nx, float ny) {
    if (!array || count < 1) return;
    if (type == 0) {
        float* p = static_cast<float*>(array);
        for (int i = 0; i < count; i++) {
            p[i * size] = (p[i * size] - ox) * sx + nx;
            p[i * size + 1] = (p[i * size + 1] - oy) * sy + ny;
        }
    } else if (type == 1) {
        int16_t* p = static_cast<int16_t*>(array);
        for (int i = 0; i < count; i++) {
            // The sum is done in float and then cut towards zero, so a result of 720.5 is stored
            // as 720.
            p[i * size] = static_cast<int16_t>((static_cast<float>(p[i * size]) - ox) * sx + nx);
            p[i * size + 1] =
                static_cast<int16_t>((static_cast<float>(p[i * size + 1]) - oy) * sy + ny);
        }
    }
}

void p_scaleStrokePoints(PaintStroke* list, int W, int H) {
    float cx, cy;
    p_getImageCenter(&cx, &cy);
    for (PaintStroke* s = list; s; s = s->next) {
        const int w = s->framebufferSize[0], h = s->framebufferSize[1];
        // Skips strokes without points, strokes already made for this size and strokes with no
        // valid size to scale from, which also avoids a division by zero.
        if (!s->dataPoints || s->dataPointsCount <= 0 || (w == W && h == H) || w <= 0 || h <= 0)
            continue;
        const float sx = static_cast<float>(W) / w, sy = static_cast<float>(H) / h;
        float ox, oy, nx, ny;
        if (s->dataPointsType == 1) {
            // Recorded points are in quarter pixels, so both centres are multiplied by 4 to match.
            ox = s->framebufferCenter[0] * 4, oy = s->framebufferCenter[1] * 4;
            nx = cx * 4, ny = cy * 4;
        } else {
            // With half sizes as centres the mapping comes down to plain scaling: going from 720
            // to 1440 wide, x = 100 gives (100 - 360) * 2 + 720 = 200.
            ox = w * 0.5f, oy = h * 0.5f, nx = W * 0.5f, ny = H * 0.5f;
        }
        const int n = s->dataPointsCount, size = s->dataPointsSize;
        p_mapPointArray(s->dataPoints, n, size, s->dataPointsType, sx, sy, ox, oy, nx, ny);
        // Handles are mapped as floats whatever the type of the points, and a missing array is
        // simply passed over.
        p_mapPointArray(s->leftTangentDataPoints, n, size, 0, sx, sy, ox, oy, nx, ny);
        p_mapPointArray(s->rightTangentDataPoints, n, size, 0, sx, sy, ox, oy, nx, ny);
        if (s->shapeCount > 0)
            for (ShapeRecord* k = s->shapes; k; k = k->next)
                for (float* arr :
                     {k->dataPoints, k->leftTangentDataPoints, k->rightTangentDataPoints})
                    p_mapPointArray(arr, k->dataPointsCount, k->dataPointsSize, 0, sx, sy, ox, oy,
                                    nx, ny);
        // The channels need only the factor and no offset, which agrees with how float points map
        // above.
        for (Channel* c : {s->transformTx, s->transformCx, s->gradientStartX, s->gradientEndX})
            ChScaleValues(c, 0, sx);
        for (Channel* c : {s->transformTy, s->transformCy, s->gradientStartY, s->gradientEndY})
            ChScaleValues(c, 0, sy);
        // Recording the new size makes a second call with the same size skip this stroke, so it is
        // not scaled twice.
        s->framebufferSize[0] = static_cast<int16_t>(W);
        s->framebufferSize[1] = static_cast<int16_t>(H);
        s->framebufferCenter[0] = cx, s->framebufferCenter[1] = cy;
    }
}

// ---- Scaling ----

void p_scaleOneStrokePoints(PaintStroke* s, float sx, float sy, float cx, float cy) {
    if (!s || s->dataPointsType != 0) return;
    // Old and new centre are the same, so that point stays fixed: about 10 with a factor of 2, x =
    // 13 moves to 16. Handles and channels are not touched.
    p_mapPointArray(s->dataPoints, s->dataPointsCount, s->dataPointsSize, 0, sx, sy, cx, cy, cx,
                    cy);
}

int p_scaleOneStroke(PaintStroke* s, float sx, float sy, float ox, float oy, float nx, float ny) {
    // Returns the number of points mapped, or 0 for a null stroke or one with recorded points.
    // Unlike the refit, it leaves handles, shapes and channels as they are.
    if (!s || s->dataPointsType != 0) return 0;
    p_mapPointArray(s->dataPoints, s->dataPointsCount, s->dataPointsSize, 0, sx, sy, ox, oy, nx,
                    ny);
    return s->dataPointsCount;
}

void p_scaleAllStrokes(PaintStroke* list, float sx, float sy, float ox, float oy, float nx,
                       float ny) {
    for (PaintStroke* s = list; s; s = s->next)
        p_scaleOneStroke(s, sx, sy, ox, oy, nx, ny);
}

// The same record is applied to each chosen stroke, so absolute values in it give all of them the
// same setting.
void p_updateStrokeArgs(int selectedOnly, PaintStroke* list, const StrokeArgsRecord* args) {
    for (PaintStroke* s = list; s; s = s->next)
        if (!selectedOnly || s->selected == 1) p_setStrokeArgs(s, args);
}

void p_resetStrokeCenter(PaintStroke* list, int selectedOnly) {
    for (PaintStroke* s = list; s; s = s->next)
        if (!selectedOnly || s->selected == 1) p_resetOneStrokeCenter(s);
}
