// Font records and handles: the list of loaded records (most recent first), handles counted on
// their record, the engine-wide drawing state, glyph lookup, kerning, metrics and string widths.
#include "fonts/gfont.h"

#include "fonts/gfread.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

namespace {

// Invariant: a record in this list carries one reference for each handle that points at it, and
// the current font holds a handle of its own. The count reaching zero in GFontFree takes the
// record out of the list and destroys it.
GfFont* fontList = nullptr;
int fontCount = 0;
// This is a private copy made by GFontSetCur, not the caller's handle, so freeing the caller's
// handle leaves the drawing state usable.
GFont* currentFont = nullptr;
int style = 0;
int encodingOffset = 0;
int charEncoding = 0;
int underEnding = 2;
float pixelAccuracy = 0.5f;
float outlineScreenSize = 50.0f;

// Truncates to size - 1 characters. strncpy leaves no terminator when the source fills the space,
// so the last byte is set by hand; a null text gives an empty string.
void copyText(char* out, int size, const char* text) {
    if (size <= 0) return;
    std::strncpy(out, text ? text : "", static_cast<size_t>(size - 1));
    out[size - 1] = 0;
}

// Must run before GfKill, because the neighbours and the list head still point at the record. The
// head moves only when the record without a predecessor is really the head.
void unlinkFont(GfFont* f) {
    if (f->previous)
        f->previous->next = f->next;
    else if (fontList == f)
        fontList = f->next;
    if (f->next) f->next->previous = f->previous;
    f->next = f->previous = nullptr;
    --fontCount;
}

// The advance of a glyph followed by a code: its pairs are sorted by second code.
float pairAdvance(const GFontChar* g, int next) {
    for (int i = 0; i < g->kernCount; ++i) {
        if (g->kernPairs[i].second == next) return g->kernPairs[i].advance;
        // Because the pairs ascend by second code, passing the wanted code means that it is
        // absent. A table whose order was lost would make later pairs invisible here.
        if (g->kernPairs[i].second > next) break;
    }
    // A pair stores the whole advance, kerning included, so the plain width is the matching answer
    // when no pair exists.
    return g->width;
}

} // namespace

// "/a/Mini.pfa" gives "Mini", and "x.tar.gz" gives "x.tar". The dot is searched after the last
// slash, so dots in directory names don't count, and a name such as ".hidden" is kept whole
// because its dot comes first.
void GfBaseName(const char* path, char* out, int size) {
    if (size <= 0) return;
    out[0] = 0;
    if (!path) return;
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    const char* dot = std::strrchr(base, '.');
    size_t n = dot && dot != base ? static_cast<size_t>(dot - base) : std::strlen(base);
    // Cuts a long name to leave room for the terminator: with size 4, "Mini" becomes "Min".
    if (n >= static_cast<size_t>(size)) n = static_cast<size_t>(size - 1);
    std::memcpy(out, base, n);
    out[n] = 0;
}

// calloc leaves the pointers null and the counts zero, so GfKill can release a record that was
// filled only in part.
GfFont* GfFontMake() {
    GfFont* f = static_cast<GfFont*>(std::calloc(1, sizeof(GfFont)));
    if (!f) return nullptr;
    f->matrix[0] = f->matrix[5] = f->matrix[10] = f->matrix[15] = 1.0f;
    f->capHeight = 720;
    f->xHeight = 450;
    f->descender = -250;
    f->ascender = 720;
    // Zero is a valid glyph index, so the zeroed map would send codes without a glyph to glyph 0.
    // Hence -1.
    for (int& c : f->codeMap)
        c = -1;
    return f;
}

// The map holds array positions, so it goes stale as soon as glyphs are inserted, removed or
// reordered, and has to be rebuilt then. If two glyphs share a code, the later one wins.
void GfFontIndexCodes(GfFont* font) {
    for (int& c : font->codeMap)
        c = -1;
    for (int i = 0; i < font->glyphCount; ++i) {
        int code = font->glyphs[i].code;
        if (code >= 0 && code < 256) font->codeMap[code] = i;
    }
}

