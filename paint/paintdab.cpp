// The brush evaluators, their choice, the colour-source menu, the dab, the dab spacing and the
// program's pseudo-random numbers.
#include "paint/paintdab.h"

#include "base/message.h"
#include "display/displayhooks.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "paint/paintbrush.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintdabquad.h"
#include "paint/paintstrokehooks.h"
#include "paint/painttransform.h"

#include <GL/gl.h>

#include <cmath>

BrushEvaluator EvaluateBrushSize, EvaluateBrushRate, EvaluateBrushPressure, EvaluateBrushJitter,
    EvaluateBrushDirection, EvaluateBrushRoll;
BrushColourEvaluator EvaluateBrushColor;

namespace {

uint32_t randomState = 1;

// The pixel under the pen in a buffer: its first sample's address, null outside the canvas,
// outside the image or for a buffer without memory.
const uint8_t* PixelUnderPen(PaintBuffer* buffer, int tile) {
    if (!buffer || !buffer->Fh.buffer) return nullptr;
    if (!PaintInZPCanvas(PointerX, PointerY)) return nullptr;
    float wx, wy;
    p_screenToWorld(tile, PointerX, PointerY, &wx, &wy);
    const int x = int(wx + 0.5f), y = int(wy + 0.5f);
    const FrameHeader& fh = buffer->Fh;
    if (x < 0 || y < 0 || x >= fh.width || y >= fh.height) return nullptr;
    return static_cast<const uint8_t*>(fh.buffer) + size_t(y) * fh.rowInc + size_t(x) * fh.inc;
}

// Locks the save buffer for a read when nobody else holds it.
struct SaveLock {
    explicit SaveLock(PaintBuffer* b)
        : buffer(b), locked(b == PaintSavePBuf && PaintLockBuffer(b)) {
        if (b == PaintSavePBuf && !locked) InMemory(b);
    }
    ~SaveLock() {
        if (locked) PaintUnlockBuffer(buffer);
    }
    PaintBuffer* buffer;
    bool locked;
};

float Sample(PaintBuffer* buffer, int16_t v, int tile) {
    SaveLock lock(buffer);
    const uint8_t* p = PixelUnderPen(buffer, tile);
    if (!p) return 0;
    float f = ClrGetBitPerChnl() == 8 ? _Clr8toFloat[p[0]]
                                      : _Clr12toFloat[*reinterpret_cast<const uint16_t*>(p) >> 4];
    return v * f;
}

PaintColour SampleColour(PaintBuffer* buffer, int16_t a, PaintColour c, int tile) {
    if (!PaintInZPCanvas(PointerX, PointerY)) return WipeColor;
    SaveLock lock(buffer);
    const uint8_t* p = PixelUnderPen(buffer, tile);
    if (!p) return WipeColor;
    int s[3];
    for (int i = 0; i < 3; i++)
        s[i] = ClrGetBitPerChnl() == 8 ? p[i] : reinterpret_cast<const uint16_t*>(p)[i] >> 4;
    PaintColour out = c;
    out.r = uint16_t((a * s[0] + (100 - a) * c.r) / 100);
    out.g = uint16_t((a * s[1] + (100 - a) * c.g) / 100);
    out.b = uint16_t((a * s[2] + (100 - a) * c.b) / 100);
    return out;
}

float EvalZero(int16_t, int) {
    return 0;
}
float EvalConstant(int16_t v, int) {
    return v;
}
float EvalPressure(int16_t v, int) {
    return v * FloatPointerPressure;
}
float EvalDirection(int16_t v, int) {
    return v * PointerDirection / 360.0f;
}
float EvalFront(int16_t v, int t) {
    return Sample(PaintFrontPBuf, v, t);
}
float EvalBack(int16_t v, int t) {
    return Sample(PaintBackPBuf, v, t);
}
float EvalSave(int16_t v, int t) {
    return Sample(PaintSavePBuf, v, t);
}
float EvalTarget(int16_t v, int t) {
    return Sample(PaintDestinationPBuf, v, t);
}
float EvalRandom(int16_t v, int) {
    return PaintFrand() * v;
}

PaintColour ColourSame(int16_t, PaintColour c, int) {
    return c;
}
PaintColour ColourFront(int16_t a, PaintColour c, int t) {
    return SampleColour(PaintFrontPBuf, a, c, t);
}
PaintColour ColourBack(int16_t a, PaintColour c, int t) {
    return SampleColour(PaintBackPBuf, a, c, t);
}
PaintColour ColourSave(int16_t a, PaintColour c, int t) {
    return SampleColour(PaintSavePBuf, a, c, t);
}
PaintColour ColourTarget(int16_t a, PaintColour c, int t) {
    return SampleColour(PaintDestinationPBuf, a, c, t);
}

// DrawBrush's memory between calls.
float alphaReference = -1; // the least alpha a dab draws: one level of the depth
int alphaLimit = 0;        // the depth's limit alphaReference was worked out for
int lastSize = 100, lastRate = 90;
int rateCalls = 0;
int runDepth = 0;     // nested runs of dabs
bool stateOn = false; // texturing and the alpha test left on by a dab of the run
// While the state is on in a run, the matrices the run's dabs are placed by; the GL's own are
// identity then (and put back at a pause), so that no matrix changes between dabs.
DabMatrix runModelview, runProjection;
GLint runMatrixMode = GL_MODELVIEW;

// Texturing with the current brush and the alpha test, as every dab draws.
void DabStateOn() {
    glAlphaFunc(GL_GREATER, alphaReference);
    glEnable(GL_ALPHA_TEST);
    glBindTexture(GL_TEXTURE_2D, PaintBrushTexture());
    glEnable(GL_TEXTURE_2D);
}

void DabStateOff() {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
}

void RunMatricesOn() {
    glGetIntegerv(GL_MATRIX_MODE, &runMatrixMode);
    glGetFloatv(GL_MODELVIEW_MATRIX, runModelview.m);
    glGetFloatv(GL_PROJECTION_MATRIX, runProjection.m);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void RunMatricesOff() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GLenum(runMatrixMode));
}

