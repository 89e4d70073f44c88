// Canvases and transfers on the off-screen canvas at 8 and 12 bits: zoom-1 round trips that keep
// every bit, the zoom-2 read-back against a numpy 2 x 2 mean, the shifted and safe reads, a
// brush image read beside the canvas edge, and the refusals.
#include "paint/paintgltest.h"

#include "display/tiling.h"
#include "display/viewer.h"
#include "display/xgraphics.h"
#include "paint/paintcanvas.h"
#include "paint/paintgl.h"
#include "paint/painttransform.h"
#include "testsupport/testsupport.h"

#include <cstring>
#include <fstream>
#include <string>

namespace {

using painttest::Canvas;
using painttest::FH;
using painttest::FW;

// The parameter is the program depth in bits a channel, 8 or 12. Each test builds its Canvas from
// it and stops if that is not ok, because the buffers and GL reads that follow rely on it. A
// channel takes one byte at 8 bits and two at 12, so byte counts and offsets are worked out from
// the parameter.
class PaintCanvasTest : public ::testing::TestWithParam<int> {};

// A FRAME buffer filled with noise.
PaintBuffer* NoiseBuffer(unsigned seed) {
    PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (!b) return nullptr;
    // The copy below is as long as the noise, so FW by FH RGBA pixels at the current depth must
    // fit the buffer.
    auto v = Canvas::Noise(FW, FH, seed);
    memcpy(b->Fh.buffer, v.data(), v.size());
    return b;
}

TEST_P(PaintCanvasTest, ZoomOneRoundTripsKeepEveryBit) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    PaintBuffer* src = NoiseBuffer(1);
    PaintBuffer* back = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_TRUE(src && back);
    const size_t bytes = size_t(FW) * FH * 4 * (GetParam() == 8 ? 1 : 2);
    for (int zoomed : {0, 1}) {
        // Cleared on each pass; otherwise the pixels left by the centred pass would let a zoomed
        // read that wrote nothing compare equal.
        memset(back->Fh.buffer, 0, bytes);
        ASSERT_EQ(PaintDisplayCanvas(src, GL_BACK, TILE_DUMMY, zoomed), 1);
        ASSERT_EQ(PaintReadCanvas(GL_BACK, back, TILE_DUMMY, zoomed), 1);
        EXPECT_EQ(memcmp(src->Fh.buffer, back->Fh.buffer, bytes), 0) << "zoomed " << zoomed;
    }
    // The canvas the image occupies, and a WIDE-sized active rectangle left as it was.
    const Rect* c = PaintGetCanvas(TILE_DUMMY, 0);
    // Rectangle corners are inclusive: a width is x2 - x1 + 1.
    EXPECT_EQ(getRectWidth(c), FW);
    EXPECT_EQ(getRectHeight(c), FH);
    // A small rectangle serves as a marker: the plain display must leave its x2 at 9, while the
    // display with a format must replace it by the whole image.
    setRect(&src->Fh.active, 3, 3, 9, 9);
    ASSERT_EQ(PaintDisplayCanvas(src, GL_FRONT, TILE_DUMMY, 1), 1);
    EXPECT_EQ(src->Fh.active.x2, 9);
    ASSERT_EQ(PaintDisplayCanvasFmt(src, GL_FRONT, TILE_DUMMY, 1, CLR_FMT_RGB), 1);
    EXPECT_EQ(src->Fh.active.x2, FW - 1); // the whole image afterwards
    // The format applies to that one call; the buffer's own header still says RGBA.
    EXPECT_EQ(src->Fh.fmt, CLR_FMT_RGBA);
    EXPECT_EQ(PaintDisplayCanvasFmt(src, GL_FRONT, TILE_DUMMY, 1, CLR_FMT_INT32 + 100), 0);
    float cx, cy;
    p_getImageCenter(&cx, &cy);
    // The centre is the mean of the inclusive corners, so corners 0 and 9 give 4.5. Halves of such
    // small integers are exact in float, which allows a plain equality.
    EXPECT_EQ(cx, float(c->x1 + c->x2) * 0.5f);
}

