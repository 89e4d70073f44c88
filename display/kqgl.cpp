// GL drawing helpers; see kqgl.h.
#define GL_GLEXT_PROTOTYPES 1
#include "display/kqgl.h"

#include "display/xgraphics.h"
#include "platform/x11/colormatrix.h"

#include <GL/glx.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Draws circles, rectangles, pixel blocks and X font text through fixed-function GL, and wraps
// pixel reading, draw buffer choice, colour matrices and error reporting. Pixel draws and copies
// enter a one-unit-per-pixel coordinate system with kqPushPixelCoord, place the raster position
// with RasterAt, issue the transfer and leave with kqPopPixelCoord; a shared depth counter lets
// these pairs nest. For text, kqInitFont builds display lists and records the X font,
// kqPrintString calls the lists and kqGetStrWidth measures from the recorded metrics. The drawing
// calls need a current GL context.
float circle[100][2];
GLUquadric* quadric = nullptr;
// Nesting depth of the pixel coordinate system. Only the steps from 0 to 1 in kqPushPixelCoord and
// from 1 to 0 in kqPopPixelCoord touch GL state.
int pixelCoordCount = 0;
constexpr int kFonts = 10;
kqFontInfo fonts[kFonts];
int fontCount = 0;
GLuint currentFont = 0;

#ifndef GL_TABLE_TOO_LARGE_EXT
// Defined here when the GL headers lack it, so that the switch in kqGetErrorString compiles.
#define GL_TABLE_TOO_LARGE_EXT 0x8031
#endif
#ifndef GL_TEXTURE_TOO_LARGE_EXT
#define GL_TEXTURE_TOO_LARGE_EXT 0x8065
#endif

// Runs once, with the quadric pointer as the done flag. The step is 2 pi / 100, so the 100 points
// go once round the unit circle and the line loop in kqCircle closes the last gap.
void CircleInit() {
    if (quadric) return;
    float angle = 0;
    const float step = 0.06283186f;
    for (auto& p : circle) {
        p[0] = std::cos(angle);
        p[1] = std::sin(angle);
        angle += step;
    }
    quadric = gluNewQuadric();
    gluQuadricDrawStyle(quadric, GLU_FILL);
}

// The raster position at window pixel (x, y), valid even outside the window.
void RasterAt(int x, int y) {
    // GL marks a raster position outside the view volume invalid and then drops what is drawn from
    // it. The origin is inside, and an empty glBitmap moves the position without a clipping test,
    // so a block starting at x = -13 still shows its visible part. The offset is in window pixels,
    // whatever the matrices are.
    glRasterPos3f(0, 0, -1);
    glBitmap(0, 0, 0, 0, static_cast<float>(static_cast<short>(x)),
             static_cast<float>(static_cast<short>(y)), nullptr);
}

// GLU calls this where edges cross and a new vertex is needed. The vertex lives on the heap
// because GLU hands the pointer to the vertex callback after this function has returned; its three
// doubles are the layout glVertex3dv reads.
void TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out) {
    auto* v = static_cast<GLdouble*>(std::malloc(3 * sizeof(GLdouble)));
    if (v) {
        v[0] = coords[0];
        v[1] = coords[1];
        v[2] = coords[2];
    }
    *out = v;
}

void TessError(GLenum code) {
    std::fprintf(stderr, "kqTesselatorError: %d %s\n", static_cast<int>(code),
                 reinterpret_cast<const char*>(gluErrorString(code)));
}

// Slots with a null font do not count as registered, so an unused slot is not found even for base
// 0.
kqFontInfo* FindFont(GLuint base) {
    for (auto& f : fonts)
        if (f.base == base && f.font) return &f;
    return nullptr;
}

// Mesa's glXUseXFont cannot compile a glyph whose bitmap is empty (the blank, among others): it
// raises GL_OUT_OF_MEMORY and leaves the list without an advance, so "a b" would print as "ab"
// while kqGetStrWidth counts the blank. Such glyphs are rebuilt as one clear bit (which draws
// nothing; an empty bitmap fails the same way) that moves the raster position by the
// character's own width, and the error of the failed lists is taken off the GL error flag.
void AdvanceBlankGlyphs(const XFontStruct* font, GLuint lists) {
    // Reads the flag until it gives something other than out of memory, so failed glyph lists do
    // not show up in a later kqCheckGLError.
    while (glGetError() == GL_OUT_OF_MEMORY) {
    }
    if (!font->per_char) return; // one box for all: no glyph is empty by its metrics
    static const GLubyte clear = 0;
    unsigned first = font->min_char_or_byte2, last = font->max_char_or_byte2;
    for (unsigned c = first; c <= last; c++) {
        const XCharStruct& ch = font->per_char[c - first];
        // A glyph with ink in both directions keeps its list. A blank with both bearings 0 and
        // width 7 is rebuilt as a list that only moves 7 pixels right.
        if (ch.rbearing - ch.lbearing > 0 && ch.ascent + ch.descent > 0) continue;
        glNewList(lists + c, GL_COMPILE);
        glBitmap(1, 1, 0, 0, static_cast<float>(ch.width), 0, &clear);
        glEndList();
    }
}

} // namespace

