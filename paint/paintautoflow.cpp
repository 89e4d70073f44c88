// The auto pointer flow: set-up, the raster, random and user-stroke generators, recording and
// play-back of the operator's strokes, and the end of the flow.
#include "paint/paintauto.h"

#include "base/log.h"
#include "base/message.h"
#include "display/pointer.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintflow.h"
#include "paint/paintraster.h"
#include "paint/paintstrokehooks.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

PaintNumeric paintAutoRandomNumeric = {2000, 1, 1000000, 10};
PaintNumeric paintAutoWriteOnNumeric = {1, 1, 90000, 1};
int paintAutoRunning = 0;
int paintAutoPoll = 0;
PaintAutoHooks PaintAutoHook;

namespace {

// The flow has this single state, so one can run at a time: p_autoFlowBegin sets it and the
// generators use it up. current is the stroke being recorded or played. total counts the points of
// finished strokes while recording, but the points already given while playing, where playLimit
// bounds it. The offsets are in quarter pixels.
struct AutoState {
    uint16_t sampleCounter = 0;
    PaintStroke* current = nullptr;
    int inStroke = 0;
    int total = 0;
    int playLimit = 0;
    int strokeCount = 0;
    int offsetX = 0, offsetY = 0;
    float lastX = 0, lastY = 0; // recording: the last recorded position
    // Random dabs or points of the stroke being played still to give: an int, since both run
    // past the 16-bit sample count (a random count up to 1,000,000, strokes as long).
    int left = 0;
} st;

// Keeps the flag in step with the pressure; the flag is what the generators return as pen down.
void SetPressure(float pressure) {
    FloatPointerPressure = pressure;
    PointerPressureOn = pressure > 0 ? 1 : 0;
}

// Point n (1-based) of the stroke into the pointer: quarter-pixel position plus the play offset
// when offset is set, pressure and direction.
void ReadPoint(PaintStroke* s, int n, bool offset) {
    int qx = 0, qy = 0, pressure = 0, direction = 0;
    PaintStrokeHook.getStrokeShortPoint(s, n, &qx, &qy, &pressure, &direction);
    PointerPressure = short(pressure);
    PointerDirection = short(direction);
    // Pressure is stored in fiftieths, so 25 reads as 0.5, and positions in quarter pixels, so 41
    // reads as 10.25. RecordStep writes with the same factors, and the two must change together.
    SetPressure(float(pressure) / 50.0f);
    if (offset) qx += st.offsetX, qy += st.offsetY;
    p_quarterToFloat(int16_t(qx), int16_t(qy), &FloatPointerX, &FloatPointerY);
    PointerX = short(FloatPointerX), PointerY = short(FloatPointerY);
}

// The hooks listed here are called without a further test. removeStroke and countStrokePoints are
// not in the list, so they are tested where they are used.
bool HaveStrokeHooks() {
    const PaintStrokeHooks& h = PaintStrokeHook;
    return h.allocateStroke && h.addStrokeShortPoint && h.getStrokeShortPoint &&
           h.strokePointCount && h.disposeAllStrokes && h.getUserMaxSamples && h.countStrokes &&
           h.appendStroke && h.nextStroke;
}

int RecordStep() {
    const int down = PaintAutoHook.penFlow ? PaintAutoHook.penFlow() : PointerFlowPaint();
    const Rect* c = p_autoCanvas();
    // This looks at new presses alone, with a margin of 50 pixels; a stroke begun inside may run
    // off the canvas. With x1 at 50, a press at x 0 still records and one at -1 ends the
    // recording.
    if (down && !st.inStroke &&
        (PointerX < c->x1 - 50 || PointerX > c->x2 + 50 || PointerY < c->y1 - 50 ||
         PointerY > c->y2 + 50)) {
        // Said while the pen is still down: the end waits for it to lift.
        Log("PAINT      : recording ended by a press off the canvas: %d strokes\n",
            PaintCountStrokes(paintAutoStrokes, 1));
        return p_autoFlowEnd();
    }
    auto record = [] {
        PaintStrokeHook.addStrokeShortPoint(st.current, int(FloatPointerX * 4),
                                            int(FloatPointerY * 4), int(FloatPointerPressure * 50),
                                            PointerDirection);
    };
    if (down && !st.inStroke) {
        PaintStroke* s = PaintStrokeHook.allocateStroke(4, 1);
        if (!s) {
            MessageDisplay(PAINT_MSG_REFUSED, "no memory for the recorded stroke");
            return p_autoFlowEnd();
        }
        PaintStrokeHook.appendStroke(&paintAutoStrokes, s);
        st.current = s;
        st.inStroke = 1;
        record();
        // Kept to drop repeats: a resting pen adds no points, even when its pressure changes.
        st.lastX = FloatPointerX, st.lastY = FloatPointerY;
    } else if (!down && st.inStroke) {
        st.inStroke = 0;
        // A stroke joins total when the pen lifts. The press adds its first point without looking
        // at the limit, so after exactly 1000000 points a single tap makes 1000001 and is dropped
        // below.
        st.total += PaintStrokeHook.strokePointCount(st.current);
        if (st.total > PAINT_AUTO_MAX_POINTS) {
            // The stroke that went past the limit is not kept: the recording stays within it.
            st.total -= PaintStrokeHook.strokePointCount(st.current);
            if (PaintStrokeHook.removeStroke)
                PaintStrokeHook.removeStroke(&paintAutoStrokes, st.current);
            st.current = nullptr;
            MessageDisplay(PAINT_MSG_REFUSED, "recording past 1000000 points: last stroke dropped");
            return p_autoFlowEnd();
        }
        glColorMask(1, 1, 1, 0);
        glDisable(GL_BLEND);
        MessageDisplay(PAINT_MSG_AUTO_STROKE, st.total, PAINT_AUTO_MAX_POINTS);
        Log("PAINT      : stroke %d recorded, %d points\n", PaintCountStrokes(paintAutoStrokes, 1),
            PaintStrokeHook.strokePointCount(st.current));
    } else if (down && st.inStroke && (FloatPointerX != st.lastX || FloatPointerY != st.lastY)) {
        // A stroke that alone would pass the limit is closed here rather than grow without end.
        if (st.total + PaintStrokeHook.strokePointCount(st.current) >= PAINT_AUTO_MAX_POINTS) {
            // total does not hold this stroke yet, so nothing is taken off it. With 999990 points
            // in finished strokes, a stroke of 10 fills the limit: lifting the pen keeps it, one
            // more move drops it and ends the recording.
            st.inStroke = 0;
            if (PaintStrokeHook.removeStroke)
                PaintStrokeHook.removeStroke(&paintAutoStrokes, st.current);
            st.current = nullptr;
            MessageDisplay(PAINT_MSG_REFUSED, "recording past 1000000 points: last stroke dropped");
            return p_autoFlowEnd();
        }
        record();
        st.lastX = FloatPointerX, st.lastY = FloatPointerY;
    }
    FloatLinePressure = FloatPointerPressure;
    return PointerPressureOn;
}

int PlayStep() {
    if (!st.current) return p_autoFlowEnd();
    const bool offset = PaintAutoPlayOffset == 1;
    // Between strokes one call returns 0, pen up, so the end of one stroke is not joined to the
    // start of the next. The pointer already stands on the new first point with zero deltas, and
    // the next call gives that same point as a sample. After the last stroke current is null, and
    // the next call ends the flow.
    if (st.left == 0) {
        st.current = PaintStrokeHook.nextStroke(st.current);
        if (st.current) {
            if (st.total > st.playLimit) return p_autoFlowEnd();
            st.left = PaintStrokeHook.strokePointCount(st.current);
            ReadPoint(st.current, 1, offset);
            PointerDeltaX = PointerDeltaY = 0;
            FloatPointerDeltaX = FloatPointerDeltaY = 0;
            p_snapPointerToGrid();
        }
        return 0;
    }
    // The count runs over all strokes played: with a limit of 10 the tenth point is given and the
    // next one ends the flow, even in the middle of a stroke.
    if (++st.total > st.playLimit) return p_autoFlowEnd();
    const float px = FloatPointerX, py = FloatPointerY;
    const int count = PaintStrokeHook.strokePointCount(st.current);
    // left runs down while points are numbered from 1: in a stroke of 5, left 5 reads point 1 and
    // left 1 reads point 5.
    ReadPoint(st.current, count - st.left + 1, offset);
    FloatPointerDeltaX = FloatPointerX - px, FloatPointerDeltaY = FloatPointerY - py;
    PointerDeltaX = short(FloatPointerDeltaX), PointerDeltaY = short(FloatPointerDeltaY);
    st.left--;
    p_snapPointerToGrid();
    return PointerPressureOn;
}

} // namespace

