// The fill tool on the page's buffers: the settings it takes, the boundary pick, the undo copy
// and modified flags it leaves, the YUV fill that leaves the rest of the picture exact, and the
// fill-kind defaults and colour-space conversion of the boundary colour.
#include "paint/paintgltest.h" // first: gtest before the X headers

#include "paint/paintfilltool.h"

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "paint/paintbuf.h"
#include "paint/paintbuftest.h"
#include "paint/paintcanvas.h"
#include "paint/paintfill.h"
#include "paint/paintgl.h"
#include "paint/paintroster.h"
#include "paint/paintstate.h"
#include "paint/painttransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

constexpr int FillW = 16, FillH = 8;

int Get(const PaintBuffer* b, int x, int y, int c) {
    const unsigned char* p = FrameHeaderPixel(&b->Fh, x, y);
    return b->Fh.depth == 8 ? p[c] : reinterpret_cast<const uint16_t*>(p)[c] >> 4;
}
void Set(PaintBuffer* b, int x, int y, int r, int g, int bl) {
    unsigned char* p = FrameHeaderPixel(&b->Fh, x, y);
    const int v[4] = {r, g, bl, 5};
    for (int c = 0; c < 4; c++) {
        if (b->Fh.depth == 8)
            p[c] = uint8_t(v[c]);
        else
            reinterpret_cast<uint16_t*>(p)[c] = uint16_t(v[c] << 4);
    }
}
std::vector<unsigned char> Bytes(const PaintBuffer* b) {
    auto* p = static_cast<const unsigned char*>(b->Fh.buffer);
    return {p, p + size_t(b->Fh.rowInc) * b->Fh.height};
}

class FillTool : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ClrSetDepth(GetParam(), 0);
        ErrorInit();
        MessageInit();
        w = FrameWidth, h = FrameHeight;
        FrameWidth = FillW, FrameHeight = FillH;
        const size_t bytes = size_t(FillW) * FillH * 4 * (GetParam() == 8 ? 1 : 2);
        pool = std::make_unique<SmallPaintPool>(bytes, 40, bytes);
        PaintShow = PaintBoth = 0;
        MaskMode = PAINT_MASK_OFF;
        CanvasModified = MaskModified = ScreenModified = 0;
        PaintFillColourSpace = 0;
        PaintFillChannelR = PaintFillChannelG = PaintFillChannelB = 1;
        PaintFillChannelU = PaintFillChannelY = PaintFillChannelV = 1;
        PaintAllocateStartBuffers(0, FillW, FillH);
        lim = GetParam() == 8 ? 255 : 4095;
        s = GetParam() == 8 ? 1 : 16;
        // The paint colour at this depth (the YUV fill converts it whatever fills): one left by a
        // test at another depth would lie past the limit.
        colourBefore = PaintColor;
        PaintColor = {uint16_t(lim), 0, 0, uint16_t(lim)};
        // Two rooms of grey 100 x s with a red wall at column 8; the reveal a flat colour.
        for (int y = 0; y < FillH; y++)
            for (int x = 0; x < FillW; x++) {
                Set(PaintDestinationPBuf, x, y, 100 * s, 100 * s, 100 * s);
                Set(PaintRevealPBuf, x, y, 30 * s, 60 * s, 90 * s);
            }
        for (int y = 0; y < FillH; y++)
            Set(PaintDestinationPBuf, 8, y, 200 * s, 0, 0);
        PaintBoundaryFill = 0;
        PaintSetBoundaryFill();
    }
    void TearDown() override {
        PaintBoundaryFill = 0;
        PaintSetBoundaryFill();
        PaintFillColourSpace = 0;
        MaskMode = PAINT_MASK_OFF;
        PaintReleaseStartBuffers();
        pool.reset();
        FrameWidth = w, FrameHeight = h;
        ClrSetDepth(8, 0);
        PaintColor = colourBefore;
    }
    TestHome home;
    PaintColour colourBefore{};
    std::unique_ptr<SmallPaintPool> pool;
    int16_t w = 0, h = 0;
    int lim = 255, s = 1;
};

