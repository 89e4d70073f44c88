// Drawing strokes with GL over the paint canvas: one stroke in its drawing colour or as coverage
// through which its prepared reveal is blended (anti-aliased by jittered passes summed in the
// graphics accumulation buffer, or in the software one when the display has none), the shape,
// fill and text drawings, wide polylines, brush segments and dabs, the overlays of the current
// stroke with their pick names, the stroke's brush put in force for a drawing, the menus shown
// from a stroke, and whole lists drawn with one reveal shared by a run of equal settings.
//
// Every drawing pushes the GL state it changes and pops it afterwards. Strokes without points,
// degenerate shapes, missing buffers and an empty text draw nothing; nothing here stops the
// program on bad input.
#pragma once

#include "frame/rect.h"
#include "paint/paintbuf.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"
#include "paint/paintstrategy.h"
#include "paint/painttransform.h"
#include "strokes/stroke.h"

#include <GL/gl.h>

struct PaintContext;
struct TextIndirect;

// ---- Page switches the drawing reads ----
extern int paintGeometryPick; // 1 while strokes are drawn in GL selection mode for picking
extern int TextureBrushes;    // 1: dabs are the brush texture (the engine's only kind)

// ---- One stroke ----

void PaintDrawStroke(PaintStroke* stroke, int tile, PaintStrokeStrategy* strategy, float* xmin,
                     float* ymin, float* xmax, float* ymax, int maskDrawing);
// The stroke's boundingBox through m, both corners in window coordinates of the tile.
void p_strokeBoxOnScreen(const PaintStroke* s, const PaintMatrix* m, int tile, float* x1, float* y1,
                         float* x2, float* y2);
void p_getStrokeDrawColour(const PaintStroke* stroke, const PaintStrokeStrategy* strategy,
                           int maskDrawing, float out[4]);
// 1 and the offset in image pixels for a pass count with a table (1, 4, 8, 9, 16); otherwise
// prints "illegal jitter samples %d", leaves dx and dy and returns 0.
int p_getJitterOffset(int pass, int passes, float* dx, float* dy);
void p_accumulateCoverage(const PaintStroke* stroke, int tile, const Rect* window,
                          const PaintStrokeStrategy* strategy, int passes);
void p_compositeCoverage(int tile, int passes, const PaintStrokeStrategy* strategy,
                         const Rect* window);
// Clears the accumulation the passes of one stroke sum into (graphics or software).
void p_clearAccumulation();
void p_drawWideLine(const float* points, const float colour[4], int count, int closed, float width);
void p_drawBrushSegment(const PaintStroke* stroke, int tile, float x0, float y0, float x1, float y1,
                        int pressure, int firstDab, const PaintMatrix* window,
                        const PaintStrokeStrategy* strategy, const float colour[4]);
void p_drawBrushDab(int tile, const PaintMatrix* window, const PaintStrokeStrategy* strategy,
                    const float colour[4]);

// The jittered passes of one shape: before each pass the GL matrix holds the pass offset and
// the stroke's transform, then draw(data) draws the shape once; the coverage of each pass is
// summed when drawing through the reveal with more than one pass.
void p_drawPasses(const PaintStroke* stroke, int tile, int passes,
                  const PaintStrokeStrategy* strategy, const float colour[4], const Rect* window,
                  void (*draw)(void* data), void* data);

// ---- Shapes ----

void p_drawRectangleStroke(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                           const float colour[4], const Rect* window, const PaintMatrix* wm);
void p_drawCircleStroke(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                        const float colour[4], const Rect* window, const PaintMatrix* wm);
void p_drawEllipseStroke(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                         const float colour[4], const Rect* window, const PaintMatrix* wm);
void p_drawPolygonStroke(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                         const float colour[4], const Rect* window, const PaintMatrix* wm,
                         int tessellate);
void p_drawLineStroke(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                      const float colour[4], const Rect* window, const PaintMatrix* wm);
void p_drawFillStrokeCanvas(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                            const float colour[4], int* x1, int* y1, int* x2, int* y2);
// The window corners of a rectangle stroke (point 0 the centre with alternateDefine 1).
void p_rectangleCorners(const PaintStroke* s, int tile, float* x0, float* y0, float* x1, float* y1);
// The window centre and radius of a circle stroke.
void p_circleGeometry(const PaintStroke* s, int tile, float* cx, float* cy, float* r);

// ---- Fills (the paint engine's seed and boundary fills, joined at start-up) ----

// Each fill reports the filled box in buffer pixels. YUV fills take the colour and the switches
// in the order U, Y, V.
using StrokeColourFill = void (*)(PaintBuffer* source, PaintBuffer* target, PaintBuffer* reveal,
                                  int x, int y, int low, int high, int c0, int c1, int c2, int* x1,
                                  int* y1, int* x2, int* y2, float opacity, int on0, int on1,
                                  int on2);
