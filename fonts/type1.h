// The Type 1 interpreter's four entry points: open a font program file, count its glyphs, build
// its glyphs one character code after the other from 32 upward, close it. The font engine is the
// only caller; one font is open at a time, from one thread, in the order open, requests, close.
#pragma once

struct GFontChar;

enum EncodingVector : int { ENCODING_STANDARD = 0, ENCODING_ISOLATIN1 = 1, ENCODING_SYMBOL = 2 };

// The header values of an open font.
struct Type1FontHandle {
    char* fontName; // heap copy: the name the font was registered under
    char* fullName; // heap copy: FontInfo's FullName, else the font name
    int uniqueId;
    float fontMatrix[6];
    int fontBox[4]; // llx, lly, urx, ury
    float italicAngle;
    int fixedPitch;
    float underlinePosition;
    float underlineThickness;
    int nextCode; // the character code the next glyph request builds
};

Type1FontHandle* AdobeType1Open(const char* path, EncodingVector encoding);
int AdobeType1NGlyphs(Type1FontHandle* handle);
// The glyph of the handle's next code (the code then moves on, whatever the outcome), or none.
// The caller owns it: GfCharEmpty, then free.
GFontChar* AdobeType1NextGlyphs(Type1FontHandle* handle);
int AdobeType1Close(Type1FontHandle* handle);

// The pool bytes of the interpreter in use, 0 when there is none (the benchmark reports them).
unsigned long AdobeType1PoolBytes();
