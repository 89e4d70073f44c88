// Glyph outline clean-up and triangulation: contours that overlap or cross themselves become
// simple loops (crossings resolved, overlaps merged into their union, cut-off loops dropped),
// and clean loops become a triangle-strip program (GfMesh bytes) that drawing and 3D text
// replay. The scratch mesh and point buffer serve one triangulation at a time.
#pragma once

#include <vector>

struct CrvRecord;
struct GFontChar;

struct GfVertex {
    GfVertex* next;
    float x, y;
    int crossing; // 1 for a vertex made at a crossing
};

struct GfPath {
    GfPath* next;
    GfVertex* first;
    int keep; // 1 keep, 0 drop
};

// Mesh opcodes; a vertex record is the opcode and x, y as two floats in machine order.
enum : unsigned char {
    GF_MESH_POLY_BEGIN = 0,
    GF_MESH_POLY_END = 1,
    GF_MESH_STRIP_BEGIN = 2,
    GF_MESH_STRIP_END = 3,
    GF_MESH_SWAP = 4,
    GF_MESH_VERTEX = 5,
};

// LineIntersect codes.
enum : int {
    GF_PARALLEL = -1,
    GF_APART = 0,
    GF_CROSS = 1,
    GF_P3_AT_P1 = 11,
    GF_P3_AT_P2 = 13,
    GF_P4_AT_P1 = 19,
    GF_P4_AT_P2 = 21,
};

// The most points a glyph's outlines may hold in all.
constexpr int GF_MAX_POINTS = 65534;

// Cleaned outlines: consecutive x, y pairs, and the points of each outline. They grow with the
// glyph.
struct GfOutlines {
    std::vector<float> points;
    std::vector<int> sizes;
    int count = 0;
};

GfVertex* AllocVertex(float x, float y, int = 0, int = 0);
GfPath* AllocPath(GfPath* after, GfVertex* first);
void freePath(GfPath* paths);
int LineIntersect(const GfVertex* p1, const GfVertex* p2, const GfVertex* p3, const GfVertex* p4,
                  float* x, float* y);
void PathFind(GfPath* paths);
// Cleans contours into outlines; outlines->count 0 when there are none or they hold more than
// GF_MAX_POINTS points (nothing is cleaned then).
void ResolvePathIntersection(CrvRecord** contours, int count, GfOutlines* outlines, int debug);
GfPath* NewResolvePathIntersection(CrvRecord** contours, int count);
int GfTriPath(GfPath* paths);
int GfTriangulateChar(GFontChar* glyph, int attempts);
void PrintPath(const GfPath* paths);
void PrintVertex(const char* label, const GfVertex* vertex);

// The scratch mesh of the last triangulation.
const unsigned char* GfMeshBytes();
int GfMeshRecords();
int GfMeshSize();
// The attempts the last triangulation took.
int GfMeshAttempts();
// Replays a mesh's triangles in the order and vertex order GL's strips draw them (no GL): each
// triangle as three points. The tests and 3D text use it.
void GfMeshTriangles(const unsigned char* mesh, int records,
                     void (*triangle)(const float* a, const float* b, const float* c, void* data),
                     void* data);