using StrokeMaskFill = void (*)(PaintBuffer* source, PaintBuffer* target, PaintBuffer* reveal,
                                int x, int y, int low, int high, int value, float opacity);
struct StrokeFillHooks {
    StrokeColourFill seedFillRGB, boundaryFillRGB, seedFillYUV, boundaryFillYUV;
    StrokeMaskFill seedFillMaskDrawRGB, boundaryFillMaskDrawRGB;
};
extern StrokeFillHooks StrokeFillHook;
// The text said once when a fill stroke meets an empty entry.
constexpr const char* STROKE_FILLS_NOT_AVAILABLE = "fills not available";

// ---- Text ----

void p_drawTextStroke(PaintStroke* s, int tile, const PaintStrokeStrategy* st,
                      const float colour[4], const Rect* window, const PaintMatrix* wm);
void p_drawTextMesh(const TextIndirect* layout, int tile, float cx, float cy,
                    const PaintStrokeStrategy* st, const float colour[4]);
// The layout of a text stroke for its values at the geometry frame, rebuilt only when they
// changed (or meshes are wanted and missing); null when there is nothing to draw.
TextIndirect* p_strokeTextLayout(PaintStroke* s, int tile, int triangulate);
// How many layouts were built (the benchmark and the tests count rebuilds).
extern long StrokeTextLayoutBuilds;
constexpr const char* STROKE_TEXT_NOT_AVAILABLE = "text not available";

// ---- Gradients ----

struct GradientPointRecord {
    float x, y;
    float colour[4];
    GradientPointRecord* next;
    GradientPointRecord* prev;
};
struct GradientRecord {
    GradientPointRecord* firstPoint;
    GradientPointRecord* lastPoint;
    GradientPointRecord* currentPoint;
    int32_t size;
    int32_t rampType; // 0 off, 1 linear, 2 radial
};
enum { GRADIENT_NO_MEMORY = 0, GRADIENT_NOT_FOUND = 1, GRADIENT_FOUND = 2, GRADIENT_OK = 3 };
constexpr int GRADIENT_MAX_DRAWN = 253;

int GradientNew(GradientRecord** out);
void GradientInit(GradientRecord* g);
int GradientNewPoint(GradientPointRecord** out, float x, float y, const float colour[4]);
int GradientAddLast(GradientRecord* g, float x, float y, const float colour[4]);
int GradientAddFirst(GradientRecord* g, float x, float y, const float colour[4]);
int GradientInsertAfter(GradientRecord* g, GradientPointRecord* p, float x, float y,
                        const float colour[4]);
int GradientInsertBefore(GradientRecord* g, GradientPointRecord* p, float x, float y,
                         const float colour[4]);
void GradientRemoveFirst(GradientRecord* g);
void GradientRemoveLast(GradientRecord* g);
void GradientDeletePoint(GradientRecord* g, GradientPointRecord** p);
void GradientDeleteAllPoints(GradientRecord* g);
void GradientDelete(GradientRecord** g);
int GradientDuplicate(const GradientRecord* g, GradientRecord** out);
int GradientFindPoint(const GradientRecord* g, float x, float y, GradientPointRecord** out);
int GradientFindNthPoint(const GradientRecord* g, int n, GradientPointRecord** out);
// Draws over the area (image corners) by rampType; a null gradient or one of more than 253
// points is refused with a message and draws nothing.
void GradientDraw(const GradientRecord* g, GLenum buffer, int tile, int zoomed, float x1, float y1,
                  float x2, float y2);
void GradientDrawQuad(const GradientRecord* g, GLenum buffer, int tile, int zoomed, float x1,
                      float y1, float x2, float y2);
void GradientDrawCircle(const GradientRecord* g, GLenum buffer, int tile, int zoomed, float x1,
                        float y1, float x2, float y2);

void PaintDrawGradientReveal(const PaintStroke* s, GLenum buffer, int tile, int zoomed);
void PaintDrawGradientOpacity(const PaintStroke* s, GLenum buffer, int tile, int zoomed);
void p_drawStrokeGradient(const PaintStroke* s, GLenum buffer, int tile, int zoomed,
                          const float start[4], const float end[4]);

// ---- Overlays ----

void PaintDrawStrokePoints(const PaintStroke* s, int centreOnly);
void PaintDrawStrokeTangentPoints(const PaintStroke* s);
void PaintDrawGradientVctPoints(const PaintStroke* s);
void PaintDrawTransform(float x, float y, const PaintStroke* s);
void p_drawRotationHandle(float x, float y, float angle, float length, int line);
void PaintDrawSelectedBox(const PaintStroke* s);
void PaintDrawBorderStrokeWireFrame(PaintStroke* list, int selectedOnly);

