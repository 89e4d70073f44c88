// The lasso file: the current lasso's flags, its shape keys (each a time and a polygon block)
// and its current polygon, as token text. Boxes are not written: the keyer keeps its crop box in
// its own setup file. A block of more than 255 points and a "Keys" count beyond the key table
// are refused, so nothing outside the fixed-size blocks is ever written.
#include <cstring>

#include "base/outsidefile.h"
#include "channel/token.h"
#include "keyer/keytext.h"
#include "keyer/lasso.h"

namespace {

// The values index kLassoWords, so the two lists must keep the same order: "Keys" is entry 8 of
// the table and LW_KEYS is 8. A word added to one needs its twin at the same place in the other.
enum {
    LW_ACTIVE,
    LW_COLORINDEX,
    LW_HANDLEON,
    LW_HANDLESIZE,
    LW_FEATHERON,
    LW_FEATHERSIZE,
    LW_VISIBLE,
    LW_INTERP,
    LW_KEYS,
    LW_MODE,
    LW_POLY,
    LW_END,
    LW_NBPOINTS,
    LW_USED,
    LW_TIME,
    LW_CURRENTPOLY,
};
const char* const kLassoWords[] = {
    "Active",   "ColorIndex", "HandleOn", "HandleSize",  "FeatherOn", "FeatherSize",
    "Visible",  "Interp",     "Keys",     "Mode",        "Poly",      "End",
    "NbPoints", "Used",       "Time",     "CurrentPoly", nullptr};

// Compares whole words, case included, up to the closing nullptr. An unknown word gives -1, which
// matches no case in LassoLoadAll and so ends the load with 0.
int WordIndex(const char* w) {
    for (int i = 0; kLassoWords[i]; i++)
        if (std::strcmp(kLassoWords[i], w) == 0) return i;
    return -1;
}

// The word is consumed whether it matches or not, so a caller that gets false cannot try another
// keyword at the same spot. A failed read is false as well.
bool Expect(FILE* f, const char* keyword) {
    char w[64];
    return KeyReadWord(f, w, sizeof w) && std::strcmp(w, keyword) == 0;
}

} // namespace

void LassoSavePoly(FILE* file, const LassoPolygon* poly) {
    ChPutString(file, "Poly");
    ChPutIntToken(file, "NbPoints", poly->Nbp);
    // Coordinates keep three decimals: 12.3456 is written as 12.346.
    for (int k = 0; k < poly->Nbp && k < LASSO_MAX_POINTS; k++)
        std::fprintf(file, "%.3f %.3f ", (double)poly->p[k].x, (double)poly->p[k].y);
    std::fputc('\n', file);
}

int LassoLoadPoly(FILE* file, LassoPolygon* poly) {
    if (!Expect(file, "Poly") || !Expect(file, "NbPoints")) return 0;
    int n;
    if (!KeyReadInt(file, &n) || n < 0 || n > LASSO_MAX_POINTS) return 0;
    // The points are gathered here first, so a block cut short by a bad number returns 0 with the
    // caller's polygon as it was.
    LassoPolygon read;
    read.Nbp = n;
    for (int k = 0; k < n; k++)
        if (!KeyReadFloat(file, &read.p[k].x) || !KeyReadFloat(file, &read.p[k].y)) return 0;
    // Copies the count and the n points read, and leaves the rest of the target's table alone.
    // This relies on Nbp being a 32-bit value at the front with the points directly behind it.
    std::memcpy(poly, &read, sizeof(int32_t) + sizeof(LassoPoint) * (size_t)n);
    return 1;
}

void LassoSaveKey(FILE* file, const LassoShapeKey* key) {
    ChPutFloatToken(file, "Time", key->Time);
    // A key without a polygon is written as a block of zero points, so the reader still finds the
    // "Poly" and "NbPoints" it expects after each time.
    static const LassoPolygon empty{};
    LassoSavePoly(file, key->Poly ? key->Poly : &empty);
}

