// Canvases, canvas transfers, brush-area operations and the flip book's range.
#include "paint/paintcanvas.h"

#include "base/message.h"
#include "display/glformats.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pixtransfer.h"
#include "display/tiling.h"
#include "display/viewer.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "ip/ipzoom.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintgl.h"
#include "paint/paintsurface.h"
#include "paint/painttransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The canvas getters refill these and return their addresses, so a returned pointer stays valid
// but its contents change at the next call of the same getter. Copy the rectangle to keep it
// across such a call.
Rect zpCanvas, centredCanvas, windowRect, tileCanvas;
int cursorEnable = 1;

// Corners are inclusive throughout, so x2 = -1 left of x1 = 0 makes this empty for EmptyRect, and
// no pixel can lie in it.
const Rect kEmpty = {0, 0, -1, -1};

// With no tiles laid out every number is refused, whatever TileFirst and TileLast return.
bool ValidTile(int tile) {
    return TileGetNbTiles() > 0 && tile >= TileFirst() && tile <= TileLast();
}

bool HaveViewer() {
    return ViewingGetCurrentViewer() && ViewingGetVu();
}

// A swapped-out PaintBuffer has a null Fh.buffer. The transfers refuse it instead of bringing it
// back, so the caller locks the buffer first.
bool Usable(const PaintBuffer* b) {
    return b && b->Fh.buffer;
}

bool EmptyRect(const Rect* r) {
    return r->x2 < r->x1 || r->y2 < r->y1;
}

// An image rectangle of a header's memory lies inside its image.
bool InImage(const FrameHeader* fh, const Rect* r) {
    // The comparison with width and height is strict because x2 and y2 are inclusive: in an image
    // 16 wide the last valid x2 is 15.
    return !EmptyRect(r) && r->x1 >= 0 && r->y1 >= 0 && r->x2 < fh->width && r->y2 < fh->height;
}

Rect ScreenRect() {
    return Rect{0, 0, GraphicsMaxX, GraphicsMaxY};
}

// Draws a zoom-1 screen rectangle from a rectangle of the same size of the buffer, clipped to
// the screen with the image rectangle kept matched.
void WriteClipped(const FrameHeader* fh, Rect image, Rect screen) {
    Rect s = ScreenRect();
    // A rectangle wholly off the screen transfers nothing, and callers such as PaintDrawPixels
    // still report 1.
    if (!clip3Rect(&screen, &image, &s)) return;
    lrectwriteFH(fh, &image, &screen);
}

void ReadClipped(const FrameHeader* fh, Rect image, Rect screen) {
    Rect s = ScreenRect();
    // Buffer pixels that correspond to places off the screen are not filled and keep their old
    // contents.
    if (!clip3Rect(&screen, &image, &s)) return;
    lrectreadFH(fh, &image, &screen);
}

// The image size the viewer shows; the buffer's active rectangle must be this size to be
// written through it.
bool ViewerImageSize(int* w, int* h) {
    ViewingGetImageBuffer(w, h);
    return *w > 0 && *h > 0;
}

// Canvas borders in the background colour while the wide canvas leaves part of the display.
void ClearCanvasBorders(GLenum draw, const Rect* canvas) {
    if (!PaintWideScreen) return;
    Rect d = PaintGetDisplay();
    // Goes on only if the display sticks out past the canvas on at least one side; otherwise no GL
    // state is touched.
    if (!(d.x1 < canvas->x1 || canvas->x2 < d.x2 || d.y1 < canvas->y1 || canvas->y2 < d.y2)) return;
    glPushAttrib(GL_CURRENT_BIT | GL_TRANSFORM_BIT | GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintSetDrawBuffer(draw);
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_LOGIC_OP);
    glColorMask(1, 1, 1, 1);
    PaintScissor(&d);
    p_setColorCpack(ViewingGetBackColor());
    PaintOrtho2D(0, 0);
    glMatrixMode(GL_MODELVIEW);
    // The attribute stack saves the matrix mode but not the matrix, hence the separate push. The
    // matrix must be popped before the attributes, while the mode is still GL_MODELVIEW.
    glPushMatrix();
    glLoadIdentity();
    // The usual small offset that keeps integer coordinates off pixel boundaries, so that the
    // fills cover the intended pixels.
    glTranslatef(0.375f, 0.375f, 0);
    // Left, right, bottom and top, overlapping in the corners, which does no harm in one colour. A
    // side without a border gives an empty strip. For the empty canvas 0, 0, -1, -1 on a display
    // from 0, 0 to 1919, 1079 the left strip is empty and the right one covers the whole display.
    const Rect strips[4] = {{d.x1, d.y1, canvas->x1 - 1, d.y2},
                            {canvas->x2 + 1, d.y1, d.x2, d.y2},
                            {d.x1, d.y1, d.x2, canvas->y1 - 1},
                            {d.x1, canvas->y2 + 1, d.x2, d.y2}};
    // The display reaches the window's top, where the page's title line stands: the borders stop
    // under it rather than wipe it.
    const MenuItemRecord* title = MenuFindItemNamed("ProgramTitle");
    for (Rect r : strips) {
        // Only strips that share columns with the title and reach its row are cut: with the title
        // at y = 1060, a strip up to 1079 ends at 1059. A strip that starts at or above the title
        // becomes empty and is skipped below.
        if (title && r.x1 < title->x + title->width && title->x <= r.x2 && r.y2 >= title->y)
            r.y2 = std::min(r.y2, title->y - 1);
        if (!EmptyRect(&r)) kqFillRectr(&r);
    }
    glPopMatrix();
    glPopAttrib();
}

