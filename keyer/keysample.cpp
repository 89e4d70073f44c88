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

// Turns pen positions and the sample box into key colours, tolerances and softnesses of the
// current record. A position becomes a pixel, its components are read in letter order from the key
// source, a fit adjusts the page values, and Push carries them to the channels before the range
// tables are rebuilt. Key colours take another path: RGB averages from the key-in image are
// converted to the current space and written to the channels first, then to the page. The global
// offsets move whole sets of ranges from a remembered base. KeyCurrent, KeyBuf and KeyValues are
// shared throughout, and undo snapshots belong before the first change.
int DefaultSample(float* ix, float* iy, int force) {
    if (PointerRead() <= 0) return -1;
    static short lastX = -1, lastY = -1;
    // The last position survives between strokes, so a new stroke on the same spot would count as
    // unmoved; force on the first read prevents that.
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
    // KEY_CHANNEL (3) is clamped to KEY_HLS, so code that must treat the channel key differently
    // has to test keyRange itself.
    return KeyCurrent ? std::clamp(int(KeyCurrent->keyRange), 0, 2) : 0;
}

// Buffer slot of letter l of a space (R G B; V Y U; S L H).
int BufferSlot(int space, int l) {
    // Y, U, V go to slots 1, 2, 0, and below H, L, S go to 2, 1, 0.
    if (space == KEY_YUV) return (l + 1) % 3;
    if (space == KEY_HLS) return 2 - l;
    return l;
}

int Component(const void* buffer, int x, int y, int slot) {
    const size_t i = (size_t(y) * size_t(IP_FrameWidth) + size_t(x)) * 3 + size_t(slot);
    if (ClrGetBitPerChnl() == 8) return static_cast<const uint8_t*>(buffer)[i];
    // Deeper pictures keep their value in the upper 12 bits of 16, so 65520 reads as 4095.
    return static_cast<const uint16_t*>(buffer)[i] >> 4;
}

// The pixel containing the image position, or false outside the frame.
bool PixelAt(float ix, float iy, int* x, int* y) {
    *x = int(std::floor(ix)), *y = int(std::floor(iy));
    // Rounding down turns -0.3 into -1, which is rejected here; a plain cast would have put it in
    // column 0.
    return *x >= 0 && *y >= 0 && *x < IP_FrameWidth && *y < IP_FrameHeight;
}

// The caller sets the value first; this hands it to the channel and redraws the control.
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
        // The sampler's answer steers the loop: negative ends it, 0 (no movement, or outside the
        // view) polls again, positive is a position to use.
        force = 0;
        if (s < 0) break;
        int x, y;
        if (s == 0 || !PixelAt(ix, iy, &x, &y)) continue;
        // Taken before the callback changes anything, so one undo covers the whole stroke, and a
        // stroke that never hits the frame leaves the undo state alone.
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
            // The two fits take the four page values in different orders. The tolerance fit
            // expects an interval, so a single sample is passed as both its ends.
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

// The global tolerance (0) and softness (1) offsets: the ranges they apply to (as they were when
// the control was opened on ranges it had not made itself) and the ranges they made last. The
// control's value is the offset from that base, so its label tells what a drag or a typed value
// did; once the ranges change some other way (a pick, a reset, an undo, another space) it reads 0
// again and the next opening starts from the ranges as they are.
struct GlobalOffset {
    bool based = false;
    int space = -1;
    // Entries 0 to 2 are the low sides of the three letters, 3 to 5 the high sides; made is laid
    // out the same way.
    int base[6] = {};
    int made[6] = {};
};
GlobalOffset Offsets[2];
// Set while ApplyOffset pushes. Halfway through, the ranges no longer match the last made ones,
// and KeyGlobalOffsetsCheck would otherwise take that for an outside change and zero the offset.
bool Applying = false;

NumericRecord* GlobalValue(int which) {
    return which ? &KeyValues.globalSoftness : &KeyValues.globalTolerance;
}

