// The correction widgets without a page: the histogram's handle rows, its pointer loop and
// expose flags, counts and bars; the vectorscope's cells against the 75% bar targets; the curve
// editor's picks, added, moved and removed keys.
#include "colour/corr.h"
#include "colour/curveedit.h"
#include "colour/hist.h"
#include "colour/vectorscope.h"

#include "channel/channel.h"
#include "frame/colordepth.h"
#include "ip/ipcolour.h"
#include "ip/ipinit.h"

#include "colour/penscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

class Widgets : public testing::Test {
protected:
    void SetUp() override {
        ClrSetDepth(8, 40);
        CorrPointerSetFunction(ReadPen);
        Pen = {};
        IP_FrameWidth = 40;
        IP_FrameHeight = 30;
        IP_FramePixelSize = 40 * 30;
        IP_RGB_to_YUV_Init();
    }
    void TearDown() override { CorrPointerSetFunction(nullptr); }
};

// Viewport 0..255 across (one level a column at 8 bits), rows 0..11 output, 12..23 input.
HistRecord* Histogram() {
    HistRecord* h = HistAllocate();
    HistSetViewport(h, 0, 255, 0, 200);
    return h;
}

TEST_F(Widgets, HistogramPressesTakeTheNearerHandleOfTheirRow) {
    ASSERT_EQ(ClrGetLmt(), 255);
    HistRecord* h = Histogram();
    HistSetMinMaxInput(h, 0, 40, 200);
    struct Case {
        int x, y, handle;
    } cases[] = {
        {0, 5, HIST_MIN_OUT},   {255, 5, HIST_MAX_OUT}, {30, 15, HIST_MIN_IN},
        {130, 15, HIST_MAX_IN}, {100, 100, HIST_NONE},  {-40, 5, HIST_NONE},
        {119, 15, HIST_MIN_IN}, {121, 15, HIST_MAX_IN}, {127, 11, HIST_MIN_OUT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HistHandleAt(h, c.x, c.y), c.handle) << c.x << "," << c.y;
    HistDispose(&h);
    EXPECT_EQ(h, nullptr);
}

TEST_F(Widgets, HistogramInputHandlesStayApartWhileOutputHandlesMayCross) {
    HistRecord* h = Histogram();
    HistSetCurrentChannel(h, 2);
    EXPECT_EQ(HistMoveHandle(h, HIST_MIN_IN, 300), 1);
    EXPECT_EQ(h->range[2][HIST_MIN_IN], 254); // one level under max in
    EXPECT_EQ(HistMoveHandle(h, HIST_MAX_IN, 0), 0) << "max in cannot go below min in + 1";
    EXPECT_EQ(h->range[2][HIST_MAX_IN], 255);
    EXPECT_EQ(HistMoveHandle(h, HIST_MIN_OUT, 255), 1);
    EXPECT_EQ(HistMoveHandle(h, HIST_MAX_OUT, 0), 1);
    int lo, hi;
    HistGetMinMaxOutput(h, 2, &lo, &hi);
    EXPECT_EQ(lo, 255);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(HistMoveHandle(h, HIST_MAX_OUT, 0), 0) << "no change, no report";
    HistGetMinMaxInput(h, 0, &lo, &hi);
    EXPECT_EQ(lo, 0) << "other channels untouched";
    EXPECT_EQ(hi, 255);
    HistReset(h);
    EXPECT_EQ(h->range[2][HIST_MIN_OUT], 0);
    EXPECT_EQ(h->channel, 0);
    HistDispose(&h);
}

// The drag follows the pen: flag 1 on each change only, flag 0 once at the lift.
TEST_F(Widgets, HistogramDragReportsEveryChangeThenTheRelease) {
    HistRecord* h = Histogram();
    static std::vector<std::pair<int, int>> seen; // flag, min in at the call
    seen.clear();
    HistSetExposeCallback(
        h,
        [](HistRecord* r, int flag) {
            seen.push_back({flag, r->range[0][HIST_MIN_IN]});
        },
        nullptr);
    Pen.points = {{2, 15}, {10, 15}, {10, 40}, {60, 300}, {60, 300}};
    HistHandlePointerPress(h);
    const std::vector<std::pair<int, int>> expected = {{1, 2}, {1, 10}, {1, 60}, {0, 60}};
    EXPECT_EQ(seen, expected);
    // A press away from the rows moves nothing and reports nothing.
    seen.clear();
    Pen = {{{100, 150}, {120, 150}}};
    HistHandlePointerPress(h);
    EXPECT_TRUE(seen.empty());
    HistDispose(&h);
}

TEST_F(Widgets, HistogramCountsAndBars) {
    const int n = IP_FramePixelSize;
    std::vector<uint8_t> image(size_t(n) * 3);
    for (int i = 0; i < n; i++) {
        image[3 * i] = uint8_t(i % 256);
        image[3 * i + 1] = uint8_t((i * 7) % 256);
        image[3 * i + 2] = uint8_t(255 - i % 200);
    }
    std::vector<uint32_t> store(4 * 256);
    uint32_t* c[4] = {&store[0], &store[256], &store[512], &store[768]};
    HistCount(image.data(), c);
    std::vector<uint32_t> want(4 * 256, 0);
    for (int i = 0; i < n; i++) {
        const int r = image[3 * i], g = image[3 * i + 1], b = image[3 * i + 2];
        want[(IP_MonoRed[r] + IP_MonoGreen[g] + IP_MonoBlue[b]) >> 12]++;
        want[256 + r]++;
        want[512 + g]++;
        want[768 + b]++;
    }
    EXPECT_EQ(store, want);
    // A box: only its pixels (rows 2..3, columns 5..14: 20 pixels).
    const int box[4] = {14, 3, 5, 2};
    HistCount(image.data(), c, box);
    uint32_t total = 0;
    for (int v = 0; v < 256; v++)
        total += c[1][v];
    EXPECT_EQ(total, 20u);

    // Bars: 256 levels folded into 4, the tallest 1, zoom clipping at 1.
    HistRecord* h = Histogram();
    std::vector<uint32_t> counts(256, 0);
    counts[10] = 4;
    counts[20] = 4;  // bar 0 gets 8
    counts[70] = 4;  // bar 1
    counts[130] = 2; // bar 2
    float bars[4];
    HistBarHeights(h, counts.data(), -4, bars);
    EXPECT_FLOAT_EQ(bars[0], 1.0f);
    EXPECT_FLOAT_EQ(bars[1], 0.5f);
    EXPECT_FLOAT_EQ(bars[2], 0.25f);
    EXPECT_FLOAT_EQ(bars[3], 0.0f);
    counts[20] = counts[70] = 0;
    HistSetZoom(h, 5);
    HistBarHeights(h, counts.data(), -4, bars);
    EXPECT_FLOAT_EQ(bars[0], 1.0f);
    EXPECT_FLOAT_EQ(bars[2], 1.0f) << "5 x 2/4 clipped to 1";
    HistDispose(&h);
}

// Each 75% bar lands on its own target, grey on the centre; the map counts every pixel once.
TEST_F(Widgets, VectorscopeBarsLandOnTheirTargets) {
    int column[6], row[6];
    VectorscopeTargets(column, row);
    const int v = 191; // 0.75 of 255
    const int bars[6][3] = {{v, 0, 0}, {v, v, 0}, {0, v, 0}, {0, v, v}, {0, 0, v}, {v, 0, v}};
    std::vector<uint8_t> image(size_t(IP_FramePixelSize) * 3);
    std::vector<uint32_t> density(VECTORSCOPE_SIZE * VECTORSCOPE_SIZE);
    // Bars side by side, 6 columns wide each (the last four columns grey).
    for (int y = 0; y < IP_FrameHeight; y++)
        for (int x = 0; x < IP_FrameWidth; x++) {
            uint8_t* p = &image[3 * size_t(y * IP_FrameWidth + x)];
            const int bar = x / 6;
            for (int k = 0; k < 3; k++)
                p[k] = uint8_t(bar < 6 ? bars[bar][k] : 128);
        }
    VectorscopeCount(image.data(), density.data());
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(density[size_t(row[i] * VECTORSCOPE_SIZE + column[i])],
                  uint32_t(6 * IP_FrameHeight));
        for (int j = 0; j < i; j++)
            EXPECT_TRUE(column[i] != column[j] || row[i] != row[j]) << "targets coincide";
    }
    int c, r;
    VectorscopeCell(128, 128, 128, &c, &r);
    EXPECT_EQ(c, VECTORSCOPE_SIZE / 2);
    EXPECT_EQ(r, VECTORSCOPE_SIZE / 2);
    EXPECT_EQ(density[size_t(r * VECTORSCOPE_SIZE + c)], uint32_t(4 * IP_FrameHeight));
    // Red right of and above nothing: V up for red, U right for blue.
    EXPECT_GT(row[0], VECTORSCOPE_SIZE / 2);
    EXPECT_GT(column[4], VECTORSCOPE_SIZE / 2);
}

