// Parametric curves: control points with two tangent handles joined into piecewise cubic
// segments (per-segment Bezier or straight, straight lines, Bezier, uniform B-spline or
// Catmull-Rom), open or closed, with 0 to 4 components per point (the fourth a weight). Each
// segment is kept as a cubic in power form, recomputed when its points change; tessellation
// steps through it by forward differences and keeps the polyline until the next edit.
// Records and point arrays are malloc'ed, so that a reader of a curve file may fill them itself.
#pragma once

#include <cstdint>

enum CrvType : int32_t { BEZLIN = 0, LINEAR = 1, BEZIER = 2, BSPLINE = 3, CATROM = 4 };
enum CrvMode : int32_t { STEP = 0, STRIDE = 1, CHORD = 2 };
enum CrvFlags : int32_t { MODIFING = 1, CHOPPING = 2, LINE_AS_EDGE = 4, NO_SKIP_STRIDE = 8 };
enum CrvSegKind : int32_t { SEG_LINEAR = 0, SEG_BEZIER = 1 };

struct CrvPointRecord {
    int32_t kind; // kind of the segment starting here (BEZLIN curves only)
    float position[4];
    float in[4];       // Bezier handle before the point (absolute)
    float out[4];      // Bezier handle after the point (absolute)
    float coeff[4][4]; // a, b, c, d of the segment starting here, per component
    float length;      // length of the segment's control polygon
};

struct CrvCacheRecord {
    int32_t dimension;
    int32_t count;
    int32_t readIndex;
    float* points; // count x dimension floats
    float* cursor;
    float deviation; // adaptive: largest chord deviation; control polygon 0; otherwise -1
};

struct CrvRecord {
    int32_t type;
    CrvPointRecord* points;
    int32_t npoints;
    int32_t nsegments;
    int32_t closed;
    int32_t dimension;
    int32_t mode;
    int32_t steps;
    float tolerance;
    int32_t current;
    int32_t flags;
    CrvCacheRecord* polyline;
};

// Basis matrices: rows give a, b, c, d from the geometry G0..G3.
extern const float crvBasisLinear[4][4];
extern const float crvBasisBezier[4][4];
extern const float crvBasisBspline[4][4];
extern const float crvBasisCatrom[4][4];

CrvRecord* CrvBeginOpen(int type, int dimension);
CrvRecord* CrvBeginClosed(int type, int dimension);
int CrvEnd(CrvRecord* curve);
int CrvEdit(CrvRecord* curve);
int CrvAddPt(CrvRecord* curve, int kind, const float* in, const float* position, const float* out);
int CrvAddLinPt(CrvRecord* curve, const float* position);
int CrvCptInit(CrvRecord* curve, CrvPointRecord* point);
int CrvCptEdit(CrvRecord* curve, int index, int kind, const float* in, const float* position,
               const float* out);
int CrvCptKill(CrvRecord* curve, int index);
int CrvSegSetLin(CrvRecord* curve, int index);
int CrvSegSetBez(CrvRecord* curve, int index);
int CrvSetCurPoint(CrvRecord* curve, int index);
int CrvGetPoint(const CrvRecord* curve, int index, int* kind, float* in, float* position,
                float* out);
int CrvChangeType(CrvRecord* curve, int type);
int CrvOpen(CrvRecord* curve);
int CrvClose(CrvRecord* curve);
int CrvStep(CrvRecord* curve, int steps);
int CrvAdaptive(CrvRecord* curve, float deviation);
int CrvStride(CrvRecord* curve, float length, int skipping);
int CrvLinearSplined(CrvRecord* curve);
int CrvLinearStraight(CrvRecord* curve);
int CrvIsLinearSplined(const CrvRecord* curve);
int CrvIsStrideSkipping(const CrvRecord* curve);
int CrvNSegments(CrvRecord* curve);
int CrvSegGeom(const CrvRecord* curve, int segment, float* g0, float* g1, float* g2, float* g3);
int CrvSegUpdate(CrvRecord* curve, int segment);
int CrvSegUpdataAll(CrvRecord* curve);
int CrvPtUpdate(CrvRecord* curve, int index);
int CrvSegCoeffs(const CrvRecord* curve, int segment, float* a, float* b, float* c, float* d);
int CrvEval(const CrvRecord* curve, float t, float* out);
void CrvKill(CrvRecord* curve);

// Tessellation and the cached polyline.
int CrvSegFwdDiffs(const CrvRecord* curve, int segment, int n, float* p, float* d1, float* d2,
                   float* d3);
CrvCacheRecord* CrvCacheMake(int dimension, int count);
void CrvCacheKill(CrvCacheRecord* polyline);
CrvCacheRecord* CrvCacheCopy(const CrvCacheRecord* polyline);
int CrvCacheBegin(CrvCacheRecord* polyline);
int CrvCachePt(CrvCacheRecord* polyline, float* out);
int CrvCacheEnd(const CrvCacheRecord* polyline);
CrvCacheRecord* CrvCache(const CrvRecord* curve);
int CrvPolyBegin(CrvRecord* curve);
int CrvPolyPt(CrvRecord* curve, float* out);
int CrvPolyEnd(CrvRecord* curve);
float CrvDeviation(const CrvRecord* curve);
int CrvDrawPts(const CrvRecord* curve, void (*function)(const float* position, int i, void* data),
               void* data);
int CrvDrawTans(const CrvRecord* curve,
                void (*function)(const float* in, const float* position, const float* out, int i,
                                 void* data),
                void* data);
