// Show, both, the mask modes and reverse mask: the switches of the paint page's display and
// masking, with the buffers each takes and gives back.
#include "paint/paintmodes.h"

#include "base/clock.h"
#include "base/message.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/framesinit.h"
#include "ip/ipcolour.h"
#include "ip/iponeimg.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "paint/paintbuf.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintmem.h"
#include "paint/paintroster.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/paintview.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <algorithm>
#include <cassert>

// Each switch infers the old value of its global as the complement of the new one. On the raster
// side it puts that old value back while PaintSaveBuffers reads the canvas, then sets the new one
// and has the page prepared again; the geometry menu redraws through a stroke hook instead. A
// buffer needed by a new state is taken before the old state is touched. Show and both exclude
// each other, and neither can be switched while the mask is drawn. The show picture stays
// allocated and is only locked or unlocked, while the zoomed, reveal and mask buffers are taken
// and released.
int PaintShowBeforeMaskDraw = 0;

namespace {

bool Geometry() {
    return PaintMenu == PAINT_MENU_GEOMETRY;
}

void RedrawMenus() {
    if (GraphicsInitFlag) MenuDisplay();
}

void RedrawGeometry() {
    // A regeneration flag of 1 overrides the chosen display type with 2. With no hook set, only
    // the menus are redrawn.
    if (PaintStrokeHook.displayGeometry)
        PaintStrokeHook.displayGeometry(paintGeometryRegen == 1 ? 2 : paintGeometryDisplayType, -1,
                                        1);
    RedrawMenus();
}

void PrepareNow() {
    PaintContext c;
    PaintGetContext(&c);
    PaintMakePrepare(-1, &c);
}

// Prepares within the call, whereas RedrawOrQueue leaves the work queued; the geometry menu
// redraws at once in both.
void RedrawOrPrepare() {
    if (Geometry())
        RedrawGeometry();
    else
        PrepareNow();
}

void RedrawOrQueue() {
    if (Geometry())
        RedrawGeometry();
    else
        PaintQueuePrepare();
}

// Takes the pointer by reference so the global itself becomes null. Releasing twice is therefore
// harmless, and null reliably means that no buffer is held.
void Release(PaintBuffer*& b) {
    if (b) PaintReleaseBuffer(b);
    b = nullptr;
}

void Refuse(const char* what) {
    MessageDisplay(PAINT_MSG_REFUSED, what);
}

// The framestore frame of index i of a clip, the last one past its end; -1 for none.
int StoredFrame(const ClipRecord* clip, int i) {
    if (!clip || clip->Frames <= 0 || i < 0) return -1;
    // In a clip of 3 frames, index 3 is clamped to 2, so the frame after the last is the last
    // itself.
    return clip->table[std::min<int>(i, clip->Frames - 1)].No;
}

bool HasBackClip() {
    return PaintClipSelect == PAINT_FRONT_BACK_CLIP ||
           PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP;
}

// The header wraps the buffer's own pixels and serves as source and destination, so the negation
// is in place and a second call undoes the first. The buffer must be in memory.
void Negate(PaintBuffer* b) {
    FrameHeader fh;
    FrameHeaderInit(&fh, b->Fh.buffer, b->Fh.fmt, _ClrBitPerChnl, FrameWidth, FrameHeight);
    IP_Negative_BufferFH(&fh, &fh);
}

// A PaintBuffer can exist without pixels, so both the pointer and its storage are tested.
bool InMem(PaintBuffer* b) {
    return b && b->Fh.buffer;
}

} // namespace

