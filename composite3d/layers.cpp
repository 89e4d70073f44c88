// The layer table: its life (allocation, initialisation from the frame-buffer pool, the channel
// tree, disposal), access by index, the attribute interface, recording and re-finding clips,
// the resets, the clip cache and the diagnostic dump.
#include "composite3d/layers.h"

#include "channel/channel.h"
#include "clip/softclip.h"
#include "colour/corr.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "keyer/keyprocess.h"
#include "keyer/keyrecord.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "scene/coNode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps one global table of layer slots and everything that acts on it. A table is allocated, then
// given its count and frame buffers by ActionLayersInit, then its channels by
// ActionLayerChannelsInit, which reads that count. Later calls reach a slot through a lookup
// bounded by the count, a stricter one that also wants both clips, or EachSlot, which spans the
// whole array. Finding a clip leaves its result in per-role globals, which are copied into the
// slot at once. Changes are left behind as marks: Dirty flags, AlphaChanged, and frame numbers set
// to -1.
LayerTableRecord* ActionLayers = nullptr;

namespace {

// A layer index as the table's operations take it: 16 bits, the sign bit meaning none.
int16_t Index(int i) {
    // Only the low 16 bits count: 65535 becomes -1, which is no layer to the lookups and every
    // slot to EachSlot, while 65536 becomes 0 and addresses the first layer.
    return static_cast<int16_t>(i);
}

// Buffer is left alone, so a slot keeps its pool memory through any reset. The cache pointer is
// dropped, not freed. Lock and slip survive unless full is set.
void ClipReset(LayerClipRecord* c, bool full) {
    c->ClipPtr = nullptr;
    // A zero first element alone marks the ID as empty. The other elements keep their old values,
    // so test only this one.
    c->ClipID[0] = 0;
    std::snprintf(c->ClipName, sizeof c->ClipName, "%s", "Untitled");
    c->CurrentFrame = -1;
    c->CacheFrame = -1;
    c->CacheBuffer = nullptr;
    c->Dirty = 1;
    c->External = 0;
    if (full) {
        c->Lock = -1;
        c->Slip = 0;
    }
}

// Runs f on the slot i, or on all 100 slots when i has its sign bit set.
template <typename F>
void EachSlot(int i, F f) {
    if (!ActionLayers) return;
    // The bound here is the array size, not Count, so a slot past the layers in use is reached
    // too, unlike through LayerOfSlot.
    const int16_t n = Index(i);
    if (n < 0) {
        for (LayerRecord& l : ActionLayers->Layers)
            f(l);
    } else if (n < ACTION_MAX_LAYERS) {
        f(ActionLayers->Layers[n]);
    }
}

void CropReset(LayerRecord& l) {
    l.CropMode = 0;
    l.CropDirty = 1;
    for (int32_t& v : l.CropUsed)
        v = -1;
    l.CropSoftnessUsed = -1;
    // The crop acts on the layer's alpha, so it is the matte that is marked for remaking; the
    // front's flag stays as it was.
    l.Matte.Dirty = 1;
    ChReset(l.CropChannel);
}

// Covers the colour radii and the matte's own, since all four channels hang under BlurChannel.
// ShadowSoftness does not, and has its own reset.
void BlurReset(LayerRecord& l) {
    l.BlurDirty = 1;
    for (int32_t& v : l.BlurUsed)
        v = -1;
    l.Matte.Dirty = 1;
    ChReset(l.BlurChannel);
}

// Puts both modes back to 1 as well as dropping the locks; -1 is the same unlocked value a full
// ClipReset writes. Slip is not touched.
void LockReset(LayerRecord& l) {
    l.FrontMode = 1;
    l.MatteMode = 1;
    l.Front.Lock = -1;
    l.Matte.Lock = -1;
}

// Called for every channel of a layer's tree: a leaf follows its keys to the frame.
int LayerChannelUpdate(Channel* channel, float frame) {
    if (!ChIsGroup(channel)) ChUpdateMotion(channel, frame);
    return 0;
}

// The range is handed to the channel here, once, so later setters such as ActionLayerSetAttribute
// pass their values on without checking them.
Channel* Leaf(const char* name, Channel* father, float minimum, float maximum) {
    Channel* c = ChAllocate(name);
    ChSetFather(c, father);
    ChSetValueClipping(c, 1, minimum, maximum);
    return c;
}

Channel* Group(const char* name, Channel* father) {
    Channel* c = ChAllocate(name);
    if (father) ChSetFather(c, father);
    return c;
}

// The numbers are an interface: callers pass them, and ActionLayerSetAttribute relies on 0 to 3
// being exactly the four margins. Keep the order when adding one.
Channel* AttributeChannel(LayerRecord* l, int attribute) {
    switch (attribute) {
    case 0:
        return l->CropLeft;
    case 1:
        return l->CropRight;
    case 2:
        return l->CropBottom;
    case 3:
        return l->CropTop;
    case 4:
        return l->CropSoftness;
    case 5:
        return l->BlurX;
    case 6:
        return l->BlurY;
    case 7:
        return l->BlurMatteX;
    case 8:
        return l->BlurMatteY;
    case 9:
        return l->ShadowSoftness;
    default:
        return nullptr;
    }
}

// Without a clip only the pointer is cleared. ID, name and frame stay, so that
// ActionLayerClipFindAll can look for the same clip again later.
void RecordClip(LayerClipRecord* slot, ClipRecord* clip, int32_t currentFrame) {
    if (!clip) {
        slot->ClipPtr = nullptr;
        return;
    }
    slot->ClipPtr = clip;
    if (!SoftClipGetID(clip->SoftClip, slot->ClipID)) slot->ClipID[0] = 0;
    const char* name = SoftClipGetName(clip->SoftClip, 0);
    std::snprintf(slot->ClipName, sizeof slot->ClipName, "%s", name ? name : clip->name);
    slot->CurrentFrame = currentFrame;
}

} // namespace

