// The solid reveal made in memory against the GL's own blend: for colour amounts, paint colours,
// mask modes, show, and a tiling of several tiles, the preparation leaves the reveal, the
// dest-with-mask buffer and the whole back buffer byte for byte as the blended draws do.
#include "paint/paintgltest.h"

#include "base/message.h"
#include "base/testhome.h"
#include "display/tiling.h"
#include "paint/paintgl.h"
#include "paint/paintraster.h"
#include "paint/paintrevealmem.h"
#include "paint/painttransform.h"

#include <cstring>

namespace {

using namespace painttest;

// Runs one preparation twice from identical inputs, first with the in-memory switch off and then
// on, and compares the bytes each run leaves. Ready has to succeed before Prepare, because it
// takes the locked buffers that Prepare fills through the global pointers. The test parameter is
// the depth given to Canvas. The switch and the tiling are global state changed along the way, so
// TearDown puts both back even after a failed assertion.
class PaintRevealMemory : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
    }
    bool Ready(Canvas& canvas) {
        if (!canvas.ok) return false;
        PaintScreen(0, 0);
        zp = *PaintGetZPCanvas();
        PaintAllocateBuffers(PAINT_BUF_FRAME, 10);
        if (!buffers.Take({&PaintDestinationPBuf, &PaintMaskPBuf, &PaintRevealPBuf,
                           &PaintDestMaskBufferPBuf, &PaintMaskZoomedPBuf, &PaintFrontPBuf,
                           &PaintShowZoomedPBuf}))
            return false;
        // The case colours are built from this limit, so they follow the depth under test.
        lim = ClrGetLmt();
        PaintMenu = PAINT_MENU_RASTER;
        PaintBoth = PaintShow = 0;
        ScreenModified = CanvasModified = MaskModified = 0;
        return true;
    }
    void TearDown() override {
        buffers.Release();
        PaintRevealInMemory(1);
        TileInitScreen(&zp, FW, FH, 1);
    }
    // A copy, because the next Prepare overwrites the same buffers.
    static std::vector<uint8_t> Pixels(PaintBuffer* b) {
        const auto* p = static_cast<const uint8_t*>(b->Fh.buffer);
        return {p, p + b->Fh.size};
    }
    struct Result {
        std::vector<uint8_t> reveal, destMask, back;
    };
    // The preparation from the same pictures and the same back buffer, in memory or not.
    Result Prepare(const PaintContext& c, bool inMemory) {
        const auto dest = Canvas::Noise(FW, FH, 21), mask = Canvas::Noise(FW, FH, 22);
        std::memcpy(PaintDestinationPBuf->Fh.buffer, dest.data(), dest.size());
        std::memcpy(PaintMaskPBuf->Fh.buffer, mask.data(), mask.size());
        // Cleared so that a run which writes nothing can't pass on the previous run's identical
        // leftovers.
        for (PaintBuffer* b : {PaintRevealPBuf, PaintDestMaskBufferPBuf})
            std::memset(b->Fh.buffer, 0, size_t(b->Fh.size));
        const Rect screen = {0, 0, W - 1, H - 1};
        // Noise over the whole screen, not just the canvas, makes a stray write outside the tiles
        // show up in the comparison.
        Canvas::Write(GL_BACK, screen, Canvas::Noise(W, H, 23));
        PaintRevealInMemory(inMemory ? 1 : 0);
        // EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value.
        EXPECT_EQ(PrepareBuffers(TILE_DUMMY, &c), 1);
        return {Pixels(PaintRevealPBuf), Pixels(PaintDestMaskBufferPBuf),
                Canvas::Read(GL_BACK, screen)};
    }
    TestHome home;
    Rect zp{};
    int lim = 255;
    LockedBuffers buffers;
};

TEST_P(PaintRevealMemory, PreparationMatchesTheBlendedDrawsByteForByte) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    struct Case {
        const char* what;
        int amount, maskMode, show;
        PaintColour colour;
        bool tiled; // several small tiles inside the canvas
    };
    const uint16_t l = uint16_t(lim);
    // The amounts stay within 0 to 99, the range PaintSolidRevealInMemory accepts; the second and
    // third cases are its two ends.
    const Case cases[] = {
        {"half, mask off", 50, PAINT_MASK_OFF, 0, {l, 0, uint16_t(l / 2), l}, false},
        {"none of the colour", 0, PAINT_MASK_OFF, 0, {l, l, l, l}, false},
        {"nearly all of it", 99, PAINT_MASK_OFF, 0, {1, uint16_t(l - 1), 77, 0}, false},
        {"a third, odd colour", 33, PAINT_MASK_OFF, 0, {200, 13, 254, 9}, false},
        {"mask use", 40, PAINT_MASK_USE, 0, {l, 0, 0, l}, false},
        {"show on", 60, PAINT_MASK_OFF, 1, {0, l, 0, l}, false},
        {"mask draw", 25, PAINT_MASK_DRAW, 0, {0, 0, l, l}, false},
        {"several tiles", 70, PAINT_MASK_OFF, 0, {l, uint16_t(l / 3), 0, l}, true},
        {"several tiles, mask use", 45, PAINT_MASK_USE, 0, {9, 99, 199, l}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.tiled) {
            // Corners are inclusive, so this is 64 by 48 pixels. A tile under 16 by 32 has no room
            // for the two ramps and would be declined.
            const Rect small = {zp.x1 + 10, zp.y1 + 8, zp.x1 + 10 + 63, zp.y1 + 8 + 47};
            ASSERT_EQ(TileInitScreen(&small, FW, FH, 1), 1);
            ASSERT_GT(TileGetNbTiles(), 1);
        } else {
            ASSERT_EQ(TileInitScreen(&zp, FW, FH, 1), 1);
        }
        PaintContext c;
        PaintGetContext(&c);
        c.medium = PAINT_MEDIUM_SOLID;
        c.mask_mode = k.maskMode;
        c.paint_colour = k.colour;
        c.mask_colour = {l, 0, 0, l};
        c.mask_transparent = 1;
        // A percentage: 33 puts 0.33 into the destination alpha.
        c.brush_colour = k.amount;
        c.brush_colour_source = PAINT_SOURCE_TARGET;
        c.filter = 0;
        c.both = 0;
        c.show = k.show;
        PaintShowSource = 0;
        const Result gl = Prepare(c, false);
        // The count runs for the life of the program, so it is read between the two runs and only
        // its growth matters.
        const long before = PaintRevealMemoryTiles();
        const Result mem = Prepare(c, true);
        // 8-bit buffers outside mask draw take the memory path; the 16-bit ones keep the GL's.
        const bool expected = GetParam() == 8 && k.maskMode != PAINT_MASK_DRAW;
        // Without this check, a memory path that declined every tile would fall back to the GL and
        // still match byte for byte.
        EXPECT_EQ(PaintRevealMemoryTiles() > before, expected);
        EXPECT_TRUE(gl.reveal == mem.reveal);
        EXPECT_TRUE(gl.destMask == mem.destMask);
        EXPECT_TRUE(gl.back == mem.back);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PaintRevealMemory, testing::Values(8, 16));

} // namespace
