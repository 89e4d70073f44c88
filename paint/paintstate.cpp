// The paint settings record, the paint sets and the page globals they are taken from.
#include "paint/paintstate.h"

#include "display/graphics.h"
#include "frame/colordepth.h"
#include "menu/viewing.h"

#include <cstring>
#include <initializer_list>

// Keeps the paint page's current settings in globals and moves them to and from PaintContext
// records. PaintGetContext copies the globals into a record, and PaintUpdateContext stores part of
// a record back, reporting through PaintContextChanges which groups differed.
// PaintSetDefaultSettings puts the medium, brush, filter, correction and fill settings back to
// their starting values without reporting anything. The word functions translate medium and source
// numbers to and from text.
PaintContext gPaintContext[PAINT_SET_COUNT];
int PaintSet = 1;
int OldPaintSet = 1;

PaintColour PaintColor = {0, 0, 0, 0}, MaskColor = {0, 0, 0, 0}, WipeColor = {0, 0, 0, 0},
            OldPaintColor = {0, 0, 0, 0};
int MaskMode = PAINT_MASK_OFF;
int PaintMedium = PAINT_MEDIUM_SOLID;
// The first number of a numeric is its value; the next two are the bounds around it. The record
// functions below carry only the value.
PaintNumeric BrushColorNumeric = {100, 0, 100, 1}, PaintMaskNumeric = {100, 0, 100, 1};
int PaintShowTransp = 1;
int PaintShowSource = 0;
int PaintMenu = PAINT_MENU_RASTER;
int PaintGID = -1;
int paintWashShadeType = 0;
// Apart from the noise entry, these starting values are repeated in PaintSetDefaultSettings, so a
// changed default has to be changed in both places. Noise is neither reset there nor carried in
// the record.
PaintNumeric BrushSizeNumeric = {100, 1, 512, 1}, BrushRateNumeric = {90, 1, 100, 1},
             BrushPressureNumeric = {100, 0, 100, 1}, BrushJitterNumeric = {100, 0, 100, 1},
             BrushDirectionNumeric = {100, 0, 100, 1}, BrushRollNumeric = {100, 0, 100, 1},
             BrushNoiseNumeric = {100, 0, 100, 1};
int BrushSizeSource = PAINT_SOURCE_CONSTANT, BrushRateSource = PAINT_SOURCE_CONSTANT,
    BrushPressureSource = PAINT_SOURCE_PRESSURE, BrushJitterSource = PAINT_SOURCE_OFF,
    BrushDirectionSource = PAINT_SOURCE_DIRECTION, BrushRollSource = PAINT_SOURCE_OFF,
    BrushNoiseSource = PAINT_SOURCE_OFF, BrushColorSource = PAINT_SOURCE_TARGET;
// Follows BrushColorSource through PaintSetBrushColourUISource; 0 here pairs with the target
// source set above. Code that changes the source must call that function too.
int BrushColorUISource = 0;
// Being 16 bits wide, this cannot be passed to Apply, which takes an int reference, so
// PaintUpdateContext compares and stores it by hand.
int16_t PaintBrush = 0;
int PaintFilter = 0;
char PaintFilterName[PAINT_NAME_SIZE] = "Soften_medium";
// Changes together with PaintFilterName, both in PaintUpdateContext and in
// PaintSetDefaultSettings.
char PaintLibraryFilterName[PAINT_NAME_SIZE] = "Soften_medium";
char paintCorrectFrontName[PAINT_NAME_SIZE] = "Linear",
     paintCorrectBackName[PAINT_NAME_SIZE] = "Linear",
     paintCorrectDestName[PAINT_NAME_SIZE] = "Linear",
     paintCorrectMaskName[PAINT_NAME_SIZE] = "Linear",
     paintCorrectSaveName[PAINT_NAME_SIZE] = "Linear",
     paintCorrectMaskSaveName[PAINT_NAME_SIZE] = "Linear";
int PaintFillColourSpace = 0;
int PaintFillChannelR = 1, PaintFillChannelG = 1, PaintFillChannelB = 1, PaintFillChannelU = 1,
    PaintFillChannelY = 1, PaintFillChannelV = 1;
// The range starts at 50 whatever the channel depth; only PaintSetDefaultSettings adapts it to 12
// bits.
PaintNumeric FillRangeNumeric = {50, 0, 4095, 1}, FillSoftnessNumeric = {100, 0, 100, 1};
int PaintWideScreen = 0, PaintBoth = 0, PaintShow = 0;