// Two layers are always given; from 20 buffers on, each further three add one. 19 buffers give 2,
// 20 give 2 + 3/3 = 3, 23 give 4, and 311 give 2 + 98 = 100, the cap. The test for 20 comes first
// because the subtraction is unsigned and would wrap below 17.
int ActionLayersCountFor(unsigned totalBuffers) {
    int count = 2;
    if (totalBuffers >= 20) count = 2 + int((totalBuffers - 17) / 3);
    return count > ACTION_MAX_LAYERS ? ACTION_MAX_LAYERS : count;
}

// Null when memory runs out, which both init functions accept. The caller stores the result;
// ActionLayers is not set here. The block must go back through ActionLayersDispose, which uses
// free to match calloc.
LayerTableRecord* ActionLayersAllocate() {
    // Plain fields only: one zero-filled block, as the table is documented to be.
    return static_cast<LayerTableRecord*>(std::calloc(1, sizeof(LayerTableRecord)));
}

// The frame pool must exist first: the count comes from MemoryTotalBuffers and the pointers from
// FrameC to FrameI and FrameBuffers. Without full, modes, locks and slips are kept. Channels,
// keyers and corrections are not touched either way.
void ActionLayersInit(LayerTableRecord* t, int full) {
    if (!t) return;
    t->Count = int16_t(ActionLayersCountFor(MemoryTotalBuffers));
    t->Current = -1;
    for (int i = 0; i < t->Count; ++i) {
        LayerRecord& l = t->Layers[i];
        ClipReset(&l.Front, full);
        ClipReset(&l.Matte, full);
        l.Front.Buffer = l.Matte.Buffer = l.FrontBuffer32 = nullptr;
        l.FrontCorrectFrame = l.MatteCorrectFrame = l.KeyerFrame = -1;
        l.AlphaChanged = 0;
        if (full) l.FrontMode = l.MatteMode = 1;
    }
    ClipReset(&t->Back, full);
    t->BackMode = 1;
    t->BackCorrectFrame = -1;
    t->Back.Buffer = FrameC;
    // The count is at least 2, so these two slots are always in use and can take the named buffers
    // without a check.
    void* named[2][3] = {{FrameD, FrameE, FrameF}, {FrameG, FrameH, FrameI}};
    for (int i = 0; i < 2; ++i) {
        t->Layers[i].Front.Buffer = named[i][0];
        t->Layers[i].Matte.Buffer = named[i][1];
        t->Layers[i].FrontBuffer32 = named[i][2];
    }
    for (int i = 2; i < t->Count; ++i) {
        // Each slot from 2 on takes three consecutive buffers after the named ones: slot 2 takes
        // offsets 0 to 2, slot 5 takes 9 to 11. The formula must stay in step with
        // ActionLayersCountFor, which decides how many such triples are used.
        const unsigned first = MEMORY_NAMED_BUFFERS + 3u * unsigned(i - 2);
        t->Layers[i].Front.Buffer = FrameBuffers[first];
        t->Layers[i].Matte.Buffer = FrameBuffers[first + 1];
        t->Layers[i].FrontBuffer32 = FrameBuffers[first + 2];
    }
}

