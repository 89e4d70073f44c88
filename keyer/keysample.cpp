// Key colour, tolerance and softness from the picture: the fits, the pen loops, the sample box
// and the global offsets.
#include "keyer/keysample.h"

#include "channel/channel.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipcolour.h"
#include "ip/ipinit.h"
#include "keyer/keykernels.h"
#include "keyer/keypage.h"
#include "keyer/keyrecord.h"
#include "keyer/keystate.h"
#include "keyer/keyvalues.h"
#include "keyer/lasso.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"

#include <algorithm>
#include <cmath>

namespace {

int DefaultSample(float* ix, float* iy, int force) {
    if (PointerRead() <= 0) return -1;
    static short lastX = -1, lastY = -1;
    if (!force && PointerX == lastX && PointerY == lastY) return 0;
    lastX = PointerX, lastY = PointerY;
    if (!ViewingInside(PointerX, PointerY)) return 0;
    return ViewingWindowToImage(PointerX, PointerY, ix, iy) ? 1 : 0;
}

void DefaultWaitOn() {
    if (MenuDevice.waitOn) MenuDevice.waitOn();
}

void SampleCursor(int n) {
    if (GraphicsInitFlag) CursorChange(n);
}

int Space() {
    return KeyCurrent ? std::clamp(int(KeyCurrent->keyRange), 0, 2) : 0;
}

// Buffer slot of letter l of a space (R G B; V Y U; S L H).
int BufferSlot(int space, int l) {
    if (space == KEY_YUV) return (l + 1) % 3;
    if (space == KEY_HLS) return 2 - l;
    return l;
}

int Component(const void* buffer, int x, int y, int slot) {
    const size_t i = (size_t(y) * size_t(IP_FrameWidth) + size_t(x)) * 3 + size_t(slot);
    if (ClrGetBitPerChnl() == 8) return static_cast<const uint8_t*>(buffer)[i];
    return static_cast<const uint16_t*>(buffer)[i] >> 4;
}

// The pixel containing the image position, or false outside the frame.
bool PixelAt(float ix, float iy, int* x, int* y) {
    *x = int(std::floor(ix)), *y = int(std::floor(iy));
    return *x >= 0 && *y >= 0 && *x < IP_FrameWidth && *y < IP_FrameHeight;
}

void Push(NumericRecord* r) {
    KeyPushValue(r);
    MenuUpdate(r, 1);
}

NumericRecord* RangeValue(int space, int l, int side) {
    return &KeyValues.range[space][l][side];
}

int KeyValueOf(int space, int l) {
    return int(ChGetCurrentValue(KeySpace(KeyCurrent, space)->key[l]));
}

// The components of the key source at a pixel in letter order, the hue unwrapped.
void Sample(int space, int x, int y, int v[3], bool unwrap) {
    for (int l = 0; l < 3; l++)
        v[l] = Component(KeyBuf.keySource, x, y, BufferSlot(space, l));
    if (unwrap && space == KEY_HLS) v[0] = KeyUnwrapHue(v[0], KeyValueOf(space, 0));
}

void Rebuild() {
    KeyUpdateRangeTables();
    MenuDisplay();
}

// A pen loop over valid samples: the undo snapshot at the first one.
template <class F>
int PenLoop(F each) {
    bool first = true;
    int force = 1, samples = 0;
    for (;;) {
        float ix = 0, iy = 0;
        const int s = KeySamplePen.sample(&ix, &iy, force);
        force = 0;
        if (s < 0) break;
        int x, y;
        if (s == 0 || !PixelAt(ix, iy, &x, &y)) continue;
        if (first) KeyUndoSnapshot(), first = false;
        each(x, y);
        samples++;
    }
    return samples;
}

void PickRange(int mode, bool softness) {
    KeyRecord* r = KeyCurrent;
    if (!r || !KeyBuf.keySource) return;
    const int space = Space();
    KeySpaceFlags* flags = KeyFlags(r, space);
    PenLoop([&](int x, int y) {
        int v[3];
        Sample(space, x, y, v, true);
        for (int l = 0; l < 3; l++) {
            if (!flags->flag[l]) continue;
            const int key = KeyValueOf(space, l);
            if (softness)
                KeyFitSoftness(mode, v[l], key, RangeValue(space, l, KEY_LOW_TOL),
                               RangeValue(space, l, KEY_LOW_SOFT),
                               RangeValue(space, l, KEY_HIGH_SOFT),
                               RangeValue(space, l, KEY_HIGH_TOL));
            else
                KeyFitTolerance(mode, v[l], v[l], key, RangeValue(space, l, KEY_LOW_SOFT),
                                RangeValue(space, l, KEY_LOW_TOL),
                                RangeValue(space, l, KEY_HIGH_TOL),
                                RangeValue(space, l, KEY_HIGH_SOFT));
        }
        Rebuild();
    });
    SampleCursor(1);
}

int Stored[2][6] = {}; // the tolerances (0) and softnesses (1) when the global control opened

void Global(int phase, int which, NumericRecord* global) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    const int space = Space();
    const int low = which ? KEY_LOW_SOFT : KEY_LOW_TOL, high = which ? KEY_HIGH_SOFT : KEY_HIGH_TOL;
    KeySpaceChannels* s = KeySpace(r, space);
    switch (phase) {
    case NUMERIC_OPENED:
        KeyUndoSnapshot();
        for (int l = 0; l < 3; l++) {
            Stored[which][l] = int(ChGetCurrentValue(which ? s->lowSoft[l] : s->lowTol[l]));
            Stored[which][3 + l] = int(ChGetCurrentValue(which ? s->highSoft[l] : s->highTol[l]));
        }
        global->value = 0;
        break;
    case NUMERIC_DRAG_STEP:
    case NUMERIC_PLUS:
    case NUMERIC_MINUS:
        for (int l = 0; l < 3; l++) {
            if (!KeyFlags(r, space)->flag[l]) continue;
            RangeValue(space, l, low)->value = std::max(Stored[which][l] + global->value, 0);
            Push(RangeValue(space, l, low));
            RangeValue(space, l, high)->value = std::max(Stored[which][3 + l] + global->value, 0);
            Push(RangeValue(space, l, high));
        }
        if (phase != NUMERIC_DRAG_STEP) {
            KeyUpdateRangeTables();
            if (KeyViewerShown()) ViewingDraw(1);
        }
        break;
    default:
        global->value = 0;
        KeyUpdateRangeTables();
        break;
    }
}

} // namespace

