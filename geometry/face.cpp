// Faces: the record, curve additions and deletions with their ids, subdivision, triangulation
// into the cached mesh, the face normal and the three drawings; and the face's curves.
#include "geometry/face.h"

#include "chanedit/crvdraw.h"
#include "geometry/triangulator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The mesh is a cache of the triangulated curves, so whatever changes the curves or their
// subdivision must end here. The null pointer makes the next filled drawing build a new one.
void dropMesh(FaceRecord* face) {
    geTMeshDispose(face->mesh);
    face->mesh = nullptr;
}

// Curves may be added or deleted only between a begin and an end call, for a new face or for an
// edit; either bit is enough. A null face is not editable.
bool editable(const FaceRecord* face) {
    return face && (face->state & (GE_FACE_BEING_BUILT | GE_FACE_BEING_EDITED));
}

// Each new pointer is stored at once, since a successful realloc has already given up the old
// block. The capacity rises only after both arrays have grown, so if the second realloc fails the
// face still counts on its old size, which both arrays hold.
bool growCurves(FaceRecord* face, int room) {
    auto* curves = static_cast<CrvRecord**>(
        realloc(face->curves, sizeof(CrvRecord*) * static_cast<size_t>(room)));
    if (!curves) return false;
    face->curves = curves;
    auto* ids =
        static_cast<int32_t*>(realloc(face->ids, sizeof(int32_t) * static_cast<size_t>(room)));
    if (!ids) return false;
    face->ids = ids;
    face->capacity = room;
    return true;
}

// The triangulation's output: the vertices and descriptors of the strips delivered so far.
struct TriOutput {
    std::vector<float> vertices; // three floats a vertex
    std::vector<int32_t> descr;
    int strips = 0;
    bool failed = false;
    // The descriptor the next vertex will get. Starting a strip or swapping changes it, and
    // writing a vertex sets it back to GE_TMESH_CONT.
    int32_t pending = GE_TMESH_CONT;
};
// The callbacks are given no output object, so they all write to this one. Only one triangulation
// can run at a time, and its result lasts until the next TriInit.
TriOutput triOut;

void triBeginStrip() {
    triOut.pending = GE_TMESH_NEW;
}
void triSwap() {
    triOut.pending = GE_TMESH_SWAP;
}
void triVertex(void* data) {
    // The data is the pointer handed to in_vertex, straight into the curve's polyline. The mesh
    // therefore gets the exact point even when jittered coordinates were used to triangulate.
    const float* p = static_cast<const float*>(data);
    triOut.vertices.insert(triOut.vertices.end(), {p[0], p[1], 0.f});
    triOut.descr.push_back(triOut.pending);
    triOut.pending = GE_TMESH_CONT;
}
void triEndStrip() {
    ++triOut.strips;
}
void triError(const char*) {
    // The error is only noted here; triangulateOnce reads the flag at its end and the caller
    // decides whether to try again.
    triOut.failed = true;
}

// The jitter's generator: the classic portable one, 0 to 32767, restarted for every face.
uint32_t jitterState = 1;
int jitterNext() {
    // Unsigned arithmetic wraps, which the generator needs. From state 1 the next state is
    // 1103527590, and dividing by 65536 gives 16838 as the first result.
    jitterState = jitterState * 1103515245u + 12345u;
    return static_cast<int>((jitterState / 65536u) % 32768u);
}

// Points 1 to n - 1 of a curve's polyline (every distinct point of a closed curve once), two
// floats each, or none when the polyline has fewer than three distinct points: such a loop
// has no area and would only cost the whole face.
std::vector<const float*> loopPoints(CrvRecord* curve) {
    std::vector<const float*> points;
    if (curve->dimension < 2) return points;
    int n = CrvPolyBegin(curve);
    // With n below 4, points 1 to n - 1 are fewer than three. CrvPolyEnd is called on this path
    // too, so each begin has its end.
    if (n < 4 || !curve->polyline) {
        CrvPolyEnd(curve);
        return points;
    }
    const float* base = curve->polyline->points;
    size_t d = static_cast<size_t>(curve->dimension);
    std::vector<std::pair<float, float>> distinct;
    for (int k = 1; k < n; ++k) {
        // These pointers lead into the curve's own polyline, so it must stay in place until the
        // triangulation is over. The step is the curve's dimension: with three floats a point,
        // point 2 starts at float 6.
        points.push_back(base + static_cast<size_t>(k) * d);
        distinct.emplace_back(points.back()[0], points.back()[1]);
    }
    CrvPolyEnd(curve);
    // std::unique drops only neighbouring repeats, so the pairs are sorted first. That is done on
    // a separate list, because the loop itself must keep its order.
    std::sort(distinct.begin(), distinct.end());
    size_t unique =
        static_cast<size_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
    if (unique < 3) points.clear();
    return points;
}

