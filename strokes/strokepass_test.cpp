// The paint-both and cut passes: what a stroke draws with while a pass is in force, what comes
// back afterwards, and the refusal of a second switch.
#include "channel/channel.h"
#include "strokes/stroketest.h"

namespace {

using StrokePass = StrokeTest;

TEST_F(StrokePass, PaintBothDrawsTheMaskGreyAndRestoresEverything) {
    PaintStroke* emboss = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
    emboss->auxDrawType = 3;
    emboss->medium = 4;
    emboss->filterOn = 1;
    PaintStroke* gradient = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
    gradient->auxDrawType = 5;
    gradient->gradientType = 2;
    ChSetValue(emboss->colour1R, 100);
    ChKey(emboss->colour1R, 1, 1);
    ChSetValue(emboss->colour1R, 0);
    ChKey(emboss->colour1R, 10, 1);
    ChSetValue(emboss->maskColour, 50);
    Channel* own = emboss->colour1R;
    // A pending undo state is not disturbed by the pass.
    emboss->drawType = 2;
    p_saveStrokeState(emboss);
    emboss->medium = 4;

    ASSERT_EQ(p_setPaintBothParameters(list, 0, 0, 5), 1);
    EXPECT_EQ(emboss->auxDrawType, 4);
    EXPECT_EQ(gradient->auxDrawType, 0); // the gradient rule comes first
    EXPECT_EQ(emboss->medium, 0);
    EXPECT_EQ(emboss->filterOn, 0);
    EXPECT_EQ(emboss->pasteBlendType, 5);
    float c[4];
    p_getColour1(emboss, c);
    EXPECT_FLOAT_EQ(c[0], 128.f / 255.f); // 0.5 x 255 + 0.5 = 128
    EXPECT_FLOAT_EQ(c[1], c[0]);
    EXPECT_TRUE(emboss->colour1R->keys.empty());
    EXPECT_EQ(p_setPaintBothParameters(list, 0, 0, 5), 0); // no second switch
    EXPECT_EQ(p_setCutParameters(list, 0, 0, 0, 0, 100, 1, 1, 1, 0, 1), 0);

    ASSERT_EQ(p_unsetPaintBothParameters(list), 1);
    EXPECT_EQ(emboss->auxDrawType, 3);
    EXPECT_EQ(gradient->auxDrawType, 5);
    EXPECT_EQ(emboss->medium, 4);
    EXPECT_EQ(emboss->filterOn, 1);
    EXPECT_EQ(emboss->colour1R, own);
    EXPECT_EQ(emboss->colour1R->keys.size(), 2u);
    EXPECT_EQ(p_unsetPaintBothParameters(list), 0);
    EXPECT_EQ(emboss->savedMedium, 4); // the saved state kept its own values
    EXPECT_EQ(emboss->savedDrawType, 2);
}

TEST_F(StrokePass, CutPaintsFlatAndChangesDrawTypesOnlyWhenAsked) {
    PaintStroke* s = Add(STROKE_POLYGON, {0, 0, 1, 1, 1, 0}, 2);
    s->auxDrawType = 3;
    Channel* brush = s->brushColour;
    ChSetValue(s->colour2G, 10);
    for (int change : {0, 1}) {
        ASSERT_EQ(p_setCutParameters(list, 0, 0, 0, 0, 100, 1, 1, 1, 0, change), 1);
        float c[4];
        p_getColour2(s, c);
        EXPECT_FLOAT_EQ(c[1], 1);
        EXPECT_EQ(s->drawType, change ? 0 : 2);
        EXPECT_EQ(s->auxDrawType, change ? 0 : 3);
        EXPECT_EQ(s->brushColour == brush, change == 0);
        ASSERT_EQ(p_unsetCutParameters(list, change), 1);
        EXPECT_EQ(s->drawType, 2);
        EXPECT_EQ(s->auxDrawType, 3);
        EXPECT_EQ(s->brushColour, brush);
        p_getColour2(s, c);
        EXPECT_FLOAT_EQ(c[1], 26.f / 255.f);
    }
    // Disposed of in the middle of a pass, a stroke frees its temporaries and its own channels.
    ASSERT_EQ(p_setCutParameters(list, 0, 0, 0, 0, 100, 1, 1, 1, 0, 1), 1);
    p_disposeAllStrokes(&list, 0);
}

} // namespace
