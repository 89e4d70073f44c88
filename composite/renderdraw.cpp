// Layer drawing: the back and the clear, blending, the quad-strip drawers (full rows, fields,
// stepped, each plain or leaving out transparent stretches), the point preview, the shadows of
// the row renderer and the textured path through the surface library.
#include "composite/render.h"

#include "display/pointer.h"
#include "display/tiling.h"
#include "display/xgraphics_events.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "scene/coPatch.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"

#include <GL/gl.h>
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

namespace {

int (*InterruptTest)() = nullptr;

int DefaultInterrupt() {
    return PointerRead() || qtest() || KeyboardCheckStatus() ? 1 : 0;
}

int Bits() {
    const int bits = ClrGetBitPerChnl();
    assert((bits == 8 || bits == 12) && "render.c: channel depth");
    if (bits != 8 && bits != 12) __builtin_trap();
    return bits;
}

// Strips of one drawer call: colours from the buffer, x and y from the vertex grid. The GL
// leaves pixel centres on a polygon's right and top edges out, and the vertices sit on pixel
// centres, so the last column and row of the drawn rectangle get a thin edge of their own
// colour pushed outward past them. The push must survive the rasteriser's snapping of
// vertices to its sub-pixel grid (1/256 pixel on llvmpipe, 1/16 on older boards); the colour
// of the edge is the last pixel's, so every centre keeps its exact colour.
constexpr float kLastPush = 1.0f / 16;

struct Strips {
    const void* buffer;
    const float* grid;
    int width, height;
    int lastX, lastY;
    bool wide;
    bool open = false;

    Strips(const void* b, int x2, int y2)
        : buffer(b), grid(static_cast<const float*>(FrameVertice)), width(FrameWidth),
          height(FrameHeight), lastX(x2), lastY(y2), wide(Bits() != 8) {}

