// Surface shapes: the 4 x 4 control grid with its flat default and inner-point rule, shape keys
// animated through the "shape" channel and the channel editor's events on it, interpolation
// between shapes, corner pinning of bilinear surfaces by a 4 x 4 solve, control-point edits,
// scaling of the animation, and the full-quality (shared) and quick (per surface) vertex arrays.
#include "coNode.h"
#include "coPointerList.h"
#include "coSurface.h"

#include "channel/channel.h"
#include "channel/vmath.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Keeps a surface's control grid in step with its shape keys and turns it into vertices. The shape
// list is ordered by frame, and each shape's list position is written as the value of its key in
// the shape channel, so an interpolated channel value names a place between two shapes. Channel
// updates blend the shapes into the current grid and raise change flags. The compute functions
// later test those flags, take a working copy of the grid with corner pins applied, evaluate it
// and displace the result. One vertex array is shared through the settings; the quick one belongs
// to the surface.
float* GridPoint(CoPatchGrid* g, int i, int j) {
    return g->point[4 * i + j];
}

CoSurfaceShape* ShapeAt(const CoSurfaceData* d, int index) {
    return static_cast<CoSurfaceShape*>(CoPointerListGet(d->shapeSet.shapes, index));
}

int ShapeCount(const CoSurfaceData* d) { return CoPointerListGetSize(d->shapeSet.shapes); }

Channel* ShapeChannel(CoSurfaceData* d) { return d->channels[CO_SURF_SHAPE]; }

// The list holds plain pointers and owns the shapes, so they are deleted before it is cleared. The
// list itself stays allocated for reuse.
void FreeShapeList(CoPointerList* list) {
    for (int i = 0; i < CoPointerListGetSize(list); ++i)
        delete static_cast<CoSurfaceShape*>(CoPointerListGet(list, i));
    CoPointerListClear(list);
}

// Copies the shapes of one set into another (the target's old shapes freed).
void CopyShapeSet(const CoSurfaceShapeSet& from, CoSurfaceShapeSet& to) {
    // The target is emptied before the source is read, so the two sets must not share a list. The
    // shapes are copied one by one, and neither set points into the other.
    FreeShapeList(to.shapes);
    to.current = from.current;
    for (int i = 0; i < CoPointerListGetSize(from.shapes); ++i) {
        auto* s = new (std::nothrow)
            CoSurfaceShape(*static_cast<CoSurfaceShape*>(CoPointerListGet(from.shapes, i)));
        if (s) CoPointerListAdd(to.shapes, s);
    }
}

void CurrentInto(Channel* c, float* out) {
    *out = ChGetCurrentValue(c);
}

// Walks k brothers on from the group's first child: for a corner group, 0 gives the x offset and 1
// the y offset.
float LeafValue(Channel* group, int k) {
    Channel* l = ChGetChild(group);
    while (l && k-- > 0)
        l = ChGetBrother(l);
    return ChGetCurrentValue(l);
}

// The order x, y, z, offset, softness is shared with the displace callback and with the cache test
// in coSurfaceComputeVertices, which uses these positions.
void DisplacementValues(CoSurfaceData* d, float v[5]) {
    CurrentInto(d->channels[CO_SURF_DISPL_X], &v[0]);
    CurrentInto(d->channels[CO_SURF_DISPL_Y], &v[1]);
    CurrentInto(d->channels[CO_SURF_DISPL_Z], &v[2]);
    CurrentInto(d->channels[CO_SURF_DISPL_OFFSET], &v[3]);
    CurrentInto(d->channels[CO_SURF_SOFTNESS], &v[4]);
}

// A displacement image of its own takes precedence; without one the surface is displaced by its
// normal image.
void* DisplacementSource(CoSurfaceData* d) {
    return d->displacementImage ? d->displacementImage : d->image;
}

