// The paint page's frames: clip modes, destination and mask clips, copy-on-write saves, loaders,
// stepping, the page end's clip variants and the raster undo exchanges.
#include "paint/paintframes.h"

#include "base/error.h"
#include "base/message.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "framestore/storage.h"
#include "ip/ipcopy.h"
#include "ip/iponeimg.h"
#include "paint/paintbuf.h"
#include "paint/paintchannelpage.h"
#include "paint/paintflow.h"
#include "paint/paintframeio.h"
#include "paint/paintmem.h"
#include "paint/paintraster.h"
#include "paint/paintroll.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "reels/clipnames.h"
#include "reels/roles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

int PaintClipSelect = PAINT_FRONT_CLIP;
int16_t PaintSelectMask = -1;
ClipSetRecord PaintClipSets[PAINT_CLIP_MODES];
int PaintActive = 0;
int paintNoClipRefFrame = -1, paintNoClipRefFrameAllocated = 0;
int DestinationClipAllocated = 0, MaskClipAllocated = 0;
int PaintDestinationFramesAllocated = 0, PaintMaskFramesAllocated = 0;
ClipRecord* MaskClipPtr = nullptr;
void (*PaintRecordFrameHook)(const void* picture, int index) = nullptr;

namespace {

struct ClipModeRow {
    const char* name;
    int mask;
};
constexpr ClipModeRow kClipModes[PAINT_CLIP_MODES] = {
    {"PAINT_FRONT_CLIP", ROLE_FRONT | ROLE_DESTINATION},
    {"PAINT_FRONT_BACK_CLIP", ROLE_FRONT | ROLE_BACK | ROLE_DESTINATION},
    {"PAINT_FRONT_MATTE_CLIP", ROLE_FRONT | ROLE_MATTE | ROLE_DESTINATION},
    {"PAINT_FRONT_BACK_MATTE_CLIP", ROLE_FRONT | ROLE_BACK | ROLE_MATTE | ROLE_DESTINATION},
    {"PAINT_NO_CLIP", ROLE_DESTINATION},
};

bool HasMatte() {
    return PaintClipSelect == PAINT_FRONT_MATTE_CLIP ||
           PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP;
}
bool HasBack() {
    return PaintClipSelect == PAINT_FRONT_BACK_CLIP ||
           PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP;
}
int Count(const int32_t* frames) {
    return frames ? *frames : 0;
}
// Frame i of a clip, or its last frame past the end; -1 for an empty or missing clip.
int FrameOrLast(const ClipRecord* clip, int i) {
    if (!clip || clip->Frames <= 0 || i < 0) return -1;
    return clip->table[std::min(i, int(clip->Frames) - 1)].No;
}

void NoTempBuffer(const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "No paint work buffer free: %s refused", what);
    MessageDisplay(0, text);
}

// A free frame, or -1 when the framestore is full (checked first, so that the framestore's own
// no-frame handler does not raise while a work buffer is still held).
int TakeFreeFrame() {
    return getNbFreeFrames() > 0 ? allocFreeFrame() : -1;
}

// A three-channel picture of the whole frame in the wipe colour (channel units of the depth).
void FillWipe(void* pixels) {
    FrameHeader fh;
    FrameHeaderInit(&fh, pixels, CLR_FMT_RGB, _ClrBitPerChnl, FrameWidth, FrameHeight);
    const uint16_t c[3] = {WipeColor.r, WipeColor.g, WipeColor.b};
    for (int y = 0; y < FrameHeight; y++) {
        unsigned char* row = FrameHeaderRow(&fh, y);
        for (int x = 0; x < FrameWidth; x++)
            for (int k = 0; k < 3; k++) {
                if (fh.inc == 3)
                    row[x * 3 + k] = uint8_t(c[k]);
                else
                    reinterpret_cast<uint16_t*>(row)[x * 3 + k] =
                        uint16_t(_ClrBitPerChnl == 12 ? c[k] * 16 : c[k]);
            }
    }
}

// The paint buffer's picture in the framestore's three-channel layout, into temp's memory.
void* ToStored(PaintBuffer* buffer, PaintBuffer* temp) {
    if (ClrGetBytePerPixel(buffer->Fh.fmt) == ClrGetBytePerPixel(CLR_FMT_RGB))
        return buffer->Fh.buffer;
    IP_FormatChange_Buffer(buffer->Fh.buffer, buffer->Fh.fmt, temp->Fh.buffer, CLR_FMT_RGB);
    return temp->Fh.buffer;
}

// Reads a framestore frame into a buffer, expanding it to fmt.
void ReadInto(int frame, void* pixels, int fmt) {
    PaintReadFrame({frame, pixels, fmt});
}

