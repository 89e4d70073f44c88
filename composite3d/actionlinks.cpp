// A layer's keyer and colour corrections: applied to its images each time a frame of it is read,
// edited by opening the keyer page and the colour page on the layer with frame readers of this
// page's own, and reset by mode for one layer or all. The pages opened run modally and return
// through the return routines here, at the frame they ended on.
#include "composite3d/actionlinks.h"
#include "composite3d/action.h"
#include "composite3d/actionpage.h"
#include "composite3d/layerprep.h"

#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "colour/colourindirect.h"
#include "colour/colourpage.h"
#include "colour/corr.h"
#include "display/graphics.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "keyer/keypage.h"
#include "keyer/keyprocess.h"
#include "keyer/keyrecord.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/reels.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"

#include <algorithm>
#include <cstring>

// Applies a layer's keyer and colour corrections to its frame buffers, and lends those buffers to
// the colour and keyer pages for editing. A button makes sure the correction or keyer record
// exists, marks held frames as stale and opens the page with reader callbacks that fill the
// layer's buffers on demand. When the page ends, a return routine detaches what was lent, forgets
// the frames and reloads the page at the final frame. The readers share a pending flag, because
// keying the front needs the matte of the same frame. Resets run by mode number and then reload
// the current frame.
int32_t ActionResetLayerMode = 8;
int32_t ActionResetLayerAll = 0;

namespace {

constexpr int MSG_LINKS_RESET = 295;
// 450 to 457 are the image-file pages' texts: the page's own "no current layer" is 461.
constexpr int ERR_LINKS_NO_LAYER = 461, ERR_BACK_OFF = 458;

// The visit of the colour page: the layer (-1 the back) and the pending keyer front.
int CorrectedLayer = -1;
// Set by the front reader when keying has to wait, and cleared by the matte reader once it has
// keyed the front.
bool KeyFrontPending = false;

// The work buffers of the links: the keyer's output, the correction's output, the cache of the
// slot being corrected and the display.
void* KeyOutput() {
    // ActionKeyer hands this buffer and the three below to the keyer page in one call, so the four
    // must stay separate memory.
    return FrameL;
}
void* CorrectOutput() {
    return ActionScratchBuffer;
}
void* CacheWork() {
    return ActionAccumBuffer;
}
void* DisplayWork() {
    return ActionViewerBuffer;
}

void CopyFrame(void* to, const void* from) {
    // Both buffers must hold a full FrameByteSize. A null on either side, or a copy onto itself,
    // does nothing.
    if (to && from && to != from) std::memcpy(to, from, FrameByteSize);
}

LayerRecord* CurrentLayer() {
    return ActionLayerGetFromIndex(ActionLayerGetCurrent());
}

// No real frame has number -1, so the next comparison with a wanted frame fails for both the image
// and its cache.
void Forget(LayerClipRecord& slot) {
    slot.CurrentFrame = -1;
    slot.CacheFrame = -1;
}

void Black(void* buffer) {
    if (buffer) std::memset(buffer, 0, FrameByteSize);
}

} // namespace

// ---- Per-frame application
// -----------------------------------------------------------------------

int ActionLayerCorrectFront(int i, int frame) {
    // Returns 0 only when the layer is missing or its front is off; a layer without a correction
    // counts as done and returns 1.
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l || !l->FrontMode) return 0;
    if (!l->FrontCorrect) return 1;
    // The correction writes to the scratch buffer, and the result is copied back only when the
    // call reports success. Otherwise the front keeps its uncorrected pixels, yet the frame is
    // still noted below.
    if (ColourIndirectProcessBuffer(l->FrontCorrect, l->Front.Buffer, nullptr, nullptr,
                                    CorrectOutput(), frame))
        CopyFrame(l->Front.Buffer, CorrectOutput());
    l->FrontCorrectFrame = frame;
    ActionResultInvalidate();
    return 1;
}

int ActionLayerCorrectMatte(int i, int frame) {
    // Mirrors the front correction, with the matte's own mode, record and frame number.
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l || !l->MatteMode) return 0;
    if (!l->MatteCorrect) return 1;
    if (ColourIndirectProcessBuffer(l->MatteCorrect, l->Matte.Buffer, nullptr, nullptr,
                                    CorrectOutput(), frame))
        CopyFrame(l->Matte.Buffer, CorrectOutput());
    l->MatteCorrectFrame = frame;
    ActionResultInvalidate();
    return 1;
}

