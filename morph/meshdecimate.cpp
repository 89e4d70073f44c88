// Decimation of mesh patches into their sample grids, and the split of a cubic segment.
#include "morph/meshdecimate.h"

#include "morph/meshgeom.h"

#include <cmath>

namespace {

// Points lie row after row, three floats each, with rows counted along T and columns along S. For
// S = 11, row 2 column 3 is point 25 and starts at float 75. Nothing checks the range, so callers
// keep row below T and column below S.
float* GridPoint(MeshPatchRecord* p, int row, int column) {
    return p->grid + (static_cast<size_t>(row) * p->mesh->PatchStepS + column) * 3;
}

void Copy3(float* to, const float* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// The Coons point at (a, b) from its four boundary points and the corners; depth follows the
// row only, from the left side to the right.
void CoonsPoint(const float* L, const float* R, const float* bot, const float* top,
                const float* const corner[4], float a, float b, float out[3]) {
    // q and q2 interpolate the corners along the bottom and the top. Their blend is subtracted
    // because adding the left-right and bottom-top blends counts the corners twice. At a = 0, with
    // bot and top at corners 0 and 3, the last two terms cancel and L remains.
    for (int k = 0; k < 2; k++) {
        float q = corner[0][k] + a * (corner[1][k] - corner[0][k]);
        float q2 = corner[3][k] + a * (corner[2][k] - corner[3][k]);
        out[k] = (L[k] + a * (R[k] - L[k])) + (bot[k] + b * (top[k] - bot[k])) - (q + b * (q2 - q));
    }
    out[2] = L[2] + a * (R[2] - L[2]);
}

// Corner 0 is row 0 column 0, and 1, 2 and 3 follow around the grid. The points are copied rather
// than evaluated, and the border loops skip them, so they match the vertices exactly.
void Corners(MeshPatchRecord* p, int S, int T) {
    Copy3(GridPoint(p, 0, 0), p->Corner[0]->Point);
    Copy3(GridPoint(p, 0, S - 1), p->Corner[1]->Point);
    Copy3(GridPoint(p, T - 1, S - 1), p->Corner[2]->Point);
    Copy3(GridPoint(p, T - 1, 0), p->Corner[3]->Point);
}

// The inner points of the grid from its border rows and columns.
void CoonsInterior(MeshPatchRecord* p, int S, int T, float ds, float dt) {
    const float* corner[4] = {p->Corner[0]->Point, p->Corner[1]->Point, p->Corner[2]->Point,
                              p->Corner[3]->Point};
    // The border must be filled before this runs, because each inner point is built from it. Only
    // inner points are written, so the inputs stay intact; with S or T equal to 2 there are none.
    for (int i = 1; i < T - 1; i++) {
        float b = i * dt;
        const float* L = GridPoint(p, i, 0);
        const float* R = GridPoint(p, i, S - 1);
        for (int j = 1; j < S - 1; j++)
            CoonsPoint(L, R, GridPoint(p, 0, j), GridPoint(p, T - 1, j), corner, j * ds, b,
                       GridPoint(p, i, j));
    }
}

// Fewer than two steps in either direction would make the callers divide by zero in 1.0 / (S - 1).
bool Decimatable(MeshPatchRecord* p) {
    if (!p || !p->grid || !p->mesh) return false;
    for (MeshVertexRecord* v : p->Corner)
        if (!v) return false;
    return p->mesh->PatchStepS >= 2 && p->mesh->PatchStepT >= 2;
}

// Zero and below become 1, so children leave row 0 and column 0 as the side chains set them.
int WindowEdge(int v, int high) {
    return v <= 0 ? 1 : v > high ? high : v;
}

// Inverting the map can land slightly outside the child by rounding; the clamp keeps edge
// evaluation within its ends.
float UnitRange(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// Replaces the parent's points that lie inside one child. The child's edges are evaluated directly
// and its own grid is not read, so it need not have been decimated first. For a child over the
// left half, parent column 3 of 11 (s = 0.3) falls at a = 0.6.
void DecimateChild(MeshPatchRecord* parent, MeshPatchRecord* child, int S, int T, float ds,
                   float dt) {
    const float(*P)[3] = child->CornerParam;
    // The window bounds the child's quad in the parent's grid. Both corners of a side are compared
    // because the side may slope, and rounding goes inwards: with T = 11, a lowest t of 0.25 gives
    // 2.5 and so row 3.
    int firstRow = WindowEdge(static_cast<int>(std::ceil(std::fmin(P[0][1], P[1][1]) * (T - 1))), T - 1);
    int lastRow = WindowEdge(static_cast<int>(std::floor(std::fmax(P[2][1], P[3][1]) * (T - 1))), T - 1);
    int firstCol = WindowEdge(static_cast<int>(std::ceil(std::fmin(P[0][0], P[3][0]) * (S - 1))), S - 1);
    int lastCol = WindowEdge(static_cast<int>(std::floor(std::fmax(P[1][0], P[2][0]) * (S - 1))), S - 1);
    if (!Decimatable(child)) return;
    const float* corner[4] = {child->Corner[0]->Point, child->Corner[1]->Point,
                              child->Corner[2]->Point, child->Corner[3]->Point};
    for (int i = firstRow; i <= lastRow; i++)
        for (int j = firstCol; j <= lastCol; j++) {
            float st[2] = {j * ds, i * dt};
            // The window is only a bounding box, so points beside a sloping side still have to be
            // rejected.
            if (!MeshPointInQuad(st, P[0], P[1], P[2], P[3])) continue;
            float ab[2];
            MeshPatchMapInvert(st, &child->map, ab);
            float a = UnitRange(ab[0]), b = UnitRange(ab[1]);
            float L[3] = {}, R[3] = {}, bot[3] = {}, top[3] = {};
            MeshEvalEdge(b, child->Edge[0], 0, L);
            MeshEvalEdge(b, child->Edge[1], 1, R);
            MeshEvalEdge(a, child->Edge[2], 2, bot);
            MeshEvalEdge(a, child->Edge[3], 3, top);
            CoonsPoint(L, R, bot, top, corner, a, b, GridPoint(parent, i, j));
        }
}

} // namespace

void MeshDecimateSimplePatch(MeshPatchRecord* p) {
    if (!Decimatable(p) || (p->flags & ParentPatchFlag)) return;
    int S = p->mesh->PatchStepS, T = p->mesh->PatchStepT;
    float ds = static_cast<float>(1.0 / (S - 1)), dt = static_cast<float>(1.0 / (T - 1));
    Corners(p, S, T);
    // Edges 2 and 3 are the bottom and top rows, edges 0 and 1 the left and right columns.
    for (int j = 1; j < S - 1; j++) {
        MeshEvalEdge(j * ds, p->Edge[2], 2, GridPoint(p, 0, j));
        MeshEvalEdge(j * ds, p->Edge[3], 3, GridPoint(p, T - 1, j));
    }
    for (int i = 1; i < T - 1; i++) {
        MeshEvalEdge(i * dt, p->Edge[0], 0, GridPoint(p, i, 0));
        MeshEvalEdge(i * dt, p->Edge[1], 1, GridPoint(p, i, S - 1));
    }
    CoonsInterior(p, S, T, ds, dt);
}

void MeshDecimateParentPatch(MeshPatchRecord* p) {
    if (!Decimatable(p) || !(p->flags & ParentPatchFlag)) return;
    int S = p->mesh->PatchStepS, T = p->mesh->PatchStepT;
    float ds = static_cast<float>(1.0 / (S - 1)), dt = static_cast<float>(1.0 / (T - 1));
    MeshVertexRecord* const* V = p->Corner;
    Corners(p, S, T);
    for (int j = 1; j < S - 1; j++) {
        MeshEvalSideChain(j * ds, V[0], V[1], 2, GridPoint(p, 0, j));
        // The top chain goes from corner 3 to corner 2, so its parameter grows with the column as
        // it does on the bottom.
        MeshEvalSideChain(j * ds, V[3], V[2], 3, GridPoint(p, T - 1, j));
    }
    for (int i = 1; i < T - 1; i++) {
        MeshEvalSideChain(i * dt, V[0], V[3], 0, GridPoint(p, i, 0));
        MeshEvalSideChain(i * dt, V[1], V[2], 1, GridPoint(p, i, S - 1));
    }
    // Points that no child covers (a child's quad may miss a grid point by a rounding) take the
    // parent's own surface rather than whatever the grid held.
    CoonsInterior(p, S, T, ds, dt);
    // This must follow CoonsInterior, which would otherwise overwrite the children's points. Where
    // two children share a side, the later one in the list sets the point.
    for (MeshElement* e = p->mesh->patches.first; e; e = e->next) {
        auto* child = static_cast<MeshPatchRecord*>(e);
        if (child->ParentPatch == p) DecimateChild(p, child, S, T, ds, dt);
    }
}

void MeshDecimatePatch(MeshPatchRecord* p) {
    if (!p || !(p->flags & MeshPatchDecimate)) return;
    if (p->flags & ParentPatchFlag)
        MeshDecimateParentPatch(p);
    else
        MeshDecimateSimplePatch(p);
    // The mark is cleared even if the patch could not be decimated, so it is not tried again until
    // marked anew.
    p->flags &= static_cast<uint8_t>(~MeshPatchDecimate);
}

void MeshDecimateAllPatches(MeshRecord* m) {
    if (!m) return;
    for (MeshElement* e = m->patches.first; e; e = e->next)
        MeshDecimatePatch(static_cast<MeshPatchRecord*>(e));
}

void MeshSplitSegment(const float q[4][3], float t, float first[4][3], float second[4][3]) {
    for (int k = 0; k < 2; k++) {
        float l1 = q[0][k] + t * (q[1][k] - q[0][k]);
        float h = q[1][k] + t * (q[2][k] - q[1][k]);
        float r2 = q[2][k] + t * (q[3][k] - q[2][k]);
        float l2 = l1 + t * (h - l1);
        float r1 = h + t * (r2 - h);
        float m3 = l2 + t * (r1 - l2);
        // The outputs must not overlap q, whose end point is still read after these writes. For x
        // values 0, 2, 7, 10 and t = 0.5, first gets 0, 1, 2.75, 4.625 and second 4.625, 6.5, 8.5,
        // 10.
        first[0][k] = q[0][k];
        first[1][k] = l1;
        first[2][k] = l2;
        first[3][k] = m3;
        second[0][k] = m3;
        second[1][k] = r1;
        second[2][k] = r2;
        second[3][k] = q[3][k];
    }
    float z = q[0][2] + t * (q[3][2] - q[0][2]);
    first[0][2] = q[0][2];
    first[3][2] = z;
    second[0][2] = z;
    second[3][2] = q[3][2];
}
