// Posing a mesh from its keys or between two meshes of its ring, and the key operations on
// whole elements and meshes.
#include "morph/meshpose.h"

#include "morph/meshedit.h"
#include "morph/meshkey.h"
#include "morph/meshrender.h" // MeshZInterpolation, set by the render mode

#include <cmath>

namespace {

// Gives the address of the list head, not the head itself, so an operation can put a new first key
// in or take the old one out. Null marks an element type that has no keys.
MeshKey** KeysOf(MeshElement* e) {
    if (e->type == MeshTypeVertex) return &static_cast<MeshVertexRecord*>(e)->KeyList;
    if (e->type == MeshTypeTangent) return &static_cast<MeshTangentRecord*>(e)->KeyList;
    return nullptr;
}

// Null here tells the global insert and delete that the type has no keys, and they then return
// before touching an element or a count.
int32_t* GlobalCount(MeshRecord* m, int type) {
    if (type == MeshTypeVertex) return &m->NumGlobalVertexKeys;
    if (type == MeshTypeTangent) return &m->NumGlobalTangentKeys;
    return nullptr;
}

// The point at t between keys a and b (x and y), in double precision.
void Between(const MeshKey* a, const MeshKey* b, double t, int mode, double out[2]) {
    for (int i = 0; i < 2; i++) {
        double p0 = a->Point[i], p3 = b->Point[i];
        // Right of the earlier key and Left of the later one are the inner control points. With
        // keys at x 0 and 10 and handles at 3 and 7, t = 0.25 gives 2.40625, where the linear mode
        // gives 2.5.
        if (mode == MeshInterpolateCurved) {
            double u = 1 - t;
            out[i] = u * u * u * p0 + 3 * t * u * u * a->Right[i] + 3 * t * t * u * b->Left[i] +
                     t * t * t * p3;
        } else {
            out[i] = p0 + t * (p3 - p0);
        }
    }
}

// Places a tangent at base + the offset a turned toward b by t of the signed angle between
// them, with its length going linearly from |a| to |b|: the handle swings around its vertex
// the shorter way instead of cutting across it.
void PlacePolar(MeshTangentRecord* tangent, const double base[2], const double a[2],
                const double b[2], double t) {
    double la = std::hypot(a[0], a[1]), lb = std::hypot(b[0], b[1]);
    double angle = MeshSignedAngle(a[0], a[1], b[0], b[1]);
    // A zero offset has no direction to divide out, so (1, 1) stands in, unnormalised: from (0, 0)
    // to (0, 4) at t = 0.5 the length is 2 and the handle lands at base + (2, 2).
    double ux = la != 0 ? a[0] / la : 1, uy = la != 0 ? a[1] / la : 1;
    // From (4, 0) to (0, 2) at t = 0.25 the turn is 22.5 degrees and the length 3.5.
    double turn = t * angle, length = la + t * (lb - la);
    double cs = std::cos(turn), sn = std::sin(turn);
    float p[2] = {static_cast<float>(base[0] + (ux * cs - uy * sn) * length),
                  static_cast<float>(base[1] + (uy * cs + ux * sn) * length)};
    MeshSetTangent(tangent, p);
}

// Moves a vertex without touching its fixed z.
void SetVertexKeepingFixedZ(MeshVertexRecord* v, const float p[3]) {
    // With recording on, MeshSetVertex would store the posed z as the fixed z. The previous
    // setting is put back, so a caller that had recording off keeps it off.
    int recording = MeshZRecording;
    MeshZRecording = 0;
    MeshSetVertex(v, p);
    MeshZRecording = recording;
}

// Re-setting every vertex where it is re-places the automatic tangents from the final
// positions of all vertices, not from a half-posed neighbourhood.
void SettleVertices(MeshRecord* m, bool keepFixedZ) {
    for (MeshElement* e = m->vertices.first; e; e = e->next) {
        auto* v = static_cast<MeshVertexRecord*>(e);
        float p[3] = {v->Point[0], v->Point[1], v->Point[2]};
        if (keepFixedZ)
            SetVertexKeepingFixedZ(v, p);
        else
            MeshSetVertex(v, p);
    }
}

// A vertex with no keys stays where it is. On the last key there is no next one to blend with, so
// t is ignored and the key's own point is used.
void PoseVertex(MeshVertexRecord* v, int k, double t, int mode) {
    const MeshKey* a = MeshKeyFind(v->KeyList, k);
    if (!a) return;
    float p[3] = {a->Point[0], a->Point[1], a->Point[2]};
    if (const MeshKey* b = a->next) {
        double xy[2];
        Between(a, b, t, mode, xy);
        p[0] = static_cast<float>(xy[0]);
        p[1] = static_cast<float>(xy[1]);
        // z is linear in both modes; only x and y follow the curve.
        p[2] = static_cast<float>(a->Point[2] + t * (b->Point[2] - a->Point[2]));
    }
    // Noted before the fixed z may replace p[2], so KeyedZ holds what the keys say even with z
    // interpolation off.
    v->KeyedZ = p[2];
    if (!MeshZInterpolation) p[2] = v->FixedZ;
    SetVertexKeepingFixedZ(v, p);
}

// Key points are absolute, so each is first turned into an offset from the vertex, and the swing
// is then applied around the place the vertex has at this position. How that base is found depends
// on whether the vertex has keys and whether it is on its last one.
void PoseTangent(MeshTangentRecord* tangent, int k, double t, int mode) {
    if (tangent->flags & AutoTangentFlag) return; // it follows its vertex
    const MeshKey* a = MeshKeyFind(tangent->KeyList, k);
    if (!a) return;
    const MeshKey* b = a->next;
    if (!b) {
        MeshSetTangent(tangent, a->Point);
        return;
    }
    MeshVertexRecord* v = tangent->Vertex;
    const MeshKey* va = v ? MeshKeyFind(v->KeyList, k) : nullptr;
    double base[2], from[2], to[2];
    // An unkeyed vertex does not travel, so its current point serves both offsets; a tangent
    // without a vertex swings around the origin.
    if (!va) {
        base[0] = v ? v->Point[0] : 0;
        base[1] = v ? v->Point[1] : 0;
        for (int i = 0; i < 2; i++) {
            from[i] = a->Point[i] - base[i];
            to[i] = b->Point[i] - base[i];
        }
    } else if (!va->next) {
        // The vertex rests on its last key while the tangent still has a segment to cover, so both
        // offsets are taken from that one key.
        for (int i = 0; i < 2; i++) {
            base[i] = va->Point[i];
            from[i] = a->Point[i] - va->Point[i];
            to[i] = b->Point[i] - va->Point[i];
        }
    } else {
        const MeshKey* vb = va->next;
        // The same call and mode as in PoseVertex, so the handle stays with the vertex on its
        // curve. Each offset uses the vertex key at its own end: vertex 0 to 10 and handle 3 to 13
        // keep an offset of 3 throughout.
        Between(va, vb, t, mode, base);
        for (int i = 0; i < 2; i++) {
            from[i] = a->Point[i] - va->Point[i];
            to[i] = b->Point[i] - vb->Point[i];
        }
    }
    PlacePolar(tangent, base, from, to, t);
}

} // namespace