// The low and high tolerances (which 0) or softnesses (1) of the three components.
void Ranges(int which, int space, int out[6]) {
    KeySpaceChannels* s = KeySpace(KeyCurrent, space);
    for (int l = 0; l < 3; l++) {
        out[l] = int(ChGetCurrentValue(which ? s->lowSoft[l] : s->lowTol[l]));
        out[3 + l] = int(ChGetCurrentValue(which ? s->highSoft[l] : s->highTol[l]));
    }
}

// Compares the channels with what the control last produced, so a change made elsewhere is noticed
// without its code having to report it.
bool StillMade(int which, int space) {
    const GlobalOffset& g = Offsets[which];
    if (!g.based || g.space != space) return false;
    int now[6];
    Ranges(which, space, now);
    return std::equal(now, now + 6, g.made);
}

void ApplyOffset(int which, int space) {
    const int low = which ? KEY_LOW_SOFT : KEY_LOW_TOL, high = which ? KEY_HIGH_SOFT : KEY_HIGH_TOL;
    GlobalOffset& g = Offsets[which];
    const int offset = GlobalValue(which)->value;
    Applying = true;
    // Values are counted from the base, not from the current range, so clamping loses nothing:
    // base 10 with offset -15 gives 0, and moving on to +5 gives 15.
    for (int l = 0; l < 3; l++) {
        if (!KeyFlags(KeyCurrent, space)->flag[l]) continue;
        RangeValue(space, l, low)->value = std::max(g.base[l] + offset, 0);
        Push(RangeValue(space, l, low));
        RangeValue(space, l, high)->value = std::max(g.base[3 + l] + offset, 0);
        Push(RangeValue(space, l, high));
    }
    Applying = false;
    // Read back from the channels, so clamped values and the untouched ranges of switched-off
    // letters also match at the next comparison.
    Ranges(which, space, g.made);
}

void Global(int phase, int which) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    const int space = Space();
    GlobalOffset& g = Offsets[which];
    switch (phase) {
    case NUMERIC_OPENED:
        KeyUndoSnapshot();
        // If the ranges are still the ones this control made, base and offset are kept and a new
        // drag continues from the old offset.
        if (!StillMade(which, space)) {
            g.based = true;
            g.space = space;
            Ranges(which, space, g.base);
            std::copy(g.base, g.base + 6, g.made);
            GlobalValue(which)->value = 0;
        }
        break;
    // Drag steps update channels and controls only; the tables wait for the end of the drag.
    case NUMERIC_DRAG_STEP:
        ApplyOffset(which, space);
        break;
    case NUMERIC_DRAG_END:
        KeyUpdateRangeTables();
        break;
    default: // typed, evaluated, stepped
        ApplyOffset(which, space);
        KeyUpdateRangeTables();
        if (KeyViewerShown()) ViewingDraw(1);
        break;
    }
    MenuUpdate(GlobalValue(which), 1);
}

} // namespace

// The pen loops read through this table. A replacement sampler must return a negative number at
// some point, or the loops never end.
KeySamplePenHooks KeySamplePen = {DefaultSample, DefaultWaitOn};

// Moves hue h to within half a turn of key k, so plain differences work across the wrap. With a
// resolution of 256, key 10 and hue 250 give -6, while key 250 and hue 4 give 260. The result can
// therefore lie outside the normal hue range.
int KeyUnwrapHue(int h, int k) {
    const int res = ClrGetRes();
    if (k + res / 2 < h) return h - res;
    if (h <= k - res / 2) return h + res;
    return h;
}

