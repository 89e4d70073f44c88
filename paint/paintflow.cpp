// Pointer flows, synthetic lines and the circle replay, the raster shapes and the read-back of
// the canvas after painting.
#include "paint/paintflow.h"

#include "display/pointer.h"
#include "frame/rect.h"
#include "menu/keyboard.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintraster.h"
#include "paint/paintrubber.h"
#include "paint/paintstate.h"

#include <GL/gl.h>

#include <cmath>

PaintFlowFunction PointerFlowFunction = PointerFlowPaint;
float CumulativeX = 0, CumulativeY = 0;
// The unit follows the line that set it: quarter pixels per sample after PaintLineOnCanvas, whole
// pixels after PaintLineOnCanvasFloat. A flow must only be run with the steps of its own setup.
float IncX = 0, IncY = 0;
int16_t Samples = 0;
int16_t SampleLines = 0;
float FloatLinePressure = 0;
int SaveBuffersMaskMode = PAINT_MASK_OFF;
void (*PaintShapeStroke)(const PaintContext* context, const Rect* canvas) = nullptr;

namespace {

// Both key values are compared with == against the whole KeyboardStatus, so one more key held down
// makes the test fail.
constexpr int KEYS_ALT_S = 16388;
constexpr int KEYS_P = 4096;
constexpr double RADIANS = 0.017453292519943295;

// The circle store: positions and deltas of the samples not painted yet, and the replay position.
float circleX[PAINT_CIRCLE_STORE], circleY[PAINT_CIRCLE_STORE];
float circleDX[PAINT_CIRCLE_STORE], circleDY[PAINT_CIRCLE_STORE];
// Samples 0 to circleCount - 1 are valid; circleReplay is the next one to deliver and only moves
// while CircleFlow runs.
int circleCount = 0, circleReplay = 0;

void Stroke(const PaintContext* context) {
    const Rect canvas = *PaintGetZPCanvas();
    if (PaintShapeStroke)
        PaintShapeStroke(context, &canvas);
    else
        PaintCanvasStroke(context, &canvas);
}

// Steps 3 to 5 of a line sample, from the new float position on.
int LineStep(float nx, float ny) {
    // The deltas need the old position, so they are taken before it is overwritten; the same holds
    // for the integer pair below.
    FloatPointerDeltaX = nx - FloatPointerX;
    FloatPointerDeltaY = ny - FloatPointerY;
    FloatPointerX = nx;
    FloatPointerY = ny;
    const int16_t tx = int16_t(nx), ty = int16_t(ny);
    PointerDeltaX = int16_t(tx - PointerX);
    PointerDeltaY = int16_t(ty - PointerY);
    PointerX = tx;
    PointerY = ty;
    // Both deltas are negated, so the angle points back to where the pen came from: a step to the
    // right gives -180, one to the left 0.
    PointerDirection = int16_t(std::atan2(-FloatPointerDeltaY, -FloatPointerDeltaX) / RADIANS);
    // The test comes before the decrement, so n samples are reported and call n + 1 ends the line.
    // With 4 samples, calls one to four leave 3, 2, 1, 0 and the fifth leaves -1. By then the
    // position has already moved one step past the line's end.
    if (Samples-- == 0) {
        PointerFlowFunction = PointerFlowPaint;
        PointerPressureOn = 0;
        FloatPointerPressure = 0;
        return 0;
    }
    FloatPointerPressure = FloatLinePressure;
    PointerPressureOn = FloatPointerPressure > 0;
    return PointerPressureOn;
}

int ClampPenPressure(int pressure) {
    return pressure < 0 ? 0 : pressure > 50 ? 50 : pressure;
}

int CircleFlow() {
    // The call that ends the replay finds nothing left here, so the pointer stays on the last
    // sample.
    if (circleReplay < circleCount) {
        const int i = circleReplay;
        // The deltas come from the store, not from the previous position, which for a stroke's
        // first sample may lie anywhere.
        FloatPointerDeltaX = circleDX[i];
        FloatPointerDeltaY = circleDY[i];
        FloatPointerX = circleX[i];
        FloatPointerY = circleY[i];
        const int16_t tx = int16_t(circleX[i]), ty = int16_t(circleY[i]);
        PointerDeltaX = int16_t(tx - PointerX);
        PointerDeltaY = int16_t(ty - PointerY);
        PointerX = tx, PointerY = ty;
        PointerDirection = int16_t(std::atan2(-FloatPointerDeltaY, -FloatPointerDeltaX) / RADIANS);
    }
    // Counting before comparing lets the last stored sample through: with 3 stored, calls one to
    // three reach 1, 2, 3 and report the pen, and the fourth reaches 4 and ends.
    if (++circleReplay > circleCount) {
        circleCount = circleReplay = 0;
        PointerFlowFunction = PointerFlowPaint;
        PointerPressureOn = 0;
        FloatPointerPressure = 0;
        return 0;
    }
    FloatPointerPressure = FloatLinePressure;
    PointerPressureOn = FloatPointerPressure > 0;
    return PointerPressureOn;
}

// Paints what is stored as one stroke and empties the store. Stroke pulls the samples through
// PointerFlowFunction, so CircleFlow must be in place and the replay at 0 before it is called.
void FlushCircle(const PaintContext* context) {
    if (circleCount == 0) return;
    PointerFlowFunction = CircleFlow;
    circleReplay = 0;
    Stroke(context);
    circleCount = circleReplay = 0;
    PointerFlowFunction = PointerFlowPaint;
}

// Holds the spacing at 0 for the lifetime of a local variable. The destructor puts the old value
// back on every return path of a shape, the early ones included; PaintSetSpacing has to follow
// each change.
struct FlowSpacingOff {
    FlowSpacingOff() : saved(PaintSpacing) {
        PaintSpacing = 0;
        PaintSetSpacing();
    }
    ~FlowSpacingOff() {
        PaintSpacing = saved;
        PaintSetSpacing();
    }
    int saved;
};

// Turns the percent value of the brush pressure into pen units: 70 becomes 35, 100 becomes 50.
int SidePressure() {
    return ClampPenPressure(BrushPressureNumeric.value * 50 / 100);
}

bool AboveDisplayBottom(int y) {
    return y >= PaintGetDisplay().y1;
}

} // namespace