const Rect* p_autoCanvas() {
    return PaintAutoHook.canvas ? PaintAutoHook.canvas() : PaintGetZPCanvas();
}

int p_autoRecording() {
    return paintAutoType == PAINT_AUTO_USER && paintAutoUser == 0;
}

void p_autoWaitPenUp() {
    if (PaintAutoHook.waitPenUp)
        PaintAutoHook.waitPenUp();
    else
        PointerWaitOff();
}

// Prepares st and the raster globals for the chosen type, then puts PointerAutoFlow in place of
// the live pen; p_autoFlowEnd undoes the swap. The canvas must exist, as it is read at once.
void p_autoFlowBegin(int wait, float playFactor, int noOffset) {
    const int16_t glyph = CursorCurrent;
    if (!p_autoRecording()) CursorChange(0);
    paintAutoRunning = 1;
    st.sampleCounter = 0;
    const Rect c = *p_autoCanvas();
    switch (paintAutoType) {
    case PAINT_AUTO_RASTER: {
        const int16_t w = int16_t(c.x2 - c.x1), h = int16_t(c.y2 - c.y1);
        const int s = BrushSizeNumeric.value > 0 ? BrushSizeNumeric.value : 1;
        // Four steps for each whole brush that fits: 300 by 400 with brush size 100 gives 12
        // further columns and 16 samples a column, both 25 pixels apart. A brush larger than the
        // canvas both ways gives 0 and 0, and the first call ends the flow.
        SampleLines = int16_t((w / s) * 4);
        Samples = int16_t((h / s) * 4);
        IncX = SampleLines ? float(w) / float(SampleLines) : 0.0f;
        IncY = Samples ? float(h) / float(Samples) : 0.0f;
        CumulativeX = float(c.x1), CumulativeY = float(c.y1);
        PointerX = short(c.x1), PointerY = short(c.y1);
        break;
    }
    case PAINT_AUTO_RANDOM:
        st.left = std::max(paintAutoRandomNumeric.value, 0);
        // The extra 1 lets the truncated random position reach x2 and y2 too: from 50 to 350 there
        // are 301 places.
        IncX = float(c.x2 - c.x1 + 1);
        IncY = float(c.y2 - c.y1 + 1);
        break;
    case PAINT_AUTO_USER:
        if (!HaveStrokeHooks()) {
            paintAutoRunning = 0;
            break;
        }
        if (paintAutoUser == 0) {
            CursorChange(11);
            st.inStroke = 0;
            // A new recording discards the old strokes, and the head is cleared so that
            // appendStroke begins an empty list.
            PaintStrokeHook.disposeAllStrokes(&paintAutoStrokes, 0);
            paintAutoStrokes = nullptr;
            st.current = nullptr;
            st.total = 0;
            if (wait) {
                p_autoWaitPenUp();
                if (PaintAutoHook.waitPenDown)
                    PaintAutoHook.waitPenDown();
                else
                    PointerWaitOn();
            }
        } else {
            st.current = paintAutoStrokes;
            if (st.current) {
                st.playLimit = PaintStrokeHook.getUserMaxSamples(
                    paintAutoStrokes, PaintAutoPlayByDistance, playFactor);
                st.left = PaintStrokeHook.strokePointCount(st.current);
                int qx = 0, qy = 0, pressure = 0, direction = 0;
                PaintStrokeHook.getStrokeShortPoint(st.current, 1, &qx, &qy, &pressure, &direction);
                PointerPressure = short(pressure), PointerDirection = short(direction);
                SetPressure(float(pressure) / 50.0f);
                st.offsetX = st.offsetY = 0;
                // Must run before the pointer is overwritten below, as it measures from the pen's
                // position. With the pen at x 100 and a first point at 41 quarters the offset is
                // 359, and 41 + 359 = 400 puts that point under the pen.
                if (PaintAutoPlayOffset == 1 && !noOffset)
                    st.offsetX = PointerX * 4 - qx, st.offsetY = PointerY * 4 - qy;
                p_quarterToFloat(int16_t(qx), int16_t(qy), &FloatPointerX, &FloatPointerY);
                PointerX = short(FloatPointerX), PointerY = short(FloatPointerY);
                st.total = 0;
                st.strokeCount = PaintStrokeHook.countStrokes(paintAutoStrokes, 1);
            }
        }
        break;
    default:
        break;
    }
    if (wait && !p_autoRecording()) p_autoWaitPenUp();
    PointerFlowFunction = PointerAutoFlow;
    // Raster and random dabs take this as their pressure.
    FloatLinePressure = 1;
    CursorChange(glyph);
}