// Fits the tolerances around key e to the interval l to h: mode 0 only widens them, other modes
// only narrow them. A side is skipped when its end of the interval lies across the key.
void KeyFitTolerance(int mode, int l, int h, int e, NumericRecord* lowSoft, NumericRecord* lowTol,
                     NumericRecord* highTol, NumericRecord* highSoft) {
    const bool more = mode == 0;
    if (e >= l && (more ? l < e - lowTol->value : e - lowTol->value < l)) {
        // Softness gives up what tolerance gains, so the outer edge stays put. With key 100,
        // tolerance 10, softness 20 and l 75, softness becomes 5 and tolerance 25, and the edge
        // remains at 70. Once softness reaches 0 the edge moves out. Softness comes first because
        // it needs the old tolerance.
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

// Moves the outer edge of the softness to v and leaves the tolerances alone. With key 100, low
// tolerance 10 and low softness 5 the edge is 85; a sample of 70 in mode 0 makes the softness 20.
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
    // Narrowing to a sample inside the tolerance gives a negative width, such as 100 - 10 - 95 =
    // -5, which becomes 0 here.
    for (NumericRecord* s : {lowSoft, highSoft})
        if (s->value < 0) s->value = 0, Push(s);
}

void KeyPickTolerance(int mode) {
    PickRange(mode, false);
}

void KeyPickSoftness(int mode) {
    PickRange(mode, true);
}

namespace {

// The integer pixels inside the visible sample box, clipped to the frame; false without a box.
bool BoxPixels(int* x1, int* y1, int* x2, int* y2) {
    if (!KeySampleLasso || !KeyCurrent || !KeyBuf.keySource) return false;
    // LassoGetBox takes no lasso, so the sample lasso is selected first, and it stays selected
    // afterwards.
    LassoSet(KeySampleLasso);
    RectF box;
    if (!LassoGetBox(&box) || !KeySampleLasso->Visible) return false;
    *x1 = std::max(int(std::ceil(box.x1)), 0);
    *y1 = std::max(int(std::ceil(box.y1)), 0);
    *x2 = std::min(int(std::floor(box.x2)), IP_FrameWidth - 1);
    *y2 = std::min(int(std::floor(box.y2)), IP_FrameHeight - 1);
    // True does not promise a pixel: a box from 2.3 to 2.8 gives x1 = 3 and x2 = 2, so callers
    // must cope with inverted limits.
    return true;
}

// The components are RGB whatever the space; the YUV and HLS setters convert them.
void SetKeyColour(int space, int r, int g, int b) {
    if (space == KEY_RGB)
        KeySetRGBKeyColor(r, g, b);
    else if (space == KEY_YUV)
        KeySetYUVKeyColor(r, g, b);
    else
        KeySetHLSKeyColor(r, g, b);
    // With this set, later sample boxes fit around the colour instead of replacing it.
    KeyFlags(KeyCurrent, space)->keySet = 1;
    MenuUpdate(KeyValues.keyColor[space], 1);
}

// A box drawn before any key colour was picked keys the colour it holds: its average on the
// key-in image becomes the key colour, as a drag with the key-colour tool over it would make
// it. Fitting around the unset key (black) would key everything from black to the box instead.
void KeyColourFromBox(int space, int x1, int y1, int x2, int y2) {
    if (!KeyBuf.keyIn) return;
    long sum[3] = {}, count = 0;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++, count++)
            for (int c = 0; c < 3; c++)
                sum[c] += Component(KeyBuf.keyIn, x, y, c);
    if (!count) return;
    SetKeyColour(space, int(float(sum[0]) / float(count)), int(float(sum[1]) / float(count)),
                 int(float(sum[2]) / float(count)));
}

} // namespace

