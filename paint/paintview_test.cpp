// The paint canvas on the screen: the redraw's overlays against a model of the blend (the mask
// tinted at its transparency, a second picture at exactly half strength, alpha back at 1.0
// afterwards), the destination-with-mask picture and what GL_BACK holds after it is made, a
// stroke undone and redone through the canvas read-back, a press in fill mode and in auto-paint
// mode through the page's canvas pick, and where the cursor's circles go.
#include "paint/paintgltest.h"

#include "base/message.h"
#include "base/testhome.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "paint/paintauto.h"
#include "paint/paintbrushtest.h"
#include "paint/paintfilltool.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintraster.h"
#include "paint/painttransform.h"
#include "paint/paintview.h"

#include <cstring>

namespace {

using namespace painttest;

// Runs each test at the depth given as parameter. The tests construct the Canvas themselves and
// then call Ready, which needs it; since it is local to the test body, it is already destroyed
// when TearDown runs.
class PaintView : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
    }
    // Stops with false at the first step that fails, so callers assert on it. The steps build on
    // each other: the canvas rectangle zp is needed for the tiling, the buffers have to be
    // allocated before they can be taken, and they have to be held before Fill writes into them.
    bool Ready(Canvas& canvas) {
        if (!canvas.ok) return false;
        PaintScreen(0, 0);
        zp = *PaintGetZPCanvas();
        if (TileInitScreen(&zp, FW, FH, 1) != 1) return false;
        PaintAllocateBuffers(PAINT_BUF_FRAME, 8);
        if (!buffers.Take({&PaintDestinationPBuf, &PaintMaskPBuf, &PaintShowPBuf, &PaintRevealPBuf,
                           &PaintUndoPBuf, &PaintUndoMaskPBuf}))
            return false;
        lim = ClrGetLmt();
        // Three different seeds keep the pictures apart, so that a redraw reading the wrong buffer
        // misses the model.
        Fill(PaintDestinationPBuf, 1);
        Fill(PaintMaskPBuf, 2);
        Fill(PaintShowPBuf, 3);
        // The tint differs in each colour channel, full red, half green and no blue, which makes
        // exchanged channels visible.
        MaskColor = {uint16_t(lim), uint16_t(lim / 2), 0, 0};
        PaintMaskTransparencyValue = 0.5f;
        PaintMenu = PAINT_MENU_RASTER;
        PaintShow = PaintBoth = 0;
        PaintShowSource = 1;
        MaskMode = PAINT_MASK_OFF;
        ScreenModified = CanvasModified = MaskModified = 0;
        return true;
    }
    // The hooks and modes are globals that outlive a test. Without this reset the next test would
    // run with the previous one's lambdas, canvas mode or mask mode.
    void TearDown() override {
        buffers.Release();
        PaintEngineHook = {};
        PaintAutoHook = {};
        PaintFillAtPointerHook = PaintAutoPaintHook = nullptr;
        PaintCanvasMode = 1;
        paintAutoType = PAINT_AUTO_RASTER;
        paintAutoPoll = 0;
        MaskMode = PAINT_MASK_OFF;
        PaintShow = 0;
        PaintFreeBrushes();
    }
    // Writes straight into the buffer's memory without going through GL. The buffer must hold at
    // least as many bytes as the noise picture.
    void Fill(PaintBuffer* b, unsigned seed) {
        const auto noise = Canvas::Noise(FW, FH, seed);
        std::memcpy(b->Fh.buffer, noise.data(), noise.size());
    }
    // Channel c of pixel i of an RGBA image of the program depth, in channel units.
    int At(const std::vector<uint8_t>& v, size_t i, int c) const {
        if (lim == 255) return v[i * 4 + size_t(c)];
        // Deeper pixels are 16-bit words with the value in the upper 12 bits, so a stored 16000
        // reads as 1000.
        return reinterpret_cast<const uint16_t*>(v.data())[i * 4 + size_t(c)] >> 4;
    }
    // Returns a copy of all the bytes, alpha included, so a snapshot stays valid when the buffer
    // is painted on later.
    std::vector<uint8_t> Pixels(PaintBuffer* b) const {
        const auto* p = static_cast<const uint8_t*>(b->Fh.buffer);
        return {p, p + b->Fh.size};
    }
    // The largest difference between the canvas and the model over the colour channels.
    template <typename Model>
    int Worst(const std::vector<uint8_t>& screen, Model model) const {
        // The buffers are read at the time of the call, so they must still hold what the canvas
        // was drawn from. The model receives the destination, the mask's first channel whatever c
        // is, the show picture and the channel number. The image passed in must be FW x FH, since
        // one index serves all four pictures.
        const auto d = Pixels(PaintDestinationPBuf), m = Pixels(PaintMaskPBuf),
                   s = Pixels(PaintShowPBuf);
        int worst = 0;
        for (size_t i = 0; i < size_t(FW) * FH; i++)
            for (int c = 0; c < 3; c++)
                worst = std::max(worst, std::abs(At(screen, i, c) -
                                                 model(At(d, i, c), At(m, i, 0), At(s, i, c), c)));
        return worst;
    }
    TestHome home;
    Rect zp{};
    // Full value of a channel. 255 means byte pixels, and any other value makes At read 16-bit
    // words.
    int lim = 255;
    LockedBuffers buffers;
};

