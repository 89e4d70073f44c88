// Editing one text layer: caret, selection, typing, attributes, paragraph settings, queries,
// frames, the clipboard, keys and pointer selection.
#include "text/txedit.h"

#include "channel/channel.h"

#include <cstdlib>
#include <cstring>

// Moves a layer's caret and selection over its linked list of tokens and applies typing, attribute
// and paragraph edits there. The caret is cursor and a selection runs from cursor through selEnd
// inclusive, with a null selEnd meaning none. Key and pointer handlers turn input into Txd calls,
// which check the layer and use the Tx primitives beneath them. Edits that can move text finish by
// paginating the affected range. Selection moves clear the highlight flags while the old ends are
// still in place, change the ends, then set the flags again. The clipboard is one hidden layer
// shared by the layers of the program.
TxKeyState txKeys;

namespace {

// Built on the first copy and reused after that. Its closing token lastTok stays in place, so
// copied tokens are the ones from firstTok up to, but not including, lastTok.
TxDocRec* clip = nullptr;
// Says how to read clip: as tokens to insert, as one token carrying a style, or as the ruler of
// its last paragraph. It is set only after a copy has filled clip.
int clipKind = TX_CLIP_EMPTY;

void pick(TxDocRec* doc) {
    TxdCallPickCallBack(doc);
}

// Shows the current paragraph's channels only while the selection stays inside it.
void showCurrent(TxDocRec* doc) {
    // A selection that ends in another paragraph hides the channel, so callers must bring
    // selEndPara up to date before calling this.
    if (doc->curPara) ChSetHidden(doc->curPara->channel, doc->curPara != doc->selEndPara);
}

// Runs f on the tokens from cursor through selEnd, both included, and does nothing without a
// selection. The next link is read after f returns, so f must not remove the token it is given.
template <class F>
void eachSelected(TxDocRec* doc, F f) {
    if (!doc->selEnd) return;
    for (TxTokRec* t = doc->cursor; t; t = t->next) {
        f(t);
        if (t == doc->selEnd) break;
    }
}

// Without a selection the range shrinks to the caret token alone.
void layoutSelection(TxDocRec* doc) {
    TxDocPaginate(doc, doc->cursor, doc->selEnd ? doc->selEnd : doc->cursor);
}

void emptyClip() {
    // Stops with one token left, because the closing token has to survive as the place where the
    // next copy is inserted.
    while (clip->firstTok && clip->firstTok != clip->lastTok)
        TxTokRemove(clip, clip->firstTok);
    clip->cursor = clip->lastTok;
    clip->selEnd = nullptr;
    clipKind = TX_CLIP_EMPTY;
}

// Leaves clip empty and ready to fill, or null if the layer could not be made, so callers test
// clip afterwards.
void makeClip(TxDocRec* doc) {
    // The clipboard layer is built on the pool of the layer being copied, so a copy from a layer
    // with another pool drops the old clipboard and builds a new one.
    if (clip && clip->pool != doc->pool) TxClipRelease();
    if (!clip) {
        TxRulerRec ruler;
        TxRulerInit(&ruler);
        const float none[4] = {0, 0, 0, 0};
        clip = TxDocMake(doc->pool, &ruler, nullptr, 0, 0, none, none, none);
        TxRulerEmpty(&ruler);
    }
    if (clip) emptyClip();
}

int copyInto(TxDocRec* doc, int mask, int kind) {
    // Tested before makeClip, so a copy with nothing selected leaves the earlier clipboard
    // contents usable.
    if (!doc || !doc->selEnd) return 0;
    makeClip(doc);
    if (!clip) return 0;
    for (TxTokRec* t = doc->cursor; t; t = t->next) {
        TxTokInsertCopy(clip, t, mask);
        if (t == doc->selEnd) break;
    }
    clipKind = kind;
    return 1;
}

int cut(TxDocRec* doc, int mask, int kind) {
    // Nothing is deleted unless the copy succeeded, so a failed cut loses no text.
    if (!copyInto(doc, mask, kind)) return 0;
    TxDelete(doc);
    TxDocPaginate(doc, doc->cursor, doc->cursor ? doc->cursor->next : nullptr);
    return 1;
}

// Writes one plain ruler field of the current paragraph and of the paragraphs under the selection.
// A paragraph is written once per selected token, which does no harm because the value is the
// same. Callers must have checked curPara.
void setRuler(TxDocRec* doc, void (*f)(TxRulerRec*, float), float v) {
    f(&doc->curPara->ruler, v);
    for (TxTokRec* t = doc->selEnd ? doc->cursor : nullptr; t && t != doc->lastTok; t = t->next) {
        if (t->para) f(&t->para->ruler, v);
        if (t == doc->selEnd) break;
    }
    TxDocPaginateAll(doc);
}

// Does for the animated ruler values what setRuler does for plain ones; which names the channel
// member to set.
void setChannel(TxDocRec* doc, Channel* TxRulerRec::*which, float v) {
    ChSetValue(doc->curPara->ruler.*which, v);
    // Tokens of a paragraph follow one another, so remembering the last paragraph is enough to set
    // its channel once. Starting from curPara avoids setting that one again.
    TxParaRec* last = doc->curPara;
    for (TxTokRec* t = doc->selEnd ? doc->cursor : nullptr; t; t = t->next) {
        if (t->para && t->para != last) {
            ChSetValue(t->para->ruler.*which, v);
            last = t->para;
        }
        if (t == doc->selEnd) break;
    }
    TxDocPaginateAll(doc);
}

} // namespace

