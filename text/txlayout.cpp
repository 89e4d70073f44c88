// Rulers and line layout: runs measured with the paragraph's kern, greedy breaking against the
// margins, the seven justifications, tab stops, leading and separation, and the document's
// extent. Leading and separation changes move lines and paragraphs without breaking them again.
#include "text/txdoc.h"

#include "channel/channel.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Seed for growing boxes: minimum edges start at +kInf and maximum edges at -kInf. fillLine and
// docExtent also test for a minimum still at kInf to notice that nothing was added.
constexpr float kInf = std::numeric_limits<float>::infinity();

// TxXfmUpdate runs first so that the layout code below reads the new leading. Client data is the
// paragraph given by bindRuler.
int rulerLeading(Channel* c, float frame) {
    TxXfmUpdate(c, frame);
    TxParaRec* p = static_cast<TxParaRec*>(ChGetClientData(c));
    if (p) TxFixParaLeading(p->doc, p);
    return 1;
}

int rulerSeparation(Channel* c, float frame) {
    TxXfmUpdate(c, frame);
    TxParaRec* p = static_cast<TxParaRec*>(ChGetClientData(c));
    if (p) TxFixParaSeparation(p->doc, p);
    return 1;
}

// Kern enters the advance of words, spaces and end tokens, so lines may break elsewhere and the
// paragraph is laid out in full. That frees its TxLineRec objects, so line pointers held across a
// kern change go stale.
int rulerKern(Channel* c, float frame) {
    TxXfmUpdate(c, frame);
    TxParaRec* p = static_cast<TxParaRec*>(ChGetClientData(c));
    if (p) TxDocPaginate(p->doc, p->first, p->end);
    return 1;
}

Channel* rulerLeaf(const char* name, Channel* father) {
    Channel* c = ChAllocate(name);
    ChSetFather(c, father);
    ChSetUpdateCallback(c, TxXfmUpdate, nullptr);
    return c;
}

// Ties the three layout channels to the paragraph they affect. The paragraph is stored as a bare
// pointer, so a ruler has to be bound again when it comes to serve another one. With null, a value
// change updates the channel and touches no layout, and super never affects layout.
void bindRuler(TxRulerRec* r, TxParaRec* para) {
    if (para) {
        ChSetUpdateCallback(r->separation, rulerSeparation, para);
        ChSetUpdateCallback(r->leading, rulerLeading, para);
        ChSetUpdateCallback(r->kern, rulerKern, para);
    } else {
        ChSetUpdateCallback(r->separation, TxXfmUpdate, nullptr);
        ChSetUpdateCallback(r->leading, TxXfmUpdate, nullptr);
        ChSetUpdateCallback(r->kern, TxXfmUpdate, nullptr);
    }
    ChSetUpdateCallback(r->super, TxXfmUpdate, nullptr);
}

// Run kinds.
enum { RUN_WORD = 0, RUN_TAB = 1, RUN_SPACES = 2, RUN_END = 3 };

int kindOf(const TxTokRec* t) {
    return t->code == 10 ? RUN_END : t->code == 9 ? RUN_TAB : t->code == 32 ? RUN_SPACES : RUN_WORD;
}

// The cell is the glyph box with its horizontal extent taken from the advance: it runs from the
// left edge of the box for a positive advance and back from the right edge for a negative one. It
// must be recomputed after each change of advance.
void setCell(TxTokRec* t) {
    std::memcpy(t->cell, t->box, sizeof t->cell);
    if (t->advance >= 0) {
        t->cell[3] = t->box[0] + t->advance;
    } else {
        t->cell[0] = t->box[3] + t->advance;
    }
}

// A maximal stretch of words or spaces, or a single tab or end token. The horizontal range starts
// at the pen position, total is the sum of the advances, and first and last are both inclusive.
struct Run {
    int kind;
    float x0, x1, y0, y1, total;
    TxTokRec* first;
    TxTokRec* last;
};

// Clearing the trailing flag wipes the mark left by an earlier layout, since a token that ended a
// line then may now stand inside one.
void take(TxTokRec* t, float advance) {
    t->advance = advance;
    setCell(t);
    t->flags &= ~TX_TOK_TRAILING;
}