// With no initialisers these start as null, as static storage guarantees, so they must be set
// before use.
PaintBuffer *PaintDestinationPBuf, *PaintUndoMaskPBuf, *PaintUndoPBuf, *PaintGeometryRefreshPBuf,
    *PaintMaskPBuf, *PaintRevealPBuf, *PaintSavePBuf, *PaintMaskSavePBuf, *PaintShowPBuf,
    *PaintRecentPBuf[3], *PaintFrontPBuf, *PaintBackPBuf, *PaintShowZoomedPBuf,
    *PaintBothRevealPBuf, *PaintDestMaskBufferPBuf, *PaintMaskZoomedPBuf;

// Raised by whatever alters the pixels: a stamp stroke sets ScreenModified together with
// CanvasModified or MaskModified, and sets all three when it paints canvas and mask at once.
int CanvasModified = 0, MaskModified = 0, ScreenModified = 0;
int PaintCustomMedium = 0, PaintDisplayMedium = 0, PaintWipeMedium = 0, PaintFillMedium = 0;
float PaintMaskTransparencyValue = 0.5f, PaintShowTransparencyValue = 0.5f;
int PaintReverseMaskLock = 0, PaintReverseMask = 0;
PaintColour PaintColorYuv = {0, 0, 0, 0};
PaintNumeric PaintRollXNumeric = {0, -4096, 4096, 1}, PaintRollYNumeric = {0, -4096, 4096, 1};
int PaintAutoPlayOffset = 0, PaintAutoPlayByDistance = 0, PaintAutoPlayByStroke = 0,
    PaintAutoPlayBackward = 0, paintAutoType = 0, PaintAutoDirection = 0, paintAutoUser = 0,
    PaintAutoImage = 0, PaintAutoRandom = 2000, PaintAutoWriteOn = 1, PaintAutoGain = 100;
int PaintLineConstraint = 0, PaintLineMultiple = 0, PaintCanvasGeomEqualSides = 0,
    PaintCanvasGeomMode = 0;
float PaintLineAngle = 45.0f;
int PaintSpacing = 0, PaintContAirbrush = 0;
int PaintDelayPrepare = 1, PaintWait = 0;
int PaintCanvasMode = 1, PaintSetupMode = 0, PaintDisplayMenu = 0;
PaintNumeric PaintFrameNumeric = {1, 1, 1, 1}, PaintFramesNumeric = {1, 1, 1, 1},
             PaintFrameRateNumeric = {30, 1, 60, 1};
int PaintFlipType = 0;
int PaintGridXRes = 20, PaintGridYRes = 10, paintGridLockType = 0, PaintGuideType = 0;

char paintKeyName[PAINT_NAME_SIZE] = "None";
int paintKeySource = 0, paintGeometryCutMedium = 0;
int gPaintTextureCutPaste = 1, paintGeometryRegen = 1, paintGeometryAutoKey = 1,
    paintGeometryAutoPolyPoint = 1;
int paintGeometryType = 8, paintGeometryLastType = 8;
int paintGeometryIconType = 8;
int paintGeometryDrawType = 1, paintLineGeometryDrawType = 0, paintGeometryAuxDrawType = 0,
    paintGeometryPasteBlendType = 0, paintGeometryInterpType = 0, paintGeometryShapeInterpType = 0,
    paintGeometryField = 0, paintGeometryOpenPoly = 0, paintGeometryExtrudeColour = 0,
    paintGeometryGradient = 0, paintGeometryDropShadow = 0, paintGeometryDisplayType = 0,
    paintGeometryEditType = 0, paintGeometryEditSubType = 0, paintGeometryTackType = 0;
int paintGeometryPrefControlPoints = 1, paintGeometryPrefTangentPoints = 1,
    paintGeometryPrefThickLine = 1, paintGeometryPrefSolidLine = 1, paintGeometryPrefPointInk = 1,
    paintGeometryPrefAllObjects = 0;
int paintGeometryCutSequence = 0, paintGeometryPixelRatio = 1, paintKeepCutSelected = 0;
int paintAutoGotoEdit = 1;
int paintSubMenu = 0, currentShowPoint = 0;
// The start and end frames begin at opposite bounds, 1 and 90000, so the initial span covers the
// whole permitted range.
PaintNumeric paintGeometryAntialiasNumeric = {2, 1, 8, 1},
             paintGeometryPasteStepNumeric = {8, 1, 100, 1},
             paintGeometryWireWidthNumeric = {2, 1, 20, 1},
             paintGeometryShadShearXNumeric = {0, -100, 100, 1},
             paintGeometryShadShearYNumeric = {0, -100, 100, 1},
             paintGeometryShadSoftnessNumeric = {0, 0, 100, 1},
             paintGeometryShadColourNumeric = {100, 0, 100, 1},
             paintGeometryEmbossOffsetNumeric = {2, 0, 100, 1},
             paintGeometryEmbossLdirNumeric = {1, 0, 7, 1},
             paintGeometryStartFrameNumeric = {1, 1, 90000, 1},
             paintGeometryEndFrameNumeric = {90000, 1, 90000, 1},
             paintGeometryTextSizeNumeric = {50, 1, 1000, 1},
             paintGeometryTextKernNumeric = {0, -100, 100, 1},
             paintGeometryTextItalizeNumeric = {0, -100, 100, 1},
             paintGeometryCountNumeric = {0, 0, 10000, 1},
             paintGeometrySelectionNumeric = {1, 1, 10000, 1};
