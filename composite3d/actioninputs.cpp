// The layers' inputs for a time: each clip record's frame read with its hold and slip, kept in
// its buffer and cache so that nothing is read twice, read again when a correction or the keyer
// changed; a layer's loading with its keyer and corrections, the back's, a whole frame's; and the
// controls of the current layer's modes, slips and attributes.
#include "composite3d/action.h"
#include "composite3d/actionpage.h"
#include "composite3d/layerprep.h"

#include "channel/channel.h"
#include "colour/colourindirect.h"
#include "colour/corr.h"
#include "display/graphics.h"
#include "edit/keypad.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "keyer/keyrecord.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/reels.h"
#include "scene/coDraw.h"
#include "scene/coIntList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Brings the buffers of the back and the layers up to a given time, doing only the work that a
// change calls for. The check functions mark an input stale by setting its CurrentFrame to -1, so
// they have to run before the reads. ActionClipReadFrame answers 1 when it delivered something
// new, and that answer decides whether keying, correction and combining follow. The controls store
// a mode, hold, slip or attribute and then reload, recombine or invalidate the result as that
// value needs.
void (*ActionFrameRead)(int frame, void* buffer) = ReadFrame;
// Handed to every clip read made here, but used only for slots marked External. The indirect
// interface sets it for a caller and puts back the earlier value or null afterwards.
ActionInputCallback ActionIndirectInput = nullptr;
// Works as a pair with ActionEditedCopy: only when both are set does ActionCorrectionChanged
// compare the edited values instead of two times.
CorrRecord* ActionEditedCorrection = nullptr;
CorrRecord* ActionEditedCopy = nullptr;

namespace {

// CurrentFrame of a slot whose buffer was blackened because its clip holds no frame.
constexpr int32_t BLACK_FRAME = -2;

size_t FrameBytes() {
    return FrameByteSize;
}

// Keyboard state bits: 1 Control, 2 Shift, 4 Alt (either key).
bool AltHeld() {
    // A device table without keyStatus counts as Alt not held.
    return MenuDevice.keyStatus && (MenuDevice.keyStatus() & 4);
}

void InputsViewerRedraw() {
    // Lets the controls run without graphics or a current viewer.
    if (GraphicsInitFlag && ViewingGetCurrentViewer()) ViewingDraw(1);
}

} // namespace

// Returns 1 when the buffer received new content and 0 when there was nothing to do. Times and
// holds count from 1, table entries from 0: held at 5 with a slip of 2, the index is 4 + 2 = 6,
// the seventh entry, whatever t is. A null destination, or one pointing to null, means the slot's
// own buffer, and the buffer used is handed back through it.
int ActionClipReadFrame(void** destination, LayerClipRecord* slot, int t, int useSlip,
                        ActionInputCallback callback) {
    if (!slot) return 0;
    void* dest = destination && *destination ? *destination : slot->Buffer;
    if (destination) *destination = dest;
    // 64 bits: a slip of the full range reads the first or last frame instead of wrapping.
    int64_t i = slot->Lock != -1 ? int64_t(slot->Lock) - 1 : int64_t(t) - 1;
    if (slot->External) {
        // Receives the held frame or t, counted from 1 and without the slip. An external slot
        // reports new content on each call, since nothing here can tell whether the caller's frame
        // changed.
        if (callback) callback(int(i + 1), dest);
        slot->CurrentFrame = -1;
        return 1;
    }
    if (useSlip) i += slot->Slip;
    const ClipRecord* clip = slot->ClipPtr;
    const int frames = ActionClipGetFrames(slot);
    // BLACK_FRAME differs from the -1 of a stale slot, so marking the slot stale has it blackened
    // again.
    if (!clip || frames <= 0 || !clip->table) {
        // No frame to read: the input is black, once.
        if (slot->CurrentFrame == BLACK_FRAME || !dest) return 0;
        std::memset(dest, 0, FrameBytes());
        slot->CurrentFrame = BLACK_FRAME;
        return 1;
    }
    // In a clip of 10 frames, t 8 with slip 4 gives 7 + 4 = 11, which is held to 9, the last
    // entry.
    i = std::clamp<int64_t>(i, 0, frames - 1);
    const int f = clip->table[i].No;
    // Compares framestore numbers, not times, so two times that are clamped to the same entry cost
    // one read.
    if (f == slot->CurrentFrame) return 0;
    if (!dest) return 0;
    // The cache keeps the frame as it was read. When a correction change marks the slot stale, the
    // unprocessed pixels come from here without another framestore read.
    if (slot->CacheBuffer && f == slot->CacheFrame) {
        std::memcpy(dest, slot->CacheBuffer, FrameBytes());
    } else {
        ActionFrameRead(f, dest);
        if (slot->CacheBuffer) {
            // Copied at once, before a caller processes the buffer in place.
            std::memcpy(slot->CacheBuffer, dest, FrameBytes());
            slot->CacheFrame = f;
        }
    }
    slot->CurrentFrame = f;
    return 1;
}

