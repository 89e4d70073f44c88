// The per-dab operations and the tile transfers on the off-screen canvas: the negative through
// every tile, the alpha cut floored at 0, green into red, the mask overlay that leaves its work
// area as it was, and the GL modelling matrix against the screen matrix.
#include "paint/paintgltest.h"

#include "display/tiling.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"
#include "paint/paintstroketest.h"
#include "paint/painttransform.h"

#include <cstring>

namespace {

using painttest::Canvas;
using painttest::FH;
using painttest::FW;

class PaintBrushOps : public ::testing::TestWithParam<int> {
protected:
    int bytes() const { return GetParam() == 8 ? 1 : 2; }
    unsigned At(const std::vector<uint8_t>& v, size_t p, int c) const {
        if (bytes() == 1) return v[p * 4 + c];
        return reinterpret_cast<const uint16_t*>(v.data())[p * 4 + c];
    }
    unsigned Limit() const { return bytes() == 1 ? 255 : 65535; }
};

TEST_P(PaintBrushOps, NegativeGoesThroughEveryTile) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    const Rect screen = {20, 20, 119, 99}; // smaller than the frame: several tiles
    ASSERT_EQ(TileInitScreen(&screen, FW, FH, 1), 1);
    ASSERT_GT(TileGetNbTiles(), 1);
    PaintBuffer* src = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintBuffer* dst = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_TRUE(src && dst);
    const auto noise = Canvas::Noise(FW, FH, 21);
    memcpy(src->Fh.buffer, noise.data(), noise.size());
    memset(dst->Fh.buffer, 0, noise.size());
    PaintNegateMemoryBuffer(src, dst, GL_BACK);
    std::vector<uint8_t> got(static_cast<uint8_t*>(dst->Fh.buffer),
                             static_cast<uint8_t*>(dst->Fh.buffer) + noise.size());
    int wrong = 0;
    for (size_t p = 0; p < size_t(FW) * FH; p++)
        for (int c = 0; c < 4; c++)
            wrong += At(got, p, c) != Limit() - At(noise, p, c);
    EXPECT_EQ(wrong, 0) << At(noise, 0, 0) << " -> " << At(got, 0, 0) << ", " << At(noise, 5000, 2)
                        << " -> " << At(got, 5000, 2) << " tiles " << TileGetNbTiles();
    // The pipeline is back to plain copies afterwards.
    PaintDisplayTile(src, GL_BACK, TileFirst());
    PaintReadTile(GL_BACK, dst, TileFirst());
    const Rect* o = TileGetOrthoCoord(TileFirst());
    EXPECT_EQ(memcmp(FrameHeaderPixel(&dst->Fh, o->x1, o->y1),
                     FrameHeaderPixel(&src->Fh, o->x1, o->y1), 4 * bytes()),
              0);
    EXPECT_EQ(PaintDisplayTile(src, GL_BACK, TileLast() + 1), 0);
}

