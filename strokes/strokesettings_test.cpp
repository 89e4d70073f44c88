// Stroke settings both ways (the menus shown from a stroke, the stroke's brush in force while it
// draws), the reveal shared by runs of equal strokes, and the text layout kept between drawings.
#include "strokes/strokedrawtest.h"

#include "fonts/enginetest.h"
#include "fonts/gfont.h"
#include "fonts/textindirect.h"
#include "paint/paintpalettemem.h"
#include "paint/paintstrategy.h"
#include "strokes/geomedit.h"
#include "strokes/geomstate.h"

#include <algorithm>
#include <cstring>
#include <vector>

using StrokeSettingsTest = StrokeDrawTest;
INSTANTIATE_TEST_SUITE_P(Depths, StrokeSettingsTest, ::testing::Values(8));

// The brush in force: the smaller scale when dabs are not textures (clamped to the numeric's
// limits), a tenth of the rate without keep-rate (at least 1); the operator's brush back after.
TEST_P(StrokeSettingsTest, StrokeBrushInForceAndRestored) {
    PaintStroke* s = Make(STROKE_RECTANGLE, {10, 10, 40, 40}, 2);
    p_setChannelAtGeometryFrame(s->brushSize, 40);
    p_setChannelAtGeometryFrame(s->brushRate, 5);
    p_setChannelAtGeometryFrame(s->transformSx, 2);
    p_setChannelAtGeometryFrame(s->transformSy, 0.5f);
    BrushSizeNumeric = PaintNumeric{7, 1, 500, 1};
    BrushRateNumeric = PaintNumeric{33, 1, 100, 1};
    struct {
        int texture, keepRate, size, rate;
    } cases[] = {{1, 0, 40, 1}, {0, 1, 20, 5}};
    for (auto c : cases) {
        TextureBrushes = c.texture;
        PaintSetBrushArg(s, c.keepRate);
        EXPECT_EQ(BrushSizeNumeric.value, c.size);
        EXPECT_EQ(BrushRateNumeric.value, c.rate);
        PaintUnsetBrushArg();
        EXPECT_EQ(BrushSizeNumeric.value, 7);
        EXPECT_EQ(BrushRateNumeric.value, 33);
    }
    // Clamped to the size numeric's limits without textures.
    BrushSizeNumeric = PaintNumeric{7, 1, 15, 1};
    TextureBrushes = 0;
    PaintSetBrushArg(s, 1);
    EXPECT_EQ(BrushSizeNumeric.value, 15);
    PaintUnsetBrushArg();
    TextureBrushes = 1;
}

// The menus from a stroke: media, the paste correction name, the primitive icon.
TEST_P(StrokeSettingsTest, MenusShowTheStroke) {
    PaintStroke* s = Make(STROKE_ELLIPSE, {10, 10, 20, 10, 10, 30});
    struct {
        int medium, display, custom;
    } media[] = {{0, 0, -1}, {1, 1, -1}, {2, 2, -1}, {4, 3, 1}};
    for (auto m : media) {
        PaintCustomMedium = -1;
        s->medium = int16_t(m.medium);
        p_paintUpdateMenu(s);
        EXPECT_EQ(PaintDisplayMedium, m.display);
        EXPECT_EQ(PaintCustomMedium, m.custom);
    }
    EXPECT_EQ(paintGeometryIconType, 3);
    EXPECT_EQ(paintGeometryType, STROKE_ELLIPSE);

    PaintStroke* paste = Make(STROKE_PASTE, {10, 10});
    std::strcpy(paintCorrectPasteName, "Other");
    p_free(&paste->colourCorrectName);
    paste->auxDrawType = 6;
    p_paintUpdateMenu(paste);
    EXPECT_STREQ(paintCorrectPasteName, "Paste");
    EXPECT_EQ(paintGeometryIconType, 3); // a paste leaves the icon
    EXPECT_EQ(paintGeometryDropShadow, 3);
    EXPECT_EQ(paintGeometryExtrudeColour, 1);
    p_paintUpdateMenu(nullptr); // nothing happens
}

