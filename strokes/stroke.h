// The stroke model of the paint page: the stroke record with its channel tree, point arrays,
// shape keys and saved state; stroke lists, their creation, disposal, linking and queries; the
// settings record through which the page's settings reach a stroke; the channel getters; the
// recorded 16-bit points of auto paint; and the settings the model asks of the page, behind one
// small provider so that the model runs without a page.
#pragma once

#include "paint/paintstrategy.h"
#include "paint/paintstrokehooks.h"

#include <cstdint>
#include <cstdio>

struct Channel;

constexpr int STROKE_NAME_SIZE = 1024; // filterName
constexpr int STROKE_TEXT_SIZE = 1025; // textString, textFont: 1024 characters and the end
constexpr int STROKE_TEXT_MAX = 1024;
// Largest point count of one array: more is refused like exhausted memory.
constexpr int STROKE_MAX_POINTS = 1 << 22;

enum {
    STROKE_RECTANGLE = 0,
    STROKE_CIRCLE = 1,
    STROKE_ELLIPSE = 2,
    STROKE_FILL = 3,
    STROKE_TRIANGLE = 4,
    STROKE_POLYGON = 5,
    STROKE_PASTE = 6,
    STROKE_TEXT = 7,
    STROKE_LINE = 8,
};
constexpr int GRAPHICS_WIREFRAME = 1;
constexpr int GRADIENT_OFF = 0;

// One key shape of a stroke: a full copy of its outline at a frame.
struct ShapeRecord {
    char* name;
    float frame;
    int32_t dataPointsCount;
    uint8_t dataPointsSize;
    uint8_t dataPointsType; // always 0: shape arrays hold floats
    float* dataPoints;
    float* leftTangentDataPoints;
    float* rightTangentDataPoints;
    float* autoContinuityTangentDataPoints;
    ShapeRecord* prev;
    ShapeRecord* next;
};

struct PaintStroke {
    char* name;
    char* pastePrefixName;
    char* pasteName;
    char* colourCorrectName;
    uint8_t type, alternateDefine, pasteBlendType, fillChannelSelect, fillColourSpace, drawType;
    int8_t selected;
    uint8_t hide, auxDrawType, pointInterp;
    int16_t medium, maskmode, filterOn;
    char filterName[STROKE_NAME_SIZE];
    char textString[STROKE_TEXT_SIZE];
    char textFont[STROKE_TEXT_SIZE];
    void* textLayout; // the text generator's outline; built and freed by the text drawing
    int32_t startFrame, endFrame, brushType;

    Channel* rootChannel;
    Channel *brushGroup, *brushSize, *brushRate, *brushPressure, *brushJitter, *brushDirection,
        *brushRoll, *brushColour;
    int32_t brushSizeSource, brushRateSource, brushPressureSource, brushJitterSource,
        brushDirectionSource, brushRollSource, brushColourSource;
    int32_t gradientType;
    Channel *gradientGroup, *gradientStartGroup, *gradientEndGroup, *gradientStartColourGroup,
        *gradientEndColourGroup;
    Channel *gradientStartX, *gradientStartY, *gradientStartR, *gradientStartG, *gradientStartB,
        *gradientStartA;
    Channel *gradientEndX, *gradientEndY, *gradientEndR, *gradientEndG, *gradientEndB,
        *gradientEndA;
    Channel *transformGroup, *transformTx, *transformTy, *transformSx, *transformSy, *transformRz,
        *transformCx, *transformCy;
    Channel *colour1Group, *colour1R, *colour1G, *colour1B;
    Channel *colour2Group, *colour2R, *colour2G, *colour2B;
    Channel *colour3Group, *colour3R, *colour3G, *colour3B;
    Channel *shapeGroup, *shapeN;
    Channel *wireframeGroup, *wireWidth;
    Channel *cutoutGroup, *embossGroup, *embossOffset, *embossLightDir, *shadowGroup, *shadowShearX,
        *shadowShearY, *shadowScaleX, *shadowScaleY, *shadowSoftness, *shadowOpacity;
    Channel *fillGroup, *fillRange, *fillSoftness;
    Channel *maskGroup, *maskColour;
    Channel *textGroup, *textSize, *textKern, *textItalic;
    int32_t textCacheSize, textCacheKern, textCacheItalic, textCacheSubdivision;

