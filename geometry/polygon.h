// One face of a polyhedron: index lists into the polyhedron's shared vertex, normal,
// texture-coordinate and edge lists, its face normal and its build flags; the planar predicates
// the decomposition and the 3D pages use, and the geometry module's leveled diagnostics.
// The scratch list of the degenerate clean-up is module-wide: one operation at a time.
#pragma once

#include <cstdint>

typedef float geVec3[3];
typedef float geVec2[2];

struct PolygonRecord {
    int32_t nvert;    // entries in each index list
    int32_t outNvert; // leading entries of vi before the first separator (the outline)
    int32_t* vi;      // vertex indices; a negative entry separates a hole
    int32_t* ei;      // edge-row index of outline side k (k to k+1)
    int32_t* uvi;     // texture-coordinate indices, or none
    int32_t* ni;      // vertex-normal indices
    float normal[3];
    int32_t material;    // -1: no own material
    int32_t concave;     // 1: may be concave (tested when finished), 0: convex
    int32_t clean;       // the degenerate clean-up saw positions
    int32_t hasNormals;  // ni came from the builder or a file
    int32_t normalValid; // normal was computed
};

// Lowest separator value: entries -5 .. -1 separate holes and name no vertex.
constexpr int32_t GE_LOWEST_SEPARATOR = -5;
// Largest list the geometry module makes: counts above it are refused rather than allocated.
constexpr int32_t GE_MAX_LIST = 1 << 24;

PolygonRecord* gePolygonCreate(int n);
int gePolygonCreateUvlist(PolygonRecord* polygon);
void gePolygonDispose(PolygonRecord* polygon);
void gePolygonSetOutNvert(PolygonRecord* polygon);
PolygonRecord* gePolygonCopy(const PolygonRecord* polygon);
void gePolygonCompNormal(PolygonRecord* polygon, const geVec3* vertices);
int gePolygonChkConcave(const PolygonRecord* polygon, const geVec3* vertices);
int gePolygonCleanDegenerate(PolygonRecord* polygon, int nvertices, const geVec3* vertices);

// Planar predicates (points are x, y).
bool gePolygonColinear(const float a[2], const float b[2], const float c[2], float tol);
bool intersectLine(const float p1[2], const float p2[2], const float q1[2], const float q2[2],
                   int32_t* touch);

// Leveled diagnostics on standard error: level -1 always, level 0 and up only when it does not
// exceed debug_print_level (-1 at start). Returns the characters printed.
extern int debug_print_level;
int geDebugPrint(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