void PaintShowLoad(PaintBuffer* b) {
    if (!InMem(b)) return;
    // The numeric counts from 1. On frame 3 of 3, n is 2: source 1 reads index 1, and source 2
    // asks for index 3 and gets 2.
    const int n = PaintFrameNumeric.value - 1; // index of the current frame
    int frame = -1;
    PaintBuffer* fallback = nullptr;
    switch (PaintShowSource) {
    case 1:
    case 2:
        frame = StoredFrame(PaintPictureClip(), PaintShowSource == 1 ? n - 1 : n + 1);
        fallback = PaintDestinationPBuf;
        break;
    case 3:
    case 4:
        // Without clips the front comes from its buffer, whatever FrontClipPtr holds.
        if (PaintClipSelect != PAINT_NO_CLIP)
            frame = StoredFrame(FrontClipPtr, PaintShowSource == 3 ? n - 1 : n + 1);
        fallback = PaintFrontPBuf;
        break;
    case 5:
        fallback = PaintFrontPBuf;
        break;
    case 6:
    case 7:
    case 8:
        if (HasBackClip())
            frame = StoredFrame(BackClipPtr, PaintShowSource == 6   ? n - 1
                                             : PaintShowSource == 7 ? n + 1
                                                                    : n);
        fallback = PaintBackPBuf;
        break;
    case 9:
        // A save picture that is not in memory leaves no fallback, and b then keeps its earlier
        // contents.
        if (PaintSavePBuf && InMemory(PaintSavePBuf)) fallback = PaintSavePBuf;
        break;
    default:
        return;
    }
    // Before frame 1 the source frame is missing: the current picture stands in.
    if ((PaintShowSource == 1 || PaintShowSource == 3 || PaintShowSource == 6) && n - 1 < 0)
        frame = -1;
    // A stored frame wins over the fallback. If neither is available, or the fallback is b itself,
    // b is left as it was.
    if (frame >= 0)
        PaintReadStoredFrame(frame, b->Fh.buffer, b->Fh.fmt);
    else if (InMem(fallback) && fallback != b)
        p_bufcpy(b, fallback);
}

void PaintShowReload() {
    // The save picture does not depend on the frame number, so source 9 needs no reload.
    if (PaintShow == 1 && PaintShowPBuf && PaintShowSource != 9) PaintShowLoad(PaintShowPBuf);
}

int PaintShowChange() {
    const int now = PaintShow;
    if (MaskMode == PAINT_MASK_DRAW) {
        PaintShow = !now; // nothing changes while the mask is drawn
        return 0;
    }
    // A show-zoomed buffer must be there before anything changes.
    PaintBuffer* zoomed = nullptr;
    // The geometry menu shows without a zoomed buffer, so it cannot be refused here.
    if (now == 1 && !Geometry()) {
        zoomed = PaintGetWideBuffer();
        if (!zoomed) {
            PaintShow = 0;
            Refuse("no work buffer for show");
            return 0;
        }
    }
    if (PaintBoth == 1) {
        if (!Geometry()) {
            // The canvas was drawn with both on and show at its old value, so it is read back that
            // way, before the reveal buffer goes and PaintBoth is cleared.
            PaintShow = !now;
            PaintSaveBuffers();
            PaintShow = now;
        }
        Release(PaintBothRevealPBuf);
        PaintBoth = 0;
    }
    if (now == 1) {
        if (PaintShowPBuf && PaintIsBufferInMemory(PaintShowPBuf)) PaintShowLoad(PaintShowPBuf);
        if (PaintShowPBuf) PaintLockBuffer(PaintShowPBuf);
    } else if (PaintShowPBuf) {
        PaintUnlockBuffer(PaintShowPBuf);
    }
    // The geometry menu stops here: no canvas is read back and no zoomed buffer changes hands.
    if (Geometry()) {
        RedrawGeometry();
        return 1;
    }
    PaintShow = !now;
    PaintSaveBuffers();
    PaintShow = now;
    // The zoomed buffer is installed or released only after the readback, which still ran under
    // the old show state.
    if (now == 1)
        PaintShowZoomedPBuf = zoomed;
    else
        Release(PaintShowZoomedPBuf);
    PrepareNow();
    return 1;
}

int PaintShowSourceChange() {
    // In mask draw with show off the source is only remembered, loaded when show comes back.
    if (PaintShow != 1) return 1;
    if (PaintShowPBuf) {
        PaintLockBuffer(PaintShowPBuf);
        PaintShowLoad(PaintShowPBuf);
    }
    RedrawOrPrepare();
    return 1;
}

int PaintShowTranspChange() {
    // Otherwise the transparency has no effect on the picture, and the redraw is spared.
    if (MaskMode == PAINT_MASK_DRAW || (PaintShow == 1 && PaintShowSource == 0)) RedrawOrPrepare();
    return 1;
}

