// The geometry worlds: entering from raster painting, switching between the graphics and the
// cut-and-paste worlds with their lists and current stroke kept, leaving with the view reset only
// for the paint menu, the channel hierarchy hung under the page's root, and tacking (nothing
// without strokes or a selection; the destination, and with "PaintBoth" the mask, written and
// undoable), and a new paint session's empty worlds.
#include "strokes/geomtest.h"

#include "channel/channel.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "strokes/geommenu.h"
#include "strokes/strokeedit.h"

#include <cstring>

namespace {

class WorldTest : public GeomTest {
protected:
    void SetUp() override {
        GeomTest::SetUp();
        if (IsSkipped()) return;
        paintGeometryMenu = 0;
        PaintChn = ChAllocate("Paint");
    }
    void TearDown() override {
        if (!IsSkipped()) {
            p_freeAnimHier(&geometryChannel);
            ChDispose(&PaintChn);
        }
        GeomTest::TearDown();
    }
};

TEST_P(WorldTest, SwitchingWorldsKeepsEachListAndTheCurrentStroke) {
    PaintStroke* a = Make(STROKE_RECTANGLE, {10, 10, 30, 30});
    PaintStroke* b = Make(STROKE_CIRCLE, {50, 50, 60, 60});
    paintGeometryStrokes = list;
    list = nullptr;
    paintGeometryLastType = STROKE_TRIANGLE;
    PaintEnterGeometry(GEOM_ENTER_GRAPHICS);
    EXPECT_EQ(paintGeometryMenu, GEOM_WORLD_GRAPHICS);
    EXPECT_EQ(paintStrokes, a);
    EXPECT_EQ(paintGeometryType, STROKE_TRIANGLE);
    ASSERT_NE(geometryChannel, nullptr);
    EXPECT_EQ(ChGetFather(geometryChannel), PaintChn);
    currentPaintStroke = b;

    struct Step {
        int world, wantMenu;
        PaintStroke* wantActive;
        PaintStroke* wantCurrent;
        int wantType;
    } steps[] = {
        {GEOM_ENTER_CUTPASTE, GEOM_WORLD_CUTPASTE, nullptr, nullptr, STROKE_PASTE},
        {GEOM_ENTER_CUTPASTE, GEOM_WORLD_CUTPASTE, nullptr, nullptr, STROKE_PASTE}, // same world
        {GEOM_ENTER_GRAPHICS, GEOM_WORLD_GRAPHICS, a, nullptr, STROKE_TRIANGLE},
    };
    for (const Step& s : steps) {
        PaintEnterGeometry(s.world);
        EXPECT_EQ(paintGeometryMenu, s.wantMenu);
        EXPECT_EQ(paintStrokes, s.wantActive);
        EXPECT_EQ(paintGeometryType, s.wantType);
        EXPECT_EQ(currentPaintStroke, s.wantCurrent) << "world " << s.world;
        EXPECT_EQ(paintGeometryStrokes, a) << "the graphics list is parked whole";
    }
    // Back in graphics with its stroke made current: another switch and back keeps it.
    currentPaintStroke = b;
    PaintEnterGeometry(GEOM_ENTER_CUTPASTE);
    PaintStroke* paste = Make(STROKE_PASTE, {0, 0, 10, -10});
    paintStrokes = list;
    list = nullptr;
    PaintEnterGeometry(GEOM_ENTER_GRAPHICS);
    EXPECT_EQ(paintCutPasteStrokes, paste);
    EXPECT_EQ(paintStrokes, a);
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), 2);

    PaintLeaveGeometry(PAINT_MENU_RASTER);
    EXPECT_EQ(paintGeometryMenu, 0);
    EXPECT_EQ(paintStrokes, nullptr);
    EXPECT_EQ(paintGeometryStrokes, a);
    EXPECT_EQ(paintCutPasteStrokes, paste);
    EXPECT_EQ(paintGeometryLastType, STROKE_TRIANGLE);
    EXPECT_EQ(geometryChannel, nullptr) << "an empty hierarchy for an empty list";
    // Leaving again does only what needs no world.
    PaintLeaveGeometry(PAINT_MENU_RASTER);
    EXPECT_EQ(paintGeometryStrokes, a);
}

