// The attribute pool with its counted font names, attributes moved between the document's
// current attributes and tokens under masks, font instances from the kit and measuring.
#include "text/txdoc.h"

#include <cstdlib>
#include <cstring>

namespace {

// Each colour is four floats. The targets come first and the sources after them, both in the order
// fill, outline, drop, so the same helper serves copies from token to document, document to token
// and token to token.
void copyColours(float fill[4], float outline[4], float drop[4], const float f[4], const float o[4],
                 const float d[4]) {
    std::memcpy(fill, f, 4 * sizeof(float));
    std::memcpy(outline, o, 4 * sizeof(float));
    std::memcpy(drop, d, 4 * sizeof(float));
}

// The new entry gets its reference before the old one is released. If slot already holds entry
// with a count of 1, the count goes 1, 2, 1; releasing first would bring it to 0 and free the
// entry about to be stored. A null entry just empties the slot.
void moveName(TxDocRec* doc, TxFontNameRec** slot, TxFontNameRec* entry) {
    TxFontNameRec* held = TxAttRefFontName(doc, entry);
    TxAttUnrefFontName(doc, *slot);
    *slot = held;
}

void moveSurf(TxDocRec* doc, TxSurfRec** slot, TxSurfRec* entry) {
    TxSurfRec* held = TxAttRefSurf(doc, entry);
    TxAttUnrefSurf(doc, *slot);
    *slot = held;
}

// The explicit release matters for a token without a font name: it ends with no instance, where
// TxTokSetFont would not be reached. Box and size keep their old values until TxTokSetSize
// measures again.
void rebuild(TxTokRec* t) {
    TxTokUnSetFont(t);
    if (t->fontName) TxTokSetFont(t, t->fontName->name, t->fontSize, t->italic);
}

// Two tokens kern against each other only in one font at one size and slant.
bool sameFont(const TxTokRec* a, const TxTokRec* b) {
    // A token without an instance kerns with nothing. Font names may be compared by pointer
    // because TxAttAddFontName keeps one entry per name in a pool.
    if (!a->instance || !b->instance) return false;
    return a->instance == b->instance ||
           (a->fontName == b->fontName && a->fontSize == b->fontSize && a->italic == b->italic);
}

// Asks the kit for the extent of the character, given the one after it. The kit fills m as left,
// right, bottom, top, while box holds the low corner in 0 to 2 and the high corner in 3 to 5. For
// example, m = {2, 30, -5, 40} gives box {2, -5, 0, 30, 40, 0} and size {28, 45, 0}.
void measure(TxTokRec* t) {
    float m[4] = {0, 0, 0, 0};
    if (t->instance && txFontKit.chMetrics) {
        // A paragraph end is measured as a space (32). A space also stands in as the following
        // character when there is none or its font differs, so no kerning pair is formed across
        // fonts.
        const int code = t->code == 10 ? 32 : t->code;
        const int next =
            t->code == 10 ? 32 : (t->next && sameFont(t, t->next) ? t->next->code : 32);
        // A failed call may have written part of m, so it is cleared and the token gets an empty
        // box, as it does without an instance.
        if (!txFontKit.chMetrics(t->instance, code, next, m)) std::memset(m, 0, sizeof m);
    }
    t->box[0] = m[0];
    t->box[3] = m[1];
    t->box[1] = m[2];
    t->box[4] = m[3];
    t->box[2] = t->box[5] = 0;
    t->size[0] = t->box[3] - t->box[0];
    t->size[1] = t->box[4] - t->box[1];
    t->size[2] = 0;
}

} // namespace

// The zeroed record is already a valid empty pool, with null head and tail. A failed allocation
// gives null.
TxAttPool* TxAttMake() {
    return static_cast<TxAttPool*>(std::calloc(1, sizeof(TxAttPool)));
}

// Frees the entries whatever their counts are, so the documents and tokens that point to them must
// be finished with first.
void TxAttKill(TxAttPool* pool) {
    if (!pool) return;
    for (TxFontNameRec* e = pool->fontHead; e;) {
        TxFontNameRec* n = e->next;
        std::free(e->name);
        std::free(e);
        e = n;
    }
    std::free(pool);
}

// Finds the entry with this name or puts a new one at the head of the list. A new entry has a
// count of 0: the caller must take a reference with TxAttRefFontName, as moveName does, before
// anything can release it.
TxFontNameRec* TxAttAddFontName(TxDocRec* doc, const char* name) {
    if (!doc || !doc->pool || !name) return nullptr;
    TxAttPool* pool = doc->pool;
    for (TxFontNameRec* e = pool->fontHead; e; e = e->next)
        if (std::strcmp(e->name, name) == 0) return e;
    TxFontNameRec* e = static_cast<TxFontNameRec*>(std::calloc(1, sizeof(TxFontNameRec)));
    if (!e) return nullptr;
    e->name = strdup(name);
    if (!e->name) {
        std::free(e);
        return nullptr;
    }
    e->next = pool->fontHead;
    if (pool->fontHead)
        pool->fontHead->previous = e;
    else
        pool->fontTail = e;
    pool->fontHead = e;
    return e;
}

