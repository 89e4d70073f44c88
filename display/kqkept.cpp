// Pixel draws through a texture kept per GL context; see kqgl.h.
//
// A software GL (Mesa's llvmpipe) draws pixels by making a texture of the draw's size, zeroing
// it, filling it and drawing a quad with it, for every draw: on a 2K frame the zeroing alone
// (thousands of page faults on a first draw) costs more than the upload. Here one texture per
// context and internal format is kept, grown to the largest draw asked, filled with
// glTexSubImage2D under the caller's unpack state and drawn as one quad over exactly the pixels
// glDrawPixels would write, its texture coordinates placing each pixel centre on the image
// column and row that glDrawPixels would give it at the current (whole) pixel zoom. The quad's
// fragments then meet the same fragment operations (scissor, alpha test, blend, logic op, masks).
//
// The path is taken only where the two agree by construction: the default pixel transfer (unit
// scale, zero bias, no colour maps, no colour-matrix program, no imaging subset), formats and
// types that a texture takes as they are, and no state that treats a quad's fragments other
// than pixel fragments (texturing, fog, lighting, colour sum, depth or stencil test, a shader,
// selection or feedback, a display list being compiled). Anything else goes to glDrawPixels.
#define GL_GLEXT_PROTOTYPES 1
#include "display/kqgl.h"

#include "platform/x11/colormatrix.h"

#include <GL/glext.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int keptMode = 0; // 0 off, 1 draws of kKeptMinPixels or more, 2 every draw

// In mode 1, below this many pixels a draw keeps glDrawPixels: a fresh small texture costs
// little, while the kept one must wait for the draws still using it before it is filled again,
// which made a hundred small draws in a row ten times slower.
constexpr long kKeptMinPixels = 512L * 512L;

// One texture per context and internal format: 8-bit draws keep RGBA8, 16-bit ones RGBA16 so
// that 12-bit frames keep their precision on deep visuals.
struct Kept {
    GLXContext ctx = nullptr;
    GLuint name[2] = {0, 0};
    GLint w[2] = {0, 0}, h[2] = {0, 0};
    GLint maxTexture = 0, maxViewport[2] = {0, 0}, maxAttrib = 0, units = 0;
    bool usable = false; // the GL answers every state query made below
};
constexpr int kContexts = 8;
Kept kept[kContexts];

Kept* ForContext() {
    GLXContext ctx = glXGetCurrentContext();
    if (!ctx) return nullptr;
    for (auto& k : kept)
        if (k.ctx == ctx) return &k;
    for (auto& k : kept)
        if (!k.ctx) {
            k.ctx = ctx;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &k.maxTexture);
            glGetIntegerv(GL_MAX_VIEWPORT_DIMS, k.maxViewport);
            glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &k.maxAttrib);
            glGetIntegerv(GL_MAX_TEXTURE_UNITS, &k.units);
            const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            k.usable = version && std::atoi(version) >= 2 &&
                       kqGetExtension("GL_ARB_fragment_program") &&
                       kqGetExtension("GL_ARB_texture_rectangle");
            return &k;
        }
    return nullptr; // more contexts than slots: they draw pixels as before
}

bool TakenAsIs(GLenum format, GLenum type) {
    switch (format) {
    case GL_RGB:
    case GL_RGBA:
    case GL_BGR:
    case GL_BGRA:
    case GL_LUMINANCE:
    case GL_LUMINANCE_ALPHA:
        break;
    default:
        return false;
    }
    return type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT;
}

bool DefaultTransfer() {
    if (x11shim::ColorPipelineEmulated() || x11shim::ColorMatrixNative()) return false;
    static const GLenum scales[] = {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE};
    static const GLenum biases[] = {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS};
    GLfloat v;
    for (GLenum s : scales) {
        glGetFloatv(s, &v);
        if (v != 1.0f) return false;
    }
    for (GLenum b : biases) {
        glGetFloatv(b, &v);
        if (v != 0.0f) return false;
    }
    GLboolean map;
    glGetBooleanv(GL_MAP_COLOR, &map);
    return !map;
}

bool Texturing(int units) {
    static const GLenum targets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D,
                                     GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE};
    GLint active;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    bool on = false;
    for (int u = 0; u < units && !on; u++) {
        glActiveTexture(GLenum(GL_TEXTURE0 + u));
        for (GLenum t : targets)
            if (glIsEnabled(t)) on = true;
    }
    glActiveTexture(GLenum(active));
    return on;
}

// Fragment state under which a textured quad's fragments are treated as pixel fragments are.
bool PlainFragments(const Kept& k) {
    static const GLenum off[] = {
        GL_FRAGMENT_PROGRAM_ARB, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_FOG, GL_LIGHTING, GL_COLOR_SUM};
    for (GLenum e : off)
        if (glIsEnabled(e)) return false;
    GLint v;
    glGetIntegerv(GL_CURRENT_PROGRAM, &v);
    if (v) return false;
    glGetIntegerv(GL_RENDER_MODE, &v);
    if (v != GL_RENDER) return false;
    glGetIntegerv(GL_LIST_INDEX, &v);
    if (v) return false;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &v);
    if (v >= k.maxAttrib) return false;
    return !Texturing(k.units);
}

// The window pixels [lo, hi) whose centres fall in the zoomed image along one axis, and the
// image coordinate (in pixels) at lo and hi.
struct Span {
    int lo, hi;
    double at_lo, at_hi;
};

Span Cover(double raster, double zoom, int size) {
    const double a = raster, b = raster + zoom * size;
    Span s;
    s.lo = int(std::ceil(std::min(a, b) - 0.5));
    s.hi = int(std::ceil(std::max(a, b) - 0.5));
    s.at_lo = (s.lo - raster) / zoom;
    s.at_hi = (s.hi - raster) / zoom;
    return s;
}