KeySamplePenHooks KeySamplePen = {DefaultSample, DefaultWaitOn};

int KeyUnwrapHue(int h, int k) {
    const int res = ClrGetRes();
    if (k + res / 2 < h) return h - res;
    if (h <= k - res / 2) return h + res;
    return h;
}

void KeyFitTolerance(int mode, int l, int h, int e, NumericRecord* lowSoft, NumericRecord* lowTol,
                     NumericRecord* highTol, NumericRecord* highSoft) {
    const bool more = mode == 0;
    if (e >= l && (more ? l < e - lowTol->value : e - lowTol->value < l)) {
        lowSoft->value = std::max(0, lowSoft->value + lowTol->value - (e - l));
        lowTol->value = e - l;
        Push(lowSoft), Push(lowTol);
    }
    if (h >= e && (more ? e + highTol->value < h : h < e + highTol->value)) {
        highSoft->value = std::max(0, highSoft->value + highTol->value - (h - e));
        highTol->value = h - e;
        Push(highSoft), Push(highTol);
    }
}

void KeyFitSoftness(int mode, int v, int e, NumericRecord* lowTol, NumericRecord* lowSoft,
                    NumericRecord* highSoft, NumericRecord* highTol) {
    const bool more = mode == 0;
    const int lowEdge = e - lowTol->value - lowSoft->value;
    const int highEdge = e + highTol->value + highSoft->value;
    if (e >= v && (more ? v < lowEdge : lowEdge < v)) {
        lowSoft->value = e - lowTol->value - v;
        Push(lowSoft);
    }
    if (v >= e && (more ? highEdge < v : v < highEdge)) {
        highSoft->value = v - e - highTol->value;
        Push(highSoft);
    }
    for (NumericRecord* s : {lowSoft, highSoft})
        if (s->value < 0) s->value = 0, Push(s);
}