TEST_P(PaintView, RedrawDrawsTheDestinationThenTheMaskTintOrTheShowPicture) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    const int tint[3] = {MaskColor.r, MaskColor.g, MaskColor.b};
    const int tol = lim == 255 ? 2 : 3;
    // The expected overlay follows an order of precedence: mask draw gives the tint whatever the
    // show settings are; otherwise a show gives the tint for source 0 and the picture for source
    // 1. Mask use alone draws nothing over the destination.
    struct Case {
        const char* what;
        int maskMode, show, showSource;
        float transparency;
        int overlay; // 0 none, 1 the mask tint, 2 the show picture at half strength
    } cases[] = {
        {"mask draw, show off", PAINT_MASK_DRAW, 0, 1, 0.5f, 1},
        {"mask draw at full transparency", PAINT_MASK_DRAW, 0, 1, 1.0f, 1},
        {"mask use, show off", PAINT_MASK_USE, 0, 1, 0.5f, 0},
        {"show of the mask", PAINT_MASK_OFF, 1, 0, 0.5f, 1},
        {"show of a picture", PAINT_MASK_OFF, 1, 1, 0.5f, 2},
        {"mask draw wins over show", PAINT_MASK_DRAW, 1, 1, 0.5f, 1},
    };
    for (const Case& c : cases) {
        MaskMode = c.maskMode;
        PaintShow = c.show;
        PaintShowSource = c.showSource;
        PaintMaskTransparencyValue = c.transparency;
        // The canvas starts from something else entirely.
        PaintClearBuffer(&PaintRevealPBuf->Fh, {0, 0, 0, 0});
        // Without this the front buffer would still hold the previous case's result, and a redraw
        // that drew nothing could pass.
        PaintDisplayCanvas(PaintRevealPBuf, GL_FRONT, TILE_DUMMY, 1);
        PaintDoRedrawCanvas();
        const auto screen = Canvas::Read(GL_FRONT, zp);
        const int worst = Worst(screen, [&](int d, int m, int s, int ch) {
            switch (c.overlay) {
            case 1: {
                // With lim 255, a mask value of 102 at transparency 0.5 gives a = 0.4 x 0.5 = 0.2.
                // A tint of 255 over a destination of 100 then becomes 51 + 80 = 131.
                const float a = float(m) / float(lim) * c.transparency;
                return int(std::lround(float(tint[ch]) * a + float(d) * (1 - a)));
            }
            case 2:
                // Halves round up, so 3 and 6 give 5; the tolerance of 1 below also accepts
                // rounding down.
                return (s + d + 1) / 2;
            default:
                return d;
            }
        });
        EXPECT_LE(worst, c.overlay == 2 ? 1 : tol) << c.what;
        if (c.overlay == 2) {
            // Alpha is back at full inside the canvas.
            int lowAlpha = 0;
            for (size_t i = 0; i < size_t(FW) * FH; i++)
                if (At(screen, i, 3) != lim) lowAlpha++;
            EXPECT_EQ(lowAlpha, 0) << c.what;
        }
    }
}