int LassoLoadKey(FILE* file) {
    float time;
    if (!CL || !Expect(file, "Time") || !KeyReadFloat(file, &time)) return 0;
    // The key's shape passes through the current polygon, overwriting what was there. In a saved
    // file CurrentPoly comes after the keys, and reading it puts the current shape in place again;
    // moving it before them would lose it.
    if (!LassoLoadPoly(file, &CL->Poly)) return 0;
    const int before = CL->Keys;
    LassoKeyBeforeIndex(CL->Keys);
    // An unchanged count means no key was added. Setting the time regardless would then change the
    // last existing key, or index -1 in an empty table.
    if (CL->Keys > before) CL->Key[CL->Keys - 1].Time = time;
    return 1;
}

int LassoLoadAll(FILE* file) {
    if (!CL || !file) return 0;
    ChCNumbers c;
    char w[64];
    for (;;) {
        if (!KeyReadWord(file, w, sizeof w)) return 0;
        int flag, n;
        float v;
        switch (WordIndex(w)) {
        case LW_END:
            return 1;
        case LW_ACTIVE:
        case LW_HANDLEON:
        case LW_FEATHERON:
        case LW_VISIBLE: {
            // The field is worked out before the next read, which replaces the keyword in w with
            // its value.
            const int which = WordIndex(w);
            if (!KeyReadWord(file, w, sizeof w)) return 0;
            // The exact word "yes" gives 1 and any other word gives 0.
            flag = std::strcmp(w, "yes") == 0;
            (which == LW_ACTIVE      ? CL->Active
             : which == LW_HANDLEON  ? CL->HandleOn
             : which == LW_FEATHERON ? CL->FeatherOn
                                     : CL->Visible) = flag;
            break;
        }
        case LW_COLORINDEX:
        case LW_FEATHERSIZE:
        case LW_INTERP:
        case LW_MODE: {
            const int which = WordIndex(w);
            if (!KeyReadInt(file, &n)) return 0;
            if (which == LW_MODE && n != CL->Mode) return 0; // a box file read into a polygon
            (which == LW_COLORINDEX    ? CL->ColorIndex
             : which == LW_FEATHERSIZE ? CL->FeatherSize
             : which == LW_INTERP      ? CL->Interp
                                       : CL->Mode) = n;
            break;
        }
        case LW_HANDLESIZE:
            if (!KeyReadFloat(file, &v)) return 0;
            CL->HandleSize = v;
            break;
        case LW_KEYS:
            if (!KeyReadInt(file, &n) || n < 0 || n > LASSO_MAX_KEYS) return 0;
            for (int i = 0; i < n; i++)
                if (!LassoLoadKey(file)) return 0;
            break;
        case LW_CURRENTPOLY:
            LassoLoadPoly(file, &CL->Poly);
            break;
        default:
            return 0;
        }
    }
}

int LassoLoad(const char* path) {
    if (!path) return 0;
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND);
    if (!f) return 0;
    LassoLoadAll(f); // a readable file loads whatever it holds
    std::fclose(f);
    return 1;
}

int LassoSave(const char* path) {
    if (!CL || !path || !path[0]) return 0;
    ChCNumbers c;
    return KeyWriteReplacing(path, [](FILE* f) {
        // The indent settings outlive this call, so they are kept, zeroed for the file and put
        // back once it is written.
        const int level = ChGetIndentLevel(), offset = ChGetIndentOffset();
        ChSetIndentLevel(0);
        ChSetIndentOffset(0);
        ChPutBooleanToken(f, "Active", CL->Active);
        ChPutIntToken(f, "ColorIndex", CL->ColorIndex);
        ChPutBooleanToken(f, "HandleOn", CL->HandleOn);
        ChPutFloatToken(f, "HandleSize", CL->HandleSize);
        ChPutBooleanToken(f, "FeatherOn", CL->FeatherOn);
        ChPutIntToken(f, "FeatherSize", CL->FeatherSize);
        ChPutBooleanToken(f, "Visible", CL->Visible);
        ChPutIntToken(f, "Interp", CL->Interp);
        ChPutIntToken(f, "Keys", CL->Keys);
        for (int i = 0; i < CL->Keys; i++)
            LassoSaveKey(f, &CL->Key[i]);
        ChPutIntToken(f, "Mode", CL->Mode);
        ChPutString(f, "CurrentPoly");
        LassoSavePoly(f, &CL->Poly);
        ChPutString(f, "End");
        ChSetIndentLevel(level);
        ChSetIndentOffset(offset);
        return true;
    });
}
