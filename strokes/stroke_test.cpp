// Stroke records, channel trees, settings applied with and without auto key, saved state and
// recorded points.
#include "channel/channel.h"
#include "ip/ipcolour.h"
#include "strokes/strokeshape.h"
#include "strokes/stroketest.h"

#include <cstring>

namespace {

using Strokes = StrokeTest;

TEST_F(Strokes, NewTwoPointStrokeHasItsFieldsArraysAndFirstFreeName) {
    paintStrokes = nullptr;
    PaintStroke* other = nullptr;
    PaintStroke* s1 = p_addStroke(&paintStrokes, STROKE_RECTANGLE, 0, 2, kWhite, kWhite, kWhite,
                                  nullptr, nullptr);
    ASSERT_NE(s1, nullptr);
    // Levels run to 255 here, so a 255 reads back as 1.0 through the getters.
    const StrokeColour red{255, 0, 0, 0}, green{0, 255, 0, 0}, blue{0, 0, 255, 0};
    PaintStroke* s =
        p_addStroke(&paintStrokes, STROKE_LINE, 1, 2, red, green, blue, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s1->name, "stroke1");
    EXPECT_STREQ(s->name, "stroke2"); // stroke1 is taken
    EXPECT_EQ(s->dataPointsCount, 2);
    EXPECT_TRUE(s->dataPoints && s->leftTangentDataPoints && s->rightTangentDataPoints &&
                s->autoContinuityTangentDataPoints);
    EXPECT_EQ(s->startFrame, 1);
    EXPECT_EQ(s->endFrame, 10000);
    EXPECT_EQ(s->shapes, nullptr);
    EXPECT_EQ(s->shapeCount, 0);
    EXPECT_EQ(s->gradientType, 0);
    EXPECT_EQ(s->type, STROKE_LINE);
    EXPECT_EQ(s->drawType, 1);
    float c[4];
    p_getGradientColour1(s, c); // start = colour 2, end = colour 3
    EXPECT_FLOAT_EQ(c[0], 0);
    EXPECT_FLOAT_EQ(c[1], 1);
    // Blue, the third colour, ends the gradient, so its blue is full and its green is zero.
    p_getGradientColour2(s, c);
    EXPECT_FLOAT_EQ(c[2], 1);
    EXPECT_FLOAT_EQ(c[1], 0);
    p_getColour1(s, c);
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[1], 0);
    // This 1 comes from p_initStrokeAutoContinuity, which p_addStroke runs after p_newStroke has
    // made the array.
    EXPECT_EQ(s->autoContinuityTangentDataPoints[0], 1);
    EXPECT_STREQ(ChGetName(s->rootChannel), "stroke2");

    // Zero points are legal: the stroke exists with its channels but has no arrays. It goes into a
    // separate list, which the test must dispose of itself.
    PaintStroke* none =
        p_addStroke(&other, STROKE_RECTANGLE, 0, 0, kWhite, kWhite, kWhite, nullptr, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->dataPoints, nullptr);
    EXPECT_EQ(none->dataPointsCount, 0);
    p_disposeAllStrokes(&other, 0);
    EXPECT_EQ(other, nullptr);
}

TEST_F(Strokes, DataArraysAreSizedByPointType) {
    // 10 points x 4 values x 4 bytes = 160 for floats; the 16-bit type halves that to 80.
    EXPECT_EQ(p_strokeDataBytes(10, 4, 0), 160u);
    EXPECT_EQ(p_strokeDataBytes(10, 4, 1), 80u);
    EXPECT_EQ(p_strokeDataBytes(0, 4, 0), 0u);
    // A negative count must be refused before it is cast to an unsigned size.
    EXPECT_EQ(p_newStrokeData(-3, 2, 0), nullptr);
}

