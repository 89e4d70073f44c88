// Vertex and tangent editing, picked marks, copying within a ring, scaling and accessors.
#include "morph/meshedit.h"
#include "morph/meshkey.h"

#include <cmath>
#include <initializer_list>

// Edits vertex and handle positions in place and marks the splines and patches that must be
// recomputed. Single-vertex edits go through MoveVertex, with a MoveArgs telling how manual
// handles follow, while automatic handles are placed again by MeshPlaceHandle. Translation starts
// from the current points; scale and rotation start from the backup points, which must hold the
// positions from before the drag. Copying and whole-mesh scaling write the points directly and
// then mark the whole mesh. Pick marks are bits in each element's own flags, reached through its
// type.
int MeshZRecording = 1;

namespace {

constexpr double Pi = 3.141592653589793;

enum class Move { Translate, Scale, Rotate };

// For Translate only the mode is read; the other members matter to Transform alone.
struct MoveArgs {
    Move mode;
    float sx, sy;    // scale factors
    double cos, sin; // rotation
    float cx, cy;    // centre of scale or rotation
};

// The point (x, y) scaled or turned about the centre.
void Transform(const MoveArgs& a, const float from[2], float to[2]) {
    // Both offsets are taken before anything is written, so from and to may be the same array. A
    // quarter turn about (0, 0) has cos 0 and sin 1, so (1, 2) goes to (-2, 1).
    float dx = from[0] - a.cx, dy = from[1] - a.cy;
    if (a.mode == Move::Scale) {
        to[0] = a.cx + dx * a.sx;
        to[1] = a.cy + dy * a.sy;
    } else {
        to[0] = static_cast<float>(a.cx + dx * a.cos - dy * a.sin);
        to[1] = static_cast<float>(a.cy + dy * a.cos + dx * a.sin);
    }
}

bool Automatic(const MeshTangentRecord* t) {
    return t->flags & AutoTangentFlag;
}

void MoveVertex(MeshVertexRecord* v, const float p[3], const MoveArgs& a) {
    // Manual handles need the displacement, so the old position is kept before it is overwritten.
    // Moving from (0, 0) to (2, 3) takes a handle at (-3, 0) to (-1, 3).
    float oldX = v->Point[0], oldY = v->Point[1];
    v->Point[0] = p[0];
    v->Point[1] = p[1];
    v->Point[2] = p[2];
    if (MeshZRecording) v->FixedZ = p[2];
    // Holds the direction last re-placed, so that the second handle of a pair is skipped only if
    // the first was automatic too.
    int lastPlaced = -1;
    for (int d = MeshLeft; d <= MeshUp; d++) {
        MeshTangentRecord* t = v->Tangent[d];
        if (!t) continue;
        if (Automatic(t)) {
            // Re-placing the first of an automatic pair has placed its opposite too.
            bool placedWithPair = (d == MeshRight && lastPlaced == MeshLeft) ||
                                  (d == MeshUp && lastPlaced == MeshDown);
            if (!placedWithPair) {
                MeshPlaceHandle(t);
                lastPlaced = d;
            }
        } else if (a.mode == Move::Translate) {
            t->Point[0] += v->Point[0] - oldX;
            t->Point[1] += v->Point[1] - oldY;
        } else {
            // The handle starts from its own backup, as the vertex did, so both stay in step
            // through a drag.
            Transform(a, t->BackupPoint, t->Point);
        }
        // The neighbour's handle pointing back here has the paired direction: d ^ 1 swaps left
        // with right and down with up. If automatic, it depends on this vertex's position and must
        // follow; a manual one stays put.
        MeshVertexRecord* far = t->FarVertex;
        MeshTangentRecord* f = far ? far->Tangent[d ^ 1] : nullptr;
        if (f && Automatic(f)) {
            // This may move F's opposite as well, which bends the spline beyond the neighbour.
            // MeshMarkTangent still marks that one while F's own is suppressed.
            MeshPlaceHandle(f);
            // F's own spline is this vertex's and is marked below.
            int was = MeshSuppressTangentMark;
            MeshSuppressTangentMark = 1;
            MeshMarkTangent(f);
            MeshSuppressTangentMark = was;
        }
    }
    MeshMarkVertex(v);
}

// Gives 0 for a kind that has no picked mark, such as an edge; MeshSetPickAll uses that to reject
// the kind.
uint8_t PickFlag(int kind) {
    switch (kind) {
    case MeshTypePatch:
        return MeshPatchPicked;
    case MeshTypeSpline:
        return MeshSplinePicked;
    case MeshTypeVertex:
        return MeshVertexPicked;
    case MeshTypeTangent:
        return MeshTangentPicked;
    default:
        return 0;
    }
}

// Null for the kinds for which PickFlag gives 0, so callers must test the result.
uint8_t* FlagsOf(MeshElement* e) {
    switch (e->type) {
    case MeshTypePatch:
        return &static_cast<MeshPatchRecord*>(e)->flags;
    case MeshTypeSpline:
        return &static_cast<MeshSplineRecord*>(e)->flags;
    case MeshTypeVertex:
        return &static_cast<MeshVertexRecord*>(e)->flags;
    case MeshTypeTangent:
        return &static_cast<MeshTangentRecord*>(e)->flags;
    default:
        return nullptr;
    }
}

// Scales about the origin and leaves z alone; an empty list is left as it is.
void ScaleKeys(MeshKey* k, float sx, float sy) {
    for (; k; k = k->next) {
        k->Point[0] *= sx, k->Point[1] *= sy;
        k->Left[0] *= sx, k->Left[1] *= sy;
        k->Right[0] *= sx, k->Right[1] *= sy;
    }
}

} // namespace

