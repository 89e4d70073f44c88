// The polyhedron record: creation, the build and edit protocol, clean-up of unreferenced data,
// materials and normal usage, bounding boxes, transforms and copies.
#include "geometry/phedron.h"

#include "channel/vmath.h"
#include "geometry/convex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Largest difference per axis at which gePHedronCoordAddPolygon takes a corner for an existing
// vertex. One value serves all polyhedra.
float floatTol = 0.000001f;
int defaultConcaveMode = 0;

// True during a first build and during a later edit. A null polyhedron counts as not being built,
// so callers that test this first need no null check of their own.
bool building(const PHedronRecord* p) {
    return p && (p->info & (BEING_BUILT | BEING_EDITED));
}

// Makes room for `needed` entries, growing by `step` or by half the room, whichever is more (a
// long list grown in fixed steps would be copied over and over), and at least to `needed`; a
// list that would pass the module's largest list or whose reallocation fails stays as it was.
template <typename T>
bool growList(T*& list, int32_t& room, int64_t needed, int64_t step) {
    if (needed <= room) return true;
    // With a step of 200, a room of 100 grows to 300 and a room of 1000 to 1500. The sums are
    // 64-bit so that a count near the int32_t limit cannot wrap before it is compared with
    // GE_MAX_LIST.
    int64_t grown = room + std::max<int64_t>(step, room / 2);
    if (grown < needed) grown = needed;
    // Tested before the clamp below: once needed is known to fit, cutting grown down to
    // GE_MAX_LIST still leaves enough room.
    if (needed > GE_MAX_LIST) return false;
    if (grown > GE_MAX_LIST) grown = GE_MAX_LIST;
    // The result goes to a separate pointer because a failed realloc keeps the old block alive,
    // and list must go on pointing to it. Entries past the old room are not initialised.
    void* p = realloc(list, sizeof(T) * static_cast<size_t>(grown));
    if (!p) return false;
    list = static_cast<T*>(p);
    room = static_cast<int32_t>(grown);
    return true;
}

// Gives a zeroed list with the given room. A room of 0 succeeds with a null list, so that false
// means only a room out of range or a failed allocation.
template <typename T>
bool allocList(T*& list, int room) {
    list = nullptr;
    if (room == 0) return true;
    if (room < 0 || room > GE_MAX_LIST) return false;
    list = static_cast<T*>(calloc(static_cast<size_t>(room), sizeof(T)));
    return list != nullptr;
}

// Appends to a list of 3- or 2-vectors; -1 with a message when outside a build or when the list
// cannot grow.
template <typename T>
int addEntries(PHedronRecord* p, int n, const T* values, T*& list, int32_t& count, int32_t& room,
               const char* caller, const char* what) {
    if (!building(p)) {
        fprintf(stderr, "Polyhedron not being edited\n");
        return -1;
    }
    // An empty add may pass null values; it changes nothing and returns the current count.
    if (n < 0 || (n > 0 && !values)) return -1;
    if (!growList(list, room, static_cast<int64_t>(count) + n, n <= 200 ? 200 : n)) {
        fprintf(stderr, "%s: can't grow the %s list\n", caller, what);
        return -1;
    }
    // The index of the first new entry is the result, which lets a caller offset its own indices:
    // with 8 vertices present, adding 4 returns 8 and the new ones are 8 to 11.
    int first = count;
    if (n > 0) memcpy(list + count, values, sizeof(T) * static_cast<size_t>(n));
    count += n;
    return first;
}

// Takes over the polygon only when it returns true; after false it still belongs to the caller,
// who must dispose it.
bool appendPolygon(PHedronRecord* p, PolygonRecord* polygon) {
    if (!growList(p->polygons, p->maxPolygons, static_cast<int64_t>(p->npolygons) + 1, 100)) {
        fprintf(stderr, "gePHedronAddPolygon: can't grow the polygon list\n");
        return false;
    }
    p->polygons[p->npolygons++] = polygon;
    return true;
}

// Disposes polygon i and closes the gap, keeping the order of the others. The next polygon is then
// at position i, so a loop that removes must not step forward.
void removePolygon(PHedronRecord* p, int i) {
    gePolygonDispose(p->polygons[i]);
    memmove(p->polygons + i, p->polygons + i + 1,
            sizeof(PolygonRecord*) * static_cast<size_t>(p->npolygons - i - 1));
    --p->npolygons;
}