void GfKill(GfFont* font, GFont*) {
    if (!font) return;
    std::free(font->name);
    std::free(font->fullName);
    std::free(font->baseName);
    // Glyph contents go before the array that holds them.
    for (int i = 0; i < font->glyphCount; ++i)
        GfCharEmpty(&font->glyphs[i]);
    std::free(font->glyphs);
    if (font->libraryFont) flDestroyFont(font->libraryFont);
    std::free(font);
}

// --- Handles ---

GFont* GFontFind(const char* path, const char* metricsPath, int loadType) {
    // Searches the loaded records by base name and reads the file if none fits. Directory and
    // extension don't take part in the match, so a record found this way is shared as it is and
    // metricsPath is not read again.
    if (!path) return nullptr;
    char key[256];
    GfBaseName(path, key, sizeof key);
    GfFont* font = nullptr;
    for (GfFont* f = fontList; f; f = f->next) {
        bool named = (f->name && std::strcmp(f->name, key) == 0) ||
                     (f->baseName && std::strcmp(f->baseName, key) == 0);
        // Load type 0 accepts records without a library font, other values those with one, so a
        // Type 1 and a CID record of the same name can coexist.
        bool fits = loadType == 0 ? f->libraryFont == 0 : f->libraryFont != 0;
        if (named && fits) {
            font = f;
            break;
        }
    }
    if (!font) {
        font = loadType == 0 ? GfReadType1(path, metricsPath) : GfReadCIDFont(path, metricsPath);
        if (!font) return nullptr;
        // The lookup key is stored in the same shortened form as the search key, so a later find
        // of the same path matches even when the font's own name differs.
        std::free(font->baseName);
        font->baseName = strdup(key);
        font->references = 0;
        font->previous = nullptr;
        font->next = fontList;
        if (fontList) fontList->previous = font;
        fontList = font;
        ++fontCount;
    }
    GFont* h = static_cast<GFont*>(std::calloc(1, sizeof(GFont)));
    if (!h) {
        // Zero references here means that the record was read in this very call and has no other
        // holder. A record found in the list belongs to other handles and must stay.
        if (font->references == 0) {
            unlinkFont(font);
            GfKill(font, nullptr);
        }
        return nullptr;
    }
    // Borrowed from the record, and valid as long as this handle keeps its reference.
    h->name = font->name;
    h->size = 1.0f;
    h->scale = font->matrix[0];
    h->slant = 0;
    h->font = font;
    ++font->references;
    return h;
}

void GFontFree(GFont* handle) {
    if (!handle) return;
    GfFont* f = handle->font;
    // The handle's name and font pointers die with the record when the last reference goes; other
    // handles keep it alive.
    if (f && --f->references <= 0) {
        unlinkFont(f);
        GfKill(f, handle);
    }
    std::free(handle);
}

GFont* GFontCopy(const GFont* handle) {
    if (!handle) return nullptr;
    GFont* h = static_cast<GFont*>(std::malloc(sizeof(GFont)));
    if (!h) return nullptr;
    *h = *handle;
    // The struct copy duplicates the record pointer, so the copy must be counted or the first free
    // would destroy a record still in use.
    if (h->font) ++h->font->references;
    return h;
}

GFont* GFontSetSize(GFont* handle, float size, float slant) {
    if (!handle) return nullptr;
    handle->size = size;
    handle->slant = slant;
    // The scale is computed from the matrix afresh, so repeated calls don't accumulate. A matrix
    // element of 0.001 and size 100 give 0.1, which turns a width of 667 into 66.7.
    handle->scale = (handle->font ? handle->font->matrix[0] : 0.0f) * size;
    return handle;
}

float GFontGetSize(const GFont* handle) {
    return handle ? handle->size : 0.0f;
}
int GFontNFonts() {
    return fontCount;
}

// Index 0 is the record loaded last, so indices shift whenever a font is loaded or destroyed.
const char* GFontNthName(int n) {
    if (n < 0 || n >= fontCount) return nullptr;
    GfFont* f = fontList;
    for (int i = 0; f && i < n; ++i)
        f = f->next;
    return f ? f->name : nullptr;
}