bool triangulateOnce(FaceRecord* face, int attempt) {
    // Clears whatever a failed earlier attempt left behind; otherwise its strips and its failed
    // flag would carry over into this one.
    TriInit();
    Triangulator* t =
        newTriangulator(nullptr, nullptr, triBeginStrip, triSwap, triVertex, triEndStrip, triError);
    if (!t) return false;
    in_bgnpoly(t, 0);
    // Outlines and holes go in alike, all as IN_LOOP_BY_NESTING, so the face's own division into
    // the two has no effect on the triangulation.
    for (int c = 0; c < face->noutlines + face->nholes; ++c) {
        std::vector<const float*> points = loopPoints(face->curves[c]);
        if (points.empty()) continue;
        in_bgnloop(t, IN_LOOP_BY_NESTING);
        for (const float* p : points) {
            float x = p[0], y = p[1];
            // The first attempt uses the exact points. Later ones move each coordinate by at most
            // 0.005 either way: a draw of 0 gives -0.005 and 32767 gives +0.005. The generator is
            // not restarted between attempts, so each one tries different offsets.
            if (attempt > 0) {
                x += (static_cast<float>(jitterNext()) / 32767.f - 0.5f) * 0.01f;
                y += (static_cast<float>(jitterNext()) / 32767.f - 0.5f) * 0.01f;
            }
            // The cast only fits the parameter type; triVertex reads the point and does not write
            // to it.
            in_vertex(t, x, y, const_cast<float*>(p));
        }
        in_endloop(t);
    }
    in_endpoly(t);
    freeTriangulator(t);
    return !triOut.failed;
}

} // namespace

// Takes the normal from the first triangle whose sides all have some length, which is enough
// because the mesh is flat in z = 0. When there is none, the old normal stays and a message is
// printed.
void geFaceComputeNormal(FaceRecord* face) {
    if (!face || !face->mesh) return;
    const TMeshRecord* m = face->mesh;
    bool found = false;
    geTMeshForEachTriangle(m, [&](int a, int b, int c) {
        // The walk over the triangles goes on after a result is found, so the later ones are
        // passed over here.
        if (found) return;
        const float* A = m->vertices[a];
        const float* B = m->vertices[b];
        const float* C = m->vertices[c];
        float ab[3], ac[3], bc[3];
        for (int k = 0; k < 3; ++k) {
            ab[k] = B[k] - A[k];
            ac[k] = C[k] - A[k];
            bc[k] = B[k] - C[k];
        }
        auto length = [](const float* v) {
            return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        };
        // Written as a negated "greater than" so that a length that is not a number also skips the
        // triangle.
        if (!(length(ab) > 1e-6f && length(ac) > 1e-6f && length(bc) > 1e-6f)) return;
        // The cross product of AB and AC, so the winding decides the sign: (0, 0), (1, 0), (0, 1)
        // gives (0, 0, 1).
        float n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                      ab[0] * ac[1] - ab[1] * ac[0]};
        float l = length(n);
        for (int k = 0; k < 3; ++k)
            face->normal[k] = l > 1e-4f ? n[k] / l : n[k];
        found = true;
    });
    if (!found) fprintf(stderr, "Failed to compute face's normal\n");
}

namespace {

// The mesh for filled drawing, made on first use; none when the face cannot be triangulated.
TMeshRecord* meshForDrawing(FaceRecord* face) {
    // A cached mesh is returned without applying the material or shading again; that works because
    // their setters also pass each change on to an existing mesh.
    if (face->mesh) return face->mesh;
    // After a failure the pointer stays null, so the next filled drawing tries again.
    face->mesh = geFaceGenerateTMesh(face);
    if (!face->mesh) {
        fprintf(stderr, "Cannot generate TMesh for face\n");
        return nullptr;
    }
    geTMeshSetMaterial(face->mesh, face->material);
    geTMeshUseShading(face->mesh, face->shading);
    // This reads face->mesh, so the mesh must be stored first, and it must run before the copy
    // below takes the normal over to the mesh.
    geFaceComputeNormal(face);
    memcpy(face->mesh->normal, face->normal, sizeof face->normal);
    geTMeshAddInfo(face->mesh, USE_SINGLE_NORMAL);
    return face->mesh;
}

} // namespace

