// Lasso mask shapes: a box (kind 0) or a closed polygon of at most 255 points (kind 1) in image
// pixel coordinates, with up to 1024 shape keys and the motion between them (constant, linear,
// cubic), scaling, box validation against the frame, and the lasso file. One lasso is current
// (CL): every call but LassoAllocate, LassoDeallocate and LassoSet works on it. Main thread only;
// the module is not reentrant. Rendering a shape into a buffer is in lassorender.h.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frame/rect.h"

constexpr int LASSO_MAX_POINTS = 255;
constexpr int LASSO_MAX_KEYS = 1024;

enum { LASSO_BOX = 0, LASSO_POLYGON = 1 };
enum { LASSO_CONSTANT = 0, LASSO_LINEAR = 1, LASSO_CUBIC = 2 };

struct LassoPoint {
    float x, y;
};

struct LassoPolygon {
    int32_t Nbp;
    LassoPoint p[LASSO_MAX_POINTS];
};
static_assert(sizeof(LassoPolygon) == 4 + 255 * 8, "one fixed-size block of 255 points");

struct LassoShapeKey {
    int32_t Used;
    float Time;
    RectF* Box;
    LassoPolygon* Poly;
};

using LassoCallBack = void (*)();

struct LassoRecord {
    int32_t Active;
    int32_t ColorIndex;
    int32_t HandleOn;
    float HandleSize;
    int32_t FeatherOn;
    int32_t FeatherSize;
    LassoCallBack DrawCallBack;
    LassoCallBack VariablesCallBack;
    int32_t Visible;
    int32_t Interp;
    int32_t Keys;
    LassoShapeKey Key[LASSO_MAX_KEYS];
    int32_t Modified;
    int32_t Mode;
    RectF Box;
    LassoPolygon Poly;
};

extern LassoRecord* CL; // the current lasso

// Record and current lasso. LassoAllocate returns null (nothing allocated) for a kind other
// than 0 or 1 or when memory runs out.
LassoRecord* LassoAllocate(int kind);
void LassoDeallocate(LassoRecord** where);
void LassoSet(LassoRecord* lasso);
void LassoSetActive(int on);
void LassoSetHandles(int on);
void LassoSetFeather(int on, float width);
void LassoGetFeather(int* on, float* width);
int LassoGetBox(RectF* out);
void LassoSetBox(const RectF* in);
void LassoSetDrawCallBack(LassoCallBack function);
void LassoSetVariablesCallBack(LassoCallBack function);
void LassoCallDrawCallBack();
void LassoCallVariablesCallBack();
// The frame size the box is validated against (the image operators' frame size by default).
void LassoBoxValidate();

// Shape keys of the current lasso.
int LassoKeyShapeIndex(float time);
int LassoKeyNextShapeIndex(float time);
int LassoKeyAdd(float time);
void LassoKeyBeforeIndex(int index);
void LassoKeyReplaceIndex(int index);
int LassoKeyRemoveIndex(int index);
int LassoKeyRemoveTime(float time);
void LassoKeyRemoveAll();
void LassoKeyInterp(unsigned mode);
int LassoGetKeyInterp();
// Moves the current polygon to a fractional key position; a box lasso is left alone.
void LassoKeyMotionIndex(float position);
void LassoKeyMotionConstant(const LassoPolygon* a);
void LassoKeyMotionLinear(const LassoPolygon* a, const LassoPolygon* b, float t);
void LassoKeyMotionCubic(const LassoPolygon* a0, const LassoPolygon* a1, const LassoPolygon* a2,
                         const LassoPolygon* a3, float t);
void LassoKeyCopyAndExpand(LassoPolygon* destination, const LassoPolygon* source, int n);
int LassoIsModified();
void LassoSetModified(int on);
void LassoScaleValues(float sx, float sy);

// Lasso files (token text). LassoSave writes through a temporary file renamed into place.
int LassoSave(const char* path);
int LassoLoad(const char* path);
int LassoLoadAll(FILE* file);
void LassoSavePoly(FILE* file, const LassoPolygon* poly);
int LassoLoadPoly(FILE* file, LassoPolygon* poly);
void LassoSaveKey(FILE* file, const LassoShapeKey* key);
int LassoLoadKey(FILE* file);