// A new paint session finds no shape of the last one, whether that one left the geometry worlds
// or ended inside one (the list then live in paintStrokes, a stroke current).
TEST_P(WorldTest, ANewSessionStartsWithBothWorldsEmpty) {
    for (bool leftInside : {false, true}) {
        PaintStroke* a = Make(STROKE_RECTANGLE, {10, 10, 30, 30});
        paintGeometryStrokes = list;
        list = nullptr;
        Make(STROKE_PASTE, {0, 0, 10, -10});
        paintCutPasteStrokes = list;
        list = nullptr;
        PaintEnterGeometry(GEOM_ENTER_GRAPHICS);
        currentPaintStroke = a;
        if (!leftInside) PaintLeaveGeometry(PAINT_MENU_RASTER);
        PaintGeometryNewSession();
        EXPECT_EQ(paintGeometryMenu, GEOM_WORLD_NONE) << leftInside;
        EXPECT_EQ(paintStrokes, nullptr) << leftInside;
        EXPECT_EQ(paintGeometryStrokes, nullptr) << leftInside;
        EXPECT_EQ(paintCutPasteStrokes, nullptr) << leftInside;
        EXPECT_EQ(currentPaintStroke, nullptr) << leftInside;
        EXPECT_EQ(geometryChannel, nullptr) << leftInside;
        EXPECT_EQ(paintGeometryCountNumeric.value, 0) << leftInside;
    }
}

TEST_P(WorldTest, EachWorldKeepsItsBrushSlot) {
    paintGeometryLastType = STROKE_RECTANGLE;
    BrushSizeNumeric.value = 11; // raster painting
    PaintEnterGeometry(GEOM_ENTER_GRAPHICS);
    BrushSizeNumeric.value = 22; // the rectangle's
    PaintEnterGeometry(GEOM_ENTER_CUTPASTE);
    BrushSizeNumeric.value = 33; // the paste's
    PaintEnterGeometry(GEOM_ENTER_GRAPHICS);
    EXPECT_EQ(BrushSizeNumeric.value, 22);
    PaintEnterGeometry(GEOM_ENTER_CUTPASTE);
    EXPECT_EQ(BrushSizeNumeric.value, 33);
    PaintLeaveGeometry(PAINT_MENU_RASTER);
    EXPECT_EQ(BrushSizeNumeric.value, 11);
}

TEST_P(WorldTest, LeavingToThePaintMenuResetsAReducedView) {
    VuRecord* vu = ViewingGetVu();
    struct Case {
        int target;
        float zoomBefore, zoomAfter;
    } cases[] = {{PAINT_MENU_RASTER, -1, 1},
                 {PAINT_MENU_LIBRARY, -1, -1},
                 {PAINT_MENU_SETUP, -1, -1},
                 {PAINT_MENU_RASTER, 2, 2}};
    for (const Case& c : cases) {
        PaintEnterGeometry(GEOM_ENTER_GRAPHICS);
        VuSetZoom(vu, c.zoomBefore);
        PaintLeaveGeometry(c.target);
        EXPECT_FLOAT_EQ(VuGetZoom(vu), c.zoomAfter) << "target " << c.target;
        VuSetZoom(vu, 1);
    }
}

TEST_P(WorldTest, TackingWritesTheSelectedStrokesAndIsUndoable) {
    paintGeometryMenu = GEOM_WORLD_GRAPHICS;
    // Nothing to tack: no undo copy taken.
    p_tackGeometry(nullptr);
    EXPECT_EQ(geometryUndoBufferValid, 0);
    PaintStroke* s = Make(STROKE_RECTANGLE, {20, 20, 60, 50});
    Seed(s);
    s->selected = 0;
    p_tackGeometry(nullptr);
    EXPECT_EQ(paintStrokes, s) << "nothing selected, all off";
    EXPECT_EQ(geometryUndoBufferValid, 0);
    EXPECT_EQ(RedPixels(PaintDestinationPBuf), 0);

    s->selected = 1;
    PaintBoth = 1;
    p_tackGeometry(nullptr);
    EXPECT_EQ(paintStrokes, nullptr);
    EXPECT_EQ(geometryUndoBufferValid, 1);
    EXPECT_EQ(CanvasModified, 1);
    float cx = 0, cy = 0;
    EXPECT_NEAR(RedPixels(PaintDestinationPBuf, &cx, &cy), 41 * 31, 80);
    EXPECT_NEAR(cx, 40, 1);
    // The mask takes the luminance of what the strokes reveal (the fixture's red).
    EXPECT_NEAR(RedPixels(PaintMaskPBuf, nullptr, nullptr, -1, 40), 41 * 31, 80)
        << "paint both writes the mask too";
    // The tacked stroke waits in the undo buffer.
    p_undoStroke(&paintStrokes);
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), 1);

    // All strokes, then the switch goes off.
    paintGeometryAll = 1;
    paintStrokes->selected = 0;
    p_tackGeometry(nullptr);
    EXPECT_EQ(paintStrokes, nullptr);
    EXPECT_EQ(paintGeometryAll, 0);
}

