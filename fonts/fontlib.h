// The font library that CID fonts are read through: the scalable fonts fontconfig knows, opened
// by PostScript name as FreeType faces of 1,000 units, their glyphs handed over as polylines
// flattened within one unit. Codes below 256 are ISO Latin-1; codes from 256 are JIS X 0208
// row-and-cell codes (0x2422 is HIRAGANA LETTER A), turned into Unicode through iconv.
#pragma once

struct FLoutline {
    short outlinecount;
    short* outlinesize; // points per outline
    float** outlines;   // each outline as x, y pairs
    float xadvance, yadvance;
};

// The PostScript names of the scalable fonts fontconfig knows, at most maxNames; names that
// would not make a plain file name are left out. Freed with flFreeFontNames.
char** flListFonts(int maxNames, int* count);
void flFreeFontNames(char** names);
// A font by PostScript name, scaled by matrix (1000 on the diagonal: 1,000 units to the em);
// 0 when fontconfig does not know the name or FreeType cannot open it.
int flCreateFont(const char* name, const float matrix[2][2], int charset, void* attributes);
void flDestroyFont(int font);
FLoutline* flGetOutline(int font, unsigned code);
int flGetOutlineBBox(int font, unsigned code, float* llx, float* lly, float* urx, float* ury);
void flFreeOutline(FLoutline* outline);
// The Unicode character of a code as the library reads it, 0 for none.
unsigned flCodeToUnicode(unsigned code);
