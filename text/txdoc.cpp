// Text documents: construction and destruction, tokens and paragraphs (insertion, removal,
// splits and merges), selection marks, and the font kit.
#include "text/txdoc.h"

#include "channel/channel.h"

#include <cstdlib>
#include <cstring>

TxFontKit txFontKit;
int (*txSetUnderOutEnding)(int code) = nullptr;

TxKitTriangles txKitTriangles = nullptr;

// Replaces the whole kit at once, so a null passed here overwrites a function set earlier. The
// values are matched to the fields of TxFontKit by position: a field added or moved there must be
// added or moved in this list too.
void TxFontKitSet(TxKitGlyph draw, TxKitGlyph render, TxKitGlyph drawOutline,
                  TxKitGlyph renderOutline, TxKitUnder drawUnderline,
                  TxKitUnder drawUnderlineOutline, TxKitMetrics chMetrics, TxKitInstance instance,
                  TxKitUnInstance unInstance, TxKitValid valid) {
    txFontKit = {
        draw,      render,   drawOutline, renderOutline, drawUnderline, drawUnderlineOutline,
        chMetrics, instance, unInstance,  valid};
}

namespace {

// A percentage kept within 0 to 100 that starts fully opaque. TxGetDocTransparency and
// TxGetParaTransparency turn it into a fraction.
Channel* makeTransparency() {
    Channel* c = ChAllocate("transparency");
    ChSetDefaultValue(c, 100);
    ChSetValue(c, 100);
    ChSetValueClipping(c, 1, 0, 100);
    ChSetUpdateCallback(c, TxXfmUpdate, nullptr);
    return c;
}

// A paragraph with its end token, its ruler copied from the template and its transform from the
// template transform when one is given; hung under the document's layer channel.
TxParaRec* paraMake(TxDocRec* doc, const TxRulerRec* ruler, const TxXfmRec* xfm) {
    // Zeroed memory leaves the list links and the lines null. The caller links the paragraph into
    // the document: TxDocMake directly, the others through split.
    TxParaRec* p = static_cast<TxParaRec*>(std::calloc(1, sizeof(TxParaRec)));
    if (!p) return nullptr;
    p->doc = doc;
    TxRulerInit(&p->ruler);
    if (ruler) TxRulerCopy(&p->ruler, ruler, p);
    TxSetParaRulerCallBacks(p);
    TxXfmInit(&p->xfm, "transformations");
    if (xfm) TxXfmCopy(&p->xfm, xfm);
    p->channel = ChAllocate("paragraph");
    p->transparency = makeTransparency();
    ChSetFather(p->transparency, p->channel);
    ChSetFather(p->xfm.group, p->channel);
    ChSetFather(p->ruler.ruler, p->channel);
    ChSetFather(p->channel, doc->layer);
    ChSetHidden(p->channel, 1);
    ChSetCollapsed(p->channel, 1);
    // The end token belongs to the paragraph but is not yet in the token list, and it is not
    // counted in tokCount until TxTokInsert or TxDocMake does so.
    p->end = TxCharMake(doc, 10);
    p->end->para = p;
    std::memcpy(p->pickMatrix, txIdentMat, sizeof p->pickMatrix);
    return p;
}

// The new paragraph takes the text before the cursor; the cursor's paragraph keeps the rest and
// its own channels.
void split(TxDocRec* doc, TxParaRec* fresh) {
    TxParaRec* p = TxParaFindNext(doc->cursor);
    // Must come before the first tokens are worked out. With the cursor at the very start of the
    // text, the insertion makes fresh->end the new firstTok (or the token after the previous end),
    // so the fresh paragraph correctly holds nothing but its end.
    TxTokInsert(doc, fresh->end);
    fresh->end->para = fresh;
    fresh->first = p->previous ? p->previous->end->next : doc->firstTok;
    // With "abcd" and the cursor on c, fresh becomes a, b and its new end, while p now runs from c
    // to its old end.
    p->first = doc->cursor;
    // The lines of p may still start at tokens that now belong to fresh, so they are dropped
    // rather than trimmed.
    TxParaFreeLines(p);
    fresh->previous = p->previous;
    fresh->next = p;
    if (p->previous)
        p->previous->next = fresh;
    else
        doc->firstPara = fresh;
    p->previous = fresh;
    // Also moves ownership: the tokens before the cursor pointed to p until this walk sets their
    // para to fresh.
    TxIndexParaChars(doc, fresh);
    TxIndexParaChars(doc, p);
    TxIndexParas(doc);
}

// Gives back what the token's attributes refer to before the memory goes. It does not unlink, so
// the caller must have taken the token out of the list or be discarding the whole list.
void freeToken(TxDocRec* doc, TxTokRec* t) {
    TxAttCharClear(doc, t, TX_ATT_ALL);
    std::free(t);
}

} // namespace

