// Strokes on the canvas, read back into the destination and mask and compared with a model of
// the compositing: a line stroke of an opaque square brush in each reveal medium under each mask
// mode, the colour amount 0, a morph that does not move, recursive clone picking up its own
// paint, the stamp without a stamp, and the refusals that leave canvas and buffers untouched.
#include "paint/paintgltest.h"

#include "base/message.h"
#include "base/testhome.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "paint/paintbrushtest.h"
#include "paint/paintflow.h"
#include "paint/paintgl.h"
#include "paint/paintpainters.h"
#include "paint/paintraster.h"
#include "paint/painttransform.h"

#include <cstring>
#include <functional>

namespace {

using namespace painttest;

class PaintMedia : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
    }
    // Buffers of the roster, a destination of noise, a mask whose left half is set.
    bool Ready(Canvas& canvas) {
        if (!canvas.ok) return false;
        PaintScreen(0, 0);
        zp = *PaintGetZPCanvas();
        if (TileInitScreen(&zp, FW, FH, 1) != 1) return false;
        PaintAllocateBuffers(PAINT_BUF_FRAME, 10);
        if (!buffers.Take({&PaintDestinationPBuf, &PaintMaskPBuf, &PaintRevealPBuf,
                           &PaintDestMaskBufferPBuf, &PaintMaskZoomedPBuf, &PaintFrontPBuf}))
            return false;
        lim = ClrGetLmt();
        const auto noise = Canvas::Noise(FW, FH, 9);
        std::memcpy(PaintDestinationPBuf->Fh.buffer, noise.data(), noise.size());
        const auto front = Canvas::Noise(FW, FH, 10);
        std::memcpy(PaintFrontPBuf->Fh.buffer, front.data(), front.size());
        PaintClearBuffer(&PaintMaskPBuf->Fh, {0, 0, 0, uint16_t(lim)});
        for (int y = 0; y < FH; y++)
            for (int x = 0; x < FW / 2; x++)
                Set(PaintMaskPBuf, x, y, 0, lim);
        MakeTableBrush(8, std::vector<int>(64, 255), FullMap());
        BrushSizeNumeric.value = 10; // 11-pixel dabs
        BrushRateNumeric.value = 1;
        BrushDirectionSource = PAINT_SOURCE_OFF;
        SetDrawBrushFunctions();
        CloneX = 7, CloneY = 3;
        PaintContAirbrush = 0;
        PaintMenu = PAINT_MENU_RASTER;
        PaintBoth = PaintShow = 0;
        ScreenModified = CanvasModified = MaskModified = 0;
        return true;
    }
    void TearDown() override {
        buffers.Release();
        PaintFreeBrushes();
    }
    int Get(PaintBuffer* b, int x, int y, int c) const {
        const auto* p = static_cast<const uint8_t*>(b->Fh.buffer) + size_t(y) * b->Fh.rowInc +
                        size_t(x) * b->Fh.inc;
        return lim == 255 ? p[c] : reinterpret_cast<const uint16_t*>(p)[c] >> 4;
    }
    void Set(PaintBuffer* b, int x, int y, int c, int v) const {
        auto* p =
            static_cast<uint8_t*>(b->Fh.buffer) + size_t(y) * b->Fh.rowInc + size_t(x) * b->Fh.inc;
        if (lim == 255)
            p[c] = uint8_t(v);
        else
            reinterpret_cast<uint16_t*>(p)[c] = uint16_t(v << 4);
    }
    // Pixels of b that differ from the image before (same layout) by more than one level in
    // red, green or blue; first receives the first such pixel.
    int Differ(PaintBuffer* b, const std::vector<uint8_t>& before, int* first = nullptr) const {
        PaintBuffer was = *b;
        was.Fh.buffer = const_cast<uint8_t*>(before.data());
        int n = 0;
        for (int y = 0; y < FH; y++)
            for (int x = 0; x < FW; x++)
                for (int ch = 0; ch < 3; ch++)
                    if (std::abs(Get(b, x, y, ch) - Get(&was, x, y, ch)) > 1) {
                        if (n == 0 && first) *first = y * FW + x;
                        n++;
                        break;
                    }
        return n;
    }
    std::vector<uint8_t> Pixels(PaintBuffer* b) const {
        const auto* p = static_cast<const uint8_t*>(b->Fh.buffer);
        return {p, p + b->Fh.size};
    }
    // The image pixels the dabs of a line from image (x1, y1) to (x2, y2) cover: found by
    // running the flow once (the flow's own test checks its samples).
    // With inRect, only where the dab's alpha and its integer rectangle (which a patch or stamp
    // fills) meet.
    std::vector<uint8_t> Covered(int x1, int y1, int x2, int y2, bool inRect = false) const {
        std::vector<uint8_t> cov(size_t(FW) * FH, 0);
        PaintLineOnCanvas(int16_t(zp.x1 + x1), int16_t(zp.y1 + y1), int16_t(zp.x1 + x2),
                          int16_t(zp.y1 + y2), 50);
        const int size = PaintGetBrushSizeInPixels(BrushSizeNumeric.value);
        while (PointerFlowFunction()) {
            // The dab's square: centre at the pen plus the screen matrix's 0.375.
            const float cx = FloatPointerX + 0.375f - zp.x1, cy = FloatPointerY + 0.375f - zp.y1;
            const int rx = PointerX - zp.x1 - size / 2, ry = PointerY - zp.y1 - size / 2;
            for (int y = 0; y < FH; y++)
                for (int x = 0; x < FW; x++)
                    if (x + 0.5f > cx - size / 2.0f && x + 0.5f < cx + size / 2.0f &&
                        y + 0.5f > cy - size / 2.0f && y + 0.5f < cy + size / 2.0f &&
                        (!inRect || (x >= rx && x < rx + size && y >= ry && y < ry + size)))
                        cov[size_t(y) * FW + size_t(x)] = 1;
        }
        return cov;
    }
    // Prepares, shows the destination, paints the line and reads the canvas back.
    void Stroke(const PaintContext& c, int x1, int y1, int x2, int y2) {
        PaintDisplayCanvas(PaintDestinationPBuf, GL_FRONT, TILE_DUMMY, 1);
        PrepareBuffers(TILE_DUMMY, &c);
        PaintScreen(0, 0);
        PaintLineOnCanvas(int16_t(zp.x1 + x1), int16_t(zp.y1 + y1), int16_t(zp.x1 + x2),
                          int16_t(zp.y1 + y2), 50);
        PaintCanvasStroke(&c, &zp);
        PaintSaveBuffers();
    }
    PaintContext Context(int medium, int maskMode) {
        PaintMedium = medium;
        MaskMode = maskMode;
        PaintContext c;
        PaintGetContext(&c);
        c.medium = medium;
        c.mask_mode = maskMode;
        c.paint_colour = {uint16_t(lim), 0, uint16_t(lim / 2), uint16_t(lim)};
        c.mask_value = 100;
        c.brush_colour = 100;
        c.brush_colour_source = PAINT_SOURCE_TARGET;
        c.filter = 0;
        c.both = c.show = 0;
        return c;
    }
    TestHome home;
    Rect zp{};
    int lim = 255;
    LockedBuffers buffers;
};