// Answers 0 while no keyDown hook is installed, so the handlers then act as if Shift were up.
int TxShiftDown() {
    return txKeys.keyDown && (txKeys.keyDown(5) || txKeys.keyDown(6));
}

int TxAltDown() {
    return txKeys.keyDown && (txKeys.keyDown(143) || txKeys.keyDown(144));
}

int TxClipKind() {
    return clipKind;
}

TxDocRec* TxClipDoc() {
    return clip;
}

// Also resets the pointer and the kind, so a later copy can build a fresh clipboard.
void TxClipRelease() {
    TxDocKill(clip);
    clip = nullptr;
    clipKind = TX_CLIP_EMPTY;
}

// Moves the caret and loads the token's attributes as the current ones. A null token is ignored.
// It leaves selEnd and the highlight flags alone, so a caller changing a selection handles those
// itself.
void TxSetCurToken(TxDocRec* doc, TxTokRec* token) {
    if (!token) return;
    doc->cursor = token;
    TxAttSetCur(doc, token, TX_ATT_ALL);
    if (token->para && token->para != doc->curPara) {
        // The paragraph being left has its channel hidden and deselected before curPara is
        // replaced, since afterwards nothing here refers to it.
        if (doc->curPara) {
            ChSetHidden(doc->curPara->channel, 1);
            ChSetSelected(doc->curPara->channel, 0);
        }
        doc->curPara = token->para;
        ChSetHidden(doc->curPara->channel, 0);
        // With no selection the end paragraph follows the caret; otherwise showCurrent would see
        // two different paragraphs and hide the channel just shown.
        if (!doc->selEnd) doc->selEndPara = doc->curPara;
    }
    showCurrent(doc);
}

// A null token ends the selection and makes selEndPara the current paragraph again, which brings
// its channel back into view.
void TxSetEndSelToken(TxDocRec* doc, TxTokRec* token) {
    doc->selEnd = token;
    doc->selEndPara = token ? token->para : doc->curPara;
    showCurrent(doc);
}

void TxUnSelect(TxDocRec* doc) {
    if (!doc->selEnd) return;
    // Must come before selEnd is reset, while cursor and selEnd still mark the old range.
    TxSelFlagClear(doc);
    TxSetEndSelToken(doc, nullptr);
}

void TxSelSet(TxDocRec* doc, TxTokRec* from, TxTokRec* to) {
    TxSelFlagClear(doc);
    TxSetCurToken(doc, from);
    TxSetEndSelToken(doc, to);
    TxSelFlagSet(doc);
    // TxSetCurToken does not notify by itself, so the callback runs here once, when both ends and
    // the flags are settled.
    pick(doc);
}

// At the last token there is no next one and the caret stays put, but the callback still runs. A
// layer without a caret starts from its closing token.
void TxCurForward(TxDocRec* doc) {
    TxTokRec* t = doc->cursor ? doc->cursor->next : doc->lastTok;
    if (t) TxSetCurToken(doc, t);
    pick(doc);
}

void TxCurBackward(TxDocRec* doc) {
    TxTokRec* t = doc->cursor ? doc->cursor->previous : doc->firstTok;
    if (t) TxSetCurToken(doc, t);
    pick(doc);
}

void TxCurUp(TxDocRec* doc) {
    TxTokRec* t = doc->cursor ? TxTokFindAbove(doc, doc->cursor) : doc->lastTok;
    if (t) TxSetCurToken(doc, t);
    pick(doc);
}

void TxCurDown(TxDocRec* doc) {
    TxTokRec* t = doc->cursor ? TxTokFindBelow(doc, doc->cursor) : doc->firstTok;
    if (t) TxSetCurToken(doc, t);
    pick(doc);
}

// Grows the selection at its end. With the caret on B in A B C, the first call selects B alone and
// the second selects B to C. At the end of the text the selection stays as it is.
void TxSelExpandFor(TxDocRec* doc) {
    TxSelFlagClear(doc);
    if (doc->selEnd) {
        if (doc->selEnd->next) TxSetEndSelToken(doc, doc->selEnd->next);
    } else {
        TxSetEndSelToken(doc, doc->cursor);
    }
    TxSelFlagSet(doc);
}