TEST_F(Strokes, NumbersCountsAndMembership) {
    PaintStroke* a = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
    PaintStroke* b = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
    PaintStroke* c = Add(STROKE_RECTANGLE, {0, 0, 1, 1, 2, 2});
    // Hiding the middle stroke separates the two ways of counting: the third stroke is number 3
    // among all and number 2 among the visible ones.
    b->hide = 1;
    EXPECT_EQ(p_getStrokeNumber(list, c, 1), 3);
    EXPECT_EQ(p_getStrokeNumber(list, c, 0), 2);
    // A stroke from another list has no number in this one, so the answer is 0.
    PaintStroke* stranger = nullptr;
    PaintStroke* x = p_addStroke(&stranger, 0, 0, 1, kWhite, kWhite, kWhite, nullptr, nullptr);
    EXPECT_EQ(p_getStrokeNumber(list, x, 1), 0);
    EXPECT_EQ(p_countStrokes(list, 1), 3);
    EXPECT_EQ(p_countStrokes(list, 0), 2);
    EXPECT_EQ(p_countStrokes(nullptr, 1), 0);
    // 2 + 2 + 3 points; hidden strokes count here too.
    EXPECT_EQ(p_countStrokePoints(list), 7);
    p_disposeAllStrokes(&stranger, 0);

    // Three unlinks cover the cases: the tail, then a head with a follower, then the only stroke
    // left, after which the list head is null. Unlinked strokes are disposed of one by one, as no
    // list holds them any more.
    p_unlinkStroke(&list, c); // the last
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(c->prev, nullptr);
    p_disposeStroke(&c);
    EXPECT_EQ(c, nullptr);
    p_setStrokeNames(list);
    EXPECT_EQ(Names(list), "stroke1 stroke2");
    p_unlinkStroke(&list, a);
    p_unlinkStroke(&list, b);
    EXPECT_EQ(list, nullptr);
    p_disposeStroke(&a);
    p_disposeStroke(&b);
}

TEST_F(Strokes, DisposalToUndoKeepsPasteNamesInUse) {
    p_addStroke(&list, STROKE_PASTE, 0, 1, kWhite, kWhite, kWhite, "cutA", nullptr);
    // With 1 the strokes move to the undo buffer, so their paste names are still in use.
    p_disposeAllStrokes(&list, 1);
    EXPECT_EQ(list, nullptr);
    ASSERT_NE(strokeUndoList, nullptr);
    // The list passed is null, so a match can only come from the undo list.
    EXPECT_EQ(p_strokePasteNameInList(nullptr, "cutA"), 1);
    EXPECT_EQ(p_strokePasteNameInList(nullptr, "cutB"), 0);
    EXPECT_EQ(p_strokePasteNameInList(nullptr, nullptr), 0);
}

TEST_F(Strokes, FailedCreationLeavesBrushSizeNumeric) {
    // With this zoom the numeric is 80 while a stroke is being made, so a missing restore would
    // show up below as 80 where 40 is expected.
    StrokeTableZoom = 2;
    StrokeTableBrushSize = 40;
    // A stroke whose point arrays cannot exist fails.
    PaintStroke* s = p_addStroke(&list, STROKE_POLYGON, 0, STROKE_MAX_POINTS + 1, kWhite, kWhite,
                                 kWhite, nullptr, nullptr);
    // One point over the limit is turned down by p_strokeDataBytes before any memory is asked for,
    // so this failure does not depend on the machine.
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(StrokeTableBrushSize, 40);
    // Made at zoom 2 from a numeric of 40: the stroke's brush size is 40 in image units.
    s = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
    EXPECT_FLOAT_EQ(p_getBrushSize(s), 40);
    EXPECT_EQ(StrokeTableBrushSize, 40);
}