TxFontNameRec* TxAttRefFontName(TxDocRec*, TxFontNameRec* entry) {
    if (entry) entry->count++;
    return entry;
}

// The last release unlinks the entry and frees it, so the caller's pointer is dead afterwards. An
// entry without a neighbour on one side is that end of the list, and the pool's head or tail moves
// instead.
void TxAttUnrefFontName(TxDocRec* doc, TxFontNameRec* entry) {
    if (!entry) return;
    if (--entry->count > 0) return;
    TxAttPool* pool = doc ? doc->pool : nullptr;
    if (entry->previous)
        entry->previous->next = entry->next;
    else if (pool && pool->fontHead == entry)
        pool->fontHead = entry->next;
    if (entry->next)
        entry->next->previous = entry->previous;
    else if (pool && pool->fontTail == entry)
        pool->fontTail = entry->previous;
    std::free(entry->name);
    std::free(entry);
}

TxSurfRec* TxAttRefSurf(TxDocRec*, TxSurfRec* entry) {
    if (entry) entry->count++;
    return entry;
}

// Only the count changes here. Unlike a font name, a surface entry is not freed when its count
// reaches 0.
void TxAttUnrefSurf(TxDocRec*, TxSurfRec* entry) {
    if (entry) entry->count--;
}

// Copies a token's attributes into the document's current ones. A paragraph end is refused, so the
// current attributes stay as they were.
void TxAttSetCur(TxDocRec* doc, const TxTokRec* t, int mask) {
    if (!doc || !t || t->code == 10) return;
    if (mask & TX_ATT_COLOURS)
        copyColours(doc->curFill, doc->curOutline, doc->curDrop, t->fill, t->outline, t->drop);
    if (mask & TX_ATT_NAME) moveName(doc, &doc->curFontName, t->fontName);
    if (mask & TX_ATT_SIZE) doc->curFontSize = t->fontSize;
    if (mask & TX_ATT_STYLE) doc->curStyle = t->style;
    if (mask & TX_ATT_SURF) moveSurf(doc, &doc->curSurf, t->surf);
    if (mask & TX_ATT_KERN) doc->curKern = t->userKern;
    if (mask & TX_ATT_ITALIC) doc->curItalic = t->italic;
}

// Gives a token the document's current attributes, the opposite direction to TxAttSetCur, and
// accepts paragraph ends too.
void TxAttSetChar(TxDocRec* doc, TxTokRec* t, int mask) {
    if (!doc || !t) return;
    if (mask & TX_ATT_COLOURS)
        copyColours(t->fill, t->outline, t->drop, doc->curFill, doc->curOutline, doc->curDrop);
    // Name, size, slant and style are looked at only when mask shares a bit with TX_ATT_FONT. The
    // instance is dropped before they change and made once after all of them, so it matches the
    // final combination.
    if (mask & TX_ATT_FONT) {
        TxTokUnSetFont(t);
        if (mask & TX_ATT_NAME) moveName(doc, &t->fontName, doc->curFontName);
        if (mask & TX_ATT_SIZE) t->fontSize = doc->curFontSize;
        if (mask & TX_ATT_ITALIC) t->italic = doc->curItalic;
        if (mask & TX_ATT_STYLE) t->style = doc->curStyle;
        if (t->fontName) TxTokSetFont(t, t->fontName->name, t->fontSize, t->italic);
    }
    if (mask & TX_ATT_SURF) moveSurf(doc, &t->surf, doc->curSurf);
    if (mask & TX_ATT_KERN) t->userKern = doc->curKern;
}

// Gives up what the token holds from the kit and the pool. The pointers are set to null, so
// clearing the same token twice releases nothing a second time.
void TxAttCharClear(TxDocRec* doc, TxTokRec* t, int mask) {
    if (!t) return;
    if (mask & TX_ATT_FONT) TxTokUnSetFont(t);
    if (mask & TX_ATT_NAME) {
        TxAttUnrefFontName(doc, t->fontName);
        t->fontName = nullptr;
    }
    if (mask & TX_ATT_SURF) {
        TxAttUnrefSurf(doc, t->surf);
        t->surf = nullptr;
    }
}