// One reveal for a run of equal strokes; a changed colour or clone offset asks for another.
TEST_P(StrokeSettingsTest, RevealSharedByEqualStrokes) {
    BrushColorNumeric = PaintNumeric{100, 0, 100, 1};
    PaintStroke* a = Make(STROKE_RECTANGLE, {10, 10, 20, 20});
    PaintStroke* b = Make(STROKE_RECTANGLE, {30, 30, 40, 40});
    RevealSettingsRecord rs{};
    rs.medium = -1000;
    auto prepare = [&](PaintStroke* s) {
        const bool needed = p_revealNeedsPrepare(s, &st, &rs);
        if (needed) {
            p_useStrokeSettings(1, s, &rs);
            p_useStrokeSettings(0, s, &rs);
        }
        return needed;
    };
    EXPECT_TRUE(prepare(a));
    EXPECT_FALSE(prepare(b));
    p_setChannelAtGeometryFrame(b->colour1G, 10);
    EXPECT_TRUE(prepare(b));
    EXPECT_TRUE(prepare(a));

    a->medium = b->medium = PAINT_MEDIUM_CLONE;
    p_disposeAllStrokes(&list, 0);
    a = Make(STROKE_RECTANGLE, {10, 10, 20, 20});
    b = Make(STROKE_RECTANGLE, {30, 30, 40, 40});
    a->medium = b->medium = PAINT_MEDIUM_CLONE;
    EXPECT_TRUE(prepare(a));
    EXPECT_FALSE(prepare(b));
    b->clone[0] = 5;
    EXPECT_TRUE(prepare(b));
    // Pastes and strategies without a reveal never prepare.
    PaintStrokeStrategy quick{};
    PaintDefineStrokeStrategy(0, &quick);
    EXPECT_FALSE(p_revealNeedsPrepare(a, &quick, &rs));
    // The page's settings are back after every preparation.
    EXPECT_EQ(PaintMedium, 0);
    EXPECT_EQ(MaskMode, 0);
}

// The page's state around a stroke's settings: in force between begin and end, restored after.
TEST_P(StrokeSettingsTest, StrokeSettingsInForceAndBack) {
    PaintStroke* s = Make(STROKE_RECTANGLE, {10, 10, 20, 20});
    s->medium = PAINT_MEDIUM_RESTORE;
    s->clone[0] = 12, s->clone[1] = -3;
    std::strcpy(s->filterName, "soft");
    PaintMedium = PAINT_MEDIUM_SOLID;
    MaskMode = PAINT_MASK_USE;
    PaintShow = 1;
    CloneX = 1, CloneY = 2;
    std::strcpy(PaintFilterName, "mine");
    PaintColor = PaintColour{1, 2, 3, 4};
    RevealSettingsRecord rs{};
    p_useStrokeSettings(1, s, &rs);
    EXPECT_EQ(PaintMedium, PAINT_MEDIUM_RESTORE);
    EXPECT_EQ(MaskMode, 0);
    EXPECT_EQ(PaintShow, 0);
    EXPECT_EQ(CloneX, 12);
    EXPECT_EQ(CloneY, -3);
    EXPECT_STREQ(PaintFilterName, "soft");
    p_useStrokeSettings(0, s, &rs);
    EXPECT_EQ(PaintMedium, PAINT_MEDIUM_SOLID);
    EXPECT_EQ(MaskMode, PAINT_MASK_USE);
    EXPECT_EQ(PaintShow, 1);
    EXPECT_EQ(CloneX, 1);
    EXPECT_STREQ(PaintFilterName, "mine");
    EXPECT_EQ(PaintColor.b, 3);
    EXPECT_EQ(rs.medium, PAINT_MEDIUM_RESTORE);
    EXPECT_STREQ(rs.filterName, "soft");
    MaskMode = 0;
    PaintShow = 0;
}

