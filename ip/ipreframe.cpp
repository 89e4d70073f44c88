// Reframing and pointer decomposition (see ipreframe.h).
#include "ip/ipreframe.h"

#include <cstdint>
#include <cstring>

#include "frame/colordepth.h"

// Finds the common part of two rectangles and uses it to copy one image into another. The
// coordinate function does the geometry with inclusive corners, and the buffer copy turns its
// offsets into byte addresses and moves whole rows. The pointer split is independent of both.
int IP_Reframe_Coordinates(int sx1, int sy1, int sx2, int sy2, int dx1, int dy1, int dx2, int dy2,
                           int* osx1, int* osy1, int* osx2, int* osy2, int* odx1, int* ody1,
                           int* odx2, int* ody2, int* width, int* height) {
    if (dx2 < sx1 || sx2 < dx1 || dy2 < sy1 || sy2 < dy1) return 0;
    int ty_s, ty_d, tx_s, tx_d;
    // On each axis at most one offset is nonzero: sy1 = 2 and dy1 = 5 start the source at row 3
    // and the destination at row 0.
    if (sy1 < dy1) {
        ty_d = 0;
        ty_s = dy1 - sy1;
    } else {
        ty_d = sy1 - dy1;
        ty_s = 0;
    }
    if (sx1 < dx1) {
        tx_d = 0;
        tx_s = dx1 - sx1;
    } else {
        tx_d = sx1 - dx1;
        tx_s = 0;
    }
    const int by = dy2 < sy2 ? dy2 : sy2, bx = dx2 < sx2 ? dx2 : sx2;
    const int w = bx - sx1 - tx_s + 1, h = by - sy1 - ty_s + 1;
    // Reversed corners can pass the first test: 5 to 3 against 0 to 9 gives a width of -1.
    if (w <= 0 || h <= 0) return 0;
    *osx1 = tx_s;
    *osy1 = ty_s;
    *osx2 = bx - sx1;
    *osy2 = by - sy1;
    *odx1 = tx_d;
    *ody1 = ty_d;
    *odx2 = bx - dx1;
    *ody2 = by - dy1;
    *width = w;
    *height = h;
    return 1;
}

int IP_Reframe_Buffer(const void* src, int sx1, int sy1, int sx2, int sy2, void* dst, int dx1,
                      int dy1, int dx2, int dy2, int fmt) {
    const long p = ClrGetBytePerPixel(fmt);
    const long dRow = p * (dx2 - dx1 + 1), sRow = p * (sx2 - sx1 + 1);
    // Clearing precedes the overlap test, so an image that misses the destination leaves it all
    // zero.
    std::memset(dst, 0, (size_t)(dRow * (dy2 - dy1 + 1)));
    int osx1, osy1, osx2, osy2, odx1, ody1, odx2, ody2, w, h;
    if (!IP_Reframe_Coordinates(sx1, sy1, sx2, sy2, dx1, dy1, dx2, dy2, &osx1, &osy1, &osx2, &osy2,
                                &odx1, &ody1, &odx2, &ody2, &w, &h))
        return 0;
    const uint8_t* s = static_cast<const uint8_t*>(src) + osy1 * sRow + osx1 * p;
    uint8_t* d = static_cast<uint8_t*>(dst) + ody1 * dRow + odx1 * p;
    for (int y = 0; y < h; y++)
        std::memcpy(d + y * dRow, s + y * sRow, (size_t)(w * p));
    return 1;
}

void IP_DecomposePointer(const void* address, long count, long* head, long* words, long* tail) {
    // The outer mask turns 4 into 0 for an aligned address. An address one past a boundary with 12
    // bytes splits into 3, two words and 1.
    const long h = (long)((4 - (reinterpret_cast<uintptr_t>(address) & 3)) & 3);
    *head = h;
    *words = (count - h) / 4;
    *tail = (count - h) % 4;
}
