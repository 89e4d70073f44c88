// The grain pages' viewer helpers: crop boxes and measurement areas from drags, the channel
// display switches, and drawing buffers and boxes under them.
#include "grain/grainview.h"

#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "menu/cursor.h"
#include "menu/viewing.h"

#include <GL/gl.h>

#include <algorithm>

// Works in three steps whose order matters: clamp the rounded corners into the frame, grow each
// axis to the least size, then shift it back inside, since growing can push it out again. The box
// is written only at the end.
int GrainCropFromDrag(float fx1, float fy1, float fx2, float fy2, int width, int height, int least,
                      int box[4]) {
    if (width < 1 || height < 1) return 0;
    if (fx1 > float(width - 1) || fy1 > float(height - 1) || fx2 < 0 || fy2 < 0) return 0;
    int x1 = std::clamp(int(fx1 + 0.5f), 0, width - 1);
    int y1 = std::clamp(int(fy1 + 0.5f), 0, height - 1);
    // The far corner rounds down where the near one rounds up, so a drag from 9.5 to 60.5 gives
    // pixels 10 to 60. A drag of no size at 20 gives 20 to 19, a count of 0, which grow then
    // widens like any other: for a least of 15, to 13 to 27.
    int x2 = std::clamp(int(fx2 - 0.5f), 0, width - 1);
    int y2 = std::clamp(int(fy2 - 0.5f), 0, height - 1);
    auto grow = [least](int& a, int& b) {
        const int n = b - a + 1;
        if (n >= least) return;
        const int d = least - n;
        a -= d / 2;
        b += d - d / 2;
    };
    grow(x1, x2);
    grow(y1, y2);
    // Shifts the range without changing its length. In a frame 200 wide, 179 to 210 becomes 168 to
    // 199. The start is moved first because it needs the old end.
    auto inside = [](int& a, int& b, int size) {
        if (a < 0) {
            b -= a;
            a = 0;
        }
        if (b >= size) {
            a += size - b - 1;
            b = size - 1;
        }
        // A frame smaller than the least box: the whole frame.
        a = std::max(a, 0);
    };
    inside(x1, x2, width);
    inside(y1, y2, height);
    box[0] = x1;
    box[1] = y1;
    box[2] = x2;
    box[3] = y2;
    return 1;
}

// Rounds and clamps as GrainCropFromDrag does, but refuses a small area instead of growing it. The
// area is left untouched whenever 0 is returned.
int GrainAreaFromDrag(float fx1, float fy1, float fx2, float fy2, int width, int height,
                      int area[4]) {
    if (width < 2 || height < 2) return 0;
    if (fx1 > float(width - 1) || fy1 > float(height - 1) || fx2 < 0 || fy2 < 0) return 0;
    const int x1 = std::clamp(int(fx1 + 0.5f), 0, width - 1);
    const int y1 = std::clamp(int(fy1 + 0.5f), 0, height - 1);
    const int x2 = std::clamp(int(fx2 - 0.5f), 0, width - 1);
    const int y2 = std::clamp(int(fy2 - 0.5f), 0, height - 1);
    if (x2 - x1 + 1 < 2 || y2 - y1 + 1 < 2) return 0;
    area[0] = x1;
    area[1] = y1;
    area[2] = x2;
    area[3] = y2;
    return 1;
}

int GrainChannelsPressed(int was, const int wasShow[3], int* exclusive, int show[3],
                         const int defaults[3]) {
    // Exclusive was just turned on. If one channel is already alone on show, nothing has to change
    // and no channel becomes current.
    if (*exclusive && !was) {
        int first = -1, shown = 0;
        for (int c = 0; c < 3; c++)
            if (show[c]) {
                if (first < 0) first = c;
                shown++;
            }
        if (shown == 1) return -1;
        if (first < 0) first = 0;
        for (int c = 0; c < 3; c++)
            show[c] = c == first;
        return first;
    }
    // Exclusive was just turned off: the defaults replace whatever was shown, and red becomes
    // current.
    if (!*exclusive && was) {
        for (int c = 0; c < 3; c++)
            show[c] = defaults[c];
        return 0;
    }
    // The exclusive switch did not change, so the pressed channel is the first whose state differs
    // from before. States are compared as on or off, so different nonzero values count as equal.
    for (int c = 0; c < 3; c++) {
        if ((show[c] != 0) == (wasShow[c] != 0)) continue;
        // The channel is shown even if the press turned it off, so pressing the only shown channel
        // leaves it on.
        if (*exclusive) {
            for (int k = 0; k < 3; k++)
                show[k] = k == c;
            return c;
        }
        return show[c] ? c : -1;
    }
    return -1;
}