int ActionLayerKeyFront(int i, int frame, int intoCache) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l || !l->Keyer || !l->FrontMode) return 0;
    // The cache is the target only if asked for and attached. On the colour page it is the image
    // being corrected, so the keyed front has to land there.
    void* dest = intoCache && l->Front.CacheBuffer ? l->Front.CacheBuffer : l->Front.Buffer;
    // The keyer reads the matte buffer here, so that buffer must already hold the matte of this
    // same frame.
    if (KeyProcessFront(l->Keyer, dest, l->Matte.Buffer, KeyOutput(), FrameM, frame))
        CopyFrame(dest, KeyOutput());
    l->KeyerFrame = frame;
    return 1;
}

int ActionLayerKeyMatte(int i, int frame) {
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l || !l->Keyer || !l->MatteMode) return 0;
    // The grey picture of the matte replaces the matte, whatever the keyer says it changed.
    KeyProcessMatte(l->Keyer, l->Matte.Buffer, KeyOutput(), DisplayWork(), FrameM, frame, 0);
    CopyFrame(l->Matte.Buffer, KeyOutput());
    int count = 0;
    // When the keyer has no curve to give but the layer still holds one from earlier, the old
    // curve is freed. Front and back curves are handled separately.
    if (!KeyGetMatteCurve(l->Keyer, 1, &l->MatteCurveFront, &count) && l->MatteCurveFront)
        KeyFreeMatteCurve(l->Keyer, 1, &l->MatteCurveFront);
    if (!KeyGetMatteCurve(l->Keyer, 0, &l->MatteCurveBack, &count) && l->MatteCurveBack)
        KeyFreeMatteCurve(l->Keyer, 0, &l->MatteCurveBack);
    return 1;
}

void ActionLayerResetSetup(int i) {
    // A negative index means every layer and becomes -32768, the value the single resets take for
    // all. The back's correction and slip belong to no layer, so they are reset only in that case.
    const int all = i < 0 ? int16_t(0x8000) : i;
    ActionKeyerResetSetup(all);
    ActionCorrectResetFrontSetup(all);
    if (i < 0) ActionCorrectResetBackSetup();
    ActionCorrectResetMatteSetup(all);
    ActionLayerResetCrop(all);
    ActionLayerResetBlur(all);
    ActionLayerResetLock(all);
    ActionLayerResetSlip(all);
    if (i < 0) ActionLayerBackResetSlip();
    ActionLayerResetShadowSoftness(all);
    if (ActionLayers)
        ActionLayerSetCurrent(ActionLayers->Current, &ActionFrontModeValue, &ActionMatteModeValue,
                              &ActionCropModeValue);
    ActionResultInvalidate();
}

// ---- Returning to the page ---------------------------------------------------------------------

void ActionReturnToPage(int frame) {
    if (GraphicsInitFlag && ActionGetViewer())
        ViewingSetViewer(ActionGetViewer(), ActionViewerBuffer, int(FrameBufferSize));
    CoSurfaceTouchVertices();
    CoSurfaceTouchNormals();
    ActionResultInvalidate();
    // With 100 frames and a minimum of 1, frame 120 becomes 100 and frame 0 becomes 1. std::clamp
    // requires the low bound not to exceed the high one.
    ActionFrame.value =
        std::clamp(frame, std::max(ActionFrames.minimum, 1), std::max(ActionFrames.value, 1));
    // Both records of the back's frame are cleared before ActionGotoFrame, so an old frame number
    // cannot pass for the wanted one.
    CurrentBackFrame = -1;
    if (ActionLayers) ActionLayers->Back.CurrentFrame = -1;
    ActionGotoFrame();
    if (GraphicsInitFlag) GraphicsBlankFrameInit();
}

