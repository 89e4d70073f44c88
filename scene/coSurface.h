// Surfaces: the scene node (type 3) that carries an image layer through 3D space on a flat,
// bilinear or bicubic patch. One program-wide settings record (image size, the shared
// full-quality vertex arrays, the callbacks through which the 3D compositing page lends its
// layers) and one CoSurfaceData per surface with its animation channels, shape keys, corner
// pinning and drawing. The layer renderer owns a CoSurfaceData without a node and draws it with
// CoSurfaceDrawTextureExtern. Main process only, in the current GL context for the drawing.
#pragma once

#include "coPatch.h"

#include <cstdint>
#include <vector>

struct Channel;
struct ChMixRecord;
struct CoNode;
struct CoDatabase;
struct CoPointerList;

enum CoSurfaceType : int32_t { CO_SURFACE_SQUARE = 0, CO_SURFACE_BILINEAR = 1, CO_SURFACE_BICUBIC = 2 };

enum CoSurfaceDisplacementMode : int32_t {
    CO_DISPL_OFF = 0,
    CO_DISPL_RED = 1,
    CO_DISPL_GREEN = 2,
    CO_DISPL_BLUE = 3,
    CO_DISPL_YC = 4,
    CO_DISPL_R_Y = 5,
    CO_DISPL_B_Y = 6,
};

// Callbacks the 3D compositing page installs; "layer" is its layer index.
using CoSurfaceCropFunction = int (*)(int layer, int shadow, int load, int* x1, int* y1, int* x2,
                                      int* y2);
using CoSurfaceLoadedFunction = void (*)(int layer, int shadow);
using CoSurfaceShadowBufferFunction = void* (*)(int layer, int* depth, int* channels);
using CoSurfaceMatteCurvesFunction = void (*)(int layer, uint16_t** addCurve, uint16_t** cutCurve,
                                              float transparency);
using CoSurfaceEvaluatorFunction = void (*)(const CoPatchGrid* grid, int width, int height,
                                            float* vertices, float* normals, int flip);
using CoSurfaceDisplaceFunction = void (*)(void* image, int matteFlag, int mode, int direction,
                                           int type, const float params[5], int countX,
                                           int countY, int step, float* vertices, float* normals,
                                           int normalsWanted, int flip);
using CoSurfaceInterruptFunction = int (*)();

struct CoSurfaceData;

struct CoSurfaceSettings {
    int32_t width, height;
    float* vertices; // width x height triples, not owned
    float* normals;
    int32_t updateVertices, updateNormals;
    int32_t verticesTouched, normalsTouched;
    int32_t quickStep;
    uint16_t lineStyle;
    CoSurfaceData* cachedSurface;
    int32_t cachedDisplacementMode, cachedDisplacementDir;
    float cachedX, cachedY, cachedZ, cachedOffset, cachedSoftness;
    void* cachedImage;
    int32_t cachedMatteFlag;
    int32_t cachedNormals;
    int32_t cachedFlip;
    CoSurfaceEvaluatorFunction bilinearEvaluator, bicubicEvaluator;
    CoSurfaceDisplaceFunction displace;
    CoSurfaceShadowBufferFunction shadowBuffer;
    CoSurfaceMatteCurvesFunction matteCurves;
    CoSurfaceCropFunction crop;
    CoSurfaceLoadedFunction loaded;
    float pixelAspect;
    float screenAspect;
    int32_t optimisation;
    int32_t subdivisionDepth;
};

struct CoSurfaceShape {
    int32_t keyIndex; // index of its key in the "shape" channel
    float frame;
    CoPatchGrid grid;
};

struct CoSurfaceShapeSet {
    CoSurfaceShape current;
    CoPointerList* shapes; // owned CoSurfaceShape, in increasing frame order
};

// The channels of a surface, in the order the tree holds them.
enum CoSurfaceChannel {
    CO_SURF_SHAPE,
    CO_SURF_MATERIAL,
    CO_SURF_SHININESS,
    CO_SURF_SPECULAR,
    CO_SURF_AMBIENT,
    CO_SURF_DIFFUSE,
    CO_SURF_TRANSPARENCY,
    CO_SURF_FLIPN,
    CO_SURF_OFFSETS,
    CO_SURF_UPPER_LEFT,
    CO_SURF_UPPER_RIGHT,
    CO_SURF_LOWER_LEFT,
    CO_SURF_LOWER_RIGHT,
    CO_SURF_OFFSET,
    CO_SURF_DISPLACEMENT,
    CO_SURF_SOFTNESS,
    CO_SURF_DISPL_X,
    CO_SURF_DISPL_Y,
    CO_SURF_DISPL_Z,
    CO_SURF_DISPL_OFFSET,
    CO_SURF_CHANNELS
};

