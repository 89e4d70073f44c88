// Editing the warp page's meshes with the pen and the keys: the selection, its moves, scales
// and rotations, nudges, box selection, copy and paste, and the viewer's press with its drags.
#include "morph/morfpointer.h"

#include "morph/meshedit.h"
#include "morph/meshtopo.h"
#include "morph/morfchannels.h"
#include "morph/morfchedit.h"
#include "morph/morfpage.h"
#include "morph/morfview.h"

#include "base/log.h"
#include "base/message.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "frames/framesinit.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

// Turns pen presses and keys over the viewer into edits of the current group's mesh and placement.
// MorfViewerPress fetches the window matrix, then picks a press handler by the current mesh, the
// modifier keys and MeshMode; the handler finds what lies under the pen and follows it in a loop
// on PointerReadHeld until it lifts. Hits are tested in window pixels, while the mesh is edited in
// its own coordinates, so points pass between mesh, image and window. The selection is shared
// state: pick flags on the elements, plus CurrentVertex and SelectionActive per group. MorfBackup
// has to come before a change to the mesh, and AutoKey after it, once the shape is final.
float MorfPosition[3] = {0, 0, 0};
// MorfUpdatePosition fills these fields from MorfPosition and sets their limits; MorfPositionTyped
// reads the typed numbers back. The first two are image coordinates, the third is the vertex's own
// z.
NumericFloatRecord morfPosition[3] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
// The rubber band of the first patch, in mesh coordinates; on is 1 only while AddPress follows the
// pen.
MorfBandRecord MorfBand = {0, 0, 0, 0, 0};
// The selection box in window pixels, corners in the order they were dragged; its last field is 1
// to add vertices and 0 to remove them.
MorfBoxRecord MorfBox = {0, 0, 0, 0, 0, 0};
// The move centre in mesh coordinates. DragSelection sets it before its loop, and
// MorfScaleSelection and MorfRotateSelection read it, so they depend on that having been done.
float MorfCentreMesh[2] = {0, 0};

namespace {

// The clamp stops at MorfMeshCount - 2, so the last mesh slot is never treated as the current one,
// whatever the record holds. The record itself must not be null.
int Current(const MorfRecord* r) {
    return std::clamp(int(r->CurrentMesh), 0, MorfMeshCount - 2);
}

MeshRecord* CurrentMesh(MorfRecord* r) {
    return r ? r->Meshes[Current(r)] : nullptr;
}

// The next link is read after f returns, so f may move or pick a vertex but must not delete it.
// There is no early exit: a search has to skip the rest itself. A null mesh is simply no vertices.
template <typename F>
void EachVertex(MeshRecord* m, F f) {
    if (!m) return;
    for (MeshElement* e = m->vertices.first; e; e = e->next)
        f(static_cast<MeshVertexRecord*>(e));
}

bool Picked(const MeshVertexRecord* v) {
    return v->flags & MeshVertexPicked;
}

// Stores the mesh as a shape key at the page's frame, only with auto key on. The drags call it
// once at the release, not at every pen step.
void AutoKey(MorfRecord* r) {
    if (r->AutoKeyMode) MorfSetShapeKey(r, r->Groups[Current(r)].shapes, float(morfFrame.value));
}

// Window pixels of a mesh point of the current group.
bool MeshToWindow(MorfRecord* r, const float window[16], float x, float y, float* wx, float* wy) {
    float ix, iy;
    if (!MorfMeshToImage(Current(r), x, y, &ix, &iy)) return false;
    MorfTransformPoint(window, ix, iy, wx, wy);
    return true;
}

// The square of the distance from (px, py) to the segment a-b.
float SegmentDistance2(float ax, float ay, float bx, float by, float px, float py) {
    const float dx = bx - ax, dy = by - ay, l = dx * dx + dy * dy;
    // The point's projection on the segment, held to its ends; a segment of no length takes t = 0
    // and measures to a. From (0,0) to (10,0) with the pen at (13,4), t is 1.3 held to 1, and the
    // result is 9 + 16 = 25.
    const float t = l > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l, 0.0f, 1.0f) : 0;
    const float x = ax + t * dx - px, y = ay + t * dy - py;
    return x * x + y * y;
}

} // namespace

// Shows the current vertex in the position fields: x and y carried to image coordinates, z as
// stored, each clamped to its field's limits. Without a current vertex the values and both limits
// are 0.
void MorfUpdatePosition(MorfRecord* r, int redraw) {
    MorfPosition[0] = MorfPosition[1] = MorfPosition[2] = 0;
    const MeshVertexRecord* v = r ? r->CurrentVertex[Current(r)] : nullptr;
    if (v) {
        MorfMeshToImage(Current(r), v->Point[0], v->Point[1], &MorfPosition[0], &MorfPosition[1]);
        MorfPosition[0] = std::clamp(MorfPosition[0], -1e6f, 1e6f);
        MorfPosition[1] = std::clamp(MorfPosition[1], -1e6f, 1e6f);
        MorfPosition[2] = std::clamp(v->Point[2], -1000.0f, 1000.0f);
    }
    const float limits[3] = {1e6f, 1e6f, 1000.0f};
    for (int i = 0; i < 3; ++i) {
        morfPosition[i].value = MorfPosition[i];
        morfPosition[i].minimum = v ? -limits[i] : 0;
        morfPosition[i].maximum = v ? limits[i] : 0;
        if (redraw && GraphicsInitFlag) MenuUpdate(&morfPosition[i], 1);
    }
}