    float clone[4];
    int16_t framebufferSize[2];
    float framebufferCenter[2];
    ShapeRecord* shapes;
    uint8_t shapeInterp;
    int32_t shapeCount;
    uint8_t dataPointsSize, dataPointsType;
    int32_t dataPointsCount;
    void* dataPoints;
    float* leftTangentDataPoints;
    float* rightTangentDataPoints;
    float* autoContinuityTangentDataPoints;
    int16_t pasteSequence, pasteSequenceStart, pasteSequenceEnd;

    // Saved state for undo.
    int32_t savedValid;
    char* savedColourCorrectName;
    uint8_t savedPasteBlendType, savedFillChannelSelect, savedFillColourSpace, savedDrawType,
        savedAuxDrawType, savedPointInterp;
    int16_t savedMedium, savedMaskmode, savedFilterOn;
    char savedFilterName[STROKE_NAME_SIZE];
    char savedTextString[STROKE_TEXT_SIZE];
    char savedTextFont[STROKE_TEXT_SIZE];
    int32_t savedStartFrame, savedEndFrame, savedBrushType;
    int32_t savedBrushSizeSource, savedBrushRateSource, savedBrushPressureSource,
        savedBrushJitterSource, savedBrushDirectionSource, savedBrushRollSource,
        savedBrushColourSource;
    ShapeRecord* savedShapes;
    uint8_t savedShapeInterp;
    int32_t savedShapeCount;
    int32_t savedDataPointsCount;
    void* savedDataPoints;
    float *savedLeftTangentDataPoints, *savedRightTangentDataPoints,
        *savedAutoContinuityTangentDataPoints;
    Channel* savedChannels;
    int32_t savedGradientType;

    // Slots of the paint-both and cut passes: the stroke's own values while a pass is in force,
    // kept apart from the undo state so that a pass never disturbs a pending undo.
    int32_t passActive; // 0 none, 1 paint both, 2 cut
    int32_t passChangeDrawTypes;
    int16_t passMedium, passFilterOn;
    uint8_t passDrawType, passAuxDrawType, passPasteBlendType;
    Channel* parkedColourChannels[9];
    Channel* parkedBrushColour;

    float transformPosition[2];
    float boundingBox[4];
    float origCxy[2];
    PaintStroke* next;
    PaintStroke* prev;
};

// Four 16-bit levels r, g, b, a.
struct StrokeColour {
    uint16_t r, g, b, a;
};

// The settings of the page that reach a stroke, and which one to apply (0 all).
struct StrokeArgsRecord {
    int32_t setting;
    int32_t type, drawType, auxDrawType, gradientType, pasteBlendType, pointInterp, shapeInterp;
    int32_t brushSize, brushRate, brushPressure, brushColour, brushJitter, brushDirection,
        brushRoll;
    int32_t brushSizeSource, brushRateSource, brushPressureSource, brushColourSource,
        brushJitterSource, brushDirectionSource, brushRollSource;
    int32_t medium, filterOn, fillColourSpace;
    int32_t fillChannelR, fillChannelG, fillChannelB, fillChannelY, fillChannelU, fillChannelV;
    StrokeColour colour1, colour2, colour3, gradientStartColour, gradientEndColour;
    int32_t gradientStartAlpha, gradientEndAlpha;
    float gradientStartX, gradientStartY, gradientEndX, gradientEndY;
    float maskColour;
    float rotateX, rotateY, rotateZ, scaleX, scaleY, scaleZ, translateX, translateY, translateZ,
        centreX, centreY;
    int32_t startFrame, endFrame;
    float wireWidth;
    float shadowShearX, shadowShearY, shadowScaleX, shadowScaleY, shadowOpacity, shadowSoftness;
    float fillRange, fillSoftness;
    float embossLightDir, embossOffset;
    char filterName[STROKE_NAME_SIZE];
    int32_t cloneX, cloneY, cloneOriginX, cloneOriginY;
    int32_t brushType, maskmode;
    float textSize, textKern, textItalic;
    char textString[STROKE_TEXT_SIZE];
    char textFont[STROKE_TEXT_SIZE];
};