int PaintBothChange() {
    const int now = PaintBoth;
    if (MaskMode == PAINT_MASK_DRAW) {
        PaintBoth = !now;
        return 0;
    }
    if (now == 1) {
        // Taken before show gives anything up, so a refusal leaves show running.
        PaintBuffer* reveal = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        if (!reveal) {
            PaintBoth = 0;
            Refuse("no work buffer for both");
            return 0;
        }
        if (PaintShow == 1) {
            Release(PaintShowZoomedPBuf);
            if (PaintShowPBuf) PaintUnlockBuffer(PaintShowPBuf);
        }
        PaintBothRevealPBuf = reveal;
    } else {
        Release(PaintBothRevealPBuf);
    }
    if (!Geometry()) {
        PaintBoth = !now;
        PaintSaveBuffers();
        PaintBoth = now;
    }
    // Cleared in both directions: switching both off does not bring back the show that it
    // replaced.
    PaintShow = 0;
    RedrawOrQueue();
    return 1;
}

int PaintMaskModeChange(int picked) {
    const int from = MaskMode;
    const int to = picked == from ? PAINT_MASK_OFF : picked;
    // The two are equal only when off is picked while the mask is already off.
    assert(from != to && "from != to");
    if (from == to) return 0;
    // The buffer the new mode needs comes first: without it nothing changes.
    PaintBuffer* wanted = nullptr;
    if (to == PAINT_MASK_DRAW || to == PAINT_MASK_USE) {
        // Going from draw to use needs a second free buffer for a moment, because the draw buffer
        // is released only further down.
        wanted = PaintGetWideBuffer();
        if (!wanted) {
            Refuse(to == PAINT_MASK_DRAW ? "no work buffer for mask draw"
                                         : "no work buffer for mask use");
            return 0;
        }
    }
    // Must precede the releases and the change of MaskMode, so that the canvas is read back under
    // the mode it was painted in.
    if (PaintMenu == PAINT_MENU_RASTER) PaintSaveBuffers();
    if (from == PAINT_MASK_DRAW) {
        Release(PaintDestMaskBufferPBuf);
        // Show returns whether the next mode is off or use. Its zoomed buffer was given up on
        // entering mask draw and has to be taken anew; failing that costs only show, and the mode
        // change still goes through.
        PaintShow = PaintShowBeforeMaskDraw;
        if (PaintShow == 1) {
            PaintShowZoomedPBuf = PaintGetWideBuffer();
            if (!PaintShowZoomedPBuf) {
                PaintShow = 0; // show stays off rather than drawing through nothing
                Refuse("no work buffer for show");
            } else if (PaintShowPBuf) {
                PaintLockBuffer(PaintShowPBuf);
            }
        }
    } else if (from == PAINT_MASK_USE) {
        Release(PaintMaskZoomedPBuf);
    }
    MaskMode = to;
    if (to == PAINT_MASK_DRAW) {
        if (PaintShow == 1) {
            Release(PaintShowZoomedPBuf);
            if (PaintShowPBuf) PaintUnlockBuffer(PaintShowPBuf);
        }
        // Recorded before show is cleared, since leaving mask draw restores show from this value.
        PaintShowBeforeMaskDraw = PaintShow;
        PaintShow = 0;
        PaintDestMaskBufferPBuf = wanted;
    } else if (to == PAINT_MASK_USE) {
        PaintMaskZoomedPBuf = wanted;
    }
    if (Geometry()) {
        // The geometry menu had no readback above, so the saved mode is set directly to the new
        // one.
        SaveBuffersMaskMode = MaskMode;
        if (PaintStrokeHook.updateStroke) PaintStrokeHook.updateStroke(20, 0, 0, 1);
        if (PaintCountStrokes(paintStrokes, 1) == 0) RedrawGeometry();
    } else {
        PaintQueuePrepare();
    }
    return 1;
}

void MaskColorBox() {
    // Runs before the colours move, so the canvas is read back with the paint colour still in
    // force.
    PaintSaveBuffers();
    MaskColor = PaintColor;
    PaintColor = OldPaintColor;
    int y, u, v;
    IP_RGB_to_YUV_Pixel(PaintColor.r, PaintColor.g, PaintColor.b, &y, &u, &v);
    // The YUV copy has to follow the RGB colour; its fields are stored in the order V, Y, U, 0.
    PaintColorYuv = {uint16_t(v), uint16_t(y), uint16_t(u), 0};
    RedrawOrQueue();
}