const char* GFontGetName(const GFont* handle) {
    return handle ? handle->name : nullptr;
}
int GFontNChars(const GFont* handle) {
    return handle && handle->font ? handle->font->glyphCount : -1;
}

// --- Current font and state ---

GFont* GFontSetCur(const GFont* handle) {
    // Copy first: the handle may be the current copy itself.
    GFont* copy = handle ? GFontCopy(handle) : nullptr;
    // Freeing before copying could drop the last reference and destroy the record that is about to
    // be copied.
    GFontFree(currentFont);
    currentFont = copy;
    return currentFont;
}

GFont* GFontGetCur() {
    return currentFont;
}
GFont* GFontCopyCur() {
    return GFontCopy(currentFont);
}
int GFontGetCurInterpType() {
    return currentFont && currentFont->font && currentFont->font->libraryFont ? 1 : 0;
}
void GFontSetStyle(int bits) {
    style = bits;
}
int GFontGetStyle() {
    return style;
}
void GFontAddStyle(int bits) {
    style |= bits;
}
void GFontRemoveStyle(int bits) {
    style &= ~bits;
}
void GFontSetEncodingOffset(int offset) {
    encodingOffset = offset;
}
int GFontGetEncodingOffset() {
    return encodingOffset;
}
void GFontSetCurrentCharEncoding(int encoding) {
    charEncoding = encoding;
}
int GFontGetCurrentCharEncoding() {
    return charEncoding;
}

// Codes outside 0 to 3 leave the setting alone; the return value is the former setting in both
// cases.
int setUnderOutEnding(int code) {
    int previous = underEnding;
    if (code >= 0 && code <= 3) underEnding = code;
    return previous;
}

int GFontGetUnderOutEnding() {
    return underEnding;
}
void GFontSetPixelAccuracy(float pixels) {
    pixelAccuracy = pixels;
}
float GFontGetPixelAccuracy() {
    return pixelAccuracy;
}
float GFontGetOutlineScreenSize() {
    return outlineScreenSize;
}
void GFontSetOutlineScreenSize(float size) {
    outlineScreenSize = size;
}

int GFontIsValidCharacter(int code) {
    // For a record with a library font this lookup may fetch and cache the glyph, so the query can
    // change the glyph array.
    return currentFont && currentFont->font && GfCharFindByID(currentFont->font, code) ? 1 : 0;
}

// --- Record-level lookup ---

