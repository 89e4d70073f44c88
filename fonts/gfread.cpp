// Reading font records: a Type 1 program through the interpreter (codes 32 to 254), completed
// by its AFM file; a CID font through the font library, whose glyphs outside 32 to 254 come on
// first use. Every glyph read is cached at once, so drawing needs no further reading.
#include "fonts/gfread.h"

#include "base/outsidefile.h"
#include "channel/curve.h"
#include "fonts/gfcache.h"
#include "fonts/type1.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Builds GfFont records from font files and adds single glyphs to them later. Both readers append
// shallow glyph copies to the record's one array, sort it by code, index it, then cache each
// glyph. A Type 1 record takes its AFM values between sorting and caching, since widths, boxes and
// kern pairs must be final by then. Growing the array may move it, so a glyph pointer holds only
// until the next glyph is added.
long libraryFetches = 0;

bool regularPath(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// A width of zero counts as not given, and the box's extent is used: a box from 50 to 550 gives
// 500. The box must have its last value before this runs.
void fillWidthFromBox(GFontChar* g) {
    if (g->width == 0) g->width = g->box[2] - g->box[0];
}

void sortGlyphs(GfFont* font) {
    std::sort(font->glyphs, font->glyphs + font->glyphCount,
              [](const GFontChar& a, const GFontChar& b) { return a.code < b.code; });
    GfFontIndexCodes(font);
}

// Runs once for each glyph of a Type 1 record: a kern pair arrives holding only its adjustment and
// leaves holding the full advance. With width 722 and a pair of -80 that is 642; a second run
// would add the width again.
void finishGlyph(GfFont* font, GFontChar* g) {
    fillWidthFromBox(g);
    std::sort(g->kernPairs, g->kernPairs + g->kernCount,
              [](const GfKernPair& a, const GfKernPair& b) { return a.second < b.second; });
    for (int k = 0; k < g->kernCount; ++k)
        g->kernPairs[k].advance += g->width;
    GfCacheChar(font, g, 40);
    g->cached = 1;
}

// Appends a glyph's contents to the record's array (the glyph record itself stays with the
// caller); false when the array cannot grow.
bool appendGlyph(GfFont* font, const GFontChar* g) {
    GFontChar* grown = static_cast<GFontChar*>(
        std::realloc(font->glyphs, sizeof(GFontChar) * static_cast<size_t>(font->glyphCount + 1)));
    if (!grown) return false;
    font->glyphs = grown;
    // A shallow copy: contours, name and the rest now belong to the array, so after success the
    // caller frees only its record and must not empty it.
    font->glyphs[font->glyphCount] = *g;
    if (g->code >= 0 && g->code < 256) font->codeMap[g->code] = font->glyphCount;
    ++font->glyphCount;
    return true;
}

void freeRecord(GfFont* f) {
    if (!f) return;
    f->references = 0;
    GfKill(f, nullptr);
}

// --- AFM lines ---

// The name token of a scanned line ended where the buffer did: the name was longer.
bool endsName(const char* line, int at) {
    char c = line[at];
    return c == 0 || std::isspace(static_cast<unsigned char>(c)) || c == ';';
}

void afmChar(GfFont* font, const char* rest) {
    int code = 0, width = 0, b[4];
    char name[128];
    int nameEnd = 0;
    // %n is not counted in sscanf's result, so 7 means code, width, name and four box values. From
    // "65 ; WX 722 ; N A ; B 15 0 706 674" come width 722 and aspect 691 / 674, about 1.03; a line
    // short of a field changes nothing.
    if (std::sscanf(rest, "%d ; WX %d ; N %127s%n ; B %d %d %d %d", &code, &width, name, &nameEnd,
                    &b[0], &b[1], &b[2], &b[3]) != 7)
        return;
    if (!endsName(rest, nameEnd) || code < 32 || code > 255) return;
    // The glyph is found by name and keeps the code it already has; the AFM code only decides
    // whether the line is used.
    GFontChar* g = GfCharFindByName(font, name);
    if (!g) return;
    g->yAdvance = 0;
    g->width = static_cast<float>(width);
    for (int i = 0; i < 4; ++i)
        g->box[i] = static_cast<float>(b[i]);
    g->aspect =
        b[2] == b[0] ? 0.0f : static_cast<float>(b[2] - b[0]) / static_cast<float>(b[3] - b[1]);
}

// Only pairs whose two names are both in the font are kept, on the first glyph and under the codes
// of this record. A repeated pair is appended again, not replaced.
void afmKern(GfFont* font, const char* rest) {
    char first[128], second[128];
    int end1 = 0, end2 = 0, value = 0;
    if (std::sscanf(rest, "%127s%n %127s%n %d", first, &end1, second, &end2, &value) != 3) return;
    if (!endsName(rest, end1) || !endsName(rest, end2)) return;
    GFontChar* a = GfCharFindByName(font, first);
    GFontChar* b = GfCharFindByName(font, second);
    if (!a || !b) return;
    GfKernPair* grown = static_cast<GfKernPair*>(
        std::realloc(a->kernPairs, sizeof(GfKernPair) * static_cast<size_t>(a->kernCount + 1)));
    if (!grown) {
        // One pair fewer is better than ending the program.
        std::fputs("cannot allocate space for font metrics!\n", stderr);
        return;
    }
    a->kernPairs = grown;
    a->kernPairs[a->kernCount++] = GfKernPair{a->code, b->code, static_cast<float>(value)};
}

int afmInt(const char* rest) {
    return static_cast<int>(std::strtol(rest, nullptr, 10));
}

void afmLine(GfFont* font, const char* line) {
    enum Kind { NONE, ITALIC, UPOS, UTHICK, BBOX, CAP, XH, DESC, ASC, CHAR, KPX };
    static const struct {
        const char* keyword;
        Kind kind;
    } table[] = {
        {"StartFontMetrics", NONE},
        {"ItalicAngle ", ITALIC},
        {"UnderlinePosition ", UPOS},
        {"UnderlineThickness ", UTHICK},
        {"FontBBox ", BBOX},
        {"CapHeight ", CAP},
        {"XHeight ", XH},
        {"Descender ", DESC},
        {"Ascender ", ASC},
        {"StartCharMetrics ", NONE},
        {"C ", CHAR},
        {"EndCharMetrics", NONE},
        {"StartKernPairs ", NONE},
        {"KPX ", KPX},
        {"EndKernPairs", NONE},
        {"EndFontMetrics", NONE},
    };
    // The first row whose keyword begins the line, in either case of letters, decides; the space
    // in "C " keeps it from matching longer words such as "Comment". A NONE row and an unknown
    // keyword both leave the font as it was.
    for (const auto& row : table) {
        size_t n = std::strlen(row.keyword);
        if (strncasecmp(line, row.keyword, n) != 0) continue;
        const char* rest = line + n;
        switch (row.kind) {
        case NONE:
            break;
        case ITALIC:
            font->italicAngle = std::strtof(rest, nullptr);
            break;
        case UPOS:
            font->underlinePosition = static_cast<float>(afmInt(rest));
            break;
        case UTHICK:
            font->underlineThickness = static_cast<float>(afmInt(rest));
            break;
        case BBOX: {
            float b[4];
            // Read aside first, so a box with fewer than four numbers leaves the font's earlier
            // box whole.
            if (std::sscanf(rest, "%f %f %f %f", &b[0], &b[1], &b[2], &b[3]) == 4)
                std::memcpy(font->box, b, sizeof b);
            break;
        }
        case CAP:
            font->capHeight = static_cast<float>(afmInt(rest));
            break;
        case XH:
            font->xHeight = static_cast<float>(afmInt(rest));
            break;
        case DESC:
            font->descender = static_cast<float>(afmInt(rest));
            break;
        case ASC:
            font->ascender = static_cast<float>(afmInt(rest));
            break;
        case CHAR:
            afmChar(font, rest);
            break;
        case KPX:
            afmKern(font, rest);
            break;
        }
        return;
    }
}

} // namespace