// What the model needs of the paint page. The page fills it at start-up; until then (and in the
// tests) a table of fixed settings answers.
struct StrokeSettingsProvider {
    void (*loadStrokeArgs)(StrokeArgsRecord* args); // every field but the setting number
    int (*getBrushSizeNumeric)();
    void (*setBrushSizeNumeric)(int size);
    float (*geometryFrame)();
    float (*appliedZoom)();
    int (*autoKey)();
    int (*brushSizeInPixels)(int size); // PaintGetBrushSizeInPixels
    int (*brushRate)();                 // the page's current brush rate numeric
    const char* (*correctPasteName)();  // the paste colour-correction name
    // The channel an applied single setting concerns, to be made current in the page's channel
    // editor; may stay empty.
    void (*trackChannel)(Channel* channel);
};
// Set while gradients are drawn into the mask.
extern int gGradientMaskDraw;
extern StrokeSettingsProvider StrokeSettings;
// The table-filled provider and the settings it answers with (tests change them).
void StrokeSettingsUseTable();
extern StrokeArgsRecord StrokeTableArgs;
extern int StrokeTableBrushSize, StrokeTableAutoKey, StrokeTableBrushRate;
extern float StrokeTableFrame, StrokeTableZoom;

// Lists held by the page.
extern PaintStroke *paintGeometryStrokes, *paintCutPasteStrokes, *savePaintGeometryStrokes,
    *savePaintCutPasteStrokes, *paintAutoStrokePtr; // currentPaintStroke: paintstrategy.h
extern int paintGeometryMenu; // 1 graphics world, 2 cut/paste world, else none

// ---- Creation and disposal ----
PaintStroke* p_allocateStroke(int valuesPerPoint, int pointType);
void* p_newStrokeData(int count, int valuesPerPoint, int pointType);
size_t p_strokeDataBytes(int count, int valuesPerPoint, int pointType);
PaintStroke* p_newStroke(int type, int drawType, int count, StrokeColour c1, StrokeColour c2,
                         StrokeColour c3, const char* name, const char* pasteName,
                         const char* correctName, const char* prefixName, int valuesPerPoint,
                         int pointType);
PaintStroke* p_addStroke(PaintStroke** head, int type, int drawType, int count, StrokeColour c1,
                         StrokeColour c2, StrokeColour c3, const char* pasteName,
                         const char* correctName);
void p_disposeStroke(PaintStroke** stroke);
void p_disposeStrokeChannels(PaintStroke* stroke);
void p_disposeAllStrokes(PaintStroke** head, int toUndo);

// ---- Linking and queries ----
void p_appendStroke(PaintStroke** head, PaintStroke* stroke);
void p_prependStroke(PaintStroke** head, PaintStroke* stroke);
void p_unlinkStroke(PaintStroke** head, PaintStroke* stroke);
PaintStroke* p_tailStroke(PaintStroke* stroke);
void p_setStrokeNames(PaintStroke* list);
int p_countStrokes(const PaintStroke* list, int all);
int p_getStrokeNumber(const PaintStroke* list, const PaintStroke* stroke, int all);
int p_strokeInList(const PaintStroke* list, const PaintStroke* stroke);
int p_strokePasteNameInList(const PaintStroke* list, const char* name);
int p_countStrokePoints(const PaintStroke* list);
void p_printStroke(const PaintStroke* stroke, const char* message);