TEST_P(PaintCanvasTest, ReadBackAtZoomTwoIsTheTwoByTwoMeanOfTheCanvas) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    VuSetZoom(ViewingGetVu(), 2.0f);
    ASSERT_EQ(ViewingGetAppliedZoom(), 2.0f);
    // Copied by value, since the returned pointer is to a module rectangle that a later call may
    // rewrite.
    const Rect zp = *PaintGetZPCanvas();
    ASSERT_EQ(getRectWidth(&zp), 2 * FW);
    // Whatever the canvas shows (here noise straight on the screen) is what is read back.
    Canvas::Write(GL_FRONT, zp, Canvas::Noise(getRectWidth(&zp), getRectHeight(&zp), 7));
    const auto screen = Canvas::Read(GL_FRONT, zp);
    PaintBuffer* out = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_NE(out, nullptr);
    // The pattern makes a pixel the read fails to write show up as a mismatch in the comparison
    // below.
    memset(out->Fh.buffer, 0xAB, size_t(out->Fh.size));
    // The menu chooses the filter and must be set before the read: raster averages blocks,
    // geometry takes the nearest pixel.
    PaintMenu = PAINT_MENU_RASTER;
    ASSERT_EQ(PaintReadCanvas(GL_FRONT, out, TILE_DUMMY, 1), 1);

    testsupport::TempDir dir;
    const int bytes = GetParam() == 8 ? 1 : 2;
    testsupport::WriteFile(dir / "screen.raw",
                           std::string(reinterpret_cast<const char*>(screen.data()), screen.size()));
    // An independent mean to compare with. At 12 bits the samples are shifted down first, so the
    // floor falls on the 12-bit value: stored 16, 32, 32, 32 become 1, 2, 2, 2, whose mean 1.75
    // floors to 1 and is stored as 16. Averaging the stored words directly would give 28.
    const std::string script =
        "import sys, numpy as np\n"
        "w, h, b = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])\n"
        "a = np.fromfile(sys.argv[1], dtype=np.uint8 if b == 1 else np.uint16)\n"
        "a = a.reshape(h, w, 4).astype(np.int64)[: h // 2 * 2, : w // 2 * 2]\n"
        "if b == 2: a >>= 4\n"
        "m = np.floor(a.reshape(h // 2, 2, w // 2, 2, 4).mean(axis=(1, 3))).astype(np.int64)\n"
        "if b == 2: m <<= 4\n"
        "m.astype(np.uint8 if b == 1 else np.uint16).tofile(sys.argv[2])\n";
    // With -c, Python puts "-c" itself in sys.argv[0], so the two paths are arguments 1 and 2 and
    // the width, height and byte count 3 to 5.
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/python3", "-c", script,
                                       (dir / "screen.raw").string(), (dir / "mean.raw").string(),
                                       std::to_string(getRectWidth(&zp)),
                                       std::to_string(getRectHeight(&zp)), std::to_string(bytes)}),
              0);
    const std::string mean = testsupport::ReadFile(dir / "mean.raw");
    // The visible image starts at the frame's corner here, and covers it all.
    const int mw = getRectWidth(&zp) / 2, mh = getRectHeight(&zp) / 2;
    // The loop below uses one pixel index for both images, which holds only if the mean has
    // exactly the frame's width and height.
    ASSERT_EQ(mw, FW);
    ASSERT_EQ(mh, FH);
    ASSERT_EQ(mean.size(), size_t(mw) * mh * 4 * bytes);
    // Colour channels averaged; alpha is not the resize's to write.
    int wrong = 0;
    // Mismatched channels are counted and reported once, as noise read wrongly would otherwise
    // fail for nearly every pixel.
    for (int p = 0; p < FW * FH; p++)
        for (int c = 0; c < 3; c++)
            wrong += memcmp(static_cast<const char*>(out->Fh.buffer) + (p * 4 + c) * bytes,
                            mean.data() + (p * 4 + c) * bytes, bytes) != 0;
    EXPECT_EQ(wrong, 0);

    // Geometry menu: the nearest screen pixel, the one at the block's corner.
    PaintMenu = PAINT_MENU_GEOMETRY;
    ASSERT_EQ(PaintReadCanvas(GL_FRONT, out, TILE_DUMMY, 1), 1);
    // PaintMenu is global and outlives the test, so it goes back to raster.
    PaintMenu = PAINT_MENU_RASTER;
    const int sw = getRectWidth(&zp);
    for (int y : {0, 57, FH - 1})
        for (int x : {0, 31, FW - 1}) {
            // Nearest with aligned corners: image pixel i takes screen pixel i x (2w-1)/(w-1).
            const int sx = int(float(x) * float(2 * FW - 1) / float(FW - 1) + 0.5f);
            // Adding 0.5 and truncating rounds to the nearest row. Row 0 takes 0 and row FH - 1
            // takes 2 FH - 1, the last screen row. In between the position drifts from 2y: row 57
            // lands at 114 + 57 / (FH - 1) before rounding.
            const int sy = int(float(y) * float(2 * FH - 1) / float(FH - 1) + 0.5f);
            const char* got = static_cast<const char*>(out->Fh.buffer) + (y * FW + x) * 4 * bytes;
            const char* want =
                reinterpret_cast<const char*>(screen.data()) + (size_t(sy) * sw + sx) * 4 * bytes;
            EXPECT_EQ(memcmp(got, want, 3 * bytes), 0) << x << "," << y;
        }
}

