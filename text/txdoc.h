// The text generator's documents: one text layer is a doubly linked list of character tokens cut
// into paragraphs by end-of-paragraph tokens (code 10), with per-character attributes (font name
// from a counted pool, size, italic angle, style, colours, kern), per-paragraph rulers and
// transforms, and the animation channels of the layer. Also the font kit (the hooks through
// which tokens get font instances, metrics and glyph drawing), line layout and drawing.
// Coordinates are layer units; y grows upwards and lines go downwards from 0.
#pragma once

#include "text/txxfm.h"

struct Channel;
struct TxDocRec;
struct TxParaRec;
struct TxLineRec;

// Style bits (the names of the setup file's style table).
enum : int {
    TX_UNDERLINE = 1,
    TX_OUTLINE = 2,
    TX_FILL = 4,
    TX_SUPERSCRIPT = 8,
    TX_SUBSCRIPT = 16,
    TX_DROPSHADOW = 32,
    TX_STANDARD = 64,
};

// Attribute masks.
enum : int {
    TX_ATT_COLOURS = 1,
    TX_ATT_NAME = 2,
    TX_ATT_SIZE = 4,
    TX_ATT_STYLE = 8,
    TX_ATT_SURF = 32,
    TX_ATT_KERN = 64,
    TX_ATT_ITALIC = 128,
    TX_ATT_FONT = 142, // the attributes a font instance depends on
    TX_ATT_ALL = 239,
    TX_ATT_NOSURF = 207,
};

enum : int {
    Justify_Left = 0,
    Justify_Centre = 1,
    Justify_Right = 2,
    Justify_Just = 3,
    Justify_Title_Left = 4,
    Justify_Title_Centre = 5,
    Justify_Title_Right = 6,
};

enum : int { TX_TOK_SELECTED = 1, TX_TOK_TRAILING = 4 };

struct TxFontNameRec {
    char* name;
    int count;
    TxFontNameRec* next;
    TxFontNameRec* previous;
};

struct TxSurfRec {
    int count;
    TxSurfRec* next;
    TxSurfRec* previous;
};

struct TxAttPool {
    TxFontNameRec* fontHead;
    TxFontNameRec* fontTail;
    TxSurfRec* surfHead;
    TxSurfRec* surfTail;
};

struct TxRulerRec {
    int justification;
    int tabCount;
    float* tabs; // ascending, owned
    float tabInterval;
    Channel* ruler;
    Channel* leading;
    Channel* separation;
    Channel* kern;
    Channel* super;
    TxXfmRec chars;
    TxXfmRec shadows;
    float leftMargin, leftIndent, rightMargin;
    float rightScratch; // the right margin kept while layout clamps it
    float titleOrigin;
};

struct TxTokRec {
    int code;
    float box[6];  // glyph box x0 y0 z0 x1 y1 z1
    float cell[6]; // the glyph box with the advance as x extent
    float size[3];
    float advance;
    float x; // position in the paragraph
    float userKern;
    float fontSize, italic;
    int style;
    TxFontNameRec* fontName;
    float fill[4], outline[4], drop[4];
    void* instance; // the font kit's
    TxSurfRec* surf;
    TxParaRec* para;
    int flags;
    int index;
    TxTokRec* next;
    TxTokRec* previous;
};

struct TxLineRec {
    TxTokRec* first;
    TxTokRec* last;
    float pos[3];
    float width, height, depth;
    float box[6];
    float step;
    float justOffset;
    TxParaRec* para;
    TxLineRec* next;
    TxLineRec* previous;
};

struct TxParaRec {
    float pos[3];
    float size[3];
    float box[6];
    float centre[3];
    TxRulerRec ruler;
    TxXfmRec xfm;
    Channel* channel; // "paragraph"
    Channel* transparency;
    TxTokRec* first;
    TxTokRec* end;
    TxLineRec* firstLine;
    TxLineRec* lastLine;
    TxDocRec* doc;
    TxParaRec* next;
    TxParaRec* previous;
    int index;
    float pickMatrix[16];
};

using TxPickCallBack = void (*)(TxDocRec*);

