// The dissolve page on the effect-module frame, and the two services soft edits render their
// dissolve frames through; see dissolve.h.
#include "edit/dissolve.h"

#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "edit/blend.h"
#include "edit/scurve.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "menu/menu.h"
#include "reels/reels.h"
#include "reels/softedit.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds a curve of the outgoing clip's share in percent and turns it into blended frames. The
// module frame reaches the page through the hooks in DissolveInfo: the render hook evaluates the
// curve, blends the two input buffers and notes the shares used, which the need-render hook
// compares later. The curve hangs between two locked keys whose places are kept in AnchorFrame and
// CurrentRate, so the rate has to change through DissolveSetRate. DissolveInit must run first,
// since it allocates the channel. DissolveCompute and DissolveRenderFrame work without the page's
// state and use incoming weights, the complement of the curve's share.
void RenderHook(int frame, int draw);
int NeedRender(int frame);
void Backup(int flag);
void CopyFrameEntry(int index, ClipFrameRecord* entry);

// Frame of the locked key of value 100; DissolveSetRate finds the key by it.
int AnchorFrame = 0;
// The rate the keys are laid out for: the end key sits at CurrentRate + 1, and rescaling divides
// by that.
int CurrentRate = 0;
// Shares (0 to 1) of the last render, one per field. -1 lies outside the curve's clipped range, so
// it forces a render.
float LastRatio[2] = {-1, -1};
int SavedRate = 10;

} // namespace

ModuleRecord DissolveInfo = {
    .Name = "DISSOLVE",
    .RenderHook = RenderHook,
    .NeedRenderHook = NeedRender,
    .ResetSelectedHook = DissolveResetChannel,
    .ResetAllHook = DissolveResetAll,
    .BackupHook = Backup,
    .SaveResultHook = CopyFrameEntry,
};
Channel* DissolveChannels = nullptr;
ModuleParamRecord DissolveValue = {{0, 0, 100, 0.1f}, nullptr};
NumericRecord DissolveRateNumeric = {10, 1, 10000, 1.0f};
NumericRecord QuickDissolveRateNumeric = {10, 1, 10000, 1.0f};
NumericRecord CrossFadeTrail = {1, 1, 10000, 1.0f};
int32_t DissolveOperation = 0, CrossFadeType = 0, RealTimeProcess = 0;
DissolveParams DissolveParamsRecord = {};

namespace {

// A key of the value at the frame, locked in frame, value and deletion.
void LockedKey(Channel* c, float frame, float value) {
    // ChKey is given no value, so the channel's value has to be set before it.
    ChSetValue(c, value);
    ChKey(c, frame, 1);
    ChannelKeyRecord* k = ChGetKeyFromFrame(c, frame);
    ChKeySetFrameLock(k, 1);
    ChKeySetValueLock(k, 1);
    ChKeySetDeleteLock(k, 1);
}

float ValueAt(double frame) {
    return ChGetInterpolatedValue(DissolveChannels, float(frame));
}

// With draw 0 only the displayed percentage changes; LastRatio stays, so the frame still counts as
// not rendered with the new shares.
void RenderHook(int f, int draw) {
    const float a = float(double(ValueAt(f)) / 100.0);
    const float b = DissolveInfo.FieldMode ? float(double(ValueAt(f + 0.5)) / 100.0) : a;
    DissolveValue.numeric.value = a * 100;
    MenuUpdate(&DissolveValue, 1);
    if (!draw) return;
    DissolveRenderResult(&DissolveInfo, a, b, DissolveOperation);
    LastRatio[0] = a;
    LastRatio[1] = b;
}

int NeedRender(int f) {
    return DissolveNeedRenderOf(&DissolveInfo, DissolveChannels, LastRatio, f);
}

// A nonzero flag saves the rate, zero restores it, through DissolveSetRate so that the keys and
// the frame count follow.
void Backup(int flag) {
    if (flag)
        SavedRate = DissolveRateNumeric.value;
    else
        DissolveSetRate(SavedRate);
}

void CopyFrameEntry(int i, ClipFrameRecord* entry) {
    const int r = ModuleFramesNumeric.value;
    // The outgoing clip gets the odd frame: with r = 5 entries 0 to 2 come from it, 3 and 4 from
    // the incoming one.
    const bool outgoing = i < r - r / 2;
    ClipRecord* c = DissolveInfo.Clip[outgoing ? 0 : 1];
    if (!c || c->Frames <= 0) return;
    // Past either end of the clip its first or last entry is repeated.
    const int index = std::clamp(DissolveInfo.Offset[outgoing ? 0 : 1] + i, 0, c->Frames - 1);
    *entry = c->table[index];
}

// The types are set first because the reset copies them into the channel.
void Defaults() {
    DissolveInfo.InterpType = 1;
    DissolveInfo.ExtrapType = 0;
    DissolveInfo.EditMode = 0;
    DissolveResetChannel(1);
}

} // namespace

