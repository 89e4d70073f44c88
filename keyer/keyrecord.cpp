// Keyer records: building one (the channel tree "Keyer" and everything the record owns), the
// defaults of KeyClear, the mask reset and the partial resets, closing.
#include "keyer/keyrecord.h"

#include <cstdlib>
#include <cstring>

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "colour/corr.h"
#include "colour/hist.h"
#include "frame/colordepth.h"
#include "keyer/keycurves.h"
#include "keyer/keypipeline.h"
#include "keyer/keystate.h"
#include "keyer/keyvalues.h"

// The record that the resets and the pipeline work on. KeyClear and the processing calls set it,
// and KeyClose nulls it when that record goes.
KeyRecord* KeyCurrent = nullptr;

namespace {

// The number of the step to fail, counted from 1; 0 lets them pass. It stays set until
// KeyOpenFailAtStep changes it.
int failAtStep = 0; // test hook
int stepCount = 0;

// One allocation step of KeyOpen; false when the test hook makes it fail.
bool Step() {
    ++stepCount;
    return failAtStep == 0 || stepCount != failAtStep;
}

// Space and letter indexes also pick the page value records in BuildTree, so the order here must
// match theirs. The names become channel names, which KeyChannel looks up by path.
const char* const kSpaceNames[3] = {"RGB", "YUV", "HLS"};
const char* const kLetters[3][3] = {{"R", "G", "B"}, {"Y", "U", "V"}, {"H", "L", "S"}};

// The update callback of every keyer channel: the leaf takes its value at the frame, then the
// page values follow.
int UpdateCallback(Channel* c, float frame) {
    // A group has no value of its own, so the interpolation is for leaves.
    if (!c->child) ChSetValue(c, ChGetInterpolatedValue(c, frame));
    KeyMark.key = 1;
    // Must follow the new value, or the page would show the previous frame's.
    KeySyncPageValues();
    return 1;
}

// Remembers the first failed allocation: from then on Group and Leaf return null without
// allocating. BuildTree can therefore run straight through and test ok once at the end.
struct TreeBuilder {
    bool ok = true;
    Channel* Group(Channel* father, const char* name) {
        Channel* c = ok ? ChAllocate(name) : nullptr;
        if (!c) {
            ok = false;
            return nullptr;
        }
        ChSetFather(c, father);
        ChSetCollapsed(c, 1);
        return c;
    }
    // Makes a channel with its default and, when clip is set, its limits. The value argument is
    // the page record handed to the update callback; null means the channel has none.
    Channel* Leaf(Channel* father, const char* name, float def, bool clip, float lo, float hi,
                  NumericRecord* value) {
        Channel* c = ok ? ChAllocate(name) : nullptr;
        if (!c) {
            ok = false;
            return nullptr;
        }
        ChSetFather(c, father);
        ChSetDefaultValue(c, def);
        c->value = def;
        if (clip) ChSetValueClipping(c, 1, lo, hi);
        ChSetUpdateCallback(c, UpdateCallback, value);
        return c;
    }
};

// Builds the whole channel tree or nothing. The record's fields point into the tree and own
// nothing themselves, so disposing of the root frees them together.
Channel* BuildTree(KeyRecord* r) {
    // Limits and defaults follow the colour depth at the time of opening: 255 at 8 bits, 4095 at
    // 12.
    const float lmt = ClrGetLmt();
    KeyPageValues& v = KeyValues;
    TreeBuilder b;
    Channel* root = ChAllocate("Keyer");
    if (!root) return nullptr;
    r->keyerRoot = root;
    r->setupGroup = b.Group(root, "Setup");
    r->keyInBlurWidth = b.Leaf(r->setupGroup, "Blur_Width", 1, true, 0, 1000, &v.filterWidth);
    r->keyInBlurHeight = b.Leaf(r->setupGroup, "Blur_Height", 1, true, 0, 1000, &v.filterHeight);
    r->keyRangeGroup = b.Group(root, "Key_Range");
    KeySpaceChannels* spaces[3] = {&r->rgb, &r->yuv, &r->hls};
    for (int s = 0; s < 3; s++) {
        KeySpaceChannels* k = spaces[s];
        k->spaceGroup = b.Group(r->keyRangeGroup, kSpaceNames[s]);
        for (int l = 0; l < 3; l++) {
            // Gives R_Key, G_Key and B_Key under RGB. The three keys come ahead of the letter
            // groups because this loop finishes first.
            const std::string name = std::string(kLetters[s][l]) + "_Key";
            k->key[l] = b.Leaf(k->spaceGroup, name.c_str(), 0, true, 0, lmt, nullptr);
            if (k->key[l]) ChSetUpdateCallback(k->key[l], UpdateCallback, nullptr);
        }
        for (int l = 0; l < 3; l++) {
            k->letterGroup[l] = b.Group(k->spaceGroup, kLetters[s][l]);
            NumericRecord* rv = v.range[s][l];
            // Softness may run to 10000, far past the highest level, while the tolerances stop at
            // lmt.
            k->lowSoft[l] =
                b.Leaf(k->letterGroup[l], "Low_Soft", 0, true, 0, 10000, &rv[KEY_LOW_SOFT]);
            k->lowTol[l] = b.Leaf(k->letterGroup[l], "Low_Tol", 0, true, 0, lmt, &rv[KEY_LOW_TOL]);
            k->highTol[l] =
                b.Leaf(k->letterGroup[l], "High_Tol", 0, true, 0, lmt, &rv[KEY_HIGH_TOL]);
            k->highSoft[l] =
                b.Leaf(k->letterGroup[l], "High_Soft", 0, true, 0, 10000, &rv[KEY_HIGH_SOFT]);
        }
    }
    r->chanGroup = b.Group(r->keyRangeGroup, "CHAN");
    r->chanSoftness = b.Leaf(r->chanGroup, "Softness", 100, true, -10000, 10000, &v.diffSoft);
    r->keyMatteGroup = b.Group(root, "Key_Matte");
    r->gain = b.Leaf(r->keyMatteGroup, "Gain", 100, true, -10000, 10000, &v.gain);
    r->lift = b.Leaf(r->keyMatteGroup, "Lift", 0, true, -10000, 10000, &v.lift);
    r->erodeWidth = b.Leaf(r->keyMatteGroup, "Erode_Width", 1, true, 1, 100, &v.erodeWidth);
    // Negative widths are allowed because they grow the matte instead of shrinking it.
    r->shrinkWidth = b.Leaf(r->keyMatteGroup, "Shrink_Width", 1, true, -10, 10, &v.shrinkWidth);
    r->histoMinIn = b.Leaf(r->keyMatteGroup, "Histo_Min_In", 0, true, 0, lmt, &v.histoMinInput);
    r->histoMaxIn = b.Leaf(r->keyMatteGroup, "Histo_Max_In", lmt, true, 0, lmt, &v.histoMaxInput);
    r->histoMinOut = b.Leaf(r->keyMatteGroup, "Histo_Min_Out", 0, true, 0, lmt, &v.histoMinOutput);
    r->histoMaxOut =
        b.Leaf(r->keyMatteGroup, "Histo_Max_Out", lmt, true, 0, lmt, &v.histoMaxOutput);
    r->matteBlurWidth =
        b.Leaf(r->keyMatteGroup, "Blur_Width", 1, true, 0, 1000, &v.matteFilterWidth);
    r->matteBlurHeight =
        b.Leaf(r->keyMatteGroup, "Blur_Height", 1, true, 0, 1000, &v.matteFilterHeight);
    r->keyMaskGroup = b.Group(root, "Key_Mask");
    r->shapes = b.Leaf(r->keyMaskGroup, "Shapes", 0, false, 0, 0, nullptr);
    if (r->shapes) ChSetUpdateCallback(r->shapes, UpdateCallback, nullptr);
    r->maskBlurWidth = b.Leaf(r->keyMaskGroup, "Blur_Width", 1, true, 0, 1000, &v.maskFilterWidth);
    r->maskBlurHeight =
        b.Leaf(r->keyMaskGroup, "Blur_Height", 1, true, 0, 1000, &v.maskFilterHeight);
    ChSetCollapsed(root, 0);
    // The root is nulled after disposal so that FreeRecord does not dispose of the tree a second
    // time.
    if (!b.ok) {
        ChDispose(&root);
        r->keyerRoot = nullptr;
        return nullptr;
    }
    return root;
}

// Frees whatever a record holds (also a half-built one), then the record.
void FreeRecord(KeyRecord* r) {
    HistDispose(&r->hist);
    // Once the tree is in the editor, the editor disposes of it. If building the tree failed, the
    // root is already null, so no tree is left behind in that case either.
    if (r->channelEditor)
        CeDispose(&r->channelEditor);
    else
        ChDispose(&r->keyerRoot);
    CorrDispose(&r->frontCorr);
    LassoDeallocate(&r->maskLasso);
    LassoDeallocate(&r->cropLasso);
    KeyDisposeSpillCurves(r);
    KeyDisposeMatteCurves(r);
    // Pairs with calloc in KeyOpen; no destructor runs, so whatever the record owns must be
    // released above.
    std::free(r);
}

void ResetGroup(Channel* group) {
    ChClear(group);
    ChResetToDefault(group);
}

// Works on the current record. The undo snapshot comes before the changes so that it holds the old
// state, and clearing keySet leaves the space without a key colour.
void ResetSpace(int range) {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    KeyUndoSnapshot();
    ResetGroup(KeySpace(r, range)->spaceGroup);
    KeyFlags(r, range)->keySet = 0;
    KeyFlags(r, range)->plotOn = 0;
}

} // namespace