// Binds the kept texture for the internal format, grown to hold w x h; false when it cannot.
bool BindKept(Kept& k, int slot, GLenum internal, int w, int h) {
    GLuint& name = k.name[slot];
    if (name && !glIsTexture(name)) name = 0, k.w[slot] = k.h[slot] = 0;
    if (!name) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    if (w > k.w[slot] || h > k.h[slot]) {
        const int tw = std::max(w, int(k.w[slot])), th = std::max(h, int(k.h[slot]));
        GLint unpack;
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
        if (unpack) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        while (glGetError() != GL_NO_ERROR) {
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        const bool made = glGetError() == GL_NO_ERROR;
        if (unpack) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpack));
        if (!made) {
            glDeleteTextures(1, &name);
            name = 0, k.w[slot] = k.h[slot] = 0;
            return false;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        k.w[slot] = tw, k.h[slot] = th;
    }
    return true;
}

} // namespace

int kqDrawPixelsKept(int on) {
    const int was = keptMode;
    if (on >= 0) keptMode = on > 2 ? 2 : on;
    return was;
}

void kqReleaseKeptPixels() {
    Kept* k = ForContext();
    if (!k) return;
    for (int slot = 0; slot < 2; slot++)
        if (k->name[slot]) {
            glDeleteTextures(1, &k->name[slot]);
            k->name[slot] = 0, k->w[slot] = k->h[slot] = 0;
        }
}

int kqKeptPixelsBytes() {
    Kept* k = ForContext();
    if (!k) return 0;
    return k->w[0] * k->h[0] * 4 + k->w[1] * k->h[1] * 8;
}

namespace {

// Draws w x h pixels at the current raster position as glDrawPixels would; false (nothing
// done) where the kept texture cannot stand in for it.
bool ThroughKept(int w, int h, GLenum format, GLenum type, const void* pixels) {
    if (!keptMode || w <= 0 || h <= 0 || !TakenAsIs(format, type)) return false;
    if (keptMode == 1 && long(w) * h < kKeptMinPixels) return false;
    Kept* k = ForContext();
    if (!k || !k->usable || w > k->maxTexture || h > k->maxTexture) return false;
    if (!DefaultTransfer() || !PlainFragments(*k)) return false;
    GLboolean valid;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (!valid) return true; // glDrawPixels draws nothing either
    GLfloat raster[4], zoom[2];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    glGetFloatv(GL_ZOOM_X, &zoom[0]);
    glGetFloatv(GL_ZOOM_Y, &zoom[1]);
    // A fractional zoom puts some of glDrawPixels's samples on texel edges, where its choice of
    // texel is the software GL's rounding: those keep glDrawPixels.
    if (zoom[0] == 0 || zoom[1] == 0 || zoom[0] != std::round(zoom[0]) ||
        zoom[1] != std::round(zoom[1]))
        return false;
    // glDrawPixels starts at the raster position rounded to the nearest pixel corner.
    const double rx = double(std::lround(raster[0])), ry = double(std::lround(raster[1]));
    const Span sx = Cover(rx, zoom[0], w), sy = Cover(ry, zoom[1], h);
    if (sx.hi <= sx.lo || sy.hi <= sy.lo) return true; // covers no pixel centre
    if (sx.hi - sx.lo > k->maxViewport[0] || sy.hi - sy.lo > k->maxViewport[1]) return false;

    const int slot = type == GL_UNSIGNED_SHORT ? 1 : 0;
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT |
                 GL_POLYGON_BIT | GL_CURRENT_BIT);
    if (!BindKept(*k, slot, slot ? GL_RGBA16 : GL_RGBA8, w, h)) {
        glPopAttrib();
        return false;
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, type, pixels);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glDisable(GL_TEXTURE_GEN_Q);
    for (int i = 0; i < 6; i++)
        glDisable(GLenum(GL_CLIP_PLANE0 + i));
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The viewport is the covered rectangle itself, so the quad's corners land on pixel edges
    // exactly, whatever the caller's matrices and viewport were.
    glViewport(sx.lo, sy.lo, sx.hi - sx.lo, sy.hi - sy.lo);
    GLfloat saved[3][16];
    static const GLenum modes[3] = {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE};
    static const GLenum matrices[3] = {GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX,
                                       GL_TEXTURE_MATRIX};
    for (int i = 0; i < 3; i++) {
        glGetFloatv(matrices[i], saved[i]);
        glMatrixMode(modes[i]);
        glLoadIdentity();
    }
    const float tw = float(k->w[slot]), th = float(k->h[slot]);
    const float s0 = float(sx.at_lo) / tw, s1 = float(sx.at_hi) / tw;
    const float t0 = float(sy.at_lo) / th, t1 = float(sy.at_hi) / th;
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(-1, -1);
    glTexCoord2f(s1, t0);
    glVertex2f(1, -1);
    glTexCoord2f(s1, t1);
    glVertex2f(1, 1);
    glTexCoord2f(s0, t1);
    glVertex2f(-1, 1);
    glEnd();
    for (int i = 0; i < 3; i++) {
        glMatrixMode(modes[i]);
        glLoadMatrixf(saved[i]);
    }
    glPopAttrib(); // the matrix mode, enables, bound texture and viewport as they were
    return true;
}

} // namespace

void kqDrawRasterPixels(int w, int h, GLenum format, GLenum type, const void* pixels) {
    if (!ThroughKept(w, h, format, type, pixels)) glDrawPixels(w, h, format, type, pixels);
}