// These need the float type: an integer numeric would cut the 0.01 used by the scale entries to 0.
PaintFloatNumeric paintGeometryTransformTXNumeric = {0, -100000, 100000, 1},
                  paintGeometryTransformTYNumeric = {0, -100000, 100000, 1},
                  paintGeometryTransformSXNumeric = {1, -1000, 1000, 0.01f},
                  paintGeometryTransformSYNumeric = {1, -1000, 1000, 0.01f},
                  paintGeometryTransformRZNumeric = {0, -36000, 36000, 1},
                  paintGeometryShadScaleXNumeric = {1, -100, 100, 0.01f},
                  paintGeometryShadScaleYNumeric = {1, -100, 100, 0.01f};
char paintGeometryTextFont[PAINT_NAME_SIZE] = "Times-Roman";

namespace {

// Indexed by medium number, so the order must follow the PAINT_MEDIUM_ values. A medium added
// without a word would leave a null entry here, which PaintMediumFromWord would pass to strcmp.
const char* const mediumWords[PAINT_MEDIUM_COUNT] = {
    "solid", "clone",      "restore",         "wash", "shade", "smear", "drag",
    "morph", "impression", "recursive_clone", "stamp"};
// Indexed by source number. The size 8 is repeated in PaintSourceWord's range check, so the two
// must change together.
const char* const sourceWords[8] = {"off",   "constant", "pressure", "direction",
                                    "front", "back",     "save",     "target"};

// Expects room for PAINT_NAME_SIZE bytes in to, while from may be a shorter literal. Longer names
// are cut to PAINT_NAME_SIZE - 1 characters, so the result is always terminated. "Linear" copies 6
// bytes and zeroes all the others.
void CopyName(char* to, const char* from) {
    if (to == from) return;
    // The rest is cleared too: records compare and store the same whatever was there before.
    size_t n = strnlen(from, PAINT_NAME_SIZE - 1);
    memmove(to, from, n);
    memset(to + n, 0, PAINT_NAME_SIZE - n);
}

// Stores value into global when they differ; raises flag then.
void Apply(int& global, int value, int& flag) {
    // The flag is raised but never lowered, which lets several settings share one. If size stays
    // 100 and rate goes from 90 to 50, the shared brush flag ends as 1. The caller has to clear it
    // first.
    if (global != value) {
        global = value;
        flag = 1;
    }
}

void ApplyName(char* global, const char* value, int& flag) {
    // The comparison stops at the terminator, so bytes behind it cannot make equal names look
    // different.
    if (strncmp(global, value, PAINT_NAME_SIZE) != 0) {
        CopyName(global, value);
        flag = 1;
    }
}

} // namespace

// Returns null for a number outside the table, so callers must check before using the text.
const char* PaintMediumWord(int medium) {
    return medium >= 0 && medium < PAINT_MEDIUM_COUNT ? mediumWords[medium] : nullptr;
}

// Needs an exact match, case included. A null or unknown word gives -1, which PaintMediumWord in
// turn maps to null.
int PaintMediumFromWord(const char* word) {
    for (int i = 0; word && i < PAINT_MEDIUM_COUNT; i++)
        if (strcmp(word, mediumWords[i]) == 0) return i;
    return -1;
}

const char* PaintSourceWord(int source) {
    return source >= 0 && source < 8 ? sourceWords[source] : nullptr;
}