// May be called again: the root is kept, but each layer's tree is disposed and built anew, so its
// values and keys are lost. Trees are made for the whole array, whatever the count.
Channel* ActionLayerChannelsInit(LayerTableRecord* t) {
    if (!t) return nullptr;
    if (!t->Channel) t->Channel = Group("layers", nullptr);
    for (int i = 0; i < ACTION_MAX_LAYERS; ++i) {
        LayerRecord& l = t->Layers[i];
        if (l.Channel) ChDispose(&l.Channel);
        char name[16];
        std::snprintf(name, sizeof name, "layer%d", i + 1);
        l.Channel = Group(name, nullptr);
        l.BlurChannel = Group("blur", l.Channel);
        l.BlurX = Leaf("x", l.BlurChannel, 0, 200);
        l.BlurY = Leaf("y", l.BlurChannel, 0, 200);
        l.BlurMatteX = Leaf("mx", l.BlurChannel, -200, 200);
        l.BlurMatteY = Leaf("my", l.BlurChannel, -200, 200);
        l.CropChannel = Group("crop", l.Channel);
        l.CropLeft = Leaf("left", l.CropChannel, 0, 10000);
        l.CropRight = Leaf("right", l.CropChannel, 0, 10000);
        l.CropBottom = Leaf("bottom", l.CropChannel, 0, 10000);
        l.CropTop = Leaf("top", l.CropChannel, 0, 10000);
        l.CropSoftness = Leaf("softness", l.CropChannel, 0, 10000);
        l.ShadowSoftness = Leaf("shadowSoftness", l.Channel, 0, 200);
        ChSetCollapsedRec(l.Channel, 1);
        ChReset(l.Channel);
        ChSetUpdateCallbackRec(l.Channel, LayerChannelUpdate, reinterpret_cast<void*>(intptr_t(i)));
        l.BlurUsed[0] = l.BlurUsed[1] = -1;
        l.BlurUsed[2] = l.BlurUsed[3] = 0;
        l.BlurDirty = l.CropDirty = 1;
        for (int32_t& v : l.CropUsed)
            v = -1;
        l.CropSoftnessUsed = l.ShadowSoftnessUsed = -1;
        // Only layers in use join the root, so Count must be set before this runs. The remaining
        // trees stand alone, yet the resets and ActionLayerScaleAnimation still reach them.
        if (i < t->Count) ChSetFather(l.Channel, t->Channel);
    }
    ChSetCollapsed(t->Channel, 1);
    return t->Channel;
}

