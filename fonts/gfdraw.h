// Drawing glyphs, strings and underlines with OpenGL in the current context, in four styles:
// filled from the cached mesh, cached outlines, and rendered (filled or outlined) with the
// curves subdivided again for the glyph's size on screen.
#pragma once

struct GfFont;
struct GFont;
struct GFontChar;

// Multiplies the current GL matrix by a shear: x gains tan(xAngle) y, y gains tan(yAngle) x
// (degrees); the identity for two zero angles.
void shear(float xAngle, float yAngle);

void GfDrawMesh(const unsigned char* mesh, int records);
// The glyph's cached mesh as separate triangles (x, y at each corner), kept with the glyph;
// count is the number of triangles. None without a mesh.
const float* GfCharTriangles(GFontChar* glyph, int* count);
void GfCacheCharDrawOutline(const GFontChar* glyph);
float GfCharScreenSize(const GFontChar* glyph);
// The glyph filled from a fresh triangulation of its contours as they are subdivided now (its
// triangles kept with the glyph until the contours are subdivided again), else from the cached
// mesh.
int GfCharTriDraw(GFontChar* glyph);
void GfCharRender(GfFont* font, GFontChar* glyph);
void GfCharRenderOutline(GfFont* font, GFontChar* glyph);
void GfDraw(GfFont* font, int code);
void GfDrawOutline(GfFont* font, int code);
void GfRender(GfFont* font, int code);
void GfRenderOutline(GfFont* font, int code);
void GfDrawUnderline(const GfFont* font, float x0, float x1, int ending);
void GfDrawUnderlineOutline(const GfFont* font, float x0, float x1, int ending);

void GFontDraw(const GFont* handle, int code);
void GFontRender(const GFont* handle, int code);
void GFontDrawOut(const GFont* handle, int code);
void GFontRenderOut(const GFont* handle, int code);
void GFontDrawUnder(const GFont* handle, float x0, float x1);
void GFontDrawUnderOut(const GFont* handle, float x0, float x1);

// The filled and rendered styles draw the string's triangles at once, each glyph placed (and
// for the rendered style sized on screen) as the matrix steps would.
void GFontDrawStr(const char* text);