// Takes a snapshot: names are copied into the record's own arrays, so later changes to the globals
// do not reach it. The record must have been allocated by the caller.
void PaintGetContext(PaintContext* c) {
    c->paint_colour = PaintColor;
    c->mask_mode = MaskMode;
    c->medium = PaintMedium;
    c->brush_colour = BrushColorNumeric.value;
    c->mask_value = PaintMaskNumeric.value;
    c->mask_colour = MaskColor;
    c->wipe_colour = WipeColor;
    c->show_transparent = PaintShowTransp;
    // One global feeds both transparency fields, so they are equal in any record taken here.
    c->mask_transparent = PaintShowTransp;
    c->show_source = PaintShowSource;
    c->paint_menu = PaintMenu;
    // The cast drops any fraction, so a zoom of 2.5 would be recorded as 2.
    c->zoom = int(ViewingGetZoom());
    c->paint_window = PaintGID;
    c->main_window = WindowGID;
    c->wash_shade_type = paintWashShadeType;
    c->brush_size = BrushSizeNumeric.value;
    c->brush_rate = BrushRateNumeric.value;
    c->brush_pressure = BrushPressureNumeric.value;
    c->brush_jitter = BrushJitterNumeric.value;
    c->brush_direction = BrushDirectionNumeric.value;
    c->brush_roll = BrushRollNumeric.value;
    c->brush_size_source = BrushSizeSource;
    c->brush_rate_source = BrushRateSource;
    c->brush_pressure_source = BrushPressureSource;
    c->brush_jitter_source = BrushJitterSource;
    c->brush_direction_source = BrushDirectionSource;
    c->brush_roll_source = BrushRollSource;
    c->brush_colour_source = BrushColorSource;
    c->brush_type = PaintBrush;
    c->filter = PaintFilter;
    CopyName(c->filter_name, PaintFilterName);
    CopyName(c->correct_front_name, paintCorrectFrontName);
    CopyName(c->correct_back_name, paintCorrectBackName);
    CopyName(c->correct_target_name, paintCorrectDestName);
    CopyName(c->correct_mask_name, paintCorrectMaskName);
    CopyName(c->correct_save_name, paintCorrectSaveName);
    CopyName(c->correct_save_mask_name, paintCorrectMaskSaveName);
    c->fill_colour_space = PaintFillColourSpace;
    c->fill_channel_r = PaintFillChannelR;
    c->fill_channel_g = PaintFillChannelG;
    c->fill_channel_b = PaintFillChannelB;
    c->fill_channel_u = PaintFillChannelU;
    c->fill_channel_y = PaintFillChannelY;
    c->fill_channel_v = PaintFillChannelV;
    c->fill_range = FillRangeNumeric.value;
    c->fill_softness = FillSoftnessNumeric.value;
    c->wide_screen = PaintWideScreen;
    // StampStroke reads both and show from the record rather than from the globals, so a change to
    // PaintBoth or PaintShow affects a stroke only after a new snapshot.
    c->both = PaintBoth;
    c->show = PaintShow;
}

// Stores only part of the record. Paint, mask and wipe colours, mask mode and value, the show,
// both and wide screen switches, menu, zoom and windows are left as they are. Numbers go in
// unclamped, so the record must already respect the numerics' bounds. Passing back an unchanged
// snapshot raises no flag.
void PaintUpdateContext(const PaintContext* c, PaintContextChanges* ch) {
    *ch = PaintContextChanges{};
    // Handled without Apply because the UI source has to be brought into line whenever the colour
    // source changes.
    if (BrushColorSource != c->brush_colour_source) {
        BrushColorSource = c->brush_colour_source;
        PaintSetBrushColourUISource(c->brush_colour_source);
        ch->colour = 1;
    }
    Apply(PaintMedium, c->medium, ch->medium);
    // Shares the medium flag, so a new shade type under the same medium still counts as a medium
    // change.
    Apply(paintWashShadeType, c->wash_shade_type, ch->medium);
    Apply(BrushSizeNumeric.value, c->brush_size, ch->brush);
    Apply(BrushRateNumeric.value, c->brush_rate, ch->brush);
    Apply(BrushPressureNumeric.value, c->brush_pressure, ch->brush);
    Apply(BrushJitterNumeric.value, c->brush_jitter, ch->brush);
    Apply(BrushDirectionNumeric.value, c->brush_direction, ch->brush);
    Apply(BrushRollNumeric.value, c->brush_roll, ch->brush);
    // The colour flag may already be up from the source check above; an equal value here leaves it
    // up.
    Apply(BrushColorNumeric.value, c->brush_colour, ch->colour);
    Apply(BrushSizeSource, c->brush_size_source, ch->brush);
    Apply(BrushRateSource, c->brush_rate_source, ch->brush);
    Apply(BrushPressureSource, c->brush_pressure_source, ch->brush);
    Apply(BrushJitterSource, c->brush_jitter_source, ch->brush);
    Apply(BrushDirectionSource, c->brush_direction_source, ch->brush);
    Apply(BrushRollSource, c->brush_roll_source, ch->brush);
    // Compared at full int width, then narrowed to 16 bits, so the record's brush number must fit
    // in an int16_t.
    if (PaintBrush != c->brush_type) {
        PaintBrush = int16_t(c->brush_type);
        ch->brush = 1;
    }
    Apply(PaintFilter, c->filter, ch->filter);
    // Both filter names are replaced as a pair, and only when the current one differs from the
    // record.
    if (strncmp(PaintFilterName, c->filter_name, PAINT_NAME_SIZE) != 0) {
        CopyName(PaintFilterName, c->filter_name);
        CopyName(PaintLibraryFilterName, c->filter_name);
    }
    ApplyName(paintCorrectFrontName, c->correct_front_name, ch->correct_front);
    ApplyName(paintCorrectBackName, c->correct_back_name, ch->correct_back);
    ApplyName(paintCorrectDestName, c->correct_target_name, ch->correct_target);
    ApplyName(paintCorrectMaskName, c->correct_mask_name, ch->correct_mask);
    ApplyName(paintCorrectSaveName, c->correct_save_name, ch->correct_save);
    ApplyName(paintCorrectMaskSaveName, c->correct_save_mask_name, ch->correct_save_mask);
    // Fill settings are stored outright and have no flag in ch, so a caller that needs to know
    // whether they changed must compare them beforehand.
    PaintFillColourSpace = c->fill_colour_space;
    PaintFillChannelR = c->fill_channel_r;
    PaintFillChannelG = c->fill_channel_g;
    PaintFillChannelB = c->fill_channel_b;
    PaintFillChannelU = c->fill_channel_u;
    PaintFillChannelY = c->fill_channel_y;
    PaintFillChannelV = c->fill_channel_v;
    FillRangeNumeric.value = c->fill_range;
    FillSoftnessNumeric.value = c->fill_softness;
}

