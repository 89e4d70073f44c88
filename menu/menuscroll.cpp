// Scroll strips: display, drag or tap, and the pressure-driven arrow.
#include "menu/menuscroll.h"

#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "menu/menu.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Draws a strip of square tiles into the current item's canvas and turns pen movement into
// scrolling or a choice. The display step copies the canvas into the record and derives direction,
// size and a valid offset from it. Picking, tapping and clamping all read those stored fields, so
// a strip must be displayed once before it is picked. The offset is the state they share: a drag
// moves it within limits, while the arrow moves it freely and leaves the clamping to the next
// display.
void Colour(int index) {
    const uint32_t c = MenuColors[index & 0xff].displayed;
    glColor4ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8), 255);
}

// The image is scaled to the tile by pixel zoom, so a 64-pixel source in a 40-pixel tile is drawn
// at 0.625. An entry without pixels or size draws nothing, and the caller still outlines its
// place.
void DrawTile(const ScrollButtonEntry& e, int x, int y, int side) {
    if (!e.pixels || e.size <= 0) return;
    const float z = float(side) / float(e.size);
    glPixelZoom(z, z);
    if (e.channelRouting) kqRewireChnls(e.channelRouting);
    const bool mask = e.format == GL_ALPHA;
    // A mask goes into the alpha channel alone, leaving the background colours for the blend
    // below. Any other format writes colour alone.
    glColorMask(mask ? GL_FALSE : GL_TRUE, mask ? GL_FALSE : GL_TRUE, mask ? GL_FALSE : GL_TRUE,
                mask ? GL_TRUE : GL_FALSE);
    // Rows are packed without padding. At GL's default alignment of 4, an image whose row length
    // is not a multiple of 4 bytes would come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(x, y);
    glDrawPixels(e.size, e.size, GLenum(e.format), GL_UNSIGNED_BYTE, e.pixels);
    if (e.channelRouting) kqUnwireChnls();
    glPixelZoom(1, 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    if (mask) {
        // The mask shows as white over the background.
        glEnable(GL_BLEND);
        // The alpha just written weighs white against what is already there: 255 gives white, 0
        // keeps the background. Alpha writes are off by now, so the rectangle leaves the mask as
        // it is.
        glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
        glColor4f(1, 1, 1, 1);
        glRecti(x, y, x + side, y + side);
        glDisable(GL_BLEND);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

} // namespace

int ScrollTileSide(const ScrollButtonRecord* s) {
    return s->horizontal ? s->height : s->width;
}

// Ten tiles of 50 in a width of 320 allow -180 to 0; the same strip standing vertically allows 0
// to 180. A strip shorter than its canvas returns early because std::clamp needs its low bound not
// above its high one.
int32_t ScrollClampOffset(const ScrollButtonRecord* s, int32_t offset) {
    const int side = ScrollTileSide(s);
    const int32_t length = int32_t(side) * s->count;
    if (s->horizontal) {
        if (length < s->width) return 0;
        return std::clamp<int32_t>(offset, s->width - length, 0);
    }
    if (length < s->height) return 0;
    return std::clamp<int32_t>(offset, 0, length - s->height);
}

// Vertical entries count down from the top while y grows upwards, hence the reversed subtraction.
// With top 349, offset 80 and side 40, a tap at y 300 gives 129 / 40, entry 3. The side is at
// least 1 to keep the division defined.
int ScrollTapEntry(const ScrollButtonRecord* s, int x, int y) {
    const int side = std::max(ScrollTileSide(s), 1);
    int entry = s->horizontal ? (x - s->offset - s->left) / side : (s->offset + s->top - y) / side;
    if (entry >= s->count) entry = s->count - 1;
    return std::max(entry, 0); // a tap before the first tile (a canvas smaller than its item)
}

void MenuDisplayScrollButton(ScrollButtonRecord* s) {
    s->left = ButtonCanvasLeft;
    s->bottom = ButtonCanvasBottom;
    s->right = ButtonCanvasRight;
    s->top = ButtonCanvasTop;
    s->width = int16_t(s->right - s->left + 1);
    s->height = int16_t(s->top - s->bottom + 1);
    s->horizontal = s->width > s->height ? 1 : 0;
    // Clamping comes before the graphics check, so geometry and offset are valid even when nothing
    // can be drawn.
    s->offset = ScrollClampOffset(s, s->offset);
    if (!GraphicsInitFlag || !MenuItem) return;

    glEnable(GL_SCISSOR_TEST);
    glScissor(s->left, s->bottom, s->width, s->height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const uint32_t bg = MenuColors[MenuItem->inactiveColor].displayed;
    glClearColor(float(bg >> 24 & 0xff) / 255, float(bg >> 16 & 0xff) / 255,
                 float(bg >> 8 & 0xff) / 255, float(bg & 0xff) / 255);
    glClear(GL_COLOR_BUFFER_BIT);

    const int side = ScrollTileSide(s);
    for (int i = 0; i < s->count; ++i) {
        int x, y;
        if (s->horizontal) {
            x = s->left + s->offset + i * side;
            y = s->bottom;
            // A tile partly outside the canvas is still drawn, and the scissor trims it.
            if (!(x > s->left - side && x <= s->right)) continue;
        } else {
            x = s->left;
            // The top row belongs to the canvas, hence the + 1: with top 349, side 40 and no
            // offset, entry 0 covers rows 310 to 349.
            y = s->top + s->offset - (i + 1) * side + 1;
            if (!(y >= s->bottom - side && y < s->top)) continue;
        }
        DrawTile(s->entries[i], x, y, side);
        const bool chosen = s->selection && *s->selection == i;
        if (chosen) {
            GLfloat previous = 1;
            glGetFloatv(GL_LINE_WIDTH, &previous);
            glLineWidth(2);
            Colour(MenuItem->activeColor);
            kqOutRecti(x, y, x + side - 1, y + side - 1);
            glLineWidth(previous);
        } else {
            Colour(MenuItem->inactiveColor);
            kqOutRecti(x, y, x + side - 1, y + side - 1);
        }
    }
    // Masks left their values in alpha, so it is set back to full over the strip; the scissor
    // still confines this clear.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

int MenuPickScrollButton(ScrollButtonRecord* s) {
    const int start = s->horizontal ? PointerX : PointerY;
    int last = start;
    bool dragging = false;
    const int side = ScrollTileSide(s);
    while (MenuDevice.penRead() > 0) {
        const int now = s->horizontal ? PointerX : PointerY;
        // Once begun, a drag stays a drag even if the pen returns to its start. Movement read
        // before the threshold is dropped: 130, 125, 118 scrolls by -7, not -12.
        if (!dragging && std::abs(now - start) >= 11) dragging = true;
        if (dragging && now != last) {
            if (s->horizontal)
                s->offset =
                    std::clamp<int32_t>(s->offset + (now - last), s->width - side * s->count, 0);
            else
                s->offset =
                    std::clamp<int32_t>(s->offset + (now - last), 0, side * s->count - s->height);
            MenuUpdate(s->selection, 1);
        }
        last = now;
    }
    if (dragging) return 0;
    if (s->count <= 0) return 0;
    // The entry is taken from where the pointer ended, not where the press began, and is stored
    // before the update and the callback so that both find the new value.
    if (s->selection) *s->selection = int16_t(ScrollTapEntry(s, PointerX, PointerY));
    MenuUpdate(s->selection, 1);
    if (s->onChoose) s->onChoose();
    return 1;
}

int MenuScrollScrollButton(ScrollButtonRecord* s) {
    if (GraphicsInitFlag) {
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_FRONT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        // The back buffer starts as a copy of the visible picture, so the first swap does not
        // bring up old contents.
        kqCopyPixels(0, 0, GraphicsMaxX, GraphicsMaxY, 0, 0, GL_COLOR);
    }
    const bool forward = PickItem && PickItem->ownValue != 0;
    int pressure;
    while ((pressure = MenuDevice.penRead()) > 0) {
        // Dividing before negating makes both directions equally fast. A pressure of 40 moves 10
        // pixels a reading, and one below 4 does not move the strip.
        s->offset += forward ? pressure / 4 : -(pressure / 4);
        MenuUpdate(s->selection, 0);
        if (GraphicsInitFlag) swapbuffers();
    }
    if (GraphicsInitFlag) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return 0;
}
