// Spill and matte curves: their trees and editors, defaults, sampling into the module tables,
// the spill pass, and the actions of the two curve pages' rows.
#include "keyer/keycurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chanedit/canvas.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "ip/ipinit.h"
#include "keyer/keypipeline.h"
#include "keyer/keyrecord.h"
#include "keyer/keystate.h"
#include "keyer/keyvalues.h"
#include "tasks/mpfork.h"

// Turns the hand-edited curves of a record into lookup tables and recolours the front through
// them. A curve's abscissa is an input value, so sampling evaluates it once per hue or level and
// the pixel loop only indexes the result. An edit runs as a chain: change the channels, sample
// them, then set a KeyMark flag or write the mattes out; a pass run before sampling would use the
// old shape. The tables are shared by all records and hold the one sampled last. For the matte
// tables the module also remembers what was sampled, so that KeyMatteCurvesStale can compare.
float KeySpillTable[6][KEY_MAX_RES];
uint16_t KeyFrontCurve[KEY_MAX_RES], KeyBackCurve[KEY_MAX_RES];
const KeyRecord* KeyMatteCurvesOf = nullptr;
int KeyCurvesFrameAllPending = 0, KeyMatteCurvesFrameAllPending = 0;

namespace {

// The change count and the Print hash of the sampled record, taken when the matte tables were
// filled.
uint32_t sampledChanges = 0;
uint64_t sampledPrint = 0;
// The resolution for which KeySpillHue last set up the hue lookup; 0 makes the first call do it.
int hueRes = 0;

struct CurveSpec {
    const char* name;
    uint8_t colour[3], selected[3];
};
// The order must match KEY_SUPPRESS to KEY_LUM: curve i is stored in children[i] and the sampler
// fetches it by those names.
const CurveSpec kSpill[6] = {
    {"Suppress", {0, 0, 0}, {255, 255, 255}}, {"Saturation", {0, 0, 0}, {255, 255, 255}},
    {"Red", {100, 0, 0}, {255, 50, 50}},      {"Green", {0, 100, 0}, {50, 255, 50}},
    {"Blue", {0, 0, 100}, {50, 50, 255}},     {"Lum", {0, 0, 0}, {255, 255, 255}},
};

// The curve pages draw the canvas's ground, grid and outline themselves (the hue band goes under
// the spill curves), so the canvas only snaps and clips.
ChannelEditorRecord* MakeEditor(Channel* parent, int pref2, float right, float top) {
    // On failure the parent stays with the caller, which disposes of it.
    ChannelEditorRecord* e = CeAllocate();
    if (!e) return nullptr;
    CeSetPrefFlag(e, 1, 0);
    CeSetPrefFlag(e, 2, pref2);
    CeSetPrefFlag(e, 3, 2);
    CeSetPrefFlag(e, 4, 0);
    if (ChCanvasRecord* c = CeGetSplineCanvas(e)) {
        for (int i = 0; i < 7; i++)
            CcSetPrefFlag(c, i, i < 2);
        CcSetXGridStep(c, 1);
        CcSetYGridStep(c, 1);
        CcSetClipping(c, 1, 0, right, 0, top);
    }
    CeSetCurrentFrame(e, -10000);
    CeAddChannel(e, parent);
    CeSetTopLevelChannel(e, parent);
    CeBackupChannel(e);
    return e;
}

// Replaces all keys of the channel. The value is set before ChKey, which is given only the frame.
void SetKeys(Channel* c, std::initializer_list<std::pair<float, float>> keys) {
    ChClear(c);
    ChSetEaseInOut(c, 0);
    ChSetInterpType(c, CH_INTERP_HERMITE);
    for (auto [frame, value] : keys) {
        ChSetValue(c, value);
        ChKey(c, frame, 1);
    }
    for (ChannelKeyRecord& k : c->keys)
        k.deleteLock = k.frameLock = 0;
    c->keysChanged = 1;
}

// Seven level keys at the sixths of the hue axis; with a resolution of 256 the second lies at 256
// / 6 = 42.67. Their value 50 is the neutral one: the sampler turns it into suppression 0,
// saturation 0 and gain 1. Both ends have a key of the same value, so the curve meets itself where
// the hue wraps.
void DefaultSpill(Channel* c) {
    const int res = ClrGetRes();
    ChClear(c);
    ChSetEaseInOut(c, 0);
    ChSetInterpType(c, CH_INTERP_HERMITE);
    ChSetValue(c, 50);
    for (int i = 0; i <= 6; i++)
        ChKey(c, (float)((double)(i * res) / 6.0), 1);
    for (ChannelKeyRecord& k : c->keys) {
        k.value = 50;
        k.deleteLock = k.frameLock = 0;
        k.rightAutomatic = 0;
        k.rightSlope = 0;
    }
    c->keysChanged = 1;
    ChUpdateSlopes(c);
}

// The front curve rises and the back curve falls: with a limit of 255, level 64 gives 64 in front
// and 191 in back. These are the shapes that KeySampleMatteCurves flags as identities.
void DefaultMatte(KeyRecord* r, int which) {
    const float lmt = ClrGetLmt();
    if (which == KEY_FRONT_CURVE)
        SetKeys(r->matteCurves[0], {{0.f, 0.f}, {lmt, lmt}});
    else
        SetKeys(r->matteCurves[1], {{0.f, lmt}, {lmt, 0.f}});
    ChUpdateSlopes(r->matteCurves[which]);
}

// Leaves one curve of the tree selected and makes it the editor's current one. The others must be
// cleared first, since the reset-selected actions go by the selected flags and would reset a
// leftover curve too.
void SelectCurrent(ChannelEditorRecord* e, Channel* parent, Channel* current) {
    ChSetSelected(parent, 0);
    for (Channel* c = parent->child; c; c = c->brother)
        ChSetSelected(c, 0);
    ChSetSelected(current, 1);
    CeSetCurrentChannel(e, current);
}

// An xor-and-multiply hash over both matte curves and the change count. It lets
// KeyMatteCurvesStale notice a changed value or key even when nobody called KeyMatteCurvesChanged.
uint64_t Print(const KeyRecord* r) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; i++)
            h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    };
    for (int i = 0; i < 2; i++) {
        const Channel* c = r->matteCurves[i];
        if (!c) continue;
        mix(&c->value, sizeof c->value);
        mix(&c->interpolation, sizeof c->interpolation);
        mix(&c->extrapolation, sizeof c->extrapolation);
        // Only the bytes of a key ahead of its field a are hashed, so a change in that field or
        // after it leaves the print as it was.
        for (const ChannelKeyRecord& k : c->keys)
            mix(&k, offsetof(ChannelKeyRecord, a));
    }
    mix(&r->curveChanges, sizeof r->curveChanges);
    return h;
}