// ---- Channels ----
void p_makeStrokeChannels(PaintStroke* stroke);
void p_setStrokeChannelDefaults(PaintStroke* stroke);
void p_setStrokeChannelClipping(PaintStroke* stroke);
void p_copyStrokeChannels(const PaintStroke* source, PaintStroke* destination);
Channel* p_makeAnimHier(PaintStroke* list, int all);
void p_freeAnimHier(Channel** group);
void p_selectStrokeChannel(PaintStroke* list, int select, float version);
void p_setChannelAtGeometryFrame(Channel* leaf, float value);
void p_setColourChannels(Channel* r, Channel* g, Channel* b, uint32_t word1, uint32_t word2);
void p_setColourChannelValues(Channel* r, Channel* g, Channel* b, float rv, float gv, float bv);
float p_getGeometryFrame();
float p_getLeaf(const Channel* leaf); // value at the geometry frame, 0 for none
void p_getColour1(const PaintStroke* s, float out[4]);
void p_getColour2(const PaintStroke* s, float out[4]);
void p_getColour3(const PaintStroke* s, float out[4]);
void p_getColour1Values(const PaintStroke* s, float* r, float* g, float* b);
void p_getColour2Values(const PaintStroke* s, float* r, float* g, float* b);
void p_getColour3Values(const PaintStroke* s, float* r, float* g, float* b);
void p_getGradientColour1(const PaintStroke* s, float out[4]);
void p_getGradientColour2(const PaintStroke* s, float out[4]);
void p_getMaskColour(const PaintStroke* s, float out[4]);
int PaintIsGradientOpaque(const PaintStroke* s);
float p_getBrushSize(const PaintStroke* s);
float p_getBrushRate(const PaintStroke* s);
float p_getBrushColour(const PaintStroke* s);
float p_getBrushSizeInPixels(const PaintStroke* s);
float p_getWireWidth(const PaintStroke* s);
float p_getTextSize(const PaintStroke* s);
float p_getTextItalize(const PaintStroke* s);
float p_getMaskColourValue(const PaintStroke* s);
void p_getTransTXYZ(const PaintStroke* s, float* x, float* y, float* z);
void p_getTransSXYZ(const PaintStroke* s, float* x, float* y, float* z);
void p_getTransRXYZ(const PaintStroke* s, float* x, float* y, float* z);
void p_getTransCXY(const PaintStroke* s, float* x, float* y);
// As the plain ones, but a leaf without a key at the geometry frame reports its current value.
void p_getTransCurrentSXYZ(const PaintStroke* s, float* x, float* y, float* z);
void p_getTransCurrentRXYZ(const PaintStroke* s, float* x, float* y, float* z);
float p_getTextKern(const PaintStroke* s);
float p_getShadShearX(const PaintStroke* s);
float p_getShadShearY(const PaintStroke* s);
float p_getShadScaleX(const PaintStroke* s);
float p_getShadScaleY(const PaintStroke* s);
float p_getShadSoftness(const PaintStroke* s);
float p_getShadColour(const PaintStroke* s);
float p_getEmbossLdir(const PaintStroke* s);
float p_getEmbossOffset(const PaintStroke* s);
float p_getFillRange(const PaintStroke* s);
float p_getFillSoftness(const PaintStroke* s);
float p_getBrushPressure(const PaintStroke* s);
float p_getBrushJitter(const PaintStroke* s);
float p_getBrushDirection(const PaintStroke* s);
float p_getBrushRoll(const PaintStroke* s);
void p_getGradientStart(const PaintStroke* s, float* x, float* y);
void p_getGradientEnd(const PaintStroke* s, float* x, float* y);
// The three colours for the page's mask mode: as they are in modes 0 and 2, their luminance as
// a grey in mode 1.
void p_getGradientColours(const PaintStroke* s, float out1[4], float out2[4], float out3[4]);
// The values at the geometry frame become the leaves' defaults.
void p_setCurrentColourCenterToStrokeChannelDefault(PaintStroke* s);
void p_setCurrentGradientToStrokeChannelDefault(PaintStroke* s);
// A display float (0 to 1) as a level of the channel depth: times 255, 4095 or 65535, plus 0.5,
// truncated; out of range 65535.
uint16_t p_floatToLevel(float value);
void p_packColour(float r, float g, float b, float a, uint32_t* word1, uint32_t* word2);

// ---- Settings and saved state ----
void p_setStrokeArgs(PaintStroke* stroke, const StrokeArgsRecord* args);
void p_saveStrokeState(PaintStroke* stroke);
void p_clearSaveStrokeState(PaintStroke* list);
void p_swapStrokeState(PaintStroke* stroke);
void p_resetStrokeSaveArea(PaintStroke* stroke);

// ---- Points ----
// The values of float point k (x and y first).
inline const float* p_strokePoint(const PaintStroke* s, int k) {
    return static_cast<const float*>(s->dataPoints) + static_cast<size_t>(k) * s->dataPointsSize;
}

int p_reallocStrokeData(PaintStroke* stroke, int count);
int p_addStrokeShortPoint(PaintStroke* stroke, int x, int y, int pressure, int direction);
void p_getStrokeShortPoint(const PaintStroke* stroke, int n, int16_t* x, int16_t* y,
                           int16_t* pressure, int16_t* direction);
int p_getUserMaxSamples(const PaintStroke* list, int byLength, float fraction);
float p_measureStrokePath(const PaintStroke* list, int stop, float length, int* counter);

// ---- Paint-both and cut passes ----
// Each returns 1, or 0 with nothing changed when a pass is already in force on a stroke of the
// list (a second switch would overwrite the parked channels) or the list is not in that pass.
int p_setPaintBothParameters(PaintStroke* list, int medium, int filter, int pasteBlendType);
int p_unsetPaintBothParameters(PaintStroke* list);
int p_setCutParameters(PaintStroke* list, int drawType, int auxDrawType, int medium, int filter,
                       float brushColour, float r, float g, float b, float a, int changeDrawTypes);
int p_unsetCutParameters(PaintStroke* list, int changeDrawTypes);

// Fills the strokes module's entries of the paint engine's hook table.
void StrokesInstallHooks();