// Solves the bilinear map for the four corners at parameters (u, v); false when singular.
bool SolveCorners(const float u[4], const float v[4], CoPatchGrid* grid) {
    float a[4][4], b[4][3];
    static const int kCorner[4] = {0, 12, 3, 15}; // P00, P30, P03, P33
    for (int k = 0; k < 4; ++k) {
        // Row k holds the bilinear weights of P00, P30, P03 and P33 at that corner's (u, v), in
        // the order of kCorner. With u = {0, 1, 0, 1} and v = {0, 0, 1, 1} the matrix is the
        // identity and the corners come back unchanged.
        a[k][0] = (1 - v[k]) * (1 - u[k]);
        a[k][1] = (1 - v[k]) * u[k];
        a[k][2] = v[k] * (1 - u[k]);
        a[k][3] = v[k] * u[k];
        std::memcpy(b[k], grid->point[kCorner[k]], sizeof b[k]);
    }
    if (!MatrixSolveLinearSystem(a, b)) return false;
    // A nearly singular system can pass the solver and still give infinities or NaN. The grid is
    // written only after this test, so a failed call leaves it as it was and the caller can try
    // again.
    for (auto& row : b)
        for (float x : row)
            if (!std::isfinite(x)) return false;
    for (int k = 0; k < 4; ++k)
        std::memcpy(grid->point[kCorner[k]], b[k], sizeof b[k]);
    return true;
}

void Evaluate(CoSurfaceData* d, const CoPatchGrid* grid, bool quick, float* vertices,
              float* normals, int flip) {
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    const int w = s->width, h = s->height, step = s->quickStep;
    const bool displaced = d->displacementMode != CO_DISPL_OFF;
    switch (d->type) {
    case CO_SURFACE_BILINEAR:
        if (quick)
            CoPatchComputeBilinearQuick(grid, w, h, step, vertices, normals, flip);
        else if (s->bilinearEvaluator)
            s->bilinearEvaluator(grid, w, h, vertices, normals, flip);
        else
            CoPatchComputeBilinear(grid, w, h, vertices, normals, flip);
        break;
    case CO_SURFACE_BICUBIC:
        if (quick)
            CoPatchComputeBicubicQuick(grid, w, h, step, vertices, normals, flip);
        else if (s->bicubicEvaluator)
            s->bicubicEvaluator(grid, w, h, vertices, normals, flip);
        else
            CoPatchComputeBicubic(grid, w, h, vertices, normals, flip);
        break;
    default:
        // A flat square without displacement needs no mesh, so the arrays are left untouched.
        if (!displaced) return;
        if (quick)
            CoPatchComputeSquareQuick(grid, w, h, step, vertices, normals, flip);
        else
            CoPatchComputeSquare(grid, w, h, vertices, normals, flip);
        break;
    }
}

void Displace(CoSurfaceData* d, int countX, int countY, int step, float* vertices,
              float* normals, int flip) {
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    void* source = DisplacementSource(d);
    // Displacement needs the mode switched on, a source image and an installed callback; if one is
    // missing the evaluated vertices stand as they are.
    if (d->displacementMode == CO_DISPL_OFF || !source || !s->displace) return;
    float params[5];
    DisplacementValues(d, params);
    s->displace(source, d->displacementMatteFlag, d->displacementMode, d->displacementDir, d->type,
                params, countX, countY, step, vertices, normals, s->updateNormals, flip);
}

// Handles of the Bezier segment between shapes b and c, with a and e their outer neighbours.
void SegmentHandles(const float* a, const float* b, const float* c, const float* e, bool bFirst,
                    bool cLast, float* bOut, float* cIn) {
    float left[3], right[3];
    // The tangent at b depends on a, b and c, the one at c on b, c and e. Of the four handles only
    // the two inside the segment are kept; left and right are discarded.
    MathBezierAutoTangents(3, 1, bFirst, 0, a, b, c, left, bOut);
    MathBezierAutoTangents(3, 1, 0, cLast, b, c, e, cIn, right);
}

} // namespace

// The full and the quick arrays have separate flags because they are computed at different times,
// and each compute function clears just its own pair.
void coSurfaceTouch(CoSurfaceData* d) {
    if (!d) return;
    d->quickVerticesChanged = d->quickNormalsChanged = 1;
    d->verticesChanged = d->normalsChanged = 1;
}

void coSurfaceTouchDisplaced(CoSurfaceData* d) {
    if (d && d->displacementMode != CO_DISPL_OFF) coSurfaceTouch(d);
}