void KeyPickTolerance(int mode) {
    PickRange(mode, false);
}

void KeyPickSoftness(int mode) {
    PickRange(mode, true);
}

int KeyBoxRange(int16_t range[6]) {
    if (!KeySampleLasso || !KeyCurrent || !KeyBuf.keySource) return 0;
    LassoSet(KeySampleLasso);
    RectF box;
    if (!LassoGetBox(&box) || !KeySampleLasso->Visible) return 0;
    const int space = Space();
    for (int l = 0; l < 3; l++)
        range[l] = 10000, range[3 + l] = 0;
    if (KeyCurrent->keyRange == KEY_CHANNEL) return 1;
    const int x1 = std::max(int(std::ceil(box.x1)), 0);
    const int y1 = std::max(int(std::ceil(box.y1)), 0);
    const int x2 = std::min(int(std::floor(box.x2)), IP_FrameWidth - 1);
    const int y2 = std::min(int(std::floor(box.y2)), IP_FrameHeight - 1);
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) {
            int v[3];
            Sample(space, x, y, v, true);
            for (int l = 0; l < 3; l++) {
                range[l] = int16_t(std::min<int>(range[l], v[l]));
                range[3 + l] = int16_t(std::max<int>(range[3 + l], v[l]));
            }
        }
    return 1;
}

void KeyRectSample() {
    int16_t range[6];
    if (!KeyBoxRange(range)) return;
    KeyUndoSnapshot();
    const int space = Space();
    for (int l = 0; l < 3; l++) {
        if (!KeyFlags(KeyCurrent, space)->flag[l] || range[l] > range[3 + l]) continue;
        KeyFitTolerance(0, range[l], range[3 + l], KeyValueOf(space, l),
                        RangeValue(space, l, KEY_LOW_SOFT), RangeValue(space, l, KEY_LOW_TOL),
                        RangeValue(space, l, KEY_HIGH_TOL), RangeValue(space, l, KEY_HIGH_SOFT));
    }
    Rebuild();
    SampleCursor(1);
}

void KeySampleChannelTolerance(int l) {
    KeyRecord* r = KeyCurrent;
    if (!r || !KeyBuf.keySource) return;
    const int space = Space();
    SampleCursor(10);
    KeySamplePen.waitOn();
    PenLoop([&](int x, int y) {
        int v[3];
        Sample(space, x, y, v, false);
        KeyFitTolerance(0, v[l], v[l], KeyValues.keyColor[space][BufferSlot(space, l)],
                        RangeValue(space, l, KEY_LOW_SOFT), RangeValue(space, l, KEY_LOW_TOL),
                        RangeValue(space, l, KEY_HIGH_TOL), RangeValue(space, l, KEY_HIGH_SOFT));
        if (KeyFlags(r, space)->flag[l]) Rebuild();
    });
    SampleCursor(1);
}

namespace {

void SetKey(int space, const int v[3]) {
    KeySpaceChannels* s = KeySpace(KeyCurrent, space);
    for (int l = 0; l < 3; l++) {
        ChSetValue(s->key[l], float(v[l]));
        if (KeyCurrent->autoKey) ChKey(s->key[l], float(KeyValues.frame.value), 1);
        KeyValues.keyColor[space][BufferSlot(space, l)] = uint16_t(ChGetCurrentValue(s->key[l]));
    }
}

} // namespace

void KeySetRGBKeyColor(int r, int g, int b) {
    const int v[3] = {r, g, b};
    SetKey(KEY_RGB, v);
}

void KeySetYUVKeyColor(int r, int g, int b) {
    int v[3];
    IP_RGB_to_YUV_Pixel(r, g, b, &v[0], &v[1], &v[2]);
    SetKey(KEY_YUV, v);
}