// A range other than YUV or HLS, KEY_CHANNEL included, falls to RGB, so the result is never null
// for a real record.
KeySpaceChannels* KeySpace(KeyRecord* r, int range) {
    return range == KEY_YUV ? &r->yuv : range == KEY_HLS ? &r->hls : &r->rgb;
}

KeySpaceFlags* KeyFlags(KeyRecord* r, int range) {
    return range == KEY_YUV ? &r->yuvFlags : range == KEY_HLS ? &r->hlsFlags : &r->rgbFlags;
}

void KeyOpenFailAtStep(int step) {
    failAtStep = step;
}

// Builds the record in nine counted steps: the record, histogram, editor, tree, colour correction,
// mask lasso, crop lasso, spill curves and matte curves. After a failure the && chains skip the
// remaining steps, and the count stops there.
KeyRecord* KeyOpen() {
    stepCount = 0;
    // Allocating lassos moves CL, so a failed open must put it back or it would point at a freed
    // lasso.
    LassoRecord* lassoBefore = CL;
    // Zeroed memory makes unbuilt members null, which is what lets FreeRecord take a half-built
    // record.
    auto* r = Step() ? static_cast<KeyRecord*>(std::calloc(1, sizeof(KeyRecord))) : nullptr;
    if (!r) return nullptr;
    const uint16_t lmt = ClrGetLmt();
    r->setMenu = 1;
    r->matteMenu = 0;
    r->keyRange = KEY_CHANNEL;
    r->displayMode = KEY_SHOW_RESULT;
    r->displayProcess = 1;
    r->compColor[0] = r->compColor[1] = r->compColor[2] = lmt;
    r->compColor[3] = 0;
    bool ok = Step() && (r->hist = HistAllocate()) != nullptr;
    ok = ok && Step() && (r->channelEditor = CeAllocate()) != nullptr;
    if (ok) {
        r->updateMode = 1;
        r->autoKey = 1;
        CeSetPrefFlag(r->channelEditor, 6, 1);
    }
    ok = ok && Step() && BuildTree(r) != nullptr;
    if (ok) {
        // The tree is handed over before another step can fail, so FreeRecord finds it in the
        // editor.
        CeAddChannel(r->channelEditor, r->keyerRoot);
        CeSetTopLevelChannel(r->channelEditor, r->keyerRoot);
    }
    ok = ok && Step() && (r->frontCorr = CorrAllocate("KeyFront")) != nullptr;
    ok = ok && Step() && (r->maskLasso = LassoAllocate(LASSO_POLYGON)) != nullptr;
    // The callback setters take no lasso and act on the current one, so each must follow its own
    // allocation directly.
    if (ok) LassoSetDrawCallBack(KeyLassosDraw);
    ok = ok && Step() && (r->cropLasso = LassoAllocate(LASSO_BOX)) != nullptr;
    if (ok) {
        LassoSetVariablesCallBack(KeyCropBoxChanged);
        LassoSetDrawCallBack(KeyLassosDraw);
    }
    ok = ok && Step() && KeyCreateSpillCurves(r->suppCurves, &r->suppEditor);
    KeyCurvesFrameAllPending = 1;
    ok = ok && Step() && KeyCreateMatteCurves(r->matteCurves, &r->matteCurvesEditor);
    KeyMatteCurvesFrameAllPending = 1;
    if (!ok) {
        // Freed first, while CL may still name one of its lassos; CL is restored afterwards.
        FreeRecord(r);
        CL = lassoBefore;
        return nullptr;
    }
    r->libraryName[0] = '\0';
    // Sets the defaults that the lines above leave out and makes the new record the current one.
    KeyClear(r);
    return r;
}

