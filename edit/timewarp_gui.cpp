// The timewarp blend on the graphics board against the software blend (private Xvfb, whose GL
// visual has a 16-bit accumulation buffer): frame and field mode, mixes that cover two to four
// source frames, forwards and reversed, agree within two levels in every byte of the picture
// (the software accumulation rounds each weighted sample to a level), and the board's blend
// is within a level of the exact weighted mean, although Mesa's window buffers are
// sRGB-encoded. The tiles are drawn off screen: the back buffer is given back what the screen
// shows, and the reels are marked for a full redraw.
#include "display/displaytest.h"

#include "display/tiling.h"
#include "edit/timewarp.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The largest difference between the frames of two clips, byte by byte.
int WorstDifference(const ClipRecord* a, const ClipRecord* b) {
    int worst = 0;
    for (int i = 0; i < a->Frames; ++i) {
        const std::vector<uint8_t> x = ClipStoreForTest::Read(a, i);
        const std::vector<uint8_t> y = ClipStoreForTest::Read(b, i);
        for (size_t k = 0; k < size_t(FrameWidth) * FrameHeight * 3; ++k) // the picture's bytes
            worst = std::max(worst, std::abs(int(x[k]) - int(y[k])));
    }
    return worst;
}

// The largest difference between the board's blend at output time x and the exact weighted
// mean of the source frames it covers, rounded, byte by byte of the picture.
int WorstAgainstExactMean(const ClipRecord* src, double x) {
    std::vector<float> w = TimewarpWeights(x);
    std::vector<uint8_t> out(FrameBufferSize);
    TimewarpRenderFrame(out.data(), x);
    const size_t bytes = size_t(FrameWidth) * FrameHeight * 3;
    std::vector<double> sum(bytes, 0.0);
    double total = 0;
    for (size_t j = 0; j + 1 < w.size(); j += 2) {
        const double wf = double(w[j]) + w[j + 1]; // a frame's two field bins
        if (wf == 0) continue;
        total += wf;
        const std::vector<uint8_t> f = ClipStoreForTest::Read(src, int(j / 2));
        for (size_t k = 0; k < bytes; ++k)
            sum[k] += wf * f[k];
    }
    int worst = 0;
    for (size_t k = 0; k < bytes && total > 0; ++k)
        worst = std::max(worst, std::abs(int(out[k]) - int(std::lround(sum[k] / total))));
    return worst;
}

// The colour of one pixel of a buffer of the window.
uint32_t PixelOf(GLenum buffer, int x, int y) {
    glReadBuffer(buffer);
    uint8_t p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

TEST(TimewarpScreen, TheBoardsBlendEqualsTheSoftwareBlend) {
    displaytest::StartGraphics();
    if (!GraphicsAcbuf) GTEST_SKIP() << "no accumulation buffer in this visual";
    ClipStoreForTest store;
    MenuDevice.penRead = [] { return 0; };
    TimewarpInit();
    TimewarpUserInterrupt = [] { return 0; };
    const Rect screen{0, 0, GraphicsMaxX, GraphicsMaxY};
    ASSERT_EQ(TileInitScreen(&screen, FrameWidth, FrameHeight, 0), 1);
    ClipRecord* src = ClipStoreForTest::MakeClip(0, 8, 3);

    // The screen in one grey, the back buffer in another: the board's run must leave the back
    // buffer showing what the screen shows.
    glDrawBuffer(GL_FRONT);
    glClearColor(0.25f, 0.25f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawBuffer(GL_BACK);
    glClearColor(0.75f, 0.0f, 0.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const Rect* at = TileGetViewport(TileFirst());
    const int cx = (at->x1 + at->x2) / 2, cy = (at->y1 + at->y2) / 2;
    ASSERT_NE(PixelOf(GL_BACK, cx, cy), PixelOf(GL_FRONT, cx, cy));

    struct Case {
        long length;
        float mix;
        int fields;
    } cases[] = {{8, 2.0f, 0}, {13, 3.5f, 0}, {-8, 2.0f, 0}, {8, 2.0f, 1}, {5, 1.0f, 1}};
    for (const Case& c : cases) {
        const int n = int(std::labs(c.length));
        ClipRecord* board = ReelAllocateClip(1, n, -1);
        ClipRecord* soft = ReelAllocateClip(2, n, -1);
        ReelReDraw = 0;
        ASSERT_EQ(TimewarpDoProcess(src, board, c.length, c.mix, c.fields, nullptr, 0), 1);
        EXPECT_EQ(ReelReDraw, 2);
        const int acbuf = GraphicsAcbuf;
        GraphicsAcbuf = 0;
        ASSERT_EQ(TimewarpDoProcess(src, soft, c.length, c.mix, c.fields, nullptr, 0), 1);
        GraphicsAcbuf = acbuf;
        // The software accumulation rounds each weighted sample to a level: two levels apart
        // at most where a mix covers up to four frames.
        EXPECT_LE(WorstDifference(board, soft), 2)
            << "length " << c.length << " mix " << c.mix << " fields " << c.fields;
        if (!c.fields) {
            // The board's blend against the exact weighted mean of the source frames, at
            // times between frames: within a level in every byte (the sRGB window buffer
            // loses nothing).
            // The settings a run takes, as the run sets them.
            TimewarpOn = 1;
            TimewarpLength.value = n;
            TimewarpMixNumeric.value = c.mix;
            TimewarpFieldMode = 0;
            TimewarpSourceFrames = src->Frames;
            TimewarpSourceTable = src->table;
            TimewarpPrepare();
            for (double x : {1.0, 2.3, 0.5 * n + 0.4, double(n)})
                EXPECT_LE(WorstAgainstExactMean(src, x), 1) << "length " << c.length << " at " << x;
            TimewarpSourceFrames = 0;
            TimewarpSourceTable = nullptr;
        }
        ReelErase(2);
        ReelErase(1);
    }
    EXPECT_EQ(PixelOf(GL_BACK, cx, cy), PixelOf(GL_FRONT, cx, cy));
    ReelErase(0);
}

} // namespace