TEST_F(Strokes, ChannelDefaultsRangesAndColourLevels) {
    PaintStroke* s = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
    // Without keys a leaf gives its default at any frame, so the two frames must agree.
    for (float frame : {1.f, 57.f}) {
        StrokeTableFrame = frame;
        EXPECT_FLOAT_EQ(p_getBrushSize(s), 100);
        EXPECT_FLOAT_EQ(p_getBrushRate(s), 90);
        EXPECT_FLOAT_EQ(p_getWireWidth(s), 2);
        EXPECT_FLOAT_EQ(p_getTextSize(s), 50);
        float c[4];
        p_getColour3(s, c);
        EXPECT_FLOAT_EQ(c[0], 1);
        EXPECT_FLOAT_EQ(c[3], 0);
        p_getMaskColour(s, c);
        EXPECT_FLOAT_EQ(c[0], 1);
    }
    // Keyed values beyond a leaf's range evaluate inside it.
    struct Case {
        // The three cases pass the upper limit, pass the lower limit, and use a zero size that
        // must come up to 1.
        Channel* leaf;
        float keyed, expected;
    } cases[] = {{s->brushRate, 150, 100}, {s->textItalic, -75, -60}, {s->brushSize, 0, 1}};
    for (const Case& c : cases) {
        // ChKey records the leaf's current value, so the value has to be set first.
        ChSetValue(c.leaf, c.keyed);
        ChKey(c.leaf, 5, 1);
        EXPECT_FLOAT_EQ(ChGetInterpolatedValue(c.leaf, 5), c.expected) << ChGetName(c.leaf);
    }
    // Colour leaves hold percent, not levels.
    ChSetValue(s->colour1R, 40);
    float c[4];
    p_getColour1(s, c);
    EXPECT_FLOAT_EQ(c[0], 102.f / 255.f); // 40 x 2.55 + 0.5 = 102.5, truncated
    EXPECT_EQ(ChGetDefaultValue(s->maskColour), 255);

    // Only a full 100 counts as opaque; nothing is rounded up.
    ChSetValue(s->gradientStartA, 99.99f);
    EXPECT_EQ(PaintIsGradientOpaque(s), 0);
    ChSetValue(s->gradientStartA, 100);
    EXPECT_EQ(PaintIsGradientOpaque(s), 1);
    ChSetValue(s->gradientStartA, 50);
    // In this mask mode the gradient getter returns the alpha as a grey in all its components: 50
    // x 2.55 + 0.5 = 128.
    MaskMode = 1;
    p_getGradientColour1(s, c);
    EXPECT_FLOAT_EQ(c[0], 128.f / 255.f);
    EXPECT_FLOAT_EQ(c[1], c[0]);
    EXPECT_FLOAT_EQ(c[3], c[0]);
}