// Measures the run at t and writes the advances into its tokens, which also undoes any stretching
// by an earlier Justify_Just layout. x must include pending spaces because a tab's advance depends
// on it: with interval 100, a tab at 50 gets 50.1. Kern and userKern do not apply to tabs. For
// words and spaces the vertical range starts at 0, so it includes the baseline.
Run measureRun(TxParaRec* p, TxTokRec* t, float x, float k) {
    Run r{kindOf(t), x, x, 0, 0, 0, t, t};
    if (r.kind == RUN_END || r.kind == RUN_TAB) {
        take(t, r.kind == RUN_END ? t->size[0] + k + t->userKern
                                  : TxRulerFindNextTab(&p->ruler, x) - x);
        r.y0 = t->box[1];
        r.y1 = t->box[4];
        r.total = t->advance;
    } else {
        for (TxTokRec* u = t; u && kindOf(u) == r.kind; u = u->next) {
            take(u, u->size[0] + k + u->userKern);
            if (u->box[1] < r.y0) r.y0 = u->box[1];
            if (u->box[4] > r.y1) r.y1 = u->box[4];
            r.total += u->advance;
            r.last = u;
        }
    }
    r.x1 = x + r.total;
    return r;
}

bool isTitle(int justification) {
    return justification >= Justify_Title_Left;
}

// Places a line relative to its paragraph, with y growing upwards. It reads the previous line's
// position, so lines must be linked already and handled from top to bottom. With a box from -20 to
// 70 and leading 10, the document's first line goes to -70, which puts its top at 0, and the line
// after it to -170. The first line of a later paragraph goes to -80, leaving the leading above it.
void positionLine(TxParaRec* p, TxLineRec* l) {
    const float leading = ChGetCurrentValue(p->ruler.leading);
    const float h = l->height, y0 = l->box[1];
    l->step = -(leading + h);
    if (l->previous)
        l->pos[1] = l->previous->pos[1] + l->step;
    else if (p->previous)
        l->pos[1] = l->step - y0;
    else
        l->pos[1] = -h - y0;
    const TxRulerRec& r = p->ruler;
    l->pos[0] = l->justOffset + (isTitle(r.justification)
                                     ? r.titleOrigin
                                     : r.leftMargin + (l->previous ? 0.0f : r.leftIndent));
    l->pos[2] = l->box[2] = l->box[5] = 0;
}

// Sets justOffset from the natural width, which leaves out trailing spaces. The backward walk
// marks those spaces and the end token, and stops at the first token so that it can't run into the
// line before.
void justify(TxParaRec* p, TxLineRec* l, float available) {
    for (TxTokRec* t = l->last; t; t = t->previous) {
        if (t->code != 32 && t->code != 10) break;
        t->flags |= TX_TOK_TRAILING;
        if (t == l->first) break;
    }
    switch (p->ruler.justification) {
    case Justify_Centre:
        l->justOffset = (available - l->width) / 2;
        break;
    case Justify_Right:
        l->justOffset = available - l->width;
        break;
    case Justify_Title_Centre:
        // Title offsets are relative to titleOrigin, so the available width plays no part: a title
        // 100 wide gets -50 when centred and -100 when right justified.
        l->justOffset = -l->width / 2;
        break;
    case Justify_Title_Right:
        l->justOffset = -l->width;
        break;
    case Justify_Just: {
        l->justOffset = 0;
        // The paragraph's last line is not stretched.
        if (l->last == p->end) break;
        TxTokRec* lastSolid = nullptr;
        for (TxTokRec* t = l->first; t; t = t->next) {
            if (!(t->flags & TX_TOK_TRAILING)) lastSolid = t;
            if (t == l->last) break;
        }
        // Only spaces before the last solid token count towards the factor. A line made up of
        // trailing tokens has no solid token, so the sum stays 0 and the division is skipped.
        float spaces = 0;
        for (TxTokRec* t = l->first; t && lastSolid; t = t->next) {
            if (t->code == 32) spaces += t->advance;
            if (t == lastSolid) break;
        }
        if (spaces > 0) {
            // For "aa aa " with spaces of 25, width 225 and 260 available, the factor is (25 + 260
            // - 225) / 25 = 2.4, so the interior space becomes 60 wide. The loop below widens
            // trailing spaces by the same factor.
            const float factor = (spaces + available - l->width) / spaces;
            for (TxTokRec* t = l->first; t; t = t->next) {
                if (t->code == 32) {
                    t->advance *= factor;
                    setCell(t);
                }
                if (t == l->last) break;
            }
        }
        l->width = available;
        break;
    }
    default:
        l->justOffset = 0;
        break;
    }
}

