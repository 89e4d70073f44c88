// The textures of a render's tile passes: the back, and the layer and its shadow on a flat grid,
// loaded once when a full or final render begins and drawn by every tile and every
// anti-aliasing pass. A software GL sets up each strip triangle on the processors, so a frame of
// strips costs over a million tiny triangles a pass, and each glDrawPixels of the back makes,
// fills and frees a texture of its own; a kept texture pays its load once.
//
// The textured layer covers the pixels the strips cover (its rim runs through their border
// vertices), and linear filtering between texel centres gives each pixel the colour the strips
// interpolate between the same samples: bilinear here, across two triangles there, equal on a
// linear ramp and within a level or two on smooth pictures (each path rounds on its own). The
// layer is loaded as 16-bit texels so that the filtering keeps its fraction until the blend.
#include "composite/render.h"

#include "display/tiling.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/cursor.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

int RenderTextures = 1;

namespace {

// Must match the strip drawers' push of the last column and row.
constexpr float kLastTexturePush = 1.0f / 16;

struct Texture {
    GLuint id = 0;
    int width = 0, height = 0;
    GLint internal = 0;
    bool loaded = false;
    // The part of the frame the texture holds: columns x1.., rows y1, y1 + step, ...
    int x1 = 0, y1 = 0, step = 1, field = 3;
};

enum { kBack, kLayer, kShadow, kCount };
Texture Textures[kCount];
GLXContext Owner = nullptr;

bool TexturesSupported() {
    static GLXContext checked = nullptr;
    static bool ok = false;
    const GLXContext now = glXGetCurrentContext();
    if (!now) return false;
    if (now != checked) {
        checked = now;
        // Frames are seldom a power of two wide: the textures need GL 2.0 or the extension.
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        ok = (version && version[0] >= '2' && version[1] == '.') ||
             (ext && std::strstr(ext, "GL_ARB_texture_non_power_of_two"));
    }
    return ok;
}

// Texture names belong to a context; a new context gets new ones (the old context's names went
// with it).
void Own() {
    const GLXContext now = glXGetCurrentContext();
    if (now == Owner) return;
    Owner = now;
    for (Texture& t : Textures)
        t = Texture{};
}

bool Wide() {
    return ClrGetBitPerChnl() != 8;
}

// Loads rows first, first + step, ... up to last of the columns x1..x2 of a frame buffer with
// `samples` samples a pixel.
void LoadTexture(Texture& t, const void* buffer, int samples, int x1, int x2, int first, int last,
                 int step, GLenum filter) {
    const bool wide = Wide();
    const int width = x2 - x1 + 1, height = (last - first) / step + 1;
    const GLint internal = samples == 4 ? GL_RGBA16 : (wide ? GL_RGB16 : GL_RGB8);
    const GLenum format = samples == 4 ? GL_RGBA : GL_RGB;
    const GLenum type = wide ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE;
    // A frame larger than the GL's textures (or its texture memory) stays with glDrawPixels and
    // the strips.
    t.loaded = false;
    GLint fits = 0;
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, internal, width, height, 0, format, type, nullptr);
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &fits);
    if (fits != width) return;
    if (!t.id || !glIsTexture(t.id)) glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, FrameWidth * step);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    const size_t sampleBytes = wide ? 2 : 1;
    const auto* start = static_cast<const uint8_t*>(buffer) +
                        (size_t(first) * FrameWidth + size_t(x1)) * samples * sampleBytes;
    // The storage is kept from render to render; only a new size or depth remakes it.
    // A context made where a gone one was may reuse its address: the storage must be there.
    GLint have[2] = {0, 0};
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &have[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &have[1]);
    if (t.width == width && t.height == height && t.internal == internal && have[0] == width &&
        have[1] == height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, start);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, type, start);
        t.width = width, t.height = height, t.internal = internal;
    }
    glPopClientAttrib();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.x1 = x1, t.y1 = first, t.step = step;
    t.loaded = true;
}

// The field's rows of y1..y2: all for field 3, else those of its parity.
bool TextureFieldRows(int field, int* y1, int* y2, int* step) {
    *step = 1;
    if (field != 3) {
        *step = 2;
        const int odd = VideoFieldParity(short(field)) ? 1 : 0;
        if ((*y1 & 1) != odd) ++*y1;
        if ((*y2 & 1) != odd) --*y2;
    }
    return *y2 >= *y1;
}

// The strips draw the layer in blending mode 1 except the quads whose corners are all
// transparent when the matte is on; a texture would add the colour of those. Only the flat grid
// is a plain quad.
bool LayerTextured(const RenderRecord* r) {
    return r->shape == 0 && !(r->blendingMode == 1 && r->matteOn);
}