// The viewer is up and the buffer holds the image it shows (w x h).
bool FitsViewer(const PaintBuffer* buffer, int* w, int* h) {
    // The order matters: w and h are filled only once a viewer is known to exist. After a false
    // result they may be unset, so callers return before using them.
    return HaveViewer() && ViewerImageSize(w, h) && buffer->Fh.width >= *w &&
           buffer->Fh.height >= *h;
}

int DisplayZoomed(PaintBuffer* buffer, GLenum draw, int dx, int dy) {
    int w, h;
    if (!FitsViewer(buffer, &w, &h)) return 0;
    // Copied, because the getter's rectangle is shared and would change under a later call.
    const Rect canvas = *PaintGetZPCanvas();
    // GL_COLOR_BUFFER_BIT covers the draw buffer, blending and the colour mask, so the pop at the
    // end also undoes PaintSetDrawBuffer.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintSetDrawBuffer(draw);
    ClearCanvasBorders(draw, &canvas);
    // With an empty canvas the borders are still cleared and the result is still 1.
    if (!EmptyRect(&canvas)) {
        PaintScissor(&canvas);
        // A WIDE buffer shows only its part of frame size.
        const Rect saved = buffer->Fh.active;
        // The header is the caller's, so its active rectangle is narrowed just for this call and
        // put back afterwards. A 1920 x 1080 image uses 0, 0 to 1919, 1079 however large the
        // buffer is.
        setRect(&buffer->Fh.active, 0, 0, w - 1, h - 1);
        ViewingRectWriteFrameBufferAt(&buffer->Fh, dx, dy);
        buffer->Fh.active = saved;
    }
    glPopAttrib();
    return 1;
}

int DisplayCentred(PaintBuffer* buffer, GLenum draw, int dx, int dy) {
    int w, h;
    if (!FitsViewer(buffer, &w, &h)) return 0;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintSetDrawBuffer(draw);
    // The scissor limits drawing to the unzoomed image area; unlike DisplayZoomed, nothing outside
    // it is cleared.
    PaintScissor(PaintGetCenteredCanvas());
    const Rect saved = buffer->Fh.active;
    setRect(&buffer->Fh.active, 0, 0, w - 1, h - 1);
    ViewingRectWriteNoZoomAt(&buffer->Fh, dx, dy);
    buffer->Fh.active = saved;
    glPopAttrib();
    return 1;
}