void TxSelExpandDown(TxDocRec* doc) {
    TxSelFlagClear(doc);
    if (doc->selEnd) {
        TxTokRec* below = TxTokFindBelow(doc, doc->selEnd);
        if (below) TxSetEndSelToken(doc, below);
    } else {
        // The first call selects just the caret token; later calls carry the end down a line.
        TxSetEndSelToken(doc, doc->cursor);
    }
    TxSelFlagSet(doc);
}

namespace {
// Grows the selection at its start: move shifts cursor while selEnd holds still. TxSelExpandBack
// and TxSelExpandUp differ only in the move they pass.
void expandBack(TxDocRec* doc, void (*move)(TxDocRec*)) {
    TxSelFlagClear(doc);
    if (!doc->selEnd) {
        if (!doc->cursor || !doc->cursor->previous) {
            // Nothing precedes the caret, so the flags cleared above are restored and the
            // selection is left unchanged.
            TxSelFlagSet(doc);
            return;
        }
        TxSetCurToken(doc, doc->cursor->previous);
        // Reads cursor after the line above has moved it, so the end is the token that stood
        // before the caret.
        TxSetEndSelToken(doc, doc->cursor);
        pick(doc);
    }
    move(doc);
    TxSelFlagSet(doc);
}
} // namespace

void TxSelExpandBack(TxDocRec* doc) {
    expandBack(doc, TxCurBackward);
}

void TxSelExpandUp(TxDocRec* doc) {
    expandBack(doc, TxCurUp);
}

// Finds the caret token nearest to x on a line. Left of a token's middle gives that token, right
// of it gives the next. For a token at 10 with advance 8, x = 13 returns it and x = 15 returns its
// successor. The line's last token has no successor on the line, so it is returned for anything
// further right.
TxTokRec* TxTokFindIndented(TxLineRec* line, float x) {
    if (!line) return nullptr;
    for (TxTokRec* t = line->first; t; t = t->next) {
        if (x < t->x + t->advance)
            return (x - t->x < t->advance / 2 || t == line->last) ? t : t->next;
        if (t == line->last) break;
    }
    return line->last;
}

// Crosses into the next paragraph's first line when the token is on the last line of its own, and
// returns null at the bottom of the text. The column comes from the token's own x, so repeated
// moves through a short line do not remember the column they started from.
TxTokRec* TxTokFindBelow(TxDocRec*, TxTokRec* token) {
    if (!token || !token->para) return nullptr;
    TxLineRec* l = TxLineFind(token->para, token);
    if (!l) return nullptr;
    TxLineRec* below = l->next             ? l->next
                       : token->para->next ? token->para->next->firstLine
                                           : nullptr;
    if (!below) return nullptr;
    TxTokRec* t = TxTokFindIndented(below, token->x);
    return t ? t : below->last;
}

// Mirror of TxTokFindBelow: from a paragraph's first line it goes to the last line of the
// paragraph before, and it returns null at the top.
TxTokRec* TxTokFindAbove(TxDocRec*, TxTokRec* token) {
    if (!token || !token->para) return nullptr;
    TxLineRec* l = TxLineFind(token->para, token);
    if (!l) return nullptr;
    TxLineRec* above = l->previous             ? l->previous
                       : token->para->previous ? token->para->previous->lastLine
                                               : nullptr;
    if (!above) return nullptr;
    TxTokRec* t = TxTokFindIndented(above, token->x);
    return t ? t : above->last;
}

// Drops the selection and puts the caret just past it. With B to C selected in A B C D, cursor
// first jumps to C and TxCurForward then takes it to D.
void TxdCurForward(TxDocRec* doc) {
    if (!doc) return;
    TxSelFlagClear(doc);
    if (doc->selEnd) TxSetCurToken(doc, doc->selEnd);
    // Comes before the move, so that TxSetCurToken sees no selection and keeps selEndPara in step
    // with the caret.
    TxSetEndSelToken(doc, nullptr);
    TxCurForward(doc);
}

void TxdCurUp(TxDocRec* doc) {
    if (!doc) return;
    TxSelFlagClear(doc);
    if (doc->selEnd) TxSetCurToken(doc, doc->selEnd);
    TxSetEndSelToken(doc, nullptr);
    TxCurUp(doc);
}

void TxdCurDown(TxDocRec* doc) {
    if (!doc) return;
    TxSelFlagClear(doc);
    if (doc->selEnd) TxSetCurToken(doc, doc->selEnd);
    TxSetEndSelToken(doc, nullptr);
    TxCurDown(doc);
}

