// The paint page's buffer roster.
#include "paint/paintroster.h"

#include "base/error.h"
#include "base/message.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "paint/paintbuf.h"
#include "paint/paintframes.h"
#include "paint/paintmodes.h"
#include "paint/paintstate.h"
#include "paint/paintswap.h"

#include <algorithm>
#include <cstring>

namespace {

// Hands out the paint page's frame memory for a session and takes it back at the end. The start
// registers the buffer types and allocates the full count first, then assigns buffers to the
// shared role pointers, so a shortage shows before a role is filled. Wide buffers come from their
// own type, from an alias onto FRAME, or from FRAME directly when WideFromFrame is set, and
// PaintGetWideBuffer hides which. The release drops the pointers and flags and shuts the buffer
// manager down.
constexpr int ERR_BUF_TYPE = 407, ERR_BUF_ALLOC = 408, MSG_NO_WIDE = 148;
bool WideFromFrame = false; // the WIDE buffers could not be had: FRAME serves

void Clear(PaintBuffer* b) {
    if (b && b->Fh.buffer) std::memset(b->Fh.buffer, 0, size_t(b->Fh.size));
}
} // namespace

PaintBuffer* PaintGetWideBuffer() {
    return PaintGetLockedBuffer(WideFromFrame ? PAINT_BUF_FRAME : PAINT_BUF_WIDE);
}

void PaintTakeFrontBack(int mode) {
    switch (mode) {
    case PAINT_FRONT_CLIP:
    case PAINT_FRONT_MATTE_CLIP:
        PaintFrontPBuf = PaintBackPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        break;
    case PAINT_FRONT_BACK_CLIP:
    case PAINT_FRONT_BACK_MATTE_CLIP:
        PaintFrontPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        PaintBackPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        break;
    default:
        // The destination must be taken before this runs, since both roles merely point at it here
        // and no further buffer is locked.
        PaintFrontPBuf = PaintBackPBuf = PaintDestinationPBuf;
        break;
    }
}

void PaintAllocateStartBuffers(int mode, int viewportWidth, int viewportHeight) {
    const int depth = _ClrBitPerChnl;
    // One larger side is enough: with a 16 x 8 frame, a 16 x 9 viewport already asks for WIDE
    // buffers.
    PaintWideScreen = unsigned(viewportWidth) > unsigned(FrameWidth) ||
                              unsigned(viewportHeight) > unsigned(FrameHeight)
                          ? 1
                          : 0;
    // Reset before a wide buffer is requested, or a fallback left from an earlier start would
    // steer PaintGetWideBuffer to FRAME.
    WideFromFrame = false;
    const int frames = PaintWideScreen ? 17 : 19;
    if (!PaintRegisterBufType(PAINT_BUF_FRAME, FrameWidth, FrameHeight, depth, CLR_FMT_RGBA))
        ErrorFatal(ERR_BUF_TYPE, "FRAME");
    if (PaintAllocateBuffers(PAINT_BUF_FRAME, frames) < frames) ErrorFatal(ERR_BUF_ALLOC, "FRAME");
    if (PaintWideScreen) {
        // Each side takes its own maximum: a 16 x 8 frame with a 12 x 20 viewport gives 16 x 20.
        if (!PaintRegisterBufType(PAINT_BUF_WIDE, std::max(int(FrameWidth), viewportWidth),
                                  std::max(int(FrameHeight), viewportHeight), depth, CLR_FMT_RGBA))
            ErrorFatal(ERR_BUF_TYPE, "WIDE");
        if (PaintAllocateBuffers(PAINT_BUF_WIDE, 4) < 4) {
            // Some but not all: the canvas falls back to frame size all the same.
            PaintWideScreen = 0;
            // WIDE is registered as its own type on this path, so no alias redirects it; this flag
            // does so instead.
            WideFromFrame = true;
            MessageDisplay(MSG_NO_WIDE);
            if (PaintAllocateBuffers(PAINT_BUF_FRAME, 4) < 4) ErrorFatal(ERR_BUF_ALLOC, "FRAME");
        }
    } else if (!PaintEstablishBufferAlias(PAINT_BUF_WIDE, PAINT_BUF_FRAME)) {
        ErrorFatal(ERR_BUF_TYPE, "WIDE");
    }

    PaintDestinationPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintUndoMaskPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintUndoPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintGeometryRefreshPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintMaskPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintRevealPBuf = PaintGetWideBuffer();
    PaintShowZoomedPBuf = PaintBothRevealPBuf = PaintDestMaskBufferPBuf = PaintMaskZoomedPBuf =
        nullptr;
    PaintSavePBuf = PaintGetSwapBuffer(PAINT_BUF_FRAME, PaintSaveSwapIn, PaintSaveSwapOut, 0);
    PaintMaskSavePBuf =
        PaintGetSwapBuffer(PAINT_BUF_FRAME, PaintMaskSaveSwapIn, PaintMaskSaveSwapOut, 0);
    PaintShowPBuf = PaintGetSwapBuffer(PAINT_BUF_FRAME, PaintShowLoad, PaintNoSwapOut, 0);
    for (PaintBuffer*& r : PaintRecentPBuf)
        r = PaintGetSwapBuffer(PAINT_BUF_FRAME, PaintRecentSwapIn, PaintNoSwapOut, 0);
    PaintTakeFrontBack(mode);
    // Front and back can be one buffer or the destination itself, and clearing that twice is
    // harmless. The reveal and swap buffers are not cleared here.
    for (PaintBuffer* b : {PaintDestinationPBuf, PaintUndoPBuf, PaintUndoMaskPBuf, PaintMaskPBuf,
                           PaintGeometryRefreshPBuf, PaintFrontPBuf, PaintBackPBuf})
        Clear(b);
}

void PaintReleaseStartBuffers() {
    // The pointers are dropped before the manager shuts down, so no role still names one of its
    // buffers afterwards.
    PaintDestinationPBuf = PaintUndoMaskPBuf = PaintUndoPBuf = PaintGeometryRefreshPBuf =
        PaintMaskPBuf = PaintRevealPBuf = PaintSavePBuf = PaintMaskSavePBuf = PaintShowPBuf =
            PaintFrontPBuf = PaintBackPBuf = nullptr;
    PaintShowZoomedPBuf = PaintBothRevealPBuf = PaintDestMaskBufferPBuf = PaintMaskZoomedPBuf =
        nullptr;
    for (PaintBuffer*& r : PaintRecentPBuf)
        r = nullptr;
    PaintWideScreen = 0;
    WideFromFrame = false;
    PaintUnInitBufMgt();
}