// Moves the whole selection by the difference between the typed position and the current vertex,
// so the other picked vertices keep their offsets from it. With no current vertex, or a placement
// that cannot be inverted, the fields are only refreshed.
void MorfPositionTyped(MorfRecord* r, int axis) {
    if (!r) return;
    const MeshVertexRecord* v = r->CurrentVertex[Current(r)];
    float x = 0, y = 0;
    if (!v || !MorfImageToMesh(Current(r), morfPosition[0].value, morfPosition[1].value, &x, &y)) {
        MorfUpdatePosition(r, 1);
        return;
    }
    // For z the x and y motion is forced to 0; otherwise the trip through image coordinates and
    // back could shift the vertices slightly.
    const float dx = axis == 2 ? 0 : x - v->Point[0], dy = axis == 2 ? 0 : y - v->Point[1];
    const float dz = morfPosition[2].value - v->Point[2];
    // A typed x or y is keyed through MorfMoveCurrent whenever auto key is on; a typed z is keyed
    // only if ZAnim is on as well.
    if (axis != 2) {
        MorfMoveCurrent(r, dx, dy, dz);
    } else {
        MorfTranslateSelection(r, dx, dy, dz);
        if (r->ZAnim) AutoKey(r);
    }
    MorfUpdatePosition(r, 1);
    MorfRedrawViewer();
}

// Unpicks all four kinds of element and forgets the current vertex, but leaves SelectionActive as
// it was; MorfEndSelection is the one that resets it.
void MorfClearPicks(MorfRecord* r) {
    MeshRecord* m = CurrentMesh(r);
    if (!m) return;
    for (int kind : {MeshTypePatch, MeshTypeSpline, MeshTypeVertex, MeshTypeTangent})
        MeshSetPickAll(m, kind, 0);
    r->CurrentVertex[Current(r)] = nullptr;
    MorfUpdatePosition(r, 0);
}

// The vertex's handles follow its pick, which is what makes them reachable for the searches that
// accept picked handles only. The vertex becomes the current one even when it is being unpicked.
void MorfSelectVertex(MorfRecord* r, MeshVertexRecord* v, int on) {
    if (!r || !v) return;
    MeshSetPickGeneric(v, on);
    for (MeshTangentRecord* t : v->Tangent)
        if (t) MeshSetPickGeneric(t, on);
    r->CurrentVertex[Current(r)] = v;
    MorfUpdatePosition(r);
}

// Picks the spline with both end vertices and their handles, so a following translation carries
// both ends. The end vertex, not the first, becomes current. Null ends or handles are skipped.
void MorfSelectSpline(MorfRecord* r, MeshSplineRecord* s) {
    if (!r || !s) return;
    MeshSetPickGeneric(s, 1);
    MeshVertexRecord *bgn = nullptr, *end = nullptr;
    MeshTangentRecord *tb = nullptr, *te = nullptr;
    MeshGetSplineVertices(s, &bgn, &end);
    MeshGetSplineTangents(s, &tb, &te);
    for (MeshElement* e : {static_cast<MeshElement*>(bgn), static_cast<MeshElement*>(end),
                           static_cast<MeshElement*>(tb), static_cast<MeshElement*>(te)})
        if (e) MeshSetPickGeneric(e, 1);
    r->CurrentVertex[Current(r)] = end;
    MorfUpdatePosition(r);
}

// Does nothing unless a selection is active, so the picks left by a plain press on a vertex
// survive it. Callers that need a bare mesh call MorfClearPicks too.
void MorfEndSelection(MorfRecord* r) {
    if (!r || !r->SelectionActive[Current(r)]) return;
    r->SelectionActive[Current(r)] = 0;
    MorfClearPicks(r);
}

// Moves picked vertices by an offset in mesh coordinates. It neither backs up nor keys, which is
// left to the caller because a drag calls it at every step.
void MorfTranslateSelection(MorfRecord* r, float dx, float dy, float dz) {
    EachVertex(CurrentMesh(r), [&](MeshVertexRecord* v) {
        if (!Picked(v)) return;
        const float p[3] = {v->Point[0] + dx, v->Point[1] + dy, v->Point[2] + dz};
        MeshSetVertex(v, p);
    });
    MorfUpdatePosition(r);
}

void MorfScaleSelection(MorfRecord* r, float dx, float dy) {
    // The motion counts as percent: 100 gives a factor of 2, -50 gives 0.5, and -100 collapses the
    // selection onto the centre.
    const float sx = dx / 100 + 1, sy = dy / 100 + 1;
    EachVertex(CurrentMesh(r), [&](MeshVertexRecord* v) {
        if (Picked(v)) MeshScaleVertex(v, sx, sy, MorfCentreMesh[0], MorfCentreMesh[1]);
    });
    MorfUpdatePosition(r);
}

void MorfRotateSelection(MorfRecord* r, float dx) {
    EachVertex(CurrentMesh(r), [&](MeshVertexRecord* v) {
        // A fifth of the motion is the angle handed on, so 50 units of pen travel turn the
        // selection by 10.
        if (Picked(v)) MeshRotateVertex(v, dx / 5, MorfCentreMesh[0], MorfCentreMesh[1]);
    });
    MorfUpdatePosition(r);
}

// Despite the single current vertex it tests for, this moves everything picked, then keys the
// shape. Without a current vertex nothing moves.
void MorfMoveCurrent(MorfRecord* r, float dx, float dy, float dz) {
    if (!r || !r->CurrentVertex[Current(r)]) return;
    MorfTranslateSelection(r, dx, dy, dz);
    AutoKey(r);
    MorfUpdatePosition(r);
}

// Converts an image step to a mesh step as the difference of two converted points, which cancels
// the placement's translation and keeps its rotation and scale. In a group enlarged twice, one
// image pixel becomes half a mesh unit.
void MorfNudge(MorfRecord* r, int dx, int dy) {
    if (!r) return;
    float x0, y0, x1, y1;
    // A singular placement moves nothing.
    if (!MorfImageToMesh(Current(r), 0, 0, &x0, &y0) ||
        !MorfImageToMesh(Current(r), float(dx), float(dy), &x1, &y1))
        return;
    // The backup waits until both conversions have succeeded, so a nudge that cannot be converted
    // leaves none behind.
    MorfBackup();
    MorfMoveCurrent(r, x1 - x0, y1 - y0, 0);
}

