// Pictures read back from GL against FreeType's renderings of the same glyphs: set pixels,
// distances between the set pixels of two pictures, edges and overlap.
#pragma once

#include <GL/gl.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace rastertest {

struct Raster {
    int w = 0, h = 0;
    std::vector<unsigned char> on;
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && on[size_t(y) * w + x];
    }
};

// dark: the set pixels are the dark ones (text drawn black on white).
inline Raster ReadBack(int w, int h, bool dark = false) {
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> p(size_t(w) * h);
    glReadPixels(0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, p.data());
    Raster r{w, h, {}};
    r.on.resize(p.size());
    for (size_t i = 0; i < p.size(); ++i)
        r.on[i] = dark ? p[i] < 128 : p[i] >= 128;
    return r;
}

// FreeType's anti-aliased glyph at `pixels` per em, cut at half, with its origin at (ox, oy)
// of a picture whose rows run upward as GL's do.
inline Raster FreeTypeGlyph(FT_Face face, FT_UInt index, int pixels, int w, int h, int ox, int oy) {
    Raster r{w, h, std::vector<unsigned char>(size_t(w) * h)};
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) != 0) return r;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return r;
    const FT_Bitmap& b = face->glyph->bitmap;
    for (unsigned row = 0; row < b.rows; ++row)
        for (unsigned col = 0; col < b.width; ++col) {
            if (b.buffer[row * static_cast<unsigned>(b.pitch) + col] < 128) continue;
            int x = ox + face->glyph->bitmap_left + static_cast<int>(col);
            int y = oy + face->glyph->bitmap_top - static_cast<int>(row) - 1;
            if (x >= 0 && y >= 0 && x < w && y < h) r.on[size_t(y) * w + x] = 1;
        }
    return r;
}

// The largest distance (in whole pixels, up to limit + 1) from a set pixel of a to the nearest
// set pixel of b. The window's offsets are tried nearest first, so the first set pixel found is
// the nearest.
inline int Farthest(const Raster& a, const Raster& b, int limit) {
    struct Offset {
        int dx, dy, d;
    };
    std::vector<Offset> offsets;
    for (int dy = -limit; dy <= limit; ++dy)
        for (int dx = -limit; dx <= limit; ++dx)
            offsets.push_back({dx, dy, static_cast<int>(std::ceil(std::hypot(dx, dy) - 1e-9))});
    std::stable_sort(offsets.begin(), offsets.end(),
                     [](const Offset& p, const Offset& q) { return p.d < q.d; });
    int worst = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (!a.at(x, y)) continue;
            int d = limit + 1;
            for (const Offset& o : offsets)
                if (b.at(x + o.dx, y + o.dy)) {
                    d = o.d;
                    break;
                }
            if (d > limit) return d; // as far as it can be
            worst = std::max(worst, d);
        }
    return worst;
}

// How many set pixels of a lie farther than limit from every set pixel of b.
inline long FartherThan(const Raster& a, const Raster& b, int limit) {
    long n = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (!a.at(x, y)) continue;
            bool near = b.at(x, y);
            for (int dy = -limit; dy <= limit && !near; ++dy)
                for (int dx = -limit; dx <= limit && !near; ++dx)
                    near = dx * dx + dy * dy <= limit * limit && b.at(x + dx, y + dy);
            n += !near;
        }
    return n;
}

// The pixels on both sides of a picture's edge: those with a 4-neighbour of the other kind.
inline Raster Edge(const Raster& a) {
    Raster e{a.w, a.h, std::vector<unsigned char>(a.on.size())};
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const bool on = a.at(x, y);
            if (a.at(x - 1, y) != on || a.at(x + 1, y) != on || a.at(x, y - 1) != on ||
                a.at(x, y + 1) != on)
                e.on[size_t(y) * a.w + x] = 1;
        }
    return e;
}

struct Overlap {
    long both = 0, either = 0;
    void Add(const Raster& a, const Raster& b) {
        for (size_t i = 0; i < a.on.size(); ++i) {
            both += a.on[i] && b.on[i];
            either += a.on[i] || b.on[i];
        }
    }
    double Ratio() const { return either ? double(both) / either : 1; }
};

} // namespace rastertest
