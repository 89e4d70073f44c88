// Drawing one paste with GL into the current draw buffer: by one textured polygon when the
// texture memory holds it, else by a quad-strip mesh through the centres of its pixels, every
// vertex coloured with its pixel; or, while the operator edits, by a quick mesh through every
// n-th pixel. Callers set the projection, draw buffer and blending; the meshes change no GL
// state of their own.
#include "strokes/pastedraw.h"

#include "frame/colordepth.h"
#include "menu/viewing.h"
#include "scene/coTexture.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

// Draws a paste centred on a window position, as a textured polygon or as quad strips coloured
// pixel by pixel. PaintDrawPaste picks the path, and the textured one comes back through it with
// texture 0 when the image is too large or gets no slot. Both meshes take their pixels from
// Source, their placement from MeshSetup and their vertex colours from MeshColours, and break a
// strip where the paste is transparent. Each mesh call restarts PasteMeshPairs, so it holds the
// count of the last mesh only; a draw that stays textured leaves it alone.
long PasteMeshPairs = 0;

namespace {

// The corrected copy is used only when asked for and when it has pixels; otherwise the paste's own
// header is returned, whose buffer may still be null. The result points into the paste, which must
// not be null.
const FrameHeader* Source(const PasteRecord* p, int useCorrected) {
    if (useCorrected && p->correctData && p->correctData->buffer) return p->correctData;
    return &p->Fh;
}

// The pixel colours of a mesh: the opacity table, the fixed colour, and how a pixel is read.
struct MeshColours {
    const FrameHeader* fh;
    int depth;
    bool fixed;
    bool full; // opacity 100
    std::vector<uint16_t> table;
    uint16_t colour[3];
    int alphaOffset;