TEST_P(PaintView, DestinationWithMaskKeepsOrReloadsTheDabSource) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    PaintBuffer* result = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_NE(result, nullptr);
    const int tint[3] = {MaskColor.r, MaskColor.g, MaskColor.b};
    // The show value is ignored and is there only to fit the call Worst makes. The transparency is
    // read when the model runs, so it must not change between making the picture and comparing it.
    auto composite = [&](int d, int m, int, int ch) {
        const float a = float(m) / float(lim) * PaintMaskTransparencyValue;
        return int(std::lround(float(tint[ch]) * a + float(d) * (1 - a)));
    };
    // The whole display is compared and not just the canvas, so the first call must also leave the
    // area around the canvas in GL_BACK as it was.
    const Rect display = PaintGetDisplay();
    // GL_BACK holds the dab source (the reveal) before.
    PaintClearBuffer(&PaintRevealPBuf->Fh, {0, uint16_t(lim), 0, uint16_t(lim)});
    PaintDisplayCanvas(PaintRevealPBuf, GL_BACK, TILE_DUMMY, 1);
    const auto backBefore = Canvas::Read(GL_BACK, display);

    PaintMakeDestMaskBuffer(PaintDestinationPBuf, result, PaintMaskPBuf, MaskColor);
    EXPECT_LE(Worst(Pixels(result), composite), lim == 255 ? 2 : 3);
    EXPECT_EQ(Canvas::Read(GL_BACK, display), backBefore) << "kept in a work buffer";

    // With every buffer taken GL_BACK is loaded with the dab source again, not left holding
    // the composites.
    std::vector<PaintBuffer*> rest;
    // Taking buffers until null comes back leaves no work buffer to save GL_BACK in, which forces
    // the second way of restoring it. The result buffer was locked earlier and stays usable.
    while (PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_WIDE))
        rest.push_back(b);
    while (PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME))
        rest.push_back(b);
    // Setting up the dab source again depends on the current settings; with the mask off and a
    // solid medium it is expected to be the reveal.
    MaskMode = PAINT_MASK_OFF;
    PaintMedium = PAINT_MEDIUM_SOLID;
    PaintDisplayCanvas(PaintRevealPBuf, GL_BACK, TILE_DUMMY, 1);
    PaintMakeDestMaskBuffer(PaintDestinationPBuf, result, PaintMaskPBuf, MaskColor);
    EXPECT_LE(Worst(Pixels(result), composite), lim == 255 ? 2 : 3);
    const auto zpBack = Canvas::Read(GL_BACK, zp);
    const auto reveal = Pixels(PaintRevealPBuf);
    int wrong = 0;
    for (size_t i = 0; i < size_t(FW) * FH; i++)
        for (int c = 0; c < 3; c++)
            if (std::abs(At(zpBack, i, c) - At(reveal, i, c)) > 1) wrong++;
    EXPECT_EQ(wrong, 0) << "GL_BACK holds the reveal again";
    // These buffers are not in the fixture's list, so they have to be handed back here.
    for (PaintBuffer* b : rest)
        PaintReleaseBuffer(b);
    PaintReleaseBuffer(result);
}

TEST_P(PaintView, AStrokeOnTheCanvasIsUndoneAndRedone) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    // The undo copies are taken through these hooks. Here each is a plain copy of the buffer as it
    // stands before the stroke reaches it.
    PaintEngineHook.updateUndo = [] { p_bufcpy(PaintUndoPBuf, PaintDestinationPBuf); };
    PaintEngineHook.updateMaskUndo = [] { p_bufcpy(PaintUndoMaskPBuf, PaintMaskPBuf); };
    MakeTableBrush(8, std::vector<int>(64, 255), FullMap());
    BrushSizeNumeric.value = 10;
    BrushRateNumeric.value = 1;
    SetDrawBrushFunctions();
    PaintMedium = PAINT_MEDIUM_SOLID;
    PaintColor = {uint16_t(lim), 0, 0, uint16_t(lim)};
    // Starts from the current settings and then fixes the fields this test depends on. It must be
    // complete before PaintMakePrepare, which builds the reveal from it.
    PaintContext c;
    PaintGetContext(&c);
    c.medium = PAINT_MEDIUM_SOLID;
    c.mask_mode = PAINT_MASK_OFF;
    c.brush_colour = 100;
    c.filter = 0;
    c.both = c.show = 0;
    PaintRedrawCanvas();
    ASSERT_EQ(PaintMakePrepare(TILE_DUMMY, &c), 1);
    const auto before = Pixels(PaintDestinationPBuf);
    PaintScreen(0, 0);
    PaintLineOnCanvas(int16_t(zp.x1 + 20), int16_t(zp.y1 + 40), int16_t(zp.x1 + 140),
                      int16_t(zp.y1 + 80), 50);
    PaintCanvasStroke(&c, &zp);
    // At this point the stroke is on the screen and still has to be read back into the
    // destination.
    ASSERT_EQ(ScreenModified, 1);
    // Undo reads the stroke off the screen first, then exchanges.
    PaintUndo();
    EXPECT_EQ(Pixels(PaintDestinationPBuf), before);
    const auto stroke = Pixels(PaintUndoPBuf);
    // Guards the comparisons around it: had the stroke left no mark, undo and redo would pass
    // without doing anything.
    EXPECT_NE(stroke, before);
    // Undo exchanges the two buffers, so a second call is the redo.
    PaintUndo();
    EXPECT_EQ(Pixels(PaintDestinationPBuf), stroke);
    // The canvas shows what the destination holds after a redraw.
    PaintDoRedrawCanvas();
    EXPECT_EQ(Canvas::Read(GL_FRONT, zp), stroke);
}

