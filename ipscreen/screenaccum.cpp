// Weighted sums of whole images in the graphics accumulation buffer; see screenaccum.h.
#include "ipscreen/screenaccum.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "display/glformats.h"
#include "display/kqgl.h"
#include "display/tiling.h"
#include "frame/colordepth.h"

namespace {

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

const Codes& CodesFor(bool encoded) {
    static const Codes linear(false), srgb(true);
    return encoded ? srgb : linear;
}

constexpr double kLift = 2.0; // levels added to the remainder
bool runEncoded = false;
std::vector<uint8_t> first, second;

// The sample that a pair of reads (the codes, then the lifted remainder) stands for, by the two
// codes, for one encoding and one rounding: a lookup where the sum of two levels would take a
// dozen operations per sample.
struct PairTable {
    uint8_t sample[256][256];
    PairTable(const Codes& codes, bool truncate) {
        for (int a = 0; a < 256; a++)
            for (int b = 0; b < 256; b++) {
                const double s = codes.level[a] + codes.level[b] - kLift;
                // The two reads carry a sum to about a tenth of a level: whole sums are taken
                // as whole before truncating.
                const int n = truncate ? (int)std::floor(s + 0.15) : (int)std::lround(s);
                sample[a][b] = (uint8_t)std::clamp(n, 0, 255);
            }
    }
};

const PairTable& PairsFor(bool encoded, bool truncate) {
    static std::unique_ptr<PairTable> tables[2][2];
    std::unique_ptr<PairTable>& t = tables[encoded][truncate];
    if (!t) t = std::make_unique<PairTable>(CodesFor(encoded), truncate);
    return *t;
}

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

} // namespace

bool ScreenAccumEncoded() {
    return ColourBufferIsSrgb();
}

void ScreenAccumPrepare(ScreenAccumImage* image, const void* frame, long bytes, int fmt,
                        bool encoded) {
    const Codes& codes = CodesFor(encoded);
    image->fmt = fmt;
    image->coarse.resize((size_t)bytes);
    image->fine.resize(encoded ? (size_t)bytes : 0);
    // Plain restricted pointers: through the vectors, every byte stored could be one of the
    // tables' or the frame's, and each lookup would load them all again.
    const uint8_t* __restrict s = static_cast<const uint8_t*>(frame);
    const uint8_t* __restrict coarse = codes.coarse;
    const uint8_t* __restrict fine = codes.fine;
    uint8_t* __restrict c = image->coarse.data();
    uint8_t* __restrict f = image->fine.data();
    if (encoded)
        for (long i = 0; i < bytes; i++) {
            c[i] = coarse[s[i]];
            f[i] = fine[s[i]];
        }
    else
        for (long i = 0; i < bytes; i++)
            c[i] = coarse[s[i]];
}

void ScreenAccumBegin(bool encoded) {
    runEncoded = encoded;
    glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    // Whole frames of the operators are packed: rows are not padded to four bytes.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glColorMask(1, 1, 1, 0);
    glClearAccum(0, 0, 0, 0);
    glPixelZoom(1.0f, 1.0f);
}

void ScreenAccumEnd() {
    glPopClientAttrib();
    glPopAttrib();
}

void ScreenAccumTile(int t) {
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    TileSetScrMask(t);
    glClear(GL_ACCUM_BUFFER_BIT);
}

void ScreenAccumAdd(const ScreenAccumImage& image, int t, int dx, int dy, float weight,
                    bool stretch) {
    for (const std::vector<uint8_t>* part : {&image.coarse, &image.fine}) {
        if (part->empty()) continue;
        lrectwriteTileAt(const_cast<uint8_t*>(part->data()), t, image.fmt, dx, dy);
        if (stretch) StretchEdges(t, dx, dy);
        glAccum(GL_ACCUM, weight);
    }
}

void ScreenAccumReturn(int t, float factor, void* frame, int fmt, int width, const Rect& clip,
                       bool truncate, bool keep) {
    const Rect v = *TileGetViewport(t), im = *TileGetOrthoCoord(t);
    const int w = getRectWidth(&v), h = getRectHeight(&v);
    first.resize((size_t)w * h * 4); // wholly read back whenever they are used
    second.resize((size_t)w * h * 4);
    if (factor != 0.0f) {
        glAccum(GL_RETURN, factor);
        glReadPixels(v.x1, v.y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, first.data());
        // What the returned codes left out, lifted: the sum less the codes just read.
        const float lift = (float)(kLift / 255.0) / factor;
        glAccum(GL_ACCUM, -1.0f / factor);
        glAccum(GL_ADD, lift);
        glAccum(GL_RETURN, factor);
        glReadPixels(v.x1, v.y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, second.data());
        if (keep) {
            // The same steps backwards: they take off exactly what they added.
            glAccum(GL_ADD, -lift);
            kqDrawPixels(v.x1, v.y1, v.x2, v.y2, GL_RGBA, GL_UNSIGNED_BYTE, first.data());
            glAccum(GL_ACCUM, 1.0f / factor);
        }
    }
    const int el = ClrGetNbOfElements(fmt), colour = std::min(el, 3);
    // Nothing returned (a zero factor) is a zero sum.
    const PairTable* pairs = factor != 0.0f ? &PairsFor(runEncoded, truncate) : nullptr;
    uint8_t* out = static_cast<uint8_t*>(frame);
    for (int y = std::max(im.y1, clip.y1); y <= std::min(im.y2, clip.y2); y++)
        for (int x = std::max(im.x1, clip.x1); x <= std::min(im.x2, clip.x2); x++) {
            const size_t at = ((size_t)(y - im.y1) * w + (size_t)(x - im.x1)) * 4;
            uint8_t* p = out + ((long)y * width + x) * el;
            for (int c = 0; c < colour; c++)
                p[c] = pairs ? pairs->sample[first[at + c]][second[at + c]] : 0;
        }
}

void ScreenAccumTileDone(int t) {
    const Rect& r = TileGetScrMask(t)->scrMask;
    glReadBuffer(GL_FRONT);
    glColorMask(1, 1, 1, 1);
    kqCopyPixels(r.x1, r.y1, r.x2, r.y2, r.x1, r.y1, GL_COLOR);
    glColorMask(1, 1, 1, 0);
}