    MeshColours(const FrameHeader* source, int d, int useColour, const PasteColour& c, int opacity)
        : fh(source), depth(d), fixed(useColour != 0), full(opacity == 100) {
        const int res = ClrGetRes();
        table.resize(size_t(res));
        // One entry for each level, rounded down: at opacity 60, level 255 becomes 153, and level
        // 1 becomes 0.
        for (int i = 0; i < res; i++)
            table[size_t(i)] = static_cast<uint16_t>((i * opacity) / 100);
        const float scale = ClrGetBitPerChnl() == 8 ? 255.0f : 65535.0f;
        for (int i = 0; i < 3; i++)
            colour[i] = static_cast<uint16_t>(c.c[i] * scale + 0.5f);
        alphaOffset = depth == 8 ? 3 : 6;
    }
    bool Transparent(int x, int y) const {
        const unsigned char* px = FrameHeaderPixel(fh, x, y);
        if (depth == 8) return px[3] == 0;
        uint16_t a;
        std::memcpy(&a, px + 6, 2);
        // The low four bits lie below one 12-bit level and do not count: 0x000F is transparent,
        // 0x0010 is not.
        return (a >> 4) == 0;
    }
    // Sets GL's current colour, so it must come just before the vertex it belongs to. A fixed
    // colour replaces red, green and blue, while the alpha stays the pixel's own, scaled by the
    // opacity.
    void Emit(int x, int y) const {
        const unsigned char* px = FrameHeaderPixel(fh, x, y);
        if (depth == 8) {
            GLubyte v[4] = {px[0], px[1], px[2], px[3]};
            if (fixed)
                for (int i = 0; i < 3; i++)
                    v[i] = static_cast<GLubyte>(colour[i]);
            if (!full) v[3] = static_cast<GLubyte>(table[px[3]] & 0xFF);
            glColor4ubv(v);
            return;
        }
        GLushort v[4];
        std::memcpy(v, px, 8);
        if (fixed)
            for (int i = 0; i < 3; i++)
                v[i] = colour[i];
        // The table is indexed by 12-bit level, so the word is shifted down and back. At opacity
        // 60, 0x8000 is level 2048, which becomes 1228 and is stored as 19648.
        if (!full) v[3] = static_cast<GLushort>((table[v[3] >> 4] & 0xFFF) << 4);
        glColor4usv(v);
    }
};

struct Geometry {
    float x, y, sx, sy, kx = 0, ky = 0;
    int hw, hh;
    bool sheared = false;
    // Gives the window position of pixel (c, r). Offsets count from pixel (hw, hh), but shear
    // grows from row 0 and column 0, which therefore stay in place. Unsheared, with x 100, hw 2
    // and sx 2, column 4 lands at 104.
    void Lower(int c, int r, float* vx, float* vy) const {
        if (sheared) {
            *vx = x + (float(c - hw) + float(r) * kx) * sx;
            *vy = y + (float(r - hh) + float(c) * ky) * sy;
        } else {
            *vx = x + float(c - hw) * sx;
            *vy = y + float(r - hh) * sy;
        }
    }
};

// Above zoom 1, moves the position by half a magnified pixel: 2 at zoom 4. Both the polygon and
// the meshes apply it.
void ZoomOffset(float* x, float* y) {
    const float zoom = ViewingGetZoom();
    if (zoom > 1) {
        *x += zoom * 0.5f;
        *y += zoom * 0.5f;
    }
}

bool Sheared(float shearX, float shearY) {
    return std::fabs(shearX) > PASTE_SHEAR_EPSILON || std::fabs(shearY) > PASTE_SHEAR_EPSILON;
}

// A mesh's colours are interpolated between its vertices whatever shading an earlier drawing
// left on (the channel editor and the text draw flat): flat quads would take each pixel's
// colour from its neighbour.
struct SmoothShading {
    SmoothShading() {
        glPushAttrib(GL_LIGHTING_BIT);
        glShadeModel(GL_SMOOTH);
    }
    ~SmoothShading() { glPopAttrib(); }
    // A copy's destructor would pop the GL attribute stack a second time.
    SmoothShading(const SmoothShading&) = delete;
    SmoothShading& operator=(const SmoothShading&) = delete;
};

// Geometry and depth common to both meshes; false when the depth is not drawn.
bool MeshSetup(const PasteRecord* p, const FrameHeader* src, float x, float y, float scaleX,
               float scaleY, float shearX, float shearY, Geometry* g, int* depth) {
    ZoomOffset(&x, &y);
    const int W = p->width, H = p->height;
    g->x = x, g->y = y, g->sx = scaleX, g->sy = scaleY, g->hw = W / 2, g->hh = H / 2;
    g->sheared = Sheared(shearX, shearY);
    if (g->sheared) {
        // The shear is the total shift across the paste, spread over the gaps between rows: 6 over
        // 4 rows is 2 a row, so the last row moves by 6. A single row has no gap and would divide
        // by zero.
        g->kx = H > 1 ? shearX / float(H - 1) : 0;
        g->ky = W > 1 ? shearY / float(W - 1) : 0;
    }
    *depth = g->sheared ? src->depth : ClrGetBitPerChnl();
    return *depth == 8 || *depth == 12;
}

} // namespace

void PaintDrawPaste(PasteRecord* paste, float x, float y, int useColour, PasteColour colour,
                    int opacity, float scaleX, float scaleY, float shearX, float shearY,
                    int useCorrected, int texture) {
    if (texture)
        p_drawPasteTexture(paste, x, y, useColour, colour, opacity, scaleX, scaleY, shearX, shearY,
                           useCorrected);
    else
        p_drawPastePixels(paste, x, y, useColour, colour, opacity, scaleX, scaleY, shearX, shearY,
                          useCorrected);
}