void KeyClose(KeyRecord** record) {
    if (!record || !*record) return;
    KeyRecord* r = *record;
    // References held elsewhere are dropped before the memory goes, as a later record could be
    // given the same address.
    if (KeyCurrent == r) KeyCurrent = nullptr;
    KeyCurvesForget(r);
    FreeRecord(r);
    *record = nullptr;
}

// Returns an existing or new record to its defaults and leaves it current, with its crop lasso as
// the current lasso.
void KeyClear(KeyRecord* r) {
    if (!r) return;
    // Comes first because the undo snapshot and the page loading in KeyMaskClear take no record
    // and rely on the current one.
    KeyCurrent = r;
    const int lmt = ClrGetLmt();
    // The backup must precede the reset, or it would keep the defaults instead of the user's
    // channels.
    CeBackupChannel(r->channelEditor);
    ResetGroup(r->keyerRoot);
    r->interpType = 1;
    r->extrapType = 0;
    r->chMode = 0;
    CeSetEditMode(r->channelEditor, 0);
    CeSetCurrentFrame(r->channelEditor, (float)KeyValues.frame.value);
    KeyResetSpillCurves(r);
    CeSetEditMode(r->suppEditor, 0);
    r->curvesEditMode = 0;
    KeyResetMatteCurves(r);
    CeSetEditMode(r->matteCurvesEditor, 0);
    r->matteCurvesEditMode = 0;
    KeyMaskClear(r);
    r->punch = 1;
    r->keyInFilter = 0;
    r->frontSlip = r->backSlip = r->keyInSlip = 0;
    // KeyMaskClear has left the mask lasso current, so the crop lasso must be selected before its
    // handles and box are set.
    LassoSet(r->cropLasso);
    r->cropOn = 0;
    // The bounds lie far outside a normal frame, so a crop switched on before a box is drawn cuts
    // nothing away. The lasso below gets the same box to keep the two in step.
    r->cropX1 = r->cropY1 = -10000;
    r->cropX2 = r->cropY2 = 10000;
    LassoSetHandles(1);
    LassoSetActive(0);
    const RectF all{-10000, -10000, 10000, 10000};
    LassoSetBox(&all);
    for (int s = 0; s < 3; s++) {
        // Here s runs over the range constants, so the three spaces are reset by the same lookup
        // the page uses.
        KeySpaceFlags* f = KeyFlags(r, s);
        f->keySet = 0;
        f->plotOn = 0;
        f->flag[0] = f->flag[1] = f->flag[2] = 1;
    }
    r->chanChannel = 2;
    r->chanMore = 0;
    r->erodeOn = r->shrinkOn = r->invertOn = 0;
    HistReset(r->hist);
    r->histZoom = 5.0f;
    HistSetCurrentChannel(r->hist, 0);
    HistSetZoom(r->hist, 5.0f);
    // Input and output both span 0 to lmt, matching the defaults of the Histo channels in the
    // tree.
    HistSetMinMaxInput(r->hist, 0, 0, lmt);
    HistSetMinMaxOutput(r->hist, 0, 0, lmt);
    r->matteFilter = 0;
    ColourIndirectResetSetup(r->frontCorr);
    r->ccFrontOn = 0;
}