// Makes the smallest valid document: one paragraph holding only its end token, with the cursor on
// it. No pagination is done here; TxdDocMake adds that. The pool is borrowed and must outlive the
// document.
TxDocRec* TxDocMake(TxAttPool* pool, const TxRulerRec* ruler, const char* fontName, float fontSize,
                    int style, const float fill[4], const float outline[4], const float drop[4]) {
    TxDocRec* doc = static_cast<TxDocRec*>(std::calloc(1, sizeof(TxDocRec)));
    if (!doc) return nullptr;
    // A default box of 1000 by 1000 that extends to negative y, which is why its centre is (500,
    // -500).
    doc->extent[3] = 1000;
    doc->extent[4] = -1000;
    doc->centre[0] = 500;
    doc->centre[1] = -500;
    doc->size[0] = 1000;
    doc->size[1] = 1000;
    doc->pool = pool;
    doc->curFontSize = fontSize;
    doc->curStyle = style;
    // The document holds its own reference to the font name, released in TxDocEmpty. Without a
    // name the current font stays null.
    if (fontName) doc->curFontName = TxAttRefFontName(doc, TxAttAddFontName(doc, fontName));
    std::memcpy(doc->curFill, fill, sizeof doc->curFill);
    std::memcpy(doc->curOutline, outline, sizeof doc->curOutline);
    std::memcpy(doc->curDrop, drop, sizeof doc->curDrop);
    TxXfmInit(&doc->xfm, "transformations");
    doc->layer = ChAllocate("layer");
    doc->transparency = makeTransparency();
    ChSetFather(doc->transparency, doc->layer);
    ChSetFather(doc->xfm.group, doc->layer);
    ChSetHidden(doc->layer, 1);
    // The current attributes and the layer channel must be set by now: the end token is given its
    // attributes from the document, and the paragraph's channel is hung under doc->layer.
    TxParaRec* p = paraMake(doc, ruler, nullptr);
    if (!p) {
        TxDocKill(doc);
        return nullptr;
    }
    p->first = p->end;
    doc->firstTok = doc->lastTok = p->end;
    doc->firstPara = doc->lastPara = doc->curPara = doc->selEndPara = p;
    TxTokSetSize(p->end);
    doc->cursor = p->end;
    // The end token counts as text, so an empty document has a count of 1. TxDocNests compares
    // this count with the list.
    doc->tokCount = 1;
    TxIndexAll(doc);
    return doc;
}

TxDocRec* TxdDocMake(TxAttPool* pool, const TxRulerRec* ruler, const char* fontName, float fontSize,
                     int style, const float fill[4], const float outline[4], const float drop[4]) {
    TxDocRec* doc = TxDocMake(pool, ruler, fontName, fontSize, style, fill, outline, drop);
    if (doc) TxDocPaginateAll(doc);
    return doc;
}

TxDocRec* TxdDocMakeBare(TxAttPool* pool) {
    TxRulerRec ruler;
    TxRulerInit(&ruler);
    const float none[4] = {0, 0, 0, 0};
    TxDocRec* doc = TxdDocMake(pool, &ruler, nullptr, 0, 0, none, none, none);
    // The document's paragraph has its own copy of the ruler, so the local one is released here.
    TxRulerEmpty(&ruler);
    return doc;
}