void coSurfaceCompleteGrid(CoPatchGrid* g) {
    for (int c = 0; c < 3; ++c) {
        // An inner point is the sum of its two edge neighbours less the corner: with P(0,0) = 0,
        // P(0,1) = 10 and P(1,0) = 100, P(1,1) becomes 110. Only boundary points are read, so
        // repeating the call changes nothing.
        GridPoint(g, 1, 1)[c] =
            GridPoint(g, 0, 1)[c] + GridPoint(g, 1, 0)[c] - GridPoint(g, 0, 0)[c];
        GridPoint(g, 2, 1)[c] =
            GridPoint(g, 3, 1)[c] + GridPoint(g, 2, 0)[c] - GridPoint(g, 3, 0)[c];
        GridPoint(g, 1, 2)[c] =
            GridPoint(g, 1, 3)[c] + GridPoint(g, 0, 2)[c] - GridPoint(g, 0, 3)[c];
        GridPoint(g, 2, 2)[c] =
            GridPoint(g, 3, 2)[c] + GridPoint(g, 2, 3)[c] - GridPoint(g, 3, 3)[c];
    }
}

void coSurfaceFlatGrid(CoSurfaceData* d) {
    if (!d) return;
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    double h = 100, w = 100;
    if (s) {
        h = s->height;
        w = double(s->screenAspect) * h;
    }
    CoPatchGrid* g = &d->shapeSet.current.grid;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The grid is centred on the origin, with i running along x and j along y. A width of
            // 300 gives x = -150, -50, 50 and 150.
            GridPoint(g, i, j)[0] = float(i * w / 3 - w / 2);
            GridPoint(g, i, j)[1] = float(j * h / 3 - h / 2);
            GridPoint(g, i, j)[2] = 0;
        }
    coSurfaceTouch(d);
}

int CoSurfaceResetShape(CoSurfaceData* d) {
    if (!d || (d->type != CO_SURFACE_BILINEAR && d->type != CO_SURFACE_BICUBIC)) return 0;
    coSurfaceFlatGrid(d);
    return 1;
}

// Restores the link between list positions and key values after shapes were added, removed or
// read: shape i gets its key looked up by frame, and that key gets the value i. A shape without a
// key makes the result 0, but the remaining shapes are still numbered.
int coSurfaceRenumberShapes(CoSurfaceData* d) {
    if (!d) return 0;
    Channel* c = ShapeChannel(d);
    int ok = 1;
    for (int i = 0; i < ShapeCount(d); ++i) {
        CoSurfaceShape* s = ShapeAt(d, i);
        s->keyIndex = ChGetKeyIndexFromFrame(c, s->frame);
        ChannelKeyRecord* key = ChGetKeyFromIndex(c, s->keyIndex);
        if (!key) {
            ok = 0;
            continue;
        }
        ChKeySetValue(key, float(i));
    }
    if (c) c->keysChanged = 1;
    return ok;
}

// Stores the current grid as a shape at the given frame. A shape already within 1e-4 of that frame
// is overwritten and keeps its key; otherwise the new shape goes in at the place that keeps the
// list sorted by frame.
int CoSurfaceAddShape(CoSurfaceData* d, float frame, int, int) {
    if (!d || (d->type != CO_SURFACE_BILINEAR && d->type != CO_SURFACE_BICUBIC)) return 0;
    const int n = ShapeCount(d);
    for (int i = 0; i < n; ++i) {
        CoSurfaceShape* s = ShapeAt(d, i);
        if (std::fabs(s->frame - frame) < 1e-4f) {
            s->grid = d->shapeSet.current.grid;
            s->frame = frame;
            return 1;
        }
    }
    int position = -1;
    if (n == 0 || frame < ShapeAt(d, 0)->frame)
        position = 0;
    else if (frame > ShapeAt(d, n - 1)->frame)
        position = n;
    else
        for (int i = 0; i + 1 < n; ++i)
            if (ShapeAt(d, i)->frame < frame && frame < ShapeAt(d, i + 1)->frame) {
                position = i + 1;
                break;
            }
    // With shapes present, a NaN frame fails all the comparisons above and ends here, before
    // anything has been changed.
    if (position < 0) return 0;
    auto* shape = new (std::nothrow) CoSurfaceShape{};
    if (!shape) return 0;
    shape->grid = d->shapeSet.current.grid;
    shape->frame = frame;
    if (position == n)
        CoPointerListAdd(d->shapeSet.shapes, shape);
    else
        CoPointerListInsert(d->shapeSet.shapes, shape, position);
    Channel* c = ShapeChannel(d);
    // The value is set before the key is made, since ChKey is given a frame but no value.
    ChSetValue(c, float(position));
    ChKey(c, frame, 1);
    shape->keyIndex = ChGetKeyIndexFromFrame(c, frame);
    if (ChannelKeyRecord* key = ChGetKeyFromIndex(c, shape->keyIndex)) ChKeySetValueLock(key, 1);
    // An insertion moves the later shapes up by one, so their keys need new values. Between shapes
    // at frames 0 and 10, one at frame 5 takes value 1 and the one at frame 10 goes from 1 to 2.
    // Appending at the end shifts nothing.
    if (position < n) coSurfaceRenumberShapes(d);
    ChSetLastModifiedKey(c, position);
    return 1;
}

