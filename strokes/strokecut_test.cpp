// Cuts: the even-sized box, the frame cut with and without the mask, and on the canvas the
// selected strokes, the mask, a sequence over the frames and the rectangle and polygon drawn for
// a cut; a frame paste moved and tacked.
#include "strokes/strokecut.h"

#include "paint/paintbuf.h"
#include "paint/paintstate.h"
#include "strokes/paste.h"
#include "strokes/stroketest.h"

#include <vector>

namespace {

TEST(StrokeCut, BoxesAreMadeEven) {
    const struct {
        int min, max, origin, last, wantMin, wantMax;
    } cases[] = {
        {10, 16, 0, 159, 10, 17},     // 7 pixels give 8, growing right
        {10, 17, 0, 159, 10, 17},     // already even
        {153, 159, 0, 159, 152, 159}, // at the right edge: grows left
        {0, 0, 0, 0, 1, 0},           // a one-pixel frame: moves in, empty
        {5, 5, 5, 5, 6, 5},
    };
    for (const auto& c : cases) {
        int a = c.min, b = c.max;
        p_evenCutBox(&a, &b, c.origin, c.last);
        EXPECT_EQ(a, c.wantMin) << c.min << ".." << c.max;
        EXPECT_EQ(b, c.wantMax) << c.min << ".." << c.max;
    }
}

class FrameCut : public StrokeTest {
protected:
    std::vector<uint8_t> destMemory, maskMemory;
    PaintBuffer dest{}, mask{};
    PaintBuffer *savedDest = PaintDestinationPBuf, *savedMask = PaintMaskPBuf;
    int savedMode = MaskMode;
    void SetUp() override {
        StrokeTest::SetUp();
        p_deleteAllPaste();
        destMemory.assign(6 * 4 * 4, 0);
        maskMemory.assign(6 * 4 * 4, 0);
        for (size_t i = 0; i < destMemory.size(); i++)
            destMemory[i] = uint8_t(i);
        for (size_t i = 0; i < maskMemory.size(); i += 4)
            maskMemory[i] = i < 48 ? 255 : 0; // the lower two rows masked
        FrameHeaderInit(&dest.Fh, destMemory.data(), CLR_FMT_RGBA, 8, 6, 4);
        FrameHeaderInit(&mask.Fh, maskMemory.data(), CLR_FMT_RGBA, 8, 6, 4);
        PaintDestinationPBuf = &dest;
        PaintMaskPBuf = &mask;
    }
    void TearDown() override {
        p_deleteAllPaste();
        PaintDestinationPBuf = savedDest, PaintMaskPBuf = savedMask, MaskMode = savedMode;
        StrokeTest::TearDown();
    }
};

TEST_F(FrameCut, WholeFrameWithOpaqueOrMaskedAlpha) {
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        MaskMode = mode;
        PasteRecord* p = PaintCutFrame();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, currentPaste);
        EXPECT_EQ(p->width, 6);
        EXPECT_EQ(p->height, 4);
        const uint8_t* px = FrameHeaderPixel(&p->Fh, 2, 3);
        EXPECT_EQ(px[0], destMemory[(3 * 6 + 2) * 4]);
        EXPECT_EQ(FrameHeaderPixel(&p->Fh, 0, 0)[3], mode == 2 ? 0 : 255);
        EXPECT_EQ(FrameHeaderPixel(&p->Fh, 0, 3)[3], 255);
        // The outline: the frame's border, or the edges of the unmasked rows.
        // (two rows of 6: their ends, then the inner columns top and bottom).
        EXPECT_EQ(p->outlineCount, mode == 2 ? 4 + 4 * 2 : 2 * 4 + 2 * 6);
        // A paste stroke sits on the paste's centre, selected.
        ASSERT_NE(paintStrokes, nullptr);
        PaintStroke* s = p_tailStroke(paintStrokes);
        EXPECT_STREQ(s->pasteName, p->name);
        EXPECT_EQ(s->selected, 1);
        EXPECT_FLOAT_EQ(p_strokePoint(s, 0)[0], 3);
        EXPECT_FLOAT_EQ(p_strokePoint(s, 0)[1], 2);
    }
    PaintDestinationPBuf = nullptr;
    EXPECT_EQ(PaintCutFrame(), nullptr);
}

} // namespace

#include "ip/ipinit.h"
#include "scene/coTexture.h"
#include "strokes/geomtest.h"

