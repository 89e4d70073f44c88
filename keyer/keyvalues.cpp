// The page values the keyer channels mirror, the copies between them and the current record,
// and the two undo slots.
#include "keyer/keyvalues.h"

#include <climits>
#include <cstring>

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "colour/hist.h"
#include "frame/colordepth.h"
#include "keyer/keykernels.h"
#include "keyer/keypipeline.h"
#include "keyer/keyrecord.h"
#include "keyer/keysample.h"
#include "keyer/keystate.h"

namespace {

constexpr NumericRecord N(int v, int lo, int hi) {
    return NumericRecord{v, lo, hi, 1.0f};
}

// Runs during static initialisation, before a depth is chosen, so levels assume 8 bits (255);
// KeyEngineInit adapts them later. Members not named here stay zero.
KeyPageValues Initial() {
    KeyPageValues v{};
    v.setMenu = 1, v.matteMenu = 0, v.rangeMenu = 0, v.diffMenu = 2, v.compMenu = 1;
    v.diffMore = 0;
    v.showMode = KEY_SHOW_RESULT;
    v.chMode = 0, v.chInterpType = 1, v.chExtrapType = 0;
    v.updateMode = 1, v.autoKey = 1, v.displayProcess = 1;
    v.frame = N(1, 1, 10000), v.frames = N(1, 1, 10000);
    v.frontSlip = v.backSlip = v.keyInSlip = N(0, -10000, 10000);
    v.globalSoftness = v.globalTolerance = N(0, -1024, 1024);
    v.diffSoft = N(100, -10000, 10000);
    v.filterWidth = v.filterHeight = N(1, 0, 1000);
    v.featherWidth = N(2, 0, 100);
    v.gain = N(100, -10000, 10000);
    v.lift = N(0, -10000, 10000);
    v.erodeWidth = N(1, 1, 100);
    v.shrinkWidth = N(1, -10, 10);
    v.matteFilterWidth = v.matteFilterHeight = N(1, 0, 1000);
    v.maskFilterWidth = v.maskFilterHeight = N(1, 0, 1000);
    v.compColor[0] = v.compColor[1] = v.compColor[2] = 255;
    v.histoMinInput = v.histoMinOutput = N(0, 0, 255);
    v.histoMaxInput = v.histoMaxOutput = N(255, 0, 255);
    v.histoZoom = NumericFloatRecord{5.0f, 1.0f, 1000.0f, 1.0f};
    v.maskSelect = 2, v.maskInterpType = 1;
    for (auto& space : v.range)
        for (auto& letter : space) {
            letter[KEY_LOW_SOFT] = letter[KEY_HIGH_SOFT] = N(0, 0, 10000);
            letter[KEY_LOW_TOL] = letter[KEY_HIGH_TOL] = N(0, 0, 255);
        }
    return v;
}

// The slot written last. It is flipped before each store, so undoSlot ^ 1 is the state stored
// before that.
int undoSlot = 0;
// Plain struct copies: their channel pointers still point at the live record's channels. Hence
// just the switches are taken back from them, while channel values are undone by the channel
// editor.
KeyRecord undoSlots[2];

// Cuts toward zero: 3.9 gives 3 and -2.7 gives -2.
int Trunc(const Channel* c) {
    return (int)ChGetCurrentValue(c);
}

// Tolerance and softness as page values: out of the integers' range gives the largest one.
int32_t ToInt(float f) {
    // Written as a negated range test so that NaN, which fails both comparisons, also gives
    // INT32_MAX. The upper bound is exclusive because 2147483648 no longer fits an int32_t, and
    // casting it would be undefined.
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MAX;
    return (int32_t)f;
}

// Slot of letter l of a space in its buffer order (R G B; V Y U; S L H).
int Slot(int space, int l) {
    // For YUV, Y (0) goes to 1, U (1) to 2 and V (2) to 0. HLS below is reversed: H to 2, L stays
    // at 1, S to 0.
    if (space == KEY_YUV) return (l + 1) % 3;
    if (space == KEY_HLS) return 2 - l;
    return l;
}

// A channel is tied to its page value by address: clientData points at the NumericRecord. The walk
// starts with the root itself and returns the first match, or null for a value that no channel
// mirrors.
Channel* FindByValue(Channel* root, const void* value) {
    for (Channel* c = root; c; c = ChGetNext(root, c, nullptr))
        if (c->clientData == value) return c;
    return nullptr;
}

} // namespace