namespace {

void PlainReturn(int frame, const char*) {
    // The copy taken when the colour page opened is dropped, along with the pointer to the edited
    // correction.
    CorrDispose(&ActionEditedCopy);
    ActionEditedCorrection = nullptr;
    if (LayerRecord* l = CurrentLayer()) {
        // The slot that was lent the cache is not remembered, so the cache is taken off the front,
        // the matte and the back alike. This comes before the page loads its frame.
        ActionLayerClipSetCache(&l->Front, nullptr, 0);
        ActionLayerClipSetCache(&l->Matte, nullptr, 0);
    }
    if (ActionLayers) ActionLayerClipSetCache(&ActionLayers->Back, nullptr, 0);
    CorrectedLayer = -1;
    ActionReturnToPage(frame);
}

// Used for front and matte corrections, whose buffers hold results of the old values. The back
// goes straight to PlainReturn, since ActionReturnToPage already forgets the back's frame.
void LayerReturn(int frame, const char* setup) {
    if (LayerRecord* l = CurrentLayer()) {
        Forget(l->Front);
        Forget(l->Matte);
    }
    PlainReturn(frame, setup);
}

// ---- The colour page's readers ------------------------------------------------------------------

int KeyedFrontReader(int frame, void*) {
    const int i = ActionLayerGetCurrent();
    LayerRecord* l = ActionLayerGetFromIndex(i);
    if (!l) return 0;
    if (l->MatteMode) ActionLayerCheckKeyer(i, frame);
    const int read = ActionLayerReadFront(i, frame, 1);
    // With a keyer and a matte, keying is put off: the matte buffer may still hold another frame.
    // Without a matte the front is keyed at once, and a layer without a keyer passes through
    // unchanged.
    if (read && l->Keyer && l->MatteMode)
        KeyFrontPending = true; // the keyer's front waits for the matte of the same frame
    else if (read)
        ActionLayerKeyFront(i, frame, 1);
    else
        KeyFrontPending = false;
    return read;
}

int KeyedCorrectedMatteReader(int frame, void*) {
    const int i = ActionLayerGetCurrent();
    const int read = ActionLayerReadMatte(i, frame);
    if (read) ActionLayerCorrectMatte(i, frame);
    // Runs after the matte has been read and corrected, so the keyer sees the corrected matte. The
    // flag is cleared even if the matte could not be read, so it does not carry over to the next
    // frame.
    if (KeyFrontPending) {
        ActionLayerKeyFront(i, frame, 1);
        KeyFrontPending = false;
    }
    return read;
}

int KeyedMatteReader(int frame, void*) {
    // The matte is left uncorrected because its correction is what the colour page is editing.
    return ActionLayerReadMatte(ActionLayerGetCurrent(), frame);
}

int CorrectedBackReader(int frame, void*) {
    return ActionBackLoadFrame(nullptr, frame, 0, 1);
}

int RawBackReader(int frame, void*) {
    // Differs from the reader above only in the third argument. This one serves when the back
    // itself is being corrected, the other when the back only lies behind a front.
    return ActionBackLoadFrame(nullptr, frame, 1, 1);
}

// The colour page's frame change: the page's own view follows it.
void Display(int frame, void* data, int invalidate) {
    // The layer number travels inside the pointer: -1 stands for the back, which loads no layer,
    // and anything lower is ignored.
    const int i = int(reinterpret_cast<intptr_t>(data));
    if (invalidate)
        if (LayerRecord* l = CurrentLayer()) {
            // Changed values make the held images wrong even at the same frame number, so they
            // must be read again.
            Forget(l->Front);
            Forget(l->Matte);
        }
    if (i < -1) return;
    ActionBackLoadFrame(nullptr, frame, 0, 1);
    if (frame != ActionFrame.value) {
        ActionFrame.value = frame;
        ActionSetFrame(float(frame), 1);
    }
    if (i >= 0) ActionLayerLoadFrame(i, ActionFrame.value);
}

void WriteProcessed(void* buffer, int begin, int end, int value) {
    if (begin) ActionOutputFrame(nullptr, 1, 0, 0);
    if (end) ActionOutputFrame(nullptr, 0, 1, 0);
    // A value of 0 goes out as 1; the begin and end calls above carry no image.
    if (buffer) ActionOutputFrame(buffer, 0, 0, value + 1);
}

void OpenColourPage(CorrRecord* correction, LayerClipRecord* slot, LayerClipRecord* back,
                    LayerClipRecord* matte, ColourReader front, ColourReader backReader,
                    ColourReader matteReader, ColourReturn done, int layer) {
    CorrectedLayer = layer;
    CorrDispose(&ActionEditedCopy);
    ActionEditedCopy = CorrAllocate("temp");
    // Keeps the values as they were on opening, apart from the record that the page edits.
    if (ActionEditedCopy) CorrCopyCurrentValues(correction, ActionEditedCopy);
    ActionEditedCorrection = correction;
    // Must come before the call below, which reads slot->CacheBuffer to pass it on.
    ActionLayerClipSetCache(slot, CacheWork(), 1);
    ActionResultInvalidate();
    // The back and matte may be null, and their readers are then null too. The layer number goes
    // along as the data that Display unpacks.
    ColourIndirectCall(correction, slot->CacheBuffer, back ? back->Buffer : nullptr,
                       matte ? matte->Buffer : nullptr, CorrectOutput(), ActionResultBuffer, FrameM,
                       FrameN, FrameO, FrameP, FrameQ, front, backReader, matteReader,
                       WriteProcessed, done, ActionFrame.value, ActionFrames.value,
                       ActionAutoKeyMode, 1, Display, reinterpret_cast<void*>(intptr_t(layer)));
    if (GraphicsInitFlag) PushMenuByName("Colour");
}

// ---- The keyer page's readers
// --------------------------------------------------------------------

int RawFrontReader(int frame, void*) {
    return ActionLayerReadFront(ActionLayerGetCurrent(), frame, 0);
}

int RawMatteReader(int frame, void*) {
    return ActionLayerReadMatteClip(ActionLayerGetCurrent(), frame, 0);
}

int UnslippedBackReader(int frame, void*) {
    return ActionBackLoadFrame(nullptr, frame, 0, 0);
}

void KeyerReturn(int frame) {
    if (LayerRecord* l = CurrentLayer()) {
        int32_t front = 0, back = 0, matte = 0;
        // The opposite of KeyStructSetSlip in ActionKeyer: slips changed on the keyer page come
        // back to the layer and the back. A new slip selects another source frame, so the layer's
        // held images are forgotten.
        KeyStructGetSlip(l->Keyer, &front, &back, &matte);
        l->Front.Slip = front;
        l->Matte.Slip = matte;
        if (ActionLayers) ActionLayers->Back.Slip = back;
        Forget(l->Front);
        Forget(l->Matte);
    }
    ActionRefreshLayerValues();
    ActionReturnToPage(frame);
}

} // namespace