void NegateWhole(void* pixels, int fmt) {
    FrameHeader fh;
    FrameHeaderInit(&fh, pixels, fmt, _ClrBitPerChnl, FrameWidth, FrameHeight);
    IP_Negative_BufferFH(&fh, &fh);
}

// Whether table entry f must get a frame of its own before it is written: it is not yet in the
// table, it is the frame it was shared from (shared), or another clip holds it too.
bool NeedsOwnFrame(const ClipRecord* clip, int f, int shared) {
    if (!clip || f >= clip->Frames) return true;
    const int no = clip->table[f].No;
    return no == shared || getFrameRef(no) >= 2;
}

// Writes picture into entry f: a new frame when the entry is shared (taken in advance as
// fresh), else in place.
void WriteEntry(ClipRecord* clip, int f, int fresh, const void* picture) {
    ClipFrameRecord& e = clip->table[f];
    if (fresh >= 0) {
        WriteFrame(fresh, const_cast<void*>(picture));
        decFrameRef(e.No);
        e.No = fresh;
    } else {
        WriteFrame(e.No, const_cast<void*>(picture));
    }
}

int SharedDestinationFrame(int f) {
    if (PaintClipSelect == PAINT_NO_CLIP) return paintNoClipRefFrame;
    return FrameOrLast(FrontClipPtr, f);
}
int SharedMaskFrame(int f) {
    return FrameOrLast(MatteClipPtr, f);
}

void AppendReferences(ClipRecord* clip, int n, int frame) {
    if (!clip || n <= 0 || frame < 0) return;
    ClipAllocateFrames(clip, n);
    for (int i = 0; i < n; i++)
        clip->table[clip->Frames - n + i].No = incFrameRef(frame);
}

void FindAndDelete(ClipRecord* clip) {
    short reel, pos;
    if (clip && ReelFindClip(clip, &reel, &pos)) ClipDelete(reel, pos);
}

// The destination's write of a step, going on beside the next frame's reads: launched by the
// save, finished before the reads change any buffer. Until it has finished the frame table, the
// recent pictures and the modified flag stay as they were; a failed write gives back the frame it
// took and its work buffer and returns the page to the frame it saved, and is raised then.
struct AsideWrite {
    bool pending = false;
    std::thread writer;
    FrameWriteResult result;
    PaintBuffer* temp = nullptr;
    int entry = -1;   // the destination table's entry
    int fresh = -1;   // its new frame, or -1 when written in place
    int written = -1; // the frame being written
    int frame = 0;    // the page's frame when it was saved
};
AsideWrite aside;
bool asideAllowed = false; // the step about to save loads the next frame at once

// The painted destination among the recent pictures, tagged with the frame that now holds it.
void KeepRecent(int frameNo) {
    if (PaintMenu == PAINT_MENU_GEOMETRY || !PaintRecentPBuf[0]) return;
    PaintBuffer* oldest = PaintRecentPBuf[2];
    PaintRecentPBuf[2] = PaintRecentPBuf[1];
    PaintRecentPBuf[1] = PaintRecentPBuf[0];
    PaintRecentPBuf[0] = oldest;
    if (oldest && PaintIsBufferInMemory(oldest)) p_bufcpy(oldest, PaintDestinationPBuf);
    if (oldest) oldest->tag = frameNo;
}

// Ends the write beside the reads. raise: a failed write is raised (else only undone, while
// another raise is on its way).
void FinishAside(bool raise) {
    if (!aside.pending) return;
    aside.writer.join();
    aside.pending = false;
    PaintBuffer* temp = aside.temp;
    aside.temp = nullptr;
    if (aside.result.result < 0) {
        if (aside.fresh >= 0) decFrameRef(aside.fresh);
        PaintReleaseBuffer(temp);
        PaintFrameNumeric.value = aside.frame;
        if (raise) WriteFrameCheck(aside.result);
        return;
    }
    WriteFrameCheck(aside.result); // a soft error's message, as the write in turn gives
    ClipFrameRecord& e = DestinationClipPtr->table[aside.entry];
    if (aside.fresh >= 0) {
        decFrameRef(e.No);
        e.No = aside.fresh;
    }
    KeepRecent(e.No);
    PaintReleaseBuffer(temp);
    CanvasModified = 0;
    MaskModified = 0;
}
void FinishAsideRaising() {
    FinishAside(true);
}

// Brackets a step that saves and then loads: its save may write beside the loads.
struct AsideStep {
    AsideStep() { asideAllowed = true; }
    ~AsideStep() {
        asideAllowed = false;
        FinishAside(false); // a raise cut the step short: no write is left behind
    }
};

