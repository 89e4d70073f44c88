// The paint page's shared state: the settings record (PaintContext) with its capture and apply,
// the five paint sets, the codes of media, mask modes, parameter and colour sources and paint
// menus, and every page global the paint modules share (buffers of the roster, colours, brush
// numerics and sources, filter and correction names, fill, geometry and display settings).
// One header, so that the page, the raster code and the strokes module read the same globals.
#pragma once

#include <cstdint>

struct PaintBuffer;

// ---- Codes ----

enum PaintMediumCode {
    PAINT_MEDIUM_SOLID = 0,
    PAINT_MEDIUM_CLONE = 1,
    PAINT_MEDIUM_RESTORE = 2,
    PAINT_MEDIUM_WASH = 3,
    PAINT_MEDIUM_SHADE = 4,
    PAINT_MEDIUM_SMEAR = 5,
    PAINT_MEDIUM_DRAG = 6,
    PAINT_MEDIUM_MORPH = 7,
    PAINT_MEDIUM_IMPRESSION = 8,
    PAINT_MEDIUM_RECURSIVE_CLONE = 9,
    PAINT_MEDIUM_STAMP = 10,
};
constexpr int PAINT_MEDIUM_COUNT = 11;
// The word a set file stores for a medium code ("solid" ...), null outside 0..10; and back
// (-1 for an unknown word).
const char* PaintMediumWord(int medium);
int PaintMediumFromWord(const char* word);

enum PaintMaskModeCode { PAINT_MASK_OFF = 0, PAINT_MASK_DRAW = 1, PAINT_MASK_USE = 2 };

// Brush parameter sources (size, rate, pressure, jitter, direction, roll, noise).
enum PaintSourceCode {
    PAINT_SOURCE_OFF = 0,
    PAINT_SOURCE_CONSTANT = 1,
    PAINT_SOURCE_PRESSURE = 2,
    PAINT_SOURCE_DIRECTION = 3,
    PAINT_SOURCE_FRONT = 4,
    PAINT_SOURCE_BACK = 5,
    PAINT_SOURCE_SAVE = 6,
    PAINT_SOURCE_TARGET = 7, // also the colour source of the destination buffer (default)
};
const char* PaintSourceWord(int source); // "off" ... "target"; null outside 0..7

enum PaintMenuCode {
    PAINT_MENU_RASTER = 0,
    PAINT_MENU_GEOMETRY = 1, // the graphics and the cut-and-paste menus
    PAINT_MENU_LIBRARY = 3,
    PAINT_MENU_SETUP = 4,
};

constexpr int PAINT_NAME_SIZE = 1024; // every name global and record field, NUL included
constexpr int PAINT_SET_COUNT = 5;

// A colour of the paint page: R, G, B, A in channel units of the program depth (0..255 or
// 0..4095).
struct PaintColour {
    uint16_t r, g, b, a;
};

// A numeric menu value {value, minimum, maximum, step}; actions read and write the value.
struct PaintNumeric {
    int value, minimum, maximum, step;
};
struct PaintFloatNumeric {
    float value, minimum, maximum, step;
};

// ---- The settings record ----

struct PaintContext {
    PaintColour paint_colour;
    int mask_mode;
    int medium;
    int brush_colour; // percent
    int mask_value;   // percent
    PaintColour mask_colour;
    PaintColour wipe_colour;
    int show_transparent;
    int mask_transparent;
    int show_source;
    int paint_menu;
    int zoom;
    int paint_window;
    int main_window;
    int wash_shade_type; // 0 "yuv", 1 "hls"
    int brush_size, brush_rate, brush_pressure, brush_jitter, brush_direction, brush_roll;
    int brush_size_source, brush_rate_source, brush_pressure_source, brush_jitter_source,
        brush_direction_source, brush_roll_source;
    int brush_colour_source;
    int brush_type;
    int filter;
    char filter_name[PAINT_NAME_SIZE];
    char correct_front_name[PAINT_NAME_SIZE];
    char correct_back_name[PAINT_NAME_SIZE];
    char correct_target_name[PAINT_NAME_SIZE];
    char correct_mask_name[PAINT_NAME_SIZE];
    char correct_save_name[PAINT_NAME_SIZE];
    char correct_save_mask_name[PAINT_NAME_SIZE];
    int fill_colour_space;                              // 0 "rgb", 1 "yuv"
    int fill_channel_r, fill_channel_g, fill_channel_b; // order r g b u y v (set files: y, u)
    int fill_channel_u, fill_channel_y, fill_channel_v;
    int fill_range;
    int fill_softness;
    int wide_screen;
    int both;
    int show;
};