// Reads the visible screen area and resizes it back to image pixels.
int ReadZoomed(GLenum read, PaintBuffer* buffer) {
    const Rect clipScreen = ViewingGetClipScreen();
    // Tested before the scratch buffer is taken, so there is nothing to give back on this return.
    if (EmptyRect(&clipScreen)) return 0;
    if (PaintMenu != PAINT_MENU_GEOMETRY) MessageDisplay(122);
    // Taking the scratch can evict the most recently swappable WIDE buffer, so the caller must
    // hold its own buffer locked: its memory is used further down. From here on every path must
    // reach the release at the end, because a locked buffer is not evicted.
    PaintBuffer* scratch = PaintGetLockedBuffer(PAINT_BUF_WIDE);
    if (!scratch) return 0;
    // The bytes the visible area takes as RGBA, multiplied as long. At four bytes a pixel, 1920 x
    // 1080 needs 8294400. Larger than the type's size, the read would run past the scratch memory,
    // so it is skipped and the result is 0.
    const long need = long(getRectWidth(&clipScreen)) * getRectHeight(&clipScreen) *
                      ClrGetBytePerPixel(CLR_FMT_RGBA);
    int done = 0;
    if (need <= PaintGetBufSize(PAINT_BUF_WIDE) && scratch->Fh.fmt == CLR_FMT_RGBA) {
        glPushAttrib(GL_PIXEL_MODE_BIT);
        PaintSetReadBuffer(read);
        Rect clip;
        float zx, zy;
        ViewingScreenRead(&scratch->Fh, &clip, &zx, &zy);
        glPopAttrib();
        // Just one factor is passed on to the resize, so different horizontal and vertical zooms
        // are refused and the caller's buffer stays as it was.
        if (zx == zy && zx > 0) {
            const float zoom = zx;
            // At zoom 1 or more the resize shrinks the screen pixels or keeps their size;
            // averaging is asked for then, except in the geometry menu.
            const int average = PaintMenu != PAINT_MENU_GEOMETRY && zoom >= 1.0f;
            // Rounded down to whole image pixels: 101 screen pixels at zoom 2 give w = 50, and the
            // source is then cut to columns 0 to 99, leaving out the odd one.
            const int w = int(std::floor(float(getRectWidth(&scratch->Fh.active)) / zoom));
            const int h = int(std::floor(float(getRectHeight(&scratch->Fh.active)) / zoom));
            // A second header over the same memory, so that the destination rectangle can be set
            // without changing the caller's active rectangle.
            FrameHeader local;
            FrameHeaderInit(&local, buffer->Fh.buffer, buffer->Fh.fmt, buffer->Fh.depth,
                            buffer->Fh.width, buffer->Fh.height);
            setRect(&local.active, clip.x1, clip.y1, clip.x1 + w - 1, clip.y1 + h - 1);
            setRect(&scratch->Fh.active, 0, 0, int(float(w) * zoom) - 1, int(float(h) * zoom) - 1);
            // Both rectangles are derived from the zoom and the viewer's clip, so they are checked
            // against their images before the resize reads or writes memory.
            if (w > 0 && h > 0 && InImage(&local, &local.active) &&
                InImage(&scratch->Fh, &scratch->Fh.active)) {
                IP_Zoom_Buffer(&scratch->Fh, &local, average, 3);
                done = 1;
            }
        }
    }
    PaintReleaseBuffer(scratch);
    return done;
}

} // namespace

// ---- Canvases ----

const Rect* PaintGetCanvas(int tile, int zoomed) {
    // A bad tile number gives null, whereas a missing viewer gives an empty rectangle. Callers
    // have to test for both, as PaintCopyCanvas does.
    if (tile != TILE_DUMMY) return ValidTile(tile) ? PaintGetTileCanvas(tile) : nullptr;
    return zoomed ? PaintGetZPCanvas() : PaintGetCenteredCanvas();
}

const Rect* PaintGetZPCanvas() {
    // Set empty first and filled only at the end, so each early return hands out an empty canvas
    // rather than the previous one.
    zpCanvas = kEmpty;
    if (!HaveViewer()) return &zpCanvas;
    Rect c;
    VuGetClipScreen(ViewingGetVu(), &c);
    reorderRect(&c);
    Rect window = VuGetWindow(ViewingGetVu());
    if (!clipRect(&c, &window)) return &zpCanvas;
    // The canvas must lie on the screen: what does not is cut away, never drawn or read.
    Rect screen = {0, 0, GraphicsMaxX + 1, GraphicsMaxY + 1};
    if (!clipRect(&c, &screen)) return &zpCanvas;
    zpCanvas = c;
    return &zpCanvas;
}

int PaintGetZPCanvasWidth() {
    const Rect* r = PaintGetZPCanvas();
    return EmptyRect(r) ? 0 : getRectWidth(r);
}

int PaintGetZPCanvasHeight() {
    const Rect* r = PaintGetZPCanvas();
    return EmptyRect(r) ? 0 : getRectHeight(r);
}

const Rect* PaintGetCenteredCanvas() {
    centredCanvas = kEmpty;
    if (HaveViewer()) ViewingGetNoZoomArea(&centredCanvas);
    return &centredCanvas;
}

void p_getImageCenter(float* x, float* y) {
    // The centre can fall between pixels: columns 100 to 199 give 149.5. Without a viewer both
    // coordinates come out as -0.5.
    const Rect* c = PaintGetCenteredCanvas();
    *x = float(c->x1 + c->x2) * 0.5f;
    *y = float(c->y1 + c->y2) * 0.5f;
}

const Rect* PaintGetTileCanvas(int tile) {
    if (!ValidTile(tile)) return nullptr;
    tileCanvas = *TileGetViewport(tile);
    return &tileCanvas;
}