// A material of -1 means the polygon has none of its own. Any other value also sets
// HAS_SUB_MATERIALS, after which gePHedronGetSingleMaterial answers -1.
void setOwnMaterial(PHedronRecord* p, PolygonRecord* polygon, int material) {
    if (material != -1) {
        polygon->material = material;
        p->info |= HAS_SUB_MATERIALS;
    }
}

} // namespace

// The numbers are room to reserve, not entries: all counts start at 0 and the lists grow when more
// is added. The result is already in the BEING_BUILT state, so the add functions accept it at
// once, and it uses polygon normals until vertex normals arrive.
PHedronRecord* gePHedronCreate(int npolygons, int nvertices, int nvnormals, int nuvs, int nedges) {
    auto* p = static_cast<PHedronRecord*>(calloc(1, sizeof(PHedronRecord)));
    if (!p) return nullptr;
    if (!allocList(p->polygons, npolygons) || !allocList(p->vertices, nvertices) ||
        !allocList(p->vnormals, nvnormals) || !allocList(p->uvs, nuvs) ||
        !allocList(p->edges, nedges)) {
        // Disposing a half-made record works because calloc left the lists not reached yet null
        // and npolygons at 0.
        gePHedronDispose(p);
        return nullptr;
    }
    p->maxPolygons = npolygons;
    p->maxVertices = nvertices;
    p->maxVnormals = nvnormals;
    p->maxUvs = nuvs;
    p->maxEdges = nedges;
    MathMatrixIdentity(p->genMatrix);
    p->smoothAngle = GE_DEFAULT_SMOOTH_ANGLE;
    p->info = BASIC_DATA | BEING_BUILT | USE_POLYG_NORMALS;
    p->normalsDirty = 1;
    p->edgesDirty = 1;
    return p;
}

// Frees the record with everything it owns, the polygons included, so a polygon handed over to it
// must not be disposed elsewhere. Null is accepted.
void gePHedronDispose(PHedronRecord* p) {
    if (!p) return;
    free(p->vertices);
    free(p->vnormals);
    free(p->uvs);
    free(p->genUvs);
    free(p->edges);
    if (p->polygons)
        for (int i = 0; i < p->npolygons; ++i)
            gePolygonDispose(p->polygons[i]);
    free(p->polygons);
    free(p);
}

// Starts a build with room for 100 polygons and 200 vertices; normals and texture coordinates get
// their room with the first add. The build ends with gePHedronEndNew.
PHedronRecord* gePHedronBeginNew() {
    PHedronRecord* p = gePHedronCreate(100, 200, 0, 0, 0);
    if (!p) fprintf(stderr, "gePHedronBeginNew: can't create polyhedron\n");
    return p;
}

int gePHedronAddVertices(PHedronRecord* p, int n, const geVec3* positions) {
    // The test has to come before the call: the arguments are references to members of p, which
    // must not be formed from a null pointer.
    if (!p) return -1;
    return addEntries(p, n, positions, p->vertices, p->nvertices, p->maxVertices,
                      "gePHedronAddVertices", "vertex");
}

int gePHedronAddVertexNormals(PHedronRecord* p, int n, const geVec3* normals) {
    if (!p) return -1;
    return addEntries(p, n, normals, p->vnormals, p->nvnormals, p->maxVnormals,
                      "gePHedronAddVertexNormals", "vertex normal");
}

int gePHedronAddVertexUvs(PHedronRecord* p, int n, const geVec2* uvs) {
    if (!p) return -1;
    return addEntries(p, n, uvs, p->uvs, p->nuvs, p->maxUvs, "gePHedronAddVertexUvs",
                      "texture coordinate");
}