void UpdateUndoHook() {
    PaintUpdateUndo(PaintDestinationPBuf);
}
void UpdateMaskUndoHook() {
    PaintUpdateMaskUndo(PaintMaskPBuf);
}

void Settle() {
    PaintLoadFrames();
    PaintUpdateUndo(PaintDestinationPBuf);
    PaintUpdateMaskUndo(PaintMaskPBuf);
    if (PaintEngineHook.queuePrepare) PaintEngineHook.queuePrepare();
    PaintFrameStepped();
}

} // namespace

int PaintClipSelectMaskOf(int mode) {
    return mode >= 0 && mode < PAINT_CLIP_MODES ? kClipModes[mode].mask : -1;
}
const char* PaintClipModeName(int mode) {
    return mode >= 0 && mode < PAINT_CLIP_MODES ? kClipModes[mode].name : nullptr;
}

// ---- Clips ----

void PaintAllocateDestinationClip() {
    if (DestinationClipAllocated || PaintClipSelect == PAINT_NO_CLIP) return;
    ClipRecord* front = FrontClipPtr;
    const int n = Count(FrontFrames);
    ClipRecord* c = ReelAllocateClip(DestinationReel, 0, DestinationClip);
    if (!c) return;
    ClipNameNew(c, nullptr, front, "_paint");
    if (n > 0) ClipAllocateFrames(c, n);
    for (int i = 0; i < n; i++)
        c->table[i].No = incFrameRef(front->table[i].No);
    DestinationClipAllocated = 1;
}

void PaintAllocateMaskClip() {
    if (MaskClipAllocated || !HasMatte()) return;
    // The new clip takes the destination role; the painted clip keeps it.
    const int16_t reel = DestinationReel, clip = DestinationClip;
    const int32_t frame = DestinationFrame;
    const int n = std::max(Count(MatteFrames), Count(FrontFrames));
    ClipRecord* c = ReelAllocateClip(reel, 0, clip);
    if (!c) return;
    ClipNameNew(c, nullptr, FrontClipPtr, "_mask");
    if (n > 0) ClipAllocateFrames(c, n);
    for (int i = 0; i < n; i++) {
        const int no = FrameOrLast(MatteClipPtr, i);
        if (no >= 0) c->table[i].No = incFrameRef(no);
    }
    // The mask clip went in after the destination's position, which keeps its index.
    RoleSet(ROLE_DESTINATION, reel, clip, frame);
    MaskClipPtr = c;
    PaintMaskFramesAllocated = n;
    MaskClipAllocated = 1;
}

void PaintGrowDestinationClip() {
    const int want = PaintFramesNumeric.value;
    if (PaintClipSelect == PAINT_NO_CLIP) {
        if (!paintNoClipRefFrameAllocated || !DestinationClipPtr) return;
        AppendReferences(DestinationClipPtr, want - DestinationClipPtr->Frames,
                         paintNoClipRefFrame);
    } else {
        PaintAllocateDestinationClip();
        if (!DestinationClipPtr) return;
        AppendReferences(DestinationClipPtr, want - DestinationClipPtr->Frames,
                         FrameOrLast(FrontClipPtr, Count(FrontFrames) - 1));
    }
    PaintDestinationFramesAllocated = want;
    PaintFramesNumeric.minimum = want;
}

void PaintStepDestinationClip() {
    ClipRecord* c = DestinationClipPtr;
    if (!c || c->Frames <= 0) return;
    AppendReferences(c, 1, c->table[c->Frames - 1].No);
    PaintDestinationFramesAllocated = c->Frames;
}

void PaintGrowMaskClip() {
    if (!HasMatte()) return;
    PaintAllocateMaskClip();
    if (!MaskClipPtr) return;
    AppendReferences(MaskClipPtr, PaintFramesNumeric.value - MaskClipPtr->Frames,
                     FrameOrLast(MatteClipPtr, Count(MatteFrames) - 1));
    PaintMaskFramesAllocated = std::max(PaintMaskFramesAllocated, PaintFramesNumeric.value);
}

void PaintStepMaskClip() {
    if (!HasMatte() || !MaskClipAllocated || !MaskClipPtr || MaskClipPtr->Frames <= 0) return;
    AppendReferences(MaskClipPtr, 1, MaskClipPtr->table[MaskClipPtr->Frames - 1].No);
    PaintMaskFramesAllocated = MaskClipPtr->Frames;
}

const ClipRecord* PaintPictureClip() {
    return (DestinationClipAllocated || PaintClipSelect == PAINT_NO_CLIP) && DestinationClipPtr
               ? DestinationClipPtr
               : FrontClipPtr;
}