// One worker's share of the spill pass, counted in pixels. S is the shift between a stored sample
// and its level: 0 for bytes, 4 for 16-bit words. A pixel is read whole before it is written, so
// dst may be src.
template <class T, int S>
void SpillSlice(T* dst, const T* src, int supp) {
    int first, count;
    MpForkInfo(&first, &count);
    const int lmt = ClrGetLmt();
    const float* S0 = KeySpillTable[0];
    const float* S1 = KeySpillTable[1];
    for (int i = first; i < first + count; i++) {
        const T* p = src + (size_t)i * 3;
        int c[3] = {p[0] >> S, p[1] >> S, p[2] >> S};
        const int h = KeySpillHue(c[0], c[1], c[2]);
        // The hue is taken before any correction, and the same h indexes every table for this
        // pixel.
        const float E = S0[h];
        // With supp set green is held against the lesser of red and blue, otherwise blue against
        // the lesser of red and green.
        const int si = supp ? 1 : 2;
        const int ref = supp ? std::min(c[0], c[2]) : std::min(c[0], c[1]);
        // A suppress curve at 25 gives E = 1 and pulls the channel down to ref: with supp set,
        // (100, 200, 120) gets green 200 * 0 + 100 * 1 = 100. At 50, E = 0 changes nothing; above
        // 50, E is negative and the channel moves away from ref.
        if (E <= 2) {
            if (c[si] > ref) c[si] = (int)((float)c[si] * (1.0f - E) + (float)ref * E);
        } else {
            c[si] = (int)((float)ref * (2.0f - E));
        }
        // Saturation scales about the mean of the components as suppression left them. With S1[h]
        // = -1, k is 0 and m is the mean, so (100, 100, 120) becomes 106 in all three; with 0, k
        // is 1 and m is 0.
        const float k = 1.0f + S1[h];
        const int m = (int)(((double)(c[0] + c[1] + c[2]) / 3.0) * -(double)S1[h]);
        T* q = dst + (size_t)i * 3;
        for (int ch = 0; ch < 3; ch++) {
            const int a = (int)((float)c[ch] * k + (float)m);
            // Rows 2 to 4 already include the lum gain, so row 5 is not applied here. The gains
            // can push a value outside 0..lmt, hence the clamp, which must come before the shift
            // to keep the result within T.
            const int v = (int)((float)a * KeySpillTable[2 + ch][h]);
            q[ch] = (T)(std::clamp(v, 0, lmt) << S);
        }
    }
}

} // namespace

