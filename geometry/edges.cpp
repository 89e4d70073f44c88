// The edge list, smooth flags and vertex normals of a polyhedron.
#include "geometry/edges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

float dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A vector no longer than 0.0001 stays as it is, which avoids a division by zero. Face normals
// that cancel out, such as (0, 0, 1) and (0, 0, -1), therefore leave a zero vector and not NaN.
void unitWhenLong(float v[3]) {
    float len = std::sqrt(dot(v, v));
    if (len > 0.0001f)
        for (int c = 0; c < 3; ++c)
            v[c] /= len;
}

bool validVertex(const PHedronRecord* p, int32_t v) {
    return v >= 0 && v < p->nvertices;
}

// Appends a normal, growing the list by 200; -1 (with a message) when it cannot grow.
int appendNormal(PHedronRecord* p, const float n[3]) {
    if (p->nvnormals >= p->maxVnormals) {
        // The sum is taken in 64 bits so that it cannot overflow before it is compared with
        // GE_MAX_LIST. The result of realloc goes to its own pointer, because on failure the old
        // list is still allocated and still in use.
        int64_t room = static_cast<int64_t>(p->maxVnormals) + 200;
        void* grown = room <= GE_MAX_LIST
                          ? realloc(p->vnormals, sizeof(geVec3) * static_cast<size_t>(room))
                          : nullptr;
        if (!grown) {
            fprintf(stderr, "Error: can't reallocate vnormals array\n");
            return -1;
        }
        p->vnormals = static_cast<geVec3*>(grown);
        p->maxVnormals = static_cast<int32_t>(room);
    }
    memcpy(p->vnormals[p->nvnormals], n, sizeof(geVec3));
    return p->nvnormals++;
}

// One sum of face normals per vertex, once per occurrence, unit when not tiny.
std::vector<float> averagedNormals(const PHedronRecord* p) {
    // Faces count equally whatever their area: normals (0, 0, 1) and (1, 0, 0) give about (0.707,
    // 0, 0.707). A vertex that no polygon uses keeps a zero vector.
    std::vector<float> sums(static_cast<size_t>(p->nvertices) * 3, 0.f);
    for (int j = 0; j < p->npolygons; ++j) {
        const PolygonRecord* pg = p->polygons[j];
        for (int k = 0; k < pg->nvert; ++k) {
            if (!validVertex(p, pg->vi[k])) continue;
            float* s = &sums[static_cast<size_t>(pg->vi[k]) * 3];
            for (int c = 0; c < 3; ++c)
                s[c] += pg->normal[c];
        }
    }
    for (int v = 0; v < p->nvertices; ++v)
        unitWhenLong(&sums[static_cast<size_t>(v) * 3]);
    return sums;
}

// Gives each vertex one normal with the vertex's own index, so ni becomes a copy of vi. The new
// list is allocated before the old one is freed; if that fails, the old normals and indices stay
// as they were.
void averageVertexNormals(PHedronRecord* p) {
    std::vector<float> sums = averagedNormals(p);
    geVec3* list = nullptr;
    if (p->nvertices > 0) {
        list = static_cast<geVec3*>(malloc(sizeof(geVec3) * static_cast<size_t>(p->nvertices)));
        if (!list) return;
        memcpy(list, sums.data(), sizeof(geVec3) * static_cast<size_t>(p->nvertices));
    }
    free(p->vnormals);
    p->vnormals = list;
    p->nvnormals = p->maxVnormals = p->nvertices;
    for (int j = 0; j < p->npolygons; ++j)
        memcpy(p->polygons[j]->ni, p->polygons[j]->vi,
               sizeof(int32_t) * static_cast<size_t>(p->polygons[j]->nvert));
}

// Positions truncated to three decimals, as grouping compares and hashes them.
float quantize(float a) {
    // Truncation goes toward zero: 1.2345 becomes 1.234, and both 0.0009 and -0.0009 become 0.
    return static_cast<float>(std::trunc(a * 1000.f)) * 0.001f;
}

