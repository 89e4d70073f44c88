// A stroke's settings shown in the paint menus (the globals the menu rows are bound to, then
// the rows updated), and a stroke's brush put in force for the time of its drawing with the
// operator's own brush waiting in the scratch slot.
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintbrush.h"
#include "paint/paintdab.h"
#include "paint/paintstate.h"
#include "strokes/strokedraw.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Carries a stroke's settings into the global paint settings along two separate paths. For
// display, p_paintUpdateMenu copies the stroke into the globals and tells the menu which ones
// changed. For drawing, PaintSetBrushArg saves the current brush in the scratch slot and then
// overwrites the brush globals without updating any row, and PaintUnsetBrushArg loads the slot
// back. There is one scratch slot, so each set needs its unset before the next set, or the
// stroke's brush is saved over the operator's.
char paintCorrectPasteName[PAINT_NAME_SIZE] = "Paste";
char paintGeometryTextString[STROKE_TEXT_SIZE] = "";
PaintNumeric paintGeometryPolyPointsNumeric = {3, 2, 256, 1};

namespace {

// The menu is given the variable's address, so pass the bound global itself, not a local copy.
void Update(const void* variable) {
    MenuUpdate(variable, 0);
}

// The fraction is cut toward zero, so 7.9 is shown as 7. The numeric's minimum and maximum are not
// applied here.
void SetInt(PaintNumeric* n, float v) {
    n->value = int(v);
    Update(n);
}

void SetFloat(PaintFloatNumeric* n, float v) {
    n->value = v;
    Update(n);
}

void SetSwitch(int* variable, int value) {
    *variable = value;
    Update(variable);
}

void CopySettingsName(char* to, const char* from, size_t size) {
    // Names of different field sizes meet here: the copy is cut to the target.
    const size_t n = from ? strnlen(from, size - 1) : 0;
    // With a null name the length is 0, and memcpy must not be given a null pointer even for no
    // bytes.
    if (n) std::memcpy(to, from, n);
    to[n] = 0;
}

// Without a current viewer the zoom is taken as 1, so a stroke's brush can still be sized.
float SettingsZoom() {
    return ViewingGetCurrentViewer() ? ViewingGetAppliedZoom() : 1.0f;
}

// Both callers run this last, once the brush globals hold their new values. An index outside the
// brush table leaves the pressure map as it was, but the texture and the draw functions are still
// set up.
void BrushFunctionsFor(int brush) {
    if (Brushes && brush >= 0 && brush < BrushItemCount)
        std::memcpy(BrushPressureMap, Brushes[brush].pressureMap, sizeof(BrushPressureMap));
    PaintSetupBrushTexture();
    SetDrawBrushFunctions();
}

} // namespace

int p_geometryIconOfType(int type) {
    switch (type) {
    case STROKE_RECTANGLE:
        return 1;
    case STROKE_CIRCLE:
        return 2;
    case STROKE_ELLIPSE:
        return 3;
    case STROKE_FILL:
        return 6;
    case STROKE_TRIANGLE:
        return 4;
    case STROKE_POLYGON:
        return 5;
    case STROKE_TEXT:
        return 7;
    case STROKE_LINE:
        return 0;
    default:
        // A type with no icon of its own, such as a paste, gives -1, and p_paintUpdateMenu then
        // leaves the icon shown before.
        return -1;
    }
}

