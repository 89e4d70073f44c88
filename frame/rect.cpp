// Rectangles: integer and float rectangle operations.
#include "frame/rect.h"

#include <algorithm>
#include <cmath>

namespace {

// The result has width 0 as a Rect but -1 as a RectF, whose width has no + 1.
template <typename R>
void makeEmpty(R* r) {
    r->x1 = 0;
    r->y1 = 0;
    r->x2 = -1;
    r->y2 = -1;
}

template <typename R>
void reorder(R* r) {
    if (r->x2 < r->x1) std::swap(r->x1, r->x2);
    if (r->y2 < r->y1) std::swap(r->y1, r->y2);
}

// The comparisons are strict, so rectangles that merely touch still overlap. Corners must already
// be in order, low before high.
template <typename R>
int overlaps(const R* a, const R* b) {
    if (b->x2 < a->x1 || a->x2 < b->x1 || b->y2 < a->y1 || a->y2 < b->y1) return 0;
    return 1;
}

// The overlap test has to come first. On disjoint spans such as 0 to 3 and 10 to 20, max and min
// alone would leave reversed corners, x1 = 10 and x2 = 3.
template <typename R>
int clip(R* r, const R* c) {
    if (!overlaps(r, c)) {
        makeEmpty(r);
        return 0;
    }
    r->x1 = std::max(r->x1, c->x1);
    r->y1 = std::max(r->y1, c->y1);
    r->x2 = std::min(r->x2, c->x2);
    r->y2 = std::min(r->y2, c->y2);
    return 1;
}

// Moves the edges of r that lie outside c onto c and the same edges of p by the same shift,
// as given by `whole` (the identity for integers, truncation to whole units for floats).
template <typename R, typename Whole>
int clip3(R* r, R* p, const R* c, Whole whole) {
    if (!overlaps(r, c)) {
        makeEmpty(r);
        makeEmpty(p);
        return 0;
    }
    // The shift is kept in d because r changes before p needs it. With r from -2 to 9, p from 0 to
    // 11 and c from 0 to 7, the low edges move by 2 and the high edges by -2, leaving r at 0 to 7
    // and p at 2 to 9.
    if (r->x1 < c->x1) {
        auto d = whole(c->x1 - r->x1);
        r->x1 += d;
        p->x1 += d;
    }
    if (r->y1 < c->y1) {
        auto d = whole(c->y1 - r->y1);
        r->y1 += d;
        p->y1 += d;
    }
    if (r->x2 > c->x2) {
        auto d = whole(c->x2 - r->x2);
        r->x2 += d;
        p->x2 += d;
    }
    if (r->y2 > c->y2) {
        auto d = whole(c->y2 - r->y2);
        r->y2 += d;
        p->y2 += d;
    }
    return 1;
}

// Half away from zero.
int roundHalfAway(float v) {
    // The cast drops the fraction towards zero, so the half is added on the side of the sign: 2.5
    // becomes 3 and -12.5 becomes -13.
    return v >= 0 ? int(v + 0.5f) : int(v - 0.5f);
}

} // namespace

Rect* setRect(Rect* rect, int x1, int y1, int x2, int y2) {
    *rect = Rect{x1, y1, x2, y2};
    return rect;
}

Rect* copyRect(const Rect* source, Rect* destination) {
    *destination = *source;
    return destination;
}

void reorderRect(Rect* rect) {
    reorder(rect);
}
// Corners must be in order: x from 9 to 0 would give -8. Call reorderRect first when they may be
// reversed.
int getRectWidth(const Rect* rect) {
    return rect->x2 - rect->x1 + 1;
}
int getRectHeight(const Rect* rect) {
    return rect->y2 - rect->y1 + 1;
}
int getRectSize(const Rect* rect) {
    return getRectWidth(rect) * getRectHeight(rect);
}
float getRectCenterX(const Rect* rect) {
    return (rect->x1 + rect->x2) * 0.5f;
}
float getRectCenterY(const Rect* rect) {
    return (rect->y1 + rect->y2) * 0.5f;
}

