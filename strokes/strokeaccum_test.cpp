// The two ways of summing jittered passes agree: a stroke drawn with the graphics accumulation
// buffer (a pbuffer of its own that has one) and with the software accumulation give the same
// coverage within one level.
#include "strokes/strokedrawtest.h"

#include "strokes/accumdrawable.h"

// Draws one white polygon twice into a cleared back buffer, first with GraphicsAcbuf at 1 and then
// at 0, and keeps the red bytes of each run in the slot of sums that carries the same number. The
// paint globals changed for the small test frame are put back before the two runs are compared
// pixel by pixel. A machine that cannot supply the drawable skips the test rather than failing it.
TEST(StrokeAccumulationTest, GraphicsAndSoftwareSumsAgree) {
    AccumulationDrawable drawable(painttest::GlContext::Get().dpy, painttest::W, painttest::H);
    if (!drawable.ok) GTEST_SKIP() << "no pbuffer with an accumulation buffer";

    ClrSetDepth(8, 0);
    StrokeSettingsUseTable();
    StrokesInstallHooks();
    std::vector<float> sums[2];
    {
        painttest::Canvas canvas(8);
        ASSERT_TRUE(canvas.ok);
        PaintSurfaceClose(); // the pbuffer's own buffers are the canvas
        glViewport(0, 0, painttest::W, painttest::H);
        // These globals outlive the test, so they are saved here and restored after the last draw.
        const int16_t savedW = IP_FrameWidth, savedH = IP_FrameHeight;
        const int32_t savedPixels = IP_FramePixelSize;
        IP_FrameWidth = painttest::FW, IP_FrameHeight = painttest::FH;
        IP_FramePixelSize = painttest::FW * painttest::FH;
        IpSoftAccumulatorScope accumulator;
        PaintBuffer* reveal = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        ASSERT_NE(reveal, nullptr);
        PaintClearBuffer(&reveal->Fh, PaintColour{255, 0, 0, 255});
        PaintRevealPBuf = reveal;
        PaintDrawTarget back{GL_BACK, 0, 0, 0, 1};
        PaintRevealSource source{0, nullptr, &PaintRevealPBuf};
        PaintStroke* list = nullptr;
        const StrokeColour white{255, 255, 255, 255};
        PaintStroke* s =
            p_addStroke(&list, STROKE_POLYGON, 0, 5, white, white, white, nullptr, nullptr);
        const float pts[10] = {20.3f, 10.1f,  130.7f, 25.2f, 90.4f,
                               60.9f, 120.2f, 100.6f, 30.5f, 80.3f};
        std::copy(pts, pts + 10, static_cast<float*>(s->dataPoints));
        p_findOneStrokeBBox(s);
        float ox, oy;
        p_worldToScreen(TILE_DUMMY, 0, 0, &ox, &oy);
        const int savedAcbuf = GraphicsAcbuf;
        for (int hardware : {1, 0}) {
            PaintScreen(0, 0);
            glDisable(GL_SCISSOR_TEST);
            PaintSetDrawBuffer(GL_BACK);
            glColorMask(1, 1, 1, 1);
            glClearColor(0, 0, 0, 0);
            // Each run must start from zero, or the coverage of the first would show up in the
            // second.
            glClear(GL_COLOR_BUFFER_BIT);
            GraphicsAcbuf = hardware;
            PaintStrokeStrategy st = RevealStrategy(&source, &back, 16);
            float a = 0, b = 0, c = 0, d = 0;
            PaintDrawStroke(s, TILE_DUMMY, &st, &a, &b, &c, &d, 0);
            const Rect r = {int(ox), int(oy), int(ox) + painttest::FW - 1,
                            int(oy) + painttest::FH - 1};
            std::vector<uint8_t> raw = painttest::Canvas::Read(GL_BACK, r);
            // The stroke is white on black, so red alone carries the coverage and the other three
            // bytes of a pixel are skipped.
            for (size_t i = 0; i < raw.size(); i += 4)
                sums[hardware].push_back(raw[i]);
        }
        GraphicsAcbuf = savedAcbuf;
        p_disposeAllStrokes(&list, 0);
        PaintRevealPBuf = nullptr;
        PaintReleaseBuffer(reveal);
        IP_FrameWidth = savedW, IP_FrameHeight = savedH, IP_FramePixelSize = savedPixels;
    }
    // The loop below indexes both runs by the size of the first, so the lengths have to match
    // beforehand.
    ASSERT_EQ(sums[0].size(), sums[1].size());
    int partial = 0;
    for (size_t i = 0; i < sums[0].size(); i++) {
        ASSERT_NEAR(sums[0][i], sums[1][i], 1.0) << i % painttest::FW << "," << i / painttest::FW;
        // Counts pixels strictly between empty and full; two blank or hard-edged results would
        // also agree, and this count tells them apart.
        partial += sums[1][i] > 0 && sums[1][i] < 255;
    }
    EXPECT_GT(partial, 50); // the edges are smoothed in both
}