void PaintTellPainted(int frames) {
    const ClipRecord* clip = MaskMode == PAINT_MASK_DRAW && MaskClipAllocated && MaskClipPtr
                                 ? MaskClipPtr
                                 : PaintPictureClip();
    if (!clip || frames <= 0) return;
    ClipProcessSay(frames == 1 ? PAINT_MSG_PAINTED_ONE : PAINT_MSG_PAINTED, frames, clip->name,
                   ClipReelNumber(clip));
}

int PaintClipHasFrame(int frame, const ClipRecord* clip) {
    if (!clip) return 0;
    for (int i = 0; i < clip->Frames; i++)
        if (clip->table[i].No == frame) return 1;
    return 0;
}

int PaintUnshareMaskClip() {
    if (!MaskClipAllocated || !MaskClipPtr) return 1;
    PaintBuffer* temp = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!temp) {
        NoTempBuffer("unshare");
        return 0;
    }
    ClipRecord* c = MaskClipPtr;
    for (int i = 0; i < c->Frames; i++) {
        const int old = c->table[i].No;
        if (!PaintClipHasFrame(old, MatteClipPtr)) continue;
        const int fresh = TakeFreeFrame();
        if (fresh < 0) {
            PaintReleaseBuffer(temp);
            Error(PAINT_ERR_NO_FREE_FRAME);
        }
        ReadFrame(old, temp->Fh.buffer);
        WriteFrame(fresh, temp->Fh.buffer);
        decFrameRef(old);
        c->table[i].No = fresh;
        for (int k = i + 1; k < c->Frames; k++)
            if (c->table[k].No == old) {
                decFrameRef(old);
                c->table[k].No = incFrameRef(fresh);
            }
    }
    PaintReleaseBuffer(temp);
    return 1;
}

// ---- Save ----

int PaintSaveCurrentFrame() {
    PaintResetRollFrame(); // a frame is stored as it was painted, not rolled
    const int f = PaintFrameNumeric.value - 1;
    if (PaintMenu != PAINT_MENU_GEOMETRY) PaintSaveBuffers();
    const bool dest = CanvasModified && PaintDestinationPBuf && f >= 0;
    const bool mask = MaskModified && HasMatte() && PaintMaskPBuf && f >= 0;
    PaintBuffer* temp = nullptr;
    if (PaintRecordFrameHook || dest || mask) {
        temp = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        if (!temp) {
            NoTempBuffer("save");
            return 0;
        }
    }
    if (PaintRecordFrameHook && PaintMenu != PAINT_MENU_GEOMETRY && PaintDestinationPBuf)
        PaintRecordFrameHook(ToStored(PaintDestinationPBuf, temp), f);

    // Every new frame is taken before a table changes, so a full framestore leaves them all.
    int destFresh = -1, maskFresh = -1;
    const bool mode4 = PaintClipSelect == PAINT_NO_CLIP;
    if (dest && (!mode4 || paintNoClipRefFrameAllocated)) {
        const ClipRecord* c = (DestinationClipAllocated || mode4) ? DestinationClipPtr : nullptr;
        if (NeedsOwnFrame(c, f, SharedDestinationFrame(f))) destFresh = TakeFreeFrame();
        if (NeedsOwnFrame(c, f, SharedDestinationFrame(f)) && destFresh < 0) {
            PaintReleaseBuffer(temp);
            Error(PAINT_ERR_NO_FREE_FRAME);
        }
    }
    if (mask) {
        const ClipRecord* c = MaskClipAllocated ? MaskClipPtr : nullptr;
        if (NeedsOwnFrame(c, f, SharedMaskFrame(f))) {
            maskFresh = TakeFreeFrame();
            if (maskFresh < 0) {
                if (destFresh >= 0) decFrameRef(destFresh);
                PaintReleaseBuffer(temp);
                Error(PAINT_ERR_NO_FREE_FRAME);
            }
        }
    }

    if (dest && (!mode4 || paintNoClipRefFrameAllocated)) {
        if (PaintFramesNumeric.value < f + 1) PaintFramesNumeric.value = f + 1;
        PaintAllocateDestinationClip();
        PaintGrowDestinationClip();
        void* stored = ToStored(PaintDestinationPBuf, temp);
        void* proxy = nullptr;
        // Beside the next frame's reads when a step loads at once, the picture is a copy of its
        // own and nothing else is written.
        if (asideAllowed && !mask && stored == temp->Fh.buffer && !aside.pending &&
            PaintFrameIoAtOnce(-1))
            proxy = getProxyBufferByteSize() ? PaintProxyScratch() : stored; // stored: no proxy
        if (proxy) {
            aside.temp = temp;
            aside.entry = f;
            aside.fresh = destFresh;
            aside.written = destFresh >= 0 ? destFresh : DestinationClipPtr->table[f].No;
            aside.frame = PaintFrameNumeric.value;
            aside.writer = std::thread(
                [stored, proxy] { aside.result = WriteFrameAside(aside.written, stored, proxy); });
            aside.pending = true;
            return 1;
        }
        try {
            WriteEntry(DestinationClipPtr, f, destFresh, stored);
        } catch (const ErrorJump&) {
            // The table kept its frame: the frames taken and the work buffer go back.
            if (destFresh >= 0) decFrameRef(destFresh);
            if (maskFresh >= 0) decFrameRef(maskFresh);
            PaintReleaseBuffer(temp);
            throw;
        }
        KeepRecent(DestinationClipPtr->table[f].No);
    }
    if (mask) {
        PaintAllocateMaskClip();
        PaintGrowMaskClip();
        // The stored mask is grey; a reversed mask is negated in the copy, never in the live one.
        IP_CopyChannel_Buffer(PaintMaskPBuf->Fh.buffer, PaintMaskPBuf->Fh.fmt, 1, temp->Fh.buffer,
                              CLR_FMT_RGB, 7);
        if (PaintReverseMask == 1) NegateWhole(temp->Fh.buffer, CLR_FMT_RGB);
        try {
            WriteEntry(MaskClipPtr, f, maskFresh, temp->Fh.buffer);
        } catch (const ErrorJump&) {
            if (maskFresh >= 0) decFrameRef(maskFresh);
            PaintReleaseBuffer(temp);
            throw;
        }
    }
    if (temp) PaintReleaseBuffer(temp);
    CanvasModified = 0;
    MaskModified = 0;
    return 1;
}