// Corners at one position share a normal when their faces turn less than smoothAngle from each
// other. Corners are hashed by position into 1024 chains; each pass takes a seed from a chain,
// gathers the corners that match it, sums their face normals and writes the group's index into ni.
// Without a bounding box nothing is changed.
void groupVertexNormals(PHedronRecord* p) {
    float lo[3], hi[3];
    if (!gePHedronBoundingBox(p, lo, hi)) return;
    // The tolerance is a thousandth of the longest side of the box, so a model 50 units long
    // matches positions less than 0.05 apart on each axis.
    float t = 0.001f * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    float threshold = std::cos(p->smoothAngle);
    struct Node {
        // entry is the corner's place in its polygon's vi and ni. state is 0 while waiting, 1 in
        // the group being formed and 2 once its index is written. next links the chain, with -1 at
        // its end.
        int32_t polygon, vertex, entry, state, next;
        float q[3];
    };
    std::vector<Node> nodes;
    std::vector<int32_t> chains(1024, -1);
    for (int j = 0; j < p->npolygons; ++j) {
        const PolygonRecord* pg = p->polygons[j];
        for (int k = 0; k < pg->nvert; ++k) {
            int32_t v = pg->vi[k];
            if (!validVertex(p, v)) continue;
            Node node{j, v, k, 0, -1, {}};
            for (int c = 0; c < 3; ++c)
                node.q[c] = quantize(p->vertices[v][c]);
            // Absolute values keep the key from being negative, so the remainder is a valid chain
            // number. Mirrored points such as (1, 0, 0) and (-1, 0, 0) share a chain and are told
            // apart by coincide.
            double key = ((3 * quantize(std::fabs(p->vertices[v][0])) +
                           5 * quantize(std::fabs(p->vertices[v][1]))) +
                          7 * quantize(std::fabs(p->vertices[v][2]))) *
                         1024.f;
            int32_t chain = 0;
            // Converting a NaN, an infinity or a value too large for int64_t would be undefined,
            // so such keys go to chain 0.
            if (std::isfinite(key) && std::fabs(key) < 1e15)
                chain = static_cast<int32_t>(static_cast<int64_t>(key) % 1024);
            // Nodes are linked in at the head by index, not by pointer, since push_back may move
            // them. The head is set to the index the node is about to get.
            node.next = chains[static_cast<size_t>(chain)];
            chains[static_cast<size_t>(chain)] = static_cast<int32_t>(nodes.size());
            nodes.push_back(node);
        }
    }
    auto coincide = [&](const Node& a, const Node& b) {
        return std::fabs(a.q[0] - b.q[0]) < t && std::fabs(a.q[1] - b.q[1]) < t &&
               std::fabs(a.q[2] - b.q[2]) < t;
    };
    auto faceNormal = [&](const Node& n) { return p->polygons[n.polygon]->normal; };
    int32_t made = 0;
    int32_t previousCount = p->nvnormals;
    p->nvnormals = 0; // the new normals overwrite the list from its start
    for (int32_t head : chains) {
        for (;;) {
            int32_t seed = head;
            // The chain is searched again from its head after each group, until no corner in it is
            // left waiting.
            while (seed >= 0 && nodes[static_cast<size_t>(seed)].state == 2)
                seed = nodes[static_cast<size_t>(seed)].next;
            if (seed < 0) break;
            Node& s = nodes[static_cast<size_t>(seed)];
            s.state = 1;
            float sum[3];
            memcpy(sum, faceNormal(s), sizeof sum);
            for (int32_t k = s.next; k >= 0; k = nodes[static_cast<size_t>(k)].next) {
                Node& n = nodes[static_cast<size_t>(k)];
                const float* fn = faceNormal(n);
                // Candidates are compared with the seed's face, not with the growing sum. With a
                // limit of 30 degrees, a seed at 0 takes a face at 20 but not one at 40, although
                // those two are only 20 apart.
                if (coincide(s, n) && threshold < dot(faceNormal(s), fn)) {
                    n.state = 1;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += fn[c];
                }
            }
            unitWhenLong(sum);
            bool first = true;
            for (int32_t k = seed; k >= 0; k = nodes[static_cast<size_t>(k)].next) {
                Node& n = nodes[static_cast<size_t>(k)];
                if (n.state != 1) continue;
                p->polygons[n.polygon]->ni[n.entry] = made;
                n.state = 2;
                if (first) {
                    // appendNormal writes at nvnormals, so setting that to made puts the normal in
                    // the row that ni was just given. This happens once per group, at its first
                    // member.
                    p->nvnormals = made;
                    appendNormal(p, sum);
                    first = false;
                }
            }
            ++made;
        }
    }
    // The count does not shrink: with 24 normals before and 8 groups now it stays 24, and rows 8
    // to 23 keep their old contents.
    p->nvnormals = std::max(made, previousCount);
    if (p->nvnormals > p->maxVnormals) p->nvnormals = p->maxVnormals; // a failed growth
}

} // namespace

int geCompareEdges(const PHedronEdge* a, const PHedronEdge* b) {
    if (a->vmin > b->vmin || (a->vmin == b->vmin && a->vmax > b->vmax)) return 1;
    return -1;
}