// What an apply changed; each flag 0 or 1.
struct PaintContextChanges {
    int brush;
    int colour;
    int medium;
    int filter;
    int correct_front;
    int correct_back;
    int correct_save;
    int correct_mask;
    int correct_save_mask;
    int correct_target;
};

// Captures every field from its global.
void PaintGetContext(PaintContext* context);
// Applies the record onto the globals (brush, colour, medium, filter, correction names, fill
// settings) and reports what changed; colours, modes, zoom, window ids and switches are snapshot
// fields only and never applied.
void PaintUpdateContext(const PaintContext* context, PaintContextChanges* changes);
// Sets BrushColorUISource from a colour source code: front 1, back 2, save 3, target 0; any
// other code gives 0 and returns 0 (1 otherwise).
int PaintSetBrushColourUISource(int source);
// The default settings at load, as PaintInit stores them into the five sets; fill range by the
// program depth (800 at 12 bits, else 50).
void PaintSetDefaultSettings();

extern PaintContext gPaintContext[PAINT_SET_COUNT];
extern int PaintSet;    // current set, 1..5
extern int OldPaintSet; // the set current before the last switch

// ---- Globals captured by the record ----

extern PaintColour PaintColor, MaskColor, WipeColor, OldPaintColor;
extern int MaskMode;
extern int PaintMedium;
extern PaintNumeric BrushColorNumeric, PaintMaskNumeric;
extern int PaintShowTransp;
extern int PaintShowSource;
extern int PaintMenu;
extern int PaintGID; // GL window of a paint window of its own; -1: none (the page draws in
                     // the main window)
extern int paintWashShadeType;
extern PaintNumeric BrushSizeNumeric, BrushRateNumeric, BrushPressureNumeric, BrushJitterNumeric,
    BrushDirectionNumeric, BrushRollNumeric, BrushNoiseNumeric;
extern int BrushSizeSource, BrushRateSource, BrushPressureSource, BrushJitterSource,
    BrushDirectionSource, BrushRollSource, BrushNoiseSource, BrushColorSource;
extern int BrushColorUISource;
extern int16_t PaintBrush;
extern int PaintFilter;
extern char PaintFilterName[PAINT_NAME_SIZE], PaintLibraryFilterName[PAINT_NAME_SIZE];
extern char paintCorrectFrontName[PAINT_NAME_SIZE], paintCorrectBackName[PAINT_NAME_SIZE],
    paintCorrectDestName[PAINT_NAME_SIZE], paintCorrectMaskName[PAINT_NAME_SIZE],
    paintCorrectSaveName[PAINT_NAME_SIZE], paintCorrectMaskSaveName[PAINT_NAME_SIZE];
extern int PaintFillColourSpace;
extern int PaintFillChannelR, PaintFillChannelG, PaintFillChannelB, PaintFillChannelU,
    PaintFillChannelY, PaintFillChannelV;
extern PaintNumeric FillRangeNumeric, FillSoftnessNumeric;
extern int PaintWideScreen, PaintBoth, PaintShow;

// ---- Other page globals ----

// The roster of global paint buffers (taken and given back by the page).
extern PaintBuffer *PaintDestinationPBuf, *PaintUndoMaskPBuf, *PaintUndoPBuf,
    *PaintGeometryRefreshPBuf, *PaintMaskPBuf, *PaintRevealPBuf, *PaintSavePBuf, *PaintMaskSavePBuf,
    *PaintShowPBuf, *PaintRecentPBuf[3], *PaintFrontPBuf, *PaintBackPBuf, *PaintShowZoomedPBuf,
    *PaintBothRevealPBuf, *PaintDestMaskBufferPBuf, *PaintMaskZoomedPBuf;