void MeshSetVertex(MeshVertexRecord* v, const float p[3]) {
    MoveVertex(v, p, {Move::Translate, 1, 1, 1, 0, 0, 0});
}

void MeshScaleVertex(MeshVertexRecord* v, float sx, float sy, float cx, float cy) {
    MoveArgs a{Move::Scale, sx, sy, 1, 0, cx, cy};
    // Transform fills in x and y; z is the current one, since these edits work in the plane.
    float p[3] = {0, 0, v->Point[2]};
    Transform(a, v->BackupPoint, p);
    MoveVertex(v, p, a);
}

void MeshRotateVertex(MeshVertexRecord* v, float degrees, float cx, float cy) {
    // Positive degrees turn counter-clockwise: 90 about the origin takes (1, 0) to (0, 1).
    double angle = degrees / 180.0 * Pi;
    MoveArgs a{Move::Rotate, 1, 1, std::cos(angle), std::sin(angle), cx, cy};
    float p[3] = {0, 0, v->Point[2]};
    Transform(a, v->BackupPoint, p);
    MoveVertex(v, p, a);
}

double MeshSignedAngle(double ax, double ay, double bx, double by) {
    double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la == 0 || lb == 0) return 0;
    double c = (ax * bx + ay * by) / (la * lb);
    // Rounding can push the quotient slightly outside -1 to 1, where acos gives NaN.
    c = c < -1 ? -1 : c > 1 ? 1 : c;
    double cross = ax * by - ay * bx;
    // acos gives only the size of the angle; the cross product gives its sign. From (3, 0) to (0,
    // 4) the cosine is 0 and the cross product 12, so the result is a positive quarter turn.
    return cross > 0 ? std::acos(c) : cross < 0 ? -std::acos(c) : 0;
}