TEST_P(PaintMedia, RevealMediaUnderEachMaskModeMatchTheModel) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    const auto before = Pixels(PaintDestinationPBuf);
    const auto maskBefore = Pixels(PaintMaskPBuf);
    // Keep the original pictures for the model.
    std::vector<uint8_t> dest = before;
    PaintBuffer original = *PaintDestinationPBuf;
    original.Fh.buffer = dest.data();
    // A stroke across the mask's edge (x = 80), away from the frame's edges.
    const int x1 = 40, y1 = 60, x2 = 120, y2 = 60;
    // Painted where the dab's alpha is; copied where the alpha and the dab's integer
    // rectangle meet (a dab at a sub-pixel position reaches one column or row beyond it).
    const auto cov = Covered(x1, y1, x2, y2);
    const auto covRect = Covered(x1, y1, x2, y2, true);
    std::vector<uint8_t> maskCopy = maskBefore;
    PaintBuffer maskOrig = *PaintMaskPBuf;
    maskOrig.Fh.buffer = maskCopy.data();
    // The clone source at (x, y) + offset where it lies in the picture, else the picture.
    auto cloned = [&](PaintBuffer* b, int x, int y, int c) {
        const int sx = x + CloneX, sy = y + CloneY;
        return sx < FW && sy < FH ? Get(b, sx, sy, c) : Get(b, x, y, c);
    };
    struct Medium {
        int code;
        // The medium's result at (x, y), channel c; and the value the mask takes there.
        std::function<int(int, int, int)> reveal;
        std::function<int(int, int)> target;
    } media[] = {
        {PAINT_MEDIUM_SOLID, [&](int, int, int c) { return c == 0   ? lim
                                                           : c == 1 ? 0
                                                                    : lim / 2; },
         [&](int, int) { return lim; }},
        {PAINT_MEDIUM_CLONE, [&](int x, int y, int c) { return cloned(&original, x, y, c); },
         [&](int x, int y) { return cloned(&maskOrig, x, y, 0); }},
        {PAINT_MEDIUM_RESTORE, [&](int x, int y, int c) { return Get(PaintFrontPBuf, x, y, c); },
         [&](int x, int y) { return Get(&maskOrig, x, y, 0); }},
    };
    for (const Medium& m : media) {
        for (int mode : {PAINT_MASK_OFF, PAINT_MASK_USE, PAINT_MASK_DRAW}) {
            std::memcpy(PaintDestinationPBuf->Fh.buffer, before.data(), before.size());
            std::memcpy(PaintMaskPBuf->Fh.buffer, maskBefore.data(), maskBefore.size());
            PaintContext c = Context(m.code, mode);
            if (m.code == PAINT_MEDIUM_RESTORE) c.brush_colour_source = PAINT_SOURCE_FRONT;
            Stroke(c, x1, y1, x2, y2);
            int wrong = 0, changedOutside = 0, first = -1;
            for (int y = 0; y < FH; y++)
                for (int x = 0; x < FW; x++) {
                    const bool solid = m.code == PAINT_MEDIUM_SOLID && mode != PAINT_MASK_USE;
                    const bool in = (solid ? cov : covRect)[size_t(y) * FW + size_t(x)];
                    const bool masked = x < FW / 2;
                    for (int ch = 0; ch < 3; ch++) {
                        const int was = Get(&original, x, y, ch);
                        const int now = Get(PaintDestinationPBuf, x, y, ch);
                        if (mode == PAINT_MASK_DRAW) {
                            // The picture stays; the mask (red) becomes the target, 100 percent.
                            const int mask = Get(PaintMaskPBuf, x, y, 0);
                            const int want = in ? m.target(x, y) : Get(&maskOrig, x, y, 0);
                            if (ch == 0 && std::abs(mask - want) > 1) {
                                if (first < 0) first = y * FW + x;
                                wrong++;
                            }
                            if (std::abs(now - was) > 1) changedOutside++;
                            continue;
                        }
                        int want = was;
                        if (in && !(mode == PAINT_MASK_USE && masked)) want = m.reveal(x, y, ch);
                        if (std::abs(now - want) > 1) {
                            if (in)
                                wrong++;
                            else
                                changedOutside++;
                            if (first < 0) first = y * FW + x;
                        }
                    }
                }
            EXPECT_EQ(wrong, 0) << "medium " << m.code << " mask mode " << mode << " first at "
                                << first % FW << "," << first / FW;
            EXPECT_EQ(changedOutside, 0) << "medium " << m.code << " mask mode " << mode;
            EXPECT_EQ(mode == PAINT_MASK_DRAW ? MaskModified : CanvasModified, 1);
        }
    }
}

