// The geometry menu operations on the active list: delete, the all-strokes switch, snapshots,
// shape-key stepping, hiding and the selection numeric's title.
#include "frame/colordepth.h"
#include "menu/menu.h"
#include "paint/paintpage.h"
#include "strokes/geomedittest.h"
#include "strokes/paste.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeshape.h"

#include <set>
#include <string>

namespace {

class GeomOpsTest : public GeomEditTest {
protected:
    void Three() {
        for (int i = 0; i < 3; i++)
            Add(STROKE_RECTANGLE, {float(10 * i), 0, float(10 * i + 5), 5});
        UseList();
    }
    static int Selected() {
        int n = 0;
        for (PaintStroke* s = paintStrokes; s; s = s->next)
            n += s->selected == 1;
        return n;
    }
    PaintStroke* At(int i) {
        PaintStroke* s = paintStrokes;
        while (s && i--)
            s = s->next;
        return s;
    }
    void TearDown() override {
        p_disposeAllStrokes(&savePaintGeometryStrokes, 0);
        GeomEditTest::TearDown();
    }
};

// With the all-strokes selection on, delete empties the list even with nothing selected and
// new strokes are numbered from the start again.
TEST_F(GeomOpsTest, DeleteWithAllEmptiesAndRenumbers) {
    Three();
    p_nextStrokeNameCount();
    EXPECT_GT(p_getStrokeNameCount(), 1);
    paintGeometryAll = 1;
    p_deleteGeometry();
    EXPECT_EQ(paintStrokes, nullptr);
    EXPECT_EQ(currentPaintStroke, nullptr);
    EXPECT_EQ(paintGeometryAll, 0);
    EXPECT_EQ(geometryUndoBufferValid, 0);
    EXPECT_EQ(p_getStrokeNameCount(), 1);
}

// Deleting the selection makes the first remaining stroke current and alone selected; deleting
// every stroke leaves no current stroke. Nothing selected: nothing happens.
TEST_F(GeomOpsTest, DeleteSelectionMakesFirstRemainingCurrent) {
    Three();
    PaintStroke* first = At(0);
    PaintStroke* third = At(2);
    p_deleteGeometry();
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), 3);
    EXPECT_EQ(redraws, 0);
    At(1)->selected = 1;
    third->selected = 1;
    p_deleteGeometry();
    ASSERT_EQ(p_countStrokes(paintStrokes, 1), 1);
    EXPECT_EQ(paintStrokes, first);
    EXPECT_EQ(currentPaintStroke, first);
    EXPECT_EQ(first->selected, 1);
    EXPECT_EQ(paintGeometrySelectionNumeric.value, 1);
    EXPECT_EQ(redraws, 1);
    p_deleteGeometry();
    EXPECT_EQ(paintStrokes, nullptr);
    EXPECT_EQ(currentPaintStroke, nullptr);
}

// The all-strokes switch is allowed only in the edit and select modes, with strokes.
TEST_F(GeomOpsTest, AllStrokesSwitchRefusedOutsideEditAndSelect) {
    Three();
    for (int mode : {0, 2, 3, 8, 9, 10}) {
        paintGeometryEditType = mode;
        p_selectNoneStroke(paintStrokes);
        paintGeometryAll = 1; // the row toggled it
        p_geometrySelectAllChange();
        const bool allowed = mode == 2 || mode == 3;
        EXPECT_EQ(paintGeometryAll, allowed ? 1 : 0) << mode;
        EXPECT_EQ(Selected(), allowed ? 3 : 0) << mode;
        paintGeometryAll = 0;
        p_geometrySelectAllChange();
        EXPECT_EQ(Selected(), 0);
    }
    // Without strokes even the edit mode refuses.
    p_disposeAllStrokes(&paintStrokes, 0);
    paintGeometryEditType = 2;
    paintGeometryAll = 1;
    p_geometrySelectAllChange();
    EXPECT_EQ(paintGeometryAll, 0);
}

// A snapshot restored twice appends two copies after the page's strokes and stays as it was.
TEST_F(GeomOpsTest, RestoreTwiceAppendsTwoCopies) {
    Three();
    At(0)->selected = 1;
    p_saveGeometry();
    ASSERT_NE(savePaintGeometryStrokes, nullptr);
    EXPECT_FALSE(p_selectedStrokes(savePaintGeometryStrokes));
    p_restoreGeometry();
    p_restoreGeometry();
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), 9);
    EXPECT_EQ(p_countStrokes(savePaintGeometryStrokes, 1), 3);
    EXPECT_EQ(At(3)->boundingBox[0], At(0)->boundingBox[0]);
    EXPECT_EQ(geometryUndoBufferValid, 0);
    // Into an empty list the copies become the list.
    p_disposeAllStrokes(&paintStrokes, 0);
    p_restoreGeometry();
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), 3);
    // Without a snapshot nothing happens.
    p_disposeAllStrokes(&savePaintGeometryStrokes, 0);
    p_restoreGeometry();
    EXPECT_EQ(p_countStrokes(paintStrokes, 1), 3);
}