struct TxDocRec {
    float extent[6];
    float centre[3];
    float size[3];
    float content[6];
    Channel* layer;
    TxXfmRec xfm;
    Channel* transparency;
    TxTokRec* firstTok;
    TxTokRec* lastTok;
    TxParaRec* firstPara;
    TxParaRec* lastPara;
    TxParaRec* curPara;
    TxParaRec* selEndPara;
    int tokCount;
    TxTokRec* cursor;
    TxTokRec* selEnd;
    TxAttPool* pool;
    // Current attributes for new characters.
    TxFontNameRec* curFontName;
    TxSurfRec* curSurf;
    float curFill[4], curOutline[4], curDrop[4];
    float curFontSize, curItalic;
    int curStyle;
    float curKern;
    TxPickCallBack pick;
    int interpType;
    TxDocRec* next; // towards the top layer
    TxDocRec* previous;
};

// The font kit.
using TxKitGlyph = void (*)(void* instance, int code);
using TxKitUnder = void (*)(void* instance, float x0, float x1);
using TxKitMetrics = int (*)(void* instance, int code, int next, float out[4]);
using TxKitInstance = void* (*)(const char* name, float size, float italic);
using TxKitUnInstance = void (*)(void* instance);
using TxKitValid = int (*)();
struct TxFontKit {
    TxKitGlyph draw, render, drawOutline, renderOutline;
    TxKitUnder drawUnderline, drawUnderlineOutline;
    TxKitMetrics chMetrics;
    TxKitInstance instance;
    TxKitUnInstance unInstance;
    TxKitValid valid;
};
extern TxFontKit txFontKit;
// Optional: a glyph's filled shape as triangles (x, y pairs, three points each) in the glyph's
// own units, with the affine map {a, b, c, d, e, f} (x' = a x + c y + e, y' = b x + d y + f) that
// takes them to the token's origin as the kit's draw function would. Returns the number of
// points; the points stay the kit's. With it, the live view sends the plain filled characters of
// a paragraph to GL in a few batches instead of one draw per glyph.
using TxKitTriangles = int (*)(void* instance, int code, const float** xy, float affine[6]);
extern TxKitTriangles txKitTriangles;
void TxFontKitSet(TxKitGlyph draw, TxKitGlyph render, TxKitGlyph drawOutline,
                  TxKitGlyph renderOutline, TxKitUnder drawUnderline,
                  TxKitUnder drawUnderlineOutline, TxKitMetrics chMetrics, TxKitInstance instance,
                  TxKitUnInstance unInstance, TxKitValid valid);
// The underline ending handed to the kit's underline drawer while a line is drawn.
extern int (*txSetUnderOutEnding)(int code);

// Documents.
TxDocRec* TxDocMake(TxAttPool* pool, const TxRulerRec* ruler, const char* fontName, float fontSize,
                    int style, const float fill[4], const float outline[4], const float drop[4]);
TxDocRec* TxdDocMake(TxAttPool* pool, const TxRulerRec* ruler, const char* fontName, float fontSize,
                     int style, const float fill[4], const float outline[4], const float drop[4]);
// A laid-out document from a fresh ruler with no font name, size 0, style 0 and clear colours:
// what the file readers fill.
TxDocRec* TxdDocMakeBare(TxAttPool* pool);
void TxDocEmpty(TxDocRec* doc);
void TxDocKill(TxDocRec* doc);
TxDocRec* TxDocDuplicate(TxDocRec* doc);
void TxDocScale(TxDocRec* doc, const float factors[2]);
float TxGetDocTransparency(const TxDocRec* doc);
float TxGetParaTransparency(const TxParaRec* para);

// Tokens.
TxTokRec* TxCharMake(TxDocRec* doc, int code);
void TxTokInsert(TxDocRec* doc, TxTokRec* token);
TxTokRec* TxCharInsert(TxDocRec* doc, int code);
TxTokRec* TxTokInsertCopy(TxDocRec* doc, TxTokRec* source, int mask);
void TxTokRemove(TxDocRec* doc, TxTokRec* token);
void TxDelete(TxDocRec* doc);
int TxTokOrderred(const TxTokRec* a, const TxTokRec* b);
// Selection marks: cleared from the cursor through the selection end (and on the last token),
// or set over that range.
void TxSelFlagClear(TxDocRec* doc);
void TxSelFlagSet(TxDocRec* doc);