TEST_F(Strokes, TreeOrderAnimHierAndChannelSelection) {
    PaintStroke* a = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
    Add(STROKE_RECTANGLE, {0, 0, 1, 1});
    std::string groups;
    // Collects the direct children of the root in order. Emboss and shadow are absent from the
    // expected list because they are not direct children. Each name is followed by a space, hence
    // the one at the end of the string.
    for (Channel* c = ChGetChild(a->rootChannel); c; c = ChGetBrother(c))
        groups += ChGetName(c) + std::string(" ");
    EXPECT_EQ(groups, "transform brush gradient colour1 colour2 colour3 shape wireframe cutout "
                      "fill mask text ");
    EXPECT_EQ(ChGetCollapsed(a->brushGroup), 1);

    // With 0 only selected strokes are gathered. The group is still made when none is selected,
    // whereas a null list gives no group at all.
    Channel* g = p_makeAnimHier(list, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(ChGetChild(g), nullptr); // nothing selected
    p_freeAnimHier(&g);
    a->selected = 1;
    g = p_makeAnimHier(list, 0);
    EXPECT_EQ(ChGetChild(g), a->rootChannel);
    // Freeing the group must let go of the stroke's tree and not dispose of it: the root is still
    // there afterwards and has no father.
    p_freeAnimHier(&g);
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(ChGetFather(a->rootChannel), nullptr);
    EXPECT_EQ(p_makeAnimHier(nullptr, 1), nullptr);

    // Version 3.5 leaves out the mask and text leaves and version 4 takes them in. The older one
    // runs first because a selection made by the newer would hide the difference.
    p_selectStrokeChannel(list, 1, 3.5f);
    EXPECT_EQ(ChGetSelected(a->brushRate), 1);
    EXPECT_EQ(ChGetSelected(a->maskColour), 0);
    EXPECT_EQ(ChGetSelected(a->textKern), 0);
    p_selectStrokeChannel(list, 1, 4);
    EXPECT_EQ(ChGetSelected(a->maskColour), 1);
    EXPECT_EQ(ChGetSelected(a->textItalic), 1);
}

TEST_F(Strokes, AutoKeyDecidesWhetherASettingKeysItsLeaf) {
    for (int autoKey : {0, 1}) {
        PaintStroke* s = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
        // Keys at frames 1 and 10 surround frame 5, where the setting is applied. A new key there
        // must get index 1, between the two.
        ChSetValue(s->brushRate, 20);
        ChKey(s->brushRate, 1, 1);
        ChSetValue(s->brushRate, 80);
        ChKey(s->brushRate, 10, 1);
        StrokeTableAutoKey = autoKey;
        StrokeTableFrame = 5;
        // A record of zeros is enough, as a single setting number applies just its own field: 3 is
        // the brush rate.
        StrokeArgsRecord a{};
        a.setting = 3;
        a.brushRate = 60;
        p_setStrokeArgs(s, &a);
        if (autoKey) {
            EXPECT_EQ(ChGetKeyIndexFromFrame(s->brushRate, 5), 1);
            EXPECT_FLOAT_EQ(p_getBrushRate(s), 60);
        } else {
            // Without auto key the new value stays in the leaf as its current value, while the
            // getter still follows the curve between the old keys.
            EXPECT_EQ(ChGetKeyIndexFromFrame(s->brushRate, 5), -1);
            EXPECT_FLOAT_EQ(ChGetCurrentValue(s->brushRate), 60);
            EXPECT_NEAR(p_getBrushRate(s), ChGetInterpolatedValue(s->brushRate, 5), 1e-6);
            EXPECT_NE(p_getBrushRate(s), 60.f);
        }
        // A key already at the frame takes the new value even without auto key.
        StrokeTableAutoKey = 0;
        a.brushRate = 150; // and is clipped to the leaf's range
        p_setStrokeArgs(s, &a);
        // Only the auto key pass has a key at frame 5, so only there can the getter show the
        // clipped value.
        if (autoKey) {
            EXPECT_FLOAT_EQ(p_getBrushRate(s), 100);
        }
        // Back to frame 1, so the second round creates its stroke under the same conditions as the
        // first.
        StrokeTableFrame = 1;
    }
}

TEST_F(Strokes, SettingRowsApplyTheirFieldsAndTrackTheirChannel) {
    // Static, because the hook is a plain function pointer and its lambda can capture nothing. The
    // assignment below clears what an earlier run in the same process may have left.
    static Channel* tracked;
    tracked = nullptr;
    StrokeSettings.trackChannel = [](Channel* c) { tracked = c; };
    PaintStroke* s = Add(STROKE_RECTANGLE, {0, 0, 1, 1});
    StrokeArgsRecord a{};
    a.scaleX = 2;
    a.scaleY = 3;
    // Setting 28 applies both scales, and the channel it reports is the y one.
    a.setting = 28;
    p_setStrokeArgs(s, &a);
    float x, y, z;
    p_getTransSXYZ(s, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 2);
    EXPECT_FLOAT_EQ(y, 3);
    EXPECT_EQ(tracked, s->transformSy);

    tracked = nullptr;
    a = StrokeTableArgs;
    a.setting = 0;
    p_setStrokeArgs(s, &a);
    EXPECT_EQ(tracked, nullptr); // all settings: the editor is left alone

    // Colour 2 is also the gradient's start colour, so one setting must change both. Only r, g and
    // b are compared; the alpha takes no part.
    a.setting = 39;
    a.colour2 = {0, 0, 255, 0};
    p_setStrokeArgs(s, &a);
    float c2[4], g1[4];
    p_getColour2(s, c2);
    p_getGradientColour1(s, g1);
    EXPECT_FLOAT_EQ(c2[2], 1);
    EXPECT_FLOAT_EQ(c2[0], 0);
    EXPECT_EQ(0, memcmp(c2, g1, 3 * sizeof(float)));

    a.setting = 50;
    a.fillChannelR = 1;
    a.fillChannelY = 1;
    a.fillChannelV = 3; // only the lowest bit counts
    a.fillChannelG = 2;
    p_setStrokeArgs(s, &a);
    // 49 = 1 + 16 + 32, one bit each for R, Y and V. The 2 given for G has its lowest bit clear
    // and adds nothing.
    EXPECT_EQ(s->fillChannelSelect, 49);

    // The 9 must not get through. The expected scale is the table's 1, put there when all settings
    // were applied above.
    a.setting = 27; // z scale: nothing
    a.scaleX = 9;
    p_setStrokeArgs(s, &a);
    p_getTransSXYZ(s, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, StrokeTableArgs.scaleX);
}

TEST_F(Strokes, SavedStateSwapsBackAndForth) {
    PaintStroke* s = Add(STROKE_POLYGON, {1, 2, 3, 4});
    // One value of each kind is changed after the save: a plain field, a string, a point and a
    // channel. Each is stored in its own way, so a swap could miss one and still handle the rest.
    s->maskmode = 0;
    p_saveStrokeState(s);
    EXPECT_EQ(strokeUndoStateSaved, 1);
    s->maskmode = 2;
    strcpy(s->textString, "after");
    static_cast<float*>(s->dataPoints)[0] = 99;
    ChSetValue(s->brushRate, 10);

    p_swapStrokeState(s);
    EXPECT_EQ(s->maskmode, 0);
    EXPECT_STREQ(s->textString, "");
    EXPECT_FLOAT_EQ(static_cast<float*>(s->dataPoints)[0], 1);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(s->brushRate), 90);
    // A swap exchanges the two states and does not discard either, so a second one brings the
    // edits back, as undo followed by redo does.
    p_swapStrokeState(s);
    EXPECT_EQ(s->maskmode, 2);
    EXPECT_STREQ(s->textString, "after");
    EXPECT_FLOAT_EQ(static_cast<float*>(s->dataPoints)[0], 99);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(s->brushRate), 10);

    // The source still has a saved state at this point. The copy must start without one and with
    // channels of its own, or disposing of both strokes would free the same memory twice.
    PaintStroke* copy = p_copyOneStroke(&list, s);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->savedValid, 0);
    EXPECT_EQ(copy->savedChannels, nullptr);
    EXPECT_EQ(copy->savedDataPoints, nullptr);
    EXPECT_NE(copy->rootChannel, s->rootChannel);
    EXPECT_NE(copy->brushRate, s->brushRate);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(copy->brushRate), 10);
}