extern int CanvasModified, MaskModified, ScreenModified;
extern int PaintCustomMedium, PaintDisplayMedium, PaintWipeMedium, PaintFillMedium;
extern float PaintMaskTransparencyValue, PaintShowTransparencyValue;
extern int PaintReverseMaskLock, PaintReverseMask;
extern PaintColour PaintColorYuv;
extern PaintNumeric PaintRollXNumeric, PaintRollYNumeric;
extern int PaintAutoPlayOffset, PaintAutoPlayByDistance, PaintAutoPlayByStroke,
    PaintAutoPlayBackward, paintAutoType, PaintAutoDirection, paintAutoUser, PaintAutoImage,
    PaintAutoRandom, PaintAutoWriteOn, PaintAutoGain;
extern int PaintLineConstraint, PaintLineMultiple, PaintCanvasGeomEqualSides, PaintCanvasGeomMode;
extern float PaintLineAngle;
extern int PaintSpacing, PaintContAirbrush;
extern int PaintDelayPrepare, PaintWait;
extern int PaintCanvasMode, PaintSetupMode, PaintDisplayMenu;
extern PaintNumeric PaintFrameNumeric, PaintFramesNumeric, PaintFrameRateNumeric;
extern int PaintFlipType;
extern int PaintGridXRes, PaintGridYRes, paintGridLockType, PaintGuideType;

// Geometry settings (the geometry menu and the resets of all paint settings).
extern char paintKeyName[PAINT_NAME_SIZE];
extern int paintKeySource, paintGeometryCutMedium;
extern int gPaintTextureCutPaste, paintGeometryRegen, paintGeometryAutoKey,
    paintGeometryAutoPolyPoint;
extern int paintGeometryType, paintGeometryLastType;
extern int paintGeometryIconType;
extern int paintGeometryDrawType, paintLineGeometryDrawType, paintGeometryAuxDrawType,
    paintGeometryPasteBlendType, paintGeometryInterpType, paintGeometryShapeInterpType,
    paintGeometryField, paintGeometryOpenPoly, paintGeometryExtrudeColour, paintGeometryGradient,
    paintGeometryDropShadow, paintGeometryDisplayType, paintGeometryEditType,
    paintGeometryEditSubType, paintGeometryTackType;
extern int paintGeometryPrefControlPoints, paintGeometryPrefTangentPoints,
    paintGeometryPrefThickLine, paintGeometryPrefSolidLine, paintGeometryPrefPointInk,
    paintGeometryPrefAllObjects;
extern int paintGeometryCutSequence, paintGeometryPixelRatio, paintKeepCutSelected;
extern int paintAutoGotoEdit;
extern int paintSubMenu, currentShowPoint;
extern PaintNumeric paintGeometryAntialiasNumeric, paintGeometryPasteStepNumeric,
    paintGeometryWireWidthNumeric, paintGeometryShadShearXNumeric, paintGeometryShadShearYNumeric,
    paintGeometryShadSoftnessNumeric, paintGeometryShadColourNumeric,
    paintGeometryEmbossOffsetNumeric, paintGeometryEmbossLdirNumeric,
    paintGeometryStartFrameNumeric, paintGeometryEndFrameNumeric, paintGeometryTextSizeNumeric,
    paintGeometryTextKernNumeric, paintGeometryTextItalizeNumeric, paintGeometryCountNumeric,
    paintGeometrySelectionNumeric;
extern PaintFloatNumeric paintGeometryTransformTXNumeric, paintGeometryTransformTYNumeric,
    paintGeometryTransformSXNumeric, paintGeometryTransformSYNumeric,
    paintGeometryTransformRZNumeric, paintGeometryShadScaleXNumeric, paintGeometryShadScaleYNumeric;
extern char paintGeometryTextFont[PAINT_NAME_SIZE];
