// Grid, guide and fill settings, and the fill tool.
#include "paint/paintfilltool.h"

#include "display/pointer.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipcolour.h"
#include "ip/ipcopy.h"
#include "menu/cursor.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintfill.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/paintgrid.h"
#include "paint/paintraster.h"
#include "paint/paintstrokehooks.h"
#include "paint/painttemp.h"
#include "paint/painttransform.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>

// Holds the grid, guide and fill settings of the paint page and carries out the fill from a canvas
// press down to the pixels. A press goes through p_fillAtPointer, which maps it to an image pixel,
// prepares the reveal and calls PaintFillAt; that picks the seed or boundary fill in RGB, in YUV
// or on the mask. The fill kind, colour space and numerics are globals shared by these steps, so a
// change of kind or space has to be followed by its update function before the next fill. The grid
// and guide actions store their setting first and then redraw the overlay.
int PaintBoundaryFill = 0;
int FillPickBoundary = 0;
PaintNumeric paintGridXResNumeric = {20, 1, 200, 1}, paintGridYResNumeric = {10, 1, 200, 1};

namespace {

// Depths other than 12 are treated as 8, so the result can be handed straight to the colour
// converters.
int Bits() {
    return ClrGetBitPerChnl() == 12 ? 12 : 8;
}

// Channel c of (x, y) of a four-channel buffer on the depth's own scale.
int FillSample(const FrameHeader& fh, int x, int y, int c) {
    // At 12 bits the sample sits in the upper bits of a 16-bit word: a stored 51200 reads as 3200.
    const unsigned char* p = FrameHeaderPixel(&fh, x, y);
    if (fh.depth == 8) return p[c];
    return reinterpret_cast<const uint16_t*>(p)[c] >> 4;
}
// Inverse of FillSample: at 12 bits 3200 is stored as 51200. The value must already be within the
// depth's range, because the casts keep only the low bits.
void FillStore(const FrameHeader& fh, int x, int y, int c, int v) {
    unsigned char* p = FrameHeaderPixel(&fh, x, y);
    if (fh.depth == 8)
        p[c] = uint8_t(v);
    else
        reinterpret_cast<uint16_t*>(p)[c] = uint16_t(v << 4);
}

// A FRAME view of buffer: itself, or its frame-sized part copied into scratch when it is WIDE.
PaintBuffer* AsFrame(PaintBuffer* buffer, PaintBuffer* scratch) {
    // The result may be the caller's own buffer rather than scratch, so it is for reading only.
    // Scratch must be a FRAME buffer, or the copy does nothing.
    if (buffer->type != PAINT_BUF_WIDE) return buffer;
    p_bufcpyWideToFrame(scratch, buffer);
    return scratch;
}

long Pixels(const PaintBuffer* b) {
    return long(b->Fh.width) * b->Fh.height;
}

// The YUV fill: source and reveal converted into two work buffers, the fill on them, and only
// the pixels the fill changed converted back into the destination, so that the rest of the
// picture does not take the round trip's rounding.
int FillYuv(PaintBuffer* source, PaintBuffer* destination, int x, int y, int hard, int soft) {
    PaintBuffer* work[2] = {};
    // Both buffers are needed; a partial grant is given back before the error return.
    if (PaintGetTempBuffers(work, 2, 0, 0) != 2) {
        PaintReleaseTempBuffers(work, 2);
        return PAINT_FILL_NO_MEMORY;
    }
    PaintBuffer *A = work[0], *B = work[1];
    const int bits = Bits();
    const IpColourDir toYuv = IpColourDir::RgbToYuv;
    // B serves here only as scratch for a WIDE source. Once A holds the converted picture B is
    // free again, which is why the reveal is converted after the source and not before.
    PaintBuffer* s = AsFrame(source, B);
    IpColourConvert(toYuv, bits, s->Fh.buffer, CLR_FMT_RGBA, A->Fh.buffer, CLR_FMT_YUVA, Pixels(A),
                    true);
    // Stays null when there is no reveal picture, and the fill is then called without one.
    PaintBuffer* reveal = nullptr;
    if (PaintRevealPBuf && PaintRevealPBuf->Fh.buffer) {
        PaintBuffer* r = AsFrame(PaintRevealPBuf, B);
        IpColourConvert(toYuv, bits, r->Fh.buffer, CLR_FMT_RGBA, B->Fh.buffer, CLR_FMT_YUVA,
                        Pixels(B), true);
        reveal = B;
    }
    int yy, u, v;
    IpColourPixel(toYuv, bits, PaintColor.r, PaintColor.g, PaintColor.b, &yy, &u, &v);
    // An empty box to start with: x1 = -1 lies left of x0 = 0, so the copy back is skipped unless
    // the fill reports a box.
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    const int result =
        PaintBoundaryFill
            ? PaintBoundaryFillYUV(A, A, reveal, x, y, hard, soft, u, yy, v, &x0, &y0, &x1, &y1,
                                   1.0f, PaintFillChannelU, PaintFillChannelY, PaintFillChannelV)
            : PaintSeedFillYUV(A, A, reveal, x, y, hard, soft, u, yy, v, &x0, &y0, &x1, &y1, 1.0f,
                               PaintFillChannelU, PaintFillChannelY, PaintFillChannelV);
    if (result != PAINT_FILL_NOTHING && x1 >= x0) {
        // B again: the unfilled picture in YUV, to tell the filled pixels.
        s = AsFrame(source, B);
        IpColourConvert(toYuv, bits, s->Fh.buffer, CLR_FMT_RGBA, B->Fh.buffer, CLR_FMT_YUVA,
                        Pixels(B), true);
        // The box corners are inclusive. Unfilled pixels inside the box, such as a hole in the
        // region, are sorted out by the comparison below.
        for (int py = y0; py <= y1; py++)
            for (int px = x0; px <= x1; px++) {
                int a[4], b[4];
                for (int c = 0; c < 4; c++)
                    a[c] = FillSample(A->Fh, px, py, c), b[c] = FillSample(B->Fh, px, py, c);
                // Both sides went through the same conversion, so an untouched pixel compares
                // equal exactly. Alpha is left out of the test and is not written to the
                // destination either.
                if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
                int r, g, bl;
                IpColourPixel(IpColourDir::YuvToRgb, bits, a[1], a[2], a[0], &r, &g, &bl);
                FillStore(destination->Fh, px, py, 0, r);
                FillStore(destination->Fh, px, py, 1, g);
                FillStore(destination->Fh, px, py, 2, bl);
            }
    }
    PaintReleaseTempBuffers(work, 2);
    return result;
}

// Keeps the value inside the numeric's own limits: with limits 1 and 200, 0 becomes 1 and 250
// becomes 200.
void SetNumeric(PaintNumeric* n, int value) {
    n->value = std::clamp(value, n->minimum, n->maximum);
}

} // namespace