// The opposite turns by the same angle but keeps its own length: dragging (3, 0) to (0, 4) about a
// vertex at (0, 0) takes an opposite at (-3, 0) to (0, -3). The angle needs the old point, so the
// tangent itself is written last.
void MeshSetTangent(MeshTangentRecord* t, const float p[2]) {
    MeshVertexRecord* v = t->Vertex;
    MeshTangentRecord* o = t->Opposite;
    if (o && v && !(t->flags & BrokenTangentFlag)) {
        double ox = t->Point[0] - v->Point[0], oy = t->Point[1] - v->Point[1];
        double nx = p[0] - v->Point[0], ny = p[1] - v->Point[1];
        double angle = MeshSignedAngle(ox, oy, nx, ny);
        if (std::fabs(angle) > 0.0001) {
            double dx = o->Point[0] - v->Point[0], dy = o->Point[1] - v->Point[1];
            double cs = std::cos(angle), sn = std::sin(angle);
            o->Point[0] = static_cast<float>(v->Point[0] + dx * cs - dy * sn);
            o->Point[1] = static_cast<float>(v->Point[1] + dy * cs + dx * sn);
        }
        // Were it still automatic, the next move of the vertex would place the pair by rule and
        // lose the drag.
        o->flags &= ~AutoTangentFlag;
    }
    t->Point[0] = p[0];
    t->Point[1] = p[1];
    t->Point[2] = 0;
    MeshMarkTangent(t);
    t->flags &= ~AutoTangentFlag;
}

void MeshSetAutoTangent(MeshTangentRecord* t, int on) {
    // Read before the loop changes the flag, so that an already automatic handle is not placed
    // again.
    bool was = Automatic(t);
    for (MeshTangentRecord* x : {t, t->Opposite}) {
        if (!x) continue;
        // The lowest bit decides the automatic flag, but only exactly 1 also mends a broken pair:
        // 2 clears automatic, and 3 sets it with the broken flag untouched.
        x->flags = (x->flags & ~AutoTangentFlag) | ((on & 1) ? AutoTangentFlag : 0);
        if (on == 1) x->flags &= ~BrokenTangentFlag;
    }
    if (!was && on == 1) {
        // Needs the flags set above, because MeshPlaceHandle smooths only an automatic, unbroken
        // handle.
        MeshPlaceHandle(t);
        MeshMarkTangent(t);
    }
}

// Changes flags on both handles but moves neither, so nothing is marked for redrawing.
void MeshSetBreakTangent(MeshTangentRecord* t, int on) {
    for (MeshTangentRecord* x : {t, t->Opposite}) {
        if (!x) continue;
        x->flags = (x->flags & ~BrokenTangentFlag) | ((on & 1) ? BrokenTangentFlag : 0);
        if (on) x->flags &= ~AutoTangentFlag;
    }
}

int MeshCopyMesh(MeshRecord* d, MeshRecord* s) {
    bool locked = false;
    // The walk starts after the source and stops on reaching it again, so copying a mesh onto
    // itself is refused too.
    for (MeshRecord* r = MeshLockNext(s); r && r != s && !locked; r = MeshLockNext(r))
        locked = r == d;
    if (!locked) {
        MeshReport("Source and destination meshes are not locked. Can not copy.");
        return -1;
    }
    // Elements are paired by their place in the lists, so both meshes must hold them in the same
    // order. If one list is longer, its extra elements are left out.
    for (MeshElement *a = s->vertices.first, *b = d->vertices.first; a && b;
         a = a->next, b = b->next)
        for (int i = 0; i < 3; i++)
            static_cast<MeshVertexRecord*>(b)->Point[i] =
                static_cast<MeshVertexRecord*>(a)->Point[i];
    // The other bits, such as direction and the picked mark, stay the destination's own.
    const uint8_t copied = AutoTangentFlag | BrokenTangentFlag;
    for (MeshElement *a = s->tangents.first, *b = d->tangents.first; a && b;
         a = a->next, b = b->next) {
        auto* from = static_cast<MeshTangentRecord*>(a);
        auto* to = static_cast<MeshTangentRecord*>(b);
        to->Point[0] = from->Point[0];
        to->Point[1] = from->Point[1];
        to->flags = (to->flags & ~copied) | (from->flags & copied);
    }
    MeshMarkAll(d);
    return 0;
}

