// The strokes module's services to the paint engine, as a hook table that start-up fills when
// that module is built. While an entry is empty the engine behaves as with no strokes at all:
// nothing is drawn, counts are 0, the geometry rows say "not available".
//
// Names the two modules share, settled here once:
// - PaintStroke is the strokes module's StrokeRecord; the engine never looks inside it and
//   reads the two things it needs (the kind, 6 for a paste, and the box of the untransformed
//   geometry) through strokeKind and strokeBox.
// - There is one stroke strategy record, PaintStrokeStrategy (paintstrategy.h), with the
//   drawing fields the stroke drawing reads (usesReveal, drawBuffer, revealTarget,
//   coverageBuffer, samples, displayType); StrokeStrategyRecord is the same type.
// - Fill arguments are a hard range and a soft range in channel levels, derived from a fill
//   range and a softness in percent by PaintFillRanges.
#pragma once

struct PaintStroke; // the strokes module's StrokeRecord
using StrokeRecord = PaintStroke;
struct PaintStrokeStrategy;

constexpr int PAINT_STROKE_KIND_PASTE = 6;
constexpr int PAINT_STROKE_KIND_FILL = 3;

// The stroke transform at the current geometry frame, floats in image pixels, rotation in degrees
// (rz turns in the image plane).
struct PaintStrokeTransform {
    float tx, ty, tz, sx, sy, sz, rx, ry, rz, cx, cy;
};

struct PaintStrokeHooks {
    // Reading a stroke.
    int (*strokeKind)(const PaintStroke* stroke);
    void (*strokeBox)(const PaintStroke* stroke, float box[4]); // x1, y1, x2, y2 untransformed
    void (*getTrans)(const PaintStroke* stroke, PaintStrokeTransform* out);
    void (*getOneStrokeTransformPosition)(const PaintStroke* stroke, float* x, float* y);

    // Stroke records and lists.
    PaintStroke* (*allocateStroke)(int type, int zeroed);
    void (*addStrokeShortPoint)(PaintStroke* stroke, int x, int y, int pressure, int direction);
    void (*getStrokeShortPoint)(const PaintStroke* stroke, int n, int* x, int* y, int* pressure,
                                int* direction);
    int (*strokePointCount)(const PaintStroke* stroke);
    void (*disposeAllStrokes)(PaintStroke** head, int flag);
    int (*getUserMaxSamples)(PaintStroke* list, int byDistance, float factor);
    int (*countStrokes)(PaintStroke* list, int all);
    int (*countStrokePoints)(PaintStroke* list);
    PaintStroke* (*selectStroke)(PaintStroke* list, int n);
    void (*selectNoneStroke)(PaintStroke* list);
    void (*setGeometryAll)(int on, int updateSelectionNumeric);
    int (*strokeInBox)(PaintStroke* list, float x1, float y1, float x2, float y2,
                       int selectedOnly);
    int (*strokeInList)(PaintStroke* list, const PaintStroke* stroke);
    void (*translateStrokes)(PaintStroke* list, float dx, float dy, int selectedOnly);
    void (*undoStroke)(PaintStroke** list);
    // The page's Undo in a geometry world, after the raster copies: the last change of the
    // active list taken back, with the handles, shapes, counts, channels and menus kept in step.
    void (*undoGeometry)();
    void (*modifyOneGeometry)(PaintStroke** list, int editType);
    void (*paintUpdateMenu)(PaintStroke* stroke);
    void (*resetTransformSEFrameGeometry)();
    void (*doConvertPrimitiveToAutoPaint)(PaintStroke* strokes, PaintStroke** autoStrokes);
    void (*evalShape)(PaintStroke* list, float frame);

    // Settings into strokes, geometry display and animation.
    void (*updateStroke)(int setting, int onlyInStrokeEdit, int onlyWhenSelected, int redrawMenu);
    void (*updateGeometry)(void* setting);
    void (*updateGeometryAnimation)();
    void (*updateGeometryEditType)();
    void (*updateGeometryFillColourSpace)();
    void (*rollX)(), (*rollY)(); // numeric-change handlers of the roll numerics

    // Drawing.
    void (*displayGeometry)(int displayType, int tile, int swap);
    void (*drawBorderStrokeWireFrame)(PaintStroke* list, int flag);
    void (*drawStroke)(PaintStroke* stroke, int tile, PaintStrokeStrategy* strategy, float* xmin,
                       float* ymin, float* xmax, float* ymax, int maskDrawing);
    void (*updateStrokeControls)(PaintStroke* list, int tile, int a, int b);
    void (*graphicsPasteInArea)(int left, int right, int bottom, int top);
    void (*enterGeometry)(int selector);
    void (*leaveGeometry)(int selector);
    void (*newSession)(); // a new session starts with no shapes in either world

    // Primitives made from the current pen touch.
    void (*addRectangle)(), (*addCircle)(), (*addEllipse)(), (*addTriangle)(), (*addPaste)(),
        (*addText)(), (*addLine)();
    void (*addFill)(int zero, int type);
    void (*addPolygon)(int zero, int type);

    // Buffers and library files.
    void (*correctBuffers)(int display, int oneBuffer, int code);
    void (*correctResetAll)();
    void (*keyBuffers)(int flag);
    int (*loadPaletteQuiet)(const char* name);
    void (*savePaletteQuiet)(const char* name, int flag);
    void (*loadSet)(const char* name);
    void (*saveSet)(const char* name);
    void (*saveImageProxy)(const void* pixels, int fmt, int bits, int width, int height,
                           const void* rect, const char* path);

    // The auto-paint recording: a stroke appended to a list, the stroke after one, one taken out
    // of its list and disposed of, and a stroke played alone (its links cleared, then put back).
    void (*appendStroke)(PaintStroke** head, PaintStroke* stroke);
    PaintStroke* (*nextStroke)(const PaintStroke* stroke);
    void (*removeStroke)(PaintStroke** head, PaintStroke* stroke);
    void (*isolateStroke)(PaintStroke* stroke, PaintStroke** next, PaintStroke** prev);
    void (*relinkStroke)(PaintStroke* stroke, PaintStroke* next, PaintStroke* prev);
};

extern PaintStrokeHooks PaintStrokeHook;

// The stroke list of the geometry and the auto-paint strokes (owned by the strokes module).
extern PaintStroke* paintStrokes;
extern PaintStroke* paintAutoStrokes;
extern int geometryUndoBufferValid;

// Counts through the hooks: 0 while the strokes module is absent.
int PaintCountStrokes(PaintStroke* list, int all);
// 1 when the strokes module has filled its drawing hooks.
int PaintStrokesAvailable();
// The text the geometry rows show while the strokes module is absent.
constexpr const char* PAINT_STROKES_NOT_AVAILABLE = "not available";

// Hard and soft range of a fill from a range and a softness in percent: hard = R x (1 - S/100),
// soft = R x S/100, truncated; a negative range counts as 0.
void PaintFillRanges(int range, int softness, int* hard, int* soft);