void LoadLayer(Texture& t, const void* buffer, const RenderRecord* r, int field) {
    t.loaded = false;
    if (!buffer) return;
    int x1, x2, y1, y2, step;
    RenderGetCropRect(r, &x1, &x2, &y1, &y2);
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, FrameWidth - 1), y2 = std::min(y2, FrameHeight - 1);
    if (x2 < x1 || !TextureFieldRows(field, &y1, &y2, &step)) return;
    LoadTexture(t, buffer, 4, x1, x2, y1, y2, step, GL_LINEAR);
    t.field = field;
}

// A band of strips from row r0 to row r1 (the rectangle's last row pushed upward when it is
// the last band), cut into cells of about kCell pixels, each a fan about its middle. The rim of
// the band passes through every grid vertex the strips give on the band's border, the last
// column pushed: the rasteriser decides a pixel on an edge by the edge's two vertices, so the
// band covers exactly the pixels the strips cover, and cells and bands meet on shared vertices
// without a gap or an overlap. Small cells keep the fans' triangles short (a software GL's
// interpolation drifts over long thin triangles); texel centres sit on their pixels' vertices.
constexpr int kCell = 32;

void Band(const Texture& t, int x1, int x2, int r0, int r1, int step, bool first, bool last,
          bool straight) {
    const float right = float(x2) + kLastTexturePush,
                top = last ? float(r1) + kLastTexturePush : float(r1);
    std::vector<float> xs{float(x1)}, ys;
    for (int c = (x1 / kCell + 1) * kCell; c < x2; c += kCell)
        xs.push_back(float(c));
    xs.push_back(right);
    for (int r = r0; r < r1; r += kCell * step)
        ys.push_back(float(r));
    ys.push_back(top);
    auto vertex = [&](float x, float y) {
        glTexCoord2f((x - float(t.x1) + 0.5f) / float(t.width),
                     ((y - float(t.y1)) / float(t.step) + 0.5f) / float(t.height));
        glVertex2f(x, y);
    };
    // The grid positions of a rim side from a toward b, b left out (a pushed end is a whole
    // position plus the push); a side inside the band gives only a.
    auto up = [](float a, float b, int by, bool rim, auto emit) {
        emit(a);
        if (rim)
            for (float v = a + float(by); v < b; v += float(by))
                emit(v);
    };
    auto down = [](float a, float b, int by, bool rim, auto emit) {
        emit(a);
        if (rim)
            for (float v = a == std::floor(a) ? a - float(by) : std::floor(a); v > b;
                 v -= float(by))
                emit(v);
    };
    // One draw for the whole band: a software GL pays for every draw call it validates.
    std::vector<float> rim;
    auto keep = [&](float x, float y) { rim.push_back(x), rim.push_back(y); };
    glBegin(GL_TRIANGLES);
    for (size_t j = 0; j + 1 < ys.size(); ++j)
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            const float xa = xs[i], xb = xs[i + 1], ya = ys[j], yb = ys[j + 1];
            rim.clear();
            up(xa, xb, 1, !straight && first && j == 0, [&](float x) { keep(x, ya); });
            up(ya, yb, step, !straight && i + 2 == xs.size(), [&](float y) { keep(xb, y); });
            down(xb, xa, 1, !straight && last && j + 2 == ys.size(), [&](float x) { keep(x, yb); });
            down(yb, ya, step, !straight && i == 0, [&](float y) { keep(xa, y); });
            const size_t n = rim.size() / 2;
            if (n == 4) {
                // A cell inside the band: two triangles.
                for (size_t k : {0, 1, 2, 0, 2, 3})
                    vertex(rim[2 * k], rim[2 * k + 1]);
                continue;
            }
            const float cx = 0.5f * (xa + xb), cy = 0.5f * (ya + yb);
            for (size_t k = 0; k < n; ++k) {
                const size_t next = (k + 1) % n;
                vertex(cx, cy);
                vertex(rim[2 * k], rim[2 * k + 1]);
                vertex(rim[2 * next], rim[2 * next + 1]);
            }
        }
    glEnd();
}

// Whether the grid's rows and columns stay rows and columns of the window: then the vertices of
// a rim side share one window coordinate exactly and the side is straight as the strips draw it.
bool AxisAligned() {
    float m[16], p[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // Clip coordinates of a grid vertex (x, y, 0, 1): column c of P x M is (P x M)[c * 4 + row].
    auto pm = [&](int row, int col) {
        float v = 0;
        for (int k = 0; k < 4; ++k)
            v += p[k * 4 + row] * m[col * 4 + k];
        return v;
    };
    // x must not depend on y, y not on x, and w on neither.
    return pm(0, 1) == 0 && pm(1, 0) == 0 && pm(3, 0) == 0 && pm(3, 1) == 0;
}

} // namespace