int PointerAutoFlow() {
    // The pen is read before the first sample and again after each 64. A recording is not watched,
    // as the pen is its source.
    if (!p_autoRecording() && paintAutoPoll == 1 && st.sampleCounter % 64 == 0) {
        st.sampleCounter = 0;
        const short x = PointerX, y = PointerY;
        const float fx = FloatPointerX, fy = FloatPointerY;
        if ((PaintAutoHook.penRead ? PaintAutoHook.penRead() : PointerRead()) > 0) {
            p_autoWaitPenUp();
            return p_autoFlowEnd();
        }
        // Put back so that PlayStep measures its next delta from the last sample and not from the
        // live pen.
        PointerX = x, PointerY = y, FloatPointerX = fx, FloatPointerY = fy;
    }
    const Rect c = *p_autoCanvas();
    st.sampleCounter++;
    switch (paintAutoType) {
    case PAINT_AUTO_RASTER:
        if (Samples == 0 && SampleLines == 0) return p_autoFlowEnd();
        if (Samples != 0) {
            Samples--;
            CumulativeY += IncY;
            PointerDeltaX = 0, PointerDeltaY = short(IncY);
            FloatPointerDeltaX = 0, FloatPointerDeltaY = IncY;
        } else {
            // A further column begins with a sample at its foot that is not taken from Samples, so
            // it gives one more than the first column: 16, then 17 for each of 12 columns, 220 in
            // all.
            const int s = BrushSizeNumeric.value > 0 ? BrushSizeNumeric.value : 1;
            Samples = int16_t(((c.y2 - c.y1) / s) * 4);
            CumulativeX += IncX;
            CumulativeY = float(c.y1);
            SampleLines--;
        }
        if (PaintAutoDirection == 0)
            PointerDirection = 90;
        else if (PaintAutoDirection == 1)
            PointerDirection = 0;
        else if (PaintAutoDirection == 2)
            PointerDirection = 45;
        FloatPointerX = CumulativeX, FloatPointerY = CumulativeY;
        PointerX = short(CumulativeX), PointerY = short(CumulativeY);
        SetPressure(FloatLinePressure);
        p_snapPointerToGrid();
        break;
    case PAINT_AUTO_RANDOM:
        if (st.left == 0) return p_autoFlowEnd();
        {
            const double r = drand48(), r2 = drand48();
            FloatPointerX = float(r * IncX + c.x1), FloatPointerY = float(r2 * IncY + c.y1);
            PointerX = short(FloatPointerX), PointerY = short(FloatPointerY);
            FloatPointerX = PointerX, FloatPointerY = PointerY;
        }
        PointerDirection = short(drand48() * 360);
        SetPressure(FloatLinePressure);
        p_snapPointerToGrid();
        // Random dabs follow no path, so they get a made-up movement of -3 to 3 whole pixels each
        // way.
        PointerDeltaX = short(int(drand48() * 7) - 3);
        PointerDeltaY = short(int(drand48() * 7) - 3);
        FloatPointerDeltaX = PointerDeltaX, FloatPointerDeltaY = PointerDeltaY;
        st.left--;
        break;
    case PAINT_AUTO_USER:
        // Zero is either a pen-up sample or the end of the flow; paintAutoRunning tells them
        // apart.
        if (!p_autoFlowUser()) return 0;
        break;
    default:
        // The image type comes here and ends on its first call without a sample.
        paintAutoRunning = 0;
        PointerFlowFunction = PointerFlowPaint;
        SetPressure(0);
        return 0;
    }
    return PointerPressureOn;
}

int p_autoFlowUser() {
    if (!HaveStrokeHooks()) return p_autoFlowEnd();
    return paintAutoUser == 0 ? RecordStep() : PlayStep();
}

// Returns 0 so that a generator can hand the result on as a pen-up sample. After a recording the
// live pen function comes back only once the pen has lifted, so the press that closed the
// recording does not go on as paint.
int p_autoFlowEnd() {
    if (p_autoRecording()) {
        p_autoWaitPenUp();
        glColorMask(1, 1, 1, 0);
        glDisable(GL_BLEND);
        const int strokes = PaintCountStrokes(paintAutoStrokes, 1);
        const int points = PaintStrokeHook.countStrokePoints
                               ? PaintStrokeHook.countStrokePoints(paintAutoStrokes)
                               : 0;
        MessageDisplay(PAINT_MSG_AUTO_RECORDED, strokes, points);
        if (PaintAutoHook.pause)
            PaintAutoHook.pause();
        else
            PointerWaitTime(1000000);
    }
    PointerFlowFunction = PointerFlowPaint;
    SetPressure(0);
    paintAutoRunning = 0;
    return 0;
}