// Frame buffers are not freed, as the slots only borrow them from the pool. A null or already
// disposed table is ignored, so a second call does nothing.
void ActionLayersDispose(LayerTableRecord** table) {
    if (!table || !*table) return;
    LayerTableRecord* t = *table;
    CorrDispose(&t->BackCorrect);
    for (LayerRecord& l : t->Layers) {
        CorrDispose(&l.FrontCorrect);
        CorrDispose(&l.MatteCorrect);
        // The curves are freed through the keyer, so they must go before KeyClose ends it.
        KeyFreeMatteCurve(l.Keyer, 1, &l.MatteCurveFront);
        KeyFreeMatteCurve(l.Keyer, 0, &l.MatteCurveBack);
        KeyClose(&l.Keyer);
        // Layer trees go before the root that some of them hang from, while it still exists.
        ChDispose(&l.Channel);
    }
    ChDispose(&t->Channel);
    // The caller may have passed a different pointer to the same table; clearing the global here
    // keeps it from pointing at freed memory.
    if (ActionLayers == t) ActionLayers = nullptr;
    std::free(t);
    *table = nullptr;
}

void ActionLayersUnInit(LayerTableRecord** table) {
    ActionLayersDispose(table);
}

// Forgets only which frames the buffers hold. Clips, IDs and Dirty flags stay as they are.
void ActionLayersInvalidate(LayerTableRecord* t) {
    if (!t) return;
    for (int i = 0; i < t->Count; ++i)
        t->Layers[i].Front.CurrentFrame = t->Layers[i].Matte.CurrentFrame = -1;
    t->Back.CurrentFrame = -1;
}

LayerRecord* LayerOfSlot(LayerTableRecord* t, int n) {
    if (!t || n < 0 || n >= t->Count) return nullptr;
    return &t->Layers[n];
}

// Gives -1 for no node, for a slot other than 0 or 1, and for a slot the node does not report:
// with a count of 1, slot 1 gives -1.
int LayerOfNodeSlot(CoNode* node, int slot) {
    int layers[2] = {-1, -1};
    const int count = node ? CoNodeGetLayers(node, layers, nullptr) : 0;
    return slot >= 0 && slot < 2 && slot < count ? layers[slot] : -1;
}

// 0: no layer is named, or it is loaded. 1: both clips are there but the layer is not loaded. 2:
// the slot is outside the count or lacks a clip.
int LayerLabelState(const LayerTableRecord* t, int n) {
    if (n < 0) return 0;
    if (!t || n >= t->Count) return 2;
    const LayerRecord& l = t->Layers[n];
    if (!l.Front.ClipPtr || !l.Matte.ClipPtr) return 2;
    return l.Loaded ? 0 : 1;
}

LayerRecord* ActionLayerGetSlotFromIndex(int i) {
    const int16_t n = Index(i);
    return LayerOfSlot(ActionLayers, n);
}

// A layer counts only with both clips; one with just a front is treated as absent by the getters
// built on this.
LayerRecord* ActionLayerGetFromIndex(int i) {
    LayerRecord* l = ActionLayerGetSlotFromIndex(i);
    return l && l->Front.ClipPtr && l->Matte.ClipPtr ? l : nullptr;
}

// An empty slot can become current, and its modes then read as 0. An index outside the count
// changes neither the current layer nor the outputs.
void ActionLayerSetCurrent(int i, int* frontMode, int* matteMode, int* cropMode) {
    LayerRecord* slot = ActionLayerGetSlotFromIndex(i);
    if (!slot) return;
    ActionLayers->Current = Index(i);
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (frontMode) *frontMode = l ? l->FrontMode : 0;
    if (matteMode) *matteMode = l ? l->MatteMode : 0;
    if (cropMode) *cropMode = l ? l->CropMode : 0;
}

int ActionLayerGetCurrent() {
    return ActionLayers ? ActionLayers->Current : -1;
}

LayerRecord* ActionLayerGetCurrentPointer() {
    return ActionLayers ? ActionLayerGetFromIndex(ActionLayers->Current) : nullptr;
}

// An absent layer answers 1, so a caller waiting for layers to load is not held up by an empty
// slot.
int ActionLayerGetLoaded(int i) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    return l ? l->Loaded : 1;
}

