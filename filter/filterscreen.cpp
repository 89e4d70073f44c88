// The graphics path of a matrix stage: the board's accumulation buffer sums the displaced
// source, one screen tile of the active rectangle at a time. The weights are scaled by one over
// the larger of the positive and the negative weights' sums so that the running sum stays
// within the buffer's range, and the scale is undone on return. Where a displaced tile leaves
// part of its margins uncovered (at the frame's edges), the image's outermost row or column is
// stretched over it, so the edge pixels repeat outwards as on the direct path.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "display/kqgl.h"
#include "display/tiling.h"
#include "filter/filterint.h"
#include "frame/colordepth.h"

namespace {

struct ScreenCell {
    float w;
    int a, b;
};

// Stretches the drawn image's outermost columns, then rows (corners included), over the part
// of tile t's screen mask that the image displaced by (dx, dy) left uncovered.
void StretchEdges(int t, int dx, int dy) {
    Rect drawn, image;
    if (!TileGetWriteRegions(t, dx, dy, &drawn, &image)) return;
    const Rect m = TileGetScrMask(t)->scrMask;
    const int left = drawn.x1 - m.x1, right = m.x2 - drawn.x2;
    const int below = drawn.y1 - m.y1, above = m.y2 - drawn.y2;
    if (left > 0) {
        glPixelZoom((float)left, 1.0f);
        kqCopyPixels(drawn.x1, drawn.y1, drawn.x1, drawn.y2, m.x1, drawn.y1, GL_COLOR);
    }
    if (right > 0) {
        glPixelZoom((float)right, 1.0f);
        kqCopyPixels(drawn.x2, drawn.y1, drawn.x2, drawn.y2, drawn.x2 + 1, drawn.y1, GL_COLOR);
    }
    if (below > 0) {
        glPixelZoom(1.0f, (float)below);
        kqCopyPixels(m.x1, drawn.y1, m.x2, drawn.y1, m.x1, m.y1, GL_COLOR);
    }
    if (above > 0) {
        glPixelZoom(1.0f, (float)above);
        kqCopyPixels(m.x1, drawn.y2, m.x2, drawn.y2, m.x1, drawn.y2 + 1, GL_COLOR);
    }
    glPixelZoom(1.0f, 1.0f);
}

// Mesa's window buffers are sRGB-encoded, and its accumulation reads them as linear values and
// returns the sum encoded again, whatever GL_FRAMEBUFFER_SRGB says. An 8-bit code cannot carry
// every linear level exactly (codes lie up to 2.3 levels apart at the bright end), so each
// sample goes in as two codes whose linear values add up to it (a coarse one and a dark one,
// where codes lie a tenth of a level apart), and the returned sum is read twice: once as it
// is, then its remainder (lifted by two levels so that it is never negative) from what the
// first read left. On a linear buffer the same steps give the coarse code and an empty
// remainder.
struct Codes {
    double level[256]; // linear level of each code
    uint8_t coarse[256], fine[256];
    explicit Codes(bool srgb) {
        for (int c = 0; c < 256; c++) {
            const double v = c / 255.0;
            level[c] =
                srgb ? 255.0 * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4)) : c;
        }
        for (int v = 0; v < 256; v++) {
            int c = 255;
            while (c > 0 && level[c] > v + 1e-9)
                c--;
            coarse[v] = (uint8_t)c;
            const double rest = v - level[c];
            int best = 0;
            for (int f = 1; f < 256; f++)
                if (std::fabs(level[f] - rest) < std::fabs(level[best] - rest)) best = f;
            fine[v] = (uint8_t)best;
        }
    }
};

constexpr double kLift = 2.0; // levels added to the remainder

} // namespace

bool FilterScreenSrgb() {
    GLint encoding = GL_LINEAR;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_BACK_LEFT,
                                          GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    while (glGetError() != GL_NO_ERROR) {
    }
    return encoding == GL_SRGB;
}