TEST_P(PaintMedia, ColourAmountZeroAndAStillMorphChangeNothing) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    const auto before = Pixels(PaintDestinationPBuf);
    PaintContext c = Context(PaintMedium = PAINT_MEDIUM_SOLID, PAINT_MASK_OFF);
    c.brush_colour = 0;
    Stroke(c, 30, 30, 120, 90);
    int first = -1;
    EXPECT_EQ(Differ(PaintDestinationPBuf, before, &first), 0) << first % FW << "," << first / FW;

    // A morph stroke whose pen never moves: one dab per sample of a pen held still.
    PaintContext m = Context(PAINT_MEDIUM_MORPH, PAINT_MASK_OFF);
    PaintDisplayCanvas(PaintDestinationPBuf, GL_FRONT, TILE_DUMMY, 1);
    PrepareBuffers(TILE_DUMMY, &m);
    PaintScreen(0, 0);
    static int left;
    left = 5;
    PointerX = short(zp.x1 + 80), PointerY = short(zp.y1 + 60);
    FloatPointerX = PointerX, FloatPointerY = PointerY;
    PointerFlowFunction = [] {
        PointerDeltaX = PointerDeltaY = 0;
        FloatPointerDeltaX = FloatPointerDeltaY = 0;
        FloatPointerPressure = 1;
        if (left-- > 0) return 1;
        PointerFlowFunction = PointerFlowPaint;
        return 0;
    };
    PaintContAirbrush = 1;
    PaintContAirbrushDeltaTime = 0;
    PaintCanvasStroke(&m, &zp);
    PaintContAirbrush = 0;
    PaintSaveBuffers();
    EXPECT_EQ(Differ(PaintDestinationPBuf, before, &first), 0) << first % FW << "," << first / FW;
}