namespace {

class CutOnCanvas : public GeomTest {
protected:
    void SetUp() override {
        GeomTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        p_deleteAllPaste();
        savedIntern = IP_InternBuf;
        intern.assign(size_t(painttest::FW) * painttest::FH * 8 + 64, 0);
        IP_InternBuf = intern.data();
        CoTextureInitialize(painttest::FW, painttest::FH, 0);
        gPaintTextureCutPaste = texture;
        paintGeometryMenu = GEOM_WORLD_CUTPASTE;
        // A picture of ramps, opaque.
        for (int y = 0; y < painttest::FH; y++)
            for (int x = 0; x < painttest::FW; x++) {
                uint8_t* p = FrameHeaderPixel(&PaintDestinationPBuf->Fh, x, y);
                p[0] = uint8_t(x), p[1] = uint8_t(y * 2), p[2] = 50, p[3] = 255;
            }
    }
    void TearDown() override {
        p_deleteAllPaste();
        if (canvas && canvas->ok) {
            CoTextureUnInitialize();
            IP_InternBuf = savedIntern;
        }
        gPaintTextureCutPaste = 1;
        GeomTest::TearDown();
    }
    std::vector<uint8_t> intern;
    void* savedIntern = nullptr;
    int texture = 1;
    const uint8_t* Dest(int x, int y) const {
        return FrameHeaderPixel(&PaintDestinationPBuf->Fh, x, y);
    }
};

TEST_P(CutOnCanvas, AFramePasteMovedAndTackedLeavesThePictureWhereItDoesNotCover) {
    std::vector<uint8_t> before(static_cast<uint8_t*>(PaintDestinationPBuf->Fh.buffer),
                                static_cast<uint8_t*>(PaintDestinationPBuf->Fh.buffer) +
                                    size_t(painttest::FW) * painttest::FH * 4);
    ASSERT_NE(PaintCutFrame(), nullptr);
    ASSERT_NE(p_addCutPasteStroke(), nullptr);
    paintGeometryAll = 1;
    PaintStroke* s = p_tailStroke(paintStrokes);
    float* v = static_cast<float*>(s->dataPoints);
    for (int k = 0; k < s->dataPointsCount; k++)
        v[k * s->dataPointsSize] += 20, v[k * s->dataPointsSize + 1] -= 15;
    p_findOneStrokeBBox(s);
    p_tackGeometry(nullptr);
    auto old = [&](int x, int y) { return &before[(size_t(y) * painttest::FW + x) * 4]; };
    for (auto [x, y] : {std::pair{5, 110}, {10, 5}, {150, 115}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const bool covered = x >= 20 && y < painttest::FH - 15;
        const uint8_t* want = covered ? old(x - 20, y + 15) : old(x, y);
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(Dest(x, y)[c], want[c], 1) << c;
    }
}

// The selected strokes cut from the picture: the paste covers their bounds made even, sits at
// their place in the frame, takes the picture's colours and the strokes' coverage as alpha;
// unselected strokes are not cut.
TEST_P(CutOnCanvas, SelectedStrokesAreCutIntoAnEvenPasteAtTheirPlace) {
    const struct {
        float x0, y0, x1, y1;
    } cases[] = {
        {10, 20, 17, 31},   // odd bounds grow by one
        {40, 40, 60, 70},   // even already
        {150, 10, 160, 30}, // at the right edge: the box grows left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0));
        p_deleteAllPaste();
        p_disposeAllStrokes(&paintStrokes, 0);
        paintGeometryMenu = GEOM_WORLD_GRAPHICS;
        PaintStroke* other = Make(STROKE_RECTANGLE, {100, 90, 110, 100});
        PaintStroke* s = Make(STROKE_RECTANGLE, {c.x0, c.y0, c.x1, c.y1});
        Seed(nullptr);
        s->selected = 1;
        other->selected = 0;
        // Cut as the row cuts: flat white, so that the coverage is opaque.
        p_cutGeometry();
        PasteRecord* p = currentPaste;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p_tailStroke(paintStrokes)->type, STROKE_PASTE);
        EXPECT_EQ(p->width % 2, 0);
        EXPECT_EQ(p->height % 2, 0);
        EXPECT_LE(p->x, c.x0);
        EXPECT_LE(p->y, c.y0);
        EXPECT_GE(p->x + float(p->width), c.x1);
        EXPECT_GE(p->y + float(p->height), c.y1);
        EXPECT_LE(p->x + float(p->width), float(painttest::FW));
        // Inside the rectangle: the picture's colours, opaque.
        const int mx = int((c.x0 + c.x1) / 2), my = int((c.y0 + c.y1) / 2);
        const uint8_t* px = FrameHeaderPixel(&p->Fh, mx - int(p->x), my - int(p->y));
        for (int ch = 0; ch < 3; ch++)
            EXPECT_EQ(px[ch], Dest(mx, my)[ch]) << ch;
        EXPECT_GT(px[3], 0); // the strokes' coverage
        EXPECT_GT(p->outlineCount, 1);
    }
    // The other rectangle, unselected, was never cut: no paste reaches it.
    for (PasteRecord* p = pasteList; p; p = p->next)
        EXPECT_FALSE(p->x + float(p->width) > 100 && p->y + float(p->height) > 90);
}

// Painting through the mask: the masked part of the strokes' coverage is left out of the alpha.
// Nothing selected: no paste, and the view as it was.
TEST_P(CutOnCanvas, TheMaskIsTakenOutOfTheAlphaAndNothingSelectedCutsNothing) {
    for (int y = 0; y < painttest::FH; y++)
        for (int x = 0; x < painttest::FW; x++)
            FrameHeaderPixel(&PaintMaskPBuf->Fh, x, y)[0] = x < 30 ? 255 : 0;
    PaintStroke* s = Make(STROKE_RECTANGLE, {20, 20, 40, 40});
    Seed(nullptr);
    s->selected = 1;
    MaskMode = PAINT_MASK_USE;
    PasteRecord* p = p_cutStrokesToPaste(nullptr, 0, 0);
    MaskMode = PAINT_MASK_OFF;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(FrameHeaderPixel(&p->Fh, 25 - int(p->x), 30 - int(p->y))[3], 0);
    EXPECT_GT(FrameHeaderPixel(&p->Fh, 35 - int(p->x), 30 - int(p->y))[3], 0);

    s->selected = 0;
    const int count = p_countPastes(pasteList);
    EXPECT_EQ(p_cutStrokesToPaste(nullptr, 0, 0), nullptr);
    EXPECT_EQ(p_countPastes(pasteList), count);
    EXPECT_EQ(paintProcessing, 0);
    // A sequence frame asked without a sequence: nothing.
    s->selected = 1;
    EXPECT_EQ(p_cutStrokesToPaste(nullptr, 1, 0), nullptr);
    EXPECT_EQ(p_countPastes(pasteList), count);
}

// "Cut Sequence": one frame paste per frame from the current one to the last, each with that
// frame's picture; the range covers them and the first frame is current again.
TEST_P(CutOnCanvas, ASequenceCutTakesEveryFrameToTheLast) {
    static int loads;
    loads = 0;
    GeomFrames.loadFrame = [] {
        ++loads;
        for (int y = 0; y < painttest::FH; y++)
            for (int x = 0; x < painttest::FW; x++)
                FrameHeaderPixel(&PaintDestinationPBuf->Fh, x, y)[2] =
                    uint8_t(40 * PaintFrameNumeric.value);
    };
    PaintStroke* s = Make(STROKE_RECTANGLE, {20, 20, 40, 40});
    Seed(nullptr);
    s->selected = 1;
    paintGeometryCutSequence = 1;
    Pen({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}); // no press meanwhile
    PaintFrameNumeric.value = 2;
    PaintFramesNumeric.value = 4;
    p_cutGeometryToPaste();
    paintGeometryCutSequence = 0;
    EXPECT_EQ(PaintFrameNumeric.value, 2);
    EXPECT_EQ(loads, 4); // three frames, then the first again
    PasteRecord* head = currentPaste;
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->sequence, 1);
    EXPECT_EQ(head->sequenceStart, 0);
    EXPECT_EQ(head->sequenceEnd, 2);
    for (int i = 0; i < 3; i++) {
        PasteRecord* f = p_getPasteBySequenceName(head->name, i);
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(FrameHeaderPixel(&f->Fh, 10, 10)[2], 40 * (i + 2)) << i;
    }
}