void FilterConvolveScreen(const FrameHeader* src, const FrameHeader* dst, const MatrixInfo* m) {
    FILTER_ASSERT(isRectEqual(&src->active, &dst->active),
                  "isRectEqual(&SourceFh->active, &DestinationFh->active)");
    FILTER_ASSERT(src->width == dst->width, "SourceFh->width == DestinationFh->width");
    FILTER_ASSERT(src->height == dst->height, "SourceFh->height == DestinationFh->height");
    FILTER_ASSERT(src->depth == 8, "src->depth == 8");
    if (src->active.y2 < src->active.y1 || src->active.x2 < src->active.x1) return;
    const int h = m->Size / 2;
    std::vector<ScreenCell> cells;
    double pos = 0, neg = 0;
    for (int b = 5 - h; b <= 5 + h; b++)
        for (int a = 5 - h; a <= 5 + h; a++)
            if (const float w = m->Matrix[a][b]; w != 0.0f) {
                cells.push_back({w, a, b});
                (w > 0 ? pos : neg) += std::fabs((double)w);
            }
    const double top = std::max(pos, neg);
    const float l = top > 0 ? (float)(1.0 / top) : 1.0f;

    // The tiling of the rectangle with the reach of an 11 x 11 matrix on every side; the
    // caller's tiling comes back afterwards.
    const Rect savedActive = *TileGetActiveRegion();
    int ml, mr, mt, mb;
    TileGetMargin(&ml, &mr, &mt, &mb);
    TileSetMargin(5, 5, 5, 5);
    TileSetActiveRegion(&src->active);
    // A word-aligned tiling lays its tiles from the frame's origin, whatever the region's
    // corner: then it covers the frame from the origin to the rectangle's far corner.
    const Rect* first = TileGetOrthoCoord(TileFirst());
    if (first->x1 != src->active.x1 || first->y1 != src->active.y1) {
        const Rect reach{0, 0, src->active.x2, src->active.y2};
        TileSetActiveRegion(&reach);
    }

    static const Codes linear(false), srgb(true);
    const bool encoded = FilterScreenSrgb();
    const Codes& codes = encoded ? srgb : linear;
    const size_t bytes = (size_t)src->size;
    std::vector<uint8_t> coarse(bytes), fine(bytes), sum(bytes), rest(bytes);
    const uint8_t* s = (const uint8_t*)src->buffer;
    for (size_t i = 0; i < bytes; i++) {
        coarse[i] = codes.coarse[s[i]];
        fine[i] = codes.fine[s[i]];
    }

    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    // Whole frames of the operators are packed: rows are not padded to four bytes.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glColorMask(1, 1, 1, 0);
    glClearAccum(0, 0, 0, 0);
    glClearColor(0, 0, 0, 0);
    glPixelZoom(1.0f, 1.0f);
    const float back = (float)((double)m->Gain / 100.0) / l;
    for (int t = TileFirst(); t <= TileLast(); t++) {
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        TileSetScrMask(t);
        glClear(GL_ACCUM_BUFFER_BIT);
        for (const ScreenCell& c : cells)
            for (std::vector<uint8_t>* part : {&coarse, &fine}) {
                if (part == &fine && !encoded) continue; // a linear buffer takes every level
                lrectwriteTileAt(part->data(), t, src->fmt, c.a - 5, c.b - 5);
                StretchEdges(t, c.a - 5, c.b - 5);
                glAccum(GL_ACCUM, c.w * l);
            }
        if (cells.empty()) {
            // Nothing summed: the tile returns black, as the direct path's empty sums do.
            glClear(GL_COLOR_BUFFER_BIT);
            lrectreadTile(sum.data(), t, dst->fmt);
            glAccum(GL_ADD, (float)(kLift / 255.0) / back);
        } else {
            glAccum(GL_RETURN, back);
            lrectreadTile(sum.data(), t, dst->fmt);
            // What the returned codes left out, lifted: the sum less the codes just read.
            glAccum(GL_ACCUM, -1.0f / back);
            glAccum(GL_ADD, (float)(kLift / 255.0) / back);
        }
        glAccum(GL_RETURN, back);
        lrectreadTile(rest.data(), t, dst->fmt);
        // The back buffer is given back what the screen shows, so that no later swap brings a
        // tile into view.
        const Rect& r = TileGetScrMask(t)->scrMask;
        glReadBuffer(GL_FRONT);
        glColorMask(1, 1, 1, 1);
        kqCopyPixels(r.x1, r.y1, r.x2, r.y2, r.x1, r.y1, GL_COLOR);
        glColorMask(1, 1, 1, 0);
    }
    glPopClientAttrib();
    glPopAttrib();
    TileSetMargin(ml, mr, mt, mb);
    TileSetActiveRegion(&savedActive);

    // The rectangle's colour channels: the two reads' levels added, truncated and clamped as
    // the direct path does (alpha and the pixels outside the rectangle stay the destination's).
    const int colour = FilterColourElements(src->fmt);
    const Rect& r = dst->active;
    for (int y = r.y1; y <= r.y2; y++) {
        const long row = (long)y * dst->rowInc;
        uint8_t* out = (uint8_t*)dst->buffer + row;
        for (long x = (long)r.x1 * dst->inc; x <= (long)r.x2 * dst->inc; x += dst->inc)
            for (int c = 0; c < colour; c++) {
                const size_t i = (size_t)(row + x + c);
                const double v = codes.level[sum[i]] + codes.level[rest[i]] - kLift;
                out[x + c] = (uint8_t)std::clamp((int)std::max(v + 1e-6, -1.0), 0, 255);
            }
    }
}
