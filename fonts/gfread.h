// Reading font records: Type 1 programs through our interpreter, CID fonts through the font
// library, and the AFM metrics that complete a Type 1 record. GFontFind is the only caller of
// the two readers.
#pragma once

#include "fonts/fontlib.h"
#include "fonts/gfont.h"

GfFont* GfReadType1(const char* path, const char* metricsPath);
GfFont* GfReadCIDFont(const char* path, const char* metricsPath);
int GfReadAdobeFM(const char* metricsPath, GfFont* font);
GFontChar* GfGetGlyph(int libraryFont, int code);
GFontChar* GfGetAndCacheGlyph(GfFont* font, int code);

// How many glyphs the font library was asked for since start (the tests count fetches).
long GfLibraryFetches();