int ActionLayerReadFront(int i, int t, int useSlip) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l || l->FrontMode == 0) return 0;
    if (!ActionClipReadFrame(nullptr, &l->Front, t, useSlip, ActionIndirectInput)) return 0;
    l->Front.Dirty = 1;
    return 1;
}

// Reads the clip alone, without keying; ActionLayerReadMatte adds the keyer.
int ActionLayerReadMatteClip(int i, int t, int useSlip) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l || l->MatteMode == 0) return 0;
    if (!ActionClipReadFrame(nullptr, &l->Matte, t, useSlip, ActionIndirectInput)) return 0;
    l->Matte.Dirty = 1;
    l->AlphaChanged = 1;
    return 1;
}

// The keyer runs only after a new read. That is why a changed keyer setting marks the matte stale
// even though its clip frame is the same.
int ActionLayerReadMatte(int i, int t) {
    if (!ActionLayerReadMatteClip(i, t, 1)) return 0;
    LayerRecord* l = ActionLayerGetFromIndex(i);
    ActionLayerKeyMatte(i, t);
    l->AlphaChanged = 1;
    l->Matte.Dirty = 1;
    return 1;
}

// Here t is the time wanted and p the time for which the correction was last applied. For the
// correction being edited a yes also updates the copy, so asking again at once gives 0: a gain
// changed at frame 3 is reported once, and the caller must act on that answer.
int ActionCorrectionChanged(CorrRecord* c, int t, int p) {
    if (!c) return 0;
    if (c == ActionEditedCorrection && ActionEditedCopy) {
        // The colour page edits c itself; the copy holds the values last applied.
        if (CorrCompareCurrentValues(ActionEditedCopy, c, CORR_GROUP_ALL)) return 0;
        CorrCopyCurrentValues(c, ActionEditedCopy);
        return 1;
    }
    // Not being edited, the correction can differ only through its animation between the two
    // times.
    return !CorrCompareMotionValues(c, float(t), float(p));
}

// Only marks the inputs; the reads that follow fetch them again and the correction is applied
// afresh.
void ActionLayerCheckCorrections(int i, int t) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l) return;
    if (ActionCorrectionChanged(l->FrontCorrect, t, l->FrontCorrectFrame))
        l->Front.CurrentFrame = -1;
    if (ActionCorrectionChanged(l->MatteCorrect, t, l->MatteCorrectFrame))
        l->Matte.CurrentFrame = -1;
}

void ActionLayerCheckKeyer(int i, int t) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l || !l->Keyer) return;
    KeyRecord* k = l->Keyer;
    if (k->keyerRoot) {
        // The channels must be moved to t first, or the check would miss a change that comes from
        // animation.
        ChUpdateMotion(k->keyerRoot, float(t));
        if (ChCheckChanged(k->keyerRoot, 1)) l->Matte.CurrentFrame = -1;
    }
    if (k->ccFrontOn && k->frontCorr &&
        !CorrCompareMotionValues(k->frontCorr, float(t), float(l->KeyerFrame))) {
        l->Front.CurrentFrame = -1;
        // With the cache entry dropped as well, the front is fetched through ActionFrameRead
        // instead of copied from the cache.
        l->Front.CacheFrame = -1;
    }
}

void ActionLayerCheckChanges(int i, int t) {
    ActionLayerCheckCorrections(i, t);
    ActionLayerCheckKeyer(i, t);
}

