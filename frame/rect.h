// Rectangles: Rect with inclusive pixel corners (width x2 - x1 + 1) and RectF with edge
// corners (width x2 - x1), and the operations every screen, tile, viewer and frame-header
// region uses. Both kinds are plain caller-owned values; nothing here allocates. Unless noted,
// source and destination may be the same rectangle. The empty rectangle written by the
// clipping operations is (0, 0, -1, -1).
#pragma once

#include <cstdio>

struct Rect {
    int x1, y1, x2, y2;
};

struct RectF {
    float x1, y1, x2, y2;
};

Rect* setRect(Rect* rect, int x1, int y1, int x2, int y2);
Rect* copyRect(const Rect* source, Rect* destination);
void reorderRect(Rect* rect);
int getRectWidth(const Rect* rect);
int getRectHeight(const Rect* rect);
int getRectSize(const Rect* rect);
float getRectCenterX(const Rect* rect);
float getRectCenterY(const Rect* rect);
// Places a rectangle of rect's size centred on reference (rounding half away from zero).
void centerRect(const Rect* rect, Rect* destination, const Rect* reference);
Rect* translateRect(const Rect* source, Rect* destination, int dx, int dy);
int isRectEqual(const Rect* a, const Rect* b);
int isRectSameSize(const Rect* a, const Rect* b);
int isPointInRect(const Rect* rect, int x, int y);
// Rectangles that share an edge pixel overlap.
int isOverlapRect(const Rect* a, const Rect* b);
// Clips rect to clip; 1 when something is left, else rect is made empty and 0 returned.
int clipRect(Rect* rect, const Rect* clip);
// Clips rect to clip and moves the same edges of paired by the same amounts, keeping a screen
// rectangle and the image rectangle that feeds it matched. Both become empty when rect misses.
int clip3Rect(Rect* rect, Rect* paired, const Rect* clip);
// a minus b as at most four pieces in the order below, above, left, right of b; returns 0 when a
// or b is empty (output untouched), else 1 with *count pieces (0 when b covers a).
int subtractRect(const Rect* a, const Rect* b, Rect output[4], int* count);
void printRect(FILE* out, const char* label, const Rect* rect);

RectF* setRectF(RectF* rect, float x1, float y1, float x2, float y2);
RectF* copyRectF(const RectF* source, RectF* destination);
void reorderRectF(RectF* rect);
float getRectFWidth(const RectF* rect);
float getRectFHeight(const RectF* rect);
float getRectFCenterX(const RectF* rect);
float getRectFCenterY(const RectF* rect);
RectF* centerRectF(const RectF* rect, RectF* destination, const RectF* reference);
RectF* translateRectF(const RectF* source, RectF* destination, float dx, float dy);
int isPointInRectF(const RectF* rect, float x, float y);
int isOverlapRectF(const RectF* a, const RectF* b);
int clipRectF(RectF* rect, const RectF* clip);
// As clip3Rect, but each shift is truncated to whole units, so paired moves by whole pixels and
// rect may stay up to one unit outside clip.
int clip3RectF(RectF* rect, RectF* paired, const RectF* clip);
void printRectF(FILE* out, const char* label, const RectF* rect);

// Pixel rectangle to the outer edges of its pixels.
RectF* convertRectToFloat(const Rect* source, RectF* destination);
// The pixels whose positions lie inside the float rectangle (ceil of the low corner, floor of
// the high one).
Rect* convertRectToInt(const RectF* source, Rect* destination);
// The smallest pixel rectangle covering the float rectangle.
Rect* convertRectCeil(const RectF* source, Rect* destination);
