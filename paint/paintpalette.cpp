// Strokes on screen areas: the area's own reveal and the stroke dispatch over it.
#include "paint/paintpalette.h"

#include "base/message.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/xgraphics.h"
#include "ipscreen/ipwatermelon.h"
#include "menu/keyboard.h"
#include "paint/paintbuf.h"
#include "paint/paintcanvas.h"
#include "paint/paintdab.h"
#include "paint/paintdebug.h"
#include "paint/paintgl.h"
#include "paint/paintpainters.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"
#include "paint/paintsurface.h"

#include <cstring>
#include <initializer_list>

// Lets one stroke land straight on a piece of the screen, with the front buffer serving as the
// picture. PaintAreaNow builds a context from the page's settings, has PaintCreateRevealPalette
// draw the medium's finished look into the back buffer, and then runs a stroke over the area. The
// reveal has to be there before the stroke starts. The settings are read from globals at each
// call, the held M key among them, so no context outlives its stroke.
void PaintAreaContext(PaintContext* c) {
    std::memset(c, 0, sizeof *c);
    c->medium = (KeyboardStatus & PAINT_KEY_M) ? PaintMedium : PAINT_MEDIUM_SOLID;
    c->mask_mode = PAINT_MASK_OFF;
    c->both = c->show = c->filter = 0;
    c->brush_colour = BrushColorNumeric.value;
    c->paint_colour = PaintColor;
    c->wash_shade_type = paintWashShadeType;
    // The drag painter fills what it picks up outside the area with the wipe colour.
    c->wipe_colour = WipeColor;
    c->brush_colour_source = PAINT_SOURCE_TARGET;
}

int PaintCreateRevealPalette(const Rect* a, const PaintContext* c, GLenum read, GLenum draw) {
    const int kind = c->filter ? 11 : c->medium;
    // Refusal comes before the first GL call, so a medium turned away here leaves the GL state and
    // both buffers as they were.
    if (kind != PAINT_MEDIUM_SOLID && kind != PAINT_MEDIUM_RESTORE && kind != 11 &&
        kind != PAINT_MEDIUM_CLONE && kind != PAINT_MEDIUM_WASH && kind != PAINT_MEDIUM_SHADE &&
        kind != PAINT_MEDIUM_IMPRESSION)
        return 0;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    PaintSetDrawBuffer(draw);
    PaintSetReadBuffer(read);
    PaintScissor(a);
    glColorMask(1, 1, 1, 1);
    int ok = 1;
    switch (kind) {
    case PAINT_MEDIUM_SOLID:
    case PAINT_MEDIUM_RESTORE:
    case 11:
        // On an area, restore and filter reveal the plain paint colour.
        PaintSetClearColorRGBA(c->paint_colour);
        glClear(GL_COLOR_BUFFER_BIT);
        break;
    case PAINT_MEDIUM_CLONE:
        // The mask keeps alpha out of both copies. With CloneX at 7, the pixel read at x 87 lands
        // at x 80, and the scissor cuts off what the shift carries past the area.
        glColorMask(1, 1, 1, 0);
        PaintCopyPixels(read, draw, a);
        // Displaced so that a point shows the area at the point plus the clone offset; the
        // plain copy stays where the displaced one does not reach.
        kqCopyPixels(a->x1, a->y1, a->x2, a->y2, a->x1 - CloneX, a->y1 - CloneY, GL_COLOR);
        break;
    case PAINT_MEDIUM_WASH:
    case PAINT_MEDIUM_SHADE: {
        // Either size serves as scratch. When neither is free, ok drops to 0, which skips the mix
        // below but still reaches the pop.
        PaintBuffer* scratch = PaintGetLockedBuffer(PAINT_BUF_WIDE);
        if (!scratch) scratch = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        if (!scratch) {
            MessageDisplay(PAINT_MSG_REFUSED, "no temporary buffer for the wash or shade");
            ok = 0;
            break;
        }
        PaintCopyPixels(read, draw, a);
        const IpColour16 colour = {c->paint_colour.r, c->paint_colour.g, c->paint_colour.b,
                                   c->paint_colour.a};
        if (kind == PAINT_MEDIUM_WASH)
            IP_ChromaWatermelon(PaintSurfaceBuffer(draw), a, colour, c->wash_shade_type,
                                scratch->Fh.buffer);
        else
            IP_LumaWatermelon(PaintSurfaceBuffer(draw), a, colour, c->wash_shade_type,
                              scratch->Fh.buffer);
        PaintReleaseBuffer(scratch);
        PaintSetReadBuffer(read);
        break;
    }
    case PAINT_MEDIUM_IMPRESSION:
        PaintCopyPixels(read, draw, a);
        break;
    }
    // Mixes the reveal with the untouched picture by way of the draw buffer's alpha. The amount
    // goes into alpha alone, then the original is blended in with weight 1 - alpha while the
    // reveal keeps weight alpha. At amount 25, a reveal of 200 over an original of 100 gives 200 *
    // 0.25 + 100 * 0.75 = 125.
    if (ok && c->brush_colour != 100) {
        glColorMask(0, 0, 0, 1);
        glClearColor(0, 0, 0, float(c->brush_colour) / 100.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColorMask(1, 1, 1, 0);
        glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
        glEnable(GL_BLEND);
        PaintCopyPixels(read, draw, a);
    }
    glPopAttrib();
    return ok;
}

void PaintAreaNow(int16_t left, int16_t right, int16_t bottom, int16_t top) {
    Rect area;
    setRect(&area, left, bottom, right, top);
    PaintContext c;
    PaintAreaContext(&c);
    if (PaintIsRevealMedium(&c) || c.medium == PAINT_MEDIUM_IMPRESSION)
        PaintCreateRevealPalette(&area, &c, GL_FRONT, GL_BACK);
    if (c.medium == PAINT_MEDIUM_IMPRESSION) {
        PaintPaletteImpressionStroke(&c, &area);
        return;
    }
    // Zeroes alpha over the whole screen in both buffers and leaves colour alone. Coming after the
    // reveal, it also wipes the amount that the mix left in the back buffer's alpha.
    if (c.medium == PAINT_MEDIUM_CLONE) {
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        Rect screen;
        setRect(&screen, 0, 0, GraphicsMaxX, GraphicsMaxY);
        PaintScissor(&screen);
        glColorMask(0, 0, 0, 1);
        glClearColor(0, 0, 0, 0);
        for (GLenum b : {GL_FRONT, GL_BACK}) {
            PaintSetDrawBuffer(b);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glPopAttrib();
    }
    PaintCanvasStroke(&c, &area);
}