void TxAttCopy(TxDocRec* doc, TxTokRec* d, const TxTokRec* s, int mask) {
    if (!doc || !doc->pool || !d || !s) return;
    if (mask & TX_ATT_COLOURS)
        copyColours(d->fill, d->outline, d->drop, s->fill, s->outline, s->drop);
    if (mask & TX_ATT_FONT) {
        TxTokUnSetFont(d);
        // By name: the source may come from another pool (the clipboard outlives layers).
        if (mask & TX_ATT_NAME)
            moveName(doc, &d->fontName,
                     s->fontName ? TxAttAddFontName(doc, s->fontName->name) : nullptr);
        // Size and slant travel together here: asking for either the name or the size brings both.
        if (mask & (TX_ATT_NAME | TX_ATT_SIZE)) {
            d->fontSize = s->fontSize;
            d->italic = s->italic;
        }
        if (mask & TX_ATT_STYLE) d->style = s->style;
        if (d->fontName) TxTokSetFont(d, d->fontName->name, d->fontSize, d->italic);
    }
    if (mask & TX_ATT_SURF) moveSurf(doc, &d->surf, s->surf);
    if (mask & TX_ATT_KERN) d->userKern = s->userKern;
}

// An unchanged size returns early and keeps the instance. Otherwise the instance is remade, but
// the token is not measured here.
void TxAttCharSetFontSize(TxDocRec*, TxTokRec* t, float size) {
    if (!t || t->fontSize == size) return;
    t->fontSize = size;
    rebuild(t);
}

void TxAttCharSetFontItalize(TxDocRec*, TxTokRec* t, float angle) {
    if (!t || t->italic == angle) return;
    t->italic = angle;
    rebuild(t);
}

void TxAttCharSetFontName(TxDocRec* doc, TxTokRec* t, TxFontNameRec* entry) {
    if (!t || t->fontName == entry) return;
    TxTokUnSetFont(t);
    moveName(doc, &t->fontName, entry);
    rebuild(t);
}

// Style bits are not passed to the kit when an instance is made, so these three setters leave the
// instance alone.
void TxAttCharSetFontStyle(TxDocRec*, TxTokRec* t, int style) {
    if (t) t->style = style;
}
void TxAttCharAddFontStyle(TxDocRec*, TxTokRec* t, int bits) {
    if (t) t->style |= bits;
}
void TxAttCharRemoveFontStyle(TxDocRec*, TxTokRec* t, int bits) {
    if (t) t->style &= ~bits;
}

namespace {
void setRGBA(float out[4], float r, float g, float b, float a) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}
} // namespace

void TxAttCharSetFillColour(TxDocRec*, TxTokRec* t, float r, float g, float b, float a) {
    if (t) setRGBA(t->fill, r, g, b, a);
}
void TxAttCharSetOutColour(TxDocRec*, TxTokRec* t, float r, float g, float b, float a) {
    if (t) setRGBA(t->outline, r, g, b, a);
}
void TxAttCharSetDropColour(TxDocRec*, TxTokRec* t, float r, float g, float b, float a) {
    if (t) setRGBA(t->drop, r, g, b, a);
}
// The twelve floats are fill in 0 to 3, outline in 4 to 7 and drop in 8 to 11.
void TxAttCharSetColour(TxDocRec*, TxTokRec* t, const float c[12]) {
    if (t) copyColours(t->fill, t->outline, t->drop, c, c + 4, c + 8);
}
void TxAttCharSetKern(TxDocRec*, TxTokRec* t, float kern) {
    if (t) t->userKern = kern;
}

// Returns the entry now held, or null when nothing changed or the surface was taken away.
TxSurfRec* TxAttCharSetSurf(TxDocRec* doc, TxTokRec* t, TxSurfRec* surf) {
    if (!t || t->surf == surf) return nullptr;
    moveSurf(doc, &t->surf, surf);
    return t->surf;
}

void TxAttGoFrame() {}

// Releases the old instance first, so a token never holds two. When the kit has no maker, the name
// is null or the kit gives nothing, the result is 0 and the token stays without an instance.
int TxTokSetFont(TxTokRec* t, const char* name, float size, float italic) {
    TxTokUnSetFont(t);
    if (txFontKit.instance && name) t->instance = txFontKit.instance(name, size, italic);
    return t->instance != nullptr;
}

void TxTokUnSetFont(TxTokRec* t) {
    if (t->instance && txFontKit.unInstance) txFontKit.unInstance(t->instance);
    t->instance = nullptr;
}

// The previous token is measured again because its kerning depends on this one's code and font. In
// "AV", a new V changes the metrics of A.
void TxTokSetSize(TxTokRec* t) {
    if (!t) return;
    if (t->instance && t->code != 10 && t->previous) measure(t->previous);
    measure(t);
}

void TxTokSetItalize(TxTokRec* t) {
    TxTokSetSize(t);
}