BrushEvaluator Pick(int* source, const char* name) {
    if (*source < 0 || *source >= PAINT_EVAL_SOURCES) {
        MessageDisplay(PAINT_MSG_REFUSED, name);
        *source = PAINT_SOURCE_OFF;
    }
    return BrushFunctions[*source];
}

void UpdateStroke(int setting) {
    if (PaintMenu == PAINT_MENU_GEOMETRY && PaintStrokeHook.updateStroke)
        PaintStrokeHook.updateStroke(setting, 1, 1, 1);
}

} // namespace

const BrushEvaluator BrushFunctions[PAINT_EVAL_SOURCES] = {
    EvalZero, EvalConstant, EvalPressure, EvalDirection, EvalFront,
    EvalBack, EvalSave,     EvalTarget,   EvalZero,      EvalRandom};
const BrushColourEvaluator ColorFunctions[PAINT_EVAL_SOURCES] = {
    ColourSame, ColourSame, ColourSame,   ColourSame, ColourFront,
    ColourBack, ColourSave, ColourTarget, ColourSame, ColourSame};

float PaintFrand() {
    // A 32-bit linear congruential step; 10000 evenly spaced values.
    randomState = randomState * 1664525u + 1013904223u;
    return float((randomState >> 8) % 10000u) * 0.0001f;
}

void PaintSeedRandom(uint32_t seed) {
    randomState = seed;
}

void SetDrawBrushFunctions() {
    EvaluateBrushSize = Pick(&BrushSizeSource, "brush size source out of range");
    EvaluateBrushRate = Pick(&BrushRateSource, "brush rate source out of range");
    EvaluateBrushPressure = Pick(&BrushPressureSource, "brush pressure source out of range");
    EvaluateBrushJitter = Pick(&BrushJitterSource, "brush jitter source out of range");
    EvaluateBrushDirection = Pick(&BrushDirectionSource, "brush direction source out of range");
    EvaluateBrushRoll = Pick(&BrushRollSource, "brush roll source out of range");
    if (BrushColorSource < 0 || BrushColorSource >= PAINT_EVAL_SOURCES) {
        MessageDisplay(PAINT_MSG_REFUSED, "brush colour source out of range");
        BrushColorSource = PAINT_SOURCE_TARGET;
    }
    EvaluateBrushColor = ColorFunctions[BrushColorSource];
}

void PaintSetBrushColourSource() {
    static const int codes[4] = {PAINT_SOURCE_TARGET, PAINT_SOURCE_FRONT, PAINT_SOURCE_BACK,
                                 PAINT_SOURCE_SAVE};
    if (BrushColorUISource < 0 || BrushColorUISource > 3) {
        MessageDisplay(PAINT_MSG_REFUSED, "colour source out of range");
        return;
    }
    if (BrushColorUISource == 3) {
        PaintLockBuffer(PaintMaskSavePBuf);
        PaintLockBuffer(PaintSavePBuf);
    } else {
        PaintUnlockBuffer(PaintSavePBuf);
        PaintUnlockBuffer(PaintMaskSavePBuf);
    }
    BrushColorSource = codes[BrushColorUISource];
    SetDrawBrushFunctions();
}