void kqCircle(float x, float y, float radius, int filled) {
    CircleInit();
    if (filled) {
        // The disk is centred on the origin, so it is moved with the modelview matrix; the
        // caller's matrix and matrix mode are put back afterwards. The outline below adds the
        // centre to each point instead and touches no matrix.
        GLint mode;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glTranslatef(x, y, 0);
        gluDisk(quadric, 0, radius, 40, 1);
        glPopMatrix();
        glMatrixMode(mode);
        return;
    }
    glBegin(GL_LINE_LOOP);
    for (const auto& p : circle)
        glVertex2f(x + radius * p[0], y + radius * p[1]);
    glEnd();
}

void kqOutRecti(int x1, int y1, int x2, int y2) {
    glBegin(GL_LINE_LOOP);
    glVertex2i(x1, y1);
    glVertex2i(x2, y1);
    glVertex2i(x2, y2);
    glVertex2i(x1, y2);
    glEnd();
}

void kqOutRects(int x1, int y1, int x2, int y2) {
    glBegin(GL_LINE_LOOP);
    glVertex2s(static_cast<short>(x1), static_cast<short>(y1));
    glVertex2s(static_cast<short>(x2), static_cast<short>(y1));
    glVertex2s(static_cast<short>(x2), static_cast<short>(y2));
    glVertex2s(static_cast<short>(x1), static_cast<short>(y2));
    glEnd();
}

void kqOutRectf(float x1, float y1, float x2, float y2) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glVertex2f(x1, y2);
    glEnd();
}

void kqOutRectr(const Rect* r) {
    glPushAttrib(GL_CURRENT_BIT);
    glEdgeFlag(GL_TRUE);
    kqOutRecti(r->x1, r->y1, r->x2, r->y2);
    glPopAttrib();
}

void kqFillRectr(const Rect* r) {
    glPushAttrib(GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The rectangle's corners are inclusive pixels while glRecti stops at its far edge, hence the
    // + 1: x1 = 10 and x2 = 19 fill from 10 to 20, ten pixels.
    glRecti(r->x1, r->y1, r->x2 + 1, r->y2 + 1);
    glPopAttrib();
}

// Each call makes a new tesselator that the caller owns, or returns null. The data pointer passed
// with each vertex must point to three GLdoubles, since it goes straight to glVertex3dv.
GLUtesselator* kqGetTesselator() {
    GLUtesselator* t = gluNewTess();
    if (!t) return nullptr;
    gluTessCallback(t, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(glBegin));
    gluTessCallback(t, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(glVertex3dv));
    gluTessCallback(t, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(glEnd));
    gluTessCallback(t, GLU_TESS_ERROR, reinterpret_cast<_GLUfuncptr>(TessError));
    gluTessCallback(t, GLU_TESS_COMBINE, reinterpret_cast<_GLUfuncptr>(TessCombine));
    return t;
}

void kqPushPixelCoord() {
    // Inner pushes only count: the outermost one has already set the state.
    if (++pixelCoordCount != 1) return;
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glPushAttrib(GL_VIEWPORT_BIT);
    // GraphicsMaxX and GraphicsMaxY are the last pixel's coordinates, so 1279 gives a width of
    // 1280. Viewport and projection use the same size, which makes one unit one pixel.
    glViewport(0, 0, GraphicsMaxX + 1, GraphicsMaxY + 1);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, GraphicsMaxX + 1, 0, GraphicsMaxY + 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The shift keeps integer coordinates away from pixel edges and centres, where rounding could
    // move a line or a fill by one pixel.
    glTranslatef(0.375f, 0.375f, 0);
    glMatrixMode(mode);
}

void kqPopPixelCoord() {
    // Undoes the outermost push. Matrix and attribute stacks must be balanced between push and
    // pop, or the wrong entries are restored here.
    if (pixelCoordCount == 1) {
        GLint mode;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
        glMatrixMode(mode);
    }
    pixelCoordCount--;
}

// Raises the depth without setting anything, so that pushes made until kqEnablePixelCoord keep the
// caller's own matrices and viewport.
void kqDisablePixelCoord() {
    pixelCoordCount++;
}

void kqEnablePixelCoord() {
    if (pixelCoordCount > 0) pixelCoordCount--;
}

int kqPixelCoordDepth() {
    return pixelCoordCount;
}

void kqDrawPixels(int x1, int y1, int x2, int y2, GLenum format, GLenum type, const void* pixels) {
    short sx1 = static_cast<short>(x1), sy1 = static_cast<short>(y1);
    short sx2 = static_cast<short>(x2), sy2 = static_cast<short>(y2);
    kqPushPixelCoord();
    RasterAt(sx1, sy1);
    // Corners are inclusive: x from 10 to 309 is 300 pixels wide. They are narrowed to short
    // first, so they must lie within -32768 to 32767.
    kqDrawRasterPixels(sx2 - sx1 + 1, sy2 - sy1 + 1, format, type, pixels);
    kqPopPixelCoord();
}

void kqReadPixels(int x1, int y1, int x2, int y2, GLenum format, GLenum type, void* pixels) {
    short sx1 = static_cast<short>(x1), sy1 = static_cast<short>(y1);
    short sx2 = static_cast<short>(x2), sy2 = static_cast<short>(y2);
    int w = sx2 - sx1 + 1, h = sy2 - sy1 + 1;
    // glReadPixels takes window coordinates, so neither the pixel coordinate system nor a raster
    // position is needed.
    glReadPixels(sx1, sy1, w, h, format, type, pixels);
    // When the colour pipeline is emulated, the matrix is applied to the pixels already in memory.
    // The pack settings go along so that the same rows and offsets are addressed as glReadPixels
    // wrote.
    if (x11shim::ColorPipelineEmulated()) {
        GLint len, skipP, skipR, align;
        glGetIntegerv(GL_PACK_ROW_LENGTH, &len);
        glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipP);
        glGetIntegerv(GL_PACK_SKIP_ROWS, &skipR);
        glGetIntegerv(GL_PACK_ALIGNMENT, &align);
        x11shim::ColorMatrixApplyToPixels(format, type, pixels, w, h, len, skipP, skipR, align);
    }
}

