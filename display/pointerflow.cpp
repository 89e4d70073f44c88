// Evenly spaced pen flow for painting: points a fixed step apart along the pen's path, with
// sub-pixel positions and interpolated pressure; see pointer.h.
#include "display/pointer.h"

#include "display/pointer_internal.h"
#include "display/xgraphics_events.h"

#include <cmath>
#include <cstring>
#include <deque>

float PointerFlowStep = 1.0f;
int PointerSpacing = 0;

namespace {

struct Point {
    float x = 0, y = 0, p = 0;
};

bool started = false;
int motionCount = 0;
Point last;
bool walking = false;
float targetX = 0, targetY = 0;
int targetP = 0;
float remaining = 0;
short walkDirection = 0;
int walkLock = 0;
bool guardSet = false;
float guardX = 0, guardY = 0;
int guardP = 0;
int valuators[3];
int prevX = 0, prevY = 0;

// Ends a call: pressure under one device unit counts as none.
int Finish() {
    if (FloatPointerPressure < DevicePressureEpsilon) FloatPointerPressure = 0;
    PointerPressureOn = FloatPointerPressure > 0;
    return PointerPressureOn;
}

void PutOnLast() {
    FloatPointerX = last.x;
    FloatPointerY = last.y;
    PointerX = static_cast<short>(last.x);
    PointerY = static_cast<short>(last.y);
    PointerDeltaX = PointerDeltaY = 0;
    FloatPointerDeltaX = FloatPointerDeltaY = 0;
}

// Moves the pointer to a new point and makes it the last one.
void MoveTo(float x, float y) {
    short oldX = static_cast<short>(last.x), oldY = static_cast<short>(last.y);
    FloatPointerX = x;
    FloatPointerY = y;
    PointerX = static_cast<short>(x);
    PointerY = static_cast<short>(y);
    PointerDeltaX = static_cast<short>(PointerX - oldX);
    PointerDeltaY = static_cast<short>(PointerY - oldY);
}

// The mouse flow walks the pointer's path through every motion event the server sent while the
// button was held, in order, in steps of PointerFlowStep along the path: a fast stroke paints
// along its whole path, however few times the painter polls.
struct MouseWalk {
    float x = 0, y = 0;      // where the walk has got to
    float need = 0;          // path length still to go before the next sample
    std::deque<Point> ahead; // queued positions not reached yet
};
MouseWalk mouse;

void TakeMotion() {
    short mx, my;
    while (XGraphicsTakeMotion(&mx, &my))
        mouse.ahead.push_back({float(mx), float(my), 0});
}

int MouseFlow() {
    short qx, qy, l, m, r;
    XGraphicsPointerMouseRead(&qx, &qy, &l, &m, &r);
    int p = 10 * l + 20 * m + 40 * r;
    const bool down = p > 0;
    if (!started) {
        started = true;
        mouse = MouseWalk{};
        mouse.x = FloatPointerX = PointerX;
        mouse.y = FloatPointerY = PointerY;
        mouse.need = PointerFlowStep;
    }
    TakeMotion();
    // After a release, what was queued before it is still walked, at the last pressure.
    if (!down && !mouse.ahead.empty()) p = PointerPressure > 0 ? PointerPressure : 10;
    PointerSample = 1;
    const float fromX = FloatPointerX, fromY = FloatPointerY;
    bool reached = false;
    while (!mouse.ahead.empty()) {
        const Point& t = mouse.ahead.front();
        const float dx = t.x - mouse.x, dy = t.y - mouse.y;
        const float d = std::hypot(dx, dy);
        if (d >= mouse.need && d > 0) {
            mouse.x += dx * mouse.need / d;
            mouse.y += dy * mouse.need / d;
            mouse.need = PointerFlowStep;
            reached = true;
            break;
        }
        mouse.x = t.x, mouse.y = t.y;
        mouse.need -= d;
        mouse.ahead.pop_front();
    }
    PointerPressure = static_cast<short>(p > 50 ? 50 : p);
    FloatPointerPressure = PointerPressure / 50.0f;
    if (!reached) {
        // Nothing a step away yet: the pen stays where it was (no movement, no dab due).
        FloatPointerDeltaX = FloatPointerDeltaY = 0;
        PointerDeltaX = PointerDeltaY = 0;
        if (!down) {
            FloatPointerPressure = 0;
            PointerPressure = 0;
        }
        return Finish();
    }
    const short oldX = PointerX, oldY = PointerY;
    FloatPointerX = mouse.x, FloatPointerY = mouse.y;
    PointerX = static_cast<short>(mouse.x), PointerY = static_cast<short>(mouse.y);
    PointerDeltaX = static_cast<short>(PointerX - oldX);
    PointerDeltaY = static_cast<short>(PointerY - oldY);
    FloatPointerDeltaX = mouse.x - fromX;
    FloatPointerDeltaY = mouse.y - fromY;
    PointerDirection =
        static_cast<short>(std::atan2(-FloatPointerDeltaY, -FloatPointerDeltaX) * 180.0 / M_PI);
    pointer_internal::CallCursorFunction();
    return Finish();
}

// Takes the tablet's next sample into the sample buffer.
void TakeSample() {
    short* s = pointer_internal::SampleBuffer();
    if (WacomDriver) {
        if (!started) {
            PointerQueryTablet(s);
            PointerFlushMotionEvents();
            motionCount = 0;
        } else if (PointerReadMotionEvent(s, motionCount < 3)) {
            motionCount++;
        }
    } else {
        unsigned char reply[24];
        if (PointerQuery("pointerFData", reply)) std::memcpy(s, reply, 6);
    }
}

float QuarterPixels(short v) {
    return static_cast<float>((v >> 2) + (v & 3) * 0.25);
}

} // namespace