struct CoSurfaceData {
    int32_t type;
    void* image;
    int32_t format;
    int32_t depth;
    int32_t layer;
    int32_t shadowLayer;
    int32_t blendMode;
    int32_t shadingMode;
    int32_t quickStepInUse;
    float* quickVertices;
    float* quickNormals;
    int32_t quickVerticesChanged, quickNormalsChanged;
    int32_t verticesChanged, normalsChanged;
    CoSurfaceShapeSet shapeSet;
    CoSurfaceShapeSet backup;
    uint32_t imageReloadMask;
    uint32_t shadowReloadMask;
    int32_t crop[4]; // x1, y1, x2, y2 inclusive
    int32_t rowStep;
    void* displacementImage;
    int32_t displacementFormat;
    int32_t displacementMatteFlag;
    int32_t displacementLayer;
    int32_t displacementMode;
    int32_t displacementDir;
    int32_t extraMatrixOn;
    float extraMatrix[16];
    float squareOffset[2];
    Channel* channels[CO_SURF_CHANNELS];
};

// Name tables of the scene file.
extern const ChMixRecord CoSurfaceShadingModeTable[];
extern const ChMixRecord CoSurfaceDisplacementModeTable[];
extern const ChMixRecord CoSurfaceDisplacementDirTable[];

// Settings.
void CoSurfaceInitialize(int width, int height, int frameBufferStaging, float* vertices,
                         float* normals);
// The settings, or null before the first CoSurfaceInitialize.
CoSurfaceSettings* CoSurfaceGetSettings();
void CoSurfaceUpdateVertices(int on);
void CoSurfaceUpdateNormals(int on);
void CoSurfaceTouchVertices();
void CoSurfaceTouchNormals();
void CoSurfaceSetQuickStep(int step);
void CoSurfaceSetLineStyle(int pattern);
void CoSurfaceSetAspectRatio(float screenAspect, float pixelAspect);
void CoSurfaceSetShadowBufferCallback(CoSurfaceShadowBufferFunction fn);
void CoSurfaceSetLayerMatteCurvesCallback(CoSurfaceMatteCurvesFunction fn);
void CoSurfaceSetDisplaceCallback(CoSurfaceDisplaceFunction fn);
void CoSurfaceSetBilinearCallback(CoSurfaceEvaluatorFunction fn);
void CoSurfaceSetBicubicCallback(CoSurfaceEvaluatorFunction fn);
void CoSurfaceGetCropLayerCallback(CoSurfaceCropFunction cropFn, CoSurfaceLoadedFunction loadedFn);

int CoSurfaceGetCropLayer(int layer, int shadow, int load, int* x1, int* y1, int* x2, int* y2);
void CoSurfaceLayerSetLoaded(int layer, int shadow);
void* CoSurfaceGetShadowBuffer(int layer, int* depth, int* channels);
void CoSurfaceGetLayerMatteCurves(int layer, uint16_t** addCurve, uint16_t** cutCurve,
                                  float transparency);

// Surface data.
CoSurfaceData* CoSurfaceAllocateData(Channel* parent, int unused1, int unused2);
void CoSurfaceDisposeData(CoSurfaceData* data);
void CoSurfaceSetSquareOffset(CoSurfaceData* data, float x, float y);
void CoSurfaceGetSquareOffset(CoSurfaceData* data, float* x, float* y);
void CoSurfaceSetMatrix(CoSurfaceData* data, int on, const float matrix[16]);

// Surface node.
CoNode* CoSurfaceAllocate(CoDatabase* database, const char* name);
CoSurfaceData* CoSurfaceGet(CoNode* node);

