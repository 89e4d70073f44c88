// The glyph cache: cleaned outlines at a reference accuracy (made once when a font is read) and
// the triangle-strip mesh of the filled glyph (made on first filled draw), plus re-subdivision
// of a glyph's contours for the size it is rendered at. No GL.
#pragma once

struct GfFont;
struct GFontChar;

void GfCacheChar(GfFont* font, GFontChar* glyph, float size);
int GfCharSetSize(GfFont* font, GFontChar* glyph, float size);
void GfTrigCacheChar(GFontChar* glyph);