// ---- Load ----

namespace {

// The framestore frame each loader reads for the (1-based) frame, -1 for none. The mask and the
// destination grow their clip to the frame first, as a step past the end needs.
int FrontFrameNo(int frame) {
    return PaintClipSelect == PAINT_NO_CLIP ? -1 : FrameOrLast(FrontClipPtr, frame - 1);
}
int BackFrameNo(int frame) {
    return HasBack() ? FrameOrLast(BackClipPtr, frame - 1) : -1;
}
int MaskFrameNo(int frame) {
    const int i = frame - 1;
    if (!HasMatte() || i < 0) return -1;
    if (MaskClipAllocated && MaskClipPtr && MaskClipPtr->Frames > 0) {
        if (i >= MaskClipPtr->Frames) PaintGrowMaskClip();
        return FrameOrLast(MaskClipPtr, i);
    }
    return FrameOrLast(MatteClipPtr, i);
}
int DestFrameNo(int frame) {
    const int i = frame - 1;
    if (i < 0) return -1;
    if ((DestinationClipAllocated || PaintClipSelect == PAINT_NO_CLIP) && DestinationClipPtr) {
        if (i >= DestinationClipPtr->Frames) PaintGrowDestinationClip();
        return FrameOrLast(DestinationClipPtr, i);
    }
    return FrameOrLast(FrontClipPtr, i);
}

bool Loadable(const PaintBuffer* buffer) {
    return buffer && buffer->Fh.buffer;
}

} // namespace

int PaintLoadFrontFrame(int frame, PaintBuffer* buffer) {
    const int no = FrontFrameNo(frame);
    if (no < 0 || !Loadable(buffer)) return 0;
    ReadInto(no, buffer->Fh.buffer, buffer->Fh.fmt);
    return 1;
}

int PaintLoadBackFrame(int frame, PaintBuffer* buffer) {
    const int no = BackFrameNo(frame);
    if (no < 0 || !Loadable(buffer)) return 0;
    ReadInto(no, buffer->Fh.buffer, buffer->Fh.fmt);
    return 1;
}

int PaintLoadMaskFrame(int frame, PaintBuffer* buffer) {
    if (!Loadable(buffer)) return 0;
    const int no = MaskFrameNo(frame);
    if (no < 0) return 0;
    ReadInto(no, buffer->Fh.buffer, buffer->Fh.fmt);
    if (PaintReverseMask == 1) NegateWhole(buffer->Fh.buffer, buffer->Fh.fmt);
    return 1;
}

int PaintLoadDestFrame(int frame, PaintBuffer* buffer, int fmt) {
    if (!Loadable(buffer)) return 0;
    const int no = DestFrameNo(frame);
    if (no < 0) return 0;
    ReadInto(no, buffer->Fh.buffer, fmt);
    return 1;
}