// ---- Buttons
// -------------------------------------------------------------------------------------

void ActionCorrectFront() {
    LayerRecord* l = CurrentLayer();
    // The next line uses l, so Error must not return here.
    if (!l || !l->Front.Buffer) Error(ERR_LINKS_NO_LAYER);
    // The record is made on the first visit and stays with the layer; later visits edit the same
    // one. If none can be made, the page does not open.
    if (!l->FrontCorrect) l->FrontCorrect = CorrAllocate("ActionFront");
    if (!l->FrontCorrect) return;
    Forget(l->Front);
    CurrentFrontFrame = -1;
    ActionBackupChannels();
    LayerTableRecord* t = ActionLayers;
    if (l->MatteMode) {
        // The back's buffer is handed over either way: a back that is on is marked for reading
        // again, and one that is off is blacked so that no old picture shows behind the front.
        if (t->BackMode)
            t->Back.CurrentFrame = -1;
        else
            Black(t->Back.Buffer);
        OpenColourPage(l->FrontCorrect, &l->Front, &t->Back, &l->Matte, KeyedFrontReader,
                       CorrectedBackReader, KeyedCorrectedMatteReader, LayerReturn,
                       ActionLayerGetCurrent());
    } else {
        OpenColourPage(l->FrontCorrect, &l->Front, nullptr, nullptr, KeyedFrontReader, nullptr,
                       nullptr, LayerReturn, ActionLayerGetCurrent());
    }
}

void ActionCorrectMatte() {
    LayerRecord* l = CurrentLayer();
    if (!l || !l->Matte.Buffer) Error(ERR_LINKS_NO_LAYER);
    if (!l->MatteCorrect) l->MatteCorrect = CorrAllocate("ActionMatte");
    if (!l->MatteCorrect) return;
    // The front is forgotten too, because keying it reads the matte buffer.
    Forget(l->Front);
    Forget(l->Matte);
    ActionBackupChannels();
    OpenColourPage(l->MatteCorrect, &l->Matte, nullptr, nullptr, KeyedMatteReader, nullptr, nullptr,
                   LayerReturn, ActionLayerGetCurrent());
}

void ActionCorrectBack() {
    LayerTableRecord* t = ActionLayers;
    // Unlike the layer corrections, this one needs the back switched on.
    if (!t || !t->BackMode) Error(ERR_BACK_OFF);
    if (!t->BackCorrect) t->BackCorrect = CorrAllocate("ActionBack");
    if (!t->BackCorrect) return;
    t->Back.CurrentFrame = -1;
    OpenColourPage(t->BackCorrect, &t->Back, nullptr, nullptr, RawBackReader, nullptr, nullptr,
                   PlainReturn, -1);
}