// Tests a square in window pixels, so the reach is the same at any zoom: with radius 4, a vertex 4
// off in both x and y still hits. The first match in list order wins, not the nearest.
MeshVertexRecord* MorfVertexAt(MorfRecord* r, const float window[16], float wx, float wy,
                               float radius, int pickedOnly) {
    MeshVertexRecord* found = nullptr;
    EachVertex(CurrentMesh(r), [&](MeshVertexRecord* v) {
        float x, y;
        if (found || (pickedOnly && !Picked(v)) ||
            !MeshToWindow(r, window, v->Point[0], v->Point[1], &x, &y))
            return;
        if (std::fabs(x - wx) <= radius && std::fabs(y - wy) <= radius) found = v;
    });
    return found;
}

// The same square test for handles. With pickedOnly set, just the handles of what is selected can
// be hit. A handle that cannot be carried to the window ends the search with null.
MeshTangentRecord* MorfTangentAt(MorfRecord* r, const float window[16], float wx, float wy,
                                 float radius, int pickedOnly) {
    MeshRecord* m = CurrentMesh(r);
    if (!m) return nullptr;
    for (MeshElement* e = m->tangents.first; e; e = e->next) {
        auto* t = static_cast<MeshTangentRecord*>(e);
        float x, y;
        if (pickedOnly && !(t->flags & MeshTangentPicked)) continue;
        if (!MeshToWindow(r, window, t->Point[0], t->Point[1], &x, &y)) return nullptr;
        if (std::fabs(x - wx) <= radius && std::fabs(y - wy) <= radius) return t;
    }
    return nullptr;
}

int MorfTangentModeAt(MorfRecord* r, const float window[16], float wx, float wy, int mode) {
    MeshTangentRecord* t = MorfTangentAt(r, window, wx, wy, 4, 1);
    if (!t || (mode != 5 && mode != 6)) return 0;
    // The handle has to be found before this call: ending the selection unpicks it, and the search
    // above accepts only picked handles.
    MorfEndSelection(r);
    MorfBackup();
    if (mode == 5)
        MeshSetBreakTangent(t, 1);
    else
        MeshSetAutoTangent(t, 1);
    return 1;
}

int MorfPickAxisAt(MorfRecord* r, const float window[16], float wx, float wy) {
    if (!r) return 0;
    const MorfPlacement p = MorfGroupPlacement(r, Current(r));
    // The axis is stored relative to the middle of the frame, so half the frame size is added to
    // get a mesh point: an axis of 0 in a frame 720 wide lies at 360.
    const float ax = p.axis[0] + float(FrameWidth) * 0.5f,
                ay = p.axis[1] + float(FrameHeight) * 0.5f;
    float x0, y0, x1, y1, x2, y2;
    if (!MeshToWindow(r, window, ax, ay, &x0, &y0) ||
        !MeshToWindow(r, window, ax + 80, ay, &x1, &y1) ||
        !MeshToWindow(r, window, ax, ay + 80, &x2, &y2))
        return 0;
    // Hits within 3 pixels of either arm, as the distances are squared. The arms are 80 mesh units
    // long and pass through the placement, so they turn and scale on screen with the group.
    return SegmentDistance2(x0, y0, x1, y1, wx, wy) <= 9 ||
           SegmentDistance2(x0, y0, x2, y2, wx, wy) <= 9;
}

int MorfPickMovingAt(MorfRecord* r, const float window[16], float wx, float wy) {
    if (!r || r->MoveMode == 0) return 0; // the centre is only drawn while it moves anything
    float x, y;
    // The move centre is kept in image coordinates, so the window matrix alone places it; the
    // group's placement must not be applied.
    MorfTransformPoint(window, r->MoveCentre[0], r->MoveCentre[1], &x, &y);
    return std::hypot(x - wx, y - wy) <= 6;
}

void MorfPlacementChannels(MorfRecord* r, int group, Channel* out[2]) {
    const MorfGroup& g = r->Groups[std::clamp(group, 0, MorfMeshCount - 1)];
    auto selected = [](std::initializer_list<Channel*> list) {
        for (Channel* c : list)
            if (c && ChGetSelected(c)) return true;
        return false;
    };
    // The axis is chosen only when one of its channels is selected and none of the translation's
    // is. With both or neither selected the translation is dragged. Either result may be null,
    // which DragChannels accepts.
    const bool axis = !selected({g.translate, g.translateX, g.translateY}) &&
                      selected({g.axis, g.axisX, g.axisY});
    out[0] = axis ? g.axisX : g.translateX;
    out[1] = axis ? g.axisY : g.translateY;
}

void MorfBoxSelect(MorfRecord* r, const float window[16], float x1, float y1, float x2, float y2,
                   int select) {
    if (!CurrentMesh(r)) return;
    MorfBackup();
    // Must run before the loop: a box without an active selection starts from no picks, while one
    // with a selection adds to it or removes from it.
    if (!r->SelectionActive[Current(r)]) MorfClearPicks(r);
    // The box may be dragged in any direction, so its corners are put in order for the range test.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    EachVertex(CurrentMesh(r), [&](MeshVertexRecord* v) {
        float x, y;
        if (!MeshToWindow(r, window, v->Point[0], v->Point[1], &x, &y)) return;
        if (x >= x1 && x <= x2 && y >= y1 && y <= y2) MorfSelectVertex(r, v, select);
    });
    // The selection becomes active even if the box held no vertex, so a further box builds on it
    // instead of clearing the picks first.
    r->SelectionActive[Current(r)] = 1;
    MorfUpdatePosition(r);
}