void PaintLoadFrames() {
    const int n = PaintFrameNumeric.value;
    PaintSaveBuffers();
    // The frames the loaders would read one after the other, read at once; a buffer listed twice
    // ends with the later picture, as it did read in turn.
    PaintFrameRead reads[4];
    int count = 0;
    PaintBuffer* negated = nullptr;
    auto add = [&](int no, PaintBuffer* buffer, int fmt) {
        if (no < 0) return false;
        for (int i = 0; i < count; i++)
            if (reads[i].pixels == buffer->Fh.buffer) {
                for (int k = i; k + 1 < count; k++)
                    reads[k] = reads[k + 1];
                count--;
                if (negated == buffer) negated = nullptr;
                break;
            }
        reads[count++] = {no, buffer->Fh.buffer, fmt};
        return true;
    };
    if (PaintClipSelect != PAINT_NO_CLIP && Loadable(PaintFrontPBuf))
        add(FrontFrameNo(n), PaintFrontPBuf, PaintFrontPBuf->Fh.fmt);
    if (HasBack() && Loadable(PaintBackPBuf))
        add(BackFrameNo(n), PaintBackPBuf, PaintBackPBuf->Fh.fmt);
    if (HasMatte() && Loadable(PaintMaskPBuf) &&
        add(MaskFrameNo(n), PaintMaskPBuf, PaintMaskPBuf->Fh.fmt) && PaintReverseMask == 1)
        negated = PaintMaskPBuf;
    const bool destRead = DestinationClipAllocated || PaintClipSelect == PAINT_NO_CLIP;
    if (destRead && Loadable(PaintDestinationPBuf))
        add(DestFrameNo(n), PaintDestinationPBuf, PaintDestinationPBuf->Fh.fmt);
    // A read of the frame being written waits for the write.
    for (int i = 0; i < count && aside.pending; i++)
        if (reads[i].frame == aside.written) FinishAside(true);
    PaintReadFrames(reads, count, aside.pending ? FinishAsideRaising : nullptr);
    if (negated) NegateWhole(negated->Fh.buffer, negated->Fh.fmt);
    if (!destRead && PaintDestinationPBuf != PaintFrontPBuf)
        p_bufcpy(PaintDestinationPBuf, PaintFrontPBuf);
    CanvasModified = 0;
    MaskModified = 0;
    PaintRollXNumeric.value = PaintRollYNumeric.value = 0;
}

void PaintReadStoredFrame(int frame, void* pixels, int fmt) {
    ReadInto(frame, pixels, fmt);
}

void PaintWriteStoredFrame(int frame, PaintBuffer* buffer) {
    if (!buffer || !buffer->Fh.buffer) return;
    if (ClrGetBytePerPixel(buffer->Fh.fmt) == ClrGetBytePerPixel(CLR_FMT_RGB)) {
        WriteFrame(frame, buffer->Fh.buffer);
        return;
    }
    IP_FormatChange_Buffer(buffer->Fh.buffer, buffer->Fh.fmt, IP_Buffer, CLR_FMT_RGB);
    WriteFrame(frame, IP_Buffer);
}

// ---- Stepping ----

void PaintGotoFrame(int frame) {
    AsideStep step;
    if (!PaintSaveCurrentFrame()) return;
    PaintFrameNumeric.value = std::clamp(frame, 1, std::max(1, PaintFramesNumeric.value));
    Settle();
}

void PaintFirst() {
    PaintGotoFrame(1);
}
void PaintLast() {
    PaintGotoFrame(PaintFramesNumeric.value);
}

void PaintStepBackward() {
    AsideStep step;
    if (!PaintSaveCurrentFrame()) return;
    if (PaintFrameNumeric.value >= 2) PaintFrameNumeric.value--;
    Settle();
}

void PaintStepForward() {
    AsideStep step;
    if (!PaintSaveCurrentFrame()) return;
    // The growth to the frames numeric shares the front's frames, never the one being written.
    PaintGrowDestinationClip();
    PaintGrowMaskClip();
    PaintFrameNumeric.value++;
    if (PaintFrameNumeric.value > PaintFramesNumeric.value) {
        // The new last frame shares the painted one: its write ends first.
        FinishAside(true);
        PaintFramesNumeric.value = PaintFrameNumeric.value;
        PaintStepDestinationClip();
        PaintStepMaskClip();
        PaintFramesNumeric.minimum = PaintFramesNumeric.value;
    }
    PaintFrameNumeric.maximum = std::max(PaintFrameNumeric.maximum, PaintFramesNumeric.value);
    Settle();
}