TEST_F(Strokes, RecordedPointsGrowByBlocksAndMeasureTheirPath) {
    // Four values per point, x, y, pressure and direction, in the 16-bit type: the layout recorded
    // points need.
    PaintStroke* s = p_allocateStroke(4, 1);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 65; i++)
        ASSERT_EQ(p_addStrokeShortPoint(s, i, -i, 50, 3), 1);
    EXPECT_EQ(s->dataPointsCount, 65);
    int16_t x = -1, y = -1, p = -1, d = -1;
    // Points are numbered from 1, so number 64 is the one added with i = 63.
    p_getStrokeShortPoint(s, 64, &x, &y, &p, &d);
    EXPECT_EQ(x, 63);
    EXPECT_EQ(y, -63);
    // Numbers 0 and 66 lie just outside the 65 points. Such a call leaves the outputs alone, so x
    // keeps its 7.
    x = 7;
    p_getStrokeShortPoint(s, 0, &x, &y, &p, &d);
    p_getStrokeShortPoint(s, 66, &x, &y, &p, &d);
    EXPECT_EQ(x, 7);
    p_getStrokeShortPoint(s, 1, &x, &y, &p, &d);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(p, 50);
    // A new size below the points already held is refused and would otherwise cut them off.
    EXPECT_EQ(p_reallocStrokeData(s, 10), 0);
    p_disposeStroke(&s);

    // A stroke with float points must refuse a 16-bit one and keep its count.
    PaintStroke* f = Add(STROKE_RECTANGLE, {0, 0});
    EXPECT_EQ(p_addStrokeShortPoint(f, 1, 1, 1, 1), 0);
    EXPECT_EQ(f->dataPointsCount, 1);

    PaintStroke* rec = nullptr;
    // Each stroke has three points with steps of (3, 4), length 5, so it measures 10. The second
    // starts at x = 100, far from the end of the first, and that gap must not add to the sum.
    for (int k = 0; k < 2; k++) {
        PaintStroke* r = p_allocateStroke(4, 1);
        for (int i = 0; i < 3; i++)
            p_addStrokeShortPoint(r, 3 * i + 100 * k, 4 * i, 0, 0);
        p_appendStroke(&rec, r);
    }
    int count = 0;
    EXPECT_FLOAT_EQ(p_measureStrokePath(rec, 0, 0, &count), 20); // no length across the jump
    EXPECT_EQ(count, 6);
    EXPECT_EQ(p_getUserMaxSamples(rec, 0, 1), 6);
    PaintStroke* one = rec->next;
    p_unlinkStroke(&rec, one);
    EXPECT_FLOAT_EQ(p_measureStrokePath(rec, 0, 0, &count), 10);
    // Half the length is 5, reached at the second point, so 2. Half the count is 3 x 0.5 = 1.5,
    // truncated to 1.
    EXPECT_EQ(p_getUserMaxSamples(rec, 1, 0.5f), 2);
    EXPECT_EQ(p_getUserMaxSamples(rec, 0, 0.5f), 1);
    // The unlinked stroke is no longer reached through the list and needs its own disposal.
    p_disposeStroke(&one);
    p_disposeAllStrokes(&rec, 0);
}

} // namespace

