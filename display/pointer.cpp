// Pen tablet and mouse sampling; see pointer.h.
#include "display/pointer.h"

#include "display/displayhooks.h"
#include "display/pointer_internal.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"

#include <cmath>
#include <cstring>
#include <sys/time.h>

short PointerX, PointerY, PointerDeltaX, PointerDeltaY, PointerPressure;
float FloatPointerX, FloatPointerY, FloatPointerDeltaX, FloatPointerDeltaY;
float FloatPointerPressure;
int PointerPressureOn;
int PointerSample;
short PointerDirection;

float PointerMaxPressure = 50;
float PointerThresholdNormalized = 0;
float DeviceMaxPressure = 50;
float DevicePressureEpsilon = 1.0f / 50;
int PointerSuppressedActive = 0;
int PointerPressureCorrection = 0;
uint16_t PressureCorrectionLUT[256];

PointerNumeric PointerRateNumeric = {120, 5, 200, 5.0f};
PointerNumeric PointerThresholdNumeric = {5, 0, 31, 1.0f};

namespace {

short rtrnData[12]; // 24 bytes: a query reply, or a sample of three 16-bit values
int lock = 0;
int reProcess = 0;
short reProcessX, reProcessY;
// Presses counted here for PointerPressSerial: the pen's touches of the tablet seen by the
// samples, and the presses handed back by PointerReProcess.
unsigned tabletPresses = 0, reProcessed = 0;
bool tabletDown = false;

const short curves[2][26] = {
    {0,  -1, 13, -1, 22, -1, 30, -1, 33, -1, 38,  -1,  44,
     -1, 49, -1, 56, -1, 68, -1, 76, -1, 94, 108, 120, 0},
    {0,  -1, 17, -1, 25, -1, 31, -1, 38, -1, 43,  -1,  49,
     -1, 55, -1, 63, -1, 72, -1, 84, -1, 98, 108, 120, 0},
};

bool TabletReads() {
    return PointerDevice != 0 && !PointerSuppressedActive && pointer_internal::Tablet();
}

void MouseButtons(short* left, short* middle, short* right) {
    short x, y;
    XGraphicsPointerMouseRead(&x, &y, left, middle, right);
}

// Takes one tablet sample into rtrnData under the driver in force.
void TabletSample() {
    if (WacomDriver) {
        PointerQueryTablet(rtrnData);
        PointerFlushMotionEvents();
    } else {
        unsigned char reply[24];
        if (PointerQuery("pointerData", reply)) std::memcpy(rtrnData, reply, 6);
    }
}

// Normalised pressure of the current sample and the 0-50 pressure from it.
void TabletPressure() {
    float pressure = pointer_internal::CorrectPressure(rtrnData[2]) * DevicePressureEpsilon;
    FloatPointerPressure = pressure;
    PointerPressure = static_cast<short>(pressure * 50);
    if (pressure >= DevicePressureEpsilon && PointerPressure < 1) PointerPressure = 1;
    const bool down = PointerPressure > 0;
    if (down && !tabletDown) ++tabletPresses;
    tabletDown = down;
}

} // namespace

namespace pointer_internal {

short* SampleBuffer() {
    return rtrnData;
}

int CorrectPressure(int raw) {
    if (PointerDevice == 0 || PointerSuppressedActive || !PointerPressureCorrection) return raw;
    // Raw pressures beyond the table (a driver reporting more than it said) keep to its ends.
    if (raw < 0) raw = 0;
    if (raw > 254) raw = 254;
    return PressureCorrectionLUT[raw];
}

void CallCursorFunction() {
    if (displayHooks.cursorFunction) displayHooks.cursorFunction();
}

int& Lock() {
    return lock;
}

bool MoveTo(short x, short y) {
    short dx = static_cast<short>(x - PointerX), dy = static_cast<short>(y - PointerY);
    getPointerDeltaXY(&dx, &dy, &lock);
    PointerDeltaX = dx;
    PointerDeltaY = dy;
    PointerX = static_cast<short>(PointerX + dx);
    PointerY = static_cast<short>(PointerY + dy);
    FloatPointerX = PointerX;
    FloatPointerY = PointerY;
    FloatPointerDeltaX = dx;
    FloatPointerDeltaY = dy;
    return dx || dy;
}

// While waiting for the pen to lift, a press made since stays queued for the next read.
bool heldOnly = false;

void MouseMove(short* left, short* middle, short* right) {
    short x, y;
    if (heldOnly)
        XGraphicsPointerMouseReadHeld(&x, &y, left, middle, right);
    else
        XGraphicsPointerMouseRead(&x, &y, left, middle, right);
    MoveTo(x, y);
    // Motion queued for the paint flow is no use once every button is up.
    if (!*left && !*middle && !*right) XGraphicsDropMotion();
}

} // namespace pointer_internal