// Type and modes.
void CoSurfaceSetType(CoSurfaceData* data, int type);
int CoSurfaceGetType(CoSurfaceData* data);
void CoSurfaceSetBlendMode(CoSurfaceData* data, int mode);
int CoSurfaceGetBlendMode(CoSurfaceData* data);
// The mode setters keep their values inside their name tables; others are refused.
void CoSurfaceSetShadingMode(CoSurfaceData* data, int mode);
int CoSurfaceGetShadingMode(CoSurfaceData* data);
void CoSurfaceSetDisplacementMode(CoSurfaceData* data, int mode);
int CoSurfaceGetDisplacementMode(CoSurfaceData* data);
void CoSurfaceSetDisplacementDir(CoSurfaceData* data, int dir);
int CoSurfaceGetDisplacementDir(CoSurfaceData* data);
int CoSurfaceGetFlipNormals(CoSurfaceData* data);
void CoSurfaceSetFlipNormals(CoSurfaceData* data, int on, int key, float frame);
int CoSurfaceSetAttribute(CoSurfaceData* data, int number, float value, int key, float frame);
float CoSurfaceGetAttribute(CoSurfaceData* data, int number);
// Corners: 0 upper left, 1 upper right, 2 lower left, 3 lower right; pixel positions from the
// image's lower-left pixel.
void CoSurfaceSetOffset(CoSurfaceData* data, int corner, float x, float y, int key, float frame);
void CoSurfaceGetOffset(CoSurfaceData* data, int corner, float* x, float* y);

// Shapes and deformation.
int CoSurfaceAddShape(CoSurfaceData* data, float frame, int unused1, int unused2);
int CoSurfaceResetShape(CoSurfaceData* data);
// Solves A.X = B for a 4 x 4 A and three right-hand columns, in place: A becomes its inverse
// and B the solution; 0 when A is singular.
int MatrixSolveLinearSystem(float a[4][4], float b[4][3]);
void coSurfaceTouch(CoSurfaceData* data);
void coSurfaceTouchDisplaced(CoSurfaceData* data);
void coSurfaceFlatGrid(CoSurfaceData* data);
void coSurfaceCompleteGrid(CoPatchGrid* grid);
void coSurfaceWorkingGrid(CoSurfaceData* data, CoPatchGrid* grid);
void coSurfaceInterpolateShape(CoSurfaceData* data, float frame);
void coSurfaceComputeVertices(CoSurfaceData* data);
void coSurfaceComputeQuickVertices(CoSurfaceData* data);
int coSurfaceShapeEvent(Channel* channel, int event, int keyIndex, float value);
int coSurfaceCornerEvent(Channel* channel, int event, int keyIndex, float value);
int coSurfaceChannelUpdate(Channel* channel, float frame);
// Renumbers the shapes against the keys of the "shape" channel; 0 when a shape's frame has no
// key there.
int coSurfaceRenumberShapes(CoSurfaceData* data);

// Drawing.
void CoSurfaceDefineMaterial(CoSurfaceData* data);
int CoSurfaceDrawTextureExtern(CoSurfaceData* data, int whole, int align, int parity, int shadow,
                               void* image, int components, uint32_t* reloadMask, int layer,
                               int depth, int format, int blendMode, const uint16_t* addCurve,
                               const uint16_t* cutCurve, float red, float green, float blue,
                               float alpha, int reserved, CoSurfaceInterruptFunction interrupt);
// The texture colour table of a matte curve: depth 8, at most 256 entries of the curve's low
// bytes; depth 12, n of 256, 1024 or 4096 entries of 12-bit values widened to 16 bits.
std::vector<uint16_t> coSurfaceColourTable(const uint16_t* curve, int depth, int* n);
// Blend pass 0 (ordinary), 1 (cut through the matte) or 2 (add through the matte) for a blend
// mode, and back to no blending.
void coSurfaceBlending(int blendMode, int pass);
void coSurfaceResetBlending();
// While it lives, drawings at the depth already drawn pass the depth test, so that the second
// pass of a matte-curve drawing lands on the first.
struct CoSurfaceEqualDepth {
    CoSurfaceEqualDepth();
    ~CoSurfaceEqualDepth();
    CoSurfaceEqualDepth(const CoSurfaceEqualDepth&) = delete;
    CoSurfaceEqualDepth& operator=(const CoSurfaceEqualDepth&) = delete;
    int previous;
};
// The part of the crop rectangle the camera sees; 0 when nothing is visible.
int coSurfaceVisibleCrop(CoSurfaceData* data, struct ChCameraRecord* camera, int textured);