void p_resetBrushParameters() {
    BrushSizeNumeric.value = 100;
    BrushRateNumeric.value = 90;
    BrushPressureNumeric.value = BrushJitterNumeric.value = BrushDirectionNumeric.value =
        BrushRollNumeric.value = BrushColorNumeric.value = 100;
    BrushSizeSource = PAINT_SOURCE_CONSTANT;
    BrushRateSource = PAINT_SOURCE_CONSTANT;
    BrushPressureSource = PAINT_SOURCE_PRESSURE;
    BrushJitterSource = PAINT_SOURCE_OFF;
    BrushDirectionSource = PAINT_SOURCE_DIRECTION;
    BrushRollSource = PAINT_SOURCE_OFF;
    BrushColorSource = PAINT_SOURCE_TARGET;
    BrushColorUISource = 0;
    SetDrawBrushFunctions();
}

void p_updateBrushSizeSource() {
    UpdateStroke(10);
}
void p_updateBrushRateSource() {
    UpdateStroke(11);
}
void p_updateBrushPressureSource() {
    UpdateStroke(12);
}
void p_updateBrushNoiseSource() {}
void p_updateBrushJitterSource() {
    UpdateStroke(14);
}
void p_updateBrushDirectionSource() {
    UpdateStroke(15);
}
void p_updateBrushRollSource() {
    UpdateStroke(16);
}
void p_updateBrushColourSource() {
    UpdateStroke(17);
}

float p_brushSpacing(int sizeValue, int rate) {
    const int p = PaintGetBrushSizeInPixels(sizeValue);
    float f;
    if (p >= 25)
        f = 0.08f;
    else if (p < 2)
        f = 0.22f;
    else
        f = float(0.22 - 0.14 * double(float(p - 1) / 24.0f));
    const float d = std::max(0.5f, f * p);
    const float l = 0.95f * p;
    const int range = BrushRateNumeric.maximum - BrushRateNumeric.minimum;
    const float t = range != 0 ? float(rate - BrushRateNumeric.minimum) / float(range) : 1.0f;
    return std::max(0.5f, l - (l - d) * t);
}

float PaintSetRate(int sizeValue, int rate) {
    const float s = p_brushSpacing(sizeValue, rate);
    PointerSetRate(s);
    return s;
}

void PaintSetSpacing() {
    PointerFlowSetSpacing(PaintSpacing);
    PaintSetRate(BrushSizeNumeric.value, BrushRateNumeric.value);
}

int PaintBrushSamplesOnLine(int x1, int y1, int x2, int y2) {
    const float s = p_brushSpacing(BrushSizeNumeric.value, BrushRateNumeric.value);
    if (!(s > 0)) return 0;
    const int16_t dx = int16_t(x2 - x1), dy = int16_t(y2 - y1);
    return int(std::hypot(double(dx), double(dy)) / s);
}

int p_brushSamplesOnLineF(float x1, float y1, float x2, float y2) {
    const float s = p_brushSpacing(BrushSizeNumeric.value, BrushRateNumeric.value);
    if (!(s > 0)) return 0;
    return int(std::hypot(double(x2 - x1), double(y2 - y1)) / s);
}

void PaintDabResetRateCache() {
    lastSize = 100, lastRate = 90, rateCalls = 0;
}
int PaintDabRateCalls() {
    return rateCalls;
}

namespace {
// While a run is on, the display layer's cursor function (which the pen flow calls between
// dabs) first puts the dab state back: whatever it draws is drawn as outside a run.
void (*runCursorFunction)() = nullptr;
void CursorFunctionInRun() {
    PaintDabRunPause();
    if (runCursorFunction) runCursorFunction();
}
} // namespace

void PaintDabRunBegin() {
    if (runDepth++ > 0) return;
    runCursorFunction = displayHooks.cursorFunction;
    displayHooks.cursorFunction = CursorFunctionInRun;
}

void PaintDabRunPause() {
    if (!stateOn) return;
    RunMatricesOff();
    DabStateOff();
    stateOn = false;
}

void PaintDabRunEnd() {
    if (runDepth == 0) return;
    if (--runDepth > 0) return;
    PaintDabRunPause();
    if (displayHooks.cursorFunction == CursorFunctionInRun)
        displayHooks.cursorFunction = runCursorFunction;
    runCursorFunction = nullptr;
}

bool PaintDabStateOn() {
    return stateOn;
}