// Releases everything the document owns but not the record itself or the pool. The record ends
// zeroed, pool pointer included, so it must be made anew before it can hold text again.
void TxDocEmpty(TxDocRec* doc) {
    if (!doc) return;
    for (TxParaRec* p = doc->firstPara; p;) {
        TxParaRec* n = p->next;
        TxParaFreeLines(p);
        TxParaKill(p);
        p = n;
    }
    // Tokens can go after their paragraphs because freeing one uses only the document and its
    // attributes, not the paragraph it points to.
    for (TxTokRec* t = doc->firstTok; t;) {
        TxTokRec* n = t->next;
        freeToken(doc, t);
        t = n;
    }
    // The document's own references are given back while the pool pointer is still there; the
    // memset below clears it.
    TxAttUnrefFontName(doc, doc->curFontName);
    TxAttUnrefSurf(doc, doc->curSurf);
    TxXfmEmpty(&doc->xfm);
    ChCutChildFromParent(doc->transparency);
    ChDispose(&doc->transparency);
    ChCutChildFromParent(doc->layer);
    ChDispose(&doc->layer);
    std::memset(doc, 0, sizeof *doc);
}

void TxDocKill(TxDocRec* doc) {
    if (!doc) return;
    TxDocEmpty(doc);
    std::free(doc);
}

// Builds a fresh document and inserts copies before its end token. That last end is already there,
// so the loop stops short of the source's last token, and the last paragraph's ruler is passed to
// TxDocMake instead. For a document of a, end, b, end, the loop copies a, end, b.
TxDocRec* TxDocDuplicate(TxDocRec* doc) {
    if (!doc) return nullptr;
    TxDocRec* copy = TxDocMake(
        doc->pool, &doc->lastPara->ruler, doc->curFontName ? doc->curFontName->name : nullptr,
        doc->curFontSize, doc->curStyle, doc->curFill, doc->curOutline, doc->curDrop);
    if (!copy) return nullptr;
    for (TxTokRec* t = doc->firstTok; t && t != doc->lastTok; t = t->next)
        TxTokInsertCopy(copy, t, TX_ATT_ALL);
    TxDocPaginateAll(copy);
    // The new reference is taken before the old one is dropped. Both are usually the same entry,
    // whose count must not reach zero in between.
    TxFontNameRec* name = TxAttRefFontName(copy, doc->curFontName);
    TxAttUnrefFontName(copy, copy->curFontName);
    copy->curFontName = name;
    TxSurfRec* surf = TxAttRefSurf(copy, doc->curSurf);
    TxAttUnrefSurf(copy, copy->curSurf);
    copy->curSurf = surf;
    std::memcpy(copy->curFill, doc->curFill, sizeof copy->curFill);
    std::memcpy(copy->curOutline, doc->curOutline, sizeof copy->curOutline);
    std::memcpy(copy->curDrop, doc->curDrop, sizeof copy->curDrop);
    copy->curFontSize = doc->curFontSize;
    copy->curStyle = doc->curStyle;
    copy->curKern = doc->curKern;
    return copy;
}

// Type sizes and kerning follow the vertical factor alone; both factors reach only the paragraph
// translations. With factors {2, 3} a size of 40 becomes 120.
void TxDocScale(TxDocRec* doc, const float factors[2]) {
    if (!doc) return;
    doc->curKern *= factors[1];
    for (TxTokRec* t = doc->firstTok; t && t != doc->lastTok; t = t->next) {
        TxAttCharSetFontSize(doc, t, t->fontSize * factors[1]);
        // The stored size of the token depends on its font size, so it is worked out again after
        // the change.
        TxTokSetSize(t);
        t->userKern *= factors[1];
    }
    for (TxParaRec* p = doc->firstPara; p; p = p->next) {
        ChScaleValues(p->ruler.kern, 0, factors[1]);
        TxXfmScaleTranslation(&p->xfm, factors);
    }
}

float TxGetDocTransparency(const TxDocRec* doc) {
    return ChGetCurrentValue(doc->transparency) / 100.0f;
}

float TxGetParaTransparency(const TxParaRec* para) {
    return ChGetCurrentValue(para->transparency) / 100.0f;
}

// The token is not linked anywhere: the caller owns it until TxTokInsert puts it in the list.
TxTokRec* TxCharMake(TxDocRec* doc, int code) {
    TxTokRec* t = static_cast<TxTokRec*>(std::calloc(1, sizeof(TxTokRec)));
    if (!t) return nullptr;
    t->code = code;
    TxAttSetChar(doc, t, TX_ATT_ALL);
    return t;
}