// The same x, y and z are refilled by each of the three calls, so each result must be stored
// before the next call. Only the z rotation and the x and y of position and scale are shown.
void p_paintUpdateTransformAndBrush(const PaintStroke* s) {
    if (!s) return;
    float x, y, z;
    p_getTransTXYZ(s, &x, &y, &z);
    SetFloat(&paintGeometryTransformTXNumeric, x);
    SetFloat(&paintGeometryTransformTYNumeric, y);
    p_getTransSXYZ(s, &x, &y, &z);
    SetFloat(&paintGeometryTransformSXNumeric, x);
    SetFloat(&paintGeometryTransformSYNumeric, y);
    p_getTransRXYZ(s, &x, &y, &z);
    SetFloat(&paintGeometryTransformRZNumeric, z);
    SetInt(&BrushSizeNumeric, p_getBrushSize(s));
    SetInt(&BrushRateNumeric, p_getBrushRate(s));
    SetInt(&BrushPressureNumeric, p_getBrushPressure(s));
    SetInt(&BrushJitterNumeric, p_getBrushJitter(s));
    SetInt(&BrushDirectionNumeric, p_getBrushDirection(s));
    SetInt(&BrushRollNumeric, p_getBrushRoll(s));
    SetInt(&BrushColorNumeric, p_getBrushColour(s));
    SetInt(&PaintMaskNumeric, p_getMaskColourValue(s));
}