TEST_P(PaintMedia, RecursiveClonePicksUpItsOwnPaint) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    // A flat grey picture with one white block where the stroke starts.
    PaintClearBuffer(&PaintDestinationPBuf->Fh,
                     {uint16_t(lim / 4), uint16_t(lim / 4), uint16_t(lim / 4), uint16_t(lim)});
    for (int y = 50; y < 70; y++)
        for (int x = 20; x < 40; x++)
            for (int ch = 0; ch < 3; ch++)
                Set(PaintDestinationPBuf, x, y, ch, lim);
    CloneX = -8, CloneY = 0;      // every dab copies what lies 8 pixels behind it
    BrushRateNumeric.value = 100; // dabs closer than the offset: each takes up the last
    PaintContext c = Context(PAINT_MEDIUM_RECURSIVE_CLONE, PAINT_MASK_OFF);
    Stroke(c, 30, 60, 130, 60);
    // The white is carried along the whole line, far beyond the block.
    for (int x : {60, 90, 120})
        EXPECT_GT(Get(PaintDestinationPBuf, x, 60, 0), lim * 3 / 4) << x;
    EXPECT_EQ(Get(PaintDestinationPBuf, 90, 90, 0), lim / 4); // off the line: untouched
}

TEST_P(PaintMedia, StampWithoutAStampPaintsThePaintColourAndSaysSo) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    p_resetStampBrush();
    const auto cov = Covered(40, 60, 120, 60, true);
    PaintContext c = Context(PAINT_MEDIUM_STAMP, PAINT_MASK_OFF);
    MessageBuffer[0] = 0;
    Stroke(c, 40, 60, 120, 60);
    EXPECT_NE(std::strstr(MessageBuffer, "No stamp"), nullptr) << MessageBuffer;
    int wrong = 0;
    for (int y = 0; y < FH; y++)
        for (int x = 0; x < FW; x++)
            if (cov[size_t(y) * FW + size_t(x)])
                wrong += std::abs(Get(PaintDestinationPBuf, x, y, 0) - lim) > 1 ||
                         std::abs(Get(PaintDestinationPBuf, x, y, 1) - 0) > 1;
    EXPECT_EQ(wrong, 0);
}

