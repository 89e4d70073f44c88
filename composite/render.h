// The layer renderer: one animated image layer (front with its alpha and an optional soft
// shadow) drawn over a background with OpenGL, tile by tile, with jittered multi-pass
// anti-aliasing. All state lives in one RenderRecord, filled through setters that raise only
// the dirty flags of the work their value feeds; the passes redo only flagged work.
#pragma once

#include <cstdint>

struct ChCameraRecord;
struct CoSurfaceData;

struct RenderRecord {
    int renderType; // 0 quad-strip rows over the vertex grid, 1 textured surface
    void* front;
    void* back;
    void* matte;
    void* layer;
    void* matteWork;
    void* shadowLayer;
    void* shadowMatte;
    int frontOn, backOn, matteOn, matteNegative, shadowOn;
    int clipping;
    ChCameraRecord** camera; // read through the caller's variable at every use
    float parentTranslateX, parentTranslateY;
    float parentRotate;
    float parentScaleX, parentScaleY;
    float translateX, translateY;
    float scaleX, scaleY;
    float rotate;
    float axisOffsetX, axisOffsetY;
    float shearX, shearY;
    float transparency;
    int16_t blur;
    float shadowTransparency;
    int16_t shadowSoftness;
    uint16_t shadowColourR, shadowColourG, shadowColourB;
    float shadowTranslateX, shadowTranslateY;
    float shadowScaleX, shadowScaleY;
    float shadowRotate;
    float shadowShearX, shadowShearY;
    int cropMode; // 0 whole frame, 1 crop rectangle, 2 automatic rectangle
    int16_t cropSoftness;
    int16_t cropX1, autoX1, cropY1, autoY1, cropX2, autoX2, cropY2, autoY2;
    int16_t aaLevel;
    float aaScale;
    int16_t resolution;
    int shape; // 0 flat, 1 disc of vertical chords, 2 disc of horizontal chords
    float shapeAmount;
    int frontDirty, matteDirty;
    int32_t frontReload, shadowReload; // texture reload masks, one bit per field variant
    int shadowDirty, shadowMatteDirty, autoCropDirty, polygonsDirty;
    int blendingMode;
    int wireframeMode;
    CoSurfaceData* surface;
};

// The program's one record, owned by the compositing page.
extern RenderRecord* CompositeRender;

// 1 while a quick pass draws into the page's viewer, 0 while a pass draws into output tiles.
extern int renderToViewer;

// Record, setters and queries. Every setter, touch and query accepts a null record.
RenderRecord* RenderAllocate();
void RenderDispose(RenderRecord** record);
void RenderSetBuffers(RenderRecord* r, void* front, void* back, void* matte, void* layer,
                      void* matteWork, void* shadowLayer, void* shadowMatte);
void RenderSetModes(RenderRecord* r, int frontOn, int backOn, int matteOn, int matteNegative,
                    int shadowOn, int textured);
int RenderSetRenderType(RenderRecord* r, int type);
int RenderGetRenderType(const RenderRecord* r);
void RenderSetBlendingMode(RenderRecord* r, int mode);
void RenderSetWireframeMode(RenderRecord* r, int mode);
void RenderSetParentTransform(RenderRecord* r, float translateX, float translateY, float rotate,
                              float scaleX, float scaleY);
void RenderSetTranslation(RenderRecord* r, float x, float y);
void RenderSetRotation(RenderRecord* r, float degrees);
void RenderSetScaling(RenderRecord* r, float x, float y);
void RenderSetAxisOffset(RenderRecord* r, float x, float y);
void RenderSetShear(RenderRecord* r, float x, float y);
void RenderSetShadowTranslation(RenderRecord* r, float x, float y);
void RenderSetShadowRotation(RenderRecord* r, float degrees);
void RenderSetShadowScaling(RenderRecord* r, float x, float y);
void RenderSetShadowShear(RenderRecord* r, float x, float y);
void RenderSetBlur(RenderRecord* r, int16_t blur);
void RenderSetTransparency(RenderRecord* r, float percent);
void RenderSetShadowTransparency(RenderRecord* r, float percent);
void RenderSetShadowSoftness(RenderRecord* r, int16_t softness);
void RenderSetShadowColour(RenderRecord* r, const uint16_t colour[3]);
void RenderSetCrop(RenderRecord* r, int mode, int16_t softness, int16_t x1, int16_t y1, int16_t x2,
                   int16_t y2);
void RenderSetAA(RenderRecord* r, int16_t level, float scale);
void RenderSetResolution(RenderRecord* r, int16_t step);
void RenderSetShape(RenderRecord* r, int shape, float amount);
void RenderTouchFront(RenderRecord* r);
void RenderTouchMatte(RenderRecord* r);
void RenderTouchPolygons(RenderRecord* r);
int RenderTouchTexture(RenderRecord* r);
int RenderTouchTextureDefinition(RenderRecord* r);
int RenderIsFrontDirty(const RenderRecord* r);
int RenderIsMatteDirty(const RenderRecord* r);
int RenderIsPolygonsDirty(const RenderRecord* r);

// The current crop rectangle: the whole frame (mode 0), the crop rectangle (1) or the
// automatic rectangle (2), inclusive corners.
void RenderGetCropRect(const RenderRecord* r, int* x1, int* x2, int* y1, int* y2);