// Applies the channel editor's changes to the shape list. For a request to set a key, value
// carries the frame, and the return value is 0 for all events.
int coSurfaceShapeEvent(Channel* channel, int event, int keyIndex, float value) {
    auto* d = static_cast<CoSurfaceData*>(ChGetPrivateData(channel));
    if (!d) return 0;
    switch (event) {
    case CH_REASON_MOVED:
        for (int i = 0; i < ShapeCount(d); ++i) {
            CoSurfaceShape* s = ShapeAt(d, i);
            // An index of -1 means that all keys may have moved, so the frames of all shapes are
            // fetched again from their keys.
            if (keyIndex == -1 || s->keyIndex == keyIndex)
                if (ChannelKeyRecord* key = ChGetKeyFromIndex(channel, s->keyIndex))
                    s->frame = ChKeyGetFrame(key);
        }
        coSurfaceTouch(d);
        break;
    case CH_REASON_SLOPE: coSurfaceTouch(d); break;
    case CH_REASON_ADDED:
        coSurfaceRenumberShapes(d);
        coSurfaceTouch(d);
        break;
    case CH_REASON_KEY_ME: CoSurfaceAddShape(d, value, 0, 0); break;
    case CH_REASON_REMOVED:
        for (int i = 0; i < ShapeCount(d); ++i) {
            CoSurfaceShape* s = ShapeAt(d, i);
            if (s->keyIndex != keyIndex) continue;
            // The index i is valid only until the list changes, so the loop ends after the first
            // match. Renumbering then closes the gap in the key values.
            CoPointerListRemove(d->shapeSet.shapes, i);
            delete s;
            coSurfaceRenumberShapes(d);
            coSurfaceTouch(d);
            break;
        }
        break;
    case CH_REASON_RESET:
        FreeShapeList(d->shapeSet.shapes);
        coSurfaceFlatGrid(d);
        break;
    case CH_REASON_BACKUP:
        if (channel == ShapeChannel(d)) CopyShapeSet(d->shapeSet, d->backup);
        break;
    case CH_REASON_UNDO:
        if (channel == ShapeChannel(d)) {
            // Undo swaps the current set with the backup, so a second undo brings back the first
            // state. The third set is needed because CopyShapeSet frees its target before filling
            // it. If its list cannot be allocated, both sets stay as they were.
            CoSurfaceShapeSet temp{{}, CoPointerListAllocate(5)};
            if (!temp.shapes) break;
            CopyShapeSet(d->shapeSet, temp);
            CopyShapeSet(d->backup, d->shapeSet);
            CopyShapeSet(temp, d->backup);
            FreeShapeList(temp.shapes);
            CoPointerListDispose(&temp.shapes);
            // The restored shapes carry the key indices of the time they were saved, so these are
            // looked up again in the channel as it is now.
            coSurfaceRenumberShapes(d);
            coSurfaceTouch(d);
        }
        break;
    default: break;
    }
    return 0;
}