TEST_P(PaintCanvasTest, ShiftedAndSafeReadsMoveTheRectangleOntoTheScreen) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    const Rect all = {0, 0, painttest::W - 1, painttest::H - 1};
    Canvas::Write(GL_BACK, all, Canvas::Noise(painttest::W, painttest::H, 3));
    int fitted;
    // Starts 5 columns off the left edge, so both x values move by 5 and the 26 by 21 size is
    // kept.
    Rect r0 = {-5, 10, 20, 30};
    Rect r = PaintVerbatimShiftRect(&r0, &fitted);
    EXPECT_EQ(fitted, 1);
    const Rect shifted = {0, 10, 25, 30};
    EXPECT_TRUE(isRectEqual(&r, &shifted));
    PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_NE(b, nullptr);
    // Takes the unshifted rectangle, as the call does the shift itself; the pixels must match a
    // direct read at the shifted one.
    ASSERT_EQ(PaintReadVerbatimShift(GL_BACK, b, &r0), 1);
    const int bytes = GetParam() == 8 ? 1 : 2;
    const auto want = Canvas::Read(GL_BACK, r);
    // Compared row by row because the two layouts differ: the buffer's rows are found through its
    // header, while the direct read is packed at 26 pixels a row.
    for (int y = 0; y < getRectHeight(&r); y++)
        ASSERT_EQ(memcmp(FrameHeaderRow(&b->Fh, y), want.data() + size_t(y) * 26 * 4 * bytes,
                         26 * 4 * bytes),
                  0);
    // Wider than the screen: moved as far as it goes, 0, nothing written past the buffer.
    Rect wide = {-10, 0, painttest::W + 20, 5};
    PaintVerbatimShiftRect(&wide, &fitted);
    EXPECT_EQ(fitted, 0);

    struct Case {
        Rect in, want;
        int fitted;
    };
    const int mx = GraphicsMaxX, my = GraphicsMaxY;
    // A fitted rectangle ends at mx - 1 or my - 1 at the furthest, not at the maximum itself. In
    // the second case x2 = mx + 5 must therefore drop by 6, taking x1 from 100 to 94. In the third
    // the same move would put x1 at -4, so the rectangle stays put and fitted is 0.
    const Case cases[] = {
        {{-3, -2, 10, 10}, {0, 0, 13, 12}, 1},
        {{100, 5, mx + 5, 20}, {94, 5, mx - 1, 20}, 1}, // moved left by 6
        {{2, 5, mx + 5, 20}, {2, 5, mx + 5, 20}, 0},    // too wide: left, not fitted
        {{5, 100, 20, my}, {5, 99, 20, my - 1}, 1},     // y at the maximum moves too
    };
    for (const Case& k : cases) {
        Rect got = PaintSafeReadRect(k.in.x1, k.in.y1, k.in.x2, k.in.y2, &fitted);
        EXPECT_TRUE(isRectEqual(&got, &k.want))
            << got.x1 << "," << got.y1 << "," << got.x2 << "," << got.y2;
        EXPECT_EQ(fitted, k.fitted);
    }
    std::vector<uint8_t> mem(14 * 13 * 4 * bytes);
    // The safe read has no buffer argument, so the GL read buffer must be selected first.
    PaintSetReadBuffer(GL_BACK);
    EXPECT_EQ(PaintlrectreadFH_Safe(-3, -2, 10, 10, 1, mem.data()), 1);
    EXPECT_EQ(mem, Canvas::Read(GL_BACK, Rect{0, 0, 13, 12}));
    EXPECT_EQ(PaintlrectreadFH_Safe(0, 0, 1, 1, 7, mem.data()), -1);
}

