// Temporary paint buffers lent from the roster.
#include "paint/painttemp.h"

#include "base/settings.h"
#include "frames/framesinit.h"
#include "paint/paintbuf.h"
#include "paint/paintframes.h"
#include "paint/paintroster.h"
#include "paint/paintstate.h"

#include <algorithm>
#include <cstdio>

// Lends whole-frame work buffers for one operation, giving up optional page buffers when the free
// and swappable ones do not suffice, and rebuilds those afterwards. PaintGetTempBuffers counts
// what remains beyond the caller's reserves, drops one stage after another while the count is
// short, then locks what it can. These flags carry the dropped modes over to
// PaintReleaseTempBuffers; reveal and geometry refresh need none, as their null pointers tell. The
// next get clears the flags, so a release has to come before it.
PaintTempDroppedFlags PaintTempDropped;

namespace {

void TempTrace(const char* text) {
    if (Debug) std::fputs(text, stderr);
}

// With WIDE served by FRAME (no wide screen) only the FRAME counts are real.
bool WideIsFrame() {
    return PaintWideScreen == 0;
}

// Buffers that can be had after the reserves; -1 when the reserves cannot be met.
int Available(int frameReserve, int wideReserve) {
    int freeF = PaintGetNumBufsFree(PAINT_BUF_FRAME),
        swapF = PaintGetNumBufsSwappable(PAINT_BUF_FRAME);
    int freeW = WideIsFrame() ? 0 : PaintGetNumBufsFree(PAINT_BUF_WIDE);
    int swapW = WideIsFrame() ? 0 : PaintGetNumBufsSwappable(PAINT_BUF_WIDE);
    // One pool serves both kinds here, so the wide reserve is charged to FRAME: reserves of 2 and
    // 1 become 3 and 0.
    if (WideIsFrame()) frameReserve += wideReserve, wideReserve = 0;
    // Takes the reserve from free buffers first and the rest from swappable ones: free 3,
    // swappable 4 and reserve 5 leave 0 and 2, so 2 can be lent. Returns false, changing nothing,
    // when both together are too few.
    auto setAside = [](int& free, int& swap, int reserve) {
        if (free + swap < reserve) return false;
        const int fromFree = std::min(free, reserve);
        free -= fromFree;
        swap -= reserve - fromFree;
        return true;
    };
    if (!setAside(freeF, swapF, frameReserve) || !setAside(freeW, swapW, wideReserve)) return -1;
    return freeF + freeW + swapF + swapW;
}

void Drop(PaintBuffer*& b) {
    if (b) PaintReleaseBuffer(b);
    b = nullptr;
}

} // namespace