const Rect* PaintGetWindow(int tile) {
    windowRect = kEmpty;
    // Without a viewer the whole-canvas window is the empty rectangle; null is returned for a bad
    // tile number alone.
    if (tile == TILE_DUMMY) {
        if (HaveViewer()) VuGetClipImage(ViewingGetVu(), &windowRect);
        return &windowRect;
    }
    if (!ValidTile(tile)) return nullptr;
    windowRect = *TileGetOrthoCoord(tile);
    return &windowRect;
}

Rect PaintGetDisplay() {
    return HaveViewer() ? VuGetWindow(ViewingGetVu()) : kEmpty;
}

void PaintSetDisplay(const Rect* display) {
    if (HaveViewer()) VuSetWindow(ViewingGetVu(), display);
}

int PaintInZPCanvas(int x, int y) {
    const Rect* c = PaintGetZPCanvas();
    // Edges count as inside. On the empty canvas no point passes, since x cannot be both at least
    // 0 and at most -1.
    return x >= c->x1 && x <= c->x2 && y >= c->y1 && y <= c->y2;
}

void PaintSetCursorEnable(int flag) {
    cursorEnable = flag;
}

int PaintGetCursorEnable() {
    return cursorEnable;
}

// ---- Whole-canvas transfers ----

int PaintDisplayCanvasAt(PaintBuffer* buffer, GLenum draw, int tile, int zoomed, int dx, int dy) {
    if (!Usable(buffer)) return 0;
    if (tile != TILE_DUMMY) return PaintDisplayTileAt(buffer, draw, tile, dx, dy);
    return zoomed ? DisplayZoomed(buffer, draw, dx, dy) : DisplayCentred(buffer, draw, dx, dy);
}

int PaintDisplayCanvas(PaintBuffer* buffer, GLenum draw, int tile, int zoomed) {
    return PaintDisplayCanvasAt(buffer, draw, tile, zoomed, 0, 0);
}

int PaintDisplayCanvasFmt(PaintBuffer* buffer, GLenum draw, int tile, int zoomed, int fmt) {
    // The memory is reread in another format, so that format may not need more bytes per pixel
    // than the buffer's own, or the display would read past the end. The range test comes first,
    // so the size lookup sees only formats in the accepted range.
    if (!Usable(buffer) || fmt < CLR_FMT_MONO || fmt > CLR_FMT_YUVA ||
        ClrGetBytePerPixel(fmt) > ClrGetBytePerPixel(buffer->Fh.fmt))
        return 0;
    const int own = buffer->Fh.fmt;
    FrameHeader& fh = buffer->Fh;
    FrameHeaderInit(&fh, fh.buffer, fmt, fh.depth, fh.width, fh.height);
    int done = PaintDisplayCanvas(buffer, draw, tile, zoomed);
    // Runs whether or not the display succeeded, so the owner gets the buffer back in its own
    // format.
    FrameHeaderInit(&fh, fh.buffer, own, fh.depth, fh.width, fh.height);
    return done;
}

int PaintReadCanvas(GLenum read, PaintBuffer* buffer, int tile, int zoomed) {
    if (!Usable(buffer)) return 0;
    if (tile != TILE_DUMMY) return PaintReadTile(read, buffer, tile);
    int w, h;
    if (!FitsViewer(buffer, &w, &h)) return 0;
    // At zoom 1 screen and image pixels correspond one to one and can be read directly. Other
    // zooms go through a scratch buffer and a resize.
    if (!zoomed || ViewingGetAppliedZoom() == 1.0f) {
        // The read buffer belongs to GL_PIXEL_MODE_BIT, not to the colour buffer group that the
        // drawing functions save.
        glPushAttrib(GL_PIXEL_MODE_BIT);
        PaintSetReadBuffer(read);
        const Rect saved = buffer->Fh.active;
        setRect(&buffer->Fh.active, 0, 0, w - 1, h - 1);
        if (!zoomed)
            ViewingRectReadNoZoom(&buffer->Fh);
        else
            ViewingRectReadFrameBuffer(&buffer->Fh);
        buffer->Fh.active = saved;
        glPopAttrib();
        return 1;
    }
    return ReadZoomed(read, buffer);
}

int PaintCopyCanvas(GLenum read, GLenum draw, int tile, int zoomed) {
    const Rect* c = PaintGetCanvas(tile, zoomed);
    if (!c || EmptyRect(c)) return 0;
    PaintCopyPixels(read, draw, c);
    return 1;
}