TEST_P(PaintCanvasTest, BrushImageBesideTheCanvasEdgeTakesTheColourOutside) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    const Rect all = {0, 0, painttest::W - 1, painttest::H - 1};
    Canvas::Write(GL_FRONT, all, Canvas::Noise(painttest::W, painttest::H, 5));
    const Rect canvasRect = {100, 100, 300, 300};
    const Rect rect = {97, 150, 105, 158}; // 9 x 9, three columns left of the canvas
    const int bytes = GetParam() == 8 ? 1 : 2;
    std::vector<uint8_t> mem(9 * 9 * 4 * bytes, 0);
    const PaintColour fill = {255, 0, 0, 255};
    PaintReadBrushImage(&canvasRect, &rect, mem.data(), fill, GL_FRONT, nullptr, 0);
    const auto screen = Canvas::Read(GL_FRONT, rect);
    // At 12 bits colour values are stored times 16, so 255 becomes 4080.
    const unsigned scale = bytes == 1 ? 1 : 16;
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 9; x++) {
            const uint8_t* got = mem.data() + (y * 9 + x) * 4 * bytes;
            // Columns 0 to 2 are screen x 97 to 99, left of the canvas edge at 100. The fill there
            // must reach alpha as well as the colour channels.
            if (x < 3) {
                for (int c = 0; c < 4; c++) {
                    unsigned v = bytes == 1 ? got[c] : reinterpret_cast<const uint16_t*>(got)[c];
                    EXPECT_EQ(v, (c == 1 || c == 2 ? 0u : 255u * scale)) << x << "," << y;
                }
            } else {
                EXPECT_EQ(memcmp(got, screen.data() + (y * 9 + x) * 4 * bytes, 4 * bytes), 0);
            }
        }
    // Wholly outside: all colour.
    const Rect away = {10, 10, 12, 12};
    std::vector<uint8_t> small(3 * 3 * 4 * bytes, 0);
    PaintReadBrushImage(&canvasRect, &away, small.data(), fill, GL_FRONT, nullptr, 0);
    FrameHeader fh;
    std::vector<uint8_t> filled(small.size());
    // Wraps the vector as a 3 by 3 image so that PaintClearBuffer can produce the expected pixels.
    // The brush read's outside fill must match it byte for byte.
    FrameHeaderInit(&fh, filled.data(), CLR_FMT_RGBA, ClrGetBitPerChnl(), 3, 3);
    ASSERT_EQ(PaintClearBuffer(&fh, fill), 1);
    EXPECT_EQ(small, filled);
    if (bytes == 2) {
        EXPECT_EQ(reinterpret_cast<uint16_t*>(filled.data())[0], 4080);
    }
}