unsigned PaintGetTempBuffers(PaintBuffer** buffers, int wanted, int frameReserve, int wideReserve) {
    PaintTempDropped = {};
    int available = Available(frameReserve, wideReserve);
    if (available < 0) return 0;
    if (Debug)
        std::fprintf(stderr, "PGTB: %d easily available, %df %dw locked.\n", available,
                     frameReserve, wideReserve);
    bool dropped = false;
    // Evaluated again before each stage, so dropping stops as soon as the running count reaches
    // wanted.
    auto need = [&] { return available < wanted; };
    if (need() && PaintRevealPBuf) {
        TempTrace("PGTB: releasing Reveal.\n");
        Drop(PaintRevealPBuf), available++, dropped = true;
    }
    if (need() && PaintGeometryRefreshPBuf) {
        TempTrace("PGTB: releasing Geometry Refresh.\n");
        Drop(PaintGeometryRefreshPBuf), available++, dropped = true;
    }
    if (need() && PaintBoth == 1 && PaintBothRevealPBuf) {
        TempTrace("PGTB: releasing Both.\n");
        PaintTempDropped.both = 1, PaintBoth = 0;
        Drop(PaintBothRevealPBuf), available++, dropped = true;
    }
    if (need() && PaintShow == 1) {
        TempTrace("PGTB: releasing Show.\n");
        PaintTempDropped.show = 1, PaintShow = 0, dropped = true;
        // The show buffer is only unlocked and keeps its roster pointer, while the zoomed one is
        // released. With both present the stage gains two.
        if (PaintShowPBuf) PaintUnlockBuffer(PaintShowPBuf), available++;
        if (PaintShowZoomedPBuf) Drop(PaintShowZoomedPBuf), available++;
    }
    if (need() && MaskMode == PAINT_MASK_DRAW) {
        TempTrace("PGTB: releasing MASK DRAW.\n");
        PaintTempDropped.maskDraw = 1, MaskMode = PAINT_MASK_OFF, dropped = true;
        if (PaintDestMaskBufferPBuf) Drop(PaintDestMaskBufferPBuf), available++;
    }
    // MaskMode is already off if the mask draw stage ran, so at most one of the two mask stages
    // runs per episode.
    if (need() && MaskMode == PAINT_MASK_USE) {
        TempTrace("PGTB: releasing MASK USE.\n");
        PaintTempDropped.maskUse = 1, MaskMode = PAINT_MASK_OFF, dropped = true;
        if (PaintMaskZoomedPBuf) Drop(PaintMaskZoomedPBuf), available++;
    }
    if (need() && PaintDestinationPBuf) {
        TempTrace("PGTB: releasing F/B/D.\n");
        PaintTempDropped.frames = 1, dropped = true;
        PaintSaveCurrentFrame();
        PaintBuffer* front = PaintFrontPBuf;
        PaintBuffer* back = PaintBackPBuf;
        // Front, back and destination may share a buffer; the comparisons release each distinct
        // one once.
        if (front && front != PaintDestinationPBuf) PaintReleaseBuffer(front);
        if (back && back != front && back != PaintDestinationPBuf) PaintReleaseBuffer(back);
        PaintReleaseBuffer(PaintDestinationPBuf);
        PaintFrontPBuf = PaintBackPBuf = PaintDestinationPBuf = nullptr;
    }
    // The running count is an estimate and the frames stage adds nothing to it, so the manager is
    // asked again. A result of -1 becomes 0 to keep n from going negative.
    if (dropped) available = std::max(0, Available(frameReserve, wideReserve));
    const int n = std::min(available, wanted);
    int taken = 0;
    auto take = [&](int type, bool fromFree) {
        while (taken < n) {
            if (fromFree && PaintGetNumBufsFree(type) <= 0) return;
            if (!fromFree && PaintGetNumBufsSwappable(type) <= 0) return;
            PaintBuffer* b = PaintGetLockedBuffer(type);
            if (!b) return;
            buffers[taken++] = b;
        }
    };
    // Free buffers of either type go before swappable ones, whose contents would have to make way.
    take(PAINT_BUF_FRAME, true);
    if (!WideIsFrame()) take(PAINT_BUF_WIDE, true);
    take(PAINT_BUF_FRAME, false);
    if (!WideIsFrame()) take(PAINT_BUF_WIDE, false);
    for (int i = 0; i < taken; i++)
        if (buffers[i]->type == PAINT_BUF_WIDE)
            FrameHeaderInit(&buffers[i]->Fh, buffers[i]->Fh.buffer, buffers[i]->Fh.fmt,
                            buffers[i]->Fh.depth, FrameWidth, FrameHeight);
    return unsigned(taken);
}

void PaintReleaseTempBuffers(PaintBuffer** buffers, unsigned count) {
    // The lent buffers go back before anything is fetched, since the replacements need the room.
    // count must be the number PaintGetTempBuffers returned, not the number wanted: entries past
    // it were not filled.
    for (unsigned i = 0; i < count; i++) {
        PaintReleaseBuffer(buffers[i]);
        buffers[i] = nullptr;
    }
    if (!PaintRevealPBuf) PaintRevealPBuf = PaintGetWideBuffer();
    if (!PaintGeometryRefreshPBuf) PaintGeometryRefreshPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (PaintTempDropped.both) {
        PaintTempDropped.both = 0, PaintBoth = 1;
        PaintBothRevealPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    }
    if (PaintTempDropped.show) {
        PaintTempDropped.show = 0, PaintShow = 1;
        if (PaintShowPBuf) PaintLockBuffer(PaintShowPBuf);
        PaintShowZoomedPBuf = PaintGetWideBuffer();
    }
    if (PaintTempDropped.maskDraw) {
        PaintTempDropped.maskDraw = 0, MaskMode = PAINT_MASK_DRAW;
        PaintDestMaskBufferPBuf = PaintGetWideBuffer();
    }
    if (PaintTempDropped.maskUse) {
        PaintTempDropped.maskUse = 0, MaskMode = PAINT_MASK_USE;
        PaintMaskZoomedPBuf = PaintGetWideBuffer();
    }
    if (PaintTempDropped.frames) {
        PaintTempDropped.frames = 0;
        // Destination first, then front and back for the selected clip, and the load last, once
        // the buffers it fills are in place.
        PaintDestinationPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        PaintTakeFrontBack(PaintClipSelect);
        PaintLoadFrames();
    }
}