// Paragraphs.
TxTokRec* TxParaInsert(TxDocRec* doc);
void TxParaKill(TxParaRec* para);
TxParaRec* TxParaFindNext(const TxTokRec* token);
TxParaRec* TxParaFindLast(const TxTokRec* token);
int TxIndexParaChars(TxDocRec* doc, TxParaRec* para);
int TxIndexParas(TxDocRec* doc);
void TxIndexAll(TxDocRec* doc);
// None when the document is whole: its paragraphs hold the token list in order, each ending
// with its own end token and none inside, every token belongs to its paragraph, rulers are
// sound and fonts come from the pool. Otherwise what is wrong, in words.
const char* TxDocNests(const TxDocRec* doc);

// Attributes.
TxAttPool* TxAttMake();
void TxAttKill(TxAttPool* pool);
TxFontNameRec* TxAttAddFontName(TxDocRec* doc, const char* name);
TxFontNameRec* TxAttRefFontName(TxDocRec* doc, TxFontNameRec* entry);
void TxAttUnrefFontName(TxDocRec* doc, TxFontNameRec* entry);
TxSurfRec* TxAttRefSurf(TxDocRec* doc, TxSurfRec* entry);
void TxAttUnrefSurf(TxDocRec* doc, TxSurfRec* entry);
void TxAttSetCur(TxDocRec* doc, const TxTokRec* token, int mask);
void TxAttSetChar(TxDocRec* doc, TxTokRec* token, int mask);
void TxAttCharClear(TxDocRec* doc, TxTokRec* token, int mask);
void TxAttCopy(TxDocRec* doc, TxTokRec* destination, const TxTokRec* source, int mask);
void TxAttCharSetFontSize(TxDocRec* doc, TxTokRec* token, float size);
void TxAttCharSetFontItalize(TxDocRec* doc, TxTokRec* token, float angle);
void TxAttCharSetFontName(TxDocRec* doc, TxTokRec* token, TxFontNameRec* entry);
void TxAttCharSetFontStyle(TxDocRec* doc, TxTokRec* token, int style);
void TxAttCharAddFontStyle(TxDocRec* doc, TxTokRec* token, int bits);
void TxAttCharRemoveFontStyle(TxDocRec* doc, TxTokRec* token, int bits);
void TxAttCharSetFillColour(TxDocRec* doc, TxTokRec* token, float r, float g, float b, float a);
void TxAttCharSetOutColour(TxDocRec* doc, TxTokRec* token, float r, float g, float b, float a);
void TxAttCharSetDropColour(TxDocRec* doc, TxTokRec* token, float r, float g, float b, float a);
void TxAttCharSetColour(TxDocRec* doc, TxTokRec* token, const float colours[12]);
void TxAttCharSetKern(TxDocRec* doc, TxTokRec* token, float kern);
TxSurfRec* TxAttCharSetSurf(TxDocRec* doc, TxTokRec* token, TxSurfRec* surf);
void TxAttGoFrame();

// Font instances and measuring.
int TxTokSetFont(TxTokRec* token, const char* name, float size, float italic);
void TxTokUnSetFont(TxTokRec* token);
void TxTokSetSize(TxTokRec* token);
void TxTokSetItalize(TxTokRec* token);

// Rulers.
void TxRulerInit(TxRulerRec* ruler);
void TxRulerCopy(TxRulerRec* destination, const TxRulerRec* source, TxParaRec* para);
void TxRulerEmpty(TxRulerRec* ruler);
int TxRulerGoFrame(TxRulerRec* ruler, float frame);
void TxSetParaRulerCallBacks(TxParaRec* para);
float TxRulerFindNextTab(const TxRulerRec* ruler, float x);

// Layout.
void TxDocPaginate(TxDocRec* doc, TxTokRec* from, TxTokRec* to);
void TxDocPaginateAll(TxDocRec* doc);
void TxFixParaLeading(TxDocRec* doc, TxParaRec* para);
void TxFixParaSeparation(TxDocRec* doc, TxParaRec* para);
void TxLineAppend(TxDocRec* doc, TxParaRec* para, TxLineRec* line, TxLineRec* after);
void TxLineRemove(TxDocRec* doc, TxParaRec* para, TxLineRec* line);
void TxParaFreeLines(TxParaRec* para);
TxLineRec* TxLineFind(const TxParaRec* para, const TxTokRec* token);
TxTokRec* TxLineFindBegin(const TxTokRec* token);
TxTokRec* TxLineFindEnd(const TxTokRec* token);

// Drawing in the current GL context.
void TxDocDraw(TxDocRec* doc, int editing, int render, int mask);
void TxDocRender(TxDocRec* doc, int mask);
void TxTokenDraw(TxTokRec* token, int render, int mask);