// Adds a polygon over entries already in the lists; each index array given must hold n values. The
// vertices have to be added first, since the degenerate check works on their positions. A polygon
// that fails this check is removed again without a message. Null normalIndices or uvIndices mean
// that the polygon has none.
void gePHedronIndexAddPolygon(PHedronRecord* p, int n, const int32_t* vertexIndices,
                              const int32_t* normalIndices, const int32_t* uvIndices, int material,
                              int concave) {
    if (!building(p)) {
        fprintf(stderr, "Polyhedron not being edited\n");
        return;
    }
    PolygonRecord* polygon = gePolygonCreate(n);
    if (!polygon || (uvIndices && !gePolygonCreateUvlist(polygon))) {
        gePolygonDispose(polygon);
        fprintf(stderr, "gePHedronAddPolygon: Error creating new polygon\n");
        return;
    }
    size_t bytes = sizeof(int32_t) * static_cast<size_t>(n);
    memcpy(polygon->vi, vertexIndices, bytes);
    gePolygonSetOutNvert(polygon);
    if (normalIndices) memcpy(polygon->ni, normalIndices, bytes);
    if (uvIndices) memcpy(polygon->uvi, uvIndices, bytes);
    if (!appendPolygon(p, polygon)) {
        gePolygonDispose(polygon);
        return;
    }
    if (normalIndices) {
        polygon->hasNormals = 1;
        p->info |= HAS_EXPLICIT_VNORMALS;
        gePHedronSetNormalUsage(p, USE_VERTEX_NORMALS);
    }
    if (uvIndices) p->info |= HAS_EXPLICIT_UVS;
    if (!gePolygonCleanDegenerate(polygon, p->nvertices, p->vertices)) {
        removePolygon(p, p->npolygons - 1);
        return;
    }
    setOwnMaterial(p, polygon, material);
    // A hint of -1 says nothing is known. Otherwise the hint is stored untested, except that three
    // corners or fewer cannot be concave and get 0; gePHedronEndNew tests polygons with a nonzero
    // hint.
    if (concave != -1) {
        polygon->concave = n > 3 ? concave : 0;
        p->info |= HAS_SHAPE_HINTS;
    }
}

// Adds a polygon from positions instead of indices, reusing a vertex where one lies within
// floatTol on each axis. The search runs through all vertices for every corner, so building a
// large polyhedron this way takes time that grows with the square of its size.
void gePHedronCoordAddPolygon(PHedronRecord* p, int n, const geVec3* positions,
                              const geVec3* normals, const geVec2* uvs, int material, int concave) {
    if (!building(p)) {
        fprintf(stderr, "gePHedronCoordAddPolygon %s\n",
                "Must call one of gePHedronBegin functions first");
        return;
    }
    PolygonRecord* polygon = gePolygonCreate(n);
    if (!polygon || (uvs && !gePolygonCreateUvlist(polygon))) {
        gePolygonDispose(polygon);
        fprintf(stderr, "gePHedronAddPolygon: Error creating new polygon\n");
        return;
    }
    // Every list must take its new entries before anything changes: a failed add leaves the
    // polyhedron as it was.
    int64_t vn = static_cast<int64_t>(p->nvertices) + n;
    if (!growList(p->polygons, p->maxPolygons, static_cast<int64_t>(p->npolygons) + 1, 100) ||
        !growList(p->vertices, p->maxVertices, vn, n <= 200 ? 200 : n) ||
        (normals && !growList(p->vnormals, p->maxVnormals, static_cast<int64_t>(p->nvnormals) + n,
                              n <= 200 ? 200 : n)) ||
        (uvs &&
         !growList(p->uvs, p->maxUvs, static_cast<int64_t>(p->nuvs) + n, n <= 200 ? 200 : n))) {
        fprintf(stderr, "gePHedronCoordAddPolygon: can't grow the lists\n");
        gePolygonDispose(polygon);
        return;
    }
    // From here on the room is secured, so the entries below are written without further checks
    // and the lists do not move.
    p->polygons[p->npolygons++] = polygon;
    for (int k = 0; k < n; ++k) {
        const float* q = positions[k];
        // The first vertex close enough wins, including one added for an earlier corner of this
        // polygon. With the starting tolerance of 0.000001, x = 1.0000005 joins a vertex at x = 1,
        // while x = 1.00001 makes a new one.
        int found = -1;
        for (int v = 0; v < p->nvertices && found < 0; ++v) {
            const float* w = p->vertices[v];
            if (std::fabs(w[0] - q[0]) <= floatTol && std::fabs(w[1] - q[1]) <= floatTol &&
                std::fabs(w[2] - q[2]) <= floatTol)
                found = v;
        }
        if (found < 0) {
            found = p->nvertices++;
            memcpy(p->vertices[found], q, sizeof(geVec3));
        }
        polygon->vi[k] = found;
        // Normals and texture coordinates are not matched: each corner gets its own new entry,
        // even when the values repeat.
        if (normals) {
            memcpy(p->vnormals[p->nvnormals], normals[k], sizeof(geVec3));
            polygon->ni[k] = p->nvnormals++;
        }
        if (uvs) {
            memcpy(p->uvs[p->nuvs], uvs[k], sizeof(geVec2));
            polygon->uvi[k] = p->nuvs++;
        }
    }
    if (normals) {
        polygon->hasNormals = 1;
        p->info |= HAS_EXPLICIT_VNORMALS;
        gePHedronSetNormalUsage(p, USE_VERTEX_NORMALS);
    }
    if (uvs) p->info |= HAS_EXPLICIT_UVS;
    // Removing a degenerate polygon leaves the vertices, normals and texture coordinates it
    // brought in the lists; gePHedronCleanUp drops those nothing refers to.
    if (!gePolygonCleanDegenerate(polygon, p->nvertices, p->vertices)) {
        removePolygon(p, p->npolygons - 1);
        return;
    }
    setOwnMaterial(p, polygon, material);
    if (concave != -1) {
        p->info |= HAS_SHAPE_HINTS;
        // Unlike the indexed variant, a nonzero hint is tested right here, because the positions
        // are at hand. A hint of 0 is taken as given.
        polygon->concave = (n < 4 || concave == 0) ? 0 : gePolygonChkConcave(polygon, p->vertices);
    }
    gePolygonCompNormal(polygon, p->vertices);
}