void p_floatToQuarter(float x, float y, int16_t* qx, int16_t* qy) {
    *qx = int16_t(x * 4 + 0.001f);
    *qy = int16_t(y * 4 + 0.001f);
}

// The shift rounds down and the mask gives a remainder of 0 to 3, so negative values work too: -1
// is -1 + 3 x 0.25 = -0.25.
void p_quarterToFloat(int16_t qx, int16_t qy, float* x, float* y) {
    *x = float((qx >> 2) + (qx & 3) * 0.25);
    *y = float((qy >> 2) + (qy & 3) * 0.25);
}

void p_snapPointerToGrid() {
    if (paintGridLockType == 0 || !PaintEngineHook.gridPoint) return;
    int16_t qx, qy;
    // The float and the integer position are snapped separately, each in its own unit; the last
    // argument matches that unit, 4 steps to the pixel or 1.
    p_floatToQuarter(FloatPointerX, FloatPointerY, &qx, &qy);
    int x = qx, y = qy;
    PaintEngineHook.gridPoint(&x, &y, 4);
    p_quarterToFloat(int16_t(x), int16_t(y), &FloatPointerX, &FloatPointerY);
    x = PointerX, y = PointerY;
    PaintEngineHook.gridPoint(&x, &y, 1);
    PointerX = int16_t(x), PointerY = int16_t(y);
}

int PointerFlowPaint() {
    PointerFlow();
    p_snapPointerToGrid();
    // Only a pen already down gets the fixed pressure, so the keys alone cannot start a stroke. A
    // brush pressure of 0 makes the next line report the pen up.
    if (KeyboardStatus == KEYS_ALT_S && FloatPointerPressure > 0)
        FloatPointerPressure = BrushPressureNumeric.value / 100.0f;
    PointerPressureOn = FloatPointerPressure > 0 ? 1 : 0;
    return PointerPressureOn;
}

// Only sets the flow up; the caller runs the stroke. Samples is stored before the early return
// because callers decide by it whether there is anything to paint.
void PaintLineOnCanvas(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int pressure) {
    const int n = PaintBrushSamplesOnLine(x1, y1, x2, y2);
    Samples = int16_t(n);
    if (n == 0) return;
    // The start point itself gets no sample and the end point does. From y 10 to 30 with 4 samples
    // the step is 80 / 4 = 20 quarters, giving 15, 20, 25 and 30.
    IncX = float(int16_t(x2 - x1) * 4) / n;
    IncY = float(int16_t(y2 - y1) * 4) / n;
    PointerFlowFunction = PointerFlowLine;
    CumulativeX = x1 * 4.0f;
    CumulativeY = y1 * 4.0f;
    PointerX = x1, PointerY = y1;
    FloatPointerX = x1, FloatPointerY = y1;
    FloatLinePressure = ClampPenPressure(pressure) / 50.0f;
}

int PointerFlowLine() {
    CumulativeX += IncX;
    CumulativeY += IncY;
    float nx, ny;
    // The running sum keeps its fraction and only the copy is cut to a quarter pixel, so errors do
    // not add up. The quarters must fit 16 bits, which keeps coordinates below 8192.
    p_quarterToFloat(int16_t(CumulativeX), int16_t(CumulativeY), &nx, &ny);
    return LineStep(nx, ny);
}