    bool Inside(int c, int r) const { return c >= 0 && r >= 0 && c < width && r < height; }
    // Samples outside the frame count as transparent.
    bool Opaque(int c, int r) const {
        if (!Inside(c, r)) return false;
        const size_t i = (size_t(r) * width + c) * 4 + 3;
        return wide ? static_cast<const uint16_t*>(buffer)[i] >= 16
                    : static_cast<const uint8_t*>(buffer)[i] != 0;
    }
    // pushY: the thin top edge, both vertices on row r, the second pushed upward.
    void Vertex(int c, int r, float dx = 0, float dy = 0) const {
        if (!Inside(c, r)) return;
        const size_t i = size_t(r) * width + c;
        if (wide)
            glColor4usv(static_cast<const uint16_t*>(buffer) + i * 4);
        else
            glColor4ubv(static_cast<const uint8_t*>(buffer) + i * 4);
        const float* v = grid + i * 3;
        glVertex2f(v[0] + dx, v[1] + dy);
    }
    void Pair(int c, int r, int h, float dx = 0) const {
        if (h == 0) {
            Vertex(c, r, dx), Vertex(c, r, dx, kLastPush);
        } else {
            Vertex(c, r, dx), Vertex(c, r + h, dx);
        }
    }
    // A column, and after the rectangle's last column its pushed edge.
    void Give(int c, int r, int h) const {
        Pair(c, r, h);
        if (c == lastX) Pair(c, r, h, kLastPush);
    }
    void Column(int c, int r, int h) {
        if (!open) glBegin(GL_QUAD_STRIP);
        open = true;
        Give(c, r, h);
    }
    void End() {
        if (open) glEnd();
        open = false;
    }
    // Every column of a full-resolution strip, or only those next to a non-transparent sample.
    void Row(int x1, int x2, int r, int h, bool sparse) {
        if (!sparse) {
            glBegin(GL_QUAD_STRIP);
            for (int c = x1; c <= x2; ++c)
                Give(c, r, h);
            glEnd();
            return;
        }
        for (int c = x1; c <= x2; ++c) {
            bool use = Opaque(c, r) || Opaque(c, r + h);
            if (!use && c < x2) use = Opaque(c + 1, r) || Opaque(c + 1, r + h);
            if (!use && c > x1) use = Opaque(c - 1, r) || Opaque(c - 1, r + h);
            if (use)
                Column(c, r, h);
            else
                End();
        }
        End();
    }
};

// The cut positions of a stepped axis: the start, every multiple of the step inside, the end.
std::vector<int> Cuts(int a, int b, int step) {
    std::vector<int> cuts{a};
    for (int v = (a / step + 1) * step; v < b; v += step)
        cuts.push_back(v);
    if (b > a) cuts.push_back(b);
    return cuts;
}

int Stepped(const void* buffer, int x1, int x2, int y1, int y2, int sx, int sy, int interruptible,
            bool sparse) {
    if (!buffer || !FrameVertice) return 1;
    sx = std::max(sx, 1), sy = std::max(sy, 1);
    Strips s(buffer, x2, y2);
    if (interruptible && RenderInterrupted()) return 0;
    const std::vector<int> cols = x2 >= x1 ? Cuts(x1, x2, sx) : std::vector<int>{};
    // Rows: a short first strip up to the first multiple of the step, full strips, a short
    // last strip; a rectangle less than one step high gets one strip between its own rows.
    const std::vector<int> rows = Cuts(y1, y2, sy);
    for (size_t k = 0; k + 1 < rows.size(); ++k) {
        const int r = rows[k], h = rows[k + 1] - r;
        if (interruptible && h == sy && k > 0 && RenderInterrupted()) return 0;
        if (!sparse) {
            glBegin(GL_QUAD_STRIP);
            for (int c : cols)
                s.Give(c, r, h);
            glEnd();
            continue;
        }
        for (size_t i = 0; i < cols.size(); ++i) {
            const int c = cols[i];
            const int prev = i > 0 ? cols[i - 1] : c - sx;
            const int next = i + 1 < cols.size() ? cols[i + 1] : c + sx;
            bool use = false;
            for (int cc : {prev, c, next})
                for (int rr : {r - h, r, r + h})
                    use = use || s.Opaque(cc, rr);
            if (use)
                s.Column(c, r, h);
            else
                s.End();
        }
        s.End();
    }
    if (rows.size() > 1) {
        // The pushed edge of the last row, over the columns next to something to show.
        const int below = rows[rows.size() - 2];
        for (size_t i = 0; i < cols.size(); ++i) {
            const int c = cols[i];
            bool use = !sparse;
            for (int cc : {i > 0 ? cols[i - 1] : c, c, i + 1 < cols.size() ? cols[i + 1] : c})
                for (int rr : {below, y2})
                    use = use || s.Opaque(cc, rr);
            if (use)
                s.Column(c, y2, 0);
            else
                s.End();
        }
        s.End();
    }
    return 1;
}

int Rows(const void* buffer, int x1, int x2, int y1, int y2, bool sparse) {
    if (!buffer || !FrameVertice) return 1;
    Strips s(buffer, x2, y2);
    for (int r = y1; r < y2; ++r) {
        if (RenderInterrupted()) return 0;
        if (x2 >= x1)
            s.Row(x1, x2, r, 1, sparse);
        else
            glBegin(GL_QUAD_STRIP), glEnd();
    }
    if (x2 >= x1 && y2 > y1) s.Row(x1, x2, y2, 0, sparse);
    return 1;
}

void FieldRows(const void* buffer, int x1, int x2, int y1, int y2, int field, bool sparse) {
    if (!buffer || !FrameVertice) return;
    int h = 1;
    if (field != 3) {
        h = 2;
        const int odd = VideoFieldParity(short(field)) ? 1 : 0;
        if ((y1 & 1) != odd) ++y1;
        if ((y2 & 1) != odd) --y2;
    }
    Strips s(buffer, x2, y2);
    int count = 0;
    for (int r = y1; r < y2; r += h) {
        if (++count % 101 == 0) CursorBusy();
        if (x2 >= x1)
            s.Row(x1, x2, r, h, sparse);
        else
            glBegin(GL_QUAD_STRIP), glEnd();
    }
    if (x2 >= x1 && y2 > y1) s.Row(x1, x2, y2, 0, sparse);
}

int LayerDepth() {
    return Bits();
}

void ShadowBegin(RenderRecord* r) {
    glPushMatrix();
    RenderLayerTransform(r);
    RenderShadowTransform(r);
    RenderImageTransform();
    RenderSetBlending(r);
}

void ShadowEnd() {
    glDisable(GL_BLEND);
    glPopMatrix();
}

} // namespace

int RenderInterrupted() {
    return (InterruptTest ? InterruptTest : DefaultInterrupt)();
}

void RenderSetInterruptTest(int (*test)()) {
    InterruptTest = test;
}