int PaintDisplayZPCanvas(PaintBuffer* buffer, GLenum draw) {
    return Usable(buffer) && DisplayZoomed(buffer, draw, 0, 0);
}

int PaintDisplayTileAt(PaintBuffer* buffer, GLenum draw, int tile, int dx, int dy) {
    if (!Usable(buffer) || !ValidTile(tile)) return 0;
    Rect screen, image;
    if (!TileGetWriteRegions(tile, dx, dy, &screen, &image)) return 0;
    // The shift dx, dy goes into the image region, so it is checked against the buffer before any
    // memory is read.
    if (!InImage(&buffer->Fh, &image)) return 0;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintSetDrawBuffer(draw);
    TileSetScrMask(tile);
    lrectwriteFH(&buffer->Fh, &image, &screen);
    glPopAttrib();
    return 1;
}

int PaintDisplayTile(PaintBuffer* buffer, GLenum draw, int tile) {
    return PaintDisplayTileAt(buffer, draw, tile, 0, 0);
}

int PaintReadTile(GLenum read, PaintBuffer* buffer, int tile) {
    if (!Usable(buffer) || !ValidTile(tile)) return 0;
    const Rect image = *PaintGetWindow(tile);
    const Rect screen = *PaintGetTileCanvas(tile);
    // This read does no scaling: a tile that shows 100 x 100 image pixels on 200 x 200 screen
    // pixels is refused with 0.
    if (!isRectSameSize(&image, &screen) || !InImage(&buffer->Fh, &image)) return 0;
    glPushAttrib(GL_PIXEL_MODE_BIT);
    PaintSetReadBuffer(read);
    lrectreadFH(&buffer->Fh, &image, &screen);
    glPopAttrib();
    return 1;
}

int PaintCopyTile(GLenum read, GLenum draw, int tile) {
    const Rect* c = PaintGetTileCanvas(tile);
    if (!c) return 0;
    PaintCopyPixels(read, draw, c);
    return 1;
}

// ---- Rectangle transfers ----

int PaintDrawPixels(PaintBuffer* buffer, GLenum draw, const Rect* source, const Rect* screen) {
    // The source is checked before clipping, so it must lie wholly in the image even where its
    // screen part will be cut away.
    if (!Usable(buffer) || !isRectSameSize(source, screen) || !InImage(&buffer->Fh, source))
        return 0;
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    PaintSetDrawBuffer(draw);
    WriteClipped(&buffer->Fh, *source, *screen);
    glPopAttrib();
    return 1;
}

int PaintReadPixels(GLenum read, PaintBuffer* buffer, const Rect* destination, const Rect* screen) {
    if (!Usable(buffer) || !isRectSameSize(destination, screen) ||
        !InImage(&buffer->Fh, destination))
        return 0;
    glPushAttrib(GL_PIXEL_MODE_BIT);
    PaintSetReadBuffer(read);
    ReadClipped(&buffer->Fh, *destination, *screen);
    glPopAttrib();
    return 1;
}

int PaintDisplayVerbatim(PaintBuffer* buffer, GLenum draw, const Rect* screen) {
    if (!Usable(buffer) || EmptyRect(screen)) return 0;
    // The pixels sit at the buffer's origin: screen columns 100 to 149 come from image columns 0
    // to 49.
    const Rect image = {0, 0, getRectWidth(screen) - 1, getRectHeight(screen) - 1};
    if (!InImage(&buffer->Fh, &image)) return 0;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintSetDrawBuffer(draw);
    PaintScissor(screen);
    WriteClipped(&buffer->Fh, image, *screen);
    glPopAttrib();
    return 1;
}

int PaintReadVerbatim(GLenum read, PaintBuffer* buffer, const Rect* screen) {
    if (!Usable(buffer) || EmptyRect(screen)) return 0;
    const Rect image = {0, 0, getRectWidth(screen) - 1, getRectHeight(screen) - 1};
    return PaintReadPixels(read, buffer, &image, screen);
}

Rect PaintVerbatimShiftRect(const Rect* rect, int* fitted) {
    Rect r = *rect;
    *fitted = 1;
    // Moves the rectangle and keeps its size: columns -5 to 10 become 0 to 15.
    if (r.x1 < 0) translateRect(&r, &r, -r.x1, 0);
    if (r.y1 < 0) translateRect(&r, &r, 0, -r.y1);
    if (r.x2 > GraphicsMaxX) {
        // The moved rectangle ends one column short of GraphicsMaxX. With a maximum of 1919,
        // columns 1900 to 1930 give amount 12 and become 1888 to 1918. If x1 is below amount, the
        // move takes it under 0 and fitted reports that.
        const int amount = r.x2 - GraphicsMaxX + 1;
        if (r.x1 < amount) *fitted = 0;
        translateRect(&r, &r, -amount, 0);
    }
    // Unlike the column test, this one includes equality: with a maximum of 1079, a rectangle
    // ending at 1079 moves down by one.
    if (r.y2 >= GraphicsMaxY) {
        const int amount = r.y2 - GraphicsMaxY + 1;
        if (r.y1 < amount) *fitted = 0;
        translateRect(&r, &r, 0, -amount);
    }
    return r;
}

