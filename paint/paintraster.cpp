// Raster preparation tile by tile, the screen-resolution copies, the dab source in GL_BACK, the
// stroke dispatch and the bracket of every dab loop.
#include "paint/paintraster.h"

#include "base/message.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "frame/colordepth.h"
#include "ip/iponeimg.h"
#include "ipscreen/ipwatermelon.h"
#include "menu/cursor.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintdebug.h"
#include "paint/paintflow.h"
#include "paint/paintgl.h"
#include "paint/paintpainters.h"
#include "paint/paintrevealmem.h"
#include "paint/paintstate.h"
#include "paint/paintsurface.h"
#include "paint/painttransform.h"

#include <initializer_list>

#include <GL/gl.h>

// Prepares what a paint stroke needs and then picks the painter that runs it. PrepareBuffers walks
// the tiles: each one is composed in a GL buffer, using the alpha plane as the blend weight, and
// read back into the reveal buffers. For the whole view it then makes the screen-resolution copies
// and loads GL_BACK. That order matters, because every step draws in the same GL buffer and the
// last one must leave the dab source there. Preparation and stroke both branch on the mask mode
// and on whether the medium works from a reveal. PaintCanvasStroke expects the buffers to be
// prepared already, and checks only the context codes.
PaintEngineHooks PaintEngineHook{};
int16_t CloneX = 0, CloneY = 0;
char PaintFilterGroup[1024] = "Untitled";
uint32_t PaintContAirbrushDeltaTime = 100000;

namespace {

// Shares a switch with the PAINT_MEDIUM codes in Kind's callers, so it must differ from each
// medium handled there.
constexpr int KIND_FILTER = 11;
// Cursor state between PaintBeginBrushLoop and PaintEndBrushLoop. There is one slot, so the
// brackets must not nest: an inner begin would overwrite the state the outer end has to restore.
int saveCursorOn = 0;
bool filterMissingSaid = false; // in this preparation: said once, not once for every tile

// Channel routings of the colour matrix.
constexpr unsigned RED_INTO_GREEN = 2, RED_INTO_GREY = 7, RED_INTO_ALPHA = 8,
                   GREEN_INTO_ALPHA = 128, BLUE_INTO_ALPHA = 2048;

// Returns 0 so that a caller can report and fail in one return statement; in CodesValid the same 0
// becomes false.
int RasterRefuse(const char* why) {
    MessageDisplay(PAINT_MSG_REFUSED, why);
    return 0;
}

// An active filter takes precedence over the medium: with the filter on, a clone or wash context
// is prepared as a filtered picture and its own case is not reached.
int Kind(const PaintContext* c) {
    return c->filter ? KIND_FILTER : c->medium;
}

// A borrowed buffer given back on every way out.
struct Borrowed {
    explicit Borrowed(int type) : b(PaintGetLockedBuffer(type)) {}
    ~Borrowed() {
        if (b) PaintReleaseBuffer(b);
    }
    PaintBuffer* b;
};

// Resets the target at the start of a tile step. The full colour mask matters because earlier
// steps return with a narrowed one, such as green only after a mask replacement, and the next
// clear or draw would lose its other channels.
void Begin(GLenum buffer, int tile) {
    PaintSetDrawBuffer(buffer);
    PaintSetReadBuffer(buffer);
    PaintScissor(PaintGetTileCanvas(tile));
    glColorMask(1, 1, 1, 1);
}

IpColour16 Ip(PaintColour c) {
    return {c.r, c.g, c.b, c.a};
}

// Wash or shade of what the tile shows, with a WIDE scratch buffer.
int Watermelon(int tile, const PaintContext* c, int kind, GLenum buffer) {
    Borrowed scratch(PAINT_BUF_WIDE);
    if (!scratch.b) return RasterRefuse("no temporary buffer for the wash or shade");
    const Rect* screen = PaintGetTileCanvas(tile);
    const GLenum real = PaintSurfaceBuffer(buffer);
    if (kind == PAINT_MEDIUM_WASH)
        IP_ChromaWatermelon(real, screen, Ip(c->paint_colour), c->wash_shade_type,
                            scratch.b->Fh.buffer);
    else
        IP_LumaWatermelon(real, screen, Ip(c->paint_colour), c->wash_shade_type,
                          scratch.b->Fh.buffer);
    return 1;
}

// Keeps the active rectangles of buffers (and the tiles' active region) and puts them back.
struct ActiveGuard {
    PaintBuffer* b[8];
    Rect r[8];
    int n = 0;
    void Keep(PaintBuffer* x) {
        if (!x) return;
        // The same buffer can arrive twice, since the reveal source may be the destination or the
        // mask itself. One entry per buffer keeps the first saved rectangle as the one restored.
        for (int i = 0; i < n; i++)
            if (b[i] == x) return;
        b[n] = x, r[n] = x->Fh.active, n++;
    }
    void SetAll(const Rect* window) {
        for (int i = 0; i < n; i++)
            b[i]->Fh.active = *window;
    }
    ~ActiveGuard() {
        for (int i = 0; i < n; i++)
            b[i]->Fh.active = r[i];
    }
};

// Runs before any buffer or GL state is touched, so a refused context changes nothing. The
// medium's upper bound is exclusive because it is a count; the mask mode and colour source bounds
// are inclusive.
bool CodesValid(const PaintContext* c) {
    if (c->medium < 0 || c->medium >= PAINT_MEDIUM_COUNT)
        return RasterRefuse("medium out of range");
    if (c->mask_mode < PAINT_MASK_OFF || c->mask_mode > PAINT_MASK_USE)
        return RasterRefuse("mask mode out of range");
    if (c->brush_colour_source < PAINT_SOURCE_FRONT || c->brush_colour_source > PAINT_SOURCE_TARGET)
        return RasterRefuse("colour source out of range");
    return true;
}

} // namespace