void centerRect(const Rect* rect, Rect* destination, const Rect* reference) {
    // Centre and size are all read before destination is written, which is what lets destination
    // be rect or reference itself.
    const float cx = getRectCenterX(reference);
    const float cy = getRectCenterY(reference);
    const int w = getRectWidth(rect);
    const int h = getRectHeight(rect);
    // Inclusive corners put the low one (w - 1) / 2 before the centre: width 4 around 4.5 gives
    // 4.5 - 1.5 = 3.
    destination->x1 = roundHalfAway(cx - (w - 1) * 0.5f);
    destination->y1 = roundHalfAway(cy - (h - 1) * 0.5f);
    // The high corner follows from the rounded low one to keep the size exact. Rounding both
    // separately could change it: -0.5 and 0.5 would become -1 and 1, turning width 2 into 3.
    destination->x2 = destination->x1 + w - 1;
    destination->y2 = destination->y1 + h - 1;
}

Rect* translateRect(const Rect* source, Rect* destination, int dx, int dy) {
    // The sums are complete before setRect stores anything, so source may also be destination.
    return setRect(destination, source->x1 + dx, source->y1 + dy, source->x2 + dx, source->y2 + dy);
}

int isRectEqual(const Rect* a, const Rect* b) {
    return a->x1 == b->x1 && a->y1 == b->y1 && a->x2 == b->x2 && a->y2 == b->y2;
}

int isRectSameSize(const Rect* a, const Rect* b) {
    return getRectWidth(a) == getRectWidth(b) && getRectHeight(a) == getRectHeight(b);
}

int isPointInRect(const Rect* rect, int x, int y) {
    return rect->x1 <= x && x <= rect->x2 && rect->y1 <= y && y <= rect->y2;
}

int isOverlapRect(const Rect* a, const Rect* b) {
    return overlaps(a, b);
}
int clipRect(Rect* rect, const Rect* c) {
    return clip(rect, c);
}

int clip3Rect(Rect* rect, Rect* paired, const Rect* c) {
    // Integer shifts are applied in full, so the moved edges land exactly on c.
    return clip3(rect, paired, c, [](int d) { return d; });
}

int subtractRect(const Rect* a, const Rect* b, Rect output[4], int* count) {
    if (a->y2 < a->y1 || a->x2 < a->x1 || b->y2 < b->y1 || b->x2 < b->x1) return 0;
    *count = 1;
    // Stands as the whole answer when b misses a; otherwise the pieces below replace it and the
    // count.
    output[0] = *a;
    if (!overlaps(a, b)) return 1;
    int n = 0;
    // These two pieces take a's full width, so the side pieces must keep to the remaining rows or
    // they would overlap them. For a (0,0,9,9) and b (3,3,6,6) they are rows 0 to 2 and 7 to 9;
    // the sides are columns 0 to 2 and 7 to 9 of rows 3 to 6.
    if (a->y1 < b->y1) output[n++] = Rect{a->x1, a->y1, a->x2, b->y1 - 1};
    if (b->y2 < a->y2) output[n++] = Rect{a->x1, b->y2 + 1, a->x2, a->y2};
    // The side pieces take the rows that b shares with a; a b reaching above or below a must
    // not give pieces outside a.
    const int y1 = std::max(a->y1, b->y1);
    const int y2 = std::min(a->y2, b->y2);
    if (a->x1 < b->x1) output[n++] = Rect{a->x1, y1, b->x1 - 1, y2};
    if (b->x2 < a->x2) output[n++] = Rect{b->x2 + 1, y1, a->x2, y2};
    *count = n;
    return 1;
}

void printRect(FILE* out, const char* label, const Rect* rect) {
    std::fprintf(out, "%s [%d,%d]-[%d,%d]\n", label, rect->x1, rect->y1, rect->x2, rect->y2);
}