long GfLibraryFetches() {
    return libraryFetches;
}

int GfReadAdobeFM(const char* metricsPath, GfFont* font) {
    if (!metricsPath || !font) return 0;
    OutsideFileStatus status; // only a regular file, and no further than the bound
    FILE* in = OutsideFileStream(metricsPath, OUTSIDE_LIST_BOUND, &status);
    if (!in) return 0;
    char line[4096];
    while (std::fgets(line, sizeof line - 1, in)) {
        size_t n = std::strlen(line);
        if (n && line[n - 1] != '\n' && !std::feof(in)) {
            // Longer than a metrics line can be: dropped whole, its tail with it.
            int c;
            // Reading on to the newline keeps the tail from being taken for a fresh line with a
            // keyword of its own.
            while ((c = std::fgetc(in)) != EOF && c != '\n') {
            }
            continue;
        }
        afmLine(font, line);
    }
    std::fclose(in);
    return 1;
}

GfFont* GfReadType1(const char* path, const char* metricsPath) {
    if (!regularPath(path)) return nullptr;
    GfFont* font = GfFontMake();
    if (!font) {
        std::fputs("Cannot allocate memory for font IO!\n", stderr);
        return nullptr;
    }
    Type1FontHandle* h =
        AdobeType1Open(path, static_cast<EncodingVector>(GFontGetCurrentCharEncoding()));
    if (!h) {
        std::free(font);
        return nullptr;
    }
    font->name = strdup(h->fontName ? h->fontName : "");
    font->fullName = strdup(h->fullName ? h->fullName : font->name);
    font->uniqueId = h->uniqueId;
    font->libraryFont = 0;
    font->matrix[0] = h->fontMatrix[0];
    font->matrix[1] = h->fontMatrix[1];
    font->matrix[4] = h->fontMatrix[2];
    font->matrix[5] = h->fontMatrix[3];
    font->matrix[8] = h->fontMatrix[4];
    font->matrix[9] = h->fontMatrix[5];
    for (int i = 0; i < 4; ++i)
        font->box[i] = static_cast<float>(h->fontBox[i]);
    font->italicAngle = h->italicAngle;
    font->underlinePosition = h->underlinePosition;
    font->underlineThickness = h->underlineThickness;
    if (h->fixedPitch) font->flags |= GF_FIXED_PITCH;
    bool failed = !font->name || !font->fullName;
    // The loop variable only limits the requests to 223; the handle itself moves on to the next
    // code, and each glyph brings its own.
    for (int code = 32; code <= 254 && !failed; ++code) {
        GFontChar* g = AdobeType1NextGlyphs(h);
        if (!g) continue;
        bool notdef = g->name && std::strncmp(g->name, ".notdef", 7) == 0;
        // A glyph without contours is dropped unless its name starts with "space", which draws
        // nothing but still has an advance to keep.
        bool empty = g->contourCount == 0 && !(g->name && std::strncmp(g->name, "space", 5) == 0);
        if (notdef || empty) {
            GfCharEmpty(g);
            std::free(g);
            continue;
        }
        // Each glyph starts with the whole font's box; afmChar replaces it where the AFM file has
        // a usable line for the glyph, otherwise it stays.
        for (int i = 0; i < 4; ++i)
            g->box[i] = font->box[i];
        if (!appendGlyph(font, g)) {
            GfCharEmpty(g);
            failed = true;
        }
        std::free(g);
    }
    AdobeType1Close(h);
    if (failed) {
        std::fputs("Cannot allocate memory for font IO!\n", stderr);
        freeRecord(font);
        return nullptr;
    }
    sortGlyphs(font);
    GfReadAdobeFM(metricsPath, font);
    // The underline position is taken as the middle of the stroke: position -100 and thickness 50
    // give -125 to -75. Computed only here because the AFM file may have changed both values.
    font->underlineLow = font->underlinePosition - font->underlineThickness / 2;
    font->underlineHigh = font->underlineLow + font->underlineThickness;
    for (int i = 0; i < font->glyphCount; ++i)
        finishGlyph(font, &font->glyphs[i]);
    return font;
}