void growBox(float box[6], float x0, float y0, float x1, float y1) {
    box[0] = std::fmin(box[0], x0);
    box[1] = std::fmin(box[1], y0);
    box[3] = std::fmax(box[3], x1);
    box[4] = std::fmax(box[4], y1);
}

// Fills one line from s at x0 against the right limit; returns where the next line starts.
TxTokRec* fillLine(TxParaRec* p, TxLineRec* l, TxTokRec* s, float x0, float right) {
    const float k = ChGetCurrentValue(p->ruler.kern);
    const bool title = isTitle(p->ruler.justification);
    l->first = s;
    float ymin = kInf, ymax = -kInf;
    float x = x0, pending = 0;
    bool firstRun = true;
    TxTokRec* next = nullptr;
    for (TxTokRec* t = s; t;) {
        Run r = measureRun(p, t, x + pending, k);
        bool done = false;
        if (r.kind == RUN_WORD || r.kind == RUN_TAB) {
            if (title || x + pending + r.total <= right) {
                l->last = r.last;
                ymin = std::fmin(ymin, r.y0);
                ymax = std::fmax(ymax, r.y1);
                x += pending + r.total;
                pending = 0;
                t = r.last->next;
            } else if (!firstRun) {
                done = true;
                // The run that did not fit has been measured from this line's x. The next line
                // measures it again, which matters for a tab, whose advance depends on where it
                // starts.
                next = r.first;
            } else {
                // Too wide for any line: placed alone, with the token after it.
                TxTokRec* after = r.last->next;
                l->last = after ? after : r.last;
                ymin = std::fmin(ymin, r.y0);
                ymax = std::fmax(ymax, r.y1);
                x += pending + r.total;
                pending = 0;
                if (after && after->code == 10) {
                    // Called for its side effect: it gives the end token its advance and cell. The
                    // token then closes this line instead of starting an empty one.
                    measureRun(p, after, x, k);
                    done = true;
                    next = after->next;
                } else {
                    t = after;
                }
            }
        } else if (r.kind == RUN_SPACES) {
            ymin = std::fmin(ymin, r.y0);
            ymax = std::fmax(ymax, r.y1);
            pending = r.total;
            l->last = r.last;
            t = r.last->next;
        } else {
            // The end token is accepted without a width test, so it can't wrap onto a line of its
            // own, and it adds nothing to the width. Its height counts only when it is alone on
            // the line, which is what gives an empty paragraph its height.
            l->last = t;
            if (firstRun) {
                ymin = std::fmin(ymin, r.y0);
                ymax = std::fmax(ymax, r.y1);
            }
            next = t->next;
            done = true;
        }
        firstRun = false;
        if (done) break;
    }
    if (ymin == kInf) ymin = ymax = 0;
    l->width = x - x0;
    l->box[0] = 0;
    l->box[3] = l->width;
    l->box[1] = ymin;
    l->box[4] = ymax;
    l->height = ymax - ymin;
    // justify comes first because positionLine needs justOffset. Token positions are written last
    // because they depend on both the line's offset and the stretched advances.
    justify(p, l, right - x0);
    positionLine(p, l);
    if (l->first) {
        float at = p->pos[0] + l->box[0] + l->pos[0];
        for (TxTokRec* t = l->first; t; t = t->next) {
            t->x = at;
            at += t->advance;
            if (t == l->last) break;
        }
    }
    return next;
}

