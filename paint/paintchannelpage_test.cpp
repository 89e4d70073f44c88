// The paint page's channel editor without a screen: the drag arithmetic (d = 25 for 50 pixels at
// full pressure, a hundredth of it for scale channels), typed values with and without auto key,
// the offset and scale edit modes, the keys that pick an edit mode and their glyphs, resets, the
// frame handed to every channel, and when the expose callback redraws the geometry.
#include "paint/paintchannelpage.h"

#include "chanedit/editor.h"
#include "channel/channel.h"

#include <gtest/gtest.h>

namespace {

class PaintChannelEditor : public ::testing::Test {
protected:
    Channel* tx = nullptr;
    Channel* sx = nullptr;
    void SetUp() override {
        PaintChannelEditorInit();
        ASSERT_NE(PaintChe, nullptr);
        ASSERT_NE(PaintChn, nullptr);
        EXPECT_STREQ(ChGetName(PaintChn), "Paint");
        Channel* group = ChAllocate("stroke1");
        tx = ChAllocate("tx");
        sx = ChAllocate("scale x");
        ChSetFather(tx, group);
        ChSetFather(sx, group);
        ChSetFather(group, PaintChn);
        ChSetValue(sx, 1);
        ChSetDefaultValue(sx, 1);
        paintGeometryAutoKey = 0;
        PaintFrameNumeric = {3, 1, 100, 1};
        PaintChannelEditMode = 0;
        CeSetEditMode(PaintChe, 0);
    }
    void TearDown() override {
        PaintChannelEditorUnInit(); // the tree under the root is cut off, not freed
        Channel* group = ChGetFather(tx);
        ChDispose(&group);
        paintGeometryAutoKey = 0;
    }
    static int Keys(Channel* c) { return ChGetSize(c); }
};

TEST_F(PaintChannelEditor, DragSamplesMoveByHalfThePenTimesPressure) {
    struct Case {
        int dx;
        float pressure;
        int d;
    } cases[] = {{50, 1.0f, 25}, {1, 1.0f, 0},   {-50, 1.0f, -25}, {3, 1.0f, 1},
                 {-3, 1.0f, -1}, {50, 0.5f, 12}, {0, 1.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(p_paintChannelDragDelta(c.dx, c.pressure), c.d) << c.dx << " at " << c.pressure;
    // d = 25: a scale channel by a hundredth, a position by the whole.
    ChSetValue(tx, 10);
    EXPECT_EQ(p_paintChannelDragStep(sx, 25), 1);
    EXPECT_EQ(p_paintChannelDragStep(tx, 25), 1);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(sx), 1.25f);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(tx), 35);
    EXPECT_EQ(p_paintChannelDragStep(tx, 0), 0);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(tx), 35);
    EXPECT_EQ(Keys(tx), 0) << "auto key off and no key at the frame: no key added";
}

TEST_F(PaintChannelEditor, TypedValuesKeyOnlyWithAutoKeyOrAnExistingKey) {
    CeSetCurrentChannel(PaintChe, tx);
    struct Case {
        int autoKey;
        bool keyBefore;
        float typed;
        int keysAfter;
    } cases[] = {{0, false, 40, 0}, {1, false, 50, 1}, {0, true, 60, 1}};
    for (const Case& c : cases) {
        ChClear(tx);
        if (c.keyBefore) {
            ChSetValue(tx, 5);
            ChKey(tx, 3, 1);
        }
        paintGeometryAutoKey = c.autoKey;
        p_paintChannelNumeric(0);
        PaintChannelNumericValue.value = c.typed;
        p_paintChannelNumeric(3);
        EXPECT_FLOAT_EQ(ChGetCurrentValue(tx), c.typed) << "auto key " << c.autoKey;
        EXPECT_EQ(Keys(tx), c.keysAfter) << "auto key " << c.autoKey;
        if (c.keysAfter) {
            EXPECT_FLOAT_EQ(ChGetInterpolatedValue(tx, 3), c.typed);
        }
    }
}