// Image preparation (the layer, the working matte, the shadow), as the dirty flags ask.
void RenderGenerateFront(RenderRecord* r, int interactive);
void RenderSoftenMatte(void* buffer, int softness, int x1, int x2, int y1, int y2, int format,
                       int channel);
void RenderCombineFrontMatteTransparency(const void* front, const void* matte, float transparency,
                                         void* destination);
// colour: red, green, blue in channel units, then the shadow transparency in channel units.
void RenderGenerateShadowBuffer(const void* matteWork, void* shadowLayer, void* shadowMatte,
                                const uint16_t colour[4], int16_t softness, int16_t cropSoftness,
                                int matteOn, int remakeMatte);
// -1 (the default) prepares in memory on a GL that draws on the processors and with the alpha
// planes on a board that has them; 0 prepares with the alpha planes when the visual has them,
// 1 always in memory; 2 also keeps the final passes off the graphics accumulation buffer.
extern int RenderSoftwareOnly;
// The final passes of the row renderer average their jittered passes in memory, exactly; 1
// uses the visual's accumulation buffer instead (the configuration's choice: Mesa's software
// accumulation leaves anti-aliased edges up to 30 levels off).
extern int RenderGraphicsAccumulation;

// The final passes at more than 8 bits draw into a 16-bit off-screen buffer the size of the
// window (when the GL offers frame buffer objects), so 12-bit frames keep their precision.
// Begin returns 1 when it is bound; the passes read their tiles from RenderReadBuffer().
extern int RenderOffscreenDisabled; // 1 keeps the final passes in the window (tests)
int RenderOffscreenBegin();
void RenderOffscreenEnd();
int RenderOffscreenBound();
unsigned RenderReadBuffer();

// The full and final passes draw the back (either renderer), and the row renderer's layer and
// its shadow on a flat grid, from textures loaded once a render (rendertexture.cpp); 0 keeps
// glDrawPixels and the strips.
extern int RenderTextures;
// Loads the textures of a tile render (field 1 or 2: that field's rows; 3: all rows) and
// forgets them again; the passes ask whether a layer's texture is there before drawing it.
void RenderTexturesLoad(RenderRecord* r, int field);
void RenderTexturesRelease();
int RenderDrawBackTexture(int tile);   // 0 when no back texture is loaded
int RenderBackTextureCovers(int tile); // the back texture reaches all the scissor lets through
int RenderLayerTextureReady(int shadow, int field);
// The layer (or the shadow) over the drawn rectangle as the strips of its rows would draw it;
// interruptible: the interrupt test before every row, 0 when it stopped the drawing.
int RenderDrawLayerTexture(int shadow, int x1, int x2, int y1, int y2, int field,
                           int interruptible);

// Geometry and cameras.
void RenderUpdatePolygons(RenderRecord* r);
float* RenderComputeSquare();
void RenderComputeCircleX(RenderRecord* r);
void RenderComputeCircleY(RenderRecord* r);
void RenderLayerTransform(const RenderRecord* r);
void RenderShadowTransform(const RenderRecord* r);
void RenderImageTransform();
void RenderAxisTransform(const RenderRecord* r);
void RenderParentGetMatrix(const RenderRecord* r, float matrix[16]);
void RenderViewingCameraSetup(RenderRecord* r);
void RenderCameraSetup(RenderRecord* r, int tile);
void RenderSetPassCamera(RenderRecord* r, int tile, float jitterX, float jitterY);
void RenderGetDrawRect(const RenderRecord* r, int withShadow, int tile, int* x1, int* x2, int* y1,
                       int* y2);
void RenderBeginDrawing();
void RenderEndDrawing();

// Layer drawing.
void RenderClearPass(RenderRecord* r, int tile);
void RenderSetBlending(const RenderRecord* r);
int RenderDrawRows(const void* buffer, int x1, int x2, int y1, int y2);
int RenderDrawRowsSparse(const void* buffer, int x1, int x2, int y1, int y2);
void RenderDrawFieldRows(const void* buffer, int x1, int x2, int y1, int y2, int field);
void RenderDrawFieldRowsSparse(const void* buffer, int x1, int x2, int y1, int y2, int field);
int RenderDrawStepped(const void* buffer, int x1, int x2, int y1, int y2, int stepX, int stepY,
                      int interruptible);
int RenderDrawSteppedSparse(const void* buffer, int x1, int x2, int y1, int y2, int stepX,
                            int stepY, int interruptible);
void RenderDrawPoints(const void* buffer, int x1, int x2, int y1, int y2, int step, int threshold);
int RenderSurfacePass(RenderRecord* r, int interruptible, int tile, int parity, float jitterX,
                      float jitterY);
void RenderQuickShadow(RenderRecord* r);
int RenderFullShadow(RenderRecord* r, int tile);
void RenderFinalShadow(RenderRecord* r, int field, int tile);
// The interrupt test of long renders: pen down, a pending event or a held modifier key.
int RenderInterrupted();
// Replaces the interrupt test (tests); null restores the pen, event and keyboard test.
void RenderSetInterruptTest(int (*test)());

// The passes.
void RenderQuick(RenderRecord* r);
int RenderFull(RenderRecord* r, void* output);
void RenderFinal(RenderRecord* r, void* output, int field);