// Links the token just before the cursor and leaves the cursor where it is, so successive
// insertions come out in reading order. Without a cursor or a token nothing happens.
void TxTokInsert(TxDocRec* doc, TxTokRec* token) {
    TxTokRec* c = doc->cursor;
    if (!c || !token) return;
    token->next = c;
    token->previous = c->previous;
    if (c->previous)
        c->previous->next = token;
    else
        doc->firstTok = token;
    c->previous = token;
    TxTokSetSize(token);
    // A paragraph end is only linked and counted here; giving it a paragraph and dividing the text
    // is the work of split.
    if (token->code != 10) {
        TxParaRec* p = c->para;
        if (p) {
            // A line or paragraph that began at the cursor must now begin at the new token, or the
            // token would lie outside both.
            for (TxLineRec* l = p->firstLine; l; l = l->next)
                if (l->first == c) l->first = token;
            if (p->first == c) p->first = token;
            token->para = p;
            TxIndexParaChars(doc, p);
        }
    }
    doc->tokCount++;
}

// For characters other than 10. A 10 inserted this way would have no paragraph of its own, which
// TxDocNests refuses; TxParaInsert makes paragraph breaks.
TxTokRec* TxCharInsert(TxDocRec* doc, int code) {
    TxTokRec* t = TxCharMake(doc, code);
    TxTokInsert(doc, t);
    return t;
}

// The source may belong to another document, as in TxDocDuplicate. Copying a paragraph end creates
// a whole paragraph with the source's ruler and transform; the mask selects which character
// attributes are copied.
TxTokRec* TxTokInsertCopy(TxDocRec* doc, TxTokRec* source, int mask) {
    if (!source || !doc->cursor) return nullptr;
    if (source->code == 10) {
        const TxParaRec* from = source->para;
        TxParaRec* p = paraMake(doc, from ? &from->ruler : nullptr, from ? &from->xfm : nullptr);
        if (!p) return nullptr;
        TxAttCopy(doc, p->end, source, mask);
        split(doc, p);
        return p->end;
    }
    TxTokRec* t = TxCharMake(doc, source->code);
    if (!t) return nullptr;
    TxAttCopy(doc, t, source, mask);
    TxTokInsert(doc, t);
    return t;
}

// The selection runs from the cursor to selEnd, both included, and the flags mirror that range.
// Clear them before moving either end and set them again afterwards, or tokens outside the new
// range stay marked.
void TxSelFlagClear(TxDocRec* doc) {
    if (doc->selEnd)
        for (TxTokRec* t = doc->cursor; t; t = t->next) {
            t->flags &= ~TX_TOK_SELECTED;
            if (t == doc->selEnd) break;
        }
    if (doc->lastTok) doc->lastTok->flags &= ~TX_TOK_SELECTED;
}

void TxSelFlagSet(TxDocRec* doc) {
    if (!doc->selEnd) return;
    for (TxTokRec* t = doc->cursor; t; t = t->next) {
        t->flags |= TX_TOK_SELECTED;
        if (t == doc->selEnd) break;
    }
}

