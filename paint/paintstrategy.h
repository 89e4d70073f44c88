// What the geometry world of the paint page asks of the engine: a brush-argument slot for each
// of the eleven geometry primitive types (so each type keeps its own brush settings), the stroke
// strategy record that tells the stroke renderer where and in how many passes to draw, the
// current stroke's transform handle, the stroke-in-tile test, the stroke-count numerics, and the
// icons of the geometry-type strip.
#pragma once

#include <GL/gl.h>

#include <cstdint>

struct PaintBuffer;
struct PaintStroke;

constexpr int PAINT_GEOMETRY_TYPES = 11;

// A slot: the brush index, the brush's type and size, and the value and source of size, rate,
// pressure, jitter, direction, roll and colour, in that order.
enum { PAINT_ARG_SIZE, PAINT_ARG_RATE, PAINT_ARG_PRESSURE, PAINT_ARG_JITTER, PAINT_ARG_DIRECTION,
       PAINT_ARG_ROLL, PAINT_ARG_COLOUR, PAINT_ARG_COUNT };
struct PaintBrushArgs {
    int brush;
    int type;
    int size;
    int value[PAINT_ARG_COUNT];
    int source[PAINT_ARG_COUNT];
};

// The current brush's type and size (filled by the brush table; without it type 0, size 128).
extern void (*PaintCurrentBrushTypeSize)(int* type, int* size);

// Store the current brush into a slot / make a slot's brush and values current (without
// rebuilding the brush texture). A slot outside 0..10 prints "saveGeometryBrushArg index not
// valid %d" or "loadGeometryBrushArg index not valid %d" and changes nothing; 0 then, else 1.
int PaintSaveGeometryBrushArg(int slot);
int PaintLoadGeometryBrushArg(int slot);
// A slot's contents (defaults before any use); 0 for a slot outside 0..10.
int PaintGetGeometryBrushArg(int slot, PaintBrushArgs* out);
// Switches the brush settings from the last geometry type to the current one.
void p_initGeometryType();

// Where a stroke's drawing goes. A draw target is a GL buffer and the colour channels written;
// its first field is the buffer, so a target serves where a pointer to a GL buffer name is read.
struct PaintDrawTarget {
    GLenum buffer;
    GLboolean red, green, blue, alpha;
};
// Where the prepared reveal lives: on screen in a target's buffer, or in a paint buffer.
struct PaintRevealSource {
    int onScreen;
    const PaintDrawTarget* target;
    PaintBuffer* const* buffer; // the global that holds it (PaintRevealPBuf)
};
// The one strategy record of the engine and the strokes module (StrokeStrategyRecord).
struct PaintStrokeStrategy {
    int usesReveal;                       // 1: coverage into coverageBuffer's alpha, reveal
                                          // blended through it; 0: shapes drawn in colour
    GLenum drawBuffer;                    // GL_BACK
    const PaintRevealSource* revealTarget; // null for display types 0 and 1
    const PaintDrawTarget* coverageBuffer; // the alpha target; null for display types 0 and 1
    int samples[4];                       // jittered passes per draw type 0..3
    int displayType;                      // the display type asked for
};
using StrokeStrategyRecord = PaintStrokeStrategy;

// Fills the strategy for display type 0 to 3 (any other type sets displayType only). Types 2
// and 3 draw off screen; draw types 0 and 1 take antialias-squared passes for type 3, and for
// type 2 when the display has an accumulation buffer.
void PaintDefineStrokeStrategy(int type, PaintStrokeStrategy* strategy);

extern PaintStroke* currentPaintStroke;
extern float currentTransformX, currentTransformY;
// Makes the stroke current and puts its handle 50 pixels up and right of its centre on screen.
void p_setCurrentTransform(PaintStroke* stroke);
// Whether a stroke of the list lies in the tile's image rectangle; 0 without strokes or for a
// tile outside the tiling.
int PaintIsStrokeInTile(PaintStroke* strokes, int tile, int selectedOnly);
// The stroke-count numeric (visible strokes; minimum 1, or 0 with none) and the selection
// numeric's maximum (all strokes, at least 1) with its value clamped.
void p_setStrokeCount();

// The icons of the geometry-type strip: one luminance image of size x size per icon file.
struct PaintGeometryIcon {
    char label[256];
    int size;
    unsigned char* pixels;
};
extern PaintGeometryIcon* PaintGeometryIcons;
extern int PaintGeometryIconCount;
constexpr int PAINT_GEOMETRY_ICON_MAX = 512;       // largest icon side accepted
constexpr int PAINT_GEOMETRY_ICON_HEADER = 76;
extern char PaintGeometryDirectory[1024];          // from the "Geometry" keyword
extern char PaintGeometryIconExtension[32];        // "geomicon"
// Loads every icon file of the geometry directory (names in order). Fatal numbered errors: no
// icon file (380, naming the directory), no memory (381, 386), a file that cannot be opened (an
// operating-system error naming it), a size outside 1..512 (388) or a file shorter than its
// header says (387), both naming the file. Icons loaded before are freed first.
void p_loadGeometryIcons();
void PaintFreeGeometryIcons();