KeyPageValues KeyValues = Initial();

// Call it once the program depth is set: the limits and tables below follow from that depth, and
// KeyDepth stops at anything but 8 or 12 bits.
void KeyEngineInit() {
    const int bits = KeyDepth();
    const int lmt = ClrGetLmt();
    if (bits == 12) KeyValues.compColor[0] = KeyValues.compColor[1] = KeyValues.compColor[2] = 4095;
    for (NumericRecord* h : {&KeyValues.histoMinInput, &KeyValues.histoMaxInput,
                             &KeyValues.histoMinOutput, &KeyValues.histoMaxOutput})
        h->maximum = lmt;
    // Just the two maxima move to full scale, for example 255 to 4095 at 12 bits; the minima keep
    // their value.
    KeyValues.histoMaxInput.value = KeyValues.histoMaxOutput.value = lmt;
    for (auto& space : KeyValues.range)
        for (auto& letter : space) {
            letter[KEY_LOW_TOL] = letter[KEY_HIGH_TOL] = N(0, 0, lmt);
            letter[KEY_LOW_SOFT] = letter[KEY_HIGH_SOFT] = N(0, 0, 10000);
        }
    KeyInitTables();
}

// Copies the record into the page values, one way. It raises no recompute marks, so a caller that
// needs to know what changed must compare before calling, as KeySyncPageValues does.
void KeyLoadPageValues() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    KeyPageValues& v = KeyValues;
    v.setMenu = r->setMenu, v.matteMenu = r->matteMenu, v.rangeMenu = r->keyRange;
    v.diffMenu = r->chanChannel, v.compMenu = r->punch, v.diffMore = r->chanMore;
    v.showMode = r->displayMode;
    v.chMode = r->chMode, v.chInterpType = r->interpType, v.chExtrapType = r->extrapType;
    v.updateMode = r->updateMode, v.autoKey = r->autoKey, v.displayProcess = r->displayProcess;
    v.frontSlip.value = r->frontSlip, v.backSlip.value = r->backSlip;
    v.keyInSlip.value = r->keyInSlip;
    v.diffSoft.value = Trunc(r->chanSoftness);
    v.filterWidth.value = Trunc(r->keyInBlurWidth),
    v.filterHeight.value = Trunc(r->keyInBlurHeight);
    v.featherWidth.value = r->featherWidth;
    v.gain.value = Trunc(r->gain), v.lift.value = Trunc(r->lift);
    v.erodeWidth.value = Trunc(r->erodeWidth), v.shrinkWidth.value = Trunc(r->shrinkWidth);
    v.matteFilterWidth.value = Trunc(r->matteBlurWidth);
    v.matteFilterHeight.value = Trunc(r->matteBlurHeight);
    v.shapesRef = ChGetCurrentValue(r->shapes);
    v.maskFilterWidth.value = Trunc(r->maskBlurWidth);
    v.maskFilterHeight.value = Trunc(r->maskBlurHeight);
    std::memcpy(v.compColor, r->compColor, sizeof v.compColor);
    v.histoMinInput.value = Trunc(r->histoMinIn), v.histoMaxInput.value = Trunc(r->histoMaxIn);
    v.histoMinOutput.value = Trunc(r->histoMinOut);
    v.histoMaxOutput.value = Trunc(r->histoMaxOut);
    v.histoZoom.value = r->histZoom;
    v.erode = r->erodeOn, v.shrink = r->shrinkOn, v.invert = r->invertOn;
    v.filter = r->keyInFilter, v.matteFilter = r->matteFilter, v.maskFilter = r->maskFilter;
    v.correctFront = r->ccFrontOn, v.mask = r->maskOn, v.feather = r->featherOn;
    v.crop = r->cropOn;
    v.maskSelect = r->maskMode, v.maskInterpType = r->maskInterp;
    v.curvesOn = r->curvesOn, v.curvesEditMode = r->curvesEditMode;
    v.curvesSetMenu = r->curvesSetMenu, v.suppMenu = r->curvesSupp;
    v.matteCurvesEditMode = r->matteCurvesEditMode;
    v.matteCurvesSetMenu = r->matteCurvesSetMenu;
    for (int s = 0; s < 3; s++) {
        KeySpaceChannels* k = KeySpace(r, s);
        KeySpaceFlags* f = KeyFlags(r, s);
        for (int l = 0; l < 3; l++) {
            v.spaceFlag[s][l] = f->flag[l];
            // The key colour is stored in buffer order but the ranges below in letter order: for
            // YUV, Y's colour goes to slot 1 while its range stays at index 0. Code that pairs the
            // two has to go through Slot.
            v.keyColor[s][Slot(s, l)] = (uint16_t)(unsigned)ChGetCurrentValue(k->key[l]);
            v.range[s][l][KEY_LOW_SOFT].value = ToInt(ChGetCurrentValue(k->lowSoft[l]));
            v.range[s][l][KEY_LOW_TOL].value = ToInt(ChGetCurrentValue(k->lowTol[l]));
            v.range[s][l][KEY_HIGH_TOL].value = ToInt(ChGetCurrentValue(k->highTol[l]));
            v.range[s][l][KEY_HIGH_SOFT].value = ToInt(ChGetCurrentValue(k->highSoft[l]));
        }
    }
    // The histogram takes the truncated page values, so it shows the same numbers as the page.
    HistSetCurrentChannel(r->hist, 0);
    HistSetMinMaxInput(r->hist, 0, v.histoMinInput.value, v.histoMaxInput.value);
    HistSetMinMaxOutput(r->hist, 0, v.histoMinOutput.value, v.histoMaxOutput.value);
    // LassoSet changes the global CL, so the caller's lasso is kept and put back once the crop box
    // has been copied into the crop lasso.
    LassoRecord* before = CL;
    LassoSet(r->cropLasso);
    const RectF box{(float)r->cropX1, (float)r->cropY1, (float)r->cropX2, (float)r->cropY2};
    LassoSetBox(&box);
    CL = before;
    KeyGlobalOffsetsCheck();
}