void MeshKeyApply(MeshElement* e, int k, MeshKeyOperation operation) {
    MeshKey** keys = e ? KeysOf(e) : nullptr;
    if (!keys) return;
    if (e->type == MeshTypeVertex) {
        const float* p = static_cast<MeshVertexRecord*>(e)->Point;
        operation(keys, p[0], p[1], p[2], k);
    } else {
        const float* p = static_cast<MeshTangentRecord*>(e)->Point;
        operation(keys, p[0], p[1], 0, k);
    }
}

void MeshKeyApplyAll(MeshRecord* m, int type, int k, MeshKeyOperation operation) {
    // Stops other types before their list is looked up; MeshReplaceKeyGlobal has no type check of
    // its own and relies on this one.
    if (type != MeshTypeVertex && type != MeshTypeTangent) return;
    for (MeshElement* e = MeshListOf(m, type)->first; e; e = e->next)
        MeshKeyApply(e, k, operation);
}

void MeshInsertKeyBeforeGeneric(MeshElement* e, int k) {
    MeshKeyApply(e, k, MeshKeyInsertBefore);
}

void MeshDeleteKeyGeneric(MeshElement* e, int k) {
    MeshKeyApply(e, k, MeshKeyDelete);
}

void MeshReplaceKeyGeneric(MeshElement* e, int k) {
    MeshKeyApply(e, k, MeshKeyReplace);
}