int coSurfaceCornerEvent(Channel* channel, int event, int, float value) {
    auto* d = static_cast<CoSurfaceData*>(ChGetPrivateData(channel));
    if (!d) return 0;
    switch (event) {
    case CH_REASON_KEY_ME:
        // Here value is the frame at which the key is wanted, not the offset to store.
        ChKey(channel, value, 1);
        coSurfaceTouch(d);
        break;
    case CH_REASON_MOVED:
    case CH_REASON_SLOPE:
    case CH_REASON_ADDED:
    case CH_REASON_REMOVED:
    case CH_REASON_RESET: coSurfaceTouch(d); break;
    default: break;
    }
    return 0;
}

// Sets the current grid from the shape channel's value at the frame: the whole part picks a shape,
// the fraction the way to the next. With four shapes, 1.25 blends shapes 1 and 2 at t = 0.25, with
// 0 and 3 as outer neighbours. Edits to the current grid that were not keyed are overwritten here.
void coSurfaceInterpolateShape(CoSurfaceData* d, float frame) {
    if (!d) return;
    const int n = ShapeCount(d);
    // With no shape or a single one there is nothing to blend, and the current grid keeps its
    // edits.
    if (n < 2) return;
    const float v = ChGetInterpolatedValue(ShapeChannel(d), frame);
    const int k = int(v);
    auto clamp = [n](int x) { return x < 0 ? 0 : x > n - 1 ? n - 1 : x; };
    const int i = clamp(k), j = clamp(k + 1);
    CoPatchGrid* out = &d->shapeSet.current.grid;
    // A whole value or one past the last shape copies that shape exactly; with four shapes, 3.4
    // clamps both indices to 3.
    if (i == j || v == float(k)) {
        *out = ShapeAt(d, i)->grid;
    } else {
        const float t = v - float(i);
        const CoPatchGrid& b = ShapeAt(d, i)->grid;
        const CoPatchGrid& c = ShapeAt(d, j)->grid;
        // Two shapes have no outer neighbours to shape a curve, so they are blended linearly.
        if (n == 2) {
            for (int p = 0; p < 16; ++p)
                for (int x = 0; x < 3; ++x)
                    out->point[p][x] = b.point[p][x] + (c.point[p][x] - b.point[p][x]) * t;
        } else {
            // At either end of the list the neighbour clamps onto the segment's own shape; h == i
            // and e == j then tell the tangent code that this is the first or last shape.
            const int h = clamp(i - 1), e = clamp(j + 1);
            const CoPatchGrid& a = ShapeAt(d, h)->grid;
            const CoPatchGrid& f = ShapeAt(d, e)->grid;
            for (int p = 0; p < 16; ++p) {
                float bOut[3], cIn[3], ca[3], cb[3], cc[3], cd[3];
                SegmentHandles(a.point[p], b.point[p], c.point[p], f.point[p], h == i, e == j, bOut,
                               cIn);
                MathBezierCubicCoeff(3, b.point[p], bOut, cIn, c.point[p], ca, cb, cc, cd);
                MathEvaluateCubic(3, t, ca, cb, cc, cd, out->point[p]);
            }
        }
    }
    // The inner points are derived again from the blended boundary, so the inner-point rule holds
    // for in-between grids too.
    coSurfaceCompleteGrid(out);
    coSurfaceTouch(d);
}

int coSurfaceChannelUpdate(Channel* channel, float frame) {
    if (!channel || ChIsGroup(channel)) return 0;
    CoSurfaceData* d = CoSurfaceGet(static_cast<CoNode*>(ChGetClientData(channel)));
    if (!d) {
        ChUpdateMotion(channel, frame);
        return 0;
    }
    Channel* father = ChGetFather(channel);
    // A corner value lies two levels below the offsets group: the leaf's father is the corner, and
    // the corner's father is the group.
    const bool corner = father && ChGetFather(father) == d->channels[CO_SURF_OFFSETS];
    if (corner || father == d->channels[CO_SURF_DISPLACEMENT]) {
        // Both values must be compared before ChUpdateMotion runs, since that call moves the
        // channel on to the new frame and the difference would be lost.
        const float now = ChGetCurrentValue(channel);
        const float then = ChGetInterpolatedValue(channel, frame);
        if (now != then || ChCheckChanged(channel, 2)) coSurfaceTouch(d);
    } else if (channel == d->channels[CO_SURF_FLIPN]) {
        // Only the sign decides whether normals are flipped, so a move from 0.2 to 0.9 leaves the
        // mesh valid.
        if ((ChGetCurrentValue(channel) > 0) != (ChGetInterpolatedValue(channel, frame) > 0))
            coSurfaceTouch(d);
    }
    ChUpdateMotion(channel, frame);
    // Interpolation comes after the motion update and reads the channel at the same frame.
    if (channel == ShapeChannel(d)) coSurfaceInterpolateShape(d, frame);
    return 0;
}