TEST_P(WorldTest, AStepToAnotherFrameShowsTheStrokesThere) {
    KeyedRectangle();
    paintGeometryStrokes = list;
    list = nullptr;
    PaintEnterGeometry(GEOM_ENTER_GRAPHICS);
    ASSERT_NE(PaintGeometryFrameHook, nullptr);
    PaintFrameNumeric.value = 5;
    PaintFrameStepped();
    EXPECT_FLOAT_EQ(p_getGeometryFrameNumber(), 5);
    float cx = 0;
    EXPECT_GT(RedPixels(PaintGeometryRefreshPBuf, &cx), 300);
    EXPECT_NEAR(cx, 99.5f, 0.1) << "the refresh picture holds the strokes at frame 5";
    // Outside the geometry worlds a step leaves the strokes alone.
    PaintLeaveGeometry(PAINT_MENU_RASTER);
    PaintFrameNumeric.value = 2;
    PaintFrameStepped();
    EXPECT_FLOAT_EQ(p_getGeometryFrameNumber(), 5);
}

INSTANTIATE_TEST_SUITE_P(Bits8, WorldTest, ::testing::Values(8));

} // namespace

namespace {

MenuFunctionRecord* Row(const char* name) {
    for (MenuFunctionRecord* r = GeomMenuFunctions(); r->name; r++)
        if (std::strcmp(r->name, name) == 0) return r;
    return nullptr;
}

class GeomRowsTest : public WorldTest {};

TEST_P(GeomRowsTest, TheRowsCallWhatTheMenuWouldCall) {
    for (const char* name : {"processGeometry",
                             "tackGeometry",
                             "paintGeometryRenderMode",
                             "paintGeometryRegen",
                             "paintGeometryTackType",
                             "paintMultiLineGeometry",
                             "PaintAnimationChannelEdit",
                             "paintGeometryAnimEditMode",
                             "paintGeometryAnimInterp",
                             "paintGeometryAnimExtrap",
                             "resetSelectAnim",
                             "resetAllAnim",
                             "frameSelectAnim",
                             "frameAllAnim",
                             "undoAnim",
                             "nextAnim",
                             "previousAnim",
                             "removeKeyAnim",
                             "setKeyAnim",
                             "trackAnim",
                             "copyChannel",
                             "pasteChannel"})
        EXPECT_NE(Row(name), nullptr) << name;
    EXPECT_EQ(Row("paintGeometryRenderMode")->value, &paintGeometryField);
    // Tack pressed with a selected stroke: it goes into the image.
    paintGeometryMenu = GEOM_WORLD_GRAPHICS;
    PaintStroke* s = Make(STROKE_RECTANGLE, {20, 20, 60, 50});
    Seed(s);
    s->selected = 1;
    Row("tackGeometry")->action();
    EXPECT_EQ(paintStrokes, nullptr);
    EXPECT_GT(RedPixels(PaintDestinationPBuf), 1000);
    // Render pressed with nothing in the list: nothing happens.
    GeomFrames.saveFrame = [] {
        ADD_FAILURE() << "nothing to save";
        return 1;
    };
    Row("processGeometry")->action();
}

INSTANTIATE_TEST_SUITE_P(Bits8, GeomRowsTest, ::testing::Values(8));

} // namespace