// The layout of a text stroke is built once per size, kern, italic and subdivision, again when
// meshes are wanted and missing; the text is centred on its point.
TEST_P(StrokeSettingsTest, TextLayoutKeptBetweenDrawings) {
    if (enginetest::MiniPath().empty()) GTEST_SKIP() << "t1asm (t1utils) is not installed";
    enginetest::EngineState state;
    GFont* font = GFontFind(enginetest::MiniPath().c_str(), nullptr, 0);
    ASSERT_NE(font, nullptr);
    GFontSetCur(font);
    PaintStroke* s = Make(STROKE_TEXT, {80, 60}, GRAPHICS_WIREFRAME);
    std::strcpy(s->textString, "AB");
    p_setChannelAtGeometryFrame(s->textSize, 40);
    p_findOneStrokeBBox(s);
    const long before = StrokeTextLayoutBuilds;
    ASSERT_NE(p_strokeTextLayout(s, TILE_DUMMY, 0), nullptr);
    ASSERT_NE(p_strokeTextLayout(s, TILE_DUMMY, 0), nullptr);
    EXPECT_EQ(StrokeTextLayoutBuilds - before, 1);
    p_setChannelAtGeometryFrame(s->textKern, 7);
    ASSERT_NE(p_strokeTextLayout(s, TILE_DUMMY, 0), nullptr);
    EXPECT_EQ(StrokeTextLayoutBuilds - before, 2);
    auto* t = p_strokeTextLayout(s, TILE_DUMMY, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(StrokeTextLayoutBuilds - before, 3);
    EXPECT_TRUE(t->triangulated);
    ASSERT_NE(p_strokeTextLayout(s, TILE_DUMMY, 0), nullptr); // meshes kept serve outlines too
    EXPECT_EQ(StrokeTextLayoutBuilds - before, 3);

    // Drawn solid through the reveal: the ink is centred on the point.
    s->drawType = 0;
    Draw(s);
    const std::vector<float> red = Channel(0);
    int x1 = painttest::FW, x2 = -1, y1 = painttest::FH, y2 = -1;
    for (int y = 0; y < painttest::FH; y++)
        for (int x = 0; x < painttest::FW; x++)
            if (At(red, x, y) > 0.5f)
                x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y),
                y2 = std::max(y2, y);
    ASSERT_GT(x2 - x1, 20);
    EXPECT_NEAR((x1 + x2 + 1) / 2.0, 80, 1.5);
    EXPECT_NEAR((y1 + y2 + 1) / 2.0, 60, 1.5);
    p_freeTextLayout(s);
    EXPECT_EQ(s->textLayout, nullptr);
}

// The box of a text stroke is the layout centred on its point, grown by the margin.
TEST_P(StrokeSettingsTest, TextBoxIsTheCentredLayout) {
    if (enginetest::MiniPath().empty()) GTEST_SKIP() << "t1asm (t1utils) is not installed";
    enginetest::EngineState state;
    GFontSetCur(GFontFind(enginetest::MiniPath().c_str(), nullptr, 0));
    PaintStroke* s = Make(STROKE_TEXT, {80, 60}, 4); // draw type 4: no margin but the text's 4
    std::strcpy(s->textString, "A");
    p_setChannelAtGeometryFrame(s->textSize, 100);
    p_findOneStrokeBBox(s);
    const float w = s->boundingBox[2] - s->boundingBox[0];
    const float h = s->boundingBox[3] - s->boundingBox[1];
    EXPECT_GT(w, 8);
    EXPECT_GT(h, 8);
    EXPECT_NEAR((s->boundingBox[0] + s->boundingBox[2]) / 2, 80, 1e-3);
    EXPECT_NEAR((s->boundingBox[1] + s->boundingBox[3]) / 2, 60, 1e-3);
    // Subdivision: the box's screen height, at least 1.
    EXPECT_EQ(p_getTextSubdivisionSize(s, TILE_DUMMY), int(h));
    PaintStroke* flat = Make(STROKE_RECTANGLE, {10, 10, 20, 10.2f}, 4);
    EXPECT_EQ(p_getTextSubdivisionSize(flat, TILE_DUMMY), 1);
}