void MeshInsertKeyBeforeGlobal(MeshRecord* m, int type, int k) {
    int32_t* count = GlobalCount(m, type);
    if (!count) return;
    MeshKeyApplyAll(m, type, k, MeshKeyInsertBefore);
    // Once per call, however many elements the mesh has.
    ++*count;
}

void MeshDeleteKeyGlobal(MeshRecord* m, int type, int k) {
    int32_t* count = GlobalCount(m, type);
    if (!count) return;
    MeshKeyApplyAll(m, type, k, MeshKeyDelete);
    --*count;
}

void MeshReplaceKeyGlobal(MeshRecord* m, int type, int k) {
    MeshKeyApplyAll(m, type, k, MeshKeyReplace);
}

void MeshNumberOfGlobalMeshKeys(const MeshRecord* m, int* vertexKeys, int* tangentKeys) {
    *vertexKeys = m->NumGlobalVertexKeys;
    *tangentKeys = m->NumGlobalTangentKeys;
}

void MeshInterpolateKey(MeshRecord* m, float position, int mode) {
    // The cast truncates toward zero, so -0.5 gives key 0 with t = -0.5, which is then set to 0. A
    // position a hair past a key, such as 2.00005, also snaps to that key.
    int k = static_cast<int>(position);
    double t = static_cast<double>(position) - k;
    if (t < 0 || std::fabs(t) <= 0.0001) t = 0;
    for (MeshElement* e = m->vertices.first; e; e = e->next)
        PoseVertex(static_cast<MeshVertexRecord*>(e), k, t, mode);
    // Tangents come last because moving a vertex carries its handles along, and because
    // PoseTangent reads the current point of an unkeyed vertex.
    SettleVertices(m, true);
    for (MeshElement* e = m->tangents.first; e; e = e->next)
        PoseTangent(static_cast<MeshTangentRecord*>(e), k, t, mode);
}

void MeshInterpolateMesh(MeshRecord* im, MeshRecord* s, MeshRecord* d, float fraction, int) {
    int found = 0;
    // The walk starts after s and ends on coming back to it, so s is never counted: passing the
    // source as one of the other two meshes also ends in the report.
    for (MeshRecord* r = MeshLockNext(s); r && r != s; r = MeshLockNext(r))
        found += (r == d) + (r == im);
    if (found != 2) {
        MeshReport("Source, destination and interpolation meshes are not locked. Can not "
                   "interpolate.");
        return;
    }
    double f = fraction;
    // Elements are paired by their place in the lists, not by index, and the shortest list ends
    // the loop.
    for (MeshElement *a = s->vertices.first, *b = d->vertices.first, *c = im->vertices.first;
         a && b && c; a = a->next, b = b->next, c = c->next) {
        const float* sp = static_cast<MeshVertexRecord*>(a)->Point;
        const float* dp = static_cast<MeshVertexRecord*>(b)->Point;
        float p[3];
        for (int i = 0; i < 3; i++)
            p[i] = static_cast<float>(sp[i] + f * (dp[i] - sp[i]));
        // Unlike key posing, this leaves z recording as it is, so with recording on the blended z
        // also becomes the fixed z; the settling pass does the same.
        MeshSetVertex(static_cast<MeshVertexRecord*>(c), p);
    }
    SettleVertices(im, false);
    for (MeshElement *a = s->tangents.first, *b = d->tangents.first, *c = im->tangents.first;
         a && b && c; a = a->next, b = b->next, c = c->next) {
        auto* st = static_cast<MeshTangentRecord*>(a);
        auto* dt = static_cast<MeshTangentRecord*>(b);
        auto* it = static_cast<MeshTangentRecord*>(c);
        // Broken before it is placed, so that setting one handle does not turn another that
        // already has its position.
        MeshSetBreakTangent(it, 1);
        const MeshVertexRecord* sv = st->Vertex;
        const MeshVertexRecord* dv = dt->Vertex;
        if (!sv || !dv) continue;
        double from[2], to[2], base[2];
        for (int i = 0; i < 2; i++) {
            from[i] = st->Point[i] - sv->Point[i];
            to[i] = dt->Point[i] - dv->Point[i];
            // With the vertex going from x 0 to 10 and its handle offset from (3, 0) to (0, 4),
            // fraction 0.5 gives base x 5 and a length of 3.5 at 45 degrees, about (7.47, 2.47).
            base[i] = sv->Point[i] + f * (dv->Point[i] - sv->Point[i]);
        }
        PlacePolar(it, base, from, to, f);
    }
}