int PaintTimeLineMarkerX(int frame, int frames, int left, int right) {
    if (frames <= 1) return 0; // one frame: the left edge
    const float t = float(frame - 1) / float(frames - 1) * float(right - left - 3);
    return int16_t(t);
}

int PaintTimeLineFrameAt(int x, int left, int width, int frames) {
    int index;
    if (x < left)
        index = 0;
    else if (x >= left + width)
        index = frames - 1;
    else
        index = int(float(frames - 1) * float(x - left) / float(width));
    return std::max(0, index) + 1;
}

// ---- Page entry and end ----

int PaintStartClips(int mode) {
    PaintClipSelect = mode;
    PaintEngineHook.updateUndo = UpdateUndoHook;
    PaintEngineHook.updateMaskUndo = UpdateMaskUndoHook;
    DestinationClipAllocated = MaskClipAllocated = 0;
    MaskClipPtr = nullptr;
    if (mode == PAINT_NO_CLIP) {
        const int frame = allocFreeFrame();
        if (frame < 0) Error(PAINT_ERR_NO_FREE_FRAME);
        std::vector<unsigned char> picture(std::max<size_t>(FrameBufferSize, FrameByteSize));
        FillWipe(picture.data());
        WriteFrame(frame, picture.data());
        paintNoClipRefFrame = frame;
        paintNoClipRefFrameAllocated = 1;
        ClipRecord* c = ReelAllocateClip(DestinationReel, 0, DestinationClip);
        if (c) {
            ClipNameNew(c, nullptr, nullptr, "_paint");
            ClipAllocateFrames(c, 1);
            c->table[0].No = incFrameRef(frame);
            DestinationClipAllocated = 1;
        }
        PaintFrameNumeric = {1, 1, 1, 1};
        PaintFramesNumeric.value = PaintFramesNumeric.minimum = 1;
        PaintDestinationFramesAllocated = PaintMaskFramesAllocated = 1;
        return 1;
    }
    const int n = Count(FrontFrames);
    PaintFrameNumeric.value = std::max(1, int(FrontFrame) + 1);
    PaintFrameNumeric.minimum = 1;
    PaintFrameNumeric.maximum = std::max(1, n);
    PaintFramesNumeric.value = PaintFramesNumeric.minimum = std::max(1, n);
    PaintDestinationFramesAllocated = n;
    PaintMaskFramesAllocated = HasMatte() ? Count(MatteFrames) : n;
    return 1;
}