// A rectangle drawn with the pen is cut and goes; the paste stroke of the cut stays, selected.
// With "Keep Cut Selected" the row cuts again until a press outside the display; a polygon of
// two points cuts nothing and leaves nothing.
TEST_P(CutOnCanvas, ARectangleDrawnForTheCutGoesAndItsPasteStrokeStays) {
    PaintStroke* kept = Make(STROKE_CIRCLE, {120, 60, 130, 60});
    Seed(nullptr);
    kept->selected = 0;
    Pen({{20, 30, 0}, {20, 30, 1}, {31, 41, 1}, {31, 41, 0}});
    EXPECT_EQ(p_rectGeometryCutStep(), 1);
    PasteRecord* p = currentPaste;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width % 2, 0);
    EXPECT_GE(p->width, 11);
    ASSERT_EQ(p_countStrokes(paintStrokes, 1), 2); // the circle and the paste stroke
    EXPECT_EQ(paintStrokes, kept);
    PaintStroke* paste = p_tailStroke(paintStrokes);
    EXPECT_EQ(paste->type, STROKE_PASTE);
    EXPECT_STREQ(paste->pasteName, p->name);
    EXPECT_EQ(paste->selected, 1);

    // Kept selected: two rectangles, then the press outside ends the row.
    paintKeepCutSelected = 1;
    paintRectGeometryCut = 1;
    Pen({{50, 50, 0},
         {50, 50, 1},
         {60, 60, 1},
         {60, 60, 0},
         {70, 20, 0},
         {70, 20, 1},
         {80, 30, 1},
         {80, 30, 0}});
    const int before = p_countPastes(pasteList);
    p_selectRectGeometryCut();
    paintKeepCutSelected = 0;
    EXPECT_EQ(next, 8u); // both rectangles drawn, then the press outside
    EXPECT_EQ(paintRectGeometryCut, 0);
    EXPECT_GT(p_countPastes(pasteList), before);
    const int strokes = p_countStrokes(paintStrokes, 1);
    EXPECT_EQ(strokes, 2 + p_countPastes(pasteList) - before);

    Pen({{20, 20, 1}, {20, 20, 0}, {40, 20, 1}, {40, 20, 0}});
    const int pastes = p_countPastes(pasteList);
    EXPECT_EQ(p_polyGeometryCutStep(), 0);
    EXPECT_EQ(p_countPastes(pasteList), pastes);
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), strokes);
}

INSTANTIATE_TEST_SUITE_P(Bits8, CutOnCanvas, ::testing::Values(8));

} // namespace