namespace {

// The guides in index 1 and the grid in index 3 over the viewer, through the display layer: the
// overlay may be emulated in RGBA planes, where the GL's own index calls do nothing.
void DrawGridAndGuides(bool clear) {
    // The scissor, clear and current-colour state changed below is put back by the matching pop,
    // so the caller's drawing state survives.
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    const Rect display = PaintGetDisplay();
    PaintScissor(&display);
    EnterOverlay();
    if (clear) {
        // The clear is confined to the display rectangle by the scissor set above.
        XG_OverlayClearIndex(0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    XG_OverlayIndex(1);
    PaintDisplayGuide();
    XG_OverlayIndex(3);
    PaintDisplayGrid();
    ExitOverlay();
    glPopAttrib();
}

} // namespace

void p_redrawGridAndGuides() {
    if (PaintMenu == PAINT_MENU_LIBRARY) return;
    // The cursor hook runs before the clear wipes what the overlay holds in the view.
    if (PaintEngineHook.removeCursor) PaintEngineHook.removeCursor();
    DrawGridAndGuides(true);
}

void p_drawGridAndGuides() {
    if (PaintMenu == PAINT_MENU_LIBRARY) return;
    // The redraw above has no such test, since it must still clear the old lines after both have
    // been switched off.
    if (!PaintGetGridOn() && !PaintGetGuideType()) return;
    DrawGridAndGuides(false);
}

void PaintGuideTypeChanged() {
    PaintSetGuideType(PaintGuideType);
    p_redrawGridAndGuides();
}

void PaintGridLockType() {
    PaintSetGridLockType(paintGridLockType);
    PaintSetGridOn(paintGridLockType != 0);
    p_redrawGridAndGuides();
}

void PaintGridRes(int16_t phase) {
    PaintSetGridOn(1);
    // This pair runs while the old resolution is still in force; the new one is set only
    // afterwards.
    PaintDrawGrid();
    PaintUndrawGrid();
    PaintSetGridXYRes(paintGridXResNumeric.value, paintGridYResNumeric.value);
    PaintGridXRes = paintGridXResNumeric.value, PaintGridYRes = paintGridYResNumeric.value;
    if (phase != 2 && phase != 3) {
        PaintSetGridOn(1);
        PaintDrawGrid();
    }
    // The grid was switched on only for the drawing above; from here the lock type decides again.
    PaintSetGridOn(paintGridLockType != 0);
}

void PaintPickBoundaryAt(int x, int y) {
    PaintBuffer* b = MaskMode == PAINT_MASK_DRAW ? PaintMaskPBuf : PaintDestinationPBuf;
    // Valid pixels run from 0 to width - 1 and height - 1; outside them the numerics keep their
    // values.
    if (!b || !b->Fh.buffer || x < 0 || y < 0 || x >= b->Fh.width || y >= b->Fh.height) return;
    const int r = FillSample(b->Fh, x, y, 0), g = FillSample(b->Fh, x, y, 1),
              bl = FillSample(b->Fh, x, y, 2);
    if (PaintFillColourSpace == 1) {
        int yy, u, v;
        // In YUV the three numerics named R, G and B carry Y, U and V in that order, the order
        // PaintUpdateFillColourSpace relies on.
        IpColourPixel(IpColourDir::RgbToYuv, Bits(), r, g, bl, &yy, &u, &v);
        SetNumeric(&BFillPickRNumeric, yy);
        SetNumeric(&BFillPickGNumeric, u);
        SetNumeric(&BFillPickBNumeric, v);
    } else {
        SetNumeric(&BFillPickRNumeric, r);
        SetNumeric(&BFillPickGNumeric, g);
        SetNumeric(&BFillPickBNumeric, bl);
    }
}

void p_pickBoundaryColour() {
    float x, y;
    p_screenToWorld(TILE_DUMMY, PointerX, PointerY, &x, &y);
    // The conversion drops the fraction: 12.9 picks column 12.
    PaintPickBoundaryAt(int(x), int(y));
}

// Reads PaintBoundaryFill, so the kind must be set before the call. Any range and softness the
// user typed are replaced.
void PaintSetBoundaryFill() {
    const bool deep = Bits() == 12;
    if (PaintBoundaryFill) {
        FillRangeNumeric.minimum = 0;
        // The 12-bit default is the 8-bit one on a scale 16 times finer: 2 x 16 = 32, and likewise
        // 50 x 16 = 800 for the seed fill.
        FillRangeNumeric.value = deep ? 32 : 2;
        FillSoftnessNumeric.value = 0;
    } else {
        FillRangeNumeric.minimum = 1;
        FillRangeNumeric.value = deep ? 800 : 50;
        FillSoftnessNumeric.value = 100;
    }
}

// PaintFillColourSpace already names the new space, so the numerics are taken to hold the other
// one. Call it once for each switch: a second call would convert values that are already
// converted.
void PaintUpdateFillColourSpace() {
    if (PaintBoundaryFill) {
        const int a = BFillPickRNumeric.value, b = BFillPickGNumeric.value,
                  c = BFillPickBNumeric.value;
        const int limit = ClrGetLmt();
        int p, q, r;
        if (PaintFillColourSpace == 1) {
            IpColourPixel(IpColourDir::RgbToYuv, Bits(), std::clamp(a, 0, limit),
                          std::clamp(b, 0, limit), std::clamp(c, 0, limit), &p, &q, &r);
        } else {
            IpColourPixel(IpColourDir::YuvToRgb, Bits(), std::clamp(a, 0, limit),
                          std::clamp(b, 0, limit), std::clamp(c, 0, limit), &p, &q, &r);
            // Some Y, U, V triples have no RGB equivalent, so the result can fall outside the
            // depth's range.
            p = std::clamp(p, 0, limit), q = std::clamp(q, 0, limit), r = std::clamp(r, 0, limit);
        }
        SetNumeric(&BFillPickRNumeric, p);
        SetNumeric(&BFillPickGNumeric, q);
        SetNumeric(&BFillPickBNumeric, r);
    }
    if (PaintStrokeHook.updateGeometryFillColourSpace)
        PaintStrokeHook.updateGeometryFillColourSpace();
}

void p_bufcpyWideToFrame(PaintBuffer* frame, PaintBuffer* wide) {
    if (!frame || !wide || frame->type != PAINT_BUF_FRAME || wide->type != PAINT_BUF_WIDE) return;
    // The copy goes by the source's active rectangle, so the WIDE buffer's is narrowed to the
    // frame for the call and then restored. Its corners are inclusive, hence the - 1.
    const Rect saved = wide->Fh.active;
    setRect(&wide->Fh.active, 0, 0, FrameWidth - 1, FrameHeight - 1);
    IP_CopyRect_Buffer_Soft(&wide->Fh, &frame->Fh);
    wide->Fh.active = saved;
}

void p_bufcpyFrameToWide(PaintBuffer* wide, PaintBuffer* frame) {
    if (!frame || !wide || frame->type != PAINT_BUF_FRAME || wide->type != PAINT_BUF_WIDE) return;
    // Here the source is the FRAME buffer, whose active rectangle is used as it stands.
    IP_CopyRect_Buffer_Soft(&frame->Fh, &wide->Fh);
}

int PaintFillAt(PaintBuffer* source, PaintBuffer* destination, int x, int y) {
    int hard, soft;
    PaintFillRanges(FillRangeNumeric.value, FillSoftnessNumeric.value, &hard, &soft);
    int result = PAINT_FILL_NOTHING;
    int x0, y0, x1, y1;
    switch (MaskMode) {
    case PAINT_MASK_OFF:
    case PAINT_MASK_USE:
        if (!source || !destination) return PAINT_FILL_NOTHING;
        // Must come before the fill: source and destination may be the same buffer, and a later
        // copy would hold the filled picture.
        if (PaintUndoPBuf) PaintUpdateUndo(source);
        if (PaintFillColourSpace == 1) {
            result = FillYuv(source, destination, x, y, hard, soft);
        } else if (PaintBoundaryFill) {
            result =
                PaintBoundaryFillRGB(source, destination, PaintRevealPBuf, x, y, hard, soft,
                                     PaintColor.r, PaintColor.g, PaintColor.b, &x0, &y0, &x1, &y1,
                                     1.0f, PaintFillChannelR, PaintFillChannelG, PaintFillChannelB);
        } else {
            result =
                PaintSeedFillRGB(source, destination, PaintRevealPBuf, x, y, hard, soft,
                                 PaintColor.r, PaintColor.g, PaintColor.b, &x0, &y0, &x1, &y1, 1.0f,
                                 PaintFillChannelR, PaintFillChannelG, PaintFillChannelB);
        }
        if (result != PAINT_FILL_NOTHING) CanvasModified = 1;
        break;
    case PAINT_MASK_DRAW:
        if (!PaintMaskPBuf) return PAINT_FILL_NOTHING;
        if (PaintUndoMaskPBuf) PaintUpdateMaskUndo(PaintMaskPBuf);
        // The mask is both source and destination; the two buffers passed in and the fill colour
        // space play no part here.
        result = PaintBoundaryFill
                     ? PaintBoundaryFillMaskDrawRGB(PaintMaskPBuf, PaintMaskPBuf, PaintRevealPBuf,
                                                    x, y, hard, soft)
                     : PaintSeedFillMaskDrawRGB(PaintMaskPBuf, PaintMaskPBuf, PaintRevealPBuf, x, y,
                                                hard, soft, PaintColor.r, 1.0f);
        if (result != PAINT_FILL_NOTHING) MaskModified = 1;
        break;
    default:
        break;
    }
    return result;
}

void p_fillAtPointer(PaintBuffer* source, PaintBuffer* destination) {
    if (!PaintInZPCanvas(PointerX, PointerY)) return;
    const int16_t glyph = CursorCurrent;
    if (PaintBoundaryFill && FillPickBoundary) {
        FillPickBoundary = 0;
        CursorChange(26);
        PointerWaitOn();
        // Tested again because the pointer may have moved during the wait; the position used below
        // is read after it.
        if (!PaintInZPCanvas(PointerX, PointerY)) {
            CursorChange(glyph);
            return;
        }
    }
    if (PaintEngineHook.removeCursor) PaintEngineHook.removeCursor();
    CursorChange(0);
    int16_t px = PointerX, py = PointerY;
    // The snap works on screen coordinates, so it has to precede the mapping to the image.
    PaintGetGridPoint(&px, &py, 1);
    float fx, fy;
    p_screenToWorld(TILE_DUMMY, px, py, &fx, &fy);
    SaveBuffersMaskMode = MaskMode;
    PaintSaveBuffers();
    // The reveal of the whole frame (tiles map the image unzoomed), with the solid medium
    // unless the fill takes the current one.
    const int medium = PaintMedium, filter = PaintFilter;
    if (!PaintFillMedium) PaintMedium = PAINT_MEDIUM_SOLID, PaintFilter = 0;
    PaintContext context;
    // The context is taken after the medium is switched, so that the reveal is prepared with the
    // temporary settings.
    PaintGetContext(&context);
    for (int t = TileFirst(); t <= TileLast(); t++)
        PrepareBuffers(t, &context);
    PaintFillAt(source, destination, int(fx), int(fy));
    // Nothing between the switch and this line may return early, or the user's medium and filter
    // would be lost.
    PaintMedium = medium, PaintFilter = filter;
    PaintGetContext(&context);
    PrepareBuffers(TILE_DUMMY, &context);
    PointerWaitOff();
    CursorChange(glyph);
}