// Fills seven entries: the six curves, then their parent at KEY_ADJUST. The hue axis ends at the
// resolution in force at the time of the call. Returns 1 on success, 0 when a channel or the
// editor cannot be made.
int KeyCreateSpillCurves(Channel** children, ChannelEditorRecord** editor) {
    const float res = ClrGetRes();
    Channel* parent = ChAllocate("Adjust");
    if (!parent) return 0;
    ChSetValueClipping(parent, 1, 0, 100);
    ChSetFrameClipping(parent, 1, 0, res);
    for (int i = 0; i < 6; i++) {
        Channel* c = ChAllocate(kSpill[i].name);
        if (!c) {
            ChDispose(&parent);
            return 0;
        }
        ChSetFather(c, parent);
        ChSetValueClipping(c, 1, 0, 100);
        ChSetFrameClipping(c, 1, 0, res);
        ChSetColour(c, kSpill[i].colour[0], kSpill[i].colour[1], kSpill[i].colour[2]);
        ChSetSelectedColour(c, kSpill[i].selected[0], kSpill[i].selected[1], kSpill[i].selected[2]);
        ChSetDefaultValue(c, 50);
        children[i] = c;
    }
    children[KEY_ADJUST] = parent;
    *editor = MakeEditor(parent, 3, res, 100);
    if (!*editor) {
        ChDispose(&parent);
        std::fill(children, children + 7, nullptr);
        return 0;
    }
    return 1;
}

// Both axes span the levels 0 to lmt of the depth in force at the call. The parent goes after the
// two curves, at KEY_MATTE_CURVES.
int KeyCreateMatteCurves(Channel** children, ChannelEditorRecord** editor) {
    const float lmt = ClrGetLmt();
    Channel* parent = ChAllocate("MatteCurves");
    if (!parent) return 0;
    ChSetValueClipping(parent, 1, 0, lmt);
    ChSetFrameClipping(parent, 1, 0, lmt);
    const char* names[2] = {"Front", "Back"};
    for (int i = 0; i < 2; i++) {
        Channel* c = ChAllocate(names[i]);
        if (!c) {
            ChDispose(&parent);
            return 0;
        }
        ChSetFather(c, parent);
        ChSetValueClipping(c, 1, 0, lmt);
        ChSetFrameClipping(c, 1, 0, lmt);
        ChSetColour(c, 0, 0, 0);
        ChSetSelectedColour(c, 255, 255, 255);
        children[i] = c;
    }
    children[KEY_MATTE_CURVES] = parent;
    *editor = MakeEditor(parent, 1, lmt, lmt);
    if (!*editor) {
        ChDispose(&parent);
        std::fill(children, children + 3, nullptr);
        return 0;
    }
    return 1;
}

// Only one of the two disposals runs: through the editor when there is one, else on the parent
// channel. The pointers are cleared either way, since the curves are gone.
void KeyDisposeSpillCurves(KeyRecord* r) {
    if (r->suppEditor)
        CeDispose(&r->suppEditor);
    else
        ChDispose(&r->suppCurves[KEY_ADJUST]);
    std::fill(r->suppCurves, r->suppCurves + 7, nullptr);
}

void KeyDisposeMatteCurves(KeyRecord* r) {
    if (r->matteCurvesEditor)
        CeDispose(&r->matteCurvesEditor);
    else
        ChDispose(&r->matteCurves[KEY_MATTE_CURVES]);
    std::fill(r->matteCurves, r->matteCurves + 3, nullptr);
}