TEST_P(PaintView, AFillPressFillsThePressedRegionOnTheCanvasAndIsUndone) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    PaintInstallCanvasTools();
    // Two regions: the left half darker than the right by far more than the fill's range.
    const uint16_t dark = uint16_t(lim * 35 / 100), light = uint16_t(lim * 63 / 100);
    PaintClearBuffer(&PaintDestinationPBuf->Fh, {dark, dark, dark, uint16_t(lim)});
    for (int y = 0; y < FH; y++)
        for (int x = FW / 2; x < FW; x++) {
            unsigned char* p = FrameHeaderPixel(&PaintDestinationPBuf->Fh, x, y);
            for (int c = 0; c < 3; c++)
                if (lim == 255)
                    p[c] = uint8_t(light);
                else
                    reinterpret_cast<uint16_t*>(p)[c] = uint16_t(light << 4);
        }
    PaintMedium = PAINT_MEDIUM_SOLID;
    PaintFillMedium = PaintBoundaryFill = PaintFillColourSpace = 0;
    PaintFillChannelR = PaintFillChannelG = PaintFillChannelB = 1;
    FillRangeNumeric.value = lim / 25, FillSoftnessNumeric.value = 0;
    PaintColor = {uint16_t(lim), 0, uint16_t(lim / 2), uint16_t(lim)};
    // Mode 4 makes PaintCanvas run the fill entry installed above; the auto paint test uses mode 3
    // in the same way.
    PaintCanvasMode = 4;
    PaintDoRedrawCanvas();
    const auto before = Pixels(PaintDestinationPBuf);

    float sx, sy;
    // The pointer is in screen pixels, so the image point is mapped first. Three quarters of the
    // width lies well inside the lighter right half.
    p_worldToScreen(TILE_DUMMY, float(FW * 3 / 4), float(FH / 2), &sx, &sy);
    PointerX = short(sx), PointerY = short(sy);
    PaintCanvas();
    const auto filled = Pixels(PaintDestinationPBuf);
    // Indexed by whether x is in the right half: row 0 is the untouched left, row 1 the paint
    // colour. The comparison is exact, which a softness of 0 allows.
    const int want[2][3] = {{dark, dark, dark}, {lim, 0, lim / 2}};
    int wrong = 0;
    for (int y = 0; y < FH; y++)
        for (int x = 0; x < FW; x++)
            for (int c = 0; c < 3; c++)
                wrong += At(filled, size_t(y) * FW + size_t(x), c) != want[x >= FW / 2][c];
    EXPECT_EQ(wrong, 0) << "the pressed half takes the paint colour, the other stays";
    EXPECT_EQ(CanvasModified, 1);
    const auto screen = Canvas::Read(GL_FRONT, zp);
    int unshown = 0;
    for (size_t i = 0; i < size_t(FW) * FH; i++)
        for (int c = 0; c < 3; c++)
            unshown += At(screen, i, c) != At(filled, i, c);
    EXPECT_EQ(unshown, 0) << "the canvas shows the fill";

    PaintUndo();
    EXPECT_EQ(Pixels(PaintDestinationPBuf), before);
}