// Wraps the fixed arrays in row pointers for the general solver. Both arrays are working storage:
// on success b holds the solution, one corner per row.
int MatrixSolveLinearSystem(float a[4][4], float b[4][3]) {
    float* rowsA[4] = {a[0], a[1], a[2], a[3]};
    float* rowsB[4] = {b[0], b[1], b[2], b[3]};
    return MathMatrixSolveLinearSystem(rowsA, 4, rowsB, 3);
}

// Fills grid with a copy of the current shape and, for bilinear surfaces, applies the corner pins
// to that copy. The stored shape is not altered, so pins do not add up from one call to the next.
void coSurfaceWorkingGrid(CoSurfaceData* d, CoPatchGrid* grid) {
    if (!d || !grid) return;
    *grid = d->shapeSet.current.grid;
    if (d->type != CO_SURFACE_BILINEAR) return;
    Channel* const* c = d->channels;
    const float lx = LeafValue(c[CO_SURF_LOWER_LEFT], 0), ly = LeafValue(c[CO_SURF_LOWER_LEFT], 1);
    const float rx = LeafValue(c[CO_SURF_LOWER_RIGHT], 0),
                ry = LeafValue(c[CO_SURF_LOWER_RIGHT], 1);
    const float ux = LeafValue(c[CO_SURF_UPPER_LEFT], 0), uy = LeafValue(c[CO_SURF_UPPER_LEFT], 1);
    const float qx = LeafValue(c[CO_SURF_UPPER_RIGHT], 0),
                qy = LeafValue(c[CO_SURF_UPPER_RIGHT], 1);
    bool any = false;
    for (float o : {lx, ly, rx, ry, ux, uy, qx, qy})
        any = any || std::fabs(o) >= 1e-4f;
    if (!any) return;
    // Pin offsets are percentages measured inward from their own corner: 10 on the lower left
    // gives u = 0.1, and 10 on the lower right gives u = 0.9. The order is lower left, lower
    // right, upper left, upper right, as SolveCorners expects.
    float u[4] = {lx * 0.01f, 1 - rx * 0.01f, ux * 0.01f, 1 - qx * 0.01f};
    float v[4] = {ly * 0.01f, ry * 0.01f, 1 - uy * 0.01f, 1 - qy * 0.01f};
    if (SolveCorners(u, v, grid)) return;
    // Widen every corner's parameters outward and try once more.
    const float e = 2e-4f;
    // Pins that meet make two rows equal: 50 on both lower corners puts both at u = 0.5. Moving
    // them to 0.4998 and 0.5002 separates the rows.
    u[0] -= e, u[2] -= e, u[1] += e, u[3] += e;
    v[0] -= e, v[1] -= e, v[2] += e, v[3] += e;
    // If this fails as well, grid still holds the unpinned corners and the surface is drawn with
    // those.
    SolveCorners(u, v, grid);
}