int PaintReadVerbatimShift(GLenum read, PaintBuffer* buffer, const Rect* rect) {
    int fitted;
    const Rect r = PaintVerbatimShiftRect(rect, &fitted);
    PaintReadVerbatim(read, buffer, &r);
    // The result tells whether the rectangle fitted, not whether the read took place. One that did
    // not fit is still passed on, and ReadClipped drops the part off the screen.
    return fitted;
}

void PaintCopyPixels(GLenum read, GLenum draw, const Rect* rect) {
    if (EmptyRect(rect)) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    PaintSetReadBuffer(read);
    PaintSetDrawBuffer(draw);
    // Copies to the same position. The colour mask, blending and channel wiring set by the caller
    // stay in force, and the brush operations below rely on that.
    kqCopyPixels(rect->x1, rect->y1, rect->x2, rect->y2, rect->x1, rect->y1, GL_COLOR);
    glPopAttrib();
}

void PaintReadPixel(GLenum read, void* out, int x, int y) {
    glPushAttrib(GL_PIXEL_MODE_BIT);
    PaintSetReadBuffer(read);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    kqReadPixels(x, y, x, y, GL_RGBA, ClrGetCurrentOglType(), out);
    // Pixel store settings are client state that glPopAttrib does not restore, so the alignment is
    // set back to GL's default of 4 by hand.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPopAttrib();
}

void p_lrectread(int x1, int y1, int x2, int y2, void* memory) {
    if (x2 < x1 || y2 < y1 || !memory) return;
    FrameHeader fh;
    // The memory is treated as tightly packed RGBA at the program's depth and must hold (x2 - x1 +
    // 1) x (y2 - y1 + 1) pixels. There is no clipping here, and the read buffer is whichever the
    // caller selected.
    FrameHeaderInit(&fh, memory, CLR_FMT_RGBA, ClrGetBitPerChnl(), x2 - x1 + 1, y2 - y1 + 1);
    const Rect image = {0, 0, fh.width - 1, fh.height - 1};
    const Rect screen = {x1, y1, x2, y2};
    lrectreadFH(&fh, &image, &screen);
}

void p_lrectwrite(const Rect* rect, const void* memory) {
    if (EmptyRect(rect) || !memory) return;
    FrameHeader fh;
    FrameHeaderInit(&fh, const_cast<void*>(memory), CLR_FMT_RGBA, ClrGetBitPerChnl(),
                    getRectWidth(rect), getRectHeight(rect));
    const Rect image = {0, 0, fh.width - 1, fh.height - 1};
    lrectwriteFH(&fh, &image, rect);
}

Rect PaintSafeReadRect(int x1, int y1, int x2, int y2, int* fitted) {
    Rect r = {x1, y1, x2, y2};
    *fitted = 1;
    // x2 must be changed before x1 is zeroed, as it needs the old x1: -5 to 10 becomes 0 to 15.
    if (r.x1 < 0) r.x2 -= r.x1, r.x1 = 0;
    if (r.y1 < 0) r.y2 -= r.y1, r.y1 = 0;
    if (r.x2 > GraphicsMaxX) {
        // Moved only if it stays on the screen. With a maximum of 1919, 1900 to 1930 becomes 1888
        // to 1918, while 0 to 1930 stays in place with fitted 0. PaintVerbatimShiftRect moves the
        // rectangle in both cases.
        if (r.x1 >= r.x2 - GraphicsMaxX + 1) {
            const int move = r.x2 - (GraphicsMaxX - 1);
            r.x1 -= move, r.x2 -= move;
        } else {
            *fitted = 0;
        }
    }
    if (r.y2 >= GraphicsMaxY) {
        if (r.y1 < r.y2 - GraphicsMaxY + 1) {
            *fitted = 0;
        } else {
            const int move = r.y2 - (GraphicsMaxY - 1);
            r.y1 -= move, r.y2 -= move;
        }
    }
    return r;
}