TEST_P(PaintCanvasTest, RefusalsMoveNoPixel) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(canvas.ok);
    PaintBuffer* b = NoiseBuffer(9);
    ASSERT_NE(b, nullptr);
    // The snapshot spans the buffer's whole memory, so a stray write outside the rectangles asked
    // for is caught too.
    std::vector<uint8_t> before(static_cast<uint8_t*>(b->Fh.buffer),
                                static_cast<uint8_t*>(b->Fh.buffer) + b->Fh.size);
    EXPECT_EQ(PaintGetCanvas(TileLast() + 5, 0), nullptr);
    EXPECT_EQ(PaintReadCanvas(GL_FRONT, b, TileLast() + 5, 0), 0);
    EXPECT_EQ(PaintReadCanvas(GL_FRONT, nullptr, TILE_DUMMY, 0), 0);
    // Corners are inclusive, so this is FW + 11 columns wide.
    const Rect big = {0, 0, FW + 10, 5}; // a screen rectangle larger than the buffer
    EXPECT_EQ(PaintReadVerbatim(GL_FRONT, b, &big), 0);
    const Rect src = {0, 0, 9, 9}, screen = {0, 0, 19, 9};
    EXPECT_EQ(PaintReadPixels(GL_FRONT, b, &src, &screen), 0); // sizes differ
    EXPECT_EQ(memcmp(b->Fh.buffer, before.data(), before.size()), 0);
    // Unequal zooms across and down (an anamorphic viewer): the zoomed read refuses.
    VuSetZoom(ViewingGetVu(), 2.0f);
    VuSetAnamorphic(ViewingGetVu(), 1, 0.9f);
    float zx, zy;
    Rect clip;
    PaintBuffer* probe = PaintGetLockedBuffer(PAINT_BUF_WIDE);
    ASSERT_NE(probe, nullptr);
    // Called for the two zooms it reports, to prove that the anamorphic setting really made them
    // differ before the refusal is tested. The probe is released ahead of the assertion, which
    // could leave the test early.
    ViewingScreenRead(&probe->Fh, &clip, &zx, &zy);
    PaintReleaseBuffer(probe);
    ASSERT_NE(zx, zy);
    EXPECT_EQ(PaintReadCanvas(GL_FRONT, b, TILE_DUMMY, 1), 0);
    EXPECT_EQ(memcmp(b->Fh.buffer, before.data(), before.size()), 0);
    // Equal zooms again, so the next refusal can come only from the lack of a scratch buffer. Zoom
    // stays at 2, because the read needs one only when it has to resize.
    VuSetAnamorphic(ViewingGetVu(), 0, 1.0f);
    // No WIDE scratch to be had: the zoomed read refuses.
    std::vector<PaintBuffer*> held;
    // Takes WIDE buffers until none is left. The checks that follow are EXPECTs, which do not
    // leave the test on failure, so the release loop is still reached.
    while (PaintBuffer* w = PaintGetLockedBuffer(PAINT_BUF_WIDE))
        held.push_back(w);
    EXPECT_EQ(PaintReadCanvas(GL_FRONT, b, TILE_DUMMY, 1), 0);
    EXPECT_EQ(memcmp(b->Fh.buffer, before.data(), before.size()), 0);
    for (PaintBuffer* w : held)
        PaintReleaseBuffer(w);
}

INSTANTIATE_TEST_SUITE_P(Depths, PaintCanvasTest, ::testing::Values(8, 12));

TEST(PaintCanvas, FlipBookRange) {
    struct Case {
        int c, n, type, frames, ok, first, last;
    };
    // The window spans 2n + 1 frames and is slid inside the book before being cut. Frame 2 with n
    // = 2 around would be 0 to 4 and becomes 1 to 5, or 1 to 3 in a book of three. Types 1 and 2
    // put all 2n frames on one side: frame 5 gives 5 to 9 or 1 to 5, and frame 1 before with n = 4
    // slides from -7 to 1 up to 1 to 9.
    const Case cases[] = {
        {2, 2, 0, 10, 1, 1, 5}, {2, 2, 0, 3, 1, 1, 3},  {5, 5, 0, 10, 0, 0, 0},
        {5, 2, 1, 10, 1, 5, 9}, {5, 2, 2, 10, 1, 1, 5}, {1, 4, 2, 20, 1, 1, 9},
        {3, 1, 7, 10, 0, 0, 0},
    };
    for (const Case& k : cases) {
        int first = 0, last = 0;
        EXPECT_EQ(PaintFlipBookRange(k.c, k.n, k.type, k.frames, &first, &last), k.ok) << k.c;
        // The range is checked only for an accepted case; for a refusal the result 0 is all that
        // is required.
        if (k.ok) {
            EXPECT_EQ(first, k.first) << k.c << " " << k.n << " " << k.type;
            EXPECT_EQ(last, k.last) << k.c << " " << k.n << " " << k.type;
        }
    }
}

} // namespace