void TxdCurBackward(TxDocRec* doc) {
    if (!doc) return;
    TxSelFlagClear(doc);
    // With a selection, cursor already stands at its start, so dropping the selection is the whole
    // move. Only a bare caret steps back.
    if (!doc->selEnd) TxCurBackward(doc);
    TxSetEndSelToken(doc, nullptr);
}

void TxdCurSet(TxDocRec* doc, TxTokRec* token) {
    if (!doc) return;
    TxSelFlagClear(doc);
    // A null token means the end of the text.
    TxSetCurToken(doc, token ? token : doc->lastTok);
    TxSetEndSelToken(doc, nullptr);
}

void TxdSelSet(TxDocRec* doc, TxTokRec* from, TxTokRec* to) {
    if (doc) TxSelSet(doc, from, to);
}
void TxdSelectAll(TxDocRec* doc) {
    // The closing token is part of this selection.
    if (doc) TxSelSet(doc, doc->firstTok, doc->lastTok);
}
void TxdSelExpandBack(TxDocRec* doc) {
    if (doc) TxSelExpandBack(doc);
}
void TxdSelExpandFor(TxDocRec* doc) {
    if (doc) TxSelExpandFor(doc);
}
void TxdSelExpandUp(TxDocRec* doc) {
    if (doc) TxSelExpandUp(doc);
}
void TxdSelExpandDown(TxDocRec* doc) {
    if (doc) TxSelExpandDown(doc);
}

TxTokRec* TxdCharInsert(TxDocRec* doc, int code) {
    if (!doc || !doc->cursor) return nullptr;
    TxTokRec* t = TxCharInsert(doc, code);
    // The new character goes in before the selected text is removed. It must therefore lie outside
    // cursor to selEnd, since t is still used after the deletion.
    if (doc->selEnd) TxdDelete(doc);
    TxDocPaginate(doc, t, t);
    return t;
}

TxTokRec* TxdParaInsert(TxDocRec* doc) {
    if (!doc || !doc->cursor) return nullptr;
    TxTokRec* end = TxParaInsert(doc);
    // If no paragraph could be inserted, the selection is kept rather than deleted.
    if (!end) return nullptr;
    if (doc->selEnd) TxdDelete(doc);
    TxDocPaginate(doc, end, end->next);
    return end;
}

void TxdDelete(TxDocRec* doc) {
    if (!doc || !doc->cursor) return;
    // Taken before TxDelete, because that call may remove the tokens that cursor and selEnd point
    // to.
    TxTokRec* after = doc->selEnd ? doc->selEnd->next : doc->cursor->next;
    TxDelete(doc);
    TxTokRec* before = doc->cursor ? doc->cursor->previous : nullptr;
    TxDocPaginate(doc, before ? before : doc->firstTok, after ? after : doc->lastTok);
    // The current attributes come from the token before the caret, so further typing continues the
    // preceding text. At the start of the text they come from the caret token.
    TxAttSetCur(doc, before ? before : doc->cursor, TX_ATT_ALL);
}

int TxdFontDef(TxDocRec* doc, const char* name, const char*, int interpType) {
    if (!doc) return 0;
    // The new name is referenced before the old one is released. If both are the same entry, its
    // count then cannot fall to zero in between.
    TxFontNameRec* entry = TxAttRefFontName(doc, TxAttAddFontName(doc, name));
    TxAttUnrefFontName(doc, doc->curFontName);
    doc->curFontName = entry;
    // Belongs to the whole layer, unlike the font name, which is set token by token.
    doc->interpType = interpType;
    if (doc->selEnd) {
        eachSelected(doc, [&](TxTokRec* t) {
            TxAttCharSetFontName(doc, t, entry);
            // A different font changes the token's measurements, so they are redone before the
            // selection is laid out. Size and slant changes do the same.
            TxTokSetSize(t);
        });
        layoutSelection(doc);
    }
    return 1;
}

int TxdFontSize(TxDocRec* doc, float size) {
    if (!doc) return 0;
    doc->curFontSize = size;
    if (doc->selEnd) {
        eachSelected(doc, [&](TxTokRec* t) {
            TxAttCharSetFontSize(doc, t, size);
            TxTokSetSize(t);
        });
        layoutSelection(doc);
    }
    return 1;
}

int TxdFontItalize(TxDocRec* doc, float angle) {
    if (!doc) return 0;
    doc->curItalic = angle;
    if (doc->selEnd) {
        eachSelected(doc, [&](TxTokRec* t) {
            TxAttCharSetFontItalize(doc, t, angle);
            TxTokSetSize(t);
        });
        layoutSelection(doc);
    }
    return 1;
}

int TxdFontStyle(TxDocRec* doc, int style) {
    if (!doc) return 0;
    doc->curStyle = style;
    eachSelected(doc, [&](TxTokRec* t) { TxAttCharSetFontStyle(doc, t, style); });
    if (doc->selEnd) layoutSelection(doc);
    return 1;
}