FaceRecord* geFaceCreate(int capacity) {
    auto* face = static_cast<FaceRecord*>(calloc(1, sizeof(FaceRecord)));
    if (!face) {
        fprintf(stderr, "Cannot allocate memory for new face structure\n");
        return nullptr;
    }
    // A capacity of 0 still gets one slot, because calloc may return null for a size of zero and
    // that would look like a failure.
    size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 1;
    face->curves = static_cast<CrvRecord**>(calloc(room, sizeof(CrvRecord*)));
    // A capacity out of range ends the same way as failed memory. The pointer may be null here,
    // which free accepts.
    if (!face->curves || capacity < 0 || capacity > GE_FACE_MAX_COUNT) {
        fprintf(stderr, "Cannot allocate memory for Outline pointer array\n");
        free(face->curves);
        free(face);
        return nullptr;
    }
    face->ids = static_cast<int32_t*>(calloc(room, sizeof(int32_t)));
    if (!face->ids) {
        fprintf(stderr, "Cannot allocate memory for crv_id array\n");
        free(face->curves);
        free(face);
        return nullptr;
    }
    face->capacity = static_cast<int32_t>(room);
    // Ids are handed out by adding one first, so the first curve gets 0.
    face->lastId = -1;
    return face;
}

// The face owns its curves. Outlines and holes share one array, outlines first, so one loop over
// the sum of both counts reaches them all.
void geFaceDispose(FaceRecord* face) {
    if (!face) return;
    for (int c = 0; c < face->noutlines + face->nholes; ++c)
        geCurveDispose(face->curves[c]);
    free(face->curves);
    free(face->ids);
    geTMeshDispose(face->mesh);
    free(face);
}

// A deep copy with its own curves. The mesh is not copied: the pointer stays null and the copy
// builds its own on first drawing.
FaceRecord* geFaceCopy(const FaceRecord* face) {
    if (!face) return nullptr;
    int n = face->noutlines + face->nholes;
    FaceRecord* copy = geFaceCreate(std::max(n, 1));
    if (!copy) return nullptr;
    for (int c = 0; c < n; ++c) {
        copy->curves[c] = geCurveCopy(face->curves[c]);
        if (!copy->curves[c]) {
            // The new face's nholes is still 0, so setting noutlines to c makes the disposal free
            // exactly the curves copied so far.
            copy->noutlines = c; // what was copied is disposed with the copy
            geFaceDispose(copy);
            return nullptr;
        }
        copy->ids[c] = face->ids[c];
    }
    copy->noutlines = face->noutlines;
    copy->nholes = face->nholes;
    copy->state = face->state;
    // Carrying the last id over keeps later additions to the copy from repeating an id it already
    // holds. The state is copied too, so a copy of a face being edited can be edited as well.
    copy->lastId = face->lastId;
    memcpy(copy->normal, face->normal, sizeof face->normal);
    copy->material = face->material;
    copy->shading = face->shading;
    return copy;
}

FaceRecord* geFaceBeginNew() {
    FaceRecord* face = geFaceCreate(10);
    if (!face) {
        fprintf(stderr, "geFaceBeginNew: can't create face\n");
        return nullptr;
    }
    face->state = GE_FACE_BEING_BUILT;
    return face;
}

void geFaceEndNew(FaceRecord* face) {
    if (!face || !(face->state & GE_FACE_BEING_BUILT)) {
        fprintf(stderr, "Face not created with geFaceBeginNew\n");
        return;
    }
    // From here on curves are refused until geFaceBeginEdit. Only this bit is cleared; other state
    // bits stay.
    face->state &= ~GE_FACE_BEING_BUILT;
}

void geFaceBeginEdit(FaceRecord* face) {
    if (face) face->state |= GE_FACE_BEING_EDITED;
}

void geFaceEndEdit(FaceRecord* face) {
    if (!face || !(face->state & GE_FACE_BEING_EDITED)) {
        fprintf(stderr, "Face not being edited\n");
        return;
    }
    face->state &= ~GE_FACE_BEING_EDITED;
}