void ActionBackCheckCorrection(int t) {
    if (!ActionLayers) return;
    if (ActionCorrectionChanged(ActionLayers->BackCorrect, t, ActionLayers->BackCorrectFrame))
        ActionLayers->Back.CurrentFrame = -1;
}

// Checks, reads, keys, corrects and combines one layer in that order, and returns 1 when either
// input was new. With no change it stops after the reads, so stepping to the same frame again
// costs no processing.
int ActionLayerLoadFrame(int i, int t) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l) return 0;
    ActionLayerCheckChanges(i, t);
    int f = ActionLayerReadFront(i, t, 1);
    int m = ActionLayerReadMatte(i, t);
    if (f || m) {
        // The keyer needs the front and the matte of one frame.
        if (!f && l->Keyer && l->FrontMode) {
            // A new matte alone forces the front in again: with the matte slip going from 0 to 1
            // at time 1, matte entry 1 is read and then front entry 0.
            l->Front.CurrentFrame = -1;
            f = ActionLayerReadFront(i, t, 1);
        }
        // A new front alone brings the matte in again only if the matte has its own correction,
        // which then has to be applied after keying.
        if (!m && l->Keyer && l->MatteCorrect && l->MatteMode) {
            l->Matte.CurrentFrame = -1;
            m = ActionLayerReadMatte(i, t);
        }
        if (f) {
            // Keying comes before the correction, so the correction works on the keyed front.
            ActionLayerKeyFront(i, t, 0);
            ActionLayerCorrectFront(i, t);
        }
        if (m) ActionLayerCorrectMatte(i, t);
        ActionLayerCombineBuffers(ActionDatabase(), i);
        ActionResultInvalidate();
    }
    // Set even when nothing was read: it says the layer is up to date, not that it changed.
    l->Loaded = 1;
    return f || m;
}

// Combines even when no input was read. Turning the matte off, for instance, reads nothing, yet
// the layer's combined buffers have to change.
void ActionLayerLoad(int i) {
    if (!ActionLayerLoadFrame(i, ActionFrame.value) && ActionLayerGetFromIndex(i)) {
        ActionLayerCombineBuffers(ActionDatabase(), i);
        ActionResultInvalidate();
    }
}

// Loads into destination, or into the back's own buffer when that is null. With noCorrection the
// correction is neither checked nor applied. Returns 1 when new content arrived.
int ActionBackLoadFrame(void* destination, int t, int noCorrection, int useSlip) {
    LayerTableRecord* table = ActionLayers;
    if (!table || table->BackMode == 0) return 0;
    if (!noCorrection) ActionBackCheckCorrection(t);
    void* dest = destination;
    // Returning here when the frame is already in place also keeps the correction from being
    // applied a second time to pixels that carry it.
    if (!ActionClipReadFrame(&dest, &table->Back, t, useSlip, ActionIndirectInput)) return 0;
    if (!noCorrection && table->BackCorrect && ActionScratchBuffer && dest) {
        // The corrected frame is built in the scratch buffer and copied back only when the
        // processing reports success.
        if (ColourIndirectProcessBuffer(table->BackCorrect, dest, nullptr, nullptr,
                                        ActionScratchBuffer, t))
            std::memcpy(dest, ActionScratchBuffer, FrameByteSize);
        // Remembers the time of this correction for the next ActionBackCheckCorrection.
        table->BackCorrectFrame = t;
    }
    table->Back.Dirty = 1;
    ActionResultInvalidate();
    return 1;
}

// Loads the back and then either all layers or only the visible ones. Without a visible list or a
// database, visibility cannot be worked out and all layers are loaded.
void ActionLoadFrameInputs(int t, int allLayers) {
    if (!ActionLayers) return;
    ActionBackLoadFrame(nullptr, t, 0, 1);
    CoDatabase* db = ActionDatabase();
    if (allLayers || !ActionVisibleLayers || !db) {
        for (int i = 0; i < ActionLayers->Count; ++i)
            ActionLayerLoadFrame(i, t);
        return;
    }
    // All layers are reset first, so that afterwards the loaded mark tells which ones the visible
    // list brought up to date.
    for (int i = 0; i < ActionLayers->Count; ++i)
        ActionLayerResetLoaded(i);
    CoIntListClear(ActionVisibleLayers);
    CoDrawGetVisibleLayersAll(db, ActionVisibleLayers);
    for (int k = 0; k < CoIntListGetSize(ActionVisibleLayers); ++k)
        ActionLayerLoadFrame(CoIntListGet(ActionVisibleLayers, k), t);
}