namespace {

// The seven placement channels of a group, in the order the copy keeps them.
std::array<Channel*, 7> Placement(MorfRecord* r, int group) {
    const MorfGroup& g = r->Groups[group];
    return {g.rotation, g.translateX, g.translateY, g.scaleX, g.scaleY, g.axisX, g.axisY};
}

} // namespace

// Keeps the mesh together with its group's placement values at this moment, in the order of
// Placement; a missing channel is stored as 0. MorfMeshPaste reads them back by the same index, so
// the order must stay the same for both.
void MorfMeshCopy(MorfRecord* r) {
    MeshRecord* m = CurrentMesh(r);
    if (!m || !r->Meshes[MorfCopy]) return;
    r->CopyValid = 1;
    const auto channels = Placement(r, Current(r));
    for (size_t k = 0; k < channels.size(); ++k)
        r->CopyTransform[k] = channels[k] ? ChGetCurrentValue(channels[k]) : 0.0f;
    MeshCopyMesh(r->Meshes[MorfCopy], m);
}

void MorfMeshPaste(MorfRecord* r) {
    MeshRecord* m = CurrentMesh(r);
    if (!m || !r->Meshes[MorfCopy]) return;
    MorfBackup();
    // CopyValid guards only the placement values, which mean something only after a copy; the mesh
    // itself is pasted either way. A channel this group lacks is skipped.
    if (r->CopyValid) {
        const auto channels = Placement(r, Current(r));
        for (size_t k = 0; k < channels.size(); ++k)
            if (channels[k]) MorfSetChannel(r, channels[k], r->CopyTransform[k]);
    }
    MeshCopyMesh(m, r->Meshes[MorfCopy]);
    AutoKey(r);
    MorfUpdatePosition(r);
}

// Returns 1 when the key was used here and 0 to pass it on. A nudge is one image pixel, whatever
// the zoom of the viewer.
int MorfViewerEvent(int code) {
    MorfRecord* r = MorfCurrent;
    switch (code) {
    case 73: // the arrows: left, down, right, up
        MorfNudge(r, -1, 0);
        break;
    case 74:
        MorfNudge(r, 0, -1);
        break;
    case 80:
        MorfNudge(r, 1, 0);
        break;
    case 81:
        MorfNudge(r, 0, 1);
        break;
    case 146: // F1 to F4
    case 147:
    case 148:
    case 149:
        // The codes are consecutive, so 146 gives mode 0 and 149 gives mode 3.
        MorfShowDisplayMode(code - 146);
        return 1;
    default:
        return 0;
    }
    MorfRedrawViewer();
    return 1;
}

int MorfNewPatchFromBand(MorfRecord* r, float x0, float y0, float x1, float y1) {
    MeshRecord* m = CurrentMesh(r);
    // A press and release without motion draws no patch.
    if (!m || std::fabs(x1 - x0) < 0.5f || std::fabs(y1 - y0) < 0.5f) return 0;
    // A band may only start an empty mesh; later patches are grown from existing splines by
    // MorfGrowAt. The backup comes after this test, so a refused band leaves none.
    if (MeshNumberOfEntries(m, MeshTypePatch) > 0) return 0;
    MorfBackup();
    // The corners run around the rectangle, not across it: a band from (10,20) to (110,80) gives
    // (10,80), (110,80), (110,20), (10,20).
    const float p0[3] = {x0, y1, 0}, p1[3] = {x1, y1, 0}, p2[3] = {x1, y0, 0}, p3[3] = {x0, y0, 0};
    return MeshNewPatch(m, p0, p1, p2, p3) ? 1 : 0;
}

namespace {} // namespace

// Walks each spline as 24 straight chords and returns the first one in list order that passes
// within radius pixels of the point, not the nearest.
MeshSplineRecord* MorfSplineAt(MorfRecord* r, const float window[16], float wx, float wy,
                               float radius) {
    MeshRecord* m = CurrentMesh(r);
    if (!m) return nullptr;
    for (MeshElement* e = m->splines.first; e; e = e->next) {
        auto* s = static_cast<MeshSplineRecord*>(e);
        MeshVertexRecord *a = nullptr, *b = nullptr;
        MeshTangentRecord *ta = nullptr, *tb = nullptr;
        MeshGetSplineVertices(s, &a, &b);
        MeshGetSplineTangents(s, &ta, &tb);
        if (!a || !b) continue;
        // The cubic through the end points and their handles, in window pixels.
        float c[4][2];
        // A missing handle is replaced by its own end point; with both missing the curve is a
        // straight line.
        const float* in[4] = {a->Point, ta ? ta->Point : a->Point, tb ? tb->Point : b->Point,
                              b->Point};
        bool placed = true;
        for (int k = 0; k < 4; ++k)
            placed = placed && MeshToWindow(r, window, in[k][0], in[k][1], &c[k][0], &c[k][1]);
        if (!placed) return nullptr;
        float px = c[0][0], py = c[0][1];
        constexpr int kSteps = 24;
        for (int k = 1; k <= kSteps; ++k) {
            const float t = float(k) / kSteps, u = 1 - t;
            // The Bernstein weights of a cubic, which add up to 1: at t = 0.5 they are 0.125,
            // 0.375, 0.375 and 0.125.
            const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            const float x = w0 * c[0][0] + w1 * c[1][0] + w2 * c[2][0] + w3 * c[3][0];
            const float y = w0 * c[0][1] + w1 * c[1][1] + w2 * c[2][1] + w3 * c[3][1];
            if (SegmentDistance2(px, py, x, y, wx, wy) <= radius * radius) return s;
            px = x, py = y;
        }
    }
    return nullptr;
}