// Returns the new curve's id, or -1. Without copy the face takes the curve over and will dispose
// it, but after a -1 it still belongs to the caller.
int geFaceAddCurve(FaceRecord* face, CrvRecord* curve, int hole, int copy) {
    if (!editable(face)) {
        fprintf(stderr, "Can't add curves without calling geFaceBeginNew/Edit first\n");
        return -1;
    }
    if (!curve) return -1;
    int n = face->noutlines + face->nholes;
    if (n >= face->capacity && !growCurves(face, face->capacity + 10)) return -1;
    CrvRecord* taken = copy ? geCurveCopy(curve) : curve;
    if (!taken) return -1;
    CrvNSegments(taken);
    CrvSegUpdataAll(taken);
    // The counter never goes back, so the id of a deleted curve is not given out again.
    int id = ++face->lastId;
    // Holes go at the end, outlines just before the first hole. With 2 outlines and 1 hole, a new
    // outline takes place 2 and the hole moves to 3. The ids move in step, as both arrays share
    // one index.
    int at = hole ? n : face->noutlines;
    memmove(face->curves + at + 1, face->curves + at,
            sizeof(CrvRecord*) * static_cast<size_t>(n - at));
    memmove(face->ids + at + 1, face->ids + at, sizeof(int32_t) * static_cast<size_t>(n - at));
    face->curves[at] = taken;
    face->ids[at] = id;
    if (hole)
        ++face->nholes;
    else
        ++face->noutlines;
    dropMesh(face);
    return id;
}

void geFaceDeleteCurve(FaceRecord* face, int id) {
    if (!editable(face)) {
        fprintf(stderr, "Can't delete curves without calling geFaceBeginEdit first\n");
        return;
    }
    int n = face->noutlines + face->nholes;
    int at = 0;
    // Ids have to be searched for, since they stop matching positions after a deletion or an
    // insertion: deleting id 1 from 0, 1, 2 leaves id 2 at place 1.
    while (at < n && face->ids[at] != id)
        ++at;
    if (at == n) {
        fprintf(stderr, "Curve with ID %d does not exist (deleted?)\n", id);
        return;
    }
    geCurveDispose(face->curves[at]);
    memmove(face->curves + at, face->curves + at + 1,
            sizeof(CrvRecord*) * static_cast<size_t>(n - at - 1));
    memmove(face->ids + at, face->ids + at + 1, sizeof(int32_t) * static_cast<size_t>(n - at - 1));
    // The position tells which kind was removed, as the outlines fill the places below noutlines.
    // The test has to come before either count changes.
    if (at < face->noutlines)
        --face->noutlines;
    else
        --face->nholes;
    dropMesh(face);
}

// Works without a begin call. The type is checked before the loop, so a wrong one gives a single
// message and leaves both curves and mesh alone.
void geFaceChangeSubDiv(FaceRecord* face, int type, float value) {
    if (!face) return;
    if (type < GE_SUBDIV_STEP || type > GE_SUBDIV_ADAPTIVE) {
        fprintf(stderr, "No such subdivision type\n");
        return;
    }
    for (int c = 0; c < face->noutlines + face->nholes; ++c)
        geCurveChangeSubDiv(face->curves[c], type, value);
    dropMesh(face);
}

void geFaceSetMaterial(FaceRecord* face, int index) {
    if (!face) return;
    face->material = index;
    // The shape does not change, so the mesh is kept and only told the new index.
    if (face->mesh) geTMeshSetMaterial(face->mesh, index);
}

void geFaceUseShading(FaceRecord* face, int on) {
    if (!face) return;
    face->shading = on;
    if (face->mesh) geTMeshUseShading(face->mesh, on);
}

void geFaceAddInfo(FaceRecord* face, int32_t bits) {
    // These bits share the field with the being-built and being-edited marks, and this can only
    // set bits, not clear them.
    if (face) face->state |= bits;
}

void geFaceRender(FaceRecord* face, int textureGeneration, int normalsWanted,
                  const GLuint* materialLists, int listCount) {
    if (!face) return;
    if (const TMeshRecord* mesh = meshForDrawing(face))
        geTMeshRender(mesh, textureGeneration, normalsWanted, materialLists, listCount);
}

void geFaceRenderAccurate(FaceRecord* face, int textureGeneration, int normalsWanted,
                          const GLuint* materialLists, int listCount) {
    if (!face) return;
    if (const TMeshRecord* mesh = meshForDrawing(face))
        geTMeshRenderAccurate(mesh, textureGeneration, normalsWanted, materialLists, listCount);
}

void geFaceRenderOutline(FaceRecord* face, const GLuint* materialLists, int listCount) {
    if (!face) return;
    // The outline needs no mesh and does not build one; it uses the normal the face has at the
    // moment. An index outside the lists gives a message, and the curves are drawn all the same.
    if (face->shading) {
        glNormal3fv(face->normal);
        if (materialLists && face->material >= 0 && face->material < listCount)
            glCallList(materialLists[face->material]);
        else
            fprintf(stderr, "geFace: not enough materials\n");
    }
    for (int c = 0; c < face->noutlines + face->nholes; ++c)
        CrvDraw(face->curves[c]);
}