// Writes one row per polygon side, sorts the rows so that equal sides meet, then merges them.
// Triangles 0 1 2 and 2 1 3 give six rows and five edges; edge 1-2 has pgn0 = 0 and pgn1 = 1. The
// row numbers are then stored in each polygon's ei.
void gePHedronMakeEdgeList(PHedronRecord* p) {
    if (!p || p->npolygons <= 0) {
        fprintf(stderr, "gePHedronMakeEdgeList: no polygons present\n");
        return;
    }
    std::vector<PHedronEdge> rows;
    for (int j = 0; j < p->npolygons; ++j) {
        const PolygonRecord* pg = p->polygons[j];
        int m = pg->outNvert;
        for (int k = 0; k < m; ++k) {
            int32_t a = pg->vi[k], b = pg->vi[(k + 1) % m];
            // The smaller vertex comes first, so neighbours that run along a side in opposite
            // directions produce the same pair. A side from a vertex to itself gets no row.
            if (a != b) rows.push_back({std::min(a, b), std::max(a, b), j, -1, 0});
        }
    }
    // Stable: rows of one side keep the polygons' order, so pgn0 is the first polygon with it.
    std::stable_sort(rows.begin(), rows.end(), [](const PHedronEdge& a, const PHedronEdge& b) {
        return a.vmin < b.vmin || (a.vmin == b.vmin && a.vmax < b.vmax);
    });
    p->info &= ~HAS_MULTI_EDGES;
    size_t kept = 0;
    for (const PHedronEdge& r : rows) {
        // Merging is done in place: kept never passes the row being read, so no row is overwritten
        // before its turn. Only two polygons fit in a row; a later one that differs from pgn0 just
        // raises HAS_MULTI_EDGES.
        if (kept > 0 && rows[kept - 1].vmin == r.vmin && rows[kept - 1].vmax == r.vmax) {
            PHedronEdge& stay = rows[kept - 1];
            if (r.pgn0 != stay.pgn0) {
                if (stay.pgn1 == -1)
                    stay.pgn1 = r.pgn0;
                else
                    p->info |= HAS_MULTI_EDGES;
            }
            continue;
        }
        rows[kept++] = r;
    }
    rows.resize(kept);
    PHedronEdge* list = nullptr;
    if (kept > 0) {
        list = static_cast<PHedronEdge*>(malloc(sizeof(PHedronEdge) * kept));
        if (!list) {
            fprintf(stderr, "gePHedronMakeEdgeList: can't allocate %zu edges\n", kept);
            return;
        }
        memcpy(list, rows.data(), sizeof(PHedronEdge) * kept);
    }
    free(p->edges);
    p->edges = list;
    p->nedges = p->maxEdges = static_cast<int32_t>(kept);
    p->flagsDirty = 1; // new rows start hard
    for (int j = 0; j < p->npolygons; ++j) {
        PolygonRecord* pg = p->polygons[j];
        int m = pg->outNvert;
        for (int k = 0; k < m; ++k) {
            int32_t a = pg->vi[k], b = pg->vi[(k + 1) % m];
            PHedronEdge key{std::min(a, b), std::max(a, b), 0, 0, 0};
            // The rows are still sorted and match the stored list one for one, so a position found
            // here is also the index into p->edges. Sides without a row get -1.
            auto at = std::lower_bound(
                rows.begin(), rows.end(), key, [](const PHedronEdge& r, const PHedronEdge& k) {
                    return r.vmin < k.vmin || (r.vmin == k.vmin && r.vmax < k.vmax);
                });
            bool found = a != b && at != rows.end() && at->vmin == key.vmin && at->vmax == key.vmax;
            pg->ei[k] = found ? static_cast<int32_t>(at - rows.begin()) : -1;
        }
    }
}

int gePHedronGetNumEdges(PHedronRecord* p) {
    if (!p) return -1;
    if (p->edgesDirty) {
        gePHedronMakeEdgeList(p);
        p->edgesDirty = 0;
    }
    return p->nedges;
}

// Answers 0, meaning hard, when the polyhedron has no edge flags. A negative index also gives 0,
// without a message, so the -1 that ei holds for a side without a row can be passed in.
int geEdgeIsSmooth(PHedronRecord* p, int k) {
    gePHedronUpdateEdgeFlags(p);
    if (k >= p->nedges) {
        fprintf(stderr, "Error: Edge Index %d >= than number of edges %d\n", k, p->nedges);
        return 0;
    }
    if (k < 0 || !(p->info & HAS_EDGE_FLAGS)) return 0;
    return p->edges[k].smooth;
}

