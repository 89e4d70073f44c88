// The histogram widget: its ranges, the geometry of its handle rows, the pointer loop that
// drags a handle, its drawing, and the level counts gathered on the processor pool.
#include "colour/hist.h"

#include "colour/corr.h"
#include "colour/scanbox.h"
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "tasks/mpfork.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The fallback keeps the limit positive, because HistColumnOf divides by it and HistCount sizes
// its arrays as the limit plus one.
int Lmt() {
    int lmt = ClrGetLmt();
    return lmt > 0 ? lmt : 255;
}

// The channel field is public and may be written without HistSetCurrentChannel, so it is clamped
// again before it indexes range or the tints.
int CurrentOf(const HistRecord* h) {
    return std::clamp(h->channel, 0, HIST_CHANNELS - 1);
}

// Rows per job piece when counting.
constexpr int kRows = 16;

// Shift brings a stored sample down to a level: with 4, a 16-bit 65535 becomes 4095. The shifted
// values index both the mono tables and the counts, so every level must stay within the arrays c
// points at.
template <class T, int Shift>
void CountRows(const T* p, int width, int y0, int y1, int x0, int x1, uint32_t* c[4]) {
    for (int y = y0; y <= y1; y++) {
        const T* row = p + size_t(y) * width * 3;
        for (int x = x0; x <= x1; x++) {
            const int r = row[3 * x] >> Shift, g = row[3 * x + 1] >> Shift,
                      b = row[3 * x + 2] >> Shift;
            // The mono tables hold weighted levels with 12 fraction bits; adding the three before
            // shifting loses less than shifting each one.
            c[0][(IP_MonoRed[r] + IP_MonoGreen[g] + IP_MonoBlue[b]) >> 12]++;
            c[1][r]++;
            c[2][g]++;
            c[3][b]++;
        }
    }
}

} // namespace

HistRecord* HistAllocate() {
    // Zeroed memory leaves the callback null and the viewport empty. HistSetViewport has to run
    // before any column or level is computed, since HistLevelAt divides by the viewport's width.
    auto* h = static_cast<HistRecord*>(std::calloc(1, sizeof(HistRecord)));
    if (h) HistReset(h);
    return h;
}

void HistDispose(HistRecord** histogram) {
    if (!histogram || !*histogram) return;
    // Pairs with the calloc in HistAllocate. Clearing the owner's pointer afterwards makes a
    // second call do nothing.
    std::free(*histogram);
    *histogram = nullptr;
}

// The callback is handed only the record and a flag, so it finds its own context in exposeData. A
// null function simply silences the widget.
void HistSetExposeCallback(HistRecord* h, HistExposeCallback function, void* data) {
    if (!h) return;
    h->expose = function;
    h->exposeData = data;
}

void HistReset(HistRecord* h) {
    if (!h) return;
    // The limit is a snapshot, while HistCount asks for the current one. After a change of depth,
    // reset the record before passing it new counts, so that both agree on the number of levels.
    // Viewport and callback survive a reset.
    h->lmt = Lmt();
    for (auto& r : h->range) {
        r[HIST_MIN_IN] = r[HIST_MIN_OUT] = 0;
        r[HIST_MAX_IN] = r[HIST_MAX_OUT] = h->lmt;
    }
    h->channel = 0;
    h->zoom = 1;
}

void HistSetCurrentChannel(HistRecord* h, int channel) {
    if (h) h->channel = std::clamp(channel, 0, HIST_CHANNELS - 1);
}

void HistSetZoom(HistRecord* h, float zoom) {
    // A zoom of 0 flattens every bar; negative values are raised to it.
    if (h) h->zoom = std::max(zoom, 0.0f);
}

void HistSetMinMaxInput(HistRecord* h, int channel, int minimum, int maximum) {
    // A channel out of range is ignored here, unlike in HistSetCurrentChannel, which clamps it to
    // the nearest valid one.
    if (!h || channel < 0 || channel >= HIST_CHANNELS) return;
    h->range[channel][HIST_MIN_IN] = std::clamp(minimum, 0, h->lmt);
    h->range[channel][HIST_MAX_IN] = std::clamp(maximum, 0, h->lmt);
}