// Returns 1 when the polygon has been taken over. On 0 it still belongs to the caller, as
// gePHedronAddPolygonCB shows by disposing the piece.
int gePHedronAddPolygon(PHedronRecord* p, PolygonRecord* polygon) {
    if (!building(p)) {
        fprintf(stderr, "Must call one of gePHedronBegin functions first\n");
        return 0;
    }
    return appendPolygon(p, polygon) ? 1 : 0;
}

namespace {

// What gePHedronEndNew passes through the untyped data pointer of the split: the polyhedron, the
// position of the polygon being split, and whether a piece has been put there yet.
struct PieceTarget {
    PHedronRecord* polyhedron;
    int position;
    bool taken;
};

} // namespace

// The first good piece of a split takes the split polygon's position; the others are appended.
int gePHedronAddPolygonCB(void* data, PolygonRecord* piece) {
    auto* t = static_cast<PieceTarget*>(data);
    PHedronRecord* p = t->polyhedron;
    // Each piece handed in becomes this function's to keep or dispose, so every path that returns
    // 0 disposes it first.
    if (!gePolygonCleanDegenerate(piece, p->nvertices, p->vertices)) {
        fprintf(stderr, "gePHedronAddPolygonCB: degenerate polygon generated!\n");
        gePolygonDispose(piece);
        return 0;
    }
    if (!t->taken) {
        gePolygonCompNormal(piece, p->vertices);
        // Overwrites the pointer to the split polygon without disposing it; gePHedronEndNew still
        // holds that pointer and does so after the split.
        p->polygons[t->position] = piece;
        t->taken = true;
        return 1;
    }
    // Appended pieces get no normal here. They land behind the position gePHedronEndNew is working
    // on, so its loop reaches them later and computes it.
    if (!gePHedronAddPolygon(p, piece)) {
        gePolygonDispose(piece);
        return 0;
    }
    return 1;
}