void gePolyhedronSetSmoothFlags(PHedronRecord* p) {
    if (!p) return;
    if (p->edgesDirty) {
        gePHedronMakeEdgeList(p);
        p->edgesDirty = 0;
    }
    float c = std::cos(p->smoothAngle);
    for (int k = 0; k < p->nedges; ++k) {
        PHedronEdge& e = p->edges[k];
        // An edge with a single polygon has no second normal to compare and counts as smooth.
        // Otherwise the angle must be strictly below the limit: at 60 degrees c is 0.5, and a
        // cube's edges, with a dot product of 0, stay hard.
        if (e.pgn1 == -1)
            e.smooth = 1;
        else
            e.smooth = c < dot(p->polygons[e.pgn0]->normal, p->polygons[e.pgn1]->normal) ? 1 : 0;
    }
    p->flagsDirty = 0;
}

void gePHedronUpdateEdgeFlags(PHedronRecord* p) {
    if (!p || !(p->info & HAS_EDGE_FLAGS)) return;
    // The edges come first, because rebuilding them sets flagsDirty and the new rows need their
    // flags computed.
    if (p->edgesDirty) {
        gePHedronMakeEdgeList(p);
        p->edgesDirty = 0;
    }
    if (p->flagsDirty) gePolyhedronSetSmoothFlags(p);
}

// The angle is in radians. Setting HAS_EDGE_FLAGS makes gePHedronSetVertexNormals group normals by
// angle, and the edge flags are recomputed at the next gePHedronUpdateEdgeFlags.
void gePHedronSetSmoothAngle(PHedronRecord* p, float angle) {
    if (!p) return;
    p->smoothAngle = angle;
    p->flagsDirty = 1;
    p->info |= HAS_EDGE_FLAGS;
    gePHedronSetNormalUsage(p, USE_VERTEX_NORMALS);
    p->normalsDirty = 1;
}

void gePHedronSmoothAll(PHedronRecord* p) {
    if (!p) return;
    gePHedronSetNormalUsage(p, USE_VERTEX_NORMALS);
    p->normalsDirty = 1;
    // Both bits must go for gePHedronSetVertexNormals to average: HAS_EDGE_FLAGS would choose
    // grouping, and HAS_EXPLICIT_VNORMALS would leave the present list in place.
    p->info &= ~(HAS_EXPLICIT_VNORMALS | HAS_EDGE_FLAGS);
}

// firstHardEdge needs room for nvertices entries. Edges are visited in rising order, so each
// vertex gets its lowest-numbered hard edge, or -1 if it has none.
void initHardEdgeInfo(PHedronRecord* p, int32_t* firstHardEdge) {
    gePHedronUpdateEdgeFlags(p);
    for (int v = 0; v < p->nvertices; ++v)
        firstHardEdge[v] = -1;
    for (int k = 0; k < p->nedges; ++k) {
        if (geEdgeIsSmooth(p, k)) continue;
        for (int32_t v : {p->edges[k].vmin, p->edges[k].vmax})
            if (validVertex(p, v) && firstHardEdge[v] == -1) firstHardEdge[v] = k;
    }
}

// Edge flags take precedence over explicit normals, which are kept only when no edge flags are
// set. normalsDirty is not cleared here.
void gePHedronSetVertexNormals(PHedronRecord* p) {
    if (!p) return;
    if (p->info & HAS_EDGE_FLAGS)
        groupVertexNormals(p);
    else if (!(p->info & HAS_EXPLICIT_VNORMALS))
        averageVertexNormals(p);
}

// Fills in normals only for polygons that have none, appending to the list so existing indices
// stay valid. For two squares sharing a side, both without normals, averaging adds six normals,
// one per vertex, and the other way adds two, one per face. If the list cannot grow, it returns
// early with normalsDirty unchanged.
void gePHedronCompleteVertexNorms(PHedronRecord* p, int averaged) {
    if (!p) return;
    if (averaged) {
        std::vector<float> sums = averagedNormals(p);
        std::vector<int32_t> given(static_cast<size_t>(p->nvertices), -1);
        for (int j = 0; j < p->npolygons; ++j) {
            PolygonRecord* pg = p->polygons[j];
            if (pg->hasNormals) continue;
            for (int k = 0; k < pg->nvert; ++k) {
                int32_t v = pg->vi[k];
                if (!validVertex(p, v)) continue;
                // A reference, so the index made at a vertex's first use is remembered and later
                // polygons share that normal.
                int32_t& index = given[static_cast<size_t>(v)];
                if (index < 0) index = appendNormal(p, &sums[static_cast<size_t>(v) * 3]);
                if (index < 0) return;
                pg->ni[k] = index;
            }
            pg->hasNormals = 1;
        }
    } else {
        for (int j = 0; j < p->npolygons; ++j) {
            PolygonRecord* pg = p->polygons[j];
            if (pg->hasNormals) continue;
            int index = appendNormal(p, pg->normal);
            if (index < 0) return;
            for (int k = 0; k < pg->nvert; ++k)
                pg->ni[k] = index;
            pg->hasNormals = 1;
        }
    }
    p->normalsDirty = 0;
}