void kqCopyPixels(int x1, int y1, int x2, int y2, int dx, int dy, GLenum type) {
    short sx1 = static_cast<short>(x1), sy1 = static_cast<short>(y1);
    short sx2 = static_cast<short>(x2), sy2 = static_cast<short>(y2);
    kqPushPixelCoord();
    RasterAt(static_cast<short>(dx), static_cast<short>(dy));
    // The source is given in window coordinates; only the destination comes from the raster
    // position.
    glCopyPixels(sx1, sy1, sx2 - sx1 + 1, sy2 - sy1 + 1, type);
    kqPopPixelCoord();
}

GLenum kqGetReadBuffer() {
    GLint b;
    glGetIntegerv(GL_READ_BUFFER, &b);
    return static_cast<GLenum>(b);
}

GLenum kqGetDrawBuffer() {
    GLint b;
    glGetIntegerv(GL_DRAW_BUFFER, &b);
    return static_cast<GLenum>(b);
}

// Adds front or back to the current choice: back plus GL_FRONT becomes GL_FRONT_AND_BACK. A buffer
// already selected, or any other current setting, is left alone.
void kqAddDrawBuffer(GLenum buffer) {
    GLenum cur = kqGetDrawBuffer();
    if (buffer == GL_FRONT) {
        if (cur == GL_NONE)
            glDrawBuffer(GL_FRONT);
        else if (cur == GL_BACK)
            glDrawBuffer(GL_FRONT_AND_BACK);
    } else if (buffer == GL_BACK) {
        if (cur == GL_NONE)
            glDrawBuffer(GL_BACK);
        else if (cur == GL_FRONT)
            glDrawBuffer(GL_FRONT_AND_BACK);
    }
}

void kqRemoveDrawBuffer(GLenum buffer) {
    GLenum cur = kqGetDrawBuffer();
    if (buffer == GL_FRONT) {
        if (cur == GL_FRONT)
            glDrawBuffer(GL_NONE);
        else if (cur == GL_FRONT_AND_BACK)
            glDrawBuffer(GL_BACK);
    } else if (buffer == GL_BACK) {
        if (cur == GL_BACK)
            glDrawBuffer(GL_NONE);
        else if (cur == GL_FRONT_AND_BACK)
            glDrawBuffer(GL_FRONT);
    }
}