// Also switches the curves and the marker off and samples at once, so the shared tables now hold
// this record. It sets no KeyMark flag; the reset action does that itself.
void KeyResetSpillCurves(KeyRecord* r) {
    if (!r) return;
    for (int i = 0; i < 6; i++)
        DefaultSpill(r->suppCurves[i]);
    KeySampleSpillCurves(r);
    r->curvesOn = 0;
    r->curvesSupp = 0;
    r->suppPlotOn = 0;
    r->suppPlot[0] = r->suppPlot[1] = 0;
    // The stored menu choice is clamped because it indexes the curves.
    const int cur = std::clamp(r->curvesSetMenu, 0, 5);
    SelectCurrent(r->suppEditor, r->suppCurves[KEY_ADJUST], r->suppCurves[cur]);
}

void KeyResetMatteCurves(KeyRecord* r) {
    if (!r) return;
    DefaultMatte(r, KEY_FRONT_CURVE);
    DefaultMatte(r, KEY_BACK_CURVE);
    // The count goes up before sampling, so the sampler stores the new count; the other way round
    // the fresh tables would read as stale.
    KeyMatteCurvesChanged(r);
    KeySampleMatteCurves(r);
    r->matteCurvesPlotOn = 0;
    r->matteCurvesPlot[0] = r->matteCurvesPlot[1] = 0;
    const int cur = std::clamp(r->matteCurvesSetMenu, 0, 1);
    SelectCurrent(r->matteCurvesEditor, r->matteCurves[KEY_MATTE_CURVES], r->matteCurves[cur]);
}

// Curve values 0..100 become factors around the neutral 50: suppression 2 down to -2, saturation
// -1 to 1, gains 0 to 2. Nothing notes whose curves these rows hold, so sample again before a pass
// if another record may have come between.
void KeySampleSpillCurves(KeyRecord* r) {
    if (!r) return;
    const int res = ClrGetRes();
    for (int i = 0; i < res; i++) {
        const float x = (float)i;
        const float sup = ChGetInterpolatedValue(r->suppCurves[KEY_SUPPRESS], x);
        const float sat = ChGetInterpolatedValue(r->suppCurves[KEY_SATURATION], x);
        const float lum = ChGetInterpolatedValue(r->suppCurves[KEY_LUM], x);
        KeySpillTable[0][i] = (float)(2.0 * (double)((50.0f - sup) / 50.0f));
        KeySpillTable[1][i] = (sat - 50.0f) / 50.0f;
        KeySpillTable[5][i] = lum / 50.0f;
        // Each colour gain is multiplied by the lum gain of the same hue, so row 5 has to be
        // filled first.
        for (int c = 0; c < 3; c++)
            KeySpillTable[2 + c][i] =
                ChGetInterpolatedValue(r->suppCurves[KEY_RED + c], x) / 50.0f * KeySpillTable[5][i];
    }
}

void KeySampleMatteCurves(KeyRecord* r) {
    if (!r) return;
    const int res = ClrGetRes(), lmt = ClrGetLmt();
    int front = 1, back = 1;
    for (int i = 0; i < res; i++) {
        // Adding 0.5 and truncating rounds to the nearest level: 127.6 gives 128. The clamp
        // catches a curve that overshoots between its keys.
        auto sample = [&](Channel* c) {
            const float v = ChGetInterpolatedValue(c, (float)i);
            return (uint16_t)std::clamp((int)truncf((float)((double)v + 0.5)), 0, lmt);
        };
        KeyFrontCurve[i] = sample(r->matteCurves[0]);
        KeyBackCurve[i] = sample(r->matteCurves[1]);
        // One differing level is enough to drop the flag. For the back curve, identity means the
        // inverse: with a limit of 255, level 10 must give 245.
        if (KeyFrontCurve[i] != i) front = 0;
        if (KeyBackCurve[i] != lmt - i) back = 0;
    }
    r->frontCurveIdentity = front;
    r->backCurveIdentity = back;
    KeyMatteCurvesOf = r;
    sampledChanges = r->curveChanges;
    sampledPrint = Print(r);
}

void KeyMatteCurvesChanged(KeyRecord* r) {
    if (r) r->curveChanges++;
}