// In mask-draw mode the thing being painted is the mask, so the picture sources are replaced by
// mask buffers: the saved mask for the save source, the live mask for the other three. The result
// can also be null without a message when the chosen global buffer is not allocated, so callers
// must test it.
PaintBuffer* PaintGetRevealSource(const PaintContext* c, PaintBuffer* destination,
                                  PaintBuffer* mask) {
    const bool draw = c->mask_mode == PAINT_MASK_DRAW;
    if (c->mask_mode < PAINT_MASK_OFF || c->mask_mode > PAINT_MASK_USE) {
        RasterRefuse("mask mode out of range");
        return nullptr;
    }
    switch (c->brush_colour_source) {
    case PAINT_SOURCE_FRONT:
        return draw ? mask : PaintFrontPBuf;
    case PAINT_SOURCE_BACK:
        return draw ? mask : PaintBackPBuf;
    case PAINT_SOURCE_SAVE:
        return draw ? PaintMaskSavePBuf : PaintSavePBuf;
    case PAINT_SOURCE_TARGET:
        return draw ? mask : destination;
    default:
        RasterRefuse("colour source out of range");
        return nullptr;
    }
}

// Mixes the buffer with the pixels already in the tile, so the medium's picture must be drawn
// first. Blending is switched off again because the following steps draw plain copies.
void PaintBlendTile_Hard(PaintBuffer* buffer, GLenum glBuffer, int tile, float fraction) {
    PaintSetDrawBuffer(glBuffer);
    PaintBlendUnderFraction(fraction);
    PaintDisplayTile(buffer, glBuffer, tile);
    glDisable(GL_BLEND);
}

void PaintWriteMaskInAlphaTile(int tile, PaintBuffer* mask, int channel, float scale,
                               GLenum buffer) {
    // The whole view for TILE_DUMMY (the zoomed canvas), else one tile.
    const Rect* screen = tile == TILE_DUMMY ? PaintGetZPCanvas() : PaintGetTileCanvas(tile);
    // With a null mask the alpha plane keeps its old contents, so a later blend by destination
    // alpha would use whatever was there.
    if (!screen || !mask) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_SCISSOR_BIT);
    PaintScissor(screen);
    // Only alpha is writable from here on, so colours already composed in the tile survive.
    // PaintCreateMaskUseRevealTile depends on this, as it writes the mask over a finished reveal.
    glColorMask(0, 0, 0, 1);
    glDisable(GL_BLEND);
    // Routes the chosen colour channel into alpha. Codes other than 2 and 4 fall back to red.
    kqRewireChnls(channel == 2   ? GREEN_INTO_ALPHA
                  : channel == 4 ? BLUE_INTO_ALPHA
                                 : RED_INTO_ALPHA);
    if (tile == TILE_DUMMY)
        PaintDisplayCanvas(mask, buffer, TILE_DUMMY, 1);
    else
        PaintDisplayTile(mask, buffer, tile);
    kqUnwireChnls();
    if (scale != 1.0f) {
        // alpha x scale: the destination alpha weighted by the source alpha.
        PaintSetDrawBuffer(buffer);
        glEnable(GL_BLEND);
        // The source term is dropped and the stored alpha is multiplied by the fill's alpha: a
        // mask value of 0.8 with scale 0.5 becomes 0.8 x 0.5 = 0.4.
        glBlendFunc(GL_ZERO, GL_SRC_ALPHA);
        glColor4f(0, 0, 0, scale);
        kqPushPixelCoord();
        kqFillRectr(screen);
        kqPopPixelCoord();
    }
    glPopAttrib();
}