TEST_P(PaintMedia, RefusedCodesAndMissingBuffersLeaveEverythingUntouched) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    PaintContext good = Context(PAINT_MEDIUM_SOLID, PAINT_MASK_OFF);
    PaintDisplayCanvas(PaintDestinationPBuf, GL_FRONT, TILE_DUMMY, 1);
    ASSERT_EQ(PrepareBuffers(TILE_DUMMY, &good), 1);
    const auto screen = Canvas::Read(GL_FRONT, zp);
    const auto reveal = Pixels(PaintRevealPBuf);
    struct Case {
        const char* what;
        void (*spoil)(PaintContext*);
    } cases[] = {
        {"medium 11", [](PaintContext* c) { c->medium = 11; }},
        {"medium -1", [](PaintContext* c) { c->medium = -1; }},
        {"mask mode 3", [](PaintContext* c) { c->mask_mode = 3; }},
        {"colour source 2", [](PaintContext* c) { c->brush_colour_source = 2; }},
    };
    for (const Case& k : cases) {
        PaintContext c = good;
        k.spoil(&c);
        MessageBuffer[0] = 0;
        EXPECT_EQ(PrepareBuffers(TILE_DUMMY, &c), 0) << k.what;
        EXPECT_NE(std::strstr(MessageBuffer, "Refused"), nullptr) << k.what;
        PaintScreen(0, 0);
        PaintLineOnCanvas(int16_t(zp.x1 + 10), int16_t(zp.y1 + 10), int16_t(zp.x1 + 90),
                          int16_t(zp.y1 + 90), 50);
        PaintCanvasStroke(&c, &zp);
        EXPECT_EQ(PointerFlowFunction, &PointerFlowPaint) << k.what;
        EXPECT_EQ(Canvas::Read(GL_FRONT, zp), screen) << k.what;
        EXPECT_EQ(Pixels(PaintRevealPBuf), reveal) << k.what;
    }
    // Every FRAME buffer taken: the smear has no temporary and refuses the stroke.
    std::vector<PaintBuffer*> hog;
    while (PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME))
        hog.push_back(b);
    PaintContext s = Context(PAINT_MEDIUM_SMEAR, PAINT_MASK_DRAW);
    MessageBuffer[0] = 0;
    PaintLineOnCanvas(int16_t(zp.x1 + 10), int16_t(zp.y1 + 10), int16_t(zp.x1 + 90),
                      int16_t(zp.y1 + 90), 50);
    MaskModified = 0;
    PaintCanvasStroke(&s, &zp);
    EXPECT_NE(std::strstr(MessageBuffer, "no temporary buffer"), nullptr) << MessageBuffer;
    EXPECT_EQ(MaskModified, 0);
    EXPECT_EQ(Canvas::Read(GL_FRONT, zp), screen);
    for (PaintBuffer* b : hog)
        PaintReleaseBuffer(b);
}

TEST_P(PaintMedia, SmearInBothModeMarksTheMaskModified) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    PaintBothRevealPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_NE(PaintBothRevealPBuf, nullptr);
    PaintContext c = Context(PAINT_MEDIUM_SMEAR, PAINT_MASK_OFF);
    c.both = 1;
    PaintBoth = 1;
    Stroke(c, 40, 60, 120, 60);
    EXPECT_EQ(MaskModified, 1);
    EXPECT_EQ(CanvasModified, 1);
    PaintBoth = 0;
    PaintReleaseBuffer(PaintBothRevealPBuf);
    PaintBothRevealPBuf = nullptr;
}

TEST_P(PaintMedia, FilterWithoutTheFilterLibraryRevealsTheUnfilteredPictureAndSaysSoOnce) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    PaintEngineHook.filterRegion = nullptr;
    const auto cov = Covered(40, 60, 120, 60, true);
    // The filter over a smear: a reveal medium now, revealing the front picture unfiltered.
    PaintContext c = Context(PAINT_MEDIUM_SMEAR, PAINT_MASK_OFF);
    c.filter = 1;
    c.brush_colour_source = PAINT_SOURCE_FRONT;
    MessageBuffer[0] = 0;
    Stroke(c, 40, 60, 120, 60);
    EXPECT_NE(std::strstr(MessageBuffer, "filter not available"), nullptr) << MessageBuffer;
    int wrong = 0;
    for (int y = 0; y < FH; y++)
        for (int x = 0; x < FW; x++)
            if (cov[size_t(y) * FW + size_t(x)])
                for (int ch = 0; ch < 3; ch++)
                    wrong += std::abs(Get(PaintDestinationPBuf, x, y, ch) -
                                      Get(PaintFrontPBuf, x, y, ch)) > 1;
    EXPECT_EQ(wrong, 0);
}