// The pointer is compared first, so the hash is computed only when record and count both agree.
bool KeyMatteCurvesStale(const KeyRecord* r) {
    return KeyMatteCurvesOf != r || sampledChanges != r->curveChanges || sampledPrint != Print(r);
}

// Without this a later record allocated at the same address could be taken for the one sampled.
void KeyCurvesForget(const KeyRecord* r) {
    if (KeyMatteCurvesOf == r) KeyMatteCurvesOf = nullptr;
}

// The components must be levels in 0..lmt, as their differences index the lookup. The result is in
// 0..res-1 and can index the spill tables directly; a grey, having no hue, gives 0.
int KeySpillHue(int r, int g, int b) {
    const int res = ClrGetRes();
    if (hueRes != res || !IP_HueInvLut) {
        IP_RGB_to_HLS_Init();
        hueRes = res;
    }
    const int32_t* inv = IP_HueInvLut;
    // Hue in fixed point with 12 fraction bits: K1 and K2 are the green and blue thirds of the
    // circle plus one half. With res 256, pure green has no offset, so s = 349525 + 2048 and s >>
    // 12 = 85; pure blue gives 171.
    const int64_t K1 = (int64_t)res * 4096 / 3 + 2048, K2 = (int64_t)2 * res * 4096 / 3 + 2048;
    int64_t s;
    if (r < g) {
        if (g < b)
            s = (int64_t)inv[b - r] * (r - g) + K2;
        else if (b < r)
            s = (int64_t)inv[g - b] * (b - r) + K1;
        else
            s = (int64_t)inv[g - r] * (b - r) + K1;
    } else {
        if (g < b) {
            if (b < r)
                s = (int64_t)inv[r - g] * (g - b) + (int64_t)res * 4096 + 2047;
            else
                s = (int64_t)inv[b - g] * (r - g) + K2;
        } else if (b < r) {
            s = (int64_t)inv[r - b] * (g - b) + 2048;
        } else {
            return 0;
        }
    }
    const int64_t h = s >> 12; // floor, also below 0
    // The arm between magenta and red starts from a full turn and can reach res itself, which
    // wraps to 0 here; the added res covers a negative remainder.
    return (int)(((h % res) + res) % res);
}

// Uses the tables as they stand, so the current record's curves must have been sampled. It does
// not look at curvesOn; callers decide that.
void KeySpillPass(void* destination, const void* source) {
    KeyRecord* r = KeyCurrent;
    if (!r || !destination || !source) return;
    const int bits = KeyDepth();
    KeySpillHue(0, 0, 0); // the hue table of this depth, built before the workers read it
    const int supp = r->curvesSupp == 1;
    if (bits == 8)
        MpForkVar(SpillSlice<uint8_t, 0>, IP_FramePixelSize, (uint8_t*)destination,
                  (const uint8_t*)source, supp);
    else
        MpForkVar(SpillSlice<uint16_t, 4>, IP_FramePixelSize, (uint16_t*)destination,
                  (const uint16_t*)source, supp);
}

// With the curves off the front still has to arrive in destination, so it is copied, unless both
// are one buffer.
void KeySuppressSpill(void* destination, const void* source) {
    KeyRecord* r = KeyCurrent;
    if (!r || !destination || !source) return;
    if (r->curvesOn)
        KeySpillPass(destination, source);
    else if (destination != source)
        std::memcpy(destination, source, (size_t)KeyFrameBytes(3));
}

// Runs the front through its optional steps in a fixed order, spill first and colour correction on
// its output, then expands it into frontOut. The pointer front follows the latest result, so a
// step that is off or lacks its buffer is passed over. Does nothing unless KeyMark.front is set.
void KeyRefreshFront() {
    KeyRecord* r = KeyCurrent;
    if (!r || !KeyMark.front) return;
    const void* front = KeyBuf.rawFront;
    if (r->curvesOn && KeyBuf.spill) {
        KeySpillPass(KeyBuf.spill, KeyBuf.rawFront);
        front = KeyBuf.spill;
    }
    if (r->ccFrontOn && KeyBuf.result) {
        ColourIndirectProcessBuffer(r->frontCorr, front, nullptr, nullptr, KeyBuf.result,
                                    KeyValues.frame.value);
        front = KeyBuf.result;
    }
    if (front && KeyBuf.frontOut) KeyExpandToRGBA(KeyBuf.frontOut, front, 0, 0);
    KeyMark.front = 0;
}

