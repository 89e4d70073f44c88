// The solid reveal made in memory; see paintrevealmem.h.
//
// The software GL blends the destination over the cleared colour by a fraction in alpha with
// its own fixed-point rounding. Rather than copying that rounding, the tile's first pixels are
// cleared and blended exactly as the tile would be, from two ramps of every byte value, and read
// back: the first gives the table of each channel, the second (the values mixed between the
// channels) checks that each channel's result depends on that channel alone. The whole tile is
// then one table look-up per byte over the processor pool, and one draw of the result.
#include "paint/paintrevealmem.h"

#include "display/kqgl.h"
#include "display/pixtransfer.h"
#include "display/tiling.h"
#include "frame/colordepth.h"
#include "ip/ipsplit.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"

#include <cstdint>
#include <cstring>

namespace {

int inMemory = 1;

// Within one preparation: the table measured for its first tile, and whether the caller draws
// the whole reveal itself afterwards.
// A tile's reveal to make: the window's pixels of d through the table into r.
struct Tile {
    const FrameHeader* d;
    const FrameHeader* r;
    Rect window;
};
constexpr int kMostPending = 64;

// The tiles' rows, one job over the pool for all of them.
void Compose(const uint8_t (*table)[256], const Tile* tiles, int n) {
    long rows[kMostPending + 1] = {0};
    for (int i = 0; i < n; i++)
        rows[i + 1] = rows[i] + getRectHeight(&tiles[i].window);
    IpSplit(
        rows[n], true,
        [&](long first, long count) {
            int t = 0;
            for (long y = first; y < first + count; y++) {
                while (y >= rows[t + 1])
                    t++;
                const Tile& k = tiles[t];
                const int w = getRectWidth(&k.window);
                const int row = k.window.y1 + int(y - rows[t]);
                const uint8_t* s = FrameHeaderPixel(k.d, k.window.x1, row);
                uint8_t* o = FrameHeaderPixel(k.r, k.window.x1, row);
                for (int x = 0; x < w; x++, s += 4, o += 4) {
                    o[0] = table[0][s[0]];
                    o[1] = table[1][s[1]];
                    o[2] = table[2][s[2]];
                    o[3] = table[3][s[3]];
                }
            }
        },
        8, false, long(getRectWidth(&tiles[0].window)) * 8);
}
void Compose(const uint8_t (*table)[256], const Tile& tile) {
    Compose(table, &tile, 1);
}

struct Preparation {
    bool open = false, drawLater = false, measured = false;
    Tile pending[kMostPending];
    int tiles = 0; // made in the table but not yet in memory (drawLater)
    PaintColour colour{};
    int fraction = -1;
    GLenum buffer = 0;
    uint8_t table[4][256];
};
Preparation prep;
long tilesMade = 0;

constexpr int kRamp = 16; // a ramp of 256 values is 16 x 16 pixels; two ramps one above the other

bool SameRect(const Rect& a, const Rect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

bool Byte4(const PaintBuffer* b) {
    return b && b->Fh.buffer && b->Fh.fmt == CLR_FMT_RGBA && b->Fh.depth == 8 && b->Fh.inc == 4;
}

bool Inside(const FrameHeader& fh, const Rect& r) {
    return r.x1 >= 0 && r.y1 >= 0 && r.x2 < fh.width && r.y2 < fh.height && r.x1 <= r.x2 &&
           r.y1 <= r.y2;
}

bool EightBitColour() {
    GLint bits[4];
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
    return bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && (bits[3] == 8 || bits[3] == 0);
}

// The second ramp's value of channel k at ramp index v: every channel differs from the others.
uint8_t Mixed(int v, int k) {
    switch (k) {
    case 0:
        return uint8_t(255 - v);
    case 1:
        return uint8_t(v * 37 + 11);
    case 2:
        return uint8_t(v ^ 0x5a);
    default:
        return uint8_t(v * 101 + 3);
    }
}

// The GL's result of each channel's byte value in table[channel][value]; false when a channel's
// result depends on other channels.
bool Measure(const PaintContext* c, const Rect& canvas, long tilePixels, uint8_t table[4][256]) {
    static uint8_t in[2 * kRamp * kRamp * 4], out[2 * kRamp * kRamp * 4];
    for (int v = 0; v < 256; v++)
        for (int k = 0; k < 4; k++) {
            in[v * 4 + k] = uint8_t(v);
            in[(256 + v) * 4 + k] = Mixed(v, k);
        }
    const int x1 = canvas.x1, y1 = canvas.y1, x2 = x1 + kRamp - 1, y2 = y1 + 2 * kRamp - 1;
    const Rect probe = {x1, y1, x2, y2};
    // The tile's own steps over the probe: clear, fraction into alpha, blended draw.
    PaintScissor(&probe);
    glColorMask(1, 1, 1, 1);
    PaintSetClearColorRGBA(c->paint_colour);
    glClear(GL_COLOR_BUFFER_BIT);
    PaintBlendUnderFraction(c->brush_colour / 100.0f);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    resetPixMode();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The probe's draw takes the path the tile's draw takes (the kept texture or not).
    const int kept = kqDrawPixelsKept(-1);
    if (kept == 1) kqDrawPixelsKept(long(tilePixels) >= 512L * 512L ? 2 : 0);
    kqDrawPixels(x1, y1, x2, y2, GL_RGBA, GL_UNSIGNED_BYTE, in);
    kqDrawPixelsKept(kept);
    glDisable(GL_BLEND);
    kqReadPixels(x1, y1, x2, y2, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glPopClientAttrib();
    for (int v = 0; v < 256; v++)
        for (int k = 0; k < 4; k++)
            table[k][v] = out[v * 4 + k];
    for (int v = 0; v < 256; v++)
        for (int k = 0; k < 4; k++)
            if (out[(256 + v) * 4 + k] != table[k][Mixed(v, k)]) return false;
    return true;
}

} // namespace

void PaintBlendUnderFraction(float fraction) {
    glColorMask(0, 0, 0, 1);
    glClearColor(0, 0, 0, fraction);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(1, 1, 1, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
}

void PaintRevealMemoryBegin(bool drawLater) {
    prep.tiles = 0;
    prep.open = true;
    prep.drawLater = drawLater;
    prep.measured = false;
}

// The tiles waiting for their pixels get them.
static void Flush() {
    if (prep.tiles) Compose(prep.table, prep.pending, prep.tiles);
    prep.tiles = 0;
}

void PaintRevealMemoryEnd() {
    Flush();
    prep.open = prep.drawLater = prep.measured = false;
}

long PaintRevealMemoryTiles() {
    return tilesMade;
}

int PaintRevealInMemory(int on) {
    const int was = inMemory;
    if (on >= 0) inMemory = on ? 1 : 0;
    return was;
}

int PaintSolidRevealInMemory(int tile, const PaintContext* c, PaintBuffer* d, PaintBuffer* r,
                             GLenum buffer) {
    if (!inMemory || !c || c->brush_colour >= 100 || c->brush_colour < 0) return 0;
    if (!Byte4(d) || !Byte4(r) || d->Fh.width != r->Fh.width || d->Fh.height != r->Fh.height)
        return 0;
    const Rect* canvasP = PaintGetTileCanvas(tile);
    const Rect* windowP = PaintGetWindow(tile);
    if (!canvasP || !windowP) return 0;
    const Rect canvas = *canvasP, window = *windowP;
    Rect ws, wi;
    if (!TileGetWriteRegions(tile, 0, 0, &ws, &wi)) return 0;
    // The blended draw must cover the canvas exactly, pixel for pixel from the window.
    if (!SameRect(ws, canvas) || !SameRect(wi, window) ||
        !SameRect(TileGetScrMask(tile)->scrMask, canvas))
        return 0;
    if (!Inside(d->Fh, window) || !Inside(r->Fh, window)) return 0;
    if (getRectWidth(&canvas) < kRamp || getRectHeight(&canvas) < 2 * kRamp) return 0;
    if (!EightBitColour()) return 0;
    const bool same = prep.open && prep.measured && prep.fraction == c->brush_colour &&
                      prep.buffer == buffer &&
                      std::memcmp(&prep.colour, &c->paint_colour, sizeof prep.colour) == 0;
    uint8_t own[4][256];
    uint8_t(*table)[256] = prep.open ? prep.table : own;
    if (!same) {
        Flush(); // the table is measured again: the tiles made with it first
        prep.measured = false;
        if (!Measure(c, canvas, long(getRectWidth(&canvas)) * getRectHeight(&canvas), table)) {
            PaintScissor(&canvas); // the tile is made the GL's way over what the probe left
            return 0;
        }
        if (prep.open) {
            prep.measured = true;
            prep.fraction = c->brush_colour;
            prep.buffer = buffer;
            prep.colour = c->paint_colour;
        }
    }

    if (prep.drawLater && prep.tiles < kMostPending)
        prep.pending[prep.tiles++] = {&d->Fh, &r->Fh, window};
    else
        Compose(table, {&d->Fh, &r->Fh, window});

    // The tile as the blended draw left it: the reveal's colours and the fraction in alpha.
    PaintScissor(&canvas);
    glDisable(GL_BLEND);
    if (!prep.drawLater) {
        glColorMask(1, 1, 1, 1);
        PaintDisplayTile(r, buffer, tile);
    }
    glColorMask(1, 1, 1, 0);
    glClearColor(0, 0, 0, c->brush_colour / 100.0f);
    glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
    tilesMade++;
    return 1;
}