// Finishes a build: drops degenerate polygons, computes the normals and splits concave polygons
// into convex pieces. Afterwards the add functions refuse the polyhedron until gePHedronBeginEdit.
void gePHedronEndNew(PHedronRecord* p) {
    if (!p || !(p->info & BEING_BUILT)) {
        fprintf(stderr, "Polyhedron not created with gePHedronBeginNew\n");
        return;
    }
    // The step forward is at the end of the body, because a removal brings the next polygon to
    // position i. npolygons is read anew each time, so pieces appended by a split are visited too.
    for (int i = 0; i < p->npolygons;) {
        PolygonRecord* polygon = p->polygons[i];
        if (!polygon->clean && !gePolygonCleanDegenerate(polygon, p->nvertices, p->vertices)) {
            removePolygon(p, i);
            continue;
        }
        gePolygonCompNormal(polygon, p->vertices);
        // A nonzero value is only a hint up to here; the test replaces it, and only a result of 1
        // leads to a split.
        if (polygon->concave) {
            polygon->concave = gePolygonChkConcave(polygon, p->vertices);
            if (polygon->concave == 1) {
                PieceTarget target{p, i, false};
                if (gePolygonToConvex(polygon, p->vertices, gePHedronAddPolygonCB, &target)) {
                    // The split succeeded and its pieces stand in for the polygon, so the original
                    // is freed. The local pointer is still good even if appending pieces moved the
                    // polygon list.
                    gePolygonDispose(polygon);
                    if (!target.taken) {
                        fprintf(stderr, "gePHedronEndNew: gePolygonToConvex did not fail but "
                                        "did not create anything\n");
                        // Position i still holds the pointer just freed. The gap is closed by hand
                        // because removePolygon would dispose it a second time.
                        memmove(p->polygons + i, p->polygons + i + 1,
                                sizeof(PolygonRecord*) * static_cast<size_t>(p->npolygons - i - 1));
                        --p->npolygons;
                        continue;
                    }
                } else {
                    fprintf(stderr, "gePHedronEndNew: gePolygonToConvex failed\n");
                }
            }
        }
        ++i;
    }
    p->normalsDirty = 1;
    p->edgesDirty = 1;
    // Cleared last: the split callback adds pieces through gePHedronAddPolygon, which refuses a
    // polyhedron that is not being built.
    p->info &= ~BEING_BUILT;
}

void gePHedronBeginEdit(PHedronRecord* p) {
    if (p) p->info |= BEING_EDITED;
}

// Ends an edit with less work than gePHedronEndNew: only polygons whose normal is marked invalid
// get a new one, and nothing is cleaned or split.
void gePHedronEndEdit(PHedronRecord* p) {
    if (!p || !(p->info & BEING_EDITED)) {
        fprintf(stderr, "Polyhedron not being edited\n");
        return;
    }
    p->info &= ~BEING_EDITED;
    for (int i = 0; i < p->npolygons; ++i)
        if (!p->polygons[i]->normalValid) gePolygonCompNormal(p->polygons[i], p->vertices);
    p->edgesDirty = 1;
    // Vertex normals given explicitly are not marked for renewal; only computed ones go out of
    // date with an edit.
    if (!(p->info & HAS_EXPLICIT_VNORMALS)) p->normalsDirty = 1;
}

namespace {

// Keeps the marked entries of a list in order and gives each old index its new one (-1 for
// dropped); false when nothing was dropped.
template <typename T>
bool compact(T*& list, int32_t& count, int32_t& room, const std::vector<char>& used,
             std::vector<int32_t>& renumber) {
    // With entries 0, 2 and 3 of four marked, renumber becomes 0, -1, 1, 2. Since kept never
    // passes k, moving an entry down cannot overwrite one that is still to be read.
    renumber.assign(static_cast<size_t>(count), -1);
    int32_t kept = 0;
    for (int32_t k = 0; k < count; ++k)
        if (used[static_cast<size_t>(k)]) {
            renumber[static_cast<size_t>(k)] = kept;
            if (kept != k) memcpy(list[kept], list[k], sizeof(T));
            ++kept;
        }
    // Nothing was dropped, so every index stays right and the caller can skip renumbering.
    if (kept == count) return false;
    count = room = kept;
    // An empty list is freed and set to null rather than passed to realloc with size 0. If
    // shrinking fails in the other branch, the old block stays in use, being more than large
    // enough.
    if (kept == 0) {
        free(list);
        list = nullptr;
    } else if (void* shrunk = realloc(list, sizeof(T) * static_cast<size_t>(kept))) {
        list = static_cast<T*>(shrunk);
    }
    return true;
}

// Rewrites normal or texture indices after compact. vi runs parallel to entries and tells which
// corners are separators; an index outside the map is left alone.
void renumberEntries(int32_t* entries, int n, const int32_t* vi, const std::vector<int32_t>& map) {
    for (int k = 0; k < n; ++k) {
        if (vi[k] < 0) continue; // separators name nothing
        int32_t e = entries[k];
        if (e >= 0 && static_cast<size_t>(e) < map.size()) entries[k] = map[static_cast<size_t>(e)];
    }
}

} // namespace

