// Curve-bounded faces: flat regions of the z = 0 plane bounded by closed 2D curves of the curve
// library, outlines first and holes after them, each curve with an id that is never reused.
// The face is triangulated on first filled drawing into a cached triangle mesh, dropped on every
// change of its curves or their subdivision; faces and curves are stored as token text blocks.
// Triangulation and reading use module-wide buffers: one face at a time.
#pragma once

#include "channel/curve.h"
#include "geometry/tmesh.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>

// state bits.
enum : int32_t { GE_FACE_BEING_EDITED = 32, GE_FACE_BEING_BUILT = 64 };

// Subdivision types of geFaceChangeSubDiv and geCurveChangeSubDiv.
enum : int { GE_SUBDIV_STEP = 0, GE_SUBDIV_STRIDE = 1, GE_SUBDIV_ADAPTIVE = 2 };

struct FaceRecord {
    CrvRecord** curves; // outlines, then holes
    int32_t noutlines;
    int32_t nholes;
    int32_t state;
    int32_t* ids; // parallel to curves
    int32_t lastId;
    float normal[3];
    int32_t material;
    int32_t shading;
    int32_t capacity;
    TMeshRecord* mesh; // none until first drawn
};

FaceRecord* geFaceCreate(int capacity);
void geFaceDispose(FaceRecord* face);
FaceRecord* geFaceCopy(const FaceRecord* face);
FaceRecord* geFaceBeginNew();
void geFaceEndNew(FaceRecord* face);
void geFaceBeginEdit(FaceRecord* face);
void geFaceEndEdit(FaceRecord* face);
// The new curve's id, or -1. Without the copy flag the face takes the curve itself.
int geFaceAddCurve(FaceRecord* face, CrvRecord* curve, int hole, int copy);
void geFaceDeleteCurve(FaceRecord* face, int id);
void geFaceChangeSubDiv(FaceRecord* face, int type, float value);
void geFaceSetMaterial(FaceRecord* face, int index);
void geFaceUseShading(FaceRecord* face, int on);
void geFaceAddInfo(FaceRecord* face, int32_t bits);

void geFaceRender(FaceRecord* face, int textureGeneration, int normalsWanted,
                  const GLuint* materialLists, int listCount);
void geFaceRenderAccurate(FaceRecord* face, int textureGeneration, int normalsWanted,
                          const GLuint* materialLists, int listCount);
void geFaceRenderOutline(FaceRecord* face, const GLuint* materialLists, int listCount);

// Up to ten attempts, the later ones with the points the triangulator sees jittered by the
// module's own seeded generator (so a face triangulates the same way on every run); the mesh
// always holds the exact points. None for a face without curves or after ten failures.
TMeshRecord* geFaceGenerateTMesh(FaceRecord* face);
void TriInit();
// The normal of the face's mesh from its first triangle with three distinct corners, in the
// order every consumer walks the mesh; kept as it was when there is none.
void geFaceComputeNormal(FaceRecord* face);

// The text blocks after the words "Face" and "Curve" (the caller consumes the word). Nothing is
// written for a face without curves. Readers refuse a block whose counts disagree with what it
// holds, counts out of range, unknown names, numbers that are not finite and the end of the
// file; what was read is freed.
FaceRecord* geFaceRead(FILE* file);
void geFaceWrite(FILE* file, const FaceRecord* face);

CrvRecord* geCurveCreate(int npoints);
void geCurveDispose(CrvRecord* curve);
CrvRecord* geCurveCopy(const CrvRecord* curve);
void geCurveChangeSubDiv(CrvRecord* curve, int type, float value);
CrvRecord* geCurveRead(FILE* file);
void geCurveWrite(FILE* file, const CrvRecord* curve);

// Largest count of curves in a face or of control points in a curve that a reader accepts.
constexpr int GE_FACE_MAX_COUNT = 1 << 20;
// Largest step count per segment a curve block may give.
constexpr int GE_CURVE_MAX_STEPS = 10000;