int PaintlrectreadFH_Safe(int x1, int y1, int x2, int y2, int mode, void* memory) {
    if (mode == 0) {
        p_lrectread(x1, y1, x2, y2, memory);
        return 1;
    }
    // An unknown mode reads nothing and returns -1, distinct from the 0 of a rectangle that did
    // not fit.
    if (mode != 1) return -1;
    int fitted;
    const Rect r = PaintSafeReadRect(x1, y1, x2, y2, &fitted);
    // After a move the first pixel in memory is the moved rectangle's corner, not x1, y1.
    p_lrectread(r.x1, r.y1, r.x2, r.y2, memory);
    return fitted;
}

// ---- Brush-area operations ----

int PaintClearBuffer(const FrameHeader* fh, PaintColour c) {
    if (!fh || !fh->buffer || fh->fmt != CLR_FMT_RGBA) return 0;
    // Fills the whole width x height; the active rectangle plays no part.
    const long n = long(fh->width) * fh->height;
    if (fh->depth == 8) {
        const uint8_t px[4] = {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), uint8_t(c.a)};
        auto* p = static_cast<uint8_t*>(fh->buffer);
        for (long i = 0; i < n; i++, p += 4)
            memcpy(p, px, 4);
        return 1;
    }
    if (fh->depth == 12) {
        // Eight-bit colour values are scaled to twelve bits in 16-bit words, so 255 becomes 4080.
        // A pixel is then 8 bytes, while p still advances by four elements.
        const uint16_t px[4] = {uint16_t(c.r * 16), uint16_t(c.g * 16), uint16_t(c.b * 16),
                                uint16_t(c.a * 16)};
        auto* p = static_cast<uint16_t*>(fh->buffer);
        for (long i = 0; i < n; i++, p += 4)
            memcpy(p, px, 8);
        return 1;
    }
    return 0;
}

void PaintReadBrushImage(const Rect* canvas, const Rect* rect, void* memory, PaintColour colour,
                         GLenum read, PaintBuffer* /*work: not needed*/, int mode) {
    if (!memory || EmptyRect(rect)) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_PIXEL_MODE_BIT);
    PaintSetReadBuffer(read);
    const bool inside = rect->x1 >= canvas->x1 && rect->x2 <= canvas->x2 &&
                        rect->y1 >= canvas->y1 && rect->y2 <= canvas->y2;
    if (inside) {
        PaintlrectreadFH_Safe(rect->x1, rect->y1, rect->x2, rect->y2, mode == 1 ? 1 : 0, memory);
    } else {
        FrameHeader fh;
        FrameHeaderInit(&fh, memory, CLR_FMT_RGBA, ClrGetBitPerChnl(), getRectWidth(rect),
                        getRectHeight(rect));
        // The fill comes first so that the parts outside the canvas hold the given colour; the
        // read then overwrites the visible part.
        PaintClearBuffer(&fh, colour);
        Rect clipped = *rect;
        if (clipRect(&clipped, canvas)) {
            // Places the visible part where it belongs in the brush: for a canvas starting at 0
            // and a brush from -10 to 9, screen columns 0 to 9 go to image columns 10 to 19.
            const Rect image = {clipped.x1 - rect->x1, clipped.y1 - rect->y1, clipped.x2 - rect->x1,
                                clipped.y2 - rect->y1};
            lrectreadFH(&fh, &image, &clipped);
        }
    }
    glPopAttrib();
}

namespace {

// r: rect clipped to the canvas; s: r in the buffer's coordinates (canvas corner at 0, 0).
bool BrushRects(const Rect* canvas, const Rect* rect, Rect* r, Rect* s) {
    *r = *rect;
    // When brush and canvas do not meet, s is left unset, so callers return on false.
    if (!clipRect(r, canvas)) return false;
    translateRect(r, s, -canvas->x1, -canvas->y1);
    return true;
}

} // namespace

void PaintRemoveMaskFromAlpha(PaintBuffer* buffer, const Rect* canvas, const Rect* rect,
                              GLenum draw) {
    Rect r, s;
    if (!Usable(buffer) || !BrushRects(canvas, rect, &r, &s)) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glBlendFunc(GL_ONE, GL_ONE);
    // Gives destination minus source, held at 0 in a fixed-point buffer: alpha 200 less 50 leaves
    // 150, and 50 less 200 leaves 0. The mask below confines this to alpha.
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    glEnable(GL_BLEND);
    glColorMask(0, 0, 0, 1);
    PaintDrawPixels(buffer, draw, &s, &r);
    glDisable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glPopAttrib();
}