// Stepping to the next shape key with two selected strokes goes to the first stroke's next key,
// then from there to the second's, and leaves the second stroke's channel current.
TEST_F(GeomOpsTest, NextShapeStepsThroughSelectedStrokesInTurn) {
    Three();
    PaintStroke* a = At(0);
    PaintStroke* b = At(1);
    for (float f : {1.0f, 5.0f})
        p_addShape(a, f);
    for (float f : {3.0f, 8.0f})
        p_addShape(b, f);
    a->selected = b->selected = 1;
    static PaintStroke* currentChannelOf;
    currentChannelOf = nullptr;
    GeomIo.shapeChannelCurrent = [](PaintStroke* s) { currentChannelOf = s; };
    const int saved = PaintFrameNumeric.value;
    PaintFrameNumeric.value = 2;
    p_nextGeometryShape();
    EXPECT_EQ(PaintFrameNumeric.value, 8); // a: 2 -> 5; b: 5 -> 8
    EXPECT_EQ(currentChannelOf, b);
    p_previousGeometryShape();
    EXPECT_EQ(PaintFrameNumeric.value, 3); // a: 8 -> 5; b: 5 -> 3
    PaintFrameNumeric.value = saved;
}

TEST_F(GeomOpsTest, SelectionTitle) {
    char title[32];
    p_geometrySelectionTitle(title, sizeof title);
    EXPECT_STREQ(title, "    None");
    Three();
    currentPaintStroke = At(1);
    paintGeometrySelectionNumeric.value = 2;
    p_geometrySelectionTitle(title, sizeof title);
    EXPECT_STREQ(title, "2 Selected");
    paintGeometryAll = 1;
    p_geometrySelectionTitle(title, sizeof title);
    EXPECT_STREQ(title, "     All");
}

// Hiding the selection clears the current stroke and switches "all" off; unhide shows all.
TEST_F(GeomOpsTest, HideAndUnhide) {
    Three();
    paintGeometryEditType = 3;
    paintGeometryAll = 1;
    p_geometrySelectAllChange();
    ASSERT_EQ(Selected(), 3);
    At(2)->selected = 0;
    p_hideSelectedGeometry();
    EXPECT_EQ(paintGeometryAll, 0);
    EXPECT_EQ(currentPaintStroke, nullptr);
    EXPECT_EQ(p_countStrokes(paintStrokes, 0), 1);
    p_unhideGeometry();
    EXPECT_EQ(p_countStrokes(paintStrokes, 0), 3);
}

} // namespace

namespace {

// The paste button: nothing without a current paste; a press on the palette stamps it there,
// a press elsewhere (neither canvas nor palette) does nothing.
TEST_F(GeomOpsTest, PasteButtonByWhereThePressLands) {
    static int added, stamped;
    added = stamped = 0;
    PaintStrokeHook.addPaste = [] { added++; };
    PaintStrokeHook.graphicsPasteInArea = [](int l, int r, int b, int t) {
        stamped++;
        EXPECT_EQ(l, 700);
        EXPECT_EQ(r, 800);
        EXPECT_EQ(b, 10);
        EXPECT_EQ(t, 60);
    };
    const int16_t pl = PaletteLeft, pr = PaletteRight, pb = PaletteBottom, pt = PaletteTop;
    PaletteLeft = 700, PaletteRight = 800, PaletteBottom = 10, PaletteTop = 60;
    Script({{750, 30, 1}, {750, 30, 0}});
    p_pasteGeometry();
    EXPECT_EQ(reads, 0u); // no paste: not even waiting for the pen
    ASSERT_NE(PaintCreatePaste(10, 10, 4, 4, CLR_FMT_RGBA, 0, "logo"), nullptr);
    // The button's own press is released first, then the next press counts.
    Script({{5, 5, 1}, {5, 5, 0}, {750, 30, 1}, {750, 30, 0}});
    p_pasteGeometry();
    EXPECT_EQ(stamped, 1);
    Script({{5, 5, 0}, {850, 30, 1}, {850, 30, 0}});
    p_pasteGeometry();
    EXPECT_EQ(stamped, 1);
    EXPECT_EQ(added, 0);
    PaletteLeft = pl, PaletteRight = pr, PaletteBottom = pb, PaletteTop = pt;
    p_deleteAllPaste();
}

// Shape keys are added at and deleted from the current frame on the selected strokes only.
TEST_F(GeomOpsTest, ShapeKeysOnTheSelection) {
    Three();
    At(1)->selected = 1;
    const int saved = PaintFrameNumeric.value;
    PaintFrameNumeric.value = 7;
    p_addGeometryShape();
    EXPECT_EQ(p_countShapes(At(1)->shapes), 1);
    EXPECT_EQ(p_countShapes(At(0)->shapes), 0);
    EXPECT_EQ(redraws, 1);
    p_deleteGeometryShape();
    EXPECT_EQ(p_countShapes(At(1)->shapes), 0);
    PaintFrameNumeric.value = saved;
}

// Every row of the table has something to run, no name twice, and the stroke-setting family
// has its actions.
TEST(GeomEditMenu, RowsAreComplete) {
    std::set<std::string> names;
    for (MenuFunctionRecord* r = GeomEditMenuFunctions(); r->name; r++) {
        EXPECT_TRUE(r->action || r->postAction) << r->name;
        EXPECT_TRUE(names.insert(r->name).second) << r->name;
    }
    for (const char* row : {"TransformRZ", "paintGeometryEndFrame", "paintGeometryEmbossLdir"})
        EXPECT_TRUE(names.count(row)) << row;
    EXPECT_TRUE(names.count("paintGeometryAll"));
    // The page's own table answers the reset, convert and roll rows (through the strokes' hooks):
    // a row in both would be registered twice.
    for (MenuFunctionRecord* r = PaintMenuFunctions(); r->name && r->name[0]; r++)
        EXPECT_FALSE(names.count(r->name)) << r->name;
}

} // namespace