int PaintLineOnCanvasFloat(float x1, float y1, float x2, float y2, int pressure) {
    const int n = p_brushSamplesOnLineF(x1, y1, x2, y2);
    Samples = int16_t(n);
    if (n <= 0) return n;
    IncX = (x2 - x1) / n;
    IncY = (y2 - y1) / n;
    PointerFlowFunction = PointerFlowLineFloat;
    PointerX = int16_t(x1), PointerY = int16_t(y1);
    FloatPointerX = x1, FloatPointerY = y1;
    FloatLinePressure = ClampPenPressure(pressure) / 50.0f;
    return n;
}

int PointerFlowLineFloat() {
    const float nx = FloatPointerX + IncX, ny = FloatPointerY + IncY;
    const int r = LineStep(nx, ny);
    // LineStep got these by subtracting positions, which brings float rounding in; the exact step
    // replaces them.
    FloatPointerDeltaX = IncX;
    FloatPointerDeltaY = IncY;
    return r;
}

void p_paintRectSides(int x1, int y1, int x2, int y2, int square, int pressure) {
    if (square) {
        // The side of the smaller extent, towards the second corner.
        const int w = std::abs(x2 - x1), h = std::abs(y2 - y1), s = std::min(w, h);
        // From (100, 100) to (160, 130) the side is 30 and the second corner becomes (130, 130);
        // the sign keeps the direction of the drag.
        x2 = x1 + (x2 >= x1 ? s : -s);
        y2 = y1 + (y2 >= y1 ? s : -s);
    }
    PaintContext context;
    PaintGetContext(&context);
    // The first corner is repeated to close the outline. As a side paints its end but not its
    // start, corners are not painted twice.
    const int corners[5][2] = {{x2, y2}, {x2, y1}, {x1, y1}, {x1, y2}, {x2, y2}};
    for (int i = 0; i < 4; i++) {
        PaintLineOnCanvas(int16_t(corners[i][0]), int16_t(corners[i][1]),
                          int16_t(corners[i + 1][0]), int16_t(corners[i + 1][1]), pressure);
        // Without samples the live pen is still the flow, and a stroke would then follow the pen
        // instead of the side.
        if (Samples > 0) Stroke(&context);
    }
}

void p_paintTriangleSides(int x1, int y1, int x2, int y2, int x3, int y3, int pressure) {
    PaintContext context;
    PaintGetContext(&context);
    const int c[4][2] = {{x1, y1}, {x2, y2}, {x3, y3}, {x1, y1}};
    for (int i = 0; i < 3; i++) {
        PaintLineOnCanvas(int16_t(c[i][0]), int16_t(c[i][1]), int16_t(c[i + 1][0]),
                          int16_t(c[i + 1][1]), pressure);
        if (Samples > 0) Stroke(&context);
    }
}

void p_paintCircleStrokes(int cx, int cy, int radius, int pressure) {
    if (!CircleLUTInited) PaintInitCircleLUT();
    PaintContext context;
    PaintGetContext(&context);
    circleCount = circleReplay = 0;
    float px = circleTable[0][0] * radius + cx, py = circleTable[0][1] * radius + cy;
    for (int t = 1; t <= PAINT_CIRCLE_STEPS; t++) {
        // The last chord returns to entry 0, so the circle closes on its exact starting point.
        const int k = t == PAINT_CIRCLE_STEPS ? 0 : t;
        const float qx = circleTable[k][0] * radius + cx, qy = circleTable[k][1] * radius + cy;
        const int n = p_brushSamplesOnLineF(px, py, qx, qy);
        // px and py stay where they are, so the next chord is measured from the old point and
        // short chords add up until a sample fits.
        if (n <= 0) continue;
        // Called for IncX, IncY and the line pressure, which the store loop and CircleFlow use.
        PaintLineOnCanvasFloat(px, py, qx, qy, pressure);
        PointerFlowFunction = PointerFlowPaint; // the line is stored, not run
        // Paints the store first when this chord would not fit: 120 stored and 10 to come make
        // 130, so the 120 go out as a stroke. A chord of 279 samples, starting on an empty store,
        // goes as 130 and 130, with 19 left for later.
        if (circleCount + n > 128) FlushCircle(&context);
        // A chord longer than the store goes in pieces, each painted when the store is full.
        for (int j = 1; j <= n; j++) {
            if (circleCount == PAINT_CIRCLE_STORE) FlushCircle(&context);
            // Counted from px and not from the pointer globals, since a flush in this loop moves
            // those.
            circleX[circleCount] = px + j * IncX;
            circleY[circleCount] = py + j * IncY;
            circleDX[circleCount] = IncX;
            circleDY[circleCount] = IncY;
            circleCount++;
        }
        // The setup left n here, but the samples went to the store and no line flow will count
        // them down.
        Samples = 0;
        px = qx, py = qy;
    }
    FlushCircle(&context);
}