void TriInit() {
    triOut.vertices.clear();
    triOut.descr.clear();
    // Clearing keeps the memory, so this asks for it to be given back after a large face. The
    // reserves then make room for 100 vertices: 300 floats and 100 descriptors.
    triOut.vertices.shrink_to_fit();
    triOut.descr.shrink_to_fit();
    triOut.vertices.reserve(300);
    triOut.descr.reserve(100);
    triOut.strips = 0;
    triOut.failed = false;
    triOut.pending = GE_TMESH_CONT;
}

// The mesh is not stored in the face: the caller owns it, and meshForDrawing is the one that
// caches it. A face without curves gives null and no message.
TMeshRecord* geFaceGenerateTMesh(FaceRecord* face) {
    if (!face || face->noutlines + face->nholes == 0) return nullptr;
    // Restarting the generator makes the same face give the same mesh each time, whatever was
    // triangulated before.
    jitterState = 1;
    bool done = false;
    for (int attempt = 0; attempt < 10 && !done; ++attempt)
        done = triangulateOnce(face, attempt);
    if (!done) {
        fprintf(stderr, "Could not triangulate after %d attempts\n", 10);
        return nullptr;
    }
    // triVertex adds one descriptor with each vertex, so this is also the vertex count. It may be
    // 0 when no loop had enough distinct points, and then there is nothing to copy.
    int n = static_cast<int>(triOut.descr.size());
    TMeshRecord* mesh = geTMeshCreate(n, 0);
    if (!mesh) return nullptr;
    if (n > 0) {
        memcpy(mesh->vertices, triOut.vertices.data(), sizeof(float[3]) * static_cast<size_t>(n));
        memcpy(mesh->descr, triOut.descr.data(), sizeof(int32_t) * static_cast<size_t>(n));
    }
    mesh->nvertices = n;
    // The first two vertices of a strip make no triangle and each later one makes one. Strips of 4
    // and 5 vertices give 9 - 2 * 2 = 5 triangles, 2 and 3.
    mesh->ntriangles = n - 2 * triOut.strips;
    return mesh;
}

CrvRecord* geCurveCreate(int npoints) {
    auto* curve = static_cast<CrvRecord*>(calloc(1, sizeof(CrvRecord)));
    if (!curve) {
        fprintf(stderr, "Cannot allocate memory for new Curve structure\n");
        return nullptr;
    }
    size_t room = npoints > 0 ? static_cast<size_t>(npoints) : 1;
    // The range is checked before the count is used, and a count out of range is reported like
    // failed memory. For 0 points one slot is allocated, while npoints stays 0.
    curve->points = npoints >= 0 && npoints <= GE_FACE_MAX_COUNT
                        ? static_cast<CrvPointRecord*>(calloc(room, sizeof(CrvPointRecord)))
                        : nullptr;
    if (!curve->points) {
        fprintf(stderr, "Cannot allocate memory for curve's points array\n");
        free(curve);
        return nullptr;
    }
    curve->npoints = npoints;
    return curve;
}

void geCurveDispose(CrvRecord* curve) {
    CrvKill(curve);
}

CrvRecord* geCurveCopy(const CrvRecord* curve) {
    if (!curve) return nullptr;
    CrvRecord* copy = geCurveCreate(std::max(curve->npoints, 0));
    if (!copy) return nullptr;
    // The assignment below overwrites every field, so the new array's address is kept here and put
    // back afterwards. Otherwise both curves would share the source's points and the new array
    // would be lost.
    CrvPointRecord* points = copy->points;
    *copy = *curve;
    copy->points = points;
    if (curve->npoints > 0 && curve->points)
        memcpy(points, curve->points, sizeof(CrvPointRecord) * static_cast<size_t>(curve->npoints));
    // The assignment also copied the source's polyline pointer, so it is replaced by a separate
    // copy, or null when there is none.
    copy->polyline = curve->polyline ? CrvCacheCopy(curve->polyline) : nullptr;
    return copy;
}

void geCurveChangeSubDiv(CrvRecord* curve, int type, float value) {
    if (!curve) return;
    switch (type) {
    case GE_SUBDIV_STEP:
        // The cast drops the fraction, so 7.9 becomes 7 steps.
        CrvStep(curve, static_cast<int>(value));
        break;
    case GE_SUBDIV_STRIDE:
        // Only the stride changes; the curve's present skipping setting is read and passed back
        // in.
        CrvStride(curve, value, CrvIsStrideSkipping(curve));
        break;
    case GE_SUBDIV_ADAPTIVE:
        CrvAdaptive(curve, value);
        break;
    default:
        fprintf(stderr, "No such subdivision type\n");
        break;
    }
}