// Hangs the paragraph from the lower edge of the one before it, so that one must already have its
// final box and position. If the previous paragraph is at 0 with its box reaching down to -190, a
// separation of 7 gives -197. The first paragraph ignores its separation.
void placePara(TxParaRec* p) {
    if (p->previous)
        p->pos[1] =
            p->previous->pos[1] + p->previous->box[1] - ChGetCurrentValue(p->ruler.separation);
    else
        p->pos[1] = 0;
}

void sizeFromBox(const float box[6], float size[3], float centre[3]) {
    for (int i = 0; i < 3; ++i) {
        size[i] = box[i + 3] - box[i];
        centre[i] = (box[i + 3] + box[i]) / 2;
    }
}

// The box is relative to the paragraph, so moving the paragraph later needs only a new pos.
// Without lines it keeps its infinite seeds, so callers need at least one line for a usable
// result.
void paraBoxFromLines(TxParaRec* p) {
    p->box[0] = p->box[1] = p->box[2] = kInf;
    p->box[3] = p->box[4] = p->box[5] = -kInf;
    for (TxLineRec* l = p->firstLine; l; l = l->next) {
        growBox(p->box, l->box[0] + l->pos[0], l->box[1] + l->pos[1], l->box[3] + l->pos[0],
                l->box[4] + l->pos[1]);
        p->box[2] = std::fmin(p->box[2], 0.0f);
        p->box[5] = std::fmax(p->box[5], 0.0f);
    }
}

// Rebuilds the paragraph's lines from scratch. The right margin is limited to the document width
// only while breaking and is then restored: 2000 in a document 1000 wide breaks at 1000 but still
// reads 2000 afterwards. Centring, by contrast, overwrites the left margin and indent for good.
void layoutPara(TxDocRec* d, TxParaRec* p) {
    TxRulerRec& r = p->ruler;
    r.rightScratch = r.rightMargin;
    const float width = d->extent[3] - d->extent[0];
    if (r.justification == Justify_Centre) {
        r.leftMargin = d->extent[0];
        r.leftIndent = 0;
        r.rightMargin = width;
    } else if (r.rightMargin > width) {
        r.rightMargin = width;
    }
    const bool title = isTitle(r.justification);
    float x = title ? r.titleOrigin : r.leftMargin + r.leftIndent;
    TxParaFreeLines(p);
    // The token list runs on into the next paragraph, so the token after the end token marks where
    // to stop.
    TxTokRec* stop = p->end->next;
    for (TxTokRec* t = p->first; t && t != stop;) {
        // Zeroed memory gives null links and a zero offset. The line belongs to the paragraph and
        // is released by TxParaFreeLines. If the allocation fails, the lines made so far are kept.
        TxLineRec* l = static_cast<TxLineRec*>(std::calloc(1, sizeof(TxLineRec)));
        if (!l) break;
        TxLineAppend(d, p, l, p->lastLine);
        t = fillLine(p, l, t, x, r.rightMargin);
        x = title ? r.titleOrigin : r.leftMargin;
    }
    paraBoxFromLines(p);
    sizeFromBox(p->box, p->size, p->centre);
    placePara(p);
    r.rightMargin = r.rightScratch;
}

// Gathers the paragraph boxes in document coordinates. Only the vertical part goes into extent,
// because its left and right edges are the document width that layoutPara breaks against; the
// measured width is kept in content. A document with no lines gets zeros.
void docExtent(TxDocRec* d) {
    float box[6] = {kInf, kInf, kInf, -kInf, -kInf, -kInf};
    for (TxParaRec* p = d->firstPara; p; p = p->next) {
        if (!p->firstLine) continue;
        growBox(box, p->box[0] + p->pos[0], p->box[1] + p->pos[1], p->box[3] + p->pos[0],
                p->box[4] + p->pos[1]);
    }
    if (box[0] == kInf) std::memset(box, 0, sizeof box);
    box[2] = box[5] = 0;
    std::memcpy(d->content, box, sizeof box);
    d->extent[1] = box[1];
    d->extent[4] = box[4];
    sizeFromBox(d->extent, d->size, d->centre);
}

} // namespace