// Unlinks and frees one token. Removing a paragraph end merges the following paragraph into this
// one, which keeps its own ruler and channels.
void TxTokRemove(TxDocRec* doc, TxTokRec* token) {
    if (!token) return;
    // The final end token stays, since a document needs at least one paragraph. It may go only
    // when the token before it is also an end, that is when the last paragraph is empty and
    // another one closes the text.
    if (token == doc->lastTok && !(token->previous && token->previous->code == 10)) {
        token->flags &= ~TX_TOK_SELECTED;
        return;
    }
    if (token == doc->cursor) {
        TxSelFlagClear(doc);
        doc->cursor = token->next ? token->next : token->previous;
        TxSelFlagSet(doc);
    }
    if (doc->selEnd == token) doc->selEnd = token->previous; // never left pointing at freed memory
    const int code = token->code;
    TxParaRec* p = token->para;
    // For an empty paragraph the token is its end, and the next token is the first of the
    // paragraph about to be merged in, so this holds in both cases.
    if (p && p->first == token) p->first = token->next;
    if (p && code == 10) {
        TxParaRec* n = p->next;
        TxParaFreeLines(p);
        if (n) {
            // With "ab", end, "cd", end, removing the first end gives p the second one. The tokens
            // c and d are handed to p by the TxIndexParaChars call at the bottom.
            p->end = n->end;
            n->end->para = p;
            p->next = n->next;
            if (n->next)
                n->next->previous = p;
            else
                doc->lastPara = p;
            TxParaFreeLines(n);
            // The current paragraph is about to be freed, so p takes its place and its channel is
            // shown.
            if (doc->curPara == n) {
                doc->curPara = p;
                ChSetHidden(p->channel, 0);
            }
            if (doc->selEndPara == n) doc->selEndPara = p;
            TxParaKill(n);
        } else {
            // The last, empty paragraph disappears and the one before it becomes the last.
            TxParaRec* before = p->previous;
            if (before) before->next = nullptr;
            doc->lastPara = before;
            if (doc->firstPara == p) doc->firstPara = nullptr;
            if (doc->curPara == p) doc->curPara = before;
            if (doc->selEndPara == p) doc->selEndPara = before;
            TxParaKill(p);
            // Keeps the final indexing step away from the freed paragraph.
            p = nullptr;
        }
        TxIndexParas(doc);
    } else if (p) {
        for (TxLineRec* l = p->firstLine; l; l = l->next) {
            // A line holding only this token goes entirely; otherwise the line is shortened at the
            // end that pointed to it. The loop stops at once, as l may have been freed.
            if (l->first == token && l->last == token) {
                TxLineRemove(doc, p, l);
                std::free(l);
                break;
            }
            if (l->first == token) {
                l->first = token->next;
                break;
            }
            if (l->last == token) {
                l->last = token->previous;
                break;
            }
        }
    }
    if (token->previous)
        token->previous->next = token->next;
    else
        doc->firstTok = token->next;
    if (token->next)
        token->next->previous = token->previous;
    else
        doc->lastTok = token->previous;
    // Chosen while the token's links can still be read; its size is refreshed once the token is
    // gone.
    TxTokRec* neighbour = token->next ? token->next : token->previous;
    freeToken(doc, token);
    doc->tokCount--;
    if (neighbour) TxTokSetSize(neighbour);
    if (p) TxIndexParaChars(doc, p);
}

void TxDelete(TxDocRec* doc) {
    if (!doc->cursor) return;
    // Without a selection this acts as a backspace. At the start of the text there is no previous
    // token, and TxTokRemove ignores null.
    if (!doc->selEnd) {
        TxTokRemove(doc, doc->cursor->previous);
        return;
    }
    TxSelFlagClear(doc);
    TxTokRec* from = doc->cursor;
    TxTokRec* to = doc->selEnd;
    // The selection is taken apart and the cursor moved past it before anything is freed. With
    // "abcd", b to c selected, the cursor goes to d, so TxTokRemove need not move it for b or c.
    doc->selEnd = nullptr;
    doc->selEndPara = doc->curPara;
    doc->cursor = to->next ? to->next : doc->lastTok;
    for (TxTokRec* t = from; t;) {
        // The next token and the end test are taken first, because t may be freed by the call.
        TxTokRec* n = t->next;
        const bool last = t == to;
        TxTokRemove(doc, t);
        if (last) break;
        t = n;
    }
    // Removals may have merged paragraphs, so the current one is looked up again from the cursor.
    if (doc->cursor) doc->curPara = doc->selEndPara = TxParaFindNext(doc->cursor);
}

// Tells whether a comes strictly before b; a token compared with itself gives 0, and a null on
// either side gives 1. Paragraph indexes decide first: token 9 of paragraph 1 precedes token 0 of
// paragraph 2. The indexes must be up to date.
int TxTokOrderred(const TxTokRec* a, const TxTokRec* b) {
    if (!a || !b) return 1;
    const unsigned pa = unsigned(a->para ? a->para->index : 0),
                   pb = unsigned(b->para ? b->para->index : 0);
    if (pa != pb) return pa < pb;
    return unsigned(a->index) < unsigned(b->index);
}

// Breaks the paragraph at the cursor. The new one, before the cursor, copies the ruler and
// transform; its end token is returned, or null when no paragraph end follows the cursor.
TxTokRec* TxParaInsert(TxDocRec* doc) {
    TxParaRec* p = TxParaFindNext(doc->cursor);
    if (!p) return nullptr;
    TxParaRec* fresh = paraMake(doc, &p->ruler, &p->xfm);
    if (!fresh) return nullptr;
    split(doc, fresh);
    return fresh->end;
}