void RenderClearPass(RenderRecord* r, int tile) {
    if (renderToViewer) {
        ViewingGraphicsFrameMask();
        const uint32_t c = MenuColors[1].displayed;
        glClearColor(_Clr8toFloat[(c >> 24) & 255], _Clr8toFloat[(c >> 16) & 255],
                     _Clr8toFloat[(c >> 8) & 255], _Clr8toFloat[c & 255]);
    } else {
        TileSetScrMask(tile);
        glClearColor(0, 0, 0, 0);
    }
    // The back texture written over every pixel the clear would reach leaves nothing of it.
    const bool back = r && r->backOn && r->back;
    if (!back || renderToViewer || !RenderBackTextureCovers(tile)) glClear(GL_COLOR_BUFFER_BIT);
    if (back) {
        if (renderToViewer)
            ViewingRectWriteBuffer(r->back, CLR_FMT_RGB);
        else if (!RenderDrawBackTexture(tile))
            lrectwriteTile(r->back, tile, CLR_FMT_RGB);
    }
}

void RenderSetBlending(const RenderRecord* r) {
    glEnable(GL_BLEND);
    if (r && r->blendingMode == 1)
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

int RenderDrawRows(const void* buffer, int x1, int x2, int y1, int y2) {
    return Rows(buffer, x1, x2, y1, y2, false);
}

int RenderDrawRowsSparse(const void* buffer, int x1, int x2, int y1, int y2) {
    return Rows(buffer, x1, x2, y1, y2, true);
}

void RenderDrawFieldRows(const void* buffer, int x1, int x2, int y1, int y2, int field) {
    FieldRows(buffer, x1, x2, y1, y2, field, false);
}

void RenderDrawFieldRowsSparse(const void* buffer, int x1, int x2, int y1, int y2, int field) {
    FieldRows(buffer, x1, x2, y1, y2, field, true);
}

int RenderDrawStepped(const void* buffer, int x1, int x2, int y1, int y2, int stepX, int stepY,
                      int interruptible) {
    return Stepped(buffer, x1, x2, y1, y2, stepX, stepY, interruptible, false);
}

int RenderDrawSteppedSparse(const void* buffer, int x1, int x2, int y1, int y2, int stepX,
                            int stepY, int interruptible) {
    return Stepped(buffer, x1, x2, y1, y2, stepX, stepY, interruptible, true);
}

void RenderDrawPoints(const void* buffer, int x1, int x2, int y1, int y2, int step, int threshold) {
    if (!buffer || !FrameVertice) return;
    step = std::max(step, 1);
    const bool wide = Bits() != 8;
    const float* grid = static_cast<const float*>(FrameVertice);
    auto red = [&](int c, int r) {
        const size_t i = (size_t(r) * FrameWidth + c) * 3;
        return wide ? int(static_cast<const uint16_t*>(buffer)[i] >> 4)
                    : int(static_cast<const uint8_t*>(buffer)[i]);
    };
    glColor4f(1, 1, 1, 1);
    for (int r = std::max(y1, 0); r < y2 && r < FrameHeight; r += step) {
        if (x1 < 0 || x1 >= FrameWidth) break;
        const int ref = red(x1, r);
        glBegin(GL_POINTS);
        for (int c = x1; c < x2 && c < FrameWidth; c += step)
            if (std::abs(red(c, r) - ref) > threshold) {
                const float* v = grid + (size_t(r) * FrameWidth + c) * 3;
                glVertex2f(v[0], v[1]);
            }
        glEnd();
    }
}

void RenderQuickShadow(RenderRecord* r) {
    if (!r || !r->shadowLayer) return;
    ShadowBegin(r);
    int x1, x2, y1, y2;
    RenderGetDrawRect(r, 1, -1, &x1, &x2, &y1, &y2);
    if (r->matteOn)
        RenderDrawSteppedSparse(r->shadowLayer, x1, x2, y1, y2, r->resolution, r->resolution, 0);
    else
        RenderDrawStepped(r->shadowLayer, x1, x2, y1, y2, r->resolution, r->resolution, 0);
    ShadowEnd();
}

int RenderFullShadow(RenderRecord* r, int tile) {
    if (!r || !r->shadowLayer) return 1;
    int x1, x2, y1, y2;
    RenderGetDrawRect(r, 1, tile, &x1, &x2, &y1, &y2);
    ShadowBegin(r);
    const int done = RenderLayerTextureReady(1, 3) ? RenderDrawLayerTexture(1, x1, x2, y1, y2, 3, 1)
                     : r->matteOn ? RenderDrawRowsSparse(r->shadowLayer, x1, x2, y1, y2)
                                  : RenderDrawRows(r->shadowLayer, x1, x2, y1, y2);
    ShadowEnd();
    return done;
}

void RenderFinalShadow(RenderRecord* r, int field, int tile) {
    if (!r || !r->shadowLayer) return;
    int x1, x2, y1, y2;
    RenderGetDrawRect(r, 1, tile, &x1, &x2, &y1, &y2);
    ShadowBegin(r);
    if (RenderLayerTextureReady(1, field))
        RenderDrawLayerTexture(1, x1, x2, y1, y2, field, 0);
    else if (r->matteOn)
        RenderDrawFieldRowsSparse(r->shadowLayer, x1, x2, y1, y2, field);
    else
        RenderDrawFieldRows(r->shadowLayer, x1, x2, y1, y2, field);
    ShadowEnd();
}

namespace {

// The shadow and the front drawn as textured surfaces; each texture of a changed image is
// loaded as its tile is first drawn.
int SurfaceLayers(RenderRecord* r, int tile, int parity, CoSurfaceInterruptFunction interrupt) {
    const int depth = LayerDepth();
    if (r->shadowOn && r->shadowLayer) {
        glPushMatrix();
        RenderLayerTransform(r);
        RenderShadowTransform(r);
        CoPatchSetTransparency(0, depth, nullptr);
        const int done = CoSurfaceDrawTextureExtern(
            r->surface, tile == -1 ? 1 : 0, r->resolution, parity, 1, r->shadowLayer, 4,
            reinterpret_cast<uint32_t*>(&r->shadowReload), -1, depth, CLR_FMT_RGBA, r->blendingMode,
            nullptr, nullptr, 1, 1, 1, 1, 0, interrupt);
        glPopMatrix();
        if (!done) return 0;
    }
    if (!r->layer) return 1;
    RenderLayerTransform(r);
    CoPatchSetTransparency(r->transparency * 0.01f, depth, nullptr);
    // The renderer never lights its layer, so normals would change nothing, but a surface that
    // gives them draws its flat square as a quad strip per quick-step row: thousands of small
    // triangles where one polygon shows the same texels (the texture coordinates are one affine
    // map over the square). Fields keep the strips, whose rows step through the field's texture
    // exactly.
    CoSurfaceSettings* settings = CoSurfaceGetSettings();
    const int normals = settings ? settings->updateNormals : 0;
    if (normals && r->surface->rowStep == 1) CoSurfaceUpdateNormals(0);
    const int done = CoSurfaceDrawTextureExtern(
        r->surface, tile == -1 ? 1 : 0, r->resolution, parity, 0, r->layer, 4,
        reinterpret_cast<uint32_t*>(&r->frontReload), -1, depth, CLR_FMT_RGBA, r->blendingMode,
        nullptr, nullptr, 1, 1, 1, 1, 0, interrupt);
    CoSurfaceUpdateNormals(normals);
    return done;
}

} // namespace

int RenderSurfacePass(RenderRecord* r, int interruptible, int tile, int parity, float jitterX,
                      float jitterY) {
    if (!r || (!r->frontOn && !r->matteOn)) return 1;
    CoSurfaceInterruptFunction interrupt = interruptible ? RenderInterrupted : nullptr;
    // A texture manager that stages its loads through the back buffer would draw over whatever
    // lies there (the first pass at a new frame lost its back to the staging's white): the
    // textures of an image that changed are then loaded by a pass of their own before the back
    // is drawn, and what it draws is cleared below. Loads straight into the texture need no
    // such pass: the layers load as they are drawn.
    const uint32_t bit = 1u << (parity + 1);
    if (CoTextureFrameBufferStaging() &&
        ((uint32_t(r->frontReload) | uint32_t(r->shadowReload)) & bit)) {
        RenderSetPassCamera(r, tile, jitterX, jitterY);
        if (!SurfaceLayers(r, tile, parity, interrupt)) return 0;
    }
    RenderClearPass(r, tile);
    RenderSetPassCamera(r, tile, jitterX, jitterY);
    return SurfaceLayers(r, tile, parity, interrupt);
}