// Expects raw storage: the memset drops any channels or tabs the record already held. The layout
// channels start with the plain update callback and act on a paragraph only after bindRuler.
void TxRulerInit(TxRulerRec* r) {
    std::memset(r, 0, sizeof *r);
    r->tabInterval = 100;
    r->rightMargin = 500;
    r->ruler = ChAllocate("ruler");
    r->kern = rulerLeaf("kern", r->ruler);
    r->leading = rulerLeaf("leading", r->ruler);
    r->separation = rulerLeaf("separation", r->ruler);
    r->super = rulerLeaf("super", r->ruler);
    ChSetHidden(r->super, 1);
    TxXfmInit(&r->chars, "chars");
    TxXfmInit(&r->shadows, "shadows");
    const float shadow[2] = {5, -5};
    TxXfmSetDefPos(&r->shadows, shadow);
    TxXfmSetPos(&r->shadows, shadow);
    ChSetFather(r->chars.group, r->ruler);
    ChSetFather(r->shadows.group, r->ruler);
    ChSetCollapsed(r->ruler, 1);
}

// The destination must already be initialised, and must differ from the source because its tabs
// are freed before the source's are read. The count is set only once the new array exists, so the
// two agree even when malloc fails. Binding comes last, so the callbacks name para rather than the
// source's paragraph.
void TxRulerCopy(TxRulerRec* d, const TxRulerRec* s, TxParaRec* para) {
    std::free(d->tabs);
    d->tabs = nullptr;
    d->justification = s->justification;
    d->tabInterval = s->tabInterval;
    d->leftMargin = s->leftMargin;
    d->leftIndent = s->leftIndent;
    d->rightMargin = s->rightMargin;
    d->titleOrigin = s->titleOrigin;
    d->tabCount = 0;
    if (s->tabCount > 0 && s->tabs) {
        d->tabs = static_cast<float*>(std::malloc(sizeof(float) * size_t(s->tabCount)));
        if (d->tabs) {
            std::memcpy(d->tabs, s->tabs, sizeof(float) * size_t(s->tabCount));
            d->tabCount = s->tabCount;
        }
    }
    ChCopyInnars(s->ruler, d->ruler);
    TxXfmCopy(&d->chars, &s->chars);
    TxXfmCopy(&d->shadows, &s->shadows);
    bindRuler(d, para);
}

// The two transforms have their groups under the root channel, so they are emptied before it is
// disposed of. A record with a null root is left untouched.
void TxRulerEmpty(TxRulerRec* r) {
    if (!r->ruler) return;
    ChCutChildFromParent(r->ruler);
    TxXfmEmpty(&r->chars);
    TxXfmEmpty(&r->shadows);
    ChDispose(&r->ruler);
    std::free(r->tabs);
    r->tabs = nullptr;
    r->tabCount = 0;
}

// Returns nonzero when the move to this frame changed kern, leading or separation, which tells the
// caller that the layout is affected. Changes in super, chars or shadows are not reported.
int TxRulerGoFrame(TxRulerRec* r, float frame) {
    const float k = ChGetCurrentValue(r->kern), l = ChGetCurrentValue(r->leading),
                s = ChGetCurrentValue(r->separation);
    ChUpdateMotion(r->ruler, frame);
    TxXfmGoFrame(&r->chars, frame);
    TxXfmGoFrame(&r->shadows, frame);
    return k != ChGetCurrentValue(r->kern) || l != ChGetCurrentValue(r->leading) ||
           s != ChGetCurrentValue(r->separation);
}

void TxSetParaRulerCallBacks(TxParaRec* para) {
    bindRuler(&para->ruler, para);
}

// Looks for x strictly between two neighbouring custom stops, and otherwise falls back to the
// regular interval. With stops 30, 70 and 120, x = 50 gives 70 and x = 130 gives 200.1 at interval
// 100.
float TxRulerFindNextTab(const TxRulerRec* r, float x) {
    const float interval = r->tabInterval;
    // The small excess puts the result just past the stop, so that a tab following directly moves
    // on: 200 gives 200.1, and 200.1 gives 300.1. Zero is nudged for the same reason and gives
    // 100.1. Left of zero the floor rounds outwards, so -50 gives -99.9.
    const float eps = interval * 0.001f;
    if (x == 0) x = eps;
    for (int i = 0; i + 1 < r->tabCount; ++i)
        if (r->tabs[i] < x && x < r->tabs[i + 1]) return r->tabs[i + 1];
    const float k = x > 0 ? std::ceil(x / interval) : std::floor(x / interval);
    return k * interval + eps;
}