void DrawBrush(const float colour[3], int clearAround, int tile, int rect[4]) {
    if (PaintBrush < 0 || PaintBrush >= BrushItemCount || !EvaluateBrushSize) return;
    // Worked out again when the depth changed: an 8-bit reference would cut a 12-bit dab's
    // fifteen faintest levels.
    if (alphaLimit != ClrGetLmt()) alphaLimit = ClrGetLmt(), alphaReference = 1.0f / alphaLimit;
    const BrushRecord& brush = Brushes[PaintBrush];
    const bool randomAngle = brush.type == 1;
    const bool rotate = BrushDirectionSource != PAINT_SOURCE_OFF ||
                        BrushRollSource != PAINT_SOURCE_OFF || randomAngle;

    const int size =
        PaintGetBrushSizeInPixels(int(EvaluateBrushSize(int16_t(BrushSizeNumeric.value), tile)));
    const int rate = int16_t(EvaluateBrushRate(int16_t(BrushRateNumeric.value), tile));
    int pressure = int16_t(EvaluateBrushPressure(int16_t(BrushPressureNumeric.value), tile) + 0.5f);
    const float jitter = EvaluateBrushJitter(int16_t(BrushJitterNumeric.value), tile);
    float angle = 0, roll = 0;
    if (rotate) {
        angle = randomAngle
                    ? PaintFrand() * 360.0f
                    : EvaluateBrushDirection(int16_t(BrushDirectionNumeric.value), tile) * 3.6f;
        roll = EvaluateBrushRoll(int16_t(BrushRollNumeric.value), tile) * 3.6f;
    }
    if (BrushSizeSource == PAINT_SOURCE_OFF || BrushRateSource == PAINT_SOURCE_OFF) pressure = 0;
    // A direction-driven pressure goes negative; the map has entries 0..100 only.
    if (pressure < 0) pressure = 0;
    if (pressure > 100) pressure = 100;

    int x = PointerX, y = PointerY;
    if (jitter != 0) {
        x = int(x + (PaintFrand() - 0.5f) * jitter);
        y = int(y + (PaintFrand() - 0.5f) * jitter);
    }
    if (rect) {
        const int half = size >> 1;
        rect[0] = x - half, rect[1] = y - half;
        rect[2] = x - half + size - 1, rect[3] = y - half + size - 1;
    }
    if (size != lastSize || rate != lastRate) {
        PaintSetRate(size - 1, rate);
        rateCalls++;
        lastSize = size, lastRate = rate;
    }
    if (clearAround) {
        PaintDabRunPause(); // the clear is neither textured nor alpha tested
        const int s = int(size * 1.5f + 6);
        glColor4f(0, 0, 0, 0);
        glRecti(x - (s >> 1), y - (s >> 1), x - (s >> 1) + s, y - (s >> 1) + s);
    }
    glColor4f(colour[0], colour[1], colour[2], float(BrushPressureMap[pressure] >> 24) / 255.0f);
    if (runDepth > 0) {
        // In a run: the corners in clip coordinates under identity matrices, summed as the GL
        // would sum them (the pixels are the same; the matrices stay still between dabs). Both
        // halves matter: corners in eye coordinates through the GL's projection round apart
        // from the GL's premultiplied matrix, and each dab stays a polygon, since quads are cut
        // along the other diagonal and take their texture a little differently.
        if (!stateOn) {
            DabStateOn();
            RunMatricesOn();
            stateOn = true;
        } else {
            glBindTexture(GL_TEXTURE_2D, PaintBrushTexture()); // the same one: no state change
        }
        DabMatrix m = runModelview;
        DabMatrixTranslate(&m, float(x), float(y), 0);
        DabMatrixTranslate(&m, FloatPointerX - PointerX, FloatPointerY - PointerY, 0);
        DabMatrixScale(&m, float(size), float(size), 1);
        if (rotate) {
            DabMatrixRotate(&m, angle, 2);
            DabMatrixRotate(&m, roll, 0);
        }
        const DabMatrix mvp = DabMatrixMultiply(runProjection, m);
        static const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        glBegin(GL_POLYGON);
        for (const auto& t : corners) {
            float v[4];
            DabMatrixCorner(mvp, t[0] - 0.5f, t[1] - 0.5f, v);
            glTexCoord2f(t[0], t[1]), glVertex4fv(v);
        }
        glEnd();
        return;
    }
    glPushMatrix();
    glTranslatef(float(x), float(y), 0);
    glTranslatef(FloatPointerX - PointerX, FloatPointerY - PointerY, 0);
    glScalef(float(size), float(size), 1);
    if (rotate) {
        glRotatef(angle, 0, 0, 1);
        glRotatef(roll, 1, 0, 0);
    }
    DabStateOn();
    glBegin(GL_POLYGON);
    glTexCoord2f(0, 0), glVertex2f(-0.5f, -0.5f);
    glTexCoord2f(1, 0), glVertex2f(0.5f, -0.5f);
    glTexCoord2f(1, 1), glVertex2f(0.5f, 0.5f);
    glTexCoord2f(0, 1), glVertex2f(-0.5f, 0.5f);
    glEnd();
    DabStateOff();
    glPopMatrix();
}