TEST_P(FillTool, SeedThenBoundaryFillWithUndoAndFlags) {
    PaintBuffer* d = PaintDestinationPBuf;
    const auto before = Bytes(d);
    FillRangeNumeric.value = 0;
    ASSERT_EQ(PaintFillAt(d, d, 1, 1), PAINT_FILL_DONE);
    EXPECT_EQ(Get(d, 7, 7, 2), 90 * s) << "the left room takes the reveal";
    EXPECT_EQ(Get(d, 9, 0, 0), 100 * s) << "the wall holds";
    EXPECT_EQ(CanvasModified, 1);
    EXPECT_EQ(Bytes(PaintUndoPBuf), before) << "the undo copy is the picture before the fill";

    // Boundary fill: its defaults, the colour picked off the wall, the right room filled.
    PaintBoundaryFill = 1;
    PaintSetBoundaryFill();
    EXPECT_EQ(FillRangeNumeric.value, GetParam() == 8 ? 2 : 32);
    EXPECT_EQ(FillSoftnessNumeric.value, 0);
    PaintPickBoundaryAt(8, 3);
    EXPECT_EQ(BFillPickRNumeric.value, 200 * s);
    EXPECT_EQ(BFillPickGNumeric.value, 0);
    CanvasModified = 0;
    ASSERT_EQ(PaintFillAt(d, d, 12, 5), PAINT_FILL_DONE);
    EXPECT_EQ(Get(d, 15, 0, 1), 60 * s);
    EXPECT_EQ(Get(d, 8, 0, 0), 200 * s);
    EXPECT_EQ(CanvasModified, 1);

    // A press on the boundary itself fills nothing and flags nothing.
    const auto filled = Bytes(d);
    CanvasModified = 0;
    EXPECT_EQ(PaintFillAt(d, d, 8, 2), PAINT_FILL_NOTHING);
    EXPECT_EQ(Bytes(d), filled);
    EXPECT_EQ(CanvasModified, 0);
}

TEST_P(FillTool, YuvFillChangesOnlyTheFilledPixels) {
    PaintBuffer* d = PaintDestinationPBuf;
    // Noise in the right room and in a hole inside the left one (within the fill's box): a
    // YUV round trip would move some of it by a level.
    auto noisy = [](int x, int y) { return x >= 9 || (x >= 3 && x <= 5 && y >= 2 && y <= 5); };
    for (int y = 0; y < FillH; y++)
        for (int x = 0; x < FillW; x++)
            if (noisy(x, y))
                Set(d, x, y, ((x * 37 + y * 11) % 251) * s + (x % 3), ((x * 13 + y * 71) % 239) * s,
                    ((x * 5 + y * 29) % 233) * s + 1);
    const auto before = Bytes(d);
    PaintFillColourSpace = 1;
    FillRangeNumeric.value = 0;
    ASSERT_EQ(PaintFillAt(d, d, 0, 0), PAINT_FILL_DONE);
    int changed = 0;
    for (int y = 0; y < FillH; y++)
        for (int x = 0; x < FillW; x++)
            if (noisy(x, y) || x == 8)
                changed +=
                    std::memcmp(FrameHeaderPixel(&d->Fh, x, y),
                                before.data() + size_t(y) * d->Fh.rowInc + size_t(x) * d->Fh.inc,
                                size_t(d->Fh.inc)) != 0;
    EXPECT_EQ(changed, 0);
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(Get(d, 1, 4, c), (30 + 30 * c) * s, 2 * s) << c;
    EXPECT_EQ(Get(d, 1, 4, 3), 5) << "alpha kept";
}

TEST_P(FillTool, MaskDrawFillsTheMaskFromTheRevealsGreen) {
    MaskMode = PAINT_MASK_DRAW;
    ASSERT_NE(PaintMaskPBuf, nullptr);
    for (int y = 0; y < FillH; y++)
        for (int x = 0; x < FillW; x++)
            Set(PaintMaskPBuf, x, y, x < 4 ? 0 : 50 * s, 0, 0);
    const auto picture = Bytes(PaintDestinationPBuf);
    FillRangeNumeric.value = 0;
    ASSERT_EQ(PaintFillAt(PaintDestinationPBuf, PaintDestinationPBuf, 0, 0), PAINT_FILL_DONE);
    EXPECT_EQ(Get(PaintMaskPBuf, 3, 7, 0), 60 * s);
    EXPECT_EQ(Get(PaintMaskPBuf, 4, 7, 0), 50 * s);
    EXPECT_EQ(MaskModified, 1);
    EXPECT_EQ(CanvasModified, 0);
    EXPECT_EQ(Bytes(PaintDestinationPBuf), picture);
}

