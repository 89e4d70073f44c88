// The font library of CID fonts over fontconfig (which fonts exist, where their files are) and
// FreeType (their outlines in font units, flattened here into polylines).
#include "fonts/fontlib.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One slot of the font table. A null face marks a slot that holds no font: the placeholder at
// index 0, or a font already destroyed.
struct LibFont {
    FT_Face face = nullptr;
    float m[2][2] = {{0, 0}, {0, 0}}; // the matrix over the face's units per em
};

FT_Library library = nullptr;
std::vector<LibFont> fonts(1); // handles count from 1

// Accepts 1 to 200 bytes without a leading dot, blanks, control characters or slashes. The bytes
// are compared as unsigned, so values from 0x80 up pass instead of looking negative and failing
// the test against 0x21.
bool plainName(const char* s) {
    if (!s || !*s || *s == '.' || std::strlen(s) > 200) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
        if (*p < 0x21 || *p == 0x7f || *p == '/') return false;
    return true;
}

// Flattening a contour into points within the tolerance of the curve.
struct Flattener {
    float m[2][2];
    // Measured after the matrix is applied, so a font made with a larger matrix gets more points
    // for the same curve.
    float tolerance = 1.0f;
    std::vector<std::vector<float>> outlines;
    // The current point in font units, unlike the transformed points in outlines. The curve
    // callbacks need it because FreeType passes no start point.
    FT_Vector last{};

    // Applies the matrix to a row vector and appends x and y to the newest contour. A contour must
    // have been opened by moveTo first, since back() on an empty vector is undefined.
    void put(double x, double y) {
        auto& o = outlines.back();
        o.push_back(static_cast<float>(m[0][0] * x + m[1][0] * y));
        o.push_back(static_cast<float>(m[0][1] * x + m[1][1] * y));
    }
    // Distance in output units of a point from the chord a-b, given in font units.
    double offChord(double ax, double ay, double bx, double by, double px, double py) const {
        // The end points and the control point are transformed before measuring, so the result
        // compares directly with the tolerance even when the matrix scales the axes differently.
        auto tx = [&](double x, double y) { return m[0][0] * x + m[1][0] * y; };
        auto ty = [&](double x, double y) { return m[0][1] * x + m[1][1] * y; };
        double Ax = tx(ax, ay), Ay = ty(ax, ay), Bx = tx(bx, by), By = ty(bx, by);
        double Px = tx(px, py), Py = ty(px, py);
        double dx = Bx - Ax, dy = By - Ay, len = std::hypot(dx, dy);
        // A curve that ends where it starts has no chord direction, so the distance to that point
        // is used and the division by zero is avoided.
        if (len == 0) return std::hypot(Px - Ax, Py - Ay);
        // The cross product over the chord's length is the perpendicular distance. With an
        // identity matrix, chord (0,0)-(10,0) and point (5,3) give |5*0 - 3*10| / 10 = 3.
        return std::fabs((Px - Ax) * dy - (Py - Ay) * dx) / len;
    }
    // Emits the curve's points after its start, which the caller has already put. A Bezier curve
    // stays within the hull of its control points, so once both inner ones are close to the chord
    // the curve is too. The depth limit ends the recursion at 65536 pieces at most.
    void cubic(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
               double y3, int depth) {
        if (depth >= 16 || (offChord(x0, y0, x3, y3, x1, y1) <= tolerance &&
                            offChord(x0, y0, x3, y3, x2, y2) <= tolerance)) {
            put(x3, y3);
            return;
        }
        // De Casteljau's split at the middle of the curve: (fx, fy) lies on it and is shared by
        // both halves. For (0,0), (0,4), (4,4), (4,0) it is (2,3).
        double ax = (x0 + x1) / 2, ay = (y0 + y1) / 2, bx = (x1 + x2) / 2, by = (y1 + y2) / 2;
        double cx = (x2 + x3) / 2, cy = (y2 + y3) / 2, dx = (ax + bx) / 2, dy = (ay + by) / 2;
        double ex = (bx + cx) / 2, ey = (by + cy) / 2, fx = (dx + ex) / 2, fy = (dy + ey) / 2;
        // The first half must go first, as the points are appended in drawing order.
        cubic(x0, y0, ax, ay, dx, dy, fx, fy, depth + 1);
        cubic(fx, fy, ex, ey, cx, cy, x3, y3, depth + 1);
    }

    static int moveTo(const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        f->outlines.emplace_back();
        f->put(to->x, to->y);
        f->last = *to;
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        f->put(to->x, to->y);
        f->last = *to;
        return 0;
    }
    // Raises the quadratic curve to the identical cubic, so one routine flattens both kinds. Each
    // inner control point lies two thirds of the way from an end to c: ends 0 and 6 with c at 3
    // give 2 and 4.
    static int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        double x0 = f->last.x, y0 = f->last.y;
        f->cubic(x0, y0, x0 + 2.0 / 3 * (c->x - x0), y0 + 2.0 / 3 * (c->y - y0),
                 to->x + 2.0 / 3 * (c->x - to->x), to->y + 2.0 / 3 * (c->y - to->y), to->x, to->y,
                 0);
        f->last = *to;
        return 0;
    }
    static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* f = static_cast<Flattener*>(user);
        f->cubic(f->last.x, f->last.y, c1->x, c1->y, c2->x, c2->y, to->x, to->y, 0);
        f->last = *to;
        return 0;
    }
};