void KeySetHLSKeyColor(int r, int g, int b) {
    int v[3];
    IP_RGB_to_HLS_Pixel(r, g, b, &v[0], &v[1], &v[2]);
    SetKey(KEY_HLS, v);
}

void KeyPickKeyColor() {
    KeyRecord* r = KeyCurrent;
    if (!r || !KeyBuf.keyIn) return;
    const int space = Space();
    long sum[3] = {}, count = 0;
    SampleCursor(10);
    KeySamplePen.waitOn();
    const int samples = PenLoop([&](int x, int y) {
        for (int c = 0; c < 3; c++)
            sum[c] += Component(KeyBuf.keyIn, x, y, c);
        count++;
        const int avg[3] = {int(float(sum[0]) / float(count)), int(float(sum[1]) / float(count)),
                            int(float(sum[2]) / float(count))};
        if (space == KEY_RGB)
            KeySetRGBKeyColor(avg[0], avg[1], avg[2]);
        else if (space == KEY_YUV)
            KeySetYUVKeyColor(avg[0], avg[1], avg[2]);
        else
            KeySetHLSKeyColor(avg[0], avg[1], avg[2]);
        KeyFlags(r, space)->keySet = 1;
        MenuUpdate(KeyValues.keyColor[space], 1);
    });
    if (samples) {
        SampleCursor(0);
        Rebuild();
    }
    SampleCursor(1);
}

void KeyPlotColor() {
    KeyRecord* r = KeyCurrent;
    if (!r || !KeyBuf.keySource) return;
    const int space = Space();
    SampleCursor(10);
    KeySamplePen.waitOn();
    KeySpaceFlags* f = KeyFlags(r, space);
    f->plotOn = 1;
    int force = 1;
    for (;;) {
        float ix, iy;
        const int s = KeySamplePen.sample(&ix, &iy, force);
        force = 0;
        if (s < 0) break;
        int x, y;
        if (s == 0 || !PixelAt(ix, iy, &x, &y)) continue;
        int v[3];
        Sample(space, x, y, v, false);
        for (int l = 0; l < 3; l++) {
            f->plot[l] = v[l];
            MenuUpdate(RangeValue(space, l, KEY_LOW_TOL), 1);
        }
    }
    SampleCursor(1);
}

namespace {

void ZeroThenPick(bool softness) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    SampleCursor(10);
    KeySamplePen.waitOn();
    float ix, iy;
    if (KeySamplePen.sample(&ix, &iy, 1) > 0) {
        const int space = Space();
        for (int l = 0; l < 3; l++) {
            if (!KeyFlags(r, space)->flag[l]) continue;
            const int sides[2] = {softness ? KEY_LOW_SOFT : KEY_LOW_TOL,
                                  softness ? KEY_HIGH_SOFT : KEY_HIGH_TOL};
            for (int side : sides) {
                RangeValue(space, l, side)->value = 0;
                Push(RangeValue(space, l, side));
            }
        }
        Rebuild();
    }
    PickRange(0, softness);
}

} // namespace

void KeySetTolColor() {
    ZeroThenPick(false);
}

void KeySetSoftColor() {
    ZeroThenPick(true);
}

void KeyGlobalTolerance(int phase) {
    Global(phase, 0, &KeyValues.globalTolerance);
}

void KeyGlobalSoftness(int phase) {
    Global(phase, 1, &KeyValues.globalSoftness);
}

void KeyRangeValueChanged(int phase, int l, int side) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    const int space = Space();
    NumericRecord* v = RangeValue(space, l, side);
    if (phase == NUMERIC_OPENED) {
        KeyUndoSnapshot();
    } else if (phase != NUMERIC_DRAG_STEP) {
        KeyPushValue(v);
        if (KeyFlags(r, space)->flag[l]) KeyUpdateRangeTables();
        if ((phase == NUMERIC_PLUS || phase == NUMERIC_MINUS) && KeyViewerShown()) ViewingDraw(1);
    }
    MenuUpdate(v, 1);
    if (side != KEY_LOW_TOL) MenuUpdate(RangeValue(space, l, KEY_LOW_TOL), 1);
}