TEST_F(PaintChannelEditor, OffsetAndScaleModesWorkOnTheKeys) {
    CeSetCurrentChannel(PaintChe, tx);
    auto keyed = [&] {
        ChClear(tx);
        for (auto [f, v] : {std::pair{2.0f, 10.0f}, {6.0f, 30.0f}}) {
            ChSetValue(tx, v);
            ChKey(tx, f, 1);
        }
    };
    auto frames = [&] {
        std::vector<float> out;
        for (int i = 0; i < Keys(tx); i++)
            out.push_back(ChKeyGetFrame(ChGetKeyFromIndex(tx, i)));
        return out;
    };
    struct Case {
        int mode;
        float typed;
        std::vector<float> frames;
        float valueAt6;
    } cases[] = {
        {7, 0, {2, 6}, 30},  // typing 0 changes nothing
        {7, 2, {2, 10}, 20}, // distances from the first key's frame doubled: 6 is half way
        {6, 5, {2, 6}, 35},  // values offset
        {8, 2, {2, 6}, 60},  // values scaled about 0
    };
    for (const Case& c : cases) {
        keyed();
        CeSetEditMode(PaintChe, c.mode);
        p_paintChannelNumeric(0);
        PaintChannelNumericValue.value = c.typed;
        p_paintChannelNumeric(3);
        EXPECT_EQ(frames(), c.frames) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(ChGetInterpolatedValue(tx, 6), c.valueAt6) << "mode " << c.mode;
    }
}

TEST_F(PaintChannelEditor, HeldKeysPickEditModesAndGlyphs) {
    struct Case {
        int keys, mode, glyph;
    } cases[] = {{8, 1, 18},       {16, 4, -1},       {32, 11, -1},     {64, 2, 19},
                 {1024, 0, 20},    {4096, 9, 14},     {1 << 21, 9, 14}, {1 << 14, 3, -1},
                 {1 << 16, 5, -1}, {1 << 20, 10, 15}, {8 | 16, -1, -1}, {0, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(p_paintChannelModeForKeys(c.keys), c.mode) << c.keys;
        if (c.mode >= 0) {
            EXPECT_EQ(p_paintChannelGlyphForMode(c.mode), c.glyph) << c.keys;
        }
    }
}

TEST_F(PaintChannelEditor, ResetsFramesAndTheExposeDecision) {
    ChSetValue(tx, 7);
    ChKey(tx, 1, 1);
    ChSetValue(tx, 9);
    ChKey(tx, 9, 1);
    // The frame reaches every leaf under the root, after a step of the page too.
    PaintFrameNumeric.value = 1;
    PaintFrameStepped();
    EXPECT_FLOAT_EQ(ChGetCurrentValue(tx), 7);
    p_setPaintChannelFrame(9, 1);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(tx), 9);
    EXPECT_FLOAT_EQ(CeGetCurrentFrame(PaintChe), 9);
    // Reset all with auto key: every leaf back to its default, keyed at the current frame.
    paintGeometryAutoKey = 1;
    PaintChannelResetAll();
    EXPECT_EQ(Keys(tx), 1);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(tx), 0);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(sx), 1);
    EXPECT_EQ(ChGetInterpType(tx), 2);

    Channel* last = nullptr;
    float value = 0;
    int repeat = 0;
    EXPECT_EQ(p_channelChangedSinceLast(PaintChe, &last, &value, &repeat), 0) << "no current";
    CeSetCurrentChannel(PaintChe, tx);
    EXPECT_EQ(p_channelChangedSinceLast(PaintChe, &last, &value, &repeat), 1);
    last = tx, value = ChGetCurrentValue(tx);
    EXPECT_EQ(p_channelChangedSinceLast(PaintChe, &last, &value, &repeat), 1) << "same, first";
    EXPECT_EQ(p_channelChangedSinceLast(PaintChe, &last, &value, &repeat), 0) << "same again";
    ChSetValue(tx, 4);
    EXPECT_EQ(p_channelChangedSinceLast(PaintChe, &last, &value, &repeat), 1);
    EXPECT_EQ(repeat, 0);
    last = sx;
    EXPECT_EQ(p_channelChangedSinceLast(PaintChe, &last, &value, &repeat), 0) << "another one";
    PaintChannelNext();
    PaintChannelPrevious();
    EXPECT_EQ(CeGetCurrentChannel(PaintChe), tx);
}

} // namespace
