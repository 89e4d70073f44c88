// The outline font engine: shared font records with their glyphs, kept once in a list and
// counted by the light handles (size, slant) that callers hold; the engine-wide drawing state
// (current font, style, encoding offset, character encoding, underline ending, pixel accuracy);
// metrics, kerning, string widths and glyph lookup. Everything runs in the main thread.
#pragma once

#include "fonts/glyph.h"

// The shared font record.
struct GfFont {
    char* name;     // the font's own name (Type 1 FontName; the file's base name for CID fonts)
    char* fullName; // FullName, else the font name
    int uniqueId;
    int flags;       // GF_FIXED_PITCH
    int libraryFont; // the font library's font of a CID record; 0 for Type 1 records
    char* baseName;  // the base name of the path it was read from: a lookup key
    float matrix[16];
    float underlineLow, underlineHigh;
    float italicAngle;
    float box[4];
    float capHeight, xHeight, descender, ascender;
    int glyphCount;
    GFontChar* glyphs; // sorted by code
    int codeMap[256];  // index into glyphs for codes 0 to 255, -1 for none
    int references;
    GfFont* next;
    GfFont* previous;
    // While the record is read: the underline values in force (program, then metrics file).
    float underlinePosition, underlineThickness;
};

enum : int { GF_FIXED_PITCH = 8 };

// Style bits.
enum : int { GF_STYLE_UNDERLINE = 1, GF_STYLE_OUTLINE = 2, GF_STYLE_RENDERED = 4 };

// The handle.
struct GFont {
    const char* name; // the record's name (not owned)
    float size;
    float scale; // size x matrix element a
    float slant; // degrees
    GfFont* font;
};

struct GFontMetrics {
    char fontName[128];
    char fullName[192];
    float underlineLow, underlineHigh;
    float italicAngle;
    float box[4];
    float capHeight, xHeight, descender, ascender;
    float size;
    int glyphCount;
};

struct GFontCharMetrics {
    int code;
    char name[128];
    float xAdvance, yAdvance;
    float box[4];
};

// Handles.
GFont* GFontFind(const char* path, const char* metricsPath, int loadType);
void GFontFree(GFont* handle);
GFont* GFontCopy(const GFont* handle);
GFont* GFontSetSize(GFont* handle, float size, float slant);
float GFontGetSize(const GFont* handle);
int GFontNFonts();
const char* GFontNthName(int n);
const char* GFontGetName(const GFont* handle);
int GFontNChars(const GFont* handle);

// Current font and drawing state.
GFont* GFontSetCur(const GFont* handle);
GFont* GFontGetCur();
GFont* GFontCopyCur();
int GFontGetCurInterpType();
void GFontSetStyle(int bits);
int GFontGetStyle();
void GFontAddStyle(int bits);
void GFontRemoveStyle(int bits);
void GFontSetEncodingOffset(int offset);
int GFontGetEncodingOffset();
void GFontSetCurrentCharEncoding(int encoding);
int GFontGetCurrentCharEncoding();
int setUnderOutEnding(int code);
int GFontGetUnderOutEnding();
void GFontSetPixelAccuracy(float pixels);
float GFontGetPixelAccuracy();
float GFontGetOutlineScreenSize();
void GFontSetOutlineScreenSize(float size);
int GFontIsValidCharacter(int code);

// Metrics.
int GFontGetMetrics(const GFont* handle, GFontMetrics* out);
int GFontGetCharMetrics(const GFont* handle, int code, GFontCharMetrics* out);
float GFontKernPair(const GFont* handle, int code, int nextCode);
float GFontStrWid(const GFont* handle, const char* text);
int GFontCharIDFromName(const GFont* handle, const char* name);
int GFontCharIDFromIndex(const GFont* handle, int index);
const char* GFontCharNameFromID(const GFont* handle, int code);

// Record-level lookup.
GFontChar* GfCharIndex(GfFont* font, int code);
GFontChar* GfCharFindByID(GfFont* font, int code);
GFontChar* GfCharFindByName(GfFont* font, const char* name);
int GfCharIDFromName(GfFont* font, const char* name);
int GfCharIDFromIndex(const GfFont* font, int index);
const char* GfCharNameFromID(GfFont* font, int code);
float GFKernPairByID(GfFont* font, int code, int nextCode);
float GFKernPairByName(GfFont* font, const char* name, const char* nextName);
void GfKill(GfFont* font, GFont* handle);

// A zeroed record with the default metrics and an empty code map; none when memory is short.
GfFont* GfFontMake();
// Rebuilds the code map from the sorted glyph array.
void GfFontIndexCodes(GfFont* font);
// The base name of a path: without directory and without the last extension.
void GfBaseName(const char* path, char* out, int size);
