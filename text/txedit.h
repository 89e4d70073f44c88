// Editing one text layer: caret and selection, typing and deleting, attributes and paragraph
// settings on the current attributes and the selection, centring, the queries the page shows,
// moving to a frame, the program's clipboard, keys and arrow keys, and selection by the pointer.
// Operations named Txd take the layer and do nothing (0 or none) without one.
#pragma once

#include "text/txdoc.h"

// Key codes of the arrow handlers.
enum : int { TX_KEY_LEFT = 73, TX_KEY_DOWN = 74, TX_KEY_RIGHT = 80, TX_KEY_UP = 81 };
// Every key the display has no code for (punctuation, Caps Lock...) reaches the arrow handlers as
// well, with a code keyDown must never be asked about: they act on these four only.
int TxIsArrowKey(int code);

// Keyboard state asked by the handlers; start-up points these at the display's key table (the
// tests at their own). keyDown(code) is true while the key reports down.
struct TxKeyState {
    int (*keyDown)(int code) = nullptr;
    void (*bell)() = nullptr;
};
extern TxKeyState txKeys;
int TxShiftDown();
int TxAltDown();

// Clipboard kinds.
enum : int {
    TX_CLIP_EMPTY = 0,
    TX_CLIP_TEXT = 1,
    TX_CLIP_CHARS = 2,
    TX_CLIP_RULER = 3,
    TX_CLIP_STYLE = 4
};
int TxClipKind();
TxDocRec* TxClipDoc();
void TxClipRelease(); // at the end of the program

// Caret and selection primitives.
void TxSetCurToken(TxDocRec* doc, TxTokRec* token);
void TxSetEndSelToken(TxDocRec* doc, TxTokRec* token);
void TxUnSelect(TxDocRec* doc);
void TxSelSet(TxDocRec* doc, TxTokRec* from, TxTokRec* to);
void TxCurForward(TxDocRec* doc);
void TxCurBackward(TxDocRec* doc);
void TxCurUp(TxDocRec* doc);
void TxCurDown(TxDocRec* doc);
void TxSelExpandFor(TxDocRec* doc);
void TxSelExpandBack(TxDocRec* doc);
void TxSelExpandUp(TxDocRec* doc);
void TxSelExpandDown(TxDocRec* doc);
TxTokRec* TxTokFindIndented(TxLineRec* line, float x);
TxTokRec* TxTokFindBelow(TxDocRec* doc, TxTokRec* token);
TxTokRec* TxTokFindAbove(TxDocRec* doc, TxTokRec* token);

void TxdCurForward(TxDocRec* doc);
void TxdCurBackward(TxDocRec* doc);
void TxdCurUp(TxDocRec* doc);
void TxdCurDown(TxDocRec* doc);
void TxdCurSet(TxDocRec* doc, TxTokRec* token);
void TxdSelSet(TxDocRec* doc, TxTokRec* from, TxTokRec* to);
void TxdSelectAll(TxDocRec* doc);
void TxdSelExpandBack(TxDocRec* doc);
void TxdSelExpandFor(TxDocRec* doc);
void TxdSelExpandUp(TxDocRec* doc);
void TxdSelExpandDown(TxDocRec* doc);

// Typing.
TxTokRec* TxdCharInsert(TxDocRec* doc, int code);
TxTokRec* TxdParaInsert(TxDocRec* doc);
void TxdDelete(TxDocRec* doc);

// Attributes.
int TxdFontDef(TxDocRec* doc, const char* name, const char* baseName, int interpType);
int TxdFontSize(TxDocRec* doc, float size);
int TxdFontItalize(TxDocRec* doc, float angle);
int TxdFontStyle(TxDocRec* doc, int style);
int TxdAddFontStyle(TxDocRec* doc, int bits);
int TxdRemoveFontStyle(TxDocRec* doc, int bits);
int TxdFillColour(TxDocRec* doc, float r, float g, float b, float a);
int TxdOutColour(TxDocRec* doc, float r, float g, float b, float a);
int TxdDropColour(TxDocRec* doc, float r, float g, float b, float a);
int TxdUserKern(TxDocRec* doc, float kern);
void TxdKern(TxDocRec* doc);

// Paragraph settings.
int TxdLeftIndent(TxDocRec* doc, float value);
int TxdLeftMargin(TxDocRec* doc, float value);
int TxdRightMargin(TxDocRec* doc, float value);
int TxdJustification(TxDocRec* doc, int value);
int TxdLeading(TxDocRec* doc, float value);
int TxdSeparation(TxDocRec* doc, float value);
int TxdDocWidth(TxDocRec* doc, float width);

// Centring.
void TxdDocSetCentred(TxDocRec* doc, int on);
void TxdDocToggleCentred(TxDocRec* doc);
void TxdParaSetCentred(TxDocRec* doc, int on);
void TxdParaToggleCentred(TxDocRec* doc);

// Queries.
float TxdGetCurFontSize(const TxDocRec* doc);
float TxdGetCurFontItalicAngle(const TxDocRec* doc);
int TxdGetCurFontStyle(const TxDocRec* doc);
float TxdGetCurUserKern(const TxDocRec* doc);
char* TxdGetCurFontName(const TxDocRec* doc); // a new copy (free it)
void TxdGetCurFillColour(const TxDocRec* doc, float out[4]);
void TxdGetCurOutColour(const TxDocRec* doc, float out[4]);
void TxdGetCurDropColour(const TxDocRec* doc, float out[4]);
float TxdGetCurDocWidth(const TxDocRec* doc);
float TxdGetCurLeftIndent(const TxDocRec* doc);
float TxdGetCurLeftMargin(const TxDocRec* doc);
float TxdGetCurRightMargin(const TxDocRec* doc);
int TxdGetCurJustification(const TxDocRec* doc);
float TxdGetCurLeading(const TxDocRec* doc);
float TxdGetCurSeparation(const TxDocRec* doc);
int TxdGetFontInterpType(const TxDocRec* doc);
int TxdDocIsEmpty(const TxDocRec* doc);

// Animation.
void TxdGoFrame(TxDocRec* doc, float frame);

// Clipboard.
int TxdClipCopyText(TxDocRec* doc);
int TxdClipCopyChar(TxDocRec* doc);
int TxdClipCutText(TxDocRec* doc);
int TxdClipCutChar(TxDocRec* doc);
int TxdClipCopyStyle(TxDocRec* doc);
int TxdClipCopyRuler(TxDocRec* doc);
int TxdClipPaste(TxDocRec* doc);

// Keys and pointer.
int TxdHandleKeyboard(TxDocRec* doc, int code);
int TxdHandleArrowKeys(TxDocRec* doc, int code);
using TxDragPick = TxTokRec* (*)(void* data);
using TxRedraw = void (*)(void* data);
void TxdHandlePointer(TxDocRec* doc, TxTokRec* token, TxDragPick dragPick, TxRedraw redraw,
                      void* data);
// The token under the window position (x, y) through the camera, the layer drawn under the base
// matrix; none when no character is there.
struct ChCameraRecord;
TxTokRec* TxdTokenPickAt(TxDocRec* doc, const float base[16], ChCameraRecord* camera, float x,
                         float y);
void TxdSetPickCallBack(TxDocRec* doc, TxPickCallBack callback);
void TxdCallPickCallBack(TxDocRec* doc);