// A result of 0 is not fatal to the preparation: both callers then show the unfiltered picture and
// carry on. The three work buffers are held on top of those the caller has borrowed, so a filtered
// mask tile needs five frame buffers at once.
int PaintFilterTile(int tile, PaintBuffer* source, PaintBuffer* result, const char* name) {
    if (!PaintEngineHook.filterRegion) {
        if (!filterMissingSaid) MessageDisplay(PAINT_MSG_NO_FILTER);
        filterMissingSaid = true;
        return 0;
    }
    Borrowed t1(PAINT_BUF_FRAME), t2(PAINT_BUF_FRAME), t3(PAINT_BUF_FRAME);
    if (!t1.b || !t2.b || !t3.b) return RasterRefuse("no temporary buffer for the filter");
    return PaintEngineHook.filterRegion(source->Fh.buffer, result->Fh.buffer, t1.b->Fh.buffer,
                                        t2.b->Fh.buffer, t3.b->Fh.buffer, TileGetOrthoCoord(tile),
                                        source->Fh.fmt, name);
}

// Composes the medium's picture in the GL tile, mixes in the destination if the colour amount asks
// for it, and reads the tile into r. The composed pixels stay in the GL buffer, and
// PaintCreateMaskUseRevealTile goes on working from them.
int PaintCreateRevealTile(int tile, const PaintContext* c, PaintBuffer* s, PaintBuffer* d,
                          PaintBuffer* r, GLenum buffer) {
    Begin(buffer, tile);
    switch (Kind(c)) {
    case PAINT_MEDIUM_SOLID:
        // The in-memory route is tried only when the colour has to be mixed with the destination.
        // If it reports success the tile is finished, and the GL mix and read below are skipped;
        // otherwise the GL route does the same job.
        if (c->brush_colour != 100 && PaintSolidRevealInMemory(tile, c, d, r, buffer)) return 1;
        PaintSetClearColorRGBA(c->paint_colour);
        glClear(GL_COLOR_BUFFER_BIT);
        break;
    case PAINT_MEDIUM_CLONE:
        // The destination goes down first so that pixels the shifted source does not cover show
        // the picture instead of old buffer contents.
        PaintDisplayTile(d, buffer, tile);
        PaintDisplayTileAt(s, buffer, tile, -CloneX, -CloneY);
        break;
    case PAINT_MEDIUM_RESTORE:
        PaintDisplayTile(s, buffer, tile);
        break;
    case PAINT_MEDIUM_WASH:
    case PAINT_MEDIUM_SHADE:
        PaintDisplayTile(s, buffer, tile);
        if (!Watermelon(tile, c, c->medium, buffer)) return 0;
        break;
    case KIND_FILTER: {
        Borrowed f(PAINT_BUF_FRAME);
        if (!f.b) return RasterRefuse("no temporary buffer for the filter");
        if (PaintFilterTile(tile, s, f.b, PaintFilterGroup))
            PaintDisplayTile(f.b, buffer, tile);
        else
            PaintDisplayTile(s, buffer, tile); // the unfiltered picture, as said
        break;
    }
    default:
        return RasterRefuse("medium out of range");
    }
    // At 100 the medium's picture stands alone and the mix is skipped; an amount of 30 passes the
    // fraction 0.3.
    if (c->brush_colour != 100) PaintBlendTile_Hard(d, buffer, tile, c->brush_colour / 100.0f);
    PaintReadTile(buffer, r, tile);
    return 1;
}

int PaintCreateMaskUseRevealTile(int tile, const PaintContext* c, PaintBuffer* s, PaintBuffer* d,
                                 PaintBuffer* m, PaintBuffer* r, GLenum buffer) {
    if (!PaintCreateRevealTile(tile, c, s, d, r, buffer)) return 0;
    PaintWriteMaskInAlphaTile(tile, m, 1, 1.0f, buffer);
    PaintSetDrawBuffer(buffer);
    // Alpha now holds the mask and is the blend weight, so it is locked while the destination is
    // drawn.
    glColorMask(1, 1, 1, 0);
    glEnable(GL_BLEND);
    // Blends the destination back in by the mask: at mask 0.25 the result is 0.25 destination +
    // 0.75 reveal, at 1 the destination alone. This keeps the paint off masked pixels without any
    // test during the stroke.
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    PaintDisplayTile(d, buffer, tile);
    glDisable(GL_BLEND);
    PaintReadTile(buffer, r, tile);
    return 1;
}