TEST_P(PaintMedia, WashAndShadeChangeThePictureUnderTheStrokeOnly) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    const auto before = Pixels(PaintDestinationPBuf);
    const auto cov = Covered(40, 60, 120, 60);
    for (int medium : {PAINT_MEDIUM_WASH, PAINT_MEDIUM_SHADE}) {
        std::memcpy(PaintDestinationPBuf->Fh.buffer, before.data(), before.size());
        PaintContext c = Context(medium, PAINT_MASK_OFF);
        Stroke(c, 40, 60, 120, 60);
        PaintBuffer was = *PaintDestinationPBuf;
        was.Fh.buffer = const_cast<uint8_t*>(before.data());
        int outside = 0, inside = 0, changed = 0;
        for (int y = 0; y < FH; y++)
            for (int x = 0; x < FW; x++) {
                bool diff = false;
                for (int ch = 0; ch < 3; ch++)
                    diff |= std::abs(Get(PaintDestinationPBuf, x, y, ch) - Get(&was, x, y, ch)) > 1;
                if (cov[size_t(y) * FW + size_t(x)]) {
                    inside++;
                    changed += diff;
                } else {
                    outside += diff;
                }
            }
        EXPECT_EQ(outside, 0) << medium;
        EXPECT_GT(changed, inside * 9 / 10) << medium;
    }
}

// Every medium under every mask mode, and with both: the stroke touches the picture or the mask
// only near its line, and sets the flags that get the right buffers saved.
TEST_P(PaintMedia, EveryMediumUnderEveryModeStaysNearItsStrokeAndFlagsWhatItChanged) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    PaintBothRevealPBuf = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_NE(PaintBothRevealPBuf, nullptr);
    const auto before = Pixels(PaintDestinationPBuf);
    const auto maskBefore = Pixels(PaintMaskPBuf);
    const int reach = 16; // half a dab, the smear's push, the morph's disc
    for (int medium = 0; medium < PAINT_MEDIUM_COUNT; medium++)
        for (int mode : {0, 2, 1, 3}) { // off, use, draw, and both
            const bool both = mode == 3;
            std::memcpy(PaintDestinationPBuf->Fh.buffer, before.data(), before.size());
            std::memcpy(PaintMaskPBuf->Fh.buffer, maskBefore.data(), maskBefore.size());
            PaintContext c = Context(medium, both ? PAINT_MASK_OFF : mode);
            c.both = both;
            PaintBoth = both;
            CanvasModified = MaskModified = 0;
            Stroke(c, 40, 60, 120, 60);
            int far = 0;
            for (int y = 0; y < FH; y++)
                for (int x = 0; x < FW; x++) {
                    if (x >= 40 - reach && x <= 120 + reach && std::abs(y - 60) <= reach) continue;
                    PaintBuffer was = *PaintDestinationPBuf;
                    was.Fh.buffer = const_cast<uint8_t*>(before.data());
                    PaintBuffer maskWas = *PaintMaskPBuf;
                    maskWas.Fh.buffer = const_cast<uint8_t*>(maskBefore.data());
                    for (int ch = 0; ch < 3; ch++)
                        far +=
                            std::abs(Get(PaintDestinationPBuf, x, y, ch) - Get(&was, x, y, ch)) > 1;
                    far += std::abs(Get(PaintMaskPBuf, x, y, 0) - Get(&maskWas, x, y, 0)) > 1;
                }
            EXPECT_EQ(far, 0) << "medium " << medium << " mode " << mode;
            // The morph warps the picture alone, also in both mode.
            const bool maskPainted =
                mode == PAINT_MASK_DRAW || (both && medium != PAINT_MEDIUM_MORPH);
            EXPECT_EQ(MaskModified, maskPainted ? 1 : 0) << "medium " << medium << " mode " << mode;
            EXPECT_EQ(CanvasModified, mode == PAINT_MASK_DRAW ? 0 : 1)
                << "medium " << medium << " mode " << mode;
        }
    PaintBoth = 0;
    PaintReleaseBuffer(PaintBothRevealPBuf);
    PaintBothRevealPBuf = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Depths, PaintMedia, testing::Values(8, 16));

} // namespace