void HistSetMinMaxOutput(HistRecord* h, int channel, int minimum, int maximum) {
    if (!h || channel < 0 || channel >= HIST_CHANNELS) return;
    // No order is imposed between the two ends: a minimum above the maximum is a valid, inverted
    // output range.
    h->range[channel][HIST_MIN_OUT] = std::clamp(minimum, 0, h->lmt);
    h->range[channel][HIST_MAX_OUT] = std::clamp(maximum, 0, h->lmt);
}

void HistGetMinMaxInput(const HistRecord* h, int channel, int* minimum, int* maximum) {
    // On a null record or bad channel the results are left untouched, so callers should initialise
    // them. Either pointer may be null when only one end is wanted.
    if (!h || channel < 0 || channel >= HIST_CHANNELS) return;
    if (minimum) *minimum = h->range[channel][HIST_MIN_IN];
    if (maximum) *maximum = h->range[channel][HIST_MAX_IN];
}

void HistGetMinMaxOutput(const HistRecord* h, int channel, int* minimum, int* maximum) {
    if (!h || channel < 0 || channel >= HIST_CHANNELS) return;
    if (minimum) *minimum = h->range[channel][HIST_MIN_OUT];
    if (maximum) *maximum = h->range[channel][HIST_MAX_OUT];
}

void HistSetViewport(HistRecord* h, int left, int right, int bottom, int top) {
    if (!h) return;
    h->left = left;
    // At least one column of width keeps the division in HistLevelAt defined.
    h->right = std::max(right, left + 1);
    h->bottom = bottom;
    // Two handle rows of 12 pixels plus one leave the bars a height of at least one pixel.
    h->top = std::max(top, bottom + 2 * HIST_ROW + 1);
}

int HistLevelAt(const HistRecord* h, int x) {
    // With left 0, right 512 and limit 4095, column 256 gives 2047.5, rounded to level 2048.
    // Columns outside the viewport clamp to 0 or the limit, so a drag may run past either end.
    const double t = double(x - h->left) / double(h->right - h->left);
    return std::clamp(int(std::lround(t * h->lmt)), 0, h->lmt);
}

int HistColumnOf(const HistRecord* h, int level) {
    // Level 0 lands on left and the limit exactly on right. Where levels outnumber columns,
    // several share one column, and a drag moves in steps of more than one level.
    return h->left + int(std::lround(double(level) * (h->right - h->left) / h->lmt));
}

int HistHandleAt(const HistRecord* h, int x, int y) {
    // Presses up to one row height beyond either side still count, because the triangle of a
    // handle at level 0 or the limit hangs half outside the viewport.
    if (!h || x < h->left - HIST_ROW || x > h->right + HIST_ROW) return HIST_NONE;
    int first;
    if (y >= h->bottom && y < h->bottom + HIST_ROW)
        first = HIST_MIN_OUT;
    else if (y >= h->bottom + HIST_ROW && y < h->bottom + 2 * HIST_ROW)
        first = HIST_MIN_IN;
    else
        return HIST_NONE;
    // first and first + 1 are the minimum and maximum of one row, which relies on the order of the
    // handle enum matching the layout of range.
    const int* r = h->range[CurrentOf(h)];
    const int d0 = std::abs(x - HistColumnOf(h, r[first]));
    const int d1 = std::abs(x - HistColumnOf(h, r[first + 1]));
    // Equal distances: the handle that can move towards the press.
    if (d0 == d1) return x < HistColumnOf(h, r[first]) ? first : first + 1;
    return d0 < d1 ? first : first + 1;
}

int HistMoveHandle(HistRecord* h, int handle, int level) {
    if (!h || handle < HIST_MIN_IN || handle > HIST_MAX_OUT) return 0;
    int* r = h->range[CurrentOf(h)];
    level = std::clamp(level, 0, h->lmt);
    // Input handles stop one level short of each other: with maximum 200, dragging the minimum to
    // 250 leaves it at 199. Output handles skip both tests and may cross.
    if (handle == HIST_MIN_IN) level = std::min(level, r[HIST_MAX_IN] - 1);
    if (handle == HIST_MAX_IN) level = std::max(level, r[HIST_MIN_IN] + 1);
    // Reporting no change lets the drag loop skip the expose callback while the pen rests on one
    // level.
    if (r[handle] == level) return 0;
    r[handle] = level;
    return 1;
}

