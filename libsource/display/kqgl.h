// GL drawing helpers shared by the menus, viewers, tiles and pages: circles and outlines, a
// ready-made tesselator, a nestable switch into pixel coordinates, pixel draw, read and copy by
// inclusive screen rectangles, draw-buffer arithmetic, channel rewiring through the colour
// matrix, bitmap fonts from X fonts, the extension test and GL error reporting.
#pragma once

#include "libsource/display/rect.h"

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

// Draw buffers.
GLenum kqGetReadBuffer();
GLenum kqGetDrawBuffer();
void kqAddDrawBuffer(GLenum buffer);
void kqRemoveDrawBuffer(GLenum buffer);

// Channel rewiring: bit 4 x source + target sends the source channel (0 red, 1 green, 2 blue,
// 3 alpha) into the target channel. Pair kqRewireChnls and kqUnwireChnls for non-zero masks.
void kqRewireChnls(unsigned mask);
void kqUnwireChnls();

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