int TxdAddFontStyle(TxDocRec* doc, int bits) {
    if (!doc) return 0;
    doc->curStyle |= bits;
    // Passes the bits and not the resulting curStyle, so a selection of mixed styles is not
    // flattened to a single one.
    eachSelected(doc, [&](TxTokRec* t) { TxAttCharAddFontStyle(doc, t, bits); });
    if (doc->selEnd) layoutSelection(doc);
    return 1;
}

int TxdRemoveFontStyle(TxDocRec* doc, int bits) {
    if (!doc) return 0;
    // Clears just the given bits: a style of 5 with bits 4 becomes 1.
    doc->curStyle &= ~bits;
    eachSelected(doc, [&](TxTokRec* t) { TxAttCharRemoveFontStyle(doc, t, bits); });
    if (doc->selEnd) layoutSelection(doc);
    return 1;
}

namespace {
// Shared by the three colour setters: stores the current colour, then applies set to the selected
// tokens. Colour moves no text, so nothing is paginated.
int colour(TxDocRec* doc, float* current, float TxTokRec::*, float r, float g, float b, float a,
           void (*set)(TxDocRec*, TxTokRec*, float, float, float, float)) {
    if (!doc) return 0;
    current[0] = r;
    current[1] = g;
    current[2] = b;
    current[3] = a;
    eachSelected(doc, [&](TxTokRec* t) { set(doc, t, r, g, b, a); });
    return 1;
}
} // namespace

int TxdFillColour(TxDocRec* doc, float r, float g, float b, float a) {
    // The argument is evaluated before colour can test doc, so the null check is needed here as
    // well.
    return colour(doc, doc ? doc->curFill : nullptr, nullptr, r, g, b, a, TxAttCharSetFillColour);
}
int TxdOutColour(TxDocRec* doc, float r, float g, float b, float a) {
    return colour(doc, doc ? doc->curOutline : nullptr, nullptr, r, g, b, a, TxAttCharSetOutColour);
}
int TxdDropColour(TxDocRec* doc, float r, float g, float b, float a) {
    return colour(doc, doc ? doc->curDrop : nullptr, nullptr, r, g, b, a, TxAttCharSetDropColour);
}

// Kerning is stored on the token ahead of the gap it adjusts. With a bare caret that is the
// previous token, and at the start of the text there is none, so the result is 0 although curKern
// has been updated.
int TxdUserKern(TxDocRec* doc, float kern) {
    if (!doc || !doc->cursor) return 0;
    doc->curKern = kern;
    if (!doc->selEnd) {
        if (!doc->cursor->previous) return 0;
        TxAttCharSetKern(doc, doc->cursor->previous, kern);
        TxDocPaginate(doc, doc->cursor, nullptr);
        return 1;
    }
    // Stops before selEnd, so only gaps inside the selection change. For A B C the value goes on A
    // and B, and a single selected token is left as it was.
    for (TxTokRec* t = doc->cursor; t && t != doc->selEnd; t = t->next)
        TxAttCharSetKern(doc, t, kern);
    layoutSelection(doc);
    return 1;
}

void TxdKern(TxDocRec* doc) {
    if (doc) layoutSelection(doc);
}

namespace {
void rulerIndent(TxRulerRec* r, float v) {
    r->leftIndent = v;
}
void rulerLeft(TxRulerRec* r, float v) {
    r->leftMargin = v;
}
void rulerRight(TxRulerRec* r, float v) {
    r->rightMargin = v;
}
// Justification travels through setRuler as a float to share its function type; such small whole
// numbers convert back exactly.
void rulerJust(TxRulerRec* r, float v) {
    r->justification = int(v);
}
} // namespace

int TxdLeftIndent(TxDocRec* doc, float value) {
    if (!doc || !doc->curPara) return 0;
    setRuler(doc, rulerIndent, value);
    return 1;
}
int TxdLeftMargin(TxDocRec* doc, float value) {
    if (!doc || !doc->curPara) return 0;
    setRuler(doc, rulerLeft, value);
    return 1;
}
int TxdRightMargin(TxDocRec* doc, float value) {
    if (!doc || !doc->curPara) return 0;
    setRuler(doc, rulerRight, value);
    return 1;
}
int TxdJustification(TxDocRec* doc, int value) {
    // Values outside the justification range are refused before any paragraph is touched.
    if (!doc || !doc->curPara || value < Justify_Left || value > Justify_Title_Right) return 0;
    setRuler(doc, rulerJust, float(value));
    return 1;
}
int TxdLeading(TxDocRec* doc, float value) {
    if (!doc || !doc->curPara) return 0;
    setChannel(doc, &TxRulerRec::leading, value);
    return 1;
}
int TxdSeparation(TxDocRec* doc, float value) {
    if (!doc || !doc->curPara) return 0;
    setChannel(doc, &TxRulerRec::separation, value);
    return 1;
}
int TxdDocWidth(TxDocRec* doc, float width) {
    if (!doc) return 0;
    doc->extent[3] = width;
    TxDocPaginateAll(doc);
    return 1;
}