int PaintEndClips(int variant, int (*confirm)()) {
    auto refused = [] {
        MessageDisplay(0, "CONFIRM : ABORTED");
        return 0;
    };
    switch (variant) {
    case 0:
        if (getNbFreeFrames() > 0) {
            if (!PaintSaveCurrentFrame()) return 0;
        } else {
            MessageDisplay(158);
            if (!confirm || !confirm()) return refused();
            CanvasModified = MaskModified = 0; // the operator agreed to lose them
        }
        if (PaintReverseMask == 1 && MaskClipAllocated && MaskClipPtr) {
            // The stored masks become what the operator saw.
            std::vector<unsigned char> p(std::max<size_t>(FrameBufferSize, FrameByteSize));
            if (PaintUnshareMaskClip())
                for (int i = 0; i < MaskClipPtr->Frames; i++) {
                    if (i > 0 && MaskClipPtr->table[i].No == MaskClipPtr->table[i - 1].No) continue;
                    ReadFrame(MaskClipPtr->table[i].No, p.data());
                    NegateWhole(p.data(), CLR_FMT_RGB);
                    WriteFrame(MaskClipPtr->table[i].No, p.data());
                }
        }
        break;
    case 1:
        if (!confirm || !confirm()) return refused();
        if (DestinationClipAllocated) FindAndDelete(DestinationClipPtr);
        DestinationClipAllocated = 0;
        if (MaskClipAllocated) FindAndDelete(MaskClipPtr);
        MaskClipAllocated = 0;
        MaskClipPtr = nullptr;
        CanvasModified = MaskModified = 0;
        break;
    case 2: {
        if (!confirm || !confirm()) return refused();
        if (getNbFreeFrames() > 0) {
            if (!PaintSaveCurrentFrame()) return 0;
        } else {
            MessageDisplay(158);
            if (!confirm()) return refused();
        }
        // One frame of each painted clip is kept: it needs a free frame each.
        const int need = (DestinationClipAllocated ? 1 : 0) + (MaskClipAllocated ? 1 : 0);
        if (getNbFreeFrames() < need) Error(PAINT_ERR_NO_FREE_FRAME);
        PaintBuffer* temp = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        if (!temp) {
            NoTempBuffer("keep");
            return 0;
        }
        const int16_t reel = DestinationReel, clip = DestinationClip;
        // The kept frame's clip takes the place and the name of the clip it replaces.
        if (DestinationClipAllocated) {
            const std::string name = DestinationClipPtr ? DestinationClipPtr->name : "";
            FindAndDelete(DestinationClipPtr);
            DestinationClipAllocated = 0;
            const int fresh = allocFreeFrame();
            WriteFrame(fresh, ToStored(PaintDestinationPBuf, temp));
            ClipRecord* c = ReelAllocateClip(reel, 0, clip);
            if (c) {
                ClipNameNew(c, name.c_str(), FrontClipPtr, "_paint");
                ClipAllocateFrames(c, 1);
                c->table[0].No = fresh;
            }
        }
        if (MaskClipAllocated) {
            const std::string name = MaskClipPtr ? MaskClipPtr->name : "";
            FindAndDelete(MaskClipPtr);
            MaskClipAllocated = 0;
            MaskClipPtr = nullptr;
            IP_CopyChannel_Buffer(PaintMaskPBuf->Fh.buffer, PaintMaskPBuf->Fh.fmt, 1,
                                  temp->Fh.buffer, CLR_FMT_RGB, 7);
            const int fresh = allocFreeFrame();
            WriteFrame(fresh, temp->Fh.buffer);
            ClipRecord* c = ReelAllocateClip(reel, 0, clip);
            if (c) {
                ClipNameNew(c, name.c_str(), FrontClipPtr, "_mask");
                ClipAllocateFrames(c, 1);
                c->table[0].No = fresh;
            }
        }
        PaintReleaseBuffer(temp);
        CanvasModified = MaskModified = 0;
        break;
    }
    case 3:
        std::printf("Paint keep original\n");
        break;
    default:
        return 0;
    }
    PaintActive = 0;
    PaintFrameIoRelease(); // the scratch memory of the steps
    if (paintNoClipRefFrameAllocated) {
        decFrameRef(paintNoClipRefFrame);
        paintNoClipRefFrameAllocated = 0;
        paintNoClipRefFrame = -1;
    }
    return 1;
}

// ---- Undo ----

void PaintUpdateUndo(PaintBuffer* buffer) {
    p_bufcpy(PaintUndoPBuf, buffer);
}
void PaintRetrieveUndo(PaintBuffer* buffer) {
    p_bufcpy(buffer, PaintUndoPBuf);
}
void PaintUpdateMaskUndo(PaintBuffer* buffer) {
    p_bufcpy(PaintUndoMaskPBuf, buffer);
}
void PaintRetrieveMaskUndo(PaintBuffer* buffer) {
    p_bufcpy(buffer, PaintUndoMaskPBuf);
}

int PaintSwapBufferContents(PaintBuffer* a, PaintBuffer* b) {
    if (!a || !b) return 0;
    if (a->type != b->type) {
        std::fprintf(stderr, "paintframes.cpp: src1->type == src2->type\n");
        std::abort();
    }
    PaintBuffer* temp = PaintGetLockedBuffer(a->type);
    if (!temp) {
        NoTempBuffer("undo");
        return 0;
    }
    p_bufcpy(temp, a);
    p_bufcpy(a, b);
    p_bufcpy(b, temp);
    PaintReleaseBuffer(temp);
    return 1;
}

int PaintUndoSwap() {
    int ok = 1;
    if (MaskMode == PAINT_MASK_DRAW || PaintBoth == 1)
        ok &= PaintSwapBufferContents(PaintMaskPBuf, PaintUndoMaskPBuf);
    if (ok && (MaskMode == PAINT_MASK_OFF || MaskMode == PAINT_MASK_USE || PaintBoth == 1)) {
        ok &= PaintSwapBufferContents(PaintDestinationPBuf, PaintUndoPBuf);
        if (ok) CanvasModified = 1;
    }
    return ok;
}

void PaintUndo() {
    // In a geometry world the strokes are undone (their handles, shapes and channels with them),
    // and the pictures too when the last geometry change was burnt into them.
    if (PaintMenu == PAINT_MENU_GEOMETRY) {
        if (geometryUndoBufferValid == 1) PaintUndoSwap();
        if (PaintStrokeHook.undoGeometry) PaintStrokeHook.undoGeometry();
        return;
    }
    PaintSaveBuffers();
    PaintUndoSwap();
    if ((MaskMode == PAINT_MASK_DRAW || PaintShow == 1) && PaintEngineHook.queuePrepare)
        PaintEngineHook.queuePrepare();
}