namespace {

// The first shown channel decides, and the last value also serves when none is shown.
unsigned Routing(const int show[3]) {
    return show[0] ? 0x007u : show[1] ? 0x070u : 0x700u;
}

// The window rectangle of the image pixels x1..x2 by y1..y2 (their outer edges), with the
// screen projection set to draw it in black.
void BlackOver(int x1, int y1, int x2, int y2, short w[4]) {
    // Pixel centres lie on whole coordinates, so pixels 10 to 19 reach from 9.5 to 19.5.
    ViewingImageToWindow(float(x1) - 0.5f, float(y1) - 0.5f, &w[0], &w[1]);
    ViewingImageToWindow(float(x2) + 0.5f, float(y2) + 0.5f, &w[2], &w[3]);
    GraphicsScreen();
    glColor4ub(0, 0, 0, 0);
}

void BlackImage(int x1, int y1, int x2, int y2) {
    short w[4];
    BlackOver(x1, y1, x2, y2, w);
    glColorMask(1, 1, 1, 0);
    glRecti(w[0], w[1], w[2], w[3]);
}

template <class Write>
void UnderChannels(int exclusive, const int show[3], int x1, int y1, int x2, int y2,
                   const Write& write) {
    if (!GraphicsInitFlag) return;
    if (exclusive) {
        glColorMask(1, 1, 1, 0);
        // The routing is undone right after the write so that later drawing is not affected by it.
        kqRewireChnls(Routing(show));
        write();
        kqUnwireChnls();
    } else {
        // Masked channels keep what was on the screen, so they are blacked first. With green
        // hidden, the write then changes red and blue only and green stays 0. BlackImage sets a
        // colour mask of its own, so the mask for the write has to follow it.
        if (!show[0] || !show[1] || !show[2]) BlackImage(x1, y1, x2, y2);
        glColorMask(show[0] != 0, show[1] != 0, show[2] != 0, 1);
        write();
    }
    glColorMask(1, 1, 1, 1);
}

} // namespace

void GrainDrawBuffer(void* buffer, int width, int height, int exclusive, const int show[3]) {
    if (!buffer) return;
    UnderChannels(exclusive, show, 0, 0, width - 1, height - 1,
                  [&] { ViewingRectWriteBuffer(buffer, CLR_FMT_RGB); });
}

void GrainDrawArea(void* buffer, int x1, int y1, int x2, int y2, int exclusive,
                   const int show[3]) {
    if (!buffer || x2 < x1 || y2 < y1) return;
    UnderChannels(exclusive, show, x1, y1, x2, y2, [&] {
        ViewingRectWrite(buffer, CLR_FMT_RGB, short(x1), short(y1), short(x2), short(y2));
    });
}

void GrainOutlineBox(int x1, int y1, int x2, int y2) {
    if (!GraphicsInitFlag) return;
    short w[4];
    BlackOver(x1, y1, x2, y2, w);
    glColorMask(1, 1, 1, 1);
    kqOutRects(w[0], w[1], w[2], w[3]);
}

// The first read fixes the anchor corner, and the loop then follows the pointer until PointerRead
// stops returning a positive value. Without graphics the position is still followed, but nothing
// is drawn.
int GrainDragBox(int colour, float* fx1, float* fy1, float* fx2, float* fy2) {
    PointerRead();
    const int ax = PointerX, ay = PointerY;
    int bx = ax, by = ay, drawn = 0;
    while (PointerRead() > 0) {
        CursorChange(25);
        // An unmoved pointer needs no redraw.
        if (drawn && PointerX == bx && PointerY == by) continue;
        if (!GraphicsInitFlag) {
            bx = PointerX;
            by = PointerY;
            continue;
        }
        // The old band is erased, by drawing it in colour 0, before the new position overwrites
        // its corner.
        if (drawn) GraphicsOverlayBox(0, ax, ay, bx, by);
        bx = PointerX;
        by = PointerY;
        GraphicsOverlayBox(colour, ax, ay, bx, by);
        drawn = 1;
    }
    bx = PointerX;
    by = PointerY;
    if (drawn && GraphicsInitFlag) GraphicsOverlayBox(0, ax, ay, bx, by);
    // A drag without width or height leaves the four outputs unset.
    if (ax == bx || ay == by) return 0;
    // Sorting the corners lets the drag run in any direction.
    ViewingWindowToImage(std::min(ax, bx), std::min(ay, by), fx1, fy1);
    ViewingWindowToImage(std::max(ax, bx), std::max(ay, by), fx2, fy2);
    return 1;
}