int ReverseMask() {
    PaintSaveBuffers();
    if (!InMem(PaintMaskPBuf)) {
        Refuse("no mask");
        // Without the lock the toggle acts as a push button and drops back, after a refusal as
        // after a success.
        if (PaintReverseMaskLock == 0) PaintReverseMask = 0;
        return 0;
    }
    Negate(PaintMaskPBuf);
    MaskModified = 1;
    RedrawOrQueue();
    if (PaintReverseMaskLock == 0) PaintReverseMask = 0;
    RedrawMenus();
    return 1;
}

void PaintReverseMaskLockChange() {
    // Only the toggle is reset; the mask pixels stay as they are.
    PaintReverseMask = 0;
}

int PaintReverseMaskClipFrames(int report, int (*interrupt)()) {
    if (PaintClipSelect != PAINT_FRONT_MATTE_CLIP && PaintClipSelect != PAINT_FRONT_BACK_MATTE_CLIP)
        return 0;
    ProcessTimerRecord timer{};
    // The timer starts before the mask clip may exist, so the matte supplies the frame count until
    // then.
    const ClipRecord* counted = MaskClipAllocated && MaskClipPtr ? MaskClipPtr : MatteClipPtr;
    const int total = counted ? counted->Frames : 0;
    if (report) ProcessTimerStart(&timer, total);
    if (!MaskClipAllocated) PaintAllocateMaskClip();
    // The mask clip may hold the matte's own frames. It needs separate ones before any write, or
    // the matte would be negated too.
    if (!PaintUnshareMaskClip() || !MaskClipPtr) return 0;
    PaintBuffer* temp = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!temp) {
        Refuse("no work buffer to reverse the mask clip");
        return 0;
    }
    int done = 0;
    for (int i = 0; i < MaskClipPtr->Frames; i++) {
        const int no = MaskClipPtr->table[i].No;
        bool seen = false;
        // Several entries can name one framestore frame, and negating it twice would restore it.
        // With entries 7, 7, 9, the second 7 matches k = 0 and is skipped.
        for (int k = 0; k < i && !seen; k++)
            seen = MaskClipPtr->table[k].No == no;
        if (!seen) {
            PaintReadStoredFrame(no, temp->Fh.buffer, temp->Fh.fmt);
            Negate(temp);
            PaintWriteStoredFrame(no, temp);
        }
        // Counts clip entries, skipped repeats included, so three entries sharing one frame still
        // give 3.
        done = i + 1;
        if (report) {
            ProcessTime(&timer);
            MessageDisplay(PAINT_MSG_REVERSE_CLIP, total, done, double(timer.total),
                           int(timer.minutes * 60 + timer.seconds));
        }
        // Asked after the write, so a stop never leaves a frame half negated; the frames already
        // done stay negated.
        if (interrupt && interrupt()) break;
    }
    PaintReleaseBuffer(temp);
    return done;
}

int ReverseMaskClip() {
    const int glyph = CursorCurrent;
    CursorChange(0);
    // The clip pass works on stored frames, so the current one must be stored first. If that
    // fails, nothing is negated and the cursor is put back.
    if (!PaintSaveCurrentFrame()) {
        CursorChange(glyph);
        return 0;
    }
    int (*interrupt)() = nullptr;
    // Without graphics there is no pointer to poll, and the pass runs to the end.
    if (GraphicsInitFlag) {
        PointerWaitOff();
        interrupt = [] { return PointerRead() > 0 ? 1 : 0; };
    }
    PaintReverseMaskClipFrames(1, interrupt);
    // The buffer of the current frame follows its stored frame.
    if (InMem(PaintMaskPBuf)) Negate(PaintMaskPBuf);
    MaskModified = 1;
    RedrawOrQueue();
    CursorChange(glyph);
    return 1;
}

void PaintModesOff() {
    // Tested before PaintShow is cleared, because the picture is unlocked only if show was on.
    // This function neither reads the canvas back nor redraws.
    if (PaintShowPBuf && PaintShow == 1) PaintUnlockBuffer(PaintShowPBuf);
    Release(PaintShowZoomedPBuf);
    PaintShow = 0;
    if (MaskMode == PAINT_MASK_DRAW) Release(PaintDestMaskBufferPBuf);
    if (MaskMode == PAINT_MASK_USE) Release(PaintMaskZoomedPBuf);
    MaskMode = PAINT_MASK_OFF;
    Release(PaintBothRevealPBuf);
    PaintBoth = 0;
}