TEST_P(PaintView, AnAutoPaintPressPaintsFromAFreshRevealAndMarksTheCanvas) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    PaintInstallCanvasTools();
    // The pen hooks return at once, so the run neither waits for a pen nor pauses between dabs.
    PaintAutoHook.penRead = [] { return 0; };
    PaintAutoHook.waitPenUp = [] {};
    PaintAutoHook.pause = [] {};
    MakeTableBrush(8, std::vector<int>(64, 255), FullMap());
    BrushSizeNumeric.value = 10;
    BrushRateNumeric.value = 1;
    SetDrawBrushFunctions();
    PaintMedium = PAINT_MEDIUM_SOLID;
    PaintFilter = 0;
    BrushColorNumeric.value = 100;
    PaintColor = {uint16_t(lim), 0, 0, uint16_t(lim)};
    paintAutoType = PAINT_AUTO_RANDOM;
    paintAutoRandomNumeric.value = 200;
    // A clear mask in use: the dabs lay down the prepared reveal, the paint colour everywhere.
    MaskMode = PAINT_MASK_USE;
    PaintClearBuffer(&PaintMaskPBuf->Fh, {0, 0, 0, 0});
    PaintCanvasMode = 3;
    PaintDoRedrawCanvas();
    // The dab source is still the picture itself (the colour changed since the last
    // preparation): dabs from it would leave the canvas as it is.
    PaintDisplayCanvas(PaintDestinationPBuf, GL_BACK, TILE_DUMMY, 1);
    // Only marks the preparation as due. PaintCanvas has to run it before the first dab, or the
    // dabs would copy the picture onto itself and the count below would stay near zero.
    PaintQueuePrepare();
    const auto before = Pixels(PaintDestinationPBuf);

    PaintCanvas();
    EXPECT_EQ(CanvasModified, 1);
    EXPECT_EQ(paintAutoRunning, 0);
    const auto screen = Canvas::Read(GL_FRONT, zp);
    int painted = 0;
    // Counts pixels that show exactly the paint colour now and did not before, so noise that
    // happened to match is left out. The dabs fall at random, hence a lower bound of a tenth and
    // no exact figure.
    for (size_t i = 0; i < size_t(FW) * FH; i++)
        painted += At(screen, i, 0) == lim && At(screen, i, 1) == 0 && At(screen, i, 2) == 0 &&
                   (At(before, i, 0) != lim || At(before, i, 1) != 0 || At(before, i, 2) != 0);
    EXPECT_GT(painted, FW * FH / 10) << "the paint colour lies over much of the canvas";
    EXPECT_EQ(Pixels(PaintUndoPBuf), before) << "the undo copy is the picture before";
}

// Runs every PaintView test twice, once with byte pixels and once with 16-bit words.
INSTANTIATE_TEST_SUITE_P(Depths, PaintView, ::testing::Values(8, 16));

TEST(PaintCursorCircles, TheCloneCircleFollowsTheOffsetAndTheZoom) {
    struct Case {
        int medium;
        int16_t cloneX, cloneY;
        int count;
        float x2, y2; // with no viewer the applied zoom counts as 1
    } cases[] = {
        {PAINT_MEDIUM_SOLID, 10, 0, 1, 100, 50},
        {PAINT_MEDIUM_CLONE, 10, -4, 2, 110, 46},
        {PAINT_MEDIUM_RECURSIVE_CLONE, -3, 7, 2, 97, 57},
    };
    // The second centre is the cursor plus the clone offset: (100 + 10, 50 - 4) = (110, 46) and
    // (100 - 3, 50 + 7) = (97, 57). With the solid medium the offset is ignored, the count is 1
    // and the second centre equals the first.
    for (const Case& c : cases) {
        PaintMedium = c.medium;
        CloneX = c.cloneX, CloneY = c.cloneY;
        float x2, y2;
        EXPECT_EQ(PaintCursorCircles(100, 50, &x2, &y2), c.count) << c.medium;
        EXPECT_FLOAT_EQ(x2, c.x2) << c.medium;
        EXPECT_FLOAT_EQ(y2, c.y2) << c.medium;
    }
    PaintMedium = PAINT_MEDIUM_SOLID;
    CloneX = CloneY = 0;
}

TEST(PaintCursorState, NothingIsDrawnOrRemovedWhileTheCursorIsDisabled) {
    // Disabled: neither draw nor remove touches the overlay or the flag.
    PaintSetCursorEnable(0);
    // The flag is set by hand because no cursor has been drawn. An enabled removal would clear it,
    // so finding it still 1 shows that the call returned early.
    PaintCursor = 1;
    RemovePaintCursor();
    EXPECT_EQ(PaintCursor, 1);
    PaintCursor = 0;
    DrawPaintCursor();
    EXPECT_EQ(PaintCursor, 0);
    // The enable switch is global, so it is turned on again for whatever runs next.
    PaintSetCursorEnable(1);
}

} // namespace