void RenderTexturesLoad(RenderRecord* r, int field) {
    RenderTexturesRelease();
    if (!r || !RenderTextures || renderToViewer || !TexturesSupported()) return;
    Own();
    glPushAttrib(GL_TEXTURE_BIT);
    if (r->backOn && r->back)
        LoadTexture(Textures[kBack], r->back, 3, 0, FrameWidth - 1, 0, FrameHeight - 1, 1,
                    GL_NEAREST);
    // The surface path draws its own textures; only the row renderer's layer is loaded here.
    if (r->renderType == 0 && (r->frontOn || r->matteOn) && LayerTextured(r) && FrameVertice) {
        LoadLayer(Textures[kLayer], r->layer, r, field);
        if (r->shadowOn) LoadLayer(Textures[kShadow], r->shadowLayer, r, field);
    }
    glPopAttrib();
}

void RenderTexturesRelease() {
    for (Texture& t : Textures)
        t.loaded = false;
}

int RenderDrawBackTexture(int tile) {
    const Texture& t = Textures[kBack];
    if (!t.loaded || glXGetCurrentContext() != Owner) return 0;
    Rect screen, image;
    if (!TileGetWriteRegions(tile, 0, 0, &screen, &image)) return 1;
    // Window coordinates over the current viewport: one texel a pixel, sampled at its centre.
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[2] <= 0 || vp[3] <= 0) return 0;
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(vp[0], vp[0] + vp[2], vp[1], vp[1] + vp[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const float s1 = float(image.x1) / float(t.width), s2 = float(image.x2 + 1) / float(t.width);
    const float t1 = float(image.y1) / float(t.height), t2 = float(image.y2 + 1) / float(t.height);
    const float x1 = float(screen.x1), x2 = float(screen.x2 + 1);
    const float y1 = float(screen.y1), y2 = float(screen.y2 + 1);
    glBegin(GL_QUADS);
    glTexCoord2f(s1, t1), glVertex2f(x1, y1);
    glTexCoord2f(s2, t1), glVertex2f(x2, y1);
    glTexCoord2f(s2, t2), glVertex2f(x2, y2);
    glTexCoord2f(s1, t2), glVertex2f(x1, y2);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    return 1;
}

int RenderBackTextureCovers(int tile) {
    const Texture& t = Textures[kBack];
    Rect screen, image;
    if (!t.loaded || glXGetCurrentContext() != Owner || !glIsEnabled(GL_SCISSOR_TEST) ||
        !TileGetWriteRegions(tile, 0, 0, &screen, &image))
        return 0;
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    return box[0] >= screen.x1 && box[1] >= screen.y1 && box[0] + box[2] <= screen.x2 + 1 &&
                   box[1] + box[3] <= screen.y2 + 1
               ? 1
               : 0;
}

int RenderLayerTextureReady(int shadow, int field) {
    const Texture& t = Textures[shadow ? kShadow : kLayer];
    return t.loaded && t.field == field && glXGetCurrentContext() == Owner ? 1 : 0;
}

int RenderDrawLayerTexture(int shadow, int x1, int x2, int y1, int y2, int field,
                           int interruptible) {
    const Texture& t = Textures[shadow ? kShadow : kLayer];
    int step;
    if (x2 < x1 || !TextureFieldRows(field, &y1, &y2, &step) || y2 <= y1)
        return interruptible && y2 > y1 && RenderInterrupted() ? 0 : 1;
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const int strips = (y2 - y1) / step;
    const bool straight = AxisAligned();
    int result = 1;
    if (interruptible) {
        // The interrupt test before every row, as the strips run it; the rows tested so far are
        // drawn a band at a time.
        constexpr int kBand = 32;
        for (int k = 0; k < strips;) {
            int n = 0;
            while (n < kBand && k + n < strips && result)
                if (RenderInterrupted())
                    result = 0;
                else
                    ++n;
            if (n)
                Band(t, x1, x2, y1 + k * step, y1 + (k + n) * step, step, k == 0, k + n == strips,
                     straight);
            if (!result) break;
            k += n;
        }
    } else {
        // The busy cursor advances as often as it does over the strips, once every 101.
        for (int k = 101; k <= strips; k += 101)
            CursorBusy();
        Band(t, x1, x2, y1, y2, step, true, true, straight);
    }
    glPopAttrib();
    return result;
}