void HistHandlePointerPress(HistRecord* h) {
    CorrPointerReader read = CorrPointerGetFunction();
    if (!h || !read) return;
    int x = 0, y = 0;
    if (read(&x, &y) <= 0) return;
    // The handle is chosen once, from the first position. Later reads use only x, so the pointer
    // may leave the row without dropping the handle or picking up another.
    const int handle = HistHandleAt(h, x, y);
    if (handle == HIST_NONE) return;
    // The press position is applied before the next read, so a short tap also moves the handle.
    // The loop holds the caller until the reader returns 0 or less.
    do {
        if (HistMoveHandle(h, handle, HistLevelAt(h, x)) && h->expose) h->expose(h, 1);
    } while (read(&x, &y) > 0);
    // Sent even if no level changed, so the owner can count on a closing call after every press
    // that took a handle.
    if (h->expose) h->expose(h, 0);
}

void HistBarHeights(const HistRecord* h, const uint32_t* counts, int bins, float* heights) {
    const int n = std::abs(bins);
    if (!h || !counts || n == 0) return;
    // Sums are 64-bit because folding adds many 32-bit counts into one bar.
    std::vector<uint64_t> folded(size_t(n), 0);
    if (bins < 0) {
        const int res = h->lmt + 1;
        // With limit 255 and bins -64, levels 0 to 3 fall in bar 0 and level 255 in bar 255 * 64 /
        // 256 = 63, so the index stays below n.
        for (int v = 0; v < res; v++)
            folded[size_t(int64_t(v) * n / res)] += counts[v];
    } else {
        for (int i = 0; i < n; i++)
            folded[size_t(i)] = counts[i];
    }
    // The largest bar is taken after folding and before zoom. At zoom 2, a bar of 60 against a
    // largest of 100 reaches 1.2 and is cut to 1; if all are empty, the division is skipped.
    const uint64_t largest = *std::max_element(folded.begin(), folded.end());
    for (int i = 0; i < n; i++)
        heights[i] =
            largest ? std::min(1.0f, h->zoom * float(folded[size_t(i)]) / float(largest)) : 0.0f;
}

void HistDraw(const HistRecord* h, const uint32_t* counts, int bins) {
    const int n = std::abs(bins);
    if (!h || n == 0) return;
    const int barBottom = h->bottom + 2 * HIST_ROW;
    const int width = h->right - h->left;
    const int height = h->top - barBottom;
    const int* r = h->range[CurrentOf(h)];
    static const float kTint[4][3] = {
        {0.85f, 0.85f, 0.85f}, {0.9f, 0.3f, 0.3f}, {0.3f, 0.85f, 0.3f}, {0.35f, 0.45f, 0.95f}};
    const float* tint = kTint[CurrentOf(h)];

    // Background, then the bars.
    glColor3f(0.1f, 0.1f, 0.12f);
    // glRecti excludes its far edge, hence the + 1 on the inclusive right and top.
    glRecti(h->left, h->bottom, h->right + 1, h->top + 1);
    if (counts) {
        std::vector<float> heights(static_cast<size_t>(n));
        HistBarHeights(h, counts, bins, heights.data());
        glColor3fv(tint);
        for (int i = 0; i < n; i++) {
            // Multiplying before dividing spreads the remainder: 3 bars over 100 pixels end at 33,
            // 66 and 100. With more bars than pixels, each is still drawn one pixel wide.
            const int x0 = h->left + i * width / n, x1 = h->left + (i + 1) * width / n;
            const int top = barBottom + int(std::lround(heights[size_t(i)] * height));
            if (top > barBottom) glRecti(x0, barBottom, std::max(x1, x0 + 1), top);
        }
    }
    // The input range shaded over the bars.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, 0.45f);
    glRecti(h->left, barBottom, HistColumnOf(h, r[HIST_MIN_IN]), h->top + 1);
    // Starts one column past the maximum, so the handle's own column stays unshaded.
    glRecti(HistColumnOf(h, r[HIST_MAX_IN]) + 1, barBottom, h->right + 1, h->top + 1);
    glDisable(GL_BLEND);

    // The output row: a grey ramp from min out to max out.
    glBegin(GL_QUADS);
    // GL interpolates between the two end greys, so crossed output handles show a reversed ramp.
    const float g0 = float(r[HIST_MIN_OUT]) / h->lmt, g1 = float(r[HIST_MAX_OUT]) / h->lmt;
    glColor3f(g0, g0, g0);
    glVertex2i(h->left, h->bottom);
    glColor3f(g1, g1, g1);
    glVertex2i(h->right + 1, h->bottom);
    glVertex2i(h->right + 1, h->bottom + HIST_ROW);
    glColor3f(g0, g0, g0);
    glVertex2i(h->left, h->bottom + HIST_ROW);
    glEnd();

    // Handles: triangles pointing up at their level.
    auto handle = [&](int level, int rowBottom, float grey) {
        const int x = HistColumnOf(h, level);
        glColor3f(grey, grey, grey);
        glBegin(GL_TRIANGLES);
        glVertex2i(x, rowBottom + HIST_ROW - 1);
        glVertex2i(x - HIST_ROW / 2, rowBottom);
        glVertex2i(x + HIST_ROW / 2, rowBottom);
        glEnd();
    };
    // The greys swap between the rows: at the default range the output handles sit on the black
    // and white ends of the ramp and need the opposite shade to be seen.
    handle(r[HIST_MIN_IN], h->bottom + HIST_ROW, 0.2f);
    handle(r[HIST_MAX_IN], h->bottom + HIST_ROW, 0.95f);
    handle(r[HIST_MIN_OUT], h->bottom, 0.95f);
    handle(r[HIST_MAX_OUT], h->bottom, 0.2f);
}