// Lays out the paragraphs from the one holding from to the one holding to; a null end, or one with
// no paragraph found, means the document's first or last. Paragraphs after the range keep their
// lines and are only placed again, since the height above them may have changed.
void TxDocPaginate(TxDocRec* doc, TxTokRec* from, TxTokRec* to) {
    if (!doc || !doc->firstPara) return;
    TxParaRec* first = from ? TxParaFindNext(from) : doc->firstPara;
    if (!first) first = doc->firstPara;
    TxParaRec* last = to ? TxParaFindNext(to) : nullptr;
    if (!last) last = doc->lastPara;
    TxParaRec* p = first;
    for (; p; p = p->next) {
        layoutPara(doc, p);
        if (p == last) break;
    }
    for (p = p ? p->next : nullptr; p; p = p->next)
        placePara(p);
    docExtent(doc);
}

void TxDocPaginateAll(TxDocRec* doc) {
    if (doc) TxDocPaginate(doc, doc->firstTok, doc->lastTok);
}

// Leading changes only vertical positions, so the tokens keep their x. The box must be rebuilt
// before the separation step, because the next paragraph hangs from its lower edge.
void TxFixParaLeading(TxDocRec* doc, TxParaRec* para) {
    if (!doc || !para) return;
    for (TxLineRec* l = para->firstLine; l; l = l->next)
        positionLine(para, l);
    paraBoxFromLines(para);
    TxFixParaSeparation(doc, para);
}

// Runs to the end of the document because each paragraph's position derives from the one before
// it.
void TxFixParaSeparation(TxDocRec* doc, TxParaRec* para) {
    if (!doc || !para) return;
    for (TxParaRec* p = para; p; p = p->next)
        placePara(p);
    docExtent(doc);
}

// Links line behind after, or at the front when after is null. Passing lastLine therefore also
// works for a paragraph that has no lines yet.
void TxLineAppend(TxDocRec*, TxParaRec* para, TxLineRec* line, TxLineRec* after) {
    line->para = para;
    line->previous = after;
    if (after) {
        line->next = after->next;
        after->next = line;
    } else {
        line->next = para->firstLine;
        para->firstLine = line;
    }
    if (line->next)
        line->next->previous = line;
    else
        para->lastLine = line;
}

// Only unlinks the line; the caller still has to free it.
void TxLineRemove(TxDocRec*, TxParaRec* para, TxLineRec* line) {
    if (line->previous)
        line->previous->next = line->next;
    else
        para->firstLine = line->next;
    if (line->next)
        line->next->previous = line->previous;
    else
        para->lastLine = line->previous;
    line->next = line->previous = nullptr;
}

void TxParaFreeLines(TxParaRec* para) {
    for (TxLineRec* l = para->firstLine; l;) {
        TxLineRec* n = l->next;
        std::free(l);
        l = n;
    }
    para->firstLine = para->lastLine = nullptr;
}

// Searches every line of the paragraph token by token. Returns null for a token outside these
// lines, such as one inserted since the last layout. The result is valid until the paragraph is
// laid out again, which frees its lines.
TxLineRec* TxLineFind(const TxParaRec* para, const TxTokRec* token) {
    if (!para || !token) return nullptr;
    for (TxLineRec* l = para->firstLine; l; l = l->next)
        for (const TxTokRec* t = l->first; t; t = t->next) {
            if (t == token) return l;
            if (t == l->last) break;
        }
    return nullptr;
}

TxTokRec* TxLineFindBegin(const TxTokRec* token) {
    const TxLineRec* l = token ? TxLineFind(token->para, token) : nullptr;
    return l ? l->first : nullptr;
}

TxTokRec* TxLineFindEnd(const TxTokRec* token) {
    const TxLineRec* l = token ? TxLineFind(token->para, token) : nullptr;
    return l ? l->last : nullptr;
}