int PointerDirectionLock() {
    return lock;
}

int PointerRead() {
    if (reProcess) {
        PointerSetXY(reProcessX, reProcessY);
        PointerX = reProcessX;
        PointerY = reProcessY;
        PointerPressure = 1;
        FloatPointerPressure = DevicePressureEpsilon;
        PointerPressureOn = 1;
        reProcess = 0;
        ++reProcessed;
        return 1;
    }
    if (!TabletReads()) {
        short l, m, r;
        pointer_internal::MouseMove(&l, &m, &r);
        PointerPressure = static_cast<short>(5 * l + 20 * m + 40 * r);
        FloatPointerPressure = PointerPressure / 50.0f;
        PointerSample = 1;
    } else {
        TabletSample();
        bool moved = pointer_internal::MoveTo(static_cast<short>(rtrnData[0] >> 2),
                                              static_cast<short>(rtrnData[1] >> 2));
        TabletPressure();
        PointerSample = 1;
        if (moved) PointerSetXY(PointerX, PointerY);
    }
    if (PointerPressure > 50) PointerPressure = 50;
    PointerPressureOn = FloatPointerPressure > DevicePressureEpsilon;
    pointer_internal::CallCursorFunction();
    PointerFlowRestart();
    return PointerPressure;
}

unsigned PointerPressSerial() {
    return XGraphicsPressSerial() + tabletPresses + reProcessed;
}

int PointerGet(int* x, int* y, int* pressure) {
    int p = PointerRead();
    *x = PointerX;
    *y = PointerY;
    *pressure = PointerPressure;
    return p;
}

int PointerReadPressure() {
    if (!TabletReads()) {
        short l, m, r;
        MouseButtons(&l, &m, &r);
        PointerPressure = static_cast<short>(5 * l + 20 * m + 40 * r);
        FloatPointerPressure = PointerPressure / 50.0f;
        PointerPressureOn = PointerPressure > 0;
        PointerSample = 1;
        return PointerPressure;
    }
    TabletSample();
    TabletPressure();
    PointerPressureOn = FloatPointerPressure > DevicePressureEpsilon;
    return PointerPressure;
}

int PointerMouseRead() {
    short l, m, r;
    pointer_internal::MouseMove(&l, &m, &r);
    int p = 10 * l + 20 * m + 40 * r;
    PointerPressure = static_cast<short>(p > 50 ? 50 : p);
    FloatPointerPressure = PointerPressure / 50.0f;
    PointerPressureOn = PointerPressure > 0;
    PointerSample = 1;
    return PointerPressure;
}

int PointerGetUserInterrupt() {
    if (!TabletReads()) return PointerReadPressure();
    if (WacomDriver) {
        PointerReadPressure();
        return PointerPressureOn;
    }
    unsigned char reply[24];
    if (!PointerQuery("KQInterrupt", reply)) return 0;
    return std::strcmp(reinterpret_cast<char*>(reply), "TRUE") == 0;
}

namespace {

// Reads made in its scope follow only the press already reported.
struct HeldOnly {
    bool was = pointer_internal::heldOnly;
    HeldOnly() { pointer_internal::heldOnly = true; }
    ~HeldOnly() { pointer_internal::heldOnly = was; }
};

} // namespace

int PointerReadHeld() {
    HeldOnly scope;
    return PointerRead();
}

// Between two reads of a wait the program rests until the server sends something (a press, a
// release, motion with a button held) or this time passes: a pen whose state comes without
// events (a tablet's device state) is still read a hundred times a second.
constexpr int kWaitReadMs = 10;

int PointerWaitOff() {
    HeldOnly scope;
    while (PointerRead() != 0)
        XGraphicsWaitForInput(kWaitReadMs);
    return 0;
}

int PointerWaitOn() {
    PointerWaitOff();
    int p;
    while ((p = PointerRead()) == 0)
        XGraphicsWaitForInput(kWaitReadMs);
    return p;
}

void PointerWaitTime(long microseconds) {
    timeval start, now;
    gettimeofday(&start, nullptr);
    for (;;) {
        PointerRead();
        gettimeofday(&now, nullptr);
        // The whole time gone, seconds included: a wait that crosses a second's turn is not cut
        // short there (a tap would be taken for a hold).
        if ((now.tv_sec - start.tv_sec) * 1000000L + (now.tv_usec - start.tv_usec) >= microseconds)
            break;
    }
}

void PointerReProcess(int x, int y) {
    reProcess = 1;
    reProcessX = static_cast<short>(x);
    reProcessY = static_cast<short>(y);
}