// A non-null offset is what marks the layer as centred, and TxdDocToggleCentred tests exactly
// that. Paragraphs work the same way with their own centre.
void TxdDocSetCentred(TxDocRec* doc, int on) {
    if (doc) TxXfmSetOffset(&doc->xfm, on ? doc->centre : nullptr, 0);
}
void TxdDocToggleCentred(TxDocRec* doc) {
    if (doc) TxdDocSetCentred(doc, doc->xfm.offset == nullptr);
}
void TxdParaSetCentred(TxDocRec* doc, int on) {
    if (doc && doc->curPara)
        TxXfmSetOffset(&doc->curPara->xfm, on ? doc->curPara->centre : nullptr, 1);
}
void TxdParaToggleCentred(TxDocRec* doc) {
    if (doc && doc->curPara) TxdParaSetCentred(doc, doc->curPara->xfm.offset == nullptr);
}

float TxdGetCurFontSize(const TxDocRec* doc) {
    return doc ? doc->curFontSize : 0;
}
float TxdGetCurFontItalicAngle(const TxDocRec* doc) {
    return doc ? doc->curItalic : 0;
}
int TxdGetCurFontStyle(const TxDocRec* doc) {
    return doc ? doc->curStyle : 0;
}
float TxdGetCurUserKern(const TxDocRec* doc) {
    return doc ? doc->curKern : 0;
}
char* TxdGetCurFontName(const TxDocRec* doc) {
    // The empty result is duplicated too, so the caller can free what it gets in either case.
    return strdup(doc && doc->curFontName ? doc->curFontName->name : "");
}
void TxdGetCurFillColour(const TxDocRec* doc, float out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = doc ? doc->curFill[i] : 0;
}
void TxdGetCurOutColour(const TxDocRec* doc, float out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = doc ? doc->curOutline[i] : 0;
}
void TxdGetCurDropColour(const TxDocRec* doc, float out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = doc ? doc->curDrop[i] : 0;
}
float TxdGetCurDocWidth(const TxDocRec* doc) {
    return doc ? doc->extent[3] : 0;
}
float TxdGetCurLeftIndent(const TxDocRec* doc) {
    return doc && doc->curPara ? doc->curPara->ruler.leftIndent : 0;
}
float TxdGetCurLeftMargin(const TxDocRec* doc) {
    return doc && doc->curPara ? doc->curPara->ruler.leftMargin : 0;
}
float TxdGetCurRightMargin(const TxDocRec* doc) {
    return doc && doc->curPara ? doc->curPara->ruler.rightMargin : 0;
}
int TxdGetCurJustification(const TxDocRec* doc) {
    return doc && doc->curPara ? doc->curPara->ruler.justification : 0;
}
float TxdGetCurLeading(const TxDocRec* doc) {
    // Leading and separation are channels, so the current value is asked of the channel instead of
    // being read from a field.
    return doc && doc->curPara ? ChGetCurrentValue(doc->curPara->ruler.leading) : 0;
}
float TxdGetCurSeparation(const TxDocRec* doc) {
    return doc && doc->curPara ? ChGetCurrentValue(doc->curPara->ruler.separation) : 0;
}
int TxdGetFontInterpType(const TxDocRec* doc) {
    return doc ? doc->interpType : 0;
}
int TxdDocIsEmpty(const TxDocRec* doc) {
    // The closing token does not count as text, so a list holding just that token is empty. No
    // layer counts as empty as well.
    return !doc || doc->firstTok == doc->lastTok;
}

// Moves the layer's and the paragraphs' animated values to a frame, and lays text out again only
// if some ruler reported a change.
void TxdGoFrame(TxDocRec* doc, float frame) {
    if (!doc) return;
    // The global flag stays raised through the pagination below and is then put back to its
    // earlier value, so a call made while it was already set does not clear it.
    const int saved = txChnGoFrame;
    txChnGoFrame = 1;
    TxXfmGoFrame(&doc->xfm, frame);
    ChUpdateMotion(doc->transparency, frame);
    TxParaRec* first = nullptr;
    TxParaRec* last = nullptr;
    for (TxParaRec* p = doc->firstPara; p; p = p->next) {
        ChUpdateMotion(p->transparency, frame);
        // Records the first and last changed paragraphs for one layout pass. If the second and
        // fifth of six change, the second through the fifth are laid out, including the two
        // between.
        if (TxRulerGoFrame(&p->ruler, frame)) {
            if (!first) first = p;
            last = p;
        }
        TxXfmGoFrame(&p->xfm, frame);
    }
    if (first) TxDocPaginate(doc, first->first, last->end);
    txChnGoFrame = saved;
}