// Changes only settings, not curve shapes, so no sampling is needed; the mark has KeyRefreshFront
// redo the front.
void KeyCurvesAction() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    r->ccFrontOn = KeyValues.correctFront;
    r->curvesSupp = KeyValues.suppMenu;
    r->curvesOn = KeyValues.curvesOn;
    KeyMark.front = 1;
}

// An index outside the six curves is ignored. Selecting alters no curve, so nothing is marked.
void KeyCurvesSetMenuAction(int curve) {
    KeyRecord* r = KeyCurrent;
    if (!r || curve < 0 || curve > 5) return;
    r->curvesSetMenu = curve;
    SelectCurrent(r->suppEditor, r->suppCurves[KEY_ADJUST], r->suppCurves[curve]);
}

void KeyCurvesEditModeAction(int mode) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    r->curvesEditMode = mode;
    CeSetEditMode(r->suppEditor, mode);
}

void KeyCurvesFrameAllAction() {
    KeyCurvesFrameAllPending = 1;
}

// The undone curves must be sampled before the front is redone, or it would keep the undone look.
void KeyCurvesUndoAction() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    CeChannelUndo(r->suppEditor);
    KeySampleSpillCurves(r);
    KeyMark.front = 1;
}

// The backup precedes the reset so that undo can bring the curves back. The page values are loaded
// afterwards because the reset has cleared curvesOn and curvesSupp, which KeyCurvesAction would
// otherwise copy back from the page.
void KeyCurvesResetAction() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    CeBackupChannel(r->suppEditor);
    KeyResetSpillCurves(r);
    KeyLoadPageValues();
    KeyMark.front = 1;
}

// Unlike the full reset this keeps the switches and the marker, and touches only curves flagged as
// selected.
void KeyCurvesResetSelectedAction() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    CeBackupChannel(r->suppEditor);
    for (int i = 0; i < 6; i++)
        if (ChGetSelected(r->suppCurves[i])) DefaultSpill(r->suppCurves[i]);
    KeySampleSpillCurves(r);
    KeyLoadPageValues();
    KeyMark.front = 1;
}

void KeyMatteCurvesSetMenuAction(int curve) {
    KeyRecord* r = KeyCurrent;
    if (!r || curve < 0 || curve > 1) return;
    r->matteCurvesSetMenu = curve;
    SelectCurrent(r->matteCurvesEditor, r->matteCurves[KEY_MATTE_CURVES], r->matteCurves[curve]);
}

void KeyMatteCurvesEditModeAction(int mode) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    r->matteCurvesEditMode = mode;
    CeSetEditMode(r->matteCurvesEditor, mode);
}

void KeyMatteCurvesFrameAllAction() {
    KeyMatteCurvesFrameAllPending = 1;
}

namespace {
// Shared end of the matte curve actions: count, then sample, then output. The mattes are written
// only when both outputs and the matte exist; the apply mark is set regardless.
void MatteCurvesEdited(KeyRecord* r) {
    KeyMatteCurvesChanged(r);
    KeySampleMatteCurves(r);
    KeyMark.apply = 1;
    if (KeyBuf.frontOut && KeyBuf.backOut && KeyBuf.matte) KeyOutputMattes();
}
} // namespace

void KeyMatteCurvesUndoAction() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    CeChannelUndo(r->matteCurvesEditor);
    MatteCurvesEdited(r);
}

// The backup must come before the curves are overwritten, as it is what undo returns to.
void KeyMatteCurvesResetAction() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    CeBackupChannel(r->matteCurvesEditor);
    KeyResetMatteCurves(r);
    KeyLoadPageValues();
    MatteCurvesEdited(r);
}

// Index i is both the curve's place in the record and the choice of default shape, rising for 0
// and falling for 1.
void KeyMatteCurvesResetSelectedAction() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    CeBackupChannel(r->matteCurvesEditor);
    for (int i = 0; i < 2; i++)
        if (ChGetSelected(r->matteCurves[i])) DefaultMatte(r, i);
    KeyLoadPageValues();
    MatteCurvesEdited(r);
}