// Maps a colour source to its UI number: target 0, front 1, back 2, save 3. The result tells
// whether the source has a number of its own.
int PaintSetBrushColourUISource(int source) {
    switch (source) {
    case PAINT_SOURCE_FRONT:
        BrushColorUISource = 1;
        return 1;
    case PAINT_SOURCE_BACK:
        BrushColorUISource = 2;
        return 1;
    case PAINT_SOURCE_SAVE:
        BrushColorUISource = 3;
        return 1;
    case PAINT_SOURCE_TARGET:
        BrushColorUISource = 0;
        return 1;
    }
    // Other sources, such as constant or pressure, also show as 0. Only the return value separates
    // them from target.
    BrushColorUISource = 0;
    return 0;
}

// Writes the globals directly and raises no change flags, so callers must refresh whatever depends
// on them. Colours, mask settings and the show and both switches keep their values.
void PaintSetDefaultSettings() {
    PaintMedium = PAINT_MEDIUM_SOLID;
    paintWashShadeType = 0;
    BrushSizeNumeric.value = 100;
    BrushRateNumeric.value = 90;
    BrushPressureNumeric.value = BrushJitterNumeric.value = BrushDirectionNumeric.value =
        BrushRollNumeric.value = BrushColorNumeric.value = 100;
    BrushSizeSource = BrushRateSource = PAINT_SOURCE_CONSTANT;
    BrushPressureSource = PAINT_SOURCE_PRESSURE;
    BrushJitterSource = BrushRollSource = PAINT_SOURCE_OFF;
    BrushDirectionSource = PAINT_SOURCE_DIRECTION;
    BrushColorSource = PAINT_SOURCE_TARGET;
    // Must come after BrushColorSource is assigned, since it is derived from that value.
    PaintSetBrushColourUISource(BrushColorSource);
    PaintBrush = 0;
    PaintFilter = 0;
    CopyName(PaintFilterName, "Soften_medium");
    CopyName(PaintLibraryFilterName, "Soften_medium");
    // The list holds pointers to the global arrays, so CopyName writes into the arrays themselves.
    for (char* name : {paintCorrectFrontName, paintCorrectBackName, paintCorrectDestName,
                       paintCorrectMaskName, paintCorrectSaveName, paintCorrectMaskSaveName})
        CopyName(name, "Linear");
    PaintFillColourSpace = 0;
    PaintFillChannelR = PaintFillChannelG = PaintFillChannelB = 1;
    PaintFillChannelU = PaintFillChannelY = PaintFillChannelV = 1;
    // Scales the range with channel depth: 12 bits have 16 times as many levels as 8, and 50 * 16
    // = 800. Any depth other than 12 gets 50.
    FillRangeNumeric.value = ClrGetBitPerChnl() == 12 ? 800 : 50;
    FillSoftnessNumeric.value = 100;
}