int TxdClipCopyText(TxDocRec* doc) {
    return copyInto(doc, TX_ATT_NOSURF, TX_CLIP_TEXT);
}
int TxdClipCopyChar(TxDocRec* doc) {
    return copyInto(doc, 0, TX_CLIP_CHARS);
}
int TxdClipCutText(TxDocRec* doc) {
    return cut(doc, TX_ATT_NOSURF, TX_CLIP_TEXT);
}
int TxdClipCutChar(TxDocRec* doc) {
    return cut(doc, 0, TX_CLIP_CHARS);
}

int TxdClipCopyStyle(TxDocRec* doc) {
    // A style comes from one token, so a selection of two or more is refused; a bare caret
    // supplies the token it stands on.
    if (!doc || !doc->cursor || (doc->selEnd && doc->selEnd != doc->cursor)) return 0;
    makeClip(doc);
    if (!clip) return 0;
    TxTokInsertCopy(clip, doc->cursor, TX_ATT_NOSURF);
    clipKind = TX_CLIP_STYLE;
    return 1;
}

int TxdClipCopyRuler(TxDocRec* doc) {
    // Refuses a selection that ends in another paragraph, since there would be more than one ruler
    // to choose from.
    if (!doc || !doc->curPara || (doc->selEnd && doc->selEndPara != doc->curPara)) return 0;
    makeClip(doc);
    if (!clip) return 0;
    // The ruler is kept on the clipboard's last paragraph, which holds the closing token and so is
    // still there after emptyClip.
    TxRulerCopy(&clip->lastPara->ruler, &doc->curPara->ruler, nullptr);
    clipKind = TX_CLIP_RULER;
    return 1;
}

// Returns 1 even when there is nothing to paste, so the result does not tell whether the layer
// changed.
int TxdClipPaste(TxDocRec* doc) {
    if (!doc || !doc->cursor || !clip) return 1;
    switch (clipKind) {
    case TX_CLIP_TEXT:
    case TX_CLIP_CHARS: {
        // Must match the mask used when the clipboard was filled for this kind.
        const int mask = clipKind == TX_CLIP_TEXT ? TX_ATT_NOSURF : 0;
        TxTokRec* first = nullptr;
        TxTokRec* last = nullptr;
        for (TxTokRec* t = clip->firstTok; t && t != clip->lastTok; t = t->next) {
            TxTokRec* made = TxTokInsertCopy(doc, t, mask);
            if (!first) first = made;
            if (made) last = made;
        }
        // As in typing, the old selection goes after the new tokens are in, so the paste replaces
        // it.
        if (doc->selEnd) TxDelete(doc);
        // Layout runs from the first pasted token to the one after the last. If no token was made,
        // it runs from the caret to the end of the text.
        TxDocPaginate(doc, first ? first : doc->cursor,
                      last && last->next ? last->next : doc->lastTok);
        break;
    }
    case TX_CLIP_RULER: {
        TxParaRec* from = doc->curPara;
        TxParaRec* to = doc->selEnd ? doc->selEndPara : (from ? from->next : nullptr);
        if (!to) to = from;
        for (TxParaRec* p = from; p; p = p->next) {
            TxRulerCopy(&p->ruler, &clip->lastPara->ruler, p);
            if (p == to) break;
        }
        if (from) TxDocPaginate(doc, from->first, to->end);
        break;
    }
    case TX_CLIP_STYLE: {
        TxTokRec* s = clip->firstTok;
        // The copied style becomes current even with no selection; selected tokens then take it
        // too and are measured again.
        TxAttSetCur(doc, s, TX_ATT_NOSURF);
        eachSelected(doc, [&](TxTokRec* t) {
            TxAttCopy(doc, t, s, TX_ATT_NOSURF);
            TxTokSetSize(t);
        });
        if (doc->selEnd) layoutSelection(doc);
        break;
    }
    default:
        break;
    }
    return 1;
}

