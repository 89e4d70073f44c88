// GL drawing helpers shared by the menus, viewers, tiles and pages: circles and outlines, a
// ready-made tesselator, a nestable switch into pixel coordinates, pixel draw, read and copy by
// inclusive screen rectangles, draw-buffer arithmetic, channel rewiring through the colour
// matrix, the colour pipeline of pixel transfers, bitmap fonts from X fonts, the extension test
// and GL error reporting.
#pragma once

#include "frame/rect.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <X11/Xlib.h>

// Shapes.
void kqCircle(float x, float y, float radius, int filled);
void kqOutRecti(int x1, int y1, int x2, int y2);
void kqOutRects(int x1, int y1, int x2, int y2);
void kqOutRectf(float x1, float y1, float x2, float y2);
void kqOutRectr(const Rect* r);
void kqFillRectr(const Rect* r);
GLUtesselator* kqGetTesselator();

// Pixel coordinates: (0, 0) at the window's lower-left pixel, one unit per pixel.
void kqPushPixelCoord();
void kqPopPixelCoord();
void kqDisablePixelCoord();
void kqEnablePixelCoord();
int kqPixelCoordDepth();

// Pixel transfers by inclusive rectangles (corners taken as 16-bit values).
void kqDrawPixels(int x1, int y1, int x2, int y2, GLenum format, GLenum type, const void* pixels);
void kqReadPixels(int x1, int y1, int x2, int y2, GLenum format, GLenum type, void* pixels);
void kqCopyPixels(int x1, int y1, int x2, int y2, int dx, int dy, GLenum type);

// Pixel draws, kqDrawPixels's included, can go through a texture kept per context (grown to the
// largest draw, one for 8-bit and one for 16-bit types) where that gives the pixels glDrawPixels
// would give: a software GL otherwise makes and zeroes a texture of the draw's size every time
// (page faults on every first visit of a 2K frame). The kept texture must wait for the draws
// still using it before it is filled again, so draws back to back lose by it and draws between
// reads and clears gain: the hot paths that gain switch it on while they run (KqKeptPixels),
// the rest keep glDrawPixels. kqDrawRasterPixels is glDrawPixels at the current raster position
// and zoom by that path. kqDrawPixelsKept sets the path (0 never, the default; 1 draws of
// 512 x 512 pixels or more; 2 every draw; -1 only asks) and gives what it was;
// kqReleaseKeptPixels frees the current context's textures, kqKeptPixelsBytes says their size.
void kqDrawRasterPixels(int w, int h, GLenum format, GLenum type, const void* pixels);
int kqDrawPixelsKept(int on);
void kqReleaseKeptPixels();
int kqKeptPixelsBytes();

// Every pixel draw takes the kept texture while one of these lives.
struct KqKeptPixels {
    KqKeptPixels() : was(kqDrawPixelsKept(2)) {}
    ~KqKeptPixels() { kqDrawPixelsKept(was); }
    KqKeptPixels(const KqKeptPixels&) = delete;
    KqKeptPixels& operator=(const KqKeptPixels&) = delete;
    int was;
};

// Draw buffers.
GLenum kqGetReadBuffer();
GLenum kqGetDrawBuffer();
void kqAddDrawBuffer(GLenum buffer);
void kqRemoveDrawBuffer(GLenum buffer);

// Channel rewiring: bit 4 x source + target sends the source channel (0 red, 1 green, 2 blue,
// 3 alpha) into the target channel. Pair kqRewireChnls and kqUnwireChnls for non-zero masks.
void kqRewireChnls(unsigned mask);
void kqUnwireChnls();

// The colour pipeline of pixel draws, copies and reads, in the imaging subset's order on every
// GL: scale and bias, colour matrix, post-colour-matrix scale and bias, one clamp at the end.
// kqPixelTransfer takes the glPixelTransferf names, the GL_POST_COLOR_MATRIX_* ones included;
// use it rather than glPixelTransferf for scale and bias while a colour matrix is in force.
// kqLoadColorMatrix replaces the matrix in force (column-major, out = m x in), the identity
// when nothing was loaded or rewired. Reads take the pipeline through kqReadPixels.
void kqPixelTransfer(GLenum pname, float value);
void kqLoadColorMatrix(const float m[16]);

// Fonts: a font is a GL display-list base; null font addresses mean the current font.
int kqInitFont(const char* name, GLuint* base, short* height);
struct kqFontInfo {
    GLuint base;
    XFontStruct* font;
};
kqFontInfo* kqSetFontInfo(int index, GLuint base, XFontStruct** font);
void kqSetCurrentFont(GLuint base);
void kqPrintString(const GLuint* font, const char* text);
void kqPrintStringAt(const GLuint* font, const char* text, float x, float y);
int kqGetStrWidth(const GLuint* font, const char* text);

// Extensions and errors.
int kqGetExtension(const char* name);
const char* kqGetErrorString(GLenum error);
int kqCheckGLError(int verbose, const char* label);