void coSurfaceComputeVertices(CoSurfaceData* d) {
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    if (!d || !s || !s->vertices || !s->updateVertices) return;
    const int flip = CoSurfaceGetFlipNormals(d);
    float params[5];
    DisplacementValues(d, params);
    void* source = DisplacementSource(d);
    const bool normals = s->updateNormals != 0;
    const bool on = d->displacementMode != CO_DISPL_OFF;
    // The array is shared, so it is stale as soon as another surface was the last to fill it, even
    // if neither surface changed.
    bool stale = s->cachedSurface != d || d->verticesChanged || (normals && d->normalsChanged) ||
                 d->displacementMode != s->cachedDisplacementMode;
    // The displacement inputs matter only while displacement is on; with it off, a change in them
    // does not cause a new evaluation.
    if (!stale && on)
        stale = d->displacementDir != s->cachedDisplacementDir ||
                d->displacementMatteFlag != s->cachedMatteFlag || source != s->cachedImage ||
                params[4] != s->cachedSoftness || params[0] != s->cachedX ||
                params[1] != s->cachedY || params[2] != s->cachedZ ||
                params[3] != s->cachedOffset || flip != s->cachedFlip ||
                s->updateNormals != s->cachedNormals;
    if (stale) {
        // These flags stay set until the arrays are really computed. If normals are off now,
        // normalsTouched survives and has them computed once normals are switched on.
        s->verticesTouched = s->normalsTouched = 1;
        s->cachedSurface = d;
        s->cachedDisplacementMode = d->displacementMode;
        s->cachedDisplacementDir = d->displacementDir;
        s->cachedMatteFlag = d->displacementMatteFlag;
        s->cachedImage = source;
        s->cachedX = params[0], s->cachedY = params[1], s->cachedZ = params[2];
        s->cachedOffset = params[3], s->cachedSoftness = params[4];
        s->cachedFlip = flip;
        s->cachedNormals = s->updateNormals;
    }
    if (!s->verticesTouched && !(normals && s->normalsTouched)) return;
    CoPatchGrid grid;
    coSurfaceWorkingGrid(d, &grid);
    // A null pointer tells the evaluators and the displacement step that no normals are wanted.
    float* n = normals ? s->normals : nullptr;
    Evaluate(d, &grid, false, s->vertices, n, flip);
    Displace(d, s->width, s->height, 1, s->vertices, n, flip);
    d->verticesChanged = 0;
    s->verticesTouched = 0;
    if (normals) {
        d->normalsChanged = 0;
        s->normalsTouched = 0;
    }
}

void coSurfaceComputeQuickVertices(CoSurfaceData* d) {
    CoSurfaceSettings* s = CoSurfaceGetSettings();
    if (!d || !s) return;
    const bool meshed = d->type == CO_SURFACE_BILINEAR || d->type == CO_SURFACE_BICUBIC ||
                        d->displacementMode != CO_DISPL_OFF;
    if (!meshed) return;
    // The arrays are sized for one quick step, so a new step means new arrays. Both are released
    // together, which keeps them either both present or both null.
    if (d->quickStepInUse != s->quickStep || !d->quickVertices) {
        delete[] d->quickVertices;
        delete[] d->quickNormals;
        d->quickVertices = d->quickNormals = nullptr;
        d->quickStepInUse = 0;
        int cx = 0, cy = 0;
        CoPatchComputeSize(s->width, s->height, s->quickStep, &cx, &cy);
        const size_t n = size_t(3) * size_t(cx) * size_t(cy);
        if (n == 0) return;
        d->quickVertices = new (std::nothrow) float[n];
        d->quickNormals = new (std::nothrow) float[n];
        if (!d->quickVertices || !d->quickNormals) {
            // Without its arrays the surface has no quick mesh; the quick drawing is left out.
            delete[] d->quickVertices;
            delete[] d->quickNormals;
            d->quickVertices = d->quickNormals = nullptr;
            return;
        }
        d->quickStepInUse = s->quickStep;
        // New arrays hold no data yet, so the flags are raised to get past the early return below.
        coSurfaceTouch(d);
    }
    const bool normals = s->updateNormals != 0;
    if (!d->quickVerticesChanged && !(normals && d->quickNormalsChanged)) return;
    const int flip = CoSurfaceGetFlipNormals(d);
    CoPatchGrid grid;
    coSurfaceWorkingGrid(d, &grid);
    float* n = normals ? d->quickNormals : nullptr;
    Evaluate(d, &grid, true, d->quickVertices, n, flip);
    int cx = 0, cy = 0;
    CoPatchComputeSize(s->width, s->height, s->quickStep, &cx, &cy);
    // Displacement walks the reduced grid of cx by cy points, but is also given the step that
    // relates them to the full grid.
    Displace(d, cx, cy, s->quickStep, d->quickVertices, n, flip);
    d->quickVerticesChanged = 0;
    if (normals) d->quickNormalsChanged = 0;
}