void p_paintUpdateMenu(const PaintStroke* s) {
    if (!s) return;
    p_paintUpdateTransformAndBrush(s);
    paintGeometryType = s->type;
    const int icon = p_geometryIconOfType(s->type);
    if (icon >= 0) paintGeometryIconType = icon;
    Update(&paintGeometryType);
    Update(&paintGeometryIconType);

    CopySettingsName(PaintFilterName, s->filterName, sizeof PaintFilterName);
    CopySettingsName(PaintLibraryFilterName, s->filterName, sizeof PaintLibraryFilterName);
    Update(PaintLibraryFilterName);
    SetSwitch(&PaintFilter, s->filterOn);

    PaintMedium = s->medium;
    // Media 0 to 2 are displayed as themselves and leave the custom medium alone. Higher ones are
    // displayed as 3 with the custom medium counted from 0: medium 4 gives display 3, custom 1.
    if (s->medium >= 0 && s->medium <= 2) {
        PaintDisplayMedium = s->medium;
    } else {
        PaintCustomMedium = s->medium - 3;
        PaintDisplayMedium = 3;
    }
    Update(&PaintMedium);
    Update(&PaintDisplayMedium);
    Update(&PaintCustomMedium);

    SetSwitch(&BrushSizeSource, s->brushSizeSource);
    SetSwitch(&BrushRateSource, s->brushRateSource);
    SetSwitch(&BrushPressureSource, s->brushPressureSource);
    SetSwitch(&BrushJitterSource, s->brushJitterSource);
    SetSwitch(&BrushDirectionSource, s->brushDirectionSource);
    SetSwitch(&BrushRollSource, s->brushRollSource);
    BrushColorSource = s->brushColourSource;
    // The updated row is bound to the UI source, so that has to be set from the stroke's source
    // first.
    PaintSetBrushColourUISource(BrushColorSource);
    Update(&BrushColorUISource);

    SetInt(&paintGeometryStartFrameNumeric, float(s->startFrame));
    SetInt(&paintGeometryEndFrameNumeric, float(s->endFrame));

    const int slot = paintGeometryType;
    // The slot is the stroke's type. Saving comes first so that the slot takes the values set
    // above; loading first would bring the type's older brush back over them.
    PaintSaveGeometryBrushArg(slot);
    PaintLoadGeometryBrushArg(slot);

    // Cleared before the switch so that nothing carries over from the stroke shown before: a
    // rectangle shown after an extruded paste has no shadow or extrude colour.
    paintGeometryExtrudeColour = paintGeometryDropShadow = paintGeometryGradient =
        paintGeometryOpenPoly = 0;
    switch (s->type) {
    case STROKE_LINE:
        SetSwitch(&paintGeometryGradient, s->gradientType);
        // The line menu counts from 0 where the stroke counts from 1, so draw type 1 is shown as
        // 0. The general draw type below keeps the stroke's own number.
        SetSwitch(&paintLineGeometryDrawType, s->drawType - 1);
        SetSwitch(&paintGeometryDrawType, s->drawType);
        SetInt(&paintGeometryWireWidthNumeric, p_getWireWidth(s));
        break;
    case STROKE_RECTANGLE:
    case STROKE_CIRCLE:
    case STROKE_ELLIPSE:
    case STROKE_TRIANGLE:
        SetSwitch(&paintGeometryGradient, s->gradientType);
        SetSwitch(&paintGeometryShapeInterpType, s->shapeInterp);
        SetSwitch(&paintGeometryDrawType, s->drawType);
        SetInt(&paintGeometryWireWidthNumeric, p_getWireWidth(s));
        break;
    case STROKE_POLYGON:
        SetSwitch(&paintGeometryGradient, s->gradientType);
        SetSwitch(&paintGeometryOpenPoly, s->auxDrawType == 2 ? 1 : 0);
        SetSwitch(&paintGeometryInterpType, s->pointInterp);
        SetSwitch(&paintGeometryShapeInterpType, s->shapeInterp);
        SetSwitch(&paintGeometryDrawType, s->drawType);
        SetInt(&paintGeometryPolyPointsNumeric, float(s->dataPointsCount));
        SetInt(&paintGeometryWireWidthNumeric, p_getWireWidth(s));
        break;
    case STROKE_FILL: {
        SetSwitch(&PaintFillColourSpace, s->fillColourSpace);
        // One bit per channel, and only the group of the stroke's colour space is written. In
        // space 0 a value of 5 turns R and B on and G off; the U, Y and V switches keep their
        // values.
        const int c = s->fillChannelSelect;
        if (s->fillColourSpace == 0) {
            SetSwitch(&PaintFillChannelR, c & 1 ? 1 : 0);
            SetSwitch(&PaintFillChannelG, c & 2 ? 1 : 0);
            SetSwitch(&PaintFillChannelB, c & 4 ? 1 : 0);
        } else if (s->fillColourSpace == 1) {
            SetSwitch(&PaintFillChannelU, c & 8 ? 1 : 0);
            SetSwitch(&PaintFillChannelY, c & 16 ? 1 : 0);
            SetSwitch(&PaintFillChannelV, c & 32 ? 1 : 0);
        }
        SetInt(&FillRangeNumeric, p_getFillRange(s));
        SetInt(&FillSoftnessNumeric, p_getFillSoftness(s));
        break;
    }
    case STROKE_PASTE: {
        int shadow = 0;
        // Types 5 and 6 share shadow 3 and differ only in the extrude colour, which 6 turns on.
        // Values not listed show no shadow.
        switch (s->auxDrawType) {
        case 1:
            shadow = 1;
            break;
        case 3:
            shadow = 2;
            break;
        case 5:
            shadow = 3;
            break;
        case 6:
            shadow = 3;
            paintGeometryExtrudeColour = 1;
            break;
        case 7:
            shadow = 4;
            break;
        default:
            break;
        }
        SetSwitch(&paintGeometryDropShadow, shadow);
        Update(&paintGeometryExtrudeColour);
        // A null or empty correction name is shown as "Paste", replacing the name left by an
        // earlier stroke.
        CopySettingsName(paintCorrectPasteName,
                         s->colourCorrectName && *s->colourCorrectName ? s->colourCorrectName
                                                                       : "Paste",
                         sizeof paintCorrectPasteName);
        Update(paintCorrectPasteName);
        SetSwitch(&paintGeometryPasteBlendType, s->pasteBlendType);
        SetInt(&paintGeometryShadShearXNumeric, p_getShadShearX(s));
        SetInt(&paintGeometryShadShearYNumeric, p_getShadShearY(s));
        SetFloat(&paintGeometryShadScaleXNumeric, p_getShadScaleX(s));
        SetFloat(&paintGeometryShadScaleYNumeric, p_getShadScaleY(s));
        SetInt(&paintGeometryShadColourNumeric, p_getShadColour(s));
        SetInt(&paintGeometryShadSoftnessNumeric, p_getShadSoftness(s));
        SetInt(&paintGeometryEmbossLdirNumeric, p_getEmbossLdir(s));
        SetInt(&paintGeometryEmbossOffsetNumeric, p_getEmbossOffset(s));
        break;
    }
    case STROKE_TEXT:
        SetSwitch(&paintGeometryDrawType, s->drawType);
        SetSwitch(&paintGeometryGradient, s->gradientType);
        SetInt(&paintGeometryWireWidthNumeric, p_getWireWidth(s));
        SetInt(&paintGeometryTextSizeNumeric, p_getTextSize(s));
        SetInt(&paintGeometryTextKernNumeric, p_getTextKern(s));
        SetInt(&paintGeometryTextItalizeNumeric, p_getTextItalize(s));
        CopySettingsName(paintGeometryTextString, s->textString, sizeof paintGeometryTextString);
        Update(paintGeometryTextString);
        CopySettingsName(paintGeometryTextFont, s->textFont, sizeof paintGeometryTextFont);
        Update(paintGeometryTextFont);
        break;
    default:
        SetSwitch(&paintGeometryShapeInterpType, s->shapeInterp);
        SetSwitch(&paintGeometryDrawType, s->drawType);
        break;
    }
}