void ActionLayerResetLoaded(int i) {
    if (LayerRecord* l = ActionLayerGetFromIndex(i)) l->Loaded = 0;
}

void* ActionLayerGetImage(int i) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    return l ? l->FrontBuffer32 : nullptr;
}

int ActionLayerGetMatteOn(int i) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    return l && l->MatteMode != 0 ? 1 : 0;
}

void* ActionLayerGetCurrentImage() {
    return ActionLayerGetImage(ActionLayerGetCurrent());
}

int ActionLayerGetCurrentMatteOn() {
    return ActionLayerGetMatteOn(ActionLayerGetCurrent());
}

void* ActionLayerGetCurrentFront() {
    LayerRecord* l = ActionLayerGetCurrentPointer();
    return l ? l->Front.Buffer : nullptr;
}

void* ActionLayerGetCurrentMatte() {
    LayerRecord* l = ActionLayerGetCurrentPointer();
    return l ? l->Matte.Buffer : nullptr;
}

int ActionClipGetFrames(const LayerClipRecord* slot) {
    return slot && slot->ClipPtr ? slot->ClipPtr->Frames : 0;
}

void ActionLayerSetAttribute(int i, int attribute, float value, int key, float frame) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l) return;
    Channel* c = AttributeChannel(l, attribute);
    if (!c) return;
    ChSetValue(c, value);
    if (!key) return;
    if (attribute <= 3) {
        // The four margins make one box: a key on one side keys the box.
        for (Channel* m : {l->CropLeft, l->CropRight, l->CropBottom, l->CropTop})
            ChKey(m, frame, 1);
    } else {
        ChKey(c, frame, 1);
    }
}

float ActionLayerGetAttribute(int i, int attribute) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    return l ? ChGetCurrentValue(AttributeChannel(l, attribute)) : 0.0f;
}

// Softness has one value for both directions and follows the horizontal factor. Blur radii are not
// scaled.
void ActionLayerScaleAnimation(const float scale[2]) {
    if (!ActionLayers || !scale) return;
    for (LayerRecord& l : ActionLayers->Layers) {
        for (Channel* c : {l.CropLeft, l.CropRight, l.CropSoftness})
            ChScaleValues(c, 0, scale[0]);
        for (Channel* c : {l.CropBottom, l.CropTop})
            ChScaleValues(c, 0, scale[1]);
    }
}

// Accepts slots up to the array size, not just the count. The frame numbers come from the globals,
// so those must belong to the clips passed in. The result is 1 in every case.
int ActionLayerRecord(int i, ClipRecord* front, ClipRecord* matte) {
    const int16_t n = Index(i);
    if (!ActionLayers || n < 0 || n >= ACTION_MAX_LAYERS) return 1;
    LayerRecord& l = ActionLayers->Layers[n];
    RecordClip(&l.Front, front, CurrentFrontFrame);
    l.Front.Dirty = 1;
    RecordClip(&l.Matte, matte, CurrentMatteFrame);
    l.Matte.Dirty = 1;
    l.AlphaChanged = 1;
    return 1;
}

// A null clip is ignored here, whereas in ActionLayerRecord it clears the layer's pointer.
// Recording also drops the back's lock.
void ActionLayerRecordBack(ClipRecord* clip) {
    if (!ActionLayers || !clip) return;
    RecordClip(&ActionLayers->Back, clip, CurrentBackFrame);
    ActionLayers->Back.Lock = -1;
    ActionLayers->Back.Dirty = 1;
}

void ActionLayerClipFindAll() {
    for (int i = 0; ActionLayers && i < ActionLayers->Count; ++i) {
        LayerRecord& l = ActionLayers->Layers[i];
        // Both IDs are needed: a layer with only one is skipped and keeps whatever pointers it
        // has.
        if (l.Front.ClipID[0] == 0 || l.Matte.ClipID[0] == 0) continue;
        // The lookup answers through the global FrontClipPtr, which is read only on success. A
        // failed one passes null on, and the slot then keeps its ID and name for another try.
        ClipRecord* front =
            ClipFindByNameOrID(ROLE_FRONT, l.Front.ClipID, l.Front.ClipName, l.Front.CurrentFrame)
                ? FrontClipPtr
                : nullptr;
        ClipRecord* matte =
            ClipFindByNameOrID(ROLE_MATTE, l.Matte.ClipID, l.Matte.ClipName, l.Matte.CurrentFrame)
                ? MatteClipPtr
                : nullptr;
        ActionLayerRecord(i, front, matte);
    }
}