// The opposite direction to KeyLoadPageValues: one edited page value goes into its channel. The
// channel is set before it is keyed, because the key takes the channel's current value. With
// autoKey off no key is made.
void KeyPushValue(NumericRecord* value) {
    KeyRecord* r = KeyCurrent;
    if (!r || !value) return;
    Channel* c = FindByValue(CeGetTopLevelChannel(r->channelEditor), value);
    if (!c) return;
    ChSetValue(c, (float)value->value);
    if (r->autoKey) ChKey(c, (float)KeyValues.frame.value, 1);
}

void KeyPushFloat(NumericRecord* value, float v) {
    if (!value) return;
    value->value = (int32_t)v;
    KeyPushValue(value);
}

// Finds what changed since the last load by comparing the record with the old page values. These
// tests must come before KeyLoadPageValues, which overwrites the old values and would make each
// comparison equal. Page values are whole numbers, so a gain moving from 100.2 to 100.9 counts as
// unchanged.
void KeySyncPageValues() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    const KeyPageValues& v = KeyValues;
    // A blur that is switched off does not count: its new width is still loaded below, but nothing
    // is marked for recomputing.
    const bool keyIn = r->keyInFilter && (Trunc(r->keyInBlurWidth) != v.filterWidth.value ||
                                          Trunc(r->keyInBlurHeight) != v.filterHeight.value);
    // Gain, lift and the four histogram levels have no switch and count in every case; erode,
    // shrink and the matte blur count only while on.
    const bool matte = (r->erodeOn && Trunc(r->erodeWidth) != v.erodeWidth.value) ||
                       (r->shrinkOn && Trunc(r->shrinkWidth) != v.shrinkWidth.value) ||
                       Trunc(r->gain) != v.gain.value || Trunc(r->lift) != v.lift.value ||
                       Trunc(r->histoMinIn) != v.histoMinInput.value ||
                       Trunc(r->histoMaxIn) != v.histoMaxInput.value ||
                       Trunc(r->histoMinOut) != v.histoMinOutput.value ||
                       Trunc(r->histoMaxOut) != v.histoMaxOutput.value ||
                       (r->matteFilter && (Trunc(r->matteBlurWidth) != v.matteFilterWidth.value ||
                                           Trunc(r->matteBlurHeight) != v.matteFilterHeight.value));
    bool colour = false;
    if (r->keyRange >= KEY_RGB && r->keyRange <= KEY_HLS) {
        const int s = r->keyRange;
        KeySpaceChannels* k = KeySpace(r, s);
        // Stops at the first difference, since one is enough to rebuild the tables. Letters whose
        // flag is off are skipped.
        for (int l = 0; l < 3 && !colour; l++) {
            if (!KeyFlags(r, s)->flag[l]) continue;
            const NumericRecord* rv = v.range[s][l];
            colour = Trunc(k->key[l]) != v.keyColor[s][Slot(s, l)] ||
                     Trunc(k->lowTol[l]) != rv[KEY_LOW_TOL].value ||
                     Trunc(k->highTol[l]) != rv[KEY_HIGH_TOL].value ||
                     Trunc(k->lowSoft[l]) != rv[KEY_LOW_SOFT].value ||
                     Trunc(k->highSoft[l]) != rv[KEY_HIGH_SOFT].value;
        }
    }
    const bool chan = r->keyRange == KEY_CHANNEL && Trunc(r->chanSoftness) != v.diffSoft.value;
    const bool mask = r->maskOn && r->maskFilter &&
                      (Trunc(r->maskBlurWidth) != v.maskFilterWidth.value ||
                       Trunc(r->maskBlurHeight) != v.maskFilterHeight.value);
    // Compared as floats, not truncated, so a move from shape 1.2 to 1.4 counts too. The test
    // stands before the load because the load renews shapesRef.
    if (ChGetCurrentValue(r->shapes) != v.shapesRef) {
        KeyMaskSetShapeIndex();
        KeyMark.mask = 1;
        KeyMark.apply = 1;
    }
    KeyLoadPageValues();
    // The later steps build on the filtered key-in, so its conversion and the key are marked along
    // with it.
    if (keyIn) KeyMark.keyIn = KeyMark.conversion = KeyMark.key = 1;
    if (matte) {
        KeyUpdateLevelTable();
        KeyMark.key = 1;
    }
    // The range and channel tables are rebuilt together, whichever of the two changed.
    if (colour || chan) {
        KeyUpdateRangeTables();
        KeyUpdateChanTable();
        KeyMark.key = 1;
    }
    if (mask) {
        KeyMaskSetShapeIndex();
        KeyMark.mask = 1;
        KeyMark.apply = 1;
    }
}