int KeyBoxRange(int16_t range[6]) {
    int x1, y1, x2, y2;
    if (!BoxPixels(&x1, &y1, &x2, &y2)) return 0;
    const int space = Space();
    for (int l = 0; l < 3; l++)
        range[l] = 10000, range[3 + l] = 0;
    // Success with the ranges still inverted (low 10000, high 0), which KeyRectSample recognises
    // as nothing to fit. A box without pixels ends the same way.
    if (KeyCurrent->keyRange == KEY_CHANNEL) return 1;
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
    int x1, y1, x2, y2;
    if (!BoxPixels(&x1, &y1, &x2, &y2) || x1 > x2 || y1 > y2) return;
    KeyUndoSnapshot();
    const int space = Space();
    // The colour has to be settled before KeyBoxRange runs, since hues are unwrapped around the
    // key and the fits measure from it.
    if (KeyCurrent->keyRange != KEY_CHANNEL && !KeyFlags(KeyCurrent, space)->keySet)
        KeyColourFromBox(space, x1, y1, x2, y2);
    int16_t range[6];
    KeyBoxRange(range);
    for (int l = 0; l < 3; l++) {
        if (!KeyFlags(KeyCurrent, space)->flag[l] || range[l] > range[3 + l]) continue;
        // Mode 0 means a box only ever widens: with key 100 and a box holding 110 to 130, the high
        // tolerance grows to at least 30 and the low side is untouched.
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
    // Waiting comes before the first read, because a read without pointer input returns -1 and
    // would end the loop at once.
    KeySamplePen.waitOn();
    PenLoop([&](int x, int y) {
        int v[3];
        Sample(space, x, y, v, false);
        KeyFitTolerance(0, v[l], v[l], KeyValues.keyColor[space][BufferSlot(space, l)],
                        RangeValue(space, l, KEY_LOW_SOFT), RangeValue(space, l, KEY_LOW_TOL),
                        RangeValue(space, l, KEY_HIGH_TOL), RangeValue(space, l, KEY_HIGH_SOFT));
        // The fit also changes a switched-off letter; only the table rebuild depends on the flag.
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
        // Read back from the channel so the page shows what it really holds, and stored in buffer
        // order, so Y lands at index 1.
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
        // A running average over the stroke: samples of 100, 110 and 120 set the key to 100, 105
        // and then 110. The tables are rebuilt once, after the stroke.
        const int avg[3] = {int(float(sum[0]) / float(count)), int(float(sum[1]) / float(count)),
                            int(float(sum[2]) / float(count))};
        SetKeyColour(space, avg[0], avg[1], avg[2]);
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
    // This loop follows the sampler like PenLoop but takes no undo snapshot, as it changes plot
    // markers and no key setting.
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
    // The position is not used; a valid first sample is just the condition for zeroing, so a
    // stroke starting outside the view keeps the old ranges. PickRange forces its own first read
    // and can use the same spot again.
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
    // Mode 0 widens from the zeroed values, so the enabled ranges grow only as far as the stroke
    // needs.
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
    Global(phase, 0);
}

void KeyGlobalSoftness(int phase) {
    Global(phase, 1);
}

void KeyGlobalOffsetsCheck() {
    if (!KeyCurrent || Applying) return;
    for (int which = 0; which < 2; which++)
        if (Offsets[which].based && !StillMade(which, Space())) {
            // Only the offset is dropped, not the ranges; the next opening takes them as its new
            // base.
            Offsets[which].based = false;
            GlobalValue(which)->value = 0;
        }
}

void KeyRangeValueChanged(int phase, int l, int side) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    const int space = Space();
    NumericRecord* v = RangeValue(space, l, side);
    if (phase == NUMERIC_OPENED) {
        KeyUndoSnapshot();
    } else if (phase != NUMERIC_DRAG_STEP) {
        // Reached for phases other than opening and drag steps, so during a drag the channel keeps
        // its old value until the drag ends.
        KeyPushValue(v);
        if (KeyFlags(r, space)->flag[l]) KeyUpdateRangeTables();
        if ((phase == NUMERIC_PLUS || phase == NUMERIC_MINUS) && KeyViewerShown()) ViewingDraw(1);
    }
    MenuUpdate(v, 1);
    // The low tolerance control is redrawn whichever side changed, just as KeyPlotColor redraws it
    // for new plot values.
    if (side != KEY_LOW_TOL) MenuUpdate(RangeValue(space, l, KEY_LOW_TOL), 1);
}
