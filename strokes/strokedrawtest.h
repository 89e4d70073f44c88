// Test fixture of stroke drawing: the paint canvas as an off-screen surface at 8 or 12 bits
// (paint/paintgltest.h) with the viewer on a 160 x 120 frame and the screen tiling the paint page
// sets for it (whatever tiling an earlier test left), the software accumulation store of that
// frame, a reveal buffer of one colour, a pixel projection, and a strategy record that draws
// through the reveal with a chosen number of passes.
#pragma once

#include "paint/paintgltest.h" // first: GoogleTest before the X headers

#include "display/graphics.h"
#include "display/tiling.h"
#include "ip/ipinit.h"
#include "ip/ipsoftacc.h"
#include "paint/paintgl.h"
#include "paint/paintstate.h"
#include "strokes/accumdrawable.h"
#include "strokes/strokedraw.h"
#include "strokes/stroketest.h"

#include <memory>

class StrokeDrawTest : public StrokeTest, public ::testing::WithParamInterface<int> {
protected:
    std::unique_ptr<painttest::Canvas> canvas;
    std::unique_ptr<IpSoftAccumulatorScope> accumulator;
    PaintBuffer* reveal = nullptr;
    PaintDrawTarget back{GL_BACK, 0, 0, 0, 1};
    PaintRevealSource revealSource{0, nullptr, &PaintRevealPBuf};
    PaintStrokeStrategy st{};
    int16_t savedW = 0, savedH = 0;
    int32_t savedPixels = 0;
    int savedAcbuf = 0;
    TileLayout tilesBefore;
    float ox = 0, oy = 0; // window position of image (0, 0)

    int Bits() const { return GetParam(); }

    void SetUp() override {
        StrokeTest::SetUp();
        canvas = std::make_unique<painttest::Canvas>(GetParam());
        if (!canvas->ok) GTEST_SKIP() << "no GL";
        savedW = IP_FrameWidth, savedH = IP_FrameHeight, savedPixels = IP_FramePixelSize;
        IP_FrameWidth = painttest::FW, IP_FrameHeight = painttest::FH;
        IP_FramePixelSize = painttest::FW * painttest::FH;
        accumulator = std::make_unique<IpSoftAccumulatorScope>();
        savedAcbuf = GraphicsAcbuf;
        GraphicsAcbuf = 0;
        reveal = PaintGetLockedBuffer(PAINT_BUF_FRAME);
        ASSERT_NE(reveal, nullptr);
        PaintRevealPBuf = reveal;
        SetReveal(PaintColour{ClrGetLmt(), 0, 0, ClrGetLmt()});
        PaintScreen(0, 0);
        // The page's tiling over its canvas: a stroke's reveal is prepared tile by tile in it.
        tilesBefore = TileGetLayout();
        const Rect zp = *PaintGetZPCanvas();
        ASSERT_EQ(TileInitScreen(&zp, painttest::FW, painttest::FH, 1), 1);
        ClearBack();
        p_worldToScreen(TILE_DUMMY, 0, 0, &ox, &oy);
        Strategy(1);
    }
    void TearDown() override {
        StrokeTest::TearDown();
        if (!canvas || !canvas->ok) return;
        paintGeometryPick = 0;
        TileSetLayout(tilesBefore); // as the page's end gives it back
        PaintRevealPBuf = nullptr;
        if (reveal) PaintReleaseBuffer(reveal);
        GraphicsAcbuf = savedAcbuf;
        accumulator.reset();
        IP_FrameWidth = savedW, IP_FrameHeight = savedH, IP_FramePixelSize = savedPixels;
        canvas.reset();
    }

    void SetReveal(PaintColour c) { PaintClearBuffer(&reveal->Fh, c); }
    static void ClearBack() {
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        glDisable(GL_SCISSOR_TEST);
        PaintSetDrawBuffer(GL_BACK);
        glColorMask(1, 1, 1, 1);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glPopAttrib();
    }
    // Display type 3 through the reveal with antialias n.
    void Strategy(int n) { st = RevealStrategy(&revealSource, &back, n * n); }
    // A float stroke with its box up to date.
    PaintStroke* Make(int type, std::vector<float> xy, int drawType = 0) {
        PaintStroke* s = Add(type, std::move(xy), drawType);
        if (s) p_findOneStrokeBBox(s);
        return s;
    }
    void Draw(PaintStroke* s, int maskDrawing = 0) {
        float a = 1e9f, b = 1e9f, c = -1e9f, d = -1e9f;
        PaintDrawStroke(s, TILE_DUMMY, &st, &a, &b, &c, &d, maskDrawing);
    }
    // Channel c (0 red ... 3 alpha) of the frame's pixels in GL_BACK, 0..1, row y first.
    std::vector<float> Channel(int c) {
        const Rect r = {int(ox), int(oy), int(ox) + painttest::FW - 1, int(oy) + painttest::FH - 1};
        std::vector<uint8_t> raw = painttest::Canvas::Read(GL_BACK, r);
        std::vector<float> out(size_t(painttest::FW) * painttest::FH);
        const bool bytes = ClrGetBitPerChnl() == 8;
        for (size_t i = 0; i < out.size(); i++)
            out[i] =
                bytes ? raw[i * 4 + c] / 255.0f
                      : (reinterpret_cast<const uint16_t*>(raw.data())[i * 4 + c] >> 4) / 4095.0f;
        return out;
    }
    static float At(const std::vector<float>& v, int x, int y) {
        return v[size_t(y) * painttest::FW + x];
    }
    // One level of the canvas as a fraction.
    float Level() const { return GetParam() == 8 ? 1 / 255.0f : 1 / 4095.0f; }
};