// Also brings the mask lasso's shape up to date by interpolating its keys, with the low 16 bits of
// maskInterp as the type. The caller's CL is put back afterwards.
void KeySyncPageValuesAndMask() {
    KeySyncPageValues();
    if (!KeyCurrent) return;
    LassoRecord* before = CL;
    LassoSet(KeyCurrent->maskLasso);
    LassoKeyInterp((unsigned)KeyCurrent->maskInterp & 0xffff);
    CL = before;
}

void KeyUndoStore(int slot) {
    if (KeyCurrent && (slot == 0 || slot == 1)) undoSlots[slot] = *KeyCurrent;
}

// Takes back the switches alone. Other plain fields, such as the crop or the slips, stay as they
// are now.
void KeyUndoRestoreFlags(int slot) {
    KeyRecord* r = KeyCurrent;
    if (!r || (slot != 0 && slot != 1)) return;
    const KeyRecord& u = undoSlots[slot];
    r->rgbFlags = u.rgbFlags;
    r->yuvFlags = u.yuvFlags;
    r->hlsFlags = u.hlsFlags;
    r->erodeOn = u.erodeOn;
    r->shrinkOn = u.shrinkOn;
    r->invertOn = u.invertOn;
}

void KeyUndoSnapshot() {
    if (!KeyCurrent) return;
    // The channel backup and the slot copy belong together: KeyUndo takes values from the first
    // and switches from the second.
    CeBackupChannel(KeyCurrent->channelEditor);
    undoSlot ^= 1;
    KeyUndoStore(undoSlot);
}

void KeyUndo() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    // Stores the present state before restoring, so a second undo works as a redo. With a snapshot
    // in slot 1, the first undo stores the present in slot 0 and restores from 1; the next stores
    // in 1 and restores from 0.
    undoSlot ^= 1;
    KeyUndoStore(undoSlot);
    KeyUndoRestoreFlags(undoSlot ^ 1);
    CeChannelUndo(r->channelEditor);
    // Comes last, so that the comparison sees the restored channels and switches against the page
    // values from before the undo.
    KeySyncPageValues();
}