// Bit i of the mask sets element i of a 4 x 4 matrix to 1 and the rest stay 0: 16 + 512 + 1024
// sets elements 4, 9 and 10. A mask of 0 pushes nothing, so it needs no kqUnwireChnls.
void kqRewireChnls(unsigned mask) {
    if (!mask) return;
    float m[16] = {};
    for (int i = 0; i < 16; i++)
        if (mask & (1u << i)) m[i] = 1.0f;
    x11shim::ColorMatrixPush(m);
}

void kqUnwireChnls() {
    x11shim::ColorMatrixPop();
}

void kqPixelTransfer(GLenum pname, float value) {
    x11shim::PixelTransfer(pname, value);
}

void kqLoadColorMatrix(const float m[16]) {
    x11shim::ColorMatrixLoad(m);
}

int kqInitFont(const char* name, GLuint* base, short* height) {
    Display* d = XGraphicsGetDisplay();
    if (!d || !name) return 0;
    if (fontCount >= kFonts) {
        // The registry is full: refuse rather than write past it.
        std::fprintf(stderr, "kqInitFont: no room for font %s\n", name);
        return 0;
    }
    XFontStruct* font = XLoadQueryFont(d, name);
    if (!font) return 0;
    unsigned first = font->min_char_or_byte2, last = font->max_char_or_byte2;
    // Lists are reserved from code 0, so that a character's list is simply base plus its code. A
    // font covering 32 to 126 reserves 127 lists and fills the last 95.
    GLuint lists = glGenLists(static_cast<GLsizei>(last + 1));
    if (!lists) {
        XFreeFont(d, font);
        return 0;
    }
    glXUseXFont(font->fid, static_cast<int>(first), static_cast<int>(last - first + 1),
                static_cast<int>(lists + first));
    AdvanceBlankGlyphs(font, lists);
    *base = lists;
    *height = static_cast<short>(font->max_bounds.ascent + font->max_bounds.descent);
    // The X font stays open because kqGetStrWidth reads its metrics later.
    fonts[fontCount++] = {lists, font};
    return 1;
}

kqFontInfo* kqSetFontInfo(int index, GLuint base, XFontStruct** font) {
    if (index < 0 || index >= kFonts) return nullptr;
    fonts[index].base = base;
    fonts[index].font = font ? *font : nullptr;
    return &fonts[index];
}

void kqSetCurrentFont(GLuint base) {
    currentFont = base;
}

void kqPrintString(const GLuint* font, const char* text) {
    if (!text) return;
    // Each byte of the text is added to the list base, so 'A' calls list base + 65. The glyph
    // lists advance the raster position, so a following string continues where this one ended.
    glListBase(font ? *font : currentFont);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

void kqPrintStringAt(const GLuint* font, const char* text, float x, float y) {
    // The position passes through the current matrices; if it falls outside the view volume, the
    // text is not drawn.
    glRasterPos2f(x, y);
    kqPrintString(font, text);
}

int kqGetStrWidth(const GLuint* font, const char* text) {
    kqFontInfo* f = FindFont(font ? *font : currentFont);
    if (!f || !text) return 0;
    XFontStruct* fs = f->font;
    if (fs->per_char) {
        int width = 0;
        // Bytes are read unsigned so that codes above 127 index the table correctly. Characters
        // outside the font's range add no width.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
            if (*p >= fs->min_char_or_byte2 && *p <= fs->max_char_or_byte2)
                width += fs->per_char[*p - fs->min_char_or_byte2].width;
        return width;
    }
    // A null per_char means that all glyphs share the same metrics, so one box width times the
    // length is enough.
    return static_cast<int>(std::strlen(text)) *
           (fs->max_bounds.rbearing - fs->min_bounds.lbearing);
}

int kqGetExtension(const char* name) {
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!ext || !*ext || !name) return 0;
    return std::strstr(ext, name) != nullptr;
}

const char* kqGetErrorString(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    case GL_TABLE_TOO_LARGE_EXT:
        return "GL_TABLE_TOO_LARGE_EXT";
    case GL_TEXTURE_TOO_LARGE_EXT:
        return "GL_TEXTURE_TOO_LARGE_EXT";
    default:
        return "GL_NO_ERROR";
    }
}

int kqCheckGLError(int verbose, const char* label) {
    int count = 0;
    // GL may hold several error flags, and each call returns and clears one. The limit of 1000
    // ends the loop if glGetError never reports GL_NO_ERROR.
    for (GLenum e; (e = glGetError()) != GL_NO_ERROR && count < 1000;) {
        if (verbose) {
            if (count == 0 && label) std::fprintf(stderr, "kqCheckGLError: %s\n", label);
            std::fprintf(stderr, "kqCheckGLError:   %s\n", kqGetErrorString(e));
        }
        count++;
    }
    if (verbose) std::fflush(stderr);
    return count;
}