void ActionLayerValidate() {
    if (!ActionLayers) return;
    LayerClipRecord& b = ActionLayers->Back;
    ClipFind(ROLE_BACK, b.ClipID, b.ClipName, b.CurrentFrame); // error 332 when it is gone
    ActionLayerRecordBack(BackClipPtr);
    ActionLayerClipFindAll();
}

// Goes by IDs for the layers, so a clip that is recorded but not currently found still counts.
bool ActionLayersHoldClips() {
    if (!ActionLayers) return false;
    if (ActionLayers->Back.ClipPtr || ActionLayers->Back.ClipID[0]) return true;
    for (int i = 0; i < ActionLayers->Count; ++i) {
        const LayerRecord& l = ActionLayers->Layers[i];
        if (l.Front.ClipID[0] || l.Matte.ClipID[0]) return true;
    }
    return false;
}

// Unlike ActionLayerValidate, this stops when the back is not found, and the layers are then not
// searched. The back keeps its ID and name, so the call can be repeated.
bool ActionLayersFindAgain() {
    if (!ActionLayers) return false;
    LayerClipRecord& b = ActionLayers->Back;
    if (!ClipFindByNameOrID(ROLE_BACK, b.ClipID, b.ClipName, b.CurrentFrame)) {
        b.ClipPtr = nullptr;
        return false;
    }
    ActionLayerRecordBack(BackClipPtr);
    ActionLayerClipFindAll();
    return true;
}

// Empties the clips only: buffers, modes, channels, keyer and corrections stay with the slot.
// Afterwards no layer is current, so a second call returns 0.
int ActionLayerRemoveCurrent() {
    if (!ActionLayers) return 0;
    const int16_t c = ActionLayers->Current;
    if (c < 0 || c >= ActionLayers->Count) return 0;
    ClipReset(&ActionLayers->Layers[c].Front, true);
    ClipReset(&ActionLayers->Layers[c].Matte, true);
    ActionLayers->Current = -1;
    return 1;
}

// The slot borrows cacheBuffer, which must hold FrameByteSize bytes when copy is set. The copy is
// made only if the slot's buffer holds a known frame; otherwise CacheFrame becomes -1, meaning the
// cache has nothing usable yet.
void ActionLayerClipSetCache(LayerClipRecord* slot, void* cacheBuffer, int copy) {
    if (!slot) return;
    slot->CacheBuffer = cacheBuffer;
    if (cacheBuffer && copy && slot->CurrentFrame != -1 && slot->Buffer) {
        std::memcpy(cacheBuffer, slot->Buffer, FrameByteSize);
        slot->CacheFrame = slot->CurrentFrame;
    } else {
        slot->CacheFrame = -1;
    }
}

void ActionLayerResetCrop(int i) {
    EachSlot(i, CropReset);
}

void ActionLayerResetBlur(int i) {
    EachSlot(i, BlurReset);
}

void ActionLayerResetLock(int i) {
    EachSlot(i, LockReset);
}

void ActionLayerResetSlip(int i) {
    EachSlot(i, [](LayerRecord& l) { l.Front.Slip = l.Matte.Slip = 0; });
}

void ActionLayerBackResetSlip() {
    if (ActionLayers) ActionLayers->Back.Slip = 0;
}

void ActionLayerResetShadowSoftness(int i) {
    EachSlot(i, [](LayerRecord& l) { ChReset(l.ShadowSoftness); });
}