GFontChar* GfCharIndex(GfFont* font, int code) {
    // Looks among the glyphs already in the record and never fetches. Codes below 256 go through
    // the map, others through a binary search that relies on the array being sorted by code.
    if (!font || !font->glyphs) return nullptr;
    if (code >= 0 && code < 256) {
        int i = font->codeMap[code];
        return i >= 0 && i < font->glyphCount ? &font->glyphs[i] : nullptr;
    }
    int lo = 0, hi = font->glyphCount - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = font->glyphs[mid].code;
        if (c == code) return &font->glyphs[mid];
        if (c < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

GFontChar* GfCharFindByID(GfFont* font, int code) {
    GFontChar* g = GfCharIndex(font, code);
    // Fetching inserts into the glyph array, so glyph pointers obtained earlier may no longer be
    // valid after this call.
    if (!g && font && font->libraryFont) g = GfGetAndCacheGlyph(font, code);
    return g;
}

GFontChar* GfCharFindByName(GfFont* font, const char* name) {
    if (!font || !name) return nullptr;
    for (int i = 0; i < font->glyphCount; ++i)
        if (font->glyphs[i].name && std::strcmp(font->glyphs[i].name, name) == 0)
            return &font->glyphs[i];
    return nullptr;
}

int GfCharIDFromName(GfFont* font, const char* name) {
    GFontChar* g = GfCharFindByName(font, name);
    // An unknown name gives 0, while the index lookup below answers -1 for a bad index.
    return g ? g->code : 0;
}

int GfCharIDFromIndex(const GfFont* font, int index) {
    if (!font || index < 0 || index >= font->glyphCount) return -1;
    return font->glyphs[index].code;
}

const char* GfCharNameFromID(GfFont* font, int code) {
    GFontChar* g = GfCharIndex(font, code);
    return g ? g->name : nullptr;
}

float GFKernPairByID(GfFont* font, int code, int nextCode) {
    GFontChar* g = GfCharIndex(font, code);
    // 0 stands for a missing first glyph; a missing pair still gives the glyph's full width.
    return g ? pairAdvance(g, nextCode) : 0.0f;
}

float GFKernPairByName(GfFont* font, const char* name, const char* nextName) {
    GFontChar* g = GfCharFindByName(font, name);
    if (!g) return 0.0f;
    GFontChar* n = GfCharFindByName(font, nextName);
    // An unknown second name falls through to the plain width of the first glyph.
    if (n)
        for (int i = 0; i < g->kernCount; ++i)
            if (g->kernPairs[i].second == n->code) return g->kernPairs[i].advance;
    return g->width;
}

// --- Metrics ---

int GFontGetMetrics(const GFont* handle, GFontMetrics* out) {
    if (!handle || !out || !handle->font) return 0;
    const GfFont* f = handle->font;
    // Lengths are stored in font units and multiplied by the handle's scale; the italic angle is
    // an angle and is copied unscaled.
    float s = handle->scale;
    copyText(out->fontName, sizeof out->fontName, f->name);
    copyText(out->fullName, sizeof out->fullName, f->fullName);
    out->underlineLow = f->underlineLow * s;
    out->underlineHigh = f->underlineHigh * s;
    out->italicAngle = f->italicAngle;
    for (int i = 0; i < 4; ++i)
        out->box[i] = f->box[i] * s;
    out->capHeight = f->capHeight * s;
    out->xHeight = f->xHeight * s;
    out->descender = f->descender * s;
    out->ascender = f->ascender * s;
    out->size = handle->size;
    out->glyphCount = f->glyphCount;
    return 1;
}

int GFontGetCharMetrics(const GFont* handle, int code, GFontCharMetrics* out) {
    if (!handle || !out || !handle->font) return 0;
    GFontChar* g = GfCharFindByID(handle->font, code);
    if (!g) return 0;
    float s = handle->scale;
    out->code = g->code;
    copyText(out->name, sizeof out->name, g->name);
    out->xAdvance = g->width * s;
    out->yAdvance = g->yAdvance * s;
    for (int i = 0; i < 4; ++i)
        out->box[i] = g->box[i] * s;
    return 1;
}

float GFontKernPair(const GFont* handle, int code, int nextCode) {
    if (!handle || !handle->font) return 0.0f;
    return GFKernPairByID(handle->font, code, nextCode) * handle->scale;
}

// Adds up in font units and scales once at the end. For "AV" with widths of 667 and a pair advance
// of 587, the sum is 587 + 667 = 1254, or 125.4 at scale 0.1.
float GFontStrWid(const GFont* handle, const char* text) {
    if (!handle || !handle->font || !text) return 0.0f;
    GfFont* f = handle->font;
    float sum = 0;
    // Unsigned bytes keep codes 128 to 255 from turning negative and missing the code map.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        GFontChar* g = GfCharFindByID(f, *p);
        // A code without a glyph takes the space's advance; without a space either, it adds
        // nothing.
        if (!g) g = GfCharFindByID(f, 32);
        if (!g) continue;
        // The pair is looked up with the next byte of the text, even if that byte has no glyph.
        // The last character has no successor and takes its plain width.
        sum += p[1] && g->kernCount ? pairAdvance(g, p[1]) : g->width;
    }
    return sum * handle->scale;
}

int GFontCharIDFromName(const GFont* handle, const char* name) {
    // -1 means no handle, 0 means that the name is unknown.
    return handle ? GfCharIDFromName(handle->font, name) : -1;
}

int GFontCharIDFromIndex(const GFont* handle, int index) {
    return handle ? GfCharIDFromIndex(handle->font, index) : -1;
}

const char* GFontCharNameFromID(const GFont* handle, int code) {
    return handle ? GfCharNameFromID(handle->font, code) : nullptr;
}