// Works in two passes: the first repairs indices out of range and marks every entry in use, the
// second drops the unmarked entries and renumbers the corners. Marking must be complete for all
// polygons before a list is compacted, as polygons share entries.
void gePHedronCleanUp(PHedronRecord* p) {
    if (!p) return;
    std::vector<char> usedV(static_cast<size_t>(p->nvertices), 0);
    std::vector<char> usedN(static_cast<size_t>(p->nvnormals), 0);
    std::vector<char> usedT(static_cast<size_t>(p->nuvs), 0);
    for (int j = 0; j < p->npolygons; ++j) {
        PolygonRecord* pg = p->polygons[j];
        for (int k = 0; k < pg->nvert; ++k) {
            int32_t v = pg->vi[k];
            // Values from GE_LOWEST_SEPARATOR up to -1 are separators between parts of a polygon
            // and stay. Anything else outside the list is reset: with 4 vertices, index 9 becomes
            // 0.
            if (v < GE_LOWEST_SEPARATOR || v >= p->nvertices) {
                geDebugPrint(-1, "gePHedronCleanup: pgn %d vertex id %d (%d) reset\n", j, k, v);
                pg->vi[k] = 0;
                v = 0;
                // The corner now refers to vertex 0, which must be marked or it could be dropped.
                // As the first entry kept, it also retains index 0.
                if (p->nvertices > 0) usedV[0] = 1;
            } else if (v < 0) {
                // A separator is no corner, so its normal and texture entries are neither checked
                // nor marked.
                continue;
            } else {
                usedV[static_cast<size_t>(v)] = 1;
            }
            // A corner whose vertex was reset still has its normal and texture indices checked.
            if (p->vnormals) {
                int32_t n = pg->ni[k];
                if (n < 0 || n >= p->nvnormals) {
                    geDebugPrint(-1, "gePHedronCleanup: pgn %d normal id %d (%d) reset\n", j, k, n);
                    pg->ni[k] = 0;
                    if (p->nvnormals > 0) usedN[0] = 1;
                } else {
                    usedN[static_cast<size_t>(n)] = 1;
                }
            }
            if (p->uvs && pg->uvi) {
                int32_t t = pg->uvi[k];
                if (t < 0 || t >= p->nuvs) {
                    geDebugPrint(-1, "gePHedronCleanup: pgn %d text id %d (%d) reset\n", j, k, t);
                    pg->uvi[k] = 0;
                    if (p->nuvs > 0) usedT[0] = 1;
                } else {
                    usedT[static_cast<size_t>(t)] = 1;
                }
            }
        }
    }
    std::vector<int32_t> map;
    // Renumbering the vertices first does not disturb the later steps: separators stay negative,
    // so renumberEntries can still recognise them in vi.
    if (compact(p->vertices, p->nvertices, p->maxVertices, usedV, map))
        for (int j = 0; j < p->npolygons; ++j) {
            PolygonRecord* pg = p->polygons[j];
            for (int k = 0; k < pg->nvert; ++k)
                if (pg->vi[k] >= 0) pg->vi[k] = map[static_cast<size_t>(pg->vi[k])];
        }
    if (p->vnormals && compact(p->vnormals, p->nvnormals, p->maxVnormals, usedN, map))
        for (int j = 0; j < p->npolygons; ++j)
            renumberEntries(p->polygons[j]->ni, p->polygons[j]->nvert, p->polygons[j]->vi, map);
    if (p->uvs && compact(p->uvs, p->nuvs, p->maxUvs, usedT, map))
        for (int j = 0; j < p->npolygons; ++j)
            if (p->polygons[j]->uvi)
                renumberEntries(p->polygons[j]->uvi, p->polygons[j]->nvert, p->polygons[j]->vi,
                                map);
}

// Gives the whole polyhedron one material. The values stored in the polygons remain but no longer
// count, because HAS_SUB_MATERIALS is cleared.
void gePHedronSetSingleMaterial(PHedronRecord* p, int material) {
    if (!p) return;
    p->singleMaterial = material;
    p->info &= ~HAS_SUB_MATERIALS;
}

// Returns -1 both for a null polyhedron and when polygons have materials of their own.
int gePHedronGetSingleMaterial(const PHedronRecord* p) {
    if (!p || (p->info & HAS_SUB_MATERIALS)) return -1;
    return p->singleMaterial;
}

// The array must hold one material per polygon, in the order of the polygon list.
void gePHedronSetSubMaterials(PHedronRecord* p, const int32_t* materials) {
    if (!p || !materials) return;
    for (int i = 0; i < p->npolygons; ++i)
        p->polygons[i]->material = materials[i];
    p->info |= HAS_SUB_MATERIALS;
}