// Turns a handle into its face, or null for zero, negative, out of range and destroyed handles.
// The other functions rely on this check before they index the table.
FT_Face faceOf(int font) {
    if (font <= 0 || font >= static_cast<int>(fonts.size())) return nullptr;
    return fonts[static_cast<size_t>(font)].face;
}

// Loads the glyph of a code unscaled; false when the face has none.
bool loadGlyph(int font, unsigned code) {
    FT_Face face = faceOf(font);
    if (!face) return false;
    unsigned u = flCodeToUnicode(code);
    if (!u) return false;
    // Index 0 is FreeType's answer for a character the face does not map, so it counts as no glyph
    // rather than drawing the missing-glyph box.
    FT_UInt index = FT_Get_Char_Index(face, u);
    if (!index) return false;
    // The result lands in the face's single glyph slot and lasts until the next load on that face.
    // Without scaling, the coordinates and advances are in font units, which is what the matrix
    // stored in LibFont expects.
    return FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ==
               0 &&
           face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

// fontconfig's configuration, loaded on first use and released when the program ends. The
// configuration keeps parts of itself through offsets rather than pointers, so a leak checker
// that looks at the end would take it for lost; nothing else in the program uses fontconfig, so
// releasing it at exit is safe.
bool fontconfigReady() {
    static bool ready = false;
    if (!ready && FcInit()) {
        ready = true;
        std::atexit([] { FcFini(); });
    }
    return ready;
}

} // namespace

// Codes below 256 pass through unchanged. Larger ones are a row and a cell byte, each 0x21 to
// 0x7e, and setting both high bits makes them EUC-JP: 0x2422 becomes the bytes a4 a2 and yields
// U+3042. Zero means no character.
unsigned flCodeToUnicode(unsigned code) {
    if (code < 256) return code;
    unsigned row = code >> 8, cell = code & 0xff;
    if (row < 0x21 || row > 0x7e || cell < 0x21 || cell > 0x7e) return 0;
    static iconv_t cd = iconv_open("UTF-32LE", "EUC-JP");
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[2] = {static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)};
    unsigned char out[8] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 2, ol = sizeof out;
    // Puts the shared converter back in its initial state, so nothing from an earlier call affects
    // this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Exactly one character must come out: four of the eight output bytes used, four left.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != 4) return 0;
    return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<unsigned>(out[3]) << 24);
}

char** flListFonts(int maxNames, int* count) {
    if (count) *count = 0;
    if (maxNames <= 0 || !fontconfigReady()) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::vector<std::string> names;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* ps = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &ps) != FcResultMatch)
                continue;
            // The string belongs to the pattern in the set, so it is copied before the set is
            // destroyed.
            const char* s = reinterpret_cast<const char*>(ps);
            if (plainName(s)) names.emplace_back(s);
        }
        FcFontSetDestroy(set);
    }
    // Sorting comes first because unique drops only neighbouring duplicates. Cutting to maxNames
    // afterwards keeps the first distinct names in byte order.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (static_cast<int>(names.size()) > maxNames) names.resize(static_cast<size_t>(maxNames));
    // The extra zeroed entry ends the list, and flFreeFontNames depends on it to know where to
    // stop.
    char** out = static_cast<char**>(std::calloc(names.size() + 1, sizeof(char*)));
    if (!out) return nullptr;
    for (size_t i = 0; i < names.size(); ++i)
        out[i] = strdup(names[i].c_str());
    if (count) *count = static_cast<int>(names.size());
    return out;
}

void flFreeFontNames(char** names) {
    if (!names) return;
    for (char** p = names; *p; ++p)
        std::free(*p);
    std::free(names);
}

// Returns a handle from 1 up, or 0 on failure. The name is resolved to a file and a face index
// within it, since one file may hold several faces; the first match is taken.
int flCreateFont(const char* name, const float matrix[2][2], int, void*) {
    if (!plainName(name) || !matrix || !fontconfigReady()) return 0;
    if (!library && FT_Init_FreeType(&library) != 0) return 0;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::string file;
    int index = 0;
    if (set && set->nfont > 0) {
        FcChar8* f = nullptr;
        if (FcPatternGetString(set->fonts[0], FC_FILE, 0, &f) == FcResultMatch)
            file = reinterpret_cast<const char*>(f);
        FcPatternGetInteger(set->fonts[0], FC_INDEX, 0, &index);
    }
    if (set) FcFontSetDestroy(set);
    if (file.empty()) return 0;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0) return 0;
    // A zero units_per_EM would make the division below fail, and a face without outlines has
    // nothing to flatten.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return 0;
    }
    // The division is done once here, so glyph coordinates can be multiplied directly. A matrix
    // entry of 100 on a 2000-unit em becomes 0.05, and 1000 font units come out as 50.
    LibFont lf;
    lf.face = face;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            lf.m[i][j] = matrix[i][j] / face->units_per_EM;
    fonts.push_back(lf);
    return static_cast<int>(fonts.size() - 1);
}