// Viewport 0..255 square: one level a pixel at 8 bits.
TEST_F(Widgets, CurveEditorAddsMovesAndRemovesKeys) {
    CorrRecord* record = CorrAllocate("curves");
    Channel* curve = record->curve[CORR_RED];
    CurveEditRecord e{};
    CurveEditSetViewport(&e, 0, 255, 0, 255);
    ASSERT_EQ(curve->keys.size(), 2u);

    // A press on the line away from the keys adds one; the curve passes through it.
    EXPECT_EQ(CurveEditKeyAt(&e, curve, 128, 128), -1);
    EXPECT_EQ(CurveEditKeyAt(&e, curve, 253, 254), 1);
    const int k = CurveEditAddKey(&e, curve, 128, 180);
    EXPECT_EQ(k, 1);
    ASSERT_EQ(curve->keys.size(), 3u);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(curve, 128), 180);

    // Moved keys stay between their neighbours; end keys keep their level.
    struct Move {
        int index, x, y;
        float level, value;
    } moves[] = {
        {1, 300, 90, 254, 90}, {1, -20, 90, 1, 90}, {0, 60, 30, 0, 30}, {2, 10, 200, 255, 200}};
    for (const Move& m : moves) {
        EXPECT_EQ(CurveEditMoveKey(&e, curve, m.index, m.x, m.y), m.index);
        EXPECT_FLOAT_EQ(curve->keys[size_t(m.index)].frame, m.level);
        EXPECT_FLOAT_EQ(curve->keys[size_t(m.index)].value, m.value);
    }
    // Out through the top removes a middle key, never an end key.
    EXPECT_EQ(CurveEditMoveKey(&e, curve, 0, 0, 400), 0);
    EXPECT_EQ(CurveEditMoveKey(&e, curve, 1, 50, 400), -1);
    EXPECT_EQ(curve->keys.size(), 2u);

    // The pointer loop: a press adds, the drag moves, reports every change then the end.
    static std::vector<int> flags;
    flags.clear();
    Pen.points = {{64, 64}, {64, 100}, {64, 100}, {70, 120}};
    EXPECT_EQ(CurveEditHandlePointerPress(&e, curve, [](int f) { flags.push_back(f); }), 1);
    ASSERT_EQ(curve->keys.size(), 3u);
    EXPECT_FLOAT_EQ(curve->keys[1].frame, 70);
    EXPECT_FLOAT_EQ(curve->keys[1].value, 120);
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 1, 0}));
    CorrDispose(&record);
}

} // namespace