void gePHedronUseShading(PHedronRecord* p, int on) {
    if (p) p->shading = on;
}

// The bits for vertex and polygon normals exclude each other: setting one clears the other, so
// exactly one is on afterwards.
void gePHedronSetNormalUsage(PHedronRecord* p, int32_t usage) {
    if (!p) return;
    p->info |= usage;
    if (usage == USE_VERTEX_NORMALS) {
        p->info = (p->info | USE_VERTEX_NORMALS) & ~USE_POLYG_NORMALS;
    } else {
        p->info = (p->info | USE_POLYG_NORMALS) & ~USE_VERTEX_NORMALS;
    }
}

void gePHedronAddInfo(PHedronRecord* p, int32_t bits) {
    if (p) p->info |= bits;
}

void gePHedronUseDistinctEdges(PHedronRecord* p, int on) {
    if (!p) return;
    if (on)
        p->info |= USE_DISTINCT_EDGES;
    else
        p->info &= ~USE_DISTINCT_EDGES;
}

// Hands out the list itself, not a copy. The pointer holds until the list grows, is compacted or
// is disposed with the polyhedron.
void gePHedronGetVertices(const PHedronRecord* p, geVec3** list, int* count) {
    *list = p ? p->vertices : nullptr;
    *count = p ? p->nvertices : 0;
}

int gePHedronGetNumVertices(const PHedronRecord* p) {
    return p ? p->nvertices : -1;
}

// Gives the addresses of the fields, so a caller can put its own list in place. gePHedronDispose
// releases that list with free, so it has to come from malloc or its relatives.
void gePHedronGetGenUvs(PHedronRecord* p, geVec2*** list, int32_t** count, int32_t** valid,
                        float** matrix) {
    *list = p ? &p->genUvs : nullptr;
    *count = p ? &p->ngenUvs : nullptr;
    *valid = p ? &p->genUvsValid : nullptr;
    *matrix = p ? p->genMatrix : nullptr;
}

void gePHedronSetFloatTol(float tolerance) {
    floatTol = tolerance;
}

void gePHedronSetDefaultConcaveMode(int mode) {
    defaultConcaveMode = mode;
}

int gePHedronGetDefaultConcaveMode() {
    return defaultConcaveMode;
}

// Returns 1 with the box, or 0 with min and max untouched. Once computed, the box is kept and
// returned without looking at the vertices again. It covers every vertex in the list, whether or
// not a polygon uses it.
int gePHedronBoundingBox(PHedronRecord* p, float min[3], float max[3]) {
    if (!p) return 0;
    if ((p->info & MIN_BOUND_VALID) && (p->info & MAX_BOUND_VALID)) {
        memcpy(min, p->minBound, sizeof p->minBound);
        memcpy(max, p->maxBound, sizeof p->maxBound);
        return 1;
    }
    if (p->nvertices <= 0) return 0;
    float lo[3], hi[3];
    // Starts from a real vertex instead of zeros, which would pull the origin into the box of a
    // shape lying between 50 and 51.
    memcpy(lo, p->vertices[0], sizeof lo);
    memcpy(hi, p->vertices[0], sizeof hi);
    for (int v = 1; v < p->nvertices; ++v)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::fmin(lo[c], p->vertices[v][c]);
            hi[c] = std::fmax(hi[c], p->vertices[v][c]);
        }
    memcpy(p->minBound, lo, sizeof lo);
    memcpy(p->maxBound, hi, sizeof hi);
    p->info |= MIN_BOUND_VALID | MAX_BOUND_VALID;
    memcpy(min, lo, sizeof lo);
    memcpy(max, hi, sizeof hi);
    return 1;
}

void gePHedronListBoundingBox(PHedronRecord** list, int count, float min[3], float max[3]) {
    // Polyhedra without a box (no vertices, nothing cached) take no part.
    bool any = false;
    for (int i = 0; list && i < count; ++i) {
        float lo[3], hi[3];
        if (!gePHedronBoundingBox(list[i], lo, hi)) continue;
        for (int c = 0; c < 3; ++c) {
            // The first box found is copied, since min and max may arrive uninitialised; later
            // ones widen it.
            min[c] = any ? std::fmin(min[c], lo[c]) : lo[c];
            max[c] = any ? std::fmax(max[c], hi[c]) : hi[c];
        }
        any = true;
    }
    // Without any box the result is all zeros, which gePHedronScaleToMax recognises as having no
    // scale.
    if (!any)
        for (int c = 0; c < 3; ++c)
            min[c] = max[c] = 0;
}