// ---- Settings and menus ----

void p_paintUpdateMenu(const PaintStroke* s);
void p_paintUpdateTransformAndBrush(const PaintStroke* s);
void PaintSetBrushArg(const PaintStroke* s, int keepRate);
void PaintUnsetBrushArg();
// The slot that holds the operator's brush while a stroke's brush is in force.
constexpr int STROKE_BRUSH_SCRATCH_SLOT = 9;
// Icon of a primitive type in the geometry strip; -1 for a paste (the icon stays).
int p_geometryIconOfType(int type);

// Page globals the menus from a stroke write (the paste correction, the text, the point count).
extern char paintCorrectPasteName[PAINT_NAME_SIZE];
extern char paintGeometryTextString[STROKE_TEXT_SIZE];
extern PaintNumeric paintGeometryPolyPointsNumeric;

// The frame at which stroke channels are evaluated (the page sets the frame shown or rendered).
float p_getGeometryFrameNumber();
void p_setGeometryFrameNumber(float frame);
// Points the stroke model's settings provider at the paint page's globals (start-up).
void StrokeSettingsUsePage();

// ---- Library files ----

// The image fitted into the frame keeping its shape, centred (inclusive corners).
void PaintFitRect(int imageWidth, int imageHeight, int frameWidth, int frameHeight, Rect* out);
// The header's active rectangle (or, with its outside flag, the frame around it) filled with a
// colour of 0..1 values at the header's depth.
void PaintFillRectColour(FrameHeader* fh, float r, float g, float b, float a);
// The image fitted into a frame of the fill colour (levels of the program depth), saved as the
// proxy picture of path.
void PaintSaveImageProxy(const void* pixels, int fmt, int depth, int width, int height,
                         const uint16_t fill[4], const char* path);
// The library rows of the medium filter and the text font: the chosen name taken.
void PaintLoadFilter(const char* name);
void PaintTextLoadFont(const char* name);

// ---- Lists ----

struct RevealSettingsRecord {
    int16_t medium; // -1000 before any preparation
    int16_t filterOn;
    char filterName[STROKE_NAME_SIZE];
    int16_t cloneX, cloneY;
    int32_t brushColourSource;
    uint16_t colour[4];
    float brushColour;
    int32_t auxDrawType;
    int32_t gradientType;
};
void PaintDrawStrokeList(PaintStroke* list, int tile, int displayType, PaintBuffer* source,
                         int selectedOnly, int showPoints, int showTangents);
int PaintDrawMaskStrokeList(PaintStroke* list, int tile, int displayType, PaintBuffer* mask,
                            float* xmin, float* ymin, float* xmax, float* ymax, int selectedOnly);
// Whether a stroke of a list is drawn at the paint frame.
int p_strokeIsDrawable(const PaintStroke* s, int selectedOnly);
void p_prepareStrokeReveal(PaintStroke* s, int tile, PaintStrokeStrategy* st,
                           RevealSettingsRecord* rs);
int p_revealNeedsPrepare(const PaintStroke* s, const PaintStrokeStrategy* st,
                         const RevealSettingsRecord* rs);
int p_revealSettingsDiffer(const PaintStroke* s, const RevealSettingsRecord* rs);
void p_prepareGradientReveal(PaintStroke* s, int tile, const PaintContext* context, GLenum buffer,
                             PaintBuffer* reveal, PaintBuffer* canvasCopy);
void p_installReveal(PaintStrokeStrategy* st, PaintBuffer* reveal, int tile);
void p_useStrokeSettings(int begin, const PaintStroke* s, RevealSettingsRecord* rs);
void p_drawFillStroke(PaintStroke* s, int tile, RevealSettingsRecord* rs, int selectedOnly);
// Loads the named filter setup into the group the paint filter runs; empty until the filter
// library joins (the stroke then reveals through whatever setup the group holds).
extern void (*StrokeFilterLoadHook)(const char* name);
extern int PaintBoundaryFill; // the fill menu's boundary switch
void p_freeTextLayout(PaintStroke* s);
int p_getTextSubdivisionSize(const PaintStroke* s, int tile);
// How many reveals were prepared since start (the tests and the benchmark count them).
extern long StrokeRevealPreparations;
// The page's overlay drawing after a list (control points and tangents); empty until the
// editing of strokes joins.
extern void (*StrokeUpdateControlsHook)(PaintStroke* list, int tile, int showPoints,
                                        int showTangents);