RectF* setRectF(RectF* rect, float x1, float y1, float x2, float y2) {
    *rect = RectF{x1, y1, x2, y2};
    return rect;
}

RectF* copyRectF(const RectF* source, RectF* destination) {
    *destination = *source;
    return destination;
}

void reorderRectF(RectF* rect) {
    reorder(rect);
}
float getRectFWidth(const RectF* rect) {
    return rect->x2 - rect->x1;
}
float getRectFHeight(const RectF* rect) {
    return rect->y2 - rect->y1;
}
float getRectFCenterX(const RectF* rect) {
    return (rect->x1 + rect->x2) * 0.5f;
}
float getRectFCenterY(const RectF* rect) {
    return (rect->y1 + rect->y2) * 0.5f;
}

RectF* centerRectF(const RectF* rect, RectF* destination, const RectF* reference) {
    const float cx = getRectFCenterX(reference);
    const float cy = getRectFCenterY(reference);
    const float w = getRectFWidth(rect);
    const float h = getRectFHeight(rect);
    // Nothing is rounded here, so the result may lie between whole units, unlike that of
    // centerRect.
    destination->x1 = cx - w * 0.5f;
    destination->x2 = destination->x1 + w;
    destination->y1 = cy - h * 0.5f;
    destination->y2 = destination->y1 + h;
    return destination;
}

RectF* translateRectF(const RectF* source, RectF* destination, float dx, float dy) {
    return setRectF(destination, source->x1 + dx, source->y1 + dy, source->x2 + dx,
                    source->y2 + dy);
}

int isPointInRectF(const RectF* rect, float x, float y) {
    return rect->x1 <= x && x <= rect->x2 && rect->y1 <= y && y <= rect->y2;
}

int isOverlapRectF(const RectF* a, const RectF* b) {
    return overlaps(a, b);
}
int clipRectF(RectF* rect, const RectF* c) {
    return clip(rect, c);
}

int clip3RectF(RectF* rect, RectF* paired, const RectF* c) {
    // Truncation goes towards zero, so a shift of 1.5 becomes 1 and one smaller than a unit
    // becomes 0, leaving that edge where it was.
    return clip3(rect, paired, c, [](float d) { return float(std::trunc(d)); });
}

void printRectF(FILE* out, const char* label, const RectF* rect) {
    // The 6 is a minimum field width, not a precision; %f prints six decimals by default, so 0.5
    // appears as 0.500000.
    std::fprintf(out, "%s [%6f,%6f]-[%6f,%6f]\n", label, rect->x1, rect->y1, rect->x2, rect->y2);
}

RectF* convertRectToFloat(const Rect* source, RectF* destination) {
    // Pixels 1 to 3 become 0.5 to 3.5, so the float width equals the pixel count, 3.
    return setRectF(destination, float(source->x1 - 0.5), float(source->y1 - 0.5),
                    float(source->x2 + 0.5), float(source->y2 + 0.5));
}

Rect* convertRectToInt(const RectF* source, Rect* destination) {
    // A span without a whole coordinate, such as 0.2 to 0.8, gives x1 = 1 and x2 = 0: width 0, but
    // not the (0, 0, -1, -1) form.
    return setRect(destination, int(std::ceil(double(source->x1))),
                   int(std::ceil(double(source->y1))), int(std::floor(double(source->x2))),
                   int(std::floor(double(source->y2))));
}

Rect* convertRectCeil(const RectF* source, Rect* destination) {
    // Rounds outward, so it does not undo convertRectToFloat: 0.5 to 3.5 becomes 0 to 4, where
    // convertRectToInt returns 1 to 3.
    return setRect(destination, int(std::floor(double(source->x1))),
                   int(std::floor(double(source->y1))), int(std::ceil(double(source->x2))),
                   int(std::ceil(double(source->y2))));
}