// With the page's provider a new stroke takes the page's settings.
TEST_P(StrokeSettingsTest, PageProviderGivesThePageSettings) {
    StrokeSettingsUsePage();
    paintGeometryType = STROKE_LINE;
    paintLineGeometryDrawType = 0;
    PaintMedium = PAINT_MEDIUM_CLONE;
    paintGeometryWireWidthNumeric.value = 6;
    paintGeometryStartFrameNumeric.value = 3;
    paintGeometryEndFrameNumeric.value = 9;
    p_setGeometryFrameNumber(5);
    std::strcpy(paintGeometryTextString, "word");
    PaintStroke* s =
        p_addStroke(&list, STROKE_LINE, 1, 2, kWhite, kWhite, kWhite, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->medium, PAINT_MEDIUM_CLONE);
    EXPECT_EQ(s->startFrame, 1); // a new stroke covers every frame
    EXPECT_FLOAT_EQ(p_getWireWidth(s), 6);
    EXPECT_FLOAT_EQ(p_getGeometryFrame(), 5);
    StrokeArgsRecord a{};
    a.setting = 12;
    StrokeSettings.loadStrokeArgs(&a);
    EXPECT_EQ(a.setting, 12);
    EXPECT_EQ(a.drawType, 1); // a line's draw type is the line draw type plus 1
    EXPECT_STREQ(a.textString, "word");
    EXPECT_EQ(a.startFrame, 3);
    EXPECT_EQ(a.endFrame, 9);
    PaintMedium = 0;
    paintGeometryTextString[0] = 0;
    p_setGeometryFrameNumber(1);
    StrokeSettingsUseTable();
}

// The page's second and third colours are the colour boxes the paint colour is dropped on (box 1
// and box 0), so dropping a colour on box 0 and applying it turns a gradient's end to it; a page
// without palette memory gives the paint colour for both.
TEST_P(StrokeSettingsTest, PageColoursTwoAndThreeAreTheColourBoxes) {
    StrokeSettingsUsePage();
    std::vector<unsigned char> palette(PALETTE_CELL_BYTES);
    unsigned char* const saved = Palette;
    Palette = palette.data();
    const uint16_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    PaletteSetCell(Palette, 0, red);
    PaletteSetCell(Palette, 1, blue);
    const PaintColour savedColour = PaintColor;
    PaintColor = PaintColour{0, 255, 0, 255};
    StrokeArgsRecord a{};
    StrokeSettings.loadStrokeArgs(&a);
    auto same = [](StrokeColour c, int r, int g, int b) {
        return c.r == r && c.g == g && c.b == b;
    };
    EXPECT_TRUE(same(a.colour1, 0, 255, 0));
    EXPECT_TRUE(same(a.colour2, 0, 0, 255));
    EXPECT_TRUE(same(a.colour3, 255, 0, 0));

    PaintStroke* s = Make(STROKE_RECTANGLE, {10, 10, 30, 30});
    for (int setting : {39, 40}) {
        a.setting = setting;
        p_setStrokeArgs(s, &a);
    }
    float start[4], end[4];
    p_getGradientColour1(s, start);
    p_getGradientColour2(s, end);
    EXPECT_FLOAT_EQ(start[2], 1);
    EXPECT_FLOAT_EQ(start[0], 0);
    EXPECT_FLOAT_EQ(end[0], 1);
    EXPECT_FLOAT_EQ(end[2], 0);

    Palette = nullptr;
    StrokeSettings.loadStrokeArgs(&a);
    EXPECT_TRUE(same(a.colour2, 0, 255, 0));
    EXPECT_TRUE(same(a.colour3, 0, 255, 0));
    Palette = saved;
    PaintColor = savedColour;
    StrokeSettingsUseTable();
}