namespace {

TEST_F(Strokes, HookTableServesTheRecordToThePaintEngine) {
    // The hook table is global, so it is copied here and put back at the end, or later tests would
    // run with these entries.
    const PaintStrokeHooks saved = PaintStrokeHook;
    StrokesInstallHooks();
    PaintStroke* rec = PaintStrokeHook.allocateStroke(4, 1);
    ASSERT_NE(rec, nullptr);
    PaintStrokeHook.addStrokeShortPoint(rec, 8, 12, 50, 2);
    // The hook hands out plain ints, while p_getStrokeShortPoint itself writes 16-bit values.
    int x = 0, y = 0, p = 0, d = 0;
    PaintStrokeHook.getStrokeShortPoint(rec, 1, &x, &y, &p, &d);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(p, 50);
    EXPECT_EQ(PaintStrokeHook.strokePointCount(rec), 1);
    // Once in the list, the recorded stroke goes with the others. It came from p_allocateStroke
    // and has no channel tree, so disposal must cope with that too.
    p_appendStroke(&list, rec);
    PaintStroke* paste = Add(STROKE_PASTE, {0, 0});
    EXPECT_EQ(PaintStrokeHook.strokeKind(paste), PAINT_STROKE_KIND_PASTE);
    EXPECT_EQ(PaintCountStrokes(list, 1), 2);
    PaintStrokeTransform t{};
    PaintStrokeHook.getTrans(paste, &t);
    EXPECT_FLOAT_EQ(t.sx, 1);
    PaintStrokeHook.disposeAllStrokes(&list, 0);
    EXPECT_EQ(list, nullptr);
    PaintStrokeHook = saved;
}

} // namespace

namespace {

TEST_F(Strokes, MaskDrawingColoursAndUnkeyedEdits) {
    // The greys below are luminances, so the conversion is set up before the first one is read.
    IP_RGB_to_YUV_Init();
    const StrokeColour red{255, 0, 0, 0};
    PaintStroke* s =
        p_addStroke(&list, STROKE_RECTANGLE, 0, 2, red, kWhite, kWhite, nullptr, nullptr);
    float c1[4], c2[4], c3[4];
    MaskMode = 1;
    p_getGradientColours(s, c1, c2, c3);
    EXPECT_FLOAT_EQ(c1[0], c1[1]);
    EXPECT_FLOAT_EQ(c1[1], c1[2]);
    EXPECT_LT(c1[0], c2[0]); // red is darker than white as a grey
    EXPECT_GT(c1[0], 0);
    // Back in mode 0 the same stroke gives its own red, so the grey was worked out on reading and
    // never stored.
    MaskMode = 0;
    p_getGradientColours(s, c1, c2, c3);
    EXPECT_FLOAT_EQ(c1[0], 1);
    EXPECT_FLOAT_EQ(c1[1], 0);

    // An edit not yet keyed shows through the current getters only.
    ChSetValue(s->transformSx, 2);
    ChKey(s->transformSx, 1, 1);
    // The only key is at frame 1 with value 2. At frame 3 there is none, so the 5 changes the
    // leaf's current value and not its curve.
    StrokeTableFrame = 3;
    ChSetValue(s->transformSx, 5);
    float x, y, z;
    p_getTransSXYZ(s, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 2);
    p_getTransCurrentSXYZ(s, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 5);
    // The stroke's first colour is red, so the green value that becomes the default is 0.
    p_setCurrentColourCenterToStrokeChannelDefault(s);
    EXPECT_FLOAT_EQ(ChGetDefaultValue(s->colour1G), 0);
}

} // namespace