int coSurfaceSetPositionPart(CoNode* node, float x, float y, float z, CoPickPart* part, int key,
                             float frame) {
    CoSurfaceData* d = CoSurfaceGet(node);
    // Picks are accepted for bilinear and bicubic surfaces, with a part number from 0 to 15; other
    // calls return 0 without changing the grid.
    if (!d || !part || part->word[0] == -1 || part->word[0] < 0 || part->word[0] > 15 ||
        (d->type != CO_SURFACE_BILINEAR && d->type != CO_SURFACE_BICUBIC))
        return 0;
    // Part numbers run along i first, the grid's storage along j first. Part 6 is i = 2, j = 1,
    // which is stored at index 9.
    const int i = part->word[0] % 4, j = part->word[0] / 4;
    CoPatchGrid* g = &d->shapeSet.current.grid;
    float* p = GridPoint(g, i, j);
    // The offset has to be taken before the point is overwritten, because the neighbouring edge
    // points are moved by it below.
    const float delta[3] = {x - p[0], y - p[1], z - p[2]};
    p[0] = x, p[1] = y, p[2] = z;
    if (d->type == CO_SURFACE_BICUBIC) {
        const bool cornerI = i == 0 || i == 3, cornerJ = j == 0 || j == 3;
        if (cornerI && cornerJ) {
            // Moving a corner takes its two edge neighbours along, so the tangents there keep
            // their direction and length. For P(3,0) these are P(3,1) and P(2,0).
            const int ni = i == 0 ? 1 : 2, nj = j == 0 ? 1 : 2;
            for (float* q : {GridPoint(g, i, nj), GridPoint(g, ni, j)})
                for (int c = 0; c < 3; ++c)
                    q[c] += delta[c];
        }
        // This also replaces an inner point that was just set, so on a bicubic surface only edits
        // of boundary points last.
        coSurfaceCompleteGrid(g);
    }
    // Keying copies the current grid into a shape, so it has to follow the edit and the completion
    // of the inner points.
    if (key) CoSurfaceAddShape(d, frame, 0, 0);
    coSurfaceTouch(d);
    return 1;
}

// Uses the same part numbering as coSurfaceSetPositionPart. The three output pointers must be
// valid, and they are left unwritten when 0 is returned.
int coSurfaceGetPositionPart(CoNode* node, float* x, float* y, float* z, CoPickPart* part) {
    CoSurfaceData* d = CoSurfaceGet(node);
    if (!d || !part || part->word[0] < 0 || part->word[0] > 15 ||
        (d->type != CO_SURFACE_BILINEAR && d->type != CO_SURFACE_BICUBIC))
        return 0;
    const float* p = GridPoint(&d->shapeSet.current.grid, part->word[0] % 4, part->word[0] / 4);
    *x = p[0], *y = p[1], *z = p[2];
    return 1;
}

void coSurfaceScaleAnimation(CoNode* node, float factors[3]) {
    CoSurfaceData* d = CoSurfaceGet(node);
    if (!d || !factors) return;
    Channel* const* c = d->channels;
    // Channels measured in scene units are scaled by the factor of their axis. The corner pins are
    // left alone because they are percentages and follow the scaled grid by themselves.
    ChScaleValues(ChGetChild(c[CO_SURF_OFFSET]), 0, factors[0]);
    ChScaleValues(ChGetBrother(ChGetChild(c[CO_SURF_OFFSET])), 0, factors[1]);
    ChScaleValues(c[CO_SURF_DISPL_X], 0, factors[0]);
    ChScaleValues(c[CO_SURF_DISPL_Y], 0, factors[1]);
    ChScaleValues(c[CO_SURF_DISPL_Z], 0, factors[2]);
    ChScaleValues(c[CO_SURF_DISPL_OFFSET], 0, factors[2]);
    ChScaleValues(c[CO_SURF_SOFTNESS], 0, factors[1]);
    auto scale = [factors](CoPatchGrid& g) {
        for (auto& p : g.point)
            for (int k = 0; k < 3; ++k)
                p[k] *= factors[k];
    };
    // The inner-point rule is a sum taken per axis, so scaling all sixteen points keeps it true
    // and the grids need no completion afterwards.
    scale(d->shapeSet.current.grid);
    for (int i = 0; i < ShapeCount(d); ++i)
        scale(ShapeAt(d, i)->grid);
    coSurfaceTouch(d);
}