// A null stroke returns before the save, so it must not be followed by PaintUnsetBrushArg, which
// would load whatever the slot held from before.
void PaintSetBrushArg(const PaintStroke* s, int keepRate) {
    if (!s) return;
    // Has to precede every write below, or the stroke's values would be saved as the operator's.
    PaintSaveGeometryBrushArg(STROKE_BRUSH_SCRATCH_SLOT);
    float size = p_getBrushSize(s);
    if (TextureBrushes) {
        BrushSizeNumeric.value = int(p_worldToScreenBrushSize(SettingsZoom(), size));
    } else {
        float sx, sy, sz;
        p_getTransSXYZ(s, &sx, &sy, &sz);
        // Without texture brushes the size follows the smaller scale and is clamped: at zoom 1,
        // size 40 with scales 2 and 0.5 gives 20, or 15 if the maximum is 15. The texture branch
        // applies neither scale nor limits.
        size *= sx < sy ? sx : sy;
        int v = int(p_worldToScreenBrushSize(SettingsZoom(), size));
        if (v < BrushSizeNumeric.minimum) v = BrushSizeNumeric.minimum;
        if (v > BrushSizeNumeric.maximum) v = BrushSizeNumeric.maximum;
        BrushSizeNumeric.value = v;
    }
    const float rate = p_getBrushRate(s);
    if (keepRate) {
        BrushRateNumeric.value = int(rate);
    } else {
        // A tenth of the rate, cut to a whole number and never below 1: 45 gives 4, and 5 gives 0,
        // raised to 1.
        BrushRateNumeric.value = int(rate / 10);
        if (BrushRateNumeric.value < 1) BrushRateNumeric.value = 1;
    }
    BrushPressureNumeric.value = int(p_getBrushPressure(s));
    BrushJitterNumeric.value = int(p_getBrushJitter(s));
    BrushDirectionNumeric.value = int(p_getBrushDirection(s));
    BrushRollNumeric.value = int(p_getBrushRoll(s));
    BrushColorNumeric.value = int(p_getBrushColour(s));
    BrushSizeSource = s->brushSizeSource;
    BrushRateSource = s->brushRateSource;
    BrushPressureSource = s->brushPressureSource;
    BrushJitterSource = s->brushJitterSource;
    BrushDirectionSource = s->brushDirectionSource;
    BrushRollSource = s->brushRollSource;
    BrushColorSource = s->brushColourSource;
    PaintBrush = int16_t(s->brushType);
    BrushFunctionsFor(PaintBrush);
}

// Loading the slot brings back the values, but the pressure map, texture and draw functions are
// still those set for the stroke. They are set up again from PaintBrush, which must be read after
// the load.
void PaintUnsetBrushArg() {
    PaintLoadGeometryBrushArg(STROKE_BRUSH_SCRATCH_SLOT);
    BrushFunctionsFor(PaintBrush);
}