// Returns 0 without a layer or for Alt with q, leaving that key to the caller. Other Alt
// combinations are consumed and never typed as characters.
int TxdHandleKeyboard(TxDocRec* doc, int code) {
    if (!doc) return 0;
    if (TxAltDown()) {
        int ok = 1;
        switch (code) {
        case 'q':
        case 'Q':
            return 0;
        case 'a':
        case 'A':
            TxdSelectAll(doc);
            break;
        case 'c':
            ok = TxdClipCopyText(doc);
            break;
        // The case of the letter matters for copy and cut: lower case uses the text kind, upper
        // case the character kind.
        case 'C':
            ok = TxdClipCopyChar(doc);
            break;
        case 'x':
            ok = TxdClipCutText(doc);
            break;
        case 'X':
            ok = TxdClipCutChar(doc);
            break;
        case 'v':
        case 'V':
            TxdClipPaste(doc);
            break;
        default:
            break;
        }
        // Rings when a copy or cut returned 0, for example with nothing selected. Paste does not
        // change ok and so stays silent.
        if (!ok && txKeys.bell) txKeys.bell();
        return 1;
    }
    // 8 and 13 are the ASCII codes for backspace and carriage return.
    if (code == 8)
        TxdDelete(doc);
    else if (code == 13)
        TxdParaInsert(doc);
    else
        TxdCharInsert(doc, code);
    return 1;
}

int TxIsArrowKey(int code) {
    return code == TX_KEY_LEFT || code == TX_KEY_DOWN || code == TX_KEY_RIGHT || code == TX_KEY_UP;
}

int TxdHandleArrowKeys(TxDocRec* doc, int code) {
    // This test has to precede the keyDown call below, which may only be asked about the four
    // arrow codes.
    if (!doc || !TxIsArrowKey(code)) return 1;
    // Acts only while the key reports down, so an event for its release moves nothing.
    if (txKeys.keyDown && !txKeys.keyDown(code)) return 1;
    const bool shift = TxShiftDown();
    switch (code) {
    case TX_KEY_LEFT:
        shift ? TxdSelExpandBack(doc) : TxdCurBackward(doc);
        break;
    case TX_KEY_DOWN:
        shift ? TxdSelExpandDown(doc) : TxdCurDown(doc);
        break;
    case TX_KEY_RIGHT:
        shift ? TxdSelExpandFor(doc) : TxdCurForward(doc);
        break;
    case TX_KEY_UP:
        shift ? TxdSelExpandUp(doc) : TxdCurUp(doc);
        break;
    default:
        break;
    }
    return 1;
}

// Places the caret or extends the selection at q, then follows the drag until dragPick returns
// null. The anchor is the fixed end of the drag. A plain anchor is a caret position, so a
// selection covers the tokens between it and the pointer: from B to D, or from D to B, selects B
// to C.
void TxdHandlePointer(TxDocRec* doc, TxTokRec* q, TxDragPick dragPick, TxRedraw redraw,
                      void* data) {
    if (!doc || !q) return;
    TxTokRec* anchor;
    bool flag = false;
    if (!TxShiftDown()) {
        TxdCurSet(doc, q);
        anchor = q;
    } else if (TxTokOrderred(q, doc->cursor) && q != doc->cursor) {
        if (doc->selEnd) {
            // Shift with a click ahead of the selection moves its start to q and keeps its end.
            // That end is itself a selected token, which flag records for the drag.
            TxdSelSet(doc, q, doc->selEnd);
            anchor = doc->selEnd;
            flag = true;
        } else {
            TxdSelSet(doc, q, doc->cursor->previous ? doc->cursor->previous : q);
            anchor = doc->selEnd;
        }
    } else {
        TxdSelSet(doc, doc->cursor, q->previous ? q->previous : doc->cursor);
        anchor = doc->cursor;
    }
    if (redraw) redraw(data);
    TxTokRec* previous = nullptr;
    while (dragPick) {
        TxTokRec* t = dragPick(data);
        if (!t) break;
        // The pointer is often still over the same token; skipping it avoids redrawing an
        // unchanged selection.
        if (t == previous) continue;
        previous = t;
        TxSelFlagClear(doc);
        if (t == anchor) {
            TxSetCurToken(doc, anchor);
            TxSetEndSelToken(doc, anchor);
        } else if (TxTokOrderred(anchor, t)) {
            // When flag is set the anchor belongs to the text on its left, so a drag to the right
            // begins one token later.
            TxSetCurToken(doc, flag && anchor->next ? anchor->next : anchor);
            // The token under the pointer is left out, except for the closing token, which is
            // taken in so that a drag can reach the very end.
            TxSetEndSelToken(doc, t == doc->lastTok || !t->previous ? t : t->previous);
        } else {
            TxSetCurToken(doc, t);
            TxSetEndSelToken(doc, flag ? anchor : (anchor->previous ? anchor->previous : anchor));
        }
        TxSelFlagSet(doc);
        if (redraw) redraw(data);
    }
    // The drag uses the primitives and not TxSelSet, so the callback reports its result once
    // instead of at each step.
    pick(doc);
}

// A layer holds one callback; setting another replaces it, and null turns notification off.
void TxdSetPickCallBack(TxDocRec* doc, TxPickCallBack callback) {
    if (doc) doc->pick = callback;
}

void TxdCallPickCallBack(TxDocRec* doc) {
    if (doc && doc->pick) doc->pick(doc);
}