void p_drawPasteTexture(PasteRecord* paste, float x, float y, int useColour, PasteColour colour,
                        int opacity, float scaleX, float scaleY, float shearX, float shearY,
                        int useCorrected) {
    if (!paste) return;
    const FrameHeader* src = Source(paste, useCorrected);
    paste->drawnCorrected = src != &paste->Fh;
    if (!src->buffer) return;
    // Passing texture 0 sends the call to the mesh, so it cannot come back here.
    auto mesh = [&] {
        PaintDrawPaste(paste, x, y, useColour, colour, opacity, scaleX, scaleY, shearX, shearY,
                       useCorrected, 0);
    };
    int maxW = 0, maxH = 0;
    CoTextureGetMaxSize(4, src->depth, &maxW, &maxH);
    if (src->width > maxW || src->height > maxH) return mesh();
    // The canvas is being built in the back buffer: a load staged there must put it back.
    CoTextureSlot* slot = CoTextureLoadOne(src->buffer, src->depth, src->fmt, 4, src->width,
                                           src->height, CO_TEXTURE_KEEP_BACK, -1, -1, -1, -1, 1);
    if (!slot) return mesh();
    float s0 = 0, ds = 1, t0 = 0, dt = 1;
    CoTextureGetCoords(slot, &s0, &ds, &t0, &dt);
    const int W = paste->width, H = paste->height, hw = W / 2, hh = H / 2;
    const float s1 = s0 + float(src->width) * ds, t1 = t0 + float(src->height) * dt;
    const float kx = std::fabs(shearX) > PASTE_SHEAR_EPSILON ? shearX : 0;
    const float ky = std::fabs(shearY) > PASTE_SHEAR_EPSILON ? shearY : 0;
    const float sx = scaleX, sy = scaleY;
    // This must follow the last fallback: the lambda reads x and y by reference, and the mesh adds
    // its own shift, so at zoom 4 it would move by 4 instead of 2.
    ZoomOffset(&x, &y);
    glPushAttrib(0x4B40 | GL_TEXTURE_BIT | GL_ENABLE_BIT);
    // The texture is multiplied by this white, so its colours stay and its alpha is scaled, by 0.6
    // at opacity 60. The fixed colour is not used on this path.
    glColor4f(1, 1, 1, float(opacity) / 100.0f);
    glColorMask(1, 1, 1, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    CoTextureBind(slot);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Texture coordinates as given: a matrix left by brush textures would rescale them.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    // The first corner stays put, shearX moves the far row sideways and shearY lifts the right
    // side. With x 100, width 4, scale 1 and shearX 3, the near edge runs from 98 to 102 and the
    // far edge from 101 to 105.
    glBegin(GL_POLYGON);
    glTexCoord2f(s0, t0);
    glVertex2f(x - float(hw) * sx, y - float(hh) * sy);
    glTexCoord2f(s1, t0);
    glVertex2f(x + float(W - hw) * sx, y - (float(hh) - ky) * sy);
    glTexCoord2f(s1, t1);
    glVertex2f(x + (float(W - hw) + kx) * sx, y + (float(H - hh) + ky) * sy);
    glTexCoord2f(s0, t1);
    glVertex2f(x - (float(hw) - kx) * sx, y + float(H - hh) * sy);
    glEnd();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    CoTextureUnBind(slot);
    glPopAttrib();
}

void p_drawPastePixels(PasteRecord* paste, float x, float y, int useColour, PasteColour colour,
                       int opacity, float scaleX, float scaleY, float shearX, float shearY,
                       int useCorrected) {
    PasteMeshPairs = 0;
    if (!paste) return;
    const FrameHeader* src = Source(paste, useCorrected);
    if (!src->buffer || src->fmt != CLR_FMT_RGBA) return;
    Geometry g{};
    int depth = 0;
    if (!MeshSetup(paste, src, x, y, scaleX, scaleY, shearX, shearY, &g, &depth)) return;
    const MeshColours mc(src, depth, useColour, colour, opacity);
    const SmoothShading smooth;
    // The corrected copy may differ in size from the paste; the smaller extent keeps reads inside
    // the pixels.
    const int W = std::min(paste->width, src->width), H = std::min(paste->height, src->height);
    auto columnClear = [&](int c, int r) {
        return mc.Transparent(c, r) && mc.Transparent(c, r + 1);
    };
    for (int r = 0; r + 1 < H; r++) {
        bool open = false;
        for (int c = 0; c < W; c++) {
            // A column is skipped only if its neighbours are clear too. If column 5 alone is
            // filled, 4, 5 and 6 are drawn, so the alpha fades to zero on both sides instead of
            // being cut off.
            const bool empty = columnClear(c, r) && (c + 1 >= W || columnClear(c + 1, r)) &&
                               (c < 1 || columnClear(c - 1, r));
            if (empty) {
                if (open) glEnd();
                open = false;
                continue;
            }
            if (!open) glBegin(GL_QUAD_STRIP);
            open = true;
            float vx, vy;
            g.Lower(c, r, &vx, &vy);
            mc.Emit(c, r);
            glVertex2f(vx, vy);
            mc.Emit(c, r + 1);
            glVertex2f(g.sheared ? vx + g.kx * g.sx : vx, vy + g.sy);
            PasteMeshPairs++;
        }
        if (open) glEnd();
    }
}

void p_objectDrawQuickQuad(PasteRecord* paste, int step, float x, float y, int useColour,
                           PasteColour colour, int opacity, float scaleX, float scaleY,
                           float shearX, float shearY, int useCorrected) {
    PasteMeshPairs = 0;
    // A step of 0 would never advance the loops below.
    if (!paste || step < 1) return;
    const FrameHeader* src = Source(paste, useCorrected);
    if (!src->buffer) return;
    Geometry g{};
    int depth = 0;
    if (!MeshSetup(paste, src, x, y, scaleX, scaleY, shearX, shearY, &g, &depth)) return;
    const MeshColours mc(src, depth, useColour, colour, opacity);
    const SmoothShading smooth;
    const int W = std::min(paste->width, src->width), H = std::min(paste->height, src->height);
    const int s = step;
    for (int r = 0; r < H; r += s) {
        // The last strip is shortened to end on the last row: with 10 rows and step 4, the strips
        // at 0 and 4 span 4 rows and the one at 8 spans 1. Starting on the last row gives a strip
        // of zero height.
        const int d = r + s > H - 1 ? H - 1 - r : s;
        auto columnClear = [&](int c) { return mc.Transparent(c, r) && mc.Transparent(c, r + d); };
        auto pair = [&](int c) {
            float vx, vy;
            g.Lower(c, r, &vx, &vy);
            mc.Emit(c, r);
            glVertex2f(vx, vy);
            mc.Emit(c, r + d);
            glVertex2f(g.sheared ? vx + float(s) * g.kx * g.sx : vx, vy + float(d) * g.sy);
            PasteMeshPairs++;
        };
        bool open = false;
        int c = 0;
        // Leaves c at the first column not walked: with width 10 and step 4 it visits 0 and 4 and
        // stops at 8.
        for (; c <= W - s; c += s) {
            const bool empty = columnClear(c) && (c + s >= W - s || columnClear(c + s)) &&
                               (c < s || columnClear(c - s));
            if (empty) {
                if (open) glEnd();
                open = false;
                continue;
            }
            if (!open) glBegin(GL_QUAD_STRIP);
            open = true;
            pair(c);
        }
        // Larger steps can stop short of the right edge, so an open strip is closed at the last
        // column if the first unwalked column or the one before it has pixels. Width 10 with step
        // 8 gives pairs at 0 and 9.
        if (s > 1) {
            const int e = c;
            bool filled = false;
            if (e < W) filled = !columnClear(e);
            if (!filled && e - s >= 0 && e - s < W) filled = !columnClear(e - s);
            if (filled && open) pair(W - 1);
        }
        if (open) glEnd();
    }
}
