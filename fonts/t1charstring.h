// The charstring decoder: runs the charstring of one glyph (Type 1 charstring commands on an
// integer operand stack, subroutines, flex, hint replacement, seac) and turns the path points it
// records into the glyph's closed contours, curves of the curve library, with its advance. Hints
// are read and ignored. Everything a hostile charstring could overrun is bounded: path points,
// flex points, operands, numbers cut off at the end, nesting of callsubr and seac.
#pragma once

#include "fonts/t1object.h"

class CharStringDecryptor;
struct CrvRecord;
struct GFontChar;

class CharStringDecoder {
public:
    static constexpr int MaxPoints = 2048;
    static constexpr int MaxFlex = 7;
    static constexpr int MaxNesting = 16;

    enum PointKind : int { MOVE = 0, LINE = 1, CURVE = 2, CLOSE = 3 };
    struct PathPoint {
        float x, y;
        int kind;
    };
    struct FlexPoint {
        float x, y;
    };

    Dictionary* fontDictionary = nullptr;
    CharStringDecryptor* decryptor = nullptr;
    BasicAdobeObject* fontEncoding = nullptr;
    Dictionary* charStrings = nullptr;
    BasicStack* operands = nullptr;
    BasicStack* results = nullptr;
    Array* standardEncoding = nullptr;
    Array* subrs = nullptr;
    GFontChar* glyph = nullptr;
    CrvRecord* openContour = nullptr;
    int lenIV = 4;
    float sideBearingX = 0, sideBearingY = 0;
    float advanceX = 0, advanceY = 0;
    float currentX = 0, currentY = 0;
    int error = 0;
    int accent = 0;
    float baseX = 0, baseY = 0;
    int pointCount = 0;
    PathPoint points[MaxPoints];
    int flex = 0;
    int flexCount = -1;
    FlexPoint flexPoints[MaxFlex];
    int failed = 0;  // a bound was hit: the glyph fails and its charstring stops
    int nesting = 0; // callsubr and seac runs open
    int ok = 0;      // 1 when the constructor made everything

    CharStringDecoder();
    ~CharStringDecoder();
    CharStringDecoder(const CharStringDecoder&) = delete;
    CharStringDecoder& operator=(const CharStringDecoder&) = delete;

    GFontChar* DecodeString(Dictionary* font, const char* glyphName, GFontChar* glyph);
    void InterpreteCharString(AString* charString);
    // Returns true on failure.
    bool CreateCurves();

    void DoHstem();
    void DoVstem();
    void DoVmoveto();
    void DoRlineto();
    void DoHlineto();
    void DoVlineto();
    void DoRrcurveto();
    void DoClosepath();
    void DoCallsubr();
    void DoReturn() {}
    void DoEscape() {}
    void DoHsbw();
    void DoEndchar() {}
    void DoRmoveto();
    void DoHmoveto();
    void DoVhcurveto();
    void DoHvcurveto();
    void DoDotsection() {}
    void DoVstem3();
    void DoHstem3();
    void DoSeac();
    void DoSbw();
    void DoDiv();
    void DoCallothersubr();
    void DoPop();
    void DoSetcurrentpoint();
    void DoFlexStart();
    void DoFlexPoint();
    void DoFlexEnd();

private:
    // Pops n operands into v (bottom first); fails the glyph when fewer are there.
    bool take(int n, int* v);
    bool push(BasicStack* s, int value);
    void record(float x, float y, int kind);
    void run(const unsigned char* bytes, int n);
};