// Takes a patch as the straight-sided quad of its four corners on screen; the bend of its splines
// is not followed. A patch with a missing corner is passed over.
MeshPatchRecord* MorfPatchAt(MorfRecord* r, const float window[16], float wx, float wy) {
    MeshRecord* m = CurrentMesh(r);
    if (!m) return nullptr;
    for (MeshElement* e = m->patches.first; e; e = e->next) {
        auto* p = static_cast<MeshPatchRecord*>(e);
        float x[4], y[4];
        bool placed = true;
        for (int k = 0; k < 4; ++k)
            placed = placed && p->Corner[k] &&
                     MeshToWindow(r, window, p->Corner[k]->Point[0], p->Corner[k]->Point[1], &x[k],
                                  &y[k]);
        if (!placed) continue;
        bool inside = false; // crossings of a ray to the right
        // The first test holds only if the edge's ends lie on different sides of the pen's height,
        // so the division below never meets a zero. In a square from 0 to 10, a pen at (5,5)
        // crosses one edge and is inside; one at (-5,5) crosses two and is outside.
        for (int k = 0, j = 3; k < 4; j = k++)
            if ((y[k] > wy) != (y[j] > wy) &&
                wx < (x[j] - x[k]) * (wy - y[k]) / (y[j] - y[k]) + x[k])
                inside = !inside;
        if (inside) return p;
    }
    return nullptr;
}

// Takes no backup of its own: AddPress makes one for the whole stroke, which may grow several
// patches.
MeshPatchRecord* MorfGrowAt(MorfRecord* r, const float window[16], float wx, float wy) {
    MeshSplineRecord* s = MorfSplineAt(r, window, wx, wy, 7.5f); // a pick of 15 pixels
    return s ? MeshDragPatch(CurrentMesh(r), s) : nullptr;
}

// Tries vertex, spline, patch in that order, since a vertex lies on splines and a spline borders
// patches; the other way round the small targets could hardly be reached. Returns 1 for a
// deletion, -1 when a patch was refused, and 0 for a miss or a refused vertex or spline.
int MorfDeleteAt(MorfRecord* r, const float window[16], float wx, float wy) {
    if (MeshVertexRecord* v = MorfVertexAt(r, window, wx, wy, 4, 0)) {
        MorfBackup();
        return MeshDeleteVertex(&v) < 0 ? 0 : 1;
    }
    if (MeshSplineRecord* s = MorfSplineAt(r, window, wx, wy, 4)) {
        MorfBackup();
        return MeshDeleteSpline(&s) < 0 ? 0 : 1;
    }
    if (MeshPatchRecord* p = MorfPatchAt(r, window, wx, wy)) {
        MorfBackup();
        return MeshDeletePatch(&p) < 0 ? -1 : 1;
    }
    return 0;
}

namespace {

// A window point in the current mesh's coordinates; false through a singular matrix.
bool WindowToMesh(MorfRecord* r, const float window[16], float wx, float wy, float out[2]) {
    float inverse[16], ix, iy;
    if (!MorfInvertMatrix(window, inverse)) return false;
    MorfTransformPoint(inverse, wx, wy, &ix, &iy);
    return MorfImageToMesh(Current(r), ix, iy, &out[0], &out[1]) != 0;
}

// The vertex, else the spline, under a window point, with its point in mesh coordinates.
MeshElement* CutAt(MorfRecord* r, const float window[16], float wx, float wy, float point[2]) {
    if (!WindowToMesh(r, window, wx, wy, point)) return nullptr;
    if (MeshVertexRecord* v = MorfVertexAt(r, window, wx, wy, 4, 0)) {
        // Snaps to the vertex's exact position, so a cut that starts or ends there does not miss
        // it by a few pixels. On a spline the point stays where the pen is.
        point[0] = v->Point[0], point[1] = v->Point[1];
        return v;
    }
    return MorfSplineAt(r, window, wx, wy, 4);
}

} // namespace

int MorfSplitAt(MorfRecord* r, const float window[16], float wx, float wy) {
    float point[2];
    MeshElement* e = CutAt(r, window, wx, wy, point);
    // Over a vertex CutAt returns the vertex, and there is nothing to split there, so only a
    // spline goes on.
    if (!e || e->type != MeshTypeSpline) return 0;
    MorfBackup();
    // The library answers 0 both for a cut and for a point at an end (no cut): what counts is
    // whether the spline was cut.
    MeshRecord* m = CurrentMesh(r);
    const int before = MeshNumberOfEntries(m, MeshTypeSpline);
    MeshSubdivideSpline(static_cast<MeshSplineRecord*>(e), point);
    return MeshNumberOfEntries(m, MeshTypeSpline) > before ? 1 : 0;
}

int MorfSubdivideBetween(MorfRecord* r, const float window[16], float x0, float y0, float x1,
                         float y1) {
    float p0[2], p1[2];
    MeshElement* first = CutAt(r, window, x0, y0, p0);
    MeshElement* second = CutAt(r, window, x1, y1, p1);
    // The two ends must be different elements that MeshSubdividePatchOk accepts as a pair. Both
    // are unpicked on this way out as well as after a cut, so no pick outlasts the attempt.
    if (!first || !second || first == second || !MeshSubdividePatchOk(first, second)) {
        for (MeshElement* e : {first, second})
            if (e) MeshSetPickGeneric(e, 0);
        return 0;
    }
    MorfBackup();
    MeshRecord* m = CurrentMesh(r);
    const int before = MeshNumberOfEntries(m, MeshTypeSpline);
    MeshSubdividePatch(first, p0, second, p1);
    for (MeshElement* e : {first, second})
        MeshSetPickGeneric(e, 0);
    return MeshNumberOfEntries(m, MeshTypeSpline) > before ? 1 : 0;
}