// Scales about the origin, keys included, so that keyed positions agree with the current ones.
// With factors 2 and -1, (4, 5) becomes (8, -5). Backup points and z keep their values.
void MeshScaleValues(MeshRecord* m, float sx, float sy) {
    for (MeshElement* e = m->vertices.first; e; e = e->next) {
        auto* v = static_cast<MeshVertexRecord*>(e);
        v->Point[0] *= sx;
        v->Point[1] *= sy;
        ScaleKeys(v->KeyList, sx, sy);
    }
    for (MeshElement* e = m->tangents.first; e; e = e->next) {
        auto* t = static_cast<MeshTangentRecord*>(e);
        t->Point[0] *= sx;
        t->Point[1] *= sy;
        ScaleKeys(t->KeyList, sx, sy);
    }
    MeshMarkAll(m);
}

int MeshSetPickGeneric(MeshElement* e, int on) {
    if (uint8_t* flags = FlagsOf(e)) {
        // Only the lowest bit of on counts: 3 picks, 2 unpicks. An element without a mark is
        // passed over silently, and its type is still returned.
        uint8_t bit = PickFlag(e->type);
        *flags = (*flags & ~bit) | ((on & 1) ? bit : 0);
    }
    return e->type;
}

int MeshInquirePickGeneric(const MeshElement* e) {
    // The cast only serves to share FlagsOf; the flags are read, not written.
    uint8_t* flags = FlagsOf(const_cast<MeshElement*>(e));
    if (!flags) {
        MeshReport("Internal Error : Invalid Mesh Element type");
        return 0;
    }
    return (*flags & PickFlag(e->type)) ? 1 : 0;
}

void MeshSetPickAll(MeshRecord* m, int kind, int on) {
    // Checked once up front, so a wrong kind gives one report and leaves every element alone.
    if (!PickFlag(kind)) {
        MeshReport("Internal Error : Invalid Mesh Element type");
        return;
    }
    for (MeshElement* e = MeshListOf(m, kind)->first; e; e = e->next)
        MeshSetPickGeneric(e, on);
}

void MeshGetVertex(const MeshVertexRecord* v, float* x, float* y, float* z) {
    *x = v->Point[0], *y = v->Point[1], *z = v->Point[2];
}
void MeshGetBackupVertex(const MeshVertexRecord* v, float* x, float* y, float* z) {
    *x = v->BackupPoint[0], *y = v->BackupPoint[1], *z = v->BackupPoint[2];
}
void MeshGetTangent(const MeshTangentRecord* t, float* x, float* y) {
    *x = t->Point[0], *y = t->Point[1];
}
void MeshGetBackupTangent(const MeshTangentRecord* t, float* x, float* y) {
    *x = t->BackupPoint[0], *y = t->BackupPoint[1];
}
void MeshGetPatchVertices(const MeshPatchRecord* p, MeshVertexRecord* corners[4]) {
    for (int i = 0; i < 4; i++)
        corners[i] = p->Corner[i];
}
void MeshGetSplineVertices(const MeshSplineRecord* s, MeshVertexRecord** bgn,
                           MeshVertexRecord** end) {
    *bgn = s->BgnVertex, *end = s->EndVertex;
}
void MeshGetSplineTangents(const MeshSplineRecord* s, MeshTangentRecord** bgn,
                           MeshTangentRecord** end) {
    *bgn = s->BgnTangent, *end = s->EndTangent;
}
// Indexed by direction; an entry is null where the vertex has no tangent that way.
void MeshGetVertexTangents(const MeshVertexRecord* v, MeshTangentRecord* tangents[4]) {
    for (int i = 0; i < 4; i++)
        tangents[i] = v->Tangent[i];
}