void p_paintLineShape() {
    FlowSpacingOff spacing;
    const int pressure = SidePressure();
    int x1, y1, x2, y2;
    p_getScreenLine(&x1, &y1, &x2, &y2, PaintLineConstraint, PaintLineAngle, 0);
    if (!AboveDisplayBottom(y2)) return;
    PaintContext context;
    PaintGetContext(&context);
    // With multiple lines on, a drag of less than 2 pixels both ways paints no line and just gives
    // the polyline its starting point.
    const bool click = std::abs(x2 - x1) < 2 && std::abs(y2 - y1) < 2;
    if (!(PaintLineMultiple && click)) {
        PaintLineOnCanvas(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), pressure);
        if (Samples > 0) Stroke(&context);
    }
    if (PaintLineMultiple != 1) return;
    for (;;) {
        // Each further line starts where the last one ended. An end point below the display's y1
        // is what leaves this loop.
        x1 = x2, y1 = y2;
        p_getScreenLine(&x1, &y1, &x2, &y2, PaintLineConstraint, PaintLineAngle, 1);
        if (!AboveDisplayBottom(y2)) break;
        PaintLineOnCanvas(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), pressure);
        if (Samples > 0) Stroke(&context);
        PointerWaitOff();
    }
}

void p_paintRectShape() {
    FlowSpacingOff spacing;
    const int square = KeyboardStatus == KEYS_P || PaintCanvasGeomEqualSides;
    int x1, y1, x2, y2;
    p_getScreenRect(&x1, &y1, &x2, &y2, square);
    if (!AboveDisplayBottom(y1)) return;
    p_paintRectSides(x1, y1, x2, y2, square, SidePressure());
}

void p_paintTriangleShape() {
    FlowSpacingOff spacing;
    const int equal = KeyboardStatus == KEYS_P || PaintCanvasGeomEqualSides;
    int x1, y1, x2, y2, x3, y3;
    p_getScreenTri(&x1, &y1, &x2, &y2, &x3, &y3, equal);
    if (!AboveDisplayBottom(y1)) return;
    // The corners are passed on as they came: unlike the rectangle's square, equal sides are
    // settled in p_getScreenTri.
    p_paintTriangleSides(x1, y1, x2, y2, x3, y3, SidePressure());
}

void p_paintCircleShape() {
    FlowSpacingOff spacing;
    int cx, cy, px, py, r;
    p_getScreenCircle(&cx, &cy, &px, &py, &r);
    if (!AboveDisplayBottom(cy)) return;
    p_paintCircleStrokes(cx, cy, r, SidePressure());
}

void p_paintNoShape() {}

void PaintSaveBuffers() {
    if (!ScreenModified) return;
    // Cleared before the hooks and reads, so a call made from within them finds nothing to do.
    ScreenModified = 0;
    // The geometry menu takes no undo copies and refreshes only its own buffer.
    if (PaintMenu == PAINT_MENU_GEOMETRY) {
        if (PaintGeometryRefreshPBuf) PaintReadCanvas(GL_FRONT, PaintGeometryRefreshPBuf, -1, 1);
        return;
    }
    // The undo hooks must run before the reads below, while the paint buffers still hold the
    // picture from before the stroke.
    if ((PaintBoth == 1 || SaveBuffersMaskMode == PAINT_MASK_DRAW) &&
        PaintEngineHook.updateMaskUndo)
        PaintEngineHook.updateMaskUndo();
    if (PaintEngineHook.updateUndo) PaintEngineHook.updateUndo();
    switch (SaveBuffersMaskMode) {
    case PAINT_MASK_OFF:
    case PAINT_MASK_USE:
        if (PaintBoth == 1) {
            // With both painted, the mask is on the back buffer and the picture on the front one.
            if (PaintMaskPBuf) PaintReadCanvas(GL_BACK, PaintMaskPBuf, -1, 1);
            if (PaintDestinationPBuf) PaintReadCanvas(GL_FRONT, PaintDestinationPBuf, -1, 1);
        } else if (PaintDestinationPBuf) {
            PaintReadCanvas(PaintShow == 1 ? GL_BACK : GL_FRONT, PaintDestinationPBuf, -1, 1);
        }
        break;
    case PAINT_MASK_DRAW:
        if (PaintMaskPBuf) {
            PaintReadCanvas(GL_BACK, PaintMaskPBuf, -1, 1);
            // The refresh buffer takes its picture from the mask just read, which saves a second
            // read of the canvas.
            if (PaintGeometryRefreshPBuf) p_bufcpy(PaintGeometryRefreshPBuf, PaintMaskPBuf);
        }
        if (PaintEngineHook.queuePrepare) PaintEngineHook.queuePrepare();
        break;
    default:
        break;
    }
}