TEST_P(PaintBrushOps, AlphaCutBothAndMaskOverlay) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    PaintScreen(0, 0);
    const Rect canvasRect = {100, 320, 259, 439}; // a frame's canvas; (100, 320) is pixel 0, 0
    const Rect rect = {95, 330, 130, 350};        // a dab over its left edge
    Rect r = rect;
    clipRect(&r, &canvasRect);
    const size_t n = size_t(getRectWidth(&r)) * getRectHeight(&r);

    // Alpha cut: a buffer alpha larger than the screen's leaves 0, never less.
    PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_NE(b, nullptr);
    const auto noise = Canvas::Noise(FW, FH, 23);
    memcpy(b->Fh.buffer, noise.data(), noise.size());
    const auto screen = Canvas::Noise(getRectWidth(&r), getRectHeight(&r), 29);
    Canvas::Write(GL_FRONT, r, screen);
    PaintRemoveMaskFromAlpha(b, &canvasRect, &rect, GL_FRONT);
    auto got = Canvas::Read(GL_FRONT, r);
    int wrong = 0;
    for (size_t p = 0; p < n; p++) {
        const int x = int(p % getRectWidth(&r)) + r.x1 - canvasRect.x1;
        const int y = int(p / getRectWidth(&r)) + r.y1 - canvasRect.y1;
        const size_t q = size_t(y) * FW + x;
        const long want = long(At(screen, p, 3)) - long(At(noise, q, 3));
        wrong += At(got, p, 3) != unsigned(want < 0 ? 0 : want);
        for (int c = 0; c < 3; c++)
            wrong += At(got, p, c) != At(screen, p, c);
    }
    EXPECT_EQ(wrong, 0);

    // Both: red takes green, nothing else moves.
    Canvas::Write(GL_BACK, r, screen);
    PaintDrawBoth(&r, GL_BACK);
    got = Canvas::Read(GL_BACK, r);
    wrong = 0;
    for (size_t p = 0; p < n; p++) {
        wrong += At(got, p, 0) != At(screen, p, 1);
        for (int c = 1; c < 4; c++)
            wrong += At(got, p, c) != At(screen, p, c);
    }
    EXPECT_EQ(wrong, 0);

    // Mask overlay: the target shows the destination tinted by the mask, and the work buffer's
    // area is exactly as it was, alpha included.
    PaintBuffer* scratch = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_NE(scratch, nullptr);
    Canvas::Write(GL_BACK, r, screen);
    const auto target = Canvas::Noise(getRectWidth(&r), getRectHeight(&r), 31);
    Canvas::Write(GL_FRONT, r, target);
    PaintOverlayMaskBrush(&canvasRect, &rect, GL_BACK, GL_FRONT, b, scratch, 1.0f,
                          PaintColour{0, 0, 0, 0});
    EXPECT_EQ(Canvas::Read(GL_BACK, r), screen);
    got = Canvas::Read(GL_FRONT, r);
    EXPECT_NE(got, target);
    // With a black tint at full opacity: destination x (1 - mask red), within a level.
    wrong = 0;
    for (size_t p = 0; p < n; p++) {
        const int x = int(p % getRectWidth(&r)) + r.x1 - canvasRect.x1;
        const int y = int(p / getRectWidth(&r)) + r.y1 - canvasRect.y1;
        const double mask = double(At(screen, p, 0)) / Limit();
        const double want = At(noise, size_t(y) * FW + x, 1) * (1 - mask);
        wrong += std::abs(double(At(got, p, 1)) - want) > Limit() / 200.0 + 1;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_P(PaintBrushOps, ModellingMatrixMatchesTheScreenMatrix) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    FakeStrokeHooks hooks;
    const Rect screen = {0, 0, 639, 599};
    ASSERT_EQ(TileInitScreen(&screen, FW, FH, 1), 1);
    PaintStroke s;
    s.t = PaintStrokeTransform{12, -7, 0, 1.5f, 0.75f, 1, 0, 0, 35, 60, 40};
    for (int paste : {0, 1}) {
        s.kind = paste ? PAINT_STROKE_KIND_PASTE : 1;
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        PaintSetModelViewMatrix(&s, TileFirst());
        float gl[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        glPopMatrix();
        PaintMatrix m;
        PaintGetScreenTRSMatrix(&s, TileFirst(), &m);
        for (auto [x, y] : {std::pair{0.0f, 0.0f}, {100.0f, 50.0f}, {-20.0f, 300.0f}}) {
            float px = x, py = y;
            p_transformPoint(&m, &px, &py, 1);
            EXPECT_NEAR(gl[0] * x + gl[4] * y + gl[12], px, 1e-3) << paste;
            EXPECT_NEAR(gl[1] * x + gl[5] * y + gl[13], py, 1e-3) << paste;
        }
    }
    PaintLoadModelingMatrix(nullptr, TileFirst(), 1); // a null stroke does nothing
}

INSTANTIATE_TEST_SUITE_P(Depths, PaintBrushOps, ::testing::Values(8, 12));

} // namespace