void ActionLoadFrame(int t, int allLayers) {
    ActionLoadFrameInputs(t, allLayers);
}

void ActionLayerRecordSelected() {
    if (!ActionLayers) return;
    const int i = ActionLayers->Current;
    if (i < 0 || i >= ActionLayers->Count) return;
    ActionLayerRecord(i, ActionSelectedFront, ActionSelectedMatte);
    ActionLayerLoadFrame(i, ActionFrame.value);
    // Comes last, so that the mode controls follow the layer as recorded.
    ActionLayerSetCurrent(i, &ActionFrontModeValue, &ActionMatteModeValue, &ActionCropModeValue);
}

void ActionBackRecordSelected() {
    if (!ActionLayers) return;
    ActionLayerRecordBack(ActionSelectedBack);
    ActionLayers->Back.Dirty = 1;
    ActionBackLoadFrame(nullptr, ActionFrame.value, 0, 1);
    // Needed besides the load, which returns without invalidating when it reads nothing.
    ActionResultInvalidate();
}

// Returns 0 without a current layer, so that callers can skip the redraw.
int ActionLayerSetCurrentAttribute(int attribute, float value) {
    const int i = ActionLayerGetCurrent();
    if (!ActionLayerGetFromIndex(i)) return 0;
    ActionLayerSetAttribute(i, attribute, value, ActionAutoKeyMode, float(ActionFrame.value));
    return 1;
}

void ActionRefreshLayerValues() {
    ActionLayerBackSlip.value = ActionLayers ? ActionLayers->Back.Slip : 0;
    const int i = ActionLayerGetCurrent();
    LayerRecord* l = ActionLayerGetFromIndex(i);
    // Control a shows attribute 4 + a, so the six controls cover attributes 4 to 9. Rounding goes
    // to the nearest whole number: -2.6 shows as -3, where a plain cast would give -2.
    for (int a = 0; a < 6; ++a)
        ActionLayerAttributeValue[a].value =
            l ? int(std::lround(ActionLayerGetAttribute(i, 4 + a))) : 0;
    ActionLayerFrontSlip.value = l ? l->Front.Slip : 0;
    ActionLayerMatteSlip.value = l ? l->Matte.Slip : 0;
}

// ---- Controls ----------------------------------------------------------------------------------

void ActionFrontModeAction() {
    LayerRecord* l = ActionLayerGetFromIndex(ActionLayerGetCurrent());
    if (!l) return;
    const int v = ActionFrontModeValue;
    // Mode 2 holds front and matte together at the current frame, so that they stay in step;
    // choosing it at frame 6 sets both locks to 6. The other modes release both with -1.
    l->Front.Lock = l->Matte.Lock = v == 2 ? ActionFrame.value : -1;
    // Choosing mode 2 again must reload although the mode is the same, because the hold may have
    // moved to another frame.
    if (v != l->FrontMode || v == 2) {
        l->FrontMode = v;
        l->Front.Dirty = 1;
        ActionLayerLoad(ActionLayerGetCurrent());
    }
}

void ActionMatteModeAction() {
    LayerRecord* l = ActionLayerGetFromIndex(ActionLayerGetCurrent());
    if (!l || ActionMatteModeValue == l->MatteMode) return;
    l->MatteMode = ActionMatteModeValue;
    l->Matte.Dirty = 1;
    l->AlphaChanged = 1;
    ActionLayerLoad(ActionLayerGetCurrent());
}

void ActionBackModeAction() {
    if (!ActionLayers) return;
    const int v = ActionBackModeValue;
    ActionLayers->Back.Lock = v == 2 ? ActionFrame.value : -1;
    if (v != ActionLayers->BackMode) {
        ActionLayers->BackMode = v;
        ActionLayers->Back.Dirty = 1;
        ActionBackLoadFrame(nullptr, ActionFrame.value, 0, 1);
    }
    // Runs outside the test because with the back turned off ActionBackLoadFrame returns before it
    // invalidates anything.
    ActionResultInvalidate();
}

