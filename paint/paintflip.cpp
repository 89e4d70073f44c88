// The flip book of the paint page.
#include "paint/paintflip.h"

#include "display/graphics.h"
#include "display/xgraphics.h"
#include "display/xgraphics_events.h"
#include "edit/play.h"
#include "edit/playtables.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintframes.h"
#include "paint/paintstate.h"
#include "paint/paintswap.h"
#include "paint/painttemp.h"
#include "paint/paintview.h"

#include <GL/gl.h>

#include <algorithm>

namespace {
// Plays a run of frames round the current one as a flip book. PaintFlipBookKey borrows the picture
// buffers and passes them to PaintFlipBook, which loads the frames, lays the mask over them in
// mask draw, and then cycles through them with buffer swaps. PaintFlipSwapInterval supplies the
// number of refreshes for each picture, and its index carries the cadence from one picture to the
// next.
void SetSwapInterval(int refreshes) {
    if (GraphicsInitFlag) swapinterval(refreshes);
}
} // namespace

// Callers test the pointer for null, so the interval setting can be replaced or switched off.
void (*PaintFlipSetSwapInterval)(int refreshes) = SetSwapInterval;

// Walks a pattern that ends at the first entry of 0 or less. With {2, 3, 0} successive calls give
// 2, 3, 2, 3, the index going 0, 1, 0, 1. The fallback of 2 leaves the index alone.
int PaintFlipSwapInterval(const SwapIntervalRow* table, int rate, int* index) {
    if (!table || !index) return 2;
    const int16_t* pattern = PlayRow(table, rate)->pattern;
    if (!pattern || pattern[0] <= 0) return 2;
    const int j = *index > 0 ? *index : 0; // an index this function gave for this pattern
    const int refreshes = pattern[j];
    *index = pattern[j + 1] > 0 ? j + 1 : 0;
    return refreshes;
}

// Pictures needs one slot beyond the frames in the range, for the mask scratch; it may be null.
// Returns the number of pictures shown, or 0 if the arguments or range are refused.
int PaintFlipBook(int current, int n, int (*keyHeld)(), PaintColour maskColour, int maskFromClip,
                  int flipType, PaintBuffer** pictures) {
    if (n > PAINT_FLIP_MAX || n < 0 || !pictures) return 0;
    int first = 0, last = 0;
    if (!PaintFlipBookRange(current, n, flipType, PaintFramesNumeric.value, &first, &last))
        return 0;
    // Without a viewer the frames are still loaded, stepped through and counted, but nothing is
    // drawn.
    const bool canvas = GraphicsInitFlag && ViewingGetCurrentViewer();
    if (canvas) RemovePaintCursor();
    const int count = last - first + 1;
    PaintBuffer* maskScratch = pictures[count];
    for (int i = first; i <= last; i++) {
        PaintBuffer* picture = pictures[i - first];
        PaintLoadDestFrame(i, picture, CLR_FMT_RGBA);
        if (MaskMode != PAINT_MASK_DRAW || !maskScratch || !canvas) continue;
        if (maskFromClip || i != first)
            PaintLoadMaskFrame(i, maskScratch);
        else
            PaintReadMaskFromFrameStore(maskScratch);
        // The picture holds the composite as the operator sees it in mask draw.
        PaintDisplayCanvas(picture, GL_BACK, -1, 1);
        PaintOverlayMask(maskScratch, 1, maskColour, PaintMaskTransparencyValue, GL_BACK);
        PaintReadCanvas(GL_BACK, picture, -1, 1);
    }
    if (canvas) {
        glPushAttrib(GL_COLOR_BUFFER_BIT);
        // Alpha in the canvas is left untouched while playing; the pop after the loop restores the
        // mask and blending.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        glDisable(GL_BLEND);
        CursorChange(1);
    }
    int played = 0, cadence = 0;
    for (int i = first;; i = i == last ? first : i + 1) {
        PaintFrameNumeric.value = i;
        if (canvas) {
            MenuUpdate(&PaintFrameNumeric, 1);
            PaintDisplayCanvas(pictures[i - first], GL_BACK, -1, 1);
            swapbuffers();
        }
        // Each picture held for the refreshes the display's cadence gives the flip book's rate.
        const int refreshes =
            PaintFlipSwapInterval(SwapInterval, PaintFrameRateNumeric.value, &cadence);
        if (PaintFlipSetSwapInterval) PaintFlipSetSwapInterval(refreshes);
        played++;
        const bool held = keyHeld && keyHeld();
        if (canvas) qreset();
        // Stops only on the current frame. With frames 10 to 14 and current 12, a key released at
        // 13 still shows 14, 10, 11 and 12. The current frame must therefore lie in the range.
        if (!held && i == current) break;
    }
    PaintFrameNumeric.value = current;
    if (PaintFlipSetSwapInterval) PaintFlipSetSwapInterval(1);
    if (canvas) {
        glPopAttrib();
    }
    return played;
}

int PaintFlipBookKey(int n, int (*keyHeld)()) {
    // For n = 3 this is 7 pictures, plus 1 for the mask in mask draw.
    const int wanted = 2 * n + 1 + (MaskMode == PAINT_MASK_DRAW ? 1 : 0);
    PaintBuffer* buffers[2 * PAINT_FLIP_MAX + 2] = {};
    if (wanted > int(sizeof buffers / sizeof buffers[0])) return 0;
    const unsigned got = PaintGetTempBuffers(buffers, wanted, 0, 1);
    // A partial grant is useless, so just the buffers received are returned.
    if (int(got) < wanted) {
        PaintReleaseTempBuffers(buffers, got);
        return 0;
    }
    const int played = PaintFlipBook(PaintFrameNumeric.value, n, keyHeld, MaskColor,
                                     PaintClipSelect == PAINT_FRONT_MATTE_CLIP ||
                                         PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP,
                                     PaintFlipType, buffers);
    PaintReleaseTempBuffers(buffers, got);
    return played > 0 ? 1 : 0;
}