void DissolveRemoveKeys(Channel* c) {
    // Index 0 is asked for again after each removal. The break matters: a key that could not be
    // removed would come back for ever.
    while (ChannelKeyRecord* k = ChGetKeyFromIndex(c, 0))
        if (!ChRemoveKey(c, ChKeyGetFrame(k))) break;
}

void DissolveRenderResult(ModuleRecord* m, float a, float b, int operation) {
    // When one input stands alone it is copied and the operation plays no part.
    switch (DissolveClassify(a, b)) {
    case -1:
        std::memcpy(m->Result, m->Buffer[1], FrameByteSize);
        break;
    case 1:
        std::memcpy(m->Result, m->Buffer[0], FrameByteSize);
        break;
    default:
        // Dissolve takes incoming weights, so a front share of 0.75 goes in as 0.25.
        Dissolve(m->Buffer[0], m->Buffer[1], m->Result, float(1.0 - double(a)),
                 float(1.0 - double(b)), int16_t(operation));
        break;
    }
}

// Tests run from cheap to costly; the second field's share counts only when FieldMode is 1.
int DissolveNeedRenderOf(const ModuleRecord* m, Channel* c, const float last[2], int f) {
    if (f != m->Rendered) return 1;
    if (ChGetInterpolatedValue(c, float(f)) / 100 != last[0]) return 1;
    if (m->FieldMode == 1) return ChGetInterpolatedValue(c, float(f + 0.5)) / 100 != last[1];
    return 0;
}

// Without force an unselected channel keeps its keys, but the editor is still refreshed unless the
// page is in quick mode.
void DissolveResetChannel(int force) {
    Channel* c = DissolveChannels;
    if (!c) return;
    if (force || ChGetSelected(c)) {
        DissolveRemoveKeys(c);
        ChSetValueClipping(c, 1, DissolveValue.numeric.minimum, DissolveValue.numeric.maximum);
        LockedKey(c, float(AnchorFrame), 100);
        // One past the last dissolve frame: at rate 10 the keys stand at 0 and 11, so frames 1 to
        // 10 lie between the pure images.
        LockedKey(c, float(CurrentRate + 1), 0);
        ChSetInterpType(c, DissolveInfo.InterpType);
        ChSetExtrapType(c, DissolveInfo.ExtrapType);
        ChSetSelected(c, 1);
    }
    if (!DissolveInfo.Quick && DissolveInfo.Editor) {
        CeFrameCanvas(DissolveInfo.Editor, 1);
        CeSetCurrentFrame(DissolveInfo.Editor, 1);
        CeSetCurrentChannel(DissolveInfo.Editor, c);
    }
}

void DissolveResetAll(ModuleRecord*) {
    DissolveOperation = 0;
    Defaults();
}

void DissolveInit() {
    DissolveInfo.Editor = CeAllocate();
    ModuleInit(&DissolveInfo, 3);
    DissolveChannels = ChAllocate("Dissolve");
    ChSetUpdateCallback(DissolveChannels, ModuleUpdateCallback, &DissolveValue.numeric.value);
    DissolveValue.channel = DissolveChannels;
    ChSetSelected(DissolveChannels, 1);
    CeAddChannel(DissolveInfo.Editor, DissolveChannels);
    CeSetTopLevelChannel(DissolveInfo.Editor, DissolveChannels);
    // Needed before Defaults, which places the end key from it.
    CurrentRate = DissolveRateNumeric.value;
    Defaults();
    // Taken last, so that the backup holds the default curve.
    ModuleBackup(&DissolveInfo, 1);
    // Soft renders (an assembled list's dissolves, a timewarp's frames) are computed when they
    // are made, not left as black frames.
    GlobalComputeMode = RealTimePossible();
}

void DissolveUnInit() {}

// Not a mere query: each call also sets RealTimeProcess.
int RealTimePossible() {
    RealTimeProcess = 1;
    return 1;
}