namespace {

// The pen in image coordinates, and in the current mesh's.
void PointerInImage(float* ix, float* iy) {
    ViewingWindowToImageFloat(float(PointerX), float(PointerY), ix, iy);
}

void PointerInMesh(MorfRecord* r, float* x, float* y) {
    float ix, iy;
    PointerInImage(&ix, &iy);
    // When the placement cannot be inverted, the image coordinates stand in for mesh coordinates,
    // so the callers always get a usable point.
    if (!MorfImageToMesh(Current(r), ix, iy, x, y)) *x = ix, *y = iy;
}

// Follows the pen while it stays down: the selection translated (mode 0), scaled (1) or
// rotated (2) about the move centre from the positions at the press.
void DragSelection(MorfRecord* r) {
    // Scaling and rotating about the centre need an active selection; a vertex or spline just
    // pressed is always translated.
    const int mode = r->SelectionActive[Current(r)] ? std::clamp(int(r->MoveMode), 0, 2) : 0;
    float x0, y0;
    PointerInMesh(r, &x0, &y0);
    // The centre is converted once, before the loop, because it stays fixed during the drag. If
    // that fails it falls back to image coordinates, just as PointerInMesh does for the pen.
    if (!MorfImageToMesh(Current(r), r->MoveCentre[0], r->MoveCentre[1], &MorfCentreMesh[0],
                         &MorfCentreMesh[1]))
        MorfCentreMesh[0] = r->MoveCentre[0], MorfCentreMesh[1] = r->MoveCentre[1];
    float px = x0, py = y0;
    while (PointerReadHeld()) {
        float x, y;
        PointerInMesh(r, &x, &y);
        if (x == px && y == py) continue;
        // Translation receives only the motion since the last step, while scale and rotation
        // receive the whole motion since the press. Mixing the two up would add the same motion in
        // again and again.
        if (mode == 0)
            MorfTranslateSelection(r, x - px, y - py, 0);
        else if (mode == 1)
            MorfScaleSelection(r, x - x0, y - y0);
        else
            MorfRotateSelection(r, x - x0);
        px = x, py = y;
        MorfRedrawViewer();
    }
    AutoKey(r);
    MorfRedrawViewer();
    if (const MeshVertexRecord* v = r->CurrentVertex[Current(r)])
        Log("MORF : selection moved, current vertex at %.1f %.1f\n", double(v->Point[0]),
            double(v->Point[1]));
}

// Follows the pen with channels taking their values at the press plus the image motion since,
// scaled by the factors (x, y); keyed with auto key on.
void DragChannels(MorfRecord* r, Channel* x, Channel* y, float fx, float fy) {
    MorfBackup();
    float ix0, iy0;
    PointerInImage(&ix0, &iy0);
    // The values at the press are the base for every step, so nothing accumulates: a channel at 50
    // with the pen 12 image units away and a factor of 1 becomes 62, and returns to 50 when the
    // pen does.
    const float x0 = x ? ChGetCurrentValue(x) : 0, y0 = y ? ChGetCurrentValue(y) : 0;
    while (PointerReadHeld()) {
        float ix, iy;
        PointerInImage(&ix, &iy);
        if (x) MorfSetChannel(r, x, x0 + fx * (ix - ix0));
        if (y) MorfSetChannel(r, y, y0 + fy * (iy - iy0));
        // Moving the placement changes where the current vertex lies in the image, so its position
        // fields have to follow although the mesh is untouched.
        MorfUpdatePosition(r);
        MorfRedrawEditor();
        MorfRedrawViewer();
    }
    const Channel* c = x ? x : y;
    if (c)
        Log("MORF : %s/%s dragged to %.1f\n", ChGetName(ChGetFather(c)), ChGetName(c),
            double(ChGetCurrentValue(c)));
}

// The placement drag: translation or axis by what the channel editor has selected.
void DragPlacement(MorfRecord* r) {
    Channel* channels[2];
    MorfPlacementChannels(r, Current(r), channels);
    DragChannels(r, channels[0], channels[1], 1, 1);
}

// With nothing under the pen: the rotation (a degree a pixel) or the scale (a percent a pixel)
// when the channel editor has one of them selected.
void DragRotationScale(MorfRecord* r) {
    const MorfGroup& g = r->Groups[Current(r)];
    // Rotation wins if both are selected, and it follows horizontal motion only, hence the null
    // second channel. With neither selected the press is just waited out.
    if (g.rotation && ChGetSelected(g.rotation)) {
        DragChannels(r, g.rotation, nullptr, 1, 0);
    } else if ((g.scale && ChGetSelected(g.scale)) || (g.scaleX && ChGetSelected(g.scaleX)) ||
               (g.scaleY && ChGetSelected(g.scaleY))) {
        DragChannels(r, g.scaleX, g.scaleY, 1, 1);
    } else {
        PointerWaitOff();
    }
}

// The move centre follows the pen's image motion.
void DragCentre(MorfRecord* r) {
    float px, py;
    PointerInImage(&px, &py);
    while (PointerReadHeld()) {
        float x, y;
        PointerInImage(&x, &y);
        r->MoveCentre[0] += x - px, r->MoveCentre[1] += y - py;
        px = x, py = y;
        MorfRedrawViewer();
    }
}

// A picked handle follows the pen from where it was at the press.
void DragTangent(MorfRecord* r, MeshTangentRecord* t) {
    MorfBackup();
    float x0, y0, h0[2];
    PointerInMesh(r, &x0, &y0);
    MeshGetTangent(t, &h0[0], &h0[1]);
    while (PointerReadHeld()) {
        float x, y;
        PointerInMesh(r, &x, &y);
        // Adds the motion since the press to the handle's old position, so it does not jump to the
        // pen: a handle at 40 grabbed at 42 is at 50 when the pen reaches 52.
        const float h[2] = {h0[0] + x - x0, h0[1] + y - y0};
        MeshSetTangent(t, h);
        MorfRedrawViewer();
    }
    AutoKey(r);
    MorfRedrawViewer();
}

// Handle squares are 2.5 screen pixels; a press within four picks.
constexpr float kPickRadius = 4;

// The order of the tests decides what a press means where targets overlap. With an active
// selection the axis comes before the vertices, and a picked vertex drags the whole selection;
// without one, handles, vertices and splines come first and the axis last.
void MovePress(MorfRecord* r, const float window[16], float wx, float wy) {
    const int i = Current(r);
    if (MorfPickMovingAt(r, window, wx, wy)) {
        DragCentre(r);
        return;
    }
    if (r->SelectionActive[i] && MorfPickAxisAt(r, window, wx, wy)) {
        DragPlacement(r);
        return;
    }
    if (r->SelectionActive[i]) {
        if (MeshVertexRecord* v = MorfVertexAt(r, window, wx, wy, kPickRadius, 1)) {
            r->CurrentVertex[i] = v;
            MorfUpdatePosition(r);
            MorfBackup();
            DragSelection(r);
            return;
        }
    }
    if (MeshTangentRecord* t = MorfTangentAt(r, window, wx, wy, kPickRadius, 1)) {
        DragTangent(r, t);
        return;
    }
    if (MeshVertexRecord* v = MorfVertexAt(r, window, wx, wy, kPickRadius, 0)) {
        MorfBackup();
        // Both calls are needed: the first resets an active selection, but returns early without
        // one, and then only the second removes the picks of an earlier press.
        MorfEndSelection(r);
        MorfClearPicks(r);
        MorfSelectVertex(r, v, 1);
        DragSelection(r);
        return;
    }
    if (MeshSplineRecord* spline = MorfSplineAt(r, window, wx, wy, kPickRadius)) {
        // Both ends of the spline move with it.
        MorfBackup();
        MorfEndSelection(r);
        MorfClearPicks(r);
        MorfSelectSpline(r, spline);
        DragSelection(r);
        return;
    }
    if (MorfPickAxisAt(r, window, wx, wy))
        DragPlacement(r);
    else
        DragRotationScale(r);
    // A press that hit no element ends the selection, but only after the placement, rotation or
    // scale drag above has run its course.
    if (r->SelectionActive[i]) {
        MorfBackup();
        MorfEndSelection(r);
        MorfRedrawViewer();
    }
}

void SelectPress(MorfRecord* r, const float window[16], float wx, float wy) {
    // One backup covers the whole stroke, however many vertices the pen toggles on its way.
    MorfBackup();
    MeshVertexRecord* v = MorfVertexAt(r, window, wx, wy, kPickRadius, 0);
    if (!v) {
        MorfClearPicks(r);
        MorfEndSelection(r);
        MorfRedrawViewer();
        return;
    }
    r->SelectionActive[Current(r)] = 1;
    MorfSelectVertex(r, v, !Picked(v));
    MorfRedrawViewer();
    // Remembers the vertex toggled last, so one under a resting pen does not flip at every
    // reading. Passing over empty space does not reset it; another vertex has to be toggled before
    // this one can flip again.
    MeshVertexRecord* last = v;
    while (PointerReadHeld()) {
        MeshVertexRecord* under =
            MorfVertexAt(r, window, float(PointerX), float(PointerY), kPickRadius, 0);
        if (!under || under == last) continue;
        MorfSelectVertex(r, under, !Picked(under));
        last = under;
        MorfRedrawViewer();
    }
}

// A box dragged with exactly Control (adds) or exactly Shift (removes) held.
bool BoxPress(MorfRecord* r, const float window[16], float wx, float wy) {
    const int keys = KeyboardCheckStatus();
    // Any other key state returns false, and the caller goes on with the press by mesh mode.
    if (keys != 1 && keys != 2) return false;
    // The box follows the pen as a rubber band over the viewer until it lifts.
    MorfBox = {1, wx, wy, wx, wy, keys == 1 ? 1 : 0};
    MorfRedrawViewer();
    while (PointerReadHeld()) {
        const float x = float(PointerX), y = float(PointerY);
        if (x == MorfBox.x2 && y == MorfBox.y2) continue;
        MorfBox.x2 = x, MorfBox.y2 = y;
        MorfRedrawViewer();
    }
    // Taken off before the selection and the redraw, so the band vanishes with the result; its
    // corners and select value stay and are read on the next line.
    MorfBox.on = 0;
    MorfBoxSelect(r, window, MorfBox.x1, MorfBox.y1, MorfBox.x2, MorfBox.y2, MorfBox.select);
    int picked = 0;
    EachVertex(CurrentMesh(r), [&](MeshVertexRecord* v) { picked += Picked(v) ? 1 : 0; });
    Log("MORF : box %s, %d vertices picked\n", MorfBox.select ? "added" : "removed", picked);
    MorfRedrawViewer();
    return true;
}

// Add mode: on an empty mesh the rubber band of the first patch, else patches grown over the
// boundary splines the pen passes while it stays down.
void AddPress(MorfRecord* r, const float window[16]) {
    MorfEndSelection(r);
    if (MeshNumberOfEntries(CurrentMesh(r), MeshTypePatch) == 0) {
        float x0, y0;
        PointerInMesh(r, &x0, &y0);
        MorfBand = {1, x0, y0, x0, y0};
        while (PointerReadHeld()) {
            float x, y;
            PointerInMesh(r, &x, &y);
            if (x == MorfBand.x1 && y == MorfBand.y1) continue;
            MorfBand.x1 = x, MorfBand.y1 = y;
            MorfRedrawViewer();
        }
        MorfBand.on = 0;
        if (MorfNewPatchFromBand(r, MorfBand.x0, MorfBand.y0, MorfBand.x1, MorfBand.y1))
            Log("MORF : first patch drawn from %.1f %.1f to %.1f %.1f\n", double(MorfBand.x0),
                double(MorfBand.y0), double(MorfBand.x1), double(MorfBand.y1));
        else
            ringbell();
        MorfRedrawViewer();
        return;
    }
    MorfBackup();
    // The body runs once before the pen is read again, so even a short tap on a boundary spline
    // grows a patch.
    do {
        if (MorfGrowAt(r, window, float(PointerX), float(PointerY))) {
            Log("MORF : patch grown, %d patches\n",
                MeshNumberOfEntries(CurrentMesh(r), MeshTypePatch));
            MorfRedrawViewer();
        }
    } while (PointerReadHeld());
}

void DeletePress(MorfRecord* r, const float window[16]) {
    const int done = MorfDeleteAt(r, window, float(PointerX), float(PointerY));
    if (done < 0) MessageDisplay(686);
    if (done <= 0) {
        // A result of 0 can mean a miss or a refusal, so the pen point is tested again: the bell
        // rings if a vertex or spline is still there, and a press on empty space stays silent.
        if (done < 0 || MorfVertexAt(r, window, float(PointerX), float(PointerY), 4, 0) ||
            MorfSplineAt(r, window, float(PointerX), float(PointerY), 4))
            ringbell();
        PointerWaitOff();
        return;
    }
    Log("MORF : deleted under the pen\n");
    MorfEndSelection(r);
    MorfRedrawViewer();
    PointerWaitOff();
}

// The cut point shown while the pen moves: marker n on the spline under the pen, at its point
// nearest the pen.
void ShowCut(MorfRecord* r, const float window[16], int n) {
    // Turns colour parts from 0 to 1 into bytes, with 0.5 added to round instead of truncate: 0.5
    // becomes 128 and 1 becomes 255.
    static const uint8_t pink[4] = {uint8_t(MorfDarkPink[0] * 255 + 0.5f),
                                    uint8_t(MorfDarkPink[1] * 255 + 0.5f),
                                    uint8_t(MorfDarkPink[2] * 255 + 0.5f), 255};
    // Switched off first, so the marker disappears when the pen leaves the spline or stands on a
    // vertex.
    MorfMarkers[n].on = 0;
    float point[2], on[3];
    MeshElement* e = CutAt(r, window, float(PointerX), float(PointerY), point);
    if (e && e->type == MeshTypeSpline &&
        MeshSplineVector(static_cast<MeshSplineRecord*>(e), point, on) >= 0)
        MorfSetMarker(n, pink, on);
}

// Follows the pen to its release, the cut point shown as marker n.
void TrackCut(MorfRecord* r, const float window[16], int n) {
    do {
        ShowCut(r, window, n);
        MorfRedrawViewer();
    } while (PointerReadHeld());
}

void SplitPress(MorfRecord* r, const float window[16]) {
    MorfClearPicks(r);
    TrackCut(r, window, 0);
    MorfClearMarkers();
    // The cut is made where the pen lifts, not where it was pressed, so the point can be adjusted
    // by dragging. Lifting outside the viewer cancels it with the bell.
    if (!ViewingInside(float(PointerX), float(PointerY)) ||
        !MorfSplitAt(r, window, float(PointerX), float(PointerY)))
        ringbell();
    else
        Log("MORF : spline split\n");
    MorfRedrawViewer();
}

void SubdividePress(MorfRecord* r, const float window[16]) {
    MorfClearPicks(r);
    // The press point is kept now because PointerX and PointerY move on with the pen. Marker 0
    // stays at this first end while marker 1 follows the pen to the second.
    const float x0 = float(PointerX), y0 = float(PointerY);
    ShowCut(r, window, 0);
    TrackCut(r, window, 1);
    MorfClearMarkers();
    if (!MorfSubdivideBetween(r, window, x0, y0, float(PointerX), float(PointerY)))
        ringbell();
    else
        Log("MORF : patch divided\n");
    MorfRedrawViewer();
}

} // namespace