TEST_P(FillTool, FillKindDefaultsAndColourSpaceOfTheBoundary) {
    PaintBoundaryFill = 0;
    PaintSetBoundaryFill();
    EXPECT_EQ(FillRangeNumeric.value, GetParam() == 8 ? 50 : 800);
    EXPECT_EQ(FillRangeNumeric.minimum, 1);
    EXPECT_EQ(FillSoftnessNumeric.value, 100);
    PaintBoundaryFill = 1;
    PaintSetBoundaryFill();
    EXPECT_EQ(FillRangeNumeric.minimum, 0);

    // Seed fill: switching the space leaves the boundary values alone.
    PaintBoundaryFill = 0;
    BFillPickRNumeric.value = 200 * s, BFillPickGNumeric.value = 10 * s;
    BFillPickBNumeric.value = 40 * s;
    PaintFillColourSpace = 1;
    PaintUpdateFillColourSpace();
    EXPECT_EQ(BFillPickRNumeric.value, 200 * s);
    // Boundary fill: to Y, U, V and back to about the same colour.
    PaintBoundaryFill = 1;
    PaintUpdateFillColourSpace();
    EXPECT_LT(BFillPickRNumeric.value, 200 * s) << "now the luma";
    PaintFillColourSpace = 0;
    PaintUpdateFillColourSpace();
    EXPECT_NEAR(BFillPickRNumeric.value, 200 * s, 2 * s);
    EXPECT_NEAR(BFillPickGNumeric.value, 10 * s, 2 * s);
    EXPECT_NEAR(BFillPickBNumeric.value, 40 * s, 2 * s);
}

INSTANTIATE_TEST_SUITE_P(Depths, FillTool, ::testing::Values(8, 12));

} // namespace

// The tool on a paint viewer: the press mapped to its image pixel, the reveal of the whole frame
// prepared with the solid medium, the fill, its undo copy and flag.
namespace {

using namespace painttest;

class FillToolOnCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
    }
    void TearDown() override {
        buffers.Release();
        PaintMedium = PAINT_MEDIUM_SOLID;
    }
    TestHome home;
    LockedBuffers buffers;
};

TEST_F(FillToolOnCanvas, PressFillsTheRegionUnderThePenWithThePaintColour) {
    Canvas canvas(8);
    ASSERT_TRUE(canvas.ok);
    PaintScreen(0, 0);
    const Rect zp = *PaintGetZPCanvas();
    ASSERT_EQ(TileInitScreen(&zp, painttest::FW, painttest::FH, 1), 1);
    PaintAllocateBuffers(PAINT_BUF_FRAME, 10);
    ASSERT_TRUE(
        buffers.Take({&PaintDestinationPBuf, &PaintRevealPBuf, &PaintUndoPBuf, &PaintMaskPBuf,
                      &PaintDestMaskBufferPBuf, &PaintMaskZoomedPBuf, &PaintFrontPBuf}));
    // Two rooms of grey with a wall at image column 80.
    PaintBuffer* d = PaintDestinationPBuf;
    for (int y = 0; y < painttest::FH; y++)
        for (int x = 0; x < painttest::FW; x++)
            Set(d, x, y, x == 80 ? 250 : 90, x == 80 ? 250 : 90, x == 80 ? 250 : 90);
    std::memcpy(PaintFrontPBuf->Fh.buffer, d->Fh.buffer, size_t(d->Fh.size));
    const auto before = Bytes(d);
    PaintMenu = PAINT_MENU_RASTER;
    MaskMode = PAINT_MASK_OFF;
    PaintBoth = PaintShow = 0;
    PaintMedium = PAINT_MEDIUM_CLONE; // the fill takes the solid medium all the same
    PaintFillMedium = 0;
    PaintBoundaryFill = 0;
    PaintFillColourSpace = 0;
    PaintColor = {200, 10, 20, 255};
    FillRangeNumeric.value = 10, FillSoftnessNumeric.value = 0;
    CanvasModified = ScreenModified = 0;
    PaintDisplayCanvas(d, GL_FRONT, TILE_DUMMY, 1);

    float sx, sy;
    p_worldToScreen(TILE_DUMMY, 100.0f, 60.0f, &sx, &sy);
    PointerX = short(sx), PointerY = short(sy);
    p_fillAtPointer(d, d);
    EXPECT_EQ(CanvasModified, 1);
    EXPECT_EQ(Get(d, 120, 10, 0), 200) << "the right room, in the paint colour";
    EXPECT_EQ(Get(d, 120, 10, 1), 10);
    EXPECT_EQ(Get(d, 40, 10, 0), 90) << "the left room stays";
    EXPECT_EQ(Get(d, 80, 10, 0), 250) << "the wall stays";
    EXPECT_EQ(Bytes(PaintUndoPBuf), before);
    EXPECT_EQ(PaintMedium, PAINT_MEDIUM_CLONE) << "the medium is put back";

    // A press off the canvas does nothing.
    const auto filled = Bytes(d);
    CanvasModified = 0;
    PointerX = short(zp.x2 + 20), PointerY = short(zp.y2 + 20);
    p_fillAtPointer(d, d);
    EXPECT_EQ(Bytes(d), filled);
    EXPECT_EQ(CanvasModified, 0);
}

} // namespace