// Takes out the start key, scales the others to the new length, then puts the start key back at 0.
// The same rate skips the scaling; a rate below 1 or a missing channel changes nothing.
void DissolveSetRate(int r) {
    Channel* c = DissolveChannels;
    if (!c || r < 1) return;
    if (ChannelKeyRecord* anchor = ChGetKeyFromFrame(c, float(AnchorFrame))) {
        ChKeySetDeleteLock(anchor, 0);
        ChRemoveKey(c, float(AnchorFrame));
    }
    DissolveRateNumeric.value = r;
    if (r != CurrentRate) {
        // Scaled in place: a positive factor keeps the keys in their order.
        const float factor = float(double(r + 1) / double(CurrentRate + 1));
        // From rate 10 to 21 the factor is 22 / 11 = 2: the end key goes from 11 to 22 and a key
        // at 4 to 8.
        for (int i = 0; ChannelKeyRecord* k = ChGetKeyFromIndex(c, i); i++) {
            ChKeySetFrame(k, ChKeyGetFrame(k) * factor);
            ChKeySetAutoLeftVel(k, 0);
            ChKeySetAutoRightVel(k, 0);
        }
        // The frames were altered on the keys themselves, so the channel is marked as changed
        // here.
        c->keysChanged = 1;
    }
    CurrentRate = r;
    AnchorFrame = 0;
    LockedKey(c, 0, 100);
    // Stored before the call, which is told that a new value is in place.
    ModuleFramesNumeric.value = r;
    Module_NC_Frames(NUMERIC_STORED);
}

void DissolveSetup(int r) {
    ModuleSetup(&DissolveInfo);
    const int f1 = DissolveInfo.Clip[0] ? DissolveInfo.Clip[0]->Frames : 0;
    const int f2 = DissolveInfo.Clip[1] ? DissolveInfo.Clip[1]->Frames : 0;
    ModuleFramesNumeric.minimum = std::max(f1, f2);
    ModuleFramesNumeric.maximum = f1 + f2 - 1;
    DissolveRateNumeric.minimum = 1;
    // This is the shorter clip's length: 30 and 20 frames give 50 - 30 = 20.
    DissolveRateNumeric.maximum = f1 + f2 - std::max(f1, f2);
    // Set beforehand so that DissolveSetRate sees no change and scales nothing; the forced reset
    // below lays new keys anyway.
    CurrentRate = r;
    DissolveSetRate(r);
    LastRatio[0] = LastRatio[1] = -1;
    DissolveResetChannel(1);
    ModuleUpdateSetup(&DissolveInfo);
    ModuleFrameSelection();
    ModuleBackup(&DissolveInfo, 1);
}

int32_t ShowCrossFadeTrailFlag = 0, ShowCrossFadeLengthFlag = 0;

void UpdateShowCrossFadeTrail() {
    switch (CrossFadeType) {
    case 0:
        ShowCrossFadeTrailFlag = ShowCrossFadeLengthFlag = 0;
        break;
    case 1:
        ShowCrossFadeTrailFlag = 0;
        ShowCrossFadeLengthFlag = 1;
        break;
    case 2:
    case 3:
        ShowCrossFadeTrailFlag = ShowCrossFadeLengthFlag = 1;
        break;
    // An unknown type leaves both flags as they were.
    default:
        break;
    }
}

// Frame i is sampled at i + 1, because 0 and n + 1 are the pure images. For n = 4 the S curve is
// read at 0.2 to 0.8, and a second field half a frame later, at 0.3 for i = 0.
void DissolveCompute(int i, int n, int fieldMode, Channel* channel, float* w1, float* w2) {
    // The channel holds the outgoing percentage: 70 gives an incoming weight of 0.3.
    if (channel) {
        *w1 = float(1.0 - double(ChGetInterpolatedValue(channel, float(i + 1))) / 100.0);
        *w2 = fieldMode == 1
                  ? float(1.0 - double(ChGetInterpolatedValue(channel, float(i + 1.5))) / 100.0)
                  : *w1;
        return;
    }
    *w1 = SCurve(0.5f, 0.5f, float(i + 1) / float(n + 1));
    *w2 = fieldMode == 1 ? SCurve(0.5f, 0.5f, float((i + 1.5) / (n + 1))) : *w1;
}

// Works in the shared buffers FrameA, FrameB and FrameC, whose contents are overwritten.
void DissolveRenderFrame(int operation, const ClipFrameRecord* a, const ClipFrameRecord* b,
                         float w1, float w2, ClipFrameRecord* out) {
    ReadFrame(a->No, FrameA);
    ReadFrame(b->No, FrameB);
    Dissolve(FrameA, FrameB, FrameC, w1, w2, int16_t(operation));
    out->No = allocFreeFrame();
    std::memset(out->tc, 0, sizeof out->tc);
    // Flags of both sources are merged, then bit 0 is dropped: 1 and 2 give 3, stored as 2.
    out->flags = (a->flags | b->flags) & 0xFFFE;
    WriteFrame(out->No, FrameC);
}