// Leaves in the tile's green channel the value the mask would take under a full dab. It returns
// with the colour mask still narrowed, and the result is only in the GL buffer, so the caller must
// continue from there. The buffer w is scratch space for wash and shade.
int PaintCreateMaskReplacementTile(int tile, const PaintContext* c, PaintBuffer* s, PaintBuffer* m,
                                   PaintBuffer* w, GLenum buffer) {
    Begin(buffer, tile);
    InMemory(m);
    switch (Kind(c)) {
    case PAINT_MEDIUM_SOLID:
        glColorMask(0, 1, 0, 0);
        // The mask value is a percentage: 75 clears green to 0.75.
        glClearColor(0, c->mask_value / 100.0f, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        return 1;
    case PAINT_MEDIUM_CLONE:
        glColorMask(0, 1, 0, 0);
        // The mask is kept in red but its replacement belongs in green, so the colour matrix moves
        // it during the draw. The routing must be undone before the next display call.
        kqRewireChnls(RED_INTO_GREEN);
        PaintDisplayTile(m, buffer, tile);
        PaintDisplayTileAt(s, buffer, tile, -CloneX, -CloneY);
        kqUnwireChnls();
        return 1;
    case PAINT_MEDIUM_RESTORE:
        glColorMask(0, 1, 0, 0);
        kqRewireChnls(RED_INTO_GREEN);
        PaintDisplayTile(s, buffer, tile);
        kqUnwireChnls();
        return 1;
    case PAINT_MEDIUM_WASH:
    case PAINT_MEDIUM_SHADE: {
        // Wash and shade work on a colour picture, so the mask's red is first spread to grey. The
        // result is read back, reduced to one channel value and redrawn into green alone.
        kqRewireChnls(RED_INTO_GREY);
        PaintDisplayTile(s, buffer, tile);
        kqUnwireChnls();
        if (!Watermelon(tile, c, c->medium, buffer)) return 0;
        PaintReadTile(buffer, w, tile);
        IP_Monochrome_BufferFH(&w->Fh, &w->Fh);
        glColorMask(0, 1, 0, 0);
        PaintDisplayTile(w, buffer, tile);
        return 1;
    }
    case KIND_FILTER: {
        kqRewireChnls(RED_INTO_GREY);
        PaintDisplayTile(s, buffer, tile);
        kqUnwireChnls();
        Borrowed f(PAINT_BUF_FRAME);
        if (!f.b) return RasterRefuse("no temporary buffer for the filter");
        PaintReadTile(buffer, s == m ? f.b : s, tile);
        PaintBuffer* filtered = s == m ? f.b : s;
        Borrowed g(PAINT_BUF_FRAME);
        glColorMask(0, 1, 0, 0);
        // If there is no second buffer or the filter does not run, the unfiltered mask is routed
        // into green, so the tile still gets a valid replacement value.
        if (g.b && PaintFilterTile(tile, filtered, g.b, PaintFilterGroup)) {
            PaintDisplayTile(g.b, buffer, tile);
        } else {
            kqRewireChnls(RED_INTO_GREEN);
            PaintDisplayTile(filtered, buffer, tile);
            kqUnwireChnls();
        }
        return 1;
    }
    default:
        return RasterRefuse("medium out of range");
    }
}

// Builds a two-channel reveal: green from the replacement step, then the live mask in red. The
// reveal buffer also serves as that step's work buffer, which is fine because the final read
// overwrites it.
int PaintCreateMaskDrawRevealTile(int tile, const PaintContext* c, PaintBuffer* s, PaintBuffer* m,
                                  PaintBuffer* r, GLenum buffer) {
    if (!PaintCreateMaskReplacementTile(tile, c, s, m, r, buffer)) return 0;
    Begin(buffer, tile);
    // Opens red only, so the green value just composed is not overwritten by the mask.
    glColorMask(1, 0, 0, 0);
    PaintDisplayTile(m, buffer, tile);
    glColorMask(1, 1, 1, 0);
    PaintReadTile(buffer, r, tile);
    return 1;
}

// Makes the picture with the mask tint over it. The mask goes into alpha first, then the picture
// is drawn with alpha locked, then the tint is filled over it by that alpha. With mask 0.8 and
// opacity 0.5 the weight is 0.4, giving 0.4 tint + 0.6 picture.
void PaintCreateMaskDestTile(int tile, float opacity, PaintBuffer* d, PaintBuffer* r,
                             PaintBuffer* x, int channel, const uint16_t colour[4], GLenum buffer) {
    Begin(buffer, tile);
    PaintWriteMaskInAlphaTile(tile, r, channel, opacity, buffer);
    PaintSetDrawBuffer(buffer);
    glColorMask(1, 1, 1, 0);
    PaintDisplayTile(d, buffer, tile);
    p_setColorRGBA({colour[0], colour[1], colour[2], colour[3]});
    glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    glEnable(GL_BLEND);
    kqPushPixelCoord();
    kqFillRectr(PaintGetTileCanvas(tile));
    kqPopPixelCoord();
    glDisable(GL_BLEND);
    PaintReadTile(buffer, x, tile);
}

int PaintCreateBothRevealTile(int tile, const PaintContext* c, PaintBuffer* m, PaintBuffer* both,
                              GLenum buffer) {
    // Works on a copy of the context forced to an opaque, unfiltered solid, so the mask painted
    // along with the picture gets the plain mask value whatever medium the picture uses.
    PaintContext solid = *c;
    solid.medium = PAINT_MEDIUM_SOLID;
    solid.brush_colour = 100;
    solid.filter = 0;
    return PaintCreateMaskDrawRevealTile(tile, &solid, m, m, both, buffer);
}

int MakePrepareRevealTile(int tile, const PaintContext* c, PaintBuffer* s, PaintBuffer* d,
                          PaintBuffer* r, PaintBuffer* m, PaintBuffer* dm, GLenum buffer) {
    switch (c->mask_mode) {
    case PAINT_MASK_OFF:
        return PaintCreateRevealTile(tile, c, s, d, r, buffer);
    case PAINT_MASK_DRAW: {
        if (!PaintCreateMaskDrawRevealTile(tile, c, s, m, r, buffer)) return 0;
        const uint16_t colour[4] = {c->mask_colour.r, c->mask_colour.g, c->mask_colour.b,
                                    c->mask_colour.a};
        // Channel 2 is the reveal's green, so this picture shows the tint as it will look after a
        // full dab, not as the mask stands now. Without a buffer for it the step is skipped and
        // the tile still succeeds.
        if (dm)
            PaintCreateMaskDestTile(tile, c->mask_transparent ? 0.5f : 1.0f, d, r, dm, 2, colour,
                                    buffer);
        return 1;
    }
    case PAINT_MASK_USE:
        return PaintCreateMaskUseRevealTile(tile, c, s, d, m, r, buffer);
    default:
        return RasterRefuse("mask mode out of range");
    }
}

// Prepares each tile of rect and restores the buffers' active rectangles, the tiles' active region
// and the GL state afterwards. The early refusals come before any of these are changed.
int PaintDoPrepareRectBufs(const Rect* rect, const PaintContext* c, GLenum buffer, PaintBuffer* d,
                           PaintBuffer* m) {
    if (!CodesValid(c)) return 0;
    PaintBuffer* s = PaintGetRevealSource(c, d, m);
    if (!s || !d || !PaintRevealPBuf) return RasterRefuse("a buffer of the preparation is missing");
    if (c->mask_mode != PAINT_MASK_OFF && !m) return RasterRefuse("no mask buffer");
    // Allows the missing-filter message once more for this preparation; later tiles stay quiet.
    filterMissingSaid = false;
    ActiveGuard guard;
    for (PaintBuffer* b : {s, d, PaintRevealPBuf, m, PaintDestMaskBufferPBuf, PaintShowPBuf,
                           PaintShowZoomedPBuf, PaintBothRevealPBuf})
        guard.Keep(b);
    // Copied by value, because the next call replaces the region that the pointer refers to.
    const Rect region = *TileGetActiveRegion();
    TileSetActiveRegion(rect);
    // The tile steps leave colour masks, scissors, clear colours and blend functions changed. This
    // one bracket undoes them, so the steps need not restore each setting themselves.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT | GL_PIXEL_MODE_BIT);
    int ok = 1;
    // A refused tile ends the loop through ok, not through a return, so the GL state and active
    // region below are still restored.
    for (int t = TileFirst(); ok && t <= TileLast(); t++) {
        guard.SetAll(PaintGetWindow(t));
        if (PaintIsRevealMedium(c))
            ok = MakePrepareRevealTile(t, c, s, d, PaintRevealPBuf, m, PaintDestMaskBufferPBuf,
                                       buffer);
        // Runs even for media that have no reveal of their own, except morph, since painting the
        // mask along with the picture still needs its two-channel reveal.
        if (ok && c->both && c->medium != PAINT_MEDIUM_MORPH && PaintBothRevealPBuf && m) {
            const int locked = PaintLockBuffer(m);
            ok = PaintCreateBothRevealTile(t, c, m, PaintBothRevealPBuf, buffer);
            if (locked) PaintUnlockBuffer(m);
        }
    }
    glPopAttrib();
    TileSetActiveRegion(&region);
    return ok;
}

int PaintDoPrepareRect(const Rect* rect, const PaintContext* c, GLenum buffer) {
    return PaintDoPrepareRectBufs(rect, c, buffer, PaintDestinationPBuf, PaintMaskPBuf);
}

// draw and fill may be the same buffer: the picture is drawn to the screen buffer first and read
// back second, so the screen-resolution copy then replaces what the buffer held.
void PaintZoomBuffer(PaintBuffer* draw, PaintBuffer* fill, GLenum buffer) {
    if (!draw || !fill) return;
    PaintDisplayZPCanvas(draw, buffer);
    PaintSetReadBuffer(buffer);
    PaintReadVerbatim(buffer, fill, PaintGetZPCanvas());
}

namespace {

void MaskCopy(GLenum buffer) {
    if (!PaintMaskPBuf || !PaintMaskZoomedPBuf) return;
    PaintWriteMaskInAlphaTile(TILE_DUMMY, PaintMaskPBuf, 1, 1.0f, buffer);
    PaintReadVerbatim(buffer, PaintMaskZoomedPBuf, PaintGetZPCanvas());
}

void ShowCopy(GLenum buffer, bool maskUse) {
    if (!PaintShowZoomedPBuf) return;
    // Source 0 shows the mask, whose scaled value goes into the copy's alpha. The other sources
    // show a picture, which gets a uniform alpha of 0.5 and so weighs half in a blend by alpha.
    if (PaintShowSource == 0) {
        if (PaintMaskPBuf)
            PaintWriteMaskInAlphaTile(TILE_DUMMY, PaintMaskPBuf, 1, PaintShowTransparencyValue,
                                      buffer);
    } else {
        if (maskUse) glColorMask(1, 1, 1, 0);
        PaintDisplayZPCanvas(PaintShowPBuf, buffer);
        glColorMask(0, 0, 0, 1);
        glClearColor(0, 0, 0, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(1, 1, 1, 0);
    }
    PaintReadVerbatim(buffer, PaintShowZoomedPBuf, PaintGetZPCanvas());
}

} // namespace

// Applies to the whole view only. The reveal buffer is replaced by its zoomed copy just in the
// cases where PaintSetupBuffers loads GL_BACK from another buffer (show or both); a new case here
// must keep to that, or the dab source would come from an already zoomed picture.
void PaintPrepareZoomedBuffers(int tile, const PaintContext* c, GLenum buffer) {
    if (tile != TILE_DUMMY) return;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintScissor(PaintGetZPCanvas());
    const bool reveal = PaintIsRevealMedium(c);
    switch (c->mask_mode) {
    case PAINT_MASK_DRAW:
        if (reveal)
            PaintZoomBuffer(PaintDestMaskBufferPBuf, PaintDestMaskBufferPBuf, buffer);
        else
            PaintZoomBuffer(PaintDestinationPBuf, PaintRevealPBuf, buffer);
        break;
    case PAINT_MASK_USE:
        if (c->show) {
            ShowCopy(buffer, true);
            if (reveal)
                PaintZoomBuffer(PaintRevealPBuf, PaintRevealPBuf, buffer);
            else
                MaskCopy(buffer);
        } else if (reveal && c->both) {
            PaintZoomBuffer(PaintRevealPBuf, PaintRevealPBuf, buffer);
        } else {
            MaskCopy(buffer);
        }
        break;
    case PAINT_MASK_OFF:
        if (c->show) {
            PaintZoomBuffer(PaintRevealPBuf, PaintRevealPBuf, buffer);
            ShowCopy(buffer, false);
        }
        if (reveal && c->both) PaintZoomBuffer(PaintRevealPBuf, PaintRevealPBuf, buffer);
        break;
    default:
        break;
    }
    glPopAttrib();
}

void PaintSetupBuffers(int tile, const PaintContext* c, PaintBuffer* reveal,
                       PaintBuffer* destination, PaintBuffer* mask, PaintBuffer* bothReveal) {
    const bool isReveal = PaintIsRevealMedium(c);
    switch (c->mask_mode) {
    case PAINT_MASK_DRAW:
        PaintDisplayCanvas(isReveal ? reveal : mask, GL_BACK, tile, 1);
        break;
    case PAINT_MASK_OFF:
    case PAINT_MASK_USE:
        // Show is tested before both, so with the two switched on GL_BACK gets the plain
        // destination. With neither set and no reveal medium, GL_BACK is left as it is.
        if (c->show) {
            PaintDisplayCanvas(destination, GL_BACK, tile, 1);
        } else if (c->both) {
            glPushAttrib(GL_COLOR_BUFFER_BIT);
            PaintDisplayCanvas(bothReveal, GL_BACK, tile, 1);
            // Refreshes red from the mask as it is now, while green keeps the full-dab value
            // prepared earlier.
            glColorMask(1, 0, 0, 0);
            PaintDisplayCanvas(mask, GL_BACK, tile, 1);
            glPopAttrib();
        } else if (isReveal) {
            PaintDisplayCanvas(reveal, GL_BACK, tile, 1);
        }
        break;
    default:
        break;
    }
}

namespace {

bool Within(const Rect* inner, const Rect* outer) {
    return inner && outer && inner->x1 >= outer->x1 && inner->y1 >= outer->y1 &&
           inner->x2 <= outer->x2 && inner->y2 <= outer->y2;
}

// Whether the whole preparation ends by drawing the reveal over every pixel its tiles touch:
// mask off without show or both, the reveal drawn at zoom 1 over the zoomed canvas, and every
// tile's canvas inside that canvas. Its tiles then need not be drawn one by one.
bool RevealDrawnAfter(const PaintContext* c) {
    if (c->mask_mode != PAINT_MASK_OFF || c->show || c->both || !PaintIsRevealMedium(c))
        return false;
    if (ViewingGetAppliedZoom() != 1.0f) return false;
    const Rect zp = *PaintGetZPCanvas();
    if (zp.x2 < zp.x1 || zp.y2 < zp.y1) return false;
    for (int t = TileFirst(); t <= TileLast(); t++)
        if (!Within(PaintGetTileCanvas(t), &zp)) return false;
    // With no tiles the loop above passes without checking anything, so an empty set is excluded
    // here.
    return TileGetNbTiles() > 0;
}

} // namespace

// Returns 1 or 0, and on a refusal skips the zoomed copies and the load of GL_BACK. In the
// geometry menu only the reveal tiles are prepared. The cursor shape is restored on both outcomes.
int PrepareBuffers(int tile, const PaintContext* c) {
    // Frame-sized draws between clears and reads: a kept texture spares the software GL a fresh
    // frame-sized texture (and its page faults on a frame's first visit) for every draw.
    KqKeptPixels kept;
    const int shape = CursorCurrent;
    CursorChange(0);
    int ok;
    if (PaintMenu == PAINT_MENU_GEOMETRY) {
        ok = PaintDoPrepareRect(PaintGetWindow(tile), c, GL_BACK);
    } else {
        PaintSaveBuffers();
        PaintRevealMemoryBegin(tile == TILE_DUMMY && RevealDrawnAfter(c));
        ok = PaintDoPrepareRect(PaintGetWindow(tile), c, GL_BACK);
        // Closes the in-memory bracket before ok is looked at, so a refused preparation cannot
        // leave it open.
        PaintRevealMemoryEnd();
        if (ok && tile == TILE_DUMMY) {
            PaintPrepareZoomedBuffers(TILE_DUMMY, c, GL_BACK);
            PaintSetupBuffers(TILE_DUMMY, c, PaintRevealPBuf, PaintDestinationPBuf, PaintMaskPBuf,
                              PaintBothRevealPBuf);
        }
    }
    CursorChange(shape);
    return ok ? 1 : 0;
}

// ---- Dispatch ----

int PaintIsSolidOpaque(const PaintContext* c) {
    return c->medium == PAINT_MEDIUM_SOLID && c->brush_colour == 100 && c->filter == 0 &&
           c->mask_mode != PAINT_MASK_USE;
}

namespace {

using Painter = void (*)(const PaintContext*, const Rect*);

// Covers only the media that do not paint from a reveal; solid, clone, restore, wash and shade are
// dispatched in PaintCanvasStroke. A new medium of this kind needs a case here and a painter in
// both caller lists, in the same argument order.
void ByMedium(const PaintContext* c, const Rect* canvas, Painter smear, Painter drag, Painter morph,
              Painter impression, Painter stamp) {
    switch (c->medium) {
    case PAINT_MEDIUM_SMEAR:
    case PAINT_MEDIUM_RECURSIVE_CLONE:
        smear(c, canvas);
        break;
    case PAINT_MEDIUM_DRAG:
        drag(c, canvas);
        break;
    case PAINT_MEDIUM_MORPH:
        morph(c, canvas);
        break;
    case PAINT_MEDIUM_IMPRESSION:
        impression(c, canvas);
        break;
    case PAINT_MEDIUM_STAMP:
        stamp(c, canvas);
        break;
    default:
        RasterRefuse("medium out of range");
    }
}

} // namespace

void PaintProcMaskOffStroke(const PaintContext* c, const Rect* canvas) {
    ByMedium(c, canvas, PaintSmearStroke, PaintDragStroke, PaintMorphStroke, PaintImpressionStroke,
             PaintStampStroke);
}

void PaintProcMaskUseStroke(const PaintContext* c, const Rect* canvas) {
    PaintProcMaskOffStroke(c, canvas);
}

void PaintProcMaskDrawStroke(const PaintContext* c, const Rect* canvas) {
    ByMedium(c, canvas, PaintSmearMaskDrawStroke, PaintDragMaskDrawStroke, PaintMorphMaskDrawStroke,
             PaintImpressionMaskDrawStroke, PaintStampMaskDrawStroke);
}

void PaintProcStroke(const PaintContext* c, const Rect* canvas) {
    switch (c->mask_mode) {
    case PAINT_MASK_OFF:
        PaintProcMaskOffStroke(c, canvas);
        break;
    case PAINT_MASK_DRAW:
        PaintProcMaskDrawStroke(c, canvas);
        break;
    case PAINT_MASK_USE:
        PaintProcMaskUseStroke(c, canvas);
        break;
    default:
        RasterRefuse("mask mode out of range");
    }
}

// Media without a reveal go to PaintProcStroke; the others choose between a solid and a general
// reveal painter. The mask mode needs no default case because CodesValid has already limited it.
void PaintCanvasStroke(const PaintContext* c, const Rect* canvas) {
    if (!CodesValid(c)) {
        PointerFlowFunction = PointerFlowPaint; // a synthetic flow set up for it is dropped
        return;
    }
    SaveBuffersMaskMode = c->mask_mode;
    if (!PaintIsRevealMedium(c)) {
        PaintProcStroke(c, canvas);
        return;
    }
    const int solid = PaintIsSolidOpaque(c);
    switch (c->mask_mode) {
    case PAINT_MASK_OFF:
        (solid ? PaintSolidOpaqueStroke : PaintRevealStroke)(c, canvas);
        break;
    case PAINT_MASK_DRAW:
        (solid ? PaintSolidOpaqueMaskDrawStroke : PaintRevealMaskDrawStroke)(c, canvas);
        break;
    case PAINT_MASK_USE:
        // No solid variant is needed, since PaintIsSolidOpaque is 0 in this mode. The reveal
        // already has the masked areas mixed back to the destination, so the ordinary reveal
        // painter respects the mask.
        PaintRevealStroke(c, canvas);
        break;
    }
}

// Must be paired with PaintEndBrushLoop, which turns pixel coordinates back on and restores the
// cursor. The enable flag is read before it is cleared, or the end would restore 0.
void PaintBeginBrushLoop() {
    glDisable(GL_DITHER);
    CursorOff();
    if (PaintEngineHook.removeCursor) PaintEngineHook.removeCursor();
    saveCursorOn = PaintGetCursorEnable();
    PaintSetCursorEnable(0);
    kqDisablePixelCoord();
}

void PaintEndBrushLoop() {
    kqEnablePixelCoord();
    PaintSetCursorEnable(saveCursorOn);
    PointerSetXY(PointerX, PointerY);
    CursorOn();
}

// Movement on either axis makes a dab due at once, whatever the interval. A still pen gets one
// only in continuous mode, and the comparison is strict: with an interval of 100000, 100000
// elapsed microseconds give 0 and 100001 give 1. The clock is only read here, not restarted.
int PaintCheckApplyBrush(int contAirbrush, uint32_t intervalUsec, int, int, int, int) {
    if (FloatPointerDeltaX != 0 || FloatPointerDeltaY != 0) return 1;
    if (contAirbrush) return PaintGetElapsedUsec() > intervalUsec;
    return 0;
}