void ActionKeyer() {
    LayerRecord* l = CurrentLayer();
    if (!l) Error(ERR_LINKS_NO_LAYER);
    if (!l->Keyer) l->Keyer = KeyOpen();
    if (!l->Keyer) return;
    LayerTableRecord* t = ActionLayers;
    Forget(l->Front);
    Forget(l->Matte);
    t->Back.CurrentFrame = -1;
    ActionBackupChannels();
    // The page receives all three buffers whatever the modes, so those switched off are blacked
    // instead of showing old pictures.
    if (!l->FrontMode) Black(l->Front.Buffer);
    if (!l->MatteMode) Black(l->Matte.Buffer);
    if (!t->BackMode) Black(t->Back.Buffer);
    KeyStructSetSlip(l->Keyer, l->Front.Slip, t->Back.Slip, l->Matte.Slip);
    // The keyer applies the slips itself: its readers read without them.
    KeyIndirectCall(l->Keyer, l->Front.Buffer, t->Back.Buffer, l->Matte.Buffer, CacheWork(),
                    CorrectOutput(), FrameL, FrameM, FrameN, FrameO, FrameP, FrameQ, DisplayWork(),
                    ActionFrame.value, ActionFrames.value, RawFrontReader, UnslippedBackReader,
                    RawMatteReader, KeyerReturn, 0);
    if (GraphicsInitFlag) PushMenuByName("KeyEdit");
}

void ActionResetLayer() {
    MessageDisplay(MSG_LINKS_RESET);
    // Without confirmation nothing is backed up or reset.
    if (!MenuCheckConfirm(nullptr)) return;
    ActionResetLayerBy(ActionResetLayerMode, ActionResetLayerAll);
}

void ActionResetLayerBy(int mode, int all) {
    // Modes 2 and 7 act on the back and ignore this target.
    const int target = all ? int16_t(0x8000) : ActionLayerGetCurrent();
    Log("ACTION : layer reset, mode %d, %s\n", mode, all ? "all layers" : "the current layer");
    ActionBackupChannels();
    switch (mode) {
    case 0:
        ActionKeyerResetSetup(target);
        break;
    case 1:
        ActionCorrectResetFrontSetup(target);
        break;
    case 2:
        ActionCorrectResetBackSetup();
        break;
    case 3:
        ActionCorrectResetMatteSetup(target);
        break;
    case 4:
        ActionLayerResetCrop(target);
        break;
    case 5:
        ActionLayerResetBlur(target);
        break;
    case 6:
        ActionLayerResetSlip(target);
        break;
    case 7:
        ActionLayerBackResetSlip();
        break;
    case 8:
        // ActionLayerResetSetup turns -1 into the all-layers value itself and adds the back. For a
        // single layer the back keeps its correction and slip.
        ActionLayerResetSetup(all ? -1 : target);
        break;
    case 9: {
        CoDatabase* db = ActionDatabase();
        if (db) {
            CoNode* current = CoSelectionGetCurrentNode(db);
            int none[2] = {-1, -1}; // by slot number: slot 1 reads the second
            // Selection mode 0 clears both layer slots of the current node alone; mode 1 clears
            // them through its branch.
            if (current && ActionSelectionMode == 0) {
                CoNodeSetLayers(current, 0, 1, none);
                CoNodeSetLayers(current, 1, 1, none);
            } else if (current && ActionSelectionMode == 1) {
                CoNodeSetLayersBranch(current, 0, 1, none);
                CoNodeSetLayersBranch(current, 1, 1, none);
            }
            ActionLayerUpdateNodes(db, -1);
        }
        ActionBackupChannels();
        ActionBackupChannels();
        ActionResultInvalidate();
        // Only node assignments changed, so the layer values and frame are not reloaded as they
        // are for the other modes.
        return;
    }
    // An unknown mode resets nothing but still goes through the reload below.
    default:
        break;
    }
    ActionResultInvalidate();
    if (ActionLayers)
        ActionLayerSetCurrent(ActionLayers->Current, &ActionFrontModeValue, &ActionMatteModeValue,
                              &ActionCropModeValue);
    ActionLoadFrame(ActionFrame.value, all);
}