void PaintDrawBoth(const Rect* rect, GLenum buffer) {
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glColorMask(1, 0, 0, 0);
    kqRewireChnls(16); // green into red
    PaintCopyPixels(buffer, buffer, rect);
    // The wiring lies outside the saved attributes, so it is undone explicitly; later transfers
    // would otherwise be rewired too.
    kqUnwireChnls();
    glPopAttrib();
}

void PaintOverlayShowBrush(const PaintContext* context, PaintBuffer* show, const Rect* canvas,
                           const Rect* rect, GLenum draw) {
    Rect r, s;
    if (!Usable(show) || !BrushRects(canvas, rect, &r, &s)) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    PaintSetDrawBuffer(draw);
    if (context->show_source != 0) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColorMask(1, 1, 1, 0);
        glEnable(GL_BLEND);
        PaintDrawPixels(show, draw, &s, &r);
    } else {
        // Two passes whose order matters: the brush's alpha is written first, then the mask colour
        // is blended by it. Alpha 0 keeps the picture and full alpha shows the plain mask colour.
        // Blending must be off on entry, or the first pass would not store the alpha unchanged.
        glColorMask(0, 0, 0, 1);
        PaintDrawPixels(show, draw, &s, &r);
        glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        glColorMask(1, 1, 1, 0);
        glEnable(GL_BLEND);
        p_setColorRGBA(context->mask_colour);
        kqFillRectr(&r);
    }
    glDisable(GL_BLEND);
    glPopAttrib();
}

void PaintOverlayMaskBrush(const Rect* canvas, const Rect* rect, GLenum work, GLenum target,
                           PaintBuffer* destination, PaintBuffer* scratch, float opacity,
                           PaintColour maskColour) {
    Rect r, s;
    if (!Usable(destination) || !Usable(scratch) || !BrushRects(canvas, rect, &r, &s)) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    // Keeps the work buffer's pixels so that they can be put back at the end. If the scratch is
    // too small, the function leaves before anything is drawn.
    if (!PaintReadVerbatim(work, scratch, &r)) {
        glPopAttrib();
        return;
    }
    glColorMask(0, 0, 0, 1);
    kqRewireChnls(8); // red into alpha
    // Scales the mask on its way into alpha: red 200 at opacity 0.5 becomes alpha 100. The scale
    // is set back to 1 after the copy because the attributes saved here do not include it.
    kqPixelTransfer(GL_POST_COLOR_MATRIX_ALPHA_SCALE, opacity);
    PaintCopyPixels(work, work, &r);
    kqPixelTransfer(GL_POST_COLOR_MATRIX_ALPHA_SCALE, 1.0f);
    kqUnwireChnls();
    glColorMask(1, 1, 1, 0);
    // Replaces the colour channels with the destination's picture; the mask keeps the alpha just
    // stored, which the fill needs.
    PaintDrawPixels(destination, work, &s, &r);
    // Selected again because the helpers above restore the previous draw buffer when they return,
    // and the fill draws into the current one.
    PaintSetDrawBuffer(work);
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glEnable(GL_BLEND);
    p_setColorRGBA(maskColour);
    kqFillRectr(&r);
    glDisable(GL_BLEND);
    // Blending is off by now, so the finished colours are copied as they are. Alpha is still
    // masked, which leaves the target's own alpha alone.
    PaintCopyPixels(work, target, &r);
    // Alpha is opened again so that the work buffer gets back all four channels, including the
    // alpha overwritten above.
    glColorMask(1, 1, 1, 1);
    PaintDisplayVerbatim(scratch, work, &r);
    glPopAttrib();
}

// ---- Flip book ----

int PaintFlipBookRange(int c, int n, int flipType, int frames, int* first, int* last) {
    if (n > 4 || n < 0 || frames < 1) return 0;
    int f, l;
    switch (flipType) {
    case 0:
        f = c - n, l = c + n;
        break;
    case 1:
        f = c, l = c + 2 * n;
        break;
    case 2:
        f = c - 2 * n, l = c;
        break;
    default:
        return 0;
    }
    // A range starting before frame 1 slides forward and keeps its length: c = 2, n = 3, type 0
    // gives -1 to 5, which becomes 1 to 7.
    if (f <= 0) {
        l = l + 1 - f;
        f = 1;
    }
    // At the far end the range is cut, not moved: 7 to 11 of 10 frames becomes 7 to 10.
    if (l > frames) l = frames;
    // Reached when the range starts past the last frame, such as type 1 at c = 12 of 10 frames.
    // The outputs are then left unwritten.
    if (f > l) return 0;
    *first = f;
    *last = l;
    return 1;
}