void MorfViewerPress() {
    MorfRecord* r = MorfCurrent;
    if (!r || !GraphicsInitFlag) return;
    MorfClampRecord(r);
    const float wx = float(PointerX), wy = float(PointerY);
    if (!ViewingInside(wx, wy)) {
        PointerWaitOff();
        return;
    }
    float window[16];
    // Fetched once and used for all hit tests of this press, including those made while the pen
    // moves.
    MorfViewerWindowMatrix(window);
    if (r->CurrentMesh == MorfAuto) { // posed, never edited: only its placement moves
        if (r->MeshMode == 0) {
            if (MorfPickAxisAt(r, window, wx, wy))
                DragPlacement(r);
            else
                DragRotationScale(r);
        }
        return;
    }
    // Comes before the choice by mesh mode, so a box can be drawn in each of them, but after the
    // test for MorfAuto, whose vertices are not to be selected.
    if (BoxPress(r, window, wx, wy)) return;
    switch (r->MeshMode) {
    case 0:
        MovePress(r, window, wx, wy);
        break;
    case 2:
        AddPress(r, window);
        break;
    case 3:
        DeletePress(r, window);
        break;
    case 4:
        SelectPress(r, window, wx, wy);
        break;
    case 5:
    case 6:
        if (MorfTangentModeAt(r, window, wx, wy, r->MeshMode)) MorfRedrawViewer();
        PointerWaitOff();
        break;
    case 100:
        MorfEndSelection(r);
        SubdividePress(r, window);
        break;
    case 101:
        MorfEndSelection(r);
        SplitPress(r, window);
        break;
    default: // the topology edits come with their own presses
        PointerWaitOff();
        break;
    }
}