void HistCount(const void* buffer, uint32_t* counts[HIST_CHANNELS], const int* box) {
    const int res = Lmt() + 1;
    // Cleared before the early return, so a null buffer or rejected box yields zeros instead of
    // old counts.
    for (int c = 0; c < HIST_CHANNELS; c++)
        std::fill(counts[c], counts[c] + res, 0u);
    CorrScanBox scan;
    if (!buffer || !CorrScanBoxOf(box, &scan)) return;
    const int width = IP_FrameWidth;
    const int x0 = scan.x0, y0 = scan.y0, x1 = scan.x1, y1 = scan.y1;
    IP_RGB_to_YUV_Init();
    // Per-processor partial counts, summed once every processor is done.
    const int procs = std::max(1, MpForkNumProcs());
    // Laid out by processor, channel, then level. Each worker increments only its own block, so
    // counting needs no locks.
    std::vector<uint32_t> partial(size_t(procs) * HIST_CHANNELS * res, 0);
    const bool deep = ClrGetBitPerChnl() > 8;
    // Rows are inclusive: 0 to 1079 gives 1079 / 16 + 1 = 68 pieces, the last covering rows 1072
    // to 1079.
    const int pieces = (y1 - y0) / kRows + 1;
    mpForkAll([&] {
        const int id = std::max(0, MpForkMyId());
        uint32_t* c[4];
        for (int k = 0; k < 4; k++)
            c[k] = partial.data() + (size_t(id) * HIST_CHANNELS + k) * res;
        // Workers draw piece numbers until one reaches pieces, so a faster worker takes more of
        // them.
        for (int p; (p = MpForkNext()) < pieces;) {
            const int a = y0 + p * kRows, b = std::min(y1, a + kRows - 1);
            if (deep)
                CountRows<uint16_t, 4>(static_cast<const uint16_t*>(buffer), width, a, b, x0, x1,
                                       c);
            else
                CountRows<uint8_t, 0>(static_cast<const uint8_t*>(buffer), width, a, b, x0, x1, c);
        }
    });
    for (int id = 0; id < procs; id++)
        for (int k = 0; k < HIST_CHANNELS; k++) {
            const uint32_t* src = partial.data() + (size_t(id) * HIST_CHANNELS + k) * res;
            for (int v = 0; v < res; v++)
                counts[k][v] += src[v];
        }
}
