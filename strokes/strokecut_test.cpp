// Cuts: the even-sized box of a geometry cut and the frame cut with and without the mask.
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