void PointerSetXY(int x, int y) {
    Display* d = XGraphicsGetDisplay();
    long win = XGraphicsXWindowID(XGraphicsRegularSlot());
    if (!d || win <= 0) return;
    XWarpPointer(d, None, static_cast<Window>(win), 0, 0, 0, 0, x, GraphicsMaxY - y);
    XFlush(d);
}

void PointerSetPressureCorrection(int on) {
    PointerPressureCorrection = on;
}

int PointerGetPressureCorrection() {
    return PointerPressureCorrection;
}

int getPointerDirectionLock(int current, float dx, float dy) {
    // The keys are asked for (a round trip to the server each) only when they decide: a lock to
    // keep, or a move long enough to start one. A pen polled while it stays put (a transfer
    // watching for the operator's abort at every frame) asks nothing more.
    const bool locked = current == 1 || current == 2;
    const bool longMove = std::fabs(dx) > 2 || std::fabs(dy) > 2;
    if (!locked && !longMove) return 0;
    const bool shift = getbutton(LEFTSHIFTKEY) || getbutton(RIGHTSHIFTKEY);
    if (locked) return shift ? current : 0;
    if (!shift) return 0;
    return std::fabs(dx) > std::fabs(dy) ? 1 : 2;
}

void getPointerDeltaXY(short* dx, short* dy, int* l) {
    *l = getPointerDirectionLock(*l, *dx, *dy);
    if (*l == 1) *dy = 0;
    if (*l == 2) *dx = 0;
}

void getFloatPointerDeltaXY(float* dx, float* dy, int* l) {
    *l = getPointerDirectionLock(*l, *dx, *dy);
    if (*l == 1) *dy = 0;
    if (*l == 2) *dx = 0;
}

int PointerQueryTablet(short sample[3]) {
    x11shim::TabletDevice* t = pointer_internal::Tablet();
    int v[3];
    if (!t || !t->State(v)) return 0;
    sample[0] = static_cast<short>(v[0] * TabletFactor[0]);
    sample[1] = static_cast<short>(v[1] * TabletFactor[1]);
    int p = static_cast<int>(v[2] - PointerThresholdNormalized);
    sample[2] = static_cast<short>(p < 0 ? 0 : p);
    return 1;
}

void PointerFlushMotionEvents() {
    if (auto* t = pointer_internal::Tablet()) t->FlushMotion();
}

void PointerCompressMotion() {
    if (auto* t = pointer_internal::Tablet()) t->CompressMotion(pointer_internal::TabletWindow());
}

void PointerThresholdUpdate() {
    float percent = PointerThresholdNumeric.value + (WacomDriver ? 10 : 0);
    PointerThresholdNormalized = PointerMaxPressure * percent / 100;
    if (PointerDevice != 0 && !WacomDriver && PointerTabletOpen())
        PointerControl("KQThreshold",
                       std::to_string(static_cast<int>(PointerThresholdNormalized)).c_str());
    DeviceMaxPressure = PointerMaxPressure - PointerThresholdNormalized;
    if (DeviceMaxPressure <= 0) DeviceMaxPressure = 1;
    DevicePressureEpsilon = 1 / DeviceMaxPressure;
}

void PointerBuildCorrectionTable(int type) {
    PressureCorrectionLUT[0] = 0;
    if (type != 1 && type != 2) {
        for (int i = 0; i < 255; i++)
            PressureCorrectionLUT[i] = static_cast<uint16_t>(i);
        return;
    }
    const short* curve = curves[type - 1];
    // The knot after entry k: the next entry that is not -1, entry 25 always one; after entry
    // 25 the last segment runs to 254 at raw 254.
    auto next = [&](int k, int* pos, double* value) {
        if (k >= 25) {
            *pos = 254;
            *value = 254;
            return 26;
        }
        int j = k + 1;
        while (j < 25 && curve[j] == -1)
            j++;
        *pos = 5 * j;
        *value = curve[j];
        return j;
    };
    int knot = 0, nextPos;
    double running = curve[0] == -1 ? 0 : curve[0], nextValue;
    int nextKnot = next(knot, &nextPos, &nextValue);
    double slope = nextPos ? (nextValue - running) / nextPos : 0;
    for (int r = 1; r < 255; r++) {
        if (r == nextPos) {
            running = nextValue;
            knot = nextKnot;
            int pos;
            double value;
            nextKnot = next(knot, &pos, &value);
            slope = pos == r ? 0 : (value - running) / (pos - r);
            nextPos = pos;
            nextValue = value;
        } else {
            running += slope;
        }
        PressureCorrectionLUT[r] = static_cast<uint16_t>(static_cast<int>(running + 0.5));
    }
}