namespace {
// Treats the point as a row vector, with the translation in m[12] to m[14]; m[3], m[7], m[11] and
// m[15] are not read, so there is no perspective division. The coordinates are copied first
// because v is overwritten while they are still needed.
void transformPoint(const float m[16], float v[3]) {
    float x = v[0], y = v[1], z = v[2];
    v[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
    v[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
    v[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
}
} // namespace

int gePHedronTransform(PHedronRecord* p, const float matrix[16]) {
    if (!p || p->nvertices <= 0) return 0;
    for (int v = 0; v < p->nvertices; ++v)
        transformPoint(matrix, p->vertices[v]);
    transformPoint(matrix, p->minBound);
    transformPoint(matrix, p->maxBound);
    return 1;
}

// Scales the list about the origin by one common factor, so the polyhedra keep their relative
// sizes and places. The measure is the largest absolute coordinate, not the width of the box: for
// a box from -90 to 51 and a size of 10 the factor is 10 / 90, taking -90 to -10 and 51 to about
// 5.67.
void gePHedronScaleToMax(PHedronRecord** list, int count, float size) {
    if (!list || count <= 0) return;
    float lo[3], hi[3];
    gePHedronListBoundingBox(list, count, lo, hi);
    float e = 0;
    for (int c = 0; c < 3; ++c)
        e = std::fmax(e, std::fmax(std::fabs(lo[c]), std::fabs(hi[c])));
    // A list that is all at the origin has no scale to bring to the size.
    if (!(e > 0) || !std::isfinite(e)) return;
    float m[16];
    MathMatrixIdentity(m);
    m[0] = m[5] = m[10] = size / e;
    for (int i = 0; i < count; ++i)
        gePHedronTransform(list[i], m);
}

// Makes an independent copy with its own polygons and lists, or null if any allocation fails. The
// room reserved equals the counts, so the first add to the copy has to grow the list.
PHedronRecord* gePHedronCopy(const PHedronRecord* s) {
    if (!s) return nullptr;
    PHedronRecord* c =
        gePHedronCreate(s->npolygons, s->nvertices, s->nvnormals, s->nuvs, s->nedges);
    if (!c) return nullptr;
    for (int i = 0; i < s->npolygons; ++i) {
        PolygonRecord* pg = gePolygonCopy(s->polygons[i]);
        if (!pg) { // a copy with a polygon missing would not be the same polyhedron
            gePHedronDispose(c);
            return nullptr;
        }
        // The count rises with each polygon copied, so disposing after a failure frees exactly
        // those already made.
        c->polygons[c->npolygons++] = pg;
    }
    auto copy = [](void* dst, const void* src, int n, size_t size) {
        // An empty list can be a null pointer, which must not reach memcpy even with size 0.
        if (n > 0) memcpy(dst, src, size * static_cast<size_t>(n));
    };
    copy(c->vertices, s->vertices, s->nvertices, sizeof(geVec3));
    copy(c->vnormals, s->vnormals, s->nvnormals, sizeof(geVec3));
    copy(c->uvs, s->uvs, s->nuvs, sizeof(geVec2));
    copy(c->edges, s->edges, s->nedges, sizeof(PHedronEdge));
    c->nvertices = s->nvertices;
    c->nvnormals = s->nvnormals;
    c->nuvs = s->nuvs;
    c->nedges = s->nedges;
    c->smoothAngle = s->smoothAngle;
    c->singleMaterial = s->singleMaterial;
    c->shading = s->shading;
    // Replaces the flags set by gePHedronCreate, so the copy is under construction only if the
    // source is. The flags that call the bounding box valid come along too, which is why both
    // bounds are copied below.
    c->info = s->info;
    c->normalsDirty = s->normalsDirty;
    c->edgesDirty = s->edgesDirty;
    c->flagsDirty = s->flagsDirty;
    memcpy(c->minBound, s->minBound, sizeof c->minBound);
    memcpy(c->maxBound, s->maxBound, sizeof c->maxBound);
    return c;
}