// The request is counted before its outcome is known. The caller owns the returned record; its
// name stays null, and the first contour that cannot be built ends the list, leaving the earlier
// ones.
GFontChar* GfGetGlyph(int libraryFont, int code) {
    ++libraryFetches;
    FLoutline* o = flGetOutline(libraryFont, static_cast<unsigned>(code));
    if (!o) return nullptr;
    GFontChar* g = GfCharMake();
    if (!g) {
        flFreeOutline(o);
        return nullptr;
    }
    g->code = code;
    g->width = o->xadvance;
    g->yAdvance = o->yadvance;
    if (o->outlinecount > 0)
        g->contours = static_cast<CrvRecord**>(
            std::calloc(static_cast<size_t>(o->outlinecount), sizeof(CrvRecord*)));
    for (int i = 0; g->contours && i < o->outlinecount; ++i) {
        CrvRecord* c = CrvBeginOpen(BEZLIN, 2);
        if (!c) break;
        const float* pts = o->outlines[i];
        bool ok = true;
        // One step more than there are points, the index wrapping to 0, closes the contour: three
        // points are added as 0, 1, 2, 0.
        for (int k = 0; k <= o->outlinesize[i] && ok; ++k) {
            const float* p = &pts[2 * (k % o->outlinesize[i])];
            ok = CrvAddPt(c, SEG_LINEAR, p, p, p) != 0;
        }
        CrvEnd(c);
        if (!ok) {
            CrvKill(c);
            break;
        }
        g->contours[g->contourCount++] = c;
    }
    flGetOutlineBBox(libraryFont, static_cast<unsigned>(code), &g->box[0], &g->box[1], &g->box[2],
                     &g->box[3]);
    flFreeOutline(o);
    return g;
}