void flDestroyFont(int font) {
    FT_Face face = faceOf(font);
    if (!face) return;
    FT_Done_Face(face);
    // The slot stays in the table, so other handles keep their numbers, and destroying the same
    // handle again does nothing.
    fonts[static_cast<size_t>(font)].face = nullptr;
}

// The caller owns the result and releases it with flFreeOutline. A glyph without contours, such as
// a space, still gives an outline with a count of zero and its advances; null means no glyph or a
// failure.
FLoutline* flGetOutline(int font, unsigned code) {
    if (!loadGlyph(font, code)) return nullptr;
    FT_Face face = faceOf(font);
    const LibFont& lf = fonts[static_cast<size_t>(font)];
    Flattener f;
    std::memcpy(f.m, lf.m, sizeof f.m);
    FT_Outline_Funcs funcs{};
    funcs.move_to = Flattener::moveTo;
    funcs.line_to = Flattener::lineTo;
    funcs.conic_to = Flattener::conicTo;
    funcs.cubic_to = Flattener::cubicTo;
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &f) != 0) return nullptr;
    // The closing point repeats the first; outlines of fewer than three points are no area.
    std::vector<std::vector<float>> kept;
    for (auto& o : f.outlines) {
        size_t n = o.size();
        // A square closed by a repeated point has 10 floats and is cut to 8, that is 4 points.
        // Exact comparison works because equal input coordinates go through the same arithmetic.
        if (n >= 4 && o[n - 2] == o[0] && o[n - 1] == o[1]) o.resize(n - 2);
        // Six floats are three points. The upper limit is what the short in outlinesize can hold.
        if (o.size() >= 6 && o.size() / 2 <= 32767) kept.push_back(std::move(o));
    }
    if (kept.size() > 32767) return nullptr;
    FLoutline* out = static_cast<FLoutline*>(std::calloc(1, sizeof(FLoutline)));
    if (!out) return nullptr;
    out->outlinecount = static_cast<short>(kept.size());
    // One spare entry keeps the request above zero bytes, for which calloc may return null and
    // make an empty glyph look like a failed allocation.
    out->outlinesize = static_cast<short*>(std::calloc(kept.size() + 1, sizeof(short)));
    out->outlines = static_cast<float**>(std::calloc(kept.size() + 1, sizeof(float*)));
    if (!out->outlinesize || !out->outlines) {
        flFreeOutline(out);
        return nullptr;
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        out->outlinesize[i] = static_cast<short>(kept[i].size() / 2);
        out->outlines[i] = static_cast<float*>(std::malloc(kept[i].size() * sizeof(float)));
        // The pointers not yet filled are still null from calloc, so flFreeOutline can release a
        // half-built outline.
        if (!out->outlines[i]) {
            flFreeOutline(out);
            return nullptr;
        }
        std::memcpy(out->outlines[i], kept[i].data(), kept[i].size() * sizeof(float));
    }
    out->xadvance = static_cast<float>(lf.m[0][0] * face->glyph->advance.x);
    out->yadvance = static_cast<float>(lf.m[1][1] * face->glyph->advance.y);
    return out;
}

// Bounds the flattened points. Returns 0 and leaves the outputs untouched when there is no
// outline; a glyph without contours returns 1 with a box of zeros. Each output pointer may be
// null.
int flGetOutlineBBox(int font, unsigned code, float* llx, float* lly, float* urx, float* ury) {
    FLoutline* o = flGetOutline(font, code);
    if (!o) return 0;
    float box[4] = {0, 0, 0, 0};
    bool any = false;
    for (int i = 0; i < o->outlinecount; ++i)
        for (int k = 0; k < o->outlinesize[i]; ++k) {
            float x = o->outlines[i][2 * k], y = o->outlines[i][2 * k + 1];
            // The first point seeds the box. Starting from the zeros instead would stretch a glyph
            // spanning x 100 to 300 back to 0.
            if (!any) {
                box[0] = box[2] = x;
                box[1] = box[3] = y;
                any = true;
            }
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x);
            box[3] = std::max(box[3], y);
        }
    flFreeOutline(o);
    if (llx) *llx = box[0];
    if (lly) *lly = box[1];
    if (urx) *urx = box[2];
    if (ury) *ury = box[3];
    return 1;
}

// Also takes null and partly built outlines, so the error paths of flGetOutline can use it. The
// contours go before the array that points to them.
void flFreeOutline(FLoutline* outline) {
    if (!outline) return;
    if (outline->outlines)
        for (int i = 0; i < outline->outlinecount; ++i)
            std::free(outline->outlines[i]);
    std::free(outline->outlines);
    std::free(outline->outlinesize);
    std::free(outline);
}