void KeyStructSetSlip(KeyRecord* r, int32_t front, int32_t back, int32_t keyIn) {
    if (!r) return;
    r->frontSlip = front, r->backSlip = back, r->keyInSlip = keyIn;
}

void KeyStructGetSlip(KeyRecord* r, int32_t* front, int32_t* back, int32_t* keyIn) {
    // With a null record the three outputs are not written, so the caller must have set them
    // beforehand.
    if (!r) return;
    *front = r->frontSlip, *back = r->backSlip, *keyIn = r->keyInSlip;
}

// Resets the mask channels, switches and lasso together. KeyClear uses it too, and it leaves the
// mask lasso current.
void KeyMaskClear(KeyRecord* r) {
    if (!r) return;
    KeyUndoSnapshot();
    ResetGroup(r->keyMaskGroup);
    r->maskOn = 0;
    r->maskMode = 2;
    r->maskInterp = 1;
    r->featherOn = 0;
    r->featherWidth = 2;
    r->maskFilter = 0;
    // Loaded after the fields are set, so that the page shows the defaults and not the old mask
    // settings.
    KeyLoadPageValues();
    LassoSet(r->maskLasso);
    LassoSetActive(r->maskOn);
    LassoSetFeather(r->featherOn, (float)r->featherWidth);
    // The shape keys go before the interpolation is set, so no old shape remains to be
    // interpolated.
    LassoKeyRemoveAll();
    LassoKeyInterp((unsigned)r->maskInterp & 0xffff);
    LassoSetHandles(1);
    // With the mask off there is nothing to render, but the matte must be applied again to lose
    // the old mask's effect.
    KeyMark.mask = 0;
    KeyMark.apply = 1;
}

void KeyResetRGB() {
    ResetSpace(KEY_RGB);
}
void KeyResetYUV() {
    ResetSpace(KEY_YUV);
}
void KeyResetHLS() {
    ResetSpace(KEY_HLS);
}

// Resets the channel key alone; the values for chanChannel and chanMore must stay the same as in
// KeyClear.
void KeyResetChannelKey() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    KeyUndoSnapshot();
    ResetGroup(r->chanGroup);
    r->chanChannel = 2;
    r->chanMore = 0;
}

// Clears the matte group's channels along with the switches that have no channel, since resetting
// the tree would leave those on.
void KeyResetMatte() {
    KeyRecord* r = KeyCurrent;
    if (!r) return;
    KeyUndoSnapshot();
    ResetGroup(r->keyMatteGroup);
    r->erodeOn = r->shrinkOn = r->invertOn = r->matteFilter = 0;
    HistReset(r->hist);
}

// The path is looked up from the record's own root, so equal paths in two records give different
// channels. A null record gives null.
Channel* KeyChannel(KeyRecord* r, const char* path) {
    return r ? ChGetFromFullName(r->keyerRoot, path) : nullptr;
}