void PointerFlowRestart() {
    started = false;
}

void PointerFlowReset() {
    started = walking = guardSet = false;
    motionCount = 0;
    remaining = 0;
    valuators[0] = valuators[1] = valuators[2] = 0;
    prevX = prevY = 0;
}

void PointerSetRate(float step) {
    PointerFlowStep = step > 1 ? step : 1.0f;
}

void PointerFlowSetSpacing(int flag) {
    PointerSpacing = flag;
}

int PointerFlowGetSpacing() {
    return PointerSpacing;
}

int PointerFlow() {
    if (PointerDevice == 0 || !pointer_internal::Tablet()) return MouseFlow();
    int& lock = pointer_internal::Lock();

    // 1. The sample.
    float sx, sy;
    int rawP;
    if (walking) {
        sx = targetX;
        sy = targetY;
        rawP = targetP;
    } else {
        TakeSample();
        short* s = pointer_internal::SampleBuffer();
        sx = QuarterPixels(s[0]);
        sy = QuarterPixels(s[1]);
        rawP = pointer_internal::CorrectPressure(s[2]);
    }
    // 2. Start.
    if (started && PointerSpacing == 0) {
        last = {FloatPointerX, FloatPointerY, FloatPointerPressure};
    } else if (!started) {
        started = true;
        if (lock == 0)
            last.x = sx, last.y = sy;
        else
            last.x = PointerX, last.y = PointerY;
        last.p = rawP * DevicePressureEpsilon;
    }
    // 3. The repeat guard: the walk just finished towards this very sample.
    if (guardSet && sx == guardX && sy == guardY && rawP == guardP) {
        PutOnLast();
        PointerSample = 0;
        pointer_internal::CallCursorFunction();
        return Finish();
    }
    // 4. Movement and pressure.
    guardSet = false;
    FloatPointerDeltaX = sx - last.x;
    FloatPointerDeltaY = sy - last.y;
    if (walking) {
        if (walkLock == 1) FloatPointerDeltaY = 0;
        if (walkLock == 2) FloatPointerDeltaX = 0;
    } else {
        getFloatPointerDeltaXY(&FloatPointerDeltaX, &FloatPointerDeltaY, &lock);
    }
    FloatPointerPressure = rawP * DevicePressureEpsilon;
    PointerPressure = static_cast<short>(FloatPointerPressure * 50);
    // 5. Pen up.
    if (FloatPointerPressure < DevicePressureEpsilon) {
        PutOnLast();
        return Finish();
    }
    // 6. Distance and direction.
    float dx = FloatPointerDeltaX, dy = FloatPointerDeltaY;
    float dp = FloatPointerPressure - last.p;
    float distance;
    if (dx == 0 && dy == 0) {
        distance = 0;
    } else if (walking) {
        distance = remaining;
        PointerDirection = walkDirection;
    } else {
        PointerDirection = static_cast<short>(std::atan2(-dy, -dx) * 180.0 / M_PI);
        distance = std::hypot(dx, dy);
    }
    // 7. A step or more: the next point one step along.
    if (distance >= PointerFlowStep && distance > 0) {
        PointerSample = 0;
        walking = true;
        targetX = sx;
        targetY = sy;
        targetP = rawP;
        walkDirection = PointerDirection;
        walkLock = lock;
        remaining = distance - PointerFlowStep;
        if (remaining < 0) remaining = 0;
        float scale = PointerFlowStep / distance;
        dx *= scale;
        dy *= scale;
        dp *= scale;
        if (last.p < DevicePressureEpsilon) last.p = DevicePressureEpsilon;
        Point next{last.x + dx, last.y + dy, last.p + dp};
        if (next.p < DevicePressureEpsilon) next.p = DevicePressureEpsilon;
        MoveTo(next.x, next.y);
        FloatPointerPressure = next.p;
        FloatPointerDeltaX = next.x - last.x;
        FloatPointerDeltaY = next.y - last.y;
        last = next;
        return Finish();
    }
    // 8. Less than a step.
    if (!walking) pointer_internal::CallCursorFunction();
    PointerSample = 1;
    if (walking && PointerSpacing == 0) {
        walking = false;
        guardSet = true;
        guardX = targetX;
        guardY = targetY;
        guardP = targetP;
        PutOnLast();
        return Finish();
    }
    walking = false;
    if (PointerSpacing) {
        PutOnLast();
        FloatPointerPressure = last.p;
        PointerPressure = static_cast<short>(last.p * 50);
        return Finish();
    }
    float nx = last.x + FloatPointerDeltaX, ny = last.y + FloatPointerDeltaY;
    MoveTo(nx, ny);
    last = {nx, ny, FloatPointerPressure};
    return Finish();
}

int PointerReadMotionEvent(short sample[3], int first) {
    x11shim::TabletDevice* t = pointer_internal::Tablet();
    if (!t) return 0;
    Window win = pointer_internal::TabletWindow();
    if (t->DiscardExposures(win)) pointer_internal::Regrab();
    x11shim::TabletMotion m;
    if (!t->NextMotion(win, &m)) return 0;
    prevX = valuators[0];
    prevY = valuators[1];
    for (int i = 0; i < m.count; i++) {
        int axis = m.firstAxis + i;
        if (axis >= 0 && axis <= 2) valuators[axis] = m.axes[i];
    }
    if (first) {
        if (m.count == 1 && m.firstAxis == 2) return 0;
        if (valuators[0] == prevX || valuators[1] == prevY) return 0;
    }
    sample[0] = static_cast<short>(valuators[0] * TabletFactor[0]);
    sample[1] = static_cast<short>(valuators[1] * TabletFactor[1]);
    int p = static_cast<int>(valuators[2] - PointerThresholdNormalized);
    sample[2] = static_cast<short>(p < 0 ? 0 : p);
    return 1;
}