// Does not unlink the paragraph or free its tokens or lines; callers free the lines first and mend
// the list themselves.
void TxParaKill(TxParaRec* para) {
    if (!para) return;
    TxRulerEmpty(&para->ruler);
    TxXfmEmpty(&para->xfm);
    ChCutChildFromParent(para->transparency);
    ChDispose(&para->transparency);
    ChCutChildFromParent(para->channel);
    ChDispose(&para->channel);
    std::free(para);
}

// Gives the paragraph the token lies in by walking to its end token, so it relies on the para of
// ends alone.
TxParaRec* TxParaFindNext(const TxTokRec* token) {
    for (const TxTokRec* t = token; t; t = t->next)
        if (t->code == 10) return t->para;
    return nullptr;
}

// Gives the paragraph of the nearest end at or before the token. For a character inside a
// paragraph that is the preceding paragraph, and null within the first one.
TxParaRec* TxParaFindLast(const TxTokRec* token) {
    for (const TxTokRec* t = token; t; t = t->previous)
        if (t->code == 10) return t->para;
    return nullptr;
}

// Numbers the tokens from 0 and also makes the paragraph their owner, so first and end must be
// right before the call. Returns the number of tokens, end included.
int TxIndexParaChars(TxDocRec*, TxParaRec* para) {
    int n = 0;
    for (TxTokRec* t = para->first; t; t = t->next) {
        t->index = n++;
        t->para = para;
        if (t == para->end) break;
    }
    return n;
}

int TxIndexParas(TxDocRec* doc) {
    int n = 0;
    for (TxParaRec* p = doc->firstPara; p; p = p->next)
        p->index = n++;
    return n;
}

void TxIndexAll(TxDocRec* doc) {
    for (TxParaRec* p = doc->firstPara; p; p = p->next)
        TxIndexParaChars(doc, p);
    TxIndexParas(doc);
}

// Walks the token list once, paragraph by paragraph, so that a document a reader built from a
// damaged file is refused before anything (layout, editing, the writer) relies on it.
const char* TxDocNests(const TxDocRec* doc) {
    if (!doc || !doc->firstTok || !doc->firstPara || !doc->lastTok || !doc->lastPara)
        return "no paragraph";
    if (doc->firstTok->previous || doc->firstPara->previous) return "broken lists";
    const TxTokRec* t = doc->firstTok;
    long tokens = 0;
    bool cursorSeen = !doc->cursor;
    for (const TxParaRec* p = doc->firstPara; p; p = p->next) {
        if (p->doc != doc || (p->next && p->next->previous != p)) return "paragraphs out of order";
        if (p->first != t || !p->end || p->end->code != 10) return "paragraph without its end";
        for (;; t = t->next) {
            // The count bounds the walk, so a list that loops back on itself still ends.
            if (!t || ++tokens > doc->tokCount) return "paragraph past the text";
            if (t->para != p) return "character outside its paragraph";
            if (t->next && t->next->previous != t) return "characters out of order";
            if (t == doc->cursor) cursorSeen = true;
            if (t->fontName) {
                // The pointer is looked for in the pool by address and its entry read only once
                // found, so a stray pointer is never followed.
                const TxFontNameRec* e = doc->pool ? doc->pool->fontHead : nullptr;
                while (e && e != t->fontName)
                    e = e->next;
                if (!e || e->count <= 0) return "font not in the font list";
            }
            if (t == p->end) break;
            if (t->code == 10) return "paragraph end inside text";
        }
        const TxRulerRec& r = p->ruler;
        if (r.justification < Justify_Left || r.justification > Justify_Title_Right ||
            r.tabCount < 0 || (r.tabCount > 0 && !r.tabs) || !r.ruler)
            return "damaged ruler";
        // Equal tabs pass; the negated comparison also refuses a NaN, which a plain greater-than
        // test would let through.
        for (int i = 1; i < r.tabCount; ++i)
            if (!(r.tabs[i - 1] <= r.tabs[i])) return "damaged ruler";
        if (!p->next && (p != doc->lastPara || p->end != doc->lastTok))
            return "last paragraph not at the end";
        t = t->next;
    }
    // Every token must have been used up and the count must match exactly: three tokens with a
    // tokCount of 4 are refused here, with a tokCount of 2 already inside the loop.
    if (t || tokens != doc->tokCount) return "text after the last paragraph";
    if (!cursorSeen) return "cursor outside the text";
    return nullptr;
}