void ActionKeyerResetSetup(int i) {
    EachSlot(i, [](LayerRecord& l) {
        // A slot without a keyer has nothing to undo, so its frames are not marked for reading
        // again.
        if (!l.Keyer) return;
        KeyFreeMatteCurve(l.Keyer, 1, &l.MatteCurveFront);
        KeyFreeMatteCurve(l.Keyer, 0, &l.MatteCurveBack);
        KeyClose(&l.Keyer);
        l.Front.CurrentFrame = l.Matte.CurrentFrame = -1;
        l.Front.Dirty = l.Matte.Dirty = l.AlphaChanged = 1;
    });
}

void ActionCorrectResetFrontSetup(int i) {
    EachSlot(i, [](LayerRecord& l) {
        if (!l.FrontCorrect) return;
        CorrDispose(&l.FrontCorrect);
        // ActionLayerRecord copies this global into the slot, so clearing the slot alone would let
        // the old number come back with the next recording.
        CurrentFrontFrame = -1;
        l.Front.CurrentFrame = -1;
    });
}

void ActionCorrectResetMatteSetup(int i) {
    EachSlot(i, [](LayerRecord& l) {
        if (!l.MatteCorrect) return;
        CorrDispose(&l.MatteCorrect);
        CurrentMatteFrame = -1;
        // The front is combined with the corrected matte: it is read again too.
        l.Matte.CurrentFrame = l.Front.CurrentFrame = -1;
    });
}

// There is no test for an existing correction, as there is for front and matte: the back's frame
// is forgotten in any case.
void ActionCorrectResetBackSetup() {
    if (!ActionLayers) return;
    CorrDispose(&ActionLayers->BackCorrect);
    CurrentBackFrame = -1;
    ActionLayers->Back.CurrentFrame = -1;
}

// Covers the whole array but not the back clip, the current index, the keyers or the corrections.
void ActionLayersResetAll() {
    EachSlot(-1, [](LayerRecord& l) {
        ClipReset(&l.Front, true);
        ClipReset(&l.Matte, true);
        LockReset(l);
        CropReset(l);
        BlurReset(l);
        // Resets the whole tree, which takes in ShadowSoftness, left out by the crop and blur
        // resets.
        ChReset(l.Channel);
    });
}

void ActionLayerDump() {
    const LayerTableRecord* t = ActionLayers;
    if (!t) return;
    auto ptr = [](const void* p) { return static_cast<long>(reinterpret_cast<intptr_t>(p)); };
    auto clip = [&](const char* role, const LayerClipRecord& c) {
        std::printf("   %sClipPtr = %ld\n", role, ptr(c.ClipPtr));
        // Prints just the first three elements; a leading 0 means no ID is recorded.
        std::printf("   %sClipID = %d %d %d\n", role, c.ClipID[0], c.ClipID[1], c.ClipID[2]);
        std::printf("   %sClipName = %s\n", role, c.ClipName);
        std::printf("   %sCurrentFrame = %d\n", role, c.CurrentFrame);
        std::printf("   %sDirty = %d\n", role, c.Dirty);
    };
    // The maximum shown is the count in use, not the array size.
    std::printf("ActionLayerDump\n Max layers: %d\n Current layer: %d\n", t->Count, t->Current);
    for (int i = 0; i < t->Count; ++i) {
        const LayerRecord& l = t->Layers[i];
        std::printf(" Layer %d\n", i);
        clip("Front", l.Front);
        clip("Matte", l.Matte);
        std::printf("   FrontBuffer = %ld\n", ptr(l.Front.Buffer));
        std::printf("   MatteBuffer = %ld\n", ptr(l.Matte.Buffer));
        std::printf("   FrontBuffer32 = %ld\n", ptr(l.FrontBuffer32));
        std::printf("   FrontMode = %d\n", l.FrontMode);
        std::printf("   MatteMode = %d\n", l.MatteMode);
    }
    std::printf("\n");
    clip("Back", t->Back);
    std::printf("\n");
    std::fflush(stdout);
}