void ActionLayerCropModeAction() {
    const int i = ActionLayerGetCurrent();
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l) return;
    // The crop changes no clip frame, so the layer is combined again from its present buffers
    // without a load. The flags are set before combining.
    l->AlphaChanged = 1;
    l->Matte.Dirty = 1;
    l->CropMode = ActionCropModeValue;
    ActionLayerCombineBuffers(ActionDatabase(), i);
    ActionResultInvalidate();
}

void ActionLayerFrontSlipAction(int phase) {
    // Opening the keypad changes no value yet.
    if (phase == NUMERIC_OPENED) return;
    const int i = ActionLayerGetCurrent();
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l) return;
    l->Front.Slip = ActionLayerFrontSlip.value;
    // With Alt held the matte takes the same slip, and its control is updated to match. Its Dirty
    // flag is left to the matte's own read, which sets it if another frame comes in.
    if (AltHeld()) l->Matte.Slip = ActionLayerMatteSlip.value = ActionLayerFrontSlip.value;
    l->Front.Dirty = 1;
    // At frame 4 a slip of 3 gives index 3 + 3 = 6, so the seventh entry is read.
    ActionLayerLoad(i);
    InputsViewerRedraw();
}

void ActionLayerMatteSlipAction(int phase) {
    if (phase == NUMERIC_OPENED) return;
    const int i = ActionLayerGetCurrent();
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l) return;
    l->Matte.Slip = ActionLayerMatteSlip.value;
    if (AltHeld()) l->Front.Slip = ActionLayerFrontSlip.value = ActionLayerMatteSlip.value;
    l->Matte.Dirty = 1;
    // A matte slip affects the alpha, which a front slip by itself does not flag.
    l->AlphaChanged = 1;
    ActionLayerLoad(i);
    InputsViewerRedraw();
}

void ActionLayerBackSlipAction(int phase) {
    if (phase == NUMERIC_OPENED || !ActionLayers) return;
    ActionLayers->Back.Slip = ActionLayerBackSlip.value;
    ActionLayers->Back.Dirty = 1;
    ActionBackLoadFrame(nullptr, ActionFrame.value, 0, 1);
    ActionResultInvalidate();
    InputsViewerRedraw();
}

namespace {

// The attribute being edited (0: none), and whether its gesture took its undo snapshot.
int EditedAttribute = 0;
// Stays true from the first change of a gesture until a drag ends or a value is stored.
bool SnapshotTaken = false;

} // namespace

// Turns the keypad phases into at most one attribute change each. Dragging through 3 and 7 and
// letting go at 9 takes one snapshot at the first step and sets only 9. Plus and minus apply at
// once but do not end the gesture, so a run of them shares one snapshot until a value is stored or
// a drag ends.
void ActionLayerAttributeAction(int attribute, int phase) {
    if (attribute < 4 || attribute > 9) return;
    if (phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP || phase == NUMERIC_DRAG_END)
        EditedAttribute = attribute;
    const bool changes = phase == NUMERIC_DRAG_STEP || phase == NUMERIC_DRAG_END ||
                         phase == NUMERIC_STORED || phase == NUMERIC_PLUS || phase == NUMERIC_MINUS;
    // Until an attribute has been opened or dragged once, the other phases change nothing.
    if (changes && EditedAttribute) {
        if (!SnapshotTaken) {
            // Taken before the value is set, so that undo returns to the state before the gesture.
            ActionBackupChannels();
            SnapshotTaken = true;
        }
        // A drag applies its value once, at its end: blur and soft crops are slow.
        if (phase != NUMERIC_DRAG_STEP &&
            ActionLayerSetCurrentAttribute(attribute,
                                           float(ActionLayerAttributeValue[attribute - 4].value))) {
            ActionResultInvalidate();
            InputsViewerRedraw();
        }
    }
    if (phase == NUMERIC_DRAG_END || phase == NUMERIC_STORED) SnapshotTaken = false;
}