GFontChar* GfGetAndCacheGlyph(GfFont* font, int code) {
    if (!font || !font->libraryFont) return nullptr;
    GFontChar* g = GfGetGlyph(font->libraryFont, code);
    if (!g) return nullptr;
    GFontChar* grown = static_cast<GFontChar*>(
        std::realloc(font->glyphs, sizeof(GFontChar) * static_cast<size_t>(font->glyphCount + 1)));
    if (!grown) {
        GfCharEmpty(g);
        std::free(g);
        return nullptr;
    }
    font->glyphs = grown;
    // Insertion keeps the array in code order: 68 going between 65 and 70 lands at index 1 and
    // moves 70 to index 2. Later positions shift, hence the new index below.
    int at = 0;
    while (at < font->glyphCount && font->glyphs[at].code < code)
        ++at;
    std::memmove(&font->glyphs[at + 1], &font->glyphs[at],
                 sizeof(GFontChar) * static_cast<size_t>(font->glyphCount - at));
    font->glyphs[at] = *g;
    std::free(g);
    ++font->glyphCount;
    GfFontIndexCodes(font);
    GFontChar* placed = &font->glyphs[at];
    fillWidthFromBox(placed);
    GfCacheChar(font, placed, 40);
    placed->cached = 1;
    return placed;
}

// The metrics path is ignored, since the library supplies advances and boxes; there are no kern
// pairs, so finishGlyph is not needed.
GfFont* GfReadCIDFont(const char* path, const char*) {
    if (!path || !std::strstr(path, ".cid") || !regularPath(path)) return nullptr;
    const char* slash = std::strrchr(path, '/');
    char name[256];
    std::snprintf(name, sizeof name, "%s", slash ? slash + 1 : path);
    // Cut at the first dot, so "/fonts/Sample.v2.cid" asks the library for "Sample".
    if (char* dot = std::strchr(name, '.')) *dot = 0;
    // Glyphs are asked for at a scale of 1000, and the 0.001 in the record's matrix scales them
    // back.
    const float matrix[2][2] = {{1000, 0}, {0, 1000}};
    int lib = flCreateFont(name, matrix, 0, nullptr);
    if (!lib) return nullptr;
    GfFont* font = GfFontMake();
    if (!font) {
        std::fputs("Cannot allocate memory for font IO!\n", stderr);
        flDestroyFont(lib);
        return nullptr;
    }
    font->name = strdup(name);
    font->fullName = strdup(name);
    font->libraryFont = lib;
    font->matrix[0] = font->matrix[5] = 0.001f;
    font->box[2] = font->box[3] = 1;
    for (int code = 32; code <= 254; ++code) {
        GFontChar* g = GfGetGlyph(lib, code);
        if (!g) continue;
        // A glyph that cannot be appended is dropped and the rest go on, unlike in the Type 1
        // reader, which then gives up the whole font.
        if (!appendGlyph(font, g)) GfCharEmpty(g);
        std::free(g);
    }
    sortGlyphs(font);
    for (int i = 0; i < font->glyphCount; ++i) {
        fillWidthFromBox(&font->glyphs[i]);
        GfCacheChar(font, &font->glyphs[i], 40);
        font->glyphs[i].cached = 1;
    }
    return font;
}
