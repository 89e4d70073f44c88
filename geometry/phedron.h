// The polyhedron: shared lists of vertices, vertex normals and texture coordinates, its
// polygons, an edge list with hard and smooth edges, materials, normal usage, a cached bounding
// box and the generated texture coordinates the texture module fills. Built through a begin /
// add / end protocol; finishing drops degenerate polygons and replaces concave ones by their
// convex pieces. Adds print their complaint on standard error and give -1 or nothing.
#pragma once

#include "geometry/polygon.h"

#include <cstdint>

struct PHedronEdge {
    int32_t vmin;   // smaller vertex index of the side
    int32_t vmax;   // larger vertex index
    int32_t pgn0;   // the polygon the row was first made from
    int32_t pgn1;   // a second polygon with the same side, -1 for a boundary edge
    int32_t smooth; // 1 smooth, 0 hard (while HAS_EDGE_FLAGS is set and flagsDirty clear)
};

// info bits.
enum : int32_t {
    BASIC_DATA = 0x1,
    HAS_SHAPE_HINTS = 0x2,
    HAS_SUB_MATERIALS = 0x4,
    HAS_EDGE_FLAGS = 0x8,
    HAS_EXPLICIT_VNORMALS = 0x10,
    BEING_EDITED = 0x20,
    BEING_BUILT = 0x40,
    USE_VERTEX_NORMALS = 0x80,
    USE_POLYG_NORMALS = 0x100,
    USE_DISTINCT_EDGES = 0x400,
    HAS_MULTI_EDGES = 0x800,
    HAS_EXPLICIT_UVS = 0x1000,
    MIN_BOUND_VALID = 0x2000,
    MAX_BOUND_VALID = 0x4000,
};

struct PHedronRecord {
    int32_t npolygons;
    PolygonRecord** polygons;
    int32_t nvertices;
    geVec3* vertices;
    int32_t nvnormals;
    geVec3* vnormals;
    int32_t nuvs;
    geVec2* uvs;
    int32_t ngenUvs;
    geVec2* genUvs;
    int32_t genUvsValid;
    float genMatrix[16];
    int32_t nedges;
    PHedronEdge* edges;
    float smoothAngle;
    int32_t singleMaterial;
    int32_t shading;
    int32_t info;
    int32_t normalsDirty;
    int32_t edgesDirty;
    // The edge rows' smooth flags are out of date with the smoothing angle or the rows: they are
    // worked out when first asked for (gePHedronUpdateEdgeFlags), not on every angle set.
    int32_t flagsDirty;
    float minBound[3];
    float maxBound[3];
    int32_t maxVertices, maxPolygons, maxVnormals, maxUvs, maxEdges;
};

constexpr float GE_DEFAULT_SMOOTH_ANGLE = 0.712389f;

// Creation and release.
PHedronRecord* gePHedronCreate(int npolygons, int nvertices, int nvnormals, int nuvs, int nedges);
void gePHedronDispose(PHedronRecord* polyhedron);
PHedronRecord* gePHedronBeginNew();

// Building (while BEING_BUILT or BEING_EDITED is set).
int gePHedronAddVertices(PHedronRecord* polyhedron, int n, const geVec3* positions);
int gePHedronAddVertexNormals(PHedronRecord* polyhedron, int n, const geVec3* normals);
int gePHedronAddVertexUvs(PHedronRecord* polyhedron, int n, const geVec2* uvs);
void gePHedronIndexAddPolygon(PHedronRecord* polyhedron, int n, const int32_t* vertexIndices,
                              const int32_t* normalIndices, const int32_t* uvIndices, int material,
                              int concave);
void gePHedronCoordAddPolygon(PHedronRecord* polyhedron, int n, const geVec3* positions,
                              const geVec3* normals, const geVec2* uvs, int material, int concave);
// Appends a finished polygon, which the polyhedron then owns; 0 (and the polygon still the
// caller's) when refused.
int gePHedronAddPolygon(PHedronRecord* polyhedron, PolygonRecord* polygon);
void gePHedronEndNew(PHedronRecord* polyhedron);
void gePHedronBeginEdit(PHedronRecord* polyhedron);
void gePHedronEndEdit(PHedronRecord* polyhedron);
void gePHedronCleanUp(PHedronRecord* polyhedron);

// Settings and queries.
void gePHedronSetSingleMaterial(PHedronRecord* polyhedron, int material);
int gePHedronGetSingleMaterial(const PHedronRecord* polyhedron);
void gePHedronSetSubMaterials(PHedronRecord* polyhedron, const int32_t* materials);
void gePHedronUseShading(PHedronRecord* polyhedron, int on);
void gePHedronSetNormalUsage(PHedronRecord* polyhedron, int32_t usage);
void gePHedronAddInfo(PHedronRecord* polyhedron, int32_t bits);
void gePHedronUseDistinctEdges(PHedronRecord* polyhedron, int on);
void gePHedronGetVertices(const PHedronRecord* polyhedron, geVec3** list, int* count);
int gePHedronGetNumVertices(const PHedronRecord* polyhedron);
void gePHedronGetGenUvs(PHedronRecord* polyhedron, geVec2*** list, int32_t** count, int32_t** valid,
                        float** matrix);
void gePHedronSetFloatTol(float tolerance);
void gePHedronSetDefaultConcaveMode(int mode);
int gePHedronGetDefaultConcaveMode();

// Geometry.
int gePHedronBoundingBox(PHedronRecord* polyhedron, float min[3], float max[3]);
void gePHedronListBoundingBox(PHedronRecord** list, int count, float min[3], float max[3]);
int gePHedronTransform(PHedronRecord* polyhedron, const float matrix[16]);
void gePHedronScaleToMax(PHedronRecord** list, int count, float size);
PHedronRecord* gePHedronCopy(const PHedronRecord* polyhedron);