// A list drawn on the page ends with the editing half's controls (filled at start-up): with the
// points shown, the picture gains pixels only at the stroke's two points, its centre cross and
// its gradient's two points; with them hidden it is the list alone.
TEST_P(StrokeSettingsTest, ListDrawingEndsWithTheStrokeControls) {
    BrushColorNumeric = PaintNumeric{100, 0, 100, 1};
    PaintFrameNumeric.value = 1;
    PaintStroke* s = Make(STROKE_RECTANGLE, {40, 30, 100, 80});
    float g[4];
    p_getGradientStart(s, &g[0], &g[1]);
    p_getGradientEnd(s, &g[2], &g[3]);
    const std::pair<int, int> handles[] = {
        {40, 30}, {100, 80}, {70, 55}, {int(g[0]), int(g[1])}, {int(g[2]), int(g[3])}};
    // The picture drawn under the list, a buffer of its own: the stroke's reveal is prepared
    // into the reveal buffer by every drawing.
    PaintBuffer* ground = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    ASSERT_NE(ground, nullptr);
    PaintClearBuffer(&ground->Fh, PaintColour{ClrGetLmt(), 0, 0, ClrGetLmt()});
    auto drawn = [&](bool controls, int showPoints) {
        ClearBack();
        StrokeUpdateControlsHook = controls ? PaintUpdateStrokeControls : nullptr;
        PaintDrawStrokeList(list, TILE_DUMMY, 2, ground, 0, showPoints, 0);
        std::vector<float> all = Channel(0), g = Channel(1), b = Channel(2);
        for (size_t i = 0; i < all.size(); i++)
            all[i] += 2 * g[i] + 4 * b[i];
        return all;
    };
    const int savedShow = currentShowPoint;
    currentShowPoint = 1; // the points of every stroke
    const std::vector<float> plain = drawn(false, 1);
    const std::vector<float> hidden = drawn(true, 0);
    const std::vector<float> shown = drawn(true, 1);
    EXPECT_EQ(hidden, plain);
    int changed = 0, far = 0;
    for (int y = 0; y < painttest::FH; y++)
        for (int x = 0; x < painttest::FW; x++) {
            if (At(shown, x, y) == At(plain, x, y)) continue;
            changed++;
            bool near = false;
            for (auto [px, py] : handles)
                near = near || (std::abs(x - px) <= 6 && std::abs(y - py) <= 6);
            far += !near;
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(far, 0);
    PaintReleaseBuffer(ground);
    currentShowPoint = savedShow;
    GeomEditInstallHooks();
}

// Whole lists: one reveal for two equal strokes, two when the second one's colour differs;
// hidden strokes and strokes outside the frame are skipped; an empty mask list draws nothing.
TEST_P(StrokeSettingsTest, ListSharesTheRevealOfEqualStrokes) {
    BrushColorNumeric = PaintNumeric{100, 0, 100, 1};
    PaintFrameNumeric.value = 1;
    Make(STROKE_RECTANGLE, {10, 10, 30, 30});
    PaintStroke* second = Make(STROKE_RECTANGLE, {40, 40, 60, 60});
    long before = StrokeRevealPreparations;
    PaintDrawStrokeList(list, TILE_DUMMY, 2, reveal, 0, 0, 0);
    EXPECT_EQ(StrokeRevealPreparations - before, 1);

    p_setChannelAtGeometryFrame(second->colour1R, 20);
    before = StrokeRevealPreparations;
    PaintDrawStrokeList(list, TILE_DUMMY, 2, reveal, 0, 0, 0);
    EXPECT_EQ(StrokeRevealPreparations - before, 2);

    second->hide = 1;
    before = StrokeRevealPreparations;
    PaintDrawStrokeList(list, TILE_DUMMY, 2, reveal, 0, 0, 0);
    EXPECT_EQ(StrokeRevealPreparations - before, 1);
    second->hide = 0;
    second->startFrame = 5;
    EXPECT_FALSE(p_strokeIsDrawable(second, 0));
    second->startFrame = 1;
    second->selected = 0;
    EXPECT_FALSE(p_strokeIsDrawable(second, 1));

    // Quick previews never prepare.
    before = StrokeRevealPreparations;
    PaintDrawStrokeList(list, TILE_DUMMY, 0, reveal, 0, 0, 0);
    EXPECT_EQ(StrokeRevealPreparations, before);

    float box[4] = {0, 0, 0, 0};
    PaintStroke* none = nullptr;
    EXPECT_EQ(PaintDrawMaskStrokeList(none, TILE_DUMMY, 2, nullptr, &box[0], &box[1], &box[2],
                                      &box[3], 0),
              0);
    EXPECT_EQ(box[0], 10000);
    EXPECT_EQ(box[2], -10000);
    EXPECT_EQ(PaintDrawMaskStrokeList(list, TILE_DUMMY, 2, nullptr, &box[0], &box[1], &box[2],
                                      &box[3], 0),
              1);
    EXPECT_LT(box[0], box[2]);
}
